/*
 * Runs one enhancement of a document in this process and reports an outcome with an error text.
 * The samples travel one of two ways, straight between document and planes or through the
 * simulated host, and each way is described by an SPlaneExchange. Both meet in runGuarded, which
 * calls runPipeline to fill the input, run one or two cores through runCore and deliver a
 * completed result. On the way through the host, entryPoint finds its SRunContext in the global
 * gContext, so that has to be set before the host starts.
 */
#include "cli/CEnhancement.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Core/CUnattendedRun.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CGenericEx.h"
#include "cli/CDocumentPlanes.h"
#include "cli/CProgressLine.h"
#include "host/CHostDocument.h"
#include "host/CHostSimulator.h"
#include "host/CInterrupt.h"
#include "plugin/CARGBPlanePhotoshop.h"

#include <QSocketNotifier>

#include <tbb/global_control.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct SRunContext
{
    const CEnhancement::Options* options = nullptr;
    // Starts as Failed, so a step that gives up has only to set the error. Done is set at the very
    // end of the pipeline.
    CEnhancement::Outcome outcome = CEnhancement::Outcome::Failed;
    std::string error;
};
SRunContext* gContext = nullptr;

using FillStep = std::function<void(CARGBPlanePhotoshop& input)>;
using DeliverStep = std::function<void(CARGBPlanePhotoshop& output)>;

// How the planes meet the document: the input plane is made width x height
// (0 x 0 for a fill that sizes it itself) and filled, and the result is
// delivered.
struct SPlaneExchange
{
    int width = 0;
    int height = 0;
    FillStep fill;
    DeliverStep deliver;
};

// One pipeline's run on the planes; false when it did not complete (the
// context says why).
bool runCore(SRunContext& context, CThreadedCore& core, const CUserParamsPhotoshop& params)
{
    const CEnhancement::Options& options = *context.options;
    CUnattendedRun run(core, params);
    if (options.progress) {
        QObject::connect(&core, &CThreadedCore::stepDone, options.progress, &CProgressLine::setStep);
        QObject::connect(&core, &CThreadedCore::percentDone, options.progress, &CProgressLine::setPercent);
    }
    // A signal handler only writes to a pipe; the run notices it whenever it
    // processes events (at every step and progress report).
    std::unique_ptr<QSocketNotifier> cancelNotifier;
    if (CInterrupt::WakeDescriptor() >= 0) {
        cancelNotifier = std::make_unique<QSocketNotifier>(CInterrupt::WakeDescriptor(), QSocketNotifier::Read);
        // The notifier fires again for as long as the pipe holds unread bytes, so they are drained
        // before the core is cancelled.
        QObject::connect(cancelNotifier.get(), &QSocketNotifier::activated, &core, [&core] {
            CInterrupt::DrainWake();
            core.cancel();
        });
    }

    // An interrupt that came earlier, for instance between the enhancement and the final touch,
    // ends the run here before the core starts.
    if (CInterrupt::Requested()) {
        context.outcome = CEnhancement::Outcome::Cancelled;
        return false;
    }
    const bool completed = run.run();
    if (options.progress)
        options.progress->clear();

    // A cancelled run still ends its pipeline; its image is not the result.
    if (CInterrupt::Requested()) {
        context.outcome = CEnhancement::Outcome::Cancelled;
        return false;
    }
    if (!completed) {
        context.error = "the enhancement did not complete";
        return false;
    }
    return true;
}

void runPipeline(SRunContext& context, const SPlaneExchange& exchange)
{
    const CEnhancement::Options& options = *context.options;

    // On the way through the host the size is still 0 x 0 here and the fill sets it. The output
    // and the proxy are made from the input, so they have to come after the fill.
    CARGBPlanePhotoshop input(exchange.width, exchange.height, "semaro enhance input");
    exchange.fill(input);
    CARGBPlanePhotoshop output(input, "semaro enhance output");
    // The original image, for the filters that compare with it.
    CARGBPlaneProxyDirect proxy(input);

    {
        // The block ends the first core before the final touch makes another on the same two
        // planes.
        CThreadedCore_Semaro core(&input, &output);
        if (!runCore(context, core, options.params))
            return;
    }
    if (options.finalTouch) {
        // The touch starts from the enhancement's result.
        input.copyFrom(output);
        CThreadedCore_FinalTouch touch(&input, &output);
        if (!runCore(context, touch, *options.finalTouch))
            return;
    }
    // Reached when each requested core has completed. A cancelled or failed run returns earlier
    // and delivers nothing.
    exchange.deliver(output);
    context.outcome = CEnhancement::Outcome::Done;
}

