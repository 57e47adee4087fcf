// Presets of the real panes: every control of every pane kind is stored and
// comes back, and the factory presets are written from the Advanced pane.
#include "presets/CPresetStore.h"

#include "gui/CWgtPane3SlidersImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "gui/CWgtPaneGenericImpl.h"

#include "HandBuiltPane.h"
#include "MessageBoxRecorder.h"

#include <QMap>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kAdvanced = GUIMode_Advanced;

// What each stored control shows, by kind and object name.
QMap<QString, QString> controlsOf(const QWidget& pane)
{
    // The search takes in nested children, so controls in tabs and group boxes are included.
    // Seventeen significant digits tell any two doubles apart, so a value that comes back slightly
    // rounded is noticed.
    QMap<QString, QString> shown;
    for (auto* b : pane.findChildren<CSemaroSliderBlockImpl*>())
        shown.insert("Sliders/" + b->objectName(),
                     QString::number(b->value(), 'g', 17) + (b->isBlockEnabled() ? " on" : " off"));
    for (auto* p : pane.findChildren<CColorPicker*>())
        shown.insert("ColorPickers/" + p->objectName(), p->color().name());
    for (auto* c : pane.findChildren<QCheckBox*>())
        shown.insert("CheckBoxes/" + c->objectName(), c->isChecked() ? "checked" : "unchecked");
    return shown;
}

// Counts objects where controlsOf counts names. Two sliders with the same name, or with none,
// share one map entry, and the two numbers then differ.
int controlCount(const QWidget& pane)
{
    return int(pane.findChildren<CSemaroSliderBlockImpl*>().size() + pane.findChildren<CColorPicker*>().size()
               + pane.findChildren<QCheckBox*>().size());
}

// One line for each control in sorted order, so that a failed comparison shows which control
// differs.
std::string str(const QMap<QString, QString>& shown)
{
    std::string text;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        text += (it.key() + "=" + it.value() + "\n").toStdString();
    return text;
}

// Every control away from where the pane starts it.
void moveEveryControl(QWidget& pane)
{
    // One counter runs through sliders and pickers, so each gets a shift of its own and values
    // that end up in the wrong control are noticed.
    int i = 0;
    for (auto* b : pane.findChildren<CSemaroSliderBlockImpl*>()) {
        // The first slider moves from 500 to 623.25, the second from 500 to 640.25. Sums past the
        // range wrap: 900 gives 1023.25 and then 23.25. The quarter keeps the shift from being a
        // multiple of 1000, which would leave the value where it was.
        b->setValue(std::fmod(b->value() + 123.25 + 17 * i, 1000));
        b->setEnabled(i % 2 == 0);
        ++i;
    }
    for (auto* p : pane.findChildren<CColorPicker*>()) {
        const QColor c = p->color();
        // Each channel has its own shift, so swapped channels show. Sums wrap at 256: with i at 0,
        // a red of 230 becomes 280 and then 24.
        p->setColor(QColor((c.red() + 50 + i) % 256, (c.green() + 90 + i) % 256, (c.blue() + 130 + i) % 256));
        ++i;
    }
    for (auto* c : pane.findChildren<QCheckBox*>())
        c->setChecked(!c->isChecked());
}

class PanePresetsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }

    // Saves without asking, so an existing preset is replaced without a box and a test can demand
    // that none was recorded.
    bool save(QWidget& pane, int mode, const QString& name)
    {
        bool saved = false;
        bool isNew = false;
        store.savePreset(mode, name, Take(&pane), saved, isNew, false);
        return saved;
    }

    CPresetStore& store = CPresetStore::instance();
    MessageBoxRecorder boxes;
};

