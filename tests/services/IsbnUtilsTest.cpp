/*
 * Checks the ISBN helpers with literal inputs and expected results: a check digit is appended to a
 * bare body, a number is converted between ten and thirteen digits, and hyphens are copied from a
 * pattern. Cleaning and comparing come last, where one book may be written in either form. Input
 * that a helper cannot handle is expected back unchanged.
 */
#include "services/IsbnUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CheckDigits, AppendForEachSymbology)
{
    // The length of the body picks the scheme. For 030640615 the weights 10 down to 2 give 130;
    // 130 mod 11 is 9, so the digit is 2. A remainder of 1 would need 10, written X.
    struct Case { QString body; QString result; };
    const std::vector<Case> cases = {
        {"030640615", "0306406152"},       // ISBN-10
        {"080442957", "080442957X"},       // ISBN-10 whose check value is 10
        {"000000000", "0000000000"},
        {"978030640615", "9780306406157"}, // ISBN-13
        {"400638133393", "4006381333931"}, // EAN-13
        {"97912345678", "979123456783"},   // eleven digits: UPC-A
        {"03600029145", "036000291452"},   // UPC-A
        {"12345", "12345"},
        {"0306a0615", "0306a0615"},
        {"", ""},
        {"0306406152", "0306406152"},
        {QString::fromUtf8("٠٣٠٦٤٠٦١٥"), QString::fromUtf8("٠٣٠٦٤٠٦١٥")}, // digits of another script
    };
    for (const Case& c : cases) {
        QString text = c.body;
        AppendISBNCheckDigit(text);
        EXPECT_EQ(text, c.result) << c.body.toStdString();
    }
}

TEST(IsbnConversion, ThirteenToTen)
{
    // The check digit is computed afresh, since the two forms weigh digits differently: 7 becomes
    // 2 here. Hyphens survive with the 978 group removed.
    struct Case { QString isbn; QString result; };
    const std::vector<Case> cases = {
        {"978-0-306-40615-7", "0-306-40615-2"},
        {"9780306406157", "0306406152"},
        {"978-0-8044-2957-3", "0-8044-2957-X"},
        {"0306406152", "0306406152"},         // too short
        {"1234567890123", "1234567890123"},   // no ISBN prefix
        {"979-10-90636-07-1", "979-10-90636-07-1"}, // 979 has no ISBN-10
        {"9791090636071", "9791090636071"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ISBN13To10(c.isbn), c.result) << c.isbn.toStdString();
}

TEST(IsbnConversion, TenToThirteen)
{
    EXPECT_EQ(ISBN10To13("0306406152"), "9780306406157");
    EXPECT_EQ(ISBN10To13("080442957X"), "9780804429573");
    // Unlike the opposite conversion, this one takes no hyphens: the text is already thirteen
    // characters long and comes back as it was.
    EXPECT_EQ(ISBN10To13("0-306-40615-2"), "0-306-40615-2");
    EXPECT_EQ(ISBN10To13("12345678a0"), "97812345678a"); // no check digit for a non-digit body
    EXPECT_EQ(ISBN10To13(""), "");
}

TEST(IsbnConversion, HyphenateLikeAPattern)
{
    EXPECT_EQ(HyphenateISBNLike("0306406152", "9780306406157"), "9780306406157");
    EXPECT_EQ(HyphenateISBNLike("978-0-306-40615-7", "9780306406157"), "978-0-306-40615-7");
    // A ten-digit pattern still fits a thirteen-digit value: the 978 prefix gets its own group in
    // front.
    EXPECT_EQ(HyphenateISBNLike("0-306-40615-2", "9780306406157"), "978-0-306-40615-7");
    EXPECT_EQ(HyphenateISBNLike("12-34", "123456"), "12-34-56"); // a longer value gets one more hyphen
    EXPECT_EQ(HyphenateISBNLike("12-34-56", "12"), "12");
}

TEST(IsbnCleaning, StripAndClean)
{
    EXPECT_EQ(StripISBN("0-8044-2957-x", true), "080442957X");
    EXPECT_EQ(StripISBN("0-8044-2957-x", false), "0-8044-2957-X");
    EXPECT_EQ(StripISBN("ISBN 0 8044 2957 X.", true), "080442957X");
    // Without stripping, only the outer blanks go, and the small x stays small.
    EXPECT_EQ(CleanISBN("  0-8044-2957-x ", false), "0-8044-2957-x");
    EXPECT_EQ(CleanISBN("  0-8044-2957-x ", true), "080442957X");
}

TEST(IsbnCompare, SameBookInEitherForm)
{
    struct Case { QString a; QString b; bool same; };
    const std::vector<Case> cases = {
        {"978-0-306-40615-7", "0306406152", true},
        {"9780306406157", "0-306-40615-2", true},
        {" 9780306406157 ", "9780306406157", true},
        {"080442957x", "080442957X", true},
        {"0306406152", "0306406153", false},
        {"979-10-90636-07-1", "9791090636071", true},
        {"9791090636071", "1090636071", false}, // a 979 number is no ISBN-10 twin
        {"9791090636071", "9781090636071", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameISBN(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

} // namespace
