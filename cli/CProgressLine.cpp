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
    // Rows finish out of order on the workers: the line only moves on.
    mPercent = std::max(mPercent, percent);
    draw();
}

void CProgressLine::clear()
{
    if (mDrawn) {
        std::fputs("\r\033[K", mTerminal);
        std::fflush(mTerminal);
        mDrawn = false;
        mShown.clear();
    }
}

void CProgressLine::draw()
{
    // The pipeline's own count runs past its stated total; show the step
    // number as reached, the total as the larger of the two.
    const int shown = mStep + 1;
    const int steps = std::max(shown, mTotal);
    QString line;
    if (mBatch) {
        const double inFile = mTotal > 0 ? (mStep + std::clamp(mPercent, 0, 100) / 100.0) / steps : 0.0;
        const int percent = mFiles > 0 ? static_cast<int>(100.0 * (mFilesDone + inFile) / mFiles) : 0;
        line = QString("[%1/%2 done] %3 %4%").arg(mFilesDone).arg(mFiles).arg(mFile).arg(std::min(percent, 100), 3);
    } else {
        line = QString("[%1/%2] %3 %4%").arg(shown).arg(steps).arg(mName).arg(mPercent, 3);
    }
    // A terminal is slow: only a changed line is written.
    if (mDrawn && line == mShown)
        return;
    std::fprintf(mTerminal, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(mTerminal);
    mShown = line;
    mDrawn = true;
}
