/*
 * Keeps two picture views in step and moves them between one shared window and two single ones. A
 * change of the processed plane marks its scene and the histogram stale; the view's next paint
 * then triggers the count, which samples the plane directly rather than the painted picture. Zoom
 * commands and view sizes go into one zoom state, and applyZoom hands the result to both views,
 * the label and listeners. The button and the backslash each keep a held flag, and together they
 * decide which scene the processed view shows. Call restore to place and show the windows, and
 * store to keep their places.
 */
#include "gui/CPreviewWindows.h"

#include "Utility/CARGBPlane.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CPreviewScene.h"
#include "gui/CScreenPosition.h"
#include "gui/CSignaledGraphicsView.h"
#include "presets/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>

#include <algorithm>

namespace {

// The titles are looked up under this translation context, not under the name of this class.
const char kContext[] = "CDlgSettings";

// Where the windows are kept (the processing window's group holds the split).
const QString kWindowGroup = QStringLiteral("CDlgSettingsImpl/");
const QString kSplitKey = QStringLiteral("previewsSplitted");
const QString kDualGroup = QStringLiteral("PreviewWindows/");
const QString kOriginalGroup = QStringLiteral("PreviewWindows/Orig/");
const QString kProcessedGroup = QStringLiteral("PreviewWindows/Proc/");
const QString kPosKey = QStringLiteral("pos");
const QString kSizeKey = QStringLiteral("size");

const QPoint kDefaultDualPos(200, 200);
const QSize kDefaultDualSize(640, 240);
const QPoint kDefaultOriginalPos(200, 200);
const QPoint kDefaultProcessedPos(230, 230);
const QSize kDefaultSingleSize(320, 240);
// Between the processing window and previews placed beside it.
constexpr int kPreviewGap = 8;
// Beside the processing window is worth it while a screen shows at least
// this much of a window's corner there: the rest is brought onto the screen.
const QSize kCornerShown(40, 20);

// The host's grey images carry their one channel in red.
constexpr int kGreyColorMode = 2;
// The processed picture is sampled at no less than this width for its
// histogram, also while the view is tiny.
constexpr int kSmallestSampleWidth = 256;

QString tr_(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// The parts are joined without a separator, so each group has to end in a slash: kOriginalGroup
// and kPosKey give "PreviewWindows/Orig/pos" behind the common prefix. Changing any part makes
// values already stored unreachable.
QString key(const QString& group, const QString& name)
{
    return SettingsStore::GuiGroup() + group + name;
}

// A key that was never written yields an invalid variant, which is passed on together with the
// default.
void place(QWidget* window, const QSettings& settings, const QString& group, const QPoint& pos, const QSize& size)
{
    CScreenPosition::place(window, settings.value(key(group, kPosKey)), settings.value(key(group, kSizeKey)), pos,
                           size);
}

void storePlace(const QWidget* window, QSettings& settings, const QString& group)
{
    settings.setValue(key(group, kPosKey), CScreenPosition::framePosition(window));
    settings.setValue(key(group, kSizeKey), window->size());
}

} // namespace

// The windows and views belong to the processing window's widget tree, the scenes to this object.
// The signals are connected before the first refresh, and the event filter goes in once the
// windows it compares against exist.
CPreviewWindows::CPreviewWindows(QWidget* processingWindow, const CARGBPlane& processed)
    : QObject(processingWindow)
    , mProcessingWindow(processingWindow)
    , mProcessedPlane(processed)
{
    mDualPreview = new CDlgDualPreviewImpl(processingWindow);
    mDualPreview->setWindowTitle(tr_("Original and Processed Pictures (Preview)"));
    mOriginalPreview = new CDlgSinglePreviewImpl(processingWindow);
    mOriginalPreview->setWindowTitle(tr_("Original Picture (Preview)"));
    mProcessedPreview = new CDlgSinglePreviewImpl(processingWindow);
    mProcessedPreview->setWindowTitle(tr_("Processed Picture (Preview)"));

    mOriginalScene = new QGraphicsScene(this);
    mProcessedScene = new QGraphicsScene(this);
    // The dual window is only the first home of the views: setSplit moves these same two objects
    // around, so that zoom, scene and connections survive a split.
    mOriginalView = new CSignaledGraphicsView(mOriginalScene, mDualPreview);
    mProcessedView = new CSignaledGraphicsView(mProcessedScene, mDualPreview);
    mOriginalView->setObjectName(QStringLiteral("grphVwOriginal"));
    mProcessedView->setObjectName(QStringLiteral("grphVwProcessed"));
    mDualPreview->viewsLayout()->addWidget(mOriginalView);
    mDualPreview->viewsLayout()->addWidget(mProcessedView);
    // The processed picture is drawn from the output plane whenever it is
    // painted after a refresh; the original one is filled by showOriginal.
    CPreviewScene::fill(*mProcessedScene, mProcessedPlane, CPreviewScene::Rendering::OnPaint);

    connect(mOriginalView, &CSignaledGraphicsView::scrolledBy, this, &CPreviewWindows::originalScrolled);
    connect(mProcessedView, &CSignaledGraphicsView::scrolledBy, this, &CPreviewWindows::processedScrolled);
    connect(mOriginalView, &CSignaledGraphicsView::sizeChanged, this, &CPreviewWindows::viewSizeChanged);
    connect(mProcessedView, &CSignaledGraphicsView::sizeChanged, this, &CPreviewWindows::viewSizeChanged);
    // Only the processed view drives the histogram. Counting after its paint keeps that work out
    // of refreshProcessed.
    connect(mProcessedView, &CSignaledGraphicsView::painted, this, &CPreviewWindows::updateHistogram);

    for (QWidget* window : {static_cast<QWidget*>(mDualPreview), static_cast<QWidget*>(mOriginalPreview),
                            static_cast<QWidget*>(mProcessedPreview)})
        addKeysTo(window);
    // The backslash is seen before any control of these windows takes it as
    // typing.
    qApp->installEventFilter(this);

    // These places hold until restore is called.
    mDualPreview->resize(kDefaultDualSize);
    mDualPreview->move(kDefaultDualPos);
    mOriginalPreview->resize(kDefaultSingleSize);
    mOriginalPreview->move(kDefaultOriginalPos);
    mProcessedPreview->resize(kDefaultSingleSize);
    mProcessedPreview->move(kDefaultProcessedPos);
    refreshProcessed();
}

CPreviewWindows::~CPreviewWindows()
{
    // Removed first, so that no key switches scenes while they are being emptied.
    qApp->removeEventFilter(this);
    // The scenes show planes that may go before the windows do.
    mOriginalScene->clear();
    mProcessedScene->clear();
}

// The copy is taken here, so this has to be called while the plane still holds the original.
void CPreviewWindows::showOriginal(const CARGBPlane& plane)
{
    CPreviewScene::fill(*mOriginalScene, plane, CPreviewScene::Rendering::Now);
}

// The histogram is only marked here, so several refreshes between two paints cost a single count.
void CPreviewWindows::refreshProcessed(CPreviewScene::Quality quality)
{
    CPreviewScene::refresh(*mProcessedScene, quality);
    mHistogramStale = true;
}

void CPreviewWindows::updateHistogram()
{
    // While the original is shown the processed picture is not drawn.
    if (!mHistogramStale || mShowingOriginal)
        return;
    // Cleared before the signal goes out: a slot that asks for another refresh sets it again, and
    // that request is not lost.
    mHistogramStale = false;
    mHistogram = CPreviewHistogram::of(processedPicture());
    Q_EMIT histogramChanged(mHistogram);
}

// Takes the nearest plane pixel without averaging, and depends neither on the zoom nor on the
// scene shown. A 4000 x 3000 plane in a viewport 600 device pixels wide gives 600 x 450, where x =
// 10 reads column 10 * 4000 / 600 = 66. An unfilled plane gives a null image.
QImage CPreviewWindows::processedPicture() const
{
    const CARGBPlane& plane = mProcessedPlane;
    if (plane.mWidth <= 0 || plane.mHeight <= 0 || !plane.mRed || !plane.mGreen || !plane.mBlue)
        return QImage();
    // The whole picture at the size the view shows it fitted, never more
    // pixels than the plane holds.
    const double ratio = mProcessedView->devicePixelRatioF();
    const int viewWidth = int(mProcessedView->viewport()->width() * ratio);
    const int width = std::min(plane.mWidth, std::max(viewWidth, kSmallestSampleWidth));
    // A very flat picture would round to no rows: 5000 x 10 sampled at width 256 gives 0, raised
    // to 1. The product is taken in 64 bits, as it can exceed an int.
    const int height = std::max(1, int(qint64(plane.mHeight) * width / plane.mWidth));
    QImage picture(width, height, QImage::Format_RGB32);
    const bool grey = plane.mColorMode == kGreyColorMode;
    for (int y = 0; y < height; ++y) {
        // As y stays below height, the quotient stays below the plane's height, and the row lies
        // inside the buffers. The same holds for the columns.
        const size_t row = size_t(plane.mWidth) * size_t(qint64(y) * plane.mHeight / height);
        const uint8_t* red = plane.mRed + row;
        const uint8_t* green = grey ? red : plane.mGreen + row;
        const uint8_t* blue = grey ? red : plane.mBlue + row;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t column = size_t(qint64(x) * plane.mWidth / width);
            out[x] = qRgb(red[column], green[column], blue[column]);
        }
    }
    return picture;
}

