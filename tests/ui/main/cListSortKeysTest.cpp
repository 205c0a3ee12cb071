// The keyed sort of the list must give exactly the list's own order, also
// after an item changed and for a filtered part of a sorted list.
#include "MainViewsFixtures.h"
#include "ui/main/cListSortKeys.h"

#include <functional>

namespace ik::test {
namespace {

class ListSortKeysTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        // Digit runs by value, case folded, accents, equal titles by id, no title.
        for (const char* title : {"Issue 10", "issue 2", "Issue 2", "Émile", "Emile", "Zorro", "", "Issue 2",
                                  "Batman 0100", "Batman 99", "batman"})
            AddBook({QString::fromUtf8(title), "DC", "Comic"});
        mSort = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Title", {BookFieldID::dfTitle}));
    }
    std::unique_ptr<TDataRefList> All()
    {
        auto list = std::make_unique<TDataRefList>(nullptr, nullptr);
        list->AddList(mRoot.ItemList());
        return list;
    }
    static std::vector<TDataItem*> Items(const TDataRefList& list) { return {list.begin(), list.end()}; }

    TSortFieldRefList* mSort = nullptr;
    TListSortKeys mKeys;
};

TEST_F(ListSortKeysTest, SameOrderAsTheListsOwnSortInBothDirections)
{
    for (int order : {1, -1}) {
        mSort->getItem(0)->SetSortOrder(order);
        auto expected = All();
        expected->Sort(mSort);
        auto keyed = All();
        mKeys.Sort(*keyed, mSort);
        EXPECT_EQ(Items(*keyed), Items(*expected)) << "order " << order;
    }
}

TEST_F(ListSortKeysTest, ModifiedItemIsKeyedAgainAndFilteredPartsKeepTheOrder)
{
    mKeys.Sort(*All(), mSort);
    const int cached = mKeys.CachedCount();

    // A filtered part (every other item) comes out in the same relative order.
    TDataRefList part(nullptr, nullptr);
    for (int i = mRoot.ItemList()->Count() - 1; i >= 0; i -= 2)
        part.Add(mRoot.ItemList()->getItem(i));
    TDataRefList expectedPart(nullptr, nullptr);
    expectedPart.AddList(&part);
    expectedPart.Sort(mSort);
    mKeys.Sort(part, mSort);
    EXPECT_EQ(Items(part), Items(expectedPart));
    EXPECT_EQ(mKeys.CachedCount(), cached);

    // "Zorro" becomes "Aardvark": a changed item moves.
    TDataItem* zorro = nullptr;
    for (TDataItem* item : *mRoot.ItemList())
        if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == "Zorro")
            zorro = item;
    ASSERT_NE(zorro, nullptr);
    zorro->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aardvark");
    zorro->Modify();
    auto expected = All();
    expected->Sort(mSort);
    auto keyed = All();
    mKeys.Sort(*keyed, mSort);
    EXPECT_EQ(Items(*keyed), Items(*expected));
    EXPECT_LT(keyed->IndexOf(zorro), 3);
}

