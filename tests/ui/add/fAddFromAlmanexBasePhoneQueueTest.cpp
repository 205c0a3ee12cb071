// The phone app in queue mode as the add screen meets it: barcodes the
// phone stored on the queue service arrive in the screen's queue by the
// real sync, a scan stored while a sync runs comes with the next one (the
// socket's notice starts it), and a barcode removed here is deleted there.
#include "AddScreenFixtures.h"
#include "online/cKVXBarcodeSync.h"
#include "support/FakeScannerServices.h"
#include "support/QStringPrinter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <thread>

using namespace ik::test;

namespace {

class AddScreenPhoneQueueTest : public AddScreenTest {
protected:
    void SetUp() override
    {
        AddScreenTest::SetUp();
        TKVXBarcodeSync::SetFactory({});
        InstallScannerRoutes(fake, service);
        ProgramAccount().SetUser(service->user);
        ProgramAccount().SetKvxScannerAccessToken(service->token);
        ASSERT_TRUE(SetAddQueueSocketBase(socket.Start()));
    }
    void TearDown() override
    {
        ProgramAccount().SetKvxScannerAccessToken(QString());
        ProgramAccount().SetUser(QString());
        ResetAddQueueSocketBase();
        AddScreenTest::TearDown();
    }
    QStringList Barcodes() const
    {
        QStringList barcodes;
        for (TTesselSearch* search : screen->BarcodeList()->Searches())
            barcodes << search->GetSearchBarcode();
        barcodes.sort();
        return barcodes;
    }
    bool SyncIdle() { return WaitFor([this] { return !screen->BarcodeThread(); }, 10000); }
    // The screen open on the queue, its first sync done and its socket up.
    void OpenQueue()
    {
        Open(1);
        ASSERT_TRUE(SyncIdle());
        ASSERT_TRUE(WaitFor([this] { return socket.Connected(); }, 5000));
    }
    // A barcode entered here, as a scan with the scanner of this computer.
    void TypeBarcode(const QString& barcode)
    {
        screen->edCriteria->setText(barcode);
        screen->StartSearch(barcode);
    }
    // The service's requests of the action set reached and wait until
    // release is set (5 s at most).
    void HoldRequests(const QString& action)
    {
        service->OnRequest(action, [this] {
            reached = true;
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    std::vector<TResultListItem*> AllRows() const
    {
        std::vector<TResultListItem*> rows;
        for (int row = 0; row < screen->RowCount(); ++row)
            rows.push_back(screen->RowNode(row));
        return rows;
    }

    std::shared_ptr<TFakeScannerService> service = std::make_shared<TFakeScannerService>();
    FakeQueueSocket socket;
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
};

TEST_F(AddScreenPhoneQueueTest, PhoneScansArriveByTheSyncAndAScanDuringASyncComesWithTheNext)
{
    service->PhoneScan(QStringLiteral("4006381333931"));
    service->OnRequest(QStringLiteral("syncchunk"), [this] {
        service->OnRequest(QStringLiteral("syncchunk"), {});
        service->PhoneScan(QStringLiteral("5012345678900"));
    });
    Open(1);
    ASSERT_TRUE(WaitFor([this] { return screen->BarcodeList()->Count() >= 1; }, 10000));
    ASSERT_TRUE(SyncIdle());
    ASSERT_TRUE(WaitFor([this] { return socket.Connected(); }, 5000));
    // The service tells the socket a newer change is waiting.
    socket.SendSync(QStringLiteral("comic"), service->Usn(), service->clearCount);
    ASSERT_TRUE(WaitFor([this] { return screen->BarcodeList()->Count() == 2 && !screen->BarcodeThread(); }, 10000));
    EXPECT_EQ(Barcodes(), QStringList({QStringLiteral("4006381333931"), QStringLiteral("5012345678900")}));
    for (const auto& request : service->Requests())
        EXPECT_EQ(request.authorization, service->token);
    // The socket names the client as the service expects.
    ASSERT_FALSE(socket.openedAddresses.empty());
    EXPECT_TRUE(socket.openedAddresses.front().contains(QStringLiteral("&client=windows%20"))) << socket.openedAddresses.front().toStdString();
}

// A barcode typed here goes to the service; the notice tells the other
// computers the number the service gave it, its members in their order.
// Removed here again, it is deleted there and never comes back.
TEST_F(AddScreenPhoneQueueTest, ABarcodeTypedHereIsAnnouncedWithItsNumberAndStaysGoneOnceRemoved)
{
    OpenQueue();
    TypeBarcode(QStringLiteral("9780306406157"));
    ASSERT_TRUE(WaitFor([this] { return screen->Status() == acIdle && !screen->SearchThread(); }));
    ASSERT_TRUE(WaitFor([this] { return service->Live().size() == 1 && !screen->BarcodeThread(); }, 10000))
        << screen->laMessages->text().toStdString();
    const auto notice = [this]() -> QString {
        for (const QString& message : socket.received)
            if (message.contains(QLatin1String("\"sync\"")))
                return message;
        return QString();
    };
    ASSERT_TRUE(WaitFor([&] { return !notice().isEmpty(); }, 5000));
    const std::string text = notice().toStdString();
    EXPECT_EQ(TFakeScannerService::MemberOrder(text),
              QStringList({QStringLiteral("command"), QStringLiteral("queue"), QStringLiteral("usn"),
                           QStringLiteral("clearcount")}))
        << text;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().value(QStringLiteral("usn")).toInt(),
              service->Usn())
        << text;

    // Every result of the barcode removed: the search leaves the queue.
    const std::vector<TResultListItem*> rows = AllRows();
    ASSERT_FALSE(rows.empty());
    screen->ConfirmRemoveResults(rows);
    ASSERT_TRUE(screen->BarcodeList()->Searches().empty());
    ASSERT_TRUE(WaitFor([this] { return service->Live().empty() && !screen->BarcodeThread(); }, 10000));
    // Another computer's notice starts one more run: nothing returns.
    socket.SendSync(QStringLiteral("comic"), service->Usn(), service->clearCount);
    ASSERT_TRUE(WaitFor([this] { return screen->BarcodeMeta().USN() == service->Usn() && !screen->BarcodeThread(); },
                        10000));
    EXPECT_TRUE(Barcodes().isEmpty());
    EXPECT_EQ(screen->RowCount(), 0);
}

// The phone's notice comes while a barcode typed here is on its way to the
// service: the run that sends it is not cut, so the number the service gave
// the barcode is kept and the next run neither sends it again nor takes the
// service's copy for a new one.
TEST_F(AddScreenPhoneQueueTest, ANoticeWhileABarcodeTypedHereIsSentLeavesItOnceEverywhere)
{
    OpenQueue();
    HoldRequests(QStringLiteral("insert"));
    TypeBarcode(QStringLiteral("9780306406157"));
    ASSERT_TRUE(WaitFor([this] { return reached.load(); }, 10000));
    // Meanwhile the phone stored a scan and the service says so.
    service->PhoneScan(QStringLiteral("5012345678900"));
    socket.SendSync(QStringLiteral("comic"), service->Usn(), service->clearCount);
    WaitFor([] { return false; }, 300);
    release = true;
    ASSERT_TRUE(WaitFor([this] { return screen->BarcodeList()->Count() == 2 && !screen->BarcodeThread(); }, 10000))
        << screen->laMessages->text().toStdString();
    // Settled: one more run finds nothing new.
    WaitFor([] { return false; }, 300);
    ASSERT_TRUE(SyncIdle());
    QStringList live;
    for (const auto& [id, barcode] : service->Live())
        live << barcode;
    live.sort();
    const QStringList both({QStringLiteral("5012345678900"), QStringLiteral("9780306406157")});
    EXPECT_EQ(live, both);
    EXPECT_EQ(Barcodes(), both);
}

// A barcode removed here while a sync runs: the run hands its outcome back
// without dropping the removal, and the run after it deletes the barcode on
// the service.
TEST_F(AddScreenPhoneQueueTest, ABarcodeRemovedWhileASyncRunsIsDeletedByTheNext)
{
    OpenQueue();
    TypeBarcode(QStringLiteral("9780306406157"));
    ASSERT_TRUE(WaitFor([this] { return screen->Status() == acIdle && !screen->SearchThread(); }));
    ASSERT_TRUE(WaitFor([this] { return service->Live().size() == 1 && !screen->BarcodeThread(); }, 10000));

    HoldRequests(QStringLiteral("syncstate"));
    socket.SendSync(QStringLiteral("comic"), service->Usn() + 1, service->clearCount);
    ASSERT_TRUE(WaitFor([this] { return reached.load(); }, 10000));
    const std::vector<TResultListItem*> rows = AllRows();
    ASSERT_FALSE(rows.empty());
    screen->ConfirmRemoveResults(rows);
    release = true;
    EXPECT_TRUE(WaitFor([this] { return service->Live().empty() && !screen->BarcodeThread(); }, 10000));
    EXPECT_TRUE(screen->BarcodeMeta().SyncDeleteList().isEmpty());
    EXPECT_TRUE(Barcodes().isEmpty());
}

} // namespace
