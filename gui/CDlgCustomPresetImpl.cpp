/*
 * Lists the stored preset names and keeps the one the user confirms. The constructor does all the
 * preparation, so the notice about an empty list appears before the dialog itself runs. OK and
 * Cancel end through accept() or reject(), and both reach done(), which stores the position under
 * the key the constructor reads.
 */
#include "gui/CDlgCustomPresetImpl.h"

#include "Utility/MessageBox.h"
#include "gui/CHelpBrowser.h"
#include "gui/CScreenPosition.h"
#include "params/EGUIMode.h"
#include "presets/CPresetStore.h"
#include "presets/SettingsStore.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLayout>
#include <QSettings>

namespace {

const char kContext[] = "CDlgCustomPreset";
const QString kPosKey = QStringLiteral("CDlgCustomPresetImpl/pos");
const QPoint kDefaultPos(200, 200);
const QString kPresetIcon = QStringLiteral(":/Mode_Advanced.png");
const QString kHelpPage = QStringLiteral("presetandcustomfilters.htm");

} // namespace

CDlgCustomPresetImpl::CDlgCustomPresetImpl(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const QIcon icon(kPresetIcon);
    for (const QString& name : CPresetStore::instance().presetNames(GUIMode_Advanced, true))
        lstBxPreset->addItem(icon, name);
    // With its list filled, at the size it opens with.
    layout()->activate();
    CScreenPosition::place(this, QSettings().value(SettingsStore::GuiGroup() + kPosKey), QVariant(), kDefaultPos);

    if (!hasPresets()) {
        SMessageBox box;
        box.title = QCoreApplication::translate(kContext, "Information").toStdString();
        box.text = QCoreApplication::translate(kContext, "You don't have any profiles yet. You can create and save "
                                                         "profiles in the Advanced mode window.")
                       .toStdString();
        box.icon = EMsgIcon::Warning;
        box.buttons = MsgButtonOk;
        ShowMessageBox(box);
    }
}

bool CDlgCustomPresetImpl::hasPresets() const
{
    return lstBxPreset->count() > 0;
}

void CDlgCustomPresetImpl::on_btnOK_clicked()
{
    // With an empty list the index is -1: OK then ends like Cancel, and the chosen name stays
    // empty.
    if (lstBxPreset->currentIndex() < 0) {
        reject();
        return;
    }
    // Set before accept() ends the dialog, so that the name is there once the result is.
    mChosenName = lstBxPreset->currentText();
    accept();
}

void CDlgCustomPresetImpl::on_btnCancel_clicked()
{
    reject();
}

void CDlgCustomPresetImpl::on_btnHelp_clicked()
{
    CHelpBrowser::openHelpPage(kHelpPage, this);
}

void CDlgCustomPresetImpl::done(int result)
{
    // Taken before QDialog::done() hides the window.
    QSettings().setValue(SettingsStore::GuiGroup() + kPosKey, CScreenPosition::framePosition(this));
    QDialog::done(result);
}
