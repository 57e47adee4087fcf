#pragma once

#include <QDoubleValidator>

// The value box's validator: a decimal number in C notation (point, no group
// separators, optional exponent) with at most decimals() digits after the
// point. The range is not checked while typing: the box clamps the value it
// passes on, and the slider block moves an out-of-range number to the nearest
// end when editing finishes. Only finite numbers are acceptable, so "nan",
// "inf" and an overflowing exponent are refused.
class CDoubleValidator_FixUp : public QDoubleValidator
{
    Q_OBJECT
public:
    CDoubleValidator_FixUp(double bottom, double top, int decimals, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // Leaves the text alone: the inherited fixup reformats it in ways the
    // block does not expect (grouping, notation, rounding).
    void fixup(QString& input) const override;
};
