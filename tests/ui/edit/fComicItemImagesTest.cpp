// The comic screen's covers (custom-cover flag, drop menu, image search
// hooks), the TPB issues command and the custom label picture.
#include "ComicEditTestFixtures.h"

#include "comic/cComicSection.h"
#include "model/ImageSearchParams.h"
#include "model/cKVXCustomLabel.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fComicItemServices.h"
#include "ui/edit/fDataItemCoverPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace ik::test;

namespace {

// Gives each test a temporary folder, a small picture in it and a file dialog that answers at once
// with that picture, so the browse button works without user input.
class ComicItemImagesTest : public ComicEditTest {
protected:
    void SetUp() override
    {
        ComicEditTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Pictures the form copies land inside the temporary folder and are deleted with it.
        Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images")));
        picture = folder.filePath(QStringLiteral("pick.jpg"));
        QImage image(12, 18, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(picture, "JPG");
        EditImageServices().FileDialog = [this](TFileDialogData& dialog, QWidget*) {
            dialog.mFileName = picture;
            dialog.mFiles = {picture};
            return true;
        };
    }
    // The order matters: workers may still be reading a picture, so they finish first; then the
    // hooks, which capture this or locals of a test, are reset so that no later test calls them;
    // the base class goes last. The folder itself is deleted only when the fixture object is
    // destroyed.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        EditImageServices() = TEditImageServices();
        ComicFormServices() = TComicFormServices();
        ComicEditTest::TearDown();
    }
    QTemporaryDir folder;
    QString picture;
};

TComic* NamedComic(TComicFileRoot& root, const QString& title)
{
    TComic* comic = root.AddComic();
    comic->MainComicSection()->SetTitle(title);
    return comic;
}

} // namespace

// Tabs 0 to 3 are front cover, back cover, preview art and backdrop. Only the first two have the
// custom-cover box, and choosing a file ticks it.
TEST_F(ComicItemImagesTest, ChosenCoversAreMarkedAsTheUsersOwnAndClearingUnmarksThem)
{
    TComic* comic = root->AddComic();
    Open(comic, emEdit, [](TfmComic& form) {
        TComicCoversPage& page = *form.mCoversPage;
        for (int tab : {0, 1, 2, 3}) {
            page.tcCovers->setCurrentIndex(tab);
            form.btBrowseCoverFileClick();
            EXPECT_EQ(!page.ckCustomCover->isHidden(), tab < 2) << tab;
            EXPECT_EQ(page.ckCustomCover->isChecked(), tab < 2) << tab;
            EXPECT_EQ(page.pnCoverSize->text(), QStringLiteral("12 x 18"));
        }
        // Clearing acts on the tab shown, so only the front cover goes; the back cover and
        // backdrop checked below keep the picture.
        page.tcCovers->setCurrentIndex(0);
        form.btClearCoverClick();
        EXPECT_FALSE(page.ckCustomCover->isChecked());
        form.btOkClick();
    });
    EXPECT_TRUE(comic->CoverFront().isEmpty());
    EXPECT_FALSE(comic->ShouldUploadUserFrontCover());
    EXPECT_EQ(comic->CoverBack(), picture);
    EXPECT_TRUE(comic->ShouldUploadUserBackCover());
    EXPECT_EQ(comic->GetBackdrop(), picture);
}

TEST_F(ComicItemImagesTest, BatchEditNeverShowsTheCustomCoverBox)
{
    // Tab 1 would show the box in emEdit, so its absence here comes from the batch mode.
    Open(root->AddComic(), emBatchEdit, [](TfmComic& form) {
        form.mCoversPage->tcCovers->setCurrentIndex(1);
        EXPECT_TRUE(form.mCoversPage->ckCustomCover->isHidden());
        form.btCancelClick();
    });
}

TEST_F(ComicItemImagesTest, WithThePromptOptionADropChangesNothingUntilAChoice)
{
    Prefs->SetCoverDropAction(daPrompt);
    TComic* comic = root->AddComic();
    comic->SetCoverFront(QString());
    Open(comic, emEdit, [this](TfmComic& form) {
        // A drop under daPrompt just remembers the file and offers the menu. The cover stays empty
        // until a menu entry is chosen.
        form.CoverDropped(picture, QPoint(5, 5));
        EXPECT_TRUE(form.mCoversPage->mCoverFront.isEmpty());
        EXPECT_EQ(TfmDataItemBase::DroppedFileRef(), picture);
        EXPECT_EQ(form.pmCoverDrop->actions().size(), 2);
        // The menu is closed before its entry is triggered by hand, so the remembered file must
        // survive the closing.
        form.pmCoverDrop->close();
        form.miLinkCoverClick();
        EXPECT_EQ(form.mCoversPage->mCoverFront, picture);
        form.btOkClick();
    });
    EXPECT_EQ(comic->CoverFront(), picture);
}

