/*
 * Checks the saturation filter in two ways: against a slow reference that handles one pixel at a
 * time, and against small cases with worked-out results. The slider picks the law: below 500
 * lowers HSV saturation, 500 to 600 damps the channels whose mean is below the largest, and above
 * 600 raises HSV saturation. Either change is followed by a restore that multiplies the image by
 * mean brightness before over mean brightness after. Most tests run the filter through one helper,
 * which works on copies of the image and lets a callback read the filter's fields while it still
 * exists.
 */
#include "SemaroCore/Filters/Saturation.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The whole filter straight from its description, one pixel at a time, for
// comparison with the tables and the single pass of the filter: the means,
// the band or HSV change, then the restore on the changed image.
std::unique_ptr<CARGBPlane> PlainSaturation(const CARGBPlane& in, float slider)
{
    // The mode is chosen on the truncated slider, so 600.5 still counts as 600 here. Below 500,
    // alfa is the share of saturation taken away: 250 gives 0.5 and 0 gives 1. Above 600 it is the
    // strength of the increase: 700 gives 200 / 500 + 0.2 = 0.6. In the band, beta grows from 0 at
    // 500 to 0.5 at 600.
    const int v = static_cast<int>(slider);
    float alfa = 1.0f, beta = 0.0f;
    bool band = false;
    if (v > 600)
        alfa = static_cast<float>((slider - 500) / 500 + 0.2);
    else if (v < 500)
        alfa = 1 - slider / 500;
    else {
        band = true;
        beta = (slider - 500) / 200;
    }
    const int W = in.mWidth, H = in.mHeight;
    // The sampling step is 5 unless the longer side exceeds 1000, when it becomes 1/200 of that
    // side: 2000 gives 10. A square image keeps 5 at any size, because both tests ask for a
    // strictly longer side.
    int s = 5;
    if (H > 1000 && H > W)
        s = H / 200;
    if (W > 1000 && W > H)
        s = W / 200;
    // Averages every s-th pixel of every s-th row, with rowEnd and colEnd exclusive. An end of 0
    // or less takes no samples and gives a mean of 0 with a count of 0, which the caller uses to
    // skip the restore. The channel means are written only when channels is not null.
    auto mean = [s](const CARGBPlane& plane, int rowEnd, int colEnd, double* channels) {
        double sum = 0, c[3] = {0, 0, 0};
        long long n = 0;
        for (int y = 0; y < rowEnd; y += s)
            for (int x = 0; x < colEnd; x += s) {
                const RGB p = PixelAt(plane, x, y);
                sum += (p.r + p.g + p.b) / 3.0;
                c[0] += p.r;
                c[1] += p.g;
                c[2] += p.b;
                ++n;
            }
        for (int k = 0; k < 3 && channels; ++k)
            channels[k] = n ? c[k] / n : 0;
        return std::make_pair(n ? sum / n : 0.0, n);
    };
    double channels[3];
    // The sampled area stops s short of each edge. A 12 x 12 image has ends of 7, so rows and
    // columns 0 and 5 give four samples; a 1 x 1 image gives none.
    const float meanIn = static_cast<float>(mean(in, H - s, W - s, channels).first);
    const float m[3] = {static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                        static_cast<float>(channels[2])};
    // Ranks the channels by mean. The comparisons are strict, so on equal means the earlier
    // channel wins, and iMin starts at a channel other than iMax so that the two always differ.
    int iMax = 0;
    for (int k = 1; k < 3; ++k)
        if (m[k] > m[iMax])
            iMax = k;
    int iMin = iMax == 0 ? 1 : 0;
    for (int k = iMin + 1; k < 3; ++k)
        if (k != iMax && m[k] < m[iMin])
            iMin = k;
    // The indices 0, 1 and 2 add up to 3, so what is left over is the middle one: iMax = 0 and
    // iMin = 2 leave 1.
    const int iMiddle = 3 - iMax - iMin;

    auto out = std::make_unique<CARGBPlane>(in, "plain");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RGB p = PixelAt(in, x, y);
            int c[3] = {p.r, p.g, p.b};
            if (band && slider >= 500 && slider <= 600) {
                for (int k = 0; k < 3; ++k) {
                    // A channel whose mean equals the largest is left alone, which also covers
                    // ties. On a grey image all three means are equal and nothing changes.
                    if (!(m[k] < m[iMax]))
                        continue;
                    const float spread = m[iMax] - (k == iMiddle ? m[iMiddle] : m[iMin]);
                    const float cf = static_cast<float>(c[k]);
                    double q = (m[iMax] - cf) / (0.025 * m[k]);
                    // With a channel mean of 0 the division gives an infinity, which tanh turns
                    // into 1 or -1, except when cf equals the largest mean: 0 / 0 is not a number
                    // and would spoil the result, so it becomes 0.
                    if (std::isnan(q))
                        q = 0;
                    // The 1 / cosh factor is a bell around the channel's own mean, and 1 + tanh(q)
                    // fades from 2 to 0 as the value passes the largest mean. For c = 100, mean
                    // 100, largest mean 150, spread 50 and beta 0.25, q is 20 and the loss is 1 *
                    // 2 * 50 * 0.25 / 2 = 12.5, so 87.5 truncates to 87.
                    float o = static_cast<float>(cf - (1 / std::cosh(static_cast<double>((cf - m[k]) / 11.0f))) *
                                                          (1 + std::tanh(q)) * spread * beta / 2);
                    c[k] = static_cast<int>(o < 0 ? 0 : o);
                }
            } else {
                const float R = p.r, G = p.g, B = p.b;
                const float mx = std::max(R, std::max(G, B)), mn = std::min(R, std::min(G, B));
                const float V = mx / 255, delta = mx - mn, S = mx == 0 ? 0.0f : delta / mx;
                float Hue = 0;
                if (S != 0) {
                    // The largest channel picks the 120 degree section, with red first on ties.
                    // Red with blue above green gives a negative angle, which is brought back into
                    // 0..360 by a full turn.
                    Hue = R == mx ? (G - B) * 60 / delta : G == mx ? (B - R) * 60 / delta + 120 : (R - G) * 60 / delta + 240;
                    if (Hue < 0)
                        Hue += 360;
                }
                // Raising adds most to colours that are already strong, since both the bell and
                // the divisor favour S near 1; the sum is then capped at 1. Lowering scales S by 1
                // - alfa.
                float S2 = v > 500 ? static_cast<float>(S + alfa * (1 / std::cosh(static_cast<double>((255 - 255 * S) / 120))) /
                                                                 ((2 - S) * (2 - S)))
                                   : S - S * alfa;
                if (v > 500 && S2 > 1)
                    S2 = 1;
                float o[3];
                if (S2 == 0) {
                    o[0] = o[1] = o[2] = V;
                } else {
                    // Keeps the sector index within 0..5, the six rows of the table below.
                    if (Hue == 360)
                        Hue = 0;
                    const int i = static_cast<int>(std::floor(Hue / 60));
                    const float f = Hue / 60 - i;
                    const float P = V * (1 - S2), Q = V * (1 - f * S2), T = V * (1 - (1 - f) * S2);
                    const float sectors[6][3] = {{V, T, P}, {Q, V, P}, {P, V, T}, {P, Q, V}, {T, P, V}, {V, P, Q}};
                    for (int k = 0; k < 3; ++k)
                        o[k] = sectors[i][k];
                }
                for (int k = 0; k < 3; ++k)
                    c[k] = static_cast<int>(o[k] * 255);
            }
            const size_t i = static_cast<size_t>(W) * y + x;
            out->mRed[i] = static_cast<uint8_t>(c[0]);
            out->mGreen[i] = static_cast<uint8_t>(c[1]);
            out->mBlue[i] = static_cast<uint8_t>(c[2]);
        }

    // The changed image is sampled over an area one row and one column shorter than the input.
    // That matters when a sample falls on the last position: at 6 x 6 the input has one sample and
    // the output none, so no restore follows.
    const auto [meanOutDouble, samples] = mean(*out, H - s - 1, W - s - 1, nullptr);
    const float meanOut = static_cast<float>(meanOutDouble);
    // A band change that changed nothing keeps the image as it is.
    if (!(samples > 0 && meanOut > 0) || (band && PlaneDifference(*out, in).empty()))
        return out;
    const float ratio = meanIn / meanOut;
    for (size_t i = 0; i < static_cast<size_t>(out->ImageSize); ++i) {
        int c[3] = {out->mRed[i], out->mGreen[i], out->mBlue[i]};
        // The cap keeps the float within the range of int, as a tiny mean after the change can
        // make the ratio huge.
        for (int& v : c)
            v = static_cast<int>(std::min(static_cast<float>(v) * ratio, 1e9f));
        // When a channel passes 255, all three are multiplied by 254 / largest, which keeps their
        // proportions where clipping would shift the hue. With a largest value of 510, a channel
        // at 100 becomes 49.
        const int largest = std::max(c[0], std::max(c[1], c[2]));
        if (largest > 255) {
            const float g = 254.0f / static_cast<float>(largest);
            for (int& v : c)
                v = static_cast<int>(static_cast<double>(v) * g);
        }
        out->mRed[i] = static_cast<uint8_t>(c[0]);
        out->mGreen[i] = static_cast<uint8_t>(c[1]);
        out->mBlue[i] = static_cast<uint8_t>(c[2]);
    }
    return out;
}

