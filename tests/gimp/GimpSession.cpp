/*
 * Runs a real GIMP on a list of Script-Fu commands inside a private profile and turns what it
 * prints into one result per command. The constructor prepares the folders and the environment,
 * start builds the command line, and finish waits and gathers the output. results and
 * plugInProblems only read that gathered text, so they mean something only after finish or run.
 * The Scheme helpers build the commands, and the functions after them read, write and enhance
 * images outside GIMP for comparison.
 */
#include "GimpSession.h"

#include "HostProcessEnvironment.h"
#include "host/CImageFiles.h"
#include "host/CImageSource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// GIMP prints one of these two lines after each batch command; results() looks for them at the
// start of a line.
const char kSuccess[] = "batch command executed successfully";
const char kFailure[] = "batch command experienced an execution error";

} // namespace

GimpSession::GimpSession()
{
    const char* folders[] = {"home", "gimp", "config", "runtime"};
    for (const char* name : folders)
        QDir().mkpath(file(name));
    // A runtime folder must belong to its user alone, or programs that follow the XDG rules may
    // refuse it.
    QFile::setPermissions(file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // GIMP's own plug-ins stay: Script-Fu and the file loaders are plug-ins.
    QFile gimprc(file("gimp/gimprc"));
    if (gimprc.open(QIODevice::WriteOnly | QIODevice::Text))
        QTextStream(&gimprc) << "(plug-in-path \"" SEMARO_GIMP_PLUGIN_PATH ":${gimp_plug_in_dir}/plug-ins\")\n";

    mEnvironment = QProcessEnvironment::systemEnvironment();
    mEnvironment.insert("HOME", file("home"));
    mEnvironment.insert("GIMP2_DIRECTORY", file("gimp"));
    mEnvironment.insert("XDG_CONFIG_HOME", settingsFolder());
    mEnvironment.insert("XDG_RUNTIME_DIR", file("runtime"));
    mEnvironment.insert("SEMARO_TMP_FILE", file("semaro.log"));
    // Names a socket that is not there, so this GIMP cannot reach the desktop's session bus or
    // anything running on it.
    mEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + file("no-session-bus"));
    // The bridge chooses the module's platform itself.
    mEnvironment.remove("QT_QPA_PLATFORM");
    mEnvironment.remove("SEMARO_BATCH_OFF");
    AddHostSanitizerOptions(mEnvironment);
    mProcess.setWorkingDirectory(mFolder.path());
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
}

// Must come before start, as GIMP reads the file when it starts.
void GimpSession::useProfilePlugIns()
{
    QFile::remove(file("gimp/gimprc"));
}

GimpSession::~GimpSession()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished();
    }
}

void GimpSession::start(const QStringList& commands, Kind kind)
{
    // The timeout program asks GIMP to end after kTimeoutSeconds and kills it 10 seconds later if
    // it has not.
    QStringList args = {"-k", "10", QString::number(kTimeoutSeconds)};
    if (kind == Kind::Console)
        args << GIMP_CONSOLE_EXE << "-i";
    else
        args << GIMP_EXE << "-s";
    args << "-d" << "-f";
    for (const QString& command : commands)
        args << "-b" << command;
    // The whole interface would ask about the changed image first.
    args << "-b" << (kind == Kind::Console ? "(gimp-quit 0)" : "(gimp-quit 1)");
    mOutput.clear();
    mProcess.setProcessEnvironment(mEnvironment);
    mProcess.start("timeout", args);
    mProcess.waitForStarted();
}

