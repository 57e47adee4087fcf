#pragma once

#include <QPoint>

class QVariant;

// Where a window goes back to: a stored position only while some screen
// shows it, so that a window moved to a screen since unplugged (or given a
// position by hand) is not opened where nobody can reach it. A modal window
// that nobody sees blocks the host.
class CScreenPosition
{
public:
    // The part of a window at its position that must lie on a screen: where
    // its title bar can be grabbed.
    static constexpr int kGrabWidth = 40;
    static constexpr int kGrabHeight = 20;

    // The stored point, or fallback counted from the primary screen's
    // top-left corner when the value is no point or no screen shows it.
    static QPoint onScreen(const QVariant& stored, const QPoint& fallback);
    static bool isOnSomeScreen(const QPoint& position);
};
