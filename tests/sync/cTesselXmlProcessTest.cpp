// The older whole-list sync against our fake service: round trips, the
// request documents as the service reads them, replies of every kind,
// errors and cancels per request kind, the cover rules and the secrets.
#include "sync/SyncFixtures.h"

#include "model/cLoans.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "services/cVellorPrefs.h"
#include "sync/TesselSyncTexts.h"

#include <QDirIterator>
#include <QFile>
#include <QTimer>

namespace ik::test {
namespace {

using TAction = TTesselExportProcess::TKvxTesselAction;

// Contents taken before the upload is the yardstick for the whole trip: the same strings must come
// back once the collection has been replaced by an empty one and filled from the service alone.
TEST_F(TesselSyncTest, AnUploadThenADownloadIntoAnEmptyCollectionGivesTheSameComics)
{
    AddComic(QStringLiteral("Star Pilot"), 1);
    AddComic(QStringLiteral("Star Pilot"), 2, QStringLiteral("Dark Hoof"));
    TComic* notes = AddComic(QStringLiteral("Moon & Tide"), 7);
    // The notes mix characters that XML must escape with a CR LF, which a conforming parser hands
    // back as a lone LF when it stands raw in the text.
    notes->MainComicSection()->SetNotes(QStringLiteral("Signed <twice> & \"framed\"\r\nsecond line"));
    const QStringList before = Contents(*root);

    EXPECT_EQ(Run(true), 3) << "three additions confirmed";
    EXPECT_EQ(tessel.Items().size(), 3u);
    EXPECT_EQ(tessel.Count(QStringLiteral("update")), 1) << "the change is sent once";

    // The header as the service reads it.
    const TDecodedEnvelope update = fake.Envelopes().back();
    // The update is the last request an upload sends here, so the newest envelope is the one to
    // look into.
    EXPECT_EQ(update.application, QStringLiteral("Comic"));
    EXPECT_EQ(update.user, QStringLiteral("reader"));
    // What arrives in the header is the digest of the password, not the password itself.
    EXPECT_EQ(update.password, PasswordDigest(QStringLiteral("s3cret-pass")));
    EXPECT_TRUE(update.text.contains(QStringLiteral("<platform>W</platform>")));
    EXPECT_TRUE(update.text.contains(QStringLiteral("<revision>1</revision>")));

    // A second upload finds nothing to do.
    auto again = NewProcess();
    // ProcessSynch only compares the two sides and fills the change lists; nothing is applied by
    // it. A ChangesCount of 0 therefore says that both sides agree, not that changes were made.
    again->ProcessSynch(true);
    EXPECT_EQ(again->LastError(), 0);
    EXPECT_EQ(again->ChangesCount(), 0);

    // A download into an empty collection.
    root = NewRoot();
    // Run gives the number of changes carried out, or -1 when the sync failed, so 3 means that all
    // three comics were added here.
    EXPECT_EQ(Run(false), 3);
    EXPECT_EQ(Contents(*root), before);
    bool found = false;
    for (TDataItem* item : *root->ItemList())
        if (static_cast<TComic*>(item)->MainComicSection()->Notes().contains(QStringLiteral("<twice>")))
            found = true;
    EXPECT_TRUE(found) << "notes with markup travel unharmed";
}

// The service's item XML of a comic made in a collection of its own.
QString ServiceComicXml(const QString& series, int issue, int index, QString& hash)
{
    // The comic needs a root of its own while it is built, so the current root is swapped for this
    // local one. It must be put back before returning, because the local root is destroyed then
    // and the caller goes on working with its own collection.
    TComicFileRoot other;
    TRootItem* previous = CurrentRoot();
    SetCurrentRoot(&other);
    TComic* comic = other.AddComic();
    comic->MainComicSection()->SetSeries(
        static_cast<TSeriesLookupItem*>(other.SeriesList()->GetLookupItemByName(series)));
    comic->SetIssueNr(issue);
    comic->SetIndex(index);
    // The hash goes out through the parameter because the caller stores the item under it, and it
    // has to be the same hash that the XML carries inside.
    hash = comic->TesselHash();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    comic->AddToXMLFile(buffer, xmlTessel, false);
    const QByteArray bytes = buffer.data();
    SetCurrentRoot(previous);
    // AddToXMLFile writes UTF-16, two bytes for each code unit, hence the halved length. fromUtf16
    // copies the text, so the result does not depend on the buffer, and the comic element is put
    // around it here.
    return QStringLiteral("<comic>")
        + QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
        + QStringLiteral("</comic>");
}

// One download with one change of each sort. Comparing and applying are checked apart:
// ProcessSynch must leave the collection as it was, and ProcessUpdates then does the work.
TEST_F(TesselSyncTest, ADownloadRemovesUpdatesAndAddsAndTheNextIndexFollowsTheAdditions)
{
    TComic* kept = AddComic(QStringLiteral("Kept"), 1);
    TComic* gone = AddComic(QStringLiteral("Gone"), 2);
    // The loan is made in the root's own loan list and then tied to the comic, so removing the
    // comic has to clean up a second list as well.
    auto* loan = static_cast<TLoanInfo*>(root->LoanList().AddNew());
    gone->AddLoan(loan);
    ASSERT_EQ(Run(true), 2);
    // The hashes are copied while both comics exist. The download removes one of them, and its
    // pointer must not be used after that, yet its hash is still needed to check the delete list.
    const QString keptHash = kept->TesselHash();
    const QString goneHash = gone->TesselHash();
    // Not yet sent to the cloud: the older sync leaves that mark alone.
    kept->SetDirty(true);

    // On the service: "Gone" removed, "Kept" renumbered, a comic with index 500 added.
    tessel.RemoveItem(gone->TesselHash());
    QString keptXml = tessel.Items()[keptHash];
    // Only the number in the text changes and the hash stays, so the item still pairs with the
    // comic here and counts as an update instead of a removal plus an addition.
    keptXml.replace(QStringLiteral("<issuenr>1</issuenr>"), QStringLiteral("<issuenr>11</issuenr>"));
    tessel.StoreItem(keptHash, keptXml);
    QString addedHash;
    const QString addedXml = ServiceComicXml(QStringLiteral("Added"), 9, 500, addedHash);
    tessel.StoreItem(addedHash, addedXml);
    // The next index starts at 120, below the 500 of the comic to be added, so the addition has to
    // push it: 500 + 1 = 501 at the end.
    root->SetNextIndex(120);
    const int listed = root->ItemList()->Count();
    // The first item is remembered because a sort in place would keep the count the same and show
    // only in the order.
    TDataItem* first = root->ItemList()->getItem(0);

    auto process = NewProcess();
    process->ProcessSynch(false);
    ASSERT_EQ(process->LastError(), 0);
    EXPECT_EQ(process->DeleteList().Count(), 1);
    EXPECT_EQ(process->InsertList().Count(), 1);
    ASSERT_EQ(process->UpdateList().Count(), 1);
    EXPECT_EQ(root->ItemList()->Count(), listed) << "finding changes changes nothing";
    EXPECT_EQ(root->ItemList()->getItem(0), first) << "pairing sorts a copy, never the collection's list";
    // The found changes are marked before they are applied, which gives the expected count: 1
    // addition + 1 removal + 1 update = 3.
    for (TDataRefList* list : {&process->InsertList(), &process->DeleteList(), &process->UpdateList()})
        for (TDataItem* item : *list)
            item->SetMarked(true);
    int count = 0;
    process->ProcessUpdates(count);
    EXPECT_EQ(process->LastError(), 0);
    EXPECT_EQ(count, 3);
    // Two comics before, one removed and one added, so the count is 2 again; the lookup by hash
    // further down shows that it is not the same two.
    EXPECT_EQ(root->ItemList()->Count(), 2);
    EXPECT_EQ(root->LoanList().Count(), 0) << "the removed comic's loan goes with it";
    EXPECT_EQ(root->SyncDeleteList(), QStringList{goneHash}) << "the cloud learns of the removal";
    EXPECT_TRUE(kept->Dirty()) << "its change still goes to the cloud";
    int covers = 0;
    process->DownloadCovers(covers);
    EXPECT_TRUE(kept->Dirty()) << "a cover download leaves the cloud's mark alone";
    EXPECT_EQ(kept->IssueNr(), 11);
    EXPECT_EQ(root->NextIndex(), 501);
    // An added comic keeps the hash it had on the service, otherwise the next comparison could not
    // pair the two.
    TDataItem* added = root->FindItemByHash(addedHash);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getValueAsStringByID(BookFieldID::dfSeries, true), QStringLiteral("Added"));
}

// The whole list is read keeping only the service's comics a change may
// need, and the pairing comes out as the whole list gives it: a comic alone
// with its hash and in step is not kept; two comics here of one hash, a hash
// the service writes in other letters, and two comics here whose hashes
// differ only in their letters pair as the sorted walk pairs (with the first).
TEST_F(TesselSyncTest, ComicsInStepAreNotKeptAndThePairingIsTheWholeListsInBothDirections)
{
    TComic* same = AddComic(QStringLiteral("Same"), 1);
    TComic* changed = AddComic(QStringLiteral("Changed"), 2);
    TComic* twin = AddComic(QStringLiteral("Twin"), 3);
    TComic* twinCopy = AddComic(QStringLiteral("Twin"), 3);
    TComic* mixed = AddComic(QStringLiteral("Mixed"), 4);
    TComic* here = AddComic(QStringLiteral("Here"), 5);
    TComic* caseFirst = AddComic(QStringLiteral("Case"), 7);
    TComic* caseSecond = AddComic(QStringLiteral("Case"), 8);
    // The lower-case hash is set before the upload, so the service receives both comics, each
    // under its own spelling of the hash.
    caseSecond->SetStoredTesselHash(caseFirst->TesselHash().toLower());
    ASSERT_EQ(Run(true), 8);
    // The service holds the second one's comic only, in step with it.
    tessel.RemoveItem(caseFirst->TesselHash());
    // The copy takes the twin's hash and index: either pairs with the service's one.
    tessel.RemoveItem(twinCopy->TesselHash());
    // This has to come after the copy's item was removed from the service: once the two share a
    // hash, removing by the copy's hash would take away the twin's item instead.
    twinCopy->SetStoredTesselHash(twin->TesselHash());
    // With the index equal too, the copy is in step with the service's comic just as the twin is,
    // so neither pairing gives an update.
    twinCopy->SetIndex(twin->index());
    tessel.RemoveItem(here->TesselHash());
    QString changedXml = tessel.Items()[changed->TesselHash()];
    changedXml.replace(QStringLiteral("<issuenr>2</issuenr>"), QStringLiteral("<issuenr>12</issuenr>"));
    tessel.StoreItem(changed->TesselHash(), changedXml);
    const QString mixedHash = mixed->TesselHash();
    // Guards the step below: a hash without capital letters would be the same in lower case, and
    // the item would not test the letter rule at all.
    ASSERT_NE(mixedHash.toLower(), mixedHash);
    QString mixedXml = tessel.Items()[mixedHash];
    // The hash is rewritten inside the XML as well as in the key it is stored under, so the item
    // is consistent in itself and differs from the comic here only in its letters.
    mixedXml.replace(mixedHash, mixedHash.toLower());
    tessel.RemoveItem(mixedHash);
    tessel.StoreItem(mixedHash.toLower(), mixedXml);
    QString thereHash;
    const QString thereXml = ServiceComicXml(QStringLiteral("There"), 6, 50, thereHash);
    tessel.StoreItem(thereHash, thereXml);
    const auto series = [](const TDataRefList& list) {
        QStringList names;
        for (TDataItem* item : list)
            names << item->getValueAsStringByID(BookFieldID::dfSeries, true);
        names.sort();
        return names;
    };
    struct TCase {
        bool up;
        QStringList inserts, deletes, updates;
    };
    // Case stands in two lists because its first comic pairs with the item made from the second
    // and differs, an update, while the second is left without a partner. Twin has one comic
    // paired and in step and one left over. Turning the direction round swaps additions and
    // removals, and the updates stay.
    const TCase cases[] = {
        {false, {"There"}, {"Case", "Here", "Twin"}, {"Case", "Changed"}},
        {true, {"Case", "Here", "Twin"}, {"There"}, {"Case", "Changed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.up ? "up" : "down");
        auto process = NewProcess();
        process->ProcessSynch(c.up);
        ASSERT_EQ(process->LastError(), 0) << process->LastErrorMsg().toStdString();
        // ServiceCount counts what the service listed, not what was kept: Same, Changed, Twin,
        // Mixed, the second Case and There make 6, while the kept list below has 5.
        EXPECT_EQ(process->ServiceCount(), 6);
        QStringList kept;
        for (TDataItem* item : process->TesselList())
            kept << item->getValueAsStringByID(BookFieldID::dfSeries, true);
        kept.sort();
        EXPECT_EQ(kept, (QStringList{"Case", "Changed", "Mixed", "There", "Twin"}))
            << "only \"Same\" is in step alone";
        EXPECT_EQ(series(process->InsertList()), c.inserts);
        EXPECT_EQ(series(process->DeleteList()), c.deletes);
        EXPECT_EQ(series(process->UpdateList()), c.updates);
        // MatchFail tells how a paired comic differs. It is empty for a comic in step and just as
        // empty for one that found no partner, so by itself it does not prove a match.
        EXPECT_TRUE(same->MatchFail().isEmpty());
        EXPECT_TRUE(mixed->MatchFail().isEmpty()) << mixed->MatchFail().toStdString();
        EXPECT_TRUE(caseSecond->MatchFail().isEmpty()) << "paired with nothing";
        EXPECT_FALSE(caseFirst->MatchFail().isEmpty()) << "paired with the second one's comic";
    }
}

// Faults of each request kind: a clear error, nothing changed, and the
// same sync run again completes.
TEST_F(TesselSyncTest, AFailedRequestOfEachKindChangesNothingAndTheNextRunCompletes)
{
    // The direction has to fit the action: fetchup and update are sent by an upload, fetchdown by
    // a download. With the wrong one the fault would never be met.
    struct TCase {
        const char* action;
        bool up;
        TFault fault;
    };
    const TCase cases[] = {
        {"fetchup", true, TFault::ErrorEnvelope},    {"fetchup", true, TFault::Drop},
        {"fetchdown", false, TFault::HtmlPage},      {"fetchdown", false, TFault::MalformedXml},
        {"update", true, TFault::ErrorEnvelope},     {"update", true, TFault::Drop},
        {"update", true, TFault::EmptyBody},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.action)).arg(int(c.fault)).toStdString());
        // Faults, collection and service items outlast a turn of the loop, so each case first
        // clears them and starts from one local comic and an empty service.
        fake.ClearFaults();
        root = NewRoot();
        for (const auto& [hash, xml] : tessel.Items())
            tessel.RemoveItem(hash);
        AddComic(QStringLiteral("Local"), 1);
        // A download needs something on the service to bring in; with an item there, a failed run
        // that applied part of the reply would show in Contents.
        if (!c.up) {
            QString hash;
            const QString xml = ServiceComicXml(QStringLiteral("Remote"), 2, 5, hash);
            tessel.StoreItem(hash, xml);
        }
        const QStringList localBefore = Contents(*root);
        const auto serviceBefore = tessel.Items();
        fake.Fault(FakeTesselSync::kPath, QString::fromLatin1(c.action), {c.fault, 500, QStringLiteral("Service trouble")});
        auto failed = NewProcess();
        EXPECT_EQ(Run(c.up, *failed), -1);
        // The error is read from the same process that failed, which is why it is made here and
        // handed to Run.
        EXPECT_NE(failed->LastError(), 0);
        EXPECT_FALSE(failed->LastErrorStr().isEmpty());
        EXPECT_EQ(Contents(*root), localBefore);
        // When the connection drops during an update, the service can already have stored it, and
        // the sender cannot tell. In that one case only the local side is compared.
        if (QString::fromLatin1(c.action) != QLatin1String("update") || c.fault != TFault::Drop) {
            EXPECT_EQ(tessel.Items(), serviceBefore);
        }

        fake.ClearFaults();
        // Zero is a good result here: if the dropped update had been stored after all, the second
        // run finds nothing left to send. Only -1 would be a failure.
        EXPECT_GE(Run(c.up), 0);
        auto check = NewProcess();
        check->ProcessSynch(c.up);
        EXPECT_EQ(check->LastError(), 0);
        // The count of the run before can be 0 or more, so the real proof is this fresh
        // comparison, which must find no change left.
        EXPECT_EQ(check->ChangesCount(), 0) << "the second run completed the sync";
    }
}

