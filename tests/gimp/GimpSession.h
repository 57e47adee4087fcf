#pragma once

// One start of GIMP 2.10 that runs the bridge: a profile of its own (HOME,
// GIMP2_DIRECTORY, the settings and runtime folders, a gimprc whose
// plug-in-path puts the build's plug-in folder before GIMP's own), batch
// commands in Script-Fu, and a time limit on the whole start. GIMP's exit
// status says nothing of its commands: each command's result is read from
// its output, and the files it wrote are checked.

#include "host/CHostDocument.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

class GimpSession
{
public:
    enum class Kind {
        Console, // gimp-console-2.10 -i -d -f: no windows of GIMP's own
        Full     // gimp-2.10 -s -d -f: the whole interface (needs a display)
    };
    // What a start may take, the plug-in's runs included.
    static constexpr int kTimeoutSeconds = 300;

    GimpSession();
    // A start still running is stopped.
    ~GimpSession();

    bool ready() const { return mFolder.isValid(); }
    // A file in the session's folder.
    QString file(const QString& name) const { return mFolder.filePath(name); }
    // The settings folder of Semaro's own (XDG_CONFIG_HOME of the start).
    QString settingsFolder() const { return file("config"); }
    QProcessEnvironment& environment() { return mEnvironment; }
    // Without a display, whatever the test runs under.
    void removeDisplay() { mEnvironment.remove("DISPLAY"); }
    // GIMP's own plug-in folders only (the profile's among them), without
    // the build's: for a plug-in installed into the profile.
    void useProfilePlugIns();
    // GIMP2_DIRECTORY of the start.
    QString profileFolder() const { return file("gimp"); }

    // Starts GIMP with the commands (each one -b), then quits it.
    void start(const QStringList& commands, Kind kind = Kind::Console);
    // Waits for the start to end; false when it had to be stopped.
    bool finish();
    // Start and finish.
    bool run(const QStringList& commands, Kind kind = Kind::Console);
    QProcess& process() { return mProcess; }

    // Everything GIMP, Script-Fu and the plug-ins printed.
    const QString& output() const { return mOutput; }
    // The lines that tell of a sanitizer's report or of a plug-in of
    // Semaro's that ended abnormally; empty when there are none.
    QString plugInProblems() const;
    // One entry per batch command, in order: empty for a command that
    // succeeded, else its error as GIMP printed it.
    std::vector<QString> results() const;

private:
    QTemporaryDir mFolder;
    QProcessEnvironment mEnvironment;
    QProcess mProcess;
    QString mOutput;
};

// Script-Fu for the commands.
namespace Scheme {
// A text as a Scheme string.
QString Quote(const QString& text);
// Loads input, runs body with img and d (its active drawable) bound,
// exports the drawable as the PNG output (when given) and deletes the image.
QString OnImage(const QString& input, const QString& body, const QString& output = QString());
// The call of the mode procedure on d.
QString Mode(const QString& mode, double value = 0);
// Exports the one open image's active drawable and deletes it.
QString ExportOnlyImageAndClose(const QString& output);
} // namespace Scheme

// Image files for the comparisons.
CHostDocument ReadImage(const QString& path, std::string& error);
bool WriteImage(const CHostDocument& document, const QString& path);
// `semaro enhance --mode M [--value V] input output`; empty on success.
std::string Enhance(const QString& input, const QString& output, const QString& mode,
                    const QString& value = QString());
