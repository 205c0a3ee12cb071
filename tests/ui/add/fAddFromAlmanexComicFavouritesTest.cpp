// The pull-list favourites on the comic add screen's rows: a favourite
// series wears its badge at rest, every series row shows yes or no while
// hovered, and a click on the badge offers the favourite command that fits.
#include "ComicAddScreenFixtures.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QMenu>

namespace ik::test {
namespace {

class ComicAddFavourites : public ComicAddScreenTest {
protected:
    void SetUp() override
    {
        ComicAddScreenTest::SetUp();
        mUserFolder = folder.path() + QStringLiteral("/user/");
        QDir().mkpath(mUserFolder);
        mSavedUserFolder = Prefs->UserFilesFolder();
        Prefs->SetUserFilesFolder(mUserFolder);
    }
    void TearDown() override
    {
        // The screen keeps its favourites in the folder while it closes.
        delete screen;
        screen = nullptr;
        Prefs->SetUserFilesFolder(mSavedUserFolder);
        ComicAddScreenTest::TearDown();
    }
    // A plain blue cover, as the service would send a thumbnail.
    static QByteArray BlueCover()
    {
        return QtPicture("PNG", 36, 54, QColor(10, 10, 200));
    }
    static QColor Corner(const QByteArray& bytes)
    {
        return QImage::fromData(bytes).pixelColor(8, 8);
    }
    static QColor Corner(const QPixmap& picture) { return picture.toImage().pixelColor(8, 8); }
    // Series 101 (a favourite) and 102 on the title tab, the first expanded.
    void ShowTwoSeries()
    {
        TSeriesMatch favourite{TLogCallback()};
        favourite.mQZSeriesID = 101;
        favourite.mTitle = QStringLiteral("Star Pilot");
        screen->PullListTab()->AddFavourite(&favourite);
        ASSERT_TRUE(screen->PullListTab()->IsFavourite(101));
        TTesselSearchList& list = *screen->SearchList();
        list.ClearAndFree();
        std::vector<std::unique_ptr<TTesselMatch>> results;
        results.push_back(SeriesResult(101, QStringLiteral("Star Pilot"), {1}, 5001));
        results.push_back(SeriesResult(102, QStringLiteral("Comet Tales"), {1}, 6001));
        // Expanded with all its issues, so no show-all row follows them.
        results[0]->SetExpanded(true);
        results[0]->mRetrieved = true;
        for (auto& result : results) {
            result->mThumbImageDataString = BlueCover();
            for (TTesselMatch* issue : static_cast<TSeriesMatch*>(result.get())->IssueSearch()->Matches())
                issue->mThumbImageDataString = BlueCover();
        }
        AddSearch(list, std::move(results));
        screen->RebuildAndShow(true);
        ASSERT_EQ(Captions().join(QLatin1Char('/')).toStdString(), "Star Pilot/#1/Comet Tales/#1");
    }
    TResultListItem* Row(int row) { return screen->RowNode(row); }