// Cancel while a request of each kind is on the wire: the step stops with
// the cancel, nothing changes here, and the same step run again completes.
TEST_F(TesselSyncTest, ACancelledRequestOfEachKindStopsWithTheCancelAndChangesNothing)
{
    TComic* local = AddComic(QStringLiteral("Local"), 1);
    const QString coverFile = folder.path() + QStringLiteral("/local.jpg");
    {
        // The inner block closes the file, and so flushes it, before the comic is given its path
        // and its size can matter.
        QFile cover(coverFile);
        ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
        cover.write(PictureBytes("JPEG", 30, 40));
    }
    local->SetFrontImageFile(coverFile);
    const auto cancelled = [this](const char* action, const std::function<void(TComicTesselExportProcess&)>& step) {
        SCOPED_TRACE(action);
        fake.ClearFaults();
        // The Slow fault has to hold the request for longer than the 200 ms after which the timer
        // cancels; a request answered sooner would complete and there would be nothing to stop.
        fake.Fault(FakeTesselSync::kPath, QString::fromLatin1(action), {TFault::Slow, 0, QString(), 3000});
        const QStringList before = Contents(*root);
        auto process = NewProcess();
        // A single-shot timer fires only while an event loop runs, so the step must process events
        // as it waits. The process is captured by reference and must still exist when the timer
        // fires.
        QTimer::singleShot(200, [&process] { process->CancelProcess(); });
        step(*process);
        EXPECT_EQ(process->LastError(), int(TTesselExportProcess::kErrCancelled));
        // The error text can have several lines; only the first is compared with the cancel
        // message.
        EXPECT_EQ(process->LastErrorStr().section(QStringLiteral("\r\n"), 0, 0), TesselSyncText("strcoErrorCancelled"));
        EXPECT_EQ(Contents(*root), before);
        fake.ClearFaults();
    };

    // Both actions belong to one upload: in the first round the fetch is stopped, in the second
    // the fetch goes through and the update after it is stopped. Run reports -1 in both.
    for (const char* action : {"fetchup", "update"})
        cancelled(action, [this](TComicTesselExportProcess& process) { EXPECT_EQ(Run(true, process), -1); });
    EXPECT_EQ(Run(true), 1) << "run again, the upload completes";
    EXPECT_EQ(tessel.Items().size(), 1u);

    QString remoteHash;
    const QString remote = ServiceComicXml(QStringLiteral("Remote"), 2, 5, remoteHash);
    tessel.StoreItem(remoteHash, remote);
    cancelled("fetchdown", [this](TComicTesselExportProcess& process) { EXPECT_EQ(Run(false, process), -1); });
    EXPECT_EQ(root->FindItemByHash(remoteHash), nullptr);
    EXPECT_EQ(Run(false), 1) << "run again, the download completes";
    EXPECT_NE(root->FindItemByHash(remoteHash), nullptr);

    // The upload list is filled from the reply to this request, so a cancel here must leave it
    // empty.
    cancelled("fetchcoverup", [](TComicTesselExportProcess& process) {
        process.ProcessCovers();
        EXPECT_EQ(process.UploadList().Count(), 0);
    });
    // ProcessCovers sends a different action and is not slowed, so it has to finish and name one
    // cover before the cancel comes; the cancel then meets the upload itself.
    cancelled("uploadcover", [](TComicTesselExportProcess& process) {
        process.ProcessCovers();
        ASSERT_EQ(process.UploadList().Count(), 1);
        process.SetLastError(0);
        int count = 0;
        process.UploadCovers(count);
    });
    EXPECT_EQ(local->FrontImageFile(), coverFile);
    auto covers = NewProcess();
    covers->ProcessCovers();
    ASSERT_EQ(covers->LastError(), 0);
    ASSERT_EQ(covers->UploadList().Count(), 1) << "the service still asks for the cover";
    int count = 0;
    covers->UploadCovers(count);
    EXPECT_EQ(covers->LastError(), 0);
    EXPECT_EQ(count, 1);
    // An upload counts only when hash and picture bytes both match, so a cover that arrived cut
    // short or under another comic would not pass.
    bool arrived = false;
    for (const auto& upload : tessel.CoverUploads())
        arrived = arrived || (upload.hash == local->TesselHash() && upload.picture == PictureBytes("JPEG", 30, 40));
    EXPECT_TRUE(arrived) << "run again, the cover reaches the service";
}

