/*
 * Shows the column of mode buttons, runs the chosen mode in a processing window and accepts once a
 * final run has succeeded. Control enters at runMainWindow(): with batch mode on and a last mode
 * that can be replayed it calls startMode() directly, otherwise it runs the dialog, whose buttons
 * and filter menu call startMode(). A cancelled or failed mode leaves the column open for another
 * choice, while a batch run passes its exception on to the caller. The batch switch lives in
 * mBatchEnabled, and the destructor writes it back to CBatchMode when mBatchToggled is set.
 */
#include "gui/CDlgMainImpl.h"

#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CBuildInfo.h"
#include "gui/CDisplayCheck.h"
#include "gui/CDlgAboutImpl.h"
#include "gui/CDlgProgramInfosImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CFlatLook.h"
#include "gui/CHelpBrowser.h"
#include "gui/CHostWindow.h"
#include "gui/CScreenPosition.h"
#include "gui/CUpdateNotice.h"
#include "params/CUserParamsPhotoshop.h"
#include "gui/CShiftKey.h"
#include "params/CModeCatalog.h"
#include "presets/CBatchMode.h"
#include "presets/SettingsStore.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSettings>
#include <QWindow>

#include <algorithm>

QPointer<CDlgMainImpl> gMainWindow;

const char CDlgMainImpl::kNeedsDisplayMessage[] = "Semaro needs a display to show its windows.";

namespace {

const char kSrc[] = "gui/CDlgMainImpl";
const char kContext[] = "CDlgMain";
const char kBoxTitle[] = "Norvane Semaro";
const char kStyleSheetVariable[] = "SEMARO_STYLESHEET";
const char kGradientStyleSheet[] = "color: white;background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
                                   "#333333, stop: 1.0 #AAAAAA)";
const char kLeftAligned[] = "text-align: left;";
const char kCentred[] = "text-align: center;";
const char kBatchStateProperty[] = "BatchModeState";
const char kBatchOnIcon[] = ":/Main UI/Batch01_On_24x24.png";
const char kBatchOffIcon[] = ":/Main UI/Batch01_Off_24x24.png";
const char kPosKey[] = "pos";
const char kExpandedKey[] = "expanded";
const QPoint kDefaultPos(200, 200);
const char kWelcomePage[] = "welcome.htm";

QString text(const char* source)
{
    return QCoreApplication::translate(kContext, source);
}

QString windowGroup()
{
    return SettingsStore::GuiGroup() + QStringLiteral("CDlgMainImpl/");
}

// What a failure says to the user: its own words without the warning
// marks, and the root cause when that is another failure.
std::string failureText(const CGenericEx& e)
{
    // Takes off one leading mark of three characters: "[w]Disk full" becomes "Disk full". A mark
    // further inside the message stays.
    auto unmarked = [](const std::string& message) {
        return message.rfind("[w]", 0) == 0 || message.rfind("[e]", 0) == 0 ? message.substr(3) : message;
    };
    std::string shown = unmarked(e.message());
    const CGenericEx* root = CGenericEx::rootCause();
    // Equal texts are shown once. "[e]Run failed" with the root cause "[w]No memory" gives "Run
    // failed" and, on a second line, "(No memory)".
    if (root && root->message() != e.message())
        shown += "\n(" + unmarked(root->message()) + ")";
    return shown;
}

// Custom asks for the preset to run, which a replay without interaction
// cannot; a one-click Custom run records Advanced, so only an edited
// settings file holds it.
bool replayAsksTheUser(int mode)
{
    return mode == GUIMode_Custom;
}

} // namespace

