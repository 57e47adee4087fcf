#include "cli/CProgressLine.h"

#include <algorithm>

CProgressLine::CProgressLine(FILE* terminal, QObject* parent)
    : QObject(parent)
    , mTerminal(terminal)
{
}

CProgressLine::~CProgressLine()
{
    clear();
}

void CProgressLine::setFile(int done, int total, const QString& file)
{
    mBatch = true;
    mFilesDone = done;
    mFiles = total;
    mFile = file;
    mStep = mTotal = mPercent = 0;
    draw();
}

void CProgressLine::setStep(int step, int total, const QString& name)
{
    mStep = step;
    mTotal = total;
    mName = name.trimmed();
    mPercent = 0;
    draw();
}

void CProgressLine::setPercent(int percent)
{
    mPercent = percent;
    draw();
}

void CProgressLine::clear()
{
    if (mDrawn) {
        std::fputs("\r\033[K", mTerminal);
        std::fflush(mTerminal);
        mDrawn = false;
    }
}

void CProgressLine::draw()
{
    // The pipeline's own count runs past its stated total; show the step
    // number as reached, the total as the larger of the two.
    const int shown = mStep + 1;
    const int steps = std::max(shown, mTotal);
    if (mBatch) {
        const double inFile = mTotal > 0 ? (mStep + std::clamp(mPercent, 0, 100) / 100.0) / steps : 0.0;
        const int percent = mFiles > 0 ? static_cast<int>(100.0 * (mFilesDone + inFile) / mFiles) : 0;
        std::fprintf(mTerminal, "\r\033[K[%d/%d done] %s %3d%%", mFilesDone, mFiles, mFile.toUtf8().constData(),
                     std::min(percent, 100));
    } else {
        std::fprintf(mTerminal, "\r\033[K[%d/%d] %s %3d%%", shown, steps, mName.toUtf8().constData(), mPercent);
    }
    std::fflush(mTerminal);
    mDrawn = true;
}
