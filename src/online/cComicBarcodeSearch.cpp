// The barcode search: its query, the reply that may hold issues of several
// series in one result, the typed fields of an unknown barcode and its
// saved form.
#include "online/cComicBarcodeSearch.h"
#include "online/OnlineXml.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "model/cRootItem.h"
#include "online/ComicReleaseXml.h"
#include "services/IsbnUtils.h"
#include "services/TextUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

using namespace ik::online;

TComicBarcodeSearch::TComicBarcodeSearch(TLogCallback logCallback) : TComicSeriesSearch(std::move(logCallback))
{
    // Both ids now start at -1, since the header gives the comic id the same value.
    // WriteDetailCriteria writes no request while the comic id is negative.
    mQZSeriesID = -1;
}

std::unique_ptr<TTesselObject> TComicBarcodeSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicBarcodeSearch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicBarcodeSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSeriesSearch::Copy(copyIDs);
    // The base creates the copy, so the cast finds out whether it really is a barcode search
    // before the fields of this class are filled in.
    if (auto* copy = dynamic_cast<TComicBarcodeSearch*>(object.get())) {
        copy->mBarcode = mBarcode;
        copy->mQZComicID = mQZComicID;
        copy->mIsMultiSeriesResult = mIsMultiSeriesResult;
    }
    return object;
}

void TComicBarcodeSearch::AddToXmlNode(TXmlElement& element) const
{
    TComicSeriesSearch::AddToXmlNode(element);
    // Saved lists have always held the series id and title twice.
    AddText(element, QStringLiteral("QZSeriesID"), QString::number(mQZSeriesID));
    AddText(element, QStringLiteral("seriestitle"), mSeriesTitle);
    AddText(element, QStringLiteral("barcode"), mBarcode);
    // LoadFromXMLNode takes only the exact text "1" as true, so an element that is missing or
    // holds other text loads as false.
    AddText(element, QStringLiteral("ismultiseriesresult"), mIsMultiSeriesResult ? QStringLiteral("1") : QStringLiteral("0"));
}

void TComicBarcodeSearch::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSeriesSearch::LoadFromXMLNode(element);
    // This fixed id could stand in more than one saved search. A search that carries it gets an id
    // of its own, so that ids still tell searches apart.
    if (mID == QLatin1String("MORVANEIKVXMLBARCODESEARCH"))
        mID = GenerateUniqueID();
    // These values are read after the base has loaded and replace what it put in the same fields.
    // Without a stored series id the result is 0, not the constructor's -1.
    mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("QZSeriesID")), 0);
    mSeriesTitle = ChildText(element, QStringLiteral("seriestitle"));
    mBarcode = ChildText(element, QStringLiteral("barcode"));
    mIsMultiSeriesResult = ChildText(element, QStringLiteral("ismultiseriesresult")) == QLatin1String("1");
    // The saved form has no comic id; taking the series id for it would link
    // a comic to another online comic. It is set when an issue is chosen.
    mQZComicID = -1;
}

bool TComicBarcodeSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicBarcodeSearch*>(&other);
    // Two searches without a barcode never count as equivalent. The texts are compared exactly, so
    // the same barcode with and without spaces makes two different searches.
    return search && TComicSeriesSearch::IsEquivalent(other) && !mBarcode.isEmpty() && mBarcode == search->mBarcode;
}

void TComicBarcodeSearch::BeforeSearch() const
{
    // With mShowAllIssues set the object acts as a plain series search. BeforeSearch,
    // BeforeRetrieve, WriteQueryBody and WriteDetailCriteria all switch on this flag and have to
    // stay in step, or the search type and the request body would no longer fit each other.
    if (mShowAllIssues) {
        TComicSeriesSearch::BeforeSearch();
        return;
    }
    // The inherited method is const, but the type must be set before the request is written, hence
    // the cast.
    const_cast<TComicBarcodeSearch*>(this)->mSearchType = 5;
}

void TComicBarcodeSearch::BeforeRetrieve(TTesselMatch* match)
{
    if (mShowAllIssues) {
        TComicSeriesSearch::BeforeRetrieve(match);
        return;
    }
    // The chosen match hands its ids to the search, because WriteDetailCriteria reads mQZComicID
    // from here and not from the match. A series match has no comic id to give, so the earlier one
    // stays.
    if (auto* issue = dynamic_cast<TIssueMatch*>(match)) {
        mQZSeriesID = issue->mQZSeriesID;
        mQZComicID = issue->mQZComicID;
    } else if (auto* series = dynamic_cast<TSeriesMatch*>(match)) {
        mQZSeriesID = series->mQZSeriesID;
    }
}

