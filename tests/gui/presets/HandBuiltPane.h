#pragma once

// A pane as the preset store sees one: named slider blocks, a colour picker
// and a check box, some of them nested as group boxes and tabs nest them.

#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/IWgtPane.h"
#include "params/CModeCatalog.h"
#include "presets/CPresetStore.h"

#include <QCheckBox>
#include <QColor>
#include <QSettings>
#include <QWidget>

#include <ostream>

struct PaneState
{
    double sharpValue;
    bool sharpOn;
    double noiseValue;
    bool noiseOn;
    QColor color;
    bool checked;

    bool operator==(const PaneState& o) const
    {
        return sharpValue == o.sharpValue && sharpOn == o.sharpOn && noiseValue == o.noiseValue
               && noiseOn == o.noiseOn && color == o.color && checked == o.checked;
    }
    friend std::ostream& operator<<(std::ostream& os, const PaneState& s)
    {
        return os << "{" << s.sharpValue << (s.sharpOn ? " on" : " off") << ", " << s.noiseValue
                  << (s.noiseOn ? " on" : " off") << ", rgb(" << s.color.red() << "," << s.color.green() << ","
                  << s.color.blue() << "), " << (s.checked ? "checked" : "unchecked") << "}";
    }
};

// Values no control starts with, and a second set unlike the first.
const PaneState kStateA{250.5, false, 1000, true, QColor(12, 34, 56), true};
const PaneState kStateB{7, true, 0, false, QColor(200, 100, 0), false};

// A pane with no controls of its own: takes and applies records like any.
class CTestPane : public IWgtPane
{
public:
    CTestPane() : IWgtPane(nullptr, GUIMode_Advanced) {}
    void applyGUIParams(CUserParams&) override {}
    CThreadedCore* createThreadedCore(CARGBPlane*, CARGBPlane*, QObject*) override { return nullptr; }
};

// The twelve, in the order of their modes.
inline QStringList FactoryPresetNames()
{
    QStringList names;
    for (const CModeCatalog::Mode& m : CModeCatalog::All())
        if (!m.factoryPreset.empty())
            names.append(QString::fromStdString(m.factoryPreset));
    return names;
}

// What the pane shows, and the stored preset put into it.
inline CPresetRecord Take(QWidget* pane)
{
    return qobject_cast<IWgtPane*>(pane)->take();
}

inline void LoadInto(QWidget* pane, int mode, const QString& name)
{
    if (const std::optional<CPresetRecord> stored = CPresetStore::instance().load(mode, name))
        qobject_cast<IWgtPane*>(pane)->applyTo(*stored);
}

struct HandBuiltPane
{
    CTestPane pane;
    QWidget* group;  // stands for a group box or a tab
    CSemaroSliderBlockImpl* sharp;
    CSemaroSliderBlockImpl* noise;
    CColorPicker* picker;
    QCheckBox* check;

    HandBuiltPane()
    {
        group = new QWidget(&pane);
        sharp = new CSemaroSliderBlockImpl(&pane);
        sharp->setObjectName("sldrSemaro1");
        noise = new CSemaroSliderBlockImpl(group);
        noise->setObjectName("sldrNoise");
        picker = new CColorPicker(group);
        picker->setObjectName("colrPickAutoColor");
        check = new QCheckBox(&pane);
        check->setObjectName("chkBxKeep");
    }

    void set(const PaneState& s)
    {
        sharp->setValue(s.sharpValue);
        sharp->setEnabled(s.sharpOn);
        noise->setValue(s.noiseValue);
        noise->setEnabled(s.noiseOn);
        picker->setColor(s.color);
        check->setChecked(s.checked);
    }

    PaneState state() const
    {
        return {sharp->value(),  sharp->isBlockEnabled(), noise->value(),
                noise->isBlockEnabled(), picker->color(), check->isChecked()};
    }
};

// Every test starts from an empty settings store (the test main gives the
// process a store of its own; tests of one process share it).
inline void ClearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}
