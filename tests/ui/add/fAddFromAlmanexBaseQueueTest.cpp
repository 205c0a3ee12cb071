// Scanned barcodes and the phone-app add queue: barcodes searched one after
// another with one beep, Stop dropping the rest, the sync worker, the
// socket's notices, removing queue results, and a queue of another user.
#include "AddScreenFixtures.h"
#include "online/cKVXBarcodeSync.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "support/FakeScanners.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWindow>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QWebSocket>
#include <atomic>

using namespace ik::test;

namespace {

// Counts sync runs; a run may bring one search from the phone.
class TCountingSync : public TKVXBarcodeSync {
public:
    using TKVXBarcodeSync::TKVXBarcodeSync;
    // The run is counted before it can throw, so a failed run counts too. The USN is raised only
    // afterwards, so a failure leaves it as it was.
    void Sync() override
    {
        ++runs;
        if (!failWith.empty())
            throw std::runtime_error(failWith);
        mMeta.SetUSN(mMeta.USN() + 1);
    }
    // Static, because the factory makes a new object for each run and the count must outlive it;
    // atomic, because a run may count on the sync thread while the test reads.
    static inline std::atomic<int> runs{0};
    // Not protected against concurrent use, so set it only while no sync runs, as before the
    // screen is opened. Empty means that the run succeeds.
    static inline std::string failWith;
};

// Puts the counting sync in place of the real one, so these tests see when a sync starts and how
// the screen takes its end, without a barcode service.
class AddScreenQueueTest : public AddScreenTest {
protected:
    void SetUp() override
    {
        AddScreenTest::SetUp();
        TCountingSync::runs = 0;
        TCountingSync::failWith.clear();
        TKVXBarcodeSync::SetFactory([](TTesselSearchList& q, TTesselSearchList& r, TTesselSearchList& a,
                                       TKVXBarcodeMeta& m, const QString& url) {
            return std::make_unique<TCountingSync>(q, r, a, m, url);
        });
    }
    // The factory, the account and the socket address are global and would reach into the next
    // test if left set. An empty factory brings the real sync back.
    void TearDown() override
    {
        TKVXBarcodeSync::SetFactory({});
        ProgramAccount().SetKvxScannerAccessToken(QString());
        ProgramAccount().SetUser(QString());
        ResetAddQueueSocketBase();
        AddScreenTest::TearDown();
    }
    // Call this before Open, so that the screen finds the user and the token when it starts.
    void SignInWithToken()
    {
        ProgramAccount().SetUser(QStringLiteral("reader"));
        ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("secret-token"));
    }
    // True at once when no sync has started yet, so a test that expects one must first give it
    // time to begin.
    bool SyncIdle() { return WaitFor([this] { return !screen->BarcodeThread(); }); }
};

TEST_F(AddScreenQueueTest, ScannedBarcodesAreSearchedOneAfterAnotherWithOneBeep)
{
    Prefs->SetBarcodeSound(true);
    TFakeScannerFacade scanner;
    scanner.connected = true;
    Open(1);
    scanner.queued = {QStringLiteral("111 1"), QStringLiteral("222"), QStringLiteral("333")};
    screen->edCriteria->setText(QStringLiteral("scan"));
    scanner.Tick();
    // Both conditions are needed: between two barcodes the screen may be idle for a moment
    // although more are waiting.
    ASSERT_TRUE(WaitFor([this] { return !screen->ProcessingBarcodes() && screen->Status() == acIdle; }, 8000));
    EXPECT_EQ(screen->BarcodeList()->Count(), 3);
    EXPECT_EQ(screen->beeps, 1);
    EXPECT_TRUE(scanner.Barcodes().isEmpty());
    // The spaces of a scan are dropped; the newest search is on top.
    QStringList barcodes;
    for (TTesselSearch* search : screen->BarcodeList()->Searches())
        barcodes << static_cast<TAddTestSearch*>(search)->mBarcode;
    EXPECT_EQ(barcodes, QStringList({"333", "222", "1111"}));
}

