#pragma once

#include "ui_CDlgAbout.h"

#include <QDialog>

// The about dialog of the main window: who makes Semaro and which build
// this is.
class CDlgAboutImpl : public QDialog, public Ui::CDlgAbout
{
    Q_OBJECT

public:
    explicit CDlgAboutImpl(QWidget* parent = nullptr);
};
