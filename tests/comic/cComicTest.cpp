// The comic issue: a collection of fully filled comics through the
// collection file (every value back, the second save byte-identical), the
// record's version gates and conversions, values by field id, and the
// root's comic operations.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/CollectionFileFixtures.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLoans.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "support/FormatSettingsScope.h"
#include "support/GlobalPrefsScope.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <map>
#include <thread>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// The common fixture: one collection root holds the comics of a test and is the current root while
// the test body runs. Code that reads the current root instead of a passed one, such as the
// derived pick-list values, therefore finds the pick lists of this root.
class ComicTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    // Runs before the members are destroyed, so the global pointer is cleared while root still
    // exists.
    void TearDown() override { SetCurrentRoot(nullptr); }

    TDataField* Field(int id) { return root.Field(id); }
    TPersonLookupItem* Person(TPersonLookupList* list, const QString& name) { return list->GetLookupItemByName(name); }
    void SetDate(TPartialDate& date, const QString& year, int month, int day)
    {
        date.SetYear(root.YearList()->GetLookupItemByName(year));
        date.SetMonth(month);
        date.SetDay(day);
    }

    TComic* FullComic() { return AddFullComic(root); }

    // The other extreme: none, negative and unknown values where allowed.
    TComic* SparseComic()
    {
        // The comic is made by the root and stays in its list; the pointer returned here is only
        // borrowed. Values not set below keep what a new comic starts with.
        TComic* comic = root.AddComic();
        // The quantity that stands for none: it is kept as -1 but read as an empty text, unlike 0,
        // which reads as "0".
        comic->SetQuantity(-1);
        comic->SetQZComicID(-999);
        comic->SetQZSeriesID(INT_MIN);
        comic->SetKeyComic(1);
        // Inside the label table, which ends at 14; a number past the table would be reset to 0
        // and test nothing about the file.
        comic->SetLabelType(13);
        comic->SetPageQuality(1);
        comic->SetReadTimes(-3);
        // Prices are whole numbers in ten-thousandths, so this is a price of minus one.
        comic->SetSoldPrice(-10000);
        comic->SetIssueNr(0);
        comic->MainComicSection()->SetTitle(QString());
        return comic;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, so the preferences exist before root and outlive it.
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
};

TEST_F(ComicTest, ThroughTheCollectionFileEveryValueComesBackAndTheSecondSaveIsIdentical)
{
    // The order of the three comics fixes the indexes used further down: 0 is the full one, 1 the
    // sparse one, 2 the untouched new one.
    TComic* full = FullComic();
    SparseComic();
    root.AddComic();
    auto* loan = static_cast<TLoanInfo*>(root.LoanList().AddNew());
    loan->SetItem(full);
    loan->SetLoaner(root.LoanerList()->GetLookupItemByName(QStringLiteral("Zoë")));
    loan->SetLoanDate(45000);
    loan->SetNotes(kWide);
    root.LinkLoansToItems();
    // A user field made in the program has no pick-list id yet and gets one
    // when its collection is first read; from then on the file is stable.
    TComicFileRoot stored;
    LoadBytes(stored, SavedBytes(root));
    // The reference bytes come from the collection that was already read once, not from root. The
    // values are still compared with root, so they must survive two saves and two loads, while the
    // bytes must be equal only between the last two saves.
    const QByteArray first = SavedBytes(stored);

    TComicFileRoot back;
    LoadBytes(back, first);
    // Stops the test here on a wrong count, because the loop below reads comics by index.
    ASSERT_EQ(back.ItemList()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TComic* was = root.Comic(i);
        TComic* now = back.Comic(i);
        // The values are compared as maps from field id to text, each comic read with its own
        // root's fields. An empty result means no difference, and otherwise the failure text tells
        // which values differ.
        EXPECT_EQ(Differences(ValuesOf(root, *was), ValuesOf(back, *now)), "") << "comic " << i;
        // These are compared through their getters as typed values, in addition to the field texts
        // above, so a conversion to text cannot hide a change.
        EXPECT_EQ(now->CustomLabel(), was->CustomLabel());
        EXPECT_EQ(now->ShouldUploadUserBackCover(), was->ShouldUploadUserBackCover());
        EXPECT_EQ(now->ScaledBackCoverSize(), was->ScaledBackCoverSize());
        EXPECT_EQ(now->CovrPrice().Grade(), was->CovrPrice().Grade());
        EXPECT_EQ(now->CovrPrice().Value(), was->CovrPrice().Value());
        EXPECT_EQ(now->CovrPrice().Slabbed(), was->CovrPrice().Slabbed());
        EXPECT_EQ(now->CovrPrice().Stale(), was->CovrPrice().Stale());
        EXPECT_EQ(now->SoldPrice(), was->SoldPrice());
        EXPECT_EQ(now->CurrentPrice(), was->CurrentPrice());
        // The loop below indexes both lists with the count of the old one, so unequal counts must
        // end the test first.
        ASSERT_EQ(now->SectionList()->Count(), was->SectionList()->Count());
        for (int s = 0; s < was->SectionList()->Count(); ++s) {
            // A story's record holds no times: read back, it takes the time
            // of reading, which may be the next second.
            EXPECT_EQ(Differences(StoryValuesOf(root, *was->SectionList()->getItem(s)),
                                  StoryValuesOf(back, *now->SectionList()->getItem(s))),
                      "")
                << "comic " << i << " story " << s;
        }
    }
    // The derived values read below look into the current root, so the collection that was read
    // has to be the open one from here on.
    SetCurrentRoot(&back);
    // The largest unsigned 32-bit number must come back whole, neither cut nor turned into -1 in a
    // wider type.
    EXPECT_EQ(back.Comic(0)->QZComicLastReceivedRevision(), 0xFFFFFFFFu);
    EXPECT_EQ(back.Comic(0)->SignedBy().Count(), 2);
    EXPECT_EQ(back.Comic(0)->MainComicSection()->Characters().Count(), 1);
    EXPECT_EQ(back.Comic(1)->getValueAsStringByID(dfQuantity, false), "") << "quantity -1 shows as nothing";
    ASSERT_EQ(back.LoanList().Count(), 1);
    // The loan must point to the comic of the collection it was read into; a pointer to an equal
    // comic elsewhere would fail here.
    EXPECT_EQ(static_cast<TLoanInfo*>(back.LoanList().getItem(0))->Item(), back.Comic(0));
    EXPECT_EQ(FirstDifference(SavedBytes(back), first), "");
}

