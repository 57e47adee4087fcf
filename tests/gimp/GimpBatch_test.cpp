// Headless GIMP runs the bridge from batch scripts: every mode, the image
// layouts GIMP has, selections and failures. The bits must equal `semaro
// enhance` on the same pixels; a failure must leave the image as it was and
// GIMP running. Each test is one start of GIMP (a start costs seconds), with
// its cases in a table.
#include "GimpSession.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Added to assertions as their message, so a failure shows everything GIMP and the plug-in
// printed.
std::string Describe(GimpSession& gimp)
{
    return gimp.output().toStdString();
}

// The sample photo and the layouts made from it: RGB, RGBA with an alpha
// ramp that reaches 0, grey, grey with alpha, and 16-bit RGB whose samples
// use the low byte too.
struct SInputs
{
    // Paths of files in the session's folder, not pixels: GIMP and the command line each load the
    // same file.
    QString rgb, rgba, grey, greyAlpha, rgb16;
};

// Writes the five inputs and returns their paths. It uses EXPECT because ASSERT needs a function
// that returns nothing, so after a failed read or write the test goes on and fails again later.
SInputs MakeInputs(GimpSession& gimp)
{
    SInputs in;
    std::string error;
    const CHostDocument photo = ReadImage(SEMARO_EXAMPLES_DIR "/coffee.png", error);
    EXPECT_TRUE(error.empty()) << error;
    const int w = photo.width(), h = photo.height();
    in.rgb = gimp.file("rgb.png");
    CHostDocument rgb(w, h, 3, 8);
    CHostDocument rgba(w, h, 4, 8);
    CHostDocument grey(w, h, 1, 8);
    CHostDocument greyAlpha(w, h, 2, 8);
    CHostDocument rgb16(w, h, 3, 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = photo.sample(c, x, y);
                sum += v;
                rgb.setSample(c, x, y, v);
                rgba.setSample(c, x, y, v);
                // v * 257 spreads 0 to 255 over 0 to 65535, and the added 0 to 256 varies the low
                // byte from pixel to pixel. For v 100 at x 1, y 2, c 0 that is 25700 + 33 = 25733.
                // The cap is needed for v 255, which is already at 65535.
                const int fine = std::min(65535, v * 257 + (x * 7 + y * 13 + c * 31) % 257);
                rgb16.setSample(c, x, y, CHostDocument::FromFile16(uint16_t(fine)));
            }
            // Runs from 0 in the first column to exactly 255 in the last, so both ends of the
            // alpha range occur. The division needs an image at least two pixels wide.
            const uint16_t alpha = uint16_t(x * 255 / (w - 1));
            rgba.setSample(3, x, y, alpha);
            grey.setSample(0, x, y, uint16_t(sum / 3));
            greyAlpha.setSample(0, x, y, uint16_t(sum / 3));
            // The ramp runs the other way here: opaque on the left, fully transparent on the
            // right.
            greyAlpha.setSample(1, x, y, uint16_t(255 - alpha));
        }
    in.rgba = gimp.file("rgba.png");
    in.grey = gimp.file("grey.png");
    in.greyAlpha = gimp.file("grey-alpha.png");
    in.rgb16 = gimp.file("rgb16.png");
    EXPECT_TRUE(WriteImage(rgb, in.rgb) && WriteImage(rgba, in.rgba) && WriteImage(grey, in.grey) &&
                WriteImage(greyAlpha, in.greyAlpha) && WriteImage(rgb16, in.rgb16));
    return in;
}

// One call of the bridge and its counterpart on the command line. The name only labels failures in
// the test's trace.
struct SModeCase
{
    QString input;
    QString mode;
    QString value; // empty: the command line gets none
    QString name;
};

