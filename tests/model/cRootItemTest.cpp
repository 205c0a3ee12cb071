// The collection root: ids, indices, finding, check marks and sub-collections.
#include "model/ModelFixtures.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "model/cRootItem.h"

#include <gtest/gtest.h>
#include <limits>
#include <functional>
#include <set>
#include <thread>

using namespace ik::test;

namespace {

// Hash and barcode come straight from what the test stored, so a test decides which items are
// alike.
class THashedItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    QString GetTesselHash() override { return StoredTesselHash(); }
    QString GetBarcode() override { return mTitle; }
};

class THashedRoot : public TTestRoot {
public:
    // An empty hash makes an item that was never synchronised. The list owns the item, and the
    // returned pointer is valid as long as the item stays there.
    THashedItem* Add(const QString& barcode, const QString& hash)
    {
        auto item = std::make_unique<THashedItem>(this, ItemList());
        item->mTitle = barcode;
        item->SetStoredTesselHash(hash);
        THashedItem* raw = item.get();
        ItemList()->AddOwned(std::move(item));
        return raw;
    }
};

} // namespace

TEST(RootItemTest, IdsAndUserDefinedIds)
{
    TTestRoot root;
    EXPECT_EQ(root.GetNextID(), 0);
    EXPECT_EQ(root.GetNextID(), 1);
    EXPECT_EQ(root.GetNextID(), 2);
    root.SetNextID(10);
    EXPECT_EQ(root.GetNextID(), 10);
    // After handing out 10 the counter is at 11. A lower value is ignored, since going back to 5
    // would give out 10 a second time.
    root.SetNextID(5);
    EXPECT_EQ(root.GetNextID(), 11);

    EXPECT_EQ(root.UserDefinedID(), 100000);
    root.SetNextUserDefinedID(100000);
    EXPECT_EQ(root.UserDefinedID(), 100000);
    root.SetNextUserDefinedID(100001);
    EXPECT_EQ(root.UserDefinedID(), 100001);
    // The same rule holds for user-defined ids: 99 leaves the counter at 100001, which is handed
    // out next and moves it to 100002.
    root.SetNextUserDefinedID(99);
    EXPECT_EQ(root.GetNextUserDefinedID(), 100001);
    EXPECT_EQ(root.UserDefinedID(), 100002);
}

TEST(RootItemTest, IdCountersStopInsteadOfWrapping)
{
    TTestRoot root;
    // The last id given out is the maximum less one. The counter then rests at the maximum, and
    // further calls throw and leave it there, where an increment would overflow.
    root.SetNextID(std::numeric_limits<int>::max() - 1);
    EXPECT_EQ(root.GetNextID(), std::numeric_limits<int>::max() - 1);
    EXPECT_THROW(root.GetNextID(), EData);
    EXPECT_EQ(root.NextIDValue(), std::numeric_limits<int>::max());
    TTestItem late(&root, &root);
    // An item asks its root for an id when Id() is first called, so the exhausted counter shows up
    // here and not when the item is built.
    EXPECT_THROW(late.Id(), EData);

    // User-defined ids end below the ids of the yes/no companion fields.
    root.SetNextUserDefinedID(999999);
    EXPECT_EQ(root.GetNextUserDefinedID(), 999999);
    EXPECT_THROW(root.GetNextUserDefinedID(), EData);
}

TEST(RootItemTest, ProductListsOutliveTheItemsThatReferToThem)
{
    // Each item holds a pick-list entry and tells it when it goes; the log
    // shows every item gone before any entry, although the product root's own
    // members go before the base root's.
    static std::vector<QString> log;
    log.clear();
    class TEntry : public TTestItem {
    public:
        using TTestItem::TTestItem;
        ~TEntry() override { log.push_back(QStringLiteral("entry")); }
    };
    class TUser : public TTestItem {
    public:
        using TTestItem::TTestItem;
        TEntry* mEntry = nullptr;
        ~TUser() override { log.push_back(mEntry ? QStringLiteral("item") : QStringLiteral("?")); }
    };
    class TProductRoot : public TTestRoot {
    public:
        // The list is handed to the base root, and the product root keeps a plain pointer. Held as
        // an owning member here it would be destroyed before the base root's item list, and items
        // would refer to freed entries as they go.
        TProductRoot() { mPublishers = AdoptProductList(std::make_unique<TTestList>(this, this)); }
        TTestList* mPublishers;
    };
    {
        TProductRoot root;
        auto entry = std::make_unique<TEntry>(root.mPublishers, root.mPublishers);
        TEntry* raw = entry.get();
        root.mPublishers->AddOwned(std::move(entry));
        for (int i = 0; i < 2; ++i) {
            auto user = std::make_unique<TUser>(&root, root.ItemList());
            user->mEntry = raw;
            root.ItemList()->AddOwned(std::move(user));
        }
    }
    // Reading the log after the block shows the whole teardown: both items first, then the entry
    // they point at.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("item"), QStringLiteral("item"), QStringLiteral("entry")}));
}