CUserParams SaturationParams(float slider)
{
    CUserParams p;
    p.SaturationEnabled = true;
    p.SaturationValue = slider;
    return p;
}

// The filter gets pointers to the two local planes, so inspect must run before this function
// returns and must not keep the reference. Only the output plane outlives the call.
std::unique_ptr<CARGBPlane> RunSaturation(CUserParams& p, const CARGBPlane& image, bool* ran = nullptr,
                                          const std::function<void(const Saturation&)>& inspect = {})
{
    CARGBPlane input(image, "input");
    auto output = std::make_unique<CARGBPlane>(image, "output");
    Saturation filter(&p, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    if (inspect)
        inspect(filter);
    return output;
}

TEST(Saturation, HsvModeRaisesOrLowersSaturationKeepingValueAndHue)
{
    struct Case { float slider; RGB in, out; };
    // The largest channel stays the same in each case. For 700 and {150, 120, 100}: S = 1/3 rises
    // to about 0.432 and the hue is 24, so the lowest channel becomes 150 * 0.568 = 85 and the
    // middle one 150 * (1 - 0.6 * 0.432) = 111.
    const std::vector<Case> cases = {
        {700, {150, 120, 100}, {150, 111, 85}},
        {1000, {150, 120, 100}, {150, 102, 70}},
        {900, {255, 0, 0}, {255, 0, 0}}, // already fully saturated
        {800, {120, 60, 200}, {85, 0, 200}},
        {250, {200, 100, 50}, {200, 150, 125}},
        {100, {100, 150, 200}, {180, 190, 200}},
        {0, {200, 100, 50}, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        // The row law alone: a 1 x 1 image has no samples for the restore.
        auto image = MakePlane(1, 1, {c.in});
        CUserParams p = SaturationParams(c.slider);
        auto out = RunSaturation(p, *image, nullptr, [](const Saturation& f) { EXPECT_EQ(f.mRatio, 1.0f); });
        EXPECT_EQ(PixelAt(*out, 0, 0), c.out) << "slider " << c.slider << ", " << c.in;
    }
}

TEST(Saturation, BandLawDampsAroundTheChannelsOwnMean)
{
    // c is the channel value, mc that channel's mean, max the largest mean and spread the distance
    // the damping is scaled by. The expected values hold for beta 0.25, the slider at 550, and a
    // bell width of 11.
    struct Case { const char* what; int c; float mc, max, spread; int out; };
    const std::vector<Case> cases = {
        {"at its mean: the full damping", 100, 100, 150, 50, 87},
        {"at the largest mean", 150, 100, 150, 50, 149},
        {"above the largest mean", 255, 100, 150, 50, 255},
        {"below its mean", 80, 100, 150, 50, 76},
        {"above its mean", 120, 100, 150, 50, 116},
        {"never below 0", 0, 100, 150, 50, 0},
        // A channel mean of 0: the distance ratio is infinite or, on the
        // largest mean itself, 0 / 0, which counts as no distance.
        {"mean 0, below the largest", 10, 0, 20, 20, 6},
        {"mean 0, on the largest", 20, 0, 20, 20, 19},
        {"mean 0, above the largest", 30, 0, 20, 20, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Saturation::BandValue(c.c, c.mc, c.max, c.spread, 0.25f, 11.0f), c.out) << c.what;
}

TEST(Saturation, BandModeKeepsTheDominantChannelAndDampsTheOthers)
{
    auto photo = LoadSamplePlane("chelsea.png", 256);
    CUserParams p = SaturationParams(550);
    CARGBPlane input(*photo, "input");
    CARGBPlane output(*photo, "output");
    Saturation f(&p, &input, &output);
    ASSERT_TRUE(f.PreApply());
    ASSERT_TRUE(f.DoApplyParallel());
    EXPECT_TRUE(f.mBand);
    EXPECT_EQ(f.beta, 0.25f);
    const float means[3] = {f.mR, f.mG, f.mB};
    // Index of the channel with the largest mean. The two assertions after it require the others
    // to be strictly lower, so exactly one channel is expected to pass through the damping
    // unchanged.
    const int dominant = means[0] >= means[1] && means[0] >= means[2] ? 0 : means[1] >= means[2] ? 1 : 2;
    ASSERT_LT(means[(dominant + 1) % 3], f.mMax) << "the photo needs one dominant channel";
    ASSERT_LT(means[(dominant + 2) % 3], f.mMax) << "the photo needs one dominant channel";
    // The rows damp and restore in one pass; the damping alone, before the
    // restore, is what the band law says.
    ASSERT_GT(f.mRatio, 1.0f);
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB in = PixelAt(*photo, x, y);
            const int ins[3] = {in.r, in.g, in.b};
            int damped[3];
            for (int k = 0; k < 3; ++k) {
                if (k == dominant) {
                    damped[k] = ins[k];
                    continue;
                }
                const float spread = means[k] == f.mMiddle ? f.mSpreadMaxMiddle : f.mSpreadMaxMin;
                damped[k] = Saturation::BandValue(ins[k], means[k], f.mMax, spread, f.beta, 11.0f);
                ASSERT_LE(damped[k], ins[k]);
                // The bell is at most 1 and 1 + tanh at most 2, so the loss is at most spread *
                // beta; truncation can add less than one level, hence the ceil. A spread of 50 at
                // 0.25 allows 13.
                ASSERT_LE(ins[k] - damped[k], std::ceil(spread * f.beta)) << "(" << x << ", " << y << ")";
            }
            // The order matters: each channel is damped and truncated, then multiplied by the
            // ratio, and only then are the three rescaled together, because the rescale depends on
            // the largest of them.
            int r = Saturation::RestoredValue(damped[0], f.mRatio);
            int g = Saturation::RestoredValue(damped[1], f.mRatio);
            int b = Saturation::RestoredValue(damped[2], f.mRatio);
            PixelMath::RescaleOverflow(r, g, b);
            ASSERT_EQ(PixelAt(output, x, y), (RGB{r, g, b})) << "(" << x << ", " << y << ")";
        }
}

TEST(Saturation, RestoresTheMeanBrightnessWhenItCan)
{
    struct Case { const char* what; std::unique_ptr<CARGBPlane> image; float slider; RGB out; float ratio; };
    std::vector<Case> cases;
    // Grey at V = 200, then scaled by mean_in / mean_out = 116.67 / 200.
    cases.push_back({"grey, back to the mean", MakeFlatPlane(12, 12, {200, 100, 50}), 0, {116, 116, 116},
                     350 / 3.0f / 200});
    // Black stays black and its mean after the change is 0, so the ratio must remain 1 instead of
    // dividing by zero.
    cases.push_back({"black result", MakeFlatPlane(12, 12, {0, 0, 0}), 1000, {0, 0, 0}, 1.0f});
    // 6 x 6 with step 5: mean_in has one sample, mean_out none.
    cases.push_back({"nothing sampled", MakeFlatPlane(6, 6, {200, 100, 50}), 0, {200, 200, 200}, 1.0f});
    for (const Case& c : cases) {
        CUserParams p = SaturationParams(c.slider);
        float ratio = -1;
        auto out = RunSaturation(p, *c.image, nullptr, [&](const Saturation& f) { ratio = f.mRatio; });
        EXPECT_EQ(ratio, c.ratio) << c.what;
        EXPECT_EQ(PlaneDifference(*out, *MakeFlatPlane(c.image->mWidth, c.image->mHeight, c.out)), "") << c.what;
    }

    // At 0 every pixel of a photo turns grey and stays grey through the
    // restore.
    auto photo = LoadSamplePlane("astronaut.png", 256);
    // Equal channels get the same multiplication and truncation, so the restore can't pull them
    // apart.
    CUserParams p = SaturationParams(0);
    auto out = RunSaturation(p, *photo);
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB v = PixelAt(*out, x, y);
            ASSERT_TRUE(v.r == v.g && v.g == v.b) << "(" << x << ", " << y << ") " << v;
        }
}

TEST(Saturation, TakesTheEarlierBrightnessAfterTheLocalContrastSteps)
{
    struct Case { const char* what; std::function<void(CUserParams&)> set; bool earlier; };
    auto automatic = [](CUserParams& p) {
        p.BilinearFilteringEnabled = p.SemaroLevelEnabled = p.SemaroLevel2Enabled = p.mFade_Enabled = true;
    };
    // The earlier brightness is expected when at least one level switch is on, unless the picture
    // is marked too sharp or under-exposed or all four automatic switches are on together.
    // Clearing one of the four brings it back.
    const std::vector<Case> cases = {
        {"no local contrast", [](CUserParams&) {}, false},
        {"first level", [](CUserParams& p) { p.SemaroLevelEnabled = true; }, true},
        {"second level", [](CUserParams& p) { p.SemaroLevel2Enabled = true; }, true},
        {"too sharp", [](CUserParams& p) { p.SemaroLevelEnabled = p.Switch_TOO_SHARP = true; }, false},
        {"under-exposed", [](CUserParams& p) { p.SemaroLevelEnabled = p.Under_Exposed_Picture = true; }, false},
        {"all four automatic switches", automatic, false},
        {"three of them", [&](CUserParams& p) { automatic(p); p.mFade_Enabled = false; }, true},
    };
    auto image = MakeFlatPlane(12, 12, {90, 60, 30});
    for (const Case& c : cases) {
        CUserParams p = SaturationParams(300);
        // 77 differs from the image's own mean of (90 + 60 + 30) / 3 = 60, so mean_in shows which
        // source was used.
        p.m_OriginalLuma0 = 77;
        c.set(p);
        float meanIn = -1;
        RunSaturation(p, *image, nullptr, [&](const Saturation& f) { meanIn = f.mean_in; });
        EXPECT_EQ(meanIn, c.earlier ? 77.0f : 60.0f) << c.what;
    }
}

TEST(Saturation, DeclinesWhenSwitchedOff)
{
    auto image = MakePlaneFrom(8, 8, [](int x, int y) { return RGB{30 * x, 30 * y, 100}; });
    CUserParams p = SaturationParams(800);
    p.SaturationEnabled = false;
    LogCapture log;
    CARGBPlane input(*image, "input");
    // The output starts with a colour that does not occur in the input, so even a plain copy of
    // the image would be noticed.
    auto output = MakeFlatPlane(8, 8, {1, 2, 3});
    Saturation filter(&p, &input, output.get());
    EXPECT_FALSE(filter.Apply());
    EXPECT_EQ(PlaneDifference(input, *image), "");
    EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(8, 8, {1, 2, 3})), "");
    EXPECT_FALSE(log.hasLine("CSaturation Condition matched."));
}

