/*
 * Holds the table of modes and turns a mode typed by the user into a parameter record ready to
 * run. The constant rows are copied once into a shared list of Mode objects, and the lookups hand
 * out pointers into that list. MakeParams ties it together: it finds the mode, refuses one that
 * needs the window, builds the record, lets CPaneControls write the start state and last stores
 * the typed value. That order matters, because building the record replaces whatever the caller's
 * record held.
 */
#include "params/CModeCatalog.h"

#include "params/CPaneControls.h"
#include "params/CUserParamsPhotoshop.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A typed value may differ from a range bound stored in single precision.
constexpr double kRangeTolerance = 1e-6;

// Drops blanks and lowers case, so "Smart  Levels" and "smartlevels" both become "smartlevels".
// The casts to unsigned char are needed because isspace and tolower are undefined for negative
// char values, which non-ASCII text can produce.
std::string folded(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using K = CModeCatalog::EKind;
using P = CModeCatalog::EPane;

const char kAllFilters[] = "allfilterfunctions.htm";
const char kMacroIcon[] = ":/Mode_Macro.png";
// The three reasons end a sentence that MakeParams begins with "mode '...' cannot run from the
// command line: ", hence the small first letter.
const char kCustomWhyNot[] = "it runs a stored custom preset chosen in the plug-in's window; use --preset NAME";
const char kBatchWhyNot[] = "it repeats the plug-in's last operation; use --batch";
const char kFinalTouchWhyNot[] =
    "it adjusts the result of an earlier enhancement inside the plug-in's window; use --batch to repeat a "
    "confirmed one";

// Rows fill these fields by position, so a field added or moved here means changing every row.
// menuOrder is the one field that build does not copy; menuOrderOf reads it from the rows.
struct SRow
{
    int number;
    const char* name;
    K kind;
    const char* factoryPreset;
    P pane;
    const char* icon;
    const char* presetIcon;
    const char* helpPage;
    bool batchReplayable;
    int menuGroup;
    int menuOrder; // within the menu, before the group
    const char* whyNot;
};

// In number order; the menu's order is (group, menuOrder).
const SRow kRows[] = {
    {0, "Automatic", K::OneClick, "Automatic", P::Advanced, "", ":/Mode_Automatic.png", "", true, 0, 0, ""},
    {1, "AutomaticPro", K::OneClick, "AutomaticPro", P::Advanced, "", ":/Mode_AutomaticPro.png", "", true, 0, 0, ""},
    {2, "Auto Contrast", K::OneClick, "AutoContrast", P::Advanced, "", kMacroIcon, "", true, 0, 0, ""},
    {3, "Auto Levels", K::OneClick, "AutoLevels", P::Advanced, "", kMacroIcon, "", true, 0, 0, ""},
    {4, "Auto Color", K::OneClick, "AutoColor", P::Advanced, "", kMacroIcon, "", true, 0, 0, ""},
    {5, "Auto Saturation", K::OneClick, "AutoSaturation", P::Advanced, "", kMacroIcon, "", true, 0, 0, ""},
    {6, "Portrait", K::OneClick, "Portrait", P::Advanced, "", ":/Mode_Portrait.png", "", true, 0, 0, ""},
    {7, "PortraitPro", K::OneClick, "PortraitPro", P::Advanced, "", ":/Mode_PortraitPro.png", "", true, 0, 0, ""},
    {8, "Macro", K::OneClick, "Macro", P::Advanced, "", ":/Mode_Macro.png", "", true, 0, 0, ""},
    {9, "MacroPro", K::OneClick, "MacroPro", P::Advanced, "", ":/Mode_MacroPro.png", "", true, 0, 0, ""},
    {10, "Landscape", K::OneClick, "Landscape", P::Advanced, "", ":/Mode_Landscape.png", "", true, 0, 0, ""},
    {11, "LandscapePro", K::OneClick, "LandscapePro", P::Advanced, "", ":/Mode_LandscapePro.png", "", true, 0, 0, ""},
    {12, "Advanced", K::Pane, "", P::Advanced, "", "", "advancedenhancementoptions.htm", true, 0, 0, ""},
    {13, "Custom", K::WindowOnly, "", P::Advanced, "", "", "", true, 0, 0, kCustomWhyNot},
    {14, "Batch", K::WindowOnly, "", P::None, "", "", "", false, 0, 0, kBatchWhyNot},
    {15, "Final Touch", K::WindowOnly, "", P::FinalTouch, "", "", "finaltouch.htm", true, 0, 0, kFinalTouchWhyNot},
    {17, "Smart Sharpness", K::SingleFilter, "", P::Generic, ":/All Filters/Sharpen_24x24.png", "", kAllFilters, true, 1, 1, ""},
    {18, "Smart Blur", K::SingleFilter, "", P::Generic, ":/All Filters/SmartSharpen_24x24.png", "", kAllFilters, true, 1, 2, ""},
    {19, "Add Illumination", K::SingleFilter, "", P::Generic, "", "", "illumination.htm", true, 0, 0, ""},
    {20, "Add Digital Flash", K::SingleFilter, "", P::Generic, ":/All Filters/Flash_Icon._24x24.png", "", kAllFilters, true, 2, 1, ""},
    {21, "Saturation", K::SingleFilter, "", P::Generic, ":/All Filters/Saturation_24x24.png", "", kAllFilters, true, 2, 2, ""},
    {22, "Smart Contrast", K::SingleFilter, "", P::Generic, ":/All Filters/SmartContrast01_24x24.png", "", kAllFilters, true, 3, 1, ""},
    {23, "Smart Brightness", K::SingleFilter, "", P::Generic, ":/All Filters/SmartBrightness_24x24.png", "", kAllFilters, true, 3, 2, ""},
    {24, "Smart Gamma", K::SingleFilter, "", P::Generic, ":/All Filters/SmartGamma 24x24.png", "", kAllFilters, true, 3, 3, ""},
    {25, "B&W Spots Removal", K::SingleFilter, "", P::Generic, ":/All Filters/BW Noise 24x24.png", "", kAllFilters, true, 4, 1, ""},
    {26, "Noise Reduction", K::SingleFilter, "", P::Generic, ":/All Filters/Noise 24x24.png", "", kAllFilters, true, 4, 2, ""},
    {27, "Moire Reduction", K::SingleFilter, "", P::Generic, ":/All Filters/Moire 24x24.png", "", kAllFilters, true, 4, 3, ""},
    {28, "Temperature", K::SingleFilter, "", P::Generic, ":/All Filters/Temperature1_24x24.png", "", kAllFilters, true, 5, 1, ""},
    {29, "Auto Color", K::SingleFilter, "", P::Generic, ":/All Filters/AutoColor02_24x24.png", "", kAllFilters, true, 5, 2, ""},
    {30, "Color Filter", K::SingleFilter, "", P::Generic, ":/All Filters/Filter_24x24.png", "", kAllFilters, true, 5, 3, ""},
    {32, "Smart Levels", K::Pane, "", P::ThreeSliders, ":/All Filters/SmartLevels01_24x24.png", "", kAllFilters, true, 3, 4, ""},
    {33, "Adjustments", K::Pane, "", P::ThreeSliders, "", "", "adjustments.htm", true, 0, 0, ""},
};

std::vector<CModeCatalog::Mode> build()
{
    std::vector<CModeCatalog::Mode> modes;
    for (const SRow& r : kRows) {
        CModeCatalog::Mode m;
        m.number = r.number;
        m.name = r.name;
        m.kind = r.kind;
        m.factoryPreset = r.factoryPreset;
        m.pane = r.pane;
        m.icon = r.icon;
        m.presetIcon = r.presetIcon;
        m.helpPage = r.helpPage;
        m.batchReplayable = r.batchReplayable;
        m.menuGroup = r.menuGroup;
        m.whyNot = r.whyNot;
        // Derived from the kind, so a new WindowOnly row also needs a whyNot text: MakeParams
        // prints it when it refuses the mode.
        m.runnable = r.kind != K::WindowOnly;
        modes.push_back(m);
    }
    return modes;
}

int menuOrderOf(int number)
{
    for (const SRow& r : kRows)
        if (r.number == number)
            return r.menuOrder;
    return 0;
}

} // namespace

