#pragma once
// The request envelope of the maker's web services: the three header
// writers (online database, cloud-style services, submissions), the sender
// over the shared HTTP client, the two reply readers and the texts of the
// server's error codes. The classes hold class methods only.
#include "services/PayloadPacking.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TXmlDocument;
class THttpClient;
class TProcess;

// The actions a request names in its "action" element.
enum class TKvxTesselAction {
    caInit,
    caGetState,
    caGetStateFast,
    caGetChunk,
    caSendUpdates,
    caSendDeletes,
    caUploadCover,
    caSearchImages,
    caImageLink,
    caMissingBarcode,
    caSearch,
    caDetails,
    caDailyUpdates,
    caUpdateDetails,
    caSearchMatch,
    caComicSeriesSuggestion,
    caBatchUpdate,
    caIssueSearch,
    caMissingIssues,
    caReset,
    caBatchLink,
    caKeyInformation,
    caCovrPriceValues,
    caIssueLink,
    caPullListSeries,
    caPullListIssues,
    caPullListCounters,
    // The account sign-in of this program (see README, "Online services").
    caSignIn
};
QString ActionWord(TKvxTesselAction action);
// Whether a request of the action changes data on the service (a report,
// a sync change), rather than only asking.
bool ChangesServiceData(TKvxTesselAction action);

enum class TKvxSubmitAction { saSumbit, saUpload };
QString SubmitActionWord(TKvxSubmitAction action);

enum TKvxTesselError { erNone, erCancelled, erErrorUnknown, erServerError, erEmptyXMLError, erInvalidXMLError,
                       erErrorSendXML };

// The request text as it is built: lines ending in CR LF. Bytes() gives the
// UTF-16 little-endian form the envelope is kept in.
class TKvxXmlStream {
public:
    void WriteLine(const QString& line);
    // "<name>value</name>" with the value escaped; an empty value is still written.
    void WriteElement(const QString& name, const QString& value);
    // Text that is already lines ended by CR LF (an item's own XML).
    void Append(const QString& text);
    // The text written (while packing, only when it is kept).
    const QString& Text() const { return mText; }
    QByteArray Bytes() const;
    void Clear() { mText.clear(); }

    // From now on the text is packed as it is written, into the envelope
    // body, and kept as text too only when keepText: a whole collection's
    // upload is never held as text. Call before the first line.
    void PackAsWritten(bool keepText);
    bool Packing() const { return mPacker != nullptr || !mPackedBody.isEmpty(); }
    // Ends the packing; afterwards PackedBody is the envelope body.
    void FinishPacking();
    const QByteArray& PackedBody() const { return mPackedBody; }
    // Set by the header writers for requests that change data on the
    // service (reports, submissions, sync changes): those are sent on a
    // fresh connection, so that they are never sent twice.
    void SetChangesServiceData(bool value) { mChangesServiceData = value; }
    bool ChangesServiceData() const { return mChangesServiceData; }

private:
    QString mText;
    bool mChangesServiceData = false;
    // Shared by copies (a copy taken to send on a worker sends the same body).
    std::shared_ptr<TPayloadPacker> mPacker;
    bool mKeepText = true;
    QByteArray mPackedBody;
};

// The element writer's escape: control characters below 32 but tab, LF and
// CR become a blank; & < > " # and the euro sign become references.
QString EscapeKvxValue(const QString& value);
// MD5 of the password's UTF-8 bytes as 32 upper-case hexadecimal digits.
QString PasswordDigest(const QString& password);
// The request text with every password element's content masked, for the
// log and debug copies.
QString MaskRequestSecrets(const QString& text);
// The synthetic error reply around a message; the message is escaped, so
// the reply is always well-formed XML.
QString SyntheticErrorReply(const QString& message);

// A reply body that could not be unpacked, as a person is shown it: its
// start, and its size when it is longer (an error page may be megabytes).
QString UnpackedReplyExcerpt(const QString& raw);

// The body of an envelope: "q=" and the packed request, not URL-encoded
// (the services read the text after "q=" as it was written).
QByteArray PackEnvelopeBody(const QString& request);

// The shared HTTP client of the global data module; a process-wide client of
// our own when the module does not exist (tools, tests without it).
THttpClient& SharedHttpClient();