TEST(Saturation, PhotoGivesThePlainLawForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png", 256);
    // Every largest value and spread, in every hue sector.
    auto colours = MakePlaneFrom(253, 192, [](int x, int y) {
        // spread takes 0..255 over 64 rows and four neighbouring columns; the three blocks of 64
        // rows place mid at 1/4, 2/4 and 3/4 of it below the top. Taking mx as at least spread
        // keeps the lowest channel from going negative. At x = 10, y = 70: spread 26, mx 26, mid
        // 13, giving {13, 0, 26}.
        const int spread = y % 64 * 4 + x % 4;
        const int mx = std::max(x, spread);
        const int mid = mx - (spread * (y / 64 + 1)) / 4;
        switch (x % 6) {
        case 0: return RGB{mx, mid, mx - spread};
        case 1: return RGB{mid, mx, mx - spread};
        case 2: return RGB{mx - spread, mx, mid};
        case 3: return RGB{mx - spread, mid, mx};
        case 4: return RGB{mid, mx - spread, mx};
        default: return RGB{mx, mx - spread, mid};
        }
    });
    for (const CARGBPlane* image : {photo.get(), colours.get()})
        for (float slider : {0.0f, 250.0f, 450.0f, 500.0f, 550.0f, 600.0f, 601.0f, 700.0f, 900.0f, 1000.0f}) {
            const auto plain = PlainSaturation(*image, slider);
            // The reference must change the image, or a filter that did nothing would pass as
            // well. At 500 beta is 0, so no change is expected there.
            if (slider != 500) {
                EXPECT_NE(PlaneDifference(*plain, *image), "") << "slider " << slider;
            }
            for (int threads : ThreadCountsToCompare())
                for (const RowPath& path : RowPathsToCompare()) {
                    CUserParams p = SaturationParams(slider);
                    LogCapture log;
                    std::unique_ptr<CARGBPlane> out;
                    // The parameters and the log are new for each run, so the completion line
                    // checked next can only come from this one.
                    WithThreads(threads, [&] { WithRowPath(path, [&] { out = RunSaturation(p, *image); }); });
                    EXPECT_TRUE(log.hasLine("Saturation Filter complete."));
                    EXPECT_EQ(PlaneDifference(*out, *plain), "")
                        << image->mWidth << " x " << image->mHeight << ", slider " << slider << ", " << threads
                        << " threads, " << path;
                }
        }
}

