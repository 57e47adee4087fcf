#pragma once

#include "ui_CDlgProgramInfos.h"

#include <QDialog>

// The program information the host's About command shows: the product, its
// maker, the credits and the build.
class CDlgProgramInfosImpl : public QDialog, public Ui::CDlgProgramInfos
{
    Q_OBJECT

public:
    explicit CDlgProgramInfosImpl(QWidget* parent = nullptr);
};