// The list is built on the first call and not changed afterwards, so pointers to its elements stay
// valid while the program runs.
const std::vector<CModeCatalog::Mode>& CModeCatalog::All()
{
    static const std::vector<Mode> modes = build();
    return modes;
}

// Searches instead of indexing, because the numbers have gaps: Smart Sharpness is number 17 but
// the seventeenth row, at index 16.
const CModeCatalog::Mode* CModeCatalog::ByNumber(int number)
{
    for (const Mode& m : All())
        if (m.number == number)
            return &m;
    return nullptr;
}

const CModeCatalog::Mode* CModeCatalog::ByFactoryPreset(const std::string& name)
{
    // Modes without a preset store an empty name, so without this test an empty argument would
    // return Advanced, the first of them.
    if (name.empty())
        return nullptr;
    for (const Mode& m : All())
        if (m.factoryPreset == name)
            return &m;
    return nullptr;
}

std::vector<const CModeCatalog::Mode*> CModeCatalog::MenuEntries()
{
    std::vector<const Mode*> entries;
    for (const Mode& m : All())
        if (m.menuGroup > 0)
            entries.push_back(&m);
    // Sorts by group, then by place within the group. Smart Levels, number 32, has group 3 and
    // order 4, so it follows Smart Gamma (3, 3) and precedes B&W Spots Removal (4, 1).
    std::stable_sort(entries.begin(), entries.end(), [](const Mode* a, const Mode* b) {
        return a->menuGroup != b->menuGroup ? a->menuGroup < b->menuGroup
                                            : menuOrderOf(a->number) < menuOrderOf(b->number);
    });
    return entries;
}