// ------------------------------------------------------------ controls and keys

void CPreviewWindows::attach(QLabel* zoomLabel, QAbstractButton* showOriginalButton)
{
    // A QPointer, so it turns null when the label is deleted and the later checks still hold.
    mZoomLabel = zoomLabel;
    if (mZoomLabel)
        mZoomLabel->setText(mZoom.label());
    if (showOriginalButton) {
        // Pressed and released instead of clicked, because the original is shown just for as long
        // as the button is down.
        connect(showOriginalButton, &QAbstractButton::pressed, this, [this] {
            mButtonHeld = true;
            setShowingOriginal(true);
        });
        connect(showOriginalButton, &QAbstractButton::released, this, [this] {
            // Letting go of the button does not end the view of the original while the backslash
            // is still down.
            mButtonHeld = false;
            setShowingOriginal(mBackslashHeld);
        });
    }
}

// The backslash is not among these keys: a QShortcut reports no release, so eventFilter handles
// it. The shortcuts are children of the window and go with it.
void CPreviewWindows::addKeysTo(QWidget* window)
{
    struct SKey
    {
        QKeySequence keys;
        void (CPreviewWindows::*zoom)();
    };
    const SKey keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &CPreviewWindows::zoomIn},
        // Where plus needs Shift, the key under it.
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &CPreviewWindows::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &CPreviewWindows::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &CPreviewWindows::zoomToFit},
        {QKeySequence(Qt::CTRL | Qt::Key_1), &CPreviewWindows::zoomToActualPixels},
    };
    for (const SKey& k : keys) {
        auto* shortcut = new QShortcut(k.keys, window);
        // Works wherever the focus is inside the window, but not in other windows.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, k.zoom);
    }
}