// The first upload of a collection: it signs in, and only then sends every
// comic as an addition, nothing else; a refused sign-in sends nothing.
TEST_F(TesselSyncTest, TheFirstUploadSignsInAndThenSendsTheWholeCollectionAsAdditions)
{
    AddComic(QStringLiteral("First"), 1);
    AddComic(QStringLiteral("First"), 2);
    AddComic(QStringLiteral("Second & Third"), 3, QStringLiteral("Dark Hoof"));
    QString remoteHash;
    tessel.StoreItem(remoteHash, ServiceComicXml(QStringLiteral("Only There"), 4, 9, remoteHash));
    // The service reads each request's sections with its own reader.
    const auto sectionHashes = [](const TDecodedEnvelope& envelope, const QString& section) {
        QStringList hashes;
        TXmlDocument document;
        // An unreadable document gives a marker entry instead of an empty list. Otherwise the
        // checks below that a section is empty would also pass for a document that could not be
        // read.
        if (!document.LoadFromString(envelope.text))
            return QStringList{QStringLiteral("unreadable")};
        const TXmlElement list = document.DocumentElement()
                                     .FirstChildElement(QStringLiteral("data"))
                                     .FirstChildElement(section)
                                     .FirstChildElement(QStringLiteral("comicinfo"))
                                     .FirstChildElement(QStringLiteral("comiclist"));
        for (const TXmlElement& comic : list.ChildElements(QStringLiteral("comic")))
            hashes << comic.FirstChildElement(QStringLiteral("hash")).Text();
        // Sorted like the local hashes further down, so the comparison does not depend on the
        // order in which the comics were written.
        hashes.sort();
        return hashes;
    };
    // The fake records the envelopes of other paths too; keeping those of the sync path only makes
    // the counts and positions below reliable.
    const auto requests = [this] {
        std::vector<TDecodedEnvelope> ours;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            if (envelope.path == FakeTesselSync::kPath)
                ours.push_back(envelope);
        return ours;
    };

    // A password the service does not know.
    account.SetPass(QStringLiteral("not-it"));
    auto refused = NewProcess();
    refused->ProcessInit(true);
    EXPECT_EQ(refused->LastError(), int(TTesselExportProcess::kErrServer));
    EXPECT_EQ(refused->LastErrorMsg(), QStringLiteral("Login failed"));
    EXPECT_EQ(tessel.Count(QStringLiteral("login")), 1);
    EXPECT_EQ(tessel.Count(QStringLiteral("init")), 0) << "nothing is sent without a sign-in";
    // The one item is the comic placed on the service beforehand; the three local ones must not
    // have arrived.
    EXPECT_EQ(tessel.Items().size(), 1u);

    // The right one, on a process whose comparison had found changes.
    account.SetPass(QStringLiteral("s3cret-pass"));
    auto process = NewProcess();
    // The comparison is run first on purpose: it leaves a removal in the process's lists, and
    // ProcessInit on that same process must not send it.
    process->ProcessSynch(true);
    ASSERT_EQ(process->DeleteList().Count(), 1) << "the comparison proposes removing the service's own comic";
    const std::size_t before = requests().size();
    process->ProcessInit(true);
    EXPECT_EQ(process->LastError(), 0) << process->LastErrorStr().toStdString();
    const std::vector<TDecodedEnvelope> sent = requests();
    // The number of requests before serves as the position of the first new one: sent[before] is
    // the sign-in and sent[before + 1] the upload. The assert keeps both within the list.
    ASSERT_EQ(sent.size(), before + 2);
    const TDecodedEnvelope& login = sent[before];
    const TDecodedEnvelope& init = sent[before + 1];
    EXPECT_EQ(login.action, QStringLiteral("login"));
    EXPECT_EQ(init.action, QStringLiteral("init"));
    for (const TDecodedEnvelope* envelope : {&login, &init}) {
        EXPECT_EQ(envelope->user, QStringLiteral("reader"));
        EXPECT_EQ(envelope->password, PasswordDigest(QStringLiteral("s3cret-pass")));
    }
    QStringList local;
    for (TDataItem* item : *root->ItemList())
        local << item->TesselHash();
    local.sort();
    EXPECT_EQ(sectionHashes(init, QStringLiteral("inserts")), local);
    EXPECT_TRUE(sectionHashes(init, QStringLiteral("updates")).isEmpty());
    EXPECT_TRUE(sectionHashes(init, QStringLiteral("deletes")).isEmpty()) << "an earlier comparison sends nothing";
    // The service had 1 comic and received 3, and nothing was removed: 1 + 3 = 4.
    EXPECT_EQ(tessel.Items().size(), 4u);

    // What went up is what the service gives back: only its own comic differs.
    auto check = NewProcess();
    check->ProcessSynch(true);
    EXPECT_EQ(check->LastError(), 0);
    EXPECT_EQ(check->InsertList().Count() + check->UpdateList().Count(), 0);
    EXPECT_EQ(check->DeleteList().Count(), 1);
}