// With 451 columns and a step of 5, mean_in samples columns 0 to 445 and mean_out only 0 to 440,
// 90 against 89. The two means can therefore differ on an unchanged image, and the ratio has to
// stay exactly 1 all the same.
TEST(Saturation, ANeutralSettingChangesNothing)
{
    // At 500 the band damping is 0; on a grey photo (no dominant channel)
    // the band mode changes nothing either. The restore then keeps every
    // value. Chelsea (451 wide) and the 451 x 300 test card measure mean_out
    // without the last sampled column; in the card that column is darker
    // than the rest, which would lower every pixel by one level.
    auto card = MakePlaneFrom(451, 300, [](int x, int y) { return x == 445 ? RGB{0, 10, 20} : RGB{200, 150, 100}; });
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg", "camera.png", "card"}) {
        auto photo = std::string(name) == "card" ? MakePlaneFrom(451, 300, [&](int x, int y) { return PixelAt(*card, x, y); })
                                                  : LoadSamplePlane(name);
        auto grey = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
            const RGB p = PixelAt(*photo, x, y);
            const int l = (p.r + p.g + p.b) / 3;
            return RGB{l, l, l};
        });
        struct Case { const char* what; const CARGBPlane* image; float slider; };
        // At 550 and 600 beta is not 0, so the grey cases stay unchanged only because no channel
        // mean lies below the largest.
        for (const Case& c : {Case{"at 500", photo.get(), 500}, Case{"grey, at 600", grey.get(), 600},
                              Case{"grey, at 550", grey.get(), 550}}) {
            CUserParams p = SaturationParams(c.slider);
            float ratio = 0;
            auto out = RunSaturation(p, *c.image, nullptr, [&](const Saturation& f) { ratio = f.mRatio; });
            EXPECT_EQ(ratio, 1.0f) << name << " " << c.what;
            EXPECT_EQ(PlaneDifference(*out, *c.image), "") << name << " " << c.what;
        }
    }
}

} // namespace
