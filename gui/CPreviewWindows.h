#pragma once

#include "gui/CPreviewHistogram.h"
#include "gui/CPreviewScene.h"
#include "gui/CPreviewZoom.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class CARGBPlane;
class CDlgDualPreviewImpl;
class CDlgSinglePreviewImpl;
class CSignaledGraphicsView;
class QAbstractButton;
class QGraphicsScene;
class QLabel;
class QSettings;
class QWidget;

// The preview windows of a processing window: the original and the
// processed picture, side by side in one window or split onto two, scrolled
// together and zoomed together; where they open and what they keep; the
// original shown in place of the processed picture while asked for; and the
// histogram of the processed preview.
//
// The windows are children of the processing window (so that its modal loop
// does not block them) and live as long as this object.
class CPreviewWindows : public QObject
{
    Q_OBJECT

public:
    // The processed picture is drawn from `processed` whenever it is painted
    // after a refresh; the plane must outlive this object.
    CPreviewWindows(QWidget* processingWindow, const CARGBPlane& processed);
    ~CPreviewWindows() override;

    CDlgDualPreviewImpl* dualPreview() const { return mDualPreview; }
    CDlgSinglePreviewImpl* originalPreview() const { return mOriginalPreview; }
    CDlgSinglePreviewImpl* processedPreview() const { return mProcessedPreview; }
    CSignaledGraphicsView* originalView() const { return mOriginalView; }
    CSignaledGraphicsView* processedView() const { return mProcessedView; }
    QGraphicsScene* originalScene() const { return mOriginalScene; }
    QGraphicsScene* processedScene() const { return mProcessedScene; }

    // The original picture as the plane holds it now (later runs may
    // overwrite the plane).
    void showOriginal(const CARGBPlane& plane);
    // The processed plane changed: its picture follows, and the histogram
    // once the picture has been drawn.
    void refreshProcessed(CPreviewScene::Quality quality = CPreviewScene::Quality::Full);

    // The zoom label shows the zoom; the button shows the original while it
    // is held; the histogram is set with every refresh. Any may be null.
    void attach(QLabel* zoomLabel, QAbstractButton* showOriginalButton);
    // The zoom keys (Ctrl+plus, Ctrl+minus, Ctrl+0, Ctrl+1) and the
    // backslash held for the original work in this window as in the
    // previews.
    void addKeysTo(QWidget* window);

    const CPreviewZoom& zoom() const { return mZoom; }
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void zoomToActualPixels();

    bool isSplit() const { return mSplit; }
    void setSplit(bool split);

    // The processed view shows the original picture instead, at the same
    // place, until set back.
    void setShowingOriginal(bool showing);
    bool isShowingOriginal() const { return mShowingOriginal; }

    // The processed preview at the size the screen shows it, and its
    // histogram.
    QImage processedPicture() const;
    const CPreviewHistogram& histogram() const { return mHistogram; }

    // Where the windows go: their stored places, or never placed before
    // beside the processing window's frame where the screen has room; then
    // the stored split or glued state is shown.
    void restore(const QSettings& settings, const QRect& processingFrame);
    void store(QSettings& settings) const;
    void hide();

public Q_SLOTS:
    void viewSizeChanged(const QRect& geometry);
    void originalScrolled(int x, int y);
    void processedScrolled(int x, int y);

Q_SIGNALS:
    void zoomChanged(const QString& label);
    void histogramChanged(const CPreviewHistogram& histogram);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom();
    void updateHistogram();
    bool isOneOfOurWindows(const QObject* object) const;

    QWidget* mProcessingWindow;
    const CARGBPlane& mProcessedPlane;
    CDlgDualPreviewImpl* mDualPreview = nullptr;
    CDlgSinglePreviewImpl* mOriginalPreview = nullptr;
    CDlgSinglePreviewImpl* mProcessedPreview = nullptr;
    QGraphicsScene* mOriginalScene = nullptr;
    QGraphicsScene* mProcessedScene = nullptr;
    CSignaledGraphicsView* mOriginalView = nullptr;
    CSignaledGraphicsView* mProcessedView = nullptr;
    QPointer<QLabel> mZoomLabel;
    CPreviewZoom mZoom;
    CPreviewHistogram mHistogram;
    bool mHistogramStale = true;
    bool mSplit = false;
    bool mShowingOriginal = false;
    bool mBackslashHeld = false;
    bool mButtonHeld = false;
};
