/*
 * Hides a widget's bevel by painting its edges like its background, working on a copy of the
 * palette that is then set back.
 */
#include "gui/CFlatLook.h"

#include <QPalette>
#include <QWidget>

void CFlatLook::apply(QWidget* widget)
{
    QPalette palette = widget->palette();
    // Taken from the current colour group, yet used for all three.
    const QBrush window = palette.window();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid,
                                         QPalette::Shadow})
            palette.setBrush(group, role, window);
    widget->setPalette(palette);
}
