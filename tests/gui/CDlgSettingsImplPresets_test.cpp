// The processing window's presets bar and stored window states.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CScreenPosition.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/IWgtPane.h"
#include "params/CModeCatalog.h"
#include "presets/CPresetStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kWindow = "2000/GUI/CDlgSettingsImpl/";
const QString kPreviews = "2000/GUI/PreviewWindows/";

double saturationOf(QWidget* pane)
{
    return pane->findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->value();
}

void setSaturation(QWidget* pane, double value)
{
    pane->findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setValue(value);
}

double factorySaturation(const char* name)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    pane.resetToFactory(name);
    return saturationOf(&pane);
}

// What the store holds for the preset, as the Advanced pane shows it.
double storedSaturation(const char* name)
{
    return AdvancedRecord(name).SaturationValue;
}

void storeUserPreset(const char* name, double saturation)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    pane.resetToFactory("Macro");
    setSaturation(&pane, saturation);
    bool saved = false;
    bool isNew = false;
    CPresetStore::instance().savePreset(GUIMode_Advanced, name, pane.take(), saved, isNew, false);
    ASSERT_TRUE(saved);
}

void select(CDlgSettingsImpl& w, const char* name)
{
    w.lstBxPreset->setCurrentIndex(w.lstBxPreset->findText(name));
}

class ProcessingWindowPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        CPresetStore::instance().ensureFactoryPresets();
        storeUserPreset("Mine", 810);
        // The user saved over a factory preset.
        storeUserPreset("Portrait", 820);
    }
    void TearDown() override { CDlgSettingsImpl::setPresetNameAsker({}); }

    SPhoto photo;
    CBoxAnswers boxes;
};

} // namespace

// Revert asks first and acts only on Yes: a user preset is loaded again; a
// factory preset gets its factory values back, in the pane and the store.
TEST_F(ProcessingWindowPresets, RevertRestoresTheStoredOrTheFactoryValues)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Mine");
        setSaturation(w.pane(), 300);
        boxes.answers = {MsgButtonNo};
        w.btnRevertPreset->click();
        EXPECT_TRUE(boxes.showed("Warning",
                                 "By reverting the profile, you will\nlose the changes you have made. Proceed?"));
        EXPECT_EQ(saturationOf(w.pane()), 300);
        boxes.answers = {MsgButtonYes};
        w.btnRevertPreset->click();
        EXPECT_EQ(saturationOf(w.pane()), 810);

        select(w, "Portrait");
        EXPECT_EQ(saturationOf(w.pane()), 820);
        boxes.answers = {MsgButtonYes};
        w.btnRevertPreset->click();
        EXPECT_EQ(saturationOf(w.pane()), factorySaturation("Portrait"));
    });
    EXPECT_EQ(storedSaturation("Portrait"), factorySaturation("Portrait"));
    EXPECT_EQ(storedSaturation("Mine"), 810);
}

// Save asks for a name: a new one is stored, listed and selected without
// reloading; an existing one is overwritten only on Yes, and on No neither
// the store nor the list changes.
TEST_F(ProcessingWindowPresets, SaveStoresUnderTheNameAskedAndOverwritesOnlyOnYes)
{
    QString proposed;
    QString answer;
    CDlgSettingsImpl::setPresetNameAsker([&](QWidget*, const QString& p, QString& name) {
        proposed = p;
        name = answer;
        return !answer.isEmpty();
    });
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Automatic");
        setSaturation(w.pane(), 640);
        answer = "Fresh";
        w.btnSavePreset->click();
        EXPECT_EQ(proposed, "Automatic");
        EXPECT_EQ(w.lstBxPreset->currentText(), "Fresh");
        // Last of the presets, before the separator and the restore entry.
        EXPECT_EQ(w.lstBxPreset->findText("Fresh"), w.lstBxPreset->count() - 3);
        EXPECT_EQ(saturationOf(w.pane()), 640);
        EXPECT_EQ(storedSaturation("Fresh"), 640);

        setSaturation(w.pane(), 650);
        answer = "Mine";
        boxes.answers = {MsgButtonNo};
        const int entries = w.lstBxPreset->count();
        w.btnSavePreset->click();
        EXPECT_TRUE(boxes.showed("Warning", "This preset already exists. Do you want to overwrite it?"));
        EXPECT_EQ(storedSaturation("Mine"), 810);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Fresh *");
        EXPECT_EQ(w.lstBxPreset->count(), entries);
        EXPECT_EQ(saturationOf(w.pane()), 650);

        boxes.answers = {MsgButtonYes};
        w.btnSavePreset->click();
        EXPECT_EQ(storedSaturation("Mine"), 650);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Mine");
        EXPECT_EQ(w.lstBxPreset->count(), entries);

        answer.clear();   // the name dialog cancelled
        w.btnSavePreset->click();
        EXPECT_EQ(w.lstBxPreset->count(), entries);
    });
}