void TComicBarcodeSearch::ParseExactMatch()
{
    // A missing document or element becomes a null element, and each step below tests for it. A
    // reply without a series list therefore ends with an empty vector and adds no match.
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    const TXmlElement info = root.isNull() ? TXmlElement()
        : root.TagName() == QLatin1String("seriesinfo") ? root
                                                         : root.FindElement(QStringLiteral("seriesinfo"), false);
    const TXmlElement list = info.isNull() ? TXmlElement() : info.FindElement(QStringLiteral("serieslist"), false);
    // The series of the barcode are the list's own; an issue carries a
    // series element of its own that is no further series.
    const std::vector<TXmlElement> seriesElements
        = list.isNull() ? std::vector<TXmlElement>() : list.ChildElements(QStringLiteral("series"));
    if (!seriesElements.empty()) {
        TCollectionMarkScope marks;
        std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
        // The plain pointer is taken while the match is still owned here, as the loop goes on
        // using it after AddMatch has taken the match over. The cast relies on CreateMatch making
        // a TBarcodeMatch.
        auto* result = static_cast<TBarcodeMatch*>(owned.get());
        for (const TXmlElement& element : seriesElements) {
            result->LoadFromXMLNode(element);
            // AddMatch empties the pointer when it accepts the match, so the match is added once
            // only. With three series, the first pass loads and adds it, and the second and third
            // load their issues into the same match, by then in the list. Returning on refusal
            // matters because result would point to a freed object.
            if (owned && !AddMatch(owned))
                return; // refused and freed
        }
        // The whole list is kept as the match's XML, not one series element, so that it covers the
        // issues of every series loaded above.
        result->mXML = ElementXml(list);
        result->mRetrieved = true;
        // After several loads the series fields could describe one series only, while the issues
        // belong to all of them. They are cleared and the search is marked instead.
        if (seriesElements.size() > 1) {
            result->ClearSeriesInfo();
            mIsMultiSeriesResult = true;
        }
        // A single match can still be ambiguous: one series with two issues of the same barcode
        // gives a match count of 1 but an issue count of 2.
        if (result->GetIssueMatchCount() > 1)
            mMatchType = ctMultiple;
    }
    if (GetMatchCount() > 1)
        mMatchType = ctMultiple;
}

bool TComicBarcodeSearch::WriteQueryBody(TKvxXmlStream& stream, QString& errorText)
{
    if (mShowAllIssues)
        return TComicSeriesSearch::WriteQueryBody(stream, errorText);
    stream.WriteLine(QStringLiteral("<query>"));
    // Only the text sent is trimmed; mBarcode keeps what was entered or loaded.
    stream.WriteElement(QStringLiteral("barcode"), mBarcode.trimmed());
    stream.WriteElement(QStringLiteral("shortenbarcodesearch"), QStringLiteral("0"));
    // Several issues and several series are allowed in the reply, which is the case
    // ParseExactMatch gathers into one match.
    stream.WriteElement(QStringLiteral("allowmultiplebarcodematches"), QStringLiteral("1"));
    stream.WriteElement(QStringLiteral("allowmultipleseries"), QStringLiteral("1"));
    stream.WriteLine(QStringLiteral("</query>"));
    return true;
}

std::unique_ptr<TTesselMatch> TComicBarcodeSearch::CreateMatch(TLogCallback logCallback) const
{
    auto match = std::make_unique<TBarcodeMatch>(std::move(logCallback));
    // A barcode reply may hold just some of a series' issues, so the match does not start out as
    // showing all of them.
    match->mAllIssuesShowing = false;
    return match;
}

void TComicBarcodeSearch::SetFromSearch(TDataItem* item)
{
    // The text is taken as the comic holds it, without the clean-up done in SetBarcodeCriteria. An
    // item that is no comic leaves the barcode as it was.
    if (auto* comic = dynamic_cast<TComic*>(item))
        mBarcode = comic->ISBN();
}

void TComicBarcodeSearch::SetFromMatch(TTesselMatch* match)
{
    // This sets the search title only. The display string and UpdateFromSearch use mSeriesTitle,
    // which stays untouched.
    if (auto* series = dynamic_cast<TSeriesMatch*>(match))
        mTitle = series->mTitle;
}

