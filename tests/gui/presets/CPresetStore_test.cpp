/*
 * Checks what the preset store writes, what a load puts back into a pane and what the user is told
 * when something is refused or fails. The usual path is to set the hand-built pane to one state,
 * save it, set the pane to the other state and load, so that a load that does nothing shows. Some
 * tests write the INI file themselves to supply text that a pane would not produce. A
 * parameterised fixture makes the settings unwritable and checks that failed saves and deletes
 * change nothing. Message boxes are recorded and answered by the fixture, so their number and text
 * can be compared.
 */
#include "presets/CPresetStore.h"

#include "DebugMbox.h"
#include "HandBuiltPane.h"
#include "LogCapture.h"
#include "MessageBoxRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kAdvanced = GUIMode_Advanced;
constexpr int kSharpness = GUIMode_SmartSharpness;
const QString kAdvancedGroup = "2000/UserPresets/Advanced/";

std::string str(const QString& s)
{
    return s.toStdString();
}

std::string str(const QStringList& list)
{
    return list.join(" | ").toStdString();
}

// Takes a snapshot of the whole store. Comparing two snapshots finds an added, a lost and a
// changed key alike, which a look at single keys would not. The fresh QSettings sees what the next
// reader in this process sees.
QMap<QString, QVariant> storedValues()
{
    QSettings settings;
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// The settings file as a user or another program writes it.
void writeSettingsFile(const QString& body)
{
    const QString path = QSettings().fileName();
    // The folder need not exist before the first save. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when the helper returns, so the text is on disk before a test makes its
    // next QSettings.
    file.write(body.toUtf8());
}

class PresetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }

    // Both results start as false, so a save that returns without setting them counts as not saved
    // and not new. Pass isNew only where the difference between a new and an existing preset
    // matters.
    bool save(QWidget* on, int mode, const QString& name, bool ask = true, bool* isNew = nullptr)
    {
        bool saved = false;
        bool fresh = false;
        store.savePreset(mode, name, Take(on), saved, fresh, ask);
        if (isNew)
            *isNew = fresh;
        return saved;
    }

    CPresetStore& store = CPresetStore::instance();
    MessageBoxRecorder boxes;
    HandBuiltPane pane;
};

