/*
 * Keeps a working copy of one saved filter and carries out the editor's commands on it. Edits
 * change only that copy until Commit writes it over the entry it was opened from, while adding,
 * renaming and removing filters act on the list at once. Cancel can still undo all of this,
 * because the constructor copies the whole list and notes the active positions before anything
 * changes. The tree commands work on displayed rows: a row leads to its node, the node is checked
 * against the copy's root, and the root then regroups, negates or deletes. The static helpers tell
 * the window which cells, labels, values and editors suit a condition.
 */
#include "filters/cFilterEditor.h"

#include "filters/cValueConditions.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Multiplier that packs a list type and a raw field id into one code. Raw ids offered by
// FieldEntries stay below 1000000, so the two parts never overlap: list type 3 and field 42 give
// 30000042, which divided by the factor is 3 again.
constexpr int kListTypeFactor = 10000000;

// The remainder strips a packed list type from the field id, so 30000042 looks up field 42. The
// result is null without a condition, a current root or its meta info, and callers must test it.
TDataField* FieldOf(const TCondition* condition)
{
    TRootItem* root = CurrentRoot();
    if (!condition || !root || !root->MetaInfo())
        return nullptr;
    return root->MetaInfo()->FieldList().getField(condition->FieldID() % 1000000);
}

TCondition* ConditionOf(const TFilterNode* node)
{
    const auto* leaf = dynamic_cast<const TLeafNode*>(node);
    return leaf ? leaf->Condition() : nullptr;
}

// A null condition gives false here, because dynamic_cast of null yields null.
bool IsAnywhere(const TCondition* condition)
{
    const auto* text = dynamic_cast<const TStringCondition*>(condition);
    return text && text->IsAnywhereCondition();
}

// The node of a row's parent row; nil at the top level.
TFilterNode* ParentRowNode(const TFilterTreeRow& row)
{
    return row.Parent() ? row.Parent()->mNode : nullptr;
}

// Every row lies under the same parent row (so at the same level).
bool SameParentRow(const TFilterTreeRows& rows)
{
    // front() is read only inside the lambda, so an empty selection yields true without touching
    // it.
    return std::all_of(rows.begin(), rows.end(),
                       [&rows](const TFilterTreeRow* row) { return row->Parent() == rows.front()->Parent(); });
}

} // namespace

TFilterEditorModel::TFilterEditorModel(TFilterList& filters, TFilterKind kind) : mFilters(filters), mKind(kind)
{
    // The snapshot holds copies in list order, so that the positions noted below still fit once
    // Cancel has put them back.
    for (int i = 0; i < mFilters.Count(); ++i)
        mSnapshot.push_back(mFilters.getFilter(i)->Copy());
    // Positions are kept instead of pointers because Cancel fills the list with other objects than
    // the ones that are active now.
    mActiveMainIndex = mFilters.IndexOf(mFilters.ActiveMainFilter());
    mActiveMCEIndex = mFilters.IndexOf(mFilters.ActiveMCEFilter());
    if (TFilter* active = mKind == fiMCE ? mFilters.ActiveMCEFilter() : mFilters.ActiveMainFilter())
        ShowFilter(active);
    else if (mFilters.Count() > 0)
        ShowFilter(mFilters.getFilter(0));
}

TFilterEditorModel::~TFilterEditorModel() = default;

// The stored pointer is only handed to the list to be looked up, not dereferenced here. That way
// an entry that has left the list gives null instead of an access to a dead object.
TFilter* TFilterEditorModel::SavedEditFilter() const
{
    const int index = mEditFilter ? mFilters.IndexOf(mSavedFilter) : -1;
    return index >= 0 ? mFilters.getFilter(index) : nullptr;
}

// Replaces the edit filter without committing it, so a caller that wants to keep pending edits
// must call Commit first, as NewFilter does. Null clears both the copy and the link to the saved
// filter.
void TFilterEditorModel::ShowFilter(const TFilter* saved)
{
    mEditFilter = saved ? saved->Copy() : nullptr;
    mSavedFilter = saved;
}

