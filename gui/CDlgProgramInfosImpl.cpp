/*
 * Sets up a fixed-size tool window and fills in its build text once, at construction.
 */
#include "gui/CDlgProgramInfosImpl.h"

#include "gui/CBuildInfo.h"

#include <QLayout>

CDlgProgramInfosImpl::CDlgProgramInfosImpl(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Escaped, so that an ampersand or angle bracket in the build text is not read as markup.
    label_3->setText(label_3->text().arg(CBuildInfo::buildText().toHtmlEscaped()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
