// The comic pick lists: default contents, grades with their ordering and
// lookups, series flags, logo keywords, the language rebuild, and the block
// of pick lists in the collection file across file versions.
#include "ComicFixtures.h"
#include "comic/ComicTables.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Returns the display names in the order the list holds them, so a comparison with a QStringList
// checks order as well as contents. An empty list gives an empty result.
QStringList Names(const TLookupList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list.getItem(i)->DisplayName());
    return names;
}

// Members are built in declaration order and destroyed in reverse, so texts is in place before
// root exists and outlives it. The order matters because a pick list takes its names from the
// texts in force when it is filled.
class ComicLookupsTest : public ::testing::Test {
protected:
    TComicTexts texts;
    TTestComicRoot root;
};

TEST_F(ComicLookupsTest, NewCollectionHoldsTheDefaultContents)
{
    EXPECT_EQ(root.PublisherList()->Count(), 15);
    EXPECT_TRUE(dynamic_cast<TComicPublisherLookupList*>(root.PublisherList()));
    EXPECT_EQ(Names(*root.ImprintList()), (QStringList{"Icon Comics", "MAX Comics", "Vertigo", "Wildstorm"}));
    EXPECT_EQ(root.GenreList()->Count(), 8);
    EXPECT_NE(root.GenreList()->FindLookupItemByName("Science Fiction"), nullptr);
    EXPECT_EQ(root.FormatList()->Count(), 9);
    EXPECT_NE(root.FormatList()->FindLookupItemByName("Paperback"), nullptr);
    EXPECT_EQ(root.TagList()->Count(), 0);
    // There are 31 items against 32 rows in the grade table: rows 1 to 31 have an item, while row
    // 0, the N/A row, has none.
    EXPECT_EQ(root.DynGradeList()->Count(), 31);
    EXPECT_EQ(Names(*root.GradingCompanyList()), (QStringList{"CBCS", "CGC", "PGX"}));
    EXPECT_EQ(Names(*root.DynKeyComicList()), (QStringList{"Major", "Minor", "No"}));
    EXPECT_EQ(root.CustomLabelList()->Count(), 0);
    // Later tests static_cast the items of this list to TComicSeriesLookupItem, which is valid as
    // long as the root makes the comic kind of list.
    EXPECT_TRUE(dynamic_cast<TComicSeriesLookupList*>(root.SeriesList()));
    // The publishers are kept in sort-name order as they are added.
    const QStringList publishers = Names(*root.PublisherList());
    EXPECT_EQ(publishers.front(), "Archie Comic Publications");
    EXPECT_EQ(publishers.back(), "Zenescope Ent.");
    // Slabbed takes Yes and No unsorted; signed finds or adds them sorted.
    EXPECT_EQ(Names(*root.DynSlabbedList()), (QStringList{"Yes", "No"}));
    EXPECT_EQ(root.DynSignedList()->Count(), 2);
    EXPECT_NE(root.DynSignedList()->FindLookupItemByName("Yes"), nullptr);
}

// The reset has to do two things: drop what a user added and put the defaults back without
// doubling them.
TEST_F(ComicLookupsTest, ResetRebuildsTheDefaultsAndTheYesNoValues)
{
    // This makes 16 publishers, so a count of 15 after the reset shows that the added one is gone.
    root.PublisherList()->AddItemByName("Fantagraphics", true);
    root.TagList()->AddItemByName("signed copy", true);
    root.ResetLookupLists();
    EXPECT_EQ(root.PublisherList()->Count(), 15);
    // Tags have no defaults, so a reset leaves this list empty.
    EXPECT_EQ(root.TagList()->Count(), 0);
    EXPECT_EQ(Names(*root.DynSlabbedList()), (QStringList{"Yes", "No"}));
    // The sorted list gives No before Yes, the reverse of the slabbed list above.
    EXPECT_EQ(Names(*root.DynSignedList()), (QStringList{"No", "Yes"}));
}

