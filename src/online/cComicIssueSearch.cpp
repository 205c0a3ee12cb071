// The searches that deal in single issues: the issue-by-id search that
// holds a series' issues and fetches one issue's detail, and the free-text
// issue search.
#include "online/cComicSearch.h"
#include "online/OnlineXml.h"

#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "model/cRootItem.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

bool WriteComicIDDetailCriteria(TKvxXmlStream& stream, int comicID)
{
    // Both issue searches build their detail request here. A negative id means that no comic is
    // chosen, and the check comes first so that false leaves the stream untouched.
    if (comicID < 0)
        return false;
    stream.WriteElement(QStringLiteral("currency"), ComicPrefs ? ComicPrefs->LocalCurrency() : QString());
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("comicid"), QString::number(comicID));
    stream.WriteLine(QStringLiteral("</detail>"));
    return true;
}

// --- TComicIssueByIDSearch ---

TComicIssueByIDSearch::TComicIssueByIDSearch(TLogCallback logCallback) : TComicSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicIssueByIDSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicIssueByIDSearch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicIssueByIDSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSearch::Copy(copyIDs);
    // The ids and the title belong to this class, so they are added after the base has made the
    // copy.
    if (auto* copy = dynamic_cast<TComicIssueByIDSearch*>(object.get())) {
        copy->mQZComicID = mQZComicID;
        copy->mQZSeriesID = mQZSeriesID;
        copy->mComicTitle = mComicTitle;
    }
    return object;
}

QString TComicIssueByIDSearch::GetDownloadText(QChar kind) const
{
    // The letter p is also the kind UpdateImages passes when it downloads the preview art.
    if (kind == QLatin1Char('p'))
        return ComicSearchText("strDownloadPoster");
    return TComicSearch::GetDownloadText(kind);
}

bool TComicIssueByIDSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicIssueByIDSearch*>(&other);
    // Id 0 and an empty title count as unset, so two blank searches are not equivalent.
    return search && TComicSearch::IsEquivalent(other) && mQZComicID != 0 && mQZComicID == search->mQZComicID
        && !mComicTitle.isEmpty() && mComicTitle == search->mComicTitle;
}

void TComicIssueByIDSearch::BeforeSearch() const
{
    // A positive comic id selects type 3, the one for which WriteQueryBody adds the detail part.
    // With 0 or less the type is 2 and the body stays empty. This must therefore run before the
    // body is written.
    const_cast<TComicIssueByIDSearch*>(this)->mSearchType = mQZComicID <= 0 ? 2 : 3;
}

void TComicIssueByIDSearch::BeforeRetrieve(TTesselMatch* match)
{
    // The series id decides whether the series' backdrop is fetched.
    if (auto* issue = dynamic_cast<TIssueMatch*>(match)) {
        mQZComicID = issue->mQZComicID;
        mQZSeriesID = issue->mQZSeriesID;
    }
}

bool TComicIssueByIDSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    // After BeforeSearch has chosen type 3 the id is positive, so the criteria are written and
    // their result need not be looked at.
    if (mSearchType == 3)
        WriteDetailCriteria(stream);
    return true;
}

std::unique_ptr<TTesselMatch> TComicIssueByIDSearch::CreateMatch(TLogCallback logCallback) const
{
    return std::make_unique<TIssueMatch>(std::move(logCallback));
}

bool TComicIssueByIDSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    return WriteComicIDDetailCriteria(stream, mQZComicID);
}

bool TComicIssueByIDSearch::shouldDownloadSeriesBackdrop() const
{
    auto* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    // A series that already has a backdrop needs no other, whatever the preference says. The
    // lookup goes by mQZSeriesID, so BeforeRetrieve must have taken the id from the match first.
    if (root && root->SeriesList())
        if (const TSeriesLookupItem* series = root->SeriesList()->GetLookupItemByKvxID(mQZSeriesID);
            series && !series->Backdrop().isEmpty())
            return false;
    // Without preferences nothing is downloaded, and only the value 1 asks for the backdrop.
    return ComicPrefs && ComicPrefs->DownloadBackdropPref() == 1;
}

void TComicIssueByIDSearch::RetrieveMatch(TTesselMatch* match, bool downloadFront, bool downloadBack, bool preview,
                                          bool showDialogs)
{
    // The base retrieves the match first; the image addresses are read from the match only
    // afterwards.
    TComicSearch::RetrieveMatch(match, downloadFront, downloadBack, preview, showDialogs);
    auto* issue = dynamic_cast<TIssueMatch*>(match);
    if (!issue)
        return;
    // No item exists for the match at this point, so the question is asked without one.
    // UpdateImages asks again with the item.
    if (shouldDownloadPreviewArt(nullptr))
        DownloadToTempFile(issue->mPreviewArtUrl, issue->mPreviewArtFile);
    if (shouldDownloadSeriesBackdrop())
        DownloadToTempFile(issue->mSeriesBackdropUrl, issue->mSeriesBackdropFile);
}

void TComicIssueByIDSearch::UpdateImages(TDataItem* item, TTesselMatch* match)
{
    auto* issue = dynamic_cast<TIssueMatch*>(match);
    if (!item || !match)
        return;
    if (issue && shouldDownloadPreviewArt(item)) {
        // The download starts from the file name RetrieveMatch left in the match. The name it ends
        // with goes back into the match and into the item, so that both refer to the same file.
        QString file = issue->mPreviewArtFile;
        DownloadImageForItem(item, issue->mPreviewArtUrl, file, QLatin1Char('p'));
        issue->mPreviewArtFile = file;
        item->SetPreviewArtFile(file);
    } else {
        // When the art is not to be downloaded, or the match is no issue, the item's preview art
        // field is emptied.
        item->SetPreviewArtFile(QString());
    }
    auto* comic = dynamic_cast<TComic*>(item);
    TSection* story = comic ? comic->MainSection() : nullptr;
    // The backdrop is stored with the series and not with the comic. Once it is set,
    // shouldDownloadSeriesBackdrop answers no for that series, so its next comic does not fetch it
    // again.
    if (issue && story && story->Series() && shouldDownloadSeriesBackdrop()) {
        QString file = issue->mSeriesBackdropFile;
        DownloadImageForItem(item, issue->mSeriesBackdropUrl, file, QLatin1Char('d'));
        issue->mSeriesBackdropFile = file;
        story->Series()->SetBackdrop(file);
    }
    TComicSearch::UpdateImages(item, match);
}

