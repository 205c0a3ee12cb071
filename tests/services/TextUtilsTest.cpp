/*
 * Pins down the text helpers by example: cutting and filtering strings, searching and ordering
 * them, shortening for display, tri-state values, and reading numbers, prices and delimited lines.
 * Most tests are plain input and result pairs, some looped from a table. The locale comparison is
 * also tested for its ordering laws on generated texts, because sorting depends on them. Two
 * pieces of process-wide state are touched, the decimal separator and the generic language table,
 * and each test that changes one puts it back so that later tests see the defaults.
 */
#include "services/Errors.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "services/dLocalisation.h"

#include <QCollatorSortKey>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Sets the program's decimal separator for one test and restores it.
class DecimalSeparatorScope {
public:
    // The old separator is saved in the initialiser list, before the body overwrites it; the other
    // way round the destructor would restore the new value.
    explicit DecimalSeparatorScope(QChar separator) : mOld(AppFormatSettings().decimalSeparator)
    {
        AppFormatSettings().decimalSeparator = separator;
    }
    // Runs on every way out of the block, a failed ASSERT's return or an exception included.
    ~DecimalSeparatorScope() { AppFormatSettings().decimalSeparator = mOld; }

private:
    QChar mOld;
};

TEST(TextPieces, SplitByCharKeepsEveryPiece)
{
    struct Case { QString text; QStringList pieces; };
    const std::vector<Case> cases = {
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"één,twee", {"één", "twee"}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the list is replaced, not appended to. The number of pieces
        // is the number of separators plus one, so an empty text still gives one empty piece.
        QStringList list{"stale"};
        SplitByChar(c.text, list, ',');
        EXPECT_EQ(list, c.pieces) << c.text.toStdString();
    }
}

TEST(TextPieces, FillPlacesFillsTextsAndNumbersInOnePass)
{
    // Values are put in from left to right as ready-made text, so "%d" takes "5123" without any
    // number formatting.
    EXPECT_EQ(FillPlaces(QStringLiteral("Connecting to %s:%d..."), {QStringLiteral("phone"), QStringLiteral("5123")}),
              QStringLiteral("Connecting to phone:5123..."));
    // A text that itself holds a place stays as it is; missing texts leave places.
    EXPECT_EQ(FillPlaces(QStringLiteral("%s and %d"), {QStringLiteral("%d")}), QStringLiteral("%d and %d"));
    EXPECT_EQ(FillPlaces(QStringLiteral("none"), {QStringLiteral("x")}), QStringLiteral("none"));
}

TEST(TextPieces, GetDelimitedFieldPicksByIndex)
{
    // The index counts from 0. An index past the last field gives the same empty text as a field
    // that is empty, so a caller cannot tell them apart.
    EXPECT_EQ(GetDelimitedField("4.5.1", 2, '.'), "1");
    EXPECT_EQ(GetDelimitedField("4.5.1", 0, '.'), "4");
    EXPECT_EQ(GetDelimitedField("4.5.1", 3, '.'), "");
    EXPECT_EQ(GetDelimitedField("4..1", 1, '.'), "");
    EXPECT_EQ(GetDelimitedField("", 0, '.'), "");
}

TEST(TextPieces, CharacterFilters)
{
    EXPECT_EQ(KeepAlphaNumeric("Über-Man #1 (2nd)"), "berMan12nd");
    // The result is capped at 260 characters, so the "Z" behind 300 letters is lost.
    EXPECT_EQ(KeepAlphaNumeric(QString(300, 'a') + "Z").size(), 260);
    EXPECT_EQ(KeepAlphaNumeric(QString(300, '-') + "Z"), "Z"); // filtered before the cut
    EXPECT_EQ(RemoveSpaces(" a b\tc "), "ab\tc");
    EXPECT_EQ(TrimChars("\"\"a\"b\"\"", '"'), "a\"b");
    EXPECT_EQ(TrimChars("]]x]", ']'), "x");
    EXPECT_EQ(TrimChars("^^", '^'), "");
    // A lone "\n" gains its "\r", while a lone "\r" is dropped, which joins "c" and "d".
    EXPECT_EQ(NormalizeLineBreaks("a\r\nb\nc\rd"), "a\r\nb\r\ncd");
    EXPECT_EQ(QuoteIfSpaces("my file"), "\"my file\"");
    // A text that already holds a quote is left alone, even with spaces in it.
    EXPECT_EQ(QuoteIfSpaces("my \"file\""), "my \"file\"");
    EXPECT_EQ(QuoteIfSpaces("file"), "file");
}

