// The book field registry: fields with their groups, list types and
// presentation, the book pick lists and what a language change keeps.
#include "BookFixtures.h"
#include "model/cLookupRefLists.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Fixture for the registry tests. GoogleTest builds a new object for each test, so the Localize
// call in one test cannot change the default names another test reads.
class BookMetaInfoTest : public ::testing::Test {
protected:
    TDataField* Field(int id) { return root.Field(id); }
    // Finds a pick list by the id of a field it serves, not by the list's own id. Fields that
    // share a list get the same pointer, and the tests below compare these pointers directly.
    TLookupListInfo* Info(int fieldID) { return root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(fieldID); }

    // Members are constructed in this order and destroyed in reverse, so the texts exist for the
    // whole life of the root.
    TBookTexts texts;
    TTestBookRoot root;
};

TEST_F(BookMetaInfoTest, FieldsCarryTheirGroupsListTypesAndPresentation)
{
    // The rows are filled by position. Group, width and sort are all ints, so swapping two of
    // these members would still compile and quietly compare the wrong properties.
    struct TRow {
        int id;
        QString name;
        int group;
        TListTypeSet listTypes;
        bool inherit;
        int width;
        int sort;
        bool editable;
    };
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet items{kListTypeMain};
    const TRow rows[] = {
        {dfTitle, "Title", 0, itemsAndSections, false, 150, 1, true},
        {dfSortFieldForTitle, "dfSortFieldForTitle", -1, {}, false, 150, 1, true},
        {dfRare, "Rare", 0, items, true, 50, 1, true},
        {dfTag, "Tag", 3, items, true, 150, 1, true},
        {dfStartPage, "Start Page", 0, {kListTypeSection}, false, 50, -1, true},
        {dfMyRating, "Rating", 3, {}, true, 50, -1, true},
        {dfLinks, "Links", 3, items, false, 100, 1, false},
        {dfCoverFront, "Front Cover", 4, items, false, 100, 1, false},
        {lfIssueCount, "Number of Issues", -1, {kListTypeLookup}, false, 50, 1, false},
        {lfKvxSeriesID, "QZOnline Series ID", -1, {kListTypeLookup}, true, 50, -1, false},
        {dfInCollectionBit, "In Collection (0/1)", -1, items, true, 100, 1, false},
        {dfDynCollectionStatus, "Collection Status", 3, items, false, 100, 1, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.id);
        TDataField* field = Field(row.id);
        // Ends the whole test, not just this row, because the lines below dereference the pointer.
        // The trace above adds the field id to the failure message.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DefaultName(), row.name);
        EXPECT_EQ(field->Group(), row.group);
        EXPECT_TRUE(field->ListTypes() == row.listTypes);
        EXPECT_EQ(field->Inherit(), row.inherit);
        EXPECT_EQ(field->DefaultColumnWidth(), row.width);
        EXPECT_EQ(field->DefaultSortOrder(), row.sort);
        EXPECT_EQ(field->Editable(), row.editable);
    }
    // The static_casts from here on take the field's class for granted. Where the class itself is
    // being checked, dynamic_cast is used instead, since it gives null for any other class.
    EXPECT_EQ(static_cast<TStringDataField*>(Field(dfTitle))->SortFieldID(), dfSortFieldForTitle);
    EXPECT_EQ(Field(dfMyRating)->EmptyIntValue(), 0);
    EXPECT_EQ(Field(dfPublicationYear)->EmptyIntValue(), 0);
    EXPECT_TRUE(Field(dfDynRating)->IsDynamic());
    EXPECT_TRUE(Field(dfDynCollectionStatus)->IsDynamic());
    // Any limit above 1000 counts as unlimited here, so the exact number may change. The format
    // field, in contrast, must hold exactly one value.
    EXPECT_GT(static_cast<TLookupDataField*>(Field(dfGenre))->MaxSize(), 1000) << "unlimited";
    EXPECT_EQ(static_cast<TLookupDataField*>(Field(dfFormat))->MaxSize(), 1);
    EXPECT_NE(dynamic_cast<TURLLookupDataField*>(Field(dfPublisher)), nullptr);
    EXPECT_NE(dynamic_cast<TPersonLookupDataField*>(Field(dfOwner)), nullptr);
    EXPECT_FALSE(static_cast<TMemoDataField*>(Field(dfPlot))->AddLabelConvert());
    EXPECT_TRUE(static_cast<TMemoDataField*>(Field(dfNotes))->AddLabelConvert());
    auto* status = dynamic_cast<TEnumeratedDataField*>(Field(dfCollectionStatus));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->DescriptionCount(), 7);
}