CDlgMainImpl::CDlgMainImpl(intptr_t hostWindow, CARGBPlane* inPlane, CARGBPlane* outPlane)
    : QDialog(nullptr)
    , mInPlane(inPlane)
    , mOutPlane(outPlane)
{
    setupUi(this);
    gMainWindow = this;
    // A column of fixed size: a title and a close button, no minimize or
    // maximize buttons, which would leave the title no room in the frame.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Nothing else of the host is blocked, so the window blocks the whole
    // program while it runs.
    setWindowModality(Qt::ApplicationModal);
    mHostWindow = CHostWindow::adopt(hostWindow, this);
    if (mHostWindow) {
        // Asking for the id creates the native window. Before that windowHandle() can be null, and
        // there would be nothing to give a transient parent.
        winId();
        windowHandle()->setTransientParent(mHostWindow);
    }

    // With 'g' the version 2.0 reads "Semaro 2", not "2.00" as in CBuildInfo::versionText().
    setWindowTitle(QStringLiteral("Semaro %1").arg(CBuildInfo::kVersion, 0, 'g'));
    restoreWindowState();
    CFlatLook::apply(btnCollapse);
    CFlatLook::apply(btnExpand);
    // Only the variable's presence counts: set to 0, it still turns the gradient on.
    if (qEnvironmentVariableIsSet(kStyleSheetVariable))
        setStyleSheet(QString::fromLatin1(kGradientStyleSheet));

    CBatchMode& batch = CBatchMode::instance();
    // The shift check goes first, so that mBatchEnabled takes the state as it stands afterwards.
    batch.checkShiftAtStart(CShiftKey::isHeld());
    mBatchEnabled = batch.isBatchModeEnabled();
    // Shown only when batch mode is off or has nothing to replay: either way
    // the button tells the stored state.
    drawBatchButton();

    const QString update =
        CUpdateNotice::labelText(QSettings().value(QString::fromLatin1(CUpdateNotice::kSettingsKey)));
    updateAvailableLabel->setText(update);
    // restoreWindowState() ran before the label had this text, so its visibility is settled again
    // here.
    updateAvailableLabel->setVisible(!update.isEmpty() && isExpanded());

    btnAutomatic->setFocus();
}

