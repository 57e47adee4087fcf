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

private:
    static int record(const SMessageBox& box, void* user)
    {
        static_cast<MessageBoxRecorder*>(user)->boxes.push_back(box);
        return MsgButtonOk;
    }
};