TEST(RootItemTest, AllocateIndexWithoutSettingsLeavesTheIndex)
{
    TTestRoot root;
    root.AllocateIndex();
    EXPECT_EQ(root.NextIndex(), 1);
}

TEST(RootItemTest, AutoIncrementedIndicesFollowTheSetting)
{
    CreateGlobalPrefs();
    TTestRoot root;
    TMainDataList& items = *root.ItemList();
    // Needs the global settings made above. The test gives them up again at its end, so that a
    // test expecting none is not disturbed.
    Prefs->SetAutoIncIndex(true);
    root.SetNextIndex(5);
    TTestItem* first = root.AddItem();
    items.SetItemIndex(first);
    EXPECT_EQ(first->index(), 5);
    EXPECT_EQ(root.NextIndex(), 5); // the list copies, the root counts
    root.AllocateIndex();
    EXPECT_EQ(root.NextIndex(), 6);
    TTestItem* inserted = root.AddItem();
    // Extract hands the ownership back, so the item can be inserted again at another place.
    // InsertOwned takes the pointer by reference and empties it when it has taken the item, which
    // the check for null shows.
    std::unique_ptr<TDataItem> taken = items.Extract(inserted);
    EXPECT_EQ(items.InsertOwned(taken, first), 0);
    EXPECT_EQ(taken, nullptr);
    // Inserting gives an index as well: the item takes 6, the root's next index at that moment.
    EXPECT_EQ(inserted->index(), 6);

    Prefs->SetAutoIncIndex(false);
    // With the setting off neither step has an effect: the root stays at 6 and the new item keeps
    // index 0.
    root.AllocateIndex();
    EXPECT_EQ(root.NextIndex(), 6);
    TTestItem* plain = root.AddItem();
    items.SetItemIndex(plain);
    EXPECT_EQ(plain->index(), 0);
    AbandonGlobalPrefs();
}

TEST(RootItemTest, AssignIndicesMarksOnlyChangedItems)
{
    TTestRoot root;
    // None of these indices matches its position, so numbering gives 1, 2, 3 and marks all three.
    // The repeated 7 shows that duplicates are resolved by position.
    for (int index : {5, 7, 7}) {
        TTestItem* item = root.AddItem();
        item->SetIndex(index);
        item->SetDirty(false);
    }
    root.AssignIndices();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root.ItemList()->getItem(i)->index(), i + 1);
        EXPECT_TRUE(root.ItemList()->getItem(i)->Dirty());
        root.ItemList()->getItem(i)->SetDirty(false);
    }
    EXPECT_EQ(root.NextIndex(), 4);
    // The numbers are already right, so nothing is marked. Marking anyway would make each run save
    // or synchronise unchanged items.
    root.AssignIndices();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(root.ItemList()->getItem(i)->Dirty());
}

TEST(RootItemTest, DatabaseGuidIsMadeOnceInBraces)
{
    TTestRoot root;
    const QString guid = root.DBGuid();
    // 36 characters for the digits and hyphens and two for the braces.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_TRUE(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')));
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_EQ(root.DBGuid(), guid);
}

TEST(RootItemTest, FindingByHashAndBarcode)
{
    THashedRoot root;
    THashedItem* plain = root.Add(QStringLiteral("111"), QString());
    THashedItem* hashed = root.Add(QStringLiteral("222"), QStringLiteral("H2"));
    root.Add(QStringLiteral("222"), QStringLiteral("H3"));
    // plain has an empty hash too, yet an empty search text must not find it.
    EXPECT_EQ(root.FindItemByHash(QString()), nullptr);
    EXPECT_EQ(root.FindItemByHash(QStringLiteral("H2")), hashed);
    EXPECT_EQ(root.FindItemByHash(QStringLiteral("h2")), nullptr);
    // Two items have this barcode. The single search gives the first in list order, the list
    // search further down gives both.
    EXPECT_EQ(root.FindByBarcode(QStringLiteral("222")), hashed);
    // Items never synchronised have no hash: they are not one and the same.
    THashedItem probe(&root, &root);
    EXPECT_EQ(root.FindByItem(&probe), nullptr);
    THashedItem twin(&root, &root);
    twin.SetStoredTesselHash(QStringLiteral("H2"));
    EXPECT_EQ(root.FindByItem(&twin), hashed);
    TDataRefList found(&root, &root);
    root.FindListByBarcode(QStringLiteral("222"), &found);
    EXPECT_EQ(found.Count(), 2);
    root.SyncDeleteList().append(QStringLiteral("H3"));
    // The empty entry is put in on purpose: plain has no hash, and a bare comparison would take it
    // for deleted. H3 belongs to the other item, so hashed is not in the list either.
    root.SyncDeleteList().append(QString());
    EXPECT_FALSE(root.IsInSyncDeleteList(hashed));
    EXPECT_FALSE(root.IsInSyncDeleteList(plain));
}

