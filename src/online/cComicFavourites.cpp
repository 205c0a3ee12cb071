// The favourite series of the pull list and their saved list.
#include "online/cComicFavourites.h"

#include "comic/cComic.h"
#include "online/ComicReleaseXml.h"
#include "services/cVellorPrefs.h"
#include "model/cURLItem.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <QFileInfo>

using namespace ik::online;

TComicFavourite::TComicFavourite(TLogCallback logCallback) : TComicSeriesSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicFavourite::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicFavourite>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicFavourite::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSeriesSearch::Copy(copyIDs);
    // The publisher and issue count belong to this class, so they are copied here once the base's
    // copy proves to be a favourite.
    if (auto* copy = dynamic_cast<TComicFavourite*>(object.get())) {
        copy->mPublisher = mPublisher;
        copy->mIssueCount = mIssueCount;
    }
    return object;
}

void TComicFavourite::AddToXmlNode(TXmlElement& element) const
{
    TComicSeriesSearch::AddToXmlNode(element);
    AddText(element, QStringLiteral("publisher"), mPublisher);
    AddText(element, QStringLiteral("issuecount"), QString::number(mIssueCount));
}

void TComicFavourite::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSeriesSearch::LoadFromXMLNode(element);
    // The base reads its own element names first. The names used by the older pull list, seriesid
    // and seriesname, are tried only where it found no positive id or no title, so they never
    // replace a newer value.
    if (mQZSeriesID <= 0)
        mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("seriesid")), 0);
    if (mSeriesTitle.isEmpty())
        mSeriesTitle = ChildText(element, QStringLiteral("seriesname"));
    mPublisher = ChildText(element, QStringLiteral("publisher"));
    mIssueCount = XmlIntegerOr(ChildText(element, QStringLiteral("issuecount")), 0);
}

bool TComicFavourite::IsEquivalent(const TTesselSearch& other) const
{
    const auto* favourite = dynamic_cast<const TComicFavourite*>(&other);
    // An issue count of 0 or an empty publisher counts as unknown, and unknown values never make
    // two favourites equivalent. Such a favourite is not even equivalent to itself.
    return favourite && TComicSeriesSearch::IsEquivalent(other) && mIssueCount != 0
        && mIssueCount == favourite->mIssueCount && !mPublisher.isEmpty() && mPublisher == favourite->mPublisher;
}

std::unique_ptr<TTesselMatch> TComicFavourite::CreateMatch(TLogCallback logCallback) const
{
    // ImportPullList casts the result to TSeriesMatch without a check, so the type made here must
    // stay that class or one derived from it.
    auto match = std::make_unique<TSeriesMatch>(std::move(logCallback));
    match->mAllIssuesShowing = false;
    return match;
}

void TComicFavourite::SetFromUpdateItem(TDataItem* item)
{
    TComicSeriesSearch::SetFromUpdateItem(item);
    auto* comic = dynamic_cast<TComic*>(item);
    TSection* story = comic ? comic->MainSection() : nullptr;
    // A comic without a main section, series or publisher empties the fields, so no value of an
    // earlier item is left behind.
    mSeriesTitle = story && story->Series() ? story->Series()->DisplayName() : QString();
    mPublisher = comic && comic->Publisher() ? comic->Publisher()->DisplayName() : QString();
}

void TComicFavourite::SetFromMatch(TTesselMatch* match)
{
    // Any other kind of match leaves title and publisher as they are, unlike SetFromUpdateItem,
    // which empties what it cannot find.
    if (auto* series = dynamic_cast<TSeriesMatch*>(match)) {
        mSeriesTitle = series->mTitle;
        mPublisher = series->mPublisher;
    }
}

// --- TFavouritesList ---

QString TFavouritesList::GetXmlFilePath() const
{
    // Folder and file name are joined without a separator, so the folder text must end with one.
    // Without preferences the bare file name remains.
    return (Prefs ? Prefs->UserFilesFolder() : QString()) + GetXmlFileName();
}

