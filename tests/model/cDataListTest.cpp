// Item lists: ownership, find by id, sorts, duplicate-id repair, the list
// record and the list of sub-collections.
#include "model/ModelFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "services/XmlUtils.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using namespace ik::test;

namespace {

// Reads as a collection file of the current comic versions.
void AsCurrentComicFile(TCryptReader& reader)
{
    // The tests pass the same 340 and 2341 again as arguments to LoadFromStream, so a change here
    // has to be made there too.
    reader.DbVersionBase = 340;
    reader.DbVersionApp = 2341;
    reader.AppName = QStringLiteral("Comic");
}

// Counts destructions to show who frees what.
class TCountedItem : public TTestItem {
public:
    TCountedItem(TDataObject* owner, int* counter) : TTestItem(owner, owner), mCounter(counter) {}
    ~TCountedItem() override { ++*mCounter; }

private:
    // Borrowed pointer: the destructor still writes through it, so the int must outlive the item.
    // That is why the test declares its counter before the root and the lists.
    int* mCounter;
};

// Reads RawID and not Id(), because Id() gives a number to an item that has none yet and would
// change the list being checked.
std::vector<int> Ids(const TDataListBase& list)
{
    std::vector<int> ids;
    for (TDataItem* item : list)
        ids.push_back(item->RawID());
    return ids;
}

// The cast is unchecked, so the list may hold only TTestItem objects or classes derived from it.
std::vector<QString> Titles(const TDataListBase& list)
{
    std::vector<QString> titles;
    for (TDataItem* item : list)
        titles.push_back(static_cast<TTestItem*>(item)->mTitle);
    return titles;
}

} // namespace

TEST(DataListTest, OwningListFreesItsItemsReferenceListNever)
{
    int freed = 0;
    TTestRoot root;
    {
        TDataRefList refs(&root, &root);
        {
            TDataList owning(&root, &root);
            // The raw pointer is kept because the same item is later put in the reference list and
            // extracted. It is valid until taken is reset.
            auto* a = new TCountedItem(&root, &freed); // handed to the list at once
            owning.AddOwned(std::unique_ptr<TDataItem>(a));
            owning.AddOwned(std::make_unique<TCountedItem>(&root, &freed));
            refs.Add(a);
            refs.Clear();
            EXPECT_EQ(freed, 0);
            // Extract takes the item out without destroying it: the count falls from 2 to 1 at
            // once, while the counter moves only when taken lets go.
            std::unique_ptr<TDataItem> taken = owning.Extract(a);
            EXPECT_EQ(owning.Count(), 1);
            taken.reset();
            EXPECT_EQ(freed, 1);
        }
        // The end of the scope destroyed the owning list and with it the one item it still held. A
        // second free of the extracted item would make this 3.
        EXPECT_EQ(freed, 2);
    }
}

TEST(DataListTest, BasicOperations)
{
    TTestRoot root;
    TDataRefList list(&root, &root);
    // Only a reference list can hold these locals, since an owning list would delete objects that
    // live on the stack.
    TTestItem a(&root, &root), b(&root, &root), c(&root, &root), outside(&root, &root);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&c), 1);
    // Insert places the item in front of its second argument and returns the new index: a, c
    // becomes a, b, c, so b gets 1 and c moves on to 2.
    EXPECT_EQ(list.Insert(&b, &c), 1);
    // With a destination that is not in the list nothing is inserted, which the count of 3 on the
    // next line confirms.
    EXPECT_EQ(list.Insert(&b, &outside), -1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(&c), 2);
    EXPECT_EQ(list.Remove(&outside), -1);
    EXPECT_EQ(list.Remove(&a), 0);
    // After a has gone the list is b, c with the indexes 0 and 1, so 2 is the first index past the
    // end.
    EXPECT_THROW(list.getItem(2), EListError);
    EXPECT_THROW(list.RemoveByIndex(-1), EListError);
    EXPECT_THROW(list.Exchange(0, 5), EListError);
    TDataRefList other(&root, &root);
    other.Add(&b);
    other.Add(&a);
    // The list holds b, c and the other one b, a. Only a is new, so the count becomes 3 and not 4.
    list.AddListUnqiue(&other);
    EXPECT_EQ(list.Count(), 3);
    a.SetMarked(true);
    EXPECT_EQ(list.MarkedCount(), 1);
}

