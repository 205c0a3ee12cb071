// The whole-list fetch of the older sync, read as it is unpacked: a large
// collection's list is hundreds of megabytes of XML, so neither its text nor
// a tree of it is ever held; one service item element is in memory at a time.
#include "sync/cTesselXmlProcess.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "sync/TesselSyncTexts.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <functional>

namespace {

int ReadUnpacked(void* context, char* buffer, int size)
{
    return static_cast<TReplyUnpacker*>(context)->Read(buffer, size);
}

int CloseUnpacked(void*)
{
    return 0;
}

// The reply's values as the whole-list fetch reads them: the response of
// the first "morvane" element, and every item element of its data's first
// item list, handed on one at a time.
class TWholeListReader {
public:
    TWholeListReader(TReplyUnpacker& unpacker, const QString& itemTag)
        : mInfoTag((itemTag + QStringLiteral("info")).toUtf8())
        , mListTag((itemTag + QStringLiteral("list")).toUtf8())
        , mItemTag(itemTag.toUtf8())
    {
        // The text is UTF-8 whatever the reply declares: the unpacker made it so.
        mReader = xmlReaderForIO(&ReadUnpacked, &CloseUnpacked, &unpacker, nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_NOCDATA);
        if (mReader)
            xmlTextReaderSetStructuredErrorHandler(mReader, &TWholeListReader::OnError, this);
        else
            mError = QStringLiteral("the reply cannot be read");
    }
    ~TWholeListReader()
    {
        if (mReader)
            xmlFreeTextReader(mReader);
    }
    TWholeListReader(const TWholeListReader&) = delete;
    TWholeListReader& operator=(const TWholeListReader&) = delete;

    // Walks the whole reply; false on a reply that is not well-formed XML
    // (Error), or when onItem asks to stop.
    bool Run(const std::function<bool(const TXmlElement&)>& onItem)
    {
        if (!mReader)
            return false;
        bool skip = false;
        int result = 0;
        while ((result = skip ? xmlTextReaderNext(mReader) : xmlTextReaderRead(mReader)) == 1) {
            skip = false;
            const int type = xmlTextReaderNodeType(mReader);
            if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
                mError = XmlEntitiesRefusedText();
                return false;
            }
            if (type != XML_READER_TYPE_ELEMENT)
                continue;
            const int depth = xmlTextReaderDepth(mReader);
            Close(depth);
            const QByteArrayView name(reinterpret_cast<const char*>(xmlTextReaderConstName(mReader)));
            const bool empty = xmlTextReaderIsEmptyElement(mReader) == 1;
            if (mMorvane < 0) {
                if (!mMorvaneDone && name == "morvane" && !empty)
                    mMorvane = depth;
                continue;
            }
            if (depth == mMorvane + 1) {
                if (!mResponseFound && name == "response") {
                    mResponseFound = true;
                    if (!ReadResponse())
                        return false;
                    skip = true;
                } else if (!mDataSeen && name == "data") {
                    mDataSeen = true;
                    mData = empty ? -1 : depth;
                }
                continue;
            }
            if (mData >= 0 && depth == mData + 1 && !mInfoSeen && name == QByteArrayView(mInfoTag)) {
                mInfoSeen = true;
                mInfo = empty ? -1 : depth;
                continue;
            }
            if (mInfo >= 0 && depth == mInfo + 1 && !mListSeen && name == QByteArrayView(mListTag)) {
                mListSeen = true;
                mList = empty ? -1 : depth;
                continue;
            }
            if (mList >= 0 && depth > mList && name == QByteArrayView(mItemTag)) {
                xmlNode* node = xmlTextReaderExpand(mReader);
                if (!node)
                    break;
                if (!onItem(TXmlElement(node)))
                    return false;
                skip = true;
            }
        }
        if (result < 0 && mError.isEmpty())
            mError = QStringLiteral("the reply is not well-formed");
        return result == 0 && mError.isEmpty();
    }

    const QString& Error() const { return mError; }
    bool ResponseFound() const { return mResponseFound; }
    const QString& IsError() const { return mIsError; }
    const QString& Code() const { return mCode; }
    const QString& Message() const { return mMessage; }

private:
    static void OnError(void* self, xmlError* error)
    {
        auto* reader = static_cast<TWholeListReader*>(self);
        if (reader->mError.isEmpty() && error && error->level >= XML_ERR_ERROR)
            reader->mError = QString::fromUtf8(error->message ? error->message : "").trimmed();
    }
    // The scopes an element at this depth has left.
    void Close(int depth)
    {
        if (mList >= 0 && depth <= mList)
            mList = -1;
        if (mInfo >= 0 && depth <= mInfo)
            mInfo = -1;
        if (mData >= 0 && depth <= mData)
            mData = -1;
        if (mMorvane >= 0 && depth <= mMorvane) {
            mMorvane = -1;
            mMorvaneDone = true;
        }
    }
    bool ReadResponse()
    {
        xmlNode* node = xmlTextReaderExpand(mReader);
        if (!node)
            return false;
        const TXmlElement response(node);
        mIsError = response.FirstChildElement(QStringLiteral("iserror")).Text();
        mCode = response.FirstChildElement(QStringLiteral("code")).Text();
        mMessage = response.FirstChildElement(QStringLiteral("message")).Text();
        return true;
    }

