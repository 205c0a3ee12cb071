// Replies of the online services come from outside: every reader of them
// must fail cleanly on any bytes, packed or not. The first byte of an input
// picks the reader, the rest is the reply it reads.
#include "FuzzComicSession.h"
#include "comic/cComicRoot.h"
#include "online/cComicBarcodeSearch.h"
#include "online/cComicInstantSearch.h"
#include "online/cComicIssueUpdate.h"
#include "online/cComicSearch.h"
#include "online/cComicSearchLink.h"
#include "online/cComicUpdatesSearch.h"
#include "online/cImageSearch.h"
#include "online/cKVXXML.h"
#include "online/cKeyUpdate.h"
#include "online/cPullListCounters.h"
#include "online/cValueUpdate.h"
#include "platform/xml/XmlDocument.h"
#include "services/PayloadPacking.h"
#include "services/cComicPrefs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The order is part of the input format, because the first byte modulo rdReaderCount picks the
// reader. Adding a reader anywhere, even just before the count, changes that divisor and so sends
// some saved inputs to a different reader.
enum TReader : std::uint8_t {
    rdEnvelope,
    rdSeries,
    rdIssue,
    rdBarcode,
    rdDetail,
    rdBatchDetail,
    rdBatchLink,
    rdValue,
    rdKey,
    rdDailyUpdates,
    rdReleasePeriods,
    rdImageSearch,
    rdTypeAhead,
    rdReaderCount
};

// The comic readers need the settings and texts of a program and an open
// collection.
TComicRoot* gComics = nullptr;

// Takes the log lines of the readers and drops them, so that a run prints nothing for each input.
const TLogCallback kNoLog = [](const QString&, bool, int) {};

// The framework's steps of a search after its reply arrived.
void ReadSearchReply(TTesselSearch& search, const QString& reply)
{
    search.DetermineMatchType(reply);
    // The document and its info node are set up before the parse, which gets only the reply text
    // as its argument. The document is freed last, once the parse is done with it.
    search.CreateXmlDocument();
    search.InitInfoNode();
    search.ParseSearchResponse(reply);
    search.FreeXmlDocument();
}

// The caller owns the document and goes on only when this returns true. The error text and code
// are dropped, since a refused reply is an ordinary outcome here.
bool ReadDocument(const QString& reply, TXmlDocument& document)
{
    QString error;
    int code = 0;
    return TKVXAlmanexXML::ParseXmlV2(reply, document, error, code);
}

// Results are ignored on purpose: accepting and refusing the reply are both fine, as long as each
// call returns.
void ReadEnvelope(const QByteArray& body, const QString& reply)
{
    TXmlDocument document;
    QString error;
    int code = 0;
    TKVXAlmanexXML::ParseXmlV2(reply, document, error, code);
    TKvxTesselError kind = erNone;
    TKVXXML::ParseResult(reply, kind, error, code);
    // The packed form of the same bytes.
    TKVXXML::DecodeReply(PackReply(body).toLatin1());
}

void ReadDetail(const QString& reply)
{
    TXmlDocument document;
    if (!ReadDocument(reply, document))
        return;
    const TXmlElement root = document.DocumentElement();
    // The same root goes to the series loader and the issue loader whatever kind of detail it
    // holds, so each also meets elements meant for the other.
    TComicSeriesSearch series(kNoLog);
    TSeriesMatch seriesMatch(kNoLog);
    series.LoadDetailIntoMatch(&seriesMatch, root);
    TComicIssueByIDSearch issues(kNoLog);
    TIssueMatch issueMatch(kNoLog);
    issues.LoadDetailIntoMatch(&issueMatch, root);
    // What the add and the update rules keep of it, for a new comic.
    const std::unique_ptr<TDataItem> comic = gComics->CreateDataItem(gComics, gComics);
    // Both calls share one document and one comic, so whatever the first changes in them is what
    // the second starts from.
    FilterComicDetail(document, comic.get(), false);
    FilterComicDetail(document, comic.get(), true);
}

void ReadBatchDetail(const QString& reply)
{
    TXmlDocument document;
    if (!ReadDocument(reply, document))
        return;
    TComicBatchUpdateList list(kNoLog, nullptr);
    for (const TXmlElement& item : list.GetReplyItems(document))
        list.GetReplyItemDetail(item);
}

