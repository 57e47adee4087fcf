// semaro-screenshots FOLDER [SCENE...]: writes the pictures of the scenes
// (all when none is named) into FOLDER. Runs on a real X server (Xvfb), so
// that pop-ups and separate windows are on the pictures as a user sees them.
#include "CScreenshot.h"
#include "Scenes.h"

#include "gui/SemaroGuiResources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>

namespace {

struct SScene
{
    const char* name;
    void (*run)(const CScreenshot&);
};

const SScene kScenes[] = {
    {"sliders", sceneSliderBlocks},
    {"tooltips", sceneToolTips},
    {"picker", sceneColorPicker},
    {"status", sceneStatusIndicator},
    {"preview", sceneDualPreview},
    {"main", sceneMainWindow},
    {"processing", sceneProcessingWindow},
    {"finaltouch", sceneFinalTouch},
    {"oneclick", sceneOneClickProgress},
    {"presets", scenePresetsList},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: semaro-screenshots FOLDER [SCENE...]\nscenes:");
        for (const SScene& s : kScenes)
            std::fprintf(stderr, " %s", s.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Semaro");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    InitSemaroGuiResources();

    // A light desk behind every window: the bare X server's root is black.
    QWidget desk;
    desk.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    desk.setStyleSheet(QStringLiteral("background: #dcdcdc;"));
    desk.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desk.show();
    CScreenshot::setDesk(&desk);
    CScreenshot::settle();

    const CScreenshot shot(QString::fromLocal8Bit(argv[1]));
    int status = 0;
    for (const SScene& s : kScenes) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], s.name) == 0;
        if (wanted)
            s.run(shot);
    }
    for (int i = 2; i < argc; ++i) {
        bool known = false;
        for (const SScene& s : kScenes)
            known = known || std::strcmp(argv[i], s.name) == 0;
        if (!known) {
            std::fprintf(stderr, "semaro-screenshots: no scene named %s\n", argv[i]);
            status = 2;
        }
    }
    return status;
}