CDlgMainImpl::~CDlgMainImpl()
{
    // Set by a press of the batch button, or by runMainWindow() when it switches batch mode off
    // for the session. Otherwise the stored switch is left alone.
    if (mBatchToggled)
        CBatchMode::instance().setBatchModeEnabled(mBatchEnabled);
    // Undoes the constructor's link before the base destructors take the native window down.
    if (mHostWindow && windowHandle())
        windowHandle()->setTransientParent(nullptr);
    // Cleared here because the QPointer would do it only in the base destructors. The comparison
    // leaves the entry alone if another window has taken it over.
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

void CDlgMainImpl::restoreWindowState()
{
    QSettings settings;
    const QString group = windowGroup();
    bool expanded = true;
    SettingsStore::ReadBool(settings.value(group + kExpandedKey), expanded);
    if (expanded)
        expand();
    else
        collapse();
    // At the size it opens with, so that all of it lands on the screen.
    CScreenPosition::place(this, settings.value(group + kPosKey), QVariant(), kDefaultPos);
}

bool CDlgMainImpl::isExpanded() const
{
    // The collapse button doubles as the record of the state. isHidden() reflects an explicit
    // hide(), so it also answers before the window is shown, when isVisible() would be false.
    return !btnCollapse->isHidden();
}

void CDlgMainImpl::expand()
{
    // The two buttons are swapped first, because drawBatchButton(), reached through
    // refreshBatchButton(), writes its caption only when isExpanded() is true.
    btnExpand->hide();
    btnCollapse->show();
    btnAutomatic->setText(text("Automatic"));
    btnAutoContrast->setText(text("Auto Contrast"));
    btnAutoLevels->setText(text("Auto Levels"));
    btnAutoColor->setText(text("Auto Color"));
    btnAutoSaturation->setText(text("Auto Saturation"));
    btnAdjustments->setText(text("Adjustments"));
    btnAddIllumination->setText(text("Add Illumination"));
    btnAdvanced->setText(text("Advanced"));
    btnCustomPresets->setText(text("Custom"));
    btnIndivFilters->setText(text("All Filters"));
    btnHelp->setText(text("Help"));
    btnAbout->setText(text("About"));
    refreshBatchButton();
    updateAvailableLabel->setVisible(!updateAvailableLabel->text().isEmpty());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setStyleSheet(QString::fromLatin1(kLeftAligned));
    // Measured last, since the size hints depend on the captions and style sheets set above.
    fitExpandedWidth();
}

int CDlgMainImpl::expandedWidth() const
{
    // A caption wider than the column (fonts differ between desktops) widens
    // every button alike rather than being cut off.
    int width = kExpandedWidth;
    // sizeHint() follows the button's content, so a fixed width left by collapse() does not hold
    // the result down.
    for (const QPushButton* button : findChildren<QPushButton*>())
        width = std::max(width, button->sizeHint().width());
    const QFontMetrics metrics(btnToggleBatchMode->font());
    const int longerBatchCaption = std::max(metrics.horizontalAdvance(text("Batch Mode is on")),
                                            metrics.horizontalAdvance(text("Batch Mode is off")));
    const int batchHint = btnToggleBatchMode->sizeHint().width();
    // The hint less the present caption leaves the icon and padding, to which the longer caption
    // is added, so toggling does not need a wider column. A hint of 150 with a caption of 100 and
    // a longer one of 110 asks for 160.
    width = std::max(width, batchHint - metrics.horizontalAdvance(btnToggleBatchMode->text()) + longerBatchCaption);
    // Wide enough for the whole title in the frame (in bold, as title bars
    // draw it).
    QFont titleFont = font();
    titleFont.setBold(true);
    const QMargins margins = layout()->contentsMargins();
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarRoom;
    // The buttons sit inside the layout's margins, so these come off the title's width: 180 with
    // margins of 9 on each side asks for buttons of 162.
    width = std::max(width, titleWidth - margins.left() - margins.right());
    return width;
}

void CDlgMainImpl::fitExpandedWidth()
{
    const int width = expandedWidth();
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setFixedWidth(width);
}

void CDlgMainImpl::collapse()
{
    btnCollapse->hide();
    btnExpand->show();
    // The captions are not saved, because expand() writes them anew. A button added with a caption
    // needs a line there too, or it stays blank after a collapse.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setText(QString());
    // The link would hold the column at its own width.
    updateAvailableLabel->hide();
    // The layout holds the window at its size hint, so narrowing the buttons below narrows the
    // window with them.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setFixedWidth(kCollapsedWidth);
        button->setStyleSheet(QString::fromLatin1(kCentred));
    }
}

void CDlgMainImpl::on_btnCollapse_clicked()
{
    collapse();
}

void CDlgMainImpl::on_btnExpand_clicked()
{
    expand();
}

void CDlgMainImpl::on_btnAutomatic_clicked()
{
    startMode(GUIMode_Automatic);
}

void CDlgMainImpl::on_btnAutoLevels_clicked()
{
    startMode(GUIMode_AutoLevels);
}

void CDlgMainImpl::on_btnAutoContrast_clicked()
{
    startMode(GUIMode_AutoContrast);
}

void CDlgMainImpl::on_btnAutoColor_clicked()
{
    startMode(GUIMode_AutoColor);
}

void CDlgMainImpl::on_btnAutoSaturation_clicked()
{
    startMode(GUIMode_AutoSaturation);
}

void CDlgMainImpl::on_btnAdjustments_clicked()
{
    startMode(GUIMode_Adjustments);
}

void CDlgMainImpl::on_btnAddIllumination_clicked()
{
    startMode(GUIMode_AddIllumination);
}

void CDlgMainImpl::on_btnAdvanced_clicked()
{
    startMode(GUIMode_Advanced);
}

void CDlgMainImpl::on_btnCustomPresets_clicked()
{
    startMode(GUIMode_Custom);
}