TEST_F(TesselSyncTest, TheCoverRequestsFailWithAClearErrorAndTheNextRunUploadsTheCover)
{
    TComic* comic = AddComic(QStringLiteral("Covered"), 1);
    const QString file = folder.path() + QStringLiteral("/cover.jpg");
    QFile cover(file);
    cover.open(QIODevice::WriteOnly);
    cover.write(PictureBytes("JPEG", 30, 40));
    cover.close();
    comic->SetFrontImageFile(file);
    // The comic has to be on the service before its cover is of any interest, so the plain upload
    // comes first.
    ASSERT_EQ(Run(true), 1);
    for (const char* action : {"fetchcoverup", "uploadcover"}) {
        for (const TFault fault : {TFault::ErrorEnvelope, TFault::Drop}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(action)).arg(int(fault)).toStdString());
            fake.ClearFaults();
            fake.Fault(FakeTesselSync::kPath, QString::fromLatin1(action), {fault, 9, QStringLiteral("Covers trouble")});
            auto process = NewProcess();
            process->ProcessCovers();
            int count = 0;
            // A failed fetchcoverup shows already after ProcessCovers, a failed uploadcover only
            // after UploadCovers. Going on only without an error keeps the first error in place
            // for the checks below.
            if (process->LastError() == 0)
                process->UploadCovers(count);
            EXPECT_NE(process->LastError(), 0);
            EXPECT_FALSE(process->LastErrorStr().isEmpty());
            EXPECT_EQ(comic->ScaledFrontCoverSize(), 0);
        }
    }
    fake.ClearFaults();
    auto process = NewProcess();
    process->ProcessCovers();
    // Four failed attempts lie behind this, and none of them may have counted as delivered, or the
    // service would not ask again.
    ASSERT_EQ(process->UploadList().Count(), 1) << "the service still asks for the cover";
    int count = 0;
    process->UploadCovers(count);
    EXPECT_EQ(process->LastError(), 0);
    EXPECT_EQ(count, 1);
    auto after = NewProcess();
    after->ProcessCovers();
    EXPECT_EQ(after->UploadList().Count(), 0);
}

