/*
 * Judges typed text by pattern first and converts it to a number only once it is complete, so a
 * half-typed value can stay in the box as Intermediate. The C locale set in the constructor
 * matches the one used for the conversion.
 */
#include "gui/CDoubleValidator_FixUp.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

CDoubleValidator_FixUp::CDoubleValidator_FixUp(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setLocale(QLocale::c());
    setNotation(QDoubleValidator::ScientificNotation);
}

QValidator::State CDoubleValidator_FixUp::validate(QString& input, int& /*pos*/) const
{
    // A start that may still become a number.
    static const QRegularExpression kStart(QStringLiteral("^-?\\.?$"));
    // Mantissa, then an exponent that may still be incomplete.
    static const QRegularExpression kNumber(
        QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?(?:([eE])([+-]?)(\\d*))?$"));

    if (input.isEmpty() || kStart.match(input).hasMatch()) {
        // With bottom() at 0 a lone "-" is refused at once; with bottom() at -10 it may still
        // become "-5".
        if (input.startsWith(QLatin1Char('-')) && bottom() >= 0)
            return Invalid;
        return Intermediate;
    }
    const QRegularExpressionMatch m = kNumber.match(input);
    if (!m.hasMatch())
        return Invalid;   // blanks, commas, letters, "nan", "inf", a second point
    if (!m.captured(1).isEmpty() && bottom() >= 0)
        return Invalid;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return Invalid;   // "-e5", ".e5"
    // With two decimals, "1.234" stays in the box but does not count as finished.
    if (fraction.size() > decimals())
        return Intermediate;
    const bool exponentStarted = !m.captured(4).isEmpty();
    const bool exponentComplete = !m.captured(6).isEmpty();
    if (exponentStarted && !exponentComplete)
        return Intermediate;   // "1e", "1e-"

    bool ok = false;
    // "1e999" fits the pattern but overflows a double, so it is refused here.
    const double value = QLocale::c().toDouble(input, &ok);
    if (!ok || !std::isfinite(value))
        return Invalid;
    return Acceptable;
}

void CDoubleValidator_FixUp::fixup(QString& /*input*/) const
{
}
