// The wire and the engine's rules, case by case: tries and retry messages,
// reading replies, the verdict, the chunk sizes, the USN bookkeeping and its
// mends, the conflict rule.
#include "CloudSyncFixtures.h"

#include "comic/cComicSection.h"
#include "online/cKVXXML.h"
#include "services/MessageDialogs.h"
#include "support/EventWait.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QThread>

using namespace ik::test;

namespace {

// Narrows the list's count to int, so it compares with the int expectations without a cast at each
// call.
int Count(const QStringList& list, const QString& value)
{
    return static_cast<int>(list.count(value));
}

} // namespace

// Each try is counted by the requests the fake cloud recorded. An interactive run makes five tries
// with a message before each of the four repeats; a silent run gives up after the first.
TEST_F(CloudSyncTest, AnEmptyAnswerIsTriedFiveTimesWithFourRetryMessagesAndOnceWhenSilent)
{
    auto root = Collection(0, 0, QStringLiteral("empty"));
    // The fault is set once before the loop and has to answer all six chunk requests: five from
    // the interactive round, one from the silent round.
    fake.Fault("/", QStringLiteral("getsyncchunk"), {TFault::EmptyBody});
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        // The fake's action list keeps growing across rounds, so each round compares the growth
        // and not the total.
        const int before = static_cast<int>(cloud.Actions().size());
        auto process = Process(*root, silent);
        QStringList messages;
        process->mOnGUIMessage = [&messages](const QString& text) { messages << text; };
        EXPECT_EQ(process->GetChunk(0, 10), 0);
        EXPECT_EQ(process->mLastError, ceErrorSendXML);
        EXPECT_EQ(static_cast<int>(cloud.Actions().size()) - before, silent ? 1 : 5);
        EXPECT_EQ(Count(messages, QStringLiteral("Empty response, retrying...")), silent ? 0 : 4);
        // The server error's text, then the step it failed in.
        const QStringList lines = process->LastErrorStr().split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.value(0), QStringLiteral("The server could not be reached or gave no answer"));
        EXPECT_EQ(lines.value(1), QStringLiteral("parsing response"));
    }
    // The auto-sync's state check asks once.
    fake.Fault("/", QStringLiteral("getsyncstate"), {TFault::EmptyBody});
    const int before = static_cast<int>(cloud.Actions().size());
    auto process = Process(*root, true);
    // Starts as stOK so that the stError expected below can only have been written by the call.
    TKVXSyncStatus status = stOK;
    process->DetermineCloudSyncStatus(true, status);
    EXPECT_EQ(status, stError);
    EXPECT_EQ(static_cast<int>(cloud.Actions().size()) - before, 1);
}

TEST_F(CloudSyncTest, AMovedAnswerCountsAsEmptyAndIsNeverShown)
{
    auto root = Collection(0, 0, QStringLiteral("moved"));
    fake.Fault("/", QStringLiteral("getsyncstate"), {TFault::Status, 301});
    auto process = Process(*root, true);
    TCloudSyncState state;
    EXPECT_FALSE(process->GetSyncState(false, 0, state, true));
    EXPECT_EQ(process->mLastError, ceErrorSendXML);
    // One recorded request shows that the 301 led neither to a retry nor to a second request to
    // the service.
    EXPECT_EQ(cloud.Actions().size(), 1u);
}

// One process reads all the replies in turn. A reply without an iserror flag counts as a server
// error, while an explicit 0 means success even when its code is not zero.
TEST_F(CloudSyncTest, RepliesAreReadByTheirErrorFlag)
{
    auto root = Collection(0, 0, QStringLiteral("replies"));
    auto process = Process(*root, true);
    struct TCase {
        QString reply;
        TKvxCloudSyncError error;
        QString detail;
        int code;
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("<morvane><response><code>5</code><message>m</message></response></morvane>"), ceServerError,
         QStringLiteral("m"), 5},
        {QStringLiteral("<morvane><response><iserror>1</iserror><code>7</code><message>Bad</message></response></morvane>"),
         ceServerError, QStringLiteral("Bad"), 7},
        {QStringLiteral("<morvane><response><iserror>0</iserror><code>3</code><message/></response></morvane>"),
         ceNone, QString(), 3},
        {QStringLiteral("<morvane><data/></morvane>"), ceServerError, QString(), 3},
        {QString(), ceEmptyXMLError, QString(), 3},
        {QStringLiteral("not xml at all"), ceInvalidXMLError, QStringLiteral("not xml at all"), 3},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.reply.toStdString());
        // Only the error and its message are reset here. mReturnCode carries over on purpose: the
        // third case sets it to 3, and the last three replies, which hold no code, must leave it
        // at 3. Reordering the cases therefore changes the expected codes.
        process->mLastError = ceNone;
        process->mLastErrorMsg.clear();
        process->ParseResponse(entry.reply);
        EXPECT_EQ(process->mLastError, entry.error);
        EXPECT_EQ(process->mLastErrorMsg, entry.detail);
        EXPECT_EQ(process->mReturnCode, entry.code);
    }
}

