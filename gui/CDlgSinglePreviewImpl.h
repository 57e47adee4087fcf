#pragma once

#include "gui/CPreviewDialog.h"
#include "ui_CDlgSinglePreview.h"

class QHBoxLayout;

// One of the two pictures, when the previews are split onto two windows.
class CDlgSinglePreviewImpl : public CPreviewDialog, public Ui::CDlgSinglePreview
{
    Q_OBJECT

public:
    explicit CDlgSinglePreviewImpl(QWidget* parent = nullptr);

    // The processing window puts its views here.
    QHBoxLayout* viewsLayout() const { return lytViews; }
};
