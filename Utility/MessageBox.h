#pragma once

#include <string>

// The one way the program shows a message box. The engine has no widgets:
// the plug-in installs a handler that shows a real box, tests install one
// that records, command-line tools one that prints. Without a handler the box
// is logged and answered as one nobody saw (UnseenBoxAnswer).

enum class EMsgIcon { Information, Warning, Critical, Question };

// The toolkit's own button values, so that a real box passes them through.
enum EMsgButton {
    MsgButtonOk = 0x00000400,
    MsgButtonYes = 0x00004000,
    MsgButtonNo = 0x00010000,
    MsgButtonCancel = 0x00400000,
};

struct SMessageBox
{
    std::string title;
    std::string text;
    EMsgIcon icon = EMsgIcon::Information;
    int buttons = MsgButtonOk;
    // The text is ours and written as rich text; any other text is shown
    // as it stands, so that markup in a message never takes effect.
    bool richText = false;
};

// Returns the button pressed.
using MessageBoxHandler = int (*)(const SMessageBox& box, void* user);

void SetMessageBoxHandler(MessageBoxHandler handler, void* user);
int ShowMessageBox(const SMessageBox& box);

// What a box that nobody sees answers: No to a question, else OK.
int UnseenBoxAnswer(int buttons);

// A question with Yes and No. True only when Yes was pressed: a handler that
// answers by itself (OK, 0, anything else) never confirms what it was asked.
bool AskYesNo(const std::string& title, const std::string& text);

// A warning box that only shows while SEMARO_DEBUG_MBOX is set; otherwise
// nothing is shown and OK is reported.
int ShowDebugWarning(const std::string& title, const std::string& text);