TEST_F(PresetStoreTest, RoundTripRestoresEveryControlUnderItsKeys)
{
    // The prefix is a version number, never a locale's "2.000".
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_FALSE(store.hasAnyPresets());
    pane.set(kStateA);
    bool isNew = false;
    ASSERT_TRUE(save(&pane.pane, kAdvanced, "Mine", true, &isNew));
    QLocale::setDefault(previous);
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(store.hasAnyPresets());

    // The keys hold the kind and the object name but no parent: sldrNoise sits in a nested group
    // and sldrSemaro1 directly on the pane, yet both come under Sliders.
    const QString g = kAdvancedGroup + "Mine/";
    const QMap<QString, QVariant> expected = {
        {g + "Sliders/sldrSemaro1/Value", 250.5},     {g + "Sliders/sldrSemaro1/Enabled", false},
        {g + "Sliders/sldrNoise/Value", 1000.0},      {g + "Sliders/sldrNoise/Enabled", true},
        {g + "ColorPickers/colrPickAutoColor/Red", 12}, {g + "ColorPickers/colrPickAutoColor/Green", 34},
        {g + "ColorPickers/colrPickAutoColor/Blue", 56}, {g + "CheckBoxes/chkBxKeep/Checked", true},
    };
    // The key lists are compared first, which catches extra keys that the loop below would not
    // look at. Both maps are sorted, so the order of writing does not matter.
    EXPECT_EQ(str(storedValues().keys()), str(expected.keys()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(str(QSettings().value(it.key()).toString()), str(it.value().toString())) << str(it.key());

    // kStateB differs from kStateA in every field, so the load has to change each control. The
    // spies are made after this call so that its own signals are not counted.
    pane.set(kStateB);
    QSignalSpy sharpValue(pane.sharp, &CSemaroSliderBlockImpl::valueChanged);
    QSignalSpy sharpState(pane.sharp, &CSemaroSliderBlockImpl::stateChanged);
    QSignalSpy noiseValue(pane.noise, &CSemaroSliderBlockImpl::valueChanged);
    QSignalSpy color(pane.picker, &CColorPicker::colorChanged);
    QSignalSpy checked(pane.check, &QCheckBox::toggled);
    LoadInto(&pane.pane, kAdvanced, "Mine");
    EXPECT_EQ(pane.state(), kStateA);
    // Every control reports its change, so that the previews go stale.
    EXPECT_EQ(sharpValue.count(), 1);
    EXPECT_EQ(sharpState.count(), 1);
    EXPECT_EQ(noiseValue.count(), 1);
    EXPECT_EQ(color.count(), 1);
    EXPECT_EQ(checked.count(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PresetStoreTest, HandWrittenFileWithAnEscapedNameLoads)
{
    // As QSettings writes an INI file: text values, "my 50%" escaped.
    writeSettingsFile("[2000]\n"
                      "UserPresets\\Advanced\\my%2050%25\\Sliders\\sldrSemaro1\\Value=333.5\n"
                      "UserPresets\\Advanced\\my%2050%25\\Sliders\\sldrSemaro1\\Enabled=false\n"
                      "UserPresets\\Advanced\\my%2050%25\\Sliders\\sldrNoise\\Value=12\n"
                      "UserPresets\\Advanced\\my%2050%25\\Sliders\\sldrNoise\\Enabled=true\n"
                      "UserPresets\\Advanced\\my%2050%25\\ColorPickers\\colrPickAutoColor\\Red=1\n"
                      "UserPresets\\Advanced\\my%2050%25\\ColorPickers\\colrPickAutoColor\\Green=2\n"
                      "UserPresets\\Advanced\\my%2050%25\\ColorPickers\\colrPickAutoColor\\Blue=3\n"
                      "UserPresets\\Advanced\\my%2050%25\\CheckBoxes\\chkBxKeep\\Checked=true\n");
    // In the file %20 stands for a space and %25 for a percent sign, so my%2050%25 is read as
    // "my", a space, the plain digits 50 and "%".
    EXPECT_EQ(str(store.presetNames(kAdvanced, true)), "my 50%");
    EXPECT_TRUE(store.presetExists(kAdvanced, "my 50%"));
    pane.set(kStateB);
    LoadInto(&pane.pane, kAdvanced, "my 50%");
    // The file holds nothing but text, so 333.5, false and the three colour channels match only if
    // the load converts each to its type.
    EXPECT_EQ(pane.state(), (PaneState{333.5, false, 12, true, QColor(1, 2, 3), true}));
}

TEST_F(PresetStoreTest, OverwriteActsOnlyOnYes)
{
    struct Case
    {
        const char* name;
        int answer;
        bool overwritten;
    };
    // A host that answers by itself (OK, 0) has confirmed nothing.
    const Case cases[] = {
        {"No", MsgButtonNo, false},         {"OK", MsgButtonOk, false}, {"nothing", 0, false},
        {"Cancel", MsgButtonCancel, false}, {"Yes", MsgButtonYes, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case needs an empty store. With "Mine" left over from the case before, the first
        // save would ask, get that case's answer and fail the ASSERT.
        ClearSettings();
        pane.set(kStateA);
        ASSERT_TRUE(save(&pane.pane, kAdvanced, "Mine"));
        pane.set(kStateB);
        boxes.boxes.clear();
        boxes.answer = k.answer;
        bool isNew = true;
        EXPECT_EQ(save(&pane.pane, kAdvanced, "Mine", true, &isNew), k.overwritten);
        // An existing preset is not reported as new, whether the user confirms the overwrite or
        // not.
        EXPECT_FALSE(isNew);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Warning");
        EXPECT_EQ(boxes.boxes[0].text, "This preset already exists. Do you want to overwrite it?");
        EXPECT_EQ(boxes.boxes[0].buttons, MsgButtonYes | MsgButtonNo);
        LoadInto(&pane.pane, kAdvanced, "Mine");
        // The pane shows kStateB before the load, so kStateA after a refusal can only come from
        // the preset that was kept.
        EXPECT_EQ(pane.state(), k.overwritten ? kStateB : kStateA);
    }

    // Not asking overwrites and reports a new preset.
    boxes.boxes.clear();
    // If this save did ask, No would stop it and the checks below would fail.
    boxes.answer = MsgButtonNo;
    pane.set(kStateA);
    bool isNew = false;
    EXPECT_TRUE(save(&pane.pane, kAdvanced, "Mine", false, &isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(boxes.boxes.empty());
    pane.set(kStateB);
    LoadInto(&pane.pane, kAdvanced, "Mine");
    EXPECT_EQ(pane.state(), kStateA);
}

TEST_F(PresetStoreTest, DeleteRemovesExactlyItsPresetOfItsMode)
{
    pane.set(kStateA);
    // A name that begins with the deleted one, and the same name in another mode.
    for (const char* name : {"Mine", "Mine 2", "Other"})
        ASSERT_TRUE(save(&pane.pane, kAdvanced, name));
    ASSERT_TRUE(save(&pane.pane, kSharpness, "Mine"));
    ASSERT_TRUE(save(&pane.pane, kSharpness, "Sharp only"));
    EXPECT_EQ(str(store.presetNames(kAdvanced, true)), "Mine | Mine 2 | Other");
    EXPECT_EQ(str(store.presetNames(kSharpness, true)), "Mine | Sharp only");
    EXPECT_FALSE(store.presetExists(kAdvanced, "Sharp only"));

    QMap<QString, QVariant> expected = storedValues();
    QStringList removed;
    // keys() returns a list of its own, so removing entries from the map inside the loop does not
    // disturb the iteration.
    for (const QString& key : expected.keys()) {
        // The slash at the end keeps "Mine 2" out of the match.
        if (key.startsWith(kAdvancedGroup + "Mine/")) {
            // Counted from 0, the parts of 2000/UserPresets/Advanced/Mine/Sliders/... put the
            // control kind at 4.
            removed << key.section('/', 4, 4);
            expected.remove(key);
        }
    }
    removed.removeDuplicates();
    // Proves that the filter took out keys of all three kinds. Had it matched nothing, expected
    // would still describe the store before the delete.
    EXPECT_EQ(str(removed), "CheckBoxes | ColorPickers | Sliders");

    EXPECT_TRUE(store.deletePreset(kAdvanced, "Mine"));
    // The comparison covers the whole store, so a delete that reached "Mine 2" or the "Mine" of
    // the other mode would fail here.
    EXPECT_EQ(storedValues(), expected);
    EXPECT_EQ(str(store.presetNames(kAdvanced, true)), "Mine 2 | Other");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PresetStoreTest, NamesThatBreakTheStoreAreRefusedWithOneBox)
{
    pane.set(kStateA);
    ASSERT_TRUE(save(&pane.pane, kAdvanced, "a"));
    ASSERT_TRUE(save(&pane.pane, kAdvanced, "Keep"));
    const QMap<QString, QVariant> before = storedValues();

    struct Case
    {
        QString name;
        std::string problem;
    };
    // "a/b" would nest under "a" and never load; deleting "" would remove
    // every preset of the mode.
    const Case cases[] = {
        {"", "A preset needs a name."},
        {"  ", "A preset needs a name."},
        {"a/b", "A preset name cannot contain '/' or '\\'."},
        {"a\\b", "A preset name cannot contain '/' or '\\'."},
        {"__batchmodesettings__", "The name \"__batchmodesettings__\" is kept for batch mode."},
    };
    // Yes would let a save or delete go ahead if the store asked about the name, so a refusal has
    // to come from the name check itself.
    boxes.answer = MsgButtonYes;
    for (const Case& k : cases) {
        SCOPED_TRACE(str(k.name));
        boxes.boxes.clear();
        bool isNew = true;
        // Saving without asking skips the overwrite question but not the check of the name.
        EXPECT_FALSE(save(&pane.pane, kAdvanced, k.name, false, &isNew));
        EXPECT_FALSE(isNew);
        EXPECT_FALSE(store.deletePreset(kAdvanced, k.name));
        EXPECT_EQ(storedValues(), before);
        // One box comes from the save and one from the delete, in that order. The ASSERT guards
        // the two index accesses below.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, k.problem + "\nThe preset was not saved.");
        EXPECT_EQ(boxes.boxes[1].text, k.problem + "\nNo preset was deleted.");
        for (const SMessageBox& box : boxes.boxes)
            EXPECT_EQ(box.icon, EMsgIcon::Warning);
    }
}

TEST_F(PresetStoreTest, ControlsThePaneLacksAreReportedAndTheRestLoads)
{
    HandBuiltPane bigger;
    // The extra slider goes into the nested group, the other two extra controls directly on the
    // pane. Their parents own them, so nothing here deletes them.
    auto* gone = new CSemaroSliderBlockImpl(bigger.group);
    gone->setObjectName("sldrGone");
    (new CColorPicker(&bigger.pane))->setObjectName("colrPickGone");
    (new QCheckBox(&bigger.pane))->setObjectName("chkBxGone");
    // This sets only the five values the two panes share. The extra controls are stored with
    // whatever they start with, which is enough to make the load look for them.
    bigger.set(kStateA);
    ASSERT_TRUE(save(&bigger.pane, kAdvanced, "Wider"));

    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "SEMARO_DEBUG_MBOX set" : "SEMARO_DEBUG_MBOX unset");
        DebugMbox env(debug);
        LogCapture log;
        boxes.boxes.clear();
        pane.set(kStateB);
        LoadInto(&pane.pane, kAdvanced, "Wider");
        // The controls both panes have are loaded in full, with or without the debug variable.
        EXPECT_EQ(pane.state(), kStateA);
        // A picker that is not found goes to the log in both passes. It adds no box, which is why
        // the debug pass counts two boxes for three absent controls.
        EXPECT_TRUE(log.hasLine("The color picker for preset (colrPickGone) can not be found."));
        if (!debug) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].title, "Debug Warning");
        EXPECT_EQ(boxes.boxes[0].text, "sldrGone, the slider can not be found.");
        EXPECT_EQ(boxes.boxes[1].title, "Debug Warning");
        EXPECT_EQ(boxes.boxes[1].text, "chkBxGone, the checkbox for this preset can not be found.");
    }
}

TEST_F(PresetStoreTest, StoredValuesAreHeldToRangeOrSkippedWholeControls)
{
    // One stored slider and what it must show after the load. Finite numbers are held to 0 to
    // 1000, so 1e9 gives 1000 and -5 gives 0. A value that is absent, not a number or infinite
    // skips the slider, and so does a switch that is absent or unreadable.
    struct Slider
    {
        const char* value;    // nullptr: no key
        const char* enabled;
        bool loads;
        // Compared only when loads is true; the 0 and false in the other rows are filler.
        double loadedValue;
        bool loadedOn;
    };
    // Every slider starts at 500 and on; each stored "false" that shows on a
    // skipped slider would be half a load.
    const Slider sliders[] = {
        {"1e9", "false", true, 1000, false}, {"-5", "false", true, 0, false},
        {"250.5", "1", true, 250.5, true},   {"nan", "false", false, 0, false},
        {"inf", "false", false, 0, false},   {"-inf", "false", false, 0, false},
        {"abc", "false", false, 0, false},   {"250", "maybe", false, 0, false},
        {nullptr, "false", false, 0, false}, {"250", nullptr, false, 0, false},
    };
    // One stored colour. Each channel is held to 0 to 255, so 300 and 1e9 give 255 and -4 gives 0.
    // One bad or absent channel skips all three.
    struct Picker
    {
        const char* red;
        const char* green;
        const char* blue;
        bool loads;
        QColor loaded;
    };
    const Picker pickers[] = {
        {"300", "20", "1e9", true, QColor(255, 20, 255)},
        {"-4", "20", "30", true, QColor(0, 20, 30)},
        {"abc", "20", "30", false, {}},
        {"10", "nan", "30", false, {}},
        {"10", "20", nullptr, false, {}},
    };
    // No channel in the table is 9, so a single channel taken over from a skipped picker would
    // show.
    const QColor startColor(9, 9, 9);

    // The section header stands for the first part of the key, and backslashes separate the parts
    // below it, as in the INI files QSettings writes.
    QString body = "[2000]\n";
    const QString g = "UserPresets\\Advanced\\Corrupt\\";
    CTestPane corruptPane;
    std::vector<CSemaroSliderBlockImpl*> blocks;
    // Row i becomes the control sldr followed by i. The log lines checked at the end depend on
    // this, so a new row belongs at the end of the table.
    for (size_t i = 0; i < std::size(sliders); ++i) {
        const QString id = QString("sldr%1").arg(i);
        blocks.push_back(new CSemaroSliderBlockImpl(&corruptPane));
        blocks.back()->setObjectName(id);
        blocks.back()->setValue(500);
        if (sliders[i].value)
            body += g + "Sliders\\" + id + "\\Value=" + sliders[i].value + "\n";
        if (sliders[i].enabled)
            body += g + "Sliders\\" + id + "\\Enabled=" + sliders[i].enabled + "\n";
    }
    std::vector<CColorPicker*> colorPickers;
    for (size_t i = 0; i < std::size(pickers); ++i) {
        const QString id = QString("colrPick%1").arg(i);
        colorPickers.push_back(new CColorPicker(&corruptPane));
        colorPickers.back()->setObjectName(id);
        colorPickers.back()->setColor(startColor);
        const char* values[] = {pickers[i].red, pickers[i].green, pickers[i].blue};
        const char* keys[] = {"Red", "Green", "Blue"};
        for (int c = 0; c < 3; ++c) {
            // A null entry writes no line at all, which differs from a line with an empty value.
            if (values[c])
                body += g + "ColorPickers\\" + id + "\\" + keys[c] + "=" + values[c] + "\n";
        }
    }
    auto* good = new QCheckBox(&corruptPane);
    good->setObjectName("chkBxGood");
    auto* bad = new QCheckBox(&corruptPane);
    bad->setObjectName("chkBxBad");
    body += g + "CheckBoxes\\chkBxGood\\Checked=true\n" + g + "CheckBoxes\\chkBxBad\\Checked=abc\n";
    writeSettingsFile(body);

    // Started just before the load, so the log holds only what the load reports.
    LogCapture log;
    LoadInto(&corruptPane, kAdvanced, "Corrupt");

    // Counts the controls that must be skipped: seven sliders, three pickers and one check box
    // make 11.
    int skipped = 0;
    for (size_t i = 0; i < std::size(sliders); ++i) {
        const Slider& k = sliders[i];
        SCOPED_TRACE(std::string("slider ") + (k.value ? k.value : "(none)") + " / " + (k.enabled ? k.enabled : "(none)"));
        // A skipped slider must keep both its value of 500 and its switch. Taking over only the
        // half that could be read is a failure.
        EXPECT_EQ(blocks[i]->value(), k.loads ? k.loadedValue : 500);
        EXPECT_EQ(blocks[i]->isBlockEnabled(), k.loads ? k.loadedOn : true);
        skipped += !k.loads;
    }
    for (size_t i = 0; i < std::size(pickers); ++i) {
        SCOPED_TRACE("picker " + std::to_string(i));
        EXPECT_EQ(colorPickers[i]->color(), pickers[i].loads ? pickers[i].loaded : startColor);
        skipped += !pickers[i].loads;
    }
    EXPECT_TRUE(good->isChecked());
    // A plain QVariant conversion would take "abc" for true and check the box, so this shows that
    // the text was refused.
    EXPECT_FALSE(bad->isChecked());
    ++skipped;

    int logged = 0;
    for (const std::string& line : log.trimmedLines())
        logged += line.find("is missing or not a number") != std::string::npos;
    // Exactly one line for each skipped control, and none for a value that was only held to its
    // range.
    EXPECT_EQ(logged, skipped);
    // sldr3 is the row with nan, sldr7 the one with "maybe", and colrPick3 the one whose green is
    // nan. The message names the exact key that failed.
    EXPECT_TRUE(log.contains("Preset Corrupt: Sliders/sldr3/Value is missing or not a number"));
    EXPECT_TRUE(log.contains("Preset Corrupt: Sliders/sldr7/Enabled is missing or not a number"));
    EXPECT_TRUE(log.contains("Preset Corrupt: ColorPickers/colrPick3/Green is missing or not a number"));
}

TEST_F(PresetStoreTest, FactoryNamesAndTheirFallbacks)
{
    // The position in this list is the mode number, so the order is part of the test: "Automatic"
    // is 0 and "LandscapePro" is 11.
    const QStringList names = {"Automatic", "AutomaticPro", "AutoContrast", "AutoLevels",
                               "AutoColor", "AutoSaturation", "Portrait",   "PortraitPro",
                               "Macro",     "MacroPro",       "Landscape",  "LandscapePro"};
    for (int mode = 0; mode < names.size(); ++mode) {
        SCOPED_TRACE(str(names[mode]));
        EXPECT_TRUE(store.isFactoryMode(mode));
        EXPECT_TRUE(store.isFactoryPreset(names[mode]));
        EXPECT_EQ(store.modeOfFactoryPreset(names[mode]), mode);
        EXPECT_EQ(str(store.factoryPresetNameOfMode(mode)), str(names[mode]));
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // -1 and 12 lie just outside the twelve factory modes. These yes or no questions raise no box,
    // as the count of two further down shows.
    EXPECT_FALSE(store.isFactoryMode(-1));
    EXPECT_FALSE(store.isFactoryMode(12));
    EXPECT_FALSE(store.isFactoryPreset("automatic"));
    EXPECT_FALSE(store.isFactoryPreset(store.batchPresetName()));
    EXPECT_EQ(str(store.batchPresetName()), "__batchmodesettings__");

    // An unknown mode gives a string of the single character 0xFFFF, which Unicode assigns to no
    // character, so it matches none of the names above.
    EXPECT_EQ(store.factoryPresetNameOfMode(13), QString(QChar(0xFFFF)));
    // Names are compared with their case, so "automatic" is unknown. The fallback is 6, the mode
    // of "Portrait" in the list above, with a box to tell the user.
    EXPECT_EQ(store.modeOfFactoryPreset("automatic"), 6);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, "Note:");
    EXPECT_EQ(boxes.boxes[0].text, "Unknown preset:13");
    EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Warning);
    EXPECT_EQ(boxes.boxes[1].title, "Note:");
    EXPECT_EQ(boxes.boxes[1].text, "Unknown preset:automatic");
}

// How the settings file is made unwritable, and whether that holds for the
// user running the test (root writes a read-only file anyway).
enum class EUnwritable { ReadOnlyFile, ReadOnlyFolder, FolderInPlaceOfFile };

// Also supplies the names of the test instances, so it may return only letters, digits and
// underscores, and a different text for each value.
const char* nameOf(EUnwritable way)
{
    switch (way) {
    case EUnwritable::ReadOnlyFile:
        return "ReadOnlyFile";
    case EUnwritable::ReadOnlyFolder:
        return "ReadOnlyFolder";
    default:
        return "FolderInPlaceOfFile";
    }
}

// GoogleTest finds this function through the namespace of the enum, so the two have to stay
// together.
void PrintTo(EUnwritable way, std::ostream* os)
{
    *os << nameOf(way);
}

class UnwritableStoreTest : public PresetStoreTest, public ::testing::WithParamInterface<EUnwritable>
{
protected:
    // Undoes makeUnwritable, because later tests of the process use the same settings file. An
    // empty mFile means that it was not called and there is nothing to undo.
    void TearDown() override
    {
        if (mFile.isEmpty())
            return;
        // The folder comes first: while it is read-only, nothing inside it can be removed.
        QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo(mFile).isDir())
            QDir(mFile).removeRecursively();
        else
            QFile::setPermissions(mFile, QFile::ReadOwner | QFile::WriteOwner);
    }

    // False when the store can still be written (root).
    bool makeUnwritable()
    {
        mFile = QSettings().fileName();
        mFolder = QFileInfo(mFile).path();
        switch (GetParam()) {
        case EUnwritable::ReadOnlyFile:
            QFile::setPermissions(mFile, QFile::ReadOwner);
            break;
        case EUnwritable::ReadOnlyFolder:
            QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::ExeOwner);
            break;
        case EUnwritable::FolderInPlaceOfFile:
            QFile::remove(mFile);
            QDir().mkpath(mFile);
            break;
        }
        // Tries the access instead of relying on the permission bits, which root ignores. Append
        // mode leaves the file's content alone. A file that cannot be opened or a folder that
        // takes no new file is enough; a folder in place of the file defeats root as well, so that
        // case is not skipped.
        QFile file(mFile);
        QTemporaryFile beside(mFolder + "/probe-XXXXXX");
        return !file.open(QIODevice::ReadWrite | QIODevice::Append) || !beside.open();
    }

    QString mFile;
    QString mFolder;
};

