/*
 * Passes each message box to the installed handler, or to logOnly when there is none, and returns
 * the button it reports. The handler and its user pointer are stored and fetched as a pair under
 * one mutex.
 */
#include "Utility/MessageBox.h"

#include "Utility/Log.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex gHandlerMutex;
MessageBoxHandler gHandler = nullptr;
void* gHandlerUser = nullptr;

int logOnly(const SMessageBox& box, void*)
{
    Log(2, "Message box \"%s\": %s", box.title.c_str(), box.text.c_str());
    return UnseenBoxAnswer(box.buttons);
}

} // namespace

int UnseenBoxAnswer(int buttons)
{
    // Yes with No is 0x14000, which contains 0x10000, so the answer is No; OK with Cancel gives
    // OK.
    return (buttons & MsgButtonNo) ? MsgButtonNo : MsgButtonOk;
}

void SetMessageBoxHandler(MessageBoxHandler handler, void* user)
{
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    gHandler = handler;
    gHandlerUser = user;
}

int ShowMessageBox(const SMessageBox& box)
{
    MessageBoxHandler handler;
    void* user;
    {
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler ? gHandler : logOnly;
        user = gHandlerUser;
    }
    // Called outside the lock, so a handler may open another box or replace itself. A replaced
    // handler may still be running, so its user data must outlive that call.
    return handler(box, user);
}

bool AskYesNo(const std::string& title, const std::string& text)
{
    SMessageBox box;
    box.title = title;
    box.text = text;
    box.icon = EMsgIcon::Question;
    box.buttons = MsgButtonYes | MsgButtonNo;
    return ShowMessageBox(box) == MsgButtonYes;
}

int ShowDebugWarning(const std::string& title, const std::string& text)
{
    if (!std::getenv("SEMARO_DEBUG_MBOX"))
        return MsgButtonOk;
    SMessageBox box;
    box.title = title;
    box.text = text;
    box.icon = EMsgIcon::Warning;
    box.buttons = MsgButtonOk;
    return ShowMessageBox(box);
}
