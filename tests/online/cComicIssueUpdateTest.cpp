// Single and batch detail updates of linked comics against the fake.
#include "online/UpdateFixtures.h"
#include "online/cComicIssueUpdate.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace ik::test {
namespace {

// Both texts are put in by one arg call, so a percent sign in the title cannot be taken for the
// second marker. They go in unescaped and must already be valid XML. The extra part lands beside
// the main section, not inside it.
QString TitleDetail(const QString& title, const QString& extra = QString())
{
    return QStringLiteral("<mainsection><title>%1</title></mainsection>%2").arg(title, extra);
}

// Only the title rule is set to replace, while the picture rules are set to leave things alone. A
// changed title is therefore the plain sign that a reply was applied, and a test about pictures or
// creators switches on the rule it needs.
class ComicIssueUpdateTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ComicPrefs->SetUpdateTitlePref(kUpdateReplace);
        ComicPrefs->SetUpdateFrontCoverPref(kUpdateLeave);
        ComicPrefs->SetUpdateBackCoverPref(kUpdateLeave);
        ComicPrefs->SetUpdatePreviewArtPref(kUpdateLeave);
        ComicPrefs->SetUpdateBackdropPref(kUpdateLeave);
    }
    // Returns the comic if the update changed it and nullptr otherwise, so nullptr alone does not
    // mean failure; the error tells the two apart. A caller that wants to ask Success() or
    // Updated() afterwards passes its own update in keep, since the local one is gone on return.
    TDataItem* UpdateOne(TComic* comic, TAddError& error, TComicIssueUpdate* keep = nullptr)
    {
        TComicIssueUpdate own(LogSink());
        TComicIssueUpdate& update = keep ? *keep : own;
        update.SetUpdateItem(comic);
        update.SetQZComicID(comic->QZComicID());
        return update.UpdateOnline(error, false, true);
    }
};

TEST_F(ComicIssueUpdateTest, SingleUpdateChangesOnlyWhatDiffers)
{
    TComic* comic = LinkedComic(7, QStringLiteral("Same"));
    store.details[7] = TitleDetail(QStringLiteral("Same"));
    // Cleared after the set-up, so that the Dirty() checks below speak only of what the update
    // did.
    comic->SetDirty(false);

    TComicIssueUpdate update(LogSink());
    // Starts at a value other than the expected one, so aeNone afterwards shows that the update
    // really set it.
    TAddError error = aeAborted;
    EXPECT_EQ(UpdateOne(comic, error, &update), nullptr);
    EXPECT_EQ(error, aeNone);
    EXPECT_TRUE(update.Success()) << "an unchanged detail is still a success";
    EXPECT_FALSE(update.Updated());
    EXPECT_FALSE(Logged(QStringLiteral("Updated:")));
    EXPECT_FALSE(comic->Dirty());

    store.details[7] = TitleDetail(QStringLiteral("Renamed"));
    // The same comic is asked for again and only the title in the store differs, which is enough
    // to return the comic, mark it dirty and log the change.
    EXPECT_EQ(UpdateOne(comic, error), comic);
    EXPECT_EQ(Title(comic), QStringLiteral("Renamed"));
    EXPECT_TRUE(comic->Dirty());
    EXPECT_TRUE(Logged(QStringLiteral("Updated:")));

    // The request names the comic and the currency.
    const TDecodedEnvelope last = fake.Envelopes().back();
    EXPECT_EQ(last.action, QStringLiteral("detail"));
    EXPECT_TRUE(last.text.contains(QStringLiteral("<comicid>7</comicid>")));
    EXPECT_TRUE(last.text.contains(QStringLiteral("<currency>")));
}

