/*
 * Refreshes the custom labels from a fake HTTP server and checks the three things a download may
 * change: the list in the root, the saved file and the time of the last refresh. A good reply
 * updates them all, a bad one none. With a callback the refresh ends on the event loop, which the
 * test has to keep running; without one the call itself waits, up to a bound. The last test opens
 * a comic root to check when a download is due at all.
 */
#include "comic/cComicRoot.h"
#include "global/GlobalTestRoot.h"
#include "services/DateUtils.h"
#include "services/ServiceAddresses.h"
#include "support/EntityXml.h"
#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using ik::test::FakeHttpServer;
using ik::test::GlobalModuleWithRoot;

namespace {
// Three labels for three cases: one with all values, one without rank and image, and one whose
// rank is not a number. The expected ranks are 1, -1 and -1.
const QByteArray kGoodList = "<customlabellist>"
                             "<customlabel><labelidentifier>SIG</labelidentifier><displayname>Signature Series</displayname>"
                             "<rank>1</rank><imageurllarge>https://labels.test/sig.png</imageurllarge></customlabel>"
                             "<customlabel><labelidentifier>FLY</labelidentifier><displayname>Flying Start</displayname>"
                             "</customlabel>"
                             "<customlabel><labelidentifier>ODD</labelidentifier><displayname>Odd Rank</displayname>"
                             "<rank>high</rank></customlabel>"
                             "</customlabellist>";

// Puts the fake server in place of the label service and keeps the reply it gives. The server
// answers on a thread of its own, so status and body are guarded by the lock and the counters are
// atomic.
class CustomLabels : public GlobalModuleWithRoot {
protected:
    void SetUp() override
    {
        GlobalModuleWithRoot::SetUp();
        server.server().Get("/customlabellist.php", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            // Sleeps before taking the lock, so Serve is not held up by a slow reply. The reply
            // sent is the one set when the delay ends, not when the request came in.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            std::lock_guard<std::mutex> guard(lock);
            response.status = status;
            response.set_content(body.toStdString(), "text/xml");
        });
        // The handler is registered before the server starts, and its address is in place before
        // any test asks for a refresh.
        ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService, server.Start()));
        // 5.0 serves as a mark: a later value shows that a refresh was recorded, an equal one that
        // it was not.
        ComicPrefs->SetLastCustomLabelRefresh(5.0);
        // A file left by an earlier test would otherwise be taken for a saved list.
        QFile::remove(TdmGlobal::CustomLabelListFileName());
    }
    void TearDown() override
    {
        module.reset(); // stops a download still running
        // The server stops only after the module is gone, so no download is left talking to it.
        // The base TearDown resets the module once more, which does nothing on an empty pointer.
        server.Stop();
        ResetServiceBases();
        QFile::remove(TdmGlobal::CustomLabelListFileName());
        GlobalModuleWithRoot::TearDown();
    }
    void Serve(int newStatus, const QByteArray& newBody)
    {
        // Changes both values under one lock, so the handler cannot send a new status with an old
        // body.
        std::lock_guard<std::mutex> guard(lock);
        status = newStatus;
        body = newBody;
    }
    // Refreshes with a callback and waits for it; the callback's message.
    QString RefreshAndWait()
    {
        bool called = false;
        QString message;
        // An empty text means success; anything else is the reason for the failure.
        module->RefreshCustomLabelList([&](const QString& text) {
            called = true;
            message = text;
        });
        QElapsedTimer timer;
        timer.start();
        // The callback is delivered through the event loop, so sleeping alone would never see it.
        // The limit of 20 seconds turns a lost callback into a failed check instead of a test that
        // hangs.
        while (!called && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        EXPECT_TRUE(called);
        return message;
    }
    // A list, a file and a refresh time from an earlier good download.
    void StartWithGoodList()
    {
        Serve(200, kGoodList);
        ASSERT_TRUE(RefreshAndWait().isEmpty());
        // The good download has just stored the current time; the mark is set back so that the
        // next refresh can be judged by it.
        ComicPrefs->SetLastCustomLabelRefresh(5.0);
        ASSERT_EQ(Labels().Count(), 3);
        QFile file(TdmGlobal::CustomLabelListFileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Keeps the exact bytes, so a test can show that a failed refresh did not even rewrite the
        // file.
        savedFile = file.readAll();
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray FileBytes() const
    {
        QFile file(TdmGlobal::CustomLabelListFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The module fills the list of the current root, which in this fixture is the root member.
    TKVXCustomLabelList& Labels() { return root->mCustomLabels; }

    FakeHttpServer server;
    std::mutex lock;
    int status = 200;
    QByteArray body;
    std::atomic<int> requests{0};
    std::atomic<int> delayMs{0};
    QByteArray savedFile;
};

TEST_F(CustomLabels, GoodReplyFillsListFileAndRefreshTime)
{
    Serve(200, kGoodList);
    EXPECT_TRUE(RefreshAndWait().isEmpty());
    EXPECT_FALSE(module->CustomLabelRefreshRunning());
    ASSERT_EQ(Labels().Count(), 3);
    EXPECT_EQ(Labels().getLabel(0)->mLabelIdentifier, "SIG");
    EXPECT_EQ(Labels().getLabel(0)->DisplayName(), "Signature Series");
    EXPECT_EQ(Labels().getLabel(0)->mRank, 1);
    EXPECT_EQ(Labels().getLabel(0)->mImageUrl, "https://labels.test/sig.png");
    EXPECT_EQ(Labels().getLabel(1)->mRank, -1); // no rank
    EXPECT_EQ(Labels().getLabel(2)->mRank, -1); // not a number
    EXPECT_GT(ComicPrefs->LastCustomLabelRefresh(), 5.0);

    const QByteArray file = FileBytes();
    EXPECT_TRUE(file.startsWith("<customlabellist>")); // no mark, no declaration
    EXPECT_TRUE(file.contains("<rank>-1</rank>"));     // the rank is always written
    // Two of the three labels have no image, and their image element has to be left out in either
    // spelling, unlike the rank.
    EXPECT_FALSE(file.contains("<imageurllarge></imageurllarge>"));
    EXPECT_FALSE(file.contains("<imageurllarge/>"));
}

TEST_F(CustomLabels, EmptyInvalidAndFailedRepliesChangeNothingAndEndTheRefresh)
{
    StartWithGoodList();
    // The HTML page is well-formed XML with status 200, so only its content gives it away. The
    // last body is a valid empty list, so there only the status 500 marks the failure; taken as
    // good, it would clear the labels.
    const struct {
        const char* name;
        int status;
        QByteArray body;
    } cases[] = {
        {"empty", 200, QByteArray()},
        {"not well-formed", 200, "<customlabellist><customlabel>"},
        {"declaring entities", 200,
         ik::test::WithNestedEntities(
             QStringLiteral("<customlabellist><customlabel><labelidentifier>X</labelidentifier>"
                            "<displayname>X</displayname></customlabel></customlabellist>"),
             QStringLiteral("X"))
             .toUtf8()},
        {"an HTML page", 200, "<html><body>Service unavailable, please try again later</body></html>"},
        {"server error", 500, "<customlabellist></customlabellist>"},
    };
    // One setup serves all cases because none of them may change anything, so each starts from the
    // same list, file and time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.status, c.body);
        const int before = requests.load();
        EXPECT_FALSE(RefreshAndWait().isEmpty());
        // Shows that the message comes from a reply of the server and not from a refresh that
        // never started.
        EXPECT_GT(requests.load(), before);
        EXPECT_FALSE(module->CustomLabelRefreshRunning()); // a later refresh can run
        EXPECT_EQ(Labels().Count(), 3);
        EXPECT_EQ(Labels().getLabel(0)->mLabelIdentifier, "SIG");
        EXPECT_EQ(FileBytes(), savedFile);
        EXPECT_EQ(ComicPrefs->LastCustomLabelRefresh(), 5.0);
    }
}

TEST_F(CustomLabels, FailedRefreshOfAnEmptyListFallsBackToTheFile)
{
    StartWithGoodList();
    Labels().ClearAndFree(); // a collection opened without loading the file
    Serve(500, QByteArray());
    // Without a callback the call returns when the refresh has ended, so the result can be checked
    // at once. The list was cleared and the server fails, so the three labels can only come from
    // the file.
    module->RefreshCustomLabelList(nullptr);
    EXPECT_EQ(Labels().Count(), 3);
    EXPECT_EQ(ComicPrefs->LastCustomLabelRefresh(), 5.0);
}

TEST_F(CustomLabels, SynchronousRefreshWaitsOnlyUpToItsBound)
{
    StartWithGoodList();
    Serve(200, "<customlabellist><customlabel><labelidentifier>NEW</labelidentifier></customlabel></customlabellist>");
    // The reply takes 1500 ms and the call may wait 200 ms. Returning within 1200 ms therefore
    // proves that it did not wait for the server, with a second to spare for a slow machine.
    delayMs = 1500;
    module->SetCustomLabelSyncWait(200);
    QElapsedTimer timer;
    timer.start();
    module->RefreshCustomLabelList(nullptr);
    EXPECT_LT(timer.elapsed(), 1200);
    EXPECT_TRUE(module->CustomLabelRefreshRunning());
    // Until the download completes, the old list stays in use.
    EXPECT_EQ(Labels().getLabel(0)->mLabelIdentifier, "SIG");
    // The download goes on and completes later on the event loop.
    while (module->CustomLabelRefreshRunning() && timer.elapsed() < 10000) {
        // The completion needs the event loop; the list is replaced while events are processed
        // here, not on return from the refresh.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    ASSERT_EQ(Labels().Count(), 1);
    EXPECT_EQ(Labels().getLabel(0)->mLabelIdentifier, "NEW");
}

TEST_F(CustomLabels, SecondRequestWhileDownloadingDoesNothing)
{
    Serve(200, kGoodList);
    // The delay keeps the first download running while the second request is made.
    delayMs = 300;
    bool firstCalled = false;
    bool secondCalled = false;
    module->RefreshCustomLabelList([&](const QString&) { firstCalled = true; });
    module->RefreshCustomLabelList([&](const QString&) { secondCalled = true; });
    QElapsedTimer timer;
    timer.start();
    while (!firstCalled && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Let any further completion arrive.
    for (int i = 0; i < 20; ++i) {
        // The 20 rounds sleep 5 ms each, so a stray second completion has at least 100 ms to show
        // up before the checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_TRUE(firstCalled);
    // The callback of the second request is dropped, not queued: a caller that comes during a
    // download hears nothing.
    EXPECT_FALSE(secondCalled);
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(CustomLabels, SynchronousRefreshReturnsWithTheList)
{
    Serve(200, kGoodList);
    module->RefreshCustomLabelList(nullptr);
    EXPECT_FALSE(module->CustomLabelRefreshRunning());
    EXPECT_EQ(Labels().Count(), 3);

    // A server that brings nothing: the call still returns, list kept.
    Serve(200, QByteArray());
    // Reaching the next line is part of the test, since an empty reply must end the waiting too.
    module->RefreshCustomLabelList(nullptr);
    EXPECT_FALSE(module->CustomLabelRefreshRunning());
    EXPECT_EQ(Labels().Count(), 3);
}

TEST_F(CustomLabels, SavedFileLoadsBackInOrder)
{
    QString message;
    // Builds the list straight from the text; the server plays no part in this test.
    module->BuildCustomLabelist(QString::fromUtf8(kGoodList), message);
    ASSERT_TRUE(message.isEmpty());
    module->SaveCustomLabelList();
    // Emptied so that the labels found after loading can only come from the file.
    Labels().ClearAndFree();

    module->LoadCustomLabelList(message);
    EXPECT_TRUE(message.isEmpty());
    ASSERT_EQ(Labels().Count(), 3);
    const char* ids[] = {"SIG", "FLY", "ODD"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Labels().getLabel(i)->mLabelIdentifier, ids[i]);
    EXPECT_EQ(Labels().getLabel(0)->mImageUrl, "https://labels.test/sig.png");

    // Empty and unreadable texts keep the list; only the latter says why.
    message.clear();
    // An empty text is no error and gives no message, but it does not clear the list either.
    module->BuildCustomLabelist(QString(), message);
    EXPECT_TRUE(message.isEmpty());
    module->BuildCustomLabelist("<customlabellist><customlabel>", message);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Labels().Count(), 3);

    // No file: nothing changes, no message.
    QFile::remove(TdmGlobal::CustomLabelListFileName());
    message.clear();
    module->LoadCustomLabelList(message);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(Labels().Count(), 3);
}
} // namespace

namespace {

// A comic root over plain test items, as the open collection.
class TLabelComicRoot : public TComicRoot {
public:
    // Swaps in a list of plain test items and becomes the current root, so from here on the module
    // works on the labels of this collection.
    TLabelComicRoot()
    {
        mItemList = std::make_unique<ik::test::TTestMainList>(this, this);
        SetCurrentRoot(this);
    }
    // A root made here runs the same constructor and so becomes the current root as well.
    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TLabelComicRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<ik::test::TTestItem>(owner, parent);
    }
};

} // namespace

// The comic root asks for the labels when a collection is opened: downloaded
// again once a day has passed since the last refresh, else read from the file.
TEST_F(CustomLabels, ComicRootRefreshesOnceADayElseReadsTheSavedList)
{
    // Has to run before the comic root exists: it checks the labels of the fixture's root, and the
    // next line makes another root the current one. The file it saves is what the comic root reads
    // below.
    StartWithGoodList();
    TLabelComicRoot comic;
    const int before = requests;

    // Times count in days, so 0.5 is twelve hours ago: less than a day, the labels come from the
    // file and the server gets no request.
    ComicPrefs->SetLastCustomLabelRefresh(NowDateTime() - 0.5);
    comic.LoadKVXFields();
    EXPECT_EQ(requests, before);
    EXPECT_EQ(comic.CustomLabelList()->Count(), 3);

    Serve(200, "<customlabellist><customlabel><labelidentifier>NEW</labelidentifier>"
               "<displayname>New Label</displayname></customlabel></customlabellist>");
    // 1.5 days are 36 hours, so a download is due. It brings one label, which has to replace the
    // three from the file and not join them.
    ComicPrefs->SetLastCustomLabelRefresh(NowDateTime() - 1.5);
    comic.LoadKVXFields();
    EXPECT_EQ(requests, before + 1);
    ASSERT_EQ(comic.CustomLabelList()->Count(), 1);
    EXPECT_EQ(comic.CustomLabelList()->getLabel(0)->mLabelIdentifier, "NEW");
    // The comic root is a local object and ends with the test, so the fixture's root, which lives
    // until TearDown, is made current again first.
    SetCurrentRoot(root.get());
}
