#pragma once

class QWidget;

// A button drawn without relief: the palette's bevel roles (light, midlight,
// dark, mid, shadow) take the window brush in every colour group.
class CFlatLook
{
public:
    static void apply(QWidget* widget);
};
