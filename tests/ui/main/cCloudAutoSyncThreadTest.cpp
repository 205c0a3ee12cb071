// The background cloud sync's thread against our fake cloud: what it asks,
// what it tells the window, when it syncs, and that it always finishes; the
// collection changes only on the graphical thread.
#include "../../sync/CloudSyncFixtures.h"

#include "comic/cComicSection.h"
#include "services/UserMessages.h"
#include "ui/main/cCloudAutoSyncThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <utility>

using namespace ik::test;

namespace {

// The window's side: the result messages it gets and the callbacks.
class TReceiver : public QObject {
public:
    struct TMessage {
        std::intptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<TMessage> messages;
    bool event(QEvent* event) override
    {
        if (auto* message = dynamic_cast<TUserMessageEvent*>(event)) {
            if (message->message() == WM_UPDATECLOUDSYNCSTATUS)
                messages.push_back({message->wParam(), message->lParam()});
            return true;
        }
        return QObject::event(event);
    }
};

// Records on which thread the collection is changed.
class TWatchedProcess : public TComicCloudSyncProcess {
public:
    using TComicCloudSyncProcess::TComicCloudSyncProcess;
    std::vector<QThread*>* threads = nullptr;
    void ApplyCloudItem(TDataItem* local, TDataItem* cloud) override
    {
        threads->push_back(QThread::currentThread());
        TComicCloudSyncProcess::ApplyCloudItem(local, cloud);
    }
    void ItemSynced(TDataItem*) override { threads->push_back(QThread::currentThread()); }
};

class AutoSyncThreadTest : public CloudSyncTest {
protected:
    void SetUp() override
    {
        CloudSyncTest::SetUp();
        SetMainFormTarget(&receiver);
    }
    void TearDown() override
    {
        SetMainFormTarget(nullptr);
        CloudSyncTest::TearDown();
    }

    struct TOutcome {
        int started = 0;
        int finished = 0;
        bool changed = false;
        int time = -1;
        int requests = 0;
    };
    TOutcome Run(TRootItem& root, bool syncChanges, bool fast, std::unique_ptr<TCloudSync> process = nullptr)
    {
        SetCurrentRoot(&root);
        Prefs->SetCloudSyncDBGuid(machineGuid[&root]);
        if (!process)
            process = std::make_unique<TComicCloudSyncProcess>(true);
        TOutcome outcome;
        const int before = static_cast<int>(cloud.Actions().size());
        receiver.messages.clear();
        TCloudAutoSyncThread thread(
            &receiver, std::move(process), &root, syncChanges, fast, false, [&outcome] { ++outcome.started; },
            [&outcome](bool changed, int time) {
                ++outcome.finished;
                outcome.changed = changed;
                outcome.time = time;
            });
        thread.start();
        QElapsedTimer timer;
        timer.start();
        while (!thread.isFinished() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread.wait();
        QCoreApplication::processEvents();
        outcome.requests = static_cast<int>(cloud.Actions().size()) - before;
        return outcome;
    }

    TReceiver receiver;
};

} // namespace

TEST_F(AutoSyncThreadTest, InStepItAsksOnceAndReportsTheCloudsItems)
{
    auto root = Collection(3, 1, QStringLiteral("same"));
    ASSERT_TRUE(Sync(*root));
    cloud.autoSyncTime = 300;
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        const TOutcome outcome = Run(*root, true, fast);
        EXPECT_EQ(outcome.requests, 1);
        EXPECT_EQ(outcome.started, 0);
        EXPECT_EQ(outcome.finished, 1);
        EXPECT_EQ(outcome.time, 300);
        ASSERT_EQ(receiver.messages.size(), 1u);
        EXPECT_EQ(receiver.messages[0].wParam, 1);
        EXPECT_EQ(receiver.messages[0].lParam, 3);
    }
}

TEST_F(AutoSyncThreadTest, WithAutomaticSyncingOffItOnlyChecks)
{
    auto root = Collection(3, 2, QStringLiteral("off"));
    ASSERT_TRUE(Sync(*root));
    root->ItemList()->getItem(0)->SetDirty(true);
    const TOutcome outcome = Run(*root, false, false);
    EXPECT_EQ(outcome.requests, 1);
    EXPECT_EQ(outcome.started, 0);
    EXPECT_TRUE(root->ItemList()->getItem(0)->Dirty());
    EXPECT_EQ(receiver.messages.size(), 1u);
}

TEST_F(AutoSyncThreadTest, AnEmptyCollectionNeverSyncsAndHearsOfTheCloudsItems)
{
    auto full = Collection(4, 3, QStringLiteral("full"));
    ASSERT_TRUE(Sync(*full));
    auto empty = Collection(0, 0, QStringLiteral("empty"));
    const TOutcome outcome = Run(*empty, true, false);
    EXPECT_EQ(outcome.started, 0);
    EXPECT_EQ(empty->ItemList()->Count(), 0);
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0].lParam, 4);
}

