// The root's operations across all items that leave the collection's
// structure alone: uses and reference counts of pick-list values, the
// delimited-text import, the images of pick-list values, cover flags,
// thumbnail repair and the derived help and example-file properties.
#include "model/CollectionThread.h"
#include "model/cDataFields.h"
#include "model/cDelimitedReader.h"
#include "model/cFilterBase.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/ImportSettings.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "services/fProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <sched.h>
#include <system_error>
#include <thread>

// ----- Pick-list value uses -----

bool TRootItem::LookupItemUsed(TLookupList* list, TLookupItem* item)
{
    // With no item list the overload gets null and answers false.
    return LookupItemUsed(list, item, mItemList.get());
}

// The pick list is translated into the fields that draw on it, and each item is asked field by
// field until the first hit. A list without an info entry counts as unused.
bool TRootItem::LookupItemUsed(TLookupList* list, TLookupItem* item, TDataListBase* itemList)
{
    if (!list || !itemList || !mMetaInfo)
        return false;
    TLookupListInfo* info = mMetaInfo->LookupListInfoList().getListInfoFromList(list);
    if (!info)
        return false;
    for (int fieldID : info->Fields()) {
        TDataField* field = mMetaInfo->FieldList().getField(fieldID);
        // An ID that resolves to no field is passed over rather than ending the search, as a later
        // field may still use the value.
        if (!field)
            continue;
        for (TDataItem* entry : *itemList)
            if (entry && entry->LookupItemUsed(field, item, true, false))
                return true;
    }
    return false;
}

// Several info entries can share one pick list, so each list is taken once, in order of first
// appearance: entries for A, B, A give A, B. Callers that walk the result would otherwise handle
// the values of A twice.
std::vector<TLookupList*> TRootItem::DistinctLookupLists() const
{
    std::vector<TLookupList*> lists;
    if (!mMetaInfo)
        return lists;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List(); list && std::find(lists.begin(), lists.end(), list) == lists.end())
            lists.push_back(list);
    return lists;
}

std::vector<const TDataItem*> TRootItem::LookupValues() const
{
    std::vector<const TDataItem*> values;
    for (TLookupList* list : DistinctLookupLists())
        for (int j = 0; j < list->Count(); ++j)
            values.push_back(list->getItem(j));
    // Sorted by address, not by name, so that the result can serve as the keep argument of
    // RemoveUnusedLookupItems, which searches it with binary_search.
    std::sort(values.begin(), values.end());
    return values;
}

// Either argument may be null. The values in keep stay even when unused, and keep has to be sorted
// by address, as LookupValues returns it. Afterwards the lists hold the counts of this recount,
// which ignores filters, so counts made by RefreshLookupFieldRefCount for a filtered view have to
// be made again.
void TRootItem::RemoveUnusedLookupItems(TDataListBase* itemList, const std::vector<const TDataItem*>* keep)
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    const std::vector<TLookupList*> lists = DistinctLookupLists();
    // A value goes only when nothing points at it: not the given items, not
    // the collection's own items (which the given list may leave out), and
    // not another pick-list value (a series' frequency). The counts are a
    // recount like any other, over all of these at once.
    for (TLookupList* list : lists)
        list->InitRefCount();
    std::vector<TDataListBase*> users;
    if (itemList)
        users.push_back(itemList);
    // When the given list is the collection's own it must not enter twice, or each use would be
    // counted double.
    if (mItemList && mItemList.get() != itemList)
        users.push_back(mItemList.get());
    for (int i = 0; i < infos.Count(); ++i)
        for (int fieldID : infos.getItem(i)->Fields()) {
            TDataField* field = mMetaInfo->FieldList().getField(fieldID);
            if (!field)
                continue;
            // AddLookupRefCount needs a counter for its last argument; its total plays no part in
            // deciding what goes.
            int none = 0;
            for (TDataListBase* items : users)
                for (TDataItem* item : *items)
                    if (item)
                        item->AddLookupRefCount(field, true, false, false, none);
            // Each list is asked for each field, since the value that refers to this field may sit
            // in a different list from the one the field draws on.
            for (TLookupList* list : lists)
                if (list->hasValueAsLookupItem(field))
                    list->IncSubFieldRefCounts(field);
        }
    // A value no count reached is asked about once more, as the items tell
    // whether they use it, before it goes. The asking may add values to a
    // computed list, so the list is walked by position and changed after.
    for (TLookupList* list : lists) {
        std::vector<const TDataItem*> unused;
        for (int j = 0; j < list->Count(); ++j) {
            // The tests run from cheap to dear: the count, then a binary search, and only then a
            // walk over the items for a value that would otherwise go.
            TLookupItem* value = list->getItem(j);
            if (value && value->RefCount() == 0
                && !(keep && std::binary_search(keep->begin(), keep->end(), static_cast<const TDataItem*>(value)))
                && std::none_of(users.begin(), users.end(),
                             [&](TDataListBase* items) { return LookupItemUsed(list, value, items); }))
                unused.push_back(value);
        }
        if (unused.empty())
            continue;
        // The values were gathered in list order, while binary_search needs address order. With
        // 1000 unused values each entry then takes about 10 comparisons instead of up to 1000.
        std::sort(unused.begin(), unused.end());
        list->ExtractIf([&](TDataItem* entry) { return std::binary_search(unused.begin(), unused.end(), entry); });
    }
}

