// Tool tips as a user meets them: a switched-off slider's, which says what
// it does, its range and how to switch it on, and a button's of the
// collapsed main window, which names its mode.
#include "CScreenshot.h"
#include "Scenes.h"

#include "Utility/CARGBPlane.h"
#include "gui/CColorSchemes.h"
#include "gui/CDlgMainImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CDisplayConversions.h"

#include <QApplication>
#include <QSettings>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The tip shown now, a window of its own.
QWidget* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    return nullptr;
}

void showTip(QWidget* over, const QString& text)
{
    QToolTip::showText(over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2)), text, over);
    CScreenshot::settle();
}

} // namespace

void sceneToolTips(const CScreenshot& shot)
{
    {
        QWidget panel;
        panel.setWindowFlags(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&panel);
        auto* block = new CSemaroSliderBlockImpl(&panel);
        const SDisplayConversion& c = CDisplayConversions::get(EDisplayConversion::Tenth);
        block->setText(QStringLiteral("Digital Flash"));
        block->setConversions(c.toDisplay, c.fromDisplay);
        block->setMinMax(c.rangeStart, c.rangeEnd);
        block->setColorStops(CColorSchemes::scheme(8));
        block->setValue(700);
        block->setEnabled(false);
        block->setFixedWidth(240);
        layout->addWidget(block);
        CScreenshot::showAt(&panel, QPoint(40, 40));
        showTip(block->findChild<QWidget*>(QStringLiteral("sldrValue")), block->toolTipText());
        shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&panel, shownTip()})), "tooltip-slider-off");
        QToolTip::hideText();
    }
    {
        CARGBPlane plane(8, 8, "screenshot plane");
        CDlgMainImpl window(0, &plane, &plane);
        window.setWindowModality(Qt::NonModal);
        window.btnCollapse->click();
        CScreenshot::showAt(&window, QPoint(40, 40));
        showTip(window.btnAutoLevels, window.btnAutoLevels->toolTip());
        shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, shownTip()})), "tooltip-main-collapsed");
        QToolTip::hideText();
        // The next start opens expanded again.
        window.btnExpand->click();
        window.close();
    }
}