const CModeCatalog::Mode* CModeCatalog::Find(const std::string& text)
{
    const std::vector<Mode>& modes = All();
    // Text made of digits alone is taken as a number and is not tried as a name. The empty test is
    // needed because all_of is true for an empty range.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More than three digits become -1, which no mode has, so a long string cannot overflow.
        // "007" finds mode 7, but "0007" finds nothing.
        const long number = text.size() <= 3 ? std::strtol(text.c_str(), nullptr, 10) : -1;
        for (const Mode& m : modes)
            if (m.number == number)
                return &m;
        return nullptr;
    }
    const std::string wanted = folded(text);
    // Factory preset names first, then mode names in number order, so that
    // "Auto Color" is the one-click mode rather than the single tool.
    for (const Mode& m : modes)
        if (!m.factoryPreset.empty() && folded(m.factoryPreset) == wanted)
            return &m;
    // The single tool "Auto Color" is hidden here by the preset match above, so it is reached by
    // its number, 29.
    for (const Mode& m : modes)
        if (folded(m.name) == wanted)
            return &m;
    return nullptr;
}

// Six significant digits at most, without trailing zeros: a bound of 0.1 held in single precision
// prints as 0.1.
std::string CModeCatalog::FormatValue(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// An unknown or refused mode returns before params is touched. A bad value is found later, when
// params already holds the mode's record with its start state, so callers must check the returned
// text before using it.
std::string CModeCatalog::MakeParams(const std::string& modeText, const std::string* value,
                                     CUserParamsPhotoshop& params)
{
    const Mode* mode = Find(modeText);
    if (!mode)
        return "unknown mode '" + modeText + "' (see 'semaro modes')";
    if (!mode->runnable)
        return "mode '" + mode->name + "' cannot run from the command line: " + mode->whyNot;
    params = CUserParamsPhotoshop(mode->number);
    // What the mode's window runs when confirmed as it opens.
    if (mode->kind != EKind::OneClick)
        CPaneControls::WriteStartFields(mode->number, params);
    if (!value)
        return std::string();
    if (!params.mSingleValue)
        return "--value applies to the single-filter modes only; '" + mode->name + "' has no single slider";
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    const double shown = std::strtod(value->c_str(), &end);
    // An empty string leaves end at its terminator and would pass the second test, so it is
    // checked by itself. "5x" stops at the x, and "inf" and "nan" parse fully but are not finite.
    if (value->empty() || *end != '\0' || errno != 0 || !std::isfinite(shown))
        return "invalid value '" + *value + "' (expected a number)";
    const double low = params.mSingleMin, high = params.mSingleMax;
    // The slack grows with the larger bound but not below the tolerance itself: bounds of 2000 and
    // 10000 allow 0.01, bounds of 0 and 1 allow 0.000001.
    const double slack = kRangeTolerance * std::max(1.0, std::max(std::fabs(low), std::fabs(high)));
    if (shown < low - slack || shown > high + slack)
        return "value " + *value + " is outside the range of " + params.mSingleLabel + ", " + FormatValue(low) +
               " to " + FormatValue(high);
    // A value accepted within the slack can convert to just outside the slider scale. With
    // sharpness, 71.00005 gives about 1000.001, which is cut to 1000.
    const double stored = std::min(1000.0, std::max(0.0, params.mSingleFromDisplay(shown)));
    *params.mSingleValue = static_cast<float>(stored);
    return std::string();
}
