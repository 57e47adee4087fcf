/*
 * Creates the form's widgets on top of the preview dialog base.
 */
#include "gui/CDlgDualPreviewImpl.h"

CDlgDualPreviewImpl::CDlgDualPreviewImpl(QWidget* parent)
    : CPreviewDialog(parent)
{
    setupUi(this);
}
