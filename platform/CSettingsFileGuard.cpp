#include "platform/CSettingsFileGuard.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A folder in which no file exists and none can be made, even by root
// (every path below a device is "not a directory"): settings looked for
// there are the defaults, and what is stored stays in memory.
const char kNowhere[] = "/dev/null";

std::string KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

std::string Kilobytes(int64_t bytes)
{
    return std::to_string((bytes + 1023) / 1024) + " kB";
}

} // namespace

std::string CSettingsFileGuard::ProblemOf(const std::string& name)
{
    const QString file = QString::fromStdString(name);
    struct stat info;
    // Storing a value first opens the lock beside the file, and reads it
    // when it exists.
    const std::string lock = name + ".lock";
    if (lstat(lock.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return "has a lock file " + lock + " that is " + KindOf(info.st_mode);
    if (stat(name.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string()
                                                   : "cannot be read (" + std::string(std::strerror(errno)) + ")";
    if (!S_ISREG(info.st_mode))
        return "is " + KindOf(info.st_mode) + ", not a settings file";
    if (info.st_size > kMaxBytes)
        return "holds " + Kilobytes(info.st_size) + ", more than settings ever take (" +
               Kilobytes(kMaxBytes) + ")";
    if (access(name.c_str(), R_OK) != 0)
        return "cannot be read (" + std::string(std::strerror(errno)) + ")";
    // Read once here (sections are parsed when first asked for); the
    // settings objects that follow share what it read.
    QSettings settings(file, QSettings::IniFormat);
    settings.allKeys();
    if (settings.status() == QSettings::FormatError)
        return "cannot be read as settings (it is not in their KEY=VALUE form)";
    return std::string();
}

std::vector<std::string> CSettingsFileGuard::Check()
{
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    std::vector<std::string> problems;
    if (organization.isEmpty())
        return problems;
    // QSettings looks in the user's configuration folder (the first), then
    // in the system's, for the application's file and the organisation's.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (int i = 0; i < folders.size(); ++i) {
        const QString base = folders[i] + QLatin1Char('/') + organization;
        bool leftAlone = false;
        for (const QString& file : {base + QLatin1Char('/') + application + QStringLiteral(".conf"),
                                    base + QStringLiteral(".conf")}) {
            const std::string problem = ProblemOf(file.toStdString());
            if (problem.empty())
                continue;
            problems.push_back("the settings file " + file.toStdString() + " " + problem +
                               ": it is left alone, and the defaults are used");
            leftAlone = true;
        }
        if (!leftAlone)
            continue;
        const QSettings::Scope scope = i == 0 ? QSettings::UserScope : QSettings::SystemScope;
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, scope, QString::fromLatin1(kNowhere));
    }
    return problems;
}
