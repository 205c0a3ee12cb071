// The saved lists of comic searches: which comic is the same as another,
// the duplicate check of an add run, loading old lists, and adding several
// results as one trade paperback.
#include "online/cComicSearch.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Title, number and extension: what two comics must share to be the same
// issue when their online ids do not say so. A hash of them: equal comics
// always share it, and every candidate is checked in full.
quint64 TitleKey(TComic* comic)
{
    // IsEquivalentToItem also compares series, edition and format, but these stay out of the key.
    // A shared key therefore only makes a candidate. Any change to the equality rule must keep
    // this key the same for two equal comics, or the index would miss a duplicate.
    const TSection* story = comic->MainSection();
    constexpr quint64 kPrime = 1099511628211ULL;
    // The number is mixed into the start value through quint32, so a negative number gives a
    // defined key too: -1 becomes 4294967295.
    quint64 hash = 14695981039346656037ULL ^ quint64(quint32(comic->IssueNr()));
    const QString& title = story->Title();
    const bool plain = std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto add = [&hash](QChar c) { hash = (hash ^ c.unicode()) * kPrime; };
    if (plain) {
        // Lower-cased as the full comparison does, without a copy.
        for (QChar c : title)
            add(c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c);
    } else {
        // Both branches hash the lower-cased text, so the choice of branch never separates two
        // titles that are equal after toLower. The plain branch only avoids the temporary string.
        for (QChar c : title.toLower())
            add(c);
    }
    // Separates title from extension. Without it the title "X1" with no extension and the title
    // "X" with extension "1" would feed the same characters into the hash and give needless
    // candidates.
    add(QChar(0x1F));
    // The extension keeps its case, because the full comparison is case-sensitive there as well.
    for (QChar c : comic->IssueExt())
        add(c);
    return hash;
}

} // namespace

// --- Duplicate check index ---

TEquivalentItemIndex::TEquivalentItemIndex(const TDataRefList& list) : mList(list)
{
    Rebuild();
}

// Starts from nothing: positions stored earlier mean nothing once the list has lost or moved
// items. The sort serves the binary search in Collect.
void TEquivalentItemIndex::Rebuild()
{
    mByComicID.clear();
    mByTitle.clear();
    mTailByComicID.clear();
    mTailByTitle.clear();
    mCount = 0;
    mLast = nullptr;
    AddFrom(0);
    std::sort(mByComicID.begin(), mByComicID.end());
    std::sort(mByTitle.begin(), mByTitle.end());
}

// Starting at 0 fills the main vectors; any later start appends to the two tail vectors, which
// Candidates walks from end to end. Growing by a few comics thus costs no new sort of the whole
// index.
void TEquivalentItemIndex::AddFrom(int first)
{
    const bool building = first == 0;
    std::vector<TEntry>& byComicID = building ? mByComicID : mTailByComicID;
    std::vector<TEntry>& byTitle = building ? mByTitle : mTailByTitle;
    const int count = mList.Count();
    if (building) {
        byComicID.reserve(size_t(count));
        byTitle.reserve(size_t(count));
    }
    for (int i = first; i < count; ++i) {
        auto* comic = dynamic_cast<TComic*>(mList.getItem(i));
        if (!comic)
            continue;
        // Id 0 means that the comic has no online id. Indexing it would make all such comics
        // candidates for one another.
        if (comic->QZComicID() != 0)
            byComicID.push_back({quint64(quint32(comic->QZComicID())), i});
        if (comic->MainSection())
            byTitle.push_back({TitleKey(comic), i});
    }
    // The count and the last item are the index's memory of the list, against which Candidates
    // checks for changes. The item is compared by pointer only, never read through mLast.
    mCount = count;
    mLast = count > 0 ? mList.getItem(count - 1) : nullptr;
}

void TEquivalentItemIndex::Collect(const std::vector<TEntry>& entries, quint64 key, std::vector<int>& positions)
{
    // The position -1 lies below every real list position, so the search lands on the first entry
    // of the key; the loop then takes the whole run of equal keys.
    for (auto it = std::lower_bound(entries.begin(), entries.end(), TEntry{key, -1}); it != entries.end() && it->key == key;
         ++it)
        positions.push_back(it->position);
}

