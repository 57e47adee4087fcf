#pragma once

#include <cstdint>

class CARGBPlane;

// The user-interface step of a Start call: given the host's window, the
// input plane and the output plane, it lets the user work and answers
// whether the output plane is to be written back. A hook installed by a
// desktop-less host replaces it; by default the main window runs.
bool RunUserInterfaceStep(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output);

// The main window, run to its end and destroyed with everything it made.
bool RunMainWindow(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output);

// The program information shown for the About selector: its dialog where a
// display can show it, a plain box otherwise.
void ShowAboutBox();

// Shows boxes with the toolkit's message box (the plug-in's own default).
void InstallToolkitMessageBoxes();
