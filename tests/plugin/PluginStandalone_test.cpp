// The module in a host process that has no toolkit application object of
// its own, as a real host: it must bring one, headless when there is no
// display, and leave the host's locale and environment as they were.
#include "host/CHostSimulator.h"

#include <QApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {
std::string gLocaleAfterLoad;
bool gLoaded = false;
std::unique_ptr<CHostSimulator> gHost;
} // namespace

TEST(PluginStandalone, BringsAnApplicationObjectWithoutADisplay)
{
    ASSERT_TRUE(gLoaded) << gHost->loadError();
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

TEST(PluginStandalone, KeepsTheHostsLocale)
{
    EXPECT_EQ(gLocaleAfterLoad, "C");
}

TEST(PluginStandalone, RunsAndNamesTheSettingsStore)
{
    gHost->setUiStep(CHostSimulator::AcceptStep());
    EXPECT_EQ(gHost->runFilter(1 << 30), 0);
    EXPECT_EQ(QCoreApplication::organizationName(), "Norvane");
    EXPECT_EQ(QCoreApplication::applicationName(), "Semaro");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    // The environment asks for another locale than the one the host runs in.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C");
    gHost = std::make_unique<CHostSimulator>(CHostDocument(4, 3, 3, 8));
    gLoaded = gHost->load(SEMARO_MODULE_PATH);
    gLocaleAfterLoad = std::setlocale(LC_ALL, nullptr);
    const int status = RUN_ALL_TESTS();
    gHost.reset();
    return status;
}
