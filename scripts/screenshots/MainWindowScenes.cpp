// The main window: expanded, collapsed, and with the individual filters'
// menu open beside its button.
#include "CScreenshot.h"
#include "Scenes.h"

#include "Utility/CARGBPlane.h"
#include "gui/CDlgMainImpl.h"

#include <QMenu>

void sceneMainWindow(const CScreenshot& shot)
{
    CARGBPlane plane(8, 8, "screenshot plane");
    CDlgMainImpl window(0, &plane, &plane);
    // The picture shows the window a user sees at first: modeless here, so
    // that the scene goes on while it is up.
    window.setWindowModality(Qt::NonModal);
    CScreenshot::showAt(&window, QPoint(40, 40));
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window})), "main-window");

    QMenu* menu = window.createIndivFilterMenu(&window);
    const QPoint beside = window.btnIndivFilters->mapToGlobal(QPoint(window.btnIndivFilters->width() - 8, 8));
    menu->popup(beside);
    CScreenshot::settle();
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, menu})), "main-window-menu");
    menu->hide();
    delete menu;

    window.btnCollapse->click();
    CScreenshot::settle();
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window})), "main-window-collapsed");
    // The next start opens expanded again.
    window.btnExpand->click();
    window.close();
}
