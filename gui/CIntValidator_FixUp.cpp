/*
 * Checks the text of a number box on each edit: anything but one to eight digits is rejected, and
 * an out-of-range number is rewritten on the spot, so that an accepted text needs no later
 * correction.
 */
#include "gui/CIntValidator_FixUp.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

CIntValidator_FixUp::CIntValidator_FixUp(int bottom, int top, QObject* parent)
    : QValidator(parent), mBottom(std::min(bottom, top)), mTop(std::max(bottom, top))
{
    setLocale(QLocale::c());
}

QValidator::State CIntValidator_FixUp::validate(QString& input, int& pos) const
{
    // Without the Unicode option \d is the ASCII digits only, which toInt reads.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern("\\d{1,8}"));
    if (!digits.match(input).hasMatch())
        return Invalid;

    // At most 99999999 after the match above, which fits an int: toInt cannot overflow here.
    const int value = input.toInt();
    const int limited = std::clamp(value, mBottom, mTop);
    if (limited != value) {
        input = QString::number(limited);
        pos = std::min<int>(pos, input.size());
    }
    return Acceptable;
}

void CIntValidator_FixUp::fixup(QString&) const {}
