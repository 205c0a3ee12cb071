// The story screen (cancel question, empty issue and page fields, batch
// caption, cover) and the comic screen's link rows (moves, removals, image
// files as links).
#include "ComicEditTestFixtures.h"

#include "comic/cComicSection.h"
#include "model/cURLItem.h"
#include "services/MessageDialogs.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/cBatchEditChecks.h"
#include "comic/ComicFieldIDs.h"
#include <QCheckBox>
#include "ui/edit/fComicSection.h"
#include "ui/edit/fLookupGrid.h"
#include "ui/edit/frRating.h"
#include "ui/edit/fURLItem.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace ik::test;

namespace {

// Drives the real story and comic dialogs through their widgets and slots, then checks what
// reached the model. A test builds a story or comic under the fixture's root, queues an action for
// the modal dialog with WhenModal, and opens the dialog in a call that returns only once the
// dialog has closed. Checks inside the action see the screen, checks after the call see the stored
// item. Yes/no questions and file dialogs go to shared handlers, which have to be installed before
// the dialog opens and are reset in TearDown.
class ComicSectionTest : public ComicEditTest {
protected:
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, so they must be gone before
        // another test could trigger them.
        SetYesNoHandler(nullptr);
        EditImageServices() = TEditImageServices();
        ComicEditTest::TearDown();
    }
    // Opens the story screen for the story; the action must end it.
    bool OpenStory(TComicSection* story, TItemEntryMode mode, std::function<void(TfmComicSection&)> action)
    {
        // Captured by reference and read after OpenForm, this turns a dialog that never appeared
        // into a failure. Without it the checks inside the action would be skipped silently.
        bool shown = false;
        WhenModal<TfmComicSection>([&shown, action](TfmComicSection* form) {
            shown = true;
            action(*form);
            // An action may leave the dialog open, for example when a failed ASSERT returns early
            // from the lambda. Rejecting it here ends the modal loop, so the test fails instead of
            // hanging.
            if (form->isVisible())
                static_cast<QDialog*>(form)->reject();
        });
        TIDSet clearIDs;
        const bool ok = TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TfmComicSection>(), nullptr, story, mode,
                                                  nullptr, clearIDs);
        EXPECT_TRUE(shown);
        return ok;
    }
    // Adds a new comic and gives it a story with the title and the "no value" marks for issue
    // number and page count, kNoIssueNr and -1. The comic's list takes ownership, so callers only
    // borrow the returned pointer.
    TComicSection* Story(const QString& title)
    {
        TComic* comic = root->AddComic();
        auto story = std::make_unique<TComicSection>(comic, comic->SectionList());
        story->SetTitle(title);
        story->SetIssueNr(kNoIssueNr);
        story->SetPageCount(-1);
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        TComicSection* kept = story.get();
        comic->ComicSectionList()->AddOwned(std::move(story));
        return kept;
    }
};

} // namespace

TEST_F(ComicSectionTest, CancelAfterAChangeAsksAndNoKeepsTheScreenOpen)
{
    Prefs->SetConfirmItemCancel(true);
    // The first question is answered No and the second Yes. The counter is also the index, and
    // at() throws on an unexpected third question instead of reading past the end.
    std::vector<int> answers = {mrNo, mrYes};
    int asked = 0;
    SetYesNoHandler([&](const QString& text) {
        EXPECT_EQ(text, DataItemFormTexts::CancelQuestion());
        return answers.at(std::size_t(asked++));
    });
    TComicSection* story = Story(QStringLiteral("Origin"));
    const bool ok = OpenStory(story, emEdit, [&asked](TfmComicSection& form) {
        form.edTitle->setText(QStringLiteral("Changed"));
        form.btCancelClick();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.edTitle->text(), QStringLiteral("Changed"));
        form.btCancelClick();
        EXPECT_FALSE(form.isVisible());
    });
    // Leaving by Cancel makes OpenForm return false, and the title typed on the screen must not
    // have reached the story.
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(story->Title(), QStringLiteral("Origin"));
}