TEST_F(ListSortKeysTest, ValuesCheckedByAWalkServeOnlyTheNextSort)
{
    const auto title = [this](const char* text) {
        for (TDataItem* item : *mRoot.ItemList())
            if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == QString::fromUtf8(text))
                return item;
        return static_cast<TDataItem*>(nullptr);
    };
    const auto expectListOrder = [&](const char* when) {
        auto expected = All();
        expected->Sort(mSort);
        auto keyed = All();
        mKeys.Sort(*keyed, mSort);
        EXPECT_EQ(Items(*keyed), Items(*expected)) << when;
    };
    expectListOrder("first sort");
    // A walk that checks every item (one of them changed before it) serves
    // the sort that follows.
    title("Zorro")->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aardvark");
    mKeys.BeginWalk(mSort);
    for (TDataItem* item : *mRoot.ItemList())
        mKeys.Walked(item);
    EXPECT_TRUE(mKeys.WalkOpen());
    expectListOrder("after a walk");
    EXPECT_FALSE(mKeys.WalkOpen()) << "a sort ends the walk";

    // A change after an ended walk is read again by the next sort.
    mKeys.BeginWalk(mSort);
    for (TDataItem* item : *mRoot.ItemList())
        mKeys.Walked(item);
    mKeys.EndWalk();
    title("Aardvark")->setValueFromStringForField(Field(BookFieldID::dfTitle), "Zzz");
    expectListOrder("after an ended walk");
    // And after a walk by other fields.
    auto* byPublisher =
        static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Publisher", {BookFieldID::dfPublisher}));
    mKeys.BeginWalk(byPublisher);
    for (TDataItem* item : *mRoot.ItemList())
        mKeys.Walked(item);
    title("Zzz")->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aaa");
    expectListOrder("after a walk by other fields");

    // A list that is not the walk's items in the walk's order is read item
    // by item: the same count of items, one of them not walked.
    const TDataListBase& items = *mRoot.ItemList();
    mKeys.BeginWalk(mSort);
    for (int i = 0; i + 1 < items.Count(); ++i)
        mKeys.Walked(items.getItem(i));
    TDataRefList other(nullptr, nullptr);
    for (int i = 1; i < items.Count(); ++i)
        other.Add(items.getItem(i));
    TDataRefList expected(nullptr, nullptr);
    expected.AddList(&other);
    expected.Sort(mSort);
    mKeys.Sort(other, mSort);
    EXPECT_EQ(Items(other), Items(expected));
}

// A pick-list field is ordered by the places of its entries: the same order
// as the field's compare, with the ties of one entry decided by the next
// field, in both directions, and with items that have no entry.
TEST_F(ListSortKeysTest, PickListFieldsGiveTheListsOrderInBothDirections)
{
    AddBook({"Alpha", "", "Comic"});
    AddBook({"Beta", "marvel", "Comic"});
    AddBook({"Gamma", "Image", "TPB"});
    AddBook({"Alpha", "Marvel", "TPB"});
    auto* byPublisher = static_cast<TSortFieldRefList*>(
        UsePreset(ftSort, "Publisher", {BookFieldID::dfPublisher, BookFieldID::dfTitle}));
    for (int publisherOrder : {1, -1})
        for (int titleOrder : {1, -1}) {
            byPublisher->getItem(0)->SetSortOrder(publisherOrder);
            byPublisher->getItem(1)->SetSortOrder(titleOrder);
            auto expected = All();
            expected->Sort(byPublisher);
            auto keyed = All();
            mKeys.Sort(*keyed, byPublisher);
            EXPECT_EQ(Items(*keyed), Items(*expected)) << publisherOrder << " " << titleOrder;
        }
    EXPECT_GT(mKeys.CachedCount(), 0);
}