void TFilterEditorModel::Commit()
{
    if (TFilter* saved = SavedEditFilter()) {
        const int index = mFilters.IndexOf(saved);
        // The list keeps a copy in a new object: follow it there.
        mFilters.SetFilter(index, mEditFilter.get());
        mSavedFilter = mFilters.getFilter(index);
    }
}

TFilter* TFilterEditorModel::NewFilter()
{
    // Pending edits go into their saved filter before ShowFilter replaces the working copy.
    Commit();
    TFilter* created = mFilters.AddNewFilter();
    ShowFilter(created);
    return created;
}

TFilter* TFilterEditorModel::DuplicateFilter()
{
    if (!mEditFilter)
        return nullptr;
    const QString copyWord = LangText(QStringLiteral("strCopy"), QStringLiteral("Copy"));
    QString name = QStringLiteral("%1 %2").arg(mEditFilter->Name(), copyWord);
    // Counts up until the list has no filter of that name: with "Main" and "Main Copy" present the
    // result is "Main Copy 1", and with that one present too, "Main Copy 2".
    for (int n = 1; mFilters.FindFilter(name); ++n)
        name = QStringLiteral("%1 %2 %3").arg(mEditFilter->Name(), copyWord).arg(n);
    // The copy is taken from the edit filter, so it includes edits that were not committed yet.
    std::unique_ptr<TFilter> copy = mEditFilter->Copy();
    copy->SetName(name);
    TFilter* added = mFilters.AddFilter(std::move(copy));
    ShowFilter(added);
    return added;
}

bool TFilterEditorModel::RenameFilter(const QString& newName)
{
    const QString trimmed = newName.trimmed();
    TFilter* saved = SavedEditFilter();
    if (!saved || trimmed.isEmpty())
        return false;
    // An unchanged name counts as success and skips the search. A change of letter case only goes
    // on to the loop, which leaves out the filter itself and so allows it.
    if (trimmed == saved->Name())
        return true;
    // Any other filter of that name refuses it, also the second of two
    // names that differ only in letter case.
    const QString wanted = LowerAZ(trimmed);
    for (int i = 0; i < mFilters.Count(); ++i) {
        const TFilter* other = mFilters.getFilter(i);
        if (other != saved && LowerAZ(other->Name().trimmed()) == wanted)
            return false;
    }
    saved->SetName(trimmed);
    // The edit filter needs the name as well, or the next Commit would write the old one back.
    mEditFilter->SetName(trimmed);
    return true;
}

void TFilterEditorModel::RemoveFilter()
{
    TFilter* saved = SavedEditFilter();
    if (!saved)
        return;
    // The position has to be read before the deletion, since afterwards the filter can no longer
    // be found.
    const int index = mFilters.IndexOf(saved);
    mFilters.DeleteFilter(saved);
    // Both are cleared before NewFilter runs, so its Commit finds no saved filter and writes
    // nothing.
    mEditFilter.reset();
    mSavedFilter = nullptr;
    if (mFilters.Count() == 0) {
        NewFilter();
        return;
    }
    // The same position now holds the following filter. Removing position 2 of three leaves two,
    // and min(2, 1) shows the last one; removing position 0 shows the former second.
    ShowFilter(mFilters.getFilter(std::min(index, mFilters.Count() - 1)));
}

void TFilterEditorModel::Accept()
{
    Commit();
    // Fetched only after Commit, which puts a new object into the list and makes an earlier
    // pointer stale.
    TFilter* saved = SavedEditFilter();
    if (mKind == fiMCE) {
        if (saved)
            mFilters.setActiveMCEFilterByIdx(mFilters.IndexOf(saved));
        else
            mFilters.SetActiveMCEFilter(nullptr);
    } else if (saved) {
        mFilters.setActiveMainFilterByIdx(mFilters.IndexOf(saved));
    } else {
        mFilters.SetActiveMainFilter(nullptr);
    }
    // With the snapshot gone and the model closed, a later Cancel returns at once and leaves the
    // accepted list alone.
    mSnapshot.clear();
    mClosed = true;
}

