/*
 * Keeps the saved filters with their two active roles, and builds the quick-search, alphabet,
 * collection and panel filters by hanging conditions as leaves under a new filter's root. Unique
 * pointers own the filters, while the roles and the chains hold raw pointers into them, so
 * replacing or deleting a filter must re-point the roles and makes older chains stale. Walks over
 * the items get their filters from ChainFilters, which leaves out the active and quick-search
 * filters; those are read through their own getters. Field lookups go through the currently open
 * collection and give null without one.
 */
#include "filters/cFilterManager.h"

#include "filters/cValueConditions.h"
#include "model/cDataFields.h"
#include "model/cFieldSetRemovers.h"
#include "model/cItemLookAhead.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"

#include <algorithm>

namespace {

TFilterManager* gFilterManager = nullptr;

TDataField* OpenCollectionField(int fieldID)
{
    TRootItem* root = CurrentRoot();
    return root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
}

// A null condition is accepted and still gets its leaf; SetQuickSearch relies on this for a search
// that finds nothing.
std::unique_ptr<TFilter> FilterWith(std::unique_ptr<TCondition> condition)
{
    auto filter = std::make_unique<TFilter>();
    filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
    return filter;
}

} // namespace

TFilterManager* FilterManager()
{
    return gFilterManager;
}

// The manager is not owned here, and the installed source captures its pointer. Call this with
// null before the manager is destroyed, or a later walk of a root would use a dead object.
void SetFilterManager(TFilterManager* manager)
{
    gFilterManager = manager;
    // The roots' own walks (folder counts, series reports) apply the same
    // chain as the main list.
    if (manager)
        SetActiveFiltersSource([manager] { return manager->ChainFilters(); });
    else
        SetActiveFiltersSource(nullptr);
}

// --- TFilterChain ---

void TFilterChain::AddFilter(TFilterBase* filter)
{
    if (filter)
        mFilters.push_back(filter);
}

// AddFilter does not look for duplicates and this erases the first occurrence alone, so a filter
// added twice still takes part once afterwards.
void TFilterChain::RemoveFilter(TFilterBase* filter)
{
    const auto found = std::find(mFilters.begin(), mFilters.end(), filter);
    if (filter && found != mFilters.end())
        mFilters.erase(found);
}

void TFilterChain::ResolveStrings()
{
    for (TFilterBase* filter : mFilters)
        filter->ResolveStrings();
}

void TFilterChain::Prepare()
{
    for (TFilterBase* filter : mFilters)
        filter->Prepare();
}

void TFilterChain::GetListTypes(TListTypeSet& set) const
{
    // The result is the union over the members, and whatever the caller had in the set is dropped.
    // Members that are not a TFilter add nothing.
    set = TListTypeSet();
    for (TFilterBase* member : mFilters)
        if (auto* filter = dynamic_cast<TFilter*>(member)) {
            // A separate set for each filter keeps the union right even if the filter's call
            // clears the set it is given, as this method does itself.
            TListTypeSet own;
            filter->GetListTypes(own);
            for (int t = 0; t < 256; ++t)
                if (own.Contains(t))
                    set.Include(t);
        }
}

bool TFilterChain::PassFilters(TDataItem* item, TDataItem* subItem) const
{
    for (TFilterBase* filter : mFilters)
        if (!(subItem ? filter->PassSub(item, subItem) : filter->Pass(item)))
            return false;
    return true;
}

void TFilterChain::WatchFrom(TItemLookAhead& lookAhead) const
{
    for (const TFilterBase* filter : mFilters)
        lookAhead.Watch(filter);
}

// --- TFilterList ---

TFilterList::TFilterList() = default;
TFilterList::~TFilterList() = default;

TFilter* TFilterList::getFilter(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mFilters[static_cast<std::size_t>(index)].get();
}

// Compares addresses, not names or contents, so a copy of a saved filter gives -1. The role
// setters and DeleteFilter use that answer to turn away filters of other owners.
int TFilterList::IndexOf(const TFilter* filter) const
{
    for (int i = 0; i < Count(); ++i)
        if (mFilters[static_cast<std::size_t>(i)].get() == filter)
            return i;
    return -1;
}

TFilter* TFilterList::AddFilter(std::unique_ptr<TFilter> filter)
{
    // Taken before the move, since the parameter is empty afterwards. A null filter is not stored
    // and comes back as null.
    TFilter* raw = filter.get();
    if (filter)
        mFilters.push_back(std::move(filter));
    return raw;
}