TEST(TextPieces, EscapeAmpersandsForCaptions)
{
    // An ampersand before a letter marks the caption's shortcut key and is kept, or removed when
    // the flag is true. One before a space is meant literally and gets doubled; a pair that is
    // already doubled is not doubled again.
    EXPECT_EQ(EscapeAmpersands("&Save & Close", false), "&Save && Close");
    EXPECT_EQ(EscapeAmpersands("&Save & Close", true), "Save && Close");
    EXPECT_EQ(EscapeAmpersands("Tom && Jerry", false), "Tom && Jerry");
    EXPECT_EQ(EscapeAmpersands("", false), "");
}

TEST(TextPieces, RandomTagsDifferWithinOneClockTick)
{
    QSet<QString> tags;
    for (int i = 0; i < 200; ++i) {
        const QString tag = RandomTag(8);
        ASSERT_EQ(tag.size(), 8);
        for (const QChar c : tag)
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9') || c == '0') << tag.toStdString();
        tags.insert(tag);
    }
    // Eight characters out of 36 give about 2.8 trillion tags, so a repeat among 200 points to a
    // generator that restarts from the same seed, not to chance.
    EXPECT_EQ(tags.size(), 200);
    EXPECT_EQ(RandomTag(0), "");
    EXPECT_EQ(RandomTag(-3), "");
}

TEST(TextPieces, ConvertToUSASCIIKeepsBaseLetters)
{
    EXPECT_EQ(ConvertToUSASCII("Café Noël"), QByteArray("Cafe Noel"));
    EXPECT_EQ(ConvertToUSASCII(QString::fromUtf8("“Spider” – ﬁx")), QByteArray("\"Spider\" - fix"));
    EXPECT_EQ(ConvertToUSASCII(QString::fromUtf8("日本")), QByteArray("??"));
    // The emoji is two UTF-16 units but one character, so it gives one question mark, where the
    // two characters above give two.
    EXPECT_EQ(ConvertToUSASCII(QString::fromUtf8("😀")), QByteArray("?"));
}

TEST(TextSearch, OccurrencesAndLastPositions)
{
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
    // Matches do not overlap: after the first "aa" only one "a" is left.
    EXPECT_EQ(CountOccurrences("aa", "aaa"), 1);
    EXPECT_EQ(CountOccurrences("", "aaa"), 0);
    EXPECT_EQ(CountOccurrences("a", ""), 0);
    // Positions count from 1, which leaves 0 free to mean not found. LastPos respects case and
    // LastPosText ignores it.
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("AB", "abcab"), 0);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    EXPECT_EQ(LastPosText("AB", "abcab"), 4);
    EXPECT_EQ(LastPosText("", "abc"), 0);
}

TEST(TextSearch, SameTextTrimmedComparesAsciiCaseOnly)
{
    EXPECT_TRUE(SameTextTrimmed("  Batman\t", "BATMAN"));
    EXPECT_FALSE(SameTextTrimmed("Batman", "Batgirl"));
    EXPECT_TRUE(SameTextTrimmed("Batman", "Batgirl", 3));
    // The first three characters are " Ba", which trims to "Ba" and no longer equals "Bat".
    EXPECT_FALSE(SameTextTrimmed(" Batman", "Batgirl", 3)); // cut before trimming
    EXPECT_FALSE(SameTextTrimmed("É", "é"));               // only A-Z are folded
}

TEST(TextSearch, NumericComparisons)
{
    EXPECT_EQ(CompareInt(2, 1), 1);
    EXPECT_EQ(CompareInt(1, 2), -1);
    EXPECT_EQ(CompareInt(5, 5), 0);
    EXPECT_EQ(CompareFloat(0.5, 0.25), 1);
    EXPECT_EQ(CompareFloat(-1.0, 0.0), -1);
    EXPECT_EQ(CompareFloat(3.0, 3.0), 0);
    const int values[] = {4, 8, 8, 15};
    // With duplicates the first index is returned.
    EXPECT_EQ(IndexOfInt(values, 8), 1);
    EXPECT_EQ(IndexOfInt(values, 16), -1);
    EXPECT_EQ(IndexOfInt({}, 1), -1);
}