TEST_F(ComicItemImagesTest, TheImageSearchIsToldThePageShownAndACancelChangesNothing)
{
    TComic* comic = root->AddComic();
    comic->SetBackdrop(QStringLiteral("/old/backdrop.jpg"));
    std::vector<TImageSearchRequest> seen;
    std::vector<std::vector<TKeyword>> keywords;
    std::vector<std::vector<TImageParam>> params;
    // The keyword and parameter lists are reached by dereferencing members of the request, so
    // their contents are copied during the call instead of relying on them afterwards. The empty
    // string returned stands for a cancelled search.
    EditImageServices().SearchImages = [&](QWidget*, const TImageSearchRequest& request) {
        seen.push_back(request);
        keywords.push_back(*request.keywords);
        params.push_back(*request.searchParams);
        return QString();
    };
    Open(comic, emEdit, [](TfmComic& form) {
        // Tab 1 is left out, so results 0, 1 and 2 below belong to tabs 0, 2 and 3.
        for (int tab : {0, 2, 3}) {
            form.mCoversPage->tcCovers->setCurrentIndex(tab);
            form.btSearchCoverClick();
        }
        form.btOkClick();
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].notify);
    EXPECT_FALSE(seen[1].notify);
    EXPECT_DOUBLE_EQ(seen[0].aspectRatio, 1.4);
    const auto hasParam = [](const std::vector<TImageParam>& list, const QString& value) {
        return std::any_of(list.begin(), list.end(), [&value](const TImageParam& p) {
            return p.ParamName == QLatin1String("imagetype") && p.ParamValue == value;
        });
    };
    EXPECT_FALSE(hasParam(params[0], QStringLiteral("previewart")));
    EXPECT_TRUE(hasParam(params[1], QStringLiteral("previewart")));
    EXPECT_TRUE(hasParam(params[2], QStringLiteral("backdrop")));
    const auto hasKeyword = [](const std::vector<TKeyword>& list, const QString& value) {
        return std::any_of(list.begin(), list.end(), [&value](const TKeyword& k) { return k.KeywordValue == value; });
    };
    EXPECT_FALSE(hasKeyword(keywords[0], QStringLiteral("wallpaper")));
    EXPECT_TRUE(hasKeyword(keywords[2], QStringLiteral("wallpaper")));
    EXPECT_TRUE(hasKeyword(keywords[2], QStringLiteral("comic")));
    EXPECT_EQ(comic->GetBackdrop(), QStringLiteral("/old/backdrop.jpg"));
}

TEST_F(ComicItemImagesTest, TpbIssuesBecomeStoriesAndLeaveTheCollectionOnlyOnOk)
{
    for (bool pressOk : {false, true}) {
        SCOPED_TRACE(pressOk ? "OK" : "Cancel");
        TComic* tpb = NamedComic(*root, QStringLiteral("Collected"));
        const int sectionsBefore = tpb->SectionList()->Count();
        std::vector<TComic*> added;
        // Takes the place of the dialog that picks issues: it adds three comics to the collection
        // and returns them as the chosen ones.
        ComicFormServices().AddTPBIssues = [this, &added](QWidget*, TSeriesLookupItem*, std::vector<TComic*>& out) {
            for (const char* title : {"One", "Two", "Three"})
                added.push_back(NamedComic(*root, QString::fromLatin1(title)));
            out = added;
            return true;
        };
        // Taken before the three issues exist. OK removes them again, so the count returns to this
        // value; Cancel leaves it 3 higher. A fixed number would not do, because comics of the
        // Cancel round are still in the collection in the OK round.
        const int countBefore = root->ItemList()->Count();
        Open(tpb, emEdit, [pressOk](TfmComic& form) {
            const bool hotKey = form.HotkeyRegistered();
            form.cmdAddTPBIssuesClick();
            EXPECT_EQ(form.HotkeyRegistered(), hotKey);
            // The issues are only noted for removal here; they leave the collection when OK is
            // pressed.
            EXPECT_EQ(form.PendingTPBRemovals().size(), 3u);
            EXPECT_EQ(form.SectionCount(), 3);
            if (pressOk)
                form.btOkClick();
            else
                form.btCancelClick();
        });
        const int expected = pressOk ? countBefore : countBefore + 3;
        EXPECT_EQ(root->ItemList()->Count(), expected);
        if (pressOk) {
            EXPECT_EQ(tpb->SectionList()->Count(), sectionsBefore + 3);
            EXPECT_EQ(tpb->TPB(), cbChecked);
        } else {
            for (TComic* each : added)
                EXPECT_GE(root->ItemList()->IndexOf(each), 0);
        }
    }
}

