// The comic field registry: groups, fields with their classes and
// presentation, the shared and comic pick lists, and the comic presets.
#include "ComicFixtures.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "services/dLocalisation.h"

#include <map>

#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

class ComicMetaInfoTest : public ::testing::Test {
protected:
    TDataField* Field(int id) { return root.Field(id); }
    // MetaInfo() is used through the general TMetaInfo elsewhere. The cast gives access to comic
    // methods such as Localize and GetCreditList.
    TComicMetaInfo& Meta() { return static_cast<TComicMetaInfo&>(*root.MetaInfo()); }
    // Finds a field's position in the registry by its raw ID, or -1 when it isn't there. The order
    // tests compare these positions.
    int IndexOf(int id)
    {
        TDataFieldList& fields = root.MetaInfo()->FieldList();
        for (int i = 0; i < fields.Count(); ++i)
            if (fields.getItem(i)->RawID() == id)
                return i;
        return -1;
    }

    // Declared before root, so the texts are loaded when the root builds its fields and still
    // exist when it is destroyed.
    TComicTexts texts;
    TTestComicRoot root;
};

// These sets name the combinations of lists a field can be offered in, as used in the rows below.
const TListTypeSet kItems{kListTypeMain};
const TListTypeSet kSections{kListTypeSection};
const TListTypeSet kBoth{kListTypeMain, kListTypeSection};
const TListTypeSet kLookup{kListTypeLookup};
// The empty set is for fields that exist in the registry but are offered in none of these lists.
const TListTypeSet kNone;

// The values are positions in the field group list checked below: Value is 7 because "Value" is
// its eighth entry. None marks a field that belongs to no group.
enum Group { None = -1, Main = 0, Personal = 3, Images = 4, Credits = 5, Value = 7, Comic = 8, Internal = 9 };

TEST_F(ComicMetaInfoTest, FieldGroupsAreAppendedBehindTheBookGroups)
{
    // "User Defined" occurs twice, at positions 1 and 6, so a group is identified by its position
    // and not by its name. Inserting a group anywhere but at the end shifts the numbers that
    // fields carry.
    const QStringList expected{"Main",    "User Defined", "Loan",  "Personal", "Images",
                               "Credits", "User Defined", "Value", "Comic",    "Internal"};
    EXPECT_EQ(root.MetaInfo()->FieldGroupList(), expected);
    // Pick lists have groups of their own, numbered separately: 1 is Personal here but "User
    // Defined" among the field groups.
    const QStringList lookupGroups{"Main", "Personal", "User Defined", "Credits", "Details", "User Defined"};
    EXPECT_EQ(root.MetaInfo()->LookupListGroupList(), lookupGroups);
}