TEST(RootItemTest, CheckingAllAddsEachListedItemOnce)
{
    TTestRoot root;
    std::vector<TTestItem*> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(root.AddItem());
    // Checking all works on the filtered list, so the items have to be put there first.
    root.FilteredItemList().AddList(root.ItemList());
    root.CheckItem(items[10], true);
    root.CheckItem(items[500], true);
    root.SetAllItemsChecked(true);
    // Two items were checked before, so adding without a test would give 1002. The set below
    // confirms that the 1000 entries are different items.
    EXPECT_EQ(root.CheckedCount(), 1000);
    EXPECT_EQ(root.CheckedItems().getItem(0), items[10]); // the earlier marks keep their places
    std::set<TDataItem*> distinct(root.CheckedItems().begin(), root.CheckedItems().end());
    EXPECT_EQ(distinct.size(), 1000u);
    root.SetAllItemsChecked(false);
    EXPECT_EQ(root.CheckedCount(), 0);
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](TTestItem* i) { return i->Checked(); }));
}

TEST(RootItemTest, CheckMarks)
{
    TTestRoot root;
    TTestItem* a = root.AddItem();
    TTestItem* b = root.AddItem();
    root.FilteredItemList().AddList(root.ItemList());
    root.CheckItem(a, true);
    // Checking an item twice must leave one entry, or the count would be wrong and unchecking
    // could leave the other entry behind.
    root.CheckItem(a, true);
    EXPECT_EQ(root.CheckedCount(), 1);
    EXPECT_TRUE(a->Checked());
    root.SetAllItemsChecked(true);
    EXPECT_EQ(root.CheckedCount(), 2);
    EXPECT_TRUE(b->Checked());
    root.SetAllItemsChecked(false);
    EXPECT_EQ(root.CheckedCount(), 0);
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(b->Checked());
    root.CheckItem(b, true);
    root.UncheckItems();
    EXPECT_FALSE(b->Checked());
    EXPECT_EQ(root.CheckedCount(), 0);
    // A null item is ignored, so a caller without a selection need not test for it.
    root.CheckItem(nullptr, true);
}

TEST(RootItemTest, FilterAndRemoveSubCollections)
{
    THashedRoot root;
    TCollectionObject* first = root.DefaultCollection();
    TCollectionObject* second = root.CollectionList().AddNew();
    THashedItem* keep = root.Add(QStringLiteral("1"), QStringLiteral("K"));
    keep->SetCollection(first);
    THashedItem* goner = root.Add(QStringLiteral("2"), QString());
    goner->SetCollection(second);
    root.Add(QStringLiteral("3"), QStringLiteral("G2"))->SetCollection(second);

    // A loan of the removed item leaves the loan history with it.
    TDataItem* loan = root.LoanList().getItem(root.LoanList().AddOwned(std::make_unique<TTestItem>(&root, &root)));
    root.LoanList().AddOwned(std::make_unique<TTestItem>(&root, &root));
    goner->LoanList().Add(loan);

    root.FilterDatabase(second);
    EXPECT_EQ(root.ActiveCollectionId(), second->Id());
    EXPECT_EQ(root.FilteredItemList().Count(), 2);
    root.CheckItem(goner, true);
    // Two items are in this sub-collection, but the root was not made the current one, so the
    // count is 0.
    EXPECT_EQ(root.GetItemCount(second), 0); // counts the open collection's root only

    // Takes the two items out of the item list, the filtered list and the check marks, and drops
    // their loans. A reference left in one of these lists would point at a freed item.
    root.RemoveCollection(second);
    EXPECT_EQ(root.ActiveCollectionId(), -1);
    EXPECT_EQ(root.FilteredItemList().Count(), 0);
    EXPECT_EQ(root.CheckedCount(), 0);
    EXPECT_EQ(root.ItemList()->Count(), 1);
    EXPECT_EQ(root.ItemList()->getItem(0), keep);
    EXPECT_EQ(root.LoanList().Count(), 1);
    EXPECT_EQ(root.LoanList().IndexOf(loan), -1);
    // Only the synchronised item has something to delete online.
    EXPECT_EQ(root.SyncDeleteList(), QStringList{QStringLiteral("G2")});
    EXPECT_FALSE(root.IsInSyncDeleteList(keep));
    EXPECT_EQ(root.CollectionList().Count(), 1);

    // Removing the only one leaves one new, empty sub-collection.
    root.RemoveCollection(first);
    EXPECT_EQ(root.CollectionList().Count(), 1);
    EXPECT_EQ(root.ItemList()->Count(), 0);
}

