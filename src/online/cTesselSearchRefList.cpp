// The list of searches run as a progress process, and the engine that turns
// chosen matches into collection items.
#include "online/cTesselSearch.h"

#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/BackgroundTransfer.h"
#include "services/DateUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"

#include <QMultiHash>
#include <algorithm>
#include <stdexcept>

namespace {
// Works on its own copy of the text and replaces each %s in it with the same value.
QString FormatS(QString text, const QString& value)
{
    return text.replace(QLatin1String("%s"), value);
}

// The item made for a match leaves the collection again.
void FreeNewItem(TDataItem* item)
{
    TRootItem* root = CurrentRoot();
    if (!root || !item)
        return;
    // The filtered list holds a plain pointer, so the item leaves it before the owning list gives
    // the item up and the reset destroys it.
    root->FilteredItemList().Remove(item);
    if (root->ItemList())
        root->ItemList()->Extract(item).reset();
}
} // namespace

TTesselSearchRefList::TTesselSearchRefList(TLogCallback logCallback, QObject* ownerForm)
    : TProcess(ownerForm)
    , mLogCallback(std::move(logCallback))
{
    SetUseProgressForm(false);
    SetCancelOnEscape(true);
}

TTesselSearchRefList::~TTesselSearchRefList() = default;

// Aborts the search at work before the process itself is cancelled, so that a running request
// doesn't have to finish first. mCurrentSearch is set only while a search runs or a match is being
// added; at other times just the process is cancelled.
void TTesselSearchRefList::CancelProcess()
{
    if (mCurrentSearch)
        mCurrentSearch->Abort();
    TProcess::CancelProcess();
}

void TTesselSearchRefList::ExitProcess()
{
    TProcess::ExitProcess();
    // The cancel message goes through the first search of the list, whichever search was running
    // when the user cancelled.
    if (Cancelled() && !mList.empty() && mList.front())
        mList.front()->Error(OnlineText("IDS_217"), 0);
}

// Takes the search off the list without freeing it; the caller's pointer stays valid.
void TTesselSearchRefList::Remove(TTesselSearch*& search)
{
    const auto it = std::find(mList.begin(), mList.end(), search);
    if (it != mList.end())
        mList.erase(it);
}

// Looks for the very same object first. Only if that isn't listed does it fall back to the unique
// ID, which lets a copy of a search stand in for the listed one; then each entry with that ID
// goes. Nothing is freed.
void TTesselSearchRefList::RemoveFromList(TTesselSearch* search)
{
    if (!search)
        return;
    const auto it = std::find(mList.begin(), mList.end(), search);
    if (it != mList.end()) {
        mList.erase(it);
        return;
    }
    const QString uniqueID = search->UniqueID();
    mList.erase(std::remove_if(mList.begin(), mList.end(),
                               [&uniqueID](const TTesselSearch* s) { return s && s->UniqueID() == uniqueID; }),
                mList.end());
}

// Here an item counts as existing only if the list holds that same object, and equivalent is then
// the item itself. AddMatchToCollection ignores such a hit because it asks for an existing item
// other than the new one.
bool TTesselSearchRefList::ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const
{
    equivalent = nullptr;
    if (list.IndexOf(item) >= 0) {
        equivalent = item;
        return true;
    }
    return false;
}

TTesselSearch* TTesselSearchRefList::FindSearchByID(const QString& id) const
{
    const auto it = std::find_if(mList.begin(), mList.end(), [&id](const TTesselSearch* s) { return s && s->ID() == id; });
    return it == mList.end() ? nullptr : *it;
}

TTesselSearch* TTesselSearchRefList::getSearch(int index) const
{
    return index >= 0 && index < GetCount() ? mList[size_t(index)] : nullptr;
}

int TTesselSearchRefList::GetSelCount() const
{
    return int(std::count_if(mList.begin(), mList.end(), [](const TTesselSearch* s) { return s && s->Selected(); }));
}

int TTesselSearchRefList::IndexOf(const TTesselSearch* search) const
{
    const auto it = std::find(mList.begin(), mList.end(), search);
    return it == mList.end() ? -1 : int(it - mList.begin());
}

// On false the search was not taken into the list, so it is still the caller's to deal with. A
// rejected duplicate also gets the error message.
bool TTesselSearchRefList::Add(TTesselSearch* search)
{
    if (!search)
        return false;
    if (Exists(search)) {
        search->Error(OnlineText("strSearchExists"), 0);
        return false;
    }
    mList.push_back(search);
    return true;
}

