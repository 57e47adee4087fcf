#pragma once

#include "presets/CPresetRecord.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class IWgtPane;
class QComboBox;
class QWidget;

// The processing window's presets bar: the list of the mode's presets and
// what Revert, Save and Delete do with it. The list's entries carry the
// preset names; the current one is marked ("Portrait *") while the controls
// differ from what it set. Choosing another preset with unsaved changes asks
// first; the last entry rewrites the factory presets.
class CPresetsBar : public QObject
{
    Q_OBJECT

public:
    CPresetsBar(QWidget* window, QComboBox* list);

    // Fills the list for the pane's mode and applies its first entry.
    void setPane(IWgtPane* pane, int mode);
    QString currentName() const;
    // Selects the entry and applies it, whether or not it was current;
    // false when the list has no such entry.
    bool select(const QString& name);
    void selectWithoutLoading(const QString& name);
    // A factory name first resets the pane to the factory values, then the
    // stored preset is applied.
    void apply(const QString& name);
    // The controls differ from what the current preset set.
    bool hasUnsavedChanges() const;
    // The user has chosen an entry since the list was filled.
    bool userHasChosen() const { return mUserChose; }

    // The user chose the entry.
    void choose(int index);
    void revert();
    void save();
    void remove();
    // Any control changed: the mark follows.
    void controlsChanged();

    // Asks for the name to save a preset under; true when confirmed. The
    // default is the toolkit's text input dialog; tests answer it.
    using NameAsker = std::function<bool(QWidget* parent, const QString& proposed, QString& name)>;
    // An empty asker restores the default.
    static void setNameAsker(NameAsker asker);

    // The list's entry that restores the factory presets.
    static QString restoreEntryText();
    // A name that is neither a factory preset nor stored, after the one given.
    static QString freeNameAfter(const QString& name, int mode);

Q_SIGNALS:
    // The controls were set from a preset: the previews are stale.
    void applied();
    // As applied, and a refresh is due (Revert).
    void reverted();

private:
    int indexOf(const QString& name) const;
    QString nameAt(int index) const;
    bool isRestoreEntry(int index) const;
    void restoreFactoryPresets();
    void remember();
    void showMark();

    QWidget* mWindow;
    QComboBox* mList;
    QPointer<IWgtPane> mPane;
    int mMode = 0;
    // What the current preset set the controls to.
    CPresetRecord mShown;
    int mShownIndex = -1;
    bool mUserChose = false;
};
