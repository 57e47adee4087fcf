#pragma once

#include <cstdint>

class QObject;
class QWindow;

// The host's window as this program's windows can use it: as the transient
// parent of the main window, so that the window manager keeps them
// together. Only a handle that names an existing window of this display is
// taken; any other (none, a handle of another system, a window since
// closed) gives no parent.
class CHostWindow
{
public:
    // A foreign window for the handle, owned by owner, or null.
    static QWindow* adopt(intptr_t handle, QObject* owner);
    // The handle names a window on this program's display. Only the X11
    // platform can tell; every other platform answers false.
    static bool isWindowOfThisDisplay(intptr_t handle);
};
