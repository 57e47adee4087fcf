#include "gui/CScreenPosition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a & b;
    return common.isEmpty() ? 0 : qint64(common.width()) * qint64(common.height());
}

// The frame within the area: no larger, then moved in as little as it takes.
QRect within(const QRect& frame, const QRect& area)
{
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

bool usableSize(const QVariant& stored, QSize& size)
{
    if (stored.typeId() != QMetaType::QSize)
        return false;
    size = stored.toSize();
    return size.isValid() && !size.isEmpty();
}

// The size the window opens with when nothing is stored: its layout's.
QSize ownSize(QWidget* window)
{
    if (window->testAttribute(Qt::WA_Resized) || window->isVisible())
        return window->size();
    return window->sizeHint().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
}

} // namespace

QRect CScreenPosition::fitted(const QRect& frame, const QList<QRect>& areas, const QRect& fallbackArea,
                              const QPoint& fallbackOffset)
{
    const QRect* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& area : areas) {
        const qint64 shown = overlap(frame, area);
        if (shown > bestOverlap) {
            bestOverlap = shown;
            best = &area;
        }
    }
    if (best)
        return within(frame, *best);
    return within(QRect(fallbackArea.topLeft() + fallbackOffset, frame.size()), fallbackArea);
}

QList<QRect> CScreenPosition::availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QRect CScreenPosition::primaryArea()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

QMargins CScreenPosition::frameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    return known.isNull() ? kFrameAllowance : known;
}

QPoint CScreenPosition::framePosition(const QWidget* window)
{
    return window->frameGeometry().topLeft();
}

bool CScreenPosition::fitsOnAScreen(const QRect& frame)
{
    const QList<QRect> areas = availableAreas();
    return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) { return area.contains(frame); });
}

void CScreenPosition::place(QWidget* window, const QVariant& storedPos, const QVariant& storedSize,
                            const QPoint& defaultPos, const QSize& defaultSize)
{
    QSize size;
    bool sizeGiven = usableSize(storedSize, size);
    if (!sizeGiven) {
        sizeGiven = defaultSize.isValid();
        size = sizeGiven ? defaultSize : ownSize(window);
    }
    const QMargins margins = frameMargins(window);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect primary = primaryArea();
    const QPoint asked = storedPos.typeId() == QMetaType::QPoint ? storedPos.toPoint() : primary.topLeft() + defaultPos;
    const QRect frame = fitted(QRect(asked, size + frameExtra), availableAreas(), primary, defaultPos);

    const QSize client = (frame.size() - frameExtra).expandedTo(window->minimumSize());
    if (sizeGiven || client != size)
        window->resize(client);
    // Before it is created a window takes a move as its frame's place. Once
    // created, a move places its own area by the frame the window manager
    // reported, which is none until the window has been shown: it would open
    // with its title bar above the screen, so its frame is placed instead.
    QWindow* handle = window->windowHandle();
    if (window->testAttribute(Qt::WA_WState_Created) && handle && handle->frameMargins().isNull())
        handle->setFramePosition(frame.topLeft());
    else
        window->move(frame.topLeft());
}
