#pragma once

#include <string>

// The one way the program shows a message box. The engine has no widgets:
// the plug-in installs a handler that shows a real box, tests install one
// that records, command-line tools one that prints. Without a handler the box
// is logged and answered with OK.

enum class EMsgIcon { Information, Warning, Critical };

enum EMsgButton {
    MsgButtonOk = 0x00000400,
    MsgButtonCancel = 0x00400000,
};

struct SMessageBox
{
    std::string title;
    std::string text;
    EMsgIcon icon = EMsgIcon::Information;
    int buttons = MsgButtonOk;
};

// Returns the button pressed.
using MessageBoxHandler = int (*)(const SMessageBox& box, void* user);

void SetMessageBoxHandler(MessageBoxHandler handler, void* user);
int ShowMessageBox(const SMessageBox& box);

// A warning box that only shows while SEMARO_DEBUG_MBOX is set; otherwise
// nothing is shown and OK is reported.
int ShowDebugWarning(const std::string& title, const std::string& text);
