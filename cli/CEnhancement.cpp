#include "cli/CEnhancement.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CGenericEx.h"
#include "cli/CProgressLine.h"
#include "host/CHostDocument.h"
#include "host/CHostSimulator.h"
#include "plugin/CARGBPlanePhotoshop.h"

#include <QSocketNotifier>

#include <tbb/global_control.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

// A signal handler may only write to a pipe; the run reads it on its own
// thread whenever it processes events (at every step and progress report).
int gCancelPipe[2] = {-1, -1};
volatile std::sig_atomic_t gCancelRequested = 0;

struct SRunContext
{
    const CEnhancement::Options* options = nullptr;
    CEnhancement::Outcome outcome = CEnhancement::Outcome::Failed;
    std::string error;
};
SRunContext* gContext = nullptr;

void onSignal(int)
{
    gCancelRequested = 1;
    if (gCancelPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(gCancelPipe[1], &byte, 1);
    }
}

void runPipeline(FilterRecord* record, int16_t* result)
{
    SRunContext& context = *gContext;
    const CEnhancement::Options& options = *context.options;

    CARGBPlanePhotoshop input(0, 0, "semaro enhance input");
    input.FillFrom_Photoshop_Data(record, result);
    CARGBPlanePhotoshop output(input, "semaro enhance output");
    // The original image, for the filters that compare with it.
    CARGBPlaneProxyDirect proxy(input);

    CThreadedCore_Semaro core(&input, &output);
    core.setParams(options.params);
    // The driver waits at every step report until it is released.
    QObject::connect(&core, &CThreadedCore::stepDone, &core,
                     [&core](int, int, const QString&) { core.stepSemaphore().release(); }, Qt::DirectConnection);
    if (options.progress) {
        QObject::connect(&core, &CThreadedCore::stepDone, options.progress, &CProgressLine::setStep);
        QObject::connect(&core, &CThreadedCore::percentDone, options.progress, &CProgressLine::setPercent);
    }
    QSocketNotifier cancelNotifier(gCancelPipe[0], QSocketNotifier::Read);
    QObject::connect(&cancelNotifier, &QSocketNotifier::activated, &core, [&core] {
        char drained[16];
        [[maybe_unused]] ssize_t n = read(gCancelPipe[0], drained, sizeof drained);
        core.cancel();
    });

    if (gCancelRequested) {
        context.outcome = CEnhancement::Outcome::Cancelled;
        return;
    }
    Q_EMIT core.started();
    core.run();
    Q_EMIT core.finished();
    if (options.progress)
        options.progress->clear();

    // A cancelled run still ends its pipeline; its image is not the result.
    if (gCancelRequested) {
        context.outcome = CEnhancement::Outcome::Cancelled;
        return;
    }
    if (!core.lastProcessingDone()) {
        context.error = "the enhancement did not complete";
        return;
    }
    output.copyToPS(record, result);
    context.outcome = CEnhancement::Outcome::Done;
}

// The tool's own entry point: the host exchange happens through the record
// and its advanceState, as with the module.
void entryPoint(int16_t selector, void* record, intptr_t*, int16_t* result)
{
    if (selector != filterSelectorStart)
        return;
    try {
        runPipeline(static_cast<FilterRecord*>(record), result);
    } catch (const CGenericEx& e) {
        const CGenericEx* root = CGenericEx::rootCause();
        gContext->error = root && root->message() != e.message() ? e.message() + " (" + root->message() + ")"
                                                                  : e.message();
        gContext->outcome = CEnhancement::Outcome::Failed;
    } catch (const std::exception& e) {
        gContext->error = e.what();
        gContext->outcome = CEnhancement::Outcome::Failed;
    }
    CGenericEx::clearExceptionStack();
    if (gContext->outcome != CEnhancement::Outcome::Done && *result == 0)
        *result = userCanceledErr;
}

} // namespace

void CEnhancement::RequestCancel()
{
    onSignal(0);
}

void CEnhancement::CancelOnInterrupt()
{
    if (gCancelPipe[0] < 0 && pipe(gCancelPipe) != 0)
        gCancelPipe[0] = gCancelPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

CEnhancement::Outcome CEnhancement::Run(CHostDocument& document, const Options& options, std::string& error)
{
    if (gCancelPipe[0] < 0 && pipe(gCancelPipe) != 0) {
        error = "cannot set up cancelling";
        return Outcome::Failed;
    }
    std::unique_ptr<tbb::global_control> threadLimit;
    if (options.threads > 0)
        threadLimit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<size_t>(options.threads));
    SRunContext context;
    context.options = &options;
    gContext = &context;
    CHostSimulator host(std::move(document));
    host.useEntryPoint(&entryPoint);
    host.start();
    gContext = nullptr;
    document = std::move(host.document());
    error = context.error;
    return context.outcome;
}
