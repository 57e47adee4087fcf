#pragma once

class QString;

// Whether a window of the program can reach a user. Without a display the
// module runs on the offscreen platform, where a modal window would wait
// for a click that never comes.
class CDisplayCheck
{
public:
    // The application's platform and the environment as they stand now.
    static bool canShowWindows();
    // platform: the toolkit's platform name; displayVariableSet: DISPLAY or
    // WAYLAND_DISPLAY is set; platformRequested: QT_QPA_PLATFORM names
    // exactly this platform, so that it is the user's choice rather than a
    // fallback from a display that could not be opened.
    static bool canShowWindows(const QString& platform, bool displayVariableSet, bool platformRequested);
};
