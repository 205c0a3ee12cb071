// Marking many items changed at once: one time, one notice, and the
// search strings of a re-numbered collection.
#include "model/ModelFixtures.h"
#include "model/cModifyBatch.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class ModifyBatchTest : public ::testing::Test {
protected:
    // The target is a plain pointer to a fixture member, so TearDown, which runs before the
    // fixture is destroyed, has to reset it.
    void SetUp() override { SetMainFormTarget(&mCounter); }
    void TearDown() override { SetMainFormTarget(nullptr); }

    TTestItem* AddCleanItem(int index)
    {
        TTestItem* item = mRoot.AddItem();
        item->SetIndex(index);
        // Only items that turn dirty lead to a notice, so each must start clean.
        item->SetDirty(false);
        return item;
    }

    TTestRoot mRoot;
    TNoticeCounter mCounter;
};

QString IdentityOf(int index, int id)
{
    // The separator is a backslash and the letter n, two characters, not a line break.
    return QString::number(index) + QStringLiteral("\\n") + QString::number(id) + QStringLiteral("\\n");
}

} // namespace

TEST_F(ModifyBatchTest, ItemsShareOneTimeAndOneNoticeWhateverTheNesting)
{
    std::vector<TTestItem*> items{AddCleanItem(1), AddCleanItem(2), AddCleanItem(3)};
    TDateTime now = 0;
    {
        TModifyBatch batch;
        now = batch.Now();
        {
            // Closing the inner batch delivers nothing, since the outer one is still open; the
            // notice waits for the outermost end.
            TModifyBatch inner(TModifyBatch::TSearchText::Unchanged);
            items[0]->Modify();
        }
        for (TTestItem* item : items)
            item->Modify();
        EXPECT_EQ(mCounter.Delivered(), 0);
    }
    EXPECT_EQ(mCounter.Delivered(), 1);
    for (TTestItem* item : items) {
        EXPECT_TRUE(item->Dirty());
        EXPECT_EQ(item->LastModified(), now);
    }
    {
        TModifyBatch batch; // nothing turned dirty: no notice
        items[0]->Modify();
    }
    EXPECT_EQ(mCounter.Delivered(), 1);
    EXPECT_EQ(TModifyBatch::Current(), nullptr);
}

TEST_F(ModifyBatchTest, RenumberingPutsTheNewNumbersIntoTheSearchStrings)
{
    // The indices 5, 7, 7 become 1, 2, 3; of the two equal ones, the item added first comes first.
    TTestItem* built = AddCleanItem(5);
    TTestItem* released = AddCleanItem(7);
    TTestItem* unbuilt = AddCleanItem(7);
    built->getSearchString();
    released->getSearchString();
    const std::uint64_t releasedStamp = released->SearchStamp();
    released->ReleaseSearchString();

    mRoot.AssignIndices();

    EXPECT_EQ(mCounter.Delivered(), 1);
    // SearchString is read here instead of getSearchString, so the built string must already have
    // been brought up to date by the renumbering itself.
    EXPECT_EQ(built->SearchString(), IdentityOf(1, built->RawID()));
    // The quick-search index's record of a released string holds the old
    // number: it must not stay current.
    EXPECT_NE(released->SearchStamp(), releasedStamp);
    EXPECT_EQ(released->getSearchString(), IdentityOf(2, released->RawID()));
    EXPECT_EQ(unbuilt->getSearchString(), IdentityOf(3, unbuilt->RawID()));
}