TEST_F(ComicMetaInfoTest, FieldsCarryTheirRows)
{
    struct TRow {
        int id;
        const char* identifier;
        const char* name;
        bool inherit;
        int width;
        int sort;
        int group;
        TListTypeSet lists;
        bool editable;
    };
    // The stored grade and its dynamic twin share the name "Grade", but dfGrade is in no list
    // while dfDynGrade is offered for items. The year fields here sort descending by default,
    // shown as -1, and dfSubmissionYear differs from the other years in having no group.
    const TRow rows[] = {
        {dfComicTitle, "dfComicTitle", "Comic Title", false, 100, 1, Comic, kSections, true},
        {dfComicID, "dfComicID", "Comic ID", false, 100, 1, Comic, kSections, false},
        {dfSeries, "dfSeries", "Series", true, 150, 1, Main, kBoth, true},
        {dfColor, "dfColor", "Color", true, 100, 1, Main, kBoth, true},
        {dfSubmissionYear, "dfSubmissionYear", "Submission Year", true, 120, -1, None, kItems, true},
        {dfReleaseYear, "dfReleaseYear", "Release Year", true, 120, -1, Main, kItems, true},
        {dfFullTitle, "dfFullTitle", "Full Title", false, 150, 1, Main, kItems, false},
        {dfOtherLinks, "dfOtherLinks", "File Links", false, 150, 1, Main, kItems, false},
        {dfCoverDesigner, "dfCoverDesigner", "Cover Artist", true, 100, 1, Credits, kBoth, true},
        {dfUserRole3, "dfUserRole3", "User Role 3", true, 100, 1, Credits, kBoth, true},
        {dfQuantity, "dfQuantity", "Quantity", true, 30, 1, Personal, kItems, true},
        {dfReadTimes, "dfReadTimes", "Read Times", true, 50, 1, Personal, kBoth, true},
        {dfPurchaseYear, "dfPurchaseYear", "Purchase Year", true, 120, -1, Value, kItems, true},
        {dfGraderNotes, "dfGraderNotes", "Grader Notes", true, 100, 1, Value, kBoth, true},
        {dfKeyComic, "dfKeyComic", "Key Comic", false, 50, 1, Value, kNone, true},
        {dfGrade, "dfGrade", "Grade", false, 100, -1, Value, kNone, true},
        {dfSlabbed, "dfSlabbed", "Slabbed", false, 50, 1, Value, kNone, true},
        {dfBaggedYear, "dfBaggedYear", "Bagged Year", true, 120, -1, Value, kItems, true},
        {dfPreviewArt, "dfPreviewArt", "Preview Art", false, 100, 1, Images, kItems, false},
        {lfIgnoreMissing, "lfIgnoreMissing", "Ignore Missing", false, 50, 1, None, kLookup, false},
        {lfComicValuefCovrPriceID, "lfComicValuefCovrPriceID", "CovrPriceID", false, 50, -1, None, kLookup, false},
        {lfComicValueStale, "lfComicValueStale", "Stale", false, 50, 1, None, kLookup, false},
        {MetaFieldID::dfID, "dfID", "ID", false, 50, 1, Internal, kBoth, false},
        {dfLastModified, "dfLastModified", "Last Modified", true, 150, -1, Internal, kItems, false},
        {dfThumbFilePath, "dfThumbFilePath", "Thumbnail", false, 150, 1, Internal, kItems, false},
        {dfQZComicID, "dfQZComicID", "QZOnline Comic ID", false, 100, 1, Internal, kBoth, false},
        {dfQZComicLastReceivedRevision, "dfQZComicLastReceivedRevision", "QZOnline Comic Last Received Revision", false, 100, 1, Internal, kNone, false},
        {dfDynSerieLetter, "dfDynSerieLetter", "Series Letter", true, 100, 1, Main, kItems, false},
        {dfDynGrade, "dfDynGrade", "Grade", true, 120, -1, Value, kItems, true},
        {dfAllCredits, "dfAllCredits", "All Creators", true, 100, 1, Credits, kBoth, true},
        {dfCovrPrice, "dfCovrPrice", "Value Ribbon", true, 100, 1, Value, kItems, false},
        {dfCovrPriceValue, "dfCovrPriceValue", "CovrPrice Value", true, 100, 1, Value, kItems, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.id);
        TDataField* field = Field(row.id);
        // Stops the test at a missing field, since the checks below go through this pointer.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->IDStringValue(), row.identifier);
        // The identifier must lead back to the same field object, so no other field may answer to
        // it first.
        EXPECT_EQ(root.MetaInfo()->FieldList().FindFieldByIDString(row.identifier), field);
        EXPECT_EQ(field->DefaultName(), row.name);
        EXPECT_EQ(field->Inherit(), row.inherit);
        EXPECT_EQ(field->DefaultColumnWidth(), row.width);
        EXPECT_EQ(field->DefaultSortOrder(), row.sort);
        EXPECT_EQ(field->Group(), row.group);
        EXPECT_TRUE(field->ListTypes() == row.lists);
        EXPECT_EQ(field->Editable(), row.editable);
        // This and the empty value of -1 have no column in the table because they are the same for
        // every row.
        EXPECT_TRUE(field->AllowConversionSource());
        EXPECT_EQ(field->EmptyIntValue(), -1);
    }
}

TEST_F(ComicMetaInfoTest, FieldClassesFollowTheirKinds)
{
    EXPECT_NE(dynamic_cast<TComicSeriesLookupDataField*>(Field(dfSeries)), nullptr);
    // Series are sorted through a separate sort field instead of by the name that is shown.
    EXPECT_EQ(static_cast<TStringDataField*>(Field(dfSeries))->SortFieldID(), dfSortFieldForSeries);
    EXPECT_NE(dynamic_cast<TCovrPriceField*>(Field(dfValue)), nullptr);
    // The value field is kept out of exports, although it is an ordinary named field otherwise.
    EXPECT_FALSE(Field(dfValue)->AllowExport());
    EXPECT_NE(dynamic_cast<TPersonLookupDataField*>(Field(dfSignedBy)), nullptr);
    EXPECT_NE(dynamic_cast<TFileReferenceDataField*>(Field(dfPreviewArt)), nullptr);
    EXPECT_NE(dynamic_cast<TBooleanDataField*>(Field(dfTPB)), nullptr);
    EXPECT_NE(dynamic_cast<TFloatDataField*>(Field(lfComicValueValue)), nullptr);
    // One value or many, as the pick lists hold them.
    EXPECT_EQ(static_cast<TLookupDataField*>(Field(dfAge))->MaxSize(), 1);
    EXPECT_GT(static_cast<TLookupDataField*>(Field(dfKeyCategory))->MaxSize(), 1);
    EXPECT_GT(static_cast<TLookupDataField*>(Field(dfSignedBy))->MaxSize(), 1);
    // Only the dynamic twins are marked dynamic.
    for (int id : {dfDynSerieLetter, dfDynGrade, dfDynKeyComic, dfDynSlabbed, dfDynSigned, dfDynLabelType,
                   dfDynPageQuality, dfCustomLabel})
        EXPECT_TRUE(Field(id)->IsDynamic()) << id;
    // The stored fields stay unmarked even where a dynamic twin exists: dfGrade is not dynamic,
    // dfDynGrade is.
    for (int id : {dfGrade, dfKeyComic, dfSlabbed, dfLabelType, dfPageQuality, dfAge, dfReleaseYear})
        EXPECT_FALSE(Field(id)->IsDynamic()) << id;
}

