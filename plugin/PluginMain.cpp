// The plug-in's entry point and the run sequence of one filter use.

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CGenericEx.h"
#include "Utility/CLoggerFile.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "Utility/QtLogBridge.h"
#include "gui/SemaroGuiResources.h"
#include "host/FilterInterface.h"
#include "platform/CSettingsFileGuard.h"
#include "platform/PlatformPaths.h"
#include "plugin/CARGBPlanePhotoshop.h"
#include "plugin/DescriptionResource.h"
#include "plugin/SemaroQApplication.h"
#include "plugin/UserInterfaceStep.h"
#include "presets/CBatchSettingsCheck.h"

#include <QGuiApplication>
#include <QSettings>
#include <QString>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define SEMARO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char kSrc[] = "plugin/PluginMain";
const char kOrganizationName[] = "Norvane";
// The maker's web domain; a placeholder like the maker's name.
const char kOrganizationDomain[] = "norvane.example";
const char kBoxTitle[] = "Norvane Semaro";
constexpr int kLogThreshold = 4;

std::string gPluginPath = "uninit_pluginpath";
std::string gPluginName = "uninit_pluginname";
bool gLoggerInstalled = false;
bool gSettingsChecked = false;

FilterRecord* gFilterRecord = nullptr;
intptr_t* gData = nullptr;
int16_t* gResult = nullptr;
SPBasicSuite* gBasicSuite = nullptr;

// The application object lives from load to unload; the argument count must
// stay valid as long as it does.
int gArgc = 0;
SemaroQApplication* gApplication = nullptr;

