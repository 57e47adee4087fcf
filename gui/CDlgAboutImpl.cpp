/*
 * Fills the form's contributors text with the escaped build string and fixes the window to its
 * layout's size.
 */
#include "gui/CDlgAboutImpl.h"

#include "gui/CBuildInfo.h"

#include <QLayout>

CDlgAboutImpl::CDlgAboutImpl(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    lblContributors->setText(lblContributors->text().arg(CBuildInfo::buildText().toHtmlEscaped()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