TEST(RootItemTest, MergeCollectionsMovesItemsAndNeedsTwo)
{
    TTestRoot root;
    // GetItemCount at the end counts in the current root, so without this line it would not find
    // the moved item.
    SetCurrentRoot(&root);
    TCollectionObject* first = root.DefaultCollection();
    TTestItem* item = root.AddItem();
    item->SetCollection(first);
    // Merging a sub-collection with itself must do nothing: carried out, it would remove the place
    // its items have just been moved to.
    root.MergeCollections(first, first);
    EXPECT_EQ(root.CollectionList().Count(), 1);
    TCollectionObject* second = root.CollectionList().AddNew();
    root.SetActiveCollectionId(first->Id());
    // The items of the first argument move to the second, and the first is removed. It was the
    // active one, so the active id falls back to -1 and does not keep naming something that is
    // gone.
    root.MergeCollections(first, second);
    EXPECT_EQ(item->Collection(), second);
    EXPECT_EQ(root.CollectionList().Count(), 1);
    EXPECT_EQ(root.ActiveCollectionId(), -1);
    EXPECT_EQ(root.GetItemCount(second), 1);
}

TEST(RootItemTest, ClearAndFreeEmptiesTheCollection)
{
    TTestRoot root;
    root.SetFileName(QStringLiteral("/data/Comics.ikv"));
    // Id() draws from the counter, so the 0 expected after clearing shows a real reset and not an
    // untouched value. The calls below move the other counters for the same reason.
    root.AddItem()->Id();
    root.DefaultCollection();
    root.GetNextUserDefinedID();
    root.SetUSN(9);
    root.DBGuid();
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    // A field with an id from 100000 on is user-defined and must go with the collection, while the
    // built-in title field stays registered.
    fields.AddDataField(std::make_unique<TStringDataField>(&fields, 100000, QStringLiteral("dfUserField100000"),
                                                           QStringLiteral("Mine"), false, 100, 1, 1,
                                                           TListTypeSet{kListTypeMain}, -1, true));
    root.ClearAndFree();
    EXPECT_EQ(root.MetaInfo()->FieldList().getField(100000), nullptr); // user-defined fields go
    EXPECT_NE(root.MetaInfo()->FieldList().getField(kTitleFieldID), nullptr);
    EXPECT_EQ(root.ItemList()->Count(), 0);
    EXPECT_EQ(root.CollectionList().Count(), 0);
    EXPECT_EQ(root.NextIDValue(), 0);
    EXPECT_EQ(root.NextIndex(), 1);
    EXPECT_EQ(root.UserDefinedID(), 100000);
    EXPECT_EQ(root.USN(), 0);
    EXPECT_TRUE(root.FileName().isEmpty());
    EXPECT_EQ(root.GetDisplayString(), QStringLiteral("[New Collection]"));
}

TEST(RootItemTest, DisplayStringAndCollectionListNamedAfterTheFile)
{
    // The collection's name and its first sub-collection's take the same
    // file-name part, also of a path that came from Windows.
    for (const QString& path : {QStringLiteral("/data/My Comics.ikv"), QStringLiteral("C:\\Data\\My Comics.ikv")}) {
        // A new root for each path, so the name of the first cannot carry over to the second.
        TTestRoot root;
        root.SetFileName(path);
        EXPECT_EQ(root.GetDisplayString(), QStringLiteral("My Comics.ikv"));
        root.InitCollectionList();
        EXPECT_EQ(root.DefaultCollection()->DisplayName(), root.GetDisplayString());
    }
    TTestRoot root;
    EXPECT_EQ(root.GetFileTypeName(), QStringLiteral("Collections (*.col)"));
}