// Feeds DetermineSyncStatus directly with the cloud's numbers, without a request. Some rows differ
// in one value only: users 7 and 9 give stDifferentUser when the cloud holds 4 items, but
// stCloudReset when it holds none.
TEST_F(CloudSyncTest, TheVerdictJudgesWhetherBothSidesBelongTogether)
{
    struct TCase {
        const char* name;
        int rootUser, usn, rootClear, items;
        QString lastGuid; // "own" stands for the collection's GUID
        int cloudUser, updateCount, clearCount, total;
        TKVXSyncStatus verdict;
    };
    const std::vector<TCase> cases = {
        {"users 7 and 9", 7, 5, 0, 1, QString(), 9, 10, 0, 4, stDifferentUser},
        {"users 7 and 9, empty cloud", 7, 5, 0, 1, QString(), 9, 10, 0, 0, stCloudReset},
        {"clear counts 2 and 3", 9, 5, 2, 1, QString(), 9, 10, 3, 4, stCloudReset},
        {"another collection synced here", 9, 5, 0, 1, QStringLiteral("other"), 9, 10, 0, 4, stDifferentDB},
        {"an old file with items", -1, -1, 0, 2, QString(), 9, 10, 0, 4, stOldSync},
        {"a new collection and an empty cloud", -1, 0, 0, 0, QString(), 9, 0, 0, 0, stOK},
        {"in step", 9, 5, 3, 1, QStringLiteral("own"), 9, 10, 3, 4, stOK},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto root = NewComicRoot();
        for (int i = 0; i < entry.items; ++i)
            root->ItemList()->AddNew();
        root->SetUserID(entry.rootUser);
        root->SetUSN(entry.usn);
        root->SetClearCount(entry.rootClear);
        // The collection's GUID exists only once the root is built, so the table holds the word
        // "own" and it is replaced here.
        Prefs->SetCloudSyncDBGuid(entry.lastGuid == QLatin1String("own") ? root->DBGuid() : entry.lastGuid);
        auto process = Process(*root, true);
        // The arguments are not in the table's order: the cloud's user comes third here but is the
        // first of the cloud values in the struct.
        EXPECT_EQ(process->DetermineSyncStatus(entry.updateCount, entry.clearCount, entry.cloudUser, entry.total),
                  entry.verdict);
    }
}

TEST_F(CloudSyncTest, AClearedCloudWithResetOnAsksNothingAndUploadsEverything)
{
    auto a = Collection(3, 3, QStringLiteral("reset"));
    ASSERT_TRUE(Sync(*a));
    auto process = Process(*a);
    int questions = 0;
    // Counts each question and answers No, so a question that should not be asked shows up in the
    // count and does not pass as consent.
    process->mOnURLMessage = [&questions](const QString&, const QString&, const QString&, const QString&, int) {
        ++questions;
        return mrNo;
    };
    // The preference holds a single GUID for the whole machine, so the one kept for this
    // collection is put back before the process uses it.
    Prefs->SetCloudSyncDBGuid(machineGuid[a.get()]);
    bool choice = false;
    EXPECT_EQ(process->ClearCloud(choice), stOK);
    EXPECT_EQ(questions, 0);
    // Clearing sets the USN back to 0 and marks all three comics dirty. That is what makes the
    // following SyncChanges upload the whole collection again.
    EXPECT_EQ(a->USN(), 0);
    EXPECT_EQ(DirtyCount(*a), 3);
    ASSERT_TRUE(process->SyncChanges(-1, -1));
    EXPECT_EQ(cloud.Total(), 3);
    EXPECT_EQ(a->ClearCount(), 1);
}