TEST(DataListTest, FindByIdBinarySearchCoversEndsAndMisses)
{
    TTestRoot root;
    TTestMainList& items = *static_cast<TTestMainList*>(root.ItemList());
    // Ids 0, 3, 6, ... in shuffled order.
    const int n = 101;
    // 37 and 101 have no common factor, so i * 37 % 101 takes each value from 0 to 100 once. For i
    // = 3 it is 111 % 101 = 10, which gives id 30. The step of 3 leaves gaps for the misses below.
    for (int i = 0; i < n; ++i)
        root.AddItem()->SetRawID(((i * 37) % n) * 3);
    items.SortOnField(root.Field(kFieldID), 1);
    // This stops the test when it fails, because without the recorded id order the lookups below
    // would use the linear search and show nothing about the binary one.
    ASSERT_EQ(items.SortField(), root.Field(kFieldID));
    for (int i = 0; i < n; ++i) {
        TDataItem* found = items.FindByID(i * 3);
        ASSERT_NE(found, nullptr) << i * 3;
        EXPECT_EQ(found->RawID(), i * 3);
    }
    // The misses cover each kind of place: 1 lies between the ids 0 and 3, -5 lies before the
    // first, and 303 lies after the last id, 300. The -1 further down is the raw id of an item
    // that has none yet.
    EXPECT_EQ(items.FindByID(1), nullptr);
    EXPECT_EQ(items.FindByID(-5), nullptr);
    EXPECT_EQ(items.FindByID(3 * n), nullptr);
    EXPECT_EQ(items.FindByID(-1), nullptr);

    // After another ordering the list searches linearly and still finds all.
    TSortKeys keys{{root.Field(kTitleFieldID), 1}};
    items.Sort(&keys);
    // A sort by keys leaves no single recorded field, even with one key. FindByID depends on this,
    // as a binary search over another order could miss items that are there.
    EXPECT_EQ(items.SortField(), nullptr);
    EXPECT_EQ(items.FindByID(0)->RawID(), 0);
    EXPECT_EQ(items.FindByID(3 * (n - 1))->RawID(), 3 * (n - 1));
    EXPECT_EQ(items.FindByID(7), nullptr);
}

// The recorded field tells FindByID whether it may search by halves, so an operation that moves
// items already in the list has to drop it.
TEST(DataListTest, ReorderingVoidsTheRecordedSortButAddKeepsIt)
{
    TTestRoot root;
    for (int i = 0; i < 3; ++i)
        root.AddItem();
    TMainDataList& items = *root.ItemList();
    items.SortOnField(root.Field(kFieldID), 1);
    root.AddItem();
    EXPECT_NE(items.SortField(), nullptr);
    items.Exchange(0, 1);
    EXPECT_EQ(items.SortField(), nullptr);
    // Sorted by id again so that a field is recorded before SortCustom runs. Otherwise the last
    // check would already pass because of the Exchange.
    items.SortOnField(root.Field(kFieldID), 1);
    // The callback happens to produce id order, yet the record still goes: the list cannot tell
    // which order a callback stands for.
    items.SortCustom([](TDataItem* a, TDataItem* b) { return a->RawID() - b->RawID(); });
    EXPECT_EQ(items.SortField(), nullptr);
}

TEST(DataListTest, EqualValuesFallBackToTheIdInTheSortDirection)
{
    TTestRoot root;
    // Calling Id() right after each add numbers the items 0 to 4 in the order of insertion, and
    // the tie-breaks below rest on those numbers.
    for (const char* title : {"b", "a", "B", "a", "c"})
        root.AddItem(QString::fromLatin1(title))->Id();
    TMainDataList& items = *root.ItemList();
    // ids: b=0 a=1 B=2 a=3 c=4; titles compare without case.
    items.SortOnField(root.Field(kTitleFieldID), 1);
    EXPECT_EQ(Ids(items), (std::vector<int>{1, 3, 0, 2, 4}));
    items.SortOnField(root.Field(kTitleFieldID), -1);
    // The direction applies to the tie-break as well, so this is the exact reverse of the
    // ascending result: c4, B2, b0, a3, a1.
    EXPECT_EQ(Ids(items), (std::vector<int>{4, 2, 0, 3, 1}));
    EXPECT_EQ(items.SortOrder(), -1);

    // A multi-field sort breaks ties by ascending id whatever the orders.
    TSortKeys keys{{root.Field(kTitleFieldID), -1}};
    items.Sort(&keys);
    // Only the titles run backwards here. Within b/B and within the two a entries the smaller id
    // still comes first: c4, b0, B2, a1, a3.
    EXPECT_EQ(Ids(items), (std::vector<int>{4, 0, 2, 1, 3}));
}