TEST_F(ComicLookupsTest, GradesAreNamedByNumberUntilTheLanguageIsSet)
{
    // A list filled before any grade name exists.
    UpdateComicTexts(TLangTable());
    // A separate list is needed here, because the root filled its own in the fixture while the
    // grade names were loaded.
    TGradeLookupList list(&root, &root);
    list.Init();
    ASSERT_EQ(list.Count(), 31);
    // With no texts an item is named by its number alone, such as 0.1. A row without a number
    // falls back on its letters, such as ART.
    EXPECT_NE(list.FindLookupItemByName("0.1"), nullptr);
    EXPECT_NE(list.FindLookupItemByName("ART"), nullptr);

    // The texts must be loaded before InitStrings, which rebuilds the names from whatever texts
    // are current. In the reverse order the grades would be renamed from the empty table.
    LoadComicTexts();
    root.InitStrings();
    TGradeLookupList* grades = root.DynGradeList();
    ASSERT_EQ(grades->Count(), 31);
    // The lookup ignores case and surrounding spaces. The sort name of the item it finds holds
    // just the number, 9.4, apart from the display name.
    TGradeLookupItem* nearMint = grades->GetLookupItemByName("  9.4 near mint ");
    ASSERT_NE(nearMint, nullptr);
    EXPECT_EQ(nearMint->GetSortName(), "9.4");
    EXPECT_EQ(nearMint->ShortName(), "NM");
    EXPECT_EQ(grades->GetLookupItemByName("0.1 Incomplete")->ShortName(), "I");
    EXPECT_EQ(grades->GetLookupItemByName("10.0 Gem Mint")->ShortName(), "Gem Mint");
    // Finding never adds.
    EXPECT_EQ(grades->GetLookupItemByName("11.0 Better Than Mint"), nullptr);
    // The count is still 31, so the failed lookup above left no new item behind.
    EXPECT_EQ(grades->Count(), 31);
}

// The name leads to an item, and the item's sort name leads to the table row holding that number:
// "9.2 Near Mint -" has sort name 9.2, which is row 22. Zero is both the N/A row and the answer
// for a name that is not found, so a caller can't tell the two apart.
TEST_F(ComicLookupsTest, GradeByNameGivesTheRowOrZero)
{
    TGradeLookupList* grades = root.DynGradeList();
    EXPECT_EQ(grades->GetGradeByName("9.2 Near Mint -"), 22);
    // Case is ignored here too, and a grade without a number has a row of its own, 30 for the
    // cover.
    EXPECT_EQ(grades->GetGradeByName("cvr - cover"), 30);
    EXPECT_EQ(grades->GetGradeByName("0.0"), 0);
    EXPECT_EQ(grades->GetGradeByName("N/A"), 0);
    EXPECT_EQ(grades->GetGradeByName("Unknown"), 0);
    // An item whose number is no row's.
    grades->GetLookupItemByName("9.2 Near Mint -")->SetSortName("9.3");
    // The item is still found by its name, but its sort name is now 9.3, which matches no row. The
    // result is 0, not the -1 that GradeRowOfNumber gives for the same number.
    EXPECT_EQ(grades->GetGradeByName("9.2 Near Mint -"), 0);
}

TEST_F(ComicLookupsTest, GradesWithoutNumberSortLastInBothDirections)
{
    TGradeLookupList* grades = root.DynGradeList();
    // The list below holds plain pointers, so the comics are allocated one by one and keep their
    // addresses when the vector grows. Declared before the list, they are also destroyed after it.
    std::vector<std::unique_ptr<TTestComicItem>> comics;
    TDataRefList list(nullptr, nullptr);
    for (const char* name : {"ART - Original Art", "9.8 Near Mint / Mint", "NG - No Grade", "0.5 Poor", "PG - Individual Page", "4.0 Very Good"}) {
        comics.push_back(std::make_unique<TTestComicItem>(nullptr, nullptr));
        comics.back()->mGradeItem = grades->GetLookupItemByName(name);
        // An assertion that stops the test is needed, as the sort result is read through
        // mGradeItem without another check.
        ASSERT_NE(comics.back()->mGradeItem, nullptr) << name;
        list.Add(comics.back().get());
    }
    // Sorts the same list again in place, 1 for ascending and -1 for descending, and returns the
    // sort names in the resulting order.
    const auto sorted = [&](int order) {
        list.SortOnField(root.Field(dfDynGrade), order);
        QStringList numbers;
        for (int i = 0; i < list.Count(); ++i)
            numbers.append(static_cast<TTestComicItem*>(list.getItem(i))->mGradeItem->GetSortName());
        return numbers;
    };
    EXPECT_EQ(sorted(1), (QStringList{"0.5", "4.0", "9.8", "ART", "NG", "PG"}));
    const QStringList descending = sorted(-1);
    EXPECT_EQ(descending.mid(0, 3), (QStringList{"9.8", "4.0", "0.5"}));
    // The three grades without a number come last here as well, but their order among themselves
    // is left open, hence the set. A plain reversal of the ascending order would have put them
    // first.
    EXPECT_EQ(QSet<QString>(descending.begin() + 3, descending.end()), (QSet<QString>{"ART", "NG", "PG"}));
}