TDataItem* TComicIssueByIDSearch::AddAsNewItem()
{
    TDataItem* item = TComicSearch::AddAsNewItem();
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return item;
    // The title is written even when it is empty, so the new comic shows exactly what the search
    // holds.
    if (TSection* story = comic->MainSection())
        story->SetTitle(mComicTitle);
    comic->SetQZComicID(mQZComicID);
    // Capitalizing follows the title so that the title is already in place, and the comic is
    // marked as changed last, after all edits.
    if (Prefs && Prefs->ApplyCapitalizationToInfoSources())
        comic->Capitalize();
    comic->MarkDirtyAndModify();
    return item;
}

int TComicIssueByIDSearch::getFilteredMatchCount(TShowItems show) const
{
    int count = 0;
    for (const TTesselMatch* match : mMatchList)
        if (PassesOwnership(match, show) && match->PassSearchFilter(this))
            ++count;
    return count;
}

QString TComicIssueByIDSearch::getStatusString(TShowItems show) const
{
    // An empty list has two meanings, and mSearched tells them apart: the issues were never asked
    // for, or the search ran and found none.
    if (!mSearched)
        return ComicSearchText("strIssuesNotRetrieved");
    // The counts are the matches passing the filter and then all matches, so a filter that hides
    // everything still shows that issues exist.
    if (!mMatchList.empty())
        return FormatMatchCounts(ComicSearchText("strIssueMatches"), getFilteredMatchCount(show), GetMatchCount());
    return ComicSearchText("strNoIssueMatches");
}

// --- TComicIssueSearch ---

TComicIssueSearch::TComicIssueSearch(TLogCallback logCallback) : TComicSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicIssueSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicIssueSearch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicIssueSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSearch::Copy(copyIDs);
    // The chosen comic id and the typed query are carried over here, as the base does not know
    // these fields.
    if (auto* copy = dynamic_cast<TComicIssueSearch*>(object.get())) {
        copy->mQZComicID = mQZComicID;
        copy->mSearchQuery = mSearchQuery;
    }
    return object;
}

void TComicIssueSearch::AddToXmlNode(TXmlElement& element) const
{
    TComicSearch::AddToXmlNode(element);
    AddText(element, QStringLiteral("qzcomicid"), QString::number(mQZComicID));
    AddText(element, QStringLiteral("searchquery"), mSearchQuery);
}

void TComicIssueSearch::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSearch::LoadFromXMLNode(element);
    // A saved search without this element loads with comic id 0.
    mQZComicID = XmlIntegerOr(ChildText(element, QStringLiteral("qzcomicid")), 0);
    mSearchQuery = ChildText(element, QStringLiteral("searchquery"));
}

void TComicIssueSearch::Error(const QString& text, int code)
{
    // The service's own text for this code is not one a user can act on.
    TComicSearch::Error(code == 170 ? ComicSearchText("strIncludeIssueNr") : text, code);
}

bool TComicIssueSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicIssueSearch*>(&other);
    // Unlike the search by id, this one accepts equal ids of 0 and equal empty queries as a match.
    return search && TComicSearch::IsEquivalent(other) && mQZComicID == search->mQZComicID
        && mSearchQuery == search->mSearchQuery;
}

QString TComicIssueSearch::EquivalenceKey() const
{
    // The separator keeps neighbouring fields from running together: without it, title "A1" with
    // id 2 and title "A" with id 12 would both begin "A12". The key holds the id and query that
    // IsEquivalent compares, so a field added to one belongs in the other too.
    return mTitle + QChar(0x1F) + QString::number(mQZComicID) + QChar(0x1F) + mSearchQuery;
}

void TComicIssueSearch::BeforeRetrieve(TTesselMatch* match)
{
    // The id is kept in the search because both WriteDetailCriteria and AddAsNewItem read it from
    // there.
    if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        mQZComicID = issue->mQZComicID;
}

bool TComicIssueSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    stream.WriteLine(QStringLiteral("<query>"));
    // The query goes out as typed, with no trimming and no check for an empty text.
    stream.WriteElement(QStringLiteral("searchquery"), mSearchQuery);
    stream.WriteLine(QStringLiteral("</query>"));
    return true;
}

std::unique_ptr<TTesselMatch> TComicIssueSearch::CreateMatch(TLogCallback logCallback) const
{
    return std::make_unique<TIssueMatch>(std::move(logCallback));
}

TDataItem* TComicIssueSearch::AddAsNewItem()
{
    TDataItem* item = TComicSearch::AddAsNewItem();
    if (auto* comic = dynamic_cast<TComic*>(item)) {
        // The base does not know this class's comic id, so it is set on the new comic here.
        // Marking the comic comes after it so that the id counts as part of the change.
        comic->SetQZComicID(mQZComicID);
        comic->MarkDirtyAndModify();
    }
    return item;
}

bool TComicIssueSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    // False means that the comic id is negative and no detail was written.
    return WriteComicIDDetailCriteria(stream, mQZComicID);
}
