#pragma once

#include "gui/CRunState.h"
#include "params/EGUIMode.h"
#include "presets/CBatchPlan.h"
#include "presets/CPresetRecord.h"
#include "ui_CDlgSettings.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class CARGBPlane;
class CDlgDualPreviewImpl;
class CDlgSinglePreviewImpl;
class CPaneInputHold;
class CPresetsBar;
class CPreviewWindows;
class CSignaledGraphicsView;
class CThreadedCore;
class IWgtPane;
class QGraphicsScene;
class QKeyEvent;
class QTimer;

// The processing window: one mode worked with its pane of controls, the
// presets bar, the tools bar and the progress display, beside the preview
// windows of the original and the processed picture. It also serves the
// runs without interaction (the one-click and Custom modes, batch mode),
// reduced to the progress display and a Stop button.
//
// Runs are synchronous on this thread and process events at every step, so
// requests arrive during a run. The driver is never entered twice: a
// request during a run cancels it once and the outermost processing call
// starts the next run when the cancelled one has returned, with the values
// the controls have then. CRunState holds these rules; the window does what
// it answers. Keys typed into the pane while a run has it disabled wait for
// the run (CPaneInputHold) and, with auto-refresh on, supersede it.
class CDlgSettingsImpl : public QDialog, public Ui::CDlgSettings
{
    Q_OBJECT

public:
    CDlgSettingsImpl(EGUIMode mode, CARGBPlane* in, CARGBPlane* out, QWidget* parent = nullptr,
                     Qt::WindowFlags flags = {});
    ~CDlgSettingsImpl() override;

    // Runs the window for its mode and returns when it has ended: modally
    // for the interactive modes, once and without interaction for the
    // one-click, Custom and batch runs. A failure inside the window ends it
    // and is raised again from here (CGenericEx and the like), as is
    // "There are no custom presets to load." when the store holds no preset.
    void runDialog();

    // The user confirmed: a final run completed and accepted the window.
    bool finalRun() const;

    EGUIMode mode() const { return mMode; }
    QString title() const { return mTitle; }
    IWgtPane* pane() const;
    CPresetsBar* presetsBar() const { return mPresetsBar; }
    CThreadedCore* core() const { return mCore; }
    bool previewUpToDate() const { return mRun.previewUpToDate(); }
    bool isProcessing() const { return mRun.running(); }
    bool splitView() const { return mSplitView; }
    bool runsNonInteractively() const { return mRunInNonInteractiveMode; }

    // The preview windows (their zoom, scenes and views); null for a run
    // without interaction, and so are the windows, views and scenes below.
    CPreviewWindows* previews() const { return mPreviews; }
    CDlgDualPreviewImpl* dualPreview() const;
    CDlgSinglePreviewImpl* originalPreview() const;
    CDlgSinglePreviewImpl* processedPreview() const;
    CSignaledGraphicsView* originalView() const;
    CSignaledGraphicsView* processedView() const;
    QGraphicsScene* originalScene() const;
    QGraphicsScene* processedScene() const;
    // The scale at which the picture's width fills the view (Fit).
    double fitScale() const;

    // Auto-refresh waits this long after the last change.
    static constexpr int kAutoRefreshInterval = 1000;
    void setAutoRefreshInterval(int milliseconds);
    int autoRefreshInterval() const { return mAutoRefreshInterval; }
    bool autoRefreshPending() const;

    // The help page of a mode ("Unknown mode" for a mode without one).
    static QString helpPageOfMode(int mode);

    // Asks for the name to save a preset under. True when confirmed. The
    // default is the toolkit's text input dialog; tests answer it.
    using PresetNameAsker = std::function<bool(QWidget* parent, const QString& proposed, QString& name)>;
    // An empty asker restores the default.
    static void setPresetNameAsker(PresetNameAsker asker);

public Q_SLOTS:
    void changeMode(EGUIMode mode);