TEST_F(ComicLookupsTest, LanguageRebuildFillsLabelTypesAndPageQualities)
{
    // Unlike the grades, this list starts empty and is filled by InitStrings.
    EXPECT_EQ(root.DynLabelTypeList()->Count(), 0);
    root.InitStrings();
    // The dfLabelType field has 15 descriptions, the first of them empty. The empty one gets no
    // item, which leaves 14.
    EXPECT_EQ(root.DynLabelTypeList()->Count(), 14);
    EXPECT_NE(root.DynLabelTypeList()->FindLookupItemByName("CBCS Verified Red Label (legacy)"), nullptr);
    EXPECT_EQ(root.DynPageQualityList()->Count(), 17);
    EXPECT_NE(root.DynPageQualityList()->FindLookupItemByName("Brown / Brittle"), nullptr);
    // A second rebuild must replace the items. Appending would give 34 instead of 17.
    root.InitStrings();
    EXPECT_EQ(root.DynPageQualityList()->Count(), 17);
}

TEST(ComicTables, GradeRowsHaveNumbersShortNamesAndBuckets)
{
    struct TRow {
        int row;
        const char* number;
        const char* shortName;
        const char* bucket;
    };
    // A sample of rows from both ends and the middle. The bucket groups neighbouring grades, so
    // 9.6 and 10.0 both fall in NM+ while 9.2 falls in NM. The rows without a number, such as NG
    // and ART, have an empty bucket.
    const TRow rows[] = {{0, "0.0", "", "-"},         {1, "0.1", "I", "-"},        {2, "0.3", "ExP", "FR/PR"},
                         {5, "1.5", "Fa/G", "GD"},    {9, "3.0", "G/VG", "VG"},    {22, "9.2", "NM-", "NM"},
                         {24, "9.6", "NM+", "NM+"},   {27, "10.0", "Gem Mint", "NM+"}, {28, "NG", "NG", ""},
                         {31, "ART", "ART", ""}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(GradeNumberText(row.row), row.number);
        EXPECT_EQ(GradeShortName(row.row), row.shortName);
        EXPECT_EQ(GradeBucket(row.row), row.bucket);
        // The way back from number to row must give the same row, since grades are found by the
        // number in their sort name.
        EXPECT_EQ(GradeRowOfNumber(row.number), row.row);
    }
    // Row 31 is the last, so 32 is one past the end. Rows outside the table, on either side, give
    // an empty text.
    EXPECT_EQ(GradeShortName(32), "");
    EXPECT_EQ(GradeBucket(-1), "");
    // An unknown number gives -1 because 0 is a real row here.
    EXPECT_EQ(GradeRowOfNumber("9.3"), -1);
}

TEST(ComicLogoKeywords, FirstMatchingRuleWins)
{
    const std::pair<const char*, const char*> publishers[] = {
        {"Archie Comic Publications", "archie"}, {"BOOM! Studios", "boom"},     {"Dark Horse Comics", "darkhorse"},
        {"DC Comics", "dc"},                     {"dcx anything", "dc"},         {"Dynamite Entertainment", "dynamite"},
        {"GG Studio", "ggstudio"},               {"ggx", "ggstudio"},            {"IDW Publishing", "idw"},
        {"IDW", ""},                             {"Image Comics", "image"},      {"Marvel Image", "image"},
        {"Oni Press", "oni"},                    {"Top Shelf Productions", "topshelf"}, {"Zenescope Ent.", "zenescope"},
        {"Fantagraphics", ""},
    };
    // The odd names pin how loose the rules are. "dcx anything" still gives dc and "ggx" gives
    // ggstudio, "Marvel Image" gives image although the word comes last, yet "IDW" without
    // "Publishing" gives nothing.
    for (const auto& [name, keyword] : publishers)
        EXPECT_EQ(PublisherLogoKeyword(name), keyword) << name;
    const std::pair<const char*, const char*> imprints[] = {
        {"Icon Comics", "icon"}, {"MAX Comics", "max"}, {"Max", ""}, {"Vertigo", "vertigo"}, {"Wildstorm", "wildstorm"}};
    // "MAX Comics" has a keyword while the shorter "Max" has none.
    for (const auto& [name, keyword] : imprints)
        EXPECT_EQ(ImprintLogoKeyword(name), keyword) << name;
    // The table above reaches 11 of these 16 publisher keywords. The imprint table reaches its 4.
    EXPECT_EQ(PublisherLogoKeywords().size(), 16);
    EXPECT_EQ(ImprintLogoKeywords().size(), 4);
}

