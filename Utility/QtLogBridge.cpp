/*
 * Installs a Qt message handler that forwards each text to Log at a level chosen by its type.
 * Debug and info texts go to level 4, which the initial log threshold of 3 drops.
 */
#include "Utility/QtLogBridge.h"

#include "Utility/Log.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace {

void semaroMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Kept in a local so that constData stays valid during the Log call.
    const QByteArray utf8 = text.toUtf8();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        Log(4, "Qt: %s", utf8.constData());
        break;
    case QtWarningMsg:
        Log(2, "Qt: %s", utf8.constData());
        break;
    case QtCriticalMsg:
        Log(1, "Qt: %s", utf8.constData());
        break;
    case QtFatalMsg:
        Log(1, "Qt: %s", utf8.constData());
        std::abort();
    }
}

} // namespace

void InstallQtMessageHandler()
{
    qInstallMessageHandler(semaroMessageHandler);
}