// A factory preset cannot be deleted; a user preset goes on Yes only, from
// the store and the list, and the entry that becomes current is loaded.
TEST_F(ProcessingWindowPresets, DeleteRefusesFactoryPresetsAndRemovesUserOnes)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Automatic");
        const int entries = w.lstBxPreset->count();
        w.btnDeletePreset->click();
        EXPECT_TRUE(boxes.showed("Warning",
                                 "The current preset cannot be deleted, since it is one of the factory presets."));
        EXPECT_EQ(w.lstBxPreset->count(), entries);
        EXPECT_TRUE(CPresetStore::instance().presetExists(GUIMode_Advanced, "Automatic"));

        select(w, "Mine");
        boxes.answers = {MsgButtonNo};
        w.btnDeletePreset->click();
        EXPECT_TRUE(boxes.showed("Deleting Preset", "Are you sure you want to delete the selected preset?"));
        EXPECT_TRUE(CPresetStore::instance().presetExists(GUIMode_Advanced, "Mine"));

        boxes.answers = {MsgButtonYes};
        w.btnDeletePreset->click();
        EXPECT_FALSE(CPresetStore::instance().presetExists(GUIMode_Advanced, "Mine"));
        EXPECT_EQ(w.lstBxPreset->findText("Mine"), -1);
        EXPECT_EQ(w.lstBxPreset->count(), entries - 1);
        const QString now = w.lstBxPreset->currentText();
        EXPECT_EQ(saturationOf(w.pane()), storedSaturation(now.toLatin1().constData()));
    });
}

