#include "gui/CDlgSettingsImpl.h"

#include "Core/CThreadedCore.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CDlgCustomPresetImpl.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CFlatLook.h"
#include "gui/CHelpBrowser.h"
#include "gui/CPaneInputHold.h"
#include "gui/CPreviewScene.h"
#include "gui/CScreenPosition.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CSignaledGraphicsView.h"
#include "gui/CWgtPane3SlidersImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "gui/CWgtPaneGenericImpl.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/CBatchMode.h"
#include "presets/CPresetStore.h"
#include "presets/SettingsStore.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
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
const QString kSizeKey = QStringLiteral("size");
const QString kSplitKey = QStringLiteral("previewsSplitted");
const QString kSelectedPresetKey = QStringLiteral("selectedPreset");
const QString kPreviewGroup = QStringLiteral("PreviewWindows/");
const QString kOriginalGroup = QStringLiteral("PreviewWindows/Orig/");
const QString kProcessedGroup = QStringLiteral("PreviewWindows/Proc/");
const QPoint kDefaultWindowPos(0, 0);
const QPoint kDefaultDualPos(200, 200);
const QSize kDefaultDualSize(640, 240);
const QPoint kDefaultOriginalPos(200, 200);
const QPoint kDefaultProcessedPos(230, 230);
const QSize kDefaultSingleSize(320, 240);
// Between the processing window and previews placed beside it.
constexpr int kPreviewGap = 8;

// Wide enough for the progress to be read when it is all the window shows.
constexpr int kProgressOnlyWidth = 320;

const QString kAutomatic = QStringLiteral("Automatic");
const QString kUserPresetIcon = QStringLiteral(":/Mode_Advanced.png");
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

bool ask(const char* title, const char* text)
{
    return AskYesNo(tr_(title).toStdString(), tr_(text).toStdString());
}

QString key(const QString& group, const QString& name)
{
    return SettingsStore::GuiGroup() + group + name;
}

// A stored position only while a screen shows it: a modal window nobody can
// reach blocks the host.
QPoint readPoint(const QSettings& settings, const QString& name, const QPoint& fallback)
{
    return CScreenPosition::onScreen(settings.value(name), fallback);
}

QSize readSize(const QSettings& settings, const QString& name, const QSize& fallback)
{
    const QVariant stored = settings.value(name);
    if (stored.typeId() != QMetaType::QSize)
        return fallback;
    const QSize size = stored.toSize();
    return size.isValid() && !size.isEmpty() ? size : fallback;
}

void placeWindow(QWidget* window, const QSettings& settings, const QString& group, const QPoint& pos,
                     const QSize& size)
{
    window->resize(readSize(settings, key(group, kSizeKey), size));
    window->move(readPoint(settings, key(group, kPosKey), pos));
}

void storePlacement(QWidget* window, QSettings& settings, const QString& group)
{
    settings.setValue(key(group, kPosKey), window->pos());
    settings.setValue(key(group, kSizeKey), window->size());
}

CDlgSettingsImpl::PresetNameAsker& nameAsker()
{
    static CDlgSettingsImpl::PresetNameAsker asker;
    return asker;
}

bool askPresetName(QWidget* parent, const QString& proposed, QString& name)
{
    const CDlgSettingsImpl::PresetNameAsker asker = nameAsker();
    if (asker)
        return asker(parent, proposed, name);
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, tr_("Save Preset"),
                                                tr_("Enter a name for the preset to be saved as."),
                                                QLineEdit::Normal, proposed, &ok);
    if (ok)
        name = typed;
    return ok;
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

    btnGluePreviews->hide();
    btnStopProcessing->hide();
    for (QWidget* button : std::initializer_list<QWidget*>{
             btnZoomIn, btnZoomOut, btnRevertPreset, btnSavePreset, btnDeletePreset, btnSplitPreviews,
             btnGluePreviews, btnRefresh, btnStopProcessing, btnHelp, btnOK, btnCancel})
        CFlatLook::apply(button);
    lblZoomLevel->setText(QString::number(double(zoomLevels().at(mZoomIndex)), 'g', 6) + QLatin1Char('%'));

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
    if (mOriginalScene)
        mOriginalScene->clear();
    if (mProcessedScene)
        mProcessedScene->clear();
}

const QList<float>& CDlgSettingsImpl::zoomLevels()
{
    static const QList<float> levels = {1,   1.5f, 2,   3,   4,   5,   6.25f, 8.33f, 12.5f, 16.7f,
                                        25,  33.3f, 50, 66.7f, 100, 150, 200,  250,   300,   400,
                                        500, 600,  800, 1000, 1200, 1700, 2200, 3000, 4000,  5000};
    return levels;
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
    nameAsker() = std::move(asker);
}