TEST_P(UnwritableStoreTest, FailedSaveSaysNotSavedAndLeavesTheStoreAsItWas)
{
    pane.set(kStateA);
    // Has to be saved while the store can still be written, so that "Old" exists for the overwrite
    // and the delete.
    ASSERT_TRUE(save(&pane.pane, kAdvanced, "Old"));
    if (!makeUnwritable())
        GTEST_SKIP() << "this user can write the settings file anyway";
    // Taken after the change, not before it: putting a folder in place of the file deletes the
    // file, so what can be read may differ from what was saved.
    const QMap<QString, QVariant> before = storedValues();

    pane.set(kStateB);
    boxes.answer = MsgButtonYes;
    for (const char* name : {"Old", "New"}) {
        SCOPED_TRACE(name);
        boxes.boxes.clear();
        // Saving without asking leaves the failure as the only reason for a box, for the existing
        // name and the new one alike.
        EXPECT_FALSE(save(&pane.pane, kAdvanced, name, false));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Warning);
        EXPECT_EQ(boxes.boxes[0].text, "The preset \"" + std::string(name) + "\" was not saved: the settings file "
                                           + str(mFile) + " could not be written.");
        // Nothing of the failed save is seen by the next reader in this process.
        EXPECT_EQ(storedValues(), before);
    }
    boxes.boxes.clear();
    // "Old" may be gone with the deleted file, and then there is nothing to delete or load.
    if (store.presetExists(kAdvanced, "Old")) {
        EXPECT_FALSE(store.deletePreset(kAdvanced, "Old"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("was not deleted"), std::string::npos);
        EXPECT_EQ(storedValues(), before);
        LoadInto(&pane.pane, kAdvanced, "Old");
        // The pane was left at kStateB, so kStateA comes from the stored preset that survived both
        // the failed overwrite and the failed delete.
        EXPECT_EQ(pane.state(), kStateA);
    }
}

// The lambda ends each instance name with the way it uses, as in
// Ways/UnwritableStoreTest.FailedSaveSaysNotSavedAndLeavesTheStoreAsItWas/ReadOnlyFile, so that
// one way can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Ways, UnwritableStoreTest,
                         ::testing::Values(EUnwritable::ReadOnlyFile, EUnwritable::ReadOnlyFolder,
                                           EUnwritable::FolderInPlaceOfFile),
                         [](const ::testing::TestParamInfo<EUnwritable>& info) { return nameOf(info.param); });

} // namespace