TEST_F(ComicIssueUpdateTest, NoDetailLeavesTheComicAlone)
{
    // Both comics end in aeNoResults, but by different ways: the id 0 is turned down before
    // anything is sent, while 99 is sent and has no entry in the store. The request count must be
    // checked between the two calls, as the second one does send.
    TComic* unlinked = LinkedComic(0, QStringLiteral("Unlinked"));
    TComic* unknown = LinkedComic(99, QStringLiteral("Unknown"));
    TAddError error = aeNone;
    EXPECT_EQ(UpdateOne(unlinked, error), nullptr);
    EXPECT_EQ(error, aeNoResults);
    EXPECT_EQ(Requests(QStringLiteral("detail")), 0) << "an unlinked comic sends nothing";
    EXPECT_EQ(UpdateOne(unknown, error), nullptr);
    EXPECT_EQ(error, aeNoResults);
    EXPECT_EQ(Title(unknown), QStringLiteral("Unknown"));
    EXPECT_TRUE(Logged(QStringLiteral("Comic not found")));

    // An error page with status 200 in place of the detail is no detail.
    TComic* paged = LinkedComic(5, QStringLiteral("Paged"));
    // The store holds a good detail for this comic, so a title of "Renamed" would show that the
    // reply was read in spite of the HTML page.
    store.details[5] = TitleDetail(QStringLiteral("Renamed"));
    fake.Fault("/almanex.php", QStringLiteral("detail"), {TFault::HtmlPage});
    EXPECT_EQ(UpdateOne(paged, error), nullptr);
    EXPECT_EQ(error, aeNoResults);
    EXPECT_EQ(Title(paged), QStringLiteral("Paged"));
    EXPECT_FALSE(Logged(QStringLiteral("Details retrieved")));
}

TEST_F(ComicIssueUpdateTest, CoverRulesOffKeepWhatTheComicHad)
{
    // The picture can be fetched, so zero hits below mean that the rule kept the update from
    // asking for it. They do not come from a missing file.
    fake.ServeBytes("/cover.jpg", JpegBytes(), "image/jpeg");
    const QString cover = QStringLiteral("<coverfront>%1/cover.jpg</coverfront>").arg(fake.BaseUrl());
    // One comic has a cover and one has none. The leave rule must neither replace the first nor
    // fill the second, which sets it apart from a rule that fills empty fields.
    TComic* with = LinkedComic(1);
    with->SetCoverFront(QStringLiteral("/covers/mine.jpg"));
    TComic* without = LinkedComic(2);
    store.details[1] = TitleDetail(QStringLiteral("Comic 1"), cover);
    store.details[2] = TitleDetail(QStringLiteral("Comic 2"), cover);
    TAddError error = aeNone;
    UpdateOne(with, error);
    UpdateOne(without, error);
    EXPECT_EQ(with->CoverFront(), QStringLiteral("/covers/mine.jpg"));
    EXPECT_TRUE(without->CoverFront().isEmpty());
    EXPECT_EQ(fake.Hits("/cover.jpg"), 0);

    // With the rule on, the cover is fetched into the image folder.
    ComicPrefs->SetUpdateFrontCoverPref(kUpdateReplace);
    // Only this comic is updated again, so exactly one hit is expected for the cover.
    UpdateOne(without, error);
    EXPECT_FALSE(without->CoverFront().isEmpty());
    // Each logged error is reported with its own text, which says more than a failed count would.
    for (const auto& entry : log)
        if (entry.error)
            ADD_FAILURE() << entry.message.toStdString();
    EXPECT_EQ(fake.Hits("/cover.jpg"), 1);
}