TEST_F(ComicMetaInfoTest, FieldsAreAppendedInTableOrderWithTheIdBeforeTheInternalFields)
{
    // A selection in the expected order. Other fields may stand between two neighbours, as the
    // loop compares positions without asking for adjacent ones.
    const int ids[] = {dfComicTitle, dfComicID,   dfSeries,     dfAge,           dfCharacters, dfTranslator,
                       dfUserRole3,  dfQuantity,  dfPurchasePrice, dfPreviewArt, lfIgnoreMissing,
                       lfComicValueStale, MetaFieldID::dfID, dfLastModified, dfDateAdded, dfThumbFilePath,
                       dfQZSeriesID, dfDynSerieLetter, dfCustomLabel, dfAllCredits, dfCovrPriceValue};
    // Here the two fields must be direct neighbours, which is stricter than the loop below.
    EXPECT_EQ(IndexOf(dfSeries), IndexOf(dfComicID) + 1);
    EXPECT_EQ(IndexOf(dfLastModified), IndexOf(MetaFieldID::dfID) + 1);
    // Starts at 1 so that every entry is compared with the one before it. The chain of pairs fixes
    // the order of the whole selection.
    for (std::size_t i = 1; i < std::size(ids); ++i)
        EXPECT_LT(IndexOf(ids[i - 1]), IndexOf(ids[i])) << ids[i];
    // Closes the order at the end: nothing may be appended behind this field.
    EXPECT_EQ(IndexOf(dfCovrPriceValue), root.MetaInfo()->FieldList().Count() - 1);
}

TEST_F(ComicMetaInfoTest, CreditFieldsSearchTheSuggestionServiceExceptTheUserRoles)
{
    const QString url = TComicMetaInfo::SuggestionURL();
    // Just the end of the address is pinned, which leaves the server part free to change.
    EXPECT_TRUE(url.endsWith("/suggest.php"));
    // These are the 23 creator roles. The field for all creators is not among them and is checked
    // on its own below.
    const int roles[] = {dfTranslator, dfArtist,  dfInker,    dfColorist, dfLetterer,      dfPenciler,     dfCoverDesigner,
                         dfEditor,     dfWriter,  dfSeparator, dfCoverInker, dfCoverColorist, dfCoverPenciler,
                         dfCoverSeparator, dfPlotter, dfScripter, dfLayouts, dfPainter,  dfCoverPainter, dfEditorInChief,
                         dfUserRole1,  dfUserRole2, dfUserRole3};
    for (int id : roles) {
        SCOPED_TRACE(id);
        auto* field = dynamic_cast<TAlmanexCreditDataField*>(Field(id));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->CreditGroup(), 1);
        // A role can hold several creators at once.
        EXPECT_GT(field->MaxSize(), 1);
        EXPECT_EQ(field->FilterType(), ftSingle);
        EXPECT_FALSE(field->ShowKnownFor());
        EXPECT_FALSE(field->IsAllField());
        // The three user roles get an empty action and an empty address. Both have to be empty
        // together, while the other 20 roles carry the same address and the action "creators".
        const bool userRole = id == dfUserRole1 || id == dfUserRole2 || id == dfUserRole3;
        EXPECT_EQ(field->SearchActionType(), userRole ? QString() : QStringLiteral("creators"));
        EXPECT_EQ(field->SearchURL(), userRole ? QString() : url);
    }
    auto* characters = dynamic_cast<TAlmanexCharacterLookupDataField*>(Field(dfCharacters));
    ASSERT_NE(characters, nullptr);
    // Characters are searched in the same service under another action, but they are no credit,
    // hence the group of -1.
    EXPECT_EQ(characters->CreditGroup(), -1);
    EXPECT_EQ(characters->SearchActionType(), "characters");
    EXPECT_EQ(characters->SearchURL(), url);
    auto* all = dynamic_cast<TCreditDataField*>(Field(dfAllCredits));
    ASSERT_NE(all, nullptr);
    // This field gathers the roles and is marked as such. It shares credit group 1 with them, so
    // code that walks the group must use this mark to tell it from a single role.
    EXPECT_TRUE(all->IsAllField());
    EXPECT_EQ(all->CreditGroup(), 1);
}

