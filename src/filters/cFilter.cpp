/*
 * Evaluates and edits a tree of AND/OR groups and condition leaves. A caller runs Prepare, then
 * Pass or PassSub for each item; the filter hands the question to its root, groups ask their
 * members in order until the answer is settled, and leaves ask their condition. With the fast pass
 * on, the first leaf is answered from a collection index or from the item's search text instead,
 * and the tree is the fallback. The editing operations move nodes between child lists by removing
 * them with their ownership and adding them elsewhere, so parent links follow the lists.
 */
#include "filters/cFilter.h"

#include "filters/cFilterItemAccess.h"
#include "filters/cFilterTreeList.h"
#include "model/cDataFields.h"
#include "model/cRootItem.h"
#include "services/TextUtilsFolding.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>

namespace {

// Both names must stay lower case: createFilterNode lowers its key before comparing, while the
// node constructors use the constants unchanged as XML names.
const QString kOperatorName = QStringLiteral("operator");
const QString kLeafName = QStringLiteral("node");

// A null node gives null, so callers may pass the parent of a root without testing it first.
TOperatorNode* AsOperator(TFilterNode* node)
{
    return dynamic_cast<TOperatorNode*>(node);
}

} // namespace

// --- TFilterNodeList ---

TFilterNode* TFilterNodeList::GetNode(int index) const
{
    // An index out of range raises here, whereas getChildNode checks first and returns null. Code
    // that may meet an empty group should use getChildNode.
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mNodes[static_cast<std::size_t>(index)].get();
}

int TFilterNodeList::IndexOf(const TFilterNode* node) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (mNodes[static_cast<std::size_t>(i)].get() == node)
            return i;
    return -1;
}

TFilterNode* TFilterNodeList::AddNode(std::unique_ptr<TFilterNode> node, bool setParent)
{
    TFilterNode* raw = node.get();
    if (!node)
        return nullptr;
    if (setParent)
        raw->SetParentNode(mParentNode);
    mNodes.push_back(std::move(node));
    return raw;
}

TFilterNode* TFilterNodeList::InsertNode(int index, std::unique_ptr<TFilterNode> node)
{
    TFilterNode* raw = node.get();
    if (!node)
        return nullptr;
    raw->SetParentNode(mParentNode);
    // A negative index inserts at the front and one past the end appends, so this never raises.
    index = std::clamp(index, 0, GetCount());
    mNodes.insert(mNodes.begin() + index, std::move(node));
    return raw;
}

std::unique_ptr<TFilterNode> TFilterNodeList::RemoveNode(TFilterNode* node)
{
    const int index = IndexOf(node);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TFilterNode> owned = std::move(mNodes[static_cast<std::size_t>(index)]);
    mNodes.erase(mNodes.begin() + index);
    // The returned pointer is the sole owner now. A caller that ignores the result frees the node
    // and everything below it.
    owned->SetParentNode(nullptr);
    return owned;
}

// --- TFilterNode ---

TFilterNode::TFilterNode() : mFilterNodeList(this) {}
TFilterNode::~TFilterNode() = default;

TFilterNode* TFilterNode::getChildNode(int index) const
{
    return index >= 0 && index < ChildCount() ? mFilterNodeList.GetNode(index) : nullptr;
}

TFilterNode* TFilterNode::AddChildNode(std::unique_ptr<TFilterNode> node)
{
    return mFilterNodeList.AddNode(std::move(node), true);
}

// CreateNew supplies an object of the same class with default values, and each child is copied
// through its own virtual Copy, so the result is deep and shares no node. Subclasses call this
// first and then add their own data; their static casts rely on CreateNew returning exactly their
// class.
std::unique_ptr<TFilterNode> TFilterNode::Copy() const
{
    std::unique_ptr<TFilterNode> copy = CreateNew();
    copy->mXMLName = mXMLName;
    for (int i = 0; i < ChildCount(); ++i)
        copy->AddChildNode(mFilterNodeList.GetNode(i)->Copy());
    return copy;
}