// --- Records ---

template <typename TItem> QByteArray Record(TItem& item)
{
    // Saves one item on its own, without the list around it. The tests feed these bytes back to
    // LoadFromStream with a chosen pair of version numbers.
    return WrittenBytes([&](TCryptWriter& writer) { item.SaveToStream(writer); });
}

TEST_F(ComicLookupsTest, SeriesFlagsRoundTripAndAreAbsentBefore2171)
{
    // The series list hands back an item for a name that no step here added, whereas the grade
    // list gives nullptr for a name it doesn't hold.
    auto* series = static_cast<TComicSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName("Saga"));
    series->SetOnPullList(true);
    series->SetIgnoreMissing(true);
    const QByteArray bytes = Record(*series);

    TComicSeriesLookupItem copy(root.SeriesList(), root.SeriesList());
    TRecordReader current(bytes, 340, 2341);
    copy.LoadFromStream(*current.reader, 340, 2341);
    EXPECT_TRUE(copy.OnPullList());
    EXPECT_TRUE(copy.IgnoreMissing());
    EXPECT_EQ(copy.DisplayName(), "Saga");
    // Nothing left over means the reader took exactly what the writer wrote. A field missed on one
    // side would show here even if the values above were right.
    EXPECT_EQ(current.reader->BytesRemaining(), 0);

    // Without the two flags the record ends after the series part.
    QByteArray older = bytes;
    // The two flags are the last two bytes of the record, one byte each, so cutting them off gives
    // the layout before 2171.
    older.chop(2);
    TComicSeriesLookupItem old(root.SeriesList(), root.SeriesList());
    TRecordReader reader(older, 340, 2170);
    old.LoadFromStream(*reader.reader, 340, 2170);
    // Both flags were set in the source item, so false here shows that version 2170 leaves them at
    // their default instead of reading them.
    EXPECT_FALSE(old.OnPullList());
    EXPECT_FALSE(old.IgnoreMissing());
    EXPECT_EQ(reader.reader->BytesRemaining(), 0);
}

TEST_F(ComicLookupsTest, SeriesFlagsTakePartInCopiesUpdatesAndEquivalence)
{
    auto* series = static_cast<TComicSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName("Saga"));
    series->SetOnPullList(true);
    auto copy = series->Copy(root.SeriesList(), root.SeriesList(), false, false);
    auto* copied = static_cast<TComicSeriesLookupItem*>(copy.get());
    EXPECT_TRUE(copied->OnPullList());
    // Checked before the copy is changed, so that the inequality below can come from just the one
    // flag set in between.
    EXPECT_TRUE(series->IsEquivalent(copied, 0));
    copied->SetIgnoreMissing(true);
    EXPECT_FALSE(series->IsEquivalent(copied, 0));
    EXPECT_FALSE(series->IsEquivalentTessel(copied, 0));
    copied->SetComplete(true);
    // The update carries over the comic flags as well as Complete, a value that was set on the
    // copy after it was made.
    series->Update(copied, TIDSet());
    EXPECT_TRUE(series->IgnoreMissing());
    EXPECT_TRUE(series->Complete());
    EXPECT_EQ(series->getValueAsString(root.Field(lfIgnoreMissing), false), "Yes");
}

