// Values of multi-value fields and the pick-list infos: records, setting
// values, equality, compares, XML loading, the infos' names and the root's
// and registry's pick lists, columns and field compares.
#include "LookupFixtures.h"
#include "model/cFieldRefs.h"
#include "model/cLookupRefLists.h"
#include "platform/xml/XmlDocument.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Each test starts from a root of its own whose genres pick list holds Drama and Horror, plus one
// item that has no genres yet. The raw pointers point at objects obtained from the root, so they
// are meaningful only while that root lives; lists made inside a test body are gone before the
// fixture is.
struct TGenreFixture : testing::Test {
    TGenreFixture()
    {
        // Asking for an unknown name creates the value. That is why the XML test below counts
        // three genres: these two and the one it adds.
        drama = root.mGenres->GetLookupItemByName(QStringLiteral("Drama"));
        horror = root.mGenres->GetLookupItemByName(QStringLiteral("Horror"));
        item = root.AddLookupItem(QStringLiteral("item"));
    }
    TLookupItemRefList& Genres() { return *item->mGenres; }
    // A second list for the same item and field, so a test can load, merge or compare without
    // changing the item's own genres.
    std::unique_ptr<TLookupItemRefList> NewList()
    {
        return std::make_unique<TLookupItemRefList>(item, item, kGenresFieldID);
    }

    TLookupTestRoot root;
    TLookupItem* drama = nullptr;
    TLookupItem* horror = nullptr;
    TLookupTestItem* item = nullptr;
};

} // namespace

TEST_F(TGenreFixture, RecordHoldsTheIdsAndDropsValuesThatAreGone)
{
    Genres().Add(drama);
    Genres().Add(horror);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { Genres().SaveToStream(writer); });
    // The load is fed from this hand-built record and not from the bytes just saved, so the
    // reading half does not depend on what SaveToStream produced.
    const TRecordBytes expected =
        TRecordBytes(340).ListBegin().Int(drama->Id()).Int(horror->Id()).ListEnd();
    // Reading token by token pins the layout: a list start, one integer ID per value in list
    // order, then the list end.
    TRecordReader shape(bytes, 340, 2341);
    shape.reader->ReadListBegin();
    EXPECT_EQ(shape.reader->ReadInteger(), drama->Id());
    EXPECT_EQ(shape.reader->ReadInteger(), horror->Id());
    shape.reader->ReadListEnd();

    root.mGenres->Extract(horror); // the value is gone before the read
    std::unique_ptr<TLookupItemRefList> back = NewList();
    TRecordReader in(expected);
    back->LoadFromStream(*in.reader, 340, 2341);
    // Horror's ID is still in the record but no longer matches a pick-list value. It is dropped
    // without leaving a null entry, so two stored IDs give one reference.
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->getItem(0), drama);
}

TEST_F(TGenreFixture, SettingValues)
{
    TLookupItemRefList& list = Genres();
    // Adding null stores nothing and reports -1 instead of an index.
    EXPECT_EQ(list.Add(nullptr), -1);
    // Asking about null means asking whether the item has no value: true for the empty list here,
    // false once Drama is in it.
    EXPECT_TRUE(list.LookupItemUsed(nullptr));
    list.setValueAsLookupItem(drama, nullptr, caAdd);
    list.setValueAsLookupItem(drama, nullptr, caAdd); // no duplicate check
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.LookupItemUsed(nullptr));
    // With a null new value the old one is taken out even under caAdd, and only one occurrence
    // goes: two Dramas become one.
    list.setValueAsLookupItem(nullptr, drama, caAdd);
    EXPECT_EQ(list.Count(), 1);
    // The only entry is Drama, so replacing it leaves Horror at index 0 and the count at one.
    list.setValueAsLookupItem(horror, drama, caReplace);
    EXPECT_EQ(list.getItem(0), horror);
    list.Add(drama);
    list.setValueAsLookupItem(nullptr, drama, caReplace); // nil new: only the old value goes
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.getItem(0), horror);
    list.setValueAsLookupItem(nullptr, nullptr, caReplace); // nothing named: the whole list goes
    EXPECT_EQ(list.Count(), 0);
    list.Add(drama);
    // caClear empties the list and does not add the new value passed along with it, so Horror is
    // not in the list afterwards.
    list.setValueAsLookupItem(horror, nullptr, caClear);
    EXPECT_EQ(list.Count(), 0);

    int none = 0;
    // The counter passed in collects items without a value. An empty list raises it from 0 to 1; a
    // list holding Drama leaves it alone and counts on Drama itself.
    list.IncRefCount(none);
    EXPECT_EQ(none, 1);
    list.Add(drama);
    list.IncRefCount(none);
    EXPECT_EQ(none, 1);
    // Drama was added and removed several times above, yet its count is exactly 1, so the count
    // comes from the IncRefCount pass and not from editing the list.
    EXPECT_EQ(drama->RefCount(), 1);
    EXPECT_FALSE(list.IsFull()); // genres hold any number of values
}

