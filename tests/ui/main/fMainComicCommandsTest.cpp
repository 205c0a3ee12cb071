// The comic window's commands against a stand-in update list: the shared
// update run (summary, link question, save), value updates, the merge into
// a TPB, status moves, the cover search, the rating editor and the read
// toggle.
#include "MainWindowFixtures.h"
#include "support/FakeUpdateList.h"

#include "comic/ComicFieldIDs.h"
#include "model/cPartialDate.h"
#include "services/MessageDialogs.h"
#include "services/UserMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <deque>
#include <gtest/gtest.h>

namespace {

using ik::test::TComicWindowOf;
using ik::test::TFakeUpdateList;

// Answers the window's questions and dialogs from public fields and gives it a TFakeUpdateList,
// while the commands themselves run in TfmMain. A test sets the fields before the call and reads
// the lists and counters after it. SaveDatabase, ShowUpdateReport and MatchUnlinkedItems are noted
// and then passed on to TfmMain, so their real effects still happen.
class TCommandForm : public TfmMain {
public:
    using TfmMain::FillUpdateList;
    // Public way to the protected factory: a list made here gets the same configure step and the
    // same log as one a command makes for itself.
    std::unique_ptr<TTesselUpdateList> MakeList(TUpdateListKind kind) { return NewUpdateList(kind); }
    // Questions asked, and the answers in order (Yes when none is left).
    QStringList questions;
    std::deque<bool> answers;
    QStringList reports;
    int saves = 0;
    QString imageSearchResult;
    int rating = 0;
    bool downloadSettingsOk = true;
    // Runs on each fake list as NewUpdateList makes it, before the window receives it, so the
    // outcome is fixed before the run starts. When unset, the fake keeps its defaults.
    std::function<void(TFakeUpdateList&)> configure;
    // The fake lists write here through a pointer, so the records can still be read once the
    // window has let go of its list. Runs on the same form add to one log.
    std::vector<TFakeUpdateList::TRecord> log;
    int matchRuns = 0;

