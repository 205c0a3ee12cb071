// The older whole-list sync over 100,000 generated comics against our fake
// online collection service on the loopback: building and sending the
// upload document of the whole collection, then fetching the whole list
// back, reading it into comics and pairing it with the collection (the
// sorted walk), each with its time and the process's peak memory after it.
//
// Usage: bench_tessel_sync [comics] [--seed S]   (100,000 comics)
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "services/ServiceAddresses.h"
#include "support/FakeTesselSync.h"
#include "sync/cComicTesselXmlProcess.h"

#include "services/Logger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void Print(const char* step, double ms, int comics)
{
    std::printf("%-34s %9.0f ms  %7.3f ms/1000 comics  peak %7.0f MB  load %.2f\n", step, ms, ms * 1000.0 / comics,
                PeakMegabytes(), LoadAverage());
}

using TAction = TTesselExportProcess::TKvxTesselAction;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average at start: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    SetCurrentRoot(root.get());
    std::printf("%-34s %9d comics              peak %7.0f MB\n", "generated", root->ItemList()->Count(),
                PeakMegabytes());

    ik::test::FakeOnlineServices fake;
    ik::test::FakeTesselSync tessel(fake);
    SetAllServiceBasesToLoopback(fake.Start());

    // Upload: the fetch of an empty service, pairing, the document, the send.
    {
        TComicTesselExportProcess process(nullptr);
        process.SetCollectionRoot(root.get());
        process.SetList(root->ItemList());
        process.Init();
        QElapsedTimer timer;
        timer.start();
        process.ProcessSynch(true);
        Print("fetch (empty) and pair, upload", double(timer.nsecsElapsed()) / 1e6, count);
        timer.restart();
        TKvxXmlStream stream;
        process.GenerateUploadXML(stream, TAction::caUpdate);
        Print("build the upload document", double(timer.nsecsElapsed()) / 1e6, count);
        std::printf("%-34s %9.1f MB of XML\n", "upload document", double(stream.Text().size()) * 2 / 1e6);
        if (qEnvironmentVariableIsSet("IK_BENCH_PROBE")) {
            THttpClient client;
            client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
            const THttpResponse reply = client.PostOnce(TTesselExportProcess::EndpointUrl(), PackEnvelopeBody(stream.Text()));
            std::printf("probe: %d %s %s\n", reply.mErrorCode, qPrintable(reply.mErrorMessage), qPrintable(reply.mStatusLine));
        }
        stream.Clear();
        timer.restart();
        process.SendUpdateFile(TAction::caUpdate);
        Print("build and send the upload", double(timer.nsecsElapsed()) / 1e6, count);
        if (process.LastError() != 0) {
            const auto envelopes = fake.Envelopes();
            std::printf("upload failed: %s (the service read: %s %s; log %s)\n", qPrintable(process.LastErrorStr()),
                        envelopes.empty() ? "nothing" : qPrintable(envelopes.back().action),
                        envelopes.empty() ? "" : qPrintable(envelopes.back().error), qPrintable(LogFilePath()));
        }
        std::printf("%-34s %9zu comics on the service\n", "stored", tessel.Items().size());
    }

    // Download: the whole list fetched and read, then paired.
    {
        TComicTesselExportProcess process(nullptr);
        process.SetCollectionRoot(root.get());
        process.SetList(root->ItemList());
        process.Init();
        QElapsedTimer timer;
        timer.start();
        process.ProcessSynch(false);
        const double whole = double(timer.nsecsElapsed()) / 1e6;
        if (process.LastError() != 0)
            std::printf("fetch failed: %s\n", qPrintable(process.LastErrorStr()));
        Print("fetch, read and pair, download", whole, count);
        std::printf("%-34s %9d changes, %d service comics\n", "found", process.ChangesCount(),
                    process.TesselList().Count());
        // The pairing alone, again over the same lists.
        process.UpdateList().Clear();
        process.InsertList().Clear();
        process.DeleteList().Clear();
        timer.restart();
        process.DetermineUpdates(false);
        Print("pairing (sorted walk) alone", double(timer.nsecsElapsed()) / 1e6, count);
    }
    fake.Stop();
    return 0;
}
