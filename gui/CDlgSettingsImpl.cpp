#include "gui/CDlgSettingsImpl.h"

#include "Core/CThreadedCore.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CDlgCustomPresetImpl.h"
#include "gui/CFlatLook.h"
#include "gui/CHistogramWidget.h"
#include "gui/CHelpBrowser.h"
#include "gui/CPreviewWindows.h"
#include "gui/CPresetsBar.h"
#include "gui/CPaneInputHold.h"
#include "gui/CPreviewScene.h"
#include "gui/CScreenPosition.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPane3SlidersImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "gui/CWgtPaneGenericImpl.h"
#include "params/CUserParamsPhotoshop.h"
#include "params/CModeCatalog.h"
#include "presets/CBatchMode.h"
#include "presets/CBatchPlan.h"
#include "presets/CPresetStore.h"
#include "presets/SettingsStore.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace {

const char kSrc[] = "gui/CDlgSettingsImpl";
const char kContext[] = "CDlgSettings";

// Window states.
const QString kWindowGroup = QStringLiteral("CDlgSettingsImpl/");
const QString kPosKey = QStringLiteral("pos");
const QString kSelectedPresetKey = QStringLiteral("selectedPreset");
const QPoint kDefaultWindowPos(0, 0);

// Wide enough for the progress to be read when it is all the window shows.
constexpr int kProgressOnlyWidth = 320;

const QString kAutomatic = QStringLiteral("Automatic");
const QString kUnknownHelpPage = QStringLiteral("Unknown mode");

QString tr_(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

void showBox(EMsgIcon icon, const char* title, const char* text)
{
    SMessageBox box;
    box.title = tr_(title).toStdString();
    box.text = tr_(text).toStdString();
    box.icon = icon;
    box.buttons = MsgButtonOk;
    ShowMessageBox(box);
}

QString key(const QString& group, const QString& name)
{
    return SettingsStore::GuiGroup() + group + name;
}

// Runs the body once on every path out of a scope.
template <class F>
class CAtExit
{
public:
    explicit CAtExit(F f)
        : mF(std::move(f))
    {
    }
    ~CAtExit() { mF(); }
    CAtExit(const CAtExit&) = delete;
    CAtExit& operator=(const CAtExit&) = delete;

private:
    F mF;
};

} // namespace

// ------------------------------------------------------------ construction