void TFilterEditorModel::Cancel()
{
    // Once accepted (or cancelled) there is nothing left to put back.
    if (mClosed)
        return;
    mClosed = true;
    // The list is emptied before the copies move in, so each copy lands at its original position.
    // The active filters are set after that, when their positions exist again.
    mFilters.ClearAndFree();
    for (auto& filter : mSnapshot)
        mFilters.AddFilter(std::move(filter));
    mSnapshot.clear();
    // The entry it pointed to was removed with the old list.
    mSavedFilter = nullptr;
    if (mActiveMainIndex >= 0)
        mFilters.setActiveMainFilterByIdx(mActiveMainIndex);
    if (mActiveMCEIndex >= 0)
        mFilters.setActiveMCEFilterByIdx(mActiveMCEIndex);
    mEditFilter.reset();
}

// --- The condition tree ---

std::vector<TFilterFieldEntry> TFilterEditorModel::FieldEntries() const
{
    std::vector<TFilterFieldEntry> entries;
    entries.push_back({QStringLiteral("[%1]").arg(LangText(QStringLiteral("strAnyField"), QStringLiteral("Any Field"))),
                       TCondition::kAnyFieldID});
    // Without a current root or meta info the drop-down still offers the entry for any field.
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return entries;
    const TDataFieldList& fields = root->MetaInfo()->FieldList();
    TListTypeSet mainOnly;
    mainOnly.Include(kListTypeMain);
    for (int listType = 0; listType < 256; ++listType) {
        if (!mListTypeSet.Contains(listType))
            continue;
        // For the details list type, fields of group 0 that belong to the main list type and no
        // other are offered as well, although their own set does not contain the details type.
        const bool details = listType == root->GetDetailsListtype();
        for (int i = 0; i < fields.Count(); ++i) {
            TDataField* field = fields.getItem(i);
            const bool usable = field->RawID() < 1000000
                                && (field->ListTypes().Contains(listType)
                                    || (details && field->Group() == 0 && field->ListTypes() == mainOnly));
            // The same field appears once for each list type it is usable in, each time with a
            // different code, for example 42 under list type 0 and 30000042 under list type 3.
            if (usable)
                entries.push_back({TFilterList::GetLabelForField(field, listType, true),
                                   listType * kListTypeFactor + field->RawID()});
        }
    }
    // Stable, so entries with equal text stay in order of list type and then field position.
    // CodeOfFieldText takes the first match, which makes that order decide the code.
    std::stable_sort(entries.begin(), entries.end(), [](const TFilterFieldEntry& a, const TFilterFieldEntry& b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    return entries;
}

int TFilterEditorModel::CodeOfFieldText(const std::vector<TFilterFieldEntry>& entries, const QString& text)
{
    for (const TFilterFieldEntry& entry : entries)
        if (entry.text == text)
            return entry.code;
    return -1;
}

bool TFilterEditorModel::IsBracketRow(const TFilterTreeRow& row)
{
    const QString& first = row.mTexts[0];
    return first == QLatin1String("[") || first == QLatin1String("NOT") || first == QLatin1String("NOT[")
           || first == QLatin1String("]");
}

// A plain "NOT" row is not among the excluded texts, so it returns its node as long as no rows lie
// below it.
TFilterNode* TFilterEditorModel::FocusableNode(const TFilterTreeRow& row)
{
    const QString& first = row.mTexts[0];
    if (first == QLatin1String("[") || first == QLatin1String("NOT[") || first == QLatin1String("]")
        || row.ChildCount() > 0)
        return nullptr;
    return row.mNode;
}

// Turns rows into distinct nodes in selection order. Several rows can show one node, such as the
// brackets of a group, and the tree operations should get it once.
TFilterNodeRefs TFilterEditorModel::SelectedNodes(const TFilterTreeRows& rows)
{
    TFilterNodeRefs nodes;
    for (const TFilterTreeRow* row : rows) {
        TFilterNode* parentNode = ParentRowNode(*row);
        // A row sharing its parent row's node belongs to the parent's own display and is no child
        // that could be grouped.
        if (!row->mNode || row->mNode == parentNode)
            continue;
        // Operator rows at the top level are left out, so grouping and inverting act on the
        // conditions beside them.
        if (!parentNode && dynamic_cast<TOperatorNode*>(row->mNode))
            continue;
        if (std::find(nodes.begin(), nodes.end(), row->mNode) == nodes.end())
            nodes.push_back(row->mNode);
    }
    return nodes;
}

TFilterEditorCommands TFilterEditorModel::Commands(const TFilterTreeRows& selected, const TFilterNode* focused,
                                                   bool filterRowSelected) const
{
    TFilterEditorCommands commands;
    const TFilter* filter = mEditFilter.get();
    commands.addCondition = filter != nullptr;
    commands.filterCommands = filterRowSelected;
    if (!filter)
        return commands;

    const TOperatorNode* root = filter->RootNode();
    // True when the root's single child has no children itself; removing it would leave the filter
    // without conditions.
    const bool lastCondition = root->ChildCount() == 1 && root->getChildNode(0)->ChildCount() == 0;
    const bool parentWithChildren = dynamic_cast<const TOperatorNode*>(focused) && focused->ChildCount() > 0;
    commands.removeCondition = focused && selected.size() <= 1 && !parentWithChildren && !lastCondition;

    if (selected.size() > 1 && SameParentRow(selected)) {
        const int conditionRows = static_cast<int>(std::count_if(
            selected.begin(), selected.end(), [](const TFilterTreeRow* row) { return ConditionOf(row->mNode); }));
        const TFilterNode* parentNode = ParentRowNode(*selected.front());
        // Top-level rows have no parent row, and their nodes are measured against the root
        // instead.
        if (!parentNode)
            parentNode = root;
        const TFilterNodeRefs nodes = SelectedNodes(selected);
        // Selecting every child of a group would only wrap the whole group again. Of three
        // conditions, two can be grouped, but all three cannot.
        const bool allChildren = static_cast<int>(nodes.size()) >= parentNode->ChildCount()
                                 && std::all_of(nodes.begin(), nodes.end(), [parentNode](const TFilterNode* node) {
                                        return node->Parent() == parentNode;
                                    });
        commands.groupConditions = conditionRows >= 2 && !allChildren;
        commands.nestNOT = true;
    } else if (selected.size() == 1) {
        const QString& first = selected.front()->mTexts[0];
        // A single row can be inverted unless it is the "AND" or "OR" word between conditions.
        // Several rows under different parents reach neither branch, so both commands stay off.
        commands.nestNOT = first != QLatin1String("AND") && first != QLatin1String("OR");
    }
    return commands;
}

TFilterCellAccess TFilterEditorModel::CellAccess(const TFilterTreeRow* firstSelected, const TFilterNode* focused)
{
    TFilterCellAccess access;
    access.editable[0] = true;
    const bool focusedOperator = dynamic_cast<const TOperatorNode*>(focused) != nullptr;
    // This is the state when nothing usable is focused; the focused node has the last word and
    // sets the first cell again below.
    if ((firstSelected && IsBracketRow(*firstSelected)) || focusedOperator)
        access.editable[0] = false;
    if (focusedOperator) {
        access.operatorEditor = true;
        access.editable[0] = access.focusable[0] = true;
    } else if (const TCondition* condition = ConditionOf(focused)) {
        access.editable[0] = access.focusable[0] = true;
        // A condition on any field has no comparison to choose, matching the empty list from
        // ComparisonLabels.
        const bool anyField = condition->FieldID() == TCondition::kAnyFieldID;
        access.editable[1] = access.focusable[1] = !anyField;
        access.editable[2] = access.focusable[2] = true;
    }
    return access;
}

TFilterNode* TFilterEditorModel::AddCondition(TFilterNode* focused, const TFilterTreeRow* firstSelected)
{
    if (!mEditFilter)
        return nullptr;
    TRootItem* root = CurrentRoot();
    TDataField* field = root ? root->getDefaultFilterField() : nullptr;
    const QString label = TFilterList::GetLabelForField(field, kListTypeMain, true);
    std::unique_ptr<TCondition> condition =
        field ? TCondition::createConditionForField(field, label, kListTypeMain) : nullptr;
    // Reached without a default field and also when no condition could be made for it; the new row
    // then searches for text in any field.
    if (!condition)
        condition = TStringCondition::CreateAnywhereField(kListTypeMain, scContains);
    TFilterNode* target = dynamic_cast<TOperatorNode*>(focused);
    if (!target && firstSelected)
        target = ParentRowNode(*firstSelected);
    // A target outside the edit filter's tree would put the condition where it is never saved, so
    // the root takes it.
    if (!target || !mEditFilter->RootNode()->Holds(target))
        target = mEditFilter->RootNode();
    return target->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
}

bool TFilterEditorModel::RemoveCondition(TFilterNode* node)
{
    if (!mEditFilter || !node)
        return false;
    TOperatorNode* root = mEditFilter->RootNode();
    if (node == root || !root->Holds(node))
        return false;
    // Collected from the nearest group upwards before the deletion, because the node's parent link
    // cannot be followed afterwards.
    std::vector<const TFilterNode*> ancestors;
    for (TFilterNode* up = node->Parent(); up && up != root; up = up->Parent())
        ancestors.push_back(up);
    root->DeleteNode(node);
    // Groups are compared by address only: one that was dissolved on the way
    // is no longer below the root.
    for (const TFilterNode* ancestor : ancestors) {
        auto* group = const_cast<TFilterNode*>(ancestor);
        // Holds must be asked first, since ChildCount on a dissolved group would read a dead
        // object. If the node was the only child of B, and B the only child of A, then B goes
        // first and A next; the first group with children left ends the walk.
        if (!root->Holds(ancestor) || group->ChildCount() > 0)
            break;
        root->DeleteNode(group);
    }
    return true;
}

void TFilterEditorModel::GroupConditions(const TFilterTreeRows& selected)
{
    if (!mEditFilter || selected.empty())
        return;
    const auto* parent = dynamic_cast<const TOperatorNode*>(ParentRowNode(*selected.front()));
    // The new group gets the opposite operator of its parent row, as the same one would not change
    // the result: AND inside OR, otherwise OR, also where there is no parent row.
    const TOperatorType type = parent && parent->OperatorType() == otOR ? otAND : otOR;
    mEditFilter->RootNode()->Nest(SelectedNodes(selected), type);
}

void TFilterEditorModel::NestNOT(const TFilterTreeRows& selected)
{
    if (!mEditFilter || selected.empty())
        return;
    // A lone bracket row is handled apart because SelectedNodes may drop it, as a row of its
    // parent's node or as a top-level operator. Its node, and so the whole group, is inverted
    // directly.
    if (selected.size() == 1 && IsBracketRow(*selected.front())) {
        if (selected.front()->mNode)
            mEditFilter->RootNode()->NestNOT({selected.front()->mNode});
        return;
    }
    mEditFilter->RootNode()->NestNOT(SelectedNodes(selected));
}

void TFilterEditorModel::CellEdited(const TFilterTreeRow& row, int column,
                                    const std::vector<TFilterFieldEntry>& entries)
{
    // The node must still be in the edit filter's tree before it is changed.
    if (!mEditFilter || !row.mNode || !mEditFilter->RootNode()->Holds(row.mNode))
        return;
    auto* leaf = dynamic_cast<TLeafNode*>(row.mNode);
    if (!leaf) {
        row.mNode->SetFromTreeListNode(row);
        return;
    }
    // Comparison and value belong to the existing condition, so only a change in the first cell
    // builds a new one.
    if (column != 0) {
        if (leaf->Condition())
            leaf->Condition()->SetFromTreeListNode(row);
        return;
    }
    const QString& text = row.mTexts[0];
    const int code = text.isEmpty() ? -1 : CodeOfFieldText(entries, text);
    // The division recovers the list type from the code, 30000042 giving 3. It truncates towards
    // zero, so the negative codes for any field and for unknown text give 0.
    const int listType = text.isEmpty() ? kListTypeMain : code / kListTypeFactor;
    std::unique_ptr<TCondition> condition = TCondition::createConditionForFieldByID(code, text, listType);
    const TCondition* old = leaf->Condition();
    // The row's other cells still hold the old comparison and value, which only a condition of the
    // same class can read back. The old condition must live until this test is done, so it is
    // replaced last.
    if (old && typeid(*condition) == typeid(*old))
        condition->SetFromTreeListNode(row);
    leaf->SetCondition(std::move(condition));
}

QStringList TFilterEditorModel::ComparisonLabels(const TCondition* condition)
{
    QStringList labels;
    const TConditionTypeNames* names = condition && !IsAnywhere(condition) ? condition->TypeNames() : nullptr;
    // The position of a label in the list equals its comparison number, so none may be skipped or
    // sorted.
    if (names)
        for (int type = 0; type < static_cast<int>(names->identifiers.size()); ++type)
            labels << TCondition::getConditionTypeLabel(*names, type);
    return labels;
}

std::vector<std::pair<QString, int>> TFilterEditorModel::ValueItems(const TCondition* condition)
{
    std::vector<std::pair<QString, int>> items;
    TDataField* field = FieldOf(condition);
    if (!field || IsAnywhere(condition))
        return items;
    const bool textual = dynamic_cast<const TStringCondition*>(condition)
                         || dynamic_cast<const TLookupCondition*>(condition);
    // Text and lookup conditions offer the entries of the lookup list. The number beside each text
    // is its position in that list, not an id of the entry.
    if (textual && dynamic_cast<TLookupDataField*>(field)) {
        TRootItem* root = CurrentRoot();
        if (TLookupList* list = root ? root->LookupListFromField(field) : nullptr) {
            TLookupListEntries entries;
            list->ListAll(entries, false, 1);
            for (int i = 0; i < static_cast<int>(entries.size()); ++i)
                items.emplace_back(entries[static_cast<std::size_t>(i)].text, i);
        }
    } else if (dynamic_cast<const TEnumCondition*>(condition)) {
        if (auto* enumerated = dynamic_cast<TEnumeratedDataField*>(field))
            for (int i = 0; i < enumerated->DescriptionCount(); ++i)
                items.emplace_back(enumerated->getDescription(i), i);
    } else if (dynamic_cast<const TBoolCondition*>(condition)) {
        if (dynamic_cast<TBooleanDataField*>(field))
            items = TBoolCondition::ListAllValues();
    }
    return items;
}

// A string condition gets the drop-down only on a lookup field, the same case in which ValueItems
// fills it from the lookup list. A null condition fails every cast and ends at Default.
TFilterValueEditor TFilterEditorModel::ValueEditorFor(const TCondition* condition)
{
    if (dynamic_cast<const TStringCondition*>(condition))
        return dynamic_cast<TLookupDataField*>(FieldOf(condition)) && !IsAnywhere(condition) ? TFilterValueEditor::MRU
                                                                                             : TFilterValueEditor::Text;
    if (dynamic_cast<const TLookupCondition*>(condition) || dynamic_cast<const TEnumCondition*>(condition)
        || dynamic_cast<const TBoolCondition*>(condition))
        return TFilterValueEditor::MRU;
    if (dynamic_cast<const TIntegerCondition*>(condition))
        return TFilterValueEditor::Spin;
    if (dynamic_cast<const TFloatCondition*>(condition))
        return TFilterValueEditor::Mask;
    if (dynamic_cast<const TDateCondition*>(condition))
        return TFilterValueEditor::Date;
    return TFilterValueEditor::Default;
}
