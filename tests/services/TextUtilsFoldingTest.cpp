#include "services/TextUtils.h"
#include "services/TextUtilsFolding.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The quick search's test written out plainly: contains as typed, or the
// folded texts contain one another.
bool PlainlyMatches(const QString& text, const QString& query, bool caseSensitive)
{
    if (text.contains(query, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
        return true;
    const QByteArray folded = caseSensitive ? ConvertToUSASCII(text) : ConvertToUSASCII(text).toLower();
    return folded.contains(caseSensitive ? ConvertToUSASCII(query) : ConvertToUSASCII(query).toLower());
}

// Pieces that fold in every way the matcher must handle: letters in both
// cases, accents, characters of two or three letters, characters matching
// an ASCII letter only when case is ignored, "?" and the characters that fold
// to it, surrogate pairs (one folding to a letter) and lone halves.
const char16_t* const kPieces[] = {
    u"a", u"A", u"b", u"e", u"E", u"s", u"S", u"k", u"K", u"n", u"?", u" ", u"\\", u"é", u"É", u"æ", u"Æ", u"ß",
    u"ſ", u"\u212A", u"ﬁ", u"ﬃ", u"–", u"“", u"日", u"\U0001F600", u"\U0001D400", u"\xD800", u"\xDC00", u"\u2026"};

QString RandomText(std::mt19937& random, int maxPieces)
{
    QString text;
    const int count = static_cast<int>(random() % (maxPieces + 1));
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf16(kPieces[random() % std::size(kPieces)]);
    return text;
}

} // namespace

TEST(FoldedText, FormsOfSingleCodePoints)
{
    EXPECT_EQ(USASCIIForm(U'a'), "a");
    EXPECT_EQ(USASCIIForm(U'é'), "e");
    EXPECT_EQ(USASCIIForm(U'æ'), "ae");
    EXPECT_EQ(USASCIIForm(U'ﬃ'), "ffi");
    EXPECT_EQ(USASCIIForm(U'日'), "?");
    EXPECT_EQ(USASCIIForm(U'\U0001D400'), "A"); // outside the first plane
    EXPECT_EQ(USASCIIForm(0xFFFFFFu), "?");     // not a code point at all
}

TEST(FoldedText, MatcherFindsWhatThePlainTestFinds)
{
    struct TRow {
        const char16_t* text;
        const char16_t* query;
        bool caseSensitive;
        bool matches;
    };
    const TRow rows[] = {
        {u"Café Noël", u"cafe", false, true},
        {u"Café Noël", u"CAFÉ", false, true},
        {u"Café Noël", u"cafe", true, false},
        {u"Café Noël", u"Cafe Noel", true, true},
        {u"Encyclopædia", u"paedia", false, true},  // inside a two-letter form
        {u"Encyclopædia", u"edia", false, true},    // starting inside one
        {u"Straße", u"strasse", false, true},
        {u"\u212Aelvin", u"kelvin", false, true},   // the Kelvin sign
        {u"Mi\u017Fs", u"miss", false, true},       // the long s
        {u"日本", u"??", false, true},              // both fold to question marks
        {u"日本", u"日本", true, true},
        {u"日本", u"本日", true, true},             // so do any other two
        {u"日本", u"x日", true, false},
        {u"x\U0001D400y", u"xay", false, true},     // a pair folding to a letter
        {u"\U0001F600", u"?", false, true},
        {u"abc", u"", false, true},                 // an empty query finds everything
        {u"", u"", false, true},
        {u"", u"a", false, false},
        {u"Spider", u"spiders", false, false},      // runs past the end
        {u"aaab", u"aab", false, true},             // a first candidate that fails
    };
    for (const TRow& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        const QString query = QString::fromUtf16(row.query);
        ASSERT_EQ(PlainlyMatches(text, query, row.caseSensitive), row.matches)
            << text.toStdString() << " / " << query.toStdString();
        EXPECT_EQ(TFoldedTextMatcher(query, row.caseSensitive).Matches(text), row.matches)
            << text.toStdString() << " / " << query.toStdString() << " " << row.caseSensitive;
    }
}

TEST(FoldedText, RandomTextsAgreeWithThePlainTest)
{
    std::mt19937 random(4711);
    for (int round = 0; round < 20000; ++round) {
        const QString text = RandomText(random, 24);
        const bool caseSensitive = random() % 2 == 0;
        // Half the queries are pieces of the text, so that many match.
        QString query = RandomText(random, 4);
        if (round % 2 == 0 && !text.isEmpty()) {
            const qsizetype from = random() % text.size();
            query = text.mid(from, 1 + random() % 5);
            if (random() % 2 == 0)
                query = caseSensitive ? query : query.toUpper();
        }
        const TFoldedTextMatcher matcher(query, caseSensitive);
        ASSERT_EQ(matcher.Matches(text), PlainlyMatches(text, query, caseSensitive))
            << "text " << text.toStdString() << " query " << query.toStdString() << " " << caseSensitive;
    }
}

TEST(FoldedText, JoinedPiecesMatchAsTheJoinedText)
{
    // Joins are made with an ASCII separator, as the search strings are; a
    // match may reach over the separator into both neighbours.
    std::mt19937 random(815);
    const QString separator = QStringLiteral("\\n");
    for (int round = 0; round < 20000; ++round) {
        const QString own = RandomText(random, 8);
        const QString other = RandomText(random, 12);
        const bool caseSensitive = random() % 2 == 0;
        const QString joined = own + separator + other + separator;
        QString query = RandomText(random, 3);
        if (round % 2 == 0 && !joined.isEmpty()) {
            const qsizetype from = random() % joined.size();
            query = joined.mid(from, 1 + random() % 7);
        }
        const TFoldedTextMatcher matcher(query, caseSensitive);
        ASSERT_EQ(matcher.MatchesJoined({own, separator, other, separator}), matcher.Matches(joined))
            << "own " << own.toStdString() << " other " << other.toStdString() << " query " << query.toStdString();
    }
    const TFoldedTextMatcher across(QStringLiteral("an\\n\\nAMA"), false);
    EXPECT_TRUE(across.MatchesJoined({u"Return of the Titan\\n", u"\\n", u"amazing spectre"}));
    EXPECT_FALSE(across.MatchesJoined({u"Return of the Titan\\n", u"\\n", u"the amazing spectre"}));
}

TEST(FoldedText, CharactersEqualToALetterIgnoringCaseFoldToIt)
{
    // Why an ASCII query needs only the folded test: whatever character the
    // plain case-insensitive test takes for an ASCII character folds to it.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (QChar::isSurrogate(cp))
            continue;
        const QString character(QChar(static_cast<char16_t>(cp)));
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            if (!character.contains(QLatin1Char(letter), Qt::CaseInsensitive))
                continue;
            const QByteArray form = QByteArray(USASCIIForm(cp).data(), USASCIIForm(cp).size()).toLower();
            EXPECT_EQ(form, QByteArray(1, letter)) << "U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
}

TEST(FoldedText, AppendedFoldedFormIsTheLoweredUSASCIIForm)
{
    // Long runs of US-ASCII go sixteen units at a time: texts mix runs of
    // every length with the pieces that fold in other ways.
    std::mt19937 random(2024);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (int part = static_cast<int>(random() % 6); part > 0; --part) {
            text += RandomText(random, 3);
            for (int n = static_cast<int>(random() % 40); n > 0; --n)
                text += QChar(static_cast<char16_t>(0x20 + random() % 0x5F));
        }
        std::string folded = "kept";
        AppendFoldedLower(text, folded);
        ASSERT_EQ(QByteArray::fromStdString(folded), "kept" + ConvertToUSASCII(text).toLower()) << text.toStdString();
    }
}