TEST(DataListTest, NoneEntryComesFirstInBothDirections)
{
    TTestRoot root;
    // Pick-list entries: list type 1, one of them the none entry (id -2).
    class TEntry : public TTestItem {
    public:
        using TTestItem::TTestItem;
        TListType GetListType() override { return kListTypeLookup; }
    };
    TDataList entries(&root, &root);
    for (const char* name : {"Marvel", "DC", "Image"}) {
        auto entry = std::make_unique<TEntry>(&root, &root);
        entry->mTitle = QString::fromLatin1(name);
        entries.AddOwned(std::move(entry));
    }
    auto none = std::make_unique<TEntry>(&root, &root);
    none->SetRawID(kLookupNoneID);
    // By its title this entry would sort last in ascending order, so only its id can bring it to
    // the front.
    none->mTitle = QStringLiteral("zzz");
    entries.AddOwned(std::move(none));
    // A second none entry makes the sort compare two of them with each other, which the last check
    // also does directly.
    auto secondNone = std::make_unique<TEntry>(&root, &root);
    secondNone->SetRawID(kLookupNoneID);
    entries.AddOwned(std::move(secondNone));

    TDataField* title = root.Field(kTitleFieldID);
    entries.SortOnField(title, 1);
    EXPECT_EQ(entries.getItem(0)->RawID(), kLookupNoneID);
    EXPECT_EQ(entries.getItem(1)->RawID(), kLookupNoneID);
    EXPECT_EQ(static_cast<TTestItem*>(entries.getItem(2))->mTitle, QStringLiteral("DC"));
    entries.SortOnField(title, -1);
    EXPECT_EQ(entries.getItem(0)->RawID(), kLookupNoneID);
    EXPECT_EQ(entries.getItem(1)->RawID(), kLookupNoneID);
    EXPECT_EQ(static_cast<TTestItem*>(entries.getItem(2))->mTitle, QStringLiteral("Marvel"));
    // Two none entries are equal to each other.
    EXPECT_EQ(title->Compare(entries.getItem(0), entries.getItem(1)), 0);
}

TEST(DataListTest, DateSortsTreatTheSameMillisecondAsEqual)
{
    TTestRoot root;
    // Dates are doubles counted in days, so one millisecond is a day divided by 86,400,000.
    const double ms = 1.0 / 86400000.0;
    // Three dates 0.6 ms apart: "less than a millisecond apart" alone would
    // make a ~ b and b ~ c but a < c.
    for (double offset : {1.2 * ms, 0.0, 0.6 * ms})
        root.AddItem()->mDate = 45000.0 + offset;
    TDataField* date = root.Field(kDateFieldID);
    TMainDataList& items = *root.ItemList();
    items.SortOnField(date, 1);
    // Checks neighbours with "not greater" instead of one fixed order, because two of the dates
    // may fall in the same millisecond and then either may come first.
    for (int i = 0; i + 1 < items.Count(); ++i)
        EXPECT_LE(date->Compare(items.getItem(i), items.getItem(i + 1)), 0);
    // 0.4 ms still rounds to the millisecond of the first date, so the two are equal. 2 ms later
    // is a different one, and the earlier date gives -1.
    EXPECT_EQ(CompareDateTimes(45000.0, 45000.0 + 0.4 * ms), 0);
    EXPECT_EQ(CompareDateTimes(45000.0, 45000.0 + 2 * ms), -1);
}