    bool SaveDatabase() override
    {
        // Counted before the base call, so a save that fails counts as well.
        ++saves;
        return TfmMain::SaveDatabase();
    }
    void ShowUpdateReport(const QString& text) override
    {
        reports << text;
        TfmMain::ShowUpdateReport(text);
    }
    void MatchUnlinkedItems(const TDataRefList& items, TDataItem*& selectItem) override
    {
        ++matchRuns;
        TfmMain::MatchUnlinkedItems(items, selectItem);
    }

protected:
    bool AskYesNoQuestion(const QString& text) override
    {
        questions << text;
        // front() on an empty deque is undefined, so the default answer has to be given before the
        // queue is touched.
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::unique_ptr<TTesselUpdateList> NewUpdateList(TUpdateListKind kind) override
    {
        auto list = std::make_unique<TFakeUpdateList>(kind, &log);
        if (configure)
            configure(*list);
        return list;
    }
    QString OpenImageSearch(TDataItem*, const QString&) override { return imageSearchResult; }
    int OpenEditRating(TDataItem*, int) override { return rating; }
    bool OpenDownloadSettings() override { return downloadSettingsOk; }
    bool OpenKeyPrefs() override { return true; }
};

using TForm = TComicWindowOf<TCommandForm>;

// Selects the first rows of the list and makes the first of them current; with a count of 0
// nothing is selected or current. The list loads its rows in portions, so everything is fetched
// first: a row not yet loaded has no valid index to select.
void SelectRows(TfmMain& form, int count)
{
    QTreeView* list = form.Views()->tlMain;
    QAbstractItemModel* model = list->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    list->selectionModel()->clear();
    for (int row = 0; row < count; ++row)
        list->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection, which would otherwise
    // shrink to that one row.
    list->selectionModel()->setCurrentIndex(count > 0 ? model->index(0, 0) : QModelIndex(),
                                            QItemSelectionModel::NoUpdate);
}

std::unique_ptr<TDataRefList> AllComics(TfmMain& form)
{
    auto all = std::make_unique<TDataRefList>(nullptr, nullptr);
    for (TDataItem* item : *form.Root()->ItemList())
        all->Add(item);
    return all;
}

// Knows the link question by the lower-case word "link" in its text, so a new wording of that
// question, or of another one, can change what the tests see.
bool AskedToLink(const TCommandForm& form)
{
    return std::any_of(form.questions.begin(), form.questions.end(),
                       [](const QString& q) { return q.contains(QStringLiteral("link")); });
}

// The shared update run: what is reported, whether linking is offered and
// whether the collection is saved, for each way a run can end.
TEST(ComicUpdateRun, TheSummaryLinkQuestionAndSaveFollowHowTheRunEnded)
{
    // The summary is compared as a prefix, so text after it is free. The last two rows differ in
    // how partial work is treated: an error shows no summary and saves nothing, while a cancel
    // after one of two comics reports "1 items updated of 2" and saves.
    const struct {
        const char* name;
        int linked;
        int unlinked;
        TFakeUpdateList::TOutcome outcome;
        int cancelAfter;
        const char* summary; // empty: none shown
        bool linkOffered;
        bool saved;
    } cases[] = {
        {"only unlinked", 0, 2, TFakeUpdateList::TOutcome::Succeed, 0, "0 of 0", true, false},
        {"all fine", 2, 1, TFakeUpdateList::TOutcome::Succeed, 0, "2 items updated of 2", true, true},
        {"error", 2, 1, TFakeUpdateList::TOutcome::Fail, 0, "", false, false},
        {"cancelled after one", 2, 1, TFakeUpdateList::TOutcome::Cancel, 1, "1 items updated of 2", false, true},
    };
    for (const auto& c : cases) {
        TForm form({});
        for (int i = 0; i < c.linked + c.unlinked; ++i) {
            TComic* comic = form.AddComic({"Batman", i + 1, "Issue"});
            // An id of 0 makes the comic an unlinked one. With 2 linked and 1 unlinked the ids are
            // 100, 101 and 0.
            comic->SetQZComicID(i < c.linked ? 100 + i : 0);
        }
        form->configure = [&](TFakeUpdateList& list) {
            list.outcome = c.outcome;
            list.cancelAfter = c.cancelAfter;
        };
        QStringList infos;
        // The handler is global and refers to the local list, so it is removed right after the
        // run, before an ASSERT can leave the test and end the list's life.
        SetInfoMessageHandler([&infos](const QString& text) { infos << text; });
        form->answers = {false}; // the link question is answered No
        const int savesBefore = form->saves;
        // The list of comics is a temporary that ends with this statement, so the run has to be
        // finished with it when UpdateItems returns.
        form->UpdateItems(*AllComics(*form), form->MakeList(TUpdateListKind::Batch), true);
        SetInfoMessageHandler(nullptr);
        if (QString(c.summary).isEmpty()) {
            EXPECT_TRUE(infos.isEmpty()) << c.name << ": " << infos.join(u'|').toStdString();
        } else {
            ASSERT_EQ(infos.size(), 1) << c.name;
            EXPECT_TRUE(infos.first().startsWith(QString::fromLatin1(c.summary)))
                << c.name << ": " << infos.first().toStdString();
        }
        EXPECT_EQ(AskedToLink(*form), c.linkOffered) << c.name;
        EXPECT_EQ(form->saves > savesBefore, c.saved) << c.name;
        EXPECT_EQ(form->mUpdateList, nullptr) << c.name;
        // The log holds comics handed to the list, not comics finished: the row cancelled after
        // one still expects 2.
        EXPECT_EQ(int(form->log.size()), c.linked) << c.name << ": unlinked comics are never sent";
    }
}

TEST(ComicUpdateRun, DeclinedDownloadSettingsStartNoUpdate)
{
    TForm form({{"Batman", 1, "One"}});
    form->Root()->ItemList()->getItem(0);
    static_cast<TComic*>(form->Root()->ItemList()->getItem(0))->SetQZComicID(5);
    SelectRows(*form, 1);
    // The preference is shared by the tests of this program, so its value is kept here and put
    // back at the end.
    const bool ask = Prefs->ShowDownloadSettingsBeforeUpdate();
    Prefs->SetShowDownloadSettingsBeforeUpdate(true);
    form->downloadSettingsOk = false;
    form->acUpdateByQueryingExecute();
    EXPECT_TRUE(form->log.empty());
    form->downloadSettingsOk = true;
    SetInfoMessageHandler([](const QString&) {});
    form->acUpdateByQueryingExecute();
    SetInfoMessageHandler(nullptr);
    EXPECT_EQ(form->log.size(), 1u);
    Prefs->SetShowDownloadSettingsBeforeUpdate(ask);
}

// Value updates send linked comics graded 0 to 27 with their grade and
// slabbed state, never grades 28 to 31, and ask nothing about linking.
TEST(ComicValueUpdate, GradesAboveTwentySevenAreNeverSentAndNothingIsLinked)
{
    TForm form({});
    const int grades[] = {0, 27, 28, 31};
    for (int grade : grades) {
        TComic* comic = form.AddComic({"Batman", grade + 1, "Issue"});
        // The id carries the grade, so the sent records show which comics passed: grades 0 and 27
        // give 200 and 227, while 228 and 231 must be missing.
        comic->SetQZComicID(200 + grade);
        comic->SetGrade(grade);
    }
    TComic* unlinked = form.AddComic({"Batman", 99, "Never"});
    unlinked->SetQZComicID(-999);
    TFakeUpdateList list(TUpdateListKind::Value);
    TDataRefList notLinked(nullptr, nullptr);
    form->FillUpdateList(*AllComics(*form), &notLinked, list, false);
    ASSERT_EQ(list.updates.size(), 2u);
    EXPECT_EQ(list.updates[0].onlineId, 200);
    EXPECT_EQ(list.updates[1].onlineId, 227);
    EXPECT_EQ(notLinked.IndexOf(unlinked), -1) << "-999 is offered only with the include flag";
    TDataRefList included(nullptr, nullptr);
    TFakeUpdateList again(TUpdateListKind::Value);
    form->FillUpdateList(*AllComics(*form), &included, again, true);
    EXPECT_GE(included.IndexOf(unlinked), 0);

    // The same collection goes through the real command. It still holds an unlinked comic, so
    // there is something a link question could be about.
    SetInfoMessageHandler([](const QString&) {});
    form->cmdUpdateAllComicValuesClick();
    SetInfoMessageHandler(nullptr);
    EXPECT_FALSE(AskedToLink(*form)) << form->questions.join(u'|').toStdString();
}

TEST(ComicMerge, MergingThreeComicsRemovesThemRecordsTheirHashesAndPostsThreeMessages)
{
    TForm form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}, {"Batman", 3, "Three"}, {"Robin", 1, "Other"}});
    form->RefreshCommandStates();
    auto& root = static_cast<TComicRoot&>(*form->Root());
    const int before = root.ItemList()->Count();
    const int nextIndex = root.NextIndex();
    const int changesBefore = form->LocalChangeCount();
    SelectRows(*form, 3);
    TDataRefList selected(nullptr, nullptr);
    form->Views()->GetSelectedItems(selected, true, false);
    ASSERT_EQ(selected.Count(), 3);
    // The hashes are read before the merge, because the merge takes these comics out of the
    // collection and the selected pointers must not be used after it.
    QStringList hashes;
    for (int i = 0; i < 3; ++i)
        hashes << selected.getItem(i)->TesselHash();
    form->answers = {true, false}; // merge: Yes; update the TPB: No
    form->cmdMergeIntoTPBClick();
    EXPECT_EQ(root.ItemList()->Count(), before - 3 + 1);
    for (const QString& hash : hashes)
        EXPECT_TRUE(root.SyncDeleteList().contains(hash));
    // The change messages are posted, so the pending events have to run before the count is
    // compared.
    QCoreApplication::processEvents();
    // One message per removed comic, and one for the new TPB's change.
    EXPECT_EQ(form->LocalChangeCount() - changesBefore, 3 + 1);
    TComic* tpb = nullptr;
    for (TDataItem* item : *root.ItemList())
        if (auto* comic = static_cast<TComic*>(item); comic->IsTPB())
            tpb = comic;
    ASSERT_NE(tpb, nullptr);
    // The TPB takes the index that was next before the merge; the removed comics' indexes are not
    // used again for it.
    EXPECT_EQ(tpb->index(), nextIndex);

    // A TPB among the selection is refused before anything changes.
    SelectRows(*form, form->Root()->ItemList()->Count());
    form->questions.clear();
    QStringList infos;
    SetInfoMessageHandler([&infos](const QString& text) { infos << text; });
    form->cmdMergeIntoTPBClick();
    SetInfoMessageHandler(nullptr);
    EXPECT_EQ(infos.size(), 1);
    EXPECT_TRUE(form->questions.isEmpty());
    // The first merge left before - 3 + 1 comics, which is before - 2 (4 becomes 2), so an equal
    // count here means the refused merge removed and added nothing.
    EXPECT_EQ(root.ItemList()->Count(), before - 2);
}