// Under the Replace rule a picture changes only for one that arrived.
TEST_F(ComicIssueUpdateTest, ReplaceRuleNeverLosesAPicture)
{
    fake.ServeBytes("/art.jpg", JpegBytes(), "image/jpeg");
    ComicPrefs->SetUpdateFrontCoverPref(kUpdateReplace);
    ComicPrefs->SetUpdatePreviewArtPref(kUpdateReplace);
    const QString base = fake.BaseUrl();
    // The extra part is what the reply adds to the title, and artChanges tells whether the preview
    // art may differ afterwards. The front cover has no such flag because no case delivers one
    // that can be fetched.
    struct TCase {
        const char* name;
        QString extra;
        bool artChanges;
    } cases[] = {
        {"pictures missing on the server",
         QStringLiteral("<coverfront>%1/gone.jpg</coverfront><previewart>%1/gone-art.jpg</previewart>").arg(base), false},
        {"no pictures in the reply", QString(), false},
        {"preview art that arrives", QStringLiteral("<previewart>%1/art.jpg</previewart>").arg(base), true},
    };
    int id = 10;
    for (const TCase& c : cases) {
        // Each case works on a new id, 11 to 13, so no comic or stored detail is shared between
        // cases.
        TComic* comic = LinkedComic(++id, QStringLiteral("Same"));
        comic->SetCoverFront(QStringLiteral("/covers/mine.jpg"));
        comic->SetPreviewArtFile(QStringLiteral("/covers/mine-art.jpg"));
        store.details[id] = TitleDetail(QStringLiteral("Same"), c.extra);
        // The log is emptied for each case, because the check for "Updated:" looks for a line that
        // another case could have left.
        log.clear();
        TAddError error = aeNone;
        TDataItem* updated = UpdateOne(comic, error);
        EXPECT_EQ(error, aeNone) << c.name;
        EXPECT_EQ(comic->CoverFront(), QStringLiteral("/covers/mine.jpg")) << c.name;
        if (c.artChanges) {
            // The update chooses the name of the new file, so only its existence is checked. In
            // the other cases the old path must stay as it was.
            EXPECT_TRUE(QFile::exists(comic->GetPreviewArtFile())) << c.name;
            EXPECT_EQ(updated, comic) << c.name;
        } else {
            EXPECT_EQ(comic->GetPreviewArtFile(), QStringLiteral("/covers/mine-art.jpg")) << c.name;
            EXPECT_EQ(updated, nullptr) << c.name << ": nothing changed, nothing counted";
            EXPECT_FALSE(Logged(QStringLiteral("Updated:"))) << c.name;
        }
    }
}

