// The phone app in direct mode with the loan manager: the program's phone
// client over the fake scanner socket lends the comic the phone scanned,
// and closing the manager hands the app back to its queue.
#include "online/cAccountCredentials.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXScanner.h"
#include "support/FakeAddScreen.h"
#include "ui/tools/LoanFixtures.h"
#include "ui/tools/fLoanManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace ik::test {
namespace {

class LoanManagerPhoneTest : public LoanCollection {
protected:
    void SetUp() override
    {
        LoanCollection::SetUp();
        ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("phone-token"));
        ASSERT_TRUE(SetAddQueueSocketBase(socket.Start()));
        SetGlobalPhoneScanner(&client);
    }
    void TearDown() override
    {
        SetGlobalPhoneScanner(nullptr);
        client.Disconnect();
        ResetAddQueueSocketBase();
        ProgramAccount().SetKvxScannerAccessToken(QString());
        LoanCollection::TearDown();
    }
    FakeQueueSocket socket;
    TKVXScanner client;
};

TEST_F(LoanManagerPhoneTest, APhoneScanLendsTheComicWhileTheManagerIsOpen)
{
    TComic* comic = AddComic(QStringLiteral("Scanned"), QStringLiteral("4006381333931"));
    {
        TfmLoanManager manager(nullptr, root.get());
        manager.show();
        manager.cbLoanLoaners->lineEdit()->setText(QStringLiteral("Ann"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return client.IsConnected(); }, 5000));
        ASSERT_TRUE(socket.WaitForReceived(1));
        EXPECT_TRUE(socket.received.back().contains(QStringLiteral("\"direct\"")));
        socket.SendBarcode(QStringLiteral("4006381333931"));
        ASSERT_TRUE(QTest::qWaitFor([comic] { return comic->LoanInfo() != nullptr; }, 5000));
        EXPECT_TRUE(client.ScannedBarcode().isEmpty()) << "the manager took the barcode";
        manager.close();
    }
    ASSERT_TRUE(socket.WaitForReceived(2));
    EXPECT_TRUE(socket.received.back().contains(QStringLiteral("\"queue\"")));
}

} // namespace
} // namespace ik::test
