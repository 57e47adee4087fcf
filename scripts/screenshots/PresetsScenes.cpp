// The presets list of the processing window, open, while the controls
// differ from the preset chosen: its mark and the entry that restores the
// factory presets.
#include "CScreenshot.h"
#include "Scenes.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/IWgtPane.h"

#include <QAbstractItemView>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
const QPoint kWindowPos(40, 40);
constexpr int kPhotoWidth = 240;
} // namespace

void scenePresetsList(const CScreenshot& shot)
{
    std::unique_ptr<CARGBPlane> original = CScreenshot::samplePlane("coffee.png", kPhotoWidth);
    if (!original)
        return;
    CARGBPlane in(*original, "screenshot input");
    CARGBPlane out(*original, "screenshot output");
    CARGBPlaneProxyDirect proxy(*original);
    CDlgSettingsImpl window(GUIMode_Advanced, &in, &out);
    QTimer::singleShot(0, &window, [&] {
        if (!QTest::qWaitFor([&] { return window.isVisible() && window.dualPreview(); })) {
            std::fprintf(stderr, "semaro-screenshots: the processing window never showed\n");
        } else {
            window.dualPreview()->hide();
            window.move(kWindowPos);
            // After the window has put back its stored states.
            CScreenshot::settle();
            window.lstBxPreset->setCurrentIndex(window.lstBxPreset->findText("Portrait"));
            window.pane()->findChild<CSemaroSliderBlockImpl*>("sldrFade")->setValue(700);
            CScreenshot::settle();
            window.lstBxPreset->showPopup();
            CScreenshot::settle();
            shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, window.lstBxPreset->view()->window()})),
                      "presets-list");
            window.lstBxPreset->hidePopup();
        }
        window.reject();
    });
    window.runDialog();
}
