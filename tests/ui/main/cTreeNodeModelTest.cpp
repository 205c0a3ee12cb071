// Trees the data model builds, shown through the item model: a list's node
// gets its items when first expanded, and a node whose object has no
// details stops offering children once asked.
#include "MainViewsFixtures.h"
#include "model/cTreeNodes.h"
#include "ui/main/cTreeNodeModel.h"

namespace ik::test {
namespace {

// Checks what the item model tells a view about a tree that the data model fills on demand, with
// the model's methods called directly and no view involved. The fixture adds two comics, so the
// item list has two entries and the publisher list has a "DC" to look up. Both tests take the same
// path: a node first claims children while it has none, and a fetch then either fills it or
// withdraws the claim.
class TreeNodeModelTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        AddBooks({{"Watchmen", "DC", "TPB"}, {"Spawn", "Image", "Comic"}});
    }
};

TEST_F(TreeNodeModelTest, ListNodeGetsItsItemsWhenFirstExpanded)
{
    TTreeList tree;
    TTreeNode* books = tree.Root()->AddChild();
    books->SetText("Books");
    books->SetData(mRoot.ItemList());
    books->SetHasChildren(true);
    TTreeNodeModel model(tree, TTreeNodeModel::TKind::TreeView);
    const QModelIndex booksIndex = model.index(0, 0);
    EXPECT_EQ(model.data(booksIndex).toString(), "Books");
    EXPECT_TRUE(model.hasChildren(booksIndex));
    // Counting the rows must not fetch them; the node is still empty although it claims children.
    EXPECT_EQ(model.rowCount(booksIndex), 0);
    ASSERT_TRUE(model.canFetchMore(booksIndex));

    model.fetchMore(booksIndex);
    ASSERT_EQ(model.rowCount(booksIndex), 2);
    // Once filled, the node must refuse another fetch, or a view would go on asking.
    EXPECT_FALSE(model.canFetchMore(booksIndex));
    const QModelIndex first = model.index(0, 0, booksIndex);
    EXPECT_EQ(model.data(first).toString(), mRoot.ItemList()->getItem(0)->TreeDisplayString());
    EXPECT_EQ(model.parent(first), booksIndex);
    EXPECT_EQ(model.data(first, TTreeNodeModel::kImageRole).toInt(), mRoot.ItemList()->getItem(0)->ImageIndexNormal());
}

TEST_F(TreeNodeModelTest, TreeListNodeWithoutDetailsStopsOfferingChildren)
{
    TTreeList tree;
    TLookupItem* dc = mRoot.PublisherList()->GetLookupItemByName("DC");
    // With no parent given the node lands at the top level, where index (0, 0) finds it.
    TTreeNode* node = dc->AddToTreeList(tree, nullptr);
    TTreeNodeModel model(tree, TTreeNodeModel::TKind::TreeList);
    const QModelIndex index = model.index(0, 0);
    EXPECT_EQ(model.data(index).toString(), "DC") << "a tree-list node takes its caption from its object";
    EXPECT_TRUE(model.hasChildren(index)) << "pick-list values show an expand button";
    model.fetchMore(index);
    EXPECT_EQ(node->Count(), 0);
    // The fetch found nothing, so the claim made above is taken back and the expand button goes.
    EXPECT_FALSE(model.hasChildren(index));
    EXPECT_FALSE(model.canFetchMore(index));
}

} // namespace
} // namespace ik::test
