/*
 * Links a combo box of presets with a pane of controls and the shared preset store. Applying or
 * selecting an entry ends in remember(), which records the pane's state and the entry's index;
 * comparing the pane with that record later decides the mark and whether choosing another entry
 * asks first. setPane() has to come first, since it supplies the pane and the mode the other
 * operations work with. Selection and row changes made here block the list's signals, so that
 * listeners do not take them for a choice of the user.
 */
#include "gui/CPresetsBar.h"

#include "Utility/MessageBox.h"
#include "gui/IWgtPane.h"
#include "params/CModeCatalog.h"
#include "presets/CPresetStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QInputDialog>
#include <QSignalBlocker>

namespace {

const char kContext[] = "CDlgSettings";
const QString kUserPresetIcon = QStringLiteral(":/Mode_Advanced.png");
const QString kMark = QStringLiteral(" *");
// The data of the entry that restores the factory presets.
constexpr int kRestoreRole = Qt::UserRole + 1;

QString tr_(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// One asker shared by all bars. It is returned by reference so that setNameAsker() can replace it;
// while it is empty, askName() falls back to the dialog.
CPresetsBar::NameAsker& nameAsker()
{
    static CPresetsBar::NameAsker asker;
    return asker;
}

bool askName(QWidget* parent, const QString& proposed, QString& name)
{
    if (const CPresetsBar::NameAsker asker = nameAsker())
        return asker(parent, proposed, name);
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, tr_("Save Preset"),
                                                tr_("Enter a name for the preset to be saved as."),
                                                QLineEdit::Normal, proposed, &ok);
    if (ok)
        name = typed;
    return ok;
}

void warn(const QString& text)
{
    SMessageBox box;
    box.title = tr_("Warning").toStdString();
    box.text = text.toStdString();
    box.icon = EMsgIcon::Warning;
    box.buttons = MsgButtonOk;
    ShowMessageBox(box);
}

// A name the catalog does not know as a factory preset gets the icon of the user presets.
QIcon iconOf(const QString& name)
{
    const CModeCatalog::Mode* factory = CModeCatalog::ByFactoryPreset(name.toStdString());
    return QIcon(factory ? QString::fromStdString(factory->presetIcon) : kUserPresetIcon);
}

} // namespace

CPresetsBar::CPresetsBar(QWidget* window, QComboBox* list)
    : QObject(window)
    , mWindow(window)
    , mList(list)
{
}

void CPresetsBar::setNameAsker(NameAsker asker)
{
    nameAsker() = std::move(asker);
}

QString CPresetsBar::restoreEntryText()
{
    return tr_("Restore factory presets");
}

// Counts up from 2 until neither the factory presets nor the mode's stored presets have the name:
// "Portrait" gives "Portrait 2", or "Portrait 3" when "Portrait 2" is stored.
QString CPresetsBar::freeNameAfter(const QString& name, int mode)
{
    const CPresetStore& store = CPresetStore::instance();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(name.trimmed()).arg(n);
        if (!store.isFactoryPreset(candidate) && !store.presetExists(mode, candidate))
            return candidate;
    }
}

// Compares the plain names, not the visible texts, so a marked entry is still found.
int CPresetsBar::indexOf(const QString& name) const
{
    for (int i = 0; i < mList->count(); ++i)
        if (!isRestoreEntry(i) && nameAt(i) == name)
            return i;
    return -1;
}

// The entry's data holds the name without the mark. Entries without data give their visible text,
// which is reliable because showMark() leaves such entries alone.
QString CPresetsBar::nameAt(int index) const
{
    const QVariant name = mList->itemData(index);
    return name.isValid() ? name.toString() : mList->itemText(index);
}

bool CPresetsBar::isRestoreEntry(int index) const
{
    return mList->itemData(index, kRestoreRole).toBool();
}

QString CPresetsBar::currentName() const
{
    const int index = mList->currentIndex();
    return index < 0 ? QString() : nameAt(index);
}