TEST_F(ComicIssueUpdateTest, ListsAreOnlyClearedForReplaceAndNotWhenUserEdited)
{
    // A case sets the rule for creators and whether the user edited the list, and kept says if the
    // one local writer should survive.
    struct TCase {
        const char* name;
        int creatorsRule;
        bool custom;
        bool kept;
    };
    const TCase cases[] = {
        {"replace clears", kUpdateReplace, false, false},
        {"replace keeps a user-edited list", kUpdateReplace, true, true},
        {"fill-empty keeps", kUpdateEmptyFields, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComicPrefs->SetUpdateCreatorsPref(c.creatorsRule);
        TComic* comic = LinkedComic(50);
        comic->setValueAsLookupItem(root->Field(ComicFieldID::dfWriter),
                                    root->CreditList()->GetLookupItemByName(QStringLiteral("Local Writer")), nullptr,
                                    caAdd);
        comic->MainComicSection()->Credits().SetCustom(c.custom ? cbChecked : cbUnchecked);
        // The reply has a credits element with nothing in it. The count can then only stay at 1 or
        // fall to 0, and 0 means that the list was cleared before reading.
        store.details[50] = TitleDetail(QStringLiteral("Comic 50"), QStringLiteral("<credits/>"));
        TComicIssueUpdate update(LogSink());
        update.SetUpdateItem(comic);
        update.SetQZComicID(50);
        TAddError error = aeNone;
        update.UpdateOnline(error, false, false);
        EXPECT_EQ(comic->MainComicSection()->Credits().Count() == 1, c.kept);
    }
}

// A comic whose reader fails half-way through the reply.
class TFailingComic : public TComic {
public:
    using TComic::TComic;
    // The base class reads the reply first and the exception comes after it, so the comic is
    // already changed when the load fails. Throwing before that call would leave nothing to
    // restore.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override
    {
        TComic::LoadFromXMLNode(element, overwrite);
        throw std::runtime_error("reader failed");
    }
};

TEST_F(ComicIssueUpdateTest, FailedLoadRestoresTheComicFromItsSnapshot)
{
    ComicPrefs->SetUpdateCreatorsPref(kUpdateReplace);
    // Built directly because the test needs this subclass. The update keeps a pointer to it and is
    // declared later, so it is destroyed before the comic.
    TFailingComic comic(root.get(), root->ItemList());
    comic.SetQZComicID(60);
    comic.MainComicSection()->SetTitle(QStringLiteral("Before"));
    comic.setValueAsLookupItem(root->Field(ComicFieldID::dfWriter),
                               root->CreditList()->GetLookupItemByName(QStringLiteral("Kept Writer")), nullptr, caAdd);
    store.details[60] = TitleDetail(QStringLiteral("Half"), QStringLiteral("<credits/>"));
    TComicIssueUpdate update(LogSink());
    update.SetUpdateItem(&comic);
    update.SetQZComicID(60);
    TAddError error = aeNone;
    // The exception must not leave UpdateOnline: it ends as nullptr with aeNoResults, the same
    // answer as for a comic without a detail.
    EXPECT_EQ(update.UpdateOnline(error, false, false), nullptr);
    EXPECT_EQ(error, aeNoResults);
    EXPECT_FALSE(update.Success());
    EXPECT_EQ(comic.MainComicSection()->Title(), QStringLiteral("Before"));
    ASSERT_EQ(comic.MainComicSection()->Credits().Count(), 1) << "the cleared creators are back";
    // The comic must also be out of its updating state after a failure, not only after a normal
    // end.
    EXPECT_FALSE(comic.Updating());
}

TEST_F(ComicIssueUpdateTest, ListAddsOnlyLinkedComicsAndStories)
{
    // A TPB can be linked itself and can hold stories with ids of their own. Here the TPB has 10,
    // one story has 11 and the other has 0, which counts as not linked.
    TComic* tpb = LinkedComic(10);
    tpb->SetIsTPB(true);
    auto* linked = static_cast<TComicSection*>(tpb->SectionList()->AddNew());
    linked->SetQZComicID(11);
    auto* plain = static_cast<TComicSection*>(tpb->SectionList()->AddNew());
    plain->SetQZComicID(0);
    TComic* unlinked = LinkedComic(0);

    TComicUpdateList list(LogSink(), nullptr);
    EXPECT_NE(list.AddNewUpdate(tpb), nullptr);
    EXPECT_NE(list.AddNewUpdate(linked), nullptr);
    // An item without an online id gets nullptr and is not queued, so callers have to expect a
    // null result. The count of 2 shows that both refusals left nothing behind.
    EXPECT_EQ(list.AddNewUpdate(plain), nullptr);
    EXPECT_EQ(list.AddNewUpdate(unlinked), nullptr);
    EXPECT_EQ(list.Count(), 2);

    store.details[10] = TitleDetail(QStringLiteral("The TPB"));
    store.details[11] = TitleDetail(QStringLiteral("The story"));
    // The story is updated from its own detail, 11, and not from the one of the TPB that holds it.
    list.UpdateCollection(false);
    EXPECT_EQ(list.UpdatedItems(), 2);
    EXPECT_EQ(Title(tpb), QStringLiteral("The TPB"));
    EXPECT_EQ(linked->Title(), QStringLiteral("The story"));
}

TEST_F(ComicIssueUpdateTest, SavedUpdateReadsItsOwnFields)
{
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(
        QStringLiteral("<updatelist><update><name>Saved</name><id>0</id></update></updatelist>")));
    TComicIssueUpdate update(LogSink());
    // Read before the load, so the check can show that the 0 in the saved id element did not
    // replace the update's own id.
    const QString ownId = update.ID();
    update.LoadFromXMLNode(document.DocumentElement().FirstChildElement());
    EXPECT_EQ(update.ID(), ownId);
    EXPECT_EQ(update.Name(), QStringLiteral("Saved"));
    // The saved element has no such fields, and both ids then read -1 instead of 0.
    EXPECT_EQ(update.UpdatedID(), -1);
    EXPECT_EQ(update.QZComicID(), -1);
}

