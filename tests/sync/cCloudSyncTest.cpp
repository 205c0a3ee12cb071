// The two-way exchange against our fake cloud: collections that converge,
// runs cut off at every request kind, the USN bookkeeping and its mends.
#include "CloudSyncFixtures.h"

#include "comic/cComicSection.h"
#include "model/cLoans.h"
#include "support/ImageBytes.h"
#include "services/MessageDialogs.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <atomic>
#include <map>
#include <chrono>
#include <thread>

using namespace ik::test;

namespace {

void RemoveComic(TRootItem& root, int index)
{
    TDataItem* item = root.ItemList()->getItem(index);
    root.SyncDeleteList().append(item->TesselHash());
    root.FilteredItemList().RemoveIf([item](TDataItem* entry) { return entry == item; });
    root.LoanList().ExtractIf([item](TDataItem* entry) {
        auto* loan = dynamic_cast<TLoanInfo*>(entry);
        return loan && loan->Item() == item;
    });
    root.ItemList()->ExtractIf([item](TDataItem* entry) { return entry == item; });
}

void EditComic(TRootItem& root, int index, const QString& notes)
{
    auto* comic = static_cast<TComic*>(root.ItemList()->getItem(index));
    comic->MainComicSection()->SetNotes(notes);
    comic->SetDirty(true);
}

} // namespace

