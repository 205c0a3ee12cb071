// The phone-app add queue's sync against the fake queue service: the first
// sync, a clear on the service, chunk elements, uploads, service errors,
// runs cut off at any request and run again, Abort, and a scan arriving
// while a run is under way.
#include "comic/ComicFixtures.h"
#include "online/cAccountCredentials.h"
#include "online/cComicBarcodeSearch.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXBarcodeSync.h"
#include "services/ServiceAddresses.h"
#include "support/FakeScannerServices.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

using namespace ik::test;

namespace {

// Runs the add queue's sync against a fake service and compares the local queue with what the
// service holds. The queue and the metadata live as long as the fixture, so a test can call Run
// several times and see how one run builds on the last. Run stands in for the add screen: it makes
// the sync object, hands the added searches to the queue, frees the removed ones and leaves the
// counters in the fixture for the checks. Hooks on look-ups and on service requests let a test act
// in the middle of a run.
class BarcodeSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // The routes go in before Start, which returns the address that all services are then
        // pointed at.
        InstallScannerRoutes(fake, service);
        // Every look-up of a new barcode finds nothing online.
        fake.Route("/almanex.php", QString(), [this](const TDecodedEnvelope&) {
            // The look-up happens while a chunk is being worked through, so a test can count
            // look-ups here or abort between two elements.
            if (onLookUp)
                onLookUp();
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        });
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        // The account takes the fake service's own token, the one the requests are later checked
        // for.
        ProgramAccount().SetKvxScannerAccessToken(service->token);
    }
    void TearDown() override
    {
        ProgramAccount().SetKvxScannerAccessToken(QString());
        fake.Stop();
        ResetServiceBases();
        // The searches are freed while the current root is still set; the root is withdrawn last.
        queue.ClearAndFree();
        SetCurrentRoot(nullptr);
    }

    // A search of the local queue: a barcode with its service id (negative
    // while only here) and whether it is still to be sent.
    TTesselSearch* Local(const QString& barcode, int id, bool dirty)
    {
        std::unique_ptr<TTesselSearch> search = queue.CreateNew();
        search->SetSearchBarcode(barcode);
        search->SetKVXBarcodeID(id);
        search->SetDirty(dirty);
        // The queue owns the search from here on and TearDown frees it. The raw pointer lets a
        // test look at it later, for as long as the queue keeps it.
        TTesselSearch* raw = search.release();
        queue.AddDuplicate(raw);
        return raw;
    }
    // One run as the add screen's worker makes it; the searches it added
    // join the queue, the removed ones are freed. The error text, if any.
    std::string Run(std::function<void(TKVXBarcodeSync&)> during = {})
    {
        TComicBarcodeSearchList removed({}, nullptr, QString());
        TComicBarcodeSearchList added({}, nullptr, QString());
        TKVXBarcodeSync sync(queue, removed, added, meta, AddQueueSyncUrl());
        // Lets a hook reach the sync while it runs, for example to call Abort. It is set back to
        // null below, because the sync object is local to this method.
        running = &sync;
        std::string error;
        // An exception becomes the returned text, and the code below still runs, so searches added
        // or removed before the failure are dealt with as after a good run.
        try {
            if (during)
                during(sync);
            sync.Sync();
        } catch (const std::exception& e) {
            error = e.what();
        }
        running = nullptr;
        updated = sync.mUpdated;
        sent = sync.mSent;
        notice = sync.mNoticeUSN;
        removedBarcodes.clear();
        // The barcodes are copied now because the removed searches are freed before the method
        // returns.
        for (TTesselSearch* search : removed.Searches())
            removedBarcodes << search->GetSearchBarcode();
        addedBarcodes.clear();
        for (TTesselSearch* search : added.Searches()) {
            addedBarcodes << search->GetSearchBarcode();
            queue.AddDuplicate(search);
        }
        // Clear drops the pointers without freeing them, since the queue has just taken the
        // searches over. ClearAndFree here would leave the queue with dangling pointers.
        added.Clear();
        removed.ClearAndFree();
        return error;
    }
    // The queue as id -> barcode (ids of local-only searches are negative).
    std::multimap<int, QString> Queue() const
    {
        // A multimap keeps two searches with the same id apart, which a plain map would hide.
        std::multimap<int, QString> result;
        for (TTesselSearch* search : queue.Searches())
            result.emplace(search->KVXBarcodeID(), search->GetSearchBarcode());
        return result;
    }
    // Keeps one barcode for an id, in the form that compares directly with the service's Live.
    // Doubled ids collapse here, so a test that looks for them compares the size with that of
    // Queue.
    std::map<int, QString> QueueById() const
    {
        std::map<int, QString> result;
        for (const auto& [id, barcode] : Queue())
            result[id] = barcode;
        return result;
    }

    GlobalPrefsScope prefs;
    TComicFileRoot root;
    FakeOnlineServices fake;
    std::shared_ptr<TFakeScannerService> service = std::make_shared<TFakeScannerService>();
    TComicBarcodeSearchList queue{{}, nullptr, QStringLiteral("barcodequeue")};
    TKVXBarcodeMeta meta{QStringLiteral("kvxbarcodemeta")};
    std::function<void()> onLookUp;
    // Null except while Run is working, so a hook has to test it first.
    TKVXBarcodeSync* running = nullptr;
    int updated = 0;
    int sent = 0;
    int notice = 0;
    // What the last Run removed and added; each Run starts both lists afresh.
    QStringList removedBarcodes;
    QStringList addedBarcodes;
};