// Accented names sort with their base letter, also where no locale is set
// (the C locale), and the keys order exactly as the comparison does.
TEST(TextSearch, AccentedNamesCollateWithTheirBaseLetter)
{
    QStringList names = {QStringLiteral("Zorro"), QStringLiteral("\u00C9ditions Sp\u00E9ciales"), QStringLiteral("Edge"),
                         QStringLiteral("Fantastic"), QStringLiteral("\u00E9clair")};
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return CompareTextLocale(a, b) < 0; });
    const QStringList expected = {QStringLiteral("\u00E9clair"), QStringLiteral("Edge"),
                                  QStringLiteral("\u00C9ditions Sp\u00E9ciales"), QStringLiteral("Fantastic"),
                                  QStringLiteral("Zorro")};
    EXPECT_EQ(names, expected);
    // Checking neighbours is enough, as the names are already in the expected order.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LT(TextLocaleSortKey(names.at(i - 1)).compare(TextLocaleSortKey(names.at(i))), 0);
}

TEST(TextSearch, CompareTextLocaleOrdersNumbersByValueIgnoringCase)
{
    EXPECT_LT(CompareTextLocale("Issue 2", "Issue 10"), 0);
    EXPECT_GT(CompareTextLocale("Issue 10", "Issue 9"), 0);
    EXPECT_EQ(CompareTextLocale("abc", "ABC"), 0);
    EXPECT_LT(CompareTextLocale("apple", "Banana"), 0);
}

TEST(TextSearch, CompareTextLocaleIsAStrictWeakOrderForEveryInput)
{
    // Short random texts over letters, blanks, signs that collate like digits
    // and digits of several scripts: a comparator a sort relies on must be
    // irreflexive, antisymmetric and transitive, for equivalence too.
    const std::vector<char16_t> alphabet = {
        u'a', u'B', u'z', u' ', u'-', u'.', u'0', u'1', u'2', u'9',
        0xFF10, 0xFF11, 0xFF19,   // fullwidth 0, 1, 9
        0x0660, 0x0661, 0x0669,   // Arabic-Indic 0, 1, 9
        0x0966, 0x0967,           // Devanagari 0, 1
        0x00B9, 0x00B2, 0x2460,   // superscript 1 and 2, circled 1: numbers, not digits
        0x00E9, 0x0301,           // e acute, a combining accent
    };
    // The fixed seed makes a failure repeatable, though the distributions may draw other texts
    // with another standard library.
    std::mt19937 random(20261216);
    auto text = [&] {
        QString t;
        const int length = std::uniform_int_distribution<int>(0, 5)(random);
        for (int i = 0; i < length; ++i)
            t += QChar(alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]);
        return t;
    };
    std::vector<QString> texts;
    for (int i = 0; i < 160; ++i)
        texts.push_back(text());
    // Reduces results to -1, 0 or 1, so that the two directions of a pair can be compared by
    // negation whatever size the comparison returns.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    const std::size_t n = texts.size();
    // Each ordered pair is compared once and stored, 25,600 calls for 160 texts; the triple loop
    // below then only looks up its four million combinations.
    std::vector<int> order(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            order[i * n + j] = sign(CompareTextLocale(texts[i], texts[j]));
    // Counts up inside the conditions, after the fault has been found, and ends all the loops at
    // five so that a broken comparison does not flood the output.
    int faults = 0;
    for (std::size_t i = 0; i < n && faults < 5; ++i) {
        if (order[i * n + i] != 0 && ++faults)
            ADD_FAILURE() << "not irreflexive: " << texts[i].toStdString();
        for (std::size_t j = 0; j < n && faults < 5; ++j) {
            if (order[i * n + j] != -order[j * n + i] && ++faults)
                ADD_FAILURE() << "not antisymmetric: " << texts[i].toStdString() << " / " << texts[j].toStdString();
            for (std::size_t k = 0; k < n && faults < 5; ++k) {
                // The smaller of the two signs is the bound for i against k. With i == j (0) and j
                // < k (-1) it is -1, so i must sort strictly before k. With both 0 it is 0, and
                // the triple read backwards rules out the other direction.
                const int ij = order[i * n + j];
                const int jk = order[j * n + k];
                // i <= j <= k must give i <= k, and i == j == k gives i == k.
                if (ij <= 0 && jk <= 0 && order[i * n + k] > std::min(ij, jk) && ++faults)
                    ADD_FAILURE() << "not transitive: " << texts[i].toStdString() << " / "
                                  << texts[j].toStdString() << " / " << texts[k].toStdString();
            }
        }
    }
    // A sort with it puts equal numbers of any script side by side.
    std::vector<QString> issues = {QStringLiteral("Issue 10"), QStringLiteral("Issue \uFF12"),
                                   QStringLiteral("Issue \u0661"), QStringLiteral("Issue 1"), QStringLiteral("Issue 02")};
    // The sort is stable, so equal numbers keep their input order: the Arabic-Indic 1 stays ahead
    // of "1", and the fullwidth 2 ahead of "02", whose leading zero does not count.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const QString& a, const QString& b) { return CompareTextLocale(a, b) < 0; });
    EXPECT_EQ(issues, (std::vector<QString>{QStringLiteral("Issue \u0661"), QStringLiteral("Issue 1"),
                                            QStringLiteral("Issue \uFF12"), QStringLiteral("Issue 02"),
                                            QStringLiteral("Issue 10")}));
}