TEST_F(ComicLookupsTest, SeriesXmlCarriesTheFlags)
{
    auto* series = static_cast<TComicSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName("Saga"));
    series->SetIgnoreMissing(true);
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement("series");
    series->AddToXMLNode(element, 0);
    EXPECT_EQ(GetXMLElementText(element, "ignoreformissingcomics", true), "Yes");
    // The flag is written twice, as the readable text Yes and as 1 in the boolvalue attribute.
    EXPECT_EQ(GetXMLChildAttribute(element, "ignoreformissingcomics", "boolvalue"), "1");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    series->AddToXMLFile(buffer, xmlTessel, false);
    const QString lines = WrittenXml(buffer.data());
    // Flags that are off are written out with 0 and No, not left out.
    EXPECT_TRUE(lines.contains("<complete boolvalue=\"0\">No</complete>")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("<onpulllist boolvalue=\"0\">No</onpulllist>"));
    EXPECT_TRUE(lines.contains("<ignoreformissingcomics boolvalue=\"1\">Yes</ignoreformissingcomics>"));

    TXmlDocument cloud;
    ASSERT_TRUE(cloud.LoadFromString("<series><qzseriesid>77</qzseriesid><displayname>The Saga</displayname>"
                                     "<lastname>Saga, The</lastname><complete boolvalue=\"1\"/>"
                                     "<onpulllist boolvalue=\"1\"/><ignoreformissingcomics boolvalue=\"0\"/></series>"));
    // The elements for the flags have no text, so their values must come from the boolvalue
    // attribute. The missing flag was set above, which makes its 0 a real change.
    series->LoadTesselFieldsFromXMLNode(cloud.DocumentElement());
    EXPECT_EQ(series->KvxSeriesID(), 77);
    EXPECT_EQ(series->DisplayName(), "The Saga");
    EXPECT_EQ(series->GetSortName(), "Saga, The");
    EXPECT_TRUE(series->Complete());
    EXPECT_TRUE(series->OnPullList());
    EXPECT_FALSE(series->IgnoreMissing());
}

TEST_F(ComicLookupsTest, GradeItemKeepsItsShortNameFrom2341)
{
    TGradeLookupItem* grade = root.DynGradeList()->GetLookupItemByName("9.8 Near Mint / Mint");
    const QByteArray bytes = Record(*grade);
    TGradeLookupItem copy(root.DynGradeList(), root.DynGradeList());
    TRecordReader reader(bytes, 340, 2341);
    // The reader and the call get the same version pair, and at 2341 the record includes the short
    // name.
    copy.LoadFromStream(*reader.reader, 340, 2341);
    EXPECT_EQ(copy.ShortName(), "NM/M");
    EXPECT_EQ(copy.GetSortName(), "9.8");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    grade->AddToXMLFile(buffer, xmlMCE, false);
    EXPECT_EQ(WrittenXml(buffer.data()).count('\n'), 2);
    // The rating is the grade's number, not its short name or display name.
    EXPECT_TRUE(WrittenXml(buffer.data()).contains("<rating>9.8</rating>"));

    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString("<grade><displayname>X</displayname><shortname>Other</shortname></grade>"));
    copy.LoadFromXMLNode(document.DocumentElement(), true);
    EXPECT_EQ(copy.ShortName(), "NM/M"); // a short name is only filled in
}

TEST_F(ComicLookupsTest, CustomLabelsAreFoundByExactIdentifier)
{
    TKVXCustomLabelList* labels = root.CustomLabelList();
    auto* first = static_cast<TKVXCustomLabel*>(labels->AddNew());
    first->SetLabelIdentifier("sig");
    auto* second = static_cast<TKVXCustomLabel*>(labels->AddNew());
    second->SetLabelIdentifier("SIG");
    auto* third = static_cast<TKVXCustomLabel*>(labels->AddNew());
    third->SetLabelIdentifier("SIG");
    // The second and third labels share this identifier, and the one that comes first in the list
    // is returned.
    EXPECT_EQ(labels->FindByIndentifier("SIG"), second);
    EXPECT_EQ(labels->FindByIndentifier("sig"), first);
    // Case counts here, unlike in the grade lookup: "Sig" matches neither "sig" nor "SIG".
    EXPECT_EQ(labels->FindByIndentifier("Sig"), nullptr);
    EXPECT_EQ(TKVXCustomLabel(nullptr, nullptr).Rank(), -1);
}

// --- The block of pick lists ---

QByteArray SavedBlock(TTestComicRoot& root)
{
    // Writes the whole block in the current layout. Comparing two such results byte by byte also
    // compares the order of the lists and their items.
    return WrittenBytes([&](TCryptWriter& writer) { root.SaveLookupListsToStream(writer); });
}

