#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class CARGBPlane;
class QWidget;

// What a scene uses: waiting until windows are on the screen, taking the
// screen's pixels (pop-ups and separate windows included) and writing them.
class CScreenshot
{
public:
    explicit CScreenshot(const QString& folder);

    // Shows the window at the position and waits until the X server has
    // drawn it.
    static void showAt(QWidget* window, const QPoint& position);
    // Lets pending events and paints run.
    static void settle();

    // The window behind every scene, painted again before each picture.
    static void setDesk(QWidget* desk);
    // The screen's pixels inside the rectangle (global coordinates), on the
    // project's light background where nothing is drawn.
    static QImage grabScreen(const QRect& area);
    // The union of the windows' frames, with a margin.
    static QRect areaOf(std::initializer_list<const QWidget*> windows, int margin = 8);

    // Writes docs/<name>.png and prints its path.
    bool save(const QImage& image, const QString& name) const;

    // A sample photo as a plane (examples/<name>), scaled to the width.
    static std::unique_ptr<CARGBPlane> samplePlane(const QString& name, int width);

private:
    QString mFolder;
};