TEST_F(BarcodeSyncTest, AFirstSyncAgainstAnEmptyQueueTakesTheClearCountAndSendsTheLocalChanges)
{
    service->clearCount = 2;
    TTesselSearch* local = Local(QStringLiteral("111"), -1, true);
    meta.SyncDeleteList() << QStringLiteral("5");
    // A clear count of -1 means that no sync has taken one over yet, which makes the next run a
    // first sync.
    ASSERT_EQ(meta.ClearCount(), -1);
    EXPECT_EQ(Run(), "");
    // No chunk for count 0; the last state gives the notice its number.
    EXPECT_EQ(service->Actions(), std::vector<QString>({"syncstate", "insert", "delete", "syncstate"}));
    for (const auto& request : service->Requests()) {
        EXPECT_EQ(request.authorization, service->token);
        EXPECT_EQ(request.body.value(QStringLiteral("meta")).toObject().value(QStringLiteral("app")).toString(),
                  QStringLiteral("comic"));
    }
    EXPECT_EQ(meta.ClearCount(), 2);
    // The negative id of a search known only here has been replaced by the one the service gave.
    EXPECT_GT(local->KVXBarcodeID(), 0);
    EXPECT_FALSE(local->Dirty());
    EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
    // One insert and one delete make 2; requests for the state do not count.
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(meta.USN(), 0) << "only the service gives sequence numbers";
    EXPECT_EQ(notice, service->Usn()) << "the other computers are told the insert's number";

    // The next run takes its own insert back by its id: nothing doubles.
    EXPECT_EQ(Run(), "");
    // The local sequence number was still 0, so the service reports the insert back as a change.
    // The id matches the search already here, so nothing is added and the number catches up.
    EXPECT_EQ(queue.Searches().size(), 1u);
    EXPECT_TRUE(addedBarcodes.isEmpty());
    EXPECT_EQ(meta.USN(), service->Usn());
}

TEST_F(BarcodeSyncTest, WithoutATokenOrServerTimeNothingMoreIsSent)
{
    ProgramAccount().SetKvxScannerAccessToken(QString());
    Local(QStringLiteral("111"), -1, true);
    EXPECT_EQ(Run(), "");
    EXPECT_TRUE(service->Requests().empty());
    ProgramAccount().SetKvxScannerAccessToken(service->token);
    // A state without a server time ends the run right after the first request and without an
    // error, although a local search is still waiting to be sent.
    service->serverTime = 0;
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(service->Actions(), std::vector<QString>({"syncstate"}));
}