// Compares layout before samples, as a sample comparison means little between different channel
// counts or depths. A failing ASSERT leaves only this function, so the calling test goes on with
// its next case.
void ExpectEqualFiles(const QString& actual, const QString& expected)
{
    std::string error;
    const CHostDocument a = ReadImage(actual, error);
    ASSERT_TRUE(error.empty()) << error;
    const CHostDocument e = ReadImage(expected, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(a.channels(), e.channels());
    ASSERT_EQ(a.depth(), e.depth());
    EXPECT_EQ(a.sampleDifference(e), "");
}

// The index i ties everything together: case i becomes command i, writes out-i.png, gives
// results[i] and is compared with expected-i.png. Adding a case needs nothing but a new row, as
// long as each command yields exactly one result.
TEST(GimpBatch, EveryModeAndLayoutEqualsTheCommandLine)
{
    GimpSession gimp;
    ASSERT_TRUE(gimp.ready());
    gimp.removeDisplay();
    const SInputs in = MakeInputs(gimp);

    std::vector<SModeCase> cases;
    for (const char* mode : {"Automatic", "AutomaticPro", "AutoContrast", "AutoLevels", "AutoColor", "AutoSaturation",
                             "Portrait", "PortraitPro", "Macro", "MacroPro", "Landscape", "LandscapePro"})
        cases.push_back({in.rgb, mode, QString(), mode});
    // Single filters by name and by number, a value between the slider's
    // steps among them; the value of the other modes is ignored.
    const std::vector<std::pair<QString, QString>> settings = {
        {"Temperature", "6500"}, {"28", "3200.5"},         {"Saturation", "8"},     {"Smart Brightness", "-40"},
        {"Smart Gamma", "1.7"},  {"Noise Reduction", "2.5"}, {"Smart Sharpness", "50"}, {"29", "60"},
        {"Color Filter", "35"}};
    // The value stays text in the table, because the command line is given it as written, while
    // GIMP gets it as a number.
    for (const auto& [mode, value] : settings)
        cases.push_back({in.rgb, mode, value, mode + " " + value});
    for (const char* mode : {"Advanced", "Smart Levels", "Adjustments"})
        cases.push_back({in.rgb, mode, QString(), mode});
    cases.push_back({in.rgba, "Automatic", QString(), "RGBA"});
    cases.push_back({in.grey, "Automatic", QString(), "grey"});
    cases.push_back({in.greyAlpha, "Portrait", QString(), "grey with alpha"});
    cases.push_back({in.rgb16, "Automatic", QString(), "16-bit"});
    cases.push_back({in.rgb16, "Temperature", "4000", "16-bit Temperature"});

    QStringList commands;
    for (size_t i = 0; i < cases.size(); ++i) {
        const SModeCase& c = cases[i];
        // 123 stands for "no value" where the mode has no slider.
        const double value = c.value.isEmpty() ? 123 : c.value.toDouble();
        commands << Scheme::OnImage(c.input, Scheme::Mode(c.mode, value), gimp.file(QString("out-%1.png").arg(i)));
    }
    ASSERT_TRUE(gimp.run(commands)) << Describe(gimp);
    const std::vector<QString> results = gimp.results();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");
    // Checked before the loop indexes results by case. A GIMP that ended halfway would have
    // reported fewer commands than it was given.
    ASSERT_EQ(results.size(), cases.size()) << Describe(gimp);

    for (size_t i = 0; i < cases.size(); ++i) {
        const SModeCase& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        // An empty string is how GimpSession reports a command that succeeded; a failure carries
        // GIMP's error text, which then shows up here.
        EXPECT_EQ(results[i].toStdString(), "");
        const QString expected = gimp.file(QString("expected-%1.png").arg(i));
        // The reference is made from the same input file that GIMP loaded. An empty value leaves
        // out the --value option, and a failure here ends the whole test, as there would be
        // nothing to compare with.
        ASSERT_EQ(Enhance(c.input, expected, c.mode, c.value), "");
        ExpectEqualFiles(gimp.file(QString("out-%1.png").arg(i)), expected);
    }
}

// The pixels of document inside the rectangle replaced by those of part.
CHostDocument Pasted(CHostDocument document, const CHostDocument& part, int left, int top)
{
    // The document came in by value, so the caller's copy stays as it was. The part must fit
    // inside the document at left, top and have no fewer channels, as the loops follow the
    // document's channels and the part's size.
    for (int c = 0; c < document.channels(); ++c)
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                document.setSample(c, left + x, top + y, part.sample(c, x, y));
    return document;
}

// Cuts out a rectangle, which must lie wholly inside the document. Pasted with the same left and
// top puts it back where it was.
CHostDocument Crop(const CHostDocument& document, int left, int top, int width, int height)
{
    CHostDocument part(width, height, document.channels(), document.depth());
    for (int c = 0; c < document.channels(); ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                part.setSample(c, x, y, document.sample(c, left + x, top + y));
    return part;
}

// Goes by the channels of a, so b must have at least as many.
bool SamePixel(const CHostDocument& a, const CHostDocument& b, int x, int y)
{
    for (int c = 0; c < a.channels(); ++c)
        if (a.sample(c, x, y) != b.sample(c, x, y))
            return false;
    return true;
}

// All cases share one GIMP, and results are found by position: 0 to 3 are the commands, 4 to 10
// the seven failures, 11 the export after them, 12 the wide image and 13 the final clean-up. A new
// failure case moves the last three by itself, but a new entry in commands means changing the
// fixed 4, 5 and 6 below.
TEST(GimpBatch, SelectionsAndFailures)
{
    GimpSession gimp;
    ASSERT_TRUE(gimp.ready());
    gimp.removeDisplay();
    const QString photo = gimp.file("photo.png");
    ASSERT_TRUE(QFile::copy(SEMARO_EXAMPLES_DIR "/coffee.png", photo));

    const QString failures = gimp.file("after-failures.png");
    // Command 1 has to print the feathered bounds because only GIMP knows how far the feather
    // reaches. gimp-drawable-mask-intersect returns a flag followed by x, y, width and height, so
    // the values start at the second element. The test picks them out of the output by the
    // SEMARO-BOUNDS mark.
    const QStringList commands = {
        // 0, 1: a rectangle, and a feathered rectangle whose bounds GIMP says.
        Scheme::OnImage(photo, "(gimp-image-select-rectangle img CHANNEL-OP-REPLACE 100 80 240 160) " +
                                   Scheme::Mode("Automatic"), gimp.file("rectangle.png")),
        Scheme::OnImage(photo,
                        "(gimp-image-select-rectangle img CHANNEL-OP-REPLACE 150 100 300 200) "
                        "(gimp-selection-feather img 30) "
                        "(let ((b (gimp-drawable-mask-intersect d))) (gimp-message (string-append \"SEMARO-BOUNDS \" "
                        "(number->string (cadr b)) \" \" (number->string (caddr b)) \" \" (number->string (cadddr b)) "
                        "\" \" (number->string (car (cddddr b)))))) " +
                            Scheme::Mode("Automatic"),
                        gimp.file("feathered.png")),
        // 2: the menu entry, as GIMP lists it.
        "(let ((q (gimp-plugins-query \"semaro\"))) (gimp-message (string-append \"SEMARO-MENU \" "
        "(car (cadr q)) \" \" (car (list-ref q 11)))))",
        // 3: the image the failures meet stays open.
        "(gimp-file-load RUN-NONINTERACTIVE " + Scheme::Quote(photo) + " " + Scheme::Quote(photo) + ")",
    };
    // Binds img and d to the first image in GIMP's list. That is the one command 3 left open, as
    // commands 0 and 1 delete theirs when they succeed. The let* is left unclosed; the loop below
    // adds the call and the last parenthesis.
    const QString onOpen = "(let* ((img (car (vector->list (cadr (gimp-image-list))))) "
                           "(d (car (gimp-image-get-active-drawable img)))) ";
    struct SFailure
    {
        QString call;
        // Only a part of the message, looked for anywhere in the command's result.
        QString says;
    };
    // Commands 0 and 1 have already run Automatic in this profile, yet the repeat calls must still
    // find nothing to repeat: a mode run from a script does not count as a confirmed operation.
    const std::vector<SFailure> failureCases = {
        {"(plug-in-semaro RUN-INTERACTIVE img d)", "Semaro needs a display to show its windows."},
        {"(plug-in-semaro RUN-WITH-LAST-VALS img d)", "Semaro has no confirmed operation to repeat yet"},
        {"(plug-in-semaro RUN-NONINTERACTIVE img d)", "Semaro has no confirmed operation to repeat yet"},
        {Scheme::Mode("Nonsense"), "Semaro does not know the mode 'Nonsense'"},
        {Scheme::Mode("Temperature", 99999), "value 99999 is outside the range of Temperature, 2000 to 10000"},
        {Scheme::Mode("Custom"), "Semaro cannot run the mode 'Custom' without its window"},
        {Scheme::Mode("Final Touch"), "Semaro cannot run the mode 'Final Touch' without its window"},
    };
    QStringList all = commands;
    for (const SFailure& f : failureCases)
        all << onOpen + f.call + ")";
    // The order matters. The export takes the first image in the list and then deletes them all,
    // so it must come before the wide image is made. The refused call on the wide image ends its
    // script early and leaves that image open, which is why a last command deletes whatever
    // remains.
    all << Scheme::ExportOnlyImageAndClose(failures)
        // Larger than the filter interface's 16-bit rectangles.
        << "(let* ((img (car (gimp-image-new 40000 4 RGB))) (d (car (gimp-layer-new img 40000 4 RGB-IMAGE \"wide\" "
           "100 LAYER-MODE-NORMAL)))) (gimp-image-insert-layer img d 0 0) " + Scheme::Mode("Automatic") + ")"
        << "(for-each gimp-image-delete (vector->list (cadr (gimp-image-list))))";
    ASSERT_TRUE(gimp.run(all)) << Describe(gimp);
    const std::vector<QString> results = gimp.results();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");
    ASSERT_EQ(results.size(), size_t(all.size())) << Describe(gimp);
    // Only the first four must succeed. The results after them are errors by design and are judged
    // one by one further down.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(results[i].toStdString(), "") << i << "\n" << Describe(gimp);
    EXPECT_TRUE(gimp.output().contains("SEMARO-MENU <Image>/Filters/Enhance/Semaro\u2026 plug-in-semaro"))
        << Describe(gimp);

    std::string error;
    const CHostDocument original = ReadImage(photo, error);
    ASSERT_TRUE(error.empty()) << error;
    // Gives what the command line makes of a rectangle cut out and enhanced as an image of its
    // own. The rectangle is part of the file names, so the calls for the two selections do not
    // overwrite each other's files.
    auto enhancedCrop = [&](int left, int top, int width, int height) {
        const QString name = QString("crop-%1-%2-%3-%4").arg(left).arg(top).arg(width).arg(height);
        EXPECT_TRUE(WriteImage(Crop(original, left, top, width, height), gimp.file(name + ".png")));
        EXPECT_EQ(Enhance(gimp.file(name + ".png"), gimp.file(name + "-out.png"), "Automatic"), "");
        return ReadImage(gimp.file(name + "-out.png"), error);
    };

    {
        SCOPED_TRACE("rectangle: its pixels are the enhancement of the rectangle alone, the others stay");
        const CHostDocument result = ReadImage(gimp.file("rectangle.png"), error);
        ASSERT_TRUE(error.empty()) << error;
        // The comparison covers the whole image, so it catches a changed pixel outside the
        // selection as well as a wrong one inside.
        EXPECT_EQ(result.sampleDifference(Pasted(original, enhancedCrop(100, 80, 240, 160), 100, 80)), "");
    }
    {
        SCOPED_TRACE("feathered: the centre fully, the edge partly, the corners of the bounds not at all");
        const QRegularExpressionMatch bounds =
            QRegularExpression("SEMARO-BOUNDS (\\d+) (\\d+) (\\d+) (\\d+)").match(gimp.output());
        ASSERT_TRUE(bounds.hasMatch()) << Describe(gimp);
        const int bx = bounds.captured(1).toInt(), by = bounds.captured(2).toInt();
        const int bw = bounds.captured(3).toInt(), bh = bounds.captured(4).toInt();
        // The feather widens the selection's bounds beyond the rectangle.
        EXPECT_LT(bx, 150);
        // The rectangle starts at x 150 and is 300 wide, so it ends at 450. Feathered bounds must
        // pass it on both sides.
        EXPECT_GT(bx + bw, 450);
        const CHostDocument result = ReadImage(gimp.file("feathered.png"), error);
        ASSERT_TRUE(error.empty()) << error;
        // The image as it would be if the whole of the feathered bounds were fully selected. The
        // crop uses these bounds and not the rectangle, because the enhancement depends on the
        // pixels it is given.
        const CHostDocument full = Pasted(original, enhancedCrop(bx, by, bw, bh), bx, by);

        // The block spans x 220 to 379 and y 170 to 229. The rectangle spans 150 to 449 and 100 to
        // 299, so the block keeps 70 pixels from each edge, well beyond the feather of 30, and
        // must be enhanced in full.
        int centreDiffers = 0;
        for (int y = 170; y < 230; ++y)
            for (int x = 220; x < 380; ++x)
                centreDiffers += !SamePixel(result, full, x, y);
        EXPECT_EQ(centreDiffers, 0);

        // Column 150 lies on the rectangle's left edge, where the feather selects pixels only in
        // part. The rows stay clear of the corners, so only that one edge acts on them.
        int partial = 0, outOfRange = 0;
        for (int y = 170; y < 230; ++y) {
            const int x = 150;
            for (int c = 0; c < 3; ++c) {
                const int o = original.sample(c, x, y), e = full.sample(c, x, y), r = result.sample(c, x, y);
                // A blend lies between the original and the enhanced sample, with 1 to spare for
                // rounding. For o 100 and e 120, values from 99 to 121 pass.
                if (r < std::min(o, e) - 1 || r > std::max(o, e) + 1)
                    ++outOfRange;
                // Where the two samples are close, a true blend can round onto one of them, so
                // only differences of 6 or more count. One sample strictly apart from both is
                // enough to show that blending took place.
                if (std::abs(o - e) >= 6 && r != o && r != e)
                    ++partial;
            }
        }
        EXPECT_GT(partial, 0);
        EXPECT_EQ(outOfRange, 0);

        for (const auto& [x, y] : {std::pair(bx, by), std::pair(bx + bw - 1, by), std::pair(bx, by + bh - 1),
                                   std::pair(bx + bw - 1, by + bh - 1)})
            EXPECT_TRUE(SamePixel(result, original, x, y)) << x << "," << y;
    }

    for (size_t i = 0; i < failureCases.size(); ++i) {
        SCOPED_TRACE(failureCases[i].call.toStdString());
        // Failure i follows the four commands, in the order of the table.
        const QString& said = results[4 + i];
        EXPECT_TRUE(said.contains(failureCases[i].says)) << said.toStdString();
    }
    {
        SCOPED_TRACE("after the failures GIMP runs on and the image is as it was");
        EXPECT_EQ(results[4 + failureCases.size()].toStdString(), "");
        // The file was exported after the last refused call from the same open image, so a single
        // pixel changed by one of them would show here.
        const CHostDocument after = ReadImage(failures, error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(after.sampleDifference(original), "");
    }
    // The image is 40000 wide, past the limit of 32767, but only 4 high, which keeps it small in
    // memory: the refusal must come from the side length.
    const QString& wide = results[5 + failureCases.size()];
    EXPECT_TRUE(wide.contains("larger than 32767 pixels on a side")) << wide.toStdString();
    EXPECT_EQ(results[6 + failureCases.size()].toStdString(), "");
}

TEST(GimpBatch, TheInstallScriptPutsThePlugInWhereGimpFindsIt)
{
    GimpSession gimp;
    ASSERT_TRUE(gimp.ready());
    gimp.removeDisplay();
    // Drops the gimprc that points at the build's plug-in folder. GIMP then looks in its default
    // places, the profile among them, so it can find the bridge only if the script has put it
    // there.
    gimp.useProfilePlugIns();
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script is given the same profile folder as the session's GIMP, which keeps the install
    // out of the user's own profile.
    env.insert("GIMP2_DIRECTORY", gimp.profileFolder());
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("bash", {SEMARO_SOURCE_DIR "/scripts/install-gimp-plugin.sh", "--no-build", SEMARO_BUILD_DIR});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    // Checks the module apart from the bridge, so a missing copy is reported here and not as a
    // puzzling error from GIMP.
    EXPECT_TRUE(QFile::exists(gimp.profileFolder() + "/plug-ins/semaro-gimp/Semaro.so"));

    const QString photo = gimp.file("photo.png");
    ASSERT_TRUE(QFile::copy(SEMARO_EXAMPLES_DIR "/coffee.png", photo));
    ASSERT_TRUE(gimp.run({Scheme::OnImage(photo, Scheme::Mode("Automatic"), gimp.file("out.png"))})) << Describe(gimp);
    const std::vector<QString> results = gimp.results();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");
    ASSERT_EQ(results.size(), 1u) << Describe(gimp);
    EXPECT_EQ(results[0].toStdString(), "");
    ASSERT_EQ(Enhance(photo, gimp.file("expected.png"), "Automatic"), "");
    ExpectEqualFiles(gimp.file("out.png"), gimp.file("expected.png"));
}

TEST(GimpBatch, AnImageTooLargeForTheMemoryIsRefusedBeforeTheModuleRuns)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
    GimpSession gimp;
    ASSERT_TRUE(gimp.ready());
    gimp.removeDisplay();
    // The bridge under an address-space limit, as `ulimit -v` sets it: a
    // plug-in folder of its own whose semaro-gimp starts the real one so.
    const QString folder = gimp.file("limited/semaro-gimp");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile wrapper(folder + "/semaro-gimp");
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly | QIODevice::Text));
    // The shell sets the limit on itself and exec hands it on to the real bridge, so GIMP itself
    // stays unlimited. ulimit counts in KiB: 1500000 of them are about 1.5 GB. The arguments must
    // be passed on unchanged, as GIMP uses them to talk to the plug-in.
    QTextStream(&wrapper) << "#!/bin/sh\nulimit -v 1500000\nexec " SEMARO_GIMP_PLUGIN_PATH "/semaro-gimp/semaro-gimp \"$@\"\n";
    wrapper.close();
    // GIMP only takes executable files in its plug-in folders for plug-ins.
    ASSERT_TRUE(wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile gimprc(gimp.profileFolder() + "/gimprc");
    ASSERT_TRUE(gimprc.open(QIODevice::WriteOnly | QIODevice::Text));
    // Replaces the gimprc that the session wrote, so that the wrapper is found in place of the
    // built bridge. GIMP's own folder stays on the path, since Script-Fu and the file loaders live
    // there.
    QTextStream(&gimprc) << "(plug-in-path \"" << gimp.file("limited") << ":${gimp_plug_in_dir}/plug-ins\")\n";
    gimprc.close();

    // 64 megapixels need about 1.5 GB besides GIMP's own copy.
    const QString newImage = "(let* ((img (car (gimp-image-new 8000 8000 RGB))) (d (car (gimp-layer-new img 8000 8000 "
                             "RGB-IMAGE \"big\" 100 LAYER-MODE-NORMAL)))) (gimp-image-insert-layer img d 0 0) "
                             "(gimp-drawable-fill d FILL-WHITE) ";
    const QString photo = gimp.file("photo.png");
    ASSERT_TRUE(QFile::copy(SEMARO_EXAMPLES_DIR "/coffee.png", photo));
    // The refusal ends the first script before its gimp-image-delete, so the big image stays open.
    // The second command is not disturbed by it, as it works on the image it loads itself.
    ASSERT_TRUE(gimp.run({newImage + Scheme::Mode("Automatic") + " (gimp-image-delete img))",
                          Scheme::OnImage(photo, Scheme::Mode("Automatic"), gimp.file("out.png"))}))
        << Describe(gimp);
    const std::vector<QString> results = gimp.results();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");
    ASSERT_EQ(results.size(), 2u) << Describe(gimp);
    // Asks for the cause, the image's size and the estimate, so that a plain crash or a failed
    // allocation elsewhere cannot pass for the refusal.
    EXPECT_TRUE(results[0].contains("not enough memory") && results[0].contains("8000 \u00d7 8000") &&
                results[0].contains("it needs about"))
        << results[0].toStdString();
    // A photo that fits runs under the same limit.
    EXPECT_EQ(results[1].toStdString(), "");
    ASSERT_EQ(Enhance(photo, gimp.file("expected.png"), "Automatic"), "");
    ExpectEqualFiles(gimp.file("out.png"), gimp.file("expected.png"));
#endif
}

} // namespace