    xmlTextReaderPtr mReader = nullptr;
    QByteArray mInfoTag;
    QByteArray mListTag;
    QByteArray mItemTag;
    int mMorvane = -1;
    bool mMorvaneDone = false;
    int mData = -1;
    int mInfo = -1;
    int mList = -1;
    bool mResponseFound = false;
    bool mDataSeen = false;
    bool mInfoSeen = false;
    bool mListSeen = false;
    QString mIsError;
    QString mCode;
    QString mMessage;
    QString mError;
};

// A reply body that could not be unpacked, as the person is shown it,
// without copying a body of hundreds of megabytes to say so.
QString BodyExcerpt(const QByteArray& body)
{
    constexpr qsizetype kHead = 4096;
    if (body.size() <= kHead)
        return UnpackedReplyExcerpt(QString::fromUtf8(body));
    const QByteArrayView whole = QByteArrayView(body).trimmed();
    return QString::fromUtf8(whole.first(kHead)).left(200) + QStringLiteral("... [%1 characters]").arg(whole.size());
}

} // namespace

bool TTesselExportProcess::FetchWholeList(TKvxTesselAction action, TKvxTesselStage stage)
{
    TKvxXmlStream stream;
    StartRequest(stream, action, stage);
    QByteArray body;
    if (!TKVXXML::SendKVXXMLRaw(EndpointUrl(), stream, body, false, this))
        mLastError = kErrSend;
    mStatus = csCreatingXML;
    ReadWholeListReply(body);
    return mLastError == kErrNone;
}

void TTesselExportProcess::ReadWholeListReply(const QByteArray& body)
{
    mXmlDocument->Clear();
    TDataList& items = TesselList();
    ClearServiceItems();
    if (mLastError == kErrCancelled) {
        LogMessage(QStringLiteral("Tessel export cancelled"), false, kLogStep, CurrentLogLevel());
        return;
    }
    mLastError = kErrServer;
    if (QByteArrayView(body).trimmed().isEmpty()) {
        mLastErrorMsg = TesselSyncText("strNoAnswer");
        return;
    }
    TRootItem* root = CollectionRoot();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
    TReplyUnpacker unpacker(body, mMaxWholeListReply);
    TWholeListReader reader(unpacker, tag);
    // How many the list holds is known only at its end: the collection's
    // count stands in for the bar.
    const int expected = mList ? std::max(1, mList->Count()) : 1;
    int count = 0;
    const bool read = reader.Run([&](const TXmlElement& element) {
        if (count == 0) {
            UpdateProgressBar(1);
            SetMessage(TesselSyncText("strProcessingItems"));
            mStage = cgProcessTesselData;
            SetSubBarVisible(true);
            SetSubShowPercentage(true);
            SetMaxValueSub(expected - 1);
        }
        std::unique_ptr<TDataItem> item = mTesselRoot->CreateDataItem(&items, &items);
        item->LoadTesselFieldsFromXMLNode(element);
        TakeServiceItem(std::move(item));
        if ((++count & 255) == 0) {
            UpdateProgressBarSub(std::min(count, expected - 1));
            if (Stopped())
                return false;
        }
        return true;
    });
    if (!unpacker.ErrorText().isEmpty()) {
        // As an unpacked error reply says it: the cap's words, or the body's start.
        mLastErrorMsg = IsOversizedReplyError(unpacker.ErrorText()) ? unpacker.ErrorText() : BodyExcerpt(body);
    } else if (Stopped()) {
        mLastError = kErrCancelled;
    } else if (!read) {
        LogMessage(QStringLiteral("ERROR: cannot load tessel xml response"), false, kLogError, CurrentLogLevel());
        mLastErrorMsg = unpacker.Start().left(100);
        mLastError = kErrInvalidXml;
    } else if (reader.ResponseFound()) {
        bool isNumber = false;
        const int code = reader.Code().trimmed().toInt(&isNumber);
        mReturnCode = isNumber ? code : 0;
        if (reader.IsError() == QLatin1String("1")) {
            mLastErrorMsg = reader.Message();
            LogMessage(QStringLiteral("ERROR: tessel server error"), false, kLogError, CurrentLogLevel());
        } else {
            mLastError = kErrNone;
        }
    }
    if (mLastError != kErrNone)
        ClearServiceItems();
}