// On an empty store the windows take their default places; what the user
// left is restored by the next window.
TEST_F(ProcessingWindowPresets, WindowStatesDefaultAndComeBack)
{
    QPoint dualPlace;
    {
        CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
        RunInteractive(w, [&] {
            // Windows of their own, yet children, so that the modal loop does not block them.
            for (QWidget* preview : {static_cast<QWidget*>(w.dualPreview()), static_cast<QWidget*>(w.originalPreview()),
                                     static_cast<QWidget*>(w.processedPreview())}) {
                EXPECT_TRUE(preview->isWindow());
                EXPECT_EQ(preview->parentWidget(), &w);
            }
            EXPECT_EQ(w.pos(), QPoint(0, 0));
            // Never placed before: beside the window, not over its controls,
            // as far as the screen has room (frame included).
            const QPoint beside(w.frameGeometry().right() + 9, w.frameGeometry().top());
            const QMargins frame = CScreenPosition::kFrameAllowance;
            const int right = QGuiApplication::primaryScreen()->availableGeometry().right() + 1;
            const auto besideFor = [&](int width) {
                return QPoint(std::min(beside.x(), right - width - frame.left() - frame.right()), beside.y());
            };
            EXPECT_EQ(w.dualPreview()->pos(), besideFor(640));
            dualPlace = w.dualPreview()->pos();
            EXPECT_EQ(w.dualPreview()->size(), QSize(640, 240));
            EXPECT_EQ(w.originalPreview()->pos(), besideFor(320));
            EXPECT_EQ(w.originalPreview()->size(), QSize(320, 240));
            EXPECT_EQ(w.processedPreview()->pos(), besideFor(320) + QPoint(0, 272));
            EXPECT_EQ(w.processedPreview()->size(), QSize(320, 240));
            EXPECT_TRUE(w.dualPreview()->isVisible());
            EXPECT_FALSE(w.originalPreview()->isVisible());
            EXPECT_EQ(w.lstBxPreset->currentText(), "Automatic");

            w.btnSplitPreviews->click();
            w.move(40, 50);
            w.originalPreview()->move(300, 310);
            w.processedPreview()->resize(330, 250);
            select(w, "Mine");
        });
    }
    const QSettings settings;
    EXPECT_EQ(settings.value(kWindow + "pos").toPoint(), QPoint(40, 50));
    EXPECT_EQ(settings.value(kWindow + "previewsSplitted").toBool(), true);
    EXPECT_EQ(settings.value(kWindow + "selectedPreset").toString(), "Mine");
    EXPECT_EQ(settings.value(kPreviews + "pos").toPoint(), dualPlace);
    EXPECT_EQ(settings.value(kPreviews + "Orig/pos").toPoint(), QPoint(300, 310));
    EXPECT_EQ(settings.value(kPreviews + "Proc/size").toSize(), QSize(330, 250));

    CDlgSettingsImpl next(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(next, [&] {
        EXPECT_EQ(next.pos(), QPoint(40, 50));
        EXPECT_TRUE(next.splitView());
        EXPECT_TRUE(next.originalPreview()->isVisible());
        EXPECT_TRUE(next.processedPreview()->isVisible());
        EXPECT_FALSE(next.dualPreview()->isVisible());
        EXPECT_FALSE(next.btnSplitPreviews->isVisible());
        EXPECT_TRUE(next.btnGluePreviews->isVisible());
        EXPECT_EQ(next.originalPreview()->pos(), QPoint(300, 310));
        EXPECT_EQ(next.processedPreview()->size(), QSize(330, 250));
        EXPECT_EQ(next.lstBxPreset->currentText(), "Mine");
        EXPECT_EQ(saturationOf(next.pane()), 810);
        next.btnGluePreviews->click();
        EXPECT_TRUE(next.dualPreview()->isVisible());
        EXPECT_FALSE(next.originalPreview()->isVisible());
    });
}

// A "selectedPreset" that names no stored preset selects "Automatic".
TEST_F(ProcessingWindowPresets, StaleSelectedPresetFallsBackToAutomatic)
{
    QSettings().setValue(kWindow + "selectedPreset", "Gone");
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        EXPECT_EQ(w.lstBxPreset->currentText(), "Automatic");
        EXPECT_EQ(saturationOf(w.pane()), factorySaturation("Automatic"));
    });
}

// A factory preset is what a one-click button runs: saving over one is
// refused with a box that says so and offers a free name, which the name
// dialog then proposes.
TEST_F(ProcessingWindowPresets, SavingUnderAFactoryNameIsRefusedAndAnotherNameOffered)
{
    QStringList proposed;
    QStringList answers = {"Automatic", "Automatic 2"};
    CDlgSettingsImpl::setPresetNameAsker([&](QWidget*, const QString& p, QString& name) {
        proposed.append(p);
        if (answers.isEmpty())
            return false;
        name = answers.takeFirst();
        return true;
    });
    const double before = storedSaturation("Automatic");
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Automatic");
        setSaturation(w.pane(), 640);
        w.btnSavePreset->click();
    });
    EXPECT_EQ(proposed, QStringList({"Automatic", "Automatic 2"}));
    EXPECT_TRUE(boxes.showed("Warning", "\"Automatic\" is one of the factory presets, which the one-click modes run: "
                                        "it cannot be saved over.\nChoose another name, for example \"Automatic 2\"."));
    EXPECT_EQ(storedSaturation("Automatic"), before);
    EXPECT_EQ(storedSaturation("Automatic 2"), 640);
}

