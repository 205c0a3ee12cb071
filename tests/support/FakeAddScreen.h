#pragma once
// What the add screen needs of the fake online services: searches whose
// query picks the reply (a list of results with thumbnails, no results, a
// server error, a slow reply), detail replies with covers for the preview,
// the pictures themselves, and the add queue's web socket on 127.0.0.1
// that sends buddy counts, sync notices, scanned barcodes, the sign-in's
// "closelogin" and unreadable messages, and records what the client sent
// and the address it opened.
#include "support/ImageBytes.h"
#include "support/FakeOnlineServices.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QWebSocket>
#include <QWebSocketServer>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ik::test {

// A small cover picture with a text on it.
inline QByteArray FakeCoverPng(const QString& text, QColor colour = QColor(40, 60, 120))
{
    QImage image(36, 54, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text.left(2));
    painter.end();
    return EncodedImage(image, "PNG");
}

// The query a search envelope carries.
inline QString EnvelopeQuery(const TDecodedEnvelope& envelope)
{
    const qsizetype start = envelope.text.indexOf(QLatin1String("<query>"));
    const qsizetype end = envelope.text.indexOf(QLatin1String("</query>"));
    return start < 0 || end < start ? QString() : envelope.text.mid(start + 7, end - start - 7);
}

// Searches: "none" finds nothing; "error<N>" fails with server code N;
// "slow<ms>..." answers after that many milliseconds; "many<N>" lists N
// results; anything else lists three results "<query> 1".."<query> 3".
// Every result has a thumbnail at /thumbs/<id>.png (the "late" ones after
// 800 ms) and a detail with front and back covers.
inline void InstallAddScreenRoutes(FakeOnlineServices& fake)
{
    const std::string base = fake.BaseUrl().toStdString();
    fake.Route("/almanex.php", QStringLiteral("search"), [base](const TDecodedEnvelope& envelope) {
        QString query = EnvelopeQuery(envelope);
        if (query.startsWith(QLatin1String("slow"))) {
            const int ms = query.mid(4).section(QLatin1Char(' '), 0, 0).toInt();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 1000));
        }
        if (query == QLatin1String("none"))
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("No Matches Found"));
        if (query.startsWith(QLatin1String("error"))) {
            const int code = query.mid(5).toInt();
            return FakeOnlineServices::ReplyEnvelope(QString(), true, code, QStringLiteral("Search refused"));
        }
        int count = 3;
        if (query.startsWith(QLatin1String("many")))
            count = query.mid(4).toInt();
        QString body = QStringLiteral("<matches>");
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("%1-%2").arg(query.toHtmlEscaped()).arg(i);
            body += QStringLiteral("<match><id>%1</id><description>%2 %3</description><thumb>%4/thumbs/%5.png</thumb>"
                                   "<barcode>%6</barcode></match>")
                        .arg(id, query.toHtmlEscaped())
                        .arg(i)
                        .arg(QString::fromStdString(base))
                        .arg(query.startsWith(QLatin1String("late")) ? QStringLiteral("late") : QString::number(i))
                        .arg(query.toHtmlEscaped());
        }
        return FakeOnlineServices::ReplyEnvelope(body + QStringLiteral("</matches>"));
    });
    fake.Route("/almanex.php", QStringLiteral("detail"), [base](const TDecodedEnvelope& envelope) {
        const qsizetype start = envelope.text.indexOf(QLatin1String("<id>")) + 4;
        const QString id = envelope.text.mid(start, envelope.text.indexOf(QLatin1String("</id>")) - start);
        return FakeOnlineServices::ReplyEnvelope(
            QStringLiteral("<comicinfo><comiclist><comic><script>details</script><match><description>%1</description>"
                           "</match><title>%1</title><coverfront>%2/covers/front.png</coverfront>"
                           "<coverback>%2/covers/back.png</coverback></comic></comiclist></comicinfo>")
                .arg(id, QString::fromStdString(base)));
    });
    for (int i = 1; i <= 3; ++i)
        fake.ServeBytes("/thumbs/" + std::to_string(i) + ".png", FakeCoverPng(QString::number(i)), "image/png");
    fake.ServeBytes("/thumbs/late.png", FakeCoverPng(QStringLiteral("L"), Qt::red), "image/png");
    fake.Fault("/thumbs/late.png", QString(), {TFault::Slow, 0, QString(), 800});
    fake.ServeBytes("/covers/front.png", FakeCoverPng(QStringLiteral("F")), "image/png");
    fake.ServeBytes("/covers/back.png", FakeCoverPng(QStringLiteral("B")), "image/png");
}

// The add queue's socket service on 127.0.0.1 (plain ws, loopback only).
class FakeQueueSocket : public QObject {
public:
    FakeQueueSocket() : mServer(QStringLiteral("queue"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&mServer, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* client = mServer.nextPendingConnection()) {
                client->setParent(this);
                mClients.push_back(client);
                openedAddresses.push_back(client->requestUrl().toString(QUrl::FullyEncoded));
                QObject::connect(client, &QWebSocket::textMessageReceived, this,
                                 [this](const QString& text) { received.push_back(text); });
            }
        });
    }
    // The base the screen opens ("ws://127.0.0.1:PORT/socket").
    QString Start()
    {
        if (!mServer.listen(QHostAddress::LocalHost, 0))
            return QString();
        return QStringLiteral("ws://127.0.0.1:%1/socket").arg(mServer.serverPort());
    }
    bool Connected() const { return !mClients.empty(); }
    void Send(const QString& text)
    {
        for (QWebSocket* client : mClients)
            client->sendTextMessage(text);
    }
    void SendBuddies(int count) { Send(QStringLiteral("{\"buddies\":%1}").arg(count)); }
    void SendSync(const QString& queue, int usn, int clearCount)
    {
        Send(QStringLiteral("{\"queue\":\"%1\",\"command\":\"sync\",\"usn\":%2,\"clearcount\":%3}")
                 .arg(queue)
                 .arg(usn)
                 .arg(clearCount));
    }
    void SendGarbage() { Send(QStringLiteral("<not json>")); }
    // The phone app in direct mode: one scanned barcode.
    void SendBarcode(const QString& barcode)
    {
        Send(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("barcode"), barcode}}).toJson(QJsonDocument::Compact)));
    }
    // The phone app signed in with the QR code shown.
    void SendCloseLogin() { Send(QStringLiteral("{\"command\":\"closelogin\"}")); }
    // Waits (running events) until the client sent that many messages.
    bool WaitForReceived(std::size_t count, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (received.size() < count && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return received.size() >= count;
    }
    // Clients that closed their connection.
    int Closed() const
    {
        int closed = 0;
        for (QWebSocket* client : mClients)
            closed += client->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return closed;
    }

    std::vector<QString> received;
    std::vector<QString> openedAddresses;

private:
    QWebSocketServer mServer;
    std::vector<QWebSocket*> mClients;
};

} // namespace ik::test