// Adds many searches without comparing each with the whole list: the hash narrows the candidates
// to those with the same EquivalenceKey, and IsEquivalent decides among them. This relies on
// equivalent searches having equal keys. Rejected searches are still owned by the vector and are
// destroyed with it on return.
void TTesselSearchRefList::AddAllUnique(std::vector<std::unique_ptr<TTesselSearch>> searches)
{
    QMultiHash<QString, TTesselSearch*> byKey;
    byKey.reserve(qsizetype(mList.size() + searches.size()));
    for (TTesselSearch* search : mList)
        if (search)
            byKey.insert(search->EquivalenceKey(), search);
    // With the room reserved, the push_back after release() can't fail on memory and lose the
    // search.
    mList.reserve(mList.size() + searches.size());
    for (std::unique_ptr<TTesselSearch>& search : searches) {
        if (!search)
            continue;
        const QString key = search->EquivalenceKey();
        bool exists = false;
        for (auto it = byKey.constFind(key); it != byKey.cend() && it.key() == key; ++it)
            if (it.value()->IsEquivalent(*search)) {
                exists = true;
                break;
            }
        if (exists) {
            search->Error(OnlineText("strSearchExists"), 0);
            continue;
        }
        // The new search joins the hash too, so a second equivalent one later in the same batch is
        // rejected as well.
        byKey.insert(key, search.get());
        mList.push_back(search.release());
    }
}

// The search itself is passed over, so one that is already listed can be checked against the
// others.
bool TTesselSearchRefList::Exists(const TTesselSearch* search) const
{
    return std::any_of(mList.begin(), mList.end(), [search](const TTesselSearch* other) {
        return other && other != search && other->IsEquivalent(*search);
    });
}

// Places the search before the destination. If the destination isn't listed, nothing is inserted
// and the search stays with the caller. Unlike Add, it makes no check for duplicates.
void TTesselSearchRefList::Insert(TTesselSearch* search, TTesselSearch* destination)
{
    const auto it = std::find(mList.begin(), mList.end(), destination);
    if (it != mList.end())
        mList.insert(it, search);
}

void TTesselSearchRefList::Insert(int index, TTesselSearch* search)
{
    // An index outside the list is moved to its nearest end: with four searches, 9 becomes 4 and
    // appends, and -1 becomes 0 and puts the search first.
    index = std::clamp(index, 0, GetCount());
    mList.insert(mList.begin() + index, search);
}

void TTesselSearchRefList::Reset(bool selectedOnly)
{
    for (TTesselSearch* search : mList)
        if (search && (!selectedOnly || search->Selected()))
            search->Reset();
}

void TTesselSearchRefList::ResetAndClearMatches(bool selectedOnly)
{
    for (TTesselSearch* search : mList)
        if (search && (!selectedOnly || search->Selected()))
            search->ResetAndClearMatches();
}

void TTesselSearchRefList::RemoveSelectedSearches()
{
    // The selected searches are gathered first, because Remove erases from mList and would upset a
    // loop running over it. Remove also takes its argument by reference, and this way it gets a
    // pointer outside mList.
    std::vector<TTesselSearch*> selected;
    for (TTesselSearch* search : mList)
        if (search && search->Selected())
            selected.push_back(search);
    for (TTesselSearch* search : selected)
        Remove(search);
}

TTesselSearch* TTesselSearchRefList::FindSearchByUniqueID(const QString& uniqueID) const
{
    const auto it = std::find_if(mList.begin(), mList.end(),
                                 [&uniqueID](const TTesselSearch* s) { return s && s->UniqueID() == uniqueID; });
    return it == mList.end() ? nullptr : *it;
}

void TTesselSearchRefList::Sort()
{
    std::stable_sort(mList.begin(), mList.end(),
                     [](const TTesselSearch* a, const TTesselSearch* b) { return CompareByUniqueID(a, b) < 0; });
}

int TTesselSearchRefList::GetSelectedMatchesCount() const
{
    int count = 0;
    for (const TTesselSearch* search : mList)
        if (search)
            count += search->GetSelectedMatchCount();
    return count;
}

bool TTesselSearchRefList::ExistsInCollection(TDataItem* item, TDataItem*& equivalent) const
{
    equivalent = nullptr;
    TRootItem* root = CurrentRoot();
    return root && ExistsInList(item, root->FilteredItemList(), equivalent);
}

// Runs the searches one after another until the process stops or a search returns false, which is
// also what the caller gets back. Searches already done are skipped, so a second call goes on with
// the remaining ones. An empty list, or one with nothing left to do, returns true.
bool TTesselSearchRefList::Search(bool selectedOnly, bool preview, bool showDialogs)
{
    int maximum = 0;
    for (const TTesselSearch* search : mList)
        if (search && (!selectedOnly || search->Selected()))
            maximum += 100 * search->GetMatchCount();
    SetMaxValue(maximum);
    TProcessRun run(*this);
    TTransferProcessScope scope(this);
    bool previous = true;
    for (TTesselSearch* search : mList) {
        if (Stopped() || !previous)
            break;
        if (!search || (selectedOnly && !search->Selected()) || search->Searched())
            continue;
        // Set just for the length of the request, so that CancelProcess can abort this search.
        mCurrentSearch = search;
        previous = search->SearchOnline(preview, showDialogs);
        mCurrentSearch = nullptr;
    }
    return previous;
}

