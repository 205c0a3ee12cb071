// A text member kept one byte a character where it can: whatever it is
// given, it answers the same text, compares as that text, and each copy is
// a text of its own.
#include "model/PackedText.h"

#include <gtest/gtest.h>

// Sets texts of differing widths into TPackedText and checks that reading, comparing and copying
// answer as a plain QString would. The first test drives a table of one-byte and wide texts
// through one loop; the others cover the empty states and equal texts that were made by different
// routes. The tests share no objects, so their order does not matter.
TEST(PackedTextTest, GivesBackEveryTextAsItWasSet)
{
    const QString wideTail = QStringLiteral("Bought at the fair ✓");
    // The en dash, U+2013, is removed because it would not fit one byte, while ÿ is 0xFF, the last
    // character that does.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("Spider Lad faces the dark tower.\r\nMeanwhile...")},
        {"Latin-1 beyond ASCII", QStringLiteral("Éditions Dupuis – no: Éditions Dupuis ÿ").remove(QChar(0x2013))},
        {"one character", QStringLiteral("A")},
        {"a zero character inside", QString(QStringLiteral("a%1b")).arg(QChar(0))},
        {"wide at the end", wideTail},
        {"wide only", QString::fromUtf8("\xe6\xbc\xab\xe7\x94\xbb")},
        {"surrogate pair", QString::fromUtf8("cover \xf0\x9f\x93\x9a")},
        {"longer than a pooled block", QString(3000, QLatin1Char('x')) + QChar(0x263a)},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        TPackedText text;
        text = one.text;
        EXPECT_EQ(text.Get(), one.text);
        EXPECT_EQ(text.size(), one.text.size());
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(text == one.text);
        EXPECT_FALSE(text == QString(one.text + QLatin1Char('.')));
        // For the surrogate pair, size 8, this cuts the pair in half; for the one-character case
        // it compares with an empty text.
        EXPECT_FALSE(text == one.text.left(one.text.size() - 1));

        TPackedText copy = text;
        EXPECT_TRUE(copy == text);
        copy = QStringLiteral("changed");
        EXPECT_EQ(text.Get(), one.text) << "a copy is a text of its own";
        EXPECT_FALSE(copy == text);
        copy = text;
        EXPECT_EQ(copy.Get(), one.text);
    }
}

TEST(PackedTextTest, EmptyTextsAreTheNullString)
{
    TPackedText text;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.Get().isNull()) << "an unset text is the null string, as an untouched member";
    EXPECT_EQ(text.size(), 0);
    EXPECT_TRUE(text == QString());
    EXPECT_TRUE(text == QStringLiteral(""));

    text = QStringLiteral("Notes");
    text = QStringLiteral("");
    EXPECT_TRUE(text.isEmpty()) << "an empty text holds no block";
    EXPECT_TRUE(text == TPackedText());

    text = QStringLiteral("Notes");
    text.clear();
    EXPECT_TRUE(text.isEmpty());

    text = QStringLiteral("kept");
    const TPackedText& same = text;
    // Source and target are one object here: dropping the old text before reading the source would
    // lose it.
    text = same;
    EXPECT_EQ(text.Get(), QStringLiteral("kept")) << "a text given itself stays";
}

TEST(PackedTextTest, EqualTextsCompareEqualWhicheverWayTheyCame)
{
    TPackedText latin;
    latin = QStringLiteral("caf\u00e9");
    TPackedText again;
    again = QString::fromLatin1("caf\xe9");
    EXPECT_TRUE(latin == again);

    TPackedText wide;
    // The check mark needs more than one byte, so this text shares its first four characters with
    // the shorter one but not its width.
    wide = QStringLiteral("caf\u00e9\u2713");
    TPackedText shorter;
    shorter = QStringLiteral("caf\u00e9");
    EXPECT_FALSE(wide == shorter);
    EXPECT_TRUE(wide == QStringLiteral("caf\u00e9\u2713"));
}