TEST_F(CloudSyncTest, TwentyFiveDirtyComicsGoUpInRequestsOfTheChunkSize)
{
    struct TCase {
        int chunk;
        std::vector<int> sizes;
    };
    // With a chunk size of 10, 25 comics go up as 10, 10 and 5. With -1 each comic gets a request
    // of its own, so 25 requests of one.
    for (const TCase& entry : {TCase{10, {10, 10, 5}}, TCase{-1, std::vector<int>(25, 1)}}) {
        SCOPED_TRACE(entry.chunk);
        auto root = Collection(25, 25, QStringLiteral("up%1").arg(entry.chunk));
        {
            // Clearing makes every comic dirty and removes what the previous round stored. The
            // block ends this process before Sync runs the upload.
            auto clear = Process(*root);
            bool choice = false;
            Prefs->SetCloudSyncDBGuid(QString());
            clear->ClearCloud(choice);
        }
        // Envelopes of earlier rounds and of the clearing stay in the list, so the count starts
        // after them.
        const size_t before = cloud.Envelopes().size();
        ASSERT_TRUE(Sync(*root, -1, entry.chunk));
        std::vector<int> sizes;
        const auto envelopes = cloud.Envelopes();
        for (size_t i = before; i < envelopes.size(); ++i)
            if (envelopes[i].action == QLatin1String("update"))
                sizes.push_back(static_cast<int>(envelopes[i].text.count(QStringLiteral("\r\n<comic>\r\n"))));
        EXPECT_EQ(sizes, entry.sizes);
        EXPECT_EQ(root->USN(), cloud.UpdateCount());
    }
}

TEST_F(CloudSyncTest, AnotherDevicesChangeBetweenTwoUploadsIsDownloadedNotSkipped)
{
    auto a = Collection(5, 4, QStringLiteral("a"));
    ASSERT_TRUE(Sync(*a));
    // Only the first four comics become dirty. The fifth stays clean, so the other device's change
    // to it is a plain download and not a conflict.
    for (int i = 0; i < 4; ++i) {
        static_cast<TComic*>(a->ItemList()->getItem(i))->MainComicSection()->SetNotes(QStringLiteral("a%1").arg(i));
        a->ItemList()->getItem(i)->SetDirty(true);
    }
    // Between a's first and second update, another device's change of the
    // fifth comic reaches the cloud.
    const QString theirHash = a->ItemList()->getItem(4)->TesselHash();
    bool once = true;
    // The hook runs before each request is handled. Once the cloud already holds the note "a0",
    // the first upload has been stored, so the next update is the second one. The flag lets the
    // foreign change in only once.
    cloud.beforeRequest = [&](FakeCloudSync& service, const QString& action) {
        if (action == QLatin1String("update") && service.ValueOf(a->ItemList()->getItem(0)->TesselHash(),
                                                                  QStringLiteral("notes")) == QLatin1String("a0")
            && once) {
            once = false;
            QString xml = service.Items()[theirHash].xml;
            xml.replace(QStringLiteral("<title>"), QStringLiteral("<title>Theirs "));
            service.PutItem(theirHash, xml);
        }
    };
    // A chunk size of 1 splits the four dirty comics into separate updates, which opens the gap
    // the hook needs.
    ASSERT_TRUE(Sync(*a, -1, 1));
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    cloud.beforeRequest = nullptr;
    EXPECT_EQ(a->USN(), cloud.UpdateCount());
    // Proves that the hook did fire, which tells a change that was never made from one that was
    // skipped.
    EXPECT_FALSE(once);
    EXPECT_TRUE(static_cast<TComic*>(a->FindItemByHash(theirHash))->MainComicSection()->Title().startsWith(
        QStringLiteral("Theirs")));
}

