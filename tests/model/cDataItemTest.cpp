// Identity, change notices, copy, update and equality of data items.
#include "model/ModelFixtures.h"
#include "model/cCheckField.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// A loan as the item sees it: it learns the item and its id.
class TFakeLoan : public TDataItem, public TLoanLink {
public:
    using TDataItem::TDataItem;
    TDataItem* mItem = nullptr;
    int mItemID = -1;
    // The loan copies the id the item has at this moment, which is -1 while the item's id is
    // pending. The real number can come later through SetLoanItemID.
    void SetLoanItem(TDataItem* item) override
    {
        mItem = item;
        mItemID = item->RawID();
    }
    void SetLoanItemID(int id) override { mItemID = id; }
    int LoanItemID() const override { return mItemID; }
    double LoanReturnDate() const override { return 0; }
};

// The counter stands in for the main form, so the tests can count change notices. It is unhooked
// in TearDown, before the member itself is destroyed.
class DataItemTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainFormTarget(&mCounter); }
    void TearDown() override { SetMainFormTarget(nullptr); }

    TTestRoot mRoot;
    TNoticeCounter mCounter;
};

} // namespace

TEST_F(DataItemTest, FirstReadOfIdTakesTheRootsNextIdAndLaterReadsKeepIt)
{
    mRoot.SetNextID(40);
    TTestItem* item = mRoot.AddItem();
    // RawID only looks, while Id() settles a pending id. The first Id() takes 40 from the root and
    // moves the root on to 41; the second finds 40 already stored and uses up nothing.
    EXPECT_EQ(item->RawID(), -1);
    EXPECT_EQ(item->Id(), 40);
    EXPECT_EQ(mRoot.NextIDValue(), 41);
    EXPECT_EQ(item->Id(), 40);
    EXPECT_EQ(mRoot.NextIDValue(), 41);
    EXPECT_EQ(mRoot.AddItem()->Id(), 41);
}

TEST_F(DataItemTest, ItemOutsideACollectionKeepsPendingId)
{
    // Without an owner there is no root to hand out a number, so even Id() has to leave the
    // pending -1 in place.
    TTestItem loose(nullptr, nullptr);
    EXPECT_EQ(loose.Id(), -1);
}

TEST_F(DataItemTest, LateIdIsWrittenIntoEveryLoan)
{
    TTestItem* item = mRoot.AddItem();
    TFakeLoan first(&mRoot, &mRoot);
    TFakeLoan second(&mRoot, &mRoot);
    item->AddLoan(&first);
    item->AddLoan(&second);
    EXPECT_EQ(first.mItem, item);
    // The loan added last counts as the current one.
    EXPECT_EQ(item->LoanInfo(), &second);
    // Both loans were linked while the id was still pending. This read settles it and has to pass
    // the number to each loan in the list, not just to the current one.
    const int id = item->Id();
    EXPECT_EQ(first.mItemID, id);
    EXPECT_EQ(second.mItemID, id);
    // The loans are locals, while the item lives on in the fixture's root. Emptying the list keeps
    // the item from holding pointers to loans that are gone.
    item->LoanList().Clear();
}

TEST_F(DataItemTest, NewItemStartsDirtyAndPostsNothingOnModify)
{
    TTestItem* item = mRoot.AddItem();
    EXPECT_TRUE(item->Dirty());
    // A notice marks the step from clean to dirty. A new item is dirty already, so this call has
    // no such step to report.
    item->Modify();
    EXPECT_EQ(mCounter.Delivered(), 0);
}

TEST_F(DataItemTest, BurstOfModifiesOnACleanItemPostsOneNotice)
{
    TTestItem* item = mRoot.AddItem();
    item->SetDirty(false);
    // The first call makes the item dirty and posts the notice. The next two find it dirty and add
    // nothing, which leaves the count at 1.
    item->Modify();
    item->Modify();
    item->Modify();
    EXPECT_TRUE(item->Dirty());
    EXPECT_EQ(mCounter.Delivered(), 1);
    // This call posts although the item is already dirty, and the running count goes from 1 to 2.
    item->MarkDirtyAndModify();
    EXPECT_EQ(mCounter.Delivered(), 2);
}

TEST_F(DataItemTest, NoMainFormNoNotice)
{
    SetMainFormTarget(nullptr);
    TTestItem* item = mRoot.AddItem();
    item->SetDirty(false);
    item->Modify();
    // The dirty flag must not depend on a listener: with no main form the change is still recorded
    // and only the notice is missing.
    EXPECT_TRUE(item->Dirty());
    EXPECT_EQ(mCounter.Delivered(), 0);
}