bool GimpSession::finish()
{
    // Waits 30 seconds longer than the limit, so timeout, which needs at most about 10 more,
    // normally ends first and its exit code tells what happened: 124 for a run it stopped, 137
    // (128 + 9) for one it had to kill.
    const bool ended = mProcess.waitForStarted() && mProcess.waitForFinished((kTimeoutSeconds + 30) * 1000);
    if (!ended) {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    mOutput += QString::fromLocal8Bit(mProcess.readAll());
    // timeout's status for a start it had to stop.
    return ended && mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() != 124 &&
           mProcess.exitCode() != 137;
}

bool GimpSession::run(const QStringList& commands, Kind kind)
{
    start(commands, kind);
    return finish();
}

// Keeps the lines that speak of a sanitizer report or a bridge that died. An empty string means
// none was found.
QString GimpSession::plugInProblems() const
{
    QStringList problems;
    for (const QString& line : mOutput.split('\n'))
        if (line.contains("Sanitizer") || line.contains("runtime error:") ||
            (line.contains("semaro-gimp") && (line.contains("terminated") || line.contains("crashed"))))
            problems << line;
    return problems.join('\n');
}

std::vector<QString> GimpSession::results() const
{
    std::vector<QString> results;
    const QStringList lines = mOutput.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(kSuccess)) {
            results.emplace_back();
        } else if (lines[i].startsWith(kFailure)) {
            // The reason stands on the line after the failure. If there is none, the failure line
            // itself is used, because an empty string would read as success.
            const QString detail = i + 1 < lines.size() ? lines[i + 1].trimmed() : QString();
            results.push_back(detail.isEmpty() ? QString(kFailure) : detail);
        }
    }
    // The last command is the quit, which prints nothing.
    return results;
}

namespace Scheme {

// Backslashes are doubled first; done second, the step would also double those just put before the
// quotes.
QString Quote(const QString& text)
{
    QString quoted = text;
    quoted.replace("\\", "\\\\").replace("\"", "\\\"");
    return "\"" + quoted + "\"";
}

// The body can use img and d. If it fails, the script stops there: nothing is saved, and the image
// stays open in GIMP.
QString OnImage(const QString& input, const QString& body, const QString& output)
{
    QString command = "(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE " + Quote(input) + " " + Quote(input) +
                      "))) (d (car (gimp-image-get-active-drawable img)))) " + body;
    if (!output.isEmpty())
        command += " (file-png-save2 RUN-NONINTERACTIVE img d " + Quote(output) + " " + Quote(output) +
                   " 0 9 0 0 0 0 0 0 1)";
    return command + " (gimp-image-delete img))";
}

// Seventeen digits are enough to carry any double through text unchanged.
QString Mode(const QString& mode, double value)
{
    return "(plug-in-semaro-mode RUN-NONINTERACTIVE img d " + Quote(mode) + " " + QString::number(value, 'g', 17) +
           ")";
}

// Saves the first image in the list but deletes them all, so it should run while just one is open.
QString ExportOnlyImageAndClose(const QString& output)
{
    return "(let* ((images (vector->list (cadr (gimp-image-list)))) (img (car images)) "
           "(d (car (gimp-image-get-active-drawable img)))) (file-png-save2 RUN-NONINTERACTIVE img d " +
           Quote(output) + " " + Quote(output) + " 0 9 0 0 0 0 0 0 1) (for-each gimp-image-delete images))";
}

} // namespace Scheme

// On failure it returns an empty document and sets error; on success error is empty, whatever it
// held before.
CHostDocument ReadImage(const QString& path, std::string& error)
{
    // Read into memory, not mapped: GIMP may still be writing the file,
    // and a mapped file that changes under the reader ends the process.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path.toStdString() + ": cannot be read";
        return CHostDocument();
    }
    const QByteArray bytes = file.readAll();
    const CImageSource source(path.toStdString(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                              size_t(bytes.size()));
    CHostDocument document;
    error.clear();
    if (!CImageFiles::Read(source, document, error, CImageFiles::ReadOptions()))
        return CHostDocument();
    return document;
}

bool WriteImage(const CHostDocument& document, const QString& path)
{
    std::string error;
    return CImageFiles::Write(document, path.toStdString(), error);
}

// Returns an empty string on success and otherwise a message, with the program's own output if it
// ended badly. It waits up to five minutes.
std::string Enhance(const QString& input, const QString& output, const QString& mode, const QString& value)
{
    QStringList args = {"enhance", "--quiet", "--mode", mode};
    if (!value.isEmpty())
        args << "--value" << value;
    args << input << output;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(SEMARO_CLI_EXE, args);
    if (!cli.waitForFinished(300000))
        return "semaro enhance did not end";
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
        return "semaro enhance failed: " + QString::fromLocal8Bit(cli.readAll()).toStdString();
    return std::string();
}