namespace {

// Marks modified every item (or only the first) that uses the value in a
// field of the pick list.
void ModifyItemsUsing(TMetaInfo* metaInfo, TMainDataList* items, TLookupList* list, TLookupItem* item,
                      bool firstOnly, const std::unordered_set<TDataItem*>* excluded = nullptr)
{
    if (!list || !metaInfo || !items)
        return;
    TLookupListInfo* info = metaInfo->LookupListInfoList().getListInfoFromList(list);
    if (!info)
        return;
    // The fields are looked up once before the walk, so the loop over the items does not repeat
    // the search for every entry.
    std::vector<TDataField*> fields;
    for (int fieldID : info->Fields())
        if (TDataField* field = metaInfo->FieldList().getField(fieldID))
            fields.push_back(field);
    // Item by item, all fields at once (an item's values are read while at hand).
    for (TDataItem* entry : *items) {
        if (!entry || (excluded && excluded->count(entry)))
            continue;
        // The two flags are the reverse of those TRootItem::LookupItemUsed passes, so the two
        // walks do not ask the items the same question and cannot simply be merged.
        for (TDataField* field : fields)
            if (entry->LookupItemUsed(field, item, false, true)) {
                entry->Modify();
                if (firstOnly)
                    return;
                // One use is enough: an item that holds the value in two fields is still modified
                // once.
                break;
            }
    }
}

} // namespace

// Without a hold every call walks the whole collection at once. Under a hold the change is only
// noted, so ten changes to one value cost a single walk when the outermost hold ends.
void TRootItem::LookupItemModified(TLookupList* list, TLookupItem* item)
{
    if (mLookupChangeHold) {
        mLookupChangeHold->Add(list, item);
        return;
    }
    ModifyItemsUsing(mMetaInfo.get(), mItemList.get(), list, item, false);
}

// Holds nest like a stack: each remembers the one before it and takes its place on the root. They
// must therefore end in reverse order of their creation, as local objects do, and before the root
// does.
TRootItem::TLookupChangeHold::TLookupChangeHold(TRootItem& root) : mRoot(root), mOuter(root.mLookupChangeHold)
{
    root.mLookupChangeHold = this;
}

// An inner hold passes its changes to the outer one and walks nothing itself. The outermost walks
// the collection once per noted value and leaves out the excluded items.
TRootItem::TLookupChangeHold::~TLookupChangeHold()
{
    // The outer hold is put back before the walk. A change reported while items are being modified
    // then goes there or is applied directly, instead of growing mChanges while the loop runs over
    // it.
    mRoot.mLookupChangeHold = mOuter;
    for (const auto& [list, item] : mChanges) {
        if (mOuter) {
            mOuter->Add(list, item);
            continue;
        }
        ModifyItemsUsing(mRoot.mMetaInfo.get(), mRoot.mItemList.get(), list, item, false, &mExcluded);
    }
    // The exclusions travel along with the changes. In the outer hold they apply to all its
    // changes, including those it noted itself.
    if (mOuter)
        mOuter->mExcluded.insert(mExcluded.begin(), mExcluded.end());
}

