/*
 * Overrides both ways of closing with ones that leave the window open.
 */
#include "gui/CPreviewDialog.h"

#include <QCloseEvent>

CPreviewDialog::CPreviewDialog(QWidget* parent)
    : QDialog(parent, kWindowFlags)
{
}

void CPreviewDialog::reject()
{
}

void CPreviewDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
