// The processing window's form, zoom, scrolling of the previews, and help.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CHelpBrowser.h"
#include "gui/CHistogramWidget.h"
#include "gui/CPreviewWindows.h"
#include "gui/CSignaledGraphicsView.h"
#include "gui/IWgtPane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ProcessingWindowPreviews : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override
    {
        CHelpBrowser::setPageOpener({});
        CHelpBrowser::setHelpFolder({});
        unsetenv("SEMARO_DEBUG_MBOX");
    }
    SPhoto photo;
};

double viewScale(const CSignaledGraphicsView* view)
{
    return view->transform().m11();
}

} // namespace

// Every button the user meets shows a picture of its own from the
// resources and says what it does; a button wired to a missing resource
// or to another button's picture would show blank or mislead.
TEST_F(ProcessingWindowPreviews, EveryButtonHasAPictureOfItsOwnAndSaysWhatItDoes)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    const QSize size(24, 24);
    QList<QImage> pictures;
    int buttons = 0;
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty() && button->icon().isNull())
            continue;  // text buttons (Final Touch, the check boxes)
        SCOPED_TRACE(button->objectName().toStdString());
        ++buttons;
        const QImage picture = button->icon().pixmap(size).toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(pictures.contains(picture));
        pictures.append(picture);
        // The manual's button is a question mark every user knows.
        if (button != w.btnHelp) {
            EXPECT_TRUE(button->toolTip().endsWith(QLatin1Char('.'))) << button->toolTip().toStdString();
        }
    }
    EXPECT_GE(buttons, 12);
    EXPECT_EQ(w.chkBxAutoRefresh->text(), "Auto-Refresh");
    EXPECT_EQ(w.lblZoomLevel->text(), "Fit");
    EXPECT_EQ(w.lstBxPreset->toolTip(), "This list holds the predefined settings and those you saved.");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    // Hidden at the start: nothing to stop, nothing glued, nothing to turn on at once.
    EXPECT_TRUE(w.btnStopProcessing->isHidden());
    EXPECT_TRUE(w.btnGluePreviews->isHidden());
    EXPECT_TRUE(w.btnTurnAllOn->isHidden());
    EXPECT_FALSE(w.btnTurnAllOff->isHidden());

    CBoxAnswers boxes;
    w.applyNonIteractiveMode();
    EXPECT_TRUE(boxes.showed("Warning", "Calling applyNonIteractiveMode when mRunInNonInteractiveMode is false."));
    EXPECT_FALSE(w.frmCentralContainer->isHidden());
}

// The label says what the views show: "Fit" fills the view with the
// picture's width and follows its size; "100%" is one picture pixel per
// screen pixel. Zoom walks the thirty levels with Fit among them at its own
// scale (this photo fits at about 470%), stops at both ends, and the keys
// do what the buttons do, from the processing window and from a preview.
TEST_F(ProcessingWindowPreviews, ZoomLabelsSayWhatTheViewsShow)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dualPreview()));
        const double fit = w.fitScale();
        EXPECT_NEAR(fit * photo.out->mWidth, w.processedView()->viewport()->width(), 1e-9);
        ASSERT_GT(fit, 4.0);
        ASSERT_LT(fit, 5.0);
        const auto expectShown = [&](const char* label, double scale) {
            EXPECT_EQ(w.lblZoomLevel->text(), label);
            EXPECT_EQ(viewScale(w.originalView()), scale) << label;
            EXPECT_EQ(viewScale(w.processedView()), scale) << label;
        };
        expectShown("Fit", fit);

        QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
        expectShown("100%", 1.0);
        QTest::keyClick(w.dualPreview(), Qt::Key_0, Qt::ControlModifier);
        expectShown("Fit", fit);
        w.btnZoomOut->click();
        expectShown("400%", 4.0);
        QTest::keyClick(w.dualPreview(), Qt::Key_Plus, Qt::ControlModifier);
        expectShown("Fit", fit);
        QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
        expectShown("500%", 5.0);
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
        expectShown("Fit", fit);

        for (int i = 0; i < 7; ++i)
            w.btnZoomOut->click();
        expectShown("66.7%", double(66.7f) / 100);
        for (int i = 0; i < 13; ++i)
            w.btnZoomOut->click();
        expectShown("1%", 0.01);
        w.btnZoomOut->click();
        expectShown("1%", 0.01);
        for (int i = 0; i < 30; ++i)
            w.btnZoomIn->click();
        expectShown("5000%", 50.0);
        w.btnZoomIn->click();
        expectShown("5000%", 50.0);

        // A level keeps its scale when the window changes; Fit follows.
        QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
        w.btnZoomIn->click();
        w.btnZoomIn->click();
        expectShown("200%", 2.0);
        w.dualPreview()->resize(800, 300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.fitScale() != fit; }));
        expectShown("200%", 2.0);
        QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
        expectShown("Fit", w.fitScale());
        w.dualPreview()->resize(500, 300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewScale(w.processedView()) != 2 * fit; }));
        expectShown("Fit", w.fitScale());
        EXPECT_NEAR(w.fitScale() * photo.out->mWidth, w.processedView()->viewport()->width(), 1e-9);
    });
}

