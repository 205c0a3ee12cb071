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
// issue when their online ids do not say so.
QString TitleKey(TComic* comic)
{
    const TSection* story = comic->MainSection();
    if (!story)
        return QString();
    return story->Title().toLower() + QChar(0x1F) + QString::number(comic->IssueNr()) + QChar(0x1F) + comic->IssueExt();
}

} // namespace

// --- Duplicate check index ---

TEquivalentItemIndex::TEquivalentItemIndex(const TDataRefList& list) : mList(list)
{
    Rebuild();
}

bool TEquivalentItemIndex::Matches(const TDataRefList& list) const
{
    return &list == &mList;
}

void TEquivalentItemIndex::Rebuild()
{
    mByComicID.clear();
    mByTitle.clear();
    mCount = 0;
    mLast = nullptr;
    AddFrom(0);
}

void TEquivalentItemIndex::AddFrom(int first)
{
    const int count = mList.Count();
    for (int i = first; i < count; ++i) {
        auto* comic = dynamic_cast<TComic*>(mList.getItem(i));
        if (!comic)
            continue;
        if (comic->QZComicID() != 0)
            mByComicID[comic->QZComicID()].push_back(i);
        if (comic->MainSection())
            mByTitle[TitleKey(comic)].push_back(i);
    }
    mCount = count;
    mLast = count > 0 ? mList.getItem(count - 1) : nullptr;
}

std::vector<TDataItem*> TEquivalentItemIndex::Candidates(TDataItem* item)
{
    // Comics added during the run join at the end of the list; any other
    // change of the list means building again.
    const int count = mList.Count();
    if (count < mCount || (mCount > 0 && mList.getItem(mCount - 1) != mLast))
        Rebuild();
    else if (count > mCount)
        AddFrom(mCount);
    std::vector<int> positions;
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return {};
    if (comic->QZComicID() != 0)
        if (const auto it = mByComicID.constFind(comic->QZComicID()); it != mByComicID.cend())
            positions.insert(positions.end(), it->begin(), it->end());
    if (comic->MainSection())
        if (const auto it = mByTitle.constFind(TitleKey(comic)); it != mByTitle.cend())
            positions.insert(positions.end(), it->begin(), it->end());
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
    TTesselSearch* search = CreateNew().release();
    AddDuplicate(search);
    return search;
}

std::unique_ptr<TTesselSearch> TComicSearchList::CreateNew() const
{
    return std::make_unique<TComicSearch>(mLogCallback);
}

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
    if (!story || !otherStory || !story->Series() || !otherStory->Series())
        return false;
    return story->Title().toLower() == otherStory->Title().toLower()
        && story->Series()->DisplayName().toLower() == otherStory->Series()->DisplayName().toLower()
        && added->IssueNr() == other->IssueNr() && added->IssueExt() == other->IssueExt()
        && added->Edition() == other->Edition() && added->Format() == other->Format();
}

bool TComicSearchList::ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const
{
    TRootItem* root = CurrentRoot();
    if (!mInAddRun || !root || &list != &root->FilteredItemList())
        return TTesselSearchList::ExistsInList(item, list, equivalent);
    if (!mAddRunIndex || !mAddRunIndex->Matches(list))
        mAddRunIndex = std::make_unique<TEquivalentItemIndex>(list);
    equivalent = nullptr;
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
    mInAddRun = true;
    mAddRunIndex.reset();
    struct TEndRun {
        TComicSearchList& list;
        ~TEndRun()
        {
            list.mInAddRun = false;
            list.mAddRunIndex.reset();
        }
    } endRun{*this};
    return TTesselSearchList::DoAddToCollection(forceAdd, selectedOnly, collStatus, addedList);
}

bool TComicSearchList::LoadFromXml(const QString& path, QString& errorText)
{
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
    fresh->mLogCallback = mLogCallback;
    try {
        if (!fresh->TTesselSearchList::LoadFromXml(source, errorText))
            return false;
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
        return false;
    }
    // Moved over one by one; a search equivalent to one already here is
    // refused and freed.
    std::vector<TTesselSearch*> searches = fresh->Searches();
    fresh->Clear();
    for (TTesselSearch* search : searches) {
        if (!Add(search))
            delete search;
    }
    return true;
}

TDataItem* TComicSearchList::AddAsTPB(TCollectionStatus status, TAddError addError)
{
    auto* root = dynamic_cast<TComicRoot*>(CurrentRoot());
    if (mList.empty() || !root)
        return nullptr;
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
        if (TDataField* issue = root->MetaInfo()->FieldList().getField(ComicFieldID::dfIssue))
            collected.SortOnField(issue, 1);
        if (collected.Count() > 0)
            tpb = root->MergeComicsIntoTPB(nullptr, collected);
        if (tpb) {
            tpb->CreateThumbnail();
            tpb->SetDefaults();
            root->ItemList()->SetItemIndex(tpb);
            root->AllocateIndex();
            tpb->MarkDirtyAndModify();
            tpb->SetCollectionStatus(status);
            if (mApplyAddAutoFields)
                tpb->SetDefaults();
        }
        collected.ClearAndFree();
    }
    return tpb;
}

// --- The lists of each kind ---

std::unique_ptr<TTesselSearchList> TSeriesSearchList::CreateNewList() const
{
    return std::make_unique<TSeriesSearchList>(TLogCallback(), nullptr, QString());
}

TTesselSearch* TSeriesSearchList::AddNew()
{
    TTesselSearch* search = CreateNew().release();
    AddDuplicate(search);
    return search;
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

TTesselSearch* TIssueByIDSearchList::AddNew()
{
    TTesselSearch* search = CreateNew().release();
    AddDuplicate(search);
    return search;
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

TTesselSearch* TIssueSearchList::AddNew()
{
    TTesselSearch* search = CreateNew().release();
    AddDuplicate(search);
    return search;
}

std::unique_ptr<TTesselSearch> TIssueSearchList::CreateNew() const
{
    return std::make_unique<TComicIssueSearch>(mLogCallback);
}