TEST_F(DataItemTest, ModifyStampsTheLastModifiedTime)
{
    TTestItem* item = mRoot.AddItem();
    // The old stamp lies far below the limit checked next, so only a stamp taken by Modify can
    // pass.
    item->SetLastModified(1.0);
    item->Modify();
    EXPECT_GT(item->LastModified(), 40000.0);
}

TEST_F(DataItemTest, SettingTheSameStatusOrCollectionDoesNotModify)
{
    TTestItem* item = mRoot.AddItem();
    // This first change falls on a new item that is still dirty, so it posts nothing. That is why
    // the count further down is 1, from the change to csSold alone.
    item->SetCollectionStatus(csWanted);
    item->SetDirty(false);
    item->SetCollectionStatus(csWanted);
    EXPECT_FALSE(item->Dirty());
    item->SetCollectionStatus(csSold);
    EXPECT_TRUE(item->Dirty());
    EXPECT_EQ(mCounter.Delivered(), 1);

    TCollectionObject* collection = mRoot.DefaultCollection();
    item->SetCollection(collection);
    // Assigning the collection the first time may dirty the item, so the flag is cleared before
    // the same collection is set again.
    item->SetDirty(false);
    item->SetCollection(collection);
    EXPECT_FALSE(item->Dirty());
}

TEST_F(DataItemTest, StatusQueries)
{
    struct Case {
        TCollectionStatus status;
        bool inCollection;
        bool onWishList;
    };
    // The two answers are not opposites. csUndefined, csNotInCollection and csSold say yes to
    // both; csWanted and csOnOrder are only on the wish list; csInCollection and csForSale are
    // only in the collection.
    const Case cases[] = {
        {csUndefined, true, true},     {csNotInCollection, true, true}, {csWanted, false, true},
        {csInCollection, true, false}, {csForSale, true, false},        {csOnOrder, false, true},
        {csSold, true, true},
    };
    TTestItem* item = mRoot.AddItem();
    for (const Case& c : cases) {
        // One item serves every row, since the answers follow the status just set. The number
        // printed on failure names the row.
        item->SetCollectionStatus(c.status);
        EXPECT_EQ(item->getIsInCollection(), c.inCollection) << int(c.status);
        EXPECT_EQ(item->getIsOnWishList(), c.onWishList) << int(c.status);
    }
}

TEST_F(DataItemTest, CopyTakesIdOnlyWhenAskedAndKeepsLoansAndScaledSizes)
{
    TTestItem* source = mRoot.AddItem(QStringLiteral("Source"));
    source->SetIndex(7);
    source->SetThumbFilePath(QStringLiteral("thumb.jpg"));
    source->SetStoredTesselHash(QStringLiteral("HASH"));
    source->SetScaledFrontCoverSize(120);
    source->SetDirty(false);
    source->SetCollection(mRoot.DefaultCollection());
    TFakeLoan loan(&mRoot, &mRoot);
    source->AddLoan(&loan);

    // Copy makes a new object and carries over the loan list and the scaled size. CopyFrom, tested
    // below, fills an existing item and leaves both of them out.
    auto withId = source->Copy(&mRoot, &mRoot, true, true);
    // The test never gives the source an id. If it were still pending when the copy was made, the
    // copy would hold -1 while Id() handed out a fresh number, so equality means the id was
    // settled first.
    EXPECT_EQ(withId->RawID(), source->Id());
    EXPECT_EQ(withId->index(), 7);
    EXPECT_EQ(withId->ThumbFilePath(), QStringLiteral("thumb.jpg"));
    EXPECT_EQ(withId->StoredTesselHash(), QStringLiteral("HASH"));
    EXPECT_EQ(withId->ScaledFrontCoverSize(), 120);
    EXPECT_EQ(withId->LoanList().Count(), 1);
    EXPECT_EQ(withId->Collection(), source->Collection());
    // The copy has to be of the source's own class and not a plain TDataItem.
    EXPECT_NE(dynamic_cast<TTestItem*>(withId.get()), nullptr);

    // With both flags false the copy starts with a pending id and without the stored hash.
    auto withoutId = source->Copy(&mRoot, &mRoot, false, false);
    EXPECT_EQ(withoutId->RawID(), -1);
    EXPECT_TRUE(withoutId->StoredTesselHash().isEmpty());

    TTestItem target(&mRoot, &mRoot);
    target.CopyFrom(source, true, true);
    EXPECT_EQ(target.RawID(), source->Id());
    EXPECT_EQ(target.index(), 7);
    EXPECT_EQ(target.ScaledFrontCoverSize(), 0);
    EXPECT_EQ(target.LoanList().Count(), 0);
    // A null source is ignored, and the values from the previous call stay.
    target.CopyFrom(nullptr, true, true);
    EXPECT_EQ(target.index(), 7);

    // Both lists refer to the local loan. The source outlives it in the root, so the lists are
    // emptied while the loan still exists.
    withId->LoanList().Clear();
    source->LoanList().Clear();
}

