#pragma once

#include "host/FilterInterface.h"

#include <cstdint>

class CARGBPlane;

// The user-interface step of a Start call: given the host's window, the
// input plane and the output plane, it lets the user work and answers
// whether the output plane is to be written back. A host's request (null:
// none) can ask for one mode's run or the last operation instead, without
// a window. Otherwise a hook installed by a desktop-less host replaces the
// step; by default the main window runs.
bool RunUserInterfaceStep(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output,
                          const FilterHostRequest* request);

// The main window, run to its end and destroyed with everything it made.
bool RunMainWindow(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output);

// The program information shown for the About selector: its dialog where a
// display can show it, a plain box otherwise.
void ShowAboutBox();

// Shows boxes with the toolkit's message box (the plug-in's own default).
void InstallToolkitMessageBoxes();