TEST_F(ComicMetaInfoTest, SharedListsServeTheComicFieldsInOrder)
{
    TLookupListInfo* credits = root.Info(dfEditor);
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->RawID(), BookListID::Credits);
    // The 23 roles and dfAllCredits make 24 fields on one list. Renaming or removing a creator
    // there therefore concerns every role.
    const std::vector<int> creditFields{dfEditor,        dfTranslator,    dfCoverDesigner, dfAllCredits, dfArtist,
                                        dfInker,         dfColorist,      dfLetterer,      dfPenciler,   dfWriter,
                                        dfSeparator,     dfCoverInker,    dfCoverColorist, dfCoverPenciler,
                                        dfCoverSeparator, dfPlotter,      dfScripter,      dfLayouts,    dfPainter,
                                        dfEditorInChief, dfUserRole1,     dfUserRole2,     dfUserRole3,  dfCoverPainter};
    // Comparing whole vectors pins the order of the fields too, not just which ones are present.
    EXPECT_EQ(credits->Fields(), creditFields);
    // The same list object is meant, not one with equal contents.
    EXPECT_EQ(credits->List(), root.CreditList());

    // Every year field shares the one year list, offered or not.
    TLookupListInfo* years = root.Info(dfPurchaseYear);
    ASSERT_NE(years, nullptr);
    const std::vector<int> yearFields{dfPurchaseYear, dfPublicationYear, dfSubmissionYear, dfReleaseYear,
                                      dfReadingYear,  dfSoldYear,        dfBaggedYear};
    EXPECT_EQ(years->Fields(), yearFields);
    // The field has no group but is still served by the year list above, so the absence of a group
    // does not detach a field from its pick list.
    EXPECT_EQ(Field(dfSubmissionYear)->Group(), -1);
    for (int id : {dfReleaseYear, dfReadingYear, dfPurchaseYear, dfBaggedYear, dfSoldYear})
        EXPECT_GE(Field(id)->Group(), 0) << id;

    EXPECT_EQ(root.Info(dfSeries)->List(), root.SeriesList());
    EXPECT_EQ(root.Info(dfStore)->RawID(), BookListID::Store);
}

TEST_F(ComicMetaInfoTest, ComicPickListsDescribeTheRootsLists)
{
    struct TRow {
        int id;
        TLookupList* list;
        int field;
        int group;
        bool dynamic;
        const char* name;
    };
    // The group is a position among the pick list groups, where 0 is Main and 1 is Personal. The
    // dynamic lists here are in group 0 even where their field belongs elsewhere: dfDynGrade is in
    // the Value field group.
    const TRow rows[] = {
        {ComicListID::Age, root.AgeList(), dfAge, 0, false, "Age"},
        {ComicListID::Color, root.ColorList(), dfColor, 0, false, "Color"},
        {ComicListID::Imprint, root.ImprintList(), dfImprint, 0, false, "Imprint"},
        {ComicListID::SignedBy, root.SignedByList(), dfSignedBy, 1, false, "Signed By"},
        {ComicListID::GradingCompany, root.GradingCompanyList(), dfGradingcompany, 1, false, "Grading Company"},
        {ComicListID::KeyCategory, root.KeyCategoryList(), dfKeyCategory, 1, false, "Key Category"},
        {ComicListID::DynSerieLetter, root.DynSerieLetterList(), dfDynSerieLetter, 0, true, "Series Letter"},
        {ComicListID::DynGrade, root.DynGradeList(), dfDynGrade, 0, true, "Grade"},
        {ComicListID::DynSlabbed, root.DynSlabbedList(), dfDynSlabbed, 0, true, "Slabbed"},
        {ComicListID::CustomLabel, static_cast<TLookupList*>(root.CustomLabelList()), dfCustomLabel, 0, true, "Custom Label"},
        {ComicListID::DynPageQuality, root.DynPageQualityList(), dfDynPageQuality, 0, true, "Page Quality"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.id);
        // The info is looked up by way of the field, so this also checks that the field is tied to
        // the right list.
        TLookupListInfo* info = root.Info(row.field);
        ASSERT_NE(info, nullptr);
        // Without this check a list that was not created could match an info that holds no list,
        // since both would be null.
        ASSERT_NE(row.list, nullptr);
        EXPECT_EQ(info->RawID(), row.id);
        EXPECT_EQ(info->List(), row.list);
        EXPECT_EQ(info->GroupID(), row.group);
        EXPECT_EQ(info->IsDynamic(), row.dynamic);
        EXPECT_EQ(info->DefaultName(), row.name);
        EXPECT_EQ(info->ReleaseVersion(), -1);
        EXPECT_TRUE(info->FieldsAsLabel());
        EXPECT_TRUE(info->UserCanEdit());
    }
    // The comic lists follow the book lists, in the table's order.
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    std::vector<int> comicIDs;
    // Walks the infos in registry order and keeps the IDs from 52 to 70, which picks out the comic
    // lists and leaves the shared ones aside.
    for (int i = 0; i < infos.Count(); ++i)
        if (infos.getItem(i)->RawID() >= 52 && infos.getItem(i)->RawID() <= 70)
            comicIDs.push_back(infos.getItem(i)->RawID());
    // The order is that of the table, not of the numbers: 53 comes before 52, and 66 and 57 stand
    // between 62 and 63. ID 56 is not in use, so the range gives 18 lists.
    EXPECT_EQ(comicIDs, (std::vector<int>{53, 52, 54, 55, 58, 59, 60, 61, 62, 66, 57, 63, 64, 65, 67, 68, 69, 70}));
}

