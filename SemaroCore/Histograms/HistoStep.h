#pragma once

// The sampling step shared by the histogram tasks and the filters that
// sample like them: 5; 1 when both sides are below 700 (if the caller uses
// that rule); a side longer than 1000 and than the other side sets it to
// that side / 200. A square image keeps 5.
inline int HistoSamplingStep(int width, int height, bool smallImageRule = true)
{
    int step = 5;
    if (smallImageRule && height < 700 && width < 700)
        step = 1;
    if (height > 1000 && height > width)
        step = height / 200;
    if (width > 1000 && width > height)
        step = width / 200;
    return step;
}

// The scale that turns sampled counts into estimated whole-image counts.
inline float HistoSamplingFactor(int step)
{
    return static_cast<float>(step * step);
}
