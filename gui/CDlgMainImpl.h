#pragma once

#include "params/EGUIMode.h"
#include "ui_CDlgMain.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <string>

class CARGBPlane;
class QCloseEvent;
class QKeyEvent;
class QMenu;
class QWindow;

// The first window of a filter use: the column of modes, the individual
// filters' menu, batch mode, help and about. Choosing a mode runs the
// processing window for it; when that window ends confirmed, this one ends
// accepted and the run sequence writes the output plane back to the host.
//
// runMainWindow is the whole user-interface step: with batch mode on it
// replays the last operation without showing itself.
class CDlgMainImpl : public QDialog, public Ui::CDlgMain
{
    Q_OBJECT

public:
    // Button widths: captions beside the icons (at least; as wide as the
    // widest caption needs), or the icons alone.
    static constexpr int kExpandedWidth = 124;
    static constexpr int kCollapsedWidth = 26;
    // What a window manager's title bar takes besides the title: the
    // window's icon and three buttons, with their spacing.
    static constexpr int kTitleBarRoom = 130;
    static const char kNeedsDisplayMessage[];

    // hostWindow: the host's window handle (0 for none); used as the
    // transient parent only when it is a window of this display.
    CDlgMainImpl(intptr_t hostWindow, CARGBPlane* inPlane, CARGBPlane* outPlane);
    ~CDlgMainImpl() override;

    // True when the output plane is to be written back: a processing window
    // ended confirmed. A batch run's failure is thrown on to the caller; an
    // interactive start without a display throws a warning.
    bool runMainWindow();

    // The about and program-information dialogs, run modally.
    static void doAbout(QDialog* parent = nullptr);
    static void doProgramInfos(QDialog* parent = nullptr);

    // Opens a page of the manual beside the module in the help viewer.
    void openHelpPage(const QString& page);

    // The collapse button is not hidden (true before the window is shown).
    bool isExpanded() const;
    // The width of every push button while expanded.
    int expandedWidth() const;
    // The individual filters' menu as the All Filters button opens it.
    QMenu* createIndivFilterMenu(QWidget* parent);
    // The batch state the button shows and the window stores when toggled.
    bool batchEnabled() const { return mBatchEnabled; }

public Q_SLOTS:
    void on_btnCollapse_clicked();
    void on_btnExpand_clicked();
    void on_btnAutomatic_clicked();
    void on_btnAutoLevels_clicked();
    void on_btnAutoContrast_clicked();
    void on_btnAutoColor_clicked();
    void on_btnAutoSaturation_clicked();
    void on_btnAdjustments_clicked();
    void on_btnAddIllumination_clicked();
    void on_btnAdvanced_clicked();
    void on_btnCustomPresets_clicked();
    void on_btnIndivFilters_clicked();
    void indivFilterActionClicked();
    void on_btnToggleBatchMode_clicked();
    void on_btnHelp_clicked();
    void on_btnAbout_clicked();
    // Draws the batch button for mBatchEnabled; while on, says so in a box.
    void refreshBatchButton();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape ends the window as closing it does, state stored.
    void keyPressEvent(QKeyEvent* event) override;

    // Runs the processing window for the mode to its end; true when it
    // ended confirmed (accepted after a completed final run).
    virtual bool runProcessingWindow(EGUIMode mode);
    virtual bool canShowWindows() const;

private:
    void startMode(EGUIMode mode);
    void expand();
    void collapse();
    void drawBatchButton();
    void fitExpandedWidth();
    void reportFailure(const std::string& message);
    void restoreWindowState();

    CARGBPlane* mInPlane = nullptr;
    CARGBPlane* mOutPlane = nullptr;
    bool mBatchToggled = false;
    bool mBatchEnabled = false;
    // A batch run is under way: its failures go on to the run sequence.
    bool mBatchRun = false;
    QWindow* mHostWindow = nullptr; // owned through the object tree
};

// The main window of the run under way, the parent of boxes raised
// elsewhere; null when there is none.
extern QPointer<CDlgMainImpl> gMainWindow;
