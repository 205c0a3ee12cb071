/*
 * Exercises the filter tree, in which operator nodes own child nodes and leaf nodes own one
 * condition. Leaf, Group and Nodes build trees from conditions with fixed answers, so a test can
 * count which conditions were asked and read the tree's shape from its display string. The tests
 * evaluate trees with Pass and PassSub, then edit them by adding, deleting, nesting and removing
 * by field. An edit may dissolve a group and move its members, so child indexes and raw node
 * pointers taken earlier can be out of date afterwards. ExpectParentsConsistent checks the parent
 * links after such edits.
 */
#include "filters/cFilter.h"

#include "filters/FilterCollection.h"
#include "filters/cValueConditions.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// A condition with a fixed answer that counts how often it is asked.
class TFixedCondition : public TStringCondition {
public:
    // The text comes back through mFieldLabel in GetDisplayString, so a test recognises a leaf by
    // its letter in the filter's display string.
    TFixedCondition(bool answer, const QString& text, int* calls)
        : TStringCondition(fSeries, text, kListTypeMain), mAnswer(answer), mCalls(calls)
    {
    }
    bool Pass(TDataItem*, bool) override
    {
        // Counted before answering and without a null check, so the pointer must be set; Leaf
        // guarantees that.
        ++*mCalls;
        return mAnswer;
    }
    QString GetDisplayString() override { return mFieldLabel; }

private:
    bool mAnswer;
    // Not owned. The counter must live as long as the condition can be asked, which is why tests
    // declare it before the filter.
    int* mCalls;
};

std::unique_ptr<TFilterNode> Leaf(const QString& text, bool answer = true, int* calls = nullptr)
{
    // Static, so the address stays valid after Leaf returns. Leaves without a counter of their own
    // share it, and nobody reads its value.
    static int sink = 0;
    return std::make_unique<TLeafNode>(std::make_unique<TFixedCondition>(answer, text, calls ? calls : &sink));
}

// Takes over the members and keeps their order as the child order. With the default arguments the
// group is plain; a negated one behaves differently when it shrinks to one member.
std::unique_ptr<TFilterNode> Group(TOperatorType type, std::vector<std::unique_ptr<TFilterNode>> members,
                                   bool negated = false)
{
    auto group = std::make_unique<TOperatorNode>(type);
    group->SetIsNot(negated);
    for (auto& member : members)
        group->AddChildNode(std::move(member));
    return group;
}

// Collects nodes through push_back because a braced list cannot give up move-only pointers. The
// fold runs from left to right, so the arguments keep their order, and a pointer to a leaf
// converts to a pointer to the base node.
template <typename... T> std::vector<std::unique_ptr<TFilterNode>> Nodes(T&&... nodes)
{
    std::vector<std::unique_ptr<TFilterNode>> list;
    (list.push_back(std::forward<T>(nodes)), ...);
    return list;
}

// Each node's parent is the node whose list holds it.
void ExpectParentsConsistent(const TFilterNode& node)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        EXPECT_EQ(node.getChildNode(i)->Parent(), &node);
        ExpectParentsConsistent(*node.getChildNode(i));
    }
}

TEST(FilterTest, EmptyFilterPassesComicsButNoComicStoryPair)
{
    FilterCollection c;
    TFilter filter;
    EXPECT_TRUE(filter.DisplayString().isEmpty());
    EXPECT_TRUE(filter.Pass(c.batman));
    // Without members the two calls disagree: Pass accepts the comic, while PassSub rejects the
    // pair.
    EXPECT_FALSE(filter.PassSub(c.batman, c.batman->mStories[0].get()));
    // Negation applies to the empty result too, so both answers flip.
    filter.RootNode()->SetIsNot(true);
    EXPECT_FALSE(filter.Pass(c.batman));
    EXPECT_TRUE(filter.PassSub(c.batman, c.batman->mStories[0].get()));
}

