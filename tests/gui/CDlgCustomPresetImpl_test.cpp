// The custom-preset chooser.
#include "ProcessingWindowFixture.h"

#include "gui/CDlgCustomPresetImpl.h"
#include "gui/CHelpBrowser.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "params/CModeCatalog.h"
#include "presets/CPresetStore.h"

#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Starts each case with cleared settings and afterwards drops the page opener, because the one a
// case installs refers to a local variable of that case.
class CustomPresetChooser : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { CHelpBrowser::setPageOpener({}); }
    CBoxAnswers boxes;
};
} // namespace

// With only the factory presets stored the chooser lists the twelve; OK
// keeps the selected name.
TEST_F(CustomPresetChooser, ListsTheStoredPresetsAndKeepsTheChoice)
{
    ASSERT_TRUE(CPresetStore::instance().ensureFactoryPresets());
    CDlgCustomPresetImpl chooser;
    EXPECT_EQ(chooser.windowTitle(), "Choose a preset to apply");
    EXPECT_TRUE(chooser.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QStringList listed;
    for (int i = 0; i < chooser.lstBxPreset->count(); ++i)
        listed.append(chooser.lstBxPreset->itemText(i));
    // Both lists are sorted before they are compared, so the case checks which names are listed,
    // not their order.
    listed.sort();
    QStringList factory;
    // Modes with an empty factoryPreset have nothing to list and are skipped.
    for (const CModeCatalog::Mode& m : CModeCatalog::All())
        if (!m.factoryPreset.empty())
            factory.append(QString::fromStdString(m.factoryPreset));
    factory.sort();
    EXPECT_EQ(listed, factory);
    EXPECT_TRUE(boxes.shown.empty());

    chooser.show();
    chooser.lstBxPreset->setCurrentIndex(chooser.lstBxPreset->findText("Macro"));
    // The move comes before OK because the position is expected in the settings once the dialog
    // has ended.
    chooser.move(310, 320);
    chooser.btnOK->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosenName(), "Macro");
    EXPECT_EQ(QSettings().value("2000/GUI/CDlgCustomPresetImpl/pos").toPoint(), QPoint(310, 320));

    QStringList opened;
    CHelpBrowser::setPageOpener([&](const QString& page, QWidget*) { opened.append(page); });
    chooser.btnHelp->click();
    EXPECT_EQ(opened, QStringList{"presetandcustomfilters.htm"});
}

// OK with nothing selected is Cancel.
TEST_F(CustomPresetChooser, OkWithNothingSelectedRejects)
{
    ASSERT_TRUE(CPresetStore::instance().ensureFactoryPresets());
    CDlgCustomPresetImpl chooser;
    chooser.show();
    // Index -1 clears the selection, which a filled chooser could otherwise have from the start.
    chooser.lstBxPreset->setCurrentIndex(-1);
    chooser.btnOK->click();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    EXPECT_TRUE(chooser.chosenName().isEmpty());
}

// Nothing stored: the user is told where presets come from.
TEST_F(CustomPresetChooser, EmptyStoreIsExplained)
{
    // The factory presets are left out here, so the store is still empty after SetUp. The box is
    // expected from the constructor alone: show() is not called.
    CDlgCustomPresetImpl chooser;
    EXPECT_FALSE(chooser.hasPresets());
    EXPECT_TRUE(boxes.showed("Information", "You don't have any profiles yet. You can create and save profiles in "
                                            "the Advanced mode window."));
}