TFilter* TFilterList::AddNewFilter()
{
    const QString word = LangText(QStringLiteral("strNoName"), QStringLiteral("No Name"));
    QString name = QStringLiteral("-%1-").arg(word);
    // Tries numbers until a name is free. With the default word and "-No Name-" and "-No Name 1-"
    // already taken, n = 1 gives a taken name and n = 2 gives "-No Name 2-", which ends the loop.
    for (int n = 1; FindFilter(name); ++n)
        name = QStringLiteral("-%1 %2-").arg(word).arg(n);
    auto filter = std::make_unique<TFilter>();
    filter->SetName(name);
    return AddFilter(std::move(filter));
}

TFilter* TFilterList::FindFilter(const QString& name) const
{
    const QString wanted = LowerAZ(name.trimmed());
    TFilter* found = nullptr;
    // The loop runs on after a match, so among filters of equal name the last one wins. Blanks
    // around either name do not count.
    for (const auto& filter : mFilters)
        if (LowerAZ(filter->Name().trimmed()) == wanted)
            found = filter.get();
    return found;
}

// Stores a copy, so the caller keeps its own filter. The filter that was in the slot is destroyed,
// and pointers to it obtained earlier must not be used again.
void TFilterList::SetFilter(int index, const TFilter* filter)
{
    if (index < 0 || index >= Count() || !filter)
        return;
    auto& slot = mFilters[static_cast<std::size_t>(index)];
    // Copied before the slot changes, so passing the very filter that sits in the slot works too.
    std::unique_ptr<TFilter> copy = filter->Copy();
    // The roles move to the copy while the old address can still be compared; after the assignment
    // below they would point at a destroyed filter.
    if (mActiveMainFilter == slot.get())
        mActiveMainFilter = copy.get();
    if (mActiveMCEFilter == slot.get())
        mActiveMCEFilter = copy.get();
    slot = std::move(copy);
}

void TFilterList::DeleteFilter(TFilter* filter)
{
    const int index = IndexOf(filter);
    if (index < 0)
        return;
    // The roles are cleared before the erase frees the filter they may point at. The caller's
    // pointer is dead after this call as well.
    if (mActiveMainFilter == filter)
        mActiveMainFilter = nullptr;
    if (mActiveMCEFilter == filter)
        mActiveMCEFilter = nullptr;
    mFilters.erase(mFilters.begin() + index);
}

// The new index is the position in the finished list. For A, B, C, D a move from 0 to 2 first
// leaves B, C, D and then gives B, C, A, D. The filter objects keep their addresses, so the active
// roles stay valid.
void TFilterList::Move(int currentIndex, int newIndex)
{
    if (currentIndex < 0 || currentIndex >= Count() || newIndex < 0 || newIndex >= Count())
        return;
    auto moved = std::move(mFilters[static_cast<std::size_t>(currentIndex)]);
    mFilters.erase(mFilters.begin() + currentIndex);
    mFilters.insert(mFilters.begin() + newIndex, std::move(moved));
}

// A filter from outside the list leaves the current choice as it was instead of clearing it.
void TFilterList::SetActiveMainFilter(TFilter* filter)
{
    if (!filter || IndexOf(filter) >= 0)
        mActiveMainFilter = filter;
}

void TFilterList::SetActiveMCEFilter(TFilter* filter)
{
    if (!filter || IndexOf(filter) >= 0)
        mActiveMCEFilter = filter;
}

// An index out of range, -1 included, changes nothing; clearing the role takes a null pointer
// through SetActiveMainFilter.
void TFilterList::setActiveMainFilterByIdx(int index)
{
    if (index >= 0 && index < Count())
        mActiveMainFilter = mFilters[static_cast<std::size_t>(index)].get();
}

void TFilterList::setActiveMCEFilterByIdx(int index)
{
    if (index >= 0 && index < Count())
        mActiveMCEFilter = mFilters[static_cast<std::size_t>(index)].get();
}

void TFilterList::ResolveFilterStrings()
{
    for (const auto& filter : mFilters)
        filter->ResolveStrings();
}

void TFilterList::RemoveConditionsOnField(const TDataField* field)
{
    for (const auto& filter : mFilters)
        filter->RemoveConditionsOnField(field);
}

void TFilterList::ClearAndFree()
{
    // Both roles point into the list, so they must not outlive its filters.
    mActiveMainFilter = nullptr;
    mActiveMCEFilter = nullptr;
    mFilters.clear();
}

