#include "gui/CDoubleValidator_FixUp.h"

#include <gtest/gtest.h>

namespace {

struct ValidatorCase
{
    double bottom;
    const char* text;
    QValidator::State expected;
};

// One decimal, top 1000; the range is never checked while typing.
const ValidatorCase kCases[] = {
    {0, "", QValidator::Intermediate},
    {0, ".", QValidator::Intermediate},
    {0, "-", QValidator::Invalid},                 // no minus when nothing is negative
    {-255, "-", QValidator::Intermediate},
    {-255, "-.", QValidator::Intermediate},
    {0, "1e", QValidator::Intermediate},           // an exponent under way moves nothing
    {0, "1e-", QValidator::Intermediate},
    {0, "1e5", QValidator::Acceptable},
    {0, "1.25", QValidator::Intermediate},         // more decimals than the box shows
    {0, "1.2", QValidator::Acceptable},
    {0, "5.", QValidator::Acceptable},
    {0, ".5", QValidator::Acceptable},
    {0, "300", QValidator::Acceptable},
    {0, "123456789", QValidator::Acceptable},      // size is the box's business
    {-255, "-300", QValidator::Acceptable},
    {0, "-5", QValidator::Invalid},
    {0, "1,5", QValidator::Invalid},               // C notation: no decimal comma...
    {0, "1,000", QValidator::Invalid},             // ...and no group separator read as 0 or 1
    {0, "1 0", QValidator::Invalid},
    {0, " 1", QValidator::Invalid},
    {0, "nan", QValidator::Invalid},               // finite numbers only
    {0, "inf", QValidator::Invalid},
    {-255, "-inf", QValidator::Invalid},
    {0, "1e999", QValidator::Invalid},             // overflows to infinity
    {0, "1.2.3", QValidator::Invalid},
    {0, "e5", QValidator::Invalid},
    {0, "0x10", QValidator::Invalid},
};

TEST(CDoubleValidator_FixUp, ClassifiesTypedTexts)
{
    for (const ValidatorCase& c : kCases) {
        CDoubleValidator_FixUp validator(c.bottom, 1000, 1);
        QString text = QString::fromLatin1(c.text);
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.expected) << "bottom " << c.bottom << ", text \"" << c.text << '"';
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << "validate must not rewrite the text";
    }
}

TEST(CDoubleValidator_FixUp, FixupLeavesTextAlone)
{
    const CDoubleValidator_FixUp validator(0, 255, 1);
    for (const char* t : {"1.25", "300", "-", "1e", "1,000"}) {
        QString text = QString::fromLatin1(t);
        validator.fixup(text);
        EXPECT_EQ(text, QString::fromLatin1(t));
    }
}

} // namespace