std::vector<TDataItem*> TEquivalentItemIndex::Candidates(TDataItem* item)
{
    // Comics added during the run join at the end of the list; any other
    // change of the list means building again.
    const int count = mList.Count();
    // With 100 comics indexed and 103 in the list, an unchanged item at position 99 means that
    // AddFrom(100) reads positions 100 to 102. A shorter list or another item at position 99
    // forces a rebuild. Only these two signs are looked at, so code that changes the list during a
    // run must append to it.
    if (count < mCount || (mCount > 0 && mList.getItem(mCount - 1) != mLast))
        Rebuild();
    else if (count > mCount)
        AddFrom(mCount);
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return {};
    std::vector<int> positions;
    if (comic->QZComicID() != 0) {
        const quint64 key = quint64(quint32(comic->QZComicID()));
        Collect(mByComicID, key, positions);
        for (const TEntry& entry : mTailByComicID)
            if (entry.key == key)
                positions.push_back(entry.position);
    }
    if (comic->MainSection()) {
        const quint64 key = TitleKey(comic);
        Collect(mByTitle, key, positions);
        for (const TEntry& entry : mTailByTitle)
            if (entry.key == key)
                positions.push_back(entry.position);
    }
    // A comic found by both id and title stands here twice. Sorting and removing repeats leaves
    // each position once and in list order, so ExistsInList reports the equivalent comic nearest
    // the front.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<TDataItem*> result;
    result.reserve(positions.size());
    for (int position : positions)
        result.push_back(mList.getItem(position));
    return result;
}

// --- TComicSearchList ---

TComicSearchList::TComicSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName)
    : TTesselSearchList(std::move(logCallback), ownerForm)
    , mSearchListName(std::move(listName))
{
}

TComicSearchList::~TComicSearchList() = default;

std::unique_ptr<TTesselSearchList> TComicSearchList::CreateNewList() const
{
    return std::make_unique<TComicSearchList>(TLogCallback(), nullptr, QString());
}

TTesselSearch* TComicSearchList::AddNew()
{
    // CreateNew is virtual, so a derived list gets its own kind of search from here.
    TTesselSearch* search = CreateNew().release();
    AddDuplicate(search);
    return search;
}

std::unique_ptr<TTesselSearch> TComicSearchList::CreateNew() const
{
    return std::make_unique<TComicSearch>(mLogCallback);
}

// Two comics are the same when they share a non-zero online id, whatever their texts say.
// Otherwise title and series must agree without regard to case, and number, extension, edition and
// format exactly. Two different ids do not rule out a match by text.
bool TComicSearchList::IsEquivalentToItem(TDataItem* newItem, TDataItem* existing) const
{
    if (newItem == existing)
        return false;
    auto* added = dynamic_cast<TComic*>(newItem);
    auto* other = dynamic_cast<TComic*>(existing);
    if (!added || !other)
        return false;
    if (added->QZComicID() != 0 && added->QZComicID() == other->QZComicID())
        return true;
    const TSection* story = added->MainSection();
    const TSection* otherStory = other->MainSection();
    // Without a main section and a series on both sides there is nothing to compare by text, so
    // the comics count as different.
    if (!story || !otherStory || !story->Series() || !otherStory->Series())
        return false;
    return story->Title().toLower() == otherStory->Title().toLower()
        && story->Series()->DisplayName().toLower() == otherStory->Series()->DisplayName().toLower()
        && added->IssueNr() == other->IssueNr() && added->IssueExt() == other->IssueExt()
        && added->Edition() == other->Edition() && added->Format() == other->Format();
}

bool TComicSearchList::ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const
{
    // The index serves only the root's filtered list, recognised by its address, and only between
    // BeginAddRun and EndAddRun. Any other question goes to the base class.
    TRootItem* root = CurrentRoot();
    if (!mInAddRun || !root || &list != &root->FilteredItemList())
        return TTesselSearchList::ExistsInList(item, list, equivalent);
    // Built at the first question of the run, so a run that never asks pays nothing.
    if (!mAddRunIndex || !mAddRunIndex->Matches(list))
        mAddRunIndex = std::make_unique<TEquivalentItemIndex>(list);
    equivalent = nullptr;
    // The index only narrows the choice; IsEquivalentToItem decides. The item may be in the list
    // already and would then be its own candidate, hence the test against itself.
    for (TDataItem* other : mAddRunIndex->Candidates(item))
        if (other && other != item && IsEquivalentToItem(item, other)) {
            equivalent = other;
            return true;
        }
    return false;
}

TDataItem* TComicSearchList::DoAddToCollection(bool forceAdd, bool selectedOnly, TCollectionStatus collStatus,
                                               TDataRefList* addedList)
{
    // One index for the whole run, dropped after it: the collection may
    // change between runs in ways the index does not see.
    BeginAddRun();
    // The destructor ends the run on every way out, also when the base call throws, so neither the
    // flag nor the index outlives the run.
    struct TEndRun {
        TComicSearchList& list;
        ~TEndRun() { list.EndAddRun(); }
    } endRun{*this};
    return TTesselSearchList::DoAddToCollection(forceAdd, selectedOnly, collStatus, addedList);
}

void TComicSearchList::BeginAddRun()
{
    mInAddRun = true;
    mAddRunIndex.reset();
}

void TComicSearchList::EndAddRun()
{
    mInAddRun = false;
    mAddRunIndex.reset();
}

