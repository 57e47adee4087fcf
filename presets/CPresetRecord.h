#pragma once

#include <QMap>
#include <QString>

// What a pane's controls show, by object name, as a plain value: the slider
// blocks' internal values (0 to 1000) and switches, the colour pickers'
// components (0 to 255) and the check boxes' states. It is what a preset
// stores; the panes take it from their controls and apply it to them.
class CPresetRecord
{
public:
    static constexpr double kValueMin = 0;
    static constexpr double kValueMax = 1000;
    static constexpr int kComponentMax = 255;

    struct SSlider
    {
        double value = 0;
        bool enabled = false;
        bool operator==(const SSlider& o) const { return value == o.value && enabled == o.enabled; }
        bool operator!=(const SSlider& o) const { return !(*this == o); }
    };
    struct SColor
    {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool operator==(const SColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
        bool operator!=(const SColor& o) const { return !(*this == o); }
    };

    QMap<QString, SSlider> mSliders;
    QMap<QString, SColor> mColorPickers;
    QMap<QString, bool> mCheckBoxes;

    bool isEmpty() const;
    // The other record's controls replace these; controls it lacks stay, as
    // loading a preset into a pane leaves the controls it does not name.
    void overlay(const CPresetRecord& other);

    bool operator==(const CPresetRecord& o) const;
    bool operator!=(const CPresetRecord& o) const { return !(*this == o); }
};