TEST_F(BarcodeSyncTest, AClearOnTheServiceTakesOnlyWhatItKnewAndKeepsWhatWasNeverSent)
{
    const int known = service->PhoneScan(QStringLiteral("known"));
    // With a count of 0 instead of -1 this is not a first sync, so the clear further down shows up
    // as a change from 0 to 1.
    meta.SetClearCount(0);
    EXPECT_EQ(Run(), "");
    ASSERT_EQ(QueueById().count(known), 1u);
    // The negative id marks a search the service never had, so the clear must not take it away.
    Local(QStringLiteral("local only"), -2, true);
    // Id 77 belongs to the time before the clear, so there is nothing left on the service to
    // delete.
    meta.SyncDeleteList() << QStringLiteral("77");
    service->Clear();
    const int fresh = service->PhoneScan(QStringLiteral("after the clear"));

    EXPECT_EQ(Run(), "");
    EXPECT_EQ(removedBarcodes, QStringList({QStringLiteral("known")}));
    EXPECT_EQ(addedBarcodes, QStringList({QStringLiteral("after the clear")}));
    EXPECT_EQ(meta.ClearCount(), 1);
    EXPECT_EQ(updated, 3) << "the two searches of the clear and the new scan";
    const auto actions = service->Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), QStringLiteral("delete")), 0) << "the delete list went with the clear";
    // The local search was inserted after the clear.
    std::map<int, QString> expected = service->Live();
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected.count(fresh), 1u);
    // One more run takes back the element of the search just inserted; after it both sides must
    // hold the same ids and barcodes.
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(QueueById(), service->Live());
}

// Feeds the sync a hand-made chunk with one element for each way of taking it over, then lets the
// service's own changes follow. The chunk ends at number 6 and the twelve fillers reach 12, so six
// fillers remain to be fetched.
TEST_F(BarcodeSyncTest, ChunkElementsAreTakenOverByTheirIds)
{
    TTesselSearch* kept = Local(QStringLiteral("old text"), 4, false);
    Local(QStringLiteral("goes"), 6, false);
    meta.SetClearCount(0);
    // The chunk reports both ids as deleted, so the entries must go without a delete request.
    meta.SyncDeleteList() << QStringLiteral("9") << QStringLiteral("6");
    for (int i = 0; i < 12; ++i)
        service->PhoneScan(QStringLiteral("filler"));
    QJsonArray elements;
    // Leaves out "deleted" and "barcode" where they do not apply, so the sync also meets elements
    // with members missing.
    const auto element = [&elements](int id, int usn, bool deleted, const char* barcode) {
        QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("usn"), usn}};
        if (deleted)
            object.insert(QStringLiteral("deleted"), true);
        if (barcode)
            object.insert(QStringLiteral("barcode"), QString::fromLatin1(barcode));
        elements.append(object);
    };
    element(0, 1, false, "skipped");   // id 0: skipped, not counted
    element(4, 2, false, "new text");  // known: its barcode changes
    element(9, 3, true, nullptr);      // deleted, not in the queue: only the delete list
    element(6, 4, true, nullptr);      // deleted and in the queue: removed
    element(11, 5, false, nullptr);    // new without a barcode
    element(12, 6, false, "fresh");    // new
    // Takes the place of the service's next chunk reply; the chunks after it come from the
    // service's own changes again.
    service->InjectNextChunk(elements);
    service->chunkLimit = 6;
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(kept->GetSearchBarcode(), QStringLiteral("new text"));
    EXPECT_EQ(removedBarcodes, QStringList({QStringLiteral("goes")}));
    EXPECT_EQ(addedBarcodes.size(), 2 + 6) << "two new of the injected chunk, then the six fillers after usn 6";
    EXPECT_TRUE(addedBarcodes.contains(QStringLiteral("fresh")));
    EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
    const auto actions = service->Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), QStringLiteral("delete")), 0);
    EXPECT_EQ(updated, 5 + 6) << "five elements of the injected chunk, then the service's own six after usn 6";
}