TEST_F(ComicLookupsTest, BlockHoldsTheStoredListsAndReadsBack)
{
    root.AgeList()->AddItemByName("Teen", true);
    root.KeyCategoryList()->AddItemByName("First Appearance", true);
    root.SignedByList()->AddItemByName("Jane Doe", true);
    root.TagList()->AddItemByName("Keeper", true);
    root.DynSerieLetterList()->AddItemByName("S", true); // dynamic: never stored
    // The creators of every role are persons of the online database.
    auto* creator = dynamic_cast<TAlmanexPersonLookupItem*>(root.CreditList()->AddItemByName("Ann Artist", true));
    ASSERT_NE(creator, nullptr);
    creator->SetAlmanexId(4711);
    const QByteArray bytes = SavedBlock(root);

    TTestComicRoot loaded;
    // Emptied before the load, so that any item found afterwards could come from nowhere but the
    // block.
    loaded.DynSerieLetterList()->ClearAndFree();
    TRecordReader reader(bytes, 340, 2341);
    loaded.LoadLookupListsFromStream(*reader.reader, 340, 2341);
    EXPECT_EQ(reader.reader->BytesRemaining(), 0);
    EXPECT_EQ(Names(*loaded.AgeList()), QStringList{"Teen"});
    EXPECT_EQ(Names(*loaded.KeyCategoryList()), QStringList{"First Appearance"});
    EXPECT_EQ(Names(*loaded.SignedByList()), QStringList{"Jane Doe"});
    EXPECT_EQ(Names(*loaded.TagList()), QStringList{"Keeper"});
    auto* creatorBack = dynamic_cast<TAlmanexPersonLookupItem*>(loaded.CreditList()->FindLookupItemByName("Ann Artist"));
    ASSERT_NE(creatorBack, nullptr);
    // The number was set on the item after it was added, so it has to travel in the creator's own
    // record, not just the name.
    EXPECT_EQ(creatorBack->AlmanexId(), 4711);
    // Still 15 and not 30: loading replaces the defaults the new root was made with.
    EXPECT_EQ(loaded.PublisherList()->Count(), 15);
    EXPECT_EQ(loaded.DynSerieLetterList()->Count(), 0);
    // A second save gives the same bytes.
    EXPECT_EQ(SavedBlock(loaded), bytes);
}

// An empty list record.
void EmptyList(TRecordBytes& bytes)
{
    // The begin and end marks are written with no item between them, so a reader that takes one
    // list consumes exactly this much.
    bytes.ListBegin().ListEnd();
}

// The block of an older file: so many empty lists. A reader that expects
// another number of lists fails or leaves bytes behind.
QByteArray OldBlock(int base, int app, int lists)
{
    TRecordBytes bytes(base, app);
    for (int i = 0; i < lists; ++i)
        EmptyList(bytes);
    return bytes.Bytes();
}

TEST_F(ComicLookupsTest, OlderBlocksReadTheListsOfTheirVersion)
{
    struct TCase {
        int base;
        int app;
        int lists; // how many list records the block holds
        bool signedBy;
        int roleLists; // per-role lists the root keeps for the conversion
    };
    // The cases sit on both sides of each change in the layout. From 2210 to 2211 the block grows
    // from 25 to 26 lists, from 1930 to 1931 it grows from 24 to 25, and base 240 with 310 holds
    // two lists fewer than base 239.
    const TCase cases[] = {
        {340, 2341, 26, true, 0},
        {340, 2211, 26, true, 0},
        {340, 2210, 25, true, 0},
        {340, 1931, 25, true, 0},
        {340, 1930, 24, false, 0},
        {340, 400, 24, false, 0},
        {340, 311, 20, false, 0},
        {240, 310, 29, false, 10},
        {239, 310, 31, false, 10},
        {239, 119, 30, false, 10}, // no separators stored: their list stays empty
        {239, 109, 29, false, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << "/" << c.app);
        // A fresh root for each case starts with its defaults, which lets the counts below tell an
        // empty list that was read from a list that was not in the block.
        TTestComicRoot loaded;
        const QByteArray bytes = OldBlock(c.base, c.app, c.lists);
        TRecordReader reader(bytes, c.base, c.app);
        // This must be set before the load, because the lists are read through this same reader.
        reader.reader->Decrypt = c.base >= kOldestReadableBaseVersion;
        loaded.LoadLookupListsFromStream(*reader.reader, c.base, c.app);
        EXPECT_EQ(reader.reader->BytesRemaining(), 0);
        EXPECT_EQ(static_cast<int>(loaded.ObsoleteRoleLists().size()), c.roleLists);
        // Lists a version lacks keep their defaults.
        EXPECT_EQ(loaded.GradingCompanyList()->Count(), c.signedBy ? 0 : 3);
        // Every case has publishers in its block, so the empty list read from it replaces the 15
        // defaults.
        EXPECT_EQ(loaded.PublisherList()->Count(), 0);
    }
}

} // namespace