TEST(DataListTest, FixDuplicateIDsResetsRepeatsAndTheyGetNewIds)
{
    TTestRoot root;
    for (int id : {7, 9, 4, 7, 7})
        root.AddItem()->SetRawID(id);
    // The next id is put past the largest stored one, 9, so that the ids handed out below are new.
    root.SetNextID(10);
    TMainDataList& items = *root.ItemList();
    // Sorted by id the list is 4, 7, 7, 7, 9. The first 7 keeps its id and the later two are set
    // to -1 where they stand, so the list is no longer in id order and the sort record has to go.
    items.FixDuplicateIDs();
    EXPECT_EQ(Ids(items), (std::vector<int>{4, 7, -1, -1, 9}));
    EXPECT_EQ(items.SortField(), nullptr);
    // Id() on an item whose raw id is -1 draws the next number from the root, so the two reset
    // items become 10 and 11 in the order they are asked.
    EXPECT_EQ(items.getItem(2)->Id(), 10);
    EXPECT_EQ(items.getItem(3)->Id(), 11);

    // Without repeats the id order stays recorded.
    items.FixDuplicateIDs();
    EXPECT_NE(items.SortField(), nullptr);
    EXPECT_EQ(Ids(items), (std::vector<int>{4, 7, 9, 10, 11}));
}

TEST(DataListTest, ListRecordRoundTripAndEmptyList)
{
    TTestRoot root;
    TTestList list(&root, &root);
    // The three titles are plain ASCII, empty, and text with one character beyond Latin-1, so a
    // loss in the string encoding would show.
    for (const QString& title : {QStringLiteral("Saga"), QString(), QStringLiteral("\u00C9t\u00E9 \u2603")}) {
        auto* item = static_cast<TTestItem*>(list.AddNew());
        item->mTitle = title;
        // Gives the item its number before saving, so that the record holds real ids to compare
        // with after loading.
        item->Id();
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TCryptWriter writer(buffer);
        list.SaveToStream(writer);
        TTestList empty(&root, &root);
        empty.SaveToStream(writer);
        // The writer keeps bytes back, so they have to be pushed out before the same buffer is
        // read.
        writer.FlushBuffer();
    }
    buffer.seek(0);
    TCryptReader reader(buffer);
    AsCurrentComicFile(reader);
    TTestList loaded(&root, &root);
    loaded.LoadFromStream(reader, 340, 2341);
    EXPECT_EQ(Ids(loaded), Ids(list));
    EXPECT_EQ(Titles(loaded), Titles(list));
    // Loading leaves no spare room in the list.
    EXPECT_EQ(loaded.Capacity(), loaded.Count());

    // Both lists lie one after the other in the same stream, so the second load works only if the
    // first stopped exactly behind its own end marker.
    const qint64 before = reader.Position();
    TTestList none(&root, &root);
    none.LoadFromStream(reader, 340, 2341);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(reader.Position() - before, 2); // two markers
}

TEST(DataListTest, MissingListMarkersAreReadErrorsAndKeepWhatWasRead)
{
    TTestRoot root;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // Writes by hand the record of a list with one item, its id and then its title, in the
        // order in which LoadFromStream reads them.
        TCryptWriter writer(buffer);
        writer.WriteListBegin();
        writer.WriteInteger(std::int32_t(5));
        writer.WriteStringCrypted(QStringLiteral("one"));
        writer.FlushBuffer(); // no end marker: the file ends here
    }
    buffer.seek(0);
    TCryptReader reader(buffer);
    AsCurrentComicFile(reader);
    TTestList list(&root, &root);
    EXPECT_THROW(list.LoadFromStream(reader, 340, 2341), EReadError);
    // The error comes after the item was read, and the list keeps that item. A caller that catches
    // EReadError must expect a partly filled list.
    EXPECT_EQ(list.Count(), 1);

    QBuffer wrong;
    wrong.open(QIODevice::ReadWrite);
    wrong.write(QByteArray("\x02\x05", 2));
    wrong.seek(0);
    TCryptReader wrongReader(wrong);
    TTestList other(&root, &root);
    EXPECT_THROW(other.LoadFromStream(wrongReader, 340, 2341), EReadError);
}