QString CDlgSettingsImpl::helpPageOfMode(int mode)
{
    switch (mode) {
    case GUIMode_Adjustments:
        return QStringLiteral("adjustments.htm");
    case GUIMode_AddIllumination:
        return QStringLiteral("illumination.htm");
    case GUIMode_Advanced:
        return QStringLiteral("advancedenhancementoptions.htm");
    case GUIMode_FinalTouch:
        return QStringLiteral("finaltouch.htm");
    default:
        if (IsSingleFilterMode(mode) || mode == GUIMode_SmartLevels)
            return QStringLiteral("allfilterfunctions.htm");
        return kUnknownHelpPage;
    }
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
        }
        if (mMode == GUIMode_Custom || CPresetStore::instance().isFactoryMode(mMode))
            runOneClick();
        else if (batchOn)
            runBatch();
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

void CDlgSettingsImpl::runOneClick()
{
    CPresetStore& store = CPresetStore::instance();
    QString name;
    if (mMode == GUIMode_Custom) {
        if (!store.hasAnyPresets())
            throw CGenericEx("There are no custom preset to load.", kSrc, __LINE__);
        CDlgCustomPresetImpl chooser(this);
        // An empty chooser has told the user so; there is nothing to choose.
        if (!chooser.hasPresets() || chooser.exec() != QDialog::Accepted || chooser.chosenName().isEmpty())
            return;
        name = chooser.chosenName();
    } else {
        name = store.factoryPresetNameOfMode(mMode);
    }

    mRunInNonInteractiveMode = true;
    doChangeMode(GUIMode_Advanced);
    if (!selectPreset(name)) {
        if (!store.isFactoryPreset(name)) {
            Log(1, "The preset %s is not stored: nothing is processed.", qPrintable(name));
            return;
        }
        // The stored copy is missing (a store that cannot be written): the
        // factory values themselves.
        applyPreset(name);
    }
    setWindowTitle(tr_("Applying custom advanced filter:") + name);
    runOnceNonInteractively(true);
}

void CDlgSettingsImpl::runBatch()
{
    CBatchMode& batch = CBatchMode::instance();
    mRunInNonInteractiveMode = true;
    if (mMode == GUIMode_FinalTouch) {
        // The touch was confirmed on an Advanced result: make that result
        // again from the Advanced controls confirmed with it.
        doChangeMode(GUIMode_Advanced);
        batch.loadBatchPreset(mPane, GUIMode_Advanced);
        if (!runOnceNonInteractively(false) || mEnded)
            return;
        doChangeMode(GUIMode_FinalTouch);
    } else {
        doChangeMode(mMode);
    }
    batch.loadBatchPreset(mPane, mMode);
    runOnceNonInteractively(true);
}

bool CDlgSettingsImpl::runOnceNonInteractively(bool finalRun)
{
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
    exec();
}