std::unique_ptr<TFilterNode> TFilterNode::createFilterNode(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key == kOperatorName)
        return std::make_unique<TOperatorNode>(otAND);
    if (key == kLeafName)
        return std::make_unique<TLeafNode>();
    return nullptr;
}

void TFilterNode::AddToTreeList(TFilterTreeList& treeList, TFilterTreeRow* parentRow, bool)
{
    TFilterTreeRow* row = treeList.AddRow(parentRow);
    row->mNode = this;
    SetTreeListNodeContent(*row);
    for (int i = 0; i < ChildCount(); ++i)
        mFilterNodeList.GetNode(i)->AddToTreeList(treeList, row, false);
}

void TFilterNode::SetTreeListNodeContent(TFilterTreeRow& row)
{
    row.mTexts = {};
}

void TFilterNode::GetListTypes(TListTypeSet& set) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        // Each child fills a set of its own, which is then merged, so whatever a child does to the
        // set it is given cannot drop the types gathered from its siblings.
        TListTypeSet childSet;
        mFilterNodeList.GetNode(i)->GetListTypes(childSet);
        for (int t = 0; t < 256; ++t)
            if (childSet.Contains(t))
                set.Include(t);
    }
}

void TFilterNode::AddReadFields(std::vector<TDataField*>& fields) const
{
    for (int i = 0; i < ChildCount(); ++i)
        mFilterNodeList.GetNode(i)->AddReadFields(fields);
}

// A node without children answers true, since nothing below it ties it to a thread.
bool TFilterNode::PassesFromAnyThread() const
{
    for (int i = 0; i < ChildCount(); ++i)
        if (!mFilterNodeList.GetNode(i)->PassesFromAnyThread())
            return false;
    return true;
}

bool TFilterNode::Holds(const TFilterNode* node) const
{
    if (node == this)
        return true;
    for (int i = 0; i < ChildCount(); ++i)
        if (mFilterNodeList.GetNode(i)->Holds(node))
            return true;
    return false;
}

std::unique_ptr<TFilterNode> TFilterNode::PruneNode(TFilterNode* node)
{
    // The dissolved groups live until this call returns and are then freed. After it, a pointer to
    // a one-member group may be dangling and must be checked with Holds before it is used.
    std::vector<std::unique_ptr<TFilterNode>> dissolved;
    return PruneNodeKeeping(node, dissolved);
}

std::unique_ptr<TFilterNode> TFilterNode::PruneNodeKeeping(TFilterNode* node,
                                                           std::vector<std::unique_ptr<TFilterNode>>& dissolved)
{
    if (!node)
        return nullptr;
    // A direct child is simply taken out. This node is not tidied here, even if one member
    // remains; the caller one level up does that, and the node the operation started on is never
    // dissolved.
    if (mFilterNodeList.IndexOf(node) >= 0)
        return mFilterNodeList.RemoveNode(node);
    std::unique_ptr<TFilterNode> found;
    // Every child is visited once, whatever the loop does to the list.
    std::vector<TFilterNode*> children;
    for (int i = 0; i < ChildCount(); ++i)
        children.push_back(mFilterNodeList.GetNode(i));
    for (TFilterNode* child : children) {
        if (std::unique_ptr<TFilterNode> pruned = child->PruneNodeKeeping(node, dissolved))
            found = std::move(pruned);
        auto* group = AsOperator(child);
        // A plain group with one member means the same as that member, so the member replaces it,
        // moving to the end of this list. With [(A AND B), C], pruning A leaves (B), which
        // dissolves to give [C, B]. A negated group is kept because dissolving it would lose the
        // NOT. Groups on branches that did not hold the node are tidied too, and an empty group is
        // left alone.
        if (group && group->ChildCount() == 1 && !group->IsNot()) {
            AddChildNode(group->Nodes().RemoveNode(group->getChildNode(0)));
            // Kept until the caller's operation ends: its list may still name it.
            dissolved.push_back(mFilterNodeList.RemoveNode(group));
        }
    }
    return found;
}