TEST_F(TGenreFixture, EqualityDisplayAndCompare)
{
    // A separate pick list gives values that are different objects with lower-case names, so
    // equality has to come from the text. It is declared before the reference lists and therefore
    // outlives them.
    TSortLookupList other(&root, &root);
    TLookupItem* lowerHorror = other.AddItemByName(QStringLiteral("horror"), false);
    TLookupItem* lowerDrama = other.AddItemByName(QStringLiteral("drama"), false);
    std::unique_ptr<TLookupItemRefList> a = NewList();
    std::unique_ptr<TLookupItemRefList> b = NewList();
    EXPECT_EQ(a->DisplayAll(), QString());
    a->Add(drama);
    a->Add(horror);
    // Filled in the opposite order to the first list, which is what separates IsEqual from
    // IsEqualOrdered below.
    b->Add(lowerHorror);
    b->Add(lowerDrama);
    EXPECT_EQ(a->DisplayAll(), QStringLiteral("Drama; Horror"));
    // DisplayFull writes two texts for each value where DisplayAll writes one; for these plain
    // genres both texts are the same.
    EXPECT_EQ(a->DisplayFull(), QStringLiteral("Drama; Drama; Horror; Horror"));
    EXPECT_TRUE(a->IsEqual(b.get(), 0));
    EXPECT_FALSE(a->IsEqualOrdered(b.get()));
    // The search ignores surrounding blanks and case.
    EXPECT_EQ(a->FindLookupItemByName(QStringLiteral(" HORROR")), horror);

    std::unique_ptr<TLookupItemRefList> prefix = NewList();
    prefix->Add(drama);
    // Drama ties with Drama, then the shorter list runs out and sorts first.
    EXPECT_LT(TLookupItemRefList::CompareLists(prefix.get(), a.get()), 0);
    EXPECT_GT(TLookupItemRefList::CompareLists(a.get(), prefix.get()), 0);
    EXPECT_EQ(TLookupItemRefList::CompareLists(a.get(), a.get()), 0);
    // Two missing lists are equal (a strict weak order); one missing list first.
    EXPECT_EQ(TLookupItemRefList::CompareLists(nullptr, nullptr), 0);
    EXPECT_LT(TLookupItemRefList::CompareLists(nullptr, a.get()), 0);
    EXPECT_GT(TLookupItemRefList::CompareLists(a.get(), nullptr), 0);

    TPersonLookupItemRefList persons(item, item, kGenresFieldID);
    TPersonLookupItemRefList samePersons(item, item, kGenresFieldID);
    TPersonLookupItem mara(nullptr, nullptr);
    mara.SetDisplayName(QStringLiteral("Mara Quill"));
    mara.SetSortName(QStringLiteral("Quill, Mara"));
    persons.Add(&mara);
    samePersons.Add(&mara);
    EXPECT_TRUE(persons.IsEqual(&samePersons, 0));
    // The search string joins sort name and display name with no separator between them.
    EXPECT_EQ(persons.GenerateSearchString(), QStringLiteral("Quill, MaraMara Quill"));
}