// Tells two failures apart: a reply that carries an error ends the run with its text and code,
// while code -1, which is also what a missing reply counts as, lets the run go on. The queue and
// the metadata are not reset between the cases.
TEST_F(BarcodeSyncTest, AServiceErrorStopsTheRunButNoReplyOnlySkipsTheStep)
{
    service->PhoneScan(QStringLiteral("a"));
    struct TCase {
        const char* action;
        int code;
        const char* error;
    };
    const TCase cases[] = {
        {"syncchunk", 0, "barcodesync error: refused (0)"},
        {"syncstate", 401, "barcodesync error: refused (401)"},
        {"insert", -1, ""},
        {"delete", 12, "barcodesync error: refused (12)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh unsent search and a delete entry in each case make sure that the insert and
        // delete steps have work, so the injected failure is reached.
        Local(QStringLiteral("mine"), -5, true);
        meta.SyncDeleteList() << QStringLiteral("40");
        service->FailNext(QString::fromLatin1(c.action), c.code, QStringLiteral("refused"));
        EXPECT_EQ(Run(), c.error);
    }
    // A search already known to the service cannot be inserted again.
    Local(QStringLiteral("known"), 3, true);
    // A positive id says the service already has the search, so the dirty flag on it ends the run
    // with this text.
    EXPECT_EQ(Run(), "barcodesync error: trying to update");
}

// Breaks the connection at one request per case, either before the service acted or after it acted
// but before its reply arrived. Further runs must then bring both sides into step, without doubled
// searches and without deletes left over.
TEST_F(BarcodeSyncTest, ARunCutOffAtAnyRequestAndRunAgainEndsInStepWithTheService)
{
    struct TCase {
        const char* action;
        // True means the service carried out the request and just the reply was lost, so a repeat
        // meets work already done.
        bool serviceActed;
    };
    const TCase cases[] = {
        {"syncstate", false}, {"syncchunk", false}, {"syncchunk", true},
        {"insert", false},    {"delete", false},    {"delete", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.serviceActed ? " after acting" : ""));
        // The cases share the fixture, so each starts again as a computer that has never synced.
        queue.ClearAndFree();
        meta.ClearMeta();
        meta.SetClearCount(-1);
        meta.SetUSN(0);
        meta.SyncDeleteList().clear();
        service = std::make_shared<TFakeScannerService>();
        // Three scans at two to a chunk take two requests, so the sync has to go on from where a
        // chunk ended.
        service->chunkLimit = 2;
        fake.Stop();
        // A new fake with the new service: routes are installed before it starts.
        ASSERT_TRUE(true);
        service->PhoneScan(QStringLiteral("p1"));
        const int gone = service->PhoneScan(QStringLiteral("p2"));
        service->PhoneScan(QStringLiteral("p3"));
        // The services of this case answer through a fresh fake.
        FakeOnlineServices caseFake;
        InstallScannerRoutes(caseFake, service);
        caseFake.Route("/almanex.php", QString(), [](const TDecodedEnvelope&) {
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        });
        // Points the services at this case's fake; the one started in SetUp has been stopped.
        ASSERT_TRUE(SetAllServiceBasesToLoopback(caseFake.Start()));
        ASSERT_EQ(Run(), "");
        // Local changes: one scan typed here, one queue entry deleted here.
        Local(QStringLiteral("typed"), -1, true);
        for (TTesselSearch* search : queue.Searches())
            if (search->KVXBarcodeID() == gone) {
                // The id goes on the delete list before the search is freed; it is all the next
                // run needs to tell the service.
                meta.SyncDeleteList() << QString::number(gone);
                queue.RemoveFromList(search);
                delete search;
                // The removal has changed the list this loop walks, so the loop must end here.
                break;
            }
        // A new scan gives the run a chunk to fetch, which the cases that cut off a chunk depend
        // on.
        service->PhoneScan(QStringLiteral("p4"));
        service->DropNext(QString::fromLatin1(c.action), 1, c.serviceActed);
        // A lost reply is no error, so even the run that was cut off returns an empty text.
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(QueueById(), service->Live());
        // The map behind QueueById hides doubled ids; equal sizes prove there were none.
        EXPECT_EQ(Queue().size(), QueueById().size()) << "nothing doubled";
        EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
        caseFake.Stop();
    }
}

