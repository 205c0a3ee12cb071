// The part of an item made on demand: which writes make it, copies, updates
// and compares between items that hold it and items that do not, the clock
// a load stamps its items with, and the field and pick-list indexes by id.
#include "model/ModelFixtures.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class DataItemExtrasTest : public ::testing::Test {
protected:
    // Every value kept in the extras, set to something other than its default.
    static void FillExtras(TDataItem& item)
    {
        item.SetThumbFilePath(QStringLiteral("thumb.jpg"));
        item.SetStoredTesselHash(QStringLiteral("HASH"));
        item.SetShouldUploadUserFrontCover(true);
        item.SetShouldUploadUserBackCover(true);
        item.SetScaledFrontCoverSize(120);
        item.SetScaledBackCoverSize(80);
    }

    TTestRoot mRoot;
};

} // namespace

TEST_F(DataItemExtrasTest, DefaultValuesAndARecordWithoutThemMakeNoExtras)
{
    TDataItem item(&mRoot, &mRoot);
    item.SetThumbFilePath(QString());
    item.SetStoredTesselHash(QString());
    item.SetShouldUploadUserFrontCover(false);
    item.SetShouldUploadUserBackCover(false);
    item.SetScaledFrontCoverSize(0);
    item.SetScaledBackCoverSize(0);
    item.SetUserFrontCoverFileSize(0);
    item.SetUSN(0);
    item.SetSyncingWithCloud(false);
    item.SetMatchFail(QString());
    item.SetAlmanexXML(QString());
    item.SetLoanInfo(nullptr);
    item.SetQuickSearchRecord(-1);
    item.SetLoadingQuickSearchCover(false);
    item.SetQuickSearchCoverImageDataString(QByteArray());
    item.ReleaseSearchString();
    EXPECT_FALSE(item.HasExtras());
    EXPECT_TRUE(item.ThumbFilePath().isEmpty());
    EXPECT_EQ(item.QuickSearchRecord(), -1);
    EXPECT_EQ(item.LoanInfo(), nullptr);
    EXPECT_EQ(item.LoanListIfAny(), nullptr);

    // A stored record with an empty hash and no cover size: the item read
    // from it holds none either, and writes the same bytes back.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item.SaveToStream(w); });
    TRecordReader reader(bytes, 340, 2341);
    TDataItem read(&mRoot, &mRoot);
    read.LoadFromStream(*reader.reader, 340, 2341);
    EXPECT_FALSE(read.HasExtras());
    EXPECT_EQ(WrittenBytes([&](TCryptWriter& w) { read.SaveToStream(w); }), bytes);

    // The first value that is not a default makes them.
    read.SetScaledFrontCoverSize(5);
    EXPECT_TRUE(read.HasExtras());
    EXPECT_EQ(read.ScaledFrontCoverSize(), 5);
}

TEST_F(DataItemExtrasTest, CopiesAssignmentsUpdatesAndComparesAcrossItemsWithAndWithoutExtras)
{
    TTestItem full(&mRoot, &mRoot);
    FillExtras(full);
    TTestItem plain(&mRoot, &mRoot);
    ASSERT_TRUE(full.HasExtras());
    ASSERT_FALSE(plain.HasExtras());

    // A copy of an item with extras has its own, with every value.
    std::unique_ptr<TDataItem> copy = full.Copy(&mRoot, &mRoot, true, true);
    EXPECT_EQ(copy->ThumbFilePath(), QStringLiteral("thumb.jpg"));
    EXPECT_EQ(copy->StoredTesselHash(), QStringLiteral("HASH"));
    EXPECT_TRUE(copy->ShouldUploadUserFrontCover());
    EXPECT_TRUE(copy->ShouldUploadUserBackCover());
    EXPECT_EQ(copy->ScaledFrontCoverSize(), 120);
    EXPECT_EQ(copy->ScaledBackCoverSize(), 80);
    EXPECT_TRUE(copy->IsEqual(&full));
    copy->SetThumbFilePath(QStringLiteral("other.jpg"));
    EXPECT_EQ(full.ThumbFilePath(), QStringLiteral("thumb.jpg")) << "the copy's extras are not the source's";

    // A copy of an item without extras makes none and compares equal.
    std::unique_ptr<TDataItem> plainCopy = plain.Copy(&mRoot, &mRoot, true, true);
    EXPECT_FALSE(plainCopy->HasExtras());
    EXPECT_TRUE(plainCopy->IsEqual(&plain));

    // Assigning an item without extras over one with them clears the values
    // the assignment carries (the hash only when asked to).
    TTestItem target(&mRoot, &mRoot);
    FillExtras(target);
    target.CopyFrom(&plain, false, false);
    EXPECT_TRUE(target.ThumbFilePath().isEmpty());
    EXPECT_FALSE(target.ShouldUploadUserFrontCover());
    EXPECT_FALSE(target.ShouldUploadUserBackCover());
    EXPECT_EQ(target.StoredTesselHash(), QStringLiteral("HASH"));
    target.CopyFrom(&plain, false, true);
    EXPECT_TRUE(target.StoredTesselHash().isEmpty());

    // An item whose extras hold only defaults equals one without extras,
    // both ways.
    EXPECT_TRUE(target.HasExtras());
    target.SetScaledFrontCoverSize(0);
    EXPECT_TRUE(target.IsEqual(&plain));
    EXPECT_TRUE(plain.IsEqual(&target));
    EXPECT_FALSE(plain.IsEqual(&full));
    EXPECT_FALSE(full.IsEqual(&plain));

    // Update: a source without extras leaves the target's picture; a
    // cleared picture id empties it; a source with one brings it.
    TTestItem updated(&mRoot, &mRoot);
    FillExtras(updated);
    updated.Update(&plain, {});
    EXPECT_EQ(updated.ThumbFilePath(), QStringLiteral("thumb.jpg"));
    updated.Update(&plain, TIDSet{kFieldThumbFilePath});
    EXPECT_TRUE(updated.ThumbFilePath().isEmpty());
    TTestItem fresh(&mRoot, &mRoot);
    fresh.Update(&full, {});
    EXPECT_EQ(fresh.ThumbFilePath(), QStringLiteral("thumb.jpg"));
}