TEST_F(DataItemTest, UpdateWithAndWithoutTheClearIdSet)
{
    struct Case {
        TIDSet clear;
        int sourceIndex;
        TCollectionStatus sourceStatus;
        QString sourceThumb;
        int wantIndex;
        TCollectionStatus wantStatus;
        QString wantThumb;
    };
    // For the index, 0 counts as empty, as do csUndefined for the status and an empty string for
    // the path. The last row shows that 210 stands for the status alone: only that value is reset,
    // and it becomes csInCollection, not csUndefined.
    const Case cases[] = {
        // Nothing cleared: set values come over, empty ones leave the target.
        {{}, 9, csForSale, QStringLiteral("new.jpg"), 9, csForSale, QStringLiteral("new.jpg")},
        {{}, 0, csUndefined, QString(), 3, csWanted, QStringLiteral("old.jpg")},
        // Cleared ids win over whatever the source says.
        {{2, 210, 213}, 9, csForSale, QStringLiteral("new.jpg"), 0, csInCollection, QString()},
        {{210}, 0, csUndefined, QString(), 3, csInCollection, QStringLiteral("old.jpg")},
    };
    for (const Case& c : cases) {
        TTestItem target(&mRoot, &mRoot);
        target.SetIndex(3);
        target.SetCollectionStatus(csWanted);
        target.SetThumbFilePath(QStringLiteral("old.jpg"));
        // The setters above leave the target dirty. Clearing the flag here means that the final
        // check sees the work of Update itself, which marks the target even in the second row,
        // where no value changes.
        target.SetDirty(false);
        TTestItem source(&mRoot, &mRoot);
        source.SetIndex(c.sourceIndex);
        source.SetCollectionStatus(c.sourceStatus);
        source.SetThumbFilePath(c.sourceThumb);

        target.Update(&source, c.clear);
        EXPECT_EQ(target.index(), c.wantIndex);
        EXPECT_EQ(target.CollectionStatus(), c.wantStatus);
        EXPECT_EQ(target.ThumbFilePath(), c.wantThumb);
        EXPECT_TRUE(target.Dirty());
    }
}

TEST_F(DataItemTest, ClearIdSetHoldsOnlyBuiltInIds)
{
    // The set has room for the ids 0 to 255. Anything outside that range, negative ids included,
    // is dropped without an error, so a user-defined field cannot be cleared through it.
    TIDSet set{2, 255, 256, 100000, -1};
    EXPECT_TRUE(set.Contains(2));
    EXPECT_TRUE(set.Contains(255));
    EXPECT_FALSE(set.Contains(256));
    EXPECT_FALSE(set.Contains(100000));
    EXPECT_FALSE(set.Contains(-1));
}

