// Our fake online services as a small program, for trying the program by
// hand (scripts/fake-services.sh): it serves on 127.0.0.1, prints its base
// address, and answers the sign-in, searches, details, covers and type-ahead
// suggestions with a few made-up comics until it is stopped (Ctrl+C).
//   fake_services [user] [password] [addscreen]     (default: demo demo)
#include "support/ImageBytes.h"
#include "support/FakeAddScreen.h"
#include "support/FakeBatchLink.h"
#include "support/FakeComicSearches.h"
#include "support/FakeComicAddScreen.h"
#include "support/FakeComicReleases.h"
#include "support/FakeOnlineServices.h"
#include "support/FakeCoverSearch.h"
#include "support/FakeScannerServices.h"
#include "support/FakeTypeAhead.h"
#include "support/FakeUpdates.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace ik::test;

namespace {
volatile std::sig_atomic_t gStop = 0;

QByteArray CoverJpeg(const QString& text)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 120));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.end();
    return EncodedImage(image, "JPEG");
}

const char* const kTitles[] = {"Star Pilot", "Star Pilot: Year One", "Comet Tales"};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString user = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("demo");
    const QString password = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("demo");

    FakeOnlineServices fake;
    fake.SetAccount(user, password);
    const QString base = fake.Start();
    // The cover-image search, its pictures, the background lists and a
    // version file that offers nothing (no installer is served by hand).
    InstallCoverSearchRoutes(fake);
    ServeVersionFile(fake, QStringLiteral("1.0.0"), QStringLiteral("1"), QStringLiteral("available"), QString());
    for (int i = 0; i < 3; ++i)
        fake.ServeBytes("/covers/" + std::to_string(i) + ".jpg", CoverJpeg(QString::fromLatin1(kTitles[i])), "image/jpeg");
    fake.Route("/almanex.php", QStringLiteral("search"), [](const TDecodedEnvelope&) {
        QString body = QStringLiteral("<matches>");
        for (int i = 0; i < 3; ++i)
            body += QStringLiteral("<match><id>%1</id><description>%2</description></match>")
                        .arg(i)
                        .arg(QString::fromLatin1(kTitles[i]).toHtmlEscaped());
        return FakeOnlineServices::ReplyEnvelope(body + QStringLiteral("</matches>"));
    });
    fake.Route("/almanex.php", QStringLiteral("detail"), [base](const TDecodedEnvelope& e) {
        const qsizetype start = e.text.indexOf(QLatin1String("<id>")) + 4;
        const int id = qBound(0, e.text.mid(start, e.text.indexOf(QLatin1String("</id>")) - start).toInt(), 2);
        const QString title = QString::fromLatin1(kTitles[id]).toHtmlEscaped();
        return FakeOnlineServices::ReplyEnvelope(
            QStringLiteral("<comicinfo><comiclist><comic><script>details</script><match><description>%1</description>"
                           "</match><title>%1</title><coverfront>%2/covers/%3.jpg</coverfront></comic></comiclist>"
                           "</comicinfo>")
                .arg(title, base)
                .arg(id));
    });

    // The comic searches of the made-up database answer in place of the
    // plain search and detail above.
    InstallComicSearchRoutes(fake);
    // The series suggestion of the "Unrecognized Barcode" dialog.
    InstallSeriesSuggestionRoute(fake);
    // Barcodes, the pull list's releases and counts, daily updates, the
    // missing-barcode report and submissions.
    InstallComicReleaseRoutes(fake);
    InstallMissingBarcodeRoute(fake);
    InstallSubmissionRoutes(fake, std::make_shared<TFakeSubmissions>());
    // Batch link and variant relinking of "Star Pilot"; its detail route
    // answers the searches' comics as well.
    InstallBatchLinkRoutes(fake, std::make_shared<TFakeBatchLinkOptions>());

    // Suggestions while typing in the add screen's series box.
    FakeTypeAhead typeAhead(fake);
    // Batch details, market values, key information and missing issues for
    // a few made-up comics (ids 1 to 3) and one series (id 1).
    static TFakeUpdateStore updates;
    for (int id = 1; id <= 3; ++id) {
        updates.details[id] = QStringLiteral("<mainsection><title>%1</title></mainsection>")
                                  .arg(QString::fromLatin1(kTitles[id - 1]).toHtmlEscaped());
        for (const char* grade : {"9.8", "9.4", "6.0"}) {
            updates.values[{id, QString::fromLatin1(grade), QStringLiteral("1")}] = QString::number(10 * id);
            updates.values[{id, QString::fromLatin1(grade), QStringLiteral("0")}] = QString::number(40 * id);
        }
        updates.keys[id] = {id == 1 ? 2 : 1, {QStringLiteral("First appearance")}, QStringLiteral("Key issue %1").arg(id)};
    }
    updates.seriesIssues[1] = {{QStringLiteral("1"), {}, true}, {QStringLiteral("2"), {}, true},
                               {QStringLiteral("2"), QStringLiteral("B"), true}, {QStringLiteral("3"), {}, false}};
    InstallUpdateRoutes(fake, updates, false);
    // The phone-app scanner: its token for this account, the sign-in and
    // download pictures and the add queue's sync service.
    auto scanner = std::make_shared<TFakeScannerService>();
    scanner->user = user;
    scanner->password = password;
    scanner->downloadQr = QString::fromLatin1(CoverJpeg(QStringLiteral("App")).toBase64());
    scanner->loginQr = QString::fromLatin1(CoverJpeg(QStringLiteral("Sign in")).toBase64());
    InstallScannerRoutes(fake, scanner);
    // "addscreen" as third argument: the add screen's searches, details
    // with covers and the add queue's socket (its address is printed).
    FakeQueueSocket queueSocket;
    if (argc > 3 && QByteArray(argv[3]) == "addscreen") {
        InstallAddScreenRoutes(fake);
        std::printf("Add queue socket at %s\n", qPrintable(queueSocket.Start()));
    }

    std::printf("Fake online services at %s (account %s)\n", qPrintable(base), qPrintable(user));
    std::printf("Start the program with: INKVAULT_SERVICE_BASE=%s ./build/release/inkvault\n", qPrintable(base));
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { gStop = 1; });
    std::signal(SIGTERM, [](int) { gStop = 1; });
    // The event loop runs for the queue socket; the signal only sets a flag.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&app] {
        if (gStop)
            app.quit();
    });
    poll.start(200);
    app.exec();
    for (const TDecodedEnvelope& e : fake.Envelopes())
        std::printf("received %s action=%s user=%s\n", e.path.c_str(), qPrintable(e.action), qPrintable(e.user));
    return 0;
}