// Gives an empty string without an open collection, whatever the list type. Otherwise the main
// item name is returned as it stands, and other names get a capital first letter, so "author"
// becomes "Author".
QString TFilterList::ListTypeToPrefix(int listType)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return QString();
    if (listType == kListTypeMain)
        return root->GetMainItemName();
    // Checked before the cast below, so that a number outside the range cannot turn into some
    // other list type.
    if (listType < 0 || listType > 255)
        throw ERangeError(QStringLiteral("List type %1 out of range").arg(listType));
    QString name = root->getListTypeName(static_cast<TListType>(listType));
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// Builds up to three parts joined by dots. With a list type named "author", a loan group "Loan"
// and a field "Date", the full label is "Author.Loan.Date".
QString TFilterList::GetLabelForField(TDataField* field, int listType, bool addLevel)
{
    TRootItem* root = CurrentRoot();
    if (!root || !field)
        return QString();
    QString label;
    const TListTypeSet types = root->getListTypeSet();
    int typeCount = 0;
    for (int t = 0; t < 256; ++t)
        typeCount += types.Contains(t) ? 1 : 0;
    // The level is left out when the collection has a single list type, since it would tell
    // nothing apart.
    if (addLevel && typeCount > 1)
        label = ListTypeToPrefix(listType) + QLatin1Char('.');
    const QStringList& groups = root->MetaInfo()->FieldGroupList();
    const int group = field->Group();
    // The index is checked before the lookup, so a field whose group is not in the list just gets
    // no group part.
    if (group >= 0 && group < groups.size() && groups[group] == root->GetLoanGroupname())
        label += root->GetLoanGroupname() + QLatin1Char('.');
    return label + field->name();
}

// --- TFilterManager ---

TFilterManager::TFilterManager()
    : mUserFieldRemover(AddFieldSetRemover(
          [this](TDataField& field, TListType listType) { RemoveUserField(field, listType); })),
      mFilterList(std::make_unique<TFilterList>())
{
}

TFilterManager::~TFilterManager()
{
    // The registered callback captures this manager, so it has to be gone before the members it
    // works on are destroyed.
    RemoveFieldSetRemover(mUserFieldRemover);
}

void TFilterManager::RemoveUserField(TDataField& field, TListType listType)
{
    // A filter that mixes list types qualifies as soon as the leaving type is among them; filters
    // of other types alone keep their conditions.
    const auto ofListType = [listType](const TFilter* filter) {
        TListTypeSet types;
        try {
            filter->GetListTypes(types);
        } catch (const EAppError&) {
            return true; // a filter of unreadable list types keeps no condition on the field either
        }
        return types.Contains(listType);
    };
    for (int i = 0; i < mFilterList->Count(); ++i)
        if (TFilter* filter = mFilterList->getFilter(i); ofListType(filter))
            filter->RemoveConditionsOnField(&field);
    if (mQuickSearchFilter && ofListType(mQuickSearchFilter.get())) {
        mQuickSearchFilter->RemoveConditionsOnField(&field);
        if (mQuickSearchFilter->RootNode()->ChildCount() == 0)
            ClearQuickSearch();
    }
}

void TFilterManager::SetActiveMainFilter(TFilter* filter)
{
    if (mFilterList)
        mFilterList->SetActiveMainFilter(filter);
}

void TFilterManager::SetActiveMCEFilter(TFilter* filter)
{
    if (mFilterList)
        mFilterList->SetActiveMCEFilter(filter);
}

void TFilterManager::Load()
{
    LoadFromFolder(Prefs ? Prefs->UserFilesFolder() : QString());
}

void TFilterManager::Save()
{
    SaveToFolder(Prefs ? Prefs->UserFilesFolder() : QString());
}

// The folder is put before the file name as it stands and must end with a separator: "data/" gives
// "data/filters.xml", but "data" would give "datafilters.xml".
void TFilterManager::LoadFromFolder(const QString& folder)
{
    // A file that cannot be parsed keeps the list as it was, without the
    // default filter.
    if (!mFilterList->Load(folder + QStringLiteral("filters.xml")))
        return;
    // A file that loads but holds no filter still leaves one to choose. It is added without
    // becoming active.
    if (mFilterList->Count() == 0)
        mFilterList->AddNewFilter();
}

void TFilterManager::SaveToFolder(const QString& folder)
{
    mFilterList->Save(folder + QStringLiteral("filters.xml"));
}

