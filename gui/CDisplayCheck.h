#pragma once

class QString;

// Whether a window of the program can reach a user. Without a display the
// module runs on the offscreen platform (its fallback when no display can
// be opened, DISPLAY set or not), where a modal window would wait for a
// click that never comes.
class CDisplayCheck
{
public:
    // The application's platform as it stands now.
    static bool canShowWindows();
    // platform: the toolkit's platform name.
    static bool canShowWindows(const QString& platform);
};