void CDlgSettingsImpl::createPreviews()
{
    mDualPreview = new CDlgDualPreviewImpl(this);
    mDualPreview->setWindowTitle(tr_("Original and Processed Pictures (Preview)"));
    mOriginalPreview = new CDlgSinglePreviewImpl(this);
    mOriginalPreview->setWindowTitle(tr_("Original Picture (Preview)"));
    mProcessedPreview = new CDlgSinglePreviewImpl(this);
    mProcessedPreview->setWindowTitle(tr_("Processed Picture (Preview)"));

    mOriginalScene = new QGraphicsScene(this);
    mProcessedScene = new QGraphicsScene(this);
    mOriginalView = new CSignaledGraphicsView(mOriginalScene, mDualPreview);
    mProcessedView = new CSignaledGraphicsView(mProcessedScene, mDualPreview);
    mOriginalView->setObjectName(QStringLiteral("grphVwOriginal"));
    mProcessedView->setObjectName(QStringLiteral("grphVwProcessed"));
    mDualPreview->viewsLayout()->addWidget(mOriginalView);
    mDualPreview->viewsLayout()->addWidget(mProcessedView);
    // The processed picture is drawn from the output plane whenever it is
    // painted after a refresh; the original one is filled by changeMode.
    CPreviewScene::fill(*mProcessedScene, *mOutPlane, CPreviewScene::Rendering::OnPaint);

    connect(mOriginalView, &CSignaledGraphicsView::scrolledBy, this, &CDlgSettingsImpl::onMy_grphVwOriginal_scrolled);
    connect(mProcessedView, &CSignaledGraphicsView::scrolledBy, this,
            &CDlgSettingsImpl::onMy_grphVwProcessed_scrolled);
    connect(mOriginalView, &CSignaledGraphicsView::sizeChanged, this, &CDlgSettingsImpl::previewWindowSizeChanged);
    connect(mProcessedView, &CSignaledGraphicsView::sizeChanged, this, &CDlgSettingsImpl::previewWindowSizeChanged);

    mDualPreview->resize(kDefaultDualSize);
    mDualPreview->move(kDefaultDualPos);
    mOriginalPreview->resize(kDefaultSingleSize);
    mOriginalPreview->move(kDefaultOriginalPos);
    mProcessedPreview->resize(kDefaultSingleSize);
    mProcessedPreview->move(kDefaultProcessedPos);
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
        mSavedPresetName = lstBxPreset->currentText();
        mSavedAutoRefresh = chkBxAutoRefresh->checkState();
        mAdvancedShownSnapshot = CPaneSnapshot::take(mPane);
        mAdvancedResultSnapshot = mResultSnapshot;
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
    IWgtPane* pane = nullptr;
    if (newMode == GUIMode_FinalTouch)
        pane = new CWgtPaneFinalTouchImpl(this);
    else if (IsSingleFilterMode(newMode))
        pane = new CWgtPaneGenericImpl(this, newMode);
    else if (newMode == GUIMode_SmartLevels || newMode == GUIMode_Adjustments)
        pane = new CWgtPane3SlidersImpl(this, newMode);
    else
        pane = new CWgtPaneAdvancedImpl(this);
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
    if (mOriginalScene)
        CPreviewScene::fill(*mOriginalScene, *mInPlane, CPreviewScene::Rendering::Now);

    mCore = pane->createThreadedCore(mInPlane, mOutPlane, this);
    connect(mCore, &CThreadedCore::started, this, &CDlgSettingsImpl::onMy_thrdCore_started);
    connect(mCore, &CThreadedCore::finished, this, &CDlgSettingsImpl::onMy_thrdCore_finished);
    // From worker threads the percentages arrive queued, on this thread.
    connect(mCore, &CThreadedCore::percentDone, this, &CDlgSettingsImpl::onMy_thrdCore_percentDone);
    connect(mCore, &CThreadedCore::stepDone, this,
            &CDlgSettingsImpl::onMy_thrdCore_stepDone);
    Q_EMIT threadedCoreCreated(mCore);

    fillPresetList();

    if (!mRestoreScheduled) {
        mRestoreScheduled = true;
        QTimer::singleShot(0, this, &CDlgSettingsImpl::restoreWindowsStates);
    }
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    markChanged();

    if (leavingFinalTouch) {
        if (!selectPreset(mSavedPresetName) && mSavedPresetIndex >= 0 && mSavedPresetIndex < lstBxPreset->count())
            selectPreset(lstBxPreset->itemText(mSavedPresetIndex));
        // The values the user had, saved or not.
        mAdvancedShownSnapshot.applyTo(pane);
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

QIcon CDlgSettingsImpl::presetIcon(const QString& name) const
{
    static const QStringList icons = {
        QStringLiteral(":/Mode_Automatic.png"), QStringLiteral(":/Mode_AutomaticPro.png"),
        QStringLiteral(":/Mode_Macro.png"),     QStringLiteral(":/Mode_Macro.png"),
        QStringLiteral(":/Mode_Macro.png"),     QStringLiteral(":/Mode_Macro.png"),
        QStringLiteral(":/Mode_Portrait.png"),  QStringLiteral(":/Mode_PortraitPro.png"),
        QStringLiteral(":/Mode_Macro.png"),     QStringLiteral(":/Mode_MacroPro.png"),
        QStringLiteral(":/Mode_Landscape.png"), QStringLiteral(":/Mode_LandscapePro.png"),
    };
    const int mode = CPresetStore::factoryPresetNames().indexOf(name);
    return QIcon(mode >= 0 ? icons.at(mode) : kUserPresetIcon);
}

void CDlgSettingsImpl::fillPresetList()
{
    {
        const QSignalBlocker blocker(lstBxPreset);
        lstBxPreset->clear();
        for (const QString& name : CPresetStore::instance().presetNames(mMode, true))
            lstBxPreset->addItem(presetIcon(name), name);
        mPane->addExtraPresetEntries(lstBxPreset);
    }
    // The first entry is the current one: it sets the pane (the Final Touch
    // pane takes its starting values so).
    if (lstBxPreset->currentIndex() >= 0)
        applyPreset(lstBxPreset->currentText());
}

void CDlgSettingsImpl::applyPreset(const QString& name)
{
    if (!mPane || name.isEmpty())
        return;
    CPresetStore& store = CPresetStore::instance();
    if (store.isFactoryPreset(name))
        mPane->resetToFactory(name);
    store.loadPreset(mPane, mMode, name);
    markChanged();
}

bool CDlgSettingsImpl::selectPreset(const QString& name)
{
    const int index = lstBxPreset->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    selectWithoutLoading(name);
    applyPreset(name);
    return true;
}

void CDlgSettingsImpl::selectWithoutLoading(const QString& name)
{
    const int index = lstBxPreset->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QSignalBlocker blocker(lstBxPreset);
    lstBxPreset->setCurrentIndex(index);
}

void CDlgSettingsImpl::on_lstBxPreset_currentIndexChanged(int index)
{
    // clear() reports -1.
    if (index < 0)
        return;
    guarded("Loading a preset", [&] { applyPreset(lstBxPreset->itemText(index)); });
}

void CDlgSettingsImpl::on_btnRevertPreset_clicked()
{
    guarded("Reverting a preset", [&] {
        if (!mPane)
            return;
        const QString name = lstBxPreset->currentText();
        if (!ask("Warning", "By reverting the profile, you will\nloose the changes you have made. Proceed?"))
            return;
        CPresetStore& store = CPresetStore::instance();
        if (store.isFactoryPreset(name)) {
            mPane->resetToFactory(name);
            bool saved = false;
            bool isNew = false;
            store.savePreset(mPane, GUIMode_Advanced, name, saved, isNew, false);
            if (!saved)
                ShowDebugWarning("Debug Warning", "Success failed.");
        } else {
            store.loadPreset(mPane, mMode, name);
        }
        markChanged();
        startAutoRefresh();
    });
}

void CDlgSettingsImpl::on_btnSavePreset_clicked()
{
    guarded("Saving a preset", [&] {
        if (!mPane)
            return;
        QString name;
        if (!askPresetName(this, lstBxPreset->currentText(), name))
            return;
        bool saved = false;
        bool isNew = false;
        CPresetStore::instance().savePreset(mPane, mMode, name, saved, isNew, true);
        // Not saved (refused, or not overwritten): the list stays as it was,
        // so that it never names a preset the controls do not show.
        if (!saved)
            return;
        if (lstBxPreset->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            const QSignalBlocker blocker(lstBxPreset);
            lstBxPreset->addItem(QIcon(kUserPresetIcon), name);
        }
        // The controls show what was just saved: nothing to load.
        selectWithoutLoading(name);
    });
}

void CDlgSettingsImpl::on_btnDeletePreset_clicked()
{
    guarded("Deleting a preset", [&] {
        const QString name = lstBxPreset->currentText();
        CPresetStore& store = CPresetStore::instance();
        if (store.isFactoryPreset(name)) {
            showBox(EMsgIcon::Warning, "Warning",
                    "The current preset cannot be deleted, since it's one of the factory presets.");
            return;
        }
        if (!ask("Deleting Preset", "Are you sure you want to delete the selected preset?"))
            return;
        if (!store.deletePreset(mMode, name))
            return;
        // The entry that becomes current is loaded.
        lstBxPreset->removeItem(lstBxPreset->currentIndex());
    });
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
        mRunSnapshot = CPaneSnapshot::take(mPane);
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
        mResultSnapshot = mRunSnapshot;
        if (mProcessedScene)
            CPreviewScene::refresh(*mProcessedScene);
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
        if (mProcessedScene && mRun.showsSteps())
            CPreviewScene::refresh(*mProcessedScene, CPreviewScene::Quality::Draft);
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
    startAutoRefresh();
}

void CDlgSettingsImpl::onMy_slider_stateChanged(bool)
{
    markChanged();
    startAutoRefresh();
}

void CDlgSettingsImpl::onMy_colorPicker_colorChanged(const QColor&)
{
    markChanged();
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
    bool saved = batch.saveBatchPreset(mPane, mMode);
    if (mMode == GUIMode_FinalTouch && !mAdvancedResultSnapshot.isEmpty()) {
        // The touch was made on the result of these Advanced controls.
        CWgtPaneAdvancedImpl advanced(nullptr);
        mAdvancedResultSnapshot.applyTo(&advanced);
        saved = batch.saveBatchPreset(&advanced, GUIMode_Advanced) && saved;
    }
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

void CDlgSettingsImpl::applyZoom()
{
    const double scale = double(zoomLevels().at(mZoomIndex)) / 100.0 * mFitScale;
    if (mOriginalView)
        mOriginalView->setZoom(scale);
    if (mProcessedView)
        mProcessedView->setZoom(scale);
}

void CDlgSettingsImpl::on_btnZoomIn_clicked()
{
    if (mZoomIndex + 1 >= zoomLevels().size())
        return;
    ++mZoomIndex;
    lblZoomLevel->setText(QString::number(double(zoomLevels().at(mZoomIndex)), 'g', 6) + QLatin1Char('%'));
    applyZoom();
}

void CDlgSettingsImpl::on_btnZoomOut_clicked()
{
    if (mZoomIndex <= 0)
        return;
    --mZoomIndex;
    lblZoomLevel->setText(QString::number(double(zoomLevels().at(mZoomIndex)), 'g', 6) + QLatin1Char('%'));
    applyZoom();
}

void CDlgSettingsImpl::previewWindowSizeChanged(const QRect& geometry)
{
    if (!mProcessedView || !mProcessedScene)
        return;
    double scale = mFitScale;
    if (!mProcessedView->fitScale(geometry, mProcessedScene->sceneRect(), scale))
        return;
    mFitScale = scale;
    // At the zoom the label shows, so that it stays true.
    applyZoom();
}

void CDlgSettingsImpl::onMy_grphVwOriginal_scrolled(int x, int y)
{
    if (!mProcessedView)
        return;
    mProcessedView->horizontalScrollBar()->setValue(x);
    mProcessedView->verticalScrollBar()->setValue(y);
}

void CDlgSettingsImpl::onMy_grphVwProcessed_scrolled(int x, int y)
{
    if (!mOriginalView)
        return;
    mOriginalView->horizontalScrollBar()->setValue(x);
    mOriginalView->verticalScrollBar()->setValue(y);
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
    if (!mDualPreview)
        return;
    if (split) {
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
    mOriginalView->show();
    mProcessedView->show();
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
        const QSettings settings;
        move(readPoint(settings, key(kWindowGroup, kPosKey), kDefaultWindowPos));
        if (mDualPreview) {
            // Never placed before: beside this window rather than over its
            // controls, where the screen has room for that.
            const QRect frame = frameGeometry();
            const QPoint beside(frame.right() + 1 + kPreviewGap, frame.top());
            const QPoint below = beside + QPoint(0, kDefaultSingleSize.height() + 4 * kPreviewGap);
            const bool fits = CScreenPosition::isOnSomeScreen(beside) && CScreenPosition::isOnSomeScreen(below);
            placeWindow(mDualPreview, settings, kPreviewGroup, fits ? beside : kDefaultDualPos, kDefaultDualSize);
            placeWindow(mOriginalPreview, settings, kOriginalGroup, fits ? beside : kDefaultOriginalPos,
                        kDefaultSingleSize);
            placeWindow(mProcessedPreview, settings, kProcessedGroup, fits ? below : kDefaultProcessedPos,
                        kDefaultSingleSize);
            bool split = false;
            SettingsStore::ReadBool(settings.value(key(kWindowGroup, kSplitKey)), split);
            setSplitView(split);
        }
        // A run without interaction keeps exactly the preset it was given.
        if (!mRunInNonInteractiveMode && mMode == GUIMode_Advanced) {
            const QString stored = settings.value(key(kWindowGroup, kSelectedPresetKey), kAutomatic).toString();
            if (!selectPreset(stored))
                selectPreset(kAutomatic);
        }
    });
}

void CDlgSettingsImpl::onMy_this_finished(int)
{
    mEnded = true;
    stopTimer();
    cancelIf(mRun.end());
    QSettings settings;
    settings.setValue(key(kWindowGroup, kPosKey), pos());
    // The Advanced preset list: in Final Touch, the one Advanced showed.
    if (mMode == GUIMode_Advanced)
        settings.setValue(key(kWindowGroup, kSelectedPresetKey), lstBxPreset->currentText());
    else if (mMode == GUIMode_FinalTouch && !mSavedPresetName.isEmpty())
        settings.setValue(key(kWindowGroup, kSelectedPresetKey), mSavedPresetName);
    if (mDualPreview) {
        settings.setValue(key(kWindowGroup, kSplitKey), mSplitView);
        storePlacement(mDualPreview, settings, kPreviewGroup);
        storePlacement(mOriginalPreview, settings, kOriginalGroup);
        storePlacement(mProcessedPreview, settings, kProcessedGroup);
        mDualPreview->hide();
        mOriginalPreview->hide();
        mProcessedPreview->hide();
    }
}
