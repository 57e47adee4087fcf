#include "gui/CDisplayCheck.h"

#include <QGuiApplication>
#include <QString>

namespace {

// Platforms whose windows nobody sees.
bool isWindowless(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

bool CDisplayCheck::canShowWindows()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    const bool displayVariableSet =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool platformRequested = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed() == platform;
    return canShowWindows(platform, displayVariableSet, platformRequested);
}

bool CDisplayCheck::canShowWindows(const QString& platform, bool displayVariableSet, bool platformRequested)
{
    if (!isWindowless(platform))
        return true;
    // A user who asks for offscreen windows on a desktop means it (tests
    // that drive the windows do); a display that could not be opened, or
    // none at all, leaves nobody to answer them.
    return displayVariableSet && platformRequested;
}
