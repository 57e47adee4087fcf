#include "cli/CProgressLine.h"

CProgressLine::CProgressLine(FILE* terminal, QObject* parent)
    : QObject(parent)
    , mTerminal(terminal)
{
}

CProgressLine::~CProgressLine()
{
    clear();
}

void CProgressLine::setStep(int step, int total, const QString& name)
{
    mStep = step;
    mTotal = total;
    mName = name.trimmed();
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
    std::fprintf(mTerminal, "\r\033[K[%d/%d] %s %3d%%", shown, std::max(shown, mTotal), mName.toUtf8().constData(),
                 mPercent);
    std::fflush(mTerminal);
    mDrawn = true;
}