TEST_F(BarcodeSyncTest, AbortInAChunkKeepsWhatWasTakenAndAsksForTheRestNextTime)
{
    // Ten is more than the four searches here, so all three scans arrive in one chunk and Abort
    // strikes inside it.
    service->chunkLimit = 10;
    const int first = service->PhoneScan(QStringLiteral("one"));
    service->PhoneScan(QStringLiteral("two"));
    service->PhoneScan(QStringLiteral("three"));
    Local(QStringLiteral("unsent"), -1, true);
    onLookUp = [this] {
        if (running)
            running->Abort();
    };
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(addedBarcodes, QStringList({QStringLiteral("one")}));
    // Taking over the chunk's high number 3 would lose "two" and "three", because the next run
    // asks for changes after the stored number.
    EXPECT_EQ(meta.USN(), 1) << "the number of the last element taken, not the chunk's high number";
    const auto actions = service->Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), QStringLiteral("insert")), 0) << "nothing is sent after Abort";
    EXPECT_EQ(QueueById().count(first), 1u);
    // With the hook gone the next run is not aborted; the one after it takes back the insert of
    // "unsent".
    onLookUp = nullptr;
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(QueueById(), service->Live());
}

TEST_F(BarcodeSyncTest, AScanArrivingDuringASyncIsFetchedByTheNextRun)
{
    meta.SetClearCount(0);
    Local(QStringLiteral("mine"), -1, true);
    // By the time the insert arrives, the run has already fetched its changes, so this scan falls
    // into the gap between fetching and sending. The hook takes itself away first, so the scan
    // happens once.
    service->OnRequest(QStringLiteral("insert"), [this] {
        service->OnRequest(QStringLiteral("insert"), {});
        service->PhoneScan(QStringLiteral("scanned meanwhile"));
    });
    EXPECT_EQ(Run(), "");
    // The first run must not have moved its number past the scan; otherwise this run would never
    // ask for it.
    EXPECT_EQ(Run(), "");
    QStringList barcodes;
    for (const auto& [id, barcode] : Queue())
        barcodes << barcode;
    EXPECT_TRUE(barcodes.contains(QStringLiteral("scanned meanwhile"))) << barcodes.join(',').toStdString();
    EXPECT_EQ(QueueById(), service->Live());
}

TEST_F(BarcodeSyncTest, AChunkThatDoesNotMoveOnEndsTheRunAndANonNumericDeleteIsDropped)
{
    service->PhoneScan(QStringLiteral("a"));
    // The chunk's number does not advance, so asking again would bring the same reply without end;
    // a single request shows that the run gives up.
    service->stuckChunks = true;
    meta.SyncDeleteList() << QStringLiteral("not a number");
    EXPECT_EQ(Run(), "");
    const auto actions = service->Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), QStringLiteral("syncchunk")), 1);
    EXPECT_EQ(meta.USN(), 0);
    // An entry that is no number can't name a search on the service, so it leaves the list instead
    // of staying for later runs.
    EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
    service->stuckChunks = false;
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(QueueById(), service->Live());
}

// Every body starts with "meta" (version, os, app) and then names its own
// members in their fixed order.
TEST_F(BarcodeSyncTest, BodiesNameTheirMembersInTheServicesOrder)
{
    // The scan, the typed search and the delete entry are there so that the run makes a chunk, an
    // insert and a delete request as well as the state request.
    service->PhoneScan(QStringLiteral("on the phone"));
    Local(QStringLiteral("typed"), -1, true);
    meta.SyncDeleteList() << QStringLiteral("3");
    EXPECT_EQ(Run(), "");
    const std::map<QString, QStringList> expected = {
        {QStringLiteral("syncstate"), {QStringLiteral("meta")}},
        {QStringLiteral("syncchunk"), {QStringLiteral("meta"), QStringLiteral("afterusn"), QStringLiteral("max")}},
        {QStringLiteral("insert"), {QStringLiteral("meta"), QStringLiteral("barcode")}},
        {QStringLiteral("delete"), {QStringLiteral("meta"), QStringLiteral("id")}},
    };
    // Collects the actions met, since the loop alone would also pass if one of them had never been
    // sent.
    std::set<QString> seen;
    for (const auto& request : service->Requests()) {
        SCOPED_TRACE(request.raw);
        seen.insert(request.action);
        // The order is read from the raw text, because a parsed QJsonObject sorts its keys.
        EXPECT_EQ(TFakeScannerService::MemberOrder(request.raw), expected.at(request.action));
        EXPECT_EQ(TFakeScannerService::MemberOrder(request.raw, QStringLiteral("meta")),
                  QStringList({QStringLiteral("version"), QStringLiteral("os"), QStringLiteral("app")}));
    }
    EXPECT_EQ(seen.size(), expected.size());
}