TDataItem* TComicBarcodeSearch::AddAsNewItem()
{
    TDataItem* item = TComicSeriesSearch::AddAsNewItem();
    // The base makes the item first, then the typed fields are laid over it. A null item passes
    // through, since UpdateFromSearch returns when its cast fails.
    UpdateFromSearch(item);
    return item;
}

void TComicBarcodeSearch::UpdateFromSearch(TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return;
    // The comic id is written in every case, even when it is -1. The typed fields below are
    // written only when filled, so an empty one leaves the comic's own value alone.
    comic->SetQZComicID(mQZComicID);
    if (!mBarcode.isEmpty())
        comic->SetISBN(mBarcode);
    auto* root = dynamic_cast<TComicRoot*>(CurrentRoot());
    if (!mSeriesTitle.isEmpty() && root && root->SeriesList() && comic->MainSection())
        comic->MainSection()->SetSeries(root->SeriesList()->GetLookupItemByName(mSeriesTitle));
    if (!mIssueNr.isEmpty())
        comic->SetIssueNr(XmlIntegerOr(mIssueNr, 0));
    if (!mIssueExt.isEmpty())
        comic->SetIssueExt(mIssueExt);
    // The cast is unchecked: the edition list must hand out TSortLookupItem objects.
    if (!mVariantDescription.isEmpty() && root && root->EditionList())
        comic->SetEdition(static_cast<TSortLookupItem*>(root->EditionList()->GetLookupItemByName(mVariantDescription)));
    // A date needs both month and year. The day is written as 0, so month 3 of 2021 becomes
    // "0-03-2021".
    if (mPublicationMonth > 0 && mPublicationYear > 0)
        comic->PublicationDate().SetFromKVXString(
            QStringLiteral("0-%1-%2").arg(mPublicationMonth, 2, 10, QLatin1Char('0')).arg(mPublicationYear, 4, 10, QLatin1Char('0')));
    if (!mCoverURL.isEmpty() && root) {
        QString file;
        // The cover field changes only after a successful download; a failed one keeps the present
        // cover.
        if (DownloadImageForItem(comic, mCoverURL, file, QLatin1Char('f')))
            comic->updateFileref(root->getFrontCoverField(), file);
    }
    // This comes after the fields are set, so that the typed text is in the comic when it is
    // capitalized.
    if (Prefs && Prefs->ApplyCapitalizationToInfoSources())
        comic->Capitalize();
    comic->MarkDirtyAndModify();
}

void TComicBarcodeSearch::SetBarcodeCriteria(const QString& barcode)
{
    // Spaces go first, because the prefix test looks at the very start: " 978 0" would not match
    // before they are removed. Only texts starting with 978 or 979 go through CleanISBN; other
    // barcodes are kept with just the spaces taken out.
    QString text = RemoveSpaces(barcode);
    if (text.startsWith(QLatin1String("978")) || text.startsWith(QLatin1String("979")))
        text = CleanISBN(text, false);
    mBarcode = text;
}

void TComicBarcodeSearch::Reset()
{
    TComicSeriesSearch::Reset();
    mSeriesTitle.clear();
}

int TComicBarcodeSearch::getFilteredMatchCount(TShowItems show) const
{
    int count = 0;
    for (const TTesselMatch* match : mMatchList) {
        const auto* series = dynamic_cast<const TSeriesMatch*>(match);
        // A series without issues is not counted, whatever the filter.
        if (!series || series->IssueSearch()->GetMatchCount() < 1)
            continue;
        // Here owned means that the series passes the ownership filter, not that the user has it:
        // with siNotOwned it is true for a series outside the collection. A series not yet
        // retrieved passes under every filter. For a retrieved one, a single issue that passes is
        // enough.
        const bool owned = show == siAll || !series->mRetrieved
            || series->IssueSearch()->getFilteredMatchCount(show) > 0
            || (series->AlreadyInCollection() && show == siOwned)
            || (!series->AlreadyInCollection() && show == siNotOwned);
        if (owned && series->PassSearchFilter(this))
            ++count;
    }
    return count;
}

bool TComicBarcodeSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    if (mShowAllIssues)
        return TComicSeriesSearch::WriteDetailCriteria(stream);
    // BeforeRetrieve has to supply the comic id first. False means that nothing was written to the
    // stream.
    if (mQZComicID < 0)
        return false;
    stream.WriteElement(QStringLiteral("currency"), ComicPrefs ? ComicPrefs->LocalCurrency() : QString());
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("comicid"), QString::number(mQZComicID));
    stream.WriteLine(QStringLiteral("</detail>"));
    return true;
}