std::unique_ptr<TTesselSearchList> TFavouritesList::CreateNewList() const
{
    return std::make_unique<TFavouritesList>(TLogCallback(), nullptr, QString());
}

std::unique_ptr<TTesselSearch> TFavouritesList::CreateNew() const
{
    return std::make_unique<TComicFavourite>(mLogCallback);
}

TComicFavourite* TFavouritesList::FavouriteSearch() const
{
    // The list works with its first search alone. Null means that the list is empty or that its
    // first search is no favourite.
    return mList.empty() ? nullptr : dynamic_cast<TComicFavourite*>(mList.front());
}

TSeriesMatch* TFavouritesList::GetFavourite(int seriesID) const
{
    const TTesselSearch* search = mList.empty() ? nullptr : mList.front();
    if (!search)
        return nullptr;
    // The first series with this id is returned. Series imported without an id all carry 0, so
    // asking for 0 finds just the first of them.
    for (TTesselMatch* match : search->Matches())
        if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && series->mQZSeriesID == seriesID)
            return series;
    return nullptr;
}

bool TFavouritesList::LoadFromXml(const QString& path, QString& errorText)
{
    const bool loaded = TComicSearchList::LoadFromXml(path, errorText);
    // This is done even after a failed load, so that callers find a search to add to and the calls
    // to mList.front() below and in ImportPullList have an element.
    if (mList.empty())
        AddNew();
    // A damaged favourites file was moved aside: the older file is no
    // replacement for it.
    if (!loaded)
        return false;
    // One favourite is enough to skip the import, which keeps the older file from being merged in
    // again at later loads.
    if (mList.front()->GetMatchCount() > 0)
        return true;
    // With an empty path the older list is looked for in the user's files folder. With a given
    // path the same file is read a second time, now for the pull list's own elements.
    const QString older = path.isEmpty() ? (Prefs ? Prefs->UserFilesFolder() : QString()) + QStringLiteral("pulllist.xml")
                                         : path;
    return ImportPullList(older, errorText);
}

bool TFavouritesList::ImportPullList(const QString& path, QString& errorText)
{
    // Having no older list is the normal case and no error.
    if (!QFileInfo(path).isFile())
        return true;
    TXmlDocument document;
    if (!document.LoadFromFile(path)) {
        errorText = QStringLiteral("The older pull list %1 cannot be read: %2").arg(path, document.ErrorText());
        return false;
    }
    const TXmlElement root = document.DocumentElement();
    // The pulllist element may be the root itself or lie below it. A file without one ends the
    // import as a success with nothing added.
    const TXmlElement pullList = root.isNull() ? TXmlElement()
        : root.TagName() == QLatin1String("pulllist")   ? root
                                                         : root.FindElement(QStringLiteral("pulllist"), false);
    if (pullList.isNull())
        return true;
    TTesselSearch* search = mList.front();
    TCollectionMarkScope marks;
    for (const TXmlElement& element : pullList.ElementsByTagName(QStringLiteral("comicseries"))) {
        std::unique_ptr<TTesselMatch> owned = search->CreateMatch(mLogCallback);
        auto* series = static_cast<TSeriesMatch*>(owned.get());
        series->LoadFromXMLNode(element);
        // The values from the older element names are set after the general load, so they replace
        // what it left in these fields. The match id is the series id as text, for example "1234",
        // and is set before AddMatch sees the match.
        series->mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("seriesid")), 0);
        series->SetID(QString::number(series->mQZSeriesID));
        series->mTitle = ChildText(element, QStringLiteral("seriesname"));
        series->mPublisher = ChildText(element, QStringLiteral("publisher"));
        series->mIssueCount = XmlIntegerOr(ChildText(element, QStringLiteral("issuecount")), 0);
        // The result is not looked at: a series that is refused is left out and the import goes on
        // with the next one.
        search->AddMatch(owned);
    }
    return true;
}