TEST_F(ComicMetaInfoTest, EnumeratedFieldsCarryTheValueTables)
{
    // Shortens the access to an enumerated field. The cast is unchecked, so it may be used just
    // for fields of that class.
    const auto descriptions = [this](int id) { return static_cast<TEnumeratedDataField*>(Field(id)); };
    ASSERT_EQ(descriptions(dfKeyComic)->DescriptionCount(), 3);
    // A description's index is the value stored for it, so 2 stands for Major. Reordering the
    // descriptions would change the meaning of stored values.
    EXPECT_EQ(descriptions(dfKeyComic)->getDescription(2), "Major");
    // The indexes are the rows of the grade table: 0 is N/A and 31 the last one. The grade pick
    // list has one entry fewer because N/A is left out there.
    ASSERT_EQ(descriptions(dfGrade)->DescriptionCount(), 32);
    EXPECT_EQ(descriptions(dfGrade)->getDescription(0), "N/A");
    EXPECT_EQ(descriptions(dfGrade)->getDescription(25), "9.8 Near Mint / Mint");
    EXPECT_EQ(descriptions(dfGrade)->getDescription(31), "ART - Original Art");
    ASSERT_EQ(descriptions(dfLabelType)->DescriptionCount(), 15);
    // Index 0 is the empty choice, so the real label types run from 1 to 14.
    EXPECT_EQ(descriptions(dfLabelType)->getDescription(0), "");
    EXPECT_EQ(descriptions(dfLabelType)->getDescription(14), "CBCS Verified Red Label (legacy)");
    // One more than the 17 items of the page quality pick list.
    ASSERT_EQ(descriptions(dfPageQuality)->DescriptionCount(), 18);
    EXPECT_EQ(descriptions(dfPageQuality)->getDescription(17), "Brown / Brittle");
}

TEST_F(ComicMetaInfoTest, PresetDefaultsAndQuickSearchAreTheComicOnes)
{
    TMetaInfo& meta = *root.MetaInfo();
    // The position in the outer list counts, so the empty entries at the front must stay. Removing
    // one would move the later column sets to another place.
    const TIntegerListList columns{{}, {}, {dfSeries, dfIssue, dfFullTitle, dfPublisher},
                                   {dfSeries, dfIssueNr, dfIssueExt, dfPublisher}, {dfTitle}};
    EXPECT_EQ(meta.DefaultColumnFields(), columns);
    EXPECT_EQ(meta.mDefaultColumnFieldsName, "Inkvault");
    // Checked with an assertion because the lines below index the result directly.
    ASSERT_EQ(meta.GroupFieldPresets().size(), 5u);
    EXPECT_EQ(meta.GroupFieldPresets()[2].size(), 9u);
    // One preset can nest several fields: first the series letter, then the series within it.
    EXPECT_EQ(meta.GroupFieldPresets()[2][1], (TIntegerList{dfDynSerieLetter, dfSeries}));
    EXPECT_EQ(meta.GroupFieldPresets()[2][8], (TIntegerList{dfPublisher, dfSeries}));
    // Here each preset has one field, so every inner list holds a single entry.
    EXPECT_EQ(meta.GroupFieldPresets()[4], (TIntegerListList{{dfSeries}, {dfCharacters}, {dfGenre}, {dfWriter}, {dfArtist}, {dfFormat}}));
    EXPECT_TRUE(meta.GroupFieldPresets()[3].empty());
    EXPECT_EQ(meta.mDefaultGroupFieldsName, "Inkvault");
    EXPECT_EQ(meta.DefaultSortField(), dfSeries);
    EXPECT_EQ(meta.DefaultSortDirection(), 1);
    EXPECT_EQ(meta.mDefaultSortFieldsName, "Inkvault");
    EXPECT_EQ(meta.PrefillFieldPresets(), (TIntegerList{dfGrade, dfQuantity, dfGradingcompany, dfSlabbed, dfLocation,
                                                         dfOwner, dfStore, dfTag, dfPurchasePrice, dfPurchaseDate}));
    EXPECT_TRUE(meta.mDefaultPrefillFieldsName.isEmpty());
    // Just the number of fields and the two ends are pinned, not the order in between.
    ASSERT_EQ(meta.PrefillFields().size(), 34u);
    EXPECT_EQ(meta.PrefillFields().front(), dfFormat);
    EXPECT_EQ(meta.PrefillFields().back(), dfPageQuality);

    const TQuickSearchFieldList& quick = meta.QuickSearchFields();
    // The loop below reads order by the same index, so the size must be 12 before it starts.
    ASSERT_EQ(quick.size(), 12u);
    const int order[] = {dfSeries, dfPublisher, dfISBN, MetaFieldID::dfIndex, dfFullTitle, dfPlot,
                         dfNotes,  dfArtist,    dfCharacters, dfEdition, dfTag, dfLocation};
    for (std::size_t i = 0; i < quick.size(); ++i)
        EXPECT_EQ(quick[i].FieldID, order[i]);
    // The operator depends on the field: the ISBN uses 0 and the series 2.
    EXPECT_EQ(meta.OperatorForQuickSearchField(dfISBN), 0);
    EXPECT_EQ(meta.OperatorForQuickSearchField(dfSeries), 2);
    EXPECT_TRUE(meta.ListSuggestionsForQuickSearchField(dfPublisher));
    // The two settings are independent of each other: the publisher offers suggestions but is no
    // one-line card, while the location is one.
    EXPECT_FALSE(meta.IsOneLineCardQuickSearchField(dfPublisher));
    EXPECT_TRUE(meta.IsOneLineCardQuickSearchField(dfLocation));
}