TEST_F(ComicSectionTest, CancelWithoutChangesClosesWithoutAsking)
{
    Prefs->SetConfirmItemCancel(true);
    int asked = 0;
    SetYesNoHandler([&asked](const QString&) {
        ++asked;
        // No would keep the dialog open, so an unwanted question fails the visibility check as
        // well as the count.
        return mrNo;
    });
    OpenStory(Story(QStringLiteral("Quiet")), emEdit, [](TfmComicSection& form) {
        form.btCancelClick();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(asked, 0);
}

TEST_F(ComicSectionTest, NoIssueNumberAndNoPageCountShowEmptyAndStaySo)
{
    TComicSection* story = Story(QStringLiteral("Empty"));
    const bool ok = OpenStory(story, emEdit, [](TfmComicSection& form) {
        EXPECT_TRUE(form.seIssueNr->text().trimmed().isEmpty());
        EXPECT_TRUE(form.edPageCount->text().trimmed().isEmpty());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Story: Empty"));
        // A change to an unrelated field gives OK something to save. The two empty fields must
        // then be written back as kNoIssueNr and -1, not as 0.
        form.edSubtitle->setText(QStringLiteral("sub"));
        form.btOkClick();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(story->IssueNr(), kNoIssueNr);
    EXPECT_EQ(story->PageCount(), -1);
    EXPECT_EQ(story->SubTitle(), QStringLiteral("sub"));
}

TEST_F(ComicSectionTest, BatchModeIsCaptionedAndOffersOnlySeriesAndColour)
{
    OpenStory(Story(QStringLiteral("Many")), emBatchEdit, [](TfmComicSection& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Multiple Stories"));
        // The two batch fields have their boxes; a ticked box enables its field.
        for (const auto& [combo, fieldID] : {std::pair<QComboBox*, int>{form.cbSeries, BookFieldID::dfSeries}, std::pair<QComboBox*, int>{form.cbColor, ComicFieldID::dfColor}}) {
            TEditCheck* check = form.FindEditCheckByFieldID(fieldID);
            ASSERT_TRUE(check && check->mCheckBox);
            EXPECT_FALSE(combo->isEnabled());
            check->mCheckBox->click();
            EXPECT_TRUE(combo->isEnabled());
        }
        EXPECT_FALSE(form.edTitle->isEnabled());
        // A field without a batch box yields null here, so the pointer needs a test before use, as
        // in the loop above.
        EXPECT_EQ(form.FindEditCheckByFieldID(BookFieldID::dfTitle), nullptr);
        form.btCancelClick();
    });
}

TEST_F(ComicSectionTest, ABrowsedCoverBecomesTheStorysFrontCover)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("story.jpg"));
    // Width and height differ, so swapping them would show in the "8 x 11" text. The picture is
    // really saved because the form reads its size from the file.
    QImage picture(8, 11, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(file, "JPG");
    // Takes the place of the file dialog: the path goes back in mFileName, and true means that a
    // file was picked.
    EditImageServices().FileDialog = [&file](TFileDialogData& dialog, QWidget*) {
        dialog.mFileName = file;
        return true;
    };
    TComicSection* story = Story(QStringLiteral("Covered"));
    OpenStory(story, emEdit, [](TfmComicSection& form) {
        form.btBrowseClick();
        EXPECT_EQ(form.pnCoverSize->text(), QStringLiteral("8 x 11"));
        EXPECT_TRUE(form.cmdClearCover->isEnabled());
        form.btOkClick();
    });
    EXPECT_EQ(story->FrontCover(), file);
}

TEST_F(ComicSectionTest, LinkRowsMoveAndRemoveAndImageFilesBecomeLinks)
{
    TComic* comic = root->AddComic();
    for (const char* name : {"a", "b", "c"})
        comic->Links().AddTypedURL(QString::fromLatin1(name), QStringLiteral("https://example.org/") + QLatin1String(name),
                                   kURLTypeURL);
    QTemporaryDir folder;
    // These files are never created; the links expected below follow from the paths alone.
    const QStringList files = {folder.filePath(QStringLiteral("p1.jpg")), folder.filePath(QStringLiteral("p2.png")),
                               folder.filePath(QStringLiteral("p3.gif"))};
    QString filter;
    EditImageServices().FileDialog = [&](TFileDialogData& dialog, QWidget*) {
        filter = dialog.mFilter;
        EXPECT_TRUE(dialog.mAllowMultiSelect);
        dialog.mFiles = files;
        return true;
    };
    // Joins the descriptions of the rows on the screen, so one string such as "acb" shows both
    // their order and their number.
    const auto order = [](TfmComic& form) {
        QString text;
        for (int i = 0; i < form.LinkCount(); ++i)
            text += form.LinkAt(i)->Description();
        return text;
    };
    Open(comic, emEdit, [&](TfmComic& form) {
        QTreeWidget* list = form.lvLinks;
        // Row 2 is "c", already last, so moving down changes nothing and moving up gives "acb".
        // Row 0 is "a", which cannot go higher. Row 2 is then "b", and deleting it leaves "ac".
        list->setCurrentItem(list->topLevelItem(2));
        form.acLinkDownExecute();
        EXPECT_EQ(order(form), QStringLiteral("abc"));
        form.acLinkUpExecute();
        EXPECT_EQ(order(form), QStringLiteral("acb"));
        list->setCurrentItem(list->topLevelItem(0));
        form.acLinkUpExecute();
        EXPECT_EQ(order(form), QStringLiteral("acb"));
        list->setCurrentItem(list->topLevelItem(2));
        form.acLinkDeleteExecute();
        EXPECT_EQ(order(form), QStringLiteral("ac"));
        // The deleted row was the last one, so the selection falls back to the new last row, index
        // 1.
        EXPECT_TRUE(list->topLevelItem(1)->isSelected());
        form.acAddlocalImageFile->trigger();
        EXPECT_EQ(form.MediaLinkCount(), 3);
        form.btOkClick();
    });
    EXPECT_EQ(filter, TfmDataItemBase::FileDialogFilterStringForImages());
    // The two remaining links come first and the three image files follow, at indexes 2 to 4.
    ASSERT_EQ(comic->Links().Count(), 5);
    EXPECT_EQ(comic->Links().getItem(1)->Description(), QStringLiteral("c"));
    for (int i = 0; i < 3; ++i) {
        TTypedURLItem* link = comic->Links().getItem(2 + i);
        EXPECT_EQ(link->URLType(), QStringLiteral("Image"));
        EXPECT_EQ(link->URL(), files.at(i));
        EXPECT_EQ(link->Description(), QFileInfo(files.at(i)).fileName());
    }
    // QTemporaryDir gives its path without a trailing slash, but the remembered folder ends with
    // one.
    EXPECT_EQ(Prefs->CurrentImageFolder(), folder.path() + QLatin1Char('/'));
}

TEST_F(ComicSectionTest, TheComicScreenOpensTheStoryAndLinkDialogs)
{
    TComic* comic = root->AddComic();
    Open(comic, emEdit, [](TfmComic& form) {
        // Counting first keeps the test independent of how many stories a new comic starts with.
        // The old count is also the index of the added story.
        const int stories = form.SectionCount();
        // This has to be queued before the trigger, which does not return until the nested dialog
        // has closed.
        WhenModal<TfmComicSection>([](TfmComicSection* story) {
            story->edTitle->setText(QStringLiteral("Backup feature"));
            story->btOkClick();
        });
        form.acAddSection->trigger();
        ASSERT_EQ(form.SectionCount(), stories + 1);
        EXPECT_EQ(form.SectionAt(stories)->Title(), QStringLiteral("Backup feature"));

        WhenModal<TfmComicURLItem>([](TfmComicURLItem* link) {
            EXPECT_TRUE(link->rgType->isHidden());
            link->edDescription->setText(QStringLiteral("Publisher page"));
            link->edURL->setText(QStringLiteral("https://example.org/p"));
            link->btOkClick();
        });
        form.acAddURL->trigger();
        ASSERT_EQ(form.LinkCount(), 1);
        EXPECT_EQ(form.LinkAt(0)->Description(), QStringLiteral("Publisher page"));
        form.btOkClick();
    });
    ASSERT_GE(comic->Links().Count(), 1);
    // The type choice was hidden in the dialog, so the link must get the URL type without the user
    // picking it.
    EXPECT_EQ(comic->Links().getItem(0)->URLType(), kURLTypeURL);
}

// The story's rating comes from the rating frame and its credit grids are
// the pick-list grids, written back on OK.
TEST_F(ComicSectionTest, TheRatingFrameAndTheCreditGridsWriteBackOnOk)
{
    TComicSection* story = Story(QStringLiteral("Rated"));
    story->SetMyRating(3);
    const bool ok = OpenStory(story, emEdit, [](TfmComicSection& form) {
        EXPECT_EQ(form.frRating->Rating(), 3);
        // A story without credits shows no rows, and OK must not turn the empty grid into a blank
        // credit.
        EXPECT_EQ(form.frmCreditsGrid->Tree()->topLevelItemCount(), 0);
        form.frRating->SetRating(7);
        form.btOkClick();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(story->MyRating(), 7);
    EXPECT_EQ(story->Credits().Count(), 0);
}