bool TComicSearchList::LoadFromXml(const QString& path, QString& errorText)
{
    // An empty path means the list's own file. A file that does not exist counts as success with
    // nothing loaded.
    const QString source = path.isEmpty() ? GetXmlFilePath() : path;
    if (!QFileInfo(source).isFile())
        return true;
    TCollectionMarkScope marks;
    // Read into a list of our own first, so that a damaged file (or a
    // damaged saved result) leaves this list as it was.
    std::unique_ptr<TTesselSearchList> loaded = CreateNewList();
    auto* fresh = dynamic_cast<TComicSearchList*>(loaded.get());
    if (!fresh)
        return false;
    // Set before loading, because CreateNew hands the list's callback to each search it makes, and
    // CreateNewList made this list without one.
    fresh->mLogCallback = mLogCallback;
    try {
        // The base class is named on purpose: an unqualified call would come back to this method,
        // which would create yet another list without end.
        if (!fresh->TTesselSearchList::LoadFromXml(source, errorText))
            return false;
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
        return false;
    }
    // Moved over one by one; a search equivalent to one already here is
    // refused and freed.
    std::vector<std::unique_ptr<TTesselSearch>> searches;
    for (TTesselSearch* search : fresh->Searches())
        searches.emplace_back(search);
    // The unique_ptrs hold the searches now, so fresh must let go of its pointers before it is
    // destroyed at the end of the method.
    fresh->Clear();
    AddAllUnique(std::move(searches));
    return true;
}

// Builds a temporary comic from each result, merges these into one trade paperback and frees them.
// Returns null when the list is empty, the current root is not a comic root, or nothing could be
// merged. Stopping ends the collecting only: comics gathered until then are still merged.
TDataItem* TComicSearchList::AddAsTPB(TCollectionStatus status, TAddError addError)
{
    auto* root = dynamic_cast<TComicRoot*>(CurrentRoot());
    if (mList.empty() || !root)
        return nullptr;
    // Progress counts searches, not results: three searches with ten results each move it three
    // steps.
    SetMaxValue(GetCount());
    TComic* tpb = nullptr;
    {
        TProcessRun run(*this);
        TDataList collected(root, root);
        for (TTesselSearch* search : mList) {
            if (Stopped())
                break;
            const std::vector<TTesselMatch*> matches = search->Matches();
            for (TTesselMatch* match : matches) {
                if (Stopped())
                    break;
                std::unique_ptr<TDataItem> comic = root->CreateDataItem(root, &collected);
                if (!comic)
                    continue;
                TXmlDocument document;
                ProcessMatch(document, match, search, comic.get());
                search->UpdateImages(comic.get(), match);
                collected.AddOwned(std::move(comic));
            }
            if (addError == aeNone) {
                search->SetSuccess(true);
                search->GUICallBack(search, sgAdded);
            }
            StepProgress();
        }
        // Sorted before the merge, so that the parts reach it by issue field and not in the order
        // of the searches.
        if (TDataField* issue = root->MetaInfo()->FieldList().getField(ComicFieldID::dfIssue))
            collected.SortOnField(issue, 1);
        if (collected.Count() > 0)
            tpb = root->MergeComicsIntoTPB(nullptr, collected);
        if (tpb) {
            root->SettleNewTPB(tpb);
            tpb->SetCollectionStatus(status);
            if (mApplyAddAutoFields)
                tpb->SetDefaults();
        }
        // The temporary comics are needed until the merge and the settling of the new comic are
        // over; only tpb is kept.
        collected.ClearAndFree();
    }
    return tpb;
}

// --- The lists of each kind ---

std::unique_ptr<TTesselSearchList> TSeriesSearchList::CreateNewList() const
{
    // LoadFromXml reads into the list made here, so each kind of list must return its own kind;
    // otherwise saved entries would be read as another kind of search.
    return std::make_unique<TSeriesSearchList>(TLogCallback(), nullptr, QString());
}

std::unique_ptr<TTesselSearch> TSeriesSearchList::CreateNew() const
{
    return std::make_unique<TComicSeriesSearch>(mLogCallback);
}

TIssueByIDSearchList::TIssueByIDSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName)
    : TComicSearchList(std::move(logCallback), ownerForm, std::move(listName))
{
}

std::unique_ptr<TTesselSearchList> TIssueByIDSearchList::CreateNewList() const
{
    return std::make_unique<TIssueByIDSearchList>(TLogCallback(), nullptr);
}

std::unique_ptr<TTesselSearch> TIssueByIDSearchList::CreateNew() const
{
    return std::make_unique<TComicIssueByIDSearch>(mLogCallback);
}

TIssueSearchList::TIssueSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName)
    : TComicSearchList(std::move(logCallback), ownerForm, std::move(listName))
{
}

std::unique_ptr<TTesselSearchList> TIssueSearchList::CreateNewList() const
{
    return std::make_unique<TIssueSearchList>(TLogCallback(), nullptr);
}

std::unique_ptr<TTesselSearch> TIssueSearchList::CreateNew() const
{
    return std::make_unique<TComicIssueSearch>(mLogCallback);
}