bool CPreviewWindows::isOneOfOurWindows(const QObject* object) const
{
    // The application filter also sees events sent to objects that are no widgets, such as the
    // native window object. Those are let through and go on to the widget with the focus.
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    // window() climbs to the top-level widget, so any control inside one of the four windows
    // counts, while a separate dialog opened above them does not.
    const QWidget* window = widget->window();
    return window == mProcessingWindow || window == mDualPreview || window == mOriginalPreview
           || window == mProcessedPreview;
}

// Installed on the application, so it runs for every event delivered in the GUI thread and has to
// stay cheap. Everything but the backslash in our windows is passed on.
bool CPreviewWindows::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Backslash || !isOneOfOurWindows(watched))
            break;
        // A held key repeats as releases and presses: only the real ones count.
        if (!key->isAutoRepeat()) {
            mBackslashHeld = event->type() == QEvent::KeyPress;
            // Either source is enough: with the button still down, releasing the backslash leaves
            // the original showing.
            setShowingOriginal(mBackslashHeld || mButtonHeld);
        }
        // Swallowed, repeats included, so a text field in these windows never receives a backslash
        // from the keyboard.
        return true;
    }
    case QEvent::ApplicationDeactivate:
        // The release may go to another program: nothing stays held.
        mBackslashHeld = false;
        // A button that is down still counts, as its flag is cleared by its own released signal.
        setShowingOriginal(mButtonHeld);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------ zoom

void CPreviewWindows::applyZoom()
{
    // Both views get the same scale, without which the scroll values they exchange would point at
    // different parts of the picture.
    const double scale = mZoom.scale();
    mOriginalView->setZoom(scale);
    mProcessedView->setZoom(scale);
    if (mZoomLabel)
        mZoomLabel->setText(mZoom.label());
    Q_EMIT zoomChanged(mZoom.label());
}

void CPreviewWindows::zoomIn()
{
    // False means the zoom is already at its last stop: nothing is redrawn or announced.
    if (mZoom.zoomIn())
        applyZoom();
}

void CPreviewWindows::zoomOut()
{
    if (mZoom.zoomOut())
        applyZoom();
}

void CPreviewWindows::zoomToFit()
{
    if (mZoom.fit())
        applyZoom();
}

void CPreviewWindows::zoomToActualPixels()
{
    if (mZoom.actualPixels())
        applyZoom();
}

// Either view may report its size, but the fit is worked out by the processed view against the
// processed scene, also while it shows the original. When no fit can be computed the old zoom
// stays.
void CPreviewWindows::viewSizeChanged(const QRect& geometry)
{
    double scale = mZoom.fitScale();
    if (!mProcessedView->fitScale(geometry, mProcessedScene->sceneRect(), scale))
        return;
    mZoom.setFitScale(scale);
    // Set before applyZoom, because the scale of a fixed level depends on it: 100 % is 0.5 at
    // ratio 2.
    mZoom.setPixelRatio(mProcessedView->devicePixelRatioF());
    // At the zoom the label shows, so that it stays true.
    applyZoom();
}