TEST(DataListTest, ListWritersOfTheItemXml)
{
    class TXmlItem : public TTestItem {
    public:
        using TTestItem::TTestItem;
        // Writes only what goes inside the item. The surrounding item tags come from the list, so
        // counting them counts the items written.
        void AddToXMLFile(QIODevice& stream, TXMLType, bool) override
        {
            WriteXMLElement(QStringLiteral("title"), mTitle, stream);
        }
        void AddToXMLNode(TXmlElement& element, int) override { element.SetAttribute(QStringLiteral("t"), mTitle); }
    };
    TTestRoot root;
    TDataList list(&root, &root);
    for (const char* t : {"a", "b", "c"}) {
        auto item = std::make_unique<TXmlItem>(&root, &root);
        item->mTitle = QString::fromLatin1(t);
        list.AddOwned(std::move(item));
    }
    // Runs the static list writer into a fresh buffer and returns the text. A maximum of -1 means
    // no limit, and a null source still writes the empty outer element.
    auto written = [&](const TDataListBase* source, int maximum) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        TDataRefList::AddElementToXMLFile(QStringLiteral("items"), QStringLiteral("item"), source, out, xmlMCE,
                                          maximum, false);
        return StreamText(out);
    };
    EXPECT_EQ(written(&list, 2).count(QStringLiteral("<item>")), 2);
    EXPECT_EQ(written(&list, -1).count(QStringLiteral("<item>")), 3);
    EXPECT_EQ(written(nullptr, -1), QStringLiteral("<items>\r\n</items>\r\n"));

    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("list"));
    list.AddRefListToXMLNode(top, QStringLiteral("entry"), 0);
    // Stops the test on a wrong size, because the next line reads the second child by index.
    ASSERT_EQ(top.ChildElements(QStringLiteral("entry")).size(), 3u);
    EXPECT_EQ(top.ChildElements().at(1).Attribute(QStringLiteral("t")), QStringLiteral("b"));
    // A list has no node form of its own: both plain node methods throw EData. Writing goes
    // through AddRefListToXMLNode and reading through LoadDataListFromXMLNode, which need the name
    // of the item element.
    EXPECT_THROW(list.AddToXMLNode(top, 0), EData);
    EXPECT_THROW(list.LoadFromXMLNode(top, true), EData);
}

TEST(DataListTest, LoadDataListFromXmlRespectsOverwrite)
{
    class TXmlList : public TTestList {
    public:
        using TTestList::TTestList;
        // LoadDataListFromXMLNode makes its items through AddNew, so this override decides which
        // class reads each element.
        TDataItem* AddNew() override
        {
            class TReadItem : public TTestItem {
            public:
                using TTestItem::TTestItem;
                void LoadFromXMLNode(const TXmlElement& element, bool) override { mTitle = element.Text(); }
            };
            auto item = std::make_unique<TReadItem>(mOwner, this);
            // Taken before the move, since the unique_ptr is empty once the list owns the item.
            TDataItem* raw = item.get();
            AddOwned(std::move(item));
            return raw;
        }
    };
    TXmlDocument doc;
    // One item lies inside g and the other directly under the root element, so the search has to
    // go down the tree and keep document order: a, then b.
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral("<r><g><item>a</item></g><item>b</item></r>")));
    TTestRoot root;
    TXmlList list(&root, &root);
    list.LoadDataListFromXMLNode(doc.DocumentElement(), QStringLiteral("item"), false);
    EXPECT_EQ(Titles(list), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    list.LoadDataListFromXMLNode(doc.DocumentElement(), QStringLiteral("item"), false);
    // A list that already has items is left alone without overwrite. Loading again would have made
    // it 4.
    EXPECT_EQ(list.Count(), 2);
    list.LoadDataListFromXMLNode(doc.DocumentElement(), QStringLiteral("item"), true);
    // With overwrite the old items go before the new ones are read, so the count is 2 again and
    // not 4.
    EXPECT_EQ(list.Count(), 2);
}

TEST(DataListTest, MainListFindsEquivalentByAsciiCaseInsensitiveName)
{
    TTestRoot root;
    root.AddItem(QStringLiteral("Spider-Man \u00C9"));
    // The probe is never added to the list. It only carries the title to look for.
    TTestItem probe(&root, &root);
    // Only the ASCII letters differ from the stored title here; the accented capital is the same
    // character in both, so the match does not depend on folding it.
    probe.mTitle = QStringLiteral("SPIDER-MAN \u00C9");
    EXPECT_NE(root.ItemList()->FindEquivalentItem(&probe), nullptr);
    probe.mTitle = QStringLiteral("spider-man \u00E9"); // only A-Z fold
    EXPECT_EQ(root.ItemList()->FindEquivalentItem(&probe), nullptr);
}

