#pragma once

#include "ui_CDlgCustomPreset.h"

#include <QDialog>
#include <QString>

// The chooser of the Custom mode: one of the stored Advanced presets (the
// factory presets among them) to process the picture with at once.
class CDlgCustomPresetImpl : public QDialog, public Ui::CDlgCustomPreset
{
    Q_OBJECT

public:
    explicit CDlgCustomPresetImpl(QWidget* parent = nullptr);

    // Empty until OK confirmed an entry.
    QString chosenName() const { return mChosenName; }
    // False when the list is empty (the user has been told so).
    bool hasPresets() const;

public Q_SLOTS:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnHelp_clicked();
    // Every end stores the position.
    void done(int result) override;

private:
    QString mChosenName;
};