TEST_F(ComicMetaInfoTest, CreditEditorsAndMainGroupFields)
{
    // The list is passed in and filled by the call. The fields in it belong to the registry, as
    // the pointer comparisons below show.
    TDataRefList list(nullptr, nullptr);
    Meta().GetCreditList(list);
    // The 23 roles, without the combined field for all creators that shares their pick list.
    ASSERT_EQ(list.Count(), 23);
    EXPECT_EQ(list.getItem(0), Field(dfWriter));
    // Checking the first, the middle and the last entry catches a shifted order without repeating
    // the whole list.
    EXPECT_EQ(list.getItem(11), Field(dfCoverDesigner));
    EXPECT_EQ(list.getItem(22), Field(dfUserRole3));
    // The default is one text with numbers separated by spaces, so the comparison covers their
    // order as well.
    EXPECT_EQ(Meta().DefaultMainGroupFields(), "2 5 25 31");
    EXPECT_TRUE(Meta().FieldIsMainGroupField(dfSeries));
    EXPECT_TRUE(Meta().FieldIsMainGroupField(dfWriter));
    EXPECT_FALSE(Meta().FieldIsMainGroupField(dfAge));
}

} // namespace

namespace {

// Texts of another language for the duration of a test: the book module's
// and the shared table's, with the comic names built from them again.
class TOtherLanguageScope {
public:
    // Both tables start with the English design texts, and the given texts are then laid over
    // them. A key that is not given therefore keeps its English text, which lets a test change a
    // few names and expect the rest to stay.
    TOtherLanguageScope(std::initializer_list<std::pair<const char*, const char*>> book,
                        std::initializer_list<std::pair<const char*, const char*>> shared)
    {
        AddBookDesignTexts(mBook);
        // Runs after the design texts are added, so that the given text wins for a key that occurs
        // in both.
        for (const auto& [key, text] : book)
            mBook.AddText(QString::fromLatin1(key), QString::fromUtf8(text));
        AddSharedDesignTexts(mShared);
        for (const auto& [key, text] : shared)
            mShared.AddText(QString::fromLatin1(key), QString::fromUtf8(text));
        // The comic texts come last because they are built from the other two. Updated earlier,
        // they would still carry the previous language.
        UpdateBookTexts(mBook);
        UpdateGlobalBaseTexts(mShared);
        UpdateComicTexts(mShared);
        // This hands over the address of a member, so the shared table is valid just as long as
        // this object lives.
        SetSharedLanguageTable(&mShared);
    }
    // The body of a destructor runs before the members are destroyed, so the pointer to mShared is
    // withdrawn while the table still exists. The texts are then English again, but field names
    // stay as they are until Localize is called.
    ~TOtherLanguageScope()
    {
        SetSharedLanguageTable(nullptr);
        LoadComicTexts();
    }

private:
    TLangTable mBook;
    TLangTable mShared;
};

QString NameOf(TDataField* field)
{
    // A missing field gives a readable text that fails the comparison, instead of ending the test
    // run on a null pointer.
    return field ? field->DefaultName() : QStringLiteral("<missing>");
}

TEST_F(ComicMetaInfoTest, LocalizeRenamesFromTheCurrentTextsAndKeepsEveryGroup)
{
    // Remembers the name of each field's group, not its number. A number could stay the same while
    // the group list behind it changed, and the comparison at the end would miss that.
    std::map<int, QString> groupBefore;
    for (int i = 0; i < root.MetaInfo()->FieldList().Count(); ++i) {
        TDataField* field = root.MetaInfo()->FieldList().getItem(i);
        // A field without a group has -1, which can't be used as an index, so it is recorded with
        // an empty name.
        groupBefore[field->RawID()] = field->Group() < 0 ? QString() : root.MetaInfo()->FieldGroupList()[field->Group()];
    }
    const QString keyCategoryField = NameOf(Field(dfKeyCategory));
    // Index 1 is taken because the description at 0 is empty and would compare equal without
    // showing anything.
    const QString labelTypeOne = static_cast<TEnumeratedDataField*>(Field(dfLabelType))->getDescription(1);
    {
        // The inner block limits the life of the other language. What follows the block runs with
        // the English texts back in force.
        TOtherLanguageScope language(
            {{"strkBook_MetaInfoGroup_Personal", "Persönlich"}, {"strkBook_MetaInfo_Year", "Jahr"}},
            {{"strkComic_MetaInfoGroup_Value", "Wert"}, {"strGradingCompany", "Prüfstelle"}, {"strGrade", "Note"},
             {"strKeyComic", "Schlüssel"}, {"strCovrPrice", "Band"}, {"strValueField", "Wertfeld"},
             {"strCovrPriceValue", "Bandwert"}, {"strKeyCatgeory", "Schlüsselart"}, {"strIgnoreMissing", "Fehlende übergehen"},
             {"strSubmissionYear", "Einreichjahr"}, {"IDS_62", "k. A."}, {"IDS_52", "Intern"}});
        Meta().Localize();
        Meta().Localize(); // the group list is rebuilt, never grown

        // Three names change and the others stay English because no text was given for them. The
        // number and order of the groups must not change, as the fields refer to them by position.
        const QStringList expected{"Main",    "User Defined", "Loan", "Persönlich", "Images",
                                   "Credits", "User Defined", "Wert", "Comic",      "Intern"};
        EXPECT_EQ(root.MetaInfo()->FieldGroupList(), expected);
        // The field's number is used to look up the name, which shows that number and list still
        // fit together after the rebuild.
        EXPECT_EQ(root.MetaInfo()->FieldGroupList()[Field(dfGrade)->Group()], "Wert");
        EXPECT_EQ(root.MetaInfo()->FieldGroupList()[Field(dfQZComicID)->Group()], "Intern");

        // One text can name several fields: "Note" goes to both the stored grade and its dynamic
        // twin, so the two can't drift apart.
        const std::pair<int, const char*> names[] = {
            {dfGradingcompany, "Prüfstelle"}, {dfGrade, "Note"},      {dfDynGrade, "Note"},
            {dfKeyComic, "Schlüssel"},        {dfDynKeyComic, "Schlüssel"}, {dfCovrPrice, "Band"},
            {dfValue, "Wertfeld"},            {dfCovrPriceValue, "Bandwert"}, {lfIgnoreMissing, "Fehlende übergehen"},
            {dfSubmissionYear, "Einreichjahr"},
        };
        for (const auto& [id, name] : names)
            EXPECT_EQ(NameOf(Field(id)), QString::fromUtf8(name)) << id;
        // Field 166 keeps the name it was made with; its pick list follows the language.
        EXPECT_EQ(NameOf(Field(dfKeyCategory)), keyCategoryField);
        EXPECT_EQ(root.Info(dfKeyCategory)->DefaultName(), QString::fromUtf8("Schlüsselart"));
        EXPECT_EQ(root.Info(dfDynGrade)->DefaultName(), "Note");
        // The one year list keeps the book's name, whatever its comic fields are called.
        EXPECT_EQ(root.Info(dfSubmissionYear), root.Info(dfPurchaseYear));
        // The list keeps this name although the field used to find it is now called
        // "Einreichjahr".
        EXPECT_EQ(root.Info(dfSubmissionYear)->DefaultName(), "Jahr");

        // Grade names are language texts; label types stay English.
        EXPECT_EQ(static_cast<TEnumeratedDataField*>(Field(dfGrade))->getDescription(0), "k. A.");
        // Compared with the description read before the switch, so the test does not depend on
        // what the label type is called.
        EXPECT_EQ(static_cast<TEnumeratedDataField*>(Field(dfLabelType))->getDescription(1), labelTypeOne);
    }
    // Must come after the block has ended. Called inside it, Localize would read the other
    // language once more.
    Meta().Localize(); // back in English
    for (int i = 0; i < root.MetaInfo()->FieldList().Count(); ++i) {
        TDataField* field = root.MetaInfo()->FieldList().getItem(i);
        // Built in the same way as the remembered names, with an empty text for fields without a
        // group, so the two can be compared directly.
        const QString group = field->Group() < 0 ? QString() : root.MetaInfo()->FieldGroupList()[field->Group()];
        EXPECT_EQ(group, groupBefore[field->RawID()]) << field->RawID();
    }
    EXPECT_EQ(NameOf(Field(dfGradingcompany)), "Grading Company");
}

TEST_F(ComicMetaInfoTest, OldUserFieldsExistOnlyBetweenAddAndRemove)
{
    // The counts are taken before anything is added, so the test holds whatever the number of
    // regular fields is.
    const int fieldCount = root.MetaInfo()->FieldList().Count();
    const int infoCount = root.MetaInfo()->LookupListInfoList().Count();
    Meta().AddOldUserDefinedFieldsToFieldList();
    Meta().AddOldUserDefinedFieldsToFieldList(); // made once
    // Four more and not eight, although the method was called twice. Two of the four fields have a
    // pick list, which gives two more infos.
    ASSERT_EQ(root.MetaInfo()->FieldList().Count(), fieldCount + 4);
    ASSERT_EQ(root.MetaInfo()->LookupListInfoList().Count(), infoCount + 2);

    const struct {
        int id;
        const char* identifier;
        const char* name;
        bool person;
    } rows[] = {
        {dfUserLookupObsolete1, "dfUserLookupObsolete1", "User Lookup 1", true},
        {dfUserLookupObsolete2, "dfUserLookupObsolete2", "User Lookup 2", true},
        {dfUserTextObsolete1, "dfUserTextObsolete1", "User Text 1", false},
        {dfUserTextObsolete2, "dfUserTextObsolete2", "User Text 2", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.identifier);
        TDataField* field = Field(row.id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetIDString(), row.identifier);
        EXPECT_EQ(field->DefaultName(), row.name);
        EXPECT_EQ(field->Group(), -1);
        // The fields are offered for items yet belong to no group, which is what the -1 above
        // says.
        EXPECT_EQ(field->ListTypes(), kItems);
        EXPECT_TRUE(field->Inherit());
        EXPECT_TRUE(field->Editable());
        EXPECT_EQ(dynamic_cast<TPersonLookupDataField*>(field) != nullptr, row.person);
        // The two text fields are no lookup fields, so the cast below is valid just for the rows
        // marked as person.
        if (row.person) {
            EXPECT_EQ(static_cast<TLookupDataField*>(field)->MaxSize(), 1);
        }
    }
    TLookupListInfo* first = root.Info(dfUserLookupObsolete1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RawID(), 27);
    // The info is tied to a list that the root itself holds, which is why that list can still be
    // reached after the info is removed.
    EXPECT_EQ(first->List(), root.UserLookupObsolete1List());
    EXPECT_EQ(first->GroupID(), -1);
    EXPECT_EQ(root.Info(dfUserLookupObsolete2)->RawID(), 28);
    EXPECT_EQ(root.LookupListFromFieldID(dfUserLookupObsolete2), root.UserLookupObsolete2List());

    // Both lists get an item first. Otherwise the counts of 0 at the end would hold even if the
    // removal left the lists alone.
    root.UserLookupObsolete1List()->AddItemByName(QStringLiteral("Mara Quill"), false);
    root.UserLookupObsolete2List()->AddItemByName(QStringLiteral("Ozzo"), false);
    Meta().RemoveOldUserDefinedFieldsFromFieldList();
    for (const auto& row : rows)
        EXPECT_EQ(Field(row.id), nullptr) << row.identifier;
    // The infos go together with their fields, so a lookup by either field ID finds nothing.
    EXPECT_EQ(root.Info(dfUserLookupObsolete1), nullptr);
    EXPECT_EQ(root.Info(dfUserLookupObsolete2), nullptr);
    EXPECT_EQ(root.MetaInfo()->FieldList().Count(), fieldCount);
    EXPECT_EQ(root.MetaInfo()->LookupListInfoList().Count(), infoCount);
    // Removal also empties the lists. They stay with the root and can be asked for their count,
    // but the values in them are gone, so whatever needs those values must read them before this
    // call.
    EXPECT_EQ(root.UserLookupObsolete1List()->Count(), 0);
    EXPECT_EQ(root.UserLookupObsolete2List()->Count(), 0);
    Meta().RemoveOldUserDefinedFieldsFromFieldList(); // nothing left to remove
    // Back at the starting count and not below it, so the second removal took no regular field
    // with it.
    EXPECT_EQ(root.MetaInfo()->FieldList().Count(), fieldCount);
}

} // namespace