TEST_F(DataItemExtrasTest, InitResetsTheCoverStateAndTheLoanKeptInTheExtras)
{
    TTestItem item(&mRoot, &mRoot);
    FillExtras(item);
    TTestItem loan(&mRoot, &mRoot);
    item.SetLoanInfo(&loan);
    item.SetUserFrontCoverFileSize(10);
    item.Init();
    EXPECT_EQ(item.LoanInfo(), nullptr);
    EXPECT_EQ(item.UserFrontCoverFileSize(), 0);
    EXPECT_EQ(item.ScaledFrontCoverSize(), 0);
    EXPECT_FALSE(item.ShouldUploadUserFrontCover());
    // What Init never reset stays.
    EXPECT_EQ(item.ThumbFilePath(), QStringLiteral("thumb.jpg"));
}

TEST_F(DataItemExtrasTest, ALoadReadsTheClockOnceForAllItsItems)
{
    std::vector<std::unique_ptr<TTestItem>> loaded;
    TDateTime stamp = 0;
    {
        const TItemClockScope clock;
        stamp = ItemClockNow();
        for (int i = 0; i < 3; ++i)
            loaded.push_back(std::make_unique<TTestItem>(&mRoot, &mRoot));
        {
            const TItemClockScope inner;
            EXPECT_GE(ItemClockNow(), stamp);
        }
        EXPECT_EQ(ItemClockNow(), stamp) << "an inner scope gives the outer one back";
    }
    for (const auto& item : loaded) {
        EXPECT_EQ(item->DateAdded(), stamp);
        EXPECT_EQ(item->LastModified(), stamp);
    }
    // Outside a load the clock is read again.
    const TTestItem later(&mRoot, &mRoot);
    EXPECT_GE(later.DateAdded(), stamp);
    EXPECT_EQ(later.DateAdded(), later.LastModified());
}

TEST_F(DataItemExtrasTest, FieldsAreFoundByIdAfterIdChangesAndRemovals)
{
    TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
    TDataField* title = fields.getField(kTitleFieldID);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(fields.getField(kPriceFieldID)->RawID(), kPriceFieldID);

    // A field that takes another id is found by the new one only.
    title->SetRawID(777);
    EXPECT_EQ(fields.getField(kTitleFieldID), nullptr);
    EXPECT_EQ(fields.getField(777), title);
    title->SetRawID(kTitleFieldID);
    EXPECT_EQ(fields.getField(kTitleFieldID), title);
    EXPECT_EQ(fields.getField(777), nullptr);

    // A field taken out is no longer found; one added is.
    std::unique_ptr<TDataItem> price = fields.Extract(fields.getField(kPriceFieldID));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(fields.getField(kPriceFieldID), nullptr);
    fields.AddOwned(std::move(price));
    EXPECT_NE(fields.getField(kPriceFieldID), nullptr);
    EXPECT_EQ(fields.getField(-1), nullptr);

    fields.ClearAndFree();
    EXPECT_EQ(fields.getField(kTitleFieldID), nullptr);
}

TEST_F(DataItemExtrasTest, PickListsAreFoundByFieldAfterTheirFieldsChange)
{
    constexpr int kFirstField = 500;
    constexpr int kSecondField = 501;
    TLookupListInfoList& infos = mRoot.MetaInfo()->LookupListInfoList();
    TLookupListInfo* first = infos.AddListInfo(std::make_unique<TLookupListInfo>(
        &mRoot, 90001, QStringLiteral("First"), std::make_unique<TLookupList>(&mRoot, &mRoot), kFirstField, 0, -1));
    EXPECT_EQ(infos.getListInfoFromFieldID(kFirstField), first);
    EXPECT_EQ(infos.getListInfoFromFieldID(kSecondField), nullptr);

    first->AddField(kSecondField);
    EXPECT_EQ(infos.getListInfoFromFieldID(kSecondField), first);
    first->RemoveField(kSecondField);
    EXPECT_EQ(infos.getListInfoFromFieldID(kSecondField), nullptr);

    // The first info that serves a field answers for it, as before.
    TLookupListInfo* second = infos.AddListInfo(std::make_unique<TLookupListInfo>(
        &mRoot, 90002, QStringLiteral("Second"), std::make_unique<TLookupList>(&mRoot, &mRoot), kFirstField, 0, -1));
    EXPECT_EQ(infos.getListInfoFromFieldID(kFirstField), first);
    EXPECT_TRUE(infos.AddField(kFirstField, kSecondField));
    EXPECT_EQ(infos.getListInfoFromFieldID(kSecondField), first);

    // An info taken out answers for nothing any more.
    std::unique_ptr<TDataItem> removed = infos.Extract(first);
    EXPECT_EQ(infos.getListInfoFromFieldID(kFirstField), second);
    EXPECT_EQ(infos.getListInfoFromFieldID(kSecondField), nullptr);
    removed.reset();
    infos.ClearAndFree();
    EXPECT_EQ(infos.getListInfoFromFieldID(kFirstField), nullptr);
}