// Holding the button or the backslash shows the original in the processed
// view, at the same place and zoom, until it is let go; the key counts in
// a value box too, and its repeats do not flicker.
TEST_F(ProcessingWindowPreviews, HoldingBeforeShowsTheOriginalInPlace)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dualPreview()));
        // A processed picture that differs from the original everywhere.
        for (size_t i = 0; i < size_t(photo.out->mWidth) * photo.out->mHeight; ++i)
            photo.out->mRed[i] = uint8_t(255 - photo.out->mRed[i]);
        w.previews()->refreshProcessed();
        w.btnZoomIn->click();
        w.btnZoomIn->click();
        for (CSignaledGraphicsView* view : {w.originalView(), w.processedView()})
            view->horizontalScrollBar()->setValue(30);
        ASSERT_EQ(w.processedView()->viewport()->size(), w.originalView()->viewport()->size());
        const QTransform zoom = w.processedView()->transform();
        const auto grab = [](CSignaledGraphicsView* view) { return view->viewport()->grab().toImage(); };
        const auto expectOriginalShown = [&](bool shown) {
            EXPECT_EQ(w.previews()->isShowingOriginal(), shown);
            EXPECT_EQ(w.processedView()->scene(), shown ? w.originalScene() : w.processedScene());
            EXPECT_EQ(w.processedView()->transform(), zoom);
            EXPECT_EQ(w.processedView()->horizontalScrollBar()->value(), 30);
            EXPECT_EQ(grab(w.processedView()) == grab(w.originalView()), shown);
        };
        expectOriginalShown(false);

        QTest::mousePress(w.btnShowOriginal, Qt::LeftButton);
        expectOriginalShown(true);
        QTest::mouseRelease(w.btnShowOriginal, Qt::LeftButton);
        expectOriginalShown(false);

        QWidget* valueBox = w.pane()->findChildren<QLineEdit*>().value(0);
        ASSERT_NE(valueBox, nullptr);
        valueBox->setFocus();
        const QString typed = static_cast<QLineEdit*>(valueBox)->text();
        for (QWidget* target : {static_cast<QWidget*>(&w), valueBox, static_cast<QWidget*>(w.dualPreview())}) {
            SCOPED_TRACE(target->objectName().toStdString());
            QTest::keyPress(target, Qt::Key_Backslash);
            expectOriginalShown(true);
            // The repeats of a key held down.
            QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, "\\", true);
            QApplication::sendEvent(target, &repeatRelease);
            QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, "\\", true);
            QApplication::sendEvent(target, &repeatPress);
            expectOriginalShown(true);
            QTest::keyRelease(target, Qt::Key_Backslash);
            expectOriginalShown(false);
        }
        EXPECT_EQ(static_cast<QLineEdit*>(valueBox)->text(), typed);
    });
}

// The histogram counts the screen-sized processed picture, follows a
// refresh once the picture is drawn, and is what the small widget of the
// window shows.
TEST_F(ProcessingWindowPreviews, HistogramFollowsTheProcessedPreview)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dualPreview()));
        // Left half (32, 64, 200), right half (250, 10, 90).
        for (int y = 0; y < photo.out->mHeight; ++y)
            for (int x = 0; x < photo.out->mWidth; ++x) {
                const size_t i = size_t(y) * photo.out->mWidth + x;
                const bool left = x < photo.out->mWidth / 2;
                photo.out->mRed[i] = left ? 32 : 250;
                photo.out->mGreen[i] = left ? 64 : 10;
                photo.out->mBlue[i] = left ? 200 : 90;
            }
        w.previews()->refreshProcessed();
        // Counted once the picture is drawn.
        const CPreviewHistogram& h = w.frmHistogram->histogram();
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.count(CPreviewHistogram::Red, 250) > 0; }));
        EXPECT_EQ(h, w.previews()->histogram());
        ASSERT_GT(h.pixels(), 0);
        // Never more pixels than the picture has.
        EXPECT_LE(h.pixels(), qint64(photo.out->mWidth) * photo.out->mHeight);
        EXPECT_EQ(h.count(CPreviewHistogram::Red, 32) + h.count(CPreviewHistogram::Red, 250), h.pixels());
        EXPECT_EQ(h.count(CPreviewHistogram::Red, 32), h.count(CPreviewHistogram::Red, 250));
        EXPECT_EQ(h.count(CPreviewHistogram::Green, 64), h.count(CPreviewHistogram::Red, 32));
        EXPECT_EQ(h.count(CPreviewHistogram::Blue, 90), h.count(CPreviewHistogram::Red, 250));
        // Luma (32 + 64 + 200) / 3 = 98 and (250 + 10 + 90) / 3 = 116.
        EXPECT_EQ(h.count(CPreviewHistogram::Luma, 98), h.count(CPreviewHistogram::Red, 32));
        EXPECT_EQ(h.count(CPreviewHistogram::Luma, 116), h.count(CPreviewHistogram::Red, 250));
        EXPECT_TRUE(w.frmHistogram->isVisible());
    });
}