void CPresetsBar::setPane(IWgtPane* pane, int mode)
{
    mPane = pane;
    mMode = mode;
    mShown = CPresetRecord();
    // With no shown entry hasUnsavedChanges() is false, so nothing of the previous pane is
    // compared with the new one.
    mShownIndex = -1;
    mUserChose = false;
    {
        // Clearing the list and adding the first entry both change the current index, which would
        // be reported while the list is still incomplete.
        const QSignalBlocker blocker(mList);
        mList->clear();
        for (const QString& name : CPresetStore::instance().presetNames(mode, true))
            mList->addItem(iconOf(name), name, name);
        pane->addExtraPresetEntries(mList);
        if (pane->usesPresets()) {
            mList->insertSeparator(mList->count());
            mList->addItem(restoreEntryText());
            mList->setItemData(mList->count() - 1, true, kRestoreRole);
        }
    }
    // The first entry is the current one: it sets the pane (the Final Touch
    // pane takes its starting values so).
    if (mList->currentIndex() >= 0 && !isRestoreEntry(mList->currentIndex()))
        apply(currentName());
}

void CPresetsBar::apply(const QString& name)
{
    if (!mPane || name.isEmpty())
        return;
    CPresetStore& store = CPresetStore::instance();
    if (store.isFactoryPreset(name))
        mPane->resetToFactory(name);
    // Without a stored record a factory preset keeps the values of the reset, and a user preset
    // leaves the controls as they were; either way the result becomes the new reference.
    if (const std::optional<CPresetRecord> stored = store.load(mMode, name))
        mPane->applyTo(*stored);
    remember();
    Q_EMIT applied();
}

bool CPresetsBar::select(const QString& name)
{
    // Tested first, because selecting an unknown name would set the index to -1 and leave the list
    // without a current entry.
    if (indexOf(name) < 0)
        return false;
    selectWithoutLoading(name);
    apply(name);
    return true;
}

// Makes the controls as they stand the reference for this entry. Right only when they already show
// the preset, as after a save, or when apply() follows.
void CPresetsBar::selectWithoutLoading(const QString& name)
{
    const QSignalBlocker blocker(mList);
    mList->setCurrentIndex(indexOf(name));
    remember();
}

void CPresetsBar::remember()
{
    showMark();   // the mark of the entry left behind goes first
    mShownIndex = mList->currentIndex();
    mShown = mPane ? mPane->take() : CPresetRecord();
    // The record was just taken from the pane, so nothing differs and this pass leaves no entry
    // marked.
    showMark();
}

// Compares afresh on each call instead of keeping a changed flag: a control moved away and back
// again counts as unchanged.
bool CPresetsBar::hasUnsavedChanges() const
{
    return mPane && mShownIndex >= 0 && mPane->take() != mShown;
}

void CPresetsBar::showMark()
{
    for (int i = 0; i < mList->count(); ++i) {
        if (isRestoreEntry(i) || !mList->itemData(i).isValid())
            continue;
        // The pane is read for the shown entry only, since the index is tested first.
        const QString text = nameAt(i) + (i == mShownIndex && hasUnsavedChanges() ? kMark : QString());
        if (mList->itemText(i) != text)
            mList->setItemText(i, text);
    }
}

void CPresetsBar::controlsChanged()
{
    showMark();
}

void CPresetsBar::choose(int index)
{
    // clear() reports -1.
    if (index < 0 || !mPane)
        return;
    if (isRestoreEntry(index)) {
        restoreFactoryPresets();
        return;
    }
    mUserChose = true;
    // Choosing the current entry again asks nothing and loads it anew, which drops the changes.
    if (index != mShownIndex && hasUnsavedChanges()) {
        const QString question = tr_("The controls differ from the preset \"%1\".\nBy choosing another preset, you "
                                     "will lose the changes you have made. Proceed?")
                                     .arg(nameAt(mShownIndex));
        if (!AskYesNo(tr_("Warning").toStdString(), question.toStdString())) {
            // The list has already moved to the new entry, so a refusal has to move it back,
            // silently, or the old entry would count as chosen again.
            const QSignalBlocker blocker(mList);
            mList->setCurrentIndex(mShownIndex);
            return;
        }
    }
    apply(nameAt(index));
}

void CPresetsBar::restoreFactoryPresets()
{
    // The restore entry is an action, not a preset. The list returns to the shown entry before the
    // question, so it is right whatever the answer and whether or not the restoring succeeds.
    const int back = mShownIndex;
    {
        const QSignalBlocker blocker(mList);
        mList->setCurrentIndex(back);
    }
    if (!AskYesNo(tr_("Restore Factory Presets").toStdString(),
                  tr_("This writes the twelve factory presets again with their factory values; what was saved over "
                      "them is lost. Proceed?")
                      .toStdString()))
        return;
    if (!CPresetStore::instance().restoreFactoryPresets())
        return;
    // The current factory preset shows its values again; unsaved changes to
    // a user preset stay.
    if (back >= 0 && CPresetStore::instance().isFactoryPreset(nameAt(back)))
        apply(nameAt(back));
}

