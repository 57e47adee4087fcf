/*
 * Builds a slider's tool tip from up to three lines: the description found by label, the range,
 * and a hint while the slider is off. The table holds the English source texts, and translation
 * happens at each call, so a tip follows the translator installed at that moment. toolTip collects
 * its lines through description and switchedOffLine, which also work on their own.
 */
#include "gui/CSliderTips.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The translation context: a catalogue must list the texts under this same name, or the English
// ones are shown.
const char kContext[] = "CSliderTips";

struct STip
{
    const char* label;
    const char* description;
};

// Labels as the panes set them; Final Touch says Shadows where the others
// say Dark.
const STip kTips[] = {
    {"Temperature", "Warms or cools the colors: the color temperature of the light, in kelvin."},
    {"Gamma", "Brightens or darkens the middle tones; 1 leaves them as they are."},
    {"Noise", "Smooths away fine grain and noise; higher values smooth more."},
    {"AutoContrast", "Spreads the tones over the whole range automatically."},
    {"Contrast", "Raises or lowers the difference between light and dark tones."},
    {"Brightness", "Makes the picture lighter or darker; 0 leaves it as it is."},
    {"Illumination", "Brings out detail in dark and flat areas with local lighting."},
    {"Digital Flash", "Lights up dark parts of the picture as a flash would."},
    {"Saturation", "Makes the colors stronger or paler."},
    {"B&W Spots", "Removes isolated black and white specks such as dust; higher values remove larger ones."},
    {"Sharpness I", "Sharpens fine detail through local contrast (first pass)."},
    {"Sharpness II", "Sharpens detail through local contrast (second pass)."},
    {"Smart Blur", "Smooths flat areas and keeps the edges sharp."},
    {"Dark", "Darkens the shadows: the level that becomes black."},
    {"Shadows", "Darkens the shadows: the level that becomes black."},
    {"Middle", "Brightens or darkens the middle tones."},
    {"Highlights", "Brightens the highlights: the level that becomes white."},
    {"Moire", "Reduces moire, the wavy patterns of scanned prints."},
    {"AutoColor", "Removes color casts; higher values correct more."},
    {"Fade", "How much of the enhancement is kept against the original picture."},
    {"Color Filter", "Tints the picture with the color chosen beside the slider; higher values tint more."},
};

QString tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Six significant digits without trailing zeros, which also hides binary noise:
// 0.30000000000000004 prints as 0.3.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

QString CSliderTips::description(const QString& label)
{
    // The match is exact and case-sensitive against the untranslated label, so a translated label
    // would find no row.
    for (const STip& tip : kTips)
        if (label == QLatin1String(tip.label))
            return tr(tip.description);
    return QString();
}

QString CSliderTips::switchedOffLine()
{
    return tr("Switched off: double-click to switch it on.");
}

QString CSliderTips::toolTip(const QString& label, double displayedBottom, double displayedTop, bool switchedOn)
{
    QStringList lines;
    const QString what = description(label);
    // An unknown label only loses its description; the range line still follows.
    if (!what.isEmpty())
        lines << what;
    // A displayed range may run downward: a bottom of 100 and a top of -100 print as -100 to 100.
    lines << tr("Range: %1 to %2.").arg(number(std::min(displayedBottom, displayedTop)), number(std::max(displayedBottom, displayedTop)));
    if (!switchedOn)
        lines << switchedOffLine();
    return lines.join(QLatin1Char('\n'));
}
