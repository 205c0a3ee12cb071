/*
 * Checks how a title is split into an article and a sort title, and how the list of articles
 * behind that is searched, edited as text, saved and loaded. The list is one shared object that
 * TSortTitle::Articles() hands out by reference, so each test first fills it and then calls the
 * static function it checks. Splitting runs as a table: one parameterised test body, fed with rows
 * of input, held values and wanted results.
 */
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/WordListFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The list outlives the test that sets it and nothing here restores it, so a test that reads it
// without setting it first would depend on which test ran before.
void UseArticles(const QStringList& articles)
{
    TSortTitle::Articles().Lines() = articles;
}

// Rows are filled by position, so moving or inserting a field shifts the values in the table
// below. Split both reads and writes the sort title and the article, which is why each appears
// twice: as held before and as wanted after.
struct SplitCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    QStringList articles;
    QString title;
    bool override;
    QString sortTitle; // passed in
    QString article;   // passed in
    QString wantTitle;
    QString wantSortTitle;
    QString wantArticle;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// The entry ending in an apostrophe joins its word directly, while the others need a space after
// them: "L'Avventura" splits, but "Theatre of Blood" does not, although it starts with "The".
const QStringList kArticles{QStringLiteral("The"), QStringLiteral("A"), QStringLiteral("L'")};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, GivesSortTitleArticleAndTitle)
{
    const SplitCase& c = GetParam();
    UseArticles(c.articles);
    QString title = c.title;
    QString sortTitle = c.sortTitle;
    QString article = c.article;
    TSortTitle::Split(title, c.override, sortTitle, article);
    EXPECT_EQ(title, c.wantTitle);
    EXPECT_EQ(sortTitle, c.wantSortTitle);
    EXPECT_EQ(article, c.wantArticle);
}

// A null string. QString compares it equal to an empty one, so these rows do not tell the two
// apart.
const QString kNone;

