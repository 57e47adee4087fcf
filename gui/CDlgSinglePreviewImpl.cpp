/*
 * Builds one picture's preview window from its generated form at construction.
 */
#include "gui/CDlgSinglePreviewImpl.h"

CDlgSinglePreviewImpl::CDlgSinglePreviewImpl(QWidget* parent)
    : CPreviewDialog(parent)
{
    setupUi(this);
}