// --- Batches ---

class ComicBatchUpdateTest : public ComicIssueUpdateTest {
protected:
    // Makes comics with consecutive ids and a stored detail for each. A comic with the id 250
    // should end up with the title "Online 250", so a title shows which detail a comic received.
    std::vector<TComic*> Comics(int count, int firstId = 1)
    {
        std::vector<TComic*> comics;
        for (int i = 0; i < count; ++i) {
            comics.push_back(LinkedComic(firstId + i));
            store.details[firstId + i] = TitleDetail(QStringLiteral("Online %1").arg(firstId + i));
        }
        return comics;
    }
};

TEST_F(ComicBatchUpdateTest, AsksForAHundredComicsPerRequest)
{
    // 250 is no multiple of a hundred, so the run needs two full requests and a last one with 50
    // ids.
    const std::vector<TComic*> comics = Comics(250);
    TComicBatchUpdateList list(LogSink(), nullptr);
    for (TComic* comic : comics)
        list.AddNewUpdate(comic);
    list.UpdateCollection(false);
    EXPECT_EQ(AskedSizes(), (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(list.UpdatedItems(), 250);
    EXPECT_EQ(Title(comics.back()), QStringLiteral("Online 250"));
    EXPECT_TRUE(list.RunError().isEmpty());
}

TEST_F(ComicBatchUpdateTest, OneReplyElementUpdatesEveryCopyOfTheComic)
{
    TComic* first = LinkedComic(5);
    TComic* second = LinkedComic(5);
    store.details[5] = TitleDetail(QStringLiteral("Shared"));
    TComicBatchUpdateList list(LogSink(), nullptr);
    list.AddNewUpdate(first);
    list.AddNewUpdate(second);
    list.UpdateCollection(false);
    // Asked() has one entry per request with the ids it named. Two queued comics with the id 5
    // give one request that names 5 once, while UpdatedItems() counts comics and so gives 2.
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked().front(), (std::vector<QString>{QStringLiteral("5")})) << "one detail block for both";
    EXPECT_EQ(Title(first), QStringLiteral("Shared"));
    EXPECT_EQ(Title(second), QStringLiteral("Shared"));
    EXPECT_EQ(list.UpdatedItems(), 2);
}

TEST_F(ComicBatchUpdateTest, UnknownIdLeavesTheQueueAndAReplyThatDrainsNothingStops)
{
    TComic* known = LinkedComic(1);
    TComic* unknown = LinkedComic(2, QStringLiteral("Local"));
    store.details[1] = TitleDetail(QStringLiteral("Known"));
    {
        // The block ends this list before the next run starts. The reply has nothing for the id 2,
        // yet one request is enough: the id leaves the queue without an error, or the run would
        // have to ask again.
        TComicBatchUpdateList list(LogSink(), nullptr);
        list.AddNewUpdate(known);
        list.AddNewUpdate(unknown);
        list.UpdateCollection(false);
        EXPECT_EQ(Requests(QStringLiteral("batchdetail")), 1);
        EXPECT_EQ(Title(unknown), QStringLiteral("Local"));
        EXPECT_TRUE(list.RunError().isEmpty());
    }
    store.batchDrainsNothing = true;
    TComicBatchUpdateList list(LogSink(), nullptr);
    list.AddNewUpdate(known);
    list.UpdateCollection(false);
    // The count includes the one request of the first run, so this run sent a single request. A
    // reply that takes nothing off the queue has to end the run, since asking again with the same
    // queue could go on forever.
    EXPECT_EQ(Requests(QStringLiteral("batchdetail")), 2) << "the run does not loop";
    EXPECT_TRUE(list.RunError().startsWith(QStringLiteral("Aborted: Queue not empty.")));
    EXPECT_TRUE(Logged(QStringLiteral("Aborted: Queue not empty.")));
}

TEST_F(ComicBatchUpdateTest, FaultInMidRunKeepsWhatWasAppliedAndSaysHowFar)
{
    struct TCase {
        const char* name;
        TFault fault;
    };
    const TCase cases[] = {{"drop", TFault::Drop}, {"error envelope", TFault::ErrorEnvelope},
                           {"malformed", TFault::MalformedXml}};
    int firstId = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.ClearFaults();
        {
            // The recorded requests are shared with the fake, so they are cleared under the
            // store's lock. Requests of the case before do not carry over into this one.
            std::lock_guard<std::mutex> guard(store.lock);
            store.requests.clear();
        }
        const std::vector<TComic*> comics = Comics(300, firstId);
        // Cleared here so that the comics counted as dirty below are exactly those the run
        // changed.
        for (TComic* comic : comics)
            comic->SetDirty(false);
        // The next case begins a thousand ids higher. With 300 comics in each, the ranges 1000 to
        // 1299, 2000 to 2299 and 3000 to 3299 never overlap, and no comic starts with an online
        // title from before.
        firstId += 1000;
        // Two requests of a hundred comics go through and the third meets the fault, which gives
        // the 200 of 300 expected below.
        ArmFault(QStringLiteral("batchdetail"), 2, c.fault, 500);
        TComicBatchUpdateList list(LogSink(), nullptr);
        for (TComic* comic : comics)
            list.AddNewUpdate(comic);
        list.UpdateCollection(false);
        EXPECT_EQ(list.UpdatedItems(), 200);
        int modified = 0;
        for (TComic* comic : comics)
            modified += comic->Dirty() ? 1 : 0;
        EXPECT_EQ(modified, 200) << "applied changes stay and nothing else changes";
        EXPECT_TRUE(list.RunError().contains(QStringLiteral("200 of 300"))) << list.RunError().toStdString();

        // Running again redoes the requests and doubles nothing.
        fake.ClearFaults();
        TComicBatchUpdateList again(LogSink(), nullptr);
        for (TComic* comic : comics)
            again.AddNewUpdate(comic);
        again.UpdateCollection(false);
        // All 300 are queued again, but the first 200 already have their online titles and count
        // as unchanged. Only the 100 the fault held back are counted.
        EXPECT_EQ(again.UpdatedItems(), 100);
        store.faultAfter = -1;
    }
}

