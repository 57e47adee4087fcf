/*
 * Puts windows on the screen, captures the screen's pixels rather than rendering widgets, and
 * writes PNG files. A scene shows its window with showAt, passes the rectangle from areaOf to
 * grabScreen and hands the picture to save. Both showAt and grabScreen let pending events run
 * first, so the pixels match the widgets' state. The desk widget is shared by all instances.
 */
#include "CScreenshot.h"

#include "Utility/CARGBPlane.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

CScreenshot::CScreenshot(const QString& folder)
    : mFolder(folder)
{
}

void CScreenshot::showAt(QWidget* window, const QPoint& position)
{
    window->move(position);
    window->show();
    window->raise();
    // A timeout only prints a warning; the scene goes on and its picture may lack the window.
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "semaro-screenshots: a window was never shown\n");
    settle();
}

void CScreenshot::settle()
{
    // Two rounds: layouts posted by the first round paint in the second.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

namespace {
// Not owned: the widget must outlive every later grabScreen call, or be replaced through setDesk.
// Null skips the repaint.
QWidget* gDesk = nullptr;
} // namespace

void CScreenshot::setDesk(QWidget* desk)
{
    gDesk = desk;
}

QImage CScreenshot::grabScreen(const QRect& area)
{
    // Windows closed by earlier scenes leave their pixels on the bare
    // server until the desk behind them has painted again.
    if (gDesk)
        gDesk->repaint();
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QRect CScreenshot::areaOf(std::initializer_list<const QWidget*> windows, int margin)
{
    QRect area;
    // Null and hidden windows are skipped, so a pop-up that didn't open adds nothing. A frame of
    // 200x100 at (40, 40) with margin 8 gives 216x116 at (32, 32).
    for (const QWidget* w : windows)
        if (w && w->isVisible())
            area |= w->frameGeometry();
    return area.adjusted(-margin, -margin, margin, margin)
        .intersected(QGuiApplication::primaryScreen()->geometry());
}

bool CScreenshot::save(const QImage& image, const QString& name) const
{
    const QString path = QDir(mFolder).filePath(name + ".png");
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "semaro-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

std::unique_ptr<CARGBPlane> CScreenshot::samplePlane(const QString& name, int width)
{
    QImage image(QStringLiteral(SEMARO_EXAMPLES_DIR "/") + name);
    if (image.isNull())
        return nullptr;
    image = image.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    auto plane = std::make_unique<CARGBPlane>(image.width(), image.height(), "screenshot plane");
    for (int y = 0; y < image.height(); ++y) {
        // Each row is fetched separately because QImage pads rows to four bytes: at width 241, 723
        // bytes of pixels take 724. The plane's index has no padding.
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const size_t i = static_cast<size_t>(image.width()) * y + x;
            plane->mRed[i] = row[3 * x];
            plane->mGreen[i] = row[3 * x + 1];
            plane->mBlue[i] = row[3 * x + 2];
        }
    }
    return plane;
}
