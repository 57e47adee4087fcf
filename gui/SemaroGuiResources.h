#pragma once

// Registers the compiled-in icons and images. A static library's resources
// are dropped by the linker unless something refers to them: the module
// calls this when it is loaded, the tests before their first window.
void InitSemaroGuiResources();
