/*
 * Formats the version number and the compile date as display text.
 */
#include "gui/CBuildInfo.h"

QString CBuildInfo::versionText()
{
    return QString::number(kVersion, 'f', 2);
}

QString CBuildInfo::buildText()
{
    return QStringLiteral("%1, built %2").arg(versionText(), QStringLiteral(__DATE__).simplified());
}