TEST_F(TGenreFixture, FieldCompareOrdersItemsByTheirValues)
{
    TLookupTestItem* other = root.AddLookupItem(QStringLiteral("other"));
    TLookupTestItem* none = root.AddLookupItem(QStringLiteral("none"));
    // Horror against Drama, and Zeta against Alpha below, make the first item the greater one in
    // both fields; the third item has neither value.
    item->mGenres->Add(horror);
    other->mGenres->Add(drama);
    item->mPublisher = root.mPublishers->GetLookupItemByName(QStringLiteral("Zeta"));
    other->mPublisher = root.mPublishers->GetLookupItemByName(QStringLiteral("Alpha"));

    TDataField* genres = root.Field(kGenresFieldID);
    TDataField* publisher = root.Field(kPublisherFieldID);
    EXPECT_GT(genres->Compare(item, other), 0);
    EXPECT_LT(genres->Compare(none, other), 0);
    EXPECT_EQ(genres->Compare(none, none), 0);
    EXPECT_GT(publisher->Compare(item, other), 0);
    EXPECT_EQ(publisher->Compare(none, none), 0);
    EXPECT_LT(publisher->Compare(none, item), 0);

    // The items were added as item, other, none, and the expected order is the exact reverse, so a
    // sort that did nothing would fail. The missing publisher comes before Alpha.
    root.ItemList()->SortOnField(publisher, 1);
    EXPECT_EQ(root.ItemList()->getItem(0), none);
    EXPECT_EQ(root.ItemList()->getItem(1), other);
}

TEST_F(TGenreFixture, LoadingFromItemXml)
{
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("genres"));
    // The three cases are a padded name that must match the existing Drama, a name whose text
    // still contains an entity, and an element with no displayname child, which must add nothing.
    for (const char* name : {" Drama ", "Fantasy &amp; more", ""}) {
        TXmlElement genre = top.AppendChild(QStringLiteral("genre"));
        if (*name)
            genre.AppendChild(QStringLiteral("displayname")).AppendText(QString::fromLatin1(name));
    }
    TOpenCollection open(root);
    Genres().Add(horror);
    Genres().LoadLookupItemRefListFromXMLNode(top, QStringLiteral("genre"), false);
    EXPECT_EQ(Genres().Count(), 1); // not overwriting a list with values
    // Overwriting discards Horror first. The padded name resolves to the existing Drama object,
    // and the entity is decoded to a plain ampersand before the new value is created.
    Genres().LoadLookupItemRefListFromXMLNode(top, QStringLiteral("genre"), true);
    ASSERT_EQ(Genres().Count(), 2);
    EXPECT_EQ(Genres().getItem(0), drama);
    EXPECT_EQ(Genres().getItem(1)->DisplayName(), QStringLiteral("Fantasy & more"));
    EXPECT_EQ(root.mGenres->Count(), 3); // the new value was added to the pick list

    std::unique_ptr<TLookupItemRefList> merged = NewList();
    merged->Add(horror);
    // Merging does not decode the entity, so its name differs from the value loaded above and
    // joins as a value of its own.
    merged->MergeFromXMLNode(top, QStringLiteral("genre"));
    EXPECT_EQ(merged->Count(), 3); // horror stays, drama and the undecoded name join
    EXPECT_EQ(merged->getItem(2)->DisplayName(), QStringLiteral("Fantasy &amp; more"));

    std::unique_ptr<TLookupItemRefList> online = NewList();
    online->LoadTesselLookupItemRefListFromXML(top, QStringLiteral("genre"));
    // The element without a name is skipped here too: three elements give two values.
    EXPECT_EQ(online->Count(), 2);
}