// Adds the matches of the searches, or just the selected matches of the selected ones, and returns
// the item added last. mAddedItems counts the matches that went in, and pAddedList, if given,
// collects their items. One failing match doesn't stop the rest. mAddError ends as the error of
// the last search that had one, and within a search the last error wins.
TDataItem* TTesselSearchRefList::DoAddToCollection(bool pForceAdd, bool pSelectedOnly, TCollectionStatus pCollStatus,
                                                   TDataRefList* pAddedList)
{
    TDataItem* result = nullptr;
    mAddedItems = 0;
    int maximum = 0;
    for (const TTesselSearch* search : mList)
        if (search && (!pSelectedOnly || search->Selected()))
            maximum += 100 * search->GetMatchCount();
    SetMaxValue(maximum);
    mAddError = aeNone;
    TProcessRun run(*this);
    TTransferProcessScope scope(this);
    for (TTesselSearch* search : mList) {
        if (Stopped())
            break;
        if (!search)
            continue;
        search->SetSuccess(false);
        bool hadError = false;
        TAddError searchError = aeNone;
        TDataItem* lastItem = nullptr;
        const int start = Current();
        const int count = search->GetMatchCount();
        // The list of matches may not change while they are added.
        const std::vector<TTesselMatch*> matches = search->Matches();
        int processed = 0;
        for (TTesselMatch* match : matches) {
            if (Stopped())
                break;
            ++processed;
            if (pSelectedOnly && !match->mSelected)
                continue;
            mCurrentSearch = search;
            TAddError error = aeNone;
            TDataItem* item = AddMatchToCollection(search, match, pForceAdd, pCollStatus, error);
            mCurrentSearch = nullptr;
            lastItem = item;
            if (error != aeNone) {
                match->mAlreadyInCollectionStatus = csNotInCollection;
                hadError = true;
                searchError = error;
            } else {
                ++mAddedItems;
                if (item && pAddedList) {
                    pAddedList->Add(item);
                    result = item;
                } else if (item) {
                    result = item;
                }
            }
            if (count > 0)
                UpdateProgressBar(start + (100 / count) * processed);
        }
        // A search succeeds only if no match of it failed; a single error withholds the success
        // mark and the sgAdded callback, even when other matches of that search were added.
        if (!hadError && lastItem) {
            search->SetSuccess(true);
            search->GUICallBack(search, sgAdded);
        } else if (hadError) {
            mAddError = searchError;
        }
    }
    return result;
}

