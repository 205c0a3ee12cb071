#pragma once
// The phone app as a barcode scanner. The program and the app meet at the
// maker's scanner service: the program opens a web socket there with the
// account's scanner access token and tells the app to send each scan at
// once ("direct") or to keep its scans in the add queue on the server
// ("queue"). TKVXScanner is the program's one socket client for the direct
// mode; TKVXScannerAccess asks the account service for tokens and the
// sign-in QR code. The JSON helpers are shared with the queue sync.
#include "services/ScannerFacade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWebSocket;
class THttpClient;

namespace KVXScanner {
// A small JSON object written with its members in the order they are
// added: the services read their bodies and messages in a fixed order, and
// QJsonObject would sort the keys.
class TJsonMembers {
public:
    // A string, number or Boolean member.
    TJsonMembers& Add(const QString& key, const QJsonValue& value);
    // An object member, in its own order.
    TJsonMembers& Add(const QString& key, const TJsonMembers& object);
    // The members of another object after these.
    TJsonMembers& Append(const TJsonMembers& more);
    // The compact JSON text.
    QByteArray ToJson() const;
    QString ToText() const { return QString::fromUtf8(ToJson()); }

private:
    TJsonMembers& AddJson(const QString& key, const QByteArray& json);

    QByteArray mMembers;
};

// The "meta" object of every request: version, os and application.
TJsonMembers MetaObject();

// The largest socket message the client takes: the service's messages are
// a few members each; a larger one closes the connection.
constexpr quint64 kMaxSocketMessageBytes = 64 * 1024;
// A socket to the scanner service with that bound.
QWebSocket* CreateSocket(QObject* parent);
// The client identification sent with every socket connection:
// "windows comic 1.2.3", URL-encoded (spaces as "%20").
QString KVXScannerVersionString();
// UTF-8 bytes other than ASCII letters, digits, "-", "." and "_" as "%XX".
QString UrlEncode(const QString& text);
// The socket address for a token: the scanner service's address with the
// token (encoded as a query value) and the client identification.
QString SocketAddress(const QString& accessToken);

// The replies of the scanner and queue services.
struct TReplyCheck {
    bool ok = false;
    int code = -1;
    QString message;
};
// A reply without "response" (or no reply) is not ok with code -1; a
// "response" that does not say "iserror" is not taken as a success.
TReplyCheck CheckReply(const std::optional<QJsonObject>& reply);
// Posts the object as JSON with the client (its content type is restored
// afterwards); the trimmed reply text, empty on a transport error.
QString PostJson(THttpClient& client, const QString& url, const TJsonMembers& body);
// The same, the reply read as one JSON object (none when empty or not an object).
std::optional<QJsonObject> PostJsonObject(THttpClient& client, const QString& url, const TJsonMembers& body);

// The account service's paths of the scanner.
QString AccessTokenUrl();
QString LoginQRUrl();
QString DownloadQRUrl();
} // namespace KVXScanner

// The account service's scanner requests (class-level only).
class TKVXScannerAccess {
public:
    // The Base64 text of the QR picture the app scans to sign in; empty on
    // a transport error.
    static QString AccessLoginQRRequest(THttpClient& client, const QString& queue);
    // The account's scanner access token; empty without a user name and
    // password (nothing is sent) or when the service refused.
    static QString DoAccessTokenRequest(THttpClient& client, bool allowCreate);
};

// The direct-mode client: one consumer at a time hands it its callbacks
// with Connect and takes them back with Disconnect. The socket opens in
// the background; Connect never blocks and never reports failure.
class TKVXScanner : public QObject, public TPhoneScannerClient {
    Q_OBJECT
public:
    explicit TKVXScanner(QObject* parent = nullptr);
    ~TKVXScanner() override;

    void Connect(std::function<void()> barcodeReceived, std::function<void()> buddiesChanged) override;
    void Disconnect() override;
    QString ScannedBarcode() const override { return mScannedBarcode; }
    int BuddyCount() const override { return mBuddies; }
    void ClearBarcode() override { mScannedBarcode.clear(); }

    // Only while the socket is open: tells the app where to send its scans.
    void SwitchBarcodeMode(const QString& mode);
    bool IsConnected() const;
    bool IsConnecting() const { return mConnecting; }
    // One text message of the service (the socket's data-in). One that is
    // no JSON object changes nothing and is logged, once a connection: a
    // peer that sends many must not flood the person with boxes.
    void HandleMessage(const QString& text);

private:
    QWebSocket* Socket();

    std::function<void()> mBarcodeCallBack;
    std::function<void()> mBuddyCallback;
    QPointer<QWebSocket> mIpwWebSocket;
    QString mScannedBarcode;
    int mBuddies = -1;
    bool mConnecting = false;
    // A message that is no JSON object is logged once a connection.
    bool mUnexpectedLogged = false;
};