TEST_F(ComicItemImagesTest, TpbIssuesAreMergedAlsoIntoANewComicOfAnEmptyCollection)
{
    // This comic is built on the root but is not in its item list, so the final count of 0 means
    // that both issues were removed and that the new comic was not added.
    TComic fresh(root.get(), root->ItemList());
    ComicFormServices().AddTPBIssues = [this](QWidget*, TSeriesLookupItem*, std::vector<TComic*>& out) {
        out = {NamedComic(*root, QStringLiteral("A")), NamedComic(*root, QStringLiteral("B"))};
        return true;
    };
    Open(&fresh, emAdd, [](TfmComic& form) {
        form.cmdAddTPBIssuesClick();
        form.btOkClick();
    });
    EXPECT_EQ(root->ItemList()->Count(), 0);
    EXPECT_EQ(fresh.SectionList()->Count(), 2);
}

TEST_F(ComicItemImagesTest, ACustomLabelPictureLoadsAndALabelWithoutOneClearsIt)
{
    TKVXCustomLabelList* labels = root->CustomLabelList();
    auto* withPicture = dynamic_cast<TKVXCustomLabel*>(labels->GetLookupItemByName(QStringLiteral("Gold")));
    ASSERT_NE(withPicture, nullptr);
    withPicture->SetImageUrl(picture);
    auto* without = dynamic_cast<TKVXCustomLabel*>(labels->GetLookupItemByName(QStringLiteral("Plain")));
    ASSERT_NE(without, nullptr);
    Open(root->AddComic(), emEdit, [withPicture, without](TfmComic& form) {
        QComboBox* combo = form.mValuePage->cbCustomLabel;
        // Going to entry 0 first makes the next call a real change if the label was already
        // chosen; QComboBox sends no currentIndexChanged when the index stays the same.
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(combo->findText(withPicture->DisplayString()));
        EXPECT_FALSE(form.pnCustomLabel->text().isEmpty());
        // The picture loads on a pool thread: waiting lets the worker finish, and processEvents
        // then delivers its result to the form. Until then the panel shows text.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.CustomLabelPicture().isNull());
        EXPECT_TRUE(form.pnCustomLabel->text().isEmpty());
        combo->setCurrentIndex(combo->findText(without->DisplayString()));
        // No wait is needed here: a label without a picture clears the old one at once.
        EXPECT_TRUE(form.CustomLabelPicture().isNull());
        EXPECT_TRUE(form.pnCustomLabel->text().isEmpty());
        form.btCancelClick();
    });
}

TEST_F(ComicItemImagesTest, AFoundPictureIsCopiedIntoTheImageFolderAndTheDownloadDeleted)
{
    // A copy is offered as the download because the form deletes it; the fixture's own picture
    // must stay.
    const QString downloaded = folder.filePath(QStringLiteral("download.jpg"));
    ASSERT_TRUE(QFile::copy(picture, downloaded));
    EditImageServices().SearchImages = [&downloaded](QWidget*, const TImageSearchRequest&) { return downloaded; };
    TComic* comic = root->AddComic();
    Open(comic, emEdit, [](TfmComic& form) {
        form.mCoversPage->tcCovers->setCurrentIndex(2);
        form.btSearchCoverClick();
        form.btOkClick();
    });
    EXPECT_FALSE(QFile::exists(downloaded));
    const QString stored = comic->GetPreviewArtFile();
    // Unlike a browsed file, which is linked where it lies, the found one is stored under the
    // image folder set in SetUp, and the comic points to that copy.
    EXPECT_TRUE(stored.startsWith(folder.filePath(QStringLiteral("images"))));
    EXPECT_TRUE(stored.endsWith(QLatin1String("_p.jpg")) || stored.contains(QLatin1String("_p")));
    EXPECT_TRUE(QFile::exists(stored));
}

TEST_F(ComicItemImagesTest, ALabelPictureArrivingAfterTheScreenClosedIsDropped)
{
    TKVXCustomLabelList* labels = root->CustomLabelList();
    auto* label = dynamic_cast<TKVXCustomLabel*>(labels->GetLookupItemByName(QStringLiteral("Late")));
    ASSERT_NE(label, nullptr);
    label->SetImageUrl(picture);
    Open(root->AddComic(), emEdit, [label](TfmComic& form) {
        QComboBox* combo = form.mValuePage->cbCustomLabel;
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(combo->findText(label->DisplayString()));
        // Closed before the worker's result is delivered.
        form.btCancelClick();
    });
    // The screen is closed when the worker's result is delivered, so the delivery must not touch
    // the form any more. Reaching the end without a crash is the whole check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}