TEST_F(BookMetaInfoTest, PickListsServeTheirFieldsInTheirGroups)
{
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    std::vector<int> ids;
    // The loaner list is skipped, so the expected ids cover just the other lists. They are
    // compared in registry order: a list registered at another position fails the test even when
    // its id is unchanged.
    for (int i = 0; i < infos.Count(); ++i)
        if (infos.getItem(i)->RawID() != kLoanerListInfoID)
            ids.push_back(infos.getItem(i)->RawID());
    EXPECT_EQ(ids, (std::vector<int>{30, 1, 25, 26, 2, 3, 5, 7, 8, 12, 13, 15, 29, 31, 32, 33, 1001}));

    // Compares pointers: both fields must lead to one and the same list object, not to two lists
    // with equal contents.
    EXPECT_EQ(Info(dfPublicationYear), Info(dfPurchaseYear)) << "both years share one pick list";
    EXPECT_EQ(Info(dfPurchaseYear)->List(), root.YearList());
    EXPECT_FALSE(Info(dfPurchaseYear)->FieldsAsLabel());
    // One list serves three fields. It is reached through the editor here, and Fields() must name
    // all three in this order.
    TLookupListInfo* credits = Info(dfEditor);
    EXPECT_EQ(credits->RawID(), BookListID::Credits);
    EXPECT_EQ(credits->Fields(), (std::vector<int>{dfEditor, dfTranslator, dfCoverDesigner}));
    EXPECT_FALSE(credits->FieldsAsLabel());
    EXPECT_EQ(credits->GroupID(), 3);
    EXPECT_EQ(Info(dfCharacters)->GroupID(), 4);
    EXPECT_EQ(Info(dfStore)->GroupID(), 1);
    EXPECT_EQ(Info(dfSeries)->List(), root.SeriesList());
    EXPECT_TRUE(Info(dfDynRating)->IsDynamic());
    EXPECT_EQ(Info(dfDynCollectionStatus)->List(), root.DynCollectionStatusList());
    EXPECT_TRUE(Info(dfDynCollectionStatus)->IsDynamic());
    EXPECT_TRUE(Info(dfGenre)->FieldsAsLabel());
}

TEST_F(BookMetaInfoTest, LanguageChangeKeepsGroupNumbersAndNamesTheLateFields)
{
    TMetaInfo& registry = *root.MetaInfo();
    // Both group lists are copied before the language change, so they remain the reference
    // whatever Localize does to the registry.
    const QStringList groups = registry.FieldGroupList();
    const QStringList listGroups = registry.LookupListGroupList();
    // "User Defined" occurs twice in each list, so a name alone does not identify a group;
    // position matters, and the comparison covers it.
    EXPECT_EQ(groups, (QStringList{"Main", "User Defined", "Loan", "Personal", "Images", "Credits", "User Defined"}));
    EXPECT_EQ(listGroups, (QStringList{"Main", "Personal", "User Defined", "Credits", "Details", "User Defined"}));
    EXPECT_TRUE(Field(lfISSN)->DefaultName().isEmpty()) << "no name before the first localisation";

    // Localize must leave the groups in place while it fills in or replaces field names. For
    // example, the ISSN field goes from an empty name to "ISSN".
    registry.Localize();
    EXPECT_EQ(registry.FieldGroupList(), groups);
    EXPECT_EQ(registry.LookupListGroupList(), listGroups);
    EXPECT_EQ(Field(lfISSN)->DefaultName(), "ISSN");
    EXPECT_EQ(Field(dfCollectionStatus)->DefaultName(), "Collection Status");
    // This name differs from the one before localisation: the first test finds "Collection Status"
    // for the same field on a fresh root.
    EXPECT_EQ(Field(dfDynCollectionStatus)->DefaultName(), "In Collection");
    EXPECT_EQ(Field(dfSeries)->DefaultName(), "Series") << "product fields are named from the book texts";
    EXPECT_EQ(Field(dfCoverDesigner)->DefaultName(), "Cover Artist");
    EXPECT_EQ(Info(dfEditor)->DefaultName(), "Credits");
    EXPECT_EQ(Info(dfDynCollectionStatus)->DefaultName(), "In Collection");
}

} // namespace