void TRootItem::TLookupChangeHold::Add(TLookupList* list, TLookupItem* item)
{
    // A value is noted once, by its pointer alone, with the list it first came with; mChanges
    // keeps the order of arrival.
    if (mSeen.insert(item).second)
        mChanges.emplace_back(list, item);
}

// Stops at the first item that uses the value, and takes effect immediately even while a change
// hold is in place.
void TRootItem::LookupItemModifiedSingle(TLookupList* list, TLookupItem* item)
{
    ModifyItemsUsing(mMetaInfo.get(), mItemList.get(), list, item, true);
}

// The chain holds the active filters followed by the group filter. The extra filter is prepared as
// well but is not part of the chain, so the caller has to test it separately. Preparation comes
// before the first Pass, and for a threaded count before the threads start.
std::vector<TFilterBase*> TRootItem::PreparedFilterChain(TFilterBase* groupFilter, TFilterBase* filter)
{
    std::vector<TFilterBase*> chain = GetActiveFilters();
    if (groupFilter)
        chain.push_back(groupFilter);
    for (TFilterBase* entry : chain)
        entry->Prepare();
    if (filter)
        filter->Prepare();
    return chain;
}

namespace {

// Collections with fewer items than this are counted on one thread; half of it is roughly the
// smallest share worth a thread.
int gConcurrentCountMinimum = 20000;

// A field whose read has no side effect: stored pick lists and credit roles.
// Computed lists, loans, first letters and user fields go through lists
// built on demand or values decoded on first read.
bool ReadsWithoutSideEffects(const TDataField* field)
{
    // A field kind whose read starts to build or cache something has to be ruled out here, because
    // CountUsesConcurrently takes no lock around the read.
    const int id = field->RawID();
    return !field->IsDynamic() && id < kFirstUserDefinedFieldID && id != MetaFieldID::dfLoaner
           && id != MetaFieldID::dfDynGenericFirstLetter && (field->IsLookupKind() || field->IsCreditKind());
}

} // namespace

int TRootItem::ConcurrentCountMinimum()
{
    return gConcurrentCountMinimum;
}

void TRootItem::SetConcurrentCountMinimum(int items)
{
    // At the lower bound of 2 a part may be a single item, so even two items can be split, given
    // two usable cores.
    gConcurrentCountMinimum = std::max(2, items);
}

