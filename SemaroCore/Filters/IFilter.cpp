/*
 * Gives filters their common start and finish. The constructor refuses null pointers and takes the
 * row range from the input's height, and BeginRow lets a row stop on cancel or report progress.
 * After a successful run onSuccess copies the output over the input, so the next step reads the
 * result. Unprocessed pixels are read through the current direct proxy.
 */
#include "SemaroCore/Filters/IFilter.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "SemaroCore/Filters/RowContract.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CBadPtrEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"
#include "platform/PlatformPaths.h"

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace {
const char kSrc[] = "SemaroCore/Filters/IFilter";
const char kDumpKey[] = "2000/GUI/dumpImageAfterFile";
std::atomic<int> gDumpCounter{0};
} // namespace

IFilter::IFilter(CUserParams* params, CARGBPlane* input, CARGBPlane* output, const char* name)
    : TaskBase(name)
    , mParams(params)
    , mInput(input)
    , mOutput(output)
{
    if (!params) {
        Log(1, "The User Settings object was invalid.");
        throw CBadPtrEx("The User Settings object was invalid.", kSrc, __LINE__);
    }
    if (!output) {
        Log(1, "The Output plane was invalid!");
        throw CBadPtrEx("The filter has an invalid Output plane.", kSrc, __LINE__);
    }
    // Without an input there is no row range and nothing to read.
    if (!input) {
        Log(1, "The Input plane was invalid!");
        throw CBadPtrEx("The filter has an invalid Input plane.", kSrc, __LINE__);
    }
    mFirstRow = 0;
    // A negative height would turn into a huge unsigned row count, so it becomes an empty range.
    mEndRow = static_cast<uint32_t>(input->mHeight > 0 ? input->mHeight : 0);
    mVertStep = 1;
}

// The :: is needed because the member hides the free function of the same name.
void IFilter::BeginRow(unsigned y, const char* file, int line) const
{
    ::BeginRow(*mParams, y, mInput->mHeight, file, line);
}

void IFilter::onSuccess()
{
    Log(4, "onSuccess copying from out to in");
    mInput->copyFrom(*mOutput);

    QSettings settings;
    if (settings.value(kDumpKey, 0).toInt() == 0)
        return;
    // fetch_add returns the old value, so numbers start at 0 and simultaneous dumps never share
    // one; the third dump of a 640 by 480 plane ends in _2_640x480.raw.
    const int counter = gDumpCounter.fetch_add(1);
    const QString name = QStringLiteral("image_after_%1_%2_%3x%4.raw")
                             .arg(QString::fromStdString(mName))
                             .arg(counter)
                             .arg(mInput->mWidth)
                             .arg(mInput->mHeight);
    const std::string path = TempFolderFromEnvironment("TEMP") + PathSeparator() + name.toStdString();
    mInput->dumpToRaw(path.c_str());
}

int IFilter::dumpCount()
{
    return gDumpCounter.load();
}

const CARGBPlane* IFilter::OriginalPlane()
{
    // The cast gives null for a missing proxy or one of another kind; GetRGBFromHost turns that
    // into black.
    auto* proxy = dynamic_cast<CARGBPlaneProxyDirect*>(CARGBPlaneProxyDirect::current());
    Q_ASSERT_X(proxy, "IFilter::GetRGBFromHost", "This version of GetRGBFromHost requires direct proxy.");
    return proxy ? proxy->plane() : nullptr;
}

void IFilter::GetRGBFromHost(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    const CARGBPlane* original = OriginalPlane();
    if (!original) {
        red = green = blue = 0;
        return;
    }
    red = original->getRed(x, y);
    green = original->getGreen(x, y);
    blue = original->getBlue(x, y);
}