void TFilterNode::DeleteNode(TFilterNode* node)
{
    PruneNode(node);
}

// The first listed node decides where the new group goes: the search descends until it reaches the
// node that has it as a direct child. Listed nodes outside that subtree stay put. The group is
// appended, so nesting A and B of [A, B, C] with OR gives [C, (A OR B)].
void TFilterNode::Nest(const TFilterNodeRefs& list, TOperatorType operatorType)
{
    if (list.empty())
        return;
    if (mFilterNodeList.IndexOf(list.front()) >= 0) {
        // Shared by all prunings of this loop, so a listed group dissolved by an earlier pass
        // keeps its address occupied and no other node can be mistaken for it.
        std::vector<std::unique_ptr<TFilterNode>> dissolved;
        auto group = std::make_unique<TOperatorNode>(operatorType);
        for (TFilterNode* listed : list) {
            // A listed node that is not (or no longer) below this node stays
            // where it is; nothing is ever in two lists.
            if (listed == this || !Holds(listed))
                continue;
            if (std::unique_ptr<TFilterNode> pruned = PruneNodeKeeping(listed, dissolved))
                group->AddChildNode(std::move(pruned));
        }
        AddChildNode(std::move(group));
        return;
    }
    std::vector<TFilterNode*> children;
    for (int i = 0; i < ChildCount(); ++i)
        children.push_back(mFilterNodeList.GetNode(i));
    for (TFilterNode* child : children)
        if (Holds(child))
            child->Nest(list, operatorType);
}

void TFilterNode::NestNOT(const TFilterNodeRefs& list)
{
    if (list.size() == 1) {
        if (auto* group = AsOperator(list.front())) {
            // A single listed group has its own negation toggled. If that leaves it plain under a
            // parent of the same type, its brackets are redundant: A AND NOT(B AND C) becomes A
            // AND B AND C. The group is freed by that, so the caller's pointer to it is no longer
            // valid.
            group->SetIsNot(!group->IsNot());
            auto* parent = AsOperator(group->Parent());
            if (parent && !group->IsNot() && parent->OperatorType() == group->OperatorType()) {
                while (group->ChildCount() > 0)
                    parent->AddChildNode(group->Nodes().RemoveNode(group->getChildNode(0)));
                parent->Nodes().RemoveNode(group);
            }
            return;
        }
    }
    if (list.empty())
        return;
    TFilterNode* first = list.front();
    auto* p = AsOperator(first->Parent() ? first->Parent() : this);
    if (!p)
        return;
    const int listed = static_cast<int>(list.size());
    // All members of a negated group are listed, so the NOT is taken off the group instead of a
    // second one being wrapped inside. As above, a group now matching its parent's type is merged
    // into it.
    if (p->IsNot() && listed == p->ChildCount()) {
        p->SetIsNot(false);
        auto* grand = AsOperator(p->Parent());
        if (grand && grand->OperatorType() == p->OperatorType()) {
            // Every member moves up, so none is lost with the group.
            while (p->ChildCount() > 0)
                grand->AddChildNode(p->Nodes().RemoveNode(p->getChildNode(0)));
            grand->Nodes().RemoveNode(p);
        }
        return;
    }
    if (listed == p->ChildCount()) {
        p->SetIsNot(true);
        return;
    }
    // Only some members are listed, so they move into a new negated AND group at the end: A and B
    // of [A, B, C] give [C, NOT(A AND B)]. Listed nodes that are not direct members of this parent
    // are skipped.
    auto negated = std::make_unique<TOperatorNode>(otAND);
    negated->SetIsNot(true);
    for (TFilterNode* node : list)
        if (p->Nodes().IndexOf(node) >= 0)
            negated->AddChildNode(p->Nodes().RemoveNode(node));
    p->AddChildNode(std::move(negated));
}

