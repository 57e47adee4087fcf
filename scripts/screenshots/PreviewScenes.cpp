// The dual preview: the original photo beside its Automatic enhancement.
#include "CScreenshot.h"
#include "Scenes.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Core/CUnattendedRun.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CPreviewScene.h"
#include "gui/CSignaledGraphicsView.h"
#include "params/CUserParamsPhotoshop.h"

#include <QGraphicsScene>
#include <QHBoxLayout>

// Input and output both start as copies of the photo, so the original plane stays as it was and
// can be shown on the left after the run.
void sceneDualPreview(const CScreenshot& shot)
{
    std::unique_ptr<CARGBPlane> original = CScreenshot::samplePlane("coffee.png", 480);
    if (!original)
        return;
    CARGBPlane input(*original, "screenshot input");
    CARGBPlane output(*original, "screenshot output");
    {
        // The proxy is declared before the core in the same block, so it outlives the core and is
        // gone before the window is built.
        CARGBPlaneProxyDirect proxy(*original);
        CThreadedCore_Semaro core(&input, &output);
        CUnattendedRun(core, CUserParamsPhotoshop(GUIMode_Automatic)).run();
    }

    CDlgDualPreviewImpl window;
    window.setWindowTitle(QStringLiteral("Original and Processed Pictures (Preview)"));
    QGraphicsScene originalScene;
    QGraphicsScene processedScene;
    CPreviewScene::fill(originalScene, *original, CPreviewScene::Rendering::Now);
    CPreviewScene::fill(processedScene, output, CPreviewScene::Rendering::OnPaint);
    // The window is the parent of both views and deletes them; the scenes stay owned by this
    // function.
    auto* originalView = new CSignaledGraphicsView(&window);
    auto* processedView = new CSignaledGraphicsView(&window);
    originalView->setScene(&originalScene);
    processedView->setScene(&processedScene);
    window.viewsLayout()->addWidget(originalView);
    window.viewsLayout()->addWidget(processedView);
    window.resize(720, 280);
    CScreenshot::showAt(&window, QPoint(40, 40));
    double scale = 1;
    // The layout must have placed the views before their geometry means anything, hence the fit
    // after showing. One scale, measured on the processed view, serves both, so the two pictures
    // stay comparable; without a fit neither zoom is touched.
    if (processedView->fitScale(processedView->geometry(), processedScene.sceneRect(), scale)) {
        originalView->setZoom(scale);
        processedView->setZoom(scale);
    }
    CScreenshot::settle();
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window})), "dual-preview");
}
