// The processing window's form, zoom, scrolling of the previews, and help.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CHelpBrowser.h"
#include "gui/CSignaledGraphicsView.h"

#include <QAbstractButton>
#include <QDir>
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

bool sameIcon(const QIcon& icon, const char* path)
{
    const QSize size(24, 24);
    return icon.pixmap(size).toImage() == QIcon(QString::fromLatin1(path)).pixmap(size).toImage();
}

double viewScale(const CSignaledGraphicsView* view)
{
    return view->transform().m11();
}

} // namespace

// The texts, icons and tool tips the user meets (the object names are what
// the by-name slots hang on).
TEST_F(ProcessingWindowPreviews, FormHasItsTextsIconsAndToolTips)
{
    struct SButton
    {
        const char* name;
        const char* icon;
        const char* toolTip;
    };
    const SButton kButtons[] = {
        {"btnRefresh", ":/Tools/Tool_Refresh.png", "Force refreshing the Previews."},
        {"btnStopProcessing", ":/Tools/Tool_Stop.png", "Stop processing the picture."},
        {"btnZoomOut", ":/Tools/Tool_ZoomOut.png", "Zoom out from the preview pictures."},
        {"btnZoomIn", ":/Tools/Tool_ZoomIn.png", "Get closer to the previewed pictures."},
        {"btnTurnAllOn", ":/Tools/Tool_AllSlidersOn.png", "Turn on all sliders."},
        {"btnTurnAllOff", ":/Tools/Tool_AllSlidersOff.png", "Turn off all sliders."},
        {"btnSplitPreviews", ":/Tools/Tool_DualScreen.png", "Split the Preview pictures onto 2 windows."},
        {"btnGluePreviews", ":/Tools/Tool_SingleScreen.png", "Glue the Preview windows to one single pane."},
        {"btnRevertPreset", ":/Tools/Tool_Undo.png", "Revert the settings to the last time the Profile was saved."},
        {"btnSavePreset", ":/Tools/Tool_Save.png", "Save the current Profile. You will be prompted for a name."},
        {"btnDeletePreset", ":/Tools/Tool_Delete.png", "Delete the selected preset."},
        {"btnHelp", ":/Main UI/Help_24x24.png", ""},
        {"btnOK", ":/Tools/Misc_OK.png", "Validates the current settings and processes the picture."},
        {"btnCancel", ":/Tools/Misc_Cancel.png", "Go back to the mode selection without any processing."},
    };
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    for (const SButton& b : kButtons) {
        SCOPED_TRACE(b.name);
        auto* button = w.findChild<QAbstractButton*>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(sameIcon(button->icon(), b.icon));
        EXPECT_EQ(button->toolTip(), b.toolTip);
    }
    EXPECT_EQ(w.chkBxAutoRefresh->text(), "Auto-Refresh");
    EXPECT_EQ(w.lblZoomLevel->text(), "100%");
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

// Zoom walks the thirty levels and stops at both ends; each level scales
// the views from scratch, so in and out come back to the fit exactly, and a
// resize keeps the level the label shows.
TEST_F(ProcessingWindowPreviews, ZoomLevelsEndsAndFit)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dualPreview()));
        const double fit = w.fitScale();
        EXPECT_NEAR(fit * photo.out->mWidth, w.processedView()->viewport()->width(), 1e-9);
        EXPECT_EQ(viewScale(w.processedView()), fit);

        for (int i = 0; i < 7; ++i)
            w.btnZoomOut->click();
        EXPECT_EQ(w.lblZoomLevel->text(), "8.33%");
        for (int i = 0; i < 7; ++i)
            w.btnZoomOut->click();
        EXPECT_EQ(w.lblZoomLevel->text(), "1%");
        w.btnZoomOut->click();
        EXPECT_EQ(w.zoomIndex(), 0);
        EXPECT_EQ(w.lblZoomLevel->text(), "1%");
        for (int i = 0; i < 29; ++i)
            w.btnZoomIn->click();
        EXPECT_EQ(w.lblZoomLevel->text(), "5000%");
        w.btnZoomIn->click();
        EXPECT_EQ(w.zoomIndex(), 29);
        EXPECT_EQ(viewScale(w.originalView()), 50 * fit);
        for (int i = 0; i < 15; ++i)
            w.btnZoomOut->click();
        EXPECT_EQ(w.lblZoomLevel->text(), "100%");
        EXPECT_EQ(viewScale(w.originalView()), fit);
        EXPECT_EQ(viewScale(w.processedView()), fit);

        w.btnZoomIn->click();
        w.btnZoomIn->click();
        EXPECT_EQ(w.lblZoomLevel->text(), "200%");
        w.dualPreview()->resize(800, 300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.fitScale() != fit; }));
        EXPECT_EQ(w.lblZoomLevel->text(), "200%");
        EXPECT_EQ(viewScale(w.processedView()), 2 * w.fitScale());
        EXPECT_EQ(viewScale(w.originalView()), 2 * w.fitScale());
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
