/*
 * Writes JSON bodies with ordered members, posts them over HTTP and checks the replies, and keeps
 * one web socket over which scans arrive. A request passes from the member builder through
 * PostJson and PostJsonObject to CheckReply, and a failure on the way comes out as an empty
 * result. On the socket side, Connect stores the callbacks, fetches the token and opens the
 * socket; its connected signal then asks for direct mode. HandleMessage stores what arrives before
 * it calls back, so the consumer reads the value from the object. Disconnect hands scans back to
 * the queue before closing.
 */
#include "online/cKVXScanner.h"

#include "model/cRootItem.h"
#include "online/cAccountCredentials.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cTesselSearch.h"
#include "platform/http/HttpClient.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"
#include "services/VersionInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QWebSocket>

namespace {
void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

QString VersionText()
{
    const TVersionNumbers v = ProgramVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release);
}

// Gives "comic" when there is no root item, so the meta object and the client identification still
// name an application.
QString AppText()
{
    TRootItem* root = CurrentRoot();
    return (root ? root->GetAppStr() : QStringLiteral("Comic")).toLower();
}
} // namespace

namespace KVXScanner {

namespace {
// One value as JSON text, with Qt's escaping: the brackets of a
// one-element array cut off.
QByteArray JsonScalar(const QJsonValue& value)
{
    // QJsonDocument holds an array or an object, not a bare value, so the value travels in an
    // array: 7 becomes [7], and cutting the first and last byte leaves 7. The compact format
    // matters, since indented output would leave line breaks and spaces behind.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

TJsonMembers& TJsonMembers::Add(const QString& key, const QJsonValue& value)
{
    return AddJson(key, JsonScalar(value));
}

TJsonMembers& TJsonMembers::Add(const QString& key, const TJsonMembers& object)
{
    return AddJson(key, object.ToJson());
}

// The json argument goes in as it stands and must already be valid JSON text; the key is escaped
// here. Adding id 7 and then max 5 gives "id":7,"max":5. A key added twice is written twice.
TJsonMembers& TJsonMembers::AddJson(const QString& key, const QByteArray& json)
{
    if (!mMembers.isEmpty())
        mMembers += ',';
    mMembers += JsonScalar(key) + ':' + json;
    return *this;
}

TJsonMembers& TJsonMembers::Append(const TJsonMembers& more)
{
    // The comma needs members on both sides: the sync's state request appends an empty set after
    // "meta", and a trailing comma would make the body invalid JSON.
    if (!mMembers.isEmpty() && !more.mMembers.isEmpty())
        mMembers += ',';
    mMembers += more.mMembers;
    return *this;
}

QByteArray TJsonMembers::ToJson() const
{
    // The braces are put on here and not stored, so members can still be added after a call; no
    // members give {}.
    return '{' + mMembers + '}';
}

TJsonMembers MetaObject()
{
    TJsonMembers meta;
    meta.Add(QStringLiteral("version"), VersionText())
        .Add(QStringLiteral("os"), QStringLiteral("windows"))
        .Add(QStringLiteral("app"), AppText());
    return meta;
}

QWebSocket* CreateSocket(QObject* parent)
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent);
    // A message may arrive split into several frames, so the whole message and the single frame
    // are both bounded.
    socket->setMaxAllowedIncomingMessageSize(kMaxSocketMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxSocketMessageBytes);
    return socket;
}

QString UrlEncode(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString result;
    for (const char c : text.toUtf8()) {
        // Plain char can be signed. Without the cast a byte above 127 could be negative, and the
        // shift below would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_') {
            result += QLatin1Char(char(byte));
        } else {
            result += QLatin1Char('%');
            // The high four bits give the first digit, the low four the second: a space is 32, so
            // 2 and 0 make "%20". A character of several UTF-8 bytes gets one such group for each
            // byte.
            result += QLatin1Char(kHex[byte >> 4]);
            result += QLatin1Char(kHex[byte & 15]);
        }
    }
    return result;
}

QString KVXScannerVersionString()
{
    return UrlEncode(QStringLiteral("%1 %2 %3").arg(QStringLiteral("windows"), AppText(), VersionText()));
}

// The three values are filled in by one arg call on purpose. Chained calls would search the
// inserted token again and could take an encoded "%2F" in it for a place marker.
QString SocketAddress(const QString& accessToken)
{
    // The service reads the token from the address; it travels encoded as a
    // query value and the address is only ever logged masked.
    return QStringLiteral("%1?accesstoken=%2&client=%3")
        .arg(AddQueueSocketBase(), QString::fromLatin1(QUrl::toPercentEncoding(accessToken)),
             KVXScannerVersionString());
}

