#pragma once

// Records every message box the engine shows, instead of showing it.

#include "Utility/MessageBox.h"

#include <vector>

class MessageBoxRecorder
{
public:
    MessageBoxRecorder() { SetMessageBoxHandler(&MessageBoxRecorder::record, this); }
    ~MessageBoxRecorder() { SetMessageBoxHandler(nullptr, nullptr); }

    std::vector<SMessageBox> boxes;
    // What every box is answered with.
    int answer = MsgButtonOk;

private:
    static int record(const SMessageBox& box, void* user)
    {
        auto* self = static_cast<MessageBoxRecorder*>(user);
        self->boxes.push_back(box);
        return self->answer;
    }
};
