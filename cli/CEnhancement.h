#pragma once

#include "params/CUserParamsPhotoshop.h"

#include <string>

class CHostDocument;
class CProgressLine;

// One enhancement of a document, run in this process exactly as the
// plug-in's one-click run does: the filter rectangle goes into the planes
// through the host exchange, the enhancement pipeline runs on them with
// the mode's record, and the result comes back through the exchange.
class CEnhancement
{
public:
    enum class Outcome { Done, Cancelled, Failed };

    struct Options
    {
        CUserParamsPhotoshop params;
        int threads = 0;                  // 0: the scheduler's own choice
        CProgressLine* progress = nullptr; // shown when set
    };

    static Outcome Run(CHostDocument& document, const Options& options, std::string& error);

    // Asks a run in progress to stop, from a signal handler.
    static void RequestCancel();
    // Installs RequestCancel for SIGINT and SIGTERM.
    static void CancelOnInterrupt();
};