// Turns one match into a collection item. The match is loaded into the search's update item if it
// has one, otherwise into a fresh item that is then checked against the collection. From there the
// fresh item is kept, dropped, or given up in favour of an existing item that moves to the wanted
// status. A fresh item that isn't kept must leave through FreeNewItem; an update item is never
// freed here.
TDataItem* TTesselSearchRefList::AddMatchToCollection(TTesselSearch* search, TTesselMatch* match, bool forceAdd,
                                                      TCollectionStatus collStatus, TAddError& addError)
{
    // Set first, so that the early returns report an error without further steps.
    addError = aeNoResults;
    TRootItem* root = CurrentRoot();
    if (!search || !match || !root || !root->ItemList())
        return nullptr;
    TDataItem* const previousUpdateItem = search->UpdateItem();
    const bool madeNew = previousUpdateItem == nullptr;
    TDataItem* item = madeNew ? root->ItemList()->AddNew() : previousUpdateItem;
    if (!item) {
        search->SetLastSearchError(addError);
        return nullptr;
    }
    TXmlDocument document;
    const bool force = forceAdd || match->mForceAdd;
    match->mCollectionItem = nullptr;
    // Whether the process was stopped is read once, right after loading. It is tested before
    // loaded, because a stop also leaves the match unloaded, and that should end as aborted
    // without the message about missing details.
    const bool loaded = ProcessMatch(document, match, search, item), stopped = Stopped();
    // Each exit below goes through here, which keeps the caller's error and the search's last
    // error the same.
    auto finish = [&](TAddError error, TDataItem* added) {
        addError = error;
        search->SetLastSearchError(error);
        return added;
    };
    if (stopped) {
        if (madeNew)
            FreeNewItem(item);
        return finish(aeAborted, nullptr);
    }
    // A match without its details would become an item without online
    // data: the half-made item goes and the error shows.
    if (!loaded) {
        if (madeNew)
            FreeNewItem(item);
        search->Error(FormatS(OnlineText("strNotAddedNoDetails"), match->GetDisplayString()), 0);
        return finish(aeSearchError, nullptr);
    }
    TDataItem* existing = nullptr;
    bool moved = false;
    if (madeNew && ExistsInCollection(item, existing) && existing && existing != item) {
        // An existing item with another status can be moved instead of duplicated. A forced match
        // skips this offer, and the to-all answers settle it without a question. If the move is
        // declined, the duplicate question below still follows.
        if (existing->CollectionStatus() != collStatus && !match->mForceAdd) {
            bool move = false;
            // The question names the status the existing item has.
            match->mAlreadyInCollectionStatus = existing->CollectionStatus();
            if (!mApplyNoToAll)
                move = mApplyYesToAll || search->GUICallBack(match, sgMoveToCollection);
            if (move) {
                // Making the existing item the update item for now also steers the code further
                // down, which sets the index, defaults and status just for searches without one.
                search->SetUpdateItem(existing);
                // The document still holds the reply that ProcessMatch parsed and adjusted, so the
                // existing item is loaded from it without a second request.
                const TXmlElement root2 = document.DocumentElement();
                if (root2)
                    existing->LoadFromXMLNode(root2, false);
                search->PostProcess(root2, existing);
                if (mApplyAddAutoFields)
                    existing->SetDefaults();
                existing->SetCollectionStatus(collStatus);
                if (collStatus == csInCollection)
                    existing->SetDateAdded(NowDateTime());
                FreeNewItem(item);
                item = existing;
                moved = true;
            }
        }
        // Decides whether a duplicate may stay. Yes-to-all keeps it and no-to-all drops it, both
        // without asking; a forced match isn't asked about either. Otherwise the callback's answer
        // replaces force. The to-all flags are read again after the question, so one that changes
        // during the callback counts at once.
        if (!moved) {
            bool answer = force;
            if (!match->mForceAdd && !mApplyYesToAll && !mApplyNoToAll)
                answer = search->GUICallBack(match, sgAlreadyInCollection);
            if (!mApplyYesToAll && (!answer || mApplyNoToAll)) {
                FreeNewItem(item);
                return finish(aeAlreadyExists, nullptr);
            }
        }
    }
    // Images wait until it is settled that the item stays.
    search->UpdateImages(item, match);
    // The item may already be listed, as an update item or a moved one, and must not appear twice.
    if (root->FilteredItemList().IndexOf(item) < 0)
        root->FilteredItemList().Add(item);
    item->MarkDirtyAndModify();
    if (search->UpdateItem() == nullptr) {
        root->ItemList()->SetItemIndex(item);
        root->AllocateIndex();
        if (mApplyAddAutoFields)
            item->SetDefaults();
        item->SetCollectionStatus(collStatus);
    }
    // A moved item was this search's update item for this match only.
    if (moved)
        search->SetUpdateItem(previousUpdateItem);
    search->Log(FormatS(OnlineText("IDS_215"), item->GetDisplayString()));
    match->mCollectionItem = item;
    match->mAlreadyInCollectionStatus = item->CollectionStatus();
    return finish(aeNone, item);
}

// Returns true only if the match's XML was parsed, passed through the search's hooks and loaded
// without an exception. Details are fetched here if the match doesn't have them yet. On success
// the document stays filled, as the caller may load it into another item.
bool TTesselSearchRefList::ProcessMatch(TXmlDocument& document, TTesselMatch* match, TTesselSearch* search,
                                        TDataItem* item)
{
    bool loaded = false;
    if (!match->mRetrieved)
        search->RetrieveMatch(match, false, false, false, true);
    if (match->mRetrieved && !Stopped()) {
        document.Clear();
        try {
            if (!document.LoadFromString(match->mXML))
                throw std::runtime_error(document.ErrorText().toStdString());
            search->ModifyResultXmlDocument(document);
            // The search's own values go in before the reply is loaded, so the reply has the later
            // word on a field that both supply.
            search->SetFromSearch(item);
            const TXmlElement root = document.DocumentElement();
            search->PreProcess(root, item);
            item->LoadFromXMLNode(root, false);
            search->PostProcess(root, item);
            loaded = true;
        } catch (const std::exception& error) {
            LogMessage(QString::fromUtf8(error.what()), false, kLogError, CurrentLogLevel());
        }
        item->SetShouldUploadUserFrontCover(match->mHasCustomCover);
        if (Prefs && Prefs->ApplyCapitalizationToInfoSources())
            item->Capitalize();
        item->SetSortTitle(true);
    }
    // Runs on each path, also after a stop or a failed load.
    search->FinalizeItem(item);
    return loaded;
}