TEST(FilterTest, GroupsStopAtTheDecidingMemberAndNegate)
{
    FilterCollection c;
    int first = 0;
    int second = 0;
    TFilter filter;
    // A root starts as an AND group. A answers false and so decides the result, and B must not be
    // asked: the counters read 1 and 0.
    filter.RootNode()->AddChildNode(Leaf(QStringLiteral("A"), false, &first));
    filter.RootNode()->AddChildNode(Leaf(QStringLiteral("B"), true, &second));
    EXPECT_FALSE(filter.Pass(c.batman));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // With OR, the false answer of A decides nothing, so B is asked for the first time and its
    // true answer passes the comic.
    filter.RootNode()->SetOperatorType(otOR);
    EXPECT_TRUE(filter.Pass(c.batman));
    EXPECT_EQ(second, 1);
    // A OR B is still true, so the negated group gives false. PassSub has to apply the negation as
    // well.
    filter.RootNode()->SetIsNot(true);
    EXPECT_FALSE(filter.PassSub(c.batman, c.batman->mStories[0].get()));
}

TEST(FilterTest, DisplayStrings)
{
    TFilter filter;
    filter.RootNode()->AddChildNode(Leaf(QStringLiteral("A")));
    // A group with a single member shows neither brackets nor an operator.
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("A"));
    filter.RootNode()->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("B"))), true));
    filter.RootNode()->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("C")), Leaf(QStringLiteral("D")))));
    // The two blanks before NOT are expected: one follows AND and the other belongs to the NOT
    // text itself. The negated group has one member and therefore no brackets.
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(A AND  NOT B AND (C OR D))"));
}

TEST(FilterTest, RemovingAMemberDissolvesAPlainOneMemberGroupButKeepsANegatedOne)
{
    TFilter filter;
    TOperatorNode* root = filter.RootNode();
    root->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("A")), Leaf(QStringLiteral("B")))));
    root->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("N"))), true));
    root->AddChildNode(Leaf(QStringLiteral("C")));
    TFilterNode* b = root->getChildNode(0)->getChildNode(1);
    // Leaves the first group with A alone. A plain group of one has no meaning of its own, so it
    // dissolves and A goes to the end of the root: NOT N, C, A. The root still has three members.
    root->DeleteNode(b);
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(root->getChildNode(2)->DisplayString(), QStringLiteral("A"));
    EXPECT_EQ(root->getChildNode(0)->DisplayString(), QStringLiteral(" NOT N"));
    // Deletes C. The negated group stays at index 0 with its single member, because dissolving it
    // would lose the negation.
    root->DeleteNode(root->getChildNode(1));
    EXPECT_EQ(static_cast<TOperatorNode*>(root->getChildNode(0))->IsNot(), true);
    EXPECT_EQ(root->PruneNode(b), nullptr);
    ExpectParentsConsistent(*root);
}

TEST(FilterTest, NestNotNegatesOrDissolvesGroups)
{
    TFilter filter;
    TOperatorNode* root = filter.RootNode();
    // AddChildNode returns a raw pointer to the node, which the tree now owns.
    TFilterNode* group = root->AddChildNode(Group(otAND, Nodes(Leaf(QStringLiteral("A")), Leaf(QStringLiteral("B")))));
    root->AddChildNode(Leaf(QStringLiteral("C")));
    // All members of a plain group: the group is negated.
    root->NestNOT({group->getChildNode(0), group->getChildNode(1)});
    EXPECT_TRUE(static_cast<TOperatorNode*>(group)->IsNot());
    // All members of a negated group whose parent has the same operator:
    // merged into the parent.
    root->NestNOT({group->getChildNode(0), group->getChildNode(1)});
    // The second negation cancels the first, and A and B move behind C. The group is gone, so its
    // pointer must not be used from here on.
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(C AND A AND B)"));
    // Some members: a new negated group of them.
    root->NestNOT({root->getChildNode(1)});
    // Index 1 was A. It leaves its place and the new negated group is appended, which puts B
    // before it.
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(C AND B AND  NOT A)"));
    // A single group toggles back and dissolves into a parent of its kind.
    root->NestNOT({root->getChildNode(2)});
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(C AND B AND A)"));
    ExpectParentsConsistent(*root);
}

