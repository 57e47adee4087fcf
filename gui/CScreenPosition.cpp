#include "gui/CScreenPosition.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>

QPoint CScreenPosition::onScreen(const QVariant& stored, const QPoint& fallback)
{
    if (stored.typeId() == QMetaType::QPoint && isOnSomeScreen(stored.toPoint()))
        return stored.toPoint();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().topLeft() + fallback : fallback;
}

bool CScreenPosition::isOnSomeScreen(const QPoint& position)
{
    const QRect grab(position, QSize(kGrabWidth, kGrabHeight));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(grab))
            return true;
    return false;
}
