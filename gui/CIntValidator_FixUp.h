#pragma once

#include <QValidator>

// The validator of the colour boxes: one to eight digits, nothing else, so
// that an empty box is refused and its last digit cannot be deleted. A number
// outside bottom..top is written back as the nearer end, so whatever the box
// holds is always a number in range. C locale: no group separators, no signs.
class CIntValidator_FixUp : public QValidator
{
    Q_OBJECT

public:
    CIntValidator_FixUp(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // validate() already corrects the text; nothing is left to fix.
    void fixup(QString& input) const override;

    int bottom() const { return mBottom; }
    int top() const { return mTop; }

private:
    int mBottom;
    int mTop;
};