TEST(CollectionListTest, FirstNewSubCollectionIsTheDefault)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    TCollectionObject* first = list.AddNew();
    EXPECT_EQ(first->Id(), 0);
    EXPECT_EQ(first->SortId(), 0);
    // Only the first sub-collection starts with a hash, the fixed default one. A later one stays
    // without until Hash() is called.
    EXPECT_EQ(first->StoredHash(), kDefaultCollectionHash);
    TCollectionObject* second = list.AddNew();
    EXPECT_EQ(second->Id(), 1);
    EXPECT_TRUE(second->StoredHash().isEmpty());
    const QString hash = second->Hash();
    EXPECT_EQ(hash.size(), 38);
    // The second call has to return the same text: the hash is made once and then kept, not made
    // anew for each call.
    EXPECT_EQ(second->Hash(), hash);
    EXPECT_EQ(TCollectionObject::SafeID(nullptr), -1);
}

TEST(CollectionListTest, RemoveRenumbersTheFollowingSortIds)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    for (int i = 0; i < 4; ++i)
        list.AddNew();
    // Remove hands the object back to the caller. The remaining sort ids 0, 2, 3 close up to 0, 1,
    // 2, so they match the positions again.
    std::unique_ptr<TCollectionObject> removed = list.Remove(list.getItem(1));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(list.getItem(1)->SortId(), 1);
    EXPECT_EQ(list.getItem(2)->SortId(), 2);
    // The object is still alive in removed, so the pointer is valid, but it is no longer in this
    // list and a second removal throws.
    EXPECT_THROW(list.Remove(removed.get()), EListError);
}