// False means nothing has been counted and the caller must do the walk itself; true means all
// items are done. The chain must already be prepared. The result is added to noneRefCount, so the
// caller sets it to zero first. An exception from a part reaches the caller after the counts have
// partly been raised.
bool TRootItem::CountUsesConcurrently(TDataField* field, const std::vector<TFilterBase*>& chain,
                                      TByteSet collectionStatusFilter, bool exclude, int& noneRefCount)
{
    // A walk over scattered items waits on memory; each core waits for its
    // own part, so two cores take about half the time.
    const int count = mItemList ? mItemList->Count() : 0;
    // With 8 usable cores, 25000 items and the minimum of 20000, this is the least of 8, 4 and
    // 25000 / 10000 = 2, so two parts. From 40000 items on there are four.
    const int parts = std::min({UsableCores(), 4, count / std::max(1, gConcurrentCountMinimum / 2)});
    if (!field || parts < 2 || count < gConcurrentCountMinimum || !ReadsWithoutSideEffects(field)
        || !std::all_of(chain.begin(), chain.end(), [](const TFilterBase* entry) { return entry->PassesFromAnyThread(); }))
        return false;
    // The first item is counted here alone: anything its read builds once
    // (a field table, a list index) is built before the threads share it.
    std::vector<int> none(static_cast<std::size_t>(parts), 0);
    // Counts the half-open range from first up to but not including last. Each call has its own
    // look-ahead and its own counter for the last argument, so the parts do not write to a common
    // total.
    auto countRange = [&](int first, int last, int& noneCount) {
        TItemLookAhead lookAhead(*mItemList, first);
        lookAhead.Watch(field);
        for (const TFilterBase* entry : chain)
            lookAhead.Watch(entry);
        auto it = mItemList->begin() + first;
        for (int index = first; index < last; ++index, ++it) {
            // Advanced for every entry, also for those skipped below, to stay level with the
            // iterator.
            lookAhead.Next();
            TDataItem* item = *it;
            if (!item || !collectionStatusFilter.Contains(item->CollectionStatus()))
                continue;
            if (std::all_of(chain.begin(), chain.end(), [item](TFilterBase* entry) { return entry->Pass(item); }))
                item->AddLookupRefCount(field, false, true, exclude, noneCount);
        }
    };
    // No thread runs yet, so an exception from this item can leave the method directly.
    countRange(0, 1, none[0]);
    auto countPart = [&](int part) {
        // The items after the first are divided so that each part begins where the one before
        // ends: 25000 items in two parts give 1 to 12500 and 12500 to 25000, the end not included.
        // The product is taken in 64 bits, as count times part could overflow an int.
        const int first = 1 + static_cast<int>(static_cast<long long>(count - 1) * part / parts);
        const int last = 1 + static_cast<int>(static_cast<long long>(count - 1) * (part + 1) / parts);
        countRange(first, last, none[static_cast<std::size_t>(part)]);
    };
    // An exception that left a thread's function would end the program, so each part stores its
    // own in its own slot.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
    auto runPart = [&](int part) {
        try {
            countPart(part);
        } catch (...) {
            failures[static_cast<std::size_t>(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    // With the room reserved, adding a thread never has to move the vector while earlier threads
    // are running.
    threads.reserve(static_cast<std::size_t>(parts - 1));
    // A part whose thread cannot be started is counted here.
    std::vector<int> partsHere{0};
    for (int part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(runPart, part);
        } catch (const std::system_error&) {
            partsHere.push_back(part);
        }
    }
    for (const int part : partsHere)
        runPart(part);
    // Every thread is joined before anything is rethrown: destroying a thread that is still
    // joinable ends the program, and the threads use local variables of this method.
    for (std::thread& thread : threads)
        thread.join();
    // When several parts fail, the one with the lowest number is reported and the others are
    // dropped.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    for (const int part : none)
        noneRefCount += part;
    return true;
}

void TRootItem::RefreshLookupFieldRefCount(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                           TByteSet collectionStatusFilter, bool exclude, int& noneRefCount,
                                           TCountedItemVisitor* visitor)
{
    // Set before any early return, so the caller gets zero rather than an old count.
    noneRefCount = 0;
    if (!field)
        return;
    if (TLookupList* list = LookupListFromField(field))
        list->InitRefCount();
    const std::vector<TFilterBase*> chain = PreparedFilterChain(groupFilter, filter);
    if (!mItemList)
        return;
    // An extra filter or a visitor keeps the count on this thread: the filter is not among those
    // checked for use from any thread, and the visitor is told of the items one by one in list
    // order. When the call returns false nothing has been counted, and the walk below starts
    // afresh.
    if (!filter && !visitor && CountUsesConcurrently(field, chain, collectionStatusFilter, exclude, noneRefCount))
        return;
    TItemLookAhead lookAhead(*mItemList);
    // The counted field is read of every item that passes.
    lookAhead.Watch(field);
    for (TFilterBase* entry : chain)
        lookAhead.Watch(entry);
    lookAhead.Watch(filter);
    if (visitor)
        visitor->WatchFrom(lookAhead);
    for (TDataItem* item : *mItemList) {
        // Called before the null test, so that the look-ahead moves one step for each entry of the
        // list.
        lookAhead.Next();
        if (!item)
            continue;
        bool passes = true;
        for (TFilterBase* entry : chain)
            if (!entry->Pass(item)) {
                passes = false;
                break;
            }
        if (!passes || (filter && !filter->Pass(item)) || !collectionStatusFilter.Contains(item->CollectionStatus()))
            continue;
        item->AddLookupRefCount(field, false, true, exclude, noneRefCount);
        // The visitor hears only of items that passed every test, and after their use has been
        // counted.
        if (visitor)
            visitor->Counted(item);
    }
    // Set only once the walk has reached the end; an early return or an exception leaves it as it
    // was.
    if (visitor)
        visitor->mWholeItems = true;
}

// Works on the current root, not on a given one. All seven statuses are let through, but the
// active filters still apply, because PreparedFilterChain adds them to every count.
void TRootItem::RefreshLookupFieldRefCount(TDataField* field)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return;
    int dropped = 0;
    const TByteSet allStatuses{csUndefined, csNotInCollection, csWanted, csInCollection, csForSale, csOnOrder, csSold};
    root->RefreshLookupFieldRefCount(field, nullptr, nullptr, allStatuses, false, dropped);
}

// ----- Delimited text import -----

bool TRootItem::LoadFromTextFile(const TImportSettings& settings, int maxItems, bool markDirty, QString* error)
{
    // A missing file or item list gives false without a message; an unreadable file gives false
    // with one. The message goes into error when the caller supplies it and into a dialog
    // otherwise.
    if (!QFileInfo::exists(settings.mFileName) || !mItemList)
        return false;
    const auto report = [error](const QString& text) {
        if (error)
            *error = text;
        else
            ShowInfoMessage(text);
    };
    // The whole file is read before anything changes: a damaged file leaves
    // the collection as it was.
    QList<QStringList> records;
    QList<int> lines;
    QString readError;
    if (!ReadDelimitedFile(settings.mFileName, settings.mDelimiter, settings.mQualifier, maxItems, records, lines,
                           readError)) {
        report(readError);
        return false;
    }
    // A header row (the text export's field names) is no item.
    if (!records.isEmpty() && IsTextImportHeader(records.first())) {
        // The two lists run in parallel, lines[r] being the line number of records[r]. Taking the
        // header out of only one would report the first item under the header's number.
        records.removeFirst();
        lines.removeFirst();
    }
    // The values of the lines take their places in the pick lists once, at the end.
    TRootLookupListsBatch batch(this);
    QStringList unreadable;
    // A merge of the whole file runs under the progress window; a preview does not.
    std::unique_ptr<TProcess> progress;
    std::unique_ptr<TProcessRun> run;
    // A negative limit stands for the whole file, which is what MergeFromTextFile passes.
    if (maxItems < 0 && records.size() > 0) {
        progress = std::make_unique<TProcess>(nullptr);
        progress->SetCaption(QStringLiteral("Import From Text File"));
        progress->SetMaxValue(int(records.size()));
        progress->HideCancelButton();
        run = std::make_unique<TProcessRun>(*progress);
    }
    for (qsizetype r = 0; r < records.size(); ++r) {
        // The bar moves on every hundredth record only: 250 records update it at 0, 100 and 200.
        if (progress && r % 100 == 0)
            progress->UpdateProgressBar(int(r));
        TDataItem* item = mItemList->AddNew();
        if (!item)
            return false;
        try {
            // The defaults go in before the record is read, so the values of the line are laid
            // over them and not the reverse.
            item->SetDefaults();
            mItemList->SetItemIndex(item);
            AllocateIndex();
            if (markDirty)
                item->MarkDirtyAndModify();
            item->LoadFromStringList(records[r]);
        } catch (const EAppError& e) {
            // The half-filled item would be junk in the collection, so it goes again.
            mItemList->Extract(item);
            unreadable << QStringLiteral("%1: %2").arg(lines[r]).arg(e.message());
        } catch (const std::exception& e) {
            mItemList->Extract(item);
            unreadable << QStringLiteral("%1: %2").arg(lines[r]).arg(QString::fromUtf8(e.what()));
        }
    }
    // The progress run ends before the report, which may open a dialog.
    run.reset();
    if (!unreadable.isEmpty())
        report(QStringLiteral("%1: these lines could not be read and were skipped:\n%2")
                   .arg(settings.mFileName, unreadable.join(QLatin1Char('\n'))));
    // True says that the file was read, even if some of its lines were skipped.
    return true;
}

// Each column must carry the name or the label of the field at its position, ignoring case and
// outer blanks. A data row in which one value happens to equal a field name is thus still an item
// unless all its other columns match too.
bool TRootItem::IsTextImportHeader(const QStringList& record)
{
    const std::vector<int> fieldIDs = TextImportFieldIDs();
    if (record.isEmpty() || !mMetaInfo || fieldIDs.empty())
        return false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        // A header may have fewer columns than there are import fields, but a column beyond the
        // last field finds no field and makes the record an ordinary line.
        TDataField* field = i < qsizetype(fieldIDs.size()) ? mMetaInfo->FieldList().getField(fieldIDs[std::size_t(i)])
                                                           : nullptr;
        const QString value = record.at(i).trimmed();
        if (!field
            || (value.compare(field->name(), Qt::CaseInsensitive) != 0
                && value.compare(field->Label_(), Qt::CaseInsensitive) != 0))
            return false;
    }
    return true;
}

bool TRootItem::MergeFromTextFile(const TImportSettings& settings, bool markDirty)
{
    return LoadFromTextFile(settings, -1, markDirty);
}

// ----- Images of pick-list values -----

namespace {

QString LookupItemImagesFolder()
{
    // Callers append file names directly, so the folder has to end with a separator.
    return Prefs ? Prefs->LookupItemImagesFolder() : QString();
}

// The file of that name in the pick-list images folder, when it exists there.
void TakeFromImagesFolder(QString& path)
{
    // A path that still leads to a file is left alone. Otherwise only its file name is kept and
    // tried in the images folder; when that fails too, the old path stays.
    if (path.isEmpty() || SafeFileExists(path))
        return;
    const QString moved = LookupItemImagesFolder() + QFileInfo(path).fileName();
    if (SafeFileExists(moved))
        path = moved;
}

} // namespace

// For the keyword "dvd" this gives dvd24.jpg and dvd16.png, or dvd16.jpg when there is no PNG.
// Neither the template path nor the JPG path is checked, so the caller has to test that the file
// exists.
void TRootItem::GetTemplateIconImageFromKeyword(const QString& keyword, QString& templateImage, QString& iconImage)
{
    const QString folder = LookupItemImagesFolder();
    templateImage = folder + keyword + QStringLiteral("24.jpg");
    iconImage = folder + keyword + QStringLiteral("16.png");
    if (!SafeFileExists(iconImage))
        iconImage = folder + keyword + QStringLiteral("16.jpg");
}

TRootItem::TTemplateIconResolver TRootItem::TemplateIconResolver()
{
    // The resolver keeps a pointer to this root and must not be called after the root is gone.
    return [this](const QString& keyword, QString& templateImage, QString& iconImage) {
        GetTemplateIconImageFromKeyword(keyword, templateImage, iconImage);
    };
}

void TRootItem::ResolveTemplateIconImagePaths(const QStringList& keywords, const QString& keyword,
                                              QString& templatePath, QString& iconPath,
                                              const TTemplateIconResolver& resolver)
{
    // The comparison is case-sensitive. For a keyword that is not in the list the resolver is not
    // called and both paths stay as the caller passed them.
    for (const QString& entry : keywords)
        if (entry == keyword)
            resolver(keyword, templatePath, iconPath);
}

void TRootItem::ResolveTemplateIconImages(const QStringList& keywords, const QString& keyword, TLookupItem* item,
                                          const TTemplateIconResolver& resolver)
{
    if (!item)
        return;
    // Keyword images only fill gaps: a path already set is never replaced here, and an item with
    // both paths skips the file lookups.
    if (!keyword.isEmpty() && (item->TemplateImagePath().isEmpty() || item->ImagePath().isEmpty())) {
        QString templatePath;
        QString iconPath;
        ResolveTemplateIconImagePaths(keywords, keyword, templatePath, iconPath, resolver);
        if (!iconPath.isEmpty() && item->ImagePath().isEmpty() && SafeFileExists(iconPath))
            item->SetImagePath(iconPath);
        if (!templatePath.isEmpty() && item->TemplateImagePath().isEmpty() && SafeFileExists(templatePath))
            item->SetTemplateImagePath(templatePath);
    }
    // This second step also covers paths stored earlier, whose files may meanwhile be found only
    // in the images folder.
    QString imagePath = item->ImagePath();
    TakeFromImagesFolder(imagePath);
    if (imagePath != item->ImagePath())
        item->SetImagePath(imagePath);
    QString templatePath = item->TemplateImagePath();
    TakeFromImagesFolder(templatePath);
    if (templatePath != item->TemplateImagePath())
        item->SetTemplateImagePath(templatePath);
}

void TRootItem::GetTemplateIconImagePathsFromKeywords(const QStringList& keywords, QStringList& templatePaths,
                                                      QStringList& iconPaths, const TTemplateIconResolver& resolver)
{
    for (const QString& keyword : keywords) {
        QString templatePath;
        QString iconPath;
        resolver(keyword, templatePath, iconPath);
        // Empty paths are left out, so the two lists can differ in length and an index need not
        // match that of the keyword. Results are appended to whatever the lists already hold.
        if (!templatePath.isEmpty())
            templatePaths.append(templatePath);
        if (!iconPath.isEmpty())
            iconPaths.append(iconPath);
    }
}

// ----- Maintenance -----

namespace {

// Runs one step per item in a progress window without a cancel button. The
// window closes as soon as the last item is done: waiting on the window's
// thread would only freeze the program.
void ForEachItemWithProgress(TMainDataList* items, QObject* ownerForm, const QString& message,
                             const std::function<void(TDataItem*)>& step)
{
    TProcess process(ownerForm);
    process.HideCancelButton();
    process.SetCaption(LangText(QStringLiteral("strAutoCoverMessage"), QStringLiteral("Flagging covers")));
    process.SetMessage(message);
    process.SetMaxValue(items ? items->Count() : 0);
    // The window is set up before the run starts, and as the later local object the run ends
    // before the process it refers to.
    TProcessRun run(process);
    if (!items)
        return;
    for (TDataItem* item : *items) {
        if (item)
            step(item);
        // Null entries advance the bar too, since the maximum is the full count of the list.
        process.StepProgress();
    }
}

} // namespace

void TRootItem::DoAutoFlagCovers(QObject* ownerForm)
{
    ForEachItemWithProgress(mItemList.get(), ownerForm,
                            LangText(QStringLiteral("strAutoCoverFlagCaption"),
                                     QStringLiteral("Flagging the covers worth uploading...")),
                            [](TDataItem* item) {
                                // Whether a cover is worth flagging is left to the item; a cover
                                // already flagged is not judged again.
                                if (!item->ShouldUploadUserFrontCover())
                                    item->FlagUserFrontCover();
                                if (!item->ShouldUploadUserBackCover())
                                    item->FlagUserBackCover();
                                item->FlagBoxsetCovers();
                            });
}

void TRootItem::DoFlagAllCovers(QObject* ownerForm)
{
    ForEachItemWithProgress(mItemList.get(), ownerForm,
                            LangText(QStringLiteral("strAllCoverFlagCaption"),
                                     QStringLiteral("Flagging all covers for upload...")),
                            [](TDataItem* item) {
                                // Here an existing image file is enough. The item is marked dirty
                                // only when a flag really changes, so a second run leaves the
                                // items' own front and back covers untouched.
                                if (!item->ShouldUploadUserFrontCover() && SafeFileExists(item->GetFrontImageFile())) {
                                    item->SetShouldUploadUserFrontCover(true);
                                    item->MarkDirtyAndModify();
                                }
                                if (!item->ShouldUploadUserBackCover() && SafeFileExists(item->GetBackImageFile())) {
                                    item->SetShouldUploadUserBackCover(true);
                                    item->MarkDirtyAndModify();
                                }
                                item->ForceFlagBoxsetCovers();
                            });
}

void TRootItem::RepairThumbnails()
{
    if (!mItemList)
        return;
    for (TDataItem* item : *mItemList)
        if (item)
            item->CreateThumbnail();
}

QString TRootItem::HelpFileName()
{
    // Language "fr" asks for Docs/manual_fr.chm and falls back to the English manual when that is
    // absent. The English path is returned unchecked, so the file may still be missing.
    const QString language = Prefs ? Prefs->LanguageCode() : QStringLiteral("en");
    const QString localised = GetExeFolder() + QStringLiteral("Docs/manual_%1.chm").arg(language);
    if (QFileInfo::exists(localised))
        return localised;
    return GetExeFolder() + QStringLiteral("Docs/manual_en.chm");
}

bool TRootItem::IsDemoDB()
{
    // The whole path is compared as text, including case, so a copy of the example file in another
    // folder does not count.
    return FileName() == GetDocumentsProductFolder() + QStringLiteral("example.") + getFileExtension();
}