TEST_F(ComicTest, ManyCreditsAndStoriesComeBackEachWithItsPersonRoleAndPlace)
{
    // More persons than one comic names, made so that their order by name
    // is the reverse of their order by id: each credit must find its own.
    constexpr int kPersons = 150;
    // Counting down makes "Person 150" first and "Person 001" last. The zero padding to three
    // digits makes the order by name the order by number, so the two orders run against each
    // other.
    for (int p = kPersons; p > 0; --p)
        root.CreditList()->GetLookupItemByName(QStringLiteral("Person %1").arg(p, 3, 10, QLatin1Char('0')));
    // Seven roles against 24 credits per section, so a role recurs within a section with different
    // persons.
    const int roles[] = {dfWriter, dfPenciler, dfInker, dfColorist, dfLetterer, dfCoverPainter, dfEditor};
    // Gives a section 24 credits and 5 characters that depend only on the seed, so that sections
    // differ and a credit read into the wrong section shows up.
    const auto fill = [&](TSection& section, int seed) {
        for (int c = 0; c < 24; ++c) {
            // Steps of 11 through 150 persons never meet the same one within 24 steps, as 11 and
            // 150 share no factor. With seed 0, c = 0 gives person 1, c = 1 person 12, and c = 14
            // wraps around: 154 % 150 + 1 = 5.
            const QString name = QStringLiteral("Person %1").arg((seed * 37 + c * 11) % kPersons + 1, 3, 10,
                                                                 QLatin1Char('0'));
            section.Credits().AddCredit(roles[(seed + c) % std::size(roles)],
                                        root.CreditList()->GetLookupItemByName(name));
        }
        // Neighbouring sections share characters: seed 1 names Hero 1 to 5 and seed 2 names Hero 2
        // to 6. One pick-list value is thus used by several stories.
        for (int c = 0; c < 5; ++c)
            section.Characters().AddCredit(
                dfCharacters, root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero %1").arg(seed + c)));
    };
    TComic* comic = root.AddComic();
    // The main section takes seed 0 and the twelve stories take 1 to 12, so no two sections are
    // filled alike.
    fill(*comic->MainComicSection(), 0);
    for (int n = 1; n <= 12; ++n) {
        auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
        story->SetTitle(QStringLiteral("Story %1").arg(n));
        fill(*story, n);
    }
    // What each section credits, in order: role, person, sequence.
    const auto creditsOf = [](const TSection& section) {
        // One line per credit in list order, so comparing two of these lists also compares the
        // order. A credit without a person gives "-" instead of following a null pointer.
        QStringList lines;
        for (int i = 0; i < section.Credits().Count(); ++i) {
            const TAlmanexCredit* credit = section.Credits().getItem(i);
            lines << QStringLiteral("%1 %2 %3")
                         .arg(credit->RoleID())
                         .arg(credit->Person() ? credit->Person()->DisplayName() : QStringLiteral("-"))
                         .arg(credit->Sequence());
        }
        for (int i = 0; i < section.Characters().Count(); ++i) {
            // The qualified call names the getter of TCreditList, which gives the item as a plain
            // TCreditItem; only the person is read from it.
            const TCreditItem* character = section.Characters().TCreditList::getItem(i);
            lines << QStringLiteral("character %1").arg(character->Person() ? character->Person()->DisplayName()
                                                                            : QStringLiteral("-"));
        }
        return lines;
    };
    const QByteArray first = SavedBytes(root);
    TComicFileRoot back;
    LoadBytes(back, first);
    ASSERT_EQ(back.ItemList()->Count(), 1);
    TComic* now = back.Comic(0);
    EXPECT_EQ(creditsOf(*now->MainComicSection()), creditsOf(*comic->MainComicSection()));
    // The main section is not in this list, so it holds the twelve stories alone.
    ASSERT_EQ(now->SectionList()->Count(), 12);
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(creditsOf(*now->SectionList()->getItem(s)), creditsOf(*comic->SectionList()->getItem(s)))
            << "story " << s;
    // 24 credits and 5 characters. Without a fixed number the comparisons above would also pass if
    // both sides were empty.
    EXPECT_EQ(creditsOf(*now->MainComicSection()).size(), 29);
    EXPECT_EQ(FirstDifference(SavedBytes(back), first), "");
}

// Credits read from a file stay compact until asked for; a list with a
// credit that holds more than the compact form keeps items from that credit
// on, in the order of the file.
class LoadedCreditsTest : public ComicTest {
protected:
    // Builds a main section and three stories with 6 credits and 3 characters each, 36 in all,
    // then alters a few of them so that the lists differ in whether they fit the compact form.
    void SetUp() override
    {
        ComicTest::SetUp();
        const int roles[] = {dfWriter, dfPenciler, dfInker, dfColorist};
        comic = root.AddComic();
        for (int s = 0; s < 4; ++s) {
            // Round 0 fills the section the comic already has; rounds 1 to 3 each append a story,
            // so s is also the number that Story() takes.
            auto* section = s == 0 ? comic->MainComicSection()
                                   : static_cast<TComicSection*>(comic->SectionList()->AddNew());
            // The persons are numbered s * 6 + c, which gives 0 to 23 without a repeat. The roles
            // wrap after four, so credits 0 and 4 are both writers, and 1 and 5 both pencilers.
            for (int c = 0; c < 6; ++c)
                section->Credits().AddCredit(roles[c % 4],
                                             Person(root.CreditList(), QStringLiteral("Person %1").arg(s * 6 + c)));
            for (int c = 0; c < 3; ++c)
                section->Characters().AddCredit(dfCharacters,
                                                Person(root.CharactersList(), QStringLiteral("Hero %1").arg(s + c)));
        }
        // Story 1: a credit with a cover size in the middle; story 2: one that is
        // not dirty among dirty ones; story 3: characters none of which is
        // dirty, one with a sequence of its own.
        Story(1).Credits().getItem(3)->SetScaledFrontCoverSize(3);
        Story(2).Credits().getItem(4)->SetDirty(false);
        for (TDataItem* character : Story(3).Characters())
            character->SetDirty(false);
        Story(3).Characters().getItem(1)->SetSequence(77);
        // Saved last, after the alterations. The save also gives the new credits their ids, so the
        // credits of comic can later be compared with the loaded ones, ids included.
        saved = SavedBytes(root);
    }

    // Stories count from 1 here, while the list counts from 0; n must be 1 to 3 in this fixture.
    // The main section is not reachable this way.
    TSection& Story(int n) const { return *comic->SectionList()->getItem(n - 1); }

    // Each credit as it stands: role, person, sequence, id, dirty, cover size.
    static std::string CreditsOf(const TComic& of)
    {
        // Reading a credit with getItem makes items of a list that was still compact, so this must
        // not run before a check that depends on untouched lists. The ids match only when the
        // comic has been saved before.
        QStringList lines;
        const auto add = [&lines](const TAlmanexCreditList& list) {
            for (int i = 0; i < list.Count(); ++i) {
                TAlmanexCredit* credit = list.getItem(i);
                lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                             .arg(credit->RoleID())
                             .arg(credit->Person() ? credit->Person()->DisplayName() : QStringLiteral("-"))
                             .arg(credit->Sequence())
                             .arg(credit->RawID())
                             .arg(credit->Dirty())
                             .arg(credit->ScaledFrontCoverSize());
            }
        };
        const auto both = [&add](const TSection& section) {
            add(section.Credits());
            add(section.Characters());
        };
        // The main section comes first and then the stories in list order, each with its credits
        // before its characters.
        both(*of.MainComicSection());
        for (int s = 0; s < of.SectionList()->Count(); ++s)
            both(*of.SectionList()->getItem(s));
        // Joined into one standard string, so that a failed comparison prints as readable lines.
        // There is no line break after the last credit.
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    TComic* comic = nullptr;
    QByteArray saved;
};

TEST_F(LoadedCreditsTest, UntouchedCreditsSaveAsReadAndComeBackAsTheCreditsSaved)
{
    // The steps of this test go from least to most intrusive: save at once, quick search, one role
    // read by a worker, then every credit. After the first, second and last, the file must still
    // be byte for byte the one that was read.
    TComicFileRoot back;
    LoadBytes(back, saved);
    ASSERT_EQ(back.ItemList()->Count(), 1);
    EXPECT_EQ(FirstDifference(SavedBytes(back), saved), "") << "never asked for";
    // The quick search reads the compact credits as it reads items.
    const auto searchText = [](TComic& of) {
        // Drops the search texts of the comic and its stories first, so that the text is built
        // again now and not taken from an earlier call.
        of.ReleaseSearchString();
        for (TDataItem* story : *of.SectionList())
            story->ReleaseSearchString();
        return of.getSearchString();
    };
    // The loaded comic searches its compact credits and the original its items; both ways must
    // give the same text.
    EXPECT_EQ(searchText(*back.Comic(0)), searchText(*comic));
    EXPECT_EQ(FirstDifference(SavedBytes(back), saved), "") << "read by the quick search";

    // A worker reading a credit role makes the items of that list: a count
    // over many items asks from several threads.
    QString workerText;
    // The worker gets its own references to back and to the result; nothing on this thread touches
    // them until the join, after which workerText may be read.
    std::thread worker([&] { workerText = back.Comic(0)->getValueAsString(back.Field(dfWriter), false); });
    worker.join();
    EXPECT_EQ(workerText, comic->getValueAsString(Field(dfWriter), false));

    const std::string expected = CreditsOf(*comic);
    // From here on every list of the loaded comic has been asked for, so the save below writes
    // from items.
    EXPECT_EQ(CreditsOf(*back.Comic(0)), expected);
    // Four sections of nine lines make 36, joined by 35 line breaks. This guards against a
    // comparison of two empty texts.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 4 * 9 - 1);
    EXPECT_EQ(FirstDifference(SavedBytes(back), saved), "") << "asked for";
}

TEST_F(LoadedCreditsTest, EditsAfterALoadAreSavedAndUntouchedListsStayAsRead)
{
    TComicFileRoot loaded;
    LoadBytes(loaded, saved);
    TComic* now = loaded.Comic(0);
    // The first story, the one whose list has a credit with a cover size, so the edits meet a list
    // that is partly compact and partly items.
    TSection& story = *now->SectionList()->getItem(0);
    // The person has to come from the lists of the loaded collection; one from root would belong
    // to another collection.
    TPersonLookupItem* added = Person(loaded.CreditList(), QStringLiteral("Added"));
    // No credit of the fixture is a letterer, so this role can only come from the edit.
    story.Credits().AddCredit(dfLetterer, added);
    // Takes out the one inker, the third credit, which stands in front of the credit with the
    // cover size.
    story.Credits().ClearRole(dfInker);
    // A change to a single existing item, in a list that nothing is added to or removed from.
    now->MainComicSection()->Characters().getItem(0)->SetSequence(9);
    // The save gives the new credit its id.
    const QByteArray afterEdits = SavedBytes(loaded);
    // Taken after the save and not before, because the added credit has its final id only then and
    // the text includes ids.
    const std::string edited = CreditsOf(*now);

    TComicFileRoot back;
    LoadBytes(back, afterEdits);
    // Covers the edited lists and the untouched ones alike, as the text holds the credits of all
    // sections.
    EXPECT_EQ(CreditsOf(*back.Comic(0)), edited);
    EXPECT_EQ(back.Comic(0)->SectionList()->getItem(0)->getValueAsString(back.Field(dfLetterer), false), "Added");
    EXPECT_EQ(back.Comic(0)->SectionList()->getItem(0)->getValueAsString(back.Field(dfInker), false), "");
}

// The comic's part of the record for a file of the given versions, laid
// down as such a program wrote it.
QByteArray OlderComicPart(int app, int grade, bool keyComic, double soldPrice)
{
    // The fields must be written in exactly the order in which the comic reads them: the record
    // has no names, so one field too many or too few shifts all that follow. The conditions on app
    // below are the writing side of the gates in LoadFromStream.
    return WrittenBytes([&](TCryptWriter& w) {
        // Fixes the width at 32 bits, whatever type the argument had.
        const auto integer = [&w](int value) { w.WriteInteger(static_cast<std::int32_t>(value)); };
        // A date without a value takes three integers. The comma operator keeps their order, here
        // and in the lines below that put several writes into one statement.
        const auto noDate = [&]() { integer(-1), integer(0), integer(0); };
        // A market value as the file's version holds it: no id before 2304,
        // no flags before 2301.
        const auto valueRecord = [&](int id, double amount) {
            // The value has no owner and exists only to write its base part.
            TComicValue value(nullptr, nullptr);
            value.SetRawID(id);
            // The qualified call writes the TDataItem part alone; the fields of the value itself
            // follow by hand, since their set depends on the version.
            value.TDataItem::SaveToStream(w);
            if (app >= 2304)
                integer(id);
            w.WriteString(QStringLiteral("9.8"));
            w.WriteFloat(amount);
            if (app >= 2301)
                w.WriteBoolean(false), w.WriteBoolean(false);
        };
        integer(-1), integer(-1), integer(-1); // age, series group, edition
        w.WriteStringCrypted(QStringLiteral("b"));
        integer(2), integer(0), integer(0), integer(0); // quantity, online ids
        w.WriteBoolean(true);                           // wraparound cover
        integer(-1), integer(-1), integer(-1);          // crossover, story arc, imprint
        noDate(), noDate(), noDate();
        integer(3);
        w.WriteStringCrypted(QString()), w.WriteStringCrypted(QString());
        w.WriteBoolean(false);                                   // TPB
        w.WriteBoolean(false), w.WriteBoolean(false), integer(0); // upload flags, scaled size
        integer(-1);                                             // sub-collection
        if (app <= 2300)
            w.WriteBoolean(true); // the obsolete flag
        w.WriteStringCrypted(QStringLiteral("notes"));
        integer(-1);
        // Up to 2210 the key comic is one boolean, later a number. The number written is 2, not 1,
        // so that the two forms can be told apart after reading.
        if (app <= 2210)
            w.WriteBoolean(keyComic);
        else
            integer(keyComic ? 2 : 0);
        w.WriteStringCrypted(QString());
        w.WriteListBegin(), w.WriteListEnd(); // signers
        // Versions up to 2300 have this list here and no market value at the end; later ones have
        // it the other way round.
        if (app <= 2300) {
            // The obsolete value list with one value.
            w.WriteListBegin();
            // The amount 3.0 must not turn up in the comic that is read: the case for 2300 expects
            // a market value of 0.
            valueRecord(1, 3.0);
            w.WriteListEnd();
        }
        integer(grade);
        w.WriteBoolean(false);
        // The price is in the file as a plain decimal number, not in the ten-thousandths the comic
        // keeps.
        w.WriteFloat(soldPrice);
        noDate(), noDate();
        w.WriteStringCrypted(QString());
        if (app > 2210)
            w.WriteListBegin(), w.WriteListEnd(); // key categories
        // The amount 7.0 is what the case for 2301 expects back as 70000. At that version the
        // value has its two flags but no id yet.
        if (app > 2300)
            valueRecord(2, 7.0);
    });
}

TEST_F(ComicTest, OlderRecordsReadByTheirVersionGates)
{
    // The first three members shape the record that is written, the other three are what the comic
    // must hold after reading it.
    struct Case {
        int app;
        int grade;
        bool keyComic;
        int expectedKey;
        int expectedGrade;
        std::int64_t expectedValue;
    };
    // The versions lie on both sides of two borders: 2210 and 2211 around the change of the key
    // comic, 2300 and 2301 around the change of the market value. Grades -1 and 32 are just
    // outside the table and both become 0; 31 is its last entry and stays.
    const Case cases[] = {
        {2300, 5, true, 2, 5, 0},       // obsolete flag and value list read, no market value
        {2301, 32, false, 0, 0, 70000}, // the market value; a grade past the table becomes 0
        {2210, -1, true, 1, 0, 0},      // key comic as a flag
        {2211, 31, true, 2, 31, 0},      // key comic as a number
    };
    TComic* source = root.AddComic();
    // The qualified call writes only the part of the base class, in its current layout. It fits
    // every case because each record is read with 340 as its first version number; only the second
    // one changes.
    const QByteArray bookPart = WrittenBytes([&](TCryptWriter& w) { source->TBookItem::SaveToStream(w); });
    for (const Case& c : cases) {
        // The number 777 at the end is a marker, not part of the comic.
        const QByteArray bytes = bookPart + OlderComicPart(c.app, c.grade, c.keyComic, 12.345)
                                 + WrittenBytes([](TCryptWriter& w) { w.WriteInteger(std::int32_t{777}); });
        TComic* comic = root.AddComic();
        TRecordReader in(bytes, 340, c.app);
        comic->LoadFromStream(*in.reader, 340, c.app);
        // If a gate read one field too many or too few, the reader would stand elsewhere and this
        // would not be 777.
        EXPECT_EQ(in.reader->ReadInteger(), 777) << c.app << ": the whole record is read";
        EXPECT_EQ(comic->KeyComic(), c.expectedKey) << c.app;
        EXPECT_EQ(comic->Grade(), c.expectedGrade) << c.app;
        EXPECT_EQ(comic->CovrPrice().Value(), c.expectedValue) << c.app;
        EXPECT_EQ(comic->SoldPrice(), 123450) << c.app << ": 12.345 read back times 10000";
        EXPECT_EQ(comic->LabelType(), 0) << c.app << ": no label fields before 2341";
        EXPECT_EQ(comic->IssueExt(), "b");
        EXPECT_EQ(comic->WraparoundCover(), cbChecked);
        EXPECT_EQ(comic->GraderNotes(), "notes");
    }
}

// The one position at which two records differ.
qsizetype DifferingByte(const QByteArray& a, const QByteArray& b)
{
    // The position counts from 0. Two equal arrays give the size of the first, which is no valid
    // position in it.
    qsizetype at = 0;
    while (at < a.size() && a[at] == b[at])
        ++at;
    return at;
}

TEST_F(ComicTest, FilesBefore340MarkTheCreditsOfUnlinkedComicsCustom)
{
    // 0 is a comic without an online id, 77 one with it. The records are otherwise built alike, so
    // a different result can only come from the id.
    for (const int comicID : {0, 77}) {
        TComic* source = root.AddComic();
        source->SetQZComicID(comicID);
        // Adding a writer by field id makes the first credit of the main section, which the lines
        // below then work on.
        source->setValueAsLookupItem(Field(dfWriter), Person(root.CreditList(), QStringLiteral("W")), nullptr, caAdd);
        TAlmanexCreditList& credits = source->MainComicSection()->Credits();
        TAlmanexCreditList& characters = source->MainComicSection()->Characters();
        auto* credit = credits.getItem(0);
        ASSERT_NE(credit, nullptr);
        source->SetDirty(false);
        // Writes the comic as it stands at the moment of the call, so that one change between two
        // calls shows where its value lies in the record.
        const auto record = [&] { return WrittenBytes([&](TCryptWriter& w) { source->SaveToStream(w); }); };
        // Files before 340 hold neither the credit's sequence nor the lists'
        // custom flags: find them by changing each, and leave them out.
        credit->SetSequence(5);
        const QByteArray current = record();
        credit->SetSequence(6);
        // The records for 5 and 6 differ in the value byte; the tag stands one byte before it, and
        // both have to go.
        const qsizetype sequence = DifferingByte(current, record()) - 1; // with its tag
        credit->SetSequence(5);
        credits.SetCustom(cbChecked);
        const qsizetype creditsFlag = DifferingByte(current, record());
        credits.SetCustom(cbUnchecked);
        characters.SetCustom(cbChecked);
        const qsizetype charactersFlag = DifferingByte(current, record());
        characters.SetCustom(cbUnchecked);
        // The order of the three positions is needed for the removal below, so it is checked and
        // not assumed.
        ASSERT_LT(sequence, creditsFlag);
        ASSERT_LT(creditsFlag, charactersFlag);
        QByteArray older = current;
        // Cuts from the back to the front, as each cut moves only the bytes behind it and the
        // positions still to be used stay right. The flags take one byte each, the sequence two
        // with its tag.
        older.remove(charactersFlag, 1).remove(creditsFlag, 1).remove(sequence, 2);

        TComic* comic = root.AddComic();
        // Cleared before the load, so that a dirty comic afterwards can only be the work of the
        // load.
        comic->SetDirty(false);
        // 339 is the last version below the gate under test. The reader and the load get the same
        // two numbers.
        TRecordReader in(older, 339, 2341);
        comic->LoadFromStream(*in.reader, 339, 2341);
        // No byte left over confirms that the cuts above made a record of just the older layout.
        EXPECT_EQ(in.reader->BytesRemaining(), 0) << comicID;
        const TCheckBoxState expected = comicID == 0 ? cbChecked : cbUnchecked;
        EXPECT_EQ(comic->MainComicSection()->Credits().Custom(), expected) << comicID;
        EXPECT_EQ(comic->MainComicSection()->Characters().Custom(), expected) << comicID;
        EXPECT_EQ(comic->MainComicSection()->Credits().Count(), 1);
        EXPECT_EQ(comic->Dirty(), comicID == 0) << "an unlinked comic with credits is saved again";
    }
}

TEST_F(ComicTest, ValuesByFieldId)
{
    TComic* comic = root.AddComic();
    const auto text = [&](int id) { return comic->getValueAsString(Field(id), false); };
    const auto set = [&](int id, const QString& value) { comic->setValueFromStringForField(Field(id), value); };
    struct Case {
        int setID;
        const char* input;
        int readID;
        const char* expected;
    };
    // The rows run in order on one comic and build on each other. "3" read times, for instance, is
    // kept by "Yes", cleared by "yes" and then raised to 1 by the next "Yes". An unknown label
    // leaves the label of the row before, whereas an empty text clears it.
    const Case cases[] = {
        {dfQuantity, "0", dfQuantity, "0"},
        {dfQuantity, "many", dfQuantity, "0"},
        {dfQuantity, "-1", dfQuantity, ""},
        {dfReadTimes, "3", dfReadTimes, "3"},
        {dfReadIt, "Yes", dfReadTimes, "3"}, // the affirmative keeps a count above 0
        {dfReadIt, "yes", dfReadTimes, "0"}, // anything else clears it
        {dfReadIt, "Yes", dfReadTimes, "1"},
        {dfReadIt, "Yes", dfReadIt, "Yes"},
        {dfLabelType, "CBCS Restored Grade", dfLabelType, "CBCS Restored Grade"},
        {dfLabelType, "no such label", dfLabelType, "CBCS Restored Grade"},
        {dfDynLabelType, "", dfLabelType, ""},
        {dfPageQuality, "Brown / Brittle", dfDynPageQuality, "Brown / Brittle"},
        {dfTPB, "Yes", dfTPB, "Yes"},
        {dfTPB, "No", dfTPB, "No"},
        {dfSlabbed, "Yes", dfDynSlabbed, "Yes"},
        {dfWraparoundCover, "Yes", dfWraparoundCover, "Yes"},
        {dfIssueExt, "ü", dfIssueExt, "ü"},
        {dfCertNumber, "001", dfCertNumber, "001"},
        {dfAge, "Silver Age", dfAge, "Silver Age"},
        {dfGradingcompany, "CBCS", dfGradingcompany, "CBCS"},
        {dfSignedBy, "Ann", dfDynSigned, "Yes"},
        {dfReleaseYear, "1990", dfReleaseYear, "1990"},
        {dfPreviewArt, "/a/p.jpg", dfPreviewArt, "/a/p.jpg"},
    };
    for (const Case& c : cases) {
        set(c.setID, QString::fromUtf8(c.input));
        EXPECT_EQ(text(c.readID), QString::fromUtf8(c.expected)) << c.setID << " \"" << c.input << "\"";
    }
    // The last quantity row set -1: its text is empty, but the number itself is kept.
    EXPECT_EQ(comic->Quantity(), -1);
    EXPECT_EQ(comic->getValueAsBool(Field(dfReadIt)), kCheckChecked);
    // The empty text given to dfDynLabelType has reset the number behind the label, not just its
    // text.
    EXPECT_EQ(comic->getValueAsInteger(Field(dfLabelType)), 0);
    set(dfGrade, GradeName(20));
    EXPECT_EQ(comic->Grade(), 20);
    EXPECT_EQ(text(dfDynGrade), GradeName(20));
    // The general lookup by field and the comic's own getter must give the same pick-list item,
    // not just the same name.
    EXPECT_EQ(comic->getValueAsLookupItem(Field(dfDynGrade), false), comic->DynGrade());
    set(dfGrade, QString());
    // An empty text means no grade, which is 0, the same value a number outside the table gets.
    EXPECT_EQ(comic->Grade(), 0);

    comic->SetIssueNr(12);
    comic->SetIssueExt("b");
    ComicPrefs->SetIssueDisplay(idDash);
    EXPECT_EQ(text(dfIssue), "12-b");
    comic->SetStoryArc(root.StoryArcList()->GetLookupItemByName(QStringLiteral("Arc")));
    comic->MainComicSection()->SetTitle("T");
    comic->MainComicSection()->SetSubTitle("S");
    // The story arc is set off by a comma and the subtitle by a dash; both come from the values
    // set just above.
    EXPECT_EQ(text(dfFullTitle), "Arc, T - S");
}

TEST_F(ComicTest, ValueTextIntoAReusedBufferIsTheValueText)
{
    // Every field of full, sparse and new comics, into a buffer that holds
    // the last field's text (or another's data) when it is reused.
    TComic* comics[] = {FullComic(), SparseComic(), root.AddComic()};
    QString buffer = QStringLiteral("stale text");
    for (TComic* comic : comics)
        for (TDataItem* entry : root.MetaInfo()->FieldList()) {
            auto* field = static_cast<TDataField*>(entry);
            for (bool inherit : {false, true}) {
                // The buffer is deliberately not cleared between calls; the callee has to replace
                // its contents. getValueAsString is the reference it is held against.
                comic->ValueTextInto(field, inherit, buffer);
                EXPECT_EQ(buffer, comic->getValueAsString(field, inherit)) << field->Id() << " " << inherit;
            }
        }
    // The issue as formatted: numbers of every width and sign, with and
    // without an extension, in each display.
    TComic* comic = root.AddComic();
    for (TIssueDisplay display : {idNormal, idSpace, idDash, idSlash}) {
        ComicPrefs->SetIssueDisplay(display);
        // INT_MAX is the widest number, and kNoIssueNr + 1 lies right beside the one that means no
        // number, so a comparison off by one would show.
        for (int number : {kNoIssueNr, 0, 7, -3, 42, 1000000, INT_MAX, kNoIssueNr + 1})
            for (const char* ext : {"", "A", "ü"}) {
                comic->SetIssueNr(number);
                comic->SetIssueExt(QString::fromUtf8(ext));
                // Qt strings share their data until one of them is changed, so this buffer may
                // still hold the very text the comic stores.
                QString shared = comic->getValueAsString(Field(dfTitle), false);
                comic->ValueTextInto(Field(dfIssue), false, buffer);
                EXPECT_EQ(buffer, comic->Issue()) << number << ext;
                // A buffer that shares its text with the comic leaves that text alone.
                comic->ValueTextInto(Field(dfIssue), false, shared);
                EXPECT_EQ(comic->getValueAsString(Field(dfTitle), false), comic->MainComicSection()->Title());
            }
    }
}

TEST_F(ComicTest, FieldKindsAnswerAsTheirClasses)
{
    for (TDataItem* entry : root.MetaInfo()->FieldList()) {
        auto* field = static_cast<TDataField*>(entry);
        // The cast also succeeds for classes derived from the named one, so these must give the
        // same answer. A new field class that forgets its kind fails here, with its field id in
        // the message.
        EXPECT_EQ(field->IsLookupKind(), dynamic_cast<TLookupDataField*>(field) != nullptr) << field->Id();
        EXPECT_EQ(field->IsCreditKind(), dynamic_cast<TCreditDataField*>(field) != nullptr) << field->Id();
        EXPECT_EQ(field->IsDateKind(), dynamic_cast<TDateDataField*>(field) != nullptr) << field->Id();
    }
}

TEST_F(ComicTest, SeriesIdsAndLettersFollowTheMainSeries)
{
    TComic* comic = root.AddComic();
    const auto text = [&](int id) { return comic->getValueAsString(Field(id), false); };
    // A comic without a main series has no sort name to take a letter from.
    EXPECT_EQ(text(dfDynSerieLetter), "?");
    TSeriesLookupItem* series = root.SeriesList()->GetLookupItemByName(QStringLiteral("Bats"));
    comic->MainComicSection()->SetSeries(series);
    series->SetKvxSeriesID(5);
    // The comic's own id is still 0 while its series has 5, so both are shown, the one of the
    // series in brackets. Once they agree, the number stands alone.
    EXPECT_EQ(text(dfQZSeriesID), "0 (5)");
    comic->SetQZSeriesID(5);
    EXPECT_EQ(text(dfQZSeriesID), "5");
    // The sort name decides, not the name "Bats". Lower case counts as its capital, a leading
    // digit goes to "0-9", and accented letters and signs share "-..-".
    const std::pair<const char*, const char*> letters[] = {
        {"bats", "B"}, {"7 Soldiers", "0-9"}, {"éclair", "-..-"}, {"#1", "-..-"}, {"Zed", "Z"}};
    for (const auto& [sortName, letter] : letters) {
        series->SetSortName(QString::fromUtf8(sortName));
        EXPECT_EQ(text(dfDynSerieLetter), letter) << sortName;
    }
}

TEST_F(ComicTest, MarketValueTexts)
{
    FormatSettingsScope format;
    TComic* comic = root.AddComic();
    const auto text = [&](int id) { return comic->getValueAsString(Field(id), false); };
    comic->CovrPrice().SetGrade(QStringLiteral("9.8"));
    // 12.0000 in ten-thousandths. The comic has no price of its own yet, so its value is the
    // market value.
    comic->CovrPrice().SetValue(120000);
    const QString twelve = ComicCurrencyText(120000, 0);
    EXPECT_EQ(text(dfCovrPrice), QStringLiteral("- | 9.8 %1*").arg(twelve));
    EXPECT_EQ(text(dfValue), twelve);
    EXPECT_EQ(text(dfCovrPriceValue), twelve);
    // A price of its own takes the place of the market value in the text, marked with [P], and in
    // dfValue: 200000 is read as 20.0.
    comic->SetCurrentPrice(200000);
    EXPECT_EQ(text(dfCovrPrice), QStringLiteral("- | %1 [P]").arg(ComicCurrencyText(200000, 2)));
    EXPECT_EQ(comic->getValueAsFloat(Field(dfValue)), 20.0);
    // Removing the own price brings the market value back into play, which the next line sets to
    // 0. An id alone then shows no value.
    comic->SetCurrentPrice(kNoPrice);
    comic->CovrPrice().SetValue(0);
    comic->CovrPrice().SetCovrPriceId(4);
    EXPECT_EQ(text(dfCovrPrice), "-");
    comic->SetSlabbed(cbChecked);
    EXPECT_EQ(text(dfCovrPrice), "[S] | -");
    comic->SetSoldPrice(0);
    // A price of 0 is shown as nothing.
    EXPECT_EQ(text(dfSoldPrice), "");
    comic->setValueFromStringForField(Field(dfSoldPrice), QStringLiteral("12.5"));
    // 12.5 times 10000; reading the field as a number divides by the same factor again.
    EXPECT_EQ(comic->SoldPrice(), 125000);
    EXPECT_EQ(comic->getValueAsFloat(Field(dfSoldPrice)), 12.5);
}

TEST_F(ComicTest, EnumeratedValuesFromOutsideStayInTheirTables)
{
    // Numbers from XML or the online services go through these setters; a
    // number past a table must not index past its names.
    TComic* comic = root.AddComic();
    // Takes a setter, its getter, numbers outside the table and the last number inside it. The
    // good value is set before each bad one, so a setter that merely ignored a bad number would
    // leave the good one and fail, since 0 is expected.
    const auto check = [&](const char* name, auto set, auto get, std::initializer_list<int> bad, int good) {
        for (const int value : bad) {
            (comic->*set)(good);
            (comic->*set)(value);
            EXPECT_EQ((comic->*get)(), 0) << name << " " << value;
        }
        (comic->*set)(good);
        EXPECT_EQ((comic->*get)(), good) << name;
    };
    // The good value is the upper end of each table and, except for the key's extra INT_MIN, the
    // bad ones lie around its borders: the key runs from 0 to 2, page quality to 17, the grade to
    // 31 and the label type to 14.
    check("key", &TComic::SetKeyComic, &TComic::KeyComic, {-1, 3, INT_MIN}, 2);
    check("page quality", &TComic::SetPageQuality, &TComic::PageQuality, {-1, 18, 1000}, 17);
    check("grade", &TComic::SetGrade, &TComic::Grade, {-1, 32}, 31);
    check("label type", &TComic::SetLabelType, &TComic::LabelType, {-1, 15}, 14);
    comic->SetKeyComic(2);
    comic->SetPageQuality(17);
    EXPECT_EQ(comic->KeyComic(), 2);
    EXPECT_EQ(comic->getValueAsString(Field(dfPageQuality), false), "Brown / Brittle");
}

TEST_F(ComicTest, RootMakesComicsAndFindsThemByOnlineId)
{
    EXPECT_EQ(root.getMainItemClass(), typeid(TComic));
    // The caller owns the item, and it is not entered in the list it is made for: the search for
    // id 0 below still finds nothing.
    const std::unique_ptr<TDataItem> made = root.CreateDataItem(&root, root.ItemList());
    EXPECT_NE(dynamic_cast<TComic*>(made.get()), nullptr);
    EXPECT_EQ(root.FindByQZIDs(0), nullptr);
    TComic* linked = root.AddComic();
    linked->SetQZComicID(5);
    TComic* firstUnlinked = root.AddComic();
    root.AddComic();
    EXPECT_EQ(root.FindByQZIDs(5), linked);
    EXPECT_EQ(root.FindByQZIDs(0), firstUnlinked) << "id 0 finds the first comic without an online id";
    EXPECT_EQ(root.FindByQZIDs(6), nullptr);
}

TEST_F(ComicTest, NewComicStartsAsTheProgramMakesIt)
{
    TComic* comic = root.AddComic();
    EXPECT_EQ(comic->Quantity(), 1);
    EXPECT_EQ(comic->SoldPrice(), kNoPrice);
    EXPECT_FALSE(comic->IsTPB());
    EXPECT_FALSE(comic->IsLinked());
    // The date has to choose its years from the pick list of the comic's own collection.
    EXPECT_EQ(comic->SubmissionDate().YearList(), root.YearList());
    EXPECT_NE(comic->MainComicSection(), nullptr);
    comic->SetQZComicID(3);
    EXPECT_TRUE(comic->IsLinked());
    comic->SetIsTPB(true);
    // The comic itself keeps its online id 3; as a TPB it stops being linked through this one
    // section without an id.
    static_cast<TComicSection*>(comic->SectionList()->AddNew())->SetQZComicID(0);
    EXPECT_FALSE(comic->IsLinked()) << "a TPB is linked only with all its sections";
}

} // namespace

TEST_F(ComicTest, PickListUsesAndCountsFollowTheDerivedTexts)
{
    // Two comics that differ in one respect at a time: what the one has is counted or used, and
    // the other is the counterexample.
    TComic* comic = root.AddComic();
    TComic* graded = root.AddComic();
    graded->SetGrade(20);
    int withoutGrade = 0;
    // The counter is shared by both calls and rises for the comic without a value, while a comic
    // with a grade raises the count of its pick-list item.
    for (TComic* each : {comic, graded})
        each->AddLookupRefCount(Field(dfDynGrade), false, true, false, withoutGrade);
    EXPECT_EQ(withoutGrade, 1) << "no grade counts as a comic without a value";
    ASSERT_NE(graded->DynGrade(), nullptr);
    EXPECT_EQ(graded->DynGrade()->RefCount(), 1);

    TPersonLookupItem* artist = Person(root.CreditList(), QStringLiteral("Ann"));
    // The same person in two roles makes two credits, which the field for all credits counts
    // separately.
    comic->setValueAsLookupItem(Field(dfArtist), artist, nullptr, caAdd);
    comic->setValueAsLookupItem(Field(dfWriter), artist, nullptr, caAdd);
    comic->AddLookupRefCount(Field(dfAllCredits), false, true, false, withoutGrade);
    EXPECT_EQ(artist->RefCount(), 2) << "one per credit";
    EXPECT_TRUE(comic->LookupItemUsed(Field(dfAllCredits), artist, false, true));
    EXPECT_FALSE(graded->LookupItemUsed(Field(dfAllCredits), artist, false, true));
    EXPECT_TRUE(graded->LookupItemUsed(Field(dfAllCredits), nullptr, false, true)) << "no credits: only nil is used";

    comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Stan")));
    comic->AddLookupRefCount(Field(dfDynSigned), false, false, false, withoutGrade);
    // Finds the item without making it; a missing "Yes" ends the test before it is used.
    TLookupItem* yes = root.DynSignedList()->FindLookupItemByName(QStringLiteral("Yes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->RefCount(), 1);
    EXPECT_TRUE(comic->LookupItemUsed(Field(dfDynSigned), yes, false, true));
    EXPECT_FALSE(graded->LookupItemUsed(Field(dfDynSigned), yes, false, true));

    comic->MainComicSection()->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("bats")));
    TLookupItem* letterB = comic->DynSerieLetter();
    ASSERT_NE(letterB, nullptr);
    EXPECT_TRUE(comic->LookupItemUsed(Field(dfDynSerieLetter), letterB, false, true));
    EXPECT_FALSE(graded->LookupItemUsed(Field(dfDynSerieLetter), letterB, false, true));

    // Removing a person takes every credit of it, in the issue and its stories.
    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->setValueAsLookupItem(Field(dfInker), artist, nullptr, caAdd);
    // The field names only the artist role, yet the writer credit of the issue and the inker
    // credit of the story go too: the person decides, not the role.
    comic->removeCredit(Field(dfArtist), artist);
    EXPECT_EQ(comic->MainComicSection()->Credits().Count(), 0);
    EXPECT_EQ(story->Credits().Count(), 0);
}

TEST_F(ComicTest, SeldomSetValuesAreMadeOnlyWhenWrittenAndEditsAfterALoadAreSaved)
{
    AddFullComic(root);
    SparseComic();
    root.AddComic();
    TComicFileRoot loaded;
    LoadBytes(loaded, SavedBytes(root));
    ASSERT_EQ(loaded.ItemList()->Count(), 3);
    TComic* full = loaded.Comic(0);
    TComic* sparse = loaded.Comic(1);
    TComic* plain = loaded.Comic(2);

    // Reading every value, comparing and saving make no list.
    ValuesOf(loaded, *sparse);
    // Only the side effects of the comparison matter here, so its result is dropped on purpose.
    static_cast<void>(sparse->IsEqual(plain));
    SavedBytes(loaded);
    // The IfAny getters give null as long as no list has been made, whereas the plain getters used
    // for the edits below give a list to write to.
    EXPECT_EQ(sparse->KeyCategoryIfAny(), nullptr);
    EXPECT_EQ(sparse->SignedByIfAny(), nullptr);
    // A worker reads an empty list and makes none either.
    int workerCount = -1;
    QString workerText = QStringLiteral("unread");
    std::thread worker([&] {
        TDataRefList* categories = sparse->getValueAsLookupItemRefList(loaded.Field(dfKeyCategory), false);
        workerCount = categories ? categories->Count() : -1;
        workerText = sparse->getValueAsString(loaded.Field(dfSignedBy), false);
    });
    worker.join();
    EXPECT_EQ(workerCount, 0);
    EXPECT_EQ(workerText, "");
    EXPECT_EQ(sparse->KeyCategoryIfAny(), nullptr);

    // Edits of each kind: a list made by its first value, by the field's
    // list as a conversion writes it and by a value by field id; texts set
    // where there were none and emptied where there were.
    TSortLookupItem* origin = loaded.KeyCategoryList()->GetLookupItemByName(QStringLiteral("Origin"));
    sparse->KeyCategory().Add(origin);
    // On this thread the same getter gives a list that belongs to the comic and keeps what is
    // added to it, unlike the empty one the worker read.
    plain->getValueAsLookupItemRefList(loaded.Field(dfKeyCategory), false)->Add(origin);
    plain->setValueAsLookupItem(loaded.Field(dfSignedBy),
                                loaded.SignedByList()->GetLookupItemByName(QStringLiteral("Jack K.")), nullptr, caAdd);
    sparse->SetGraderNotes(QStringLiteral("Spine ✓"));
    sparse->SetCustomLabel(QStringLiteral("label"));
    sparse->MainComicSection()->SetNotes(QStringLiteral("notes"));
    sparse->MainComicSection()->SetFrontCover(QStringLiteral("/f.jpg"));
    full->SetCertNumber(QString());
    full->SetBackdrop(QString());
    full->MainComicSection()->SetPlot(QString());
    // The list still exists after this but holds nothing, which the check at the end relies on.
    full->SignedBy().Clear();
    // Recorded before the save, so the file is measured against the edited state and not against
    // what a save might change.
    const std::map<int, QString> edited[] = {ValuesOf(loaded, *full), ValuesOf(loaded, *sparse),
                                             ValuesOf(loaded, *plain)};

    TComicFileRoot back;
    LoadBytes(back, SavedBytes(loaded));
    ASSERT_EQ(back.ItemList()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Differences(edited[i], ValuesOf(back, *back.Comic(i))), "") << "comic " << i;
    EXPECT_EQ(back.Comic(1)->getValueAsStringByID(dfKeyCategory, false), "Origin");
    EXPECT_EQ(back.Comic(1)->GraderNotes(), "Spine ✓");
    EXPECT_EQ(back.Comic(1)->MainComicSection()->FrontCover(), "/f.jpg");
    EXPECT_EQ(back.Comic(2)->getValueAsStringByID(dfKeyCategory, false), "Origin");
    EXPECT_EQ(back.Comic(2)->getValueAsStringByID(dfSignedBy, false), "Jack K.");
    EXPECT_EQ(back.Comic(0)->CertNumber(), "");
    EXPECT_EQ(back.Comic(0)->MainComicSection()->Plot(), "");
    EXPECT_EQ(back.Comic(0)->SignedByIfAny(), nullptr) << "a list emptied before the save is not read back";
}

TEST_F(ComicTest, SignedTextNeedsNoOpenCollection)
{
    TComic* comic = root.AddComic();
    comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Stan")));
    // Closes the collection for the global access only; root and its comic stay alive, and
    // TearDown clears the pointer again without harm.
    SetCurrentRoot(nullptr);
    // The text follows from the comic having a signer and needs no pick list.
    EXPECT_EQ(comic->getValueAsString(Field(dfDynSigned), false), "Yes");
    EXPECT_EQ(comic->DynSigned(), nullptr) << "its pick-list value lives in the open collection";
}

TEST_F(ComicTest, CertificateAddressFollowsTheGradingFirm)
{
    TComic* comic = root.AddComic();
    comic->SetCertNumber(QStringLiteral("0123456-007"));
    EXPECT_EQ(comic->SlabCertUrl(), "") << "no grading company";
    // Sets the company by its name in the pick list and returns the address that follows, so each
    // call replaces the firm of the call before.
    const auto firm = [&](const char* name) {
        comic->SetGradingCompany(root.GradingCompanyList()->GetLookupItemByName(QString::fromLatin1(name)));
        return comic->SlabCertUrl();
    };
    const QString cgc = firm("CGC");
    // The number is text and keeps its leading zero and its dash.
    EXPECT_TRUE(cgc.startsWith("https://") && cgc.contains("/0123456-007")) << cgc.toStdString();
    const QString cbcs = firm("CBCS");
    EXPECT_TRUE(cbcs.startsWith("https://") && cbcs.endsWith("0123456-007")) << cbcs.toStdString();
    EXPECT_NE(cgc.section('/', 2, 2), cbcs.section('/', 2, 2)) << "each firm has its own page";
    // A company without a known address gives an empty text, just like no company at all.
    EXPECT_EQ(firm("PGX"), "");

    // Whatever the number holds stays inside its own part of the address.
    comic->SetCertNumber(QStringLiteral("12/../x?y#z 7%"));
    for (const char* name : {"CGC", "CBCS"}) {
        const QString address = firm(name);
        // Each such sign is encoded once: the slash as %2F, the question mark as %3F, the hash as
        // %23, the blank as %20 and the percent sign as %25. The dots may stay, as without slashes
        // around them they are no step upwards.
        EXPECT_TRUE(address.contains(QStringLiteral("12%2F..%2Fx%3Fy%23z%207%25"))) << address.toStdString();
        EXPECT_FALSE(address.contains(QLatin1Char('?')) || address.contains(QLatin1Char('#')));
    }
}