QMenu* CDlgMainImpl::createIndivFilterMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    int group = 0;
    for (const CModeCatalog::Mode* mode : CModeCatalog::MenuEntries()) {
        // Group 0 marks the start, so no separator comes before the first entry. Groups 1, 1, 2
        // give one between the second and third entries. Modes of one group must be adjacent in
        // the catalogue, or the group appears in pieces.
        if (group != 0 && mode->menuGroup != group)
            menu->addSeparator();
        group = mode->menuGroup;
        // "B&W Spots Removal" must not turn into a mnemonic.
        const QString name = QString::fromStdString(mode->name).replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = menu->addAction(QIcon(QString::fromStdString(mode->icon)), name);
        // The number travels with the action, and indivFilterActionClicked() turns it back into
        // the mode.
        action->setData(mode->number);
        connect(action, &QAction::triggered, this, &CDlgMainImpl::indivFilterActionClicked);
    }
    // The menu ends with a separator.
    menu->addSeparator();
    return menu;
}

void CDlgMainImpl::on_btnIndivFilters_clicked()
{
    QMenu* menu = createIndivFilterMenu(this);
    // At the mouse when the button was clicked; beside the button when it
    // was pressed from the keyboard.
    const QPoint cursor = QCursor::pos();
    const bool byMouse = btnIndivFilters->rect().contains(btnIndivFilters->mapFromGlobal(cursor));
    menu->exec(byMouse ? cursor : btnIndivFilters->mapToGlobal(QPoint(btnIndivFilters->width(), 0)));
    // Each click builds a new menu, which would otherwise remain a child of the window until the
    // window goes.
    menu->deleteLater();
}

void CDlgMainImpl::indivFilterActionClicked()
{
    // sender() names the action only during a signal. Called directly, the slot finds null and
    // starts nothing.
    if (const auto* action = qobject_cast<QAction*>(sender()))
        startMode(static_cast<EGUIMode>(action->data().toInt()));
}

void CDlgMainImpl::on_btnToggleBatchMode_clicked()
{
    mBatchToggled = true;
    // Inverts the state last drawn on the button. A property that was not set counts as off, so
    // the press turns batch mode on. CBatchMode learns of it when the window is destroyed.
    mBatchEnabled = !(btnToggleBatchMode->property(kBatchStateProperty) == QVariant(true));
    refreshBatchButton();
}

void CDlgMainImpl::drawBatchButton()
{
    if (isExpanded())
        btnToggleBatchMode->setText(mBatchEnabled ? text("Batch Mode is on") : text("Batch Mode is off"));
    btnToggleBatchMode->setProperty(kBatchStateProperty, mBatchEnabled);
    btnToggleBatchMode->setIcon(QIcon(QString::fromLatin1(mBatchEnabled ? kBatchOnIcon : kBatchOffIcon)));
}

void CDlgMainImpl::refreshBatchButton()
{
    // Both the toggle and expand() come through here, so either can bring up the message while the
    // switch is on. drawBatchButton() alone updates the button without it.
    if (mBatchEnabled) {
        SMessageBox box;
        box.title = "Batch Mode Enabled";
        box.text = "Batch mode is now enabled! Next time when you start Semaro, Semaro will process the image with "
                   "the last operation you performed with Semaro.\n\nTo disable batch mode, hold <b>SHIFT</b> "
                   "pressed when selecting Semaro from Plug-ins menu.";
        box.icon = EMsgIcon::Information;
        box.richText = true;
        ShowMessageBox(box);
    }
    drawBatchButton();
}

void CDlgMainImpl::on_btnHelp_clicked()
{
    openHelpPage(QString::fromLatin1(kWelcomePage));
}

void CDlgMainImpl::on_btnAbout_clicked()
{
    setEnabled(false);
    doAbout(this);
    setEnabled(true);
}

void CDlgMainImpl::doAbout(QDialog* parent)
{
    auto* dialog = new CDlgAboutImpl(parent);
    dialog->exec();
    dialog->deleteLater();
}

void CDlgMainImpl::doProgramInfos(QDialog* parent)
{
    auto* dialog = new CDlgProgramInfosImpl(parent);
    dialog->exec();
    dialog->deleteLater();
}