// --- TComicBarcodeSearchList ---

std::unique_ptr<TTesselSearchList> TComicBarcodeSearchList::CreateNewList() const
{
    return std::make_unique<TComicBarcodeSearchList>(TLogCallback(), nullptr, QString());
}

std::unique_ptr<TTesselSearch> TComicBarcodeSearchList::CreateNew() const
{
    return std::make_unique<TComicBarcodeSearch>(mLogCallback);
}

// --- Missing-barcode report ---

bool MissingBarcodeRequest(const TComicBarcodeSearch& search, const TMissingBarcodeReport& report,
                           TKvxXmlStream& stream)
{
    // The check comes before the first write, so false leaves the stream untouched.
    if (report.seriesTitle.isEmpty() || report.issueNr.isEmpty() || search.mBarcode.isEmpty())
        return false;
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caMissingBarcode);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteLine(QStringLiteral("<submissioninfo>"));
    stream.WriteLine(QStringLiteral("<details>"));
    stream.WriteElement(QStringLiteral("seriesid"), report.seriesID);
    stream.WriteElement(QStringLiteral("seriestitle"), report.seriesTitle);
    // The cover address and the barcode come from the search, all other values from the report.
    stream.WriteElement(QStringLiteral("imageurl"), search.mCoverURL);
    stream.WriteElement(QStringLiteral("variantdescription"), report.variantDescription);
    stream.WriteElement(QStringLiteral("issuenr"), report.issueNr);
    stream.WriteElement(QStringLiteral("issueext"), report.issueExt);
    stream.WriteElement(QStringLiteral("barcode"), search.mBarcode);
    stream.WriteElement(QStringLiteral("coverdateyear"), report.coverYear);
    stream.WriteElement(QStringLiteral("coverdatemonth"), report.coverMonth);
    stream.WriteLine(QStringLiteral("</details>"));
    stream.WriteLine(QStringLiteral("</submissioninfo>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
    WriteDebugCopy(QStringLiteral("barcodesend.xml"), stream.Text());
    return true;
}

bool TakeMissingBarcodeReply(TComicBarcodeSearch& search, bool sent, const QString& reply, QString& errorText)
{
    errorText.clear();
    if (!sent) {
        errorText = QStringLiteral("The missing barcode could not be reported.");
        return false;
    }
    TKvxTesselError error = erNone;
    int code = 0;
    const std::unique_ptr<TXmlDocument> data = TKVXXML::ParseResult(reply, error, errorText, code);
    if (!data) {
        // A more exact text from the parser is kept; the general one only fills an empty place.
        if (errorText.isEmpty())
            errorText = QStringLiteral("The missing barcode could not be reported.");
        return false;
    }
    // Any other code still counts as success, but the reply is not searched for ids and the search
    // keeps its own.
    if (code != 201)
        return true;
    const TXmlElement root = data->DocumentElement();
    const TXmlElement match = root.isNull() ? TXmlElement() : root.FindElement(QStringLiteral("match"), false);
    const QString id = match.isNull() ? QString() : ChildText(match, QStringLiteral("id"));
    if (id.isEmpty())
        return true;
    // The id may hold two numbers: "123|456" gives series 123 and comic 456, while "123" gives
    // series 123 and comic 0.
    const qsizetype bar = id.indexOf(QLatin1Char('|'));
    search.mQZSeriesID = XmlIntegerOr(bar < 0 ? id : id.left(bar), 0);
    search.mQZComicID = bar < 0 ? 0 : XmlIntegerOr(id.mid(bar + 1), 0);
    return true;
}

bool ReportMissingBarcode(TComicBarcodeSearch& search, const TMissingBarcodeReport& report, QString& errorText)
{
    errorText.clear();
    TKvxXmlStream stream;
    // Having nothing to report is a success, so the caller can go on adding the comic.
    if (!MissingBarcodeRequest(search, report, stream))
        return true;
    QString reply;
    const bool sent = TKVXXML::SendKVXXML(AlmanexUrl(), stream, reply, true);
    // UpdateFromSearch copies the comic id into the comic, so the reply must be taken in before
    // the comic is added for a new id to reach it.
    return TakeMissingBarcodeReply(search, sent, reply, errorText);
}