TReplyCheck CheckReply(const std::optional<QJsonObject>& reply)
{
    TReplyCheck check;
    if (!reply || !reply->contains(QStringLiteral("response")))
        return check;
    // A "response" that is no object reads as an empty one, which leaves the result not ok with
    // code -1.
    const QJsonObject response = reply->value(QStringLiteral("response")).toObject();
    const QJsonValue message = response.value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty())
        check.message = message.toString();
    const QJsonValue code = response.value(QStringLiteral("code"));
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. A negative code stays -1, which the queue sync treats as no answer and not as a
    // named error.
    if (code.isDouble() && code.toDouble() >= 0 && code.toDouble() <= 2147483647.0)
        check.code = int(code.toDouble());
    const QJsonValue isError = response.value(QStringLiteral("iserror"));
    // Both false and the number 0 count as success; true, 1, a text such as "0" or a missing
    // member do not.
    check.ok = isError.isBool() ? !isError.toBool() : (isError.isDouble() && isError.toDouble() == 0);
    return check;
}

QString PostJson(THttpClient& client, const QString& url, const TJsonMembers& body)
{
    // The client belongs to the caller, who may use it for other kinds of request, so its content
    // type is put back before the result is looked at.
    const QString previous = client.ContentType();
    client.SetContentType(QStringLiteral("application/json"));
    const THttpResponse response = client.Post(url, body.ToJson());
    client.SetContentType(previous);
    if (!response.Ok()) {
        Trace(QStringLiteral("Scanner service request failed: %1").arg(response.mErrorMessage));
        return QString();
    }
    return response.BodyText().trimmed();
}

// A failed request, an empty body, broken JSON and a top-level array all end as none, so callers
// cannot tell them apart; CheckReply turns each into code -1.
std::optional<QJsonObject> PostJsonObject(THttpClient& client, const QString& url, const TJsonMembers& body)
{
    const QString text = PostJson(client, url, body);
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString AccessTokenUrl()
{
    return ServiceBase(TServiceHost::AccountService) + QStringLiteral("/api/v1/kvx-scanner/access-token/create");
}

QString LoginQRUrl()
{
    return ServiceBase(TServiceHost::AccountService) + QStringLiteral("/api/v1/kvx-scanner/access-token/createloginqr");
}

QString DownloadQRUrl()
{
    return ServiceBase(TServiceHost::AccountService) + QStringLiteral("/api/v1/kvx-scanner/download");
}

} // namespace KVXScanner

// --- TKVXScannerAccess ---

QString TKVXScannerAccess::AccessLoginQRRequest(THttpClient& client, const QString& queue)
{
    TOnlineAccountCredentials& account = ProgramAccount();
    KVXScanner::TJsonMembers body;
    body.Add(QStringLiteral("meta"), KVXScanner::MetaObject())
        .Add(QStringLiteral("username"), account.GetUser())
        .Add(QStringLiteral("password"), account.GetPass())
        .Add(QStringLiteral("queue"), queue);
    // The reply is passed on as plain text: PostJsonObject would drop it for not being a JSON
    // object.
    return KVXScanner::PostJson(client, KVXScanner::LoginQRUrl(), body);
}

QString TKVXScannerAccess::DoAccessTokenRequest(THttpClient& client, bool allowCreate)
{
    TOnlineAccountCredentials& account = ProgramAccount();
    const QString user = account.GetUser();
    const QString password = account.GetPass();
    if (user.isEmpty() || password.isEmpty())
        return QString();
    KVXScanner::TJsonMembers body;
    body.Add(QStringLiteral("meta"), KVXScanner::MetaObject())
        .Add(QStringLiteral("username"), user)
        .Add(QStringLiteral("password"), password)
        .Add(QStringLiteral("create"), allowCreate ? 1 : 0);
    const std::optional<QJsonObject> reply = KVXScanner::PostJsonObject(client, KVXScanner::AccessTokenUrl(), body);
    // An ok check implies that a reply exists, so it can be dereferenced below. A missing or
    // non-text token reads as an empty string.
    if (!KVXScanner::CheckReply(reply).ok)
        return QString();
    return reply->value(QStringLiteral("accesstoken")).toString();
}

// --- TKVXScanner ---

TKVXScanner::TKVXScanner(QObject* parent) : QObject(parent) {}

TKVXScanner::~TKVXScanner()
{
    // Going at shut-down: the consumers may be gone already.
    mBarcodeCallBack = nullptr;
    // Cleared before Disconnect, which would otherwise call it on an open socket.
    mBuddyCallback = nullptr;
    Disconnect();
    // The socket's handlers write to this object's fields, so it is deleted while they still
    // exist. Without a socket the pointer is null and nothing happens.
    delete mIpwWebSocket.data();
}

