/*
 * Judges by the Qt platform name whether a window can be seen.
 */
#include "gui/CDisplayCheck.h"

#include <QGuiApplication>
#include <QString>

bool CDisplayCheck::canShowWindows()
{
    // Without a GUI application there is no platform to ask about.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return canShowWindows(QGuiApplication::platformName());
}

bool CDisplayCheck::canShowWindows(const QString& platform)
{
    // Platforms whose windows nobody sees.
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
