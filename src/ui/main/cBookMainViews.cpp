/*
 * Lists items or their sections for the main view and counts sections for the folders of the
 * section view. The tree type decides which of the two is shown, and the list types the filters
 * report decide whether they are tested per section or per item. Cases that involve no sections go
 * to the base class. When sort fields are set, the walk feeds each listed entry to the sort keys,
 * which then sort the finished list.
 */
#include "ui/main/cBookMainViews.h"

#include "filters/cFilterManager.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemRoot.h"
#include "storage/cSection.h"
#include "ui/main/cListSortKeys.h"

#include <QLineEdit>

#include <optional>

namespace {

// An item that is not a book yields no range, which callers must tell apart from a book whose
// range is empty.
std::optional<TSectionRange> SectionsOfItem(TDataItem* item)
{
    auto* book = dynamic_cast<TBookItem*>(item);
    return book ? std::optional<TSectionRange>(book->VirtualSectionList()) : std::nullopt;
}

// Each status from 0 to 7 has its bit: a mask of 5 shows statuses 0 and 2. Statuses above 7 are
// refused before the shift.
bool StatusShown(quint8 mask, TDataItem* item)
{
    const int status = item->CollectionStatus();
    return status <= 7 && (mask & (1u << status));
}

} // namespace

TBookMainViews::TBookMainViews(QWidget* parent)
    : TMainViews(parent), mSectionSortKeys(std::make_unique<TListSortKeys>())
{
}

TBookMainViews::~TBookMainViews() = default;

// Gathers the list types of the folder filter, the active filter and the whole filter chain into
// one set, so a single filter on sections is enough.
bool TBookMainViews::FiltersConcernSections(TFilterBase* folderFilter, TFilterBase* activeFilter) const
{
    TListTypeSet types;
    for (TFilterBase* filter : {folderFilter, activeFilter})
        if (filter)
            filter->GetListTypes(types);
    if (TFilterManager* filters = Filters())
        for (TFilterBase* filter : filters->ChainFilters())
            if (filter)
                filter->GetListTypes(types);
    return types.Contains(kListTypeSection);
}

void TBookMainViews::ListFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter)
{
    if (!Root() || !Root()->ItemList())
        return;
    if (folderFilter)
        folderFilter->Prepare();
    if (activeFilter)
        activeFilter->Prepare();
    TFilterManager* filters = Filters();
    TFilterBase* alphabet = filters ? filters->AlphabetFilter() : nullptr;
    const bool sectionView = mTreeType == kListTypeSection;
    // In the section view an alphabet filter also forces the test per section, even if no filter
    // reports the section type.
    const bool bySection = FiltersConcernSections(folderFilter, activeFilter) || (sectionView && alphabet);
    // Comics by their own values: the views' own walk.
    if (!sectionView && !bySection) {
        TMainViews::ListFolderItems(list, folderFilter, activeFilter);
        return;
    }
    TFilterChain chain;
    TFilterChain chainWithoutAlphabet;
    if (filters)
        for (TFilterBase* filter : filters->ChainFilters()) {
            chain.AddFilter(filter);
            if (filter != alphabet)
                chainWithoutAlphabet.AddFilter(filter);
        }
    chain.Prepare();
    chainWithoutAlphabet.Prepare();
    if (alphabet)
        alphabet->Prepare();
    // The sort values are checked while the walk has the entries at hand.
    TSortFieldRefList* sort = GetCurrentSortFields(mTreeType);
    const bool sorted = sort && sort->Count() > 0;
    // The order matters: BeginWalk before the first entry, Walked for each entry added, and Sort
    // once the list is complete.
    if (sorted)
        mSectionSortKeys->BeginWalk(sort);
    auto add = [&](TDataItem* entry) {
        list.Add(entry);
        if (sorted)
            mSectionSortKeys->Walked(entry);
    };
    for (TDataItem* item : *Root()->ItemList()) {
        if (!item || !StatusShown(mCollectionStatusFilter, item))
            continue;
        const std::optional<TSectionRange> sections = SectionsOfItem(item);
        if (bySection) {
            // Without sections there is nothing to test, so such an item is not listed in this
            // mode.
            if (!sections)
                continue;
            for (TDataItem* section : *sections) {
                // One and the same section has to pass every filter. A comic whose first story
                // fits the folder and whose second fits the active filter is not listed.
                if (!TRootItem::PassFilter(activeFilter, item, section) ||
                    !TRootItem::PassFilter(folderFilter, item, section) || !chain.PassFilters(item, section))
                    continue;
                add(sectionView ? section : item);
                // A comic is listed once, for its first story that passes.
                if (!sectionView)
                    break;
            }
            continue;
        }
        // Reached only in the section view when the filters do not concern sections: the item is
        // tested once, without a section, and then its sections are added.
        if (!TRootItem::PassFilter(activeFilter, item, nullptr) || !TRootItem::PassFilter(folderFilter, item, nullptr) ||
            !chainWithoutAlphabet.PassFilters(item, nullptr) || !sections)
            continue;
        for (TDataItem* section : *sections)
            if (!alphabet || TRootItem::PassFilter(alphabet, item, section))
                add(section);
    }
    if (sorted)
        mSectionSortKeys->Sort(list, sort);
}