TEST_F(AutoSyncThreadTest, ChangesOnEitherSideAreSyncedAndTheCollectionChangesOnlyOnTheGraphicalThread)
{
    auto a = Collection(5, 4, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    // There: two comics edited and one added; here: one edited.
    for (int i : {1, 3}) {
        static_cast<TComic*>(a->ItemList()->getItem(i))->MainComicSection()->SetNotes(QStringLiteral("there"));
        a->ItemList()->getItem(i)->SetDirty(true);
    }
    static_cast<TComic*>(a->ItemList()->AddNew())->MainComicSection()->SetTitle(QStringLiteral("New there"));
    ASSERT_TRUE(Sync(*a));
    static_cast<TComic*>(b->ItemList()->getItem(4))->MainComicSection()->SetNotes(QStringLiteral("here"));
    b->ItemList()->getItem(4)->SetDirty(true);

    std::vector<QThread*> threads;
    auto process = std::make_unique<TWatchedProcess>(true);
    process->threads = &threads;
    const TOutcome outcome = Run(*b, true, false, std::move(process));
    EXPECT_EQ(outcome.started, 1);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_TRUE(outcome.changed);
    ASSERT_EQ(threads.size(), 6u) << "three comics applied, each then marked synced";
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // Both sides alike after the other side's next sync.
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(Contents(*a), Contents(*b));
    EXPECT_EQ(b->USN(), a->USN());
}

TEST_F(AutoSyncThreadTest, AFailingRunStillFinishes)
{
    auto root = Collection(2, 5, QStringLiteral("fail"));
    ASSERT_TRUE(Sync(*root));
    root->ItemList()->getItem(0)->SetDirty(true);
    fake.Fault("/", QStringLiteral("update"), {TFault::Drop});
    const TOutcome outcome = Run(*root, true, false);
    EXPECT_EQ(outcome.started, 1);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_TRUE(root->ItemList()->getItem(0)->Dirty()) << "sent again next time";
    // No answer at all: no message, the finish still comes.
    fake.Fault("/", QStringLiteral("getsyncstate"), {TFault::Drop});
    const TOutcome silent = Run(*root, true, false);
    EXPECT_EQ(silent.finished, 1);
    EXPECT_TRUE(receiver.messages.empty());
}

#include "support/FakeUpdates.h"

// Comics linked to the online database come in with a background sync: the
// database is asked once for each (on the sync's own thread, before the
// chunk is handed over), and the hand-over asks nothing more, also for the
// one the database did not answer.
TEST_F(AutoSyncThreadTest, TheOnlineDatabaseIsAskedForNewLinkedComicsOnceAndOutsideTheHandOver)
{
    TFakeUpdateStore store;
    InstallUpdateRoutes(fake, store);
    auto a = Collection(3, 7, QStringLiteral("linkeda"));
    static_cast<TComic*>(a->ItemList()->getItem(0))->SetQZComicID(77);
    static_cast<TComic*>(a->ItemList()->getItem(1))->SetQZComicID(78);
    store.details[77] = QStringLiteral("<mainsection><title>From the database</title></mainsection>");
    auto b = Collection(1, 8, QStringLiteral("linkedb"));
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    const TOutcome outcome = Run(*b, true, false);
    EXPECT_EQ(outcome.started, 1);
    EXPECT_EQ(b->ItemList()->Count(), 4);
    EXPECT_EQ(store.requests[QStringLiteral("detail")], 2) << "one request per linked comic, 78 unanswered";
    EXPECT_EQ(b->USN(), cloud.UpdateCount());
}

#include "online/cTesselUpdate.h"
#include "services/cComicPrefs.h"
#include "support/ImageBytes.h"

#include <QDir>
#include <atomic>

namespace {
// Marks the hand-over of each new comic: from the moment its online update
// is made on the graphical thread until the comic is synced.
class THandOverWatch : public TComicCloudSyncProcess {
public:
    using TComicCloudSyncProcess::TComicCloudSyncProcess;
    std::atomic<bool>* inHandOver = nullptr;
    std::unique_ptr<TTesselUpdate> CreateItemUpdate(TDataItem* item) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            *inHandOver = true;
        return TComicCloudSyncProcess::CreateItemUpdate(item);
    }
    void ItemSynced(TDataItem* item) override
    {
        *inHandOver = false;
        TComicCloudSyncProcess::ItemSynced(item);
    }
};

TComic* ComicOfOnlineId(TRootItem& root, int id)
{
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        if (auto* comic = static_cast<TComic*>(root.ItemList()->getItem(i)); comic->QZComicID() == id)
            return comic;
    return nullptr;
}
} // namespace