TEST_F(TesselSyncTest, OnlyRequestsThatStoreSomethingGoOnAFreshConnection)
{
    auto process = NewProcess();
    // Of the seven actions, init, update and uploadcover store something; the sign-in and the
    // three fetches only ask.
    for (const auto& [action, stores] : std::vector<std::pair<TAction, bool>>{{TAction::caLogin, false},
                                                                             {TAction::caInit, true},
                                                                             {TAction::caFetchUp, false},
                                                                             {TAction::caFetchDown, false},
                                                                             {TAction::caUpdate, true},
                                                                             {TAction::caFetchCoverUp, false},
                                                                             {TAction::caUploadCover, true}}) {
        TKvxXmlStream stream;
        // The mark is set by the header alone, from the action, so it is known before any body is
        // written to the stream.
        process->WriteXMLHeader(stream, action);
        EXPECT_EQ(stream.ChangesServiceData(), stores) << TTesselExportProcess::ActionWire(action).toStdString();
        EXPECT_TRUE(stream.Text().contains(QStringLiteral("<action>%1</action>").arg(TTesselExportProcess::ActionWire(action))));
    }
}

TEST_F(TesselSyncTest, ReplyReadingTurnsEveryReplyIntoOneErrorCode)
{
    auto process = NewProcess();
    struct TCase {
        QString reply;
        int error;
    };
    const QString head = QStringLiteral("<?xml version=\"1.0\"?><morvane><response>");
    // Within a response element only an iserror of 1 is an error; 0, an empty one or none at all
    // passes, and a code that is not a number does no harm. Error 3 also covers a reply without a
    // response element and an empty reply, while 4 is for XML that cannot be read.
    const TCase cases[] = {
        {head + QStringLiteral("<iserror>0</iserror><code>7</code></response></morvane>"), 0},
        {head + QStringLiteral("<iserror></iserror></response></morvane>"), 0},
        {head + QStringLiteral("<code>x</code></response></morvane>"), 0},
        {head + QStringLiteral("<iserror>1</iserror><code>104</code><message>No such user</message></response></morvane>"), 3},
        {QStringLiteral("<morvane><data/></morvane>"), 3},
        {QString(), 3},
        {QStringLiteral("<morvane><response><iserror>0</iserror") + QString(200, QLatin1Char('x')), 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Each case starts without an error, so the code checked is the one this reply gave and
        // not one left by the case before.
        process->SetLastError(0);
        process->ProcessReply(c.reply);
        EXPECT_EQ(process->LastError(), c.error);
    }
    process->ProcessReply(cases[3].reply);
    EXPECT_EQ(process->LastErrorMsg(), QStringLiteral("No such user"));
    EXPECT_EQ(process->ReturnCode(), 104);
    process->ProcessReply(cases[6].reply);
    // An unreadable reply is quoted up to 100 characters. This one is 38 characters of broken
    // markup followed by 200 letters, so the message ends after the 62nd letter.
    EXPECT_EQ(process->LastErrorMsg(), cases[6].reply.left(100));
    // A cancelled process keeps its cancel whatever the reply says.
    process->SetLastError(1);
    process->ProcessReply(cases[0].reply);
    EXPECT_EQ(process->LastError(), 1);
}

TEST_F(TesselSyncTest, AWholeListReplyPastItsCapIsAClearErrorAndChangesNothing)
{
    // Forty titles of 100 letters make 4000 characters, well past the cap of 2048 used below even
    // without hashes and tags.
    for (int i = 0; i < 40; ++i)
        tessel.StoreItem(QStringLiteral("hash%1").arg(i), QStringLiteral("<comic><hash>hash%1</hash><title>%2</title></comic>")
                                                               .arg(i)
                                                               .arg(QString(100, QLatin1Char('a' + i % 26))));
    auto process = NewProcess();
    TKvxXmlStream stream;
    // The request is put together by hand because the cap is an argument of SendXML, and the small
    // value can be given only there.
    process->WriteXMLHeader(stream, TAction::caFetchDown);
    process->WriteXMLFooter(stream);
    QString reply;
    process->SendXML(stream, reply, 2048);
    process->ProcessReply(reply);
    EXPECT_EQ(process->LastError(), 3);
    EXPECT_TRUE(process->LastErrorMsg().contains(QStringLiteral("larger than"))) << process->LastErrorMsg().toStdString();
    // Within the cap the same list arrives whole.
    process->SendXML(stream, reply, TTesselExportProcess::kMaxWholeListReply);
    // The error is not reset by hand between the two exchanges: a good reply on the same process
    // must replace the 3 left by the one before. Only a cancel stays.
    process->ProcessReply(reply);
    EXPECT_EQ(process->LastError(), 0);
}

TEST_F(TesselSyncTest, TheNumberFormatIsThePersonsAgainAfterAStopInTheMiddle)
{
    AddComic(QStringLiteral("One"), 1)->SetCurrentPrice(123456);
    // The separators are global and are set here to the reverse of the pair restored at the end.
    // After both calls they must be found as set here, whatever format the document itself was
    // written in.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    AppFormatSettings().thousandSeparator = QLatin1Char('.');
    auto process = NewProcess();
    // The change list is filled by hand, without a comparison, so the document has one marked
    // comic to write and no service is needed.
    process->InsertList().Add(root->ItemList()->getItem(0));
    root->ItemList()->getItem(0)->SetMarked(true);
    TKvxXmlStream whole;
    process->GenerateUploadXML(whole, TAction::caUpdate);
    EXPECT_TRUE(whole.Text().contains(QStringLiteral("</morvane>")));
    EXPECT_EQ(AppFormatSettings().decimalSeparator, QLatin1Char(','));
    // From here on the process counts as cancelled, so the second document breaks off before its
    // closing tag. The separators have to come back on that way out too.
    process->CancelProcess();
    TKvxXmlStream stopped;
    process->GenerateUploadXML(stopped, TAction::caUpdate);
    EXPECT_FALSE(stopped.Text().contains(QStringLiteral("</morvane>"))) << "the document ends where the stop came";
    EXPECT_EQ(AppFormatSettings().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(AppFormatSettings().thousandSeparator, QLatin1Char('.'));
    // Other tests share these settings, so they must not be left with the comma as decimal
    // separator.
    AppFormatSettings().decimalSeparator = QLatin1Char('.');
    AppFormatSettings().thousandSeparator = QLatin1Char(',');
}

TEST_F(TesselSyncTest, TheCoverFormCarriesItsPartsInOrderAndTheFileAsItIs)
{
    // The bytes hold a CR LF and two dashes, the characters a boundary line begins with, to show
    // that the file goes into the form untouched. The length of 12 is 2 + 6 letters + 4.
    const QByteArray image("\xff\xd8pixels\r\n--", 12);
    const QByteArray body = TTesselExportProcess::BuildCoverUploadBody("PACKED+/=", QStringLiteral("/a/b/cover 1.jpg"),
                                                                       QStringLiteral("image/jpeg"), image);
    const QByteArray b = "-----------------------------7cf29e12c04";
    // The parts must come as size limit, packed request, file. The file part carries only the last
    // piece of the path, cover 1.jpg, and the closing boundary has two dashes more than the
    // others.
    const QByteArray expected = b + "\r\nContent-Disposition: form-data; name=\"MAX_FILE_SIZE\"\r\n\r\n500000\r\n" + b
        + "\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\nPACKED+/=\r\n" + b
        + "\r\nContent-Disposition: form-data; name=\"picturefile\"; filename=\"cover 1.jpg\"\r\n"
          "Content-Type: image/jpeg\r\n\r\n"
        + image + "\r\n" + b + "--\r\n";
    EXPECT_EQ(body, expected);
    const QByteArray noQ = TTesselExportProcess::BuildCoverUploadBody(QByteArray(), QStringLiteral("c.png"),
                                                                      QStringLiteral("image/png"), image);
    // With nothing packed the q part is left out altogether, not sent empty.
    EXPECT_FALSE(noQ.contains("name=\"q\""));
}

TEST_F(TesselSyncTest, CoversFollowTheSizeRules)
{
    const QString folder = this->folder.path() + QStringLiteral("/covers/");
    QDir().mkpath(folder);
    // The file is closed when the lambda ends, so its size on disk is final by the time the comic
    // receives the path.
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return folder + name;
    };
    struct TCase {
        const char* name;
        QByteArray bytes;
        bool sent;
        bool scaled;
    };
    // The cases sit on both sides of each limit: a width of 1000 goes as it is and 1001 is scaled,
    // 500000 bytes are sent and 500001 are not. A TIFF is refused whatever its size.
    const TCase cases[] = {
        {"square.jpg", PictureBytes("JPEG", 1000, 1000), true, false},
        {"wide.png", PictureBytes("PNG", 1001, 10), true, true},
        {"exact.jpg", PictureBytes("JPEG", 20, 20, 500000), true, false},
        {"over.jpg", PictureBytes("JPEG", 20, 20, 500001), false, false},
        {"scan.tif", PictureBytes("TIFF", 20, 20), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComic* comic = AddComic(QString::fromLatin1(c.name), 1);
        comic->SetFrontImageFile(write(QString::fromLatin1(c.name), c.bytes));
    }
    ASSERT_EQ(Run(true), 5);
    auto process = NewProcess();
    process->ProcessCovers();
    ASSERT_EQ(process->LastError(), 0);
    ASSERT_EQ(process->UploadList().Count(), 5);
    int count = 0;
    process->UploadCovers(count);
    EXPECT_EQ(count, 5) << "every marked cover counts, sent or not";
    const auto uploads = tessel.CoverUploads();
    ASSERT_EQ(uploads.size(), 3u);
    // Five covers were tried and three arrived; the one over the size limit and the TIFF leave an
    // error line each.
    EXPECT_EQ(process->ErrorList().size(), 2);
    for (const QString& line : process->ErrorList())
        EXPECT_TRUE(line.startsWith(QStringLiteral("error#"))) << line.toStdString();
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.maxFileSize, "500000");
        const QString name = QString::fromStdString(upload.fileName);
        for (const TCase& c : cases)
            if (name == QLatin1String(c.name)) {
                EXPECT_TRUE(c.sent) << c.name;
                // A scaled picture is encoded anew, so its bytes cannot be compared; its width
                // must be exactly 1000 and its type still PNG. The others must arrive byte for
                // byte.
                if (c.scaled) {
                    EXPECT_EQ(QImage::fromData(upload.picture).width(), 1000);
                    EXPECT_EQ(upload.contentType, "image/png");
                } else {
                    EXPECT_EQ(upload.picture, c.bytes) << c.name;
                }
            }
    }
    for (TDataItem* item : process->UploadList()) {
        const bool wide = item->FrontImageFile().endsWith(QLatin1String("wide.png"));
        // Only scaling sets ScaledFrontCoverSize, so it tells the one scaled cover from those sent
        // as they are and those refused.
        EXPECT_EQ(item->ScaledFrontCoverSize() > 0, wide);
    }
    // The service now asks for the two it lacks only.
    auto next = NewProcess();
    next->ProcessCovers();
    EXPECT_EQ(next->UploadList().Count(), 2);
}