// The order reused from the last sort (a filter change) never goes stale: each
// change of a compared value, of a pick-list entry's name, of an id or of
// the items listed gives the list's own order afterwards, for the whole list
// and for a part of it. The part is sorted first each time, so that the
// change meets the order kept from an earlier sort.
TEST_F(ListSortKeysTest, OrderKeptFromTheLastSortFollowsEveryChange)
{
    AddBook({"Alpha", "Marvel", "Comic"});
    AddBook({"Beta", "Image", "Comic"});
    AddBook({"Gamma", "", "TPB"});
    AddBook({"Delta", "Marvel", "TPB"});
    auto* byPublisher = static_cast<TSortFieldRefList*>(
        UsePreset(ftSort, "Publisher", {BookFieldID::dfPublisher, BookFieldID::dfTitle}));
    const auto itemTitled = [this](const char* title) -> TTestBookItem* {
        for (TDataItem* item : *mRoot.ItemList())
            if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == QString::fromUtf8(title))
                return static_cast<TTestBookItem*>(item);
        return nullptr;
    };
    const auto publisher = [this](const char* name) {
        return mRoot.PublisherList()->GetLookupItemByName(QString::fromUtf8(name));
    };
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"a title edited", [&] { itemTitled("Zorro")->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aardvark"); }},
        {"a pick-list entry renamed", [&] {
             TLookupItem* dc = publisher("DC");
             dc->SetDisplayName("Zenith");
             dc->SetSortName("Zenith");
         }},
        {"another pick-list entry chosen", [&] { itemTitled("Alpha")->SetPublisher(publisher("Image")); }},
        {"the pick-list entry cleared", [&] { itemTitled("Delta")->SetPublisher(nullptr); }},
        {"an id changed among equal values", [&] {
             TDataItem* first = nullptr;
             for (TDataItem* item : *mRoot.ItemList())
                 if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == "Issue 2" && !first)
                     first = item;
             first->SetRawID(100000);
         }},
        {"a long title", [&] {
             itemTitled("Batman 99")->setValueFromStringForField(Field(BookFieldID::dfTitle), QString(70000, u'y'));
         }},
        {"the long title replaced (the kept texts are copied anew)", [&] {
             itemTitled("Emile")->setValueFromStringForField(Field(BookFieldID::dfTitle), "Issue 3");
             for (TDataItem* item : *mRoot.ItemList())
                 if (item->getValueAsStringByID(BookFieldID::dfTitle, false).size() == 70000)
                     item->setValueFromStringForField(Field(BookFieldID::dfTitle), "Batman 1");
         }},
        {"an item added", [&] { AddBook({"Aaron", "Image", "Comic"}); }},
        {"an item removed", [&] { mRoot.ItemList()->Extract(itemTitled("Beta")); }},
    };
    mKeys.Sort(*All(), byPublisher);
    for (const auto& change : changes) {
        // A filter change: every other item, then the whole list again.
        TDataRefList part(nullptr, nullptr);
        for (int i = 0; i < mRoot.ItemList()->Count(); i += 2)
            part.Add(mRoot.ItemList()->getItem(i));
        TDataRefList expectedPart(nullptr, nullptr);
        expectedPart.AddList(&part);
        expectedPart.Sort(byPublisher);
        mKeys.Sort(part, byPublisher);
        EXPECT_EQ(Items(part), Items(expectedPart)) << "before: " << change.change;
        mKeys.Sort(*All(), byPublisher);

        change.apply();
        auto expected = All();
        expected->Sort(byPublisher);
        auto keyed = All();
        mKeys.Sort(*keyed, byPublisher);
        EXPECT_EQ(Items(*keyed), Items(*expected)) << change.change;
        TDataRefList after(nullptr, nullptr);
        for (int i = 1; i < mRoot.ItemList()->Count(); i += 2)
            after.Add(mRoot.ItemList()->getItem(i));
        TDataRefList expectedAfter(nullptr, nullptr);
        expectedAfter.AddList(&after);
        expectedAfter.Sort(byPublisher);
        mKeys.Sort(after, byPublisher);
        EXPECT_EQ(Items(after), Items(expectedAfter)) << change.change << ", a part";
    }
}

// Fields with compare rules of their own (numbers, dates) keep the list's sort.
TEST_F(ListSortKeysTest, FieldsWithRulesOfTheirOwnUseTheListsSort)
{
    auto* byDate = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Purchased", {BookFieldID::dfPurchaseDate}));
    auto expected = All();
    expected->Sort(byDate);
    auto keyed = All();
    mKeys.Sort(*keyed, byDate);
    EXPECT_EQ(Items(*keyed), Items(*expected));
    EXPECT_EQ(mKeys.CachedCount(), 0) << "a date field is compared by the field";
}

} // namespace
} // namespace ik::test