TEST(TextSearch, IsAllDigitsAcceptsNumbersOfAnyScript)
{
    // Empty text passes, as it holds no character that is not a digit; callers that need a number
    // must check for that themselves.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_TRUE(IsAllDigits(QString::fromUtf8("٣²½")));  // Arabic-Indic three, superscript, fraction
    EXPECT_TRUE(IsAllDigits(QString::fromUtf8("𝟙𝟚"))); // outside the basic plane
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_EQ(SingularOrPlural("comic", "comics", 1), "comic");
    EXPECT_EQ(SingularOrPlural("comic", "comics", 0), "comics");
}

TEST(TextShortening, TruncateRules)
{
    struct Case { QString text; int maximum; QString ellipsis; QString truncated; };
    // The two functions differ only when the maximum is zero or less: TruncateWithEllipsis then
    // returns the text whole, TruncateText only the dots. The dots come on top of the maximum, so
    // 3 gives six characters.
    const std::vector<Case> cases = {
        {"abcdef", 3, "abc...", "abc..."},
        {"abcdef", 0, "abcdef", "..."},
        {"abcdef", -2, "abcdef", "..."},
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdef", 9, "abcdef", "abcdef"},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateWithEllipsis(c.text, c.maximum), c.ellipsis) << c.maximum;
        EXPECT_EQ(TruncateText(c.text, c.maximum), c.truncated) << c.maximum;
    }
}

TEST(TextShortening, NeverSplitsASurrogatePair)
{
    const QString text = QString::fromUtf8("a😀b");
    // The emoji takes units 2 and 3, so a cut after two units would leave half of it. The cut
    // moves back to "a", while a maximum of 3 keeps the pair whole.
    EXPECT_EQ(TruncateText(text, 2), "a...");
    EXPECT_EQ(TruncateText(text, 3), QString::fromUtf8("a😀..."));
}

TEST(TextShortening, ShortenToWidth)
{
    // 25 pixels at 8 per character leave room for three characters; the dots are not counted in.
    EXPECT_EQ(ShortenToWidth("abcdefgh", 25, 8), "abc...");
    EXPECT_EQ(ShortenToWidth("abc", 100, 8), "abc");
    EXPECT_EQ(ShortenToWidth("abc", 100, 0), "abc"); // no character width: nothing to divide by
}

TEST(TriState, TextsFollowTheGenericLanguageTable)
{
    EXPECT_EQ(BoolToYesNo(true), "Yes");
    EXPECT_EQ(BoolToYesNo(false), "No");
    EXPECT_EQ(TriStateToStr(0), "No");
    EXPECT_EQ(TriStateToStr(1), "Yes");
    EXPECT_EQ(TriStateToStr(2), "Undefined");
    EXPECT_EQ(TriStateToStr(3), "");
    EXPECT_EQ(TriStateToStr(-1), "");

    TLangTable& table = dmLocalisation().siLangGeneric;
    table.AddTranslation("strkGen_BoolToStr_Yes", "Ja");
    EXPECT_EQ(BoolToYesNo(true), "Yes") << "process-wide texts change with UpdateStrings only";
    dmLocalisation().UpdateStrings();
    EXPECT_EQ(BoolToYesNo(true), "Ja");
    // Parsing follows the translated words too, so the English "yes" is now unknown and gives 2,
    // undefined.
    EXPECT_EQ(StrToTriState("JA"), 1);
    EXPECT_EQ(StrToTriState("yes"), 2);
    // Both calls are needed: clearing changes only the table, and the texts in use follow with
    // UpdateStrings. Without them later tests that expect "Yes" would fail.
    table.ClearTranslations();
    dmLocalisation().UpdateStrings();
}