TEST_F(TesselSyncTest, ARefusedCoverBetweenTwoLeavesOneErrorLineAndTheLastOutcome)
{
    const QString folder = this->folder.path() + QStringLiteral("/covers/");
    QDir().mkpath(folder);
    // The middle of the three is a TIFF, which is refused, so there is a good upload on either
    // side of it.
    for (int i = 0; i < 3; ++i) {
        TComic* comic = AddComic(QStringLiteral("Series %1").arg(i), i);
        QFile file(folder + QStringLiteral("c%1.%2").arg(i).arg(i == 1 ? "tif" : "jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(PictureBytes(i == 1 ? "TIFF" : "JPEG", 30, 40));
        comic->SetFrontImageFile(file.fileName());
    }
    ASSERT_EQ(Run(true), 3);
    auto process = NewProcess();
    process->ProcessCovers();
    ASSERT_EQ(process->UploadList().Count(), 3);
    // Sorting by series fixes the order as Series 0, 1, 2. LastError keeps the outcome of the last
    // upload, so the refused cover must not come last for the check on 0 to hold.
    process->UploadList().SortOnField(root->Field(BookFieldID::dfSeries), 1);
    int count = 0;
    process->UploadCovers(count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(process->ErrorList().size(), 1);
    EXPECT_EQ(process->LastError(), 0) << "the third upload succeeded";

    // A service that refuses covers: the error comes back with its message.
    tessel.RefuseCovers(true);
    QStringList all;
    for (TDataItem* item : *root->ItemList())
        all << item->TesselHash();
    // The service already holds two of the covers and would ask only for the third, so it is told
    // to ask for them all again.
    tessel.AskForCovers(all);
    auto refused = NewProcess();
    refused->ProcessCovers();
    refused->UploadList().SortOnField(root->Field(BookFieldID::dfSeries), 1);
    int again = 0;
    refused->UploadCovers(again);
    EXPECT_EQ(refused->LastError(), 3);
    EXPECT_EQ(refused->LastErrorMsg(), QStringLiteral("Cover refused"));
}

TEST_F(TesselSyncTest, ACoverIsDownloadedOnlyWhenItsSizeDiffersBeyondTheTwoBytes)
{
    TComic* comic = AddComic(QStringLiteral("Sized"), 1);
    const QString local = folder.path() + QStringLiteral("/local.jpg");
    QFile file(local);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(100, 'x'));
    file.close();
    comic->SetFrontImageFile(local);
    TComic service(nullptr, nullptr);
    struct TCase {
        int serviceSize;
        bool differs;
    };
    // The local file has 100 bytes. A service size of 0 or -1 is no usable size and counts as
    // different; 100 and 102 count as the same cover, while 101 does not, so the rule is exactly
    // two bytes more and not a tolerance of up to two.
    for (const TCase c : {TCase{0, true}, TCase{-1, true}, TCase{100, false}, TCase{102, false}, TCase{101, true}}) {
        service.SetUserFrontCoverFileSize(c.serviceSize);
        auto process = NewProcess();
        EXPECT_EQ(process->CoverDiffers(&service, comic), c.differs) << c.serviceSize;
    }
    // A missing local file differs whatever the service says, even with the 100 that matched
    // before.
    comic->SetFrontImageFile(folder.path() + QStringLiteral("/missing.jpg"));
    service.SetUserFrontCoverFileSize(100);
    EXPECT_TRUE(NewProcess()->CoverDiffers(&service, comic));
}

TEST_F(TesselSyncTest, ADownloadTakesTheServicesCoversAndAnAddressNeverNamesAPath)
{
    TComic* comic = AddComic(QStringLiteral("Covered"), 1);
    ASSERT_EQ(Run(true), 1);
    const QByteArray picture = PictureBytes("JPEG", 40, 60);
    tessel.StoreCover(comic->TesselHash(), picture);
    auto process = NewProcess();
    // Nothing in the comic's data changed, hence 0, but the comparison has to run on this process
    // first, because DownloadCovers works from what it found.
    ASSERT_EQ(Run(false, *process), 0);
    int count = 0;
    EXPECT_TRUE(process->DownloadCovers(count));
    EXPECT_EQ(count, 1);
    ASSERT_FALSE(comic->FrontImageFile().isEmpty());
    EXPECT_TRUE(comic->FrontImageFile().startsWith(Prefs->ImageBaseFolder()));
    EXPECT_TRUE(comic->FrontImageFile().endsWith(QLatin1String("_f.jpg")));
    QFile taken(comic->FrontImageFile());
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), picture);
    // The same cover again (the service counts two bytes more): nothing downloaded.
    auto again = NewProcess();
    ASSERT_EQ(Run(false, *again), 0);
    EXPECT_TRUE(again->DownloadCovers(count));
    // The variable still held 1 from the first download, so DownloadCovers must have set it
    // afresh.
    EXPECT_EQ(count, 0);
    // The extension of an address is a known image type, never a path part.
    EXPECT_EQ(ImageExtensionOf(QStringLiteral("http://127.0.0.1/c/x.png?size=/../../etc")), QStringLiteral(".png"));
    // The extension php is no image type, so the fallback .jpg is taken, and nothing of the
    // encoded path that follows gets into the file name.
    EXPECT_EQ(ImageExtensionOf(QStringLiteral("http://127.0.0.1/c/x.php/..%2F..%2Fevil")), QStringLiteral(".jpg"));
}