// Makes the socket on first use and connects its signals just then, so opening it again later does
// not run the handlers twice.
QWebSocket* TKVXScanner::Socket()
{
    if (!mIpwWebSocket) {
        mIpwWebSocket = KVXScanner::CreateSocket(this);
        connect(mIpwWebSocket, &QWebSocket::connected, this, [this] {
            mConnecting = false;
            mUnexpectedLogged = false;
            SwitchBarcodeMode(QStringLiteral("direct"));
        });
        // Clearing the flag here and on an error lets a later Connect try again; left set, it
        // would make Connect return early.
        connect(mIpwWebSocket, &QWebSocket::disconnected, this, [this] { mConnecting = false; });
        connect(mIpwWebSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    // Swallowed: a consumer learns of a working connection from its callbacks only.
                    mConnecting = false;
                    Trace(QStringLiteral("Phone scanner socket: %1").arg(mIpwWebSocket->errorString()));
                });
        connect(mIpwWebSocket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { HandleMessage(text); });
    }
    return mIpwWebSocket;
}

bool TKVXScanner::IsConnected() const
{
    return mIpwWebSocket && mIpwWebSocket->state() == QAbstractSocket::ConnectedState;
}

void TKVXScanner::Connect(std::function<void()> barcodeReceived, std::function<void()> buddiesChanged)
{
    CountConnection();
    // The callbacks are replaced before the early returns below, so a consumer that comes while
    // the socket is opening or open still takes over.
    mBarcodeCallBack = std::move(barcodeReceived);
    mBuddyCallback = std::move(buddiesChanged);
    const QString token = ProgramAccount().GetKvxScannerAccessToken();
    if (token.isEmpty() || mConnecting)
        return;
    // An open socket is kept; the mode is sent again because the message also carries the current
    // collection item tag.
    if (IsConnected()) {
        SwitchBarcodeMode(QStringLiteral("direct"));
        return;
    }
    const QString address = KVXScanner::SocketAddress(token);
    // A plain socket would carry the token in the clear: loopback only.
    if (!IsAllowedSocketUrl(address)) {
        Trace(QStringLiteral("Phone scanner socket refused: %1").arg(MaskAccessToken(address)));
        return;
    }
    QWebSocket* socket = Socket();
    // A socket still closing after a recent Disconnect is dropped at once, so that it can be
    // opened anew.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    // Set after the abort, whose disconnected signal may clear the flag.
    mConnecting = true;
    Trace(QStringLiteral("Phone scanner socket open: %1").arg(MaskAccessToken(address)));
    socket->open(QUrl(address));
}

void TKVXScanner::Disconnect()
{
    if (IsConnected()) {
        // The order matters: the mode message needs an open socket, and the flush pushes it out
        // before the close.
        SwitchBarcodeMode(QStringLiteral("queue"));
        mIpwWebSocket->flush();
        // Reset before the callback, so that a consumer asking for the count there gets -1,
        // meaning unknown.
        mBuddies = -1;
        if (mBuddyCallback)
            mBuddyCallback();
        mIpwWebSocket->close();
    } else if (mIpwWebSocket && mConnecting) {
        // Still opening: no one waits for it any more.
        mIpwWebSocket->abort();
    }
    mConnecting = false;
    // Dropped last, since the buddy callback is still needed above. The last scanned barcode stays
    // until ClearBarcode.
    mBarcodeCallBack = nullptr;
    mBuddyCallback = nullptr;
}

void TKVXScanner::SwitchBarcodeMode(const QString& mode)
{
    if (!IsConnected())
        return;
    KVXScanner::TJsonMembers message;
    message.Add(QStringLiteral("command"), QStringLiteral("switchmode"))
        .Add(QStringLiteral("mode"), mode)
        .Add(QStringLiteral("queue"), CollectionItemTag());
    mIpwWebSocket->sendTextMessage(message.ToText());
}

void TKVXScanner::HandleMessage(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The log gets the length of the message and not its text.
        if (!mUnexpectedLogged)
            LogMessage(QStringLiteral("Phone scanner socket: Unexpected Message (%1 characters)").arg(text.size()),
                       false, kLogError, CurrentLogLevel());
        mUnexpectedLogged = true;
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue barcodeValue = object.value(QStringLiteral("barcode"));
    const QString barcode = barcodeValue.isString() ? barcodeValue.toString() : QString();
    const QJsonValue buddiesValue = object.value(QStringLiteral("buddies"));
    // -1 marks a message without a usable count; 0 is a real count and is reported.
    int buddies = -1;
    if (buddiesValue.isDouble() && buddiesValue.toDouble() >= 0 && buddiesValue.toDouble() <= 2147483647.0)
        buddies = int(buddiesValue.toDouble());
    // A barcode takes precedence: a message with barcode "123" and buddies 2 stores the barcode
    // and leaves the count alone. With an empty barcode the count is taken.
    if (!barcode.isEmpty()) {
        // Stored before the call, as the callback has no arguments and the consumer fetches the
        // value with ScannedBarcode.
        mScannedBarcode = barcode;
        if (mBarcodeCallBack)
            mBarcodeCallBack();
    } else if (buddies >= 0) {
        mBuddies = buddies;
        if (mBuddyCallback)
            mBuddyCallback();
    }
}
