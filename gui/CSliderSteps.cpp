#include "gui/CSliderSteps.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPerUnit = 1 / CSliderSteps::kStep;
// A range end given as 0.1 is 0.9999999 tenths in binary: it still counts
// as on the grid.
constexpr double kGridTolerance = 1e-6;

} // namespace

double CSliderSteps::stepped(double displayed, int steps, double bottom, double top)
{
    if (!std::isfinite(displayed))
        return displayed;
    const double lowest = std::ceil(std::min(bottom, top) * kPerUnit - kGridTolerance);
    const double highest = std::floor(std::max(bottom, top) * kPerUnit + kGridTolerance);
    const double onGrid = std::round(displayed * kPerUnit) + steps;
    return std::clamp(onGrid, lowest, highest) / kPerUnit;
}

int CSliderSteps::ofKey(int key, Qt::KeyboardModifiers modifiers)
{
    const int factor = modifiers & Qt::ShiftModifier ? kLargeStep : 1;
    switch (key) {
    case Qt::Key_Up:
        return factor;
    case Qt::Key_Down:
        return -factor;
    case Qt::Key_PageUp:
        return kLargeStep;
    case Qt::Key_PageDown:
        return -kLargeStep;
    default:
        return 0;
    }
}

int CSliderSteps::ofWheel(const QPoint& angleDelta, bool inverted, Qt::KeyboardModifiers modifiers)
{
    // Some systems turn a vertical wheel with a modifier held into a
    // horizontal one.
    int delta = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    if (inverted)
        delta = -delta;
    mRemainder += delta;
    const int notches = mRemainder / kNotch;
    mRemainder -= notches * kNotch;
    return notches * (modifiers & Qt::ShiftModifier ? kLargeStep : 1);
}