TEST_F(CloudSyncTest, TwoCollectionsOnOneAccountConvergeAndASecondRunMovesNothing)
{
    auto a = Collection(12, 7, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    // Characters beyond the Basic Multilingual Plane travel both ways.
    static_cast<TComic*>(a->ItemList()->getItem(0))->MainComicSection()->SetTitle(QStringLiteral("Stars \U0001F31F"));
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(cloud.Total(), 12);
    EXPECT_EQ(a->USN(), cloud.UpdateCount());
    EXPECT_EQ(DirtyCount(*a), 0);
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(Contents(*a), Contents(*b));
    EXPECT_EQ(static_cast<TComic*>(b->FindItemByHash(a->ItemList()->getItem(0)->TesselHash()))
                  ->MainComicSection()
                  ->Title(),
              QStringLiteral("Stars \U0001F31F"));

    // Both sides change: an edit and a removal there, a new comic here.
    EditComic(*a, 2, QStringLiteral("edited on a"));
    RemoveComic(*a, 5);
    static_cast<TComic*>(b->ItemList()->AddNew())->MainComicSection()->SetTitle(QStringLiteral("Only on b"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(a->ItemList()->Count(), 12);
    EXPECT_EQ(Contents(*a), Contents(*b));
    EXPECT_EQ(cloud.Total(), 12);

    // In step: each side only asks for the state.
    const int before = static_cast<int>(cloud.Actions().size());
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    const QStringList after = cloud.Actions().mid(before);
    EXPECT_EQ(after, QStringList({QStringLiteral("getsyncstate"), QStringLiteral("getsyncstate")}));
}

namespace {

enum class TCut { Drop, ServerError, Malformed, Empty, ErrorEnvelope, TimeOut, ReplyLost, Cancel, ProgramEnded };

const char* CutName(TCut cut)
{
    static const char* const kNames[] = {"dropped", "HTTP 500", "malformed", "empty", "error envelope",
                                         "time-out", "reply lost after storing", "Cancel", "program ended"};
    return kNames[static_cast<int>(cut)];
}

} // namespace

// A run cut off at any request loses nothing, and a run after it finishes
// the job: both collections and the cloud end alike, with every change of
// either side and the covers of both. A run that clears the cloud is cut off
// at its reset; the job then is the cloud holding this collection, which the
// other computer, asked, uploads again as it is.
TEST_F(CloudSyncTest, ARunCutOffAtAnyRequestLosesNothingAndTheNextRunFinishesTheJob)
{
    const QStringList kinds = {QStringLiteral("getsyncstate"), QStringLiteral("getsyncchunk"),
                               QStringLiteral("update"),       QStringLiteral("delete"),
                               QStringLiteral("uploadcover"),  QStringLiteral("downloadcover"),
                               QStringLiteral("reset")};
    const std::vector<TCut> cuts = {TCut::Drop,     TCut::ServerError, TCut::Malformed, TCut::Empty,
                                    TCut::ErrorEnvelope, TCut::TimeOut, TCut::ReplyLost, TCut::Cancel,
                                    TCut::ProgramEnded};
    const QString cover = folder.filePath(QStringLiteral("cover.jpg"));
    {
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QtPicture("JPEG", 40, 60, Qt::blue));
    }
    // The other computer's cover, which this one downloads.
    const QString theirCover = folder.filePath(QStringLiteral("their.jpg"));
    const QByteArray theirPicture = QtPicture("JPEG", 30, 45, Qt::red);
    {
        QFile file(theirCover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirPicture);
    }
    Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images/")));
    QDir().mkpath(Prefs->ImageBaseFolder());
    int round = 0;
    for (const QString& kind : kinds) {
        for (TCut cut : cuts) {
            const bool clearing = kind == QLatin1String("reset");
            if (cut == TCut::ReplyLost && (kind.startsWith(QLatin1String("get")) || kind == QLatin1String("downloadcover")))
                continue; // asking stores nothing
            SCOPED_TRACE(kind.toStdString() + " " + CutName(cut));
            ++round;
            fake.ClearFaults();
            cloud.beforeRequest = nullptr;
            // Two computers in step, then changes on both sides.
            const QString name = QStringLiteral("r%1").arg(round);
            auto a = Collection(6, static_cast<std::uint32_t>(round), name + QStringLiteral("a"));
            auto b = Collection(0, 0, name + QStringLiteral("b"));
            {
                auto clear = Process(*a);
                bool choice = false;
                Prefs->SetCloudSyncDBGuid(QString());
                clear->Init();
                ASSERT_NE(clear->ClearCloud(choice), stError);
                machineGuid[a.get()] = Prefs->CloudSyncDBGuid();
            }
            ASSERT_TRUE(Sync(*a));
            ASSERT_TRUE(Sync(*b));
            auto* edited = static_cast<TComic*>(a->ItemList()->getItem(1));
            const QString editedHash = edited->TesselHash();
            edited->MainComicSection()->SetNotes(QStringLiteral("notes of round %1").arg(round));
            edited->SetFrontImageFile(cover);
            edited->SetDirty(true);
            const QString removedHash = a->ItemList()->getItem(4)->TesselHash();
            RemoveComic(*a, 4);
            auto* theirs = static_cast<TComic*>(b->ItemList()->getItem(2));
            const QString theirHash = theirs->TesselHash();
            theirs->MainComicSection()->SetNotes(QStringLiteral("their notes %1").arg(round));
            theirs->SetFrontImageFile(theirCover);
            theirs->SetDirty(true);
            cloud.coverNeeded = {editedHash, theirHash};
            ASSERT_TRUE(Sync(*b));
            ASSERT_FALSE(cloud.Items()[theirHash].front.empty());
            QString error;
            ASSERT_TRUE(WriteCollectionFile(*a, a->FileName(), error));
            const QString beforeRun = a->FileName() + QStringLiteral(".before");
            QFile::remove(beforeRun);
            ASSERT_TRUE(QFile::copy(a->FileName(), beforeRun));

            // The cut.
            timeOut = 0;
            // A cover download is a plain request to the cover's own address.
            const bool download = kind == QLatin1String("downloadcover");
            const std::string path = download ? cloud.CoverPath(theirHash, true) : "/";
            const QString action = download ? QString() : kind;
            switch (cut) {
            case TCut::Drop:
            case TCut::ProgramEnded:
                fake.Fault(path, action, {TFault::Drop});
                break;
            case TCut::ServerError:
                fake.Fault(path, action, {TFault::Status, 500});
                break;
            case TCut::Malformed:
                fake.Fault(path, action, {TFault::MalformedXml});
                break;
            case TCut::Empty:
                fake.Fault(path, action, {TFault::EmptyBody});
                break;
            case TCut::ErrorEnvelope:
                fake.Fault(path, action, {TFault::ErrorEnvelope, 500, QStringLiteral("Try later")});
                break;
            case TCut::TimeOut:
                timeOut = 1;
                fake.Fault(path, action, {TFault::Slow, 0, QString(), 2500});
                break;
            case TCut::ReplyLost:
                cloud.LoseReplyAfterStoring(kind);
                break;
            case TCut::Cancel:
                cloud.beforeRequest = [this, kind](FakeCloudSync&, const QString& asked) {
                    if (asked == kind && currentProcess)
                        currentProcess->CancelProcess();
                };
                break;
            }
            expectSuccess = false;
            clearFirst = clearing;
            Sync(*a, -1, -1, cut == TCut::TimeOut);
            clearFirst = false;
            expectSuccess = true;
            timeOut = 0;
            fake.ClearFaults();
            cloud.beforeRequest = nullptr;
            if (cut == TCut::TimeOut)
                std::this_thread::sleep_for(std::chrono::milliseconds(1600)); // the slow reply's end

            if (cut == TCut::ProgramEnded) {
                // Nothing of the run was kept: the file as it was before.
                machineGuid[nullptr] = machineGuid[a.get()];
                a = NewComicRoot();
                QString readError;
                ASSERT_TRUE(ReadCollectionFile(*a, beforeRun, readError)) << readError.toStdString();
                a->SetFileName(folder.filePath(name + QStringLiteral("a.ikv")));
                machineGuid[a.get()] = machineGuid[nullptr];
            }
            // Nothing lost on this side: the edit is here, the removal too.
            ASSERT_NE(a->FindItemByHash(editedHash), nullptr);
            EXPECT_EQ(a->FindItemByHash(removedHash), nullptr);

            // The next runs finish the job.
            if (clearing) {
                clearFirst = true;
                ASSERT_TRUE(Sync(*a));
                clearFirst = false;
                EXPECT_EQ(cloud.Total(), a->ItemList()->Count()) << "the cloud holds this collection";
                EXPECT_EQ(cloud.ValueOf(editedHash, QStringLiteral("notes")),
                          QStringLiteral("notes of round %1").arg(round));
                EXPECT_FALSE(cloud.Items()[editedHash].front.empty());
                EXPECT_EQ(cloud.Items().count(removedHash), 0u);
                EXPECT_EQ(DirtyCount(*a), 0);
                urlAnswer = mrYes;
                ASSERT_TRUE(Sync(*b));
                urlAnswer = -1;
                ASSERT_TRUE(Sync(*a));
            } else {
                ASSERT_TRUE(Sync(*a));
                ASSERT_TRUE(Sync(*b));
                ASSERT_TRUE(Sync(*a));
                EXPECT_EQ(cloud.ValueOf(editedHash, QStringLiteral("notes")),
                          QStringLiteral("notes of round %1").arg(round));
                EXPECT_EQ(cloud.ValueOf(theirHash, QStringLiteral("notes")),
                          QStringLiteral("their notes %1").arg(round));
                EXPECT_TRUE(cloud.Items()[removedHash].deleted);
                EXPECT_FALSE(cloud.Items()[editedHash].front.empty());
                EXPECT_EQ(b->FindItemByHash(removedHash), nullptr);
            }
            EXPECT_EQ(Contents(*a), Contents(*b));
            EXPECT_EQ(DirtyCount(*a), 0);
            EXPECT_EQ(a->USN(), cloud.UpdateCount());
            // The other computer's cover came down here.
            TDataItem* theirsHere = a->FindItemByHash(theirHash);
            ASSERT_NE(theirsHere, nullptr);
            QFile taken(theirsHere->FrontImageFile());
            EXPECT_TRUE(taken.open(QIODevice::ReadOnly)) << theirsHere->FrontImageFile().toStdString();
            EXPECT_EQ(taken.readAll(), theirPicture);
        }
    }
}

namespace {

QString WritePicture(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return file;
}

} // namespace

// Another computer's batch mixes kinds in one chunk: an edit, then an added
// comic with a cover, then a removal. The chunk is applied by kind (the
// removal first, the edit last); a run here stopped at each step skips none
// of the changes, and the next run brings everything.
TEST_F(CloudSyncTest, ARunStoppedAtAnyStepOfAMixedChunkSkipsNoChangeAndTheNextRunBringsAll)
{
    Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images/")));
    const QByteArray picture = QtPicture("JPEG", 24, 36, Qt::magenta);
    const QString cover = WritePicture(folder.filePath(QStringLiteral("new.jpg")), picture);
    ASSERT_FALSE(cover.isEmpty());
    const QStringList stops = {QStringLiteral("Removing"), QStringLiteral("Downloading cover"),
                               QStringLiteral("Adding"), QStringLiteral("Updating")};
    int round = 0;
    for (const QString& stop : stops) {
        SCOPED_TRACE(stop.toStdString());
        ++round;
        const QString name = QStringLiteral("mixed%1").arg(round);
        auto a = Collection(5, static_cast<std::uint32_t>(60 + round), name + QStringLiteral("a"));
        auto b = Collection(0, 0, name + QStringLiteral("b"));
        clearFirst = true;
        ASSERT_TRUE(Sync(*a));
        clearFirst = false;
        ASSERT_TRUE(Sync(*b));
        // There: the edit, the addition with its cover, the removal, in that order.
        const QString editedHash = a->ItemList()->getItem(1)->TesselHash();
        EditComic(*a, 1, QStringLiteral("edited in round %1").arg(round));
        auto* added = static_cast<TComic*>(a->ItemList()->AddNew());
        added->MainComicSection()->SetTitle(QStringLiteral("Added in round %1").arg(round));
        added->SetFrontImageFile(cover);
        added->SetDirty(true);
        const QString addedHash = added->TesselHash();
        cloud.coverNeeded = {addedHash};
        const QString removedHash = a->ItemList()->getItem(3)->TesselHash();
        RemoveComic(*a, 3);
        ASSERT_TRUE(Sync(*a));
        ASSERT_FALSE(cloud.Items()[addedHash].front.empty());

        // Here: the run stops at the step.
        bool stopped = false;
        onGUIMessage = [&](const QString& text) {
            if (!stopped && text.startsWith(stop) && currentProcess) {
                stopped = true;
                currentProcess->CancelProcess();
            }
        };
        expectSuccess = false;
        Sync(*b);
        expectSuccess = true;
        onGUIMessage = nullptr;
        EXPECT_TRUE(stopped);

        // The next run brings everything.
        ASSERT_TRUE(Sync(*b));
        EXPECT_EQ(Contents(*a), Contents(*b));
        EXPECT_EQ(b->FindItemByHash(removedHash), nullptr);
        TDataItem* edited = b->FindItemByHash(editedHash);
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(static_cast<TComic*>(edited)->MainComicSection()->Notes(),
                  QStringLiteral("edited in round %1").arg(round));
        TDataItem* addedHere = b->FindItemByHash(addedHash);
        ASSERT_NE(addedHere, nullptr);
        QFile taken(addedHere->FrontImageFile());
        EXPECT_TRUE(taken.open(QIODevice::ReadOnly)) << addedHere->FrontImageFile().toStdString();
        EXPECT_EQ(taken.readAll(), picture);
        EXPECT_EQ(b->USN(), cloud.UpdateCount());
        EXPECT_EQ(DirtyCount(*b), 0);
    }
}

// An error-free chunk reply with no items and no high number, while the
// state said the other computer's comics wait: no catching up, an error
// that changes nothing, and the next run brings them.
TEST_F(CloudSyncTest, AnEmptyChunkReplyIsAnErrorThatChangesNothing)
{
    auto a = Collection(5, 81, QStringLiteral("emptya"));
    auto b = Collection(0, 0, QStringLiteral("emptyb"));
    ASSERT_TRUE(Sync(*a));
    cloud.emptyChunkReplies = 1;
    expectSuccess = false;
    EXPECT_FALSE(Sync(*b));
    expectSuccess = true;
    EXPECT_EQ(b->USN(), 0);
    EXPECT_EQ(b->ItemList()->Count(), 0);
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(b->ItemList()->Count(), 5);
    EXPECT_EQ(Contents(*a), Contents(*b));
    EXPECT_EQ(b->USN(), cloud.UpdateCount());
}

// The person edits a comic on the graphical thread while its upload is on
// the wire: the reply does not take the edit for sent; the next sync sends it.
TEST_F(CloudSyncTest, AnEditMadeWhileItsComicIsOnTheWireGoesUpWithTheNextSync)
{
    auto a = Collection(3, 82, QStringLiteral("wire"));
    ASSERT_TRUE(Sync(*a));
    auto* comic = static_cast<TComic*>(a->ItemList()->getItem(1));
    const QString hash = comic->TesselHash();
    EditComic(*a, 1, QStringLiteral("written"));
    std::atomic<bool> edited{false};
    cloud.beforeRequest = [&](FakeCloudSync&, const QString& action) {
        if (action != QLatin1String("update") || edited)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                comic->MainComicSection()->SetNotes(QStringLiteral("typed while sending"));
                comic->Modify();
                edited = true;
            },
            Qt::QueuedConnection);
        for (int i = 0; i < 500 && !edited; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ASSERT_TRUE(Sync(*a));
    cloud.beforeRequest = nullptr;
    ASSERT_TRUE(edited) << "the edit ran while the request was answered";
    EXPECT_EQ(cloud.ValueOf(hash, QStringLiteral("notes")), QStringLiteral("written"));
    EXPECT_TRUE(comic->Dirty()) << "the edit is still to send";
    ASSERT_TRUE(Sync(*a));
    EXPECT_EQ(cloud.ValueOf(hash, QStringLiteral("notes")), QStringLiteral("typed while sending"));
    EXPECT_EQ(DirtyCount(*a), 0);
}

// This computer last synced another collection; "Clear the cloud and upload
// this one?" answered Yes clears the cloud once, asks nothing more, and the
// cloud then holds this collection.
TEST_F(CloudSyncTest, ClearingTheCloudForAnotherCollectionAsksOnceAndUploadsThisOne)
{
    auto other = Collection(3, 83, QStringLiteral("other"));
    auto mine = Collection(4, 84, QStringLiteral("mine"));
    ASSERT_TRUE(Sync(*other));
    machineGuid[mine.get()] = machineGuid[other.get()];
    urlAnswer = mrYes;
    ASSERT_TRUE(Sync(*mine));
    urlAnswer = -1;
    EXPECT_EQ(urlQuestions, 1);
    EXPECT_EQ(cloud.Actions().count(QStringLiteral("reset")), 1);
    EXPECT_EQ(cloud.Total(), 4);
    for (int i = 0; i < mine->ItemList()->Count(); ++i)
        EXPECT_FALSE(cloud.ValueOf(mine->ItemList()->getItem(i)->TesselHash(), QStringLiteral("hash")).isEmpty());
    EXPECT_EQ(DirtyCount(*mine), 0);
    EXPECT_EQ(mine->USN(), cloud.UpdateCount());
    EXPECT_EQ(machineGuid[mine.get()], mine->DBGuid());
}

// The other computer edits one comic and removes another that were both
// changed here meanwhile: this computer's versions win whole, the removed
// one comes back to the cloud, and the run names both.
TEST_F(CloudSyncTest, AComicChangedHereWinsOverTheCloudsEditOrRemovalAndIsNamed)
{
    auto a = Collection(4, 85, QStringLiteral("conflicta"));
    auto b = Collection(0, 0, QStringLiteral("conflictb"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    const QString editedHash = a->ItemList()->getItem(1)->TesselHash();
    const QString removedHash = a->ItemList()->getItem(2)->TesselHash();
    EditComic(*b, b->ItemList()->IndexOf(b->FindItemByHash(editedHash)), QStringLiteral("b's notes"));
    RemoveComic(*b, b->ItemList()->IndexOf(b->FindItemByHash(removedHash)));
    ASSERT_TRUE(Sync(*b));
    EditComic(*a, 1, QStringLiteral("a's notes"));
    EditComic(*a, 2, QStringLiteral("a's kept notes"));
    guiMessages.clear();
    ASSERT_TRUE(Sync(*a));
    const QStringList kept = guiMessages.filter(QStringLiteral("Kept this computer's version of"));
    EXPECT_EQ(kept.size(), 2) << guiMessages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(kept.filter(a->FindItemByHash(editedHash)->DisplayString()).isEmpty());
    ASSERT_NE(a->FindItemByHash(removedHash), nullptr);
    EXPECT_FALSE(kept.filter(a->FindItemByHash(removedHash)->DisplayString()).isEmpty());
    EXPECT_FALSE(cloud.Items()[removedHash].deleted);
    EXPECT_EQ(cloud.ValueOf(editedHash, QStringLiteral("notes")), QStringLiteral("a's notes"));
    EXPECT_EQ(cloud.ValueOf(removedHash, QStringLiteral("notes")), QStringLiteral("a's kept notes"));
    ASSERT_TRUE(Sync(*b));
    EXPECT_NE(b->FindItemByHash(removedHash), nullptr);
    EXPECT_EQ(Contents(*a), Contents(*b));
}

// In an automatic sync covers come down in threads. One that does not
// arrive is owed: the run goes back before its change, the next run fetches
// it, and the delivered cover is saved with the collection.
TEST_F(CloudSyncTest, ACoverThatDidNotArriveInAnAutomaticSyncComesWithTheNextAndIsSaved)
{
    Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images/")));
    auto a = Collection(3, 86, QStringLiteral("owed"));
    auto b = Collection(0, 0, QStringLiteral("owedb"));
    ASSERT_TRUE(Sync(*a));
    const QString hash = a->ItemList()->getItem(0)->TesselHash();
    const QByteArray picture = QtPicture("JPEG", 16, 24, Qt::green);
    cloud.SetCover(hash, picture.toStdString());
    EditComic(*a, 0, QStringLiteral("with a cover"));
    ASSERT_TRUE(Sync(*a));
    const QString stored = folder.filePath(QStringLiteral("delivered.jpg"));
    const auto run = [&] {
        std::vector<std::unique_ptr<TCloudCoverDownloadThread>> threads;
        auto process = Process(*b, true);
        process->SetCoverDownloadThreads(
            &threads,
            [&](const QByteArray& bytes, int id) {
                TDataItem* item = b->ItemList()->FindByID(id);
                if (!item || WritePicture(stored, bytes).isEmpty())
                    return false;
                item->SetFrontImageFile(stored);
                return true;
            },
            {});
        Prefs->SetCloudSyncDBGuid(machineGuid[b.get()]);
        bool choice = false;
        const bool ok = process->Synchronize(choice, false) == stOK && process->SyncChanges(-1, -1);
        machineGuid[b.get()] = Prefs->CloudSyncDBGuid();
        return ok;
    };
    fake.Fault(cloud.CoverPath(hash, true), QString(), {TFault::Status, 404});
    EXPECT_TRUE(run());
    EXPECT_LT(b->USN(), cloud.UpdateCount()) << "the cover's change is not done";
    EXPECT_NE(b->FindItemByHash(hash)->FrontImageFile(), stored);
    fake.ClearFaults();
    EXPECT_TRUE(run());
    EXPECT_EQ(b->FindItemByHash(hash)->FrontImageFile(), stored);
    EXPECT_EQ(b->USN(), cloud.UpdateCount());
    // The file holds the cover without another save.
    auto reread = NewComicRoot();
    QString error;
    ASSERT_TRUE(ReadCollectionFile(*reread, b->FileName(), error)) << error.toStdString();
    ASSERT_NE(reread->FindItemByHash(hash), nullptr);
    EXPECT_EQ(reread->FindItemByHash(hash)->FrontImageFile(), stored);
    EXPECT_EQ(Contents(*a), Contents(*b));
}

#include "support/ComicFieldComparison.h"

// Fully filled generated comics go up from one collection and come down into
// another; every field arrives as it left, except those the cloud's item XML
// does not carry and those that belong to each computer.
TEST_F(CloudSyncTest, FullyFilledComicsArriveWithEveryField)
{
    const std::set<int>& notCarried = CloudUncarriedFields();
    auto a = Collection(20, 91, QStringLiteral("fulla"));
    auto b = Collection(0, 0, QStringLiteral("fullb"));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    QStringList differences = DifferingComicFields(*a, *b, notCarried);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();

    // Edited on the other side, every field comes back.
    for (int i = 0; i < b->ItemList()->Count(); i += 3)
        EditComic(*b, i, QStringLiteral("edited there %1").arg(i));
    ASSERT_TRUE(Sync(*b));
    ASSERT_TRUE(Sync(*a));
    differences = DifferingComicFields(*b, *a, notCarried);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

#include "services/ErrorDialog.h"

// A download whose collection cannot be saved: the save's own error box
// once, the run ends as failed and never reports the changes synchronized.
TEST_F(CloudSyncTest, ADownloadWhoseSavesFailEndsAsAFailedRun)
{
    auto a = Collection(4, 92, QStringLiteral("savea"));
    auto b = Collection(0, 0, QStringLiteral("saveb"));
    ASSERT_TRUE(Sync(*a));
    // The collection's folder is gone: no save can write it.
    b->SetFileName(folder.filePath(QStringLiteral("gone/saveb.ikv")));
    QStringList boxes;
    SetErrorDialogHandler([&boxes](const QString& text) { boxes << text; });
    guiMessages.clear();
    expectSuccess = false;
    const bool synced = Sync(*b, 1);
    expectSuccess = true;
    SetErrorDialogHandler(nullptr);
    EXPECT_FALSE(synced);
    EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(guiMessages.filter(QStringLiteral("changes synchronized")).isEmpty())
        << guiMessages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lastError.isEmpty());
}

namespace {

// Each comic's loans as text, by the comic's online hash: who, when lent,
// when back, notes; and whether the loan is the comic's current one.
std::map<QString, QStringList> LoansByComic(TRootItem& root)
{
    std::map<QString, QStringList> result;
    for (TDataItem* item : *root.ItemList()) {
        QStringList loans;
        for (TDataItem* entry : item->LoanList()) {
            auto* loan = dynamic_cast<TLoanInfo*>(entry);
            if (!loan)
                continue;
            loans << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(TLookupItem::SafeName(loan->Loaner()))
                         .arg(loan->LoanDate(), 0, 'f', 3)
                         .arg(loan->ReturnDate(), 0, 'f', 3)
                         .arg(loan->Notes())
                         .arg(loan->Item() == item ? QStringLiteral("own") : QStringLiteral("other"))
                         .arg(item->LoanInfo() == loan ? QStringLiteral("current") : QString());
        }
        loans.sort();
        result[item->TesselHash()] = loans;
    }
    return result;
}

} // namespace

// Loans find their comic through the sync's index of hashes: on the first
// download and on a later update each comic keeps its own loans.
TEST_F(CloudSyncTest, LoansArriveOnTheirOwnComics)
{
    auto a = Collection(40, 17, QStringLiteral("loansa"));
    auto b = Collection(0, 0, QStringLiteral("loansb"));
    int lent = 0;
    for (TDataItem* item : *a->ItemList())
        lent += item->LoanList().Count() > 0 ? 1 : 0;
    ASSERT_GT(lent, 0) << "the generated comics hold no loans";
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(LoansByComic(*a), LoansByComic(*b));

    for (int i = 0; i < a->ItemList()->Count(); i += 4)
        EditComic(*a, i, QStringLiteral("edited here %1").arg(i));
    ASSERT_TRUE(Sync(*a));
    ASSERT_TRUE(Sync(*b));
    EXPECT_EQ(LoansByComic(*a), LoansByComic(*b));
}
