/*
 * Runs TCapitals::Capitalize over tables of phrases, text and wanted result, then checks how the
 * phrase list is saved and loaded. The list behind TCapitals::Phrases() is shared by the whole
 * program, so a table case sets it before converting and a file test sets or clears it before
 * loading. The file tests place capphrases.txt in the folder named in the settings, in the user
 * files folder or in the local data folder, and tell from the loaded lines which one was read.
 */
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/WordListFile.h"
#include "services/WordListFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of a table. The name also becomes the last part of the test's name, so within a table it
// must be unique and hold only letters, digits and underscores, as GoogleTest demands.
struct CapCase {
    const char* name;
    TCapitalization style;
    QStringList phrases;
    QString text;
    QString want;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CapCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds nothing to the base class; it exists so that the tables below can all feed the single test
// body that follows.
class CapitalizeTable : public testing::TestWithParam<CapCase> {};

TEST_P(CapitalizeTable, GivesTheStyle)
{
    const CapCase& c = GetParam();
    // Replaced in each case, even by an empty list: the list outlives the test, and phrases left
    // from the case before would change the result of this one.
    TCapitals::Phrases().Lines() = c.phrases;
    EXPECT_EQ(TCapitals::Capitalize(c.text, c.style), c.want);
}

// U+10428 and U+10400: a letter pair outside the 16-bit range.
const QString kSmallDeseret = QString::fromUcs4(U"\U00010428");
// Each of the two letters takes two QChars in a QString. A conversion that looked at one QChar at
// a time would see only surrogates, find no other case for them and leave the pair as it is.
const QString kCapitalDeseret = QString::fromUcs4(U"\U00010400");

// Styles that treat the text as a whole. Phrases have no effect on upper case: "of" in the list
// still gives "LORD OF RINGS". The first-letter style lowers the rest, so "tHE bATMAN" becomes
// "The batman", and it looks only at the very first character.
INSTANTIATE_TEST_SUITE_P(
    WholeText, CapitalizeTable,
    testing::Values(CapCase{"Upper", cpUpperCase, {}, "Spider-Man école", "SPIDER-MAN ÉCOLE"},
                    CapCase{"UpperIgnoresPhrases", cpUpperCase, {"of"}, "lord of rings", "LORD OF RINGS"},
                    CapCase{"Lower", cpLowerCase, {}, "ÉCOLE DC", "école dc"},
                    CapCase{"FirstLetterOnly", cpFirstLetterOnly, {}, "tHE bATMAN", "The batman"},
                    CapCase{"FirstLetterOnlyNonAscii", cpFirstLetterOnly, {}, "élan VITAL", "Élan vital"},
                    // The first character is the blank: nothing to upper-case.
                    CapCase{"FirstLetterOnlyLeadingBlank", cpFirstLetterOnly, {}, " the batman", " the batman"},
                    CapCase{"FirstLetterOnlyEmpty", cpFirstLetterOnly, {}, "", ""}),
    [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// A word starts at the beginning or after a blank, double quote, round or square bracket, comma,
// hyphen, dot or slash. Apostrophe, colon and tab do not start one: "x-men: days" splits at the
// hyphen and the blank, giving "X-Men: Days", while "a\tb" stays one word and only its first
// letter is raised. The letters inside a word are lowered.
INSTANTIATE_TEST_SUITE_P(
    EachWord, CapitalizeTable,
    testing::Values(
        CapCase{"Words", cpFirstLetterOfEachWord, {}, "the AMAZING spider-man", "The Amazing Spider-Man"},
        CapCase{"ApostropheIsNoSeparator", cpFirstLetterOfEachWord, {}, "o'brien", "O'brien"},
        CapCase{"ColonStaysInTheWord", cpFirstLetterOfEachWord, {}, "x-men: days", "X-Men: Days"},
        CapCase{"EverySeparator", cpFirstLetterOfEachWord, {}, "a\"b(c)d,e-f.g/h[i]j k",
                "A\"B(C)D,E-F.G/H[I]J K"},
        CapCase{"TabIsNoSeparator", cpFirstLetterOfEachWord, {}, "a\tb", "A\tb"},
        CapCase{"DigitsBelongToTheWord", cpFirstLetterOfEachWord, {}, "2099 UNLIMITED", "2099 Unlimited"},
        CapCase{"NonAscii", cpFirstLetterOfEachWord, {}, "ÉCOLE des BEAUX-ARTS", "École Des Beaux-Arts"},
        CapCase{"OutsideThe16BitRange", cpFirstLetterOfEachWord, {}, kSmallDeseret + kCapitalDeseret,
                kCapitalDeseret + kSmallDeseret},
        CapCase{"SeparatorsOnly", cpFirstLetterOfEachWord, {}, " -.()/ ", " -.()/ "},
        CapCase{"Empty", cpFirstLetterOfEachWord, {}, "", ""},
        CapCase{"EachWordIgnoresPhrases", cpFirstLetterOfEachWord, {"of"}, "lord of rings", "Lord Of Rings"}),
    [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// The text is lowered, its first letter raised, and phrases get the spelling they have in the
// list: "batman OF dc comics" with "DC" gives "Batman of DC comics". A leading "*" is a mark, not
// part of the phrase; it keeps the phrase's own first letter at the start of the text, so
// "*iPhone" gives "iPhone sales".
INSTANTIATE_TEST_SUITE_P(
    FirstWordAndPhrases, CapitalizeTable,
    testing::Values(
        CapCase{"EmptyList", cpFLOStringList, {}, "the BATMAN returns", "The batman returns"},
        // Leading separators are copied; the first letter behind them is raised.
        CapCase{"LeadingBlank", cpFLOStringList, {}, " the batman", " The batman"},
        CapCase{"LeadingBracket", cpFLOStringList, {}, "(the BATMAN)", "(The batman)"},
        CapCase{"PhraseInside", cpFLOStringList, {"DC"}, "batman OF dc comics", "Batman of DC comics"},
        CapCase{"MarkedPhraseAtStart", cpFLOStringList, {"*iPhone"}, "IPHONE sales", "iPhone sales"},
        CapCase{"SeparatorsOnly", cpFLOStringList, {"of"}, "--", "--"}),
    [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// Each word is raised, then phrases take their listed spelling wherever they stand as whole words.
// An unmarked phrase at the start still gets a capital: "of" and "the" turn "THE LORD OF THE
// RINGS" into "The Lord of the Rings". With "*iPhone" alone the start stays "iPhone", but a
// following unmarked "ip", though only part of that word, raises it to "IPhone". As an apostrophe
// is no separator, "DC" does not match in "dc's".
INSTANTIATE_TEST_SUITE_P(
    EachWordAndPhrases, CapitalizeTable,
    testing::Values(
        CapCase{"LowerWordsAndStartRaised", cpFLOEWStringList, {"of", "the"}, "THE LORD OF THE RINGS",
                "The Lord of the Rings"},
        CapCase{"MarkedPhraseKeptAtStart", cpFLOEWStringList, {"*iPhone"}, "iphone stories", "iPhone Stories"},
        CapCase{"UnmarkedPhraseRaisedAtStart", cpFLOEWStringList, {"iPhone"}, "iphone stories", "IPhone Stories"},
        CapCase{"WholePhraseAtEnd", cpFLOEWStringList, {"DC"}, "batman dc", "Batman DC"},
        CapCase{"PartOfAWordIsNotAPhrase", cpFLOEWStringList, {"DC"}, "dceased", "Dceased"},
        CapCase{"PartAtStartStillRaisesFirst", cpFLOEWStringList, {"*iPhone", "ip"}, "iphone stories",
                "IPhone Stories"},
        CapCase{"PhraseWithSeparators", cpFLOEWStringList, {"Spider-Man"}, "the amazing SPIDER-MAN",
                "The Amazing Spider-Man"},
        CapCase{"ApostropheEndsNoPhrase", cpFLOEWStringList, {"DC"}, "dc's heroes", "Dc's Heroes"},
        // "Vol. 2" first, then "vol" works on its result: the later phrase wins.
        CapCase{"LaterPhraseWins", cpFLOEWStringList, {"Vol. 2", "vol"}, "batman VOL. 2", "Batman vol. 2"},
        CapCase{"BlankAndMarkOnlyLinesSkipped", cpFLOEWStringList, {"", "*", "  of"}, "lord OF rings",
                "Lord of Rings"},
        CapCase{"NonAsciiPhrase", cpFLOEWStringList, {"über"}, "ÜBER ALLES ÜBER", "Über Alles über"},
        CapCase{"EveryOccurrence", cpFLOEWStringList, {"of"}, "of mice of men of", "Of Mice of Men of"}),
    [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST(CapitalsTest, UnknownStyleLeavesTheText)
{
    // A damaged setting must not wipe the titles it is applied to.
    EXPECT_EQ(TCapitals::Capitalize(QStringLiteral("the batman"), static_cast<TCapitalization>(9)),
              QStringLiteral("the batman"));
}

using CapitalsFileTest = WordListSettingsTest;

// The "*" must come back too, as it decides how a phrase is written at the start of a text. The
// "ü" shows that writing and reading agree on the encoding.
TEST_F(CapitalsFileTest, SavedListReadsBackEqualWithItsMarks)
{
    const QStringList phrases{"of", "*iPhone", "Spider-Man", "über"};
    TCapitals::Phrases().Lines() = phrases;
    TCapitals::SaveAutocapStringList();
    ASSERT_TRUE(QFile::exists(UserFolder() + QStringLiteral("capphrases.txt")));

    // Emptied so that the equality below can only come from the file, not from lines still in
    // memory.
    TCapitals::Phrases().Lines().clear();
    TCapitals::LoadAutocapStringList();
    EXPECT_EQ(TCapitals::Phrases().Lines(), phrases);
}

TEST_F(CapitalsFileTest, FolderNamedInTheSettingsIsHonouredOnce)
{
    // The two files hold different lists, so the loaded line shows which folder won: "DC" is the
    // named folder, "of" the user files folder.
    WriteTestFile(OtherFolder() + QStringLiteral("capphrases.txt"), "DC\n");
    WriteTestFile(UserFolder() + QStringLiteral("capphrases.txt"), "of\n");
    // Without a trailing separator: one is added.
    mPrefs->Ini().WriteString(QStringLiteral("Folders"), QStringLiteral("Capitalization"),
                              mDir.filePath(QStringLiteral("other")));

    TCapitals::LoadAutocapStringList();
    EXPECT_EQ(TCapitals::Phrases().Lines(), QStringList{"DC"});
    // Loading removes the entry from the settings. Without that, the second load below would go
    // back to the other folder instead of reading the saved list.
    EXPECT_FALSE(mPrefs->Ini().ValueExists(QStringLiteral("Folders"), QStringLiteral("Capitalization")));

    // Saving moves the list to the user files folder; the next start reads it there.
    TCapitals::SaveAutocapStringList();
    EXPECT_EQ(ReadTestFile(UserFolder() + QStringLiteral("capphrases.txt")), QByteArray("DC\n"));
    TCapitals::Phrases().Lines().clear();
    TCapitals::LoadAutocapStringList();
    EXPECT_EQ(TCapitals::Phrases().Lines(), QStringList{"DC"});
}

TEST_F(CapitalsFileTest, LocalDataFolderStandsInForAMissingUserFile)
{
    WriteTestFile(GetLocalAppDataProductFolder() + QStringLiteral("capphrases.txt"), "TPB\n");
    // A list unlike the file's, so that the check below fails if loading does nothing or adds to
    // the old lines instead of replacing them.
    TCapitals::Phrases().Lines() = QStringList{"of"};
    TCapitals::LoadAutocapStringList();
    EXPECT_EQ(TCapitals::Phrases().Lines(), QStringList{"TPB"});
    // If it stayed, it could stand in for the missing user file in later tests too, among them the
    // next one, which expects to find no list at all.
    QFile::remove(GetLocalAppDataProductFolder() + QStringLiteral("capphrases.txt"));
}

// When no file is found, loading must leave the lines in memory alone rather than empty them.
TEST_F(CapitalsFileTest, NoFileAnywhereKeepsTheList)
{
    TCapitals::Phrases().Lines() = QStringList{"of"};
    TCapitals::LoadAutocapStringList();
    EXPECT_EQ(TCapitals::Phrases().Lines(), QStringList{"of"});
}

} // namespace