TFilter* TFilterManager::getActiveFilter(TFilterKind kind) const
{
    return kind == fiMain ? ActiveMainFilter() : kind == fiMCE ? ActiveMCEFilter() : nullptr;
}

void TFilterManager::setActiveFilter(TFilterKind kind, TFilter* filter)
{
    if (kind == fiMain)
        SetActiveMainFilter(filter);
    else if (kind == fiMCE)
        SetActiveMCEFilter(filter);
}

void TFilterManager::setActiveFilterByIdx(int index, TFilterKind kind)
{
    if (kind == fiMain)
        mFilterList->setActiveMainFilterByIdx(index);
    else if (kind == fiMCE)
        mFilterList->setActiveMCEFilterByIdx(index);
}

void TFilterManager::SetQuickSearch(int listType, const QString& text, int fieldID)
{
    // The old search goes first, so the early return for a field that is not found leaves no quick
    // search, not the previous one.
    mQuickSearchFilter.reset();
    const QString prefix = QStringLiteral("matches:");
    // The prefix is matched with case and cut off: "matches:^The" searches for the pattern "^The",
    // while "Matches:^The" is taken as plain text.
    const bool regExp = text.startsWith(prefix);
    QString value = regExp ? text.mid(prefix.size()) : text;

    if (fieldID < 0) {
        auto condition = TStringCondition::CreateAnywhereField(listType, regExp ? scRegExp : scContains);
        condition->SetStringValue(value);
        mQuickSearchFilter = FilterWith(std::move(condition));
        mQuickSearchFilter->SetFastPass(true);
        return;
    }
    TDataField* field = OpenCollectionField(fieldID);
    if (!field)
        return;
    std::unique_ptr<TCondition> condition = TCondition::createConditionForField(field, field->name(), listType);
    if (condition) {
        try {
            condition->InitWithDefaultTypeAndValue(value);
        } catch (const EConvertError&) {
            // Text a number or date field cannot read finds nothing.
            condition.reset();
        }
    }
    if (condition) {
        // The root and its meta info cannot be null here, because the field was found through them
        // above. The operator is set after the value, since the initialisation chooses a default
        // comparison that would replace it.
        const int op = CurrentRoot()->MetaInfo()->OperatorForQuickSearchField(fieldID);
        // The ranges guard the casts. An operator of 6 is applied to a string condition but not to
        // an integer one; a number out of range, or another condition class, keeps the default
        // comparison.
        if (auto* string = dynamic_cast<TStringCondition*>(condition.get()); string && op >= 0 && op <= 7)
            string->SetConditionType(static_cast<TStringConditionType>(op));
        else if (auto* integer = dynamic_cast<TIntegerCondition*>(condition.get()); integer && op >= 0 && op <= 5)
            integer->SetConditionTypeValue(op);
    }
    // Without a condition the leaf matches nothing (a field no condition
    // class fits, or a value its class cannot read).
    mQuickSearchFilter = FilterWith(std::move(condition));
}

// Looks at the first child alone, because a quick search is built with one leaf. A missing filter,
// a leaf without a condition and a condition that is not a string one all end in an empty message.
QString TFilterManager::QuickSearchMessage() const
{
    auto* leaf = mQuickSearchFilter ? dynamic_cast<TLeafNode*>(mQuickSearchFilter->RootNode()->getChildNode(0)) : nullptr;
    auto* condition = leaf ? dynamic_cast<TStringCondition*>(leaf->Condition()) : nullptr;
    return condition ? condition->RegExpError() : QString();
}

// Shares its slot with SetQuickSearch, so either search replaces the other. The field is not
// looked up here; the label is the caller's.
void TFilterManager::SetISBNQuickSearch(int listType, const QString& isbn, int fieldID, const QString& fieldLabel)
{
    auto condition = std::make_unique<TISBNCondition>(fieldID, fieldLabel, listType);
    condition->Init(isbncEqual, isbn);
    mQuickSearchFilter = FilterWith(std::move(condition));
}

// The new filter is complete before it replaces the old one, so an exception on the way leaves the
// previous alphabet filter in force.
void TFilterManager::CreateAlphabetFilter(int listType, const QString& letter, int fieldID)
{
    auto condition = std::make_unique<TAlphabetCondition>(fieldID, QString(), listType);
    condition->Init(letter);
    mAlphabetFilter = FilterWith(std::move(condition));
}