// A barcode inserted here and removed here before the next run is not
// taken back from the service's chunk nor looked up again, whether its
// delete goes through in that run or is cut off and sent by the next.
TEST_F(BarcodeSyncTest, ABarcodeRemovedHereIsNotTakenBackNorLookedUpAgain)
{
    for (const bool deleteCutOff : {false, true}) {
        SCOPED_TRACE(deleteCutOff ? "delete cut off" : "delete sent");
        queue.ClearAndFree();
        meta.SetClearCount(0);
        TTesselSearch* typed = Local(QStringLiteral("typed here"), -1, true);
        EXPECT_EQ(Run(), "");
        // The id is read before the search is deleted, as the pointer is no longer valid
        // afterwards.
        const int id = typed->KVXBarcodeID();
        ASSERT_GT(id, 0);
        meta.SyncDeleteList() << QString::number(id);
        queue.RemoveFromList(typed);
        delete typed;

        int lookUps = 0;
        onLookUp = [&lookUps] { ++lookUps; };
        if (deleteCutOff)
            service->DropNext(QStringLiteral("delete"));
        // The service still reports the earlier insert as a change in this run. The id on the
        // delete list is what keeps the barcode from coming back as new.
        EXPECT_EQ(Run(), "");
        EXPECT_TRUE(addedBarcodes.isEmpty());
        EXPECT_TRUE(queue.Searches().empty());
        EXPECT_EQ(lookUps, 0);
        // Sends the delete again if it was cut off; otherwise there is nothing left to do, and
        // neither case may bring the barcode back.
        EXPECT_EQ(Run(), "");
        EXPECT_TRUE(addedBarcodes.isEmpty());
        EXPECT_EQ(lookUps, 0);
        EXPECT_TRUE(queue.Searches().empty());
        EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
        EXPECT_TRUE(service->Live().empty());
        // The hook refers to the local counter, which ends with this pass of the loop.
        onLookUp = nullptr;
    }
}

// The sync notice's number: the service's count after the run's own
// changes, also when the phone scanned while the insert was on its way; the
// local number an estimate when the last state is cut off; and the local
// number when nothing was sent.
TEST_F(BarcodeSyncTest, TheNoticeCarriesTheNumberTheServiceReached)
{
    struct TCase {
        const char* name;
        bool scanDuringInsert;
        bool stateCutOff;
        bool typed;
    };
    const TCase cases[] = {
        {"an insert", false, false, true},
        {"a scan during the insert", true, false, true},
        {"the last state cut off", false, true, true},
        {"nothing sent", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = service->Usn();
        if (c.typed)
            Local(QStringLiteral("typed"), -1, true);
        // The run's first state request is over once the insert arrives, so the drop set here hits
        // the state request that closes the run.
        service->OnRequest(QStringLiteral("insert"), [this, c] {
            if (c.scanDuringInsert)
                service->PhoneScan(QStringLiteral("scanned meanwhile"));
            if (c.stateCutOff)
                service->DropNext(QStringLiteral("syncstate"));
        });
        EXPECT_EQ(Run(), "");
        service->OnRequest(QStringLiteral("insert"), {});
        EXPECT_LE(meta.USN(), before) << "the local number passes no change it has not taken";
        // With nothing sent, the notice carries the local number. If the last state is lost, it is
        // the local number plus one for the insert: 3 before the run gives 4. Otherwise it is the
        // service's own count, which includes a scan made meanwhile.
        if (!c.typed)
            EXPECT_EQ(notice, meta.USN());
        else if (c.stateCutOff)
            EXPECT_EQ(notice, before + 1);
        else
            EXPECT_EQ(notice, service->Usn());
        // What the service holds arrives with the next run.
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(QueueById(), service->Live());
        EXPECT_EQ(meta.USN(), service->Usn());
    }
}

} // namespace