TEST(FilterTest, NestAcrossGroupsNeverLeavesANodeInTwoLists)
{
    TFilter filter;
    TOperatorNode* root = filter.RootNode();
    TFilterNode* x = root->AddChildNode(Leaf(QStringLiteral("X")));
    TFilterNode* g = root->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("Y")), Leaf(QStringLiteral("Z")))));
    // Taken before the edit, because G and its indexes do not survive it.
    TFilterNode* y = g->getChildNode(0);
    // Pruning Y dissolves G, which is listed too.
    root->NestOR({x, y, g});
    ExpectParentsConsistent(*root);
    // Taking Y leaves G with Z alone, so G dissolves and Z moves to the root. By the time G's turn
    // comes it no longer exists and has to be skipped. Z therefore ends up outside the new group
    // although G was listed.
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(Z AND (X OR Y))"));

    // A node from another filter stays where it is.
    TFilter other;
    TFilterNode* foreign = other.RootNode()->AddChildNode(Leaf(QStringLiteral("F")));
    root->NestAND({root->getChildNode(0), foreign});
    EXPECT_EQ(foreign->Parent(), other.RootNode());
    ExpectParentsConsistent(*root);
    // Only Z was taken, and it moves behind the OR group.
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("((X OR Y) AND Z)"));
}

TEST(FilterTest, TreeListRows)
{
    TFilter filter;
    TOperatorNode* root = filter.RootNode();
    root->AddChildNode(Leaf(QStringLiteral("A")));
    TFilterNode* group =
        root->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("B")), Leaf(QStringLiteral("C")))));
    root->AddChildNode(Group(otAND, Nodes(Leaf(QStringLiteral("D"))), true));
    TFilterTreeList tree;
    root->AddToTreeList(tree, nullptr, true);
    // A, AND, [ (B, OR, C), ], AND, NOT (D)
    ASSERT_EQ(tree.TopCount(), 6);
    EXPECT_EQ(tree.Top(1)->mTexts[0], QStringLiteral("AND"));
    EXPECT_EQ(tree.Top(2)->mTexts[0], QStringLiteral("["));
    EXPECT_EQ(tree.Top(2)->mNode, group);
    // The operator gets a row of its own between two members, so two conditions give three child
    // rows.
    ASSERT_EQ(tree.Top(2)->ChildCount(), 3);
    EXPECT_EQ(tree.Top(2)->Child(1)->mTexts[0], QStringLiteral("OR"));
    // The closing bracket is a sibling of the opening one and not its child.
    EXPECT_EQ(tree.Top(3)->mTexts[0], QStringLiteral("]"));
    EXPECT_EQ(tree.Top(5)->mTexts[0], QStringLiteral("NOT"));
    // The negated group with one member needs no brackets: D hangs directly below the NOT row.
    EXPECT_EQ(tree.Top(5)->ChildCount(), 1);
    EXPECT_EQ(tree.Top(5)->mImageIndex, -1);

    TFilterTreeRow row;
    // The group is OR already, so this checks that small letters and surrounding blanks do not
    // turn it into something else.
    row.mTexts[0] = QStringLiteral(" or ");
    static_cast<TOperatorNode*>(group)->SetFromTreeListNode(row);
    EXPECT_EQ(static_cast<TOperatorNode*>(group)->OperatorType(), otOR);
}