bool displayAvailable()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void createApplication()
{
    // A host that has an application object already must keep it: a second
    // one aborts the process.
    if (QCoreApplication::instance())
        return;

    // The toolkit aborts the whole host when no display can be opened;
    // offer it the offscreen platform as a fallback (one-click and batch
    // runs then still work) unless the user chose a platform.
    const bool choosePlatform = !std::getenv("QT_QPA_PLATFORM");
    if (choosePlatform) {
        const char* platforms = std::getenv("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen"
                                : std::getenv("DISPLAY")       ? "xcb;offscreen"
                                                               : "offscreen";
        setenv("QT_QPA_PLATFORM", platforms, 1);
    }

    // Constructing the application sets the C locale from the environment,
    // which would change the host's own number formatting.
    const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
    gApplication = new SemaroQApplication(gArgc, nullptr);
    std::setlocale(LC_ALL, hostLocale.c_str());

    if (choosePlatform)
        unsetenv("QT_QPA_PLATFORM");
}

// The plug-in path and name start as placeholders by their own
// initialisers; this runs with the other initialisers of the module, so it
// must not touch them.
__attribute__((constructor)) void onLibraryLoad()
{
    createApplication();
    InitSemaroGuiResources();
    InstallToolkitMessageBoxes();
}

// The module is linked to stay mapped once loaded (a host that unloads it
// keeps it), so this runs only when the process ends. The application
// object is left to the process's end then: the toolkit's own globals are
// gone by the time a module is finalised, and deleting it would crash.
__attribute__((destructor)) void onLibraryUnload()
{
    SetMessageBoxHandler(nullptr, nullptr);
    SetLogger(nullptr);
    qInstallMessageHandler(nullptr);
}

// Before anything reads them, once: a settings file that cannot be used,
// or a batch value batch mode cannot use, is one line on the host's error
// stream and in the log.
void checkSettings()
{
    std::vector<std::string> problems = CSettingsFileGuard::Check();
    for (const std::string& problem : CBatchSettingsCheck::Problems())
        problems.push_back(problem);
    for (const std::string& problem : problems) {
        Log(2, "Settings: %s", problem.c_str());
        std::fprintf(stderr, "Semaro: %s\n", problem.c_str());
    }
}

std::string nameOfModule(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void setResult(int16_t code)
{
    if (gResult)
        *gResult = code;
}

// Restores the log depth of a stage that is left by an exception, so that
// later lines of the host's session keep their indentation.
class CLogScope
{
public:
    explicit CLogScope(const char* text) : mText(text) { LogEnter(4, "%s", text); }
    ~CLogScope() { LogLeave(4, "%s", mText); }

private:
    const char* mText;
};

void DoStart()
{
    CLogScope scope("DoStart.");

    std::unique_ptr<tbb::global_control> threadLimit;
    {
        QSettings settings;
        const int noThreads = settings.contains("NoThreads") ? settings.value("NoThreads", -1).toInt() : -1;
        if (noThreads >= 1)
            threadLimit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                                static_cast<size_t>(noThreads));
        Log(4, "SemaroApplication: default_num_threads: %d noThreads:%d", tbb::info::default_concurrency(),
            noThreads);
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !displayAvailable())
        Log(3, "No display is available: the plug-in runs without windows (offscreen).");

    Log(4, "Creating Input CARGBPlanePhotoshop...");
    std::unique_ptr<CARGBPlanePhotoshop> input;
    try {
        input = std::make_unique<CARGBPlanePhotoshop>(0, 0, "PluginMain pInPlane");
    } catch (...) {
        throw CGenericEx("Unable to instantiate the Input CARGBPlanePhotoshop.", kSrc, __LINE__);
    }

    Log(4, "Now filling input plane from Photoshop data...");
    try {
        input->FillFrom_Photoshop_Data(gFilterRecord, gResult);
    } catch (...) {
        input.reset();
        throw CGenericEx("Unable to fill the CARGBPlanePhotoshop from Photoshop data.", kSrc, __LINE__);
    }
    Log(4, "pInPlane w=%d h=%d", input->mWidth, input->mHeight);

    Log(4, "Creating Output CARGBPlanePhotoshop...");
    std::unique_ptr<CARGBPlanePhotoshop> output;
    std::unique_ptr<CARGBPlaneProxyDirect> proxy;
    try {
        output = std::make_unique<CARGBPlanePhotoshop>(*input, "PluginMain pOutPlane");
        proxy = std::make_unique<CARGBPlaneProxyDirect>(*input);
    } catch (...) {
        throw CGenericEx("Unable to instantiate the Output CARGBPlanePhotoshop.", kSrc, __LINE__);
    }

    Log(4, "Now starting the GUI...");
    bool accepted = false;
    try {
        const intptr_t hostWindow = gFilterRecord->platformData ? gFilterRecord->platformData->hwnd : 0;
        accepted = RunUserInterfaceStep(hostWindow, input.get(), output.get(), gFilterRecord->hostRequest);
    } catch (...) {
        input.reset();
        throw CGenericEx("Unable to display the GUI.", kSrc, __LINE__);
    }
    input.reset();

    if (accepted) {
        Log(4, "Now outputting the result from CARGBPlanePhotoshop to Photoshop...");
        try {
            output->copyToPS(gFilterRecord, gResult);
        } catch (...) {
            output.reset();
            throw CGenericEx("An error occurred while outputting the result.", kSrc, __LINE__);
        }
    } else {
        setResult(userCanceledErr);
    }
    output.reset();
    proxy.reset();
}

void DoPrepare()
{
    const long long w = gFilterRecord->filterRect.right - gFilterRecord->filterRect.left;
    const long long h = gFilterRecord->filterRect.bottom - gFilterRecord->filterRect.top;
    // A rectangle of 80 megapixels or more would overflow the record's 32-bit
    // field; ask for all the host can express instead.
    auto clamp = [](long long bytes) {
        return static_cast<int32_t>(std::max(0LL, std::min<long long>(bytes, INT32_MAX)));
    };
    gFilterRecord->bufferSpace = clamp(27 * w * h);
    Log(4, "Memory info: Allowed=%d, Needed=%lld", gFilterRecord->maxSpace, 9 * w * h);
}

void Dispatch(int16_t selector)
{
    switch (selector) {
    case filterSelectorAbout:
        try {
            ShowAboutBox();
        } catch (...) {
            setResult(noErr);
            throw CGenericEx("The plug-in was unable to create the About dialog.", kSrc, __LINE__);
        }
        break;
    case filterSelectorParameters:
    case filterSelectorFinish:
        break;
    case filterSelectorPrepare:
        try {
            DoPrepare();
        } catch (...) {
            setResult(noErr);
            throw CGenericEx("The plug-in was unable to prepare its globals.", kSrc, __LINE__);
        }
        break;
    case filterSelectorStart:
        try {
            DoStart();
        } catch (...) {
            // An error code the host gave during the exchange stays: it is
            // the host's own account of what went wrong.
            if (!gResult || *gResult == noErr)
                setResult(userCanceledErr);
            throw CGenericEx("The plug-in was unable to run its main processing method.", kSrc, __LINE__);
        }
        break;
    case filterSelectorContinue:
        throw CGenericEx("An invalid selector was passed by Photoshop (filterSelectorContinue).", "Unknown File", 0);
    default:
        setResult(filterBadParameters);
        throw CGenericEx(QStringLiteral("An invalid selector was passed by Photoshop: %1")
                             .arg(selector)
                             .toUtf8()
                             .constData(),
                         kSrc, __LINE__);
    }
}

void ShowBox(EMsgIcon icon, const std::string& title, const std::string& text)
{
    // A host that shows failures itself is handed the text instead.
    FilterHostRequest* request = gFilterRecord ? gFilterRecord->hostRequest : nullptr;
    if (request && request->failure && request->failureSize > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(request->failureSize - 1));
        std::memcpy(request->failure, text.data(), n);
        request->failure[n] = '\0';
        Log(2, "Failure handed to the host: %s", text.c_str());
        return;
    }
    SMessageBox box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.buttons = MsgButtonOk;
    ShowMessageBox(box);
}

} // namespace