TEST(RootItemTest, CurrentRootIsClearedWhenThatRootGoes)
{
    {
        TTestRoot root;
        SetCurrentRoot(&root);
        EXPECT_EQ(CurrentRoot(), &root);
    }
    EXPECT_EQ(CurrentRoot(), nullptr);
    TTestRoot kept;
    SetCurrentRoot(&kept);
    {
        // A root that was not the current one goes here. Its destructor must leave the current
        // root alone.
        TTestRoot other;
    }
    EXPECT_EQ(CurrentRoot(), &kept);
    SetCurrentRoot(nullptr);
}

TEST(RootItemTest, SettingsReachTheNextIndexOfTheOpenCollectionOnly)
{
    TComicPrefs prefs;
    // Without a current root there is no index to report, and -1 says so. Setting one in that
    // state is quietly ignored.
    EXPECT_EQ(prefs.NextIndex(), -1) << "no collection open";
    prefs.SetNextIndex(50); // nothing to change
    {
        TTestRoot root;
        SetCurrentRoot(&root);
        root.SetNextIndex(17);
        EXPECT_EQ(prefs.NextIndex(), 17);
        // The same value through Qt's property system, which finds the property by its name as
        // text.
        EXPECT_EQ(prefs.property("NextIndex").toInt(), 17);
        prefs.SetNextIndex(42);
        EXPECT_EQ(root.NextIndex(), 42);
    }
    EXPECT_EQ(CurrentRoot(), nullptr) << "a freed root is no longer current";
    EXPECT_EQ(prefs.NextIndex(), -1);
}

TEST(RootItemTest, LanguageCodeComesFromTheSharedTable)
{
    TComicPrefs prefs;
    EXPECT_EQ(prefs.LanguageCode(), QStringLiteral("en"));
    TLangTable shared;
    // The table is passed by pointer and is a local of this test, so the pointer is set back to
    // null at the end, before the table goes.
    SetSharedLanguageTable(&shared);
    EXPECT_EQ(prefs.LanguageCode(), QStringLiteral("en")) << "an empty text keeps the default";
    shared.AddText(QStringLiteral("strLanguageCode"), QStringLiteral("nl"));
    EXPECT_EQ(prefs.LanguageCode(), QStringLiteral("nl"));
    SetSharedLanguageTable(nullptr);
}

// Only the graphical thread changes the open collection. Debug and sanitizer
// builds stop the program at once when another thread changes one of its
// lists, so that a test reaching such a change fails loudly; other roots and
// the graphical thread change theirs freely.
TEST(RootItemDeathTest, ChangingTheOpenCollectionOffTheGraphicalThreadStops)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled into Debug builds only";
#else
    // In this style googletest starts the program anew for each death check instead of just
    // forking, which is the sound way when threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    THashedRoot root;
    TCollectionObject* collection = root.DefaultCollection();
    root.Add(QStringLiteral("1"), QString())->SetCollection(collection);
    THashedRoot other;
    other.Add(QStringLiteral("2"), QString())->SetCollection(other.DefaultCollection());
    SetCurrentRoot(&root);
    // The thread is joined at once, so nothing runs at the same time. What differs from a direct
    // call is the thread alone, and that is what the check must notice.
    const auto onWorker = [](const std::function<void()>& change) { std::thread(change).join(); };

    // Each of these statements runs in a child process that dies, so this process's root keeps its
    // single item. The four cover the filter, the check marks, and adding to and taking from the
    // item list.
    EXPECT_DEATH(onWorker([&] { root.FilterDatabase(collection); }), "off the graphical thread");
    EXPECT_DEATH(onWorker([&] { root.CheckedItems().Add(root.ItemList()->getItem(0)); }), "off the graphical thread");
    EXPECT_DEATH(onWorker([&] { root.Add(QStringLiteral("3"), QString()); }), "off the graphical thread");
    EXPECT_DEATH(onWorker([&] { root.ItemList()->ExtractByIndex(0); }), "off the graphical thread");

    // other is not the current root, so the same change on a worker thread goes through.
    onWorker([&] { other.FilterDatabase(other.DefaultCollection()); });
    EXPECT_EQ(other.FilteredItemList().Count(), 1);
    root.FilterDatabase(collection);
    // Still one item: the one added in the third death check existed just in the child process.
    EXPECT_EQ(root.FilteredItemList().Count(), 1);
    SetCurrentRoot(nullptr);
#endif
}