// Debug copies: written only with WriteDebugFiles on, masked, into the
// debug folder (empty: the local data folder).
void WriteDebugCopy(const QString& fileName, const QString& text);
// Whether WriteDebugCopy writes anything (so callers build the text only then).
bool DebugCopiesOn();
// Whether the program log takes trace lines (so callers build them only then).
bool TraceOn();
QString DebugCopyFolder();

class TKVXXML {
public:
    // Link-message dialog of the window layer: owner, caption, text, link
    // caption, what the link does. Without one the message is logged.
    using TLinkMessage = std::function<void(QObject* owner, const QString& caption, const QString& text,
                                            const QString& linkCaption, const std::function<void()>& onLink)>;
    static void SetLinkMessage(TLinkMessage dialog);

    // Posts the whole envelope to the URL and returns the decoded reply.
    // False only for a failure outside the transfer; a failed transfer gives
    // true with an empty response. The transfer runs on a worker while the
    // graphical thread keeps painting; process, when given, can cancel it.
    // maxReply caps what the reply may inflate to (whole-list replies are
    // allowed more than the shared cap); a larger reply gives an error reply.
    static bool SendKVXXML(const QString& url, const TKvxXmlStream& stream, QString& response,
                           bool suppressConnectionError, TProcess* process = nullptr,
                           qsizetype maxReply = kDefaultMaxReply);
    // The same on a client of the caller's, with its proxy already set: a
    // worker thread sends through its own client this way.
    static bool SendKVXXMLWith(THttpClient& client, const QString& url, const TKvxXmlStream& stream,
                               QString& response, bool suppressConnectionError, TProcess* process = nullptr,
                               qsizetype maxReply = kDefaultMaxReply);
    // The transfer alone, on the shared client: the stream's envelope posted,
    // and the reply body as it came (empty after a failed transfer), to be
    // unpacked by the caller as it reads it (TReplyUnpacker).
    static bool SendKVXXMLRaw(const QString& url, const TKvxXmlStream& stream, QByteArray& body,
                              bool suppressConnectionError, TProcess* process = nullptr);
    // A cloud-style reply: the copy of its "data" element as the document
    // element of a new document, or nothing (always nothing for an error reply).
    static std::unique_ptr<TXmlDocument> ParseResult(const QString& reply, TKvxTesselError& error,
                                                     QString& errorMessage, int& code);
    static void TesselErrorMessage(QObject* owner, const QString& message, int code);
    static QString GetTesselErrorMessage(const QString& message, int code);

    // The reply text of a transfer: decoded, or the synthetic error reply
    // carrying the raw text; an empty reply stays empty.
    // A reply that inflates past maxReply gives an error reply that says so.
    static QString DecodeReply(const QByteArray& body, qsizetype maxReply = kDefaultMaxReply);
    // Seconds a request of the envelope waits for its reply.
    static constexpr int kRequestTimeOut = 90;
    static constexpr qsizetype kDefaultMaxReply = kMaxInflatedPayload;
};

class TKVXCloudXML {
public:
    static void WriteTesselXMLHeader(TKvxXmlStream& stream, TKvxTesselAction action, bool includeUser);
    static void WriteTesselXMLFooter(TKvxXmlStream& stream);
};

class TKVXAlmanexXML {
public:
    static void WriteTesselXMLHeaderV2(TKvxXmlStream& stream, TKvxTesselAction action);
    // The same for an account that is not (yet) the installed one.
    static void WriteTesselXMLHeaderV2(TKvxXmlStream& stream, TKvxTesselAction action, const QString& user,
                                       const QString& pass);
    static void WriteTesselXMLFooterV2(TKvxXmlStream& stream);
    // True when the reply loaded and is not marked as an error.
    static bool ParseXmlV2(const QString& reply, TXmlDocument& document, QString& errorText, int& code);
    // True when the loaded reply is marked as an error.
    static bool ParseXmlErrorV2(const TXmlDocument& document, QString& errorText, int& code);
};

class TKVXSubmitXML {
public:
    static void WriteTesselXMLHeader(TKvxXmlStream& stream, TKvxSubmitAction action, const QString& group);
    static void WriteTesselXMLFooter(TKvxXmlStream& stream);
};

// The online-database address the envelope requests go to.
QString AlmanexUrl();