    void on_btnRefresh_clicked();
    void on_chkBxAutoRefresh_clicked(bool checked);
    void on_btnStopProcessing_clicked();
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnTurnAllOff_clicked();
    void on_btnSplitPreviews_clicked();
    void on_btnGluePreviews_clicked();
    void setSplitView(bool split);
    void previewWindowSizeChanged(const QRect& geometry);
    void onMy_grphVwOriginal_scrolled(int x, int y);
    void onMy_grphVwProcessed_scrolled(int x, int y);
    // Qt 6 has only the index form; the slot reads the entry's text.
    void on_lstBxPreset_currentIndexChanged(int index);
    void on_btnRevertPreset_clicked();
    void on_btnSavePreset_clicked();
    void on_btnDeletePreset_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnHelp_clicked();
    void enableProfiling(bool on);
    void restoreWindowsStates();

    void onMy_slider_valueChanged(double value);
    void onMy_slider_stateChanged(bool enabled);
    void onMy_colorPicker_colorChanged(const QColor& color);

    void onMy_thrdCore_started();
    void onMy_thrdCore_finished();
    void onMy_thrdCore_stepDone(int step, int total, const QString& name);
    void onMy_thrdCore_percentDone(int percent);
    void onMy_this_finished(int result);

    // Reduces the window to the progress display and the Stop button.
    void applyNonIteractiveMode();

    // Saves the batch preset of the mode, records the mode for batch mode,
    // then ends the window as accepted.
    void accept() override;
    // Cancel, Escape and closing: no pending refresh, the run cancelled, no
    // confirmation.
    void reject() override;

Q_SIGNALS:
    // A new driver for a new pane, already connected to this window.
    void threadedCoreCreated(CThreadedCore* core);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The runs of a one-click, Custom or batch start, in order.
    void runPlan(const QList<CBatchPlan::SStep>& steps);
    void runInteractive();
    // One non-interactive run; true when it completed.
    bool runOnceNonInteractively(bool finalRun);
    void createPreviews();
    // Where the window opens: where it was left, on a screen; once, before
    // it is first shown, so that its frame lands there.
    void placeOnScreen();

    void doChangeMode(EGUIMode mode);
    // The processing loop: never nested; requests during a run restart it.
    void process();
    void runOnce();
    // Cancels the driver when the rules answered so.
    void cancelIf(bool cancel);
    void stopTimer();
    void startAutoRefresh();
    void markChanged();
    void updateRefreshButton();


    bool saveBatchPresets();
    void copyOriginalInto(CARGBPlane* plane) const;

    // Runs f; a failure is logged, kept for runDialog, and ends the window.
    template <class F>
    void guarded(const char* where, F&& f);
    void fail(const char* where, const std::string& message);
    void rethrowFailure();

    EGUIMode mMode;
    QString mTitle;
    CARGBPlane* mInPlane = nullptr;
    CARGBPlane* mOutPlane = nullptr;
    QPointer<IWgtPane> mPane;
    CThreadedCore* mCore = nullptr;
    // The original image when no proxy holds it.
    std::unique_ptr<CARGBPlane> mOwnOriginal;

    bool mSplitView = false;
    bool mRunInNonInteractiveMode = false;
    QTimer* mRefreshTimer = nullptr;
    int mAutoRefreshInterval = kAutoRefreshInterval;
    int mSavedPresetIndex = -1;
    QString mSavedPresetName;
    Qt::CheckState mSavedAutoRefresh = Qt::Unchecked;

    // The run under way, what it was asked, and how the last one ended.
    CRunState mRun;
    CRunState::EEnd mLastRunEnd = CRunState::EEnd::Failed;
    CPaneInputHold* mInputHold = nullptr;

    // The Advanced controls of the run that made the current result, and
    // those shown when Final Touch was entered.
    CPresetRecord mRunRecord;
    CPresetRecord mResultRecord;
    CPresetRecord mAdvancedResultRecord;
    CPresetRecord mAdvancedShownRecord;
    CPresetsBar* mPresetsBar = nullptr;

    bool mPlaced = false;
    bool mStatesRestored = false;
    bool mRestoreScheduled = false;
    bool mEnded = false;
    bool mAccepted = false;
    std::exception_ptr mFailure;

    CPreviewWindows* mPreviews = nullptr;
};