TEST(CollectionListTest, SortAndMove)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    const char* names[] = {"beta", "Alpha", "gamma"};
    for (const char* name : names) {
        TCollectionObject* c = list.AddNew();
        c->SetDisplayName(QString::fromLatin1(name));
        // Equal sort ids leave the decision to the display names.
        c->SetSortId(5);
    }
    list.Sort();
    EXPECT_EQ(list.ListAll(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    // Takes the entry at index 2 and puts it at index 0, and the entries between move up by one.
    // The sort ids follow, so beta, now last, has 2.
    list.Move(2, 0);
    EXPECT_EQ(list.ListAll(), (QStringList{QStringLiteral("gamma"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(list.getItem(2)->SortId(), 2);
}

TEST(CollectionListTest, RecordRoundTripMovesTheNextIdPastEveryId)
{
    TTestRoot root;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TCryptWriter writer(buffer);
        TCollectionList source(&root, &root);
        source.AddNew()->SetDisplayName(QStringLiteral("Main"));
        TCollectionObject* other = source.AddNew();
        // Leaves a gap after id 0, so that a next id taken from the count (2) differs from one
        // taken from the largest id (5 + 1 = 6).
        other->SetId(5);
        source.SaveToStream(writer);
        writer.FlushBuffer();
    }
    buffer.seek(0);
    TCryptReader reader(buffer);
    AsCurrentComicFile(reader);
    TCollectionList loaded(&root, &root);
    loaded.LoadFromStream(reader, 340, 2341);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.NextID(), 6);
    EXPECT_EQ(loaded.getItem(0)->DisplayName(), QStringLiteral("Main"));
    EXPECT_EQ(loaded.getItem(0)->StoredHash(), kDefaultCollectionHash);
    EXPECT_EQ(loaded.getItem(1)->StoredHash().size(), 38); // saving gave it a hash
    EXPECT_EQ(loaded.FindByID(5), loaded.getItem(1));
    EXPECT_EQ(loaded.FindByID(-1), nullptr);
    loaded.ClearAndFree();
    // Emptying the list also starts the numbering again at 0.
    EXPECT_EQ(loaded.NextID(), 0);
}

TEST(DataListTest, SortsOnPickListAndTextFieldsNeverRaise)
{
    // Title, then Loaned To, with one title twice: the second key is reached.
    TTestRoot root;
    for (const char* title : {"Saga", "Alpha", "Saga"})
        root.AddItem(QString::fromLatin1(title))->Id();
    TMainDataList& items = *root.ItemList();
    TSortKeys keys{{root.Field(kTitleFieldID), 1}, {root.Field(MetaFieldID::dfLoaner), 1}};
    EXPECT_NO_THROW(items.Sort(&keys));
    // Alpha comes first. The two Saga items are equal in title and have no loaner set, so the ids
    // decide: 0 before 2.
    EXPECT_EQ(Ids(items), (std::vector<int>{1, 0, 2}));
    EXPECT_NO_THROW(items.SortOnField(root.Field(MetaFieldID::dfLoaner), -1));
    EXPECT_EQ(items.Count(), 3);
}

TEST(DataListTest, ACompareThatRaisesLeavesTheListAsItWas)
{
    TTestRoot root;
    // i % 7 gives only seven different titles for 40 items, while the ids run from 0 to 39.
    for (int i = 0; i < 40; ++i)
        root.AddItem(QString::number(i % 7))->Id();
    TMainDataList& items = *root.ItemList();
    items.SortOnField(root.Field(kFieldID), 1);
    const std::vector<int> before = Ids(items);
    int calls = 0;
    // The compare asks for the reverse order and throws at its 50th call, in the middle of the
    // work. A sort that moved the items in place could leave them half reversed.
    EXPECT_THROW(items.SortCustomList([&calls](TDataItem* a, TDataItem* b) {
        if (++calls == 50)
            throw EData(QStringLiteral("compare failed"));
        return b->RawID() - a->RawID();
    }),
                 EData);
    EXPECT_EQ(Ids(items), before);
    EXPECT_EQ(items.SortFieldID(), kFieldID); // still sorted by id, still searchable
    // The ids equal the positions in the old order, so finding 39 at index 39 shows that the kept
    // sort record still fits the list.
    EXPECT_EQ(items.FindByID(39), items.getItem(39));

    // A compare that is no order at all reorders but never loses or doubles an item.
    unsigned seed = 1;
    // Returns -1, 0 or 1 without looking at the items. The fixed seed repeats the same answers on
    // each run, and unsigned arithmetic makes the overflow well defined. The sort must not rely on
    // consistent answers to stay within its bounds.
    items.SortCustomList([&seed](TDataItem*, TDataItem*) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 3) - 1;
    });
    std::vector<int> after = Ids(items);
    // The resulting order means nothing, so the ids are sorted first. Before is already ascending,
    // and a lost or doubled item would make the two differ.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST(DataListTest, ExtractedItemsBelongToNoOneUntilAnotherListTakesThem)
{
    // Declared outside the block so that the item outlives the root it came from.
    std::unique_ptr<TDataItem> taken;
    {
        TTestRoot root;
        TTestItem* item = root.AddItem(QStringLiteral("loose"));
        taken = root.ItemList()->Extract(item);
        ASSERT_EQ(taken.get(), item);
        // Extract clears both links, which leaves the item with no way to reach a root that may be
        // destroyed before it.
        EXPECT_EQ(taken->Owner(), nullptr);
        EXPECT_EQ(taken->Paarent(), nullptr);
        EXPECT_EQ(root.ItemList()->Extract(item), nullptr); // no longer there
    }
    // The old root is gone: the pending id stays pending instead of asking it.
    EXPECT_EQ(taken->Id(), -1);

    TTestRoot other;
    TTestList list(&other, &other);
    // Kept because taken is empty after the move, while the object itself lives on in the list.
    TDataItem* raw = taken.get();
    list.AddOwned(std::move(taken));
    EXPECT_EQ(raw->Owner(), &list);
    EXPECT_EQ(raw->Paarent(), &list);
    EXPECT_EQ(raw->MyRoot(), &other);
    // The id was still pending, so it is now drawn from the new root, whose numbering starts at 0.
    EXPECT_EQ(raw->Id(), 0);

    // An insert whose destination is missing leaves the item with the caller.
    std::unique_ptr<TDataItem> kept = list.ExtractByIndex(0);
    TTestItem outside(&other, &other);
    // InsertOwned takes the unique_ptr by reference and empties it only when the insert succeeds,
    // so a failed call does not destroy the item.
    EXPECT_EQ(list.InsertOwned(kept, &outside), -1);
    EXPECT_NE(kept, nullptr);
}

TEST(DataListTest, ListsAppendedToThemselvesDoubleSafely)
{
    TTestRoot root;
    TTestList owning(&root, &root);
    for (const char* t : {"a", "b", "c"})
        static_cast<TTestItem*>(owning.AddNew())->mTitle = QString::fromLatin1(t);
    // Source and destination are the same list. Only the three items present at the start may be
    // copied, as a loop that followed the growing end would never finish.
    owning.AddCopies(&owning, &root, &owning, false, false);
    EXPECT_EQ(owning.Count(), 6);
    // A set of the pointers shows that the new three are separate objects. The same pointer owned
    // twice would be freed twice.
    std::set<TDataItem*> distinct(owning.begin(), owning.end());
    EXPECT_EQ(distinct.size(), 6u);

    TDataRefList refs(&root, &root);
    refs.AddList(&owning);
    refs.AddDetailsToList(refs);
    EXPECT_EQ(refs.Count(), 12);
    refs.AddList(&refs);
    EXPECT_EQ(refs.Count(), 24);
    // Each entry is already in the list, so nothing is added, even though source and destination
    // are the same.
    refs.AddListUnqiue(&refs);
    EXPECT_EQ(refs.Count(), 24);
    // The 24 entries are the six items repeated four times. Index 23 is 3 * 6 + 5, the last item
    // of the last round.
    EXPECT_EQ(refs.getItem(23), owning.getItem(5));
}

TEST(DataListTest, RecordedSortFieldGoesWithARemovedField)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    fields.AddDataField(std::make_unique<TStringDataField>(&fields, 100000, QStringLiteral("dfUserField100000"),
                                                           QStringLiteral("Mine"), false, 100, 1, 1,
                                                           TListTypeSet{kListTypeMain}, -1, true));
    root.AddItem(QStringLiteral("b"));
    root.AddItem(QStringLiteral("a"));
    TMainDataList& items = *root.ItemList();
    items.SortOnField(fields.getField(100000), 1);
    EXPECT_EQ(items.SortField(), fields.getField(100000));
    // Destroys the field the list was sorted on. A list that held on to the field's pointer would
    // now refer to freed memory.
    root.MetaInfo()->ClearUserDefinedFields();
    EXPECT_EQ(fields.getField(100000), nullptr);
    EXPECT_EQ(items.SortField(), nullptr);
    // With no recorded field the search by id goes through the list one by one and still finds the
    // item.
    EXPECT_EQ(items.FindByID(1), items.getItem(1));
}

TEST(DataListTest, HostileStoredIdsAreReadErrors)
{
    // A sub-collection id of the largest integer (base 340, app 2341) would
    // make the next id wrap; a negative id is no id either.
    const QByteArray maxId("\x01\x04\xff\xff\xff\x7f\x02\x00\x02\x00\x02\x00\x00", 13);
    const QByteArray negativeId("\x01\x02\xfb\x02\x00\x02\x00\x02\x00\x00", 10);
    for (const QByteArray& bytes : {maxId, negativeId}) {
        // A new root for each record, so that a next id of 0 afterwards shows that the refused
        // record left no trace in the counter.
        TTestRoot root;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TCryptReader reader(buffer);
        AsCurrentComicFile(reader);
        EXPECT_THROW(root.CollectionList().LoadFromStream(reader, 340, 2341), EReadError);
        EXPECT_EQ(root.CollectionList().NextID(), 0);
    }
    // The same for item records; a good id moves the root's next id past it.
    for (std::int32_t id : {std::numeric_limits<std::int32_t>::max(), std::int32_t(-7), std::int32_t(41)}) {
        TTestRoot root;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        {
            TCryptWriter writer(buffer);
            writer.WriteListBegin();
            writer.WriteInteger(id);
            writer.WriteStringCrypted(QStringLiteral("x"));
            writer.WriteListEnd();
        }
        buffer.seek(0);
        TCryptReader reader(buffer);
        AsCurrentComicFile(reader);
        TTestList list(&root, &root);
        if (id < 0 || id == std::numeric_limits<std::int32_t>::max()) {
            EXPECT_THROW(list.LoadFromStream(reader, 340, 2341), EReadError) << id;
            // The id has to be refused before it reaches the counter of the root.
            EXPECT_EQ(root.NextIDValue(), 0);
        } else {
            list.LoadFromStream(reader, 340, 2341);
            EXPECT_EQ(root.NextIDValue(), 42);
        }
    }
}
