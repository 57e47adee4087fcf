#pragma once

#include <Qt>

class QPoint;

// How the wheel and the keys move a slider block: by one displayed step
// (the last decimal the value box shows), ten with Shift or with PageUp and
// PageDown. Steps are counted in displayed units, so that every slider
// moves by what its box shows, whatever its conversion; up is toward the
// larger displayed number.
class CSliderSteps
{
public:
    static constexpr double kStep = 0.1; // one decimal shown
    static constexpr int kLargeStep = 10;
    // One notch of a mouse wheel, in the toolkit's eighths of a degree.
    static constexpr int kNotch = 120;

    // The displayed value moved by steps, on the displayed grid and inside
    // bottom .. top.
    static double stepped(double displayed, int steps, double bottom, double top);
    // Up/Down (ten with Shift), PageUp/PageDown; 0 for any other key.
    static int ofKey(int key, Qt::KeyboardModifiers modifiers);

    // The whole notches a wheel has turned: fine-grained wheels and
    // touchpads send parts of a notch, which add up.
    int ofWheel(const QPoint& angleDelta, bool inverted, Qt::KeyboardModifiers modifiers);

private:
    int mRemainder = 0;
};