TEST(LookupListInfoTest, InfosServeFieldsAndNameTheirLists)
{
    TLookupTestRoot root;
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    // The registry's loaner list info.
    TLookupListInfo* loaners = infos.getListInfoFromFieldID(203);
    ASSERT_NE(loaners, nullptr);
    EXPECT_EQ(loaners->RawID(), 1000);
    EXPECT_EQ(loaners->List(), root.LoanerList());
    EXPECT_EQ(loaners->Fields(), std::vector<int>{203});
    EXPECT_EQ(loaners->GroupID(), 1);
    EXPECT_EQ(root.MetaInfo()->getListInfoIDFromFieldID(203), 1000);
    // An ID resolves through the info that serves it to that info's list; an ID that no info
    // serves, such as 999, gives null.
    EXPECT_EQ(root.LookupListFromFieldID(203), root.LoanerList());
    EXPECT_EQ(root.LookupListFromFieldID(217), root.DynLetterList());
    EXPECT_EQ(root.LookupListFromField(root.Field(kGenresFieldID)), root.mGenres);
    EXPECT_EQ(root.LookupListFromFieldID(999), nullptr);

    // A field served by two infos is answered by the first.
    EXPECT_TRUE(infos.AddField(kGenresFieldID, 77));
    EXPECT_TRUE(infos.AddField(kPublisherFieldID, 77));
    EXPECT_EQ(infos.getListInfoFromFieldID(77)->RawID(), kPublisherListID);
    EXPECT_FALSE(infos.AddField(12345, 78));
    TLookupListInfo* genres = infos.getListInfoFromList(root.mGenres);
    // Only the genres info gives up field 77; the publishers' info is not touched by this call.
    genres->RemoveField(77);
    EXPECT_EQ(genres->Fields(), std::vector<int>{kGenresFieldID});
    EXPECT_EQ(infos.getListInfoFromField(nullptr), nullptr);
    EXPECT_EQ(infos.getListInfoFromList(nullptr), nullptr);

    // Names: the main field's label, or the default name.
    root.Field(kGenresFieldID)->SetName(QStringLiteral("Imprint &label"));
    // Label_ keeps the ampersand of the field's label while name() strips it.
    EXPECT_EQ(genres->Label_(), QStringLiteral("Imprint &label"));
    EXPECT_EQ(genres->name(), QStringLiteral("Imprint label"));
    // With field labels switched off the default name returns, although the field itself keeps its
    // new name.
    genres->SetFieldsAsLabel(false);
    EXPECT_EQ(genres->Label_(), QStringLiteral("Genres"));
    EXPECT_FALSE(genres->HasDynamicField());
    // Field 217 is the dynamic first-letter field, and serving it beside the genres field is
    // enough to make the info dynamic.
    genres->AddField(217);
    EXPECT_TRUE(genres->HasDynamicField());
}

TEST(LookupListInfoTest, RootResetsClearsAndFreesItsLists)
{
    TLookupTestRoot root;
    root.mGenres->GetLookupItemByName(QStringLiteral("Drama"));
    root.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"));
    // Resetting and clearing remove the values but keep the list objects, so the pointers to them
    // can still be used until FreeLookupLists.
    root.ResetLookupLists();
    EXPECT_EQ(root.mGenres->Count(), 0);
    root.mPublishers->GetLookupItemByName(QStringLiteral("Press"));
    root.ClearLookupLists();
    EXPECT_EQ(root.mPublishers->Count(), 0);

    root.FreeLookupLists();
    EXPECT_EQ(root.LoanerList(), nullptr);
    EXPECT_EQ(root.LookupListFromFieldID(kGenresFieldID), nullptr);
    // The info outlives its list. Its pointer has to become null along with the root's, or a
    // lookup by field would return a freed list.
    EXPECT_EQ(root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(203)->List(), nullptr);
}

TEST(LookupFieldColumnsTest, PickListColumnsByFieldKind)
{
    TLookupTestRoot root;
    // Flattens a column list to pairs of field ID and width, so order and widths are checked in
    // one comparison.
    const auto ids = [](TColumnFieldRefList& list) {
        std::vector<std::pair<int, int>> result;
        for (int i = 0; i < list.Count(); ++i)
            result.emplace_back(list.getItem(i)->Field()->RawID(), list.getItem(i)->ColumnWidth());
        return result;
    };
    auto* loaner = static_cast<TLookupDataField*>(root.Field(203));
    EXPECT_EQ(ids(loaner->getFieldList()), (std::vector<std::pair<int, int>>{
                                               {1005, 100}, {1001, 100}, {1012, 100}, {1013, 100}, {1006, 150},
                                               {1000, 70}, {1, 70}}));
    auto* genres = static_cast<TLookupDataField*>(root.Field(kGenresFieldID));
    EXPECT_EQ(ids(genres->getFieldList()),
              (std::vector<std::pair<int, int>>{{1005, 100}, {1001, 100}, {1000, 70}, {1, 70}}));
    EXPECT_EQ(&genres->getFieldList(), &genres->getFieldList()); // kept once filled

    TOpenCollection open(root);
    TColumnFieldRefList selection(&root, &root, kListTypeLookup);
    // Both calls append to the same list without clearing it or removing duplicates: two columns
    // from genres, then three from the loaner, so 1001 and 1000 appear twice. Genres gives its one
    // name column 460, while the loaner has two name columns of 240.
    genres->getPickItemSelectionFieldList(selection);
    loaner->getPickItemSelectionFieldList(selection);
    EXPECT_EQ(ids(selection), (std::vector<std::pair<int, int>>{
                                  {1001, 460}, {1000, 65}, {1005, 240}, {1001, 240}, {1000, 65}}));
}