// The pictures the online database names for new linked comics come down on
// the sync's own thread as well, with one picture host slow and another
// unreachable: in the hand-over no picture is asked for. Those that came are
// in the image folder and in the saved collection; the one that did not
// arrive costs its comic nothing of the rest of its update.
TEST_F(AutoSyncThreadTest, PicturesOfNewLinkedComicsComeDownOutsideTheHandOver)
{
    TFakeUpdateStore store;
    InstallUpdateRoutes(fake, store);
    ComicPrefs->SetUpdateFrontCoverPref(kUpdateReplace);
    ComicPrefs->SetUpdatePreviewArtPref(kUpdateReplace);
    std::atomic<bool> inHandOver{false};
    std::atomic<int> asked{0};
    std::atomic<int> askedInHandOver{0};
    const QByteArray jpeg = QtPicture("JPEG", 40, 60, Qt::red);
    const auto picture = [&](int delayMs) {
        return [&, delayMs](const httplib::Request&) {
            ++asked;
            if (inHandOver)
                ++askedInHandOver;
            FakeOnlineServices::TGetReply reply;
            reply.body = jpeg.toStdString();
            reply.contentType = "image/jpeg";
            reply.delayMs = delayMs;
            return reply;
        };
    };
    fake.ServeGet("/front77.jpg", picture(0));
    fake.ServeGet("/front78.jpg", picture(800)); // a slow host
    const QString base = fake.BaseUrl();
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/art77.jpg").arg(FakeHttpServer::UnusedPort());
    store.details[77] = QStringLiteral("<mainsection><title>From the database</title></mainsection>"
                                       "<coverfront>%1/front77.jpg</coverfront><previewart>%2</previewart>")
                            .arg(base, unreachable);
    store.details[78] = QStringLiteral("<mainsection><title>Also from the database</title></mainsection>"
                                       "<coverfront>%1/front78.jpg</coverfront>")
                            .arg(base);
    // The same picture as the first comic's.
    store.details[79] = QStringLiteral("<coverfront>%1/front77.jpg</coverfront>").arg(base);

    auto a = Collection(3, 9, QStringLiteral("picturesa"));
    for (int i : {0, 1, 2}) {
        auto* comic = static_cast<TComic*>(a->ItemList()->getItem(i));
        comic->SetQZComicID(77 + i);
        comic->SetFrontImageFile(QString());
        comic->SetBackImageFile(QString());
        comic->SetPreviewArtFile(QString());
    }
    auto b = Collection(1, 10, QStringLiteral("picturesb"));
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    auto process = std::make_unique<THandOverWatch>(true);
    process->inHandOver = &inHandOver;
    const TOutcome outcome = Run(*b, true, false, std::move(process));
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(askedInHandOver, 0);
    EXPECT_EQ(asked, 2) << "each address asked for once";
    EXPECT_EQ(store.requests[QStringLiteral("detail")], 3);
    EXPECT_EQ(b->USN(), cloud.UpdateCount());

    TComic* first = ComicOfOnlineId(*b, 77);
    TComic* second = ComicOfOnlineId(*b, 78);
    TComic* third = ComicOfOnlineId(*b, 79);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(first->GetPreviewArtFile().isEmpty()) << "its host is unreachable";
    const QString images = QDir(Prefs->ImageBaseFolder()).absolutePath();
    for (TComic* comic : {first, second, third}) {
        const QString file = comic->FrontImageFile();
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(QFileInfo(file).absolutePath().startsWith(images));
        EXPECT_FALSE(QImage(file).isNull());
    }
    // The fetched copies went with the run.
    const QDir temporary(Prefs->TempImageFolder());
    EXPECT_TRUE(temporary.entryList({QStringLiteral("cloud*")}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // Saved with the collection.
    auto reread = NewComicRoot();
    QString error;
    ASSERT_TRUE(ReadCollectionFile(*reread, b->FileName(), error)) << error.toStdString();
    for (int id : {77, 78, 79}) {
        TComic* saved = ComicOfOnlineId(*reread, id);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->FrontImageFile(), ComicOfOnlineId(*b, id)->FrontImageFile());
    }
}

// The person removes comics while a background sync sends the changes made
// here, between two of its batches: the next batches see the collection as
// it is now, the removed comics are not sent as changes but as removals, and
// the other computer gets the rest.
TEST_F(AutoSyncThreadTest, ComicsRemovedBetweenTwoBatchesGoUpAsRemovals)
{
    auto a = Collection(0, 0, QStringLiteral("batchesa"));
    auto b = Collection(8, 12, QStringLiteral("batchesb"));
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    for (int i = 0; i < 8; ++i) {
        static_cast<TComic*>(b->ItemList()->getItem(i))->MainComicSection()->SetNotes(QStringLiteral("here %1").arg(i));
        b->ItemList()->getItem(i)->SetDirty(true);
    }
    // The last four of the batches, taken out as the second batch goes up.
    std::vector<TDataItem*> removed;
    QStringList removedHashes;
    for (int i = 4; i < 8; ++i) {
        removed.push_back(b->ItemList()->getItem(i));
        removedHashes << b->ItemList()->getItem(i)->TesselHash();
    }
    cloud.sizeUpdates = 2;
    int updates = 0;
    std::atomic<bool> done{false};
    cloud.beforeRequest = [&](FakeCloudSync&, const QString& action) {
        if (action != QLatin1String("update") || ++updates != 2)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] {
                b->RemoveItems(removed, true);
                done = true;
            },
            Qt::QueuedConnection);
        for (int i = 0; i < 500 && !done; ++i)
            QThread::msleep(10);
    };
    const TOutcome outcome = Run(*b, true, false);
    cloud.beforeRequest = nullptr;
    ASSERT_TRUE(done);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(b->ItemList()->Count(), 4);
    EXPECT_TRUE(b->SyncDeleteList().isEmpty());
    EXPECT_EQ(DirtyCount(*b), 0);
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(Contents(*a), Contents(*b));
    for (const QString& hash : removedHashes)
        EXPECT_EQ(a->FindItemByHash(hash), nullptr);
}