// The two views answer each other's scrolling. This comes to rest because a scroll bar set to the
// value it already has reports no change.
void CPreviewWindows::originalScrolled(int x, int y)
{
    mProcessedView->horizontalScrollBar()->setValue(x);
    mProcessedView->verticalScrollBar()->setValue(y);
}

void CPreviewWindows::processedScrolled(int x, int y)
{
    mOriginalView->horizontalScrollBar()->setValue(x);
    mOriginalView->verticalScrollBar()->setValue(y);
}

// ------------------------------------------------------------ before and after

void CPreviewWindows::setShowingOriginal(bool showing)
{
    if (showing == mShowingOriginal)
        return;
    // Set before the scene changes, so that a paint of the original is not taken for one of the
    // processed picture.
    mShowingOriginal = showing;
    // Both scenes have the picture's extent: the view keeps its place.
    const int x = mProcessedView->horizontalScrollBar()->value();
    // Both positions are read before setScene, which can move the scroll bars.
    const int y = mProcessedView->verticalScrollBar()->value();
    // The original scene may then be shown by both views at once, which Qt allows.
    mProcessedView->setScene(showing ? mOriginalScene : mProcessedScene);
    mProcessedView->horizontalScrollBar()->setValue(x);
    mProcessedView->verticalScrollBar()->setValue(y);
}

// ------------------------------------------------------------ split and glue

void CPreviewWindows::setSplit(bool split)
{
    // Also used to show the windows again after hide, so a call with the current state is not
    // skipped.
    mSplit = split;
    if (split) {
        // Adding a view to another window's layout gives it a new parent and takes it out of the
        // old window.
        mOriginalPreview->viewsLayout()->addWidget(mOriginalView);
        mProcessedPreview->viewsLayout()->addWidget(mProcessedView);
        mDualPreview->hide();
        mOriginalPreview->show();
        mProcessedPreview->show();
    } else {
        mDualPreview->viewsLayout()->addWidget(mOriginalView);
        mDualPreview->viewsLayout()->addWidget(mProcessedView);
        mOriginalPreview->hide();
        mProcessedPreview->hide();
        mDualPreview->show();
    }
    // A widget is hidden when it changes its parent, so the views are shown explicitly.
    mOriginalView->show();
    mProcessedView->show();
}

// ------------------------------------------------------------ placement

void CPreviewWindows::restore(const QSettings& settings, const QRect& processingFrame)
{
    // Never placed before: beside the processing window rather than over its
    // controls, where the screen has room for that.
    const QPoint beside(processingFrame.right() + 1 + kPreviewGap, processingFrame.top());
    // With the default height of 240 this is 240 + 32 = 272 below the first window's top.
    const QPoint below = beside + QPoint(0, kDefaultSingleSize.height() + 4 * kPreviewGap);
    // Both corners have to fit, or all three windows take the fixed defaults, so that the two
    // schemes are not mixed.
    const bool fits = CScreenPosition::fitsOnAScreen(QRect(beside, kCornerShown))
                      && CScreenPosition::fitsOnAScreen(QRect(below, kCornerShown));
    // Subtracted to express the places relative to the primary area: with its corner at (0, 30), a
    // place at (908, 130) is passed as (908, 100).
    const QPoint origin = CScreenPosition::primaryArea().topLeft();
    place(mDualPreview, settings, kDualGroup, fits ? beside - origin : kDefaultDualPos, kDefaultDualSize);
    place(mOriginalPreview, settings, kOriginalGroup, fits ? beside - origin : kDefaultOriginalPos,
          kDefaultSingleSize);
    place(mProcessedPreview, settings, kProcessedGroup, fits ? below - origin : kDefaultProcessedPos,
          kDefaultSingleSize);
    bool split = false;
    SettingsStore::ReadBool(settings.value(key(kWindowGroup, kSplitKey)), split);
    // Comes last, so that the windows appear at their final places.
    setSplit(split);
}

// All three windows are stored, hidden ones included, so the arrangement not in use keeps its
// places too.
void CPreviewWindows::store(QSettings& settings) const
{
    settings.setValue(key(kWindowGroup, kSplitKey), mSplit);
    storePlace(mDualPreview, settings, kDualGroup);
    storePlace(mOriginalPreview, settings, kOriginalGroup);
    storePlace(mProcessedPreview, settings, kProcessedGroup);
}

void CPreviewWindows::hide()
{
    // The processed picture is put back first, so that the windows do not come up with the
    // original in its place next time.
    setShowingOriginal(false);
    mDualPreview->hide();
    mOriginalPreview->hide();
    mProcessedPreview->hide();
}