// Take "Batman, The" with override: the sort title becomes "Batman", the article "The", and the
// title is rebuilt as "The Batman". Without override only the title differs, as it stays
// untouched. Where no article is found, a held "Le" survives even an override because nothing was
// found to replace it, while a held sort title "Bat" gives way to the whole title.
INSTANTIATE_TEST_SUITE_P(
    SortTitle, SplitTable,
    testing::Values(
        SplitCase{"LeadingArticle", kArticles, "The Amazing Spider-Man", false, kNone, kNone,
                  "The Amazing Spider-Man", "Amazing Spider-Man", "The"},
        SplitCase{"ElidedArticleWithoutSpace", kArticles, "L'Avventura", false, kNone, kNone, "L'Avventura",
                  "Avventura", "L'"},
        SplitCase{"ArticleMustBeFollowedBySpace", kArticles, "Theatre of Blood", false, kNone, kNone,
                  "Theatre of Blood", "Theatre of Blood", kNone},
        SplitCase{"ArticleKeepsTheTitlesSpelling", kArticles, "THE BATMAN", false, kNone, kNone, "THE BATMAN",
                  "BATMAN", "THE"},
        SplitCase{"OnlyTheArticleMatchesNothing", kArticles, "The", false, kNone, kNone, "The", "The", kNone},
        SplitCase{"TrailingArticleRewrittenWithOverride", kArticles, "Batman, The", true, kNone, kNone,
                  "The Batman", "Batman", "The"},
        SplitCase{"TrailingArticleWithoutOverrideKeepsTitle", kArticles, "Batman, The", false, kNone, kNone,
                  "Batman, The", "Batman", "The"},
        SplitCase{"TrailingArticleAsTheTitleSpellsIt", kArticles, "batman, THE", true, kNone, kNone,
                  "THE batman", "batman", "THE"},
        SplitCase{"HeldSortTitleKeptWithoutOverride", kArticles, "The Batman", false, "Bat", kNone, "The Batman",
                  "Bat", "The"},
        SplitCase{"HeldArticleKeptWithoutOverride", kArticles, "The Batman", false, kNone, "Le", "The Batman",
                  "Batman", "Le"},
        SplitCase{"OverrideReplacesBoth", kArticles, "The Batman", true, "Bat", "Le", "The Batman", "Batman",
                  "The"},
        SplitCase{"NoArticleKeepsHeldArticleEvenWithOverride", kArticles, "Batman", true, "Bat", "Le", "Batman",
                  "Batman", "Le"},
        SplitCase{"NoArticleKeepsHeldSortTitleWithoutOverride", kArticles, "Batman", false, "Bat", kNone,
                  "Batman", "Bat", kNone},
        SplitCase{"EntriesTriedInListOrder", {"A", "An"}, "An Example", false, kNone, kNone, "An Example",
                  "Example", "An"},
        SplitCase{"ComparedOnTheTrimmedTitle", kArticles, "  The Batman  ", false, kNone, kNone,
                  "  The Batman  ", "Batman", "The"},
        SplitCase{"UntrimmedTitleWhenNoArticle", kArticles, "  Batman  ", false, kNone, kNone, "  Batman  ",
                  "  Batman  ", kNone},
        SplitCase{"EmptyTitle", kArticles, "", false, kNone, kNone, "", "", kNone},
        SplitCase{"BlankTitleKeepsHeldSortTitle", kArticles, "   ", false, "Keep", kNone, "   ", "Keep", kNone},
        SplitCase{"BlankAndPaddedEntries", {"", "  ", " The "}, "The Batman", false, kNone, kNone, "The Batman",
                  "Batman", "The"},
        SplitCase{"EmptyListSplitsNothing", {}, "The Batman", false, kNone, kNone, "The Batman", "The Batman",
                  kNone},
        SplitCase{"NonAsciiArticle", {"Él"}, "Él Mariachi", false, kNone, kNone, "Él Mariachi", "Mariachi", "Él"},
        // Only A-Z are compared without case.
        SplitCase{"NonAsciiLettersKeepTheirCase", {"Él"}, "él Mariachi", false, kNone, kNone, "él Mariachi",
                  "él Mariachi", kNone},
        SplitCase{"TypographicApostropheIsNoElision", kArticles, "L\u2019Avventura", false, kNone, kNone,
                  "L\u2019Avventura", "L\u2019Avventura", kNone},
        SplitCase{"TrailingNonAsciiTitle", kArticles, "Échappée, The", true, kNone, kNone, "The Échappée",
                  "Échappée", "The"}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SortTitleTest, ContainsWordComparesTrimmedAndAsciiCaseless)
{
    // The second entry is stored with its blanks, so finding "DE" below shows that entries are
    // trimmed as well as the searched word.
    UseArticles({QStringLiteral("The"), QStringLiteral(" De "), QStringLiteral("Él")});
    EXPECT_TRUE(TSortTitle::ContainsWord(QStringLiteral(" the ")));
    EXPECT_TRUE(TSortTitle::ContainsWord(QStringLiteral("DE")));
    EXPECT_TRUE(TSortTitle::ContainsWord(QStringLiteral("Él")));
    EXPECT_FALSE(TSortTitle::ContainsWord(QStringLiteral("él")));
    EXPECT_FALSE(TSortTitle::ContainsWord(QStringLiteral("Th")));
    EXPECT_FALSE(TSortTitle::ContainsWord(QString()));

    // Blank lines are not skipped here: an empty word is found exactly then.
    UseArticles({QStringLiteral("The"), QStringLiteral("  ")});
    EXPECT_TRUE(TSortTitle::ContainsWord(QString()));

    UseArticles({});
    EXPECT_FALSE(TSortTitle::ContainsWord(QStringLiteral("The")));
}

TEST(SortTitleTest, OptionsTextIsOneArticleALine)
{
    TWordList& list = TSortTitle::Articles();
    // Either kind of line end is accepted, and the final break adds no empty entry. Text() joins
    // with a bare "\n" and ends without one.
    list.SetText(QStringLiteral("The\r\nA\nL'\n"));
    EXPECT_EQ(list.Lines(), (QStringList{"The", "A", "L'"}));
    EXPECT_EQ(list.Text(), QStringLiteral("The\nA\nL'"));
}

using SortTitleFileTest = WordListSettingsTest;

TEST_F(SortTitleFileTest, SavedListReadsBackEqualFromTheUserFilesFolder)
{
    // The last entry lies outside Latin-1, so the round trip fails if saving or loading uses a
    // narrower encoding.
    UseArticles({QStringLiteral("The"), QStringLiteral("Der"), QStringLiteral("L'"), QStringLiteral("Ĺ")});
    TSortTitle::SaveSortTitleStringList();
    ASSERT_TRUE(QFile::exists(UserFolder() + QStringLiteral("sorttitle.txt")));

    // Emptied first, or a load that did nothing would still pass the comparison.
    UseArticles({});
    TSortTitle::LoadSortTitleStringList();
    EXPECT_EQ(TSortTitle::Articles().Lines(), (QStringList{"The", "Der", "L'", "Ĺ"}));
}

TEST_F(SortTitleFileTest, NoFileAnywhereKeepsTheList)
{
    // The test program's folder holds no sorttitle.txt either.
    UseArticles({QStringLiteral("An")});
    TSortTitle::LoadSortTitleStringList();
    EXPECT_EQ(TSortTitle::Articles().Lines(), QStringList{"An"});
}

TEST_F(SortTitleFileTest, UserFileReplacesTheWholeList)
{
    WriteTestFile(UserFolder() + QStringLiteral("sorttitle.txt"), "Le\nLa\n");
    // Differs from the file's content on purpose: "The" would still be found if loading merged the
    // lists.
    UseArticles({QStringLiteral("The")});
    TSortTitle::LoadSortTitleStringList();
    EXPECT_EQ(TSortTitle::Articles().Lines(), (QStringList{"Le", "La"}));
    EXPECT_FALSE(TSortTitle::ContainsWord(QStringLiteral("The")));
}

TEST_F(SortTitleFileTest, SaveThatFailsIsLoggedNotRaised)
{
    // A file where the user files folder should be.
    WriteTestFile(mDir.filePath(QStringLiteral("blocked")), "x");
    // The folder setting now names a plain file, so no sorttitle.txt can be created below it. The
    // unchanged "x" afterwards shows that the save did not overwrite that file either.
    mPrefs->SetUserFilesFolder(mDir.filePath(QStringLiteral("blocked")));
    UseArticles({QStringLiteral("The")});
    EXPECT_NO_THROW(TSortTitle::SaveSortTitleStringList());
    EXPECT_EQ(ReadTestFile(mDir.filePath(QStringLiteral("blocked"))), QByteArray("x"));
}

} // namespace