// Dragging one picture moves the other with it, either way.
TEST_F(ProcessingWindowPreviews, DragInOneViewScrollsTheOther)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dualPreview()));
        for (int i = 0; i < 4; ++i)
            w.btnZoomIn->click();
        for (CSignaledGraphicsView* view : {w.originalView(), w.processedView()}) {
            CSignaledGraphicsView* other = view == w.originalView() ? w.processedView() : w.originalView();
            SCOPED_TRACE(view->objectName().toStdString());
            const int x0 = view->horizontalScrollBar()->value();
            const int y0 = view->verticalScrollBar()->value();
            const QPoint start = view->viewport()->rect().center();
            const QPoint delta = view == w.originalView() ? QPoint(-20, -10) : QPoint(12, 6);
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
            QTest::mouseMove(view->viewport(), start + delta);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + delta);
            EXPECT_EQ(view->horizontalScrollBar()->value(), x0 - delta.x());
            EXPECT_EQ(view->verticalScrollBar()->value(), y0 - delta.y());
            EXPECT_EQ(other->horizontalScrollBar()->value(), view->horizontalScrollBar()->value());
            EXPECT_EQ(other->verticalScrollBar()->value(), view->verticalScrollBar()->value());
        }
    });
}

// Help opens the mode's page; a mode without one warns (while debugging)
// and asks for "Unknown mode".
TEST_F(ProcessingWindowPreviews, HelpOpensThePageOfTheMode)
{
    struct SPage
    {
        EGUIMode mode;
        const char* page;
    };
    const SPage kPages[] = {
        {GUIMode_Adjustments, "adjustments.htm"},   {GUIMode_AddIllumination, "illumination.htm"},
        {GUIMode_Advanced, "advancedenhancementoptions.htm"}, {GUIMode_FinalTouch, "finaltouch.htm"},
        {GUIMode_SmartSharpness, "allfilterfunctions.htm"}, {GUIMode_ColorFilter, "allfilterfunctions.htm"},
        {GUIMode_SmartLevels, "allfilterfunctions.htm"},   {GUIMode_Batch, "Unknown mode"},
    };
    QStringList opened;
    CHelpBrowser::setPageOpener([&](const QString& page, QWidget*) { opened.append(page); });
    setenv("SEMARO_DEBUG_MBOX", "1", 1);
    CBoxAnswers boxes;
    for (const SPage& p : kPages) {
        SCOPED_TRACE(p.page);
        opened.clear();
        boxes.shown.clear();
        CDlgSettingsImpl w(p.mode, photo.in.get(), photo.out.get());
        w.btnHelp->click();
        EXPECT_EQ(opened, QStringList{p.page});
        EXPECT_EQ(boxes.showed("Help Error", "unknown mode in on_btnHelp_clicked"), p.mode == GUIMode_Batch);
    }
}

// The viewer shows the manual's pages, following relative links; a
// missing manual is reported only while debugging.
TEST_F(ProcessingWindowPreviews, HelpViewerShowsPagesAndWarnsOfAMissingManual)
{
    CBoxAnswers boxes;
    CHelpBrowser::setHelpFolder(QDir::temp().filePath("semaro-no-manual-here"));
    const QString missing = CHelpBrowser::helpFolder() + "/finaltouch.htm";
    CHelpBrowser::openHelpPage("finaltouch.htm");
    EXPECT_TRUE(boxes.shown.empty());
    setenv("SEMARO_DEBUG_MBOX", "1", 1);
    CHelpBrowser::openHelpPage("finaltouch.htm");
    EXPECT_TRUE(boxes.showed("Warning", ("Help file missing:" + missing).toStdString()));

    const QString manual = QString::fromLatin1(SEMARO_EXAMPLES_DIR) + "/../plugin/Help/SemaroManual";
    CHelpBrowser::setHelpFolder(manual);
    CDlgSettingsImpl w(GUIMode_FinalTouch, photo.in.get(), photo.out.get());
    w.btnHelp->click();
    CHelpBrowser* viewer = CHelpBrowser::viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->window()->parentWidget(), &w);
    EXPECT_EQ(viewer->source().fileName(), "finaltouch.htm");
    EXPECT_EQ(viewer->windowTitle(), "Semaro Manual - Final Touch");
    // A link of the page names its target relative to the page.
    viewer->setSource(QUrl("index.htm"));
    EXPECT_EQ(viewer->windowTitle(), "Semaro Manual - Contents");
    // One viewer, reused.
    w.btnHelp->click();
    EXPECT_EQ(CHelpBrowser::viewer(), viewer);
    EXPECT_EQ(viewer->windowTitle(), "Semaro Manual - Final Touch");
}
