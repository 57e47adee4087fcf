#pragma once

#include <QString>

// What a slider's tool tip tells: what its setting does (found by the
// slider's label, which names the same setting in every pane), its range in
// the units its box shows, and while it is switched off, how to switch it on.
class CSliderTips
{
public:
    // Empty for a label the table does not know.
    static QString description(const QString& label);
    static QString toolTip(const QString& label, double displayedBottom, double displayedTop, bool switchedOn);
    static QString switchedOffLine();
};
