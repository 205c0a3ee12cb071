// The batch link run: batches of up to 100 searches from the end of the
// queue, one request each, until every search was sent once.
#include "online/cBatchLinkSearchList.h"

#include "comic/ComicXml.h"

TBatchLinkSearchList::TBatchLinkSearchList(TLogCallback logCallback, QObject* ownerForm)
    : TTesselSearchList(logCallback, ownerForm),
      mItemQueue(std::make_unique<TTesselSearchRefList>(logCallback, ownerForm))
{
}

TBatchLinkSearchList::~TBatchLinkSearchList() = default;

int TBatchLinkSearchList::GetHasMatchCount() const
{
    int count = 0;
    // Null entries are passed over, and a search with several matches counts once.
    for (const TTesselSearch* search : mList)
        count += search && search->GetBestMatch() ? 1 : 0;
    return count;
}

void TBatchLinkSearchList::ReadThresholds(const TXmlElement& thresholds)
{
    mLow = XmlIntegerOr(thresholds.FirstChildElement(QStringLiteral("low")).Text(), 0);
    mMedium = XmlIntegerOr(thresholds.FirstChildElement(QStringLiteral("med")).Text(), 0);
    mHigh = XmlIntegerOr(thresholds.FirstChildElement(QStringLiteral("high")).Text(), 0);
}

TTesselSearch* TBatchLinkSearchList::FindSearchByLocalID(const QString& localID) const
{
    // During a run the index alone decides, and an id it lacks is not searched for again in the
    // list. Outside a run the index is empty and the list is walked. Both ways return the first
    // search with that id.
    if (!mSearchByLocalID.isEmpty())
        return mSearchByLocalID.value(localID, nullptr);
    for (TTesselSearch* search : mList)
        if (search && search->UniqueID() == localID)
            return search;
    return nullptr;
}

// Each pass writes one request from the end of the queue, sends it and hands the parsed reply to
// ParseBatchLinkReply. With 250 searches, the requests carry 100, 100 and 50, and the first holds
// the last 100 of the list. Searches leave the queue before the request is sent, so a failed batch
// is not repeated and the loop still comes to an end.
bool TBatchLinkSearchList::FindMatches()
{
    SetMaxValue(Count());
    mItemsDone = 0;
    mRunError.clear();
    mRunErrorCode = 0;
    mItemQueue->Clear();
    mSearchByLocalID.clear();
    for (TTesselSearch* search : mList) {
        mItemQueue->Add(search);
        // The first search of an id wins, as in the plain walk.
        if (search && !mSearchByLocalID.contains(search->UniqueID()))
            mSearchByLocalID.insert(search->UniqueID(), search);
    }
    InitProcess();
    while (mItemQueue->Count() > 0 && !Stopped()) {
        TKvxXmlStream stream;
        TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caBatchLink);
        stream.WriteLine(QStringLiteral("<data>"));
        WriteBatchLinkHeader(stream);
        for (int sent = 0; sent < kBatchSize && mItemQueue->Count() > 0 && !Stopped(); ++sent) {
            TTesselSearch* search = mItemQueue->getSearch(mItemQueue->Count() - 1);
            QString errorText;
            search->WriteQueryBody(stream, errorText);
            mItemQueue->RemoveFromList(search);
            search->SetSearched(true);
        }
        WriteBatchLinkFooter(stream);
        stream.WriteLine(QStringLiteral("</data>"));
        TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);

        QString reply;
        if (TKVXXML::SendKVXXML(GetBatchLinkUrl(), stream, reply, false, this)) {
            TXmlDocument document;
            QString errorText;
            int code = 0;
            if (TKVXAlmanexXML::ParseXmlV2(reply, document, errorText, code)) {
                ParseBatchLinkReply(document);
            } else {
                // A cancel interrupts the transfer; that is no server error.
                if (!Cancelled()) {
                    mRunError = errorText;
                    mRunErrorCode = code;
                }
                AbortProcess();
            }
        }
        // A batch whose request failed outside the transfer stays searched
        // without matches; the run goes on with the next one.
        mItemsDone = Count() - mItemQueue->Count();
        UpdateProgressBar(mItemsDone);
    }
    mItemQueue->Clear();
    // The index holds bare pointers to the searches, so it is dropped with the run; otherwise a
    // later change of the list would leave it out of date.
    mSearchByLocalID.clear();
    bool result = true;
    // Only a recorded server error makes the run fail. A cancelled run leaves the text empty and
    // returns true, so the result alone does not show that every search was sent.
    if (!mRunError.isEmpty()) {
        if (mLogCallback)
            mLogCallback(mRunError, true, mRunErrorCode);
        result = false;
    }
    ExitProcess();
    return result;
}

void TBatchLinkSearchList::ParseBatchLinkReply(const TXmlDocument& reply)
{
    // A stop may arrive while the request is under way; its reply is then dropped whole, and
    // matches from earlier batches stay.
    if (Stopped())
        return;
    const TXmlElement root = reply.DocumentElement();
    if (root.isNull())
        return;
    const std::vector<TXmlElement> thresholds = root.ElementsByTagName(QStringLiteral("thresholds"));
    // Only the first thresholds element counts, and a reply without one keeps the values read
    // before.
    if (!thresholds.empty())
        ReadThresholds(thresholds.front());
    int done = 0;
    for (const TXmlElement& element : root.ElementsByTagName(QStringLiteral("match"))) {
        TTesselSearch* search = FindSearchByLocalID(element.FirstChildElement(QStringLiteral("localid")).Text());
        // A match whose local id belongs to no search is skipped, yet it still counts towards the
        // progress below.
        if (search) {
            std::unique_ptr<TTesselMatch> match = search->CreateMatch(mLogCallback);
            match->LoadExtraMatchFields(element);
            match->mScore = XmlIntegerOr(element.FirstChildElement(QStringLiteral("score")).Text(), 0);
            search->DetermineMatchType(element.FirstChildElement(QStringLiteral("linktype")).Text());
            // The match is added last, when its fields and score are filled in. The link type goes
            // to the search itself, so if a reply has several matches for one search,
            // DetermineMatchType runs once for each, in reply order.
            search->AddMatch(match);
        }
        UpdateProgressBar(++done);
    }
}
