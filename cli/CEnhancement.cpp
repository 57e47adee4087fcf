#include "cli/CEnhancement.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CGenericEx.h"
#include "cli/CProgressLine.h"
#include "host/CHostDocument.h"
#include "host/CHostSimulator.h"
#include "host/CInterrupt.h"
#include "plugin/CARGBPlanePhotoshop.h"

#include <QSocketNotifier>

#include <tbb/global_control.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct SRunContext
{
    const CEnhancement::Options* options = nullptr;
    CEnhancement::Outcome outcome = CEnhancement::Outcome::Failed;
    std::string error;
};
SRunContext* gContext = nullptr;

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
    // A signal handler only writes to a pipe; the run notices it whenever it
    // processes events (at every step and progress report).
    std::unique_ptr<QSocketNotifier> cancelNotifier;
    if (CInterrupt::WakeDescriptor() >= 0) {
        cancelNotifier = std::make_unique<QSocketNotifier>(CInterrupt::WakeDescriptor(), QSocketNotifier::Read);
        QObject::connect(cancelNotifier.get(), &QSocketNotifier::activated, &core, [&core] {
            CInterrupt::DrainWake();
            core.cancel();
        });
    }

    if (CInterrupt::Requested()) {
        context.outcome = CEnhancement::Outcome::Cancelled;
        return;
    }
    Q_EMIT core.started();
    core.run();
    Q_EMIT core.finished();
    if (options.progress)
        options.progress->clear();

    // A cancelled run still ends its pipeline; its image is not the result.
    if (CInterrupt::Requested()) {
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

bool CEnhancement::CanEnhance(const CHostDocument& document, const std::string& name, std::string& error)
{
    if (document.mode() != CHostDocument::Mode::Grey && document.mode() != CHostDocument::Mode::Rgb) {
        error = name + ": " + CHostDocument::ModeName(document.mode()) +
                " images are not supported; convert to RGB or grey first";
        return false;
    }
    if (document.channels() > document.colourChannels() + 1) {
        error = name + ": images with more than one extra channel are not supported";
        return false;
    }
    return true;
}

CEnhancement::Outcome CEnhancement::Run(CHostDocument& document, const Options& options, std::string& error)
{
    std::vector<uint16_t> greyAlpha;
    if (document.mode() == CHostDocument::Mode::Grey && document.hasAlpha())
        greyAlpha.assign(document.channel(1),
                         document.channel(1) + static_cast<size_t>(document.width()) * document.height());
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
    if (!greyAlpha.empty())
        std::copy(greyAlpha.begin(), greyAlpha.end(), document.channel(1));
    return context.outcome;
}