TEST(ComicStatusMoves, AFolderRowMovesEveryComicBelowIt)
{
    TForm form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}, {"Robin", 1, "Other"}});
    // Hiding the tree comes before the preset, so that the folders are shown as rows of the list
    // itself, where a folder can be selected.
    form->mTreeShowing = false;
    form->ShowFolderPreset(-4);
    // The list starts with the collection's row; its folders are below it.
    QTreeView* list = form->Views()->tlMain;
    QAbstractItemModel* model = list->model();
    const QModelIndex top = model->index(0, 0);
    while (model->canFetchMore(top))
        model->fetchMore(top);
    // The folder row with two comics below it (the Batman folder).
    TDataRefList below(nullptr, nullptr);
    // Stops at the first folder with two comics and leaves it selected, since the command below
    // works on the selection.
    for (int row = 0; row < model->rowCount(top) && below.Count() != 2; ++row) {
        const QModelIndex folder = model->index(row, 0, top);
        list->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(folder, QItemSelectionModel::NoUpdate);
        // Without clearing, the counts of several folders could add up: a folder with one comic
        // followed by one with two would give 3 and be missed.
        below.Clear();
        form->Views()->GetSelectedItems(below, true, true);
    }
    ASSERT_EQ(below.Count(), 2) << form.ListRows().join(u',').toStdString();
    form->cmdToWishClick();
    int wanted = 0;
    for (TDataItem* item : *form->Root()->ItemList())
        wanted += item->CollectionStatus() == csWanted;
    EXPECT_EQ(wanted, 2);
}