namespace ik::test {
namespace {

// One cache through changes of the sort fields and directions, as header
// clicks give them: the keys of a field kept from the last sort, the keys of
// a new field (made on several threads once there are thousands) and a text
// edited while another field was sorted on all give the list's own order.
// The texts repeat, so that many items share their keys and fall back to the id.
TEST_F(ListSortKeysTest, ChangedSortFieldsKeepTheListsOrder)
{
    const char* const texts[] = {"Issue 10", "issue 2", "Émile", "Emile", "", "Batman 0100", "batman",
                                 "ÉMILE", "Zoë", "zoe", "Ångström", "a-b", "ab", "a b", "１２", "12",
                                 "x\u0301", "ﬁre", "fire", "Straße", "strasse"};
    const char* const publishers[] = {"DC", "Marvel", "", "Image"};
    constexpr int kBooks = 12000;
    for (int i = 0; i < kBooks; ++i) {
        const QString title = QString::fromUtf8(texts[i % std::size(texts)]) + (i % 5 == 0 ? QString() : QString::number(i % 13));
        AddBook({title, publishers[i % std::size(publishers)], "Comic"});
    }
    auto* byPublisher = static_cast<TSortFieldRefList*>(
        UsePreset(ftSort, "Publisher", {BookFieldID::dfPublisher, BookFieldID::dfTitle}));
    const auto expectSame = [this](TSortFieldRefList* fields, const char* step) {
        auto expected = All();
        expected->Sort(fields);
        auto keyed = All();
        mKeys.Sort(*keyed, fields);
        EXPECT_EQ(Items(*keyed), Items(*expected)) << step;
    };
    expectSame(byPublisher, "publisher, title");
    mSort->getItem(0)->SetSortOrder(1);
    expectSame(mSort, "title only, its keys kept");
    mSort->getItem(0)->SetSortOrder(-1);
    expectSame(mSort, "title reversed");
    mKeys.Invalidate();
    expectSame(mSort, "title reversed, keys made anew");
    expectSame(byPublisher, "publisher again");
    mRoot.ItemList()->getItem(7)->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aaa");
    mRoot.ItemList()->getItem(8)->setValueFromStringForField(Field(BookFieldID::dfTitle), "zzz 3");
    auto* byDate = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Purchased", {BookFieldID::dfPurchaseDate}));
    expectSame(byDate, "a field with rules of its own between");
    expectSame(mSort, "title after edits made while sorted by others");
}

// The ranks of a field's keys, made over every item and kept with the keys
// of a field the sort dropped: a table of sorts and edits, each compared with
// the list's own sort. Titles repeat, so that equal keys share a rank and the
// id decides.
TEST_F(ListSortKeysTest, KeptKeysAndRanksFollowEveryEdit)
{
    const char* const texts[] = {"Issue 10", "issue 2", "Émile", "Emile", "", "Batman 0100", "batman", "Zoë", "zoe"};
    for (int i = 0; i < 300; ++i)
        AddBook({QString::fromUtf8(texts[i % std::size(texts)]) + QString::number(i % 7), i % 3 ? "DC" : "Image", "Comic"});
    auto* byPublisher = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Publisher", {BookFieldID::dfPublisher}));
    auto* byBoth = static_cast<TSortFieldRefList*>(
        UsePreset(ftSort, "Publisher, title", {BookFieldID::dfPublisher, BookFieldID::dfTitle}));
    auto* byDate = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Purchased", {BookFieldID::dfPurchaseDate}));
    const TDataListBase& items = *mRoot.ItemList();
    const auto retitle = [&](int index, const char* text) {
        items.getItem(index)->setValueFromStringForField(Field(BookFieldID::dfTitle), QString::fromUtf8(text));
    };
    // Every fifth item, from the last: too few to rank every key for.
    const auto part = [&] {
        auto list = std::make_unique<TDataRefList>(nullptr, nullptr);
        for (int i = items.Count() - 1; i >= 0; i -= 5)
            list->Add(items.getItem(i));
        return list;
    };
    struct TStep {
        const char* name;
        std::function<void()> edit;
        TSortFieldRefList* fields;
        int order; // of the title
        bool whole;
    };
    const std::vector<TStep> steps = {
        {"title", nullptr, mSort, 1, true},
        {"title reversed, the same ranks", nullptr, mSort, -1, true},
        {"publisher, title kept aside", nullptr, byPublisher, 1, true},
        {"title back after edits made meanwhile", [&] { retitle(3, "Émile4"); retitle(9, "Aaa"); }, mSort, 1, true},
        {"a part after an edit", [&] { retitle(10, "zzz"); }, mSort, -1, false},
        {"the whole after the part", [&] { retitle(11, "ZZZ"); }, mSort, 1, true},
        {"two fields", nullptr, byBoth, 1, true},
        {"a field with rules of its own", [&] { retitle(12, ""); }, byDate, 1, true},
        {"title after it", [&] { retitle(13, "batman"); }, mSort, -1, true},
        {"a part by two fields", nullptr, byBoth, -1, false},
    };
    for (const TStep& step : steps) {
        if (step.edit)
            step.edit();
        mSort->getItem(0)->SetSortOrder(step.order);
        byBoth->getItem(1)->SetSortOrder(step.order);
        auto expected = step.whole ? All() : part();
        expected->Sort(step.fields);
        auto keyed = step.whole ? All() : part();
        mKeys.Sort(*keyed, step.fields);
        EXPECT_EQ(Items(*keyed), Items(*expected)) << step.name;
    }
}

// A standing sort: a walk inside it reads none of the values the sort read,
// and the sort after the walk gives the list's order; once it ends, or when
// another sort came between, a changed value is read again.
TEST_F(ListSortKeysTest, AStandingSortServesTheRebuildAndEndsWithIt)
{
    const TDataListBase& items = *mRoot.ItemList();
    auto* byDate = static_cast<TSortFieldRefList*>(UsePreset(ftSort, "Purchased", {BookFieldID::dfPurchaseDate}));
    const auto retitle = [&](int index, const char* text) {
        items.getItem(index)->setValueFromStringForField(Field(BookFieldID::dfTitle), QString::fromUtf8(text));
    };
    const auto expectListOrder = [&](const TDataRefList& list, const char* when) {
        auto expected = All();
        expected->Sort(mSort);
        EXPECT_EQ(Items(list), Items(*expected)) << when;
    };
    const auto walkAndSort = [&](const char* when) {
        mKeys.BeginWalk(mSort);
        TDataRefList walked(nullptr, nullptr);
        for (TDataItem* item : items) {
            walked.Add(item);
            mKeys.Walked(item);
        }
        mKeys.Sort(walked, mSort);
        expectListOrder(walked, when);
    };
    mKeys.Sort(*All(), mSort);
    mKeys.BeginSorted();
    walkAndSort("inside the standing sort");
    auto again = All();
    mKeys.Sort(*again, mSort);
    expectListOrder(*again, "the same items sorted again inside it");
    mKeys.EndSorted();

    retitle(0, "Aardvark");
    mKeys.BeginSorted();
    walkAndSort("a change after it ended");
    mKeys.EndSorted();

    // Another sort between the last sort by the title and the standing one.
    mKeys.Sort(*All(), mSort);
    retitle(1, "Aaa");
    mKeys.Sort(*All(), byDate);
    mKeys.BeginSorted();
    walkAndSort("another sort between");
    mKeys.EndSorted();
}

// Items with a main order of their own: the keyed sort puts it before the
// fields as the list's sort does, also when every item ties in it, and a
// list sorted again as the last sort left it reads a changed value.
class TMainOrderedBook : public TTestBookItem {
public:
    using TTestBookItem::TTestBookItem;
    int MainItemSort(TDataItem* other, int, int) override
    {
        return mMainOrder - static_cast<TMainOrderedBook*>(other)->mMainOrder;
    }
    int mMainOrder = 0;
};

TEST_F(ListSortKeysTest, AMainOrderOfTheItemsComesBeforeTheFields)
{
    std::vector<std::unique_ptr<TMainOrderedBook>> books;
    TDataRefList list(nullptr, nullptr);
    const char* const texts[] = {"Issue 10", "issue 2", "Émile", "Emile", "", "batman"};
    for (int i = 0; i < 60; ++i) {
        books.push_back(std::make_unique<TMainOrderedBook>(&mRoot, mRoot.ItemList()));
        books.back()->setValueFromStringForField(Field(BookFieldID::dfTitle), QString::fromUtf8(texts[i % std::size(texts)]));
        list.Add(books.back().get());
    }
    const auto expectListOrder = [&](const char* when) {
        TDataRefList expected(nullptr, nullptr);
        expected.AddList(&list);
        expected.Sort(mSort);
        mKeys.Sort(list, mSort);
        EXPECT_EQ(Items(list), Items(expected)) << when;
    };
    expectListOrder("all tie in the main order");
    for (int i = 0; i < 60; ++i)
        books[static_cast<std::size_t>(i)]->mMainOrder = (i * 7) % 3;
    for (int order : {-1, 1}) {
        mSort->getItem(0)->SetSortOrder(order);
        expectListOrder(order < 0 ? "three main groups, reversed" : "three main groups");
    }
    // Sorted again as it stands, after a title and a main place changed.
    books[5]->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aaa");
    books[6]->mMainOrder = -1;
    expectListOrder("the list as the last sort left it");
}

} // namespace
} // namespace ik::test