TEST_F(AddScreenQueueTest, StopWhileBarcodesAreProcessedDropsTheRest)
{
    TFakeScannerFacade scanner;
    scanner.connected = true;
    Open(1);
    scanner.queued = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    screen->edCriteria->setText(QStringLiteral("slow600"));
    scanner.Tick();
    ASSERT_TRUE(screen->ProcessingBarcodes());
    // While barcodes are being processed, the search button's click acts as Stop.
    screen->btSearchClick();
    EXPECT_FALSE(screen->ProcessingBarcodes());
    EXPECT_EQ(screen->Status(), acIdle);
    EXPECT_TRUE(scanner.Barcodes().isEmpty());
    // Waits for the search threads to end before the queue is counted, so a late result of the
    // stopped search would show up in it.
    WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; }, 4000);
    EXPECT_EQ(screen->BarcodeList()->Count(), 0);
}

TEST_F(AddScreenQueueTest, TheSocketsNoticesStartSyncsAndShowTheBuddies)
{
    SignInWithToken();
    FakeQueueSocket socket;
    const QString base = socket.Start();
    // Set before Open, since the screen connects to this address when it opens.
    ASSERT_TRUE(SetAddQueueSocketBase(base));
    QDir().mkpath(GetDocumentsProductFolder());
    // The old log is removed so that the token checks below read only what this test wrote.
    QFile::remove(LogFilePath());
    const TQZLogLevel savedLevel = CurrentLogLevel();
    // The check that the token is masked needs the address to be logged at all, hence the most
    // detailed level; the saved one is put back afterwards.
    SetCurrentLogLevel(kLogTrace);
    Open(1);
    ASSERT_TRUE(WaitFor([&socket] { return socket.Connected(); }));
    ASSERT_TRUE(SyncIdle());
    ASSERT_TRUE(WaitFor([&socket] { return !socket.received.empty(); }));
    EXPECT_EQ(socket.received.front(), QStringLiteral("{\"command\":\"switchmode\",\"mode\":\"queue\",\"queue\":\"comic\"}"));
    // The service needs the token in the address; the log never shows it.
    ASSERT_FALSE(socket.openedAddresses.empty());
    EXPECT_TRUE(socket.openedAddresses[0].contains(QLatin1String("accesstoken=secret-token")));
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("accesstoken=*****"));
    EXPECT_FALSE(logged.contains("secret-token"));
    SetCurrentLogLevel(savedLevel);

    // Read after the first sync has ended, so the numbers in the cases are relative to a settled
    // state: with a USN of 1, a notice of 1 is old news and 2 starts a sync.
    const int usn = screen->BarcodeMeta().USN();
    struct TCase {
        std::function<void()> send;
        bool syncs;
        int image;
    };
    // The order matters, as the image stays from one case to the next: the buddies notices set it
    // to 1 and then 2, and the sync notices leave it at 2. A notice for the book queue is ignored
    // even with a higher number.
    const TCase cases[] = {
        {[&] { socket.SendBuddies(0); }, false, 1},
        {[&] { socket.SendBuddies(2); }, false, 2},
        {[&] { socket.SendSync(QStringLiteral("book"), usn + 5, 0); }, false, 2},
        {[&] { socket.SendSync(QStringLiteral("comic"), usn, -1); }, false, 2},
        {[&] { socket.SendSync(QStringLiteral("comic"), usn + 1, -1); }, true, 2},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(index++);
        const int before = TCountingSync::runs;
        c.send();
        // The condition never holds, so this waits the full time. That gives a sync that should
        // not happen the chance to start and be noticed.
        WaitFor([] { return false; }, 300);
        ASSERT_TRUE(SyncIdle());
        EXPECT_EQ(TCountingSync::runs > before, c.syncs);
        EXPECT_EQ(screen->ScannerImageIndex(), c.image);
    }
    socket.SendGarbage();
    ASSERT_TRUE(WaitFor([this] { return screen->laMessages->text() == QLatin1String("Unexpected Message"); }));
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
}

