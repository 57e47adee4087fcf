#include "gui/CIntValidator_FixUp.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    int bottom, top;
    QString text;
    QValidator::State state;
    QString result; // the text after validation
};

TEST(CIntValidator_FixUp, ValidatesAndLimitsText)
{
    const Case cases[] = {
        // An empty box is refused: the last digit cannot be deleted.
        {0, 255, "", QValidator::Invalid, ""},
        {0, 255, "0", QValidator::Acceptable, "0"},
        {0, 255, "255", QValidator::Acceptable, "255"},
        {0, 255, "007", QValidator::Acceptable, "007"},
        {0, 255, "300", QValidator::Acceptable, "255"},
        {0, 255, "99999999", QValidator::Acceptable, "255"},
        {0, 255, "123456789", QValidator::Invalid, "123456789"},
        {0, 255, "-1", QValidator::Invalid, "-1"},
        {0, 255, "1e3", QValidator::Invalid, "1e3"},
        {0, 255, "12a", QValidator::Invalid, "12a"},
        {0, 255, " 5", QValidator::Invalid, " 5"},
        {0, 255, "5 ", QValidator::Invalid, "5 "},
        // C locale: a group separator is not part of a number.
        {0, 255, "1,000", QValidator::Invalid, "1,000"},
        // A digit of another script would read as no number at all.
        {0, 255, QString::fromUtf8("\u0663"), QValidator::Invalid, QString::fromUtf8("\u0663")},
        {10, 20, "5", QValidator::Acceptable, "10"},
        {10, 20, "0", QValidator::Acceptable, "10"},
        {10, 20, "15", QValidator::Acceptable, "15"},
        // A range given backwards still means 10..20.
        {20, 10, "30", QValidator::Acceptable, "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.bottom) + ".." + std::to_string(c.top));
        const CIntValidator_FixUp validator(c.bottom, c.top);
        QString text = c.text;
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.state);
        EXPECT_EQ(text, c.result);
        EXPECT_LE(pos, text.size());
        // Nothing inherited may rewrite the text afterwards.
        QString fixed = c.text;
        validator.fixup(fixed);
        EXPECT_EQ(fixed, c.text);
    }
}

} // namespace