void CPresetsBar::revert()
{
    if (!mPane)
        return;
    const QString name = currentName();
    if (!AskYesNo(tr_("Warning").toStdString(),
                  tr_("By reverting the profile, you will\nlose the changes you have made. Proceed?").toStdString()))
        return;
    CPresetStore& store = CPresetStore::instance();
    if (store.isFactoryPreset(name)) {
        mPane->resetToFactory(name);
        // The record is taken after the reset, so what gets stored is the factory values and not
        // the changes being dropped.
        if (!store.save(GUIMode_Advanced, name, mPane->take()))
            ShowDebugWarning("Debug Warning", "Saving the factory values failed.");
    } else if (const std::optional<CPresetRecord> stored = store.load(mMode, name)) {
        mPane->applyTo(*stored);
    }
    remember();
    Q_EMIT reverted();
}

void CPresetsBar::save()
{
    if (!mPane)
        return;
    CPresetStore& store = CPresetStore::instance();
    QString proposed = currentName();
    QString name;
    // Asks again until the name is not a factory one or the user cancels; each refusal proposes a
    // free name for the next round.
    for (;;) {
        if (!askName(mWindow, proposed, name))
            return;
        // Trimmed, so that spaces around a factory name do not get it past this test.
        if (!store.isFactoryPreset(name.trimmed()))
            break;
        // The one-click buttons run the factory presets: saving over one
        // would change a button for good.
        proposed = freeNameAfter(name, mMode);
        warn(tr_("\"%1\" is one of the factory presets, which the one-click modes run: it cannot be saved over.\n"
                 "Choose another name, for example \"%2\".")
                 .arg(name.trimmed(), proposed));
    }
    bool saved = false;
    bool isNew = false;
    store.savePreset(mMode, name, mPane->take(), saved, isNew, true);
    // Not saved (refused, or not overwritten): the list stays as it was,
    // so that it never names a preset the controls do not show.
    if (!saved)
        return;
    // A name already in the list was overwritten and keeps its row; only a new one is inserted.
    if (indexOf(name) < 0) {
        const QSignalBlocker blocker(mList);
        int at = mList->count();
        // Steps back over the restore entry and the separator, which stay last. With two presets,
        // the separator and the restore entry, at goes from 4 to 2, just after the second preset.
        while (at > 0 && (isRestoreEntry(at - 1) || mList->itemText(at - 1).isEmpty()))
            --at;
        mList->insertItem(at, QIcon(kUserPresetIcon), name, name);
    }
    // The controls show what was just saved: nothing to load.
    selectWithoutLoading(name);
}

void CPresetsBar::remove()
{
    const QString name = currentName();
    CPresetStore& store = CPresetStore::instance();
    if (store.isFactoryPreset(name)) {
        warn(tr_("The current preset cannot be deleted, since it is one of the factory presets."));
        return;
    }
    if (!AskYesNo(tr_("Deleting Preset").toStdString(),
                  tr_("Are you sure you want to delete the selected preset?").toStdString()))
        return;
    // When the store does not delete the preset, its entry stays in the list as well.
    if (!store.deletePreset(mMode, name))
        return;
    // The entry that becomes current is loaded, without asking about the
    // changes made to the preset that is gone.
    mShownIndex = -1;
    // Read before the removal, after which the list picks another current entry by itself.
    const int index = mList->currentIndex();
    {
        const QSignalBlocker blocker(mList);
        mList->removeItem(index);
    }
    // Never the separator or the restore entry: the first preset then.
    int next = mList->currentIndex();
    if (next >= 0 && (isRestoreEntry(next) || nameAt(next).isEmpty())) {
        // Row 0 is no preset once the last one is deleted; then nothing is selected and the
        // controls stay as they are.
        next = mList->count() > 0 && !isRestoreEntry(0) && !nameAt(0).isEmpty() ? 0 : -1;
        const QSignalBlocker blocker(mList);
        mList->setCurrentIndex(next);
    }
    if (next >= 0)
        apply(nameAt(next));
}