TEST_F(PanePresetsTest, EveryPaneKindRoundTripsEveryControl)
{
    // Holds a way to build the pane and not a pane, because each round needs two independent ones
    // of the same kind.
    struct Kind
    {
        int mode;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    std::vector<Kind> kinds = {
        {GUIMode_Advanced, [] { return std::make_unique<CWgtPaneAdvancedImpl>(nullptr); }},
        {GUIMode_FinalTouch, [] { return std::make_unique<CWgtPaneFinalTouchImpl>(nullptr); }},
        {GUIMode_SmartLevels, [] { return std::make_unique<CWgtPane3SlidersImpl>(nullptr, GUIMode_SmartLevels); }},
        {GUIMode_Adjustments, [] { return std::make_unique<CWgtPane3SlidersImpl>(nullptr, GUIMode_Adjustments); }},
    };
    // Relies on the modes between these two being consecutive numbers that the generic pane
    // accepts. The lambda copies mode because it runs after the loop has ended.
    for (int mode = GUIMode_SmartSharpness; mode <= GUIMode_ColorFilter; ++mode)
        kinds.push_back({mode, [mode] { return std::make_unique<CWgtPaneGenericImpl>(nullptr, EGUIMode(mode)); }});

    for (const Kind& k : kinds) {
        SCOPED_TRACE("mode " + std::to_string(k.mode));
        std::unique_ptr<QWidget> source = k.make();
        std::unique_ptr<QWidget> target = k.make();
        // A control without a name of its own would not be stored.
        ASSERT_EQ(controlsOf(*source).size(), controlCount(*source)) << str(controlsOf(*source));
        moveEveryControl(*source);
        // Read before the load, as the state the target would keep if the load did nothing. The
        // loop below demands that every control of the source differs from it, so a control that
        // is not restored cannot match by chance.
        const QMap<QString, QString> fresh = controlsOf(*target);
        const QMap<QString, QString> moved = controlsOf(*source);
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            ASSERT_NE(it.value(), fresh.value(it.key())) << it.key().toStdString();

        ASSERT_TRUE(save(*source, k.mode, "Mine"));
        LoadInto(target.get(), k.mode, "Mine");
        EXPECT_EQ(str(controlsOf(*target)), str(moved));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PanePresetsTest, FactoryPresetsAreWrittenFromTheirFactoryValues)
{
    EXPECT_TRUE(store.ensureFactoryPresets());
    QStringList names = store.presetNames(kAdvanced, true);
    // Both lists are sorted because the names are compared as a set; the order in which the store
    // lists them is not tested here.
    names.sort();
    QStringList factory = FactoryPresetNames();
    factory.sort();
    EXPECT_EQ(names, factory);

    for (const QString& name : FactoryPresetNames()) {
        SCOPED_TRACE(name.toStdString());
        CWgtPaneAdvancedImpl expected(nullptr);
        // The pane's own reset is the reference: loading the stored preset has to give the same
        // controls as resetting to that name.
        expected.resetToFactory(name);
        CWgtPaneAdvancedImpl loaded(nullptr);
        LoadInto(&loaded, kAdvanced, name);
        EXPECT_EQ(str(controlsOf(loaded)), str(controlsOf(expected)));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PanePresetsTest, RegenerationWritesOnlyWhatIsMissing)
{
    ASSERT_TRUE(store.ensureFactoryPresets());
    // The user saves over "Automatic"; "Macro" goes missing.
    CWgtPaneAdvancedImpl pane(nullptr);
    pane.resetToFactory("Automatic");
    // Value and switch are both changed, so writing "Automatic" again would show in either.
    pane.sldrSaturation->setValue(123);
    pane.sldrSaturation->setEnabled(false);
    ASSERT_TRUE(save(pane, kAdvanced, "Automatic"));
    const QMap<QString, QString> users = controlsOf(pane);
    ASSERT_TRUE(store.deletePreset(kAdvanced, "Macro"));
    ASSERT_FALSE(store.presetExists(kAdvanced, "Macro"));

    // The second call finds one preset gone and one changed. It has to write "Macro" and leave the
    // user's "Automatic" as it is.
    EXPECT_TRUE(store.ensureFactoryPresets());
    EXPECT_TRUE(store.presetExists(kAdvanced, "Macro"));
    CWgtPaneAdvancedImpl loaded(nullptr);
    LoadInto(&loaded, kAdvanced, "Automatic");
    EXPECT_EQ(str(controlsOf(loaded)), str(users));
    CWgtPaneAdvancedImpl macro(nullptr);
    macro.resetToFactory("Macro");
    // The pane still shows the user's "Automatic" here, so the load has to replace those values,
    // the changed saturation among them.
    LoadInto(&loaded, kAdvanced, "Macro");
    EXPECT_EQ(str(controlsOf(loaded)), str(controlsOf(macro)));
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
