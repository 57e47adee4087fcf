#pragma once

#include "params/CUserParamsPhotoshop.h"

#include <cstdint>
#include <optional>
#include <string>

class CHostDocument;
class CProgressLine;

// One enhancement of a document, run in this process exactly as the
// plug-in's one-click run does: the filter rectangle goes into the planes
// through the host exchange, the enhancement pipeline runs on them with
// the mode's record, and the result comes back through the exchange. A
// grey image keeps its transparency (the exchange writes grey back opaque).
// Where the exchange is an identity (see CDocumentPlanes) the planes are
// filled from the document and written back directly, to the same bits.
// An interrupt (see CInterrupt) cancels the run.
class CEnhancement
{
public:
    enum class Outcome { Done, Cancelled, Failed };

    // What the run takes per pixel besides the document: the engine's
    // planes (input, output and the original) and their neighbours.
    static constexpr uint32_t kRunBytesPerPixel = 11;

    enum class Exchange { Direct, ThroughHost };

    struct Options
    {
        CUserParamsPhotoshop params;
        // Then the final-touch pipeline with this record on the result, as
        // the processing window's Final Touch works on its Advanced result.
        std::optional<CUserParamsPhotoshop> finalTouch;
        // ThroughHost sends even the layouts of the direct way through the
        // simulated host, as the plug-in's module would be served.
        Exchange exchange = Exchange::Direct;
        int threads = 0;                  // 0: the scheduler's own choice
        CProgressLine* progress = nullptr; // shown when set
    };

    // Whether the enhancement can take the document: grey or RGB, with at
    // most one extra channel. The error names the file.
    static bool CanEnhance(const CHostDocument& document, const std::string& name, std::string& error);
    static Outcome Run(CHostDocument& document, const Options& options, std::string& error);
};