void TFilterManager::CreateCollectionFilter(int listType, int collectionId, int fieldID)
{
    auto condition = std::make_unique<TCollectionCondition>(fieldID, QString(), listType);
    condition->Init(collectionId);
    // This frees the previous collection filter, so a chain that still holds it must not be walked
    // any more.
    mCollectionFilter = FilterWith(std::move(condition));
}

// Reaches the saved filters alone; those in a chain are resolved through
// TFilterChain::ResolveStrings.
void TFilterManager::ResolveFilterStrings()
{
    mFilterList->ResolveFilterStrings();
}

void TFilterManager::AddFilterPanelFilter(std::unique_ptr<TFilter> filter)
{
    if (filter)
        mFilterPanel.push_back(std::move(filter));
}

std::unique_ptr<TFilter> TFilterManager::RemoveFilterPanelFilter(TFilter* filter)
{
    for (auto it = mFilterPanel.begin(); filter && it != mFilterPanel.end(); ++it)
        if (it->get() == filter) {
            // Ownership is taken out before the erase, which would otherwise destroy the filter.
            // The erase also invalidates the iterator, so the method returns at once.
            std::unique_ptr<TFilter> owned = std::move(*it);
            mFilterPanel.erase(it);
            return owned;
        }
    return nullptr;
}

std::unique_ptr<TCondition> TFilterManager::CreateFilterPanelCondition(int fieldID, int listType) const
{
    TDataField* field = OpenCollectionField(fieldID);
    return field ? TCondition::createConditionForField(field, field->name(), listType) : nullptr;
}

// The type word chooses the condition class here, not the field as in CreateFilterPanelCondition.
// The field must still exist, because its name becomes the label.
std::unique_ptr<TCondition> TFilterManager::CreateFilterPanelConditionByType(const QString& typeWord, int fieldID,
                                                                             int listType) const
{
    TDataField* field = OpenCollectionField(fieldID);
    if (!field)
        return nullptr;
    std::unique_ptr<TCondition> condition = TCondition::createCondition(typeWord, listType);
    if (condition) {
        condition->SetFieldID(fieldID);
        condition->SetFieldLabel(field->name());
    }
    return condition;
}

TFilter* TFilterManager::CreateFilterPanelFilter(std::unique_ptr<TCondition> condition)
{
    mFilterPanel.push_back(FilterWith(std::move(condition)));
    // The pointer stays good while the panel grows, since the vector moves the owners and not the
    // filters; it ends when the filter is destroyed.
    return mFilterPanel.back().get();
}

TFilter* TFilterManager::CreateFilterPanelOperatorFilter(std::unique_ptr<TCondition> condition1,
                                                         std::unique_ptr<TCondition> condition2,
                                                         TOperatorType operatorType)
{
    // A chain demands that every panel filter passes, so two conditions under an operator of their
    // own go into one filter: the root holds the operator node, and that holds both leaves.
    auto filter = std::make_unique<TFilter>();
    TFilterNode* group = filter->RootNode()->AddChildNode(std::make_unique<TOperatorNode>(operatorType));
    group->AddChildNode(std::make_unique<TLeafNode>(std::move(condition1)));
    group->AddChildNode(std::make_unique<TLeafNode>(std::move(condition2)));
    mFilterPanel.push_back(std::move(filter));
    return mFilterPanel.back().get();
}

QString TFilterManager::getFilterPanelCaption() const
{
    QString caption;
    // Three filters give "A AND B AND C". Both texts go into one arg call, so a "%1" or "%2"
    // inside a filter's text is not replaced in turn.
    for (const auto& filter : mFilterPanel)
        caption = caption.isEmpty() ? filter->DisplayString()
                                    : QStringLiteral("%1 AND %2").arg(caption, filter->DisplayString());
    return caption;
}

// The chain is a snapshot: filters created later are missing from it, and it must not be used
// after one of its members is destroyed.
std::unique_ptr<TFilterChain> TFilterManager::getFilterChain() const
{
    auto chain = std::make_unique<TFilterChain>();
    for (TFilterBase* filter : ChainFilters())
        chain->AddFilter(filter);
    return chain;
}

// Collects the filters anew on each call, so the source installed by SetFilterManager sees the
// current ones.
std::vector<TFilterBase*> TFilterManager::ChainFilters() const
{
    std::vector<TFilterBase*> filters;
    if (mCollectionFilter)
        filters.push_back(mCollectionFilter.get());
    if (mAlphabetFilter)
        filters.push_back(mAlphabetFilter.get());
    for (const auto& filter : mFilterPanel)
        if (filter)
            filters.push_back(filter.get());
    return filters;
}