TEST_F(AddScreenQueueTest, AFailedSyncShowsItsErrorAndLeavesTheQueue)
{
    SignInWithToken();
    // Set before Open, because opening the screen already starts the sync that is to fail.
    TCountingSync::failWith = "barcodesync error: refused (500)";
    Open(1);
    ASSERT_TRUE(SyncIdle());
    EXPECT_TRUE(WaitFor([this] { return screen->laMessages->text().contains(QLatin1String("refused")); }));
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
    EXPECT_EQ(screen->BarcodeMeta().USN(), 0);
}

TEST_F(AddScreenQueueTest, RemovingTheOnlyResultOfAQueueSearchPutsItsIdOnTheDeleteList)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("many1")));
    ASSERT_TRUE(Search(QStringLiteral("many1 b")));
    ASSERT_EQ(screen->RowCount(), 2);
    screen->BarcodeList()->getSearch(0)->SetKVXBarcodeID(77);
    screen->BarcodeList()->getSearch(1)->SetKVXBarcodeID(-1);
    // Both searches lose their only row and leave the queue, but only 77 goes on the delete list;
    // the search with -1 adds nothing to it.
    screen->ConfirmRemoveResults({screen->RowNode(0), screen->RowNode(1)});
    EXPECT_EQ(screen->BarcodeList()->Count(), 0);
    EXPECT_EQ(screen->BarcodeMeta().SyncDeleteList(), QStringList({"77"}));
    EXPECT_EQ(screen->RowCount(), 0);
}

TEST_F(AddScreenQueueTest, RemovingAResultLeavesOtherEmptyQueueSearchesAlone)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("many1")));
    TTesselSearchList* queue = screen->BarcodeList();
    ASSERT_EQ(queue->Count(), 1);
    // A barcode from the phone not searched yet, ahead of the one with the result.
    std::unique_ptr<TTesselSearch> pending = queue->CreateNew();
    pending->SetKVXBarcodeID(55);
    // The unique_ptr gives the search up to the queue in the next line, so a plain pointer is kept
    // to recognise it at the end.
    TTesselSearch* waiting = pending.get();
    queue->Insert(0, pending.release());
    // The insert at 0 moved the search with the result from index 0 to 1.
    queue->getSearch(1)->SetKVXBarcodeID(77);
    screen->RebuildList(true);
    ASSERT_EQ(screen->RowCount(), 1);
    screen->ConfirmRemoveResults({screen->RowNode(0)});
    ASSERT_EQ(queue->Count(), 1);
    // The waiting search has no rows either, yet it must survive: having no rows is no reason to
    // remove a search, and its number 55 must not reach the delete list.
    EXPECT_EQ(queue->getSearch(0), waiting);
    EXPECT_EQ(screen->BarcodeMeta().SyncDeleteList(), QStringList({"77"}));
}

TEST_F(AddScreenQueueTest, TheQueueOfAnotherUserIsNotShown)
{
    SignInWithToken();
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    ASSERT_TRUE(SyncIdle());
    // The first screen is closed as a user would close it and then deleted, so the second one
    // starts anew, with only the account's user changed in between.
    screen->reject();
    delete screen;
    screen = nullptr;
    ProgramAccount().SetUser(QStringLiteral("someone else"));
    Open(1);
    ASSERT_TRUE(SyncIdle());
    EXPECT_EQ(screen->RowCount(), 0);
    EXPECT_TRUE(screen->BarcodeMeta().User().isEmpty());
}

} // namespace