    QString mUserFolder;
    QString mSavedUserFolder;
    const QColor blue{10, 10, 200};
};

TEST_F(ComicAddFavourites, AFavouriteWearsItsBadgeAtRestAndEverySeriesShowsOneWhenHovered)
{
    Open(0);
    ShowTwoSeries();
    // At rest: the favourite's picture has the badge; the other series and
    // the issue keep their covers as sent.
    EXPECT_NE(Corner(Row(0)->mImageDataString), blue);
    EXPECT_EQ(Row(1)->mImageDataString, BlueCover());
    EXPECT_EQ(Row(2)->mImageDataString, BlueCover());

    // Hovered, the other series shows the "not a favourite" badge, which is
    // not the favourite's; leaving gives the cover back.
    screen->lbResults->mOnEnterRow(2);
    const QColor hoveredOther = Corner(Row(2)->mCover);
    EXPECT_NE(hoveredOther, blue);
    screen->lbResults->mOnLeave();
    EXPECT_EQ(Corner(Row(2)->Cover()), blue);
    screen->lbResults->mOnEnterRow(0);
    EXPECT_NE(Corner(Row(0)->mCover), hoveredOther);
    screen->lbResults->mOnLeave();
    // An issue row gets no badge.
    screen->lbResults->mOnEnterRow(1);
    EXPECT_EQ(Corner(Row(1)->Cover()), blue);
    screen->lbResults->mOnLeave();
}

TEST_F(ComicAddFavourites, AClickOnTheBadgeOffersTheCommandThatFits)
{
    Open(0);
    ShowTwoSeries();
    QMenu* menu = screen->PullListTab()->pmFavourites;
    QAction* add = screen->PullListTab()->cmdAddFavourite;
    QAction* remove = screen->PullListTab()->cmdRemoveFavourite;
    const auto click = [this](int row, QPoint offset) {
        return screen->lbResults->mOnGraphicClick(row, true, false, screen->ItemPictureRect(row).topLeft() + offset);
    };

    // Away from the badge, or on an issue row, the click is not the favourites'.
    EXPECT_FALSE(click(2, QPoint(20, 40)));
    EXPECT_FALSE(click(1, QPoint(5, 5)));
    EXPECT_FALSE(menu->isVisible());

    ASSERT_TRUE(click(2, QPoint(5, 5)));
    EXPECT_EQ(screen->lbResults->CurrentRow(), 2);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(add->isVisible() && add->isEnabled());
    EXPECT_FALSE(remove->isVisible());
    menu->hide();
    add->trigger();
    EXPECT_TRUE(screen->PullListTab()->IsFavourite(102));
    // The rebuilt list shows the new favourite with its badge at rest.
    ASSERT_EQ(Row(2)->Match()->mThumbImageDataString, BlueCover());
    EXPECT_NE(Corner(Row(2)->mImageDataString), blue);

    ASSERT_TRUE(click(0, QPoint(5, 5)));
    EXPECT_TRUE(remove->isVisible() && remove->isEnabled());
    EXPECT_FALSE(add->isVisible());
    menu->hide();
    remove->trigger();
    EXPECT_FALSE(screen->PullListTab()->IsFavourite(101));
    EXPECT_EQ(Row(0)->mImageDataString, BlueCover());

    // An issue row selected: neither command is offered.
    screen->SelectResult(1);
    EXPECT_FALSE(add->isVisible());
    EXPECT_FALSE(remove->isVisible());
}

// On the pull list a favourite without releases in the period is grey in
// caption and notes; one with releases, and any series on another tab, keep
// the list's colours.
TEST_F(ComicAddFavourites, AFavouriteWithoutReleasesIsGreyOnThePullListOnly)
{
    for (const int tab : {int(TfmAddFromAlmanexComic::tabPullList), int(TfmAddFromAlmanexComic::tabSeries)}) {
        SCOPED_TRACE(tab);
        Open(tab);
        ASSERT_EQ(screen->CurrentTab(), tab);
        TSeriesMatch idle{TLogCallback()};
        idle.mQZSeriesID = 101;
        idle.mIssueCount = 0;
        TSeriesMatch releasing{TLogCallback()};
        releasing.mQZSeriesID = 102;
        releasing.mIssueCount = 3;
        const bool grey = tab == TfmAddFromAlmanexComic::tabPullList;
        const QColor plainCaption = screen->GetCaptionColor(&releasing);
        const QColor plainNotes = screen->GetNotesColor(&releasing);
        EXPECT_EQ(screen->GetCaptionColor(&idle) != plainCaption, grey);
        EXPECT_EQ(screen->GetNotesColor(&idle) != plainNotes, grey);
        if (grey) {
            EXPECT_EQ(screen->GetCaptionColor(&idle), screen->GetNotesColor(&idle));
        }
        delete screen;
        screen = nullptr;
    }
}

} // namespace
} // namespace ik::test