TEST(FilterTest, CopyFindAndListTypes)
{
    TFilter filter;
    filter.SetName(QStringLiteral("Mine"));
    filter.SetCaseSensitive(true);
    filter.SetFastPass(true);
    // Uses another list type than the leaves made by Leaf, so that GetListTypes has two different
    // values to collect from different depths.
    auto issue = std::make_unique<TIntegerCondition>(fIssue, QString(), kListTypeSection);
    filter.RootNode()->AddChildNode(Group(otOR, Nodes(Leaf(QStringLiteral("A")),
                                                      std::make_unique<TLeafNode>(std::move(issue)))));
    std::unique_ptr<TFilter> copy = filter.Copy();
    EXPECT_EQ(copy->Name(), QStringLiteral("Mine"));
    EXPECT_TRUE(copy->CaseSensitive());
    // Name and case sensitivity are copied, but the fast pass setting is not: a copy starts
    // without it.
    EXPECT_FALSE(copy->FastPass());
    // The nodes are copied as well, so editing the copy leaves the source tree alone.
    EXPECT_NE(copy->RootNode()->getChildNode(0), filter.RootNode()->getChildNode(0));
    ExpectParentsConsistent(*copy->RootNode());
    TFilterNode* found = copy->RootNode()->FindConditionNodeByFieldID(fIssue);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Parent()->Parent(), copy->RootNode());

    // Starts with a foreign value to show that GetListTypes replaces the contents of the set
    // instead of adding to them.
    TListTypeSet types{9};
    copy->GetListTypes(types);
    EXPECT_TRUE(types.Contains(kListTypeMain));
    EXPECT_TRUE(types.Contains(kListTypeSection));
    EXPECT_FALSE(types.Contains(9));
    // SetListType accepts the value; the range error comes when GetListTypes tries to put 300 into
    // the set.
    static_cast<TLeafNode*>(found)->Condition()->SetListType(300);
    EXPECT_THROW(copy->GetListTypes(types), ERangeError);
}

TEST(FilterTest, RemovingAFieldTakesItsConditionsAndEmptiedGroups)
{
    FilterCollection c;
    TFilter filter;
    TOperatorNode* root = filter.RootNode();
    auto onIssue = [] {
        auto condition = std::make_unique<TIntegerCondition>(fIssue, QString(), kListTypeMain);
        return std::make_unique<TLeafNode>(std::move(condition));
    };
    root->AddChildNode(Leaf(QStringLiteral("A")));
    // Removing the condition empties the inner group, and removing that empties the outer one.
    // Both must go, even though the inner one is negated.
    root->AddChildNode(Group(otOR, Nodes(Group(otAND, Nodes(onIssue()), true))));
    // Keeps only B, so this group dissolves into the root and the result is A AND B.
    root->AddChildNode(Group(otOR, Nodes(onIssue(), Leaf(QStringLiteral("B")))));
    filter.RemoveConditionsOnField(c.root.Field(fIssue));
    EXPECT_EQ(root->FindConditionNodeByFieldID(fIssue), nullptr);
    EXPECT_EQ(filter.DisplayString(), QStringLiteral("(A AND B)"));
    ExpectParentsConsistent(*root);
}

TEST(FilterTest, FastPassUsesTheSearchString)
{
    FilterCollection c;
    TFilter filter;
    auto condition = TStringCondition::CreateAnywhereField(kListTypeSection, scRegExp);
    condition->SetStringValue(QStringLiteral("jOKER/i"));
    // The leaf takes ownership of the condition. The raw pointer lets the test change the search
    // string later, inside the filter.
    TStringCondition* raw = condition.get();
    filter.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
    filter.SetFastPass(true);
    EXPECT_TRUE(filter.Pass(c.batman));
    EXPECT_FALSE(filter.Pass(c.spider));
    // With a story, the story is tested for a story-level condition.
    EXPECT_TRUE(filter.PassSub(c.batman, c.batman->mStories[0].get()));
    EXPECT_FALSE(filter.PassSub(c.emile, c.emile->mStories[0].get()));
    // An empty search string restricts nothing, so the comic that failed above now passes, with
    // and without a story.
    raw->SetStringValue(QString());
    EXPECT_TRUE(filter.Pass(c.spider));
    EXPECT_TRUE(filter.PassSub(c.spider, c.spider->mStories[0].get()));
}

} // namespace