// The run with the engine's failures turned into the outcome.
void runGuarded(SRunContext& context, const SPlaneExchange& exchange)
{
    try {
        runPipeline(context, exchange);
    } catch (const CGenericEx& e) {
        // The root's message is added only when it differs: messages A and B give "A (B)", two
        // equal ones give just A.
        const CGenericEx* root = CGenericEx::rootCause();
        context.error = root && root->message() != e.message() ? e.message() + " (" + root->message() + ")"
                                                                : e.message();
        context.outcome = CEnhancement::Outcome::Failed;
    } catch (const std::exception& e) {
        context.error = e.what();
        context.outcome = CEnhancement::Outcome::Failed;
    }
    // Comes after the root's message has been copied into the error, and also on success, so that
    // the next run starts with an empty stack.
    CGenericEx::clearExceptionStack();
}

// The tool's own entry point: the host exchange happens through the record
// and its advanceState, as with the module.
void entryPoint(int16_t selector, void* filterRecord, intptr_t*, int16_t* result)
{
    if (selector != filterSelectorStart)
        return;
    auto* record = static_cast<FilterRecord*>(filterRecord);
    SPlaneExchange exchange;
    exchange.fill = [&](CARGBPlanePhotoshop& input) { input.FillFrom_Photoshop_Data(record, result); };
    exchange.deliver = [&](CARGBPlanePhotoshop& output) { output.copyToPS(record, result); };
    runGuarded(*gContext, exchange);
    // A result of 0 means success to the host, so a run that is not Done must not leave it there.
    // An error code that is already set is kept.
    if (gContext->outcome != CEnhancement::Outcome::Done && *result == 0)
        *result = userCanceledErr;
}

void runThroughHost(CHostDocument& document, SRunContext& context)
{
    std::vector<uint8_t> greyAlpha8;
    std::vector<uint16_t> greyAlpha16;
    // The transparency is saved now because the document is moved into the host below. The depth
    // decides which vector is filled; for other layouts both stay empty, and the tests at the end
    // then restore nothing.
    const bool greyAlpha = document.mode() == CHostDocument::Mode::Grey && document.hasAlpha();
    const size_t count = static_cast<size_t>(document.width()) * document.height();
    if (greyAlpha && document.depth() == 16)
        greyAlpha16.assign(document.channel16(1), document.channel16(1) + count);
    else if (greyAlpha)
        greyAlpha8.assign(document.channel8(1), document.channel8(1) + count);
    gContext = &context;
    CHostSimulator host(std::move(document));
    host.useEntryPoint(&entryPoint);
    host.start();
    gContext = nullptr;
    // The document comes back whatever the outcome, since the caller's object was moved from. It
    // has to be back before the saved channel can be written into it.
    document = std::move(host.document());
    if (!greyAlpha16.empty())
        std::copy(greyAlpha16.begin(), greyAlpha16.end(), document.channel16(1));
    if (!greyAlpha8.empty())
        std::copy(greyAlpha8.begin(), greyAlpha8.end(), document.channel8(1));
}

} // namespace

bool CEnhancement::CanEnhance(const CHostDocument& document, const std::string& name, std::string& error)
{
    if (document.mode() != CHostDocument::Mode::Grey && document.mode() != CHostDocument::Mode::Rgb) {
        error = name + ": " + CHostDocument::ModeName(document.mode()) +
                " images are not supported; convert to RGB or grey first";
        return false;
    }
    // RGB with one extra channel makes four and passes; a fifth channel is refused. For grey the
    // limit is two.
    if (document.channels() > document.colourChannels() + 1) {
        error = name + ": images with more than one extra channel are not supported";
        return false;
    }
    return true;
}

CEnhancement::Outcome CEnhancement::Run(CHostDocument& document, const Options& options, std::string& error)
{
    // The limit lasts as long as this object, so it is held here until Run returns. With threads
    // at 0 none is made.
    std::unique_ptr<tbb::global_control> threadLimit;
    if (options.threads > 0)
        threadLimit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<size_t>(options.threads));
    SRunContext context;
    context.options = &options;
    // Fits also turns down an empty document, so that one goes through the host even when Direct
    // is asked for.
    if (options.exchange == Exchange::Direct && CDocumentPlanes::Fits(document)) {
        SPlaneExchange exchange;
        exchange.width = document.width();
        exchange.height = document.height();
        exchange.fill = [&](CARGBPlanePhotoshop& input) { CDocumentPlanes::Fill(document, input); };
        exchange.deliver = [&](CARGBPlanePhotoshop& output) { CDocumentPlanes::Deliver(output, document); };
        runGuarded(context, exchange);
    } else {
        runThroughHost(document, context);
    }
    error = context.error;
    return context.outcome;
}
