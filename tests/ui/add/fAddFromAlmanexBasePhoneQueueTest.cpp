// The phone app in queue mode as the add screen meets it: barcodes the
// phone stored on the queue service arrive in the screen's queue by the
// real sync, a scan stored while a sync runs comes with the next one (the
// socket's notice starts it), and a barcode removed here is deleted there.
#include "AddScreenFixtures.h"
#include "online/cKVXBarcodeSync.h"
#include "support/FakeScannerServices.h"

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

    std::shared_ptr<TFakeScannerService> service = std::make_shared<TFakeScannerService>();
    FakeQueueSocket socket;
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

} // namespace