TEST_F(CloudSyncTest, HolesInTheNumberingNeitherFailASyncNorSkipAChange)
{
    auto a = Collection(3, 5, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    // Two numbers stay unused after each change, so neighbouring changes are not consecutive and
    // the highest number belongs to no item. A sync must still reach the cloud's update count.
    cloud.holeAfterEachChange = 2;
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(Contents(*a), Contents(*b));
    // The last numbers are holes: the chunk after b's USN is empty.
    EXPECT_EQ(b->USN(), cloud.UpdateCount());
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(a->USN(), cloud.UpdateCount());
}

TEST_F(CloudSyncTest, AFailedStateRequestIsAnErrorVerdict)
{
    auto root = Collection(2, 2, QStringLiteral("fail"));
    // The fault stays in force for both calls below, so the full synchronize and the mere status
    // query each meet a dropped connection.
    fake.Fault("/", QStringLiteral("getsyncstate"), {TFault::Drop});
    auto process = Process(*root, true);
    bool choice = false;
    EXPECT_EQ(process->Synchronize(choice, false), stError);
    TKVXSyncStatus status = stOK;
    process->GetKVXCloudSyncStatus(true, false, status);
    EXPECT_EQ(status, stError);
}

namespace {
// Fails while applying the comic with the given hash.
class TFailingProcess : public TComicCloudSyncProcess {
public:
    using TComicCloudSyncProcess::TComicCloudSyncProcess;
    QString failOn;
    void ApplyCloudItem(TDataItem* local, TDataItem* cloud) override
    {
        // The cloud item may be null, hence the check first. Throwing before the base method runs
        // leaves the chosen item entirely unapplied.
        if (cloud && cloud->TesselHash() == failOn)
            throw std::runtime_error("cannot apply");
        TComicCloudSyncProcess::ApplyCloudItem(local, cloud);
    }
};
} // namespace

TEST_F(CloudSyncTest, AChunkFailingWhileAppliedLeavesTheUSNAtTheLastChangeApplied)
{
    auto a = Collection(6, 6, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    ASSERT_TRUE(Sync(*a));
    // The fourth change of the only chunk cannot be applied.
    std::vector<std::pair<int, QString>> order;
    // The fake keeps its items by hash. Putting the USN first in the pair makes the plain sort
    // give the order in which the changes were made.
    for (const auto& [hash, item] : cloud.Items())
        order.emplace_back(item.usn, hash);
    std::sort(order.begin(), order.end());
    SetCurrentRoot(b.get());
    TFailingProcess process(true);
    process.SetRoot(b.get());
    process.failOn = order[3].second;
    process.InitHttp();
    process.Init();
    bool choice = false;
    ASSERT_EQ(process.Synchronize(choice, false), stOK);
    // A chunk of 10 takes in all six changes, so the failure happens inside one chunk and not at a
    // border between two.
    EXPECT_FALSE(process.SyncChanges(10, -1));
    // The change at index 3 throws, so the USN stops at that of index 2, and index 5 is not
    // applied either. A USN past the failed change would make the next run skip it.
    EXPECT_EQ(b->USN(), order[2].first);
    EXPECT_EQ(b->FindItemByHash(order[5].second), nullptr);
    // The next run fetches the rest.
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(Contents(*a), Contents(*b));
}

TEST_F(CloudSyncTest, ACloudChangeOfADirtyComicKeepsTheLocalValuesAndSendsThem)
{
    auto a = Collection(2, 8, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    const QString hash = a->ItemList()->getItem(0)->TesselHash();
    auto* theirs = static_cast<TComic*>(b->FindItemByHash(hash));
    theirs->MainComicSection()->SetNotes(QStringLiteral("theirs"));
    // This value is set on the other side only. The expectations below show that a dirty comic
    // keeps its own notes but still takes over the QZComicID 4711 from the cloud.
    theirs->SetQZComicID(4711);
    theirs->SetDirty(true);
    ASSERT_TRUE(Sync(*b));
    auto* mine = static_cast<TComic*>(a->FindItemByHash(hash));
    mine->MainComicSection()->SetNotes(QStringLiteral("mine"));
    mine->SetDirty(true);
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(mine->MainComicSection()->Notes(), QStringLiteral("mine"));
    EXPECT_EQ(mine->QZComicID(), 4711);
    // One run both receives the cloud's change and sends the local version, so the cloud ends with
    // "mine" after a single Sync.
    EXPECT_EQ(cloud.ValueOf(hash, QStringLiteral("notes")), QStringLiteral("mine"));
}

TEST_F(CloudSyncTest, ACloudChangeForAComicWaitingForRemovalIsDropped)
{
    auto a = Collection(2, 9, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    const QString hash = a->ItemList()->getItem(1)->TesselHash();
    auto* theirs = static_cast<TComic*>(b->FindItemByHash(hash));
    theirs->MainComicSection()->SetNotes(QStringLiteral("theirs"));
    theirs->SetDirty(true);
    ASSERT_TRUE(Sync(*b));
    // Removed here meanwhile.
    TDataItem* mine = a->FindItemByHash(hash);
    // Mimics a removal made by hand: the hash is noted for the cloud and the item leaves the list.
    // The test goes on with its own copy of the hash.
    a->SyncDeleteList().append(hash);
    a->ItemList()->ExtractIf([mine](TDataItem* entry) { return entry == mine; });
    auto process = Process(*a);
    Prefs->SetCloudSyncDBGuid(machineGuid[a.get()]);
    bool choice = false;
    ASSERT_EQ(process->Synchronize(choice, false), stOK);
    // Synchronize still counts the other side's edit as one change to fetch. SyncChanges then
    // drops it, bringing the count to 0 without adding the comic again, and sends the removal.
    EXPECT_EQ(process->mCloudUpdatesDown, 1);
    ASSERT_TRUE(process->SyncChanges(-1, -1));
    EXPECT_EQ(process->mCloudUpdatesDown, 0);
    EXPECT_EQ(a->FindItemByHash(hash), nullptr);
    EXPECT_TRUE(cloud.Items()[hash].deleted);
}

// A lost reply leaves the client unable to tell whether the cloud stored the request. Repeating it
// could apply the change twice, so update, delete and reset must each appear once, unlike the
// chunk request that is retried.
TEST_F(CloudSyncTest, ARequestThatChangesTheCloudIsNeverSentTwice)
{
    for (const QString& action : {QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("reset")}) {
        SCOPED_TRACE(action.toStdString());
        auto root = Collection(2, 12, QStringLiteral("once") + action);
        {
            auto clear = Process(*root);
            bool choice = false;
            Prefs->SetCloudSyncDBGuid(QString());
            clear->ClearCloud(choice);
            machineGuid[root.get()] = Prefs->CloudSyncDBGuid();
        }
        ASSERT_TRUE(Sync(*root));
        // One dirty comic and one noted removal give the run both an update and a delete to send,
        // whichever of them loses its reply.
        root->ItemList()->getItem(0)->SetDirty(true);
        root->SyncDeleteList().append(root->ItemList()->getItem(1)->TesselHash());
        cloud.LoseReplyAfterStoring(action);
        const int before = static_cast<int>(cloud.Actions().size());
        // The run's own outcome is not judged here, only how often the action was sent.
        expectSuccess = false;
        if (action == QLatin1String("reset")) {
            auto process = Process(*root);
            bool choice = false;
            process->ClearCloud(choice);
        } else {
            Sync(*root);
        }
        expectSuccess = true;
        EXPECT_EQ(Count(cloud.Actions().mid(before), action), 1);
    }
}

TEST_F(CloudSyncTest, InAnAutomaticSyncACoverComesDownInAThreadAndReachesTheGraphicalThread)
{
    auto a = Collection(1, 13, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    ASSERT_TRUE(Sync(*a));
    const QString hash = a->ItemList()->getItem(0)->TesselHash();
    const QByteArray picture = QtPicture("JPEG", 12, 18, Qt::cyan);
    cloud.SetCover(hash, picture.toStdString());
    // Declared before the process, so the process, which is given a pointer to this list, is
    // destroyed first.
    std::vector<std::unique_ptr<TCloudCoverDownloadThread>> threads;
    QByteArray delivered;
    QThread* deliveredOn = nullptr;
    int deliveredId = -1;
    auto process = Process(*b, true);
    process->SetCoverDownloadThreads(
        &threads,
        [&](const QByteArray& bytes, int id) {
            delivered = bytes;
            deliveredOn = QThread::currentThread();
            deliveredId = id;
            return true;
        },
        {});
    bool choice = false;
    Prefs->SetCloudSyncDBGuid(QString());
    ASSERT_EQ(process->Synchronize(choice, false), stOK);
    ASSERT_TRUE(process->SyncChanges(-1, -1));
    // One comic with a cover means one download thread. SyncChanges has already returned here, and
    // the bytes may still be on their way.
    ASSERT_EQ(threads.size(), 1u);
    // The download thread hands the bytes over through the event loop.
    EXPECT_TRUE(WaitFor([&delivered] { return !delivered.isEmpty(); }, 20000));
    EXPECT_EQ(delivered, picture);
    // The callback must run on the application's thread, not on the download thread, because it is
    // the place where a collection's items get changed.
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    // The callback identifies the comic by its local ID in b, an item that this same sync has just
    // created.
    EXPECT_EQ(deliveredId, b->FindItemByHash(hash)->GetID());
}
