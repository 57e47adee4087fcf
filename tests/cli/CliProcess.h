#pragma once

// Running the command-line tools as a user does, for the tests in this
// folder: arguments, standard input and output from files, and optionally
// a limit on the address space (as 'ulimit -v' sets it), so that a tool
// that allocates what a file merely declares fails the test.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fstream>
#include <string>

#include <sys/types.h>

struct SToolRun
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out, err;
    std::string errText() const { return err.toStdString(); }
};

struct SToolOptions
{
    QString standardInput;  // a file to read standard input from
    QString standardOutput; // a file for standard output
    long addressSpaceKb = 0; // 0: no limit
    QString workingDirectory;
};

// Address-space limits cannot apply to AddressSanitizer builds: the
// sanitizer reserves terabytes of address space at start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// Enough for the tools and their libraries, far too little for any image
// a hostile header declares.
constexpr long kToolAddressSpaceKb = 400000;

inline SToolRun RunTool(const QString& program, const QStringList& args, const SToolOptions& options = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SEMARO_TMP_FILE");
    env.remove("SEMARO_PLUGIN");
    process.setProcessEnvironment(env);
    if (!options.standardInput.isEmpty())
        process.setStandardInputFile(options.standardInput);
    if (!options.standardOutput.isEmpty())
        process.setStandardOutputFile(options.standardOutput);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    if (options.addressSpaceKb > 0 && kAddressSpaceLimits)
        process.start("/bin/sh", QStringList{"-c", QString("ulimit -v %1 && exec \"$0\" \"$@\"").arg(options.addressSpaceKb),
                                             program} +
                                     args);
    else
        process.start(program, args);
    SToolRun run;
    if (!process.waitForFinished(300000))
        return run;
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = run.finished ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the process has a handler for the signal, from the kernel's view
// of it (the caught-signals mask of /proc/PID/status).
inline bool CatchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}