TEST(FoldedText, EveryOffsetOfANeedleIsFound)
{
    std::mt19937 random(31);
    const char letters[] = {'a', 'b', 'n', '\\', '\0'};
    for (int round = 0; round < 4000; ++round) {
        std::string haystack;
        for (int n = static_cast<int>(random() % 120); n > 0; --n)
            haystack += letters[random() % std::size(letters)];
        std::string needle;
        if (round % 2 == 0 && !haystack.empty()) {
            const std::size_t from = random() % haystack.size();
            needle = haystack.substr(from, 1 + random() % 40);
        } else {
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
                needle += letters[random() % std::size(letters)];
        }
        std::vector<std::size_t> expected;
        for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
            expected.push_back(at);
        std::vector<std::size_t> found;
        FindEachOffset(haystack, needle, [&](std::size_t at) {
            found.push_back(at);
            return at + 1;
        });
        ASSERT_EQ(found, expected) << "round " << round;
    }
    // The answer of found says where to go on: past the end stops.
    std::vector<std::size_t> skipping;
    FindEachOffset("aXaaXaaaX", "a", [&](std::size_t at) {
        skipping.push_back(at);
        return at + 3;
    });
    EXPECT_EQ(skipping, (std::vector<std::size_t>{0, 3, 6}));
    int calls = 0;
    FindEachOffset("abc", "", [&](std::size_t) { return ++calls, std::size_t(0); });
    EXPECT_EQ(calls, 0);
}

TEST(FoldedText, FoldedTestDecidesOnlyWhereThePlainTestAddsNothing)
{
    const struct {
        const char16_t* query;
        bool caseSensitive;
        bool decides;
    } rows[] = {
        {u"Batman", false, true},
        {u"Batman", true, true},
        {u"Émile", false, true},
        {u"Émile", true, false},
        // The capital sharp s equals it ignoring case but has no plain form.
        {u"ß", false, false},
        {u"straße", false, false},
        {u"日本", false, true},
        {u"\U0001F600", false, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TFoldedTextMatcher(QString::fromUtf16(row.query), row.caseSensitive).FoldedTestDecides(),
                  row.decides)
            << QString::fromUtf16(row.query).toStdString() << " " << row.caseSensitive;

    // Wherever it decides, the folded containment alone gives Matches' answer.
    std::mt19937 random(99);
    int decided = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text = RandomText(random, 24);
        if (round % 3 == 0)
            text += QChar(0x1E9E);
        QString query = RandomText(random, 3);
        if (round % 2 == 0 && !text.isEmpty())
            query = text.mid(static_cast<qsizetype>(random() % text.size()), 1 + random() % 5).toUpper();
        const TFoldedTextMatcher matcher(query, false);
        if (query.isEmpty() || !matcher.FoldedTestDecides())
            continue;
        ++decided;
        std::string folded;
        AppendFoldedLower(text, folded);
        ASSERT_EQ(matcher.Matches(text), folded.find(matcher.FoldedQuery()) != std::string::npos)
            << "text " << text.toStdString() << " query " << query.toStdString();
    }
    EXPECT_GT(decided, 5000);
}