CDlgSettingsImpl::CDlgSettingsImpl(EGUIMode mode, CARGBPlane* in, CARGBPlane* out, QWidget* parent,
                                   Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , mMode(mode)
    , mInPlane(in)
    , mOutPlane(out)
{
    if (!mInPlane || !mOutPlane)
        throw CGenericEx("The processing window needs an input and an output plane.", kSrc, __LINE__);
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    setupUi(this);
    mPresetsBar = new CPresetsBar(this, lstBxPreset);
    connect(mPresetsBar, &CPresetsBar::applied, this, [this] { markChanged(); });
    connect(mPresetsBar, &CPresetsBar::reverted, this, [this] {
        markChanged();
        startAutoRefresh();
    });

    btnGluePreviews->hide();
    btnStopProcessing->hide();
    for (QWidget* button : std::initializer_list<QWidget*>{
             btnZoomIn, btnZoomOut, btnRevertPreset, btnSavePreset, btnDeletePreset, btnSplitPreviews,
             btnGluePreviews, btnShowOriginal, btnRefresh, btnStopProcessing, btnHelp, btnOK, btnCancel})
        CFlatLook::apply(button);
    lblZoomLevel->setText(CPreviewZoom::fitLabel());
    // Held down, it shows the original; without previews there is nothing to compare.
    btnShowOriginal->setEnabled(false);

    connect(this, &QDialog::finished, this, &CDlgSettingsImpl::onMy_this_finished);

    mInputHold = new CPaneInputHold(this);
    // A key for a control of a pane that a run holds supersedes the run
    // when its result would be run again at once anyway.
    connect(mInputHold, &CPaneInputHold::keyHeld, this,
            [this] { cancelIf(mRun.changeComing(chkBxAutoRefresh->isChecked())); });

    mRefreshTimer = new QTimer(this);
    mRefreshTimer->setSingleShot(true);
    connect(mRefreshTimer, &QTimer::timeout, this, &CDlgSettingsImpl::on_btnRefresh_clicked);

    // A store that cannot be written has said so in a box; the window still
    // works with what it holds.
    CPresetStore::instance().ensureFactoryPresets();

    // Nothing switches every slider back on at once.
    btnTurnAllOff->show();
    btnTurnAllOn->hide();

    // Every run starts again from the image as the host gave it: the
    // proxy's copy, or a copy of our own when no proxy holds it.
    const auto* proxy = dynamic_cast<CARGBPlaneProxyDirect*>(CARGBPlaneProxyDirect::current());
    const CARGBPlane* held = proxy ? proxy->plane() : nullptr;
    if (!held || held->mWidth != mInPlane->mWidth || held->mHeight != mInPlane->mHeight)
        mOwnOriginal = std::make_unique<CARGBPlane>(*mInPlane, "Processing window original");
}

CDlgSettingsImpl::~CDlgSettingsImpl()
{
    // The previews show the planes; their items go before anything else.
    delete mPreviews;
}

CDlgDualPreviewImpl* CDlgSettingsImpl::dualPreview() const
{
    return mPreviews ? mPreviews->dualPreview() : nullptr;
}

CDlgSinglePreviewImpl* CDlgSettingsImpl::originalPreview() const
{
    return mPreviews ? mPreviews->originalPreview() : nullptr;
}

CDlgSinglePreviewImpl* CDlgSettingsImpl::processedPreview() const
{
    return mPreviews ? mPreviews->processedPreview() : nullptr;
}

CSignaledGraphicsView* CDlgSettingsImpl::originalView() const
{
    return mPreviews ? mPreviews->originalView() : nullptr;
}

CSignaledGraphicsView* CDlgSettingsImpl::processedView() const
{
    return mPreviews ? mPreviews->processedView() : nullptr;
}

QGraphicsScene* CDlgSettingsImpl::originalScene() const
{
    return mPreviews ? mPreviews->originalScene() : nullptr;
}

QGraphicsScene* CDlgSettingsImpl::processedScene() const
{
    return mPreviews ? mPreviews->processedScene() : nullptr;
}

double CDlgSettingsImpl::fitScale() const
{
    return mPreviews ? mPreviews->zoom().fitScale() : 1;
}

IWgtPane* CDlgSettingsImpl::pane() const
{
    return mPane.data();
}

bool CDlgSettingsImpl::finalRun() const
{
    return mRun.finalRun() && mAccepted;
}

void CDlgSettingsImpl::setAutoRefreshInterval(int milliseconds)
{
    mAutoRefreshInterval = std::max(0, milliseconds);
}

bool CDlgSettingsImpl::autoRefreshPending() const
{
    return mRefreshTimer->isActive();
}

void CDlgSettingsImpl::setPresetNameAsker(PresetNameAsker asker)
{
    CPresetsBar::setNameAsker(std::move(asker));
}

QString CDlgSettingsImpl::helpPageOfMode(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m && !m->helpPage.empty() ? QString::fromStdString(m->helpPage) : kUnknownHelpPage;
}

// ------------------------------------------------------------ failures

template <class F>
void CDlgSettingsImpl::guarded(const char* where, F&& f)
{
    try {
        f();
    } catch (const CGenericEx& e) {
        fail(where, e.message());
    } catch (const std::exception& e) {
        fail(where, e.what());
    } catch (...) {
        fail(where, "unknown failure");
    }
}

void CDlgSettingsImpl::fail(const char* where, const std::string& message)
{
    // Called inside a handler: the exception is the one being handled.
    Log(1, "%s failed: %s", where, message.c_str());
    if (!mFailure)
        mFailure = std::current_exception();
    if (!mEnded)
        reject();
}

void CDlgSettingsImpl::rethrowFailure()
{
    if (mFailure) {
        std::exception_ptr failure = mFailure;
        mFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

// ------------------------------------------------------------ runDialog

void CDlgSettingsImpl::runDialog()
{
    try {
        CBatchMode& batch = CBatchMode::instance();
        const bool batchOn = batch.isBatchModeEnabled();
        if (batchOn) {
            // The main window checks this before it calls us.
            if (!batch.hasUsableLastMode()) {
                Log(1, "Batch mode has no mode to replay (%d): nothing is processed.", batch.lastBatchMode());
                return;
            }
            mMode = static_cast<EGUIMode>(batch.lastBatchMode());
            // The preset chooser would wait for a user a replay never has.
            if (mMode == GUIMode_Custom) {
                Log(1, "Batch mode cannot replay the Custom mode without asking for a preset: nothing is processed.");
                return;
            }
        }
        const CModeCatalog::Mode* mode = CModeCatalog::ByNumber(mMode);
        const bool oneClick = mode && (mode->kind == CModeCatalog::EKind::OneClick || mMode == GUIMode_Custom);
        if (oneClick || batchOn)
            runPlan(CBatchPlan::steps(mMode));
        else
            runInteractive();
    } catch (...) {
        if (!mEnded && isVisible())
            reject();
        throw;
    }
    // A run without interaction that did not accept ends here.
    if (!mEnded && isVisible())
        reject();
    rethrowFailure();
}

void CDlgSettingsImpl::runPlan(const QList<CBatchPlan::SStep>& steps)
{
    CPresetStore& store = CPresetStore::instance();
    CBatchMode& batch = CBatchMode::instance();
    for (const CBatchPlan::SStep& step : steps) {
        QString name = step.name;
        if (step.preset == CBatchPlan::EPreset::Chosen) {
            if (!store.hasAnyPresets())
                throw CGenericEx("There are no custom presets to load.", kSrc, __LINE__);
            CDlgCustomPresetImpl chooser(this);
            // An empty chooser has told the user so; there is nothing to choose.
            if (!chooser.hasPresets() || chooser.exec() != QDialog::Accepted || chooser.chosenName().isEmpty())
                return;
            name = chooser.chosenName();
        }
        mRunInNonInteractiveMode = true;
        doChangeMode(static_cast<EGUIMode>(step.mode));
        if (step.preset == CBatchPlan::EPreset::Batch) {
            // None stored: the pane runs with what it starts with.
            if (const std::optional<CPresetRecord> record = batch.loadBatchPreset(step.mode))
                mPane->applyTo(*record);
        } else {
            if (!mPresetsBar->select(name)) {
                if (!store.isFactoryPreset(name)) {
                    Log(1, "The preset %s is not stored: nothing is processed.", qPrintable(name));
                    return;
                }
                // The stored copy is missing (a store that cannot be written):
                // the factory values themselves.
                mPresetsBar->apply(name);
            }
            setWindowTitle(tr_("Applying custom advanced filter: %1").arg(name));
        }
        if (!runOnceNonInteractively(step.finalRun) || mEnded)
            return;
    }
}

bool CDlgSettingsImpl::runOnceNonInteractively(bool finalRun)
{
    // A replay names the operation it repeats, through all its runs (a
    // Final Touch replay works in Advanced first).
    CBatchMode& batch = CBatchMode::instance();
    if (batch.isBatchModeEnabled())
        setWindowTitle(tr_("Batch Mode: %1")
                           .arg(QString::fromStdString(CUserParamsPhotoshop::getModeAsString(batch.lastBatchMode()))));
    placeOnScreen();
    show();
    btnOK->setEnabled(false);
    mRun.setFinalRun(finalRun);
    process();
    return mRun.lastRunCompleted();
}

void CDlgSettingsImpl::runInteractive()
{
    createPreviews();
    doChangeMode(mMode);
    placeOnScreen();
    exec();
}

void CDlgSettingsImpl::createPreviews()
{
    mPreviews = new CPreviewWindows(this, *mOutPlane);
    mPreviews->attach(lblZoomLevel, btnShowOriginal);
    mPreviews->addKeysTo(this);
    connect(mPreviews, &CPreviewWindows::histogramChanged, frmHistogram, &CHistogramWidget::setHistogram);
    frmHistogram->setHistogram(mPreviews->histogram());
    btnShowOriginal->setEnabled(true);
}

void CDlgSettingsImpl::placeOnScreen()
{
    if (mPlaced)
        return;
    mPlaced = true;
    layout()->activate();
    CScreenPosition::place(this, QSettings().value(key(kWindowGroup, kPosKey)), QVariant(), kDefaultWindowPos);
}

// ------------------------------------------------------------ modes

void CDlgSettingsImpl::changeMode(EGUIMode mode)
{
    guarded("Changing the mode", [&] { doChangeMode(mode); });
}

void CDlgSettingsImpl::doChangeMode(EGUIMode newMode)
{
    if (mRun.running()) {
        // The driver of the run under way must live until the run returns.
        cancelIf(mRun.deferMode(newMode));
        return;
    }
    const bool hadPane = !mPane.isNull();
    const EGUIMode oldMode = mMode;
    const bool enteringFinalTouch = hadPane && oldMode == GUIMode_Advanced && newMode == GUIMode_FinalTouch;
    const bool leavingFinalTouch = hadPane && oldMode == GUIMode_FinalTouch && newMode == GUIMode_Advanced;
    if (enteringFinalTouch) {
        mSavedPresetIndex = lstBxPreset->currentIndex();
        mSavedPresetName = mPresetsBar->currentName();
        mSavedAutoRefresh = chkBxAutoRefresh->checkState();
        mAdvancedShownRecord = mPane->take();
        mAdvancedResultRecord = mResultRecord;
    }
    stopTimer();

    mMode = newMode;
    mTitle = QString::fromStdString(CUserParamsPhotoshop::getModeAsString(newMode));
    setWindowTitle(mTitle);

    // The call may come from the old pane's own button: it goes later.
    if (IWgtPane* old = mPane.data()) {
        disconnect(old, nullptr, this, nullptr);
        frmCentralContainer->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
        mPane = nullptr;
    }
    // The catalogue's pane of the mode; a mode without one gets the Advanced pane.
    IWgtPane* pane = nullptr;
    const CModeCatalog::Mode* catalogued = CModeCatalog::ByNumber(newMode);
    switch (catalogued ? catalogued->pane : CModeCatalog::EPane::None) {
    case CModeCatalog::EPane::FinalTouch:
        pane = new CWgtPaneFinalTouchImpl(this);
        break;
    case CModeCatalog::EPane::Generic:
        pane = new CWgtPaneGenericImpl(this, newMode);
        break;
    case CModeCatalog::EPane::ThreeSliders:
        pane = new CWgtPane3SlidersImpl(this, newMode);
        break;
    case CModeCatalog::EPane::Advanced:
    case CModeCatalog::EPane::None:
        pane = new CWgtPaneAdvancedImpl(this);
        break;
    }
    mPane = pane;
    connect(pane, &IWgtPane::changeMode, this, &CDlgSettingsImpl::changeMode);
    connect(pane, &IWgtPane::sliderValueChanged, this, &CDlgSettingsImpl::onMy_slider_valueChanged);
    connect(pane, &IWgtPane::sliderStateChanged, this, &CDlgSettingsImpl::onMy_slider_stateChanged);
    connect(pane, &IWgtPane::colorPickerColorChanged, this, &CDlgSettingsImpl::onMy_colorPicker_colorChanged);
    frmCentralContainer->layout()->addWidget(pane);

    frmPresets->setVisible(pane->usesPresets());
    chkBxAutoRefresh->setChecked(pane->autoRefresh());

    delete mCore;
    mCore = nullptr;
    mRun.newDriver();
    if (pane->worksOnResult())
        mInPlane->copyFrom(*mOutPlane);
    else
        copyOriginalInto(mInPlane);
    if (mPreviews)
        mPreviews->showOriginal(*mInPlane);

    mCore = pane->createThreadedCore(mInPlane, mOutPlane, this);
    connect(mCore, &CThreadedCore::started, this, &CDlgSettingsImpl::onMy_thrdCore_started);
    connect(mCore, &CThreadedCore::finished, this, &CDlgSettingsImpl::onMy_thrdCore_finished);
    // From worker threads the percentages arrive queued, on this thread.
    connect(mCore, &CThreadedCore::percentDone, this, &CDlgSettingsImpl::onMy_thrdCore_percentDone);
    connect(mCore, &CThreadedCore::stepDone, this,
            &CDlgSettingsImpl::onMy_thrdCore_stepDone);
    Q_EMIT threadedCoreCreated(mCore);

    mPresetsBar->setPane(pane, mMode);

    if (!mRestoreScheduled) {
        mRestoreScheduled = true;
        QTimer::singleShot(0, this, &CDlgSettingsImpl::restoreWindowsStates);
    }
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    markChanged();

    if (leavingFinalTouch) {
        if (!mPresetsBar->select(mSavedPresetName) && mSavedPresetIndex >= 0 &&
            mSavedPresetIndex < lstBxPreset->count())
            mPresetsBar->select(lstBxPreset->itemData(mSavedPresetIndex).toString());
        // The values the user had, saved or not.
        pane->applyTo(mAdvancedShownRecord);
        mPresetsBar->controlsChanged();
        chkBxAutoRefresh->setCheckState(mSavedAutoRefresh);
        markChanged();
    }
    if (mRunInNonInteractiveMode)
        applyNonIteractiveMode();
    updateRefreshButton();
    startAutoRefresh();
}

void CDlgSettingsImpl::copyOriginalInto(CARGBPlane* plane) const
{
    if (mOwnOriginal) {
        plane->copyFrom(*mOwnOriginal);
        return;
    }
    const auto* proxy = dynamic_cast<CARGBPlaneProxyDirect*>(CARGBPlaneProxyDirect::current());
    if (proxy && proxy->plane())
        plane->copyFrom(*proxy->plane());
    else
        Log(1, "The original image is gone: the run works on the input plane as it is.");
}

// ------------------------------------------------------------ presets

void CDlgSettingsImpl::on_lstBxPreset_currentIndexChanged(int index)
{
    guarded("Loading a preset", [&] { mPresetsBar->choose(index); });
}

void CDlgSettingsImpl::on_btnRevertPreset_clicked()
{
    guarded("Reverting a preset", [&] { mPresetsBar->revert(); });
}

void CDlgSettingsImpl::on_btnSavePreset_clicked()
{
    guarded("Saving a preset", [&] { mPresetsBar->save(); });
}

void CDlgSettingsImpl::on_btnDeletePreset_clicked()
{
    guarded("Deleting a preset", [&] { mPresetsBar->remove(); });
}

void CDlgSettingsImpl::enableProfiling(bool on)
{
    frmPresets->setVisible(on);
}

// ------------------------------------------------------------ processing

void CDlgSettingsImpl::markChanged()
{
    cancelIf(mRun.change(chkBxAutoRefresh->isChecked()));
}

void CDlgSettingsImpl::stopTimer()
{
    mRefreshTimer->stop();
}

void CDlgSettingsImpl::startAutoRefresh()
{
    if (!chkBxAutoRefresh->isChecked() || mRun.finalRun() || mRunInNonInteractiveMode || mEnded)
        return;
    mRefreshTimer->start(mAutoRefreshInterval);
}

void CDlgSettingsImpl::updateRefreshButton()
{
    btnRefresh->setVisible(!mRunInNonInteractiveMode && !mRun.running() && !chkBxAutoRefresh->isChecked());
}

void CDlgSettingsImpl::cancelIf(bool cancel)
{
    // The rules answer yes once per run: each cancel also releases the
    // driver's step semaphore.
    if (cancel && mCore)
        mCore->cancel();
}

void CDlgSettingsImpl::on_btnRefresh_clicked()
{
    guarded("Processing", [&] { process(); });
}

void CDlgSettingsImpl::process()
{
    if (!mRun.running() && (!mCore || !mPane || mEnded))
        return;
    switch (mRun.request()) {
    case CRunState::ERequest::CancelAndRestart:
        cancelIf(true);
        return;
    case CRunState::ERequest::Restart:
    case CRunState::ERequest::Nothing:
        return;
    case CRunState::ERequest::Accept:
        accept();
        return;
    case CRunState::ERequest::Start:
        break;
    }
    do
        runOnce();
    while (mRun.runAgain() && !mEnded && mCore && mPane);

    if (const std::optional<int> mode = mRun.takePendingMode(); mode && !mEnded)
        doChangeMode(static_cast<EGUIMode>(*mode));
}

void CDlgSettingsImpl::runOnce()
{
    stopTimer();
    CUserParamsPhotoshop params(mMode);
    mPane->applyGUIParams(params);
    if (mMode == GUIMode_Advanced)
        mRunRecord = mPane->take();
    mCore->setParams(params);
    if (mRunInNonInteractiveMode)
        applyNonIteractiveMode();
    // The pipeline updates its input step by step: every enhancement run
    // starts again from the original (the final-touch driver keeps its own).
    if (mMode != GUIMode_FinalTouch)
        copyOriginalInto(mInPlane);

    CThreadedCore* core = mCore;
    CRunState::EEnd end = CRunState::EEnd::Failed;
    // Nothing above processed events: the controls are still those of params.
    mRun.runStarted();
    {
        // Ends the run in the rules on every path out.
        const CAtExit done([&] { end = mRun.runFinished(core->lastProcessingDone()); });
        Q_EMIT core->started();
        core->run();
    }
    mLastRunEnd = end;
    // A cancel releases the semaphore once more than the steps took: the
    // next run's handshake starts even again.
    while (core->stepSemaphore().tryAcquire()) {
    }
    Q_EMIT core->finished();
}

void CDlgSettingsImpl::onMy_thrdCore_started()
{
    guarded("Starting a run", [&] {
        if (mRun.finalRun())
            btnOK->setEnabled(false);
        chkBxAutoRefresh->setEnabled(false);
        btnRefresh->hide();
        btnStopProcessing->show();
        if (mPane) {
            // What the user was typing waits for the run.
            mInputHold->hold(mPane);
            mPane->setEnabled(false);
            mPane->coreStarted();
        }
    });
}

void CDlgSettingsImpl::onMy_thrdCore_finished()
{
    guarded("Ending a run", [&] {
        chkBxAutoRefresh->setEnabled(true);
        btnStopProcessing->hide();
        updateRefreshButton();
        btnOK->setEnabled(true);
        // Completed: the driver went to its end and nobody stopped or
        // superseded the run (a cancelled run still ends with "All Done").
        const CRunState::EEnd end = mLastRunEnd;
        const bool completed = end == CRunState::EEnd::Completed || end == CRunState::EEnd::Outdated;
        if (mPane) {
            mPane->setEnabled(true);
            mPane->coreFinished(completed);
            // Focus back where it was, then the keys typed meanwhile.
            mInputHold->release();
        }
        if (end == CRunState::EEnd::Failed)
            Log(1, "The run failed: the window is not confirmed.");
        if (!completed)
            return;
        mResultRecord = mRunRecord;
        if (mPreviews)
            mPreviews->refreshProcessed();
        if (end == CRunState::EEnd::Completed && mRun.previewUpToDate() && mRun.finalRun() && !mEnded)
            accept();
    });
}

void CDlgSettingsImpl::onMy_thrdCore_stepDone(int step, int total, const QString& name)
{
    // The driver waits at every step report until this handler has
    // released it, once, whatever happens here.
    CThreadedCore* core = qobject_cast<CThreadedCore*>(sender());
    if (!core)
        core = mCore;
    const CAtExit release([core] {
        if (core)
            core->stepSemaphore().release();
    });
    guarded("Showing a step", [&] {
        prgBrCoreStatus->setStep(step, total, name);
        // A stopped or superseded run changes the picture no more.
        if (mPreviews && mRun.showsSteps())
            mPreviews->refreshProcessed(CPreviewScene::Quality::Draft);
    });
}

void CDlgSettingsImpl::onMy_thrdCore_percentDone(int percent)
{
    prgBrCoreStatus->setPercentage(percent);
}

// ------------------------------------------------------------ controls

void CDlgSettingsImpl::onMy_slider_valueChanged(double)
{
    markChanged();
    mPresetsBar->controlsChanged();
    startAutoRefresh();
}

void CDlgSettingsImpl::onMy_slider_stateChanged(bool)
{
    markChanged();
    mPresetsBar->controlsChanged();
    startAutoRefresh();
}

void CDlgSettingsImpl::onMy_colorPicker_colorChanged(const QColor&)
{
    markChanged();
    mPresetsBar->controlsChanged();
    startAutoRefresh();
}

void CDlgSettingsImpl::on_chkBxAutoRefresh_clicked(bool checked)
{
    updateRefreshButton();
    if (checked)
        startAutoRefresh();
    else
        stopTimer();
}

void CDlgSettingsImpl::on_btnTurnAllOff_clicked()
{
    if (!mPane)
        return;
    for (CSemaroSliderBlockImpl* block : mPane->findChildren<CSemaroSliderBlockImpl*>())
        block->setEnabled(false);
}

void CDlgSettingsImpl::on_btnStopProcessing_clicked()
{
    cancelIf(mRun.stop());
}

void CDlgSettingsImpl::on_btnOK_clicked()
{
    guarded("Confirming", [&] {
        btnOK->setEnabled(false);
        mRun.setFinalRun(true);
        stopTimer();
        process();
    });
}

void CDlgSettingsImpl::on_btnCancel_clicked()
{
    reject();
}

void CDlgSettingsImpl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Without interaction there is nothing to process again.
        if (!mRunInNonInteractiveMode)
            on_btnRefresh_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgSettingsImpl::accept()
{
    if (mEnded)
        return;
    // The mode is recorded only with its batch preset, so that the next
    // batch run replays what was confirmed here.
    if (saveBatchPresets())
        CBatchMode::instance().setLastBatchMode(mMode);
    else
        Log(1, "The batch mode settings of mode %d were not saved: batch mode keeps its last mode.", int(mMode));
    mAccepted = true;
    QDialog::accept();
}

bool CDlgSettingsImpl::saveBatchPresets()
{
    CBatchMode& batch = CBatchMode::instance();
    bool saved = batch.saveBatchPreset(mMode, mPane->take());
    // The touch was made on the result of these Advanced controls.
    if (mMode == GUIMode_FinalTouch && !mAdvancedResultRecord.isEmpty())
        saved = batch.saveBatchPreset(GUIMode_Advanced, mAdvancedResultRecord) && saved;
    return saved;
}

void CDlgSettingsImpl::reject()
{
    stopTimer();
    cancelIf(mRun.stop());
    if (!mEnded)
        QDialog::reject();
}

// ------------------------------------------------------------ help

void CDlgSettingsImpl::on_btnHelp_clicked()
{
    const QString page = helpPageOfMode(mMode);
    if (page == kUnknownHelpPage)
        ShowDebugWarning("Help Error", "unknown mode in on_btnHelp_clicked");
    CHelpBrowser::openHelpPage(page, this);
}

// ------------------------------------------------------------ previews

void CDlgSettingsImpl::on_btnZoomIn_clicked()
{
    if (mPreviews)
        mPreviews->zoomIn();
}

void CDlgSettingsImpl::on_btnZoomOut_clicked()
{
    if (mPreviews)
        mPreviews->zoomOut();
}

void CDlgSettingsImpl::previewWindowSizeChanged(const QRect& geometry)
{
    if (mPreviews)
        mPreviews->viewSizeChanged(geometry);
}

// The preview windows keep their views together themselves; these move the
// other view as a drag in one of them would.
void CDlgSettingsImpl::onMy_grphVwOriginal_scrolled(int x, int y)
{
    if (mPreviews)
        mPreviews->originalScrolled(x, y);
}

void CDlgSettingsImpl::onMy_grphVwProcessed_scrolled(int x, int y)
{
    if (mPreviews)
        mPreviews->processedScrolled(x, y);
}

void CDlgSettingsImpl::on_btnSplitPreviews_clicked()
{
    setSplitView(true);
}

void CDlgSettingsImpl::on_btnGluePreviews_clicked()
{
    setSplitView(false);
}

void CDlgSettingsImpl::setSplitView(bool split)
{
    mSplitView = split;
    if (!mRunInNonInteractiveMode) {
        btnSplitPreviews->setVisible(!split);
        btnGluePreviews->setVisible(split);
    }
    if (mPreviews)
        mPreviews->setSplit(split);
}

// ------------------------------------------------------------ non-interactive

void CDlgSettingsImpl::applyNonIteractiveMode()
{
    if (!mRunInNonInteractiveMode) {
        showBox(EMsgIcon::Warning, "Warning", "Calling applyNonIteractiveMode when mRunInNonInteractiveMode is false.");
        return;
    }
    frmPresets->hide();
    frmCentralContainer->hide();
    frmBottomContainer->hide();
    lineTop->hide();
    lineBottom->hide();
    frmTools->show();
    frmTools->setEnabled(true);
    for (QWidget* widget : frmTools->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        widget->hide();
    btnStopProcessing->setText(tr_("Stop Processing"));
    btnStopProcessing->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnStopProcessing->show();
    btnStopProcessing->setEnabled(true);
    btnOK->hide();
    btnCancel->hide();
    btnHelp->hide();
    prgBrCoreStatus->setMinimumWidth(kProgressOnlyWidth);
}

// ------------------------------------------------------------ window states

void CDlgSettingsImpl::restoreWindowsStates()
{
    guarded("Restoring the window states", [&] {
        // Once: later mode changes keep where the user put the windows and
        // the preset the user chose.
        if (mStatesRestored || mEnded)
            return;
        mStatesRestored = true;
        placeOnScreen();
        const QSettings settings;
        if (mPreviews) {
            mPreviews->restore(settings, frameGeometry());
            setSplitView(mPreviews->isSplit());
        }
        // A run without interaction keeps exactly the preset it was given,
        // and a preset the user chose already stays.
        if (!mRunInNonInteractiveMode && mMode == GUIMode_Advanced && !mPresetsBar->userHasChosen()) {
            const QString stored = settings.value(key(kWindowGroup, kSelectedPresetKey), kAutomatic).toString();
            if (!mPresetsBar->select(stored))
                mPresetsBar->select(kAutomatic);
        }
    });
}

void CDlgSettingsImpl::onMy_this_finished(int)
{
    mEnded = true;
    stopTimer();
    cancelIf(mRun.end());
    QSettings settings;
    settings.setValue(key(kWindowGroup, kPosKey), CScreenPosition::framePosition(this));
    // The Advanced preset list: in Final Touch, the one Advanced showed.
    if (mMode == GUIMode_Advanced)
        settings.setValue(key(kWindowGroup, kSelectedPresetKey), mPresetsBar->currentName());
    else if (mMode == GUIMode_FinalTouch && !mSavedPresetName.isEmpty())
        settings.setValue(key(kWindowGroup, kSelectedPresetKey), mSavedPresetName);
    if (mPreviews) {
        mPreviews->store(settings);
        mPreviews->hide();
    }
}
