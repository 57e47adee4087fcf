// semaro enhance --preset / --batch and semaro presets on a settings file
// as the plug-in writes it; what the window gives for the same file is
// compared in the window's tests.
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

struct SRun
{
    int exitCode = -1;
    QString out, err;
};

SRun semaro(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SEMARO_TMP_FILE");
    process.setProcessEnvironment(env);
    process.start(SEMARO_CLI_EXE, args);
    SRun run;
    if (!process.waitForFinished(300000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

std::vector<uint16_t> samples(const QString& path)
{
    CHostDocument doc;
    std::string error;
    EXPECT_TRUE(CImageFiles::Read(path.toStdString(), doc, error)) << error;
    std::vector<uint16_t> all;
    for (int c = 0; c < doc.channels(); ++c)
        for (int y = 0; y < doc.height(); ++y)
            for (int x = 0; x < doc.width(); ++x)
                all.push_back(doc.sample(c, x, y));
    return all;
}

// As QSettings writes the plug-in's file: a user preset of the Advanced
// mode, and batch mode last confirmed in Adjustments.
const char kSettings[] = "[2000]\n"
                         "GUI\\batchMode=33\n"
                         "GUI\\batchModeEnabled=false\n"
                         "UserPresets\\Advanced\\Warm\\Sliders\\sldrSaturation\\Value=900\n"
                         "UserPresets\\Advanced\\Warm\\Sliders\\sldrSaturation\\Enabled=true\n"
                         "UserPresets\\Advanced\\Warm\\Sliders\\sldrTemperature\\Value=650\n"
                         "UserPresets\\Advanced\\Warm\\Sliders\\sldrTemperature\\Enabled=true\n"
                         "UserPresets\\Adjustments\\__batchmodesettings__\\Sliders\\sldr1\\Value=800\n"
                         "UserPresets\\Adjustments\\__batchmodesettings__\\Sliders\\sldr1\\Enabled=true\n";

class StoredRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSettings = mDir.filePath("Semaro.conf");
        QFile file(mSettings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSettings);
    }

    // enhance with the arguments on the sample photo; the output's path.
    QString enhance(const QString& name, const QStringList& args, int expectedExit = 0)
    {
        const QString output = mDir.filePath(name + ".png");
        const SRun run = semaro(QStringList{"enhance", "--quiet", "--settings", mSettings} + args +
                                QStringList{SEMARO_EXAMPLES_DIR "/coffee.png", output});
        EXPECT_EQ(run.exitCode, expectedExit) << name.toStdString() << ": " << run.err.toStdString();
        return output;
    }

    QTemporaryDir mDir;
    QString mSettings;
};

} // namespace

TEST_F(StoredRuns, PresetsAreListedByMode)
{
    // The factory presets are listed though the window has not stored them
    // yet: --preset runs them all the same.
    std::string factory;
    for (const char* name : {"Automatic", "AutomaticPro", "AutoContrast", "AutoLevels", "AutoColor", "AutoSaturation",
                             "Portrait", "PortraitPro", "Macro", "MacroPro", "Landscape", "LandscapePro"})
        factory += "  " + std::string(name) + "  (factory)\n";
    const SRun run = semaro({"presets", "--settings", mSettings});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "Presets in " + mSettings.toStdString() +
                                         ":\n"
                                         "Advanced\n"
                                         "  Warm\n" +
                                         factory +
                                         "Adjustments\n"
                                         "  __batchmodesettings__  (batch mode's settings)\n"
                                         "Batch mode repeats: Adjustments (off)\n");
}

// The stored values are what runs: the preset is not the factory one it
// may have started from, batch mode's Adjustments is not the mode as it
// opens; a run into a folder gives the same bits.
TEST_F(StoredRuns, StoredPresetAndBatchRunTheirValues)
{
    const auto warm = samples(enhance("warm", {"--preset", "Warm"}));
    EXPECT_NE(warm, samples(enhance("automatic", {"--preset", "Automatic"})));
    EXPECT_EQ(samples(enhance("automatic", {"--preset", "Automatic"})),
              samples(enhance("mode-automatic", {"--mode", "Automatic"})));
    const QString folder = mDir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const SRun run = semaro({"enhance", "--quiet", "--settings", mSettings, "--preset", "Warm", "--output-dir", folder,
                             SEMARO_EXAMPLES_DIR "/coffee.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(samples(QDir(folder).filePath("coffee.png")), warm);

    const auto batch = samples(enhance("batch", {"--batch"}));
    EXPECT_NE(batch, samples(enhance("adjustments", {"--mode", "Adjustments"})));
    EXPECT_EQ(batch, samples(enhance("batch-again", {"--batch"})));
}

// Refused before anything is read or written, each with one line naming
// what is wrong.
TEST_F(StoredRuns, WhatCannotRunIsRefusedByName)
{
    struct Case
    {
        QStringList args;
        int exit;
        QString said;
    };
    const QString missing = mDir.filePath("missing.conf");
    const std::vector<Case> cases = {
        {{"--preset", "Cold"}, 2, "no preset \"Cold\" of the Advanced mode in " + mSettings},
        {{"--preset", "Warm", "--mode", "Portrait"}, 2, "give one of them"},
        {{"--batch", "--value", "3"}, 2, "--value applies to a single-filter --mode"},
        {{"--mode", "Custom"}, 2, "'Custom'"},
        {{"--mode", "Batch"}, 2, "'Batch'"},
        {{"--mode", "Final Touch"}, 2, "'Final Touch'"},
        {{"--settings", missing, "--batch"}, 2, "cannot read the settings file " + missing + ": no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString output = mDir.filePath("refused.png");
        const SRun run = semaro(QStringList{"enhance", "--quiet", "--settings", mSettings} + c.args +
                                QStringList{SEMARO_EXAMPLES_DIR "/coffee.png", output});
        EXPECT_EQ(run.exitCode, c.exit);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), run.err.contains("Try") ? 2 : 1) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    // No window confirmed yet: nothing to repeat.
    QFile empty(mDir.filePath("empty.conf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const SRun run = semaro({"enhance", "--settings", empty.fileName(), "--batch", SEMARO_EXAMPLES_DIR "/coffee.png",
                             mDir.filePath("none.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("batch mode has no operation to repeat in " + empty.fileName())) << run.err.toStdString();
}
