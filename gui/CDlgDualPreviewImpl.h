#pragma once

#include "gui/CPreviewDialog.h"
#include "ui_CDlgDualPreview.h"

class QHBoxLayout;

// The original and the processed picture side by side in one window.
class CDlgDualPreviewImpl : public CPreviewDialog, public Ui::CDlgDualPreview
{
    Q_OBJECT

public:
    explicit CDlgDualPreviewImpl(QWidget* parent = nullptr);

    // The processing window puts its views here.
    QHBoxLayout* viewsLayout() const { return lytViews; }
};