void CDlgMainImpl::openHelpPage(const QString& page)
{
    CHelpBrowser::openHelpPage(page, this);
}

void CDlgMainImpl::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    const QString group = windowGroup();
    // Stored before the base handler, which rejects the dialog and so hides it.
    settings.setValue(group + kPosKey, pos());
    settings.setValue(group + kExpandedKey, isExpanded());
    QDialog::closeEvent(event);
}

void CDlgMainImpl::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own Escape rejects without passing through closeEvent.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CDlgMainImpl::canShowWindows() const
{
    return CDisplayCheck::canShowWindows();
}

bool CDlgMainImpl::runProcessingWindow(EGUIMode mode)
{
    // On the stack, so the processing window is destroyed before startMode() goes on, whether with
    // a result or with an exception.
    CDlgSettingsImpl settings(mode, mInPlane, mOutPlane, this);
    settings.runDialog();
    // A final run that failed or was stopped leaves the window unaccepted.
    return settings.finalRun() && settings.result() == QDialog::Accepted;
}

void CDlgMainImpl::reportFailure(const std::string& message)
{
    Log(1, "The processing window failed: %s", message.c_str());
    SMessageBox box;
    box.title = kBoxTitle;
    box.text = message;
    box.icon = EMsgIcon::Warning;
    ShowMessageBox(box);
}

void CDlgMainImpl::startMode(EGUIMode mode)
{
    // The column takes no input while a mode runs. Each way out has to enable it again, which is
    // why both handlers do so before they throw or return.
    setEnabled(false);
    bool confirmed = false;
    try {
        confirmed = runProcessingWindow(mode);
    } catch (const CGenericEx& e) {
        setEnabled(true);
        // A batch run has no open column to return to, so the exception passes through
        // runMainWindow() to its caller instead of being shown here.
        if (mBatchRun)
            throw;
        reportFailure(failureText(e));
        CGenericEx::dumpExceptionStack(true);
        return;
    } catch (...) {
        setEnabled(true);
        if (mBatchRun)
            throw;
        // Whatever arrives here is not a CGenericEx and offers no message of a known form, so a
        // fixed sentence is shown.
        reportFailure("The processing window failed for an unknown reason.");
        CGenericEx::dumpExceptionStack(true);
        return;
    }
    setEnabled(true);
    if (confirmed) {
        // Ends the exec() of runMainWindow(). In a batch run, which has no exec(), it sets the
        // result that is read after startMode().
        accept();
        return;
    }
    // Not confirmed: the user chooses again.
    Log(4, "User cancel.");
}

bool CDlgMainImpl::runMainWindow()
{
    CBatchMode& batch = CBatchMode::instance();
    if (batch.isBatchModeEnabled()) {
        // Both conditions must hold for a replay. Otherwise the code below falls back to the main
        // window, although batch mode is on.
        if (batch.hasUsableLastMode() && !replayAsksTheUser(batch.lastBatchMode())) {
            // Cleared however the run ends.
            struct SBatchRun
            {
                bool& running;
                ~SBatchRun() { running = false; }
            } batchRun{mBatchRun};
            mBatchRun = true;
            startMode(GUIMode_Batch);
            // A replay that was not confirmed returns false. The main window does not open in its
            // place.
            return result() == QDialog::Accepted;
        }
        Log(3, "Batch mode is on, but the last mode (%d) cannot be replayed: the main window is shown.",
            batch.lastBatchMode());
        // The modes chosen here run as with batch mode off; the switch the
        // button shows is stored again when the window goes.
        batch.setBatchModeEnabled(false);
        // mBatchEnabled is not touched here: if it was true at the start and the button is not
        // pressed, the destructor writes true again.
        mBatchToggled = true;
    }
    // Checked only on the way to the main window, since a replay has returned above. Without this,
    // exec() would wait for a user who cannot see the window.
    if (!canShowWindows())
        throw CGenericEx((std::string("[w]") + kNeedsDisplayMessage).c_str(), kSrc, __LINE__);
    return exec() == QDialog::Accepted;
}
