#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QVariant;
class QWidget;

// Where a window opens: always on a screen, its title bar where it can be
// grabbed and its frame no larger than the screen. A stored place is kept
// only as far as a screen still shows it (a screen since unplugged, a size
// saved on a larger screen or typed by hand are brought back); a modal
// window that nobody sees blocks the host, and a window larger than the
// screen costs memory for pixels nobody can see.
//
// Positions are those of the frame (the window manager's title bar and
// border included), as QWidget::pos() and move() give them for a window;
// sizes are those of the window's own area.
class CScreenPosition
{
public:
    // What a window manager adds around a window whose frame is not known
    // yet (a window never shown): enough for a title bar and a border.
    static constexpr QMargins kFrameAllowance = QMargins(8, 32, 8, 8);

    // The law without screens: the frame moved, and shrunk where it is
    // larger, into the area that shows the largest part of it; when no area
    // shows any of it, into the fallback area at fallbackOffset from its
    // top-left corner.
    static QRect fitted(const QRect& frame, const QList<QRect>& areas, const QRect& fallbackArea,
                        const QPoint& fallbackOffset);

    // The screens' available areas (without panels and docks) and the
    // primary screen's.
    static QList<QRect> availableAreas();
    static QRect primaryArea();

    // Opens the window at the stored frame position and size, or at the
    // defaults (counted from the primary screen's corner) where nothing
    // usable is stored, within a screen as fitted() says. Without a stored
    // or default size the window keeps the size its layout gives it.
    static void place(QWidget* window, const QVariant& storedPos, const QVariant& storedSize,
                      const QPoint& defaultPos, const QSize& defaultSize = QSize());

    // True when a window of this frame would open where it is asked.
    static bool fitsOnAScreen(const QRect& frame);

    // The frame position to store for a window.
    static QPoint framePosition(const QWidget* window);

    // The frame around the window's own area: the window manager's when it
    // is known, otherwise the allowance.
    static QMargins frameMargins(const QWidget* window);
};
