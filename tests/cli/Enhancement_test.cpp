// The enhancement's direct exchange between document and planes against
// the simulated host's: the same bits for every layout it takes.
#include "cli/CDocumentPlanes.h"
#include "cli/CEnhancement.h"
#include "params/CModeCatalog.h"
#include "host/CHostDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Mode = CHostDocument::Mode;

// Smooth gradients with texture, so that the filters act; 16-bit samples
// take values between the 8-bit steps, white included.
CHostDocument TexturedDocument(int w, int h, int channels, int depth, Mode mode)
{
    CHostDocument doc(w, h, channels, depth, mode);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = (x * 6 + y * 4 + c * 45 + (x * y) % 19) % 256;
                doc.setSample(c, x, y, static_cast<uint16_t>(depth == 16 ? v * 128 + (x + 3 * c) % 128 : v));
            }
    doc.setSample(0, 0, 0, doc.white());
    return doc;
}

struct SRun
{
    const char* mode;
    const char* value; // null: the mode's own
};

CHostDocument Enhanced(CHostDocument doc, const SRun& run, CEnhancement::Exchange exchange)
{
    CEnhancement::Options options;
    const std::string value = run.value ? run.value : "";
    EXPECT_EQ(CModeCatalog::MakeParams(run.mode, run.value ? &value : nullptr, options.params), "");
    options.exchange = exchange;
    std::string error;
    EXPECT_EQ(CEnhancement::Run(doc, options, error), CEnhancement::Outcome::Done) << error;
    return doc;
}

TEST(Enhancement, TheDirectExchangeGivesTheHostsBitsForEveryLayoutAndDepth)
{
    struct Case
    {
        int channels;
        Mode mode;
    };
    const Case cases[] = {{1, Mode::Grey}, {2, Mode::Grey}, {3, Mode::Rgb}, {4, Mode::Rgb}};
    // A warm tint makes a grey image's planes differ: grey goes back from
    // the red plane, grey with transparency from the blue one.
    const SRun runs[] = {{"Automatic", nullptr}, {"Temperature", "3000"}};
    for (const Case& k : cases)
        for (int depth : {8, 16})
            for (const SRun& run : runs) {
                SCOPED_TRACE(std::to_string(k.channels) + " channels, " + std::to_string(depth) + " bits, " + run.mode);
                const CHostDocument in = TexturedDocument(61, 37, k.channels, depth, k.mode);
                ASSERT_TRUE(CDocumentPlanes::Fits(in));
                const CHostDocument direct = Enhanced(in, run, CEnhancement::Exchange::Direct);
                EXPECT_EQ(direct.sampleDifference(Enhanced(in, run, CEnhancement::Exchange::ThroughHost)), "");
                EXPECT_NE(direct.sampleDifference(in), ""); // it did enhance
                // The transparency stays as it was.
                const int alpha = in.colourChannels();
                for (int y = 0; in.hasAlpha() && y < in.height(); ++y)
                    for (int x = 0; x < in.width(); ++x)
                        ASSERT_EQ(direct.sample(alpha, x, y), in.sample(alpha, x, y)) << x << ", " << y;
            }
}

TEST(Enhancement, OtherLayoutsAreLeftToTheHostExchange)
{
    EXPECT_FALSE(CDocumentPlanes::Fits(CHostDocument(4, 4, 4, 8, Mode::Cmyk)));
    EXPECT_FALSE(CDocumentPlanes::Fits(CHostDocument(4, 4, 5, 16, Mode::Multichannel)));
    EXPECT_FALSE(CDocumentPlanes::Fits(CHostDocument(4, 4, 3, 8, Mode::Grey))); // two extra channels
}

} // namespace