TEST_F(ComicBatchUpdateTest, CancelStopsAfterTheCurrentRequest)
{
    const std::vector<TComic*> comics = Comics(300);
    TComicBatchUpdateList list(LogSink(), nullptr);
    for (TComic* comic : comics)
        list.AddNewUpdate(comic);
    // The first reply cancels the run, as the progress window's button does.
    fake.Route("/almanex.php", QStringLiteral("batchdetail"), [&](const TDecodedEnvelope& envelope) {
        QString body = QStringLiteral("<comicdetails>");
        for (const QString& id : fakeupdates::Texts(envelope, QStringLiteral("comicid")))
            body += QStringLiteral("<comicdetail><comicid>%1</comicid><comiclist><comic>%2</comic></comiclist></comicdetail>")
                        .arg(id, TitleDetail(QStringLiteral("Cancelled run")));
        return FakeOnlineServices::ReplyEnvelope(body + QStringLiteral("</comicdetails>"));
    });
    // Set before the run starts. The check for 100 waits until the first reply is through, and the
    // check for Cancelled() keeps later progress calls from cancelling again.
    list.OnProgressChange = [&list](TProcess*, int) {
        // At the end of the first reply, as a press of Cancel then would.
        if (list.Current() >= 100 && !list.Cancelled())
            list.CancelProcess();
    };
    list.UpdateCollection(false);
    EXPECT_TRUE(list.Cancelled());
    // The hundred comics of the first reply stay updated and are counted. Cancelling stops further
    // requests and undoes nothing.
    EXPECT_EQ(list.UpdatedItems(), 100);
    EXPECT_TRUE(list.RunError().contains(QStringLiteral("100 of 300")));
}

} // namespace
} // namespace ik::test