// Between two chunks of a background download the person changes the
// collection: a comic a later chunk changes leaves it (as no removal the
// cloud hears of), and another takes back the hash a later chunk changes.
// The sync's index of hashes notices both: nothing freed is touched, the
// change of the hash taken back finds its comic (no second copy; changed
// here, it keeps this computer's version), and the comic that left comes
// back as the cloud has it.
namespace {
class TChangedBetweenChunks : public TComicCloudSyncProcess {
public:
    using TComicCloudSyncProcess::TComicCloudSyncProcess;
    std::function<void()> betweenChunks;
    std::atomic<int> synced{0};
    void ItemSynced(TDataItem*) override { ++synced; }
    // Asked on the sync's own thread as each chunk is requested.
    QString GetDataLanguage() override
    {
        if (synced > 0 && betweenChunks)
            ::RunOnCollectionThread(std::exchange(betweenChunks, nullptr)); // as the person, not a step of the sync
        return TComicCloudSyncProcess::GetDataLanguage();
    }
};
} // namespace

TEST_F(AutoSyncThreadTest, AChangeOfTheCollectionBetweenTwoChunksIsSeenByTheNextChunk)
{
    auto a = Collection(6, 11, QStringLiteral("chunksa"));
    auto b = Collection(0, 0, QStringLiteral("chunksb"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    ASSERT_EQ(b->ItemList()->Count(), 6);
    struct TCase {
        const char* name;
        int comic;
        bool leaves;
    };
    // Each a round of its own: there, ten comics added (the first chunk of a
    // background sync) and then the comic edited (the second).
    const TCase cases[] = {{"a comic takes back its hash", 5, false}, {"a comic leaves", 4, true}};
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 10; ++i)
            static_cast<TComic*>(a->ItemList()->AddNew())
                ->MainComicSection()
                ->SetTitle(QStringLiteral("New %1 %2").arg(round).arg(i));
        ASSERT_TRUE(Sync(*a));
        const QString note = QStringLiteral("there %1").arg(round++);
        TDataItem* there = a->ItemList()->getItem(c.comic);
        static_cast<TComic*>(there)->MainComicSection()->SetNotes(note);
        there->SetDirty(true);
        ASSERT_TRUE(Sync(*a));
        const QString hash = there->TesselHash();
        TDataItem* here = b->FindItemByHash(hash);
        ASSERT_NE(here, nullptr);
        const int before = b->ItemList()->Count();
        if (!c.leaves)
            here->SetStoredTesselHash(QStringLiteral("elsewhere"));
        auto process = std::make_unique<TChangedBetweenChunks>(true);
        // The run frees its process when it ends: what the test reads
        // afterwards lives here.
        bool changedBetweenChunks = false;
        process->betweenChunks = [&] {
            changedBetweenChunks = true;
            if (c.leaves)
                b->RemoveItems({here}, false);
            else {
                // As an import that takes the comic's values does.
                here->SetStoredTesselHash(hash);
                here->Modify();
            }
        };
        const TOutcome outcome = Run(*b, true, false, std::move(process));
        EXPECT_EQ(outcome.finished, 1);
        EXPECT_TRUE(changedBetweenChunks) << "the change came between two chunks";
        int withHash = 0;
        for (TDataItem* item : *b->ItemList())
            withHash += item->StoredTesselHash() == hash;
        EXPECT_EQ(withHash, 1) << "no second copy";
        TDataItem* after = b->FindItemByHash(hash);
        ASSERT_NE(after, nullptr);
        if (c.leaves) {
            EXPECT_EQ(static_cast<TComic*>(after)->MainComicSection()->Notes(), note);
        } else {
            // Changed here since the last sync: found, and this computer's version wins.
            EXPECT_EQ(after, here) << "the change finds the comic that took its hash back";
        }
        EXPECT_EQ(b->ItemList()->Count(), before + 10);
        EXPECT_EQ(b->USN(), cloud.UpdateCount());
    }
}