// Searches depth first, the node itself before its children, and stops at the first match. To
// reach every condition on a field, the caller must remove the match and search again.
TFilterNode* TFilterNode::FindConditionNodeByFieldID(int fieldID)
{
    if (auto* leaf = dynamic_cast<TLeafNode*>(this); leaf && leaf->Condition()
        && leaf->Condition()->FieldID() == fieldID)
        return this;
    for (int i = 0; i < ChildCount(); ++i)
        if (TFilterNode* found = mFilterNodeList.GetNode(i)->FindConditionNodeByFieldID(fieldID))
            return found;
    return nullptr;
}

TFilterNode* TFilterNode::FindConditionNodeByField(const TDataField* field)
{
    return field ? FindConditionNodeByFieldID(field->RawID()) : nullptr;
}

// Not virtual, so a leaf's condition is reached from its parent; calling this on a leaf itself
// changes nothing. Negation is not considered, and each condition works on the text as the
// previous one left it.
void TFilterNode::HighlightSearchResults(QString& html, bool caseSensitive)
{
    for (int i = 0; i < ChildCount(); ++i) {
        TFilterNode* child = mFilterNodeList.GetNode(i);
        if (auto* leaf = dynamic_cast<TLeafNode*>(child)) {
            if (leaf->Condition())
                leaf->Condition()->HighlightSearchResults(html, caseSensitive);
        } else {
            child->HighlightSearchResults(html, caseSensitive);
        }
    }
}

// --- TLeafNode ---

TLeafNode::TLeafNode()
{
    mXMLName = kLeafName;
}

TLeafNode::TLeafNode(std::unique_ptr<TCondition> condition) : TLeafNode()
{
    mCondition = std::move(condition);
}

TLeafNode::~TLeafNode() = default;

void TLeafNode::Prepare()
{
    if (mCondition)
        mCondition->Prepare();
}

void TLeafNode::ResolveStrings()
{
    if (mCondition)
        mCondition->ResolveStrings();
}

bool TLeafNode::Pass(TDataItem* item, bool caseSensitive)
{
    return mCondition && mCondition->Pass(item, caseSensitive);
}

bool TLeafNode::PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive)
{
    return mCondition && mCondition->PassSub(item, subItem, caseSensitive);
}

QString TLeafNode::GetDisplayString()
{
    return mCondition ? mCondition->DisplayString() : QString();
}

std::unique_ptr<TFilterNode> TLeafNode::CreateNew() const
{
    return std::make_unique<TLeafNode>();
}

std::unique_ptr<TFilterNode> TLeafNode::Copy() const
{
    std::unique_ptr<TFilterNode> copy = TFilterNode::Copy();
    if (mCondition)
        static_cast<TLeafNode&>(*copy).mCondition = mCondition->Copy();
    return copy;
}

void TLeafNode::SetTreeListNodeContent(TFilterTreeRow& row)
{
    if (mCondition)
        mCondition->SetTreeListNodeContent(row);
}

void TLeafNode::GetListTypes(TListTypeSet& set) const
{
    if (mCondition)
        mCondition->GetListTypes(set);
}

void TLeafNode::AddReadFields(std::vector<TDataField*>& fields) const
{
    if (mCondition)
        mCondition->AddReadFields(fields);
}

bool TLeafNode::PassesFromAnyThread() const
{
    // An empty leaf fails every item without reading anything, so it does not restrict the thread.
    return !mCondition || mCondition->PassesFromAnyThread();
}

// --- TOperatorNode ---

TOperatorNode::TOperatorNode(TOperatorType type) : mType(type)
{
    mXMLName = kOperatorName;
}

void TOperatorNode::Prepare()
{
    for (int i = 0; i < ChildCount(); ++i)
        mFilterNodeList.GetNode(i)->Prepare();
}

void TOperatorNode::ResolveStrings()
{
    for (int i = 0; i < ChildCount(); ++i)
        mFilterNodeList.GetNode(i)->ResolveStrings();
}

