#pragma once

// Whether SHIFT is held as the filter starts, which turns batch mode off.
// Where the platform cannot tell (offscreen, Wayland) the environment
// variable SEMARO_BATCH_OFF counts as SHIFT held; it counts everywhere.
class CShiftKey
{
public:
    static bool isHeld();
};
