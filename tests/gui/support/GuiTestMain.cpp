// The main of the user-interface tests: a widget application at a fixed
// style and DPI, the compiled-in icons, and a settings store of its own, so
// that no test reads or writes a real user's presets.
#include "gui/SemaroGuiResources.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no application, and the
    // Xvfb tests are listed where no display exists.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    QTemporaryDir config(QDir::tempPath() + "/semaro-gui-test-XXXXXX");
    if (!config.isValid())
        return 2;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
#ifdef SEMARO_XVFB_TESTS
    // Real input routing and keyboard state: an X server (xvfb-run). Without
    // one the application could not start; the tests then skip themselves.
    const char* display = getenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", display && *display ? "xcb" : "offscreen", 1);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    setenv("QT_FONT_DPI", "96", 1);
    unsetenv("SEMARO_DEBUG_MBOX");
    unsetenv("SEMARO_STYLESHEET");
    unsetenv("SEMARO_SHOW_GRID");
    unsetenv("SEMARO_BATCH_OFF");

    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Semaro");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    InitSemaroGuiResources();
    return RUN_ALL_TESTS();
}