TEST(TriState, Conversions)
{
    struct Case { QString text; int state; };
    // Unknown text becomes 2, undefined, and blanks are not trimmed, so " yes" is unknown as well.
    const std::vector<Case> cases = {{"yes", 1}, {"YES", 1}, {"Yes", 1}, {"no", 0}, {"nO", 0},
                                     {"maybe", 2}, {"", 2}, {" yes", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(StrToTriState(c.text), c.state) << c.text.toStdString();
    EXPECT_TRUE(TriStateToBool(1));
    EXPECT_FALSE(TriStateToBool(2));
    EXPECT_FALSE(TriStateToBool(0));
    EXPECT_EQ(BoolToTriState(true), 1);
    EXPECT_EQ(BoolToTriState(false), 0);
    EXPECT_EQ(IntToTriState(1), 1);
    EXPECT_EQ(IntToTriState(2), 2);
    // Numbers outside 0 to 2 become 0, no, unlike unknown text, which becomes undefined.
    EXPECT_EQ(IntToTriState(3), 0);
    EXPECT_EQ(IntToTriState(-1), 0);
}

TEST(NumbersFromText, StrToFloatAnySepAcceptsEitherSeparator)
{
    for (const QChar programSeparator : {QChar('.'), QChar(',')}) {
        DecimalSeparatorScope scope(programSeparator);
        struct Case { QString text; double value; };
        // Both separators must give the same values under either program setting. Text that is not
        // one plain number gives 0 and raises nothing; "1.234,56" fails because it holds both
        // separators, so thousands separators are not understood.
        const std::vector<Case> cases = {
            {"3.50", 3.5}, {"3,50", 3.5}, {"1.234,56", 0}, {"", 0}, {"abc", 0},
            {"-2.25", -2.25}, {" 7 ", 7}, {"1e3", 1000}, {"inf", 0}, {"1.5.", 0},
        };
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(StrToFloatAnySep(c.text, programSeparator), c.value)
                << c.text.toStdString() << " with " << QString(programSeparator).toStdString();
    }
}

TEST(NumbersFromText, StrToFloatDigitsKeepsDigitsSignAndDecimal)
{
    DecimalSeparatorScope scope('.');
    // Other characters are dropped before converting, which leaves "1234.50".
    EXPECT_DOUBLE_EQ(StrToFloatDigits("$ 1 234.50", '.'), 1234.5);
    EXPECT_DOUBLE_EQ(StrToFloatDigits("", '.'), 0);
    EXPECT_DOUBLE_EQ(StrToFloatDigits("-12 kg", '.'), -12);
    EXPECT_THROW(StrToFloatDigits("abc", '.'), EAppError);
    // The minus sign is kept wherever it stands, so "1-2" stays as it is and is no number.
    EXPECT_THROW(StrToFloatDigits("1-2", '.'), EAppError);
    EXPECT_DOUBLE_EQ(StrToFloatDigitsDef("abc", '.', 7), 7);
    // Empty text gives the default here, but 0 in the version without a default.
    EXPECT_DOUBLE_EQ(StrToFloatDigitsDef("", '.', 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDigitsDef("x9.5y", '.', 7), 9.5);
}

TEST(NumbersFromText, PriceToFloatDropsALeadingCurrencySignAndKeepsTheAmountsSign)
{
    DecimalSeparatorScope scope('.');
    EXPECT_DOUBLE_EQ(PriceToFloat("$12.99", '.'), 12.99);
    EXPECT_DOUBLE_EQ(PriceToFloat(QString::fromUtf8("€3,50"), '.'), 3.5);
    EXPECT_DOUBLE_EQ(PriceToFloat("-5", '.'), -5);
    // The minus sign may stand on either side of the currency sign. A sign with no digits after it
    // counts as 0, not as an error.
    EXPECT_DOUBLE_EQ(PriceToFloat("-$5", '.'), -5);
    EXPECT_DOUBLE_EQ(PriceToFloat("$-5", '.'), -5);
    EXPECT_DOUBLE_EQ(PriceToFloat("+5", '.'), 5);
    EXPECT_DOUBLE_EQ(PriceToFloat("12", '.'), 12);
    EXPECT_DOUBLE_EQ(PriceToFloat("", '.'), 0);
    EXPECT_DOUBLE_EQ(PriceToFloat("$", '.'), 0);
    EXPECT_DOUBLE_EQ(PriceToFloat("-", '.'), 0);
}

TEST(NumbersFromText, AmountToMoneyRefusesWhatSixtyFourBitsCannotHold)
{
    // Money is held as a whole number of ten-thousandths, so 12.99 is stored as 129900.
    EXPECT_EQ(AmountToMoney(12.99), TMoney(129900));
    EXPECT_EQ(AmountToMoney(-1), TMoney(-10000));
    EXPECT_EQ(AmountToMoney(0.00005), TMoney(1)) << "to the nearest ten-thousandth";
    EXPECT_EQ(AmountToMoney(-900000000000000.0), TMoney(-9000000000000000000));
    // The largest whole amounts below the 64-bit edge still fit.
    EXPECT_GT(AmountToMoney(922337203685477.0).value_or(0), TMoney(9223372036854760000));
    // Compared with a bound, since a double cannot hold every integer of this size. The fallback 0
    // makes a refused amount fail the test.
    EXPECT_LT(AmountToMoney(-922337203685477.0).value_or(0), TMoney(-9223372036854760000));
    // The first amount reaches 2^63 ten-thousandths, one more than a signed 64-bit number can
    // hold. Infinities and NaN are refused by the same empty result.
    for (const double amount : {922337203685477.5808, -922337203685477.7, 1e20, -1e30, HUGE_VAL, -HUGE_VAL, double(NAN)})
        EXPECT_EQ(AmountToMoney(amount), std::nullopt) << amount;
}

TEST(DelimitedFields, SplitsALineWithQuotedDelimiters)
{
    const QString line = "a,\"b,c\",d";
    // The position counts from 1 and is moved by each call to the start of the next field. It
    // becomes 0 once the last field has been taken, which ends the loop.
    int position = 1;
    QStringList fields;
    while (position != 0) {
        QString field;
        SplitDelimitedField(field, line, ",", position);
        fields << field;
    }
    EXPECT_EQ(fields, QStringList({"a", "\"b,c\"", "d"}));
}

TEST(DelimitedFields, TableOfLines)
{
    struct Case { QString line; QString delimiter; QChar qualifier; QStringList fields; };
    const std::vector<Case> cases = {
        {"x;y;", ";", QChar(), {"x", "y", ""}},          // an empty last field
        {"'a;b';c", ";", '\'', {"'a;b'", "c"}},
        {"\"a\"\"b,c\",d", ",", QChar(), {"\"a\"\"b", "c\"", "d"}}, // doubled qualifiers are two qualifiers
        {"\"open,x", ",", QChar(), {"\"open", "x"}},     // an unclosed qualifier protects nothing
        {"one", ",", QChar(), {"one"}},
        {"a::b", "::", QChar(), {"a", "b"}},
    };
    for (const Case& c : cases) {
        int position = 1;
        QStringList fields;
        // Keeps the test from hanging if the position never reaches 0; the extra fields would then
        // fail the comparison.
        int guard = 0;
        while (position != 0 && ++guard < 20) {
            QString field;
            SplitDelimitedField(field, c.line, c.delimiter, position, c.qualifier);
            fields << field;
        }
        EXPECT_EQ(fields, c.fields) << c.line.toStdString();
    }
}

TEST(DelimitedFields, NextDelimiterPosAndBadPositions)
{
    EXPECT_EQ(NextDelimiterPos("a,\"b\"", ",", 1), 2); // before the first qualifier: at once
    // The comma at 3 lies between the qualifiers at 1 and 5 and is skipped, so the one at 6 is
    // found.
    EXPECT_EQ(NextDelimiterPos("\"a,b\",c", ",", 1), 6);
    EXPECT_EQ(NextDelimiterPos("abc", ",", 1), 0);
    // Many quoted parts in one line take no recursion depth.
    QString longLine;
    for (int i = 0; i < 100000; ++i)
        longLine += "\"x,y\"";
    longLine += ",end";
    // The 100,000 parts take 500,000 characters, so the comma before "end" is at 500,001, which is
    // the length of 500,004 less 3.
    EXPECT_EQ(NextDelimiterPos(longLine, ",", 1), longLine.size() - 3);

    QString field = "stale";
    // Position 0 means there is nothing left: the field is emptied and the position stays 0.
    int position = 0;
    SplitDelimitedField(field, "a,b", ",", position);
    EXPECT_EQ(field, "");
    EXPECT_EQ(position, 0);
    // One past the end of the three characters is the spot behind a final delimiter, and it ends
    // the line.
    position = 4;
    SplitDelimitedField(field, "a,b", ",", position);
    EXPECT_EQ(position, 0);
    // An empty delimiter ends the line at once with an empty field, so a caller's loop still
    // stops.
    position = 1;
    SplitDelimitedField(field, "a,b", "", position);
    EXPECT_EQ(field, "");
    EXPECT_EQ(position, 0);
}

} // namespace