bool TOperatorNode::Pass(TDataItem* item, bool caseSensitive)
{
    // An empty group passes every item, so a filter without conditions lets everything through;
    // when negated, it passes none.
    bool result = true;
    if (ChildCount() > 0) {
        // AND stops at the first member that fails, OR at the first that passes.
        const bool stopOn = mType == otOR;
        result = !stopOn;
        for (int i = 0; i < ChildCount(); ++i)
            if (mFilterNodeList.GetNode(i)->Pass(item, caseSensitive) == stopOn) {
                result = stopOn;
                break;
            }
    }
    return mNot ? !result : result;
}

bool TOperatorNode::PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive)
{
    // Unlike Pass, an empty group starts from false here. With members the scan is the same: for
    // AND, stopOn is false and the result starts true, so answers true, false end at the second
    // member with false, which a NOT then turns into true.
    bool result = false;
    if (ChildCount() > 0) {
        const bool stopOn = mType == otOR;
        result = !stopOn;
        for (int i = 0; i < ChildCount(); ++i)
            if (mFilterNodeList.GetNode(i)->PassSub(item, subItem, caseSensitive) == stopOn) {
                result = stopOn;
                break;
            }
    }
    return mNot ? !result : result;
}

QString TOperatorNode::GetDisplayString()
{
    if (ChildCount() == 0)
        return QString();
    // Brackets appear only around several members: a negated OR of a and b reads " NOT (a OR b)",
    // and a negated group with just a reads " NOT a".
    QString text = mNot ? QStringLiteral(" NOT ") : QString();
    const bool several = ChildCount() > 1;
    if (several)
        text += QLatin1Char('(');
    QStringList parts;
    for (int i = 0; i < ChildCount(); ++i)
        parts << mFilterNodeList.GetNode(i)->DisplayString();
    text += parts.join(mType == otOR ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    if (several)
        text += QLatin1Char(')');
    return text;
}

std::unique_ptr<TFilterNode> TOperatorNode::CreateNew() const
{
    return std::make_unique<TOperatorNode>(otAND);
}

std::unique_ptr<TFilterNode> TOperatorNode::Copy() const
{
    std::unique_ptr<TFilterNode> copy = TFilterNode::Copy();
    auto& group = static_cast<TOperatorNode&>(*copy);
    group.mType = mType;
    group.mNot = mNot;
    return copy;
}

void TOperatorNode::SetTreeListNodeContent(TFilterTreeRow& row)
{
    // NOT is shown only for a negated group with one member. With several, this word sits between
    // the members, and the negation is shown by the opening "NOT[" row instead.
    const QString word = mNot && ChildCount() == 1 ? QStringLiteral("NOT")
                         : mType == otOR           ? QStringLiteral("OR")
                                                   : QStringLiteral("AND");
    row.mTexts = {word, QString(), QString()};
}

void TOperatorNode::SetFromTreeListNode(const TFilterTreeRow& row)
{
    // Only the type is taken from the row, never the negation. Text other than OR, in any letter
    // case, gives AND; an empty text leaves the type as it was.
    if (!row.mTexts[0].isEmpty())
        mType = row.mTexts[0].trimmed().toUpper() == QLatin1String("OR") ? otOR : otAND;
}

// Lays the tree out as rows, so several rows can refer to one group: its opening, each operator
// between members, and its closing bracket. A root A AND (B OR C) gives top-level rows A, AND, "["
// and "]", with B, OR and C below the "[" row.
void TOperatorNode::AddToTreeList(TFilterTreeList& treeList, TFilterTreeRow* parentRow, bool isRoot)
{
    auto operatorRow = [this, &treeList](TFilterTreeRow* under) {
        TFilterTreeRow* row = treeList.AddRow(under);
        row->mNode = this;
        SetTreeListNodeContent(*row);
    };
    auto closingRow = [this, &treeList, parentRow] {
        TFilterTreeRow* row = treeList.AddRow(parentRow);
        row->mNode = this;
        row->mTexts = {QStringLiteral("]"), QString(), QString()};
    };
    TFilterTreeRow* own = nullptr;
    // A plain root gets no row of its own, so own stays null for it. The short form below relies
    // on own being set for everything that is not the root.
    if (!isRoot || mNot) {
        own = treeList.AddRow(parentRow);
        own->mNode = this;
        if (ChildCount() > 1 || (isRoot && mNot))
            own->mTexts[0] = mNot ? QStringLiteral("NOT[") : QStringLiteral("[");
    }
    // A group with at most one member needs no brackets: one row with its word, and the member
    // below it.
    if (!isRoot && ChildCount() <= 1) {
        SetTreeListNodeContent(*own);
        for (int i = 0; i < ChildCount(); ++i)
            mFilterNodeList.GetNode(i)->AddToTreeList(treeList, own, false);
        return;
    }
    // The root's members are top-level rows even when it is negated; its "NOT[" and "]" rows then
    // stand beside them, not above them.
    TFilterTreeRow* under = isRoot ? nullptr : own;
    for (int i = 0; i < ChildCount(); ++i) {
        if (i > 0)
            operatorRow(under);
        mFilterNodeList.GetNode(i)->AddToTreeList(treeList, under, false);
    }
    if (!isRoot || mNot)
        closingRow();
}

// --- TFilter ---

TFilter::TFilter() : mRootNode(std::make_unique<TOperatorNode>(otAND)) {}
TFilter::~TFilter() = default;

std::unique_ptr<TFilter> TFilter::Copy() const
{
    auto copy = std::make_unique<TFilter>();
    copy->mName = mName;
    copy->mCaseSensitive = mCaseSensitive;
    // The cast holds because an operator node's Copy always builds an operator node. The fresh
    // filter's default root is freed by the reset.
    copy->mRootNode.reset(static_cast<TOperatorNode*>(mRootNode->Copy().release()));
    return copy;
}

void TFilter::Prepare()
{
    mRootNode->Prepare();
    // Makes the next item look for the index again. Without this, a changed search text would
    // still be answered from the hits of the previous one.
    mIndexSearched = false;
    mSearchIndex.reset();
}

void TFilter::ResolveStrings()
{
    mRootNode->ResolveStrings();
}

// Only the first child is looked at, so a fast pass answered through it ignores further members
// and any negation of the root. An empty root gives null.
TStringCondition* TFilter::ShortcutCondition() const
{
    auto* leaf = dynamic_cast<TLeafNode*>(mRootNode->getChildNode(0));
    return leaf ? dynamic_cast<TStringCondition*>(leaf->Condition()) : nullptr;
}

bool TFilter::FastTest(TDataItem* item, const TStringCondition& condition) const
{
    // An empty regular expression lets every item pass without running a match.
    if (condition.ConditionType() == scRegExp)
        return condition.StringValue().isEmpty() || ItemRegExp(item, condition.StringValue());
    return ItemContainsQuickSearchText(item, condition.StringValue(), mCaseSensitive);
}

int TFilter::IndexedAnswer(TDataItem* item)
{
    // Returns before the search is marked as done, so a null item does not use up the one attempt
    // to find the index.
    if (!item)
        return -1;
    if (!mIndexSearched)
        SearchIndexFor(*item);
    return mSearchIndex ? mSearchIndex->Answer(*item, mIndexHits) : -1;
}

void TFilter::SearchIndexFor(TDataItem& item)
{
    // Set before the early returns below, so a search the index cannot serve is decided once and
    // not tried again for each item. That also holds when the first item has no root: the index
    // stays unused until the next Prepare.
    mIndexSearched = true;
    mSearchIndex.reset();
    const TStringCondition* condition = ShortcutCondition();
    // The index holds the texts lowered: a search that heeds case asks the items.
    if (!condition || condition->ConditionType() != scContains || condition->StringValue().isEmpty() ||
        mCaseSensitive)
        return;
    const TFoldedTextMatcher matcher(condition->StringValue(), false);
    // The index is used only if comparing folded texts settles the match on its own and the index
    // can handle this query; otherwise each item is tested on its own text.
    if (!matcher.FoldedTestDecides() || !TQuickSearchIndex::CanSearch(matcher.FoldedQuery()))
        return;
    TRootItem* root = item.MyRoot();
    if (!root)
        return;
    mSearchIndex = root->QuickSearchIndex();
    if (mSearchIndex)
        mSearchIndex->Search(matcher.FoldedQuery(), mIndexHits);
}

// Tries the cheapest answer first: the index, then the item's search text, then the whole tree. An
// item with no search text, or a filter whose first child is not a string condition, ends at the
// tree even with the fast pass on.
bool TFilter::Pass(TDataItem* item)
{
    if (mFastPass) {
        if (const int answer = IndexedAnswer(item); answer >= 0)
            return answer == 1;
        if (TStringCondition* condition = ShortcutCondition()) {
            // Must be read before ItemSearchString, which may create the text; afterwards one that
            // was already there could not be told from one made just now, and only the latter is
            // released.
            const bool cached = !item->SearchString().isEmpty();
            if (!ItemSearchString(item).isEmpty()) {
                const bool passed = FastTest(item, *condition);
                // An item the index has not reached yet: its text is made
                // again for its record, and kept for every comic it would
                // cost the collection's size over again.
                if (mSearchIndex && !cached)
                    item->ReleaseSearchString();
                return passed;
            }
        }
    }
    return mRootNode->Pass(item, mCaseSensitive);
}

// The index is not consulted here. The shortcut needs search text on both items, and the
// condition's list type picks which one is tested: the main item for the main list type, otherwise
// the sub-item.
bool TFilter::PassSub(TDataItem* item, TDataItem* subItem)
{
    if (mFastPass)
        if (TStringCondition* condition = ShortcutCondition();
            condition && !ItemSearchString(item).isEmpty() && !ItemSearchString(subItem).isEmpty())
            return FastTest(condition->ListType() == kListTypeMain ? item : subItem, *condition);
    return mRootNode->PassSub(item, subItem, mCaseSensitive);
}

void TFilter::GetListTypes(TListTypeSet& set) const
{
    // Replaces whatever the caller's set held, whereas the group nodes below only add to it.
    set = TListTypeSet();
    mRootNode->GetListTypes(set);
}

void TFilter::AddReadFields(std::vector<TDataField*>& fields) const
{
    mRootNode->AddReadFields(fields);
}

bool TFilter::PassesFromAnyThread() const
{
    // The fast pass keeps an index it may build on first use.
    return !mFastPass && mRootNode->PassesFromAnyThread();
}

void TFilter::HighlightSearchResults(QString& html) const
{
    mRootNode->HighlightSearchResults(html, mCaseSensitive);
}

void TFilter::RemoveConditionsOnField(const TDataField* field)
{
    // Each round deletes one matching leaf and searches again from the root, as a deletion can
    // rearrange the tree. A null field finds nothing and ends the loop at once.
    while (TFilterNode* node = mRootNode->FindConditionNodeByField(field)) {
        TFilterNode* parent = node->Parent();
        mRootNode->DeleteNode(node);
        // A parent left with one member may have been dissolved: only nodes
        // still in the tree are looked at.
        while (parent && parent != mRootNode.get() && mRootNode->Holds(parent) && parent->ChildCount() == 0) {
            // Read before the deletion frees the parent. The climb continues only through groups
            // that are now empty: in (A AND NOT[B]), deleting B empties the NOT group, deleting
            // that dissolves the outer group around A, and Holds then stops the loop before the
            // freed group is touched.
            TFilterNode* grandParent = parent->Parent();
            mRootNode->DeleteNode(parent);
            parent = grandParent;
        }
    }
}