TEST_F(DataItemTest, IsEqualComparesTheBaseValues)
{
    TTestItem a(&mRoot, &mRoot);
    TTestItem b(&mRoot, &mRoot);
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetIndex(4);
    EXPECT_FALSE(a.IsEqual(&b));
    a.SetIndex(4);
    a.SetThumbFilePath(QStringLiteral("A.jpg"));
    b.SetThumbFilePath(QStringLiteral("a.jpg"));
    EXPECT_FALSE(a.IsEqual(&b)); // paths compare exactly
    // The paths are made equal again so that the upload flag is the only difference left for the
    // next check.
    b.SetThumbFilePath(QStringLiteral("A.jpg"));
    b.SetShouldUploadUserBackCover(true);
    EXPECT_FALSE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

TEST_F(DataItemTest, SubCollectionAssignmentFallsBackToTheDefault)
{
    TTestItem* item = mRoot.AddItem();
    // No collection has the id 42, so the item gets the root's default one and not null. The
    // ASSERT keeps the comparison after it from holding for two null pointers.
    item->SetCollectionByID(42);
    ASSERT_NE(item->Collection(), nullptr);
    EXPECT_EQ(item->Collection(), mRoot.DefaultCollection());
    TCollectionObject* second = mRoot.CollectionList().AddNew();
    item->SetCollectionByID(second->Id());
    EXPECT_EQ(item->Collection(), second);
    // While the root has no active collection chosen, the default stands in for it. Once an id is
    // set below, the same call picks that collection.
    item->SetActiveCollection();
    EXPECT_EQ(item->Collection(), mRoot.DefaultCollection());
    mRoot.SetActiveCollectionId(second->Id());
    item->SetActiveCollection();
    EXPECT_EQ(item->Collection(), second);
}

TEST_F(DataItemTest, MergeCollectionRebindsToTheDestinationRoot)
{
    TTestRoot destination;
    TTestItem* item = mRoot.AddItem();
    item->SetCollection(mRoot.DefaultCollection());
    // The item must not go on pointing at a collection of its old root. With no active collection
    // in the destination, that root's default is taken.
    item->MergeCollection(&destination);
    EXPECT_EQ(item->Collection(), destination.DefaultCollection());
    TCollectionObject* active = destination.CollectionList().AddNew();
    destination.SetActiveCollectionId(active->Id());
    // The item is first put back on its old root's collection, so that the second merge again
    // starts from a foreign one and has to choose the active one itself.
    item->SetCollection(mRoot.DefaultCollection());
    item->MergeCollection(&destination);
    EXPECT_EQ(item->Collection(), active);
}

TEST_F(DataItemTest, TreeDisplayStringIsCutAfter253Characters)
{
    TTestItem item(&mRoot, &mRoot);
    item.mTitle = QString(253, QLatin1Char('x'));
    EXPECT_EQ(item.TreeDisplayString(), item.mTitle);
    item.mTitle = QString(254, QLatin1Char('x'));
    // From 254 characters on, the text is cut to 250 and three dots are added, which brings it
    // back to 253, the longest length that passes uncut.
    EXPECT_EQ(item.TreeDisplayString(), QString(250, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(item.ImageIndexLarge(), 0);
}

TEST_F(DataItemTest, UpdateCheckFieldsTakesOutPutsInOnceAndLeavesGrayed)
{
    // An item with one multi-value pick-list field (id 20).
    class TTaggedItem : public TTestItem {
    public:
        using TTestItem::TTestItem;
        TDataRefList mTags{this, this};
        // Only field 20 has a list. Null for any other field is what makes the title field in the
        // check list one that has to be skipped.
        TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool) override
        {
            return field && field->RawID() == 20 ? &mTags : nullptr;
        }
    };
    // The field has to be in the registry, or its check rows would be passed over just like those
    // of field 21 below.
    TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
    fields.AddDataField(std::make_unique<TLookupDataField>(&fields, 20, QStringLiteral("dfTags"),
                                                           QStringLiteral("Tags"), false, 100, 1, 0,
                                                           TListTypeSet{kListTypeMain}, -1, ftMultiple, 0, true));
    TTestItem red(&mRoot, &mRoot), blue(&mRoot, &mRoot), green(&mRoot, &mRoot);
    TTaggedItem item(&mRoot, &mRoot);
    item.mTags.Add(&red);
    item.mTags.Add(&green);

    TDataCheckFieldList changes(&mRoot, &mRoot);
    TCheckField* tags = changes.AddCheckField(20);
    // Each call adds one check row to field 20: a value and the state the user left it in. Rows
    // may repeat a value, as blue does.
    const auto row = [&](TDataItem* value, TCheckBoxState state) {
        tags->DataCheckList().Add(std::make_unique<TDataCheckItem>(tags, tags, value, state));
    };
    row(&red, cbUnchecked);
    row(&blue, cbChecked);
    row(&green, cbChecked); // already there: not a second time
    row(&blue, cbChecked);
    changes.AddCheckField(21); // a field the registry does not hold: skipped
    TCheckField* other = changes.AddCheckField(kTitleFieldID); // no list of its own: skipped
    // This row would add red if it were applied, so the skipped field really has something to
    // lose.
    other->DataCheckList().Add(std::make_unique<TDataCheckItem>(other, other, &red, cbChecked));

    item.UpdateCheckFields(nullptr, &changes);
    // Starting from red and green, the unchecked red goes, blue is added at the end, green stays
    // in its place and the second blue adds nothing. The comparison covers the order too.
    EXPECT_EQ(std::vector<TDataItem*>(item.mTags.begin(), item.mTags.end()),
              (std::vector<TDataItem*>{&green, &blue}));

    // Grayed rows and a nil list change nothing.
    TDataCheckFieldList grayed(&mRoot, &mRoot);
    TCheckField* again = grayed.AddCheckField(20);
    again->DataCheckList().Add(std::make_unique<TDataCheckItem>(again, again, &green, cbGrayed));
    item.UpdateCheckFields(nullptr, &grayed);
    item.UpdateCheckFields(nullptr, nullptr);
    EXPECT_EQ(item.mTags.Count(), 2);
    // The list has a single row, so position 5 is past its end. The answer is grayed, the state
    // that changes nothing.
    EXPECT_EQ(again->DataCheckList().getItemState(5), cbGrayed);
    EXPECT_EQ(grayed.CheckFieldByID(20), again);
}
