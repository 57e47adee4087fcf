/*
 * Wraps Qt's event delivery in a catch-all: an exception from a handler is logged and the event
 * counts as not handled.
 */
#include "plugin/SemaroQApplication.h"

#include "Utility/Log.h"

SemaroQApplication::SemaroQApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool SemaroQApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Log(4, "SemaroQApplication::notify caught an exception while delivering an event.");
        return false;
    }
}