void TBookMainViews::FillFolderLevel(TcxProviderRecordHandle* parentHandle, TDataRefList& list,
                                     TFilterBase* folderFilter, TFilterBase* activeFilter, int level)
{
    auto* root = dynamic_cast<TBookItemRoot*>(Root());
    if (mTreeType != kListTypeSection || !root) {
        TMainViews::FillFolderLevel(parentHandle, list, folderFilter, activeFilter, level);
        return;
    }
    TDataFieldRefList* preset = GetActiveGroupFields(kListTypeSection);
    // The level is an index into the group fields, so levels below the last field get no folders.
    if (!preset || level < 0 || level >= preset->Count())
        return;
    QString letter;
    const bool hasLetterAncestor = GetAncestorLetter(parentHandle, level, letter);
    TDataField* field = preset->getItem(level)->Field();
    // Turns the mask into a set for the counting: a mask of 5 becomes the statuses 0 and 2.
    TByteSet statuses;
    for (int s = 0; s < 8; ++s)
        if (mCollectionStatusFilter & (1u << s))
            statuses.Include(s);
    int noneCount = 0;
    // The counts have to be refreshed before the folders are added, since the folders are made
    // from them and from noneCount.
    root->RefreshLookupRefCountForSections(field, folderFilter, activeFilter, statuses, noneCount);
    AddCountedFolders(parentHandle, list, field, level, noneCount, mShowEmptyFolders, letter, hasLetterAncestor);
}

int TBookMainViews::GetNodeKind(TcxProviderRecordHandle* node)
{
    if (!node)
        return 0;
    return mTreeType == kListTypeSection ? 4 : 2;
}

bool TBookMainViews::CanCheckListItem(TDataObject* item)
{
    auto* dataItem = dynamic_cast<TDataItem*>(item);
    // Lookup items are refused first, even when their list type would match.
    if (!dataItem || dynamic_cast<TLookupItem*>(item))
        return false;
    return dataItem->GetListType() == mListType &&
           (mListType == kListTypeMain || mListType == kListTypeSection);
}

bool TBookMainViews::CanExpandNode(TcxProviderRecordHandle* node, TDataObject* item, int level, bool checkLevels)
{
    // An item passed in takes precedence over the item of the node; with neither, the section test
    // fails and the base class decides.
    TDataObject* object = item ? item : (node ? node->Item() : nullptr);
    if (mTreeType != kListTypeSection && dynamic_cast<TSection*>(object))
        return false;
    return TMainViews::CanExpandNode(node, item, level, checkLevels);
}