TEST(ComicCoverSearch, ACancelledSearchChangesNothingAndAFoundCoverIsCopied)
{
    QTemporaryDir dir;
    TForm form({{"Batman", 1, "One"}}, [&dir] { Prefs->SetImageBaseFolder(dir.path() + QLatin1Char('/')); });
    Prefs->SetImageBaseFolder(dir.path() + QLatin1Char('/'));
    SelectRows(*form, 1);
    auto* comic = static_cast<TComic*>(form->CurrentComic());
    ASSERT_NE(comic, nullptr);
    const QString before = comic->FrontImageFile();
    form->imageSearchResult.clear();
    form->SearchCover(QStringLiteral("Find"));
    EXPECT_EQ(comic->FrontImageFile(), before);
    EXPECT_FALSE(comic->ShouldUploadUserFrontCover());

    const QString downloaded = dir.filePath(QStringLiteral("download.jpg"));
    QFile file(downloaded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a picture");
    // Closing writes out the buffered bytes, so the search finds a complete file to copy.
    file.close();
    form->imageSearchResult = downloaded;
    form->SearchCover(QStringLiteral("Find"));
    EXPECT_NE(comic->FrontImageFile(), before);
    EXPECT_TRUE(QFile::exists(comic->FrontImageFile()));
    EXPECT_TRUE(comic->ShouldUploadUserFrontCover());
    EXPECT_FALSE(QFile::exists(downloaded)) << "the download is deleted";
}

TEST(ComicRatingAndRead, ARatingOfZeroNeverMarksReadAndTogglingTwiceKeepsTheFirstDate)
{
    TForm form({{"Batman", 1, "One"}});
    SelectRows(*form, 1);
    auto* comic = static_cast<TComic*>(form->CurrentComic());
    ASSERT_NE(comic, nullptr);
    const bool fromRating = ComicPrefs->SetReadItFromRating();
    const bool dated = ComicPrefs->SetReadWhenFromReadIt();
    ComicPrefs->SetSetReadItFromRating(true);
    ComicPrefs->SetSetReadWhenFromReadIt(true);
    form->rating = 0;
    form->EditRating(comic);
    EXPECT_EQ(comic->ReadTimes(), 0);
    form->rating = 7;
    form->EditRating(comic);
    EXPECT_EQ(comic->MainComicSection()->MyRating(), 7);
    EXPECT_EQ(comic->ReadTimes(), 1);

    comic->SetReadTimes(0);
    // A fixed date makes a kept date tell itself from a new one. The toggles take the read count
    // from 0 to 1, to 0 and to 1 again, and although dating is switched on, the date must still be
    // 40000.
    comic->ReadingDate().SetExactDate(40000);
    ASSERT_TRUE(form->ToggleReadCurrentComic());
    ASSERT_TRUE(form->ToggleReadCurrentComic());
    EXPECT_EQ(comic->ReadTimes(), 0);
    ASSERT_TRUE(form->ToggleReadCurrentComic());
    EXPECT_EQ(comic->ReadTimes(), 1);
    EXPECT_FALSE(comic->ReadingDate().IsEmpty());
    EXPECT_EQ(comic->ReadingDate().ExactDate(), 40000) << "the first date stays";
    ComicPrefs->SetSetReadItFromRating(fromRating);
    ComicPrefs->SetSetReadWhenFromReadIt(dated);
}

// Settings that download no key information but replace and clear it would
// only clear: that combination alone asks first.
TEST(ComicKeyInfo, OnlyClearingSettingsAskForConfirmation)
{
    TForm form({});
    const int download = ComicPrefs->DownloadKeyInfo();
    const int override = ComicPrefs->OverrideKeyInfo();
    for (int d = 0; d <= 2; ++d)
        for (int o = 0; o <= 2; ++o) {
            ComicPrefs->SetDownloadKeyInfo(d);
            ComicPrefs->SetOverrideKeyInfo(o);
            form->questions.clear();
            form->answers = {false};
            // Of the nine pairs only download 0 with override 2 may ask, and the queued No then
            // makes the check return false. In the other eight the answer stays unused and the
            // next round replaces it.
            const bool clearing = d == 0 && o == 2;
            EXPECT_EQ(form->ConfirmKeyInfoSettings(), !clearing) << d << " " << o;
            EXPECT_EQ(form->questions.size(), clearing ? 1 : 0) << d << " " << o;
        }
    ComicPrefs->SetDownloadKeyInfo(download);
    ComicPrefs->SetOverrideKeyInfo(override);
}

TEST(ComicSeries, MarkCompletedFlipsTheSeriesAndItsCaption)
{
    TForm form({{"Batman", 1, "One"}});
    auto* comic = static_cast<TComic*>(form->Root()->ItemList()->getItem(0));
    auto* series = dynamic_cast<TSeriesLookupItem*>(comic->MainComicSection()->Series());
    ASSERT_NE(series, nullptr);
    const bool was = series->Complete();
    // This sets the caption and also remembers the series, which is what the click below acts on.
    form->UpdateMarkCompletedCaption(series);
    EXPECT_TRUE(form->cmdMarkCompleted->isVisible());
    const QString before = form->cmdMarkCompleted->text();
    form->cmdMarkCompletedClick();
    EXPECT_NE(series->Complete(), was);
    EXPECT_NE(form->cmdMarkCompleted->text(), before);
    // Another kind of folder hides the command and forgets the series.
    form->UpdateMarkCompletedCaption(comic);
    EXPECT_FALSE(form->cmdMarkCompleted->isVisible());
    form->cmdMarkCompletedClick();
    // The first click flipped the state, so a second flip would bring back the old value. Being
    // still different shows that the click found no series.
    EXPECT_NE(series->Complete(), was);
}

} // namespace
