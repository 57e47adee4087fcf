#include "params/CModeCatalog.h"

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

std::string folded(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* factoryPresetOf(int mode)
{
    switch (mode) {
    case GUIMode_Automatic: return "Automatic";
    case GUIMode_AutomaticPro: return "AutomaticPro";
    case GUIMode_AutoContrast: return "AutoContrast";
    case GUIMode_AutoLevels: return "AutoLevels";
    case GUIMode_AutoColor: return "AutoColor";
    case GUIMode_AutoSaturation: return "AutoSaturation";
    case GUIMode_Portrait: return "Portrait";
    case GUIMode_PortraitPro: return "PortraitPro";
    case GUIMode_Macro: return "Macro";
    case GUIMode_MacroPro: return "MacroPro";
    case GUIMode_Landscape: return "Landscape";
    case GUIMode_LandscapePro: return "LandscapePro";
    default: return "";
    }
}

const char* whyNotRunnable(int mode)
{
    switch (mode) {
    case GUIMode_Custom: return "it runs a stored custom preset, which only the plug-in's window can choose";
    case GUIMode_Batch: return "it repeats the plug-in's last operation, which the command line does not keep";
    case GUIMode_FinalTouch: return "it adjusts the result of an earlier enhancement inside the plug-in's window";
    default: return "";
    }
}

std::vector<CModeCatalog::Mode> build()
{
    std::vector<CModeCatalog::Mode> modes;
    for (int number = 0; number <= 33; ++number) {
        if (number == 16 || number == 31)
            continue;  // values without a mode
        CModeCatalog::Mode m;
        m.number = number;
        m.name = CUserParamsPhotoshop::getModeAsString(number);
        m.factoryPreset = factoryPresetOf(number);
        m.whyNot = whyNotRunnable(number);
        m.runnable = m.whyNot.empty();
        modes.push_back(m);
    }
    return modes;
}

} // namespace

const std::vector<CModeCatalog::Mode>& CModeCatalog::All()
{
    static const std::vector<Mode> modes = build();
    return modes;
}

const CModeCatalog::Mode* CModeCatalog::Find(const std::string& text)
{
    const std::vector<Mode>& modes = All();
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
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
    for (const Mode& m : modes)
        if (folded(m.name) == wanted)
            return &m;
    return nullptr;
}

std::string CModeCatalog::FormatValue(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string CModeCatalog::MakeParams(const std::string& modeText, const std::string* value,
                                     CUserParamsPhotoshop& params)
{
    const Mode* mode = Find(modeText);
    if (!mode)
        return "unknown mode '" + modeText + "' (see 'semaro modes')";
    if (!mode->runnable)
        return "mode '" + mode->name + "' cannot run from the command line: " + mode->whyNot;
    params = CUserParamsPhotoshop(mode->number);
    if (!value)
        return std::string();
    if (!params.mSingleValue)
        return "--value applies to the single-filter modes only; '" + mode->name + "' has no single slider";
    char* end = nullptr;
    errno = 0;
    const double shown = std::strtod(value->c_str(), &end);
    if (value->empty() || *end != '\0' || errno != 0 || !std::isfinite(shown))
        return "invalid value '" + *value + "' (expected a number)";
    const double low = params.mSingleMin, high = params.mSingleMax;
    const double slack = kRangeTolerance * std::max(1.0, std::max(std::fabs(low), std::fabs(high)));
    if (shown < low - slack || shown > high + slack)
        return "value " + *value + " is outside the range of " + params.mSingleLabel + ", " + FormatValue(low) +
               " to " + FormatValue(high);
    const double stored = std::min(1000.0, std::max(0.0, params.mSingleFromDisplay(shown)));
    *params.mSingleValue = static_cast<float>(stored);
    return std::string();
}