namespace {

TEST_F(AddScreenQueueTest, AWedgeScanWithoutAConnectedScannerIsSearchedAtOnceAfterEnter)
{
    TKeyboardWedgeScanner wedge;
    // The global pointer refers to a local object, so it is cleared at the end of the test, after
    // the screen that may use it has been deleted.
    SetGlobalScannerFacade(&wedge);
    Open(1);
    screen->edCriteria->setText(QStringLiteral("wedge"));
    // What Alt+F10 starts: a scan for this screen.
    wedge.SetScanning(screen, true);
    // Keys come to the window, where the application filter sees them first.
    QWindow* window = screen->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const char* key : {"9", "7", "8"}) {
        // Qt's digit keys have consecutive codes, so the distance from '9' gives the key: '7' is 2
        // below '9', which makes Key_9 - 2, that is Key_7.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_9 + (key[0] - '9'), Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(window, &press);
    }
    // The scanner's keys never reach the box.
    EXPECT_EQ(screen->edCriteria->text(), QStringLiteral("wedge"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(window, &enter);
    // Enter ends the scan; the three digits collected until then are searched as one barcode, 978.
    EXPECT_FALSE(wedge.IsScanning(screen));
    ASSERT_TRUE(WaitFor([this] { return screen->Status() == acIdle && screen->BarcodeList()->Count() == 1; }));
    EXPECT_EQ(static_cast<TAddTestSearch*>(screen->BarcodeList()->getSearch(0))->mBarcode, QStringLiteral("978"));
    delete screen;
    screen = nullptr;
    SetGlobalScannerFacade(nullptr);
}

TEST_F(AddScreenQueueTest, ABarcodeFromThePhoneIsSearchedWhenTheScreenOpens)
{
    TFakePhoneScanner phone;
    phone.lastBarcode = QStringLiteral("5555");
    // Created by hand instead of with Open, because the search text must be in the box before the
    // screen is shown and takes up the phone's barcode.
    screen = TTestAddScreen::Create();
    screen->edCriteria->setText(QStringLiteral("phone"));
    screen->show();
    // The list is tested for null first, as the wait may look before the screen has one.
    ASSERT_TRUE(WaitFor([this] { return screen->Status() == acIdle && screen->BarcodeList() && screen->BarcodeList()->Count() == 1; }));
    EXPECT_EQ(static_cast<TAddTestSearch*>(screen->BarcodeList()->getSearch(0))->mBarcode, QStringLiteral("5555"));
    EXPECT_EQ(screen->CurrentTab(), 1);
    // Deleted here, while the phone object, a local of this test, still exists.
    delete screen;
    screen = nullptr;
}

} // namespace

namespace {

TEST_F(AddScreenQueueTest, AClickOnAnUnrecognisedBarcodeRowHandsItOnAndTakesItOut)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("known")));
    ASSERT_TRUE(Search(QStringLiteral("unknown")));
    ASSERT_EQ(screen->BarcodeList()->Count(), 2);
    // A status other than the default, so that the check after the click can tell that handing the
    // barcode on sets it back to csInCollection.
    screen->SetAddCollectionStatus(csWanted);
    int row = 0;
    // The row is found by its caption, so the test does not depend on the order in which the two
    // searches are listed.
    while (row < screen->RowCount() && !screen->RowNode(row)->mCaption.startsWith(QLatin1String("unknown")))
        ++row;
    ASSERT_LT(row, screen->RowCount());
    screen->lbResultsRowLeftUp(row, QPoint(200, 5));
    EXPECT_EQ(screen->unknownHandled, 1);
    EXPECT_EQ(screen->AddCollectionStatus(), csInCollection);
    ASSERT_EQ(screen->BarcodeList()->Count(), 1);
    EXPECT_EQ(static_cast<TAddTestSearch*>(screen->BarcodeList()->getSearch(0))->mQuery, QStringLiteral("known"));
    // Rows of other searches are not that kind.
    screen->lbResultsRowLeftUp(0, QPoint(200, 5));
    EXPECT_EQ(screen->unknownHandled, 1);
}

} // namespace