// The current entry carries a mark while the controls differ from what it
// set; choosing another one then asks, and No keeps both the entry and the
// controls.
TEST_F(ProcessingWindowPresets, UnsavedChangesAreMarkedAndAskedAboutBeforeAnotherPreset)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Mine");
        EXPECT_EQ(w.lstBxPreset->currentText(), "Mine");
        setSaturation(w.pane(), 300);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Mine *");
        setSaturation(w.pane(), 810);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Mine");

        setSaturation(w.pane(), 300);
        boxes.answers = {MsgButtonNo};
        select(w, "Portrait");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "The controls differ from the preset \"Mine\".\nBy choosing another preset, "
                                       "you will lose the changes you have made. Proceed?");
        EXPECT_EQ(w.lstBxPreset->currentText(), "Mine *");
        EXPECT_EQ(saturationOf(w.pane()), 300);

        boxes.answers = {MsgButtonYes};
        select(w, "Portrait");
        EXPECT_EQ(w.lstBxPreset->currentText(), "Portrait");
        EXPECT_EQ(saturationOf(w.pane()), 820);
        // Without changes nothing is asked.
        select(w, "Mine");
        EXPECT_EQ(boxes.shown.size(), 2u);
    });
    // The stored name carries no mark.
    EXPECT_EQ(QSettings().value(kWindow + "selectedPreset").toString(), "Mine");
}

// "Restore factory presets" asks once and rewrites the twelve: Automatic
// saved over (as older versions allowed) runs the one-click Automatic's
// record again, and OK gives its bits.
TEST_F(ProcessingWindowPresets, RestoreBringsTheFactoryPresetsBack)
{
    storeUserPreset("Automatic", 999);
    CUserParamsPhotoshop automatic;
    ASSERT_EQ(CModeCatalog::MakeParams("Automatic", nullptr, automatic), "");
    const auto reference = SemaroReference(*photo.original, automatic);

    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        select(w, "Automatic");
        EXPECT_EQ(saturationOf(w.pane()), 999);
        const int restore = w.lstBxPreset->findText("Restore factory presets");
        ASSERT_EQ(restore, w.lstBxPreset->count() - 1);
        boxes.answers = {MsgButtonNo};
        w.lstBxPreset->setCurrentIndex(restore);
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Automatic");
        EXPECT_EQ(storedSaturation("Automatic"), 999);

        boxes.answers = {MsgButtonYes};
        w.lstBxPreset->setCurrentIndex(restore);
        EXPECT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(w.lstBxPreset->currentText(), "Automatic");
        EXPECT_EQ(saturationOf(w.pane()), factorySaturation("Automatic"));
        w.btnOK->click();
    });
    EXPECT_TRUE(w.finalRun());
    EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
    EXPECT_EQ(storedSaturation("Portrait"), factorySaturation("Portrait"));
    EXPECT_EQ(storedSaturation("Mine"), 810);
}

// The stored selection is put back once the window is up; a preset the
// user chose before that stays chosen, with the changes made to it.
TEST_F(ProcessingWindowPresets, AChoiceBeforeTheStatesAreRestoredStays)
{
    QSettings().setValue(kWindow + "selectedPreset", "Portrait");
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    bool checked = false;
    QTimer::singleShot(0, &w, [&] {
        // Not yet restored: the list shows its first entry.
        select(w, "Mine");
        setSaturation(w.pane(), 300);
        QTimer::singleShot(0, &w, [&] {
            EXPECT_EQ(w.lstBxPreset->currentText(), "Mine *");
            EXPECT_EQ(saturationOf(w.pane()), 300);
            checked = true;
            w.reject();
        });
    });
    w.changeMode(GUIMode_Advanced);
    w.exec();
    EXPECT_TRUE(checked);
}