SEMARO_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    gPluginPath = ModulePathOf(reinterpret_cast<const void*>(&PluginMain));
    gPluginName = nameOfModule(gPluginPath);

    SetLogLevel(kLogThreshold);
    SetLogPrefixes(false);
    InstallQtMessageHandler();
    const std::string logPath = LogFilePath();

    QCoreApplication::setOrganizationName(kOrganizationName);
    QCoreApplication::setOrganizationDomain(kOrganizationDomain);
    QCoreApplication::setApplicationName(QString::fromStdString(gPluginName));

    if (!gLoggerInstalled) {
        auto* logger = new CLoggerFile(logPath);
        // The log cannot tell that it is missing: the host's error stream can.
        if (!logger->isOpen())
            std::fprintf(stderr, "Semaro: no log: %s\n", logger->openError().c_str());
        SetLogger(logger);
        gLoggerInstalled = true;
    }
    if (!gSettingsChecked) {
        gSettingsChecked = true;
        checkSettings();
    }

    LogEnter(4, "PluginMain.");
    if (selector == filterSelectorAbout) {
        gFilterRecord = nullptr;
        gBasicSuite = record ? static_cast<AboutRecord*>(record)->sSPBasic : nullptr;
    } else {
        gFilterRecord = static_cast<FilterRecord*>(record);
        gBasicSuite = gFilterRecord ? gFilterRecord->sSPBasic : nullptr;
    }
    gData = data;
    gResult = result;
    setResult(noErr);
    Log(3, "Selector value is %d.", selector);

    try {
        // A host that hands no record cannot be served; say so rather than crash.
        if (selector != filterSelectorAbout && selector >= filterSelectorParameters &&
            selector <= filterSelectorFinish && !gFilterRecord)
            throw CGenericEx("The host passed no filter record.", kSrc, __LINE__);
        Dispatch(selector);
    } catch (const CGenericEx& e) {
        const CGenericEx* root = CGenericEx::rootCause();
        const std::string rootMessage = root ? root->message() : e.message();
        if (rootMessage.rfind("[w]", 0) == 0 || rootMessage.rfind("[e]", 0) == 0) {
            ShowBox(EMsgIcon::Warning, kBoxTitle, rootMessage.substr(3));
        } else {
            ShowBox(EMsgIcon::Critical, kBoxTitle,
                    e.message() + "\n(" + rootMessage +
                        ")\n\nIf the problem persists, review the plug-in's log, and contact\nthe Norvane support team.");
        }
        CGenericEx::dumpExceptionStack(true);
    } catch (...) {
        setResult(userCanceledErr);
        ShowBox(EMsgIcon::Information, "Error while running Norvane Semaro",
                "The plug-in failed to run for an unknown reason.\nIf the problem persists, review the plug-in's "
                "log, and contact\nthe Norvane support team.");
        CGenericEx::dumpExceptionStack(true);
    }
    LogLeave(4, "PluginMain.");
}

// The description resource, readable from the module itself.
SEMARO_EXPORT const uint8_t* SemaroDescriptionResource(uint32_t* size)
{
    static const std::vector<uint8_t> bytes = BuildDescriptionResource();
    if (size)
        *size = static_cast<uint32_t>(bytes.size());
    return bytes.data();
}
