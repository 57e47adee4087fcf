/*
 * Steps a zoom through a fixed list of percentages, with fit as an extra stop wherever its scale
 * falls. The state is an index into the list, or -1 for fit, beside a fit scale and a pixel ratio
 * set from outside. Stepping compares scales and not indexes, so it works from fit too, and the
 * methods that change the stop return whether it changed.
 */
#include "gui/CPreviewZoom.h"

#include <cmath>

namespace {
// Has to stay in levels(): actualPixels looks it up, and a miss would give -1, which is fit.
constexpr float kActualPixels = 100;
// Two scales this close show the same picture: Fit is no stop of its own
// beside a level it equals.
constexpr double kSameScale = 1e-9;
} // namespace

const QList<float>& CPreviewZoom::levels()
{
    // Ascending, as zoomIn takes the first larger level and zoomOut the last smaller one.
    static const QList<float> all = {1,   1.5f, 2,   3,   4,   5,   6.25f, 8.33f, 12.5f, 16.7f,
                                     25,  33.3f, 50, 66.7f, 100, 150, 200,  250,   300,   400,
                                     500, 600,  800, 1000, 1200, 1700, 2200, 3000, 4000,  5000};
    return all;
}

QString CPreviewZoom::levelLabel(float percent)
{
    return QString::number(double(percent), 'g', 6) + QLatin1Char('%');
}

const QString& CPreviewZoom::fitLabel()
{
    static const QString label = QStringLiteral("Fit");
    return label;
}

QString CPreviewZoom::label() const
{
    return isFit() ? fitLabel() : levelLabel(levels().at(mLevel));
}

void CPreviewZoom::setFitScale(double scale)
{
    // Unusable values are dropped, and the last good one stays.
    if (scale > 0 && std::isfinite(scale))
        mFitScale = scale;
}

void CPreviewZoom::setPixelRatio(double ratio)
{
    if (ratio > 0 && std::isfinite(ratio))
        mPixelRatio = ratio;
}

double CPreviewZoom::scaleOfLevel(int level) const
{
    return double(levels().at(level)) / 100.0 / mPixelRatio;
}

double CPreviewZoom::scale() const
{
    return isFit() ? mFitScale : scaleOfLevel(mLevel);
}

// At ratio 1 with fit at 0.4, 33.3 % steps to fit, and from there to 50 %.
bool CPreviewZoom::zoomIn()
{
    const double now = scale();
    for (int i = 0; i < levels().size(); ++i) {
        const double next = scaleOfLevel(i);
        if (next <= now + kSameScale)
            continue;
        // Fit lies between the level shown and the next one.
        if (!isFit() && mFitScale > now + kSameScale && mFitScale < next - kSameScale)
            return fit();
        mLevel = i;
        return true;
    }
    // Fit can lie above the highest level, and is then the last stop.
    if (!isFit() && mFitScale > now + kSameScale)
        return fit();
    return false;
}

bool CPreviewZoom::zoomOut()
{
    const double now = scale();
    for (int i = int(levels().size()) - 1; i >= 0; --i) {
        const double next = scaleOfLevel(i);
        if (next >= now - kSameScale)
            continue;
        if (!isFit() && mFitScale < now - kSameScale && mFitScale > next + kSameScale)
            return fit();
        mLevel = i;
        return true;
    }
    if (!isFit() && mFitScale < now - kSameScale)
        return fit();
    return false;
}

bool CPreviewZoom::fit()
{
    const bool changed = !isFit();
    mLevel = -1;
    return changed;
}

bool CPreviewZoom::actualPixels()
{
    const int level = int(levels().indexOf(kActualPixels));
    const bool changed = mLevel != level;
    mLevel = level;
    return changed;
}