void ReadBatchLink(const QString& reply)
{
    TXmlDocument document;
    if (!ReadDocument(reply, document))
        return;
    TComicBatchLinkSearchList list(kNoLog, nullptr);
    list.ParseBatchLinkReply(document);
}

// Value and key replies change a comic: each comic element is applied to a
// fresh one.
template <typename TApply> void ApplyToComics(const QString& reply, TApply apply)
{
    TXmlDocument document;
    if (!ReadDocument(reply, document))
        return;
    for (const TXmlElement& element : document.DocumentElement().ElementsByTagName(QStringLiteral("comic"))) {
        // The comic is freed at the end of each turn, so apply must not keep the pointer. The
        // updaters passed in live inside their lambdas and are gone before it.
        const std::unique_ptr<TDataItem> comic = gComics->CreateDataItem(gComics, gComics);
        apply(comic.get(), element);
    }
}

void ReadReleasePeriods(const QString& reply)
{
    TXmlDocument document;
    if (!ReadDocument(reply, document))
        return;
    TPullListCounters counters(kNoLog);
    counters.LoadFromXMLNode(document.DocumentElement());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The root is made through a callback because it needs the settings, which the session creates
    // first. The session's exit handler deletes it, so gComics is only borrowed and stays the same
    // root for all inputs.
    gComics = ik::fuzz::StartComicSession(argc, argv, [] { return NewComicRoot(); }, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this check data[0] would read past the input, and size - 1 would wrap round to a
    // huge length.
    if (size == 0)
        return 0;
    // There are 13 readers, so a first byte of 14 gives 14 % 13 = 1, which is rdSeries.
    const auto reader = static_cast<TReader>(data[0] % rdReaderCount);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // Decoding comes before the switch, so every input with a first byte passes through it, even
    // when the reader picked takes the raw body.
    const QString reply = TKVXXML::DecodeReply(body);
    switch (reader) {
    case rdEnvelope:
        ReadEnvelope(body, reply);
        break;
    case rdSeries: {
        TComicSeriesSearch search(kNoLog);
        ReadSearchReply(search, reply);
        break;
    }
    case rdIssue: {
        TComicIssueSearch search(kNoLog);
        ReadSearchReply(search, reply);
        break;
    }
    case rdBarcode: {
        TComicBarcodeSearch search(kNoLog);
        ReadSearchReply(search, reply);
        break;
    }
    case rdDetail:
        ReadDetail(reply);
        break;
    case rdBatchDetail:
        ReadBatchDetail(reply);
        break;
    case rdBatchLink:
        ReadBatchLink(reply);
        break;
    case rdValue:
        ApplyToComics(reply, [](TDataItem* comic, const TXmlElement& element) {
            TValueUpdate update(kNoLog);
            update.SetUpdateItem(comic);
            update.UpdateItemFromValueNodeList(element);
        });
        break;
    case rdKey:
        ApplyToComics(reply, [](TDataItem* comic, const TXmlElement& element) {
            TKeyUpdate update(kNoLog);
            update.SetUpdateItem(comic);
            update.UpdateItemFromKeyNodeList(element, 2, 2);
        });
        break;
    // One reply feeds two searches, each with its own object, so the second starts without the
    // first one's state.
    case rdDailyUpdates: {
        TComicDailyUpdatesSearch daily(kNoLog);
        ReadSearchReply(daily, reply);
        TComicNewReleasesSearch releases(kNoLog);
        ReadSearchReply(releases, reply);
        break;
    }
    case rdReleasePeriods:
        ReadReleasePeriods(reply);
        break;
    case rdImageSearch: {
        // As the search reads its reply: into the document it made first.
        TImageSearch search(kNoLog);
        search.CreateXmlDocument();
        search.InitInfoNode();
        // The search takes the reply as lines. An empty reply still gives a list with one empty
        // line, not an empty list.
        search.ParseImageSearchReply(reply.split(QLatin1Char('\n')));
        break;
    }
    case rdTypeAhead: {
        TComicInstantSearch search;
        // This reader gets the body as raw bytes, not the decoded text.
        search.ProcessResults(body);
        break;
    }
    // The modulo never yields this value. It is listed so that the switch names every enumerator
    // and, having no default, lets the compiler warn when a new reader has no case.
    case rdReaderCount:
        break;
    }
    return 0;
}
