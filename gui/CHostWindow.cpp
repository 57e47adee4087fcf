#include "gui/CHostWindow.h"

#include "Utility/Log.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef SEMARO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

QWindow* CHostWindow::adopt(intptr_t handle, QObject* owner)
{
    if (!isWindowOfThisDisplay(handle)) {
        if (handle != 0)
            Log(3, "The host's window 0x%" PRIxPTR " is no window of this display: no parent window.",
                static_cast<uintptr_t>(handle));
        return nullptr;
    }
    QWindow* window = QWindow::fromWinId(static_cast<WId>(handle));
    if (window)
        static_cast<QObject*>(window)->setParent(owner);
    return window;
}

bool CHostWindow::isWindowOfThisDisplay(intptr_t handle)
{
    // X11 window ids are 29-bit numbers; anything else names no window.
    if (handle <= 0 || handle > 0x1FFFFFFF)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
#ifdef SEMARO_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Asked with a checked request, a missing window comes back as an
    // error for this call only, not as an error event of the toolkit.
    const xcb_get_window_attributes_cookie_t cookie =
        xcb_get_window_attributes(connection, static_cast<xcb_window_t>(handle));
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(connection, cookie, &error);
    const bool exists = reply != nullptr && error == nullptr;
    std::free(reply);
    std::free(error);
    return exists;
#else
    return false;
#endif
}
