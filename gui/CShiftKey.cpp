#include "gui/CShiftKey.h"

#include "Utility/Log.h"

#include <QGuiApplication>
#include <QStringList>

namespace {

const char kBatchOffVariable[] = "SEMARO_BATCH_OFF";

// Platforms whose keyboard query sees a key held before the program had a
// window. Wayland tells a client only while it has focus; offscreen and
// minimal have no keyboard.
bool platformReportsShift()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    static const QStringList reporting = {QStringLiteral("xcb"), QStringLiteral("windows"),
                                          QStringLiteral("cocoa")};
    return reporting.contains(QGuiApplication::platformName());
}

} // namespace

bool CShiftKey::isHeld()
{
    if (qEnvironmentVariableIsSet(kBatchOffVariable)) {
        Log(4, "%s is set: it counts as SHIFT held.", kBatchOffVariable);
        return true;
    }
    if (!platformReportsShift()) {
        Log(4, "The platform cannot report SHIFT; %s turns batch mode off.", kBatchOffVariable);
        return false;
    }
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