TEST_F(TesselSyncTest, ThePasswordDigestNeverReachesTheLogsOrTheDebugCopies)
{
    Prefs->SetWriteDebugFiles(true);
    Prefs->SetDebugFilesFolder(folder.path() + QStringLiteral("/debug/"));
    Prefs->SetWriteTesselLog(true);
    // The log level is raised so that detailed lines are written as well; it is global and goes
    // back to 1 at the end.
    SetCurrentLogLevel(99);
    TComic* comic = AddComic(QStringLiteral("Logged"), 1);
    ASSERT_EQ(Run(true), 1);
    comic->SetIssueNr(2);
    ASSERT_EQ(Run(true), 1) << "the update writes a comparison line into the sync log";
    const QByteArray digest = PasswordDigest(QStringLiteral("s3cret-pass")).toLatin1();
    // Three places are searched: the sync log, the copies in the debug folder and the general log.
    QStringList files{TTesselExportProcess::SyncLogFileName()};
    QDirIterator debug(folder.path() + QStringLiteral("/debug/"), QDir::Files);
    while (debug.hasNext())
        files << debug.next();
    files << LogFilePath();
    int read = 0;
    for (const QString& name : files) {
        QFile file(name);
        // A file that cannot be opened is passed over here; the count at the end makes sure that
        // this does not turn the check into one of nothing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++read;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(digest)) << name.toStdString();
        // In a UTF-16 file a zero byte stands between the digest's letters, and the byte search
        // above would miss it, so the same bytes are read as UTF-16 and searched again.
        EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                         .contains(QString::fromLatin1(digest)))
            << name.toStdString();
    }
    EXPECT_GE(read, 3);
    SetCurrentLogLevel(1);
}

} // namespace
} // namespace ik::test
