// Thumbnails and the cover flow: the size rule, the repair's version rule,
// the picture cache with its decoding pool, wheel and hover.
#include "MainViewsFixtures.h"

#include "services/DpiUtils.h"
#include "ui/main/cThumbnailView.h"

#include <QImage>
#include <QListView>
#include <QTabBar>

namespace ik::test {
namespace {

// Covers the picture views from the inside out: first the size, repair and cover layout rules as
// plain functions, then the picture cache on real PNG files, then wheel, hover and cover flow on a
// window that is shown. A first request to the cache answers null and leaves the decoding to other
// threads, so the cache tests ask, wait for the decodes and then look at the count or ask again.
// The view tests call the mouse handlers directly instead of sending events, after their fixture
// has filled the list and opened the thumbnail tab.
TEST(ThumbnailRules, SizeTable)
{
    // The width is the height divided by the ratio 1.4 and rounded to the nearest pixel: 74 / 1.4
    // is 52.86, so 53, and 229 / 1.4 is 163.57, so 164.
    const struct {
        int position, height, width;
        bool filter;
    } cases[] = {{1, 55, 39, false}, {2, 74, 53, false}, {3, 94, 67, true}, {10, 229, 164, true}, {20, 420, 300, true}};
    for (const auto& c : cases) {
        const TThumbGeometry g = ThumbnailGeometry(c.position, 1.4, 1.0);
        EXPECT_EQ(g.height, c.height) << c.position;
        EXPECT_EQ(g.width, c.width) << c.position;
        EXPECT_EQ(g.filter, c.filter) << c.position;
        // Whole-number division: a height of 55 gives a gap of 3, a height of 420 one of 23.
        EXPECT_EQ(g.rowGap, c.height / 18) << c.position;
    }
    EXPECT_EQ(ThumbnailGeometry(1, 1.4, 2.0).height, 110) << "scaled by the screen's DPI";
}

TEST(ThumbnailRules, RepairBelowVersion290)
{
    EXPECT_TRUE(NeedsThumbRepair(289));
    EXPECT_FALSE(NeedsThumbRepair(290));
    EXPECT_FALSE(NeedsThumbRepair(300));
    // Zero is below 290 as well, so the rule cannot be a bare less-than comparison.
    EXPECT_FALSE(NeedsThumbRepair(0)) << "no version read: a recovered file";
}

TEST(ThumbnailRules, CoverFlowDrawsTheCurrentCoverLastAndLargest)
{
    const auto covers = CoverFlowLayout(5, 100, QSize(800, 400));
    ASSERT_FALSE(covers.empty());
    // The last cover in the list is painted over the ones before it, so the current row has to be
    // at the end.
    EXPECT_EQ(covers.back().row, 5);
    for (const auto& cover : covers)
        EXPECT_LE(cover.rect.height(), covers.back().rect.height());
    // 400 * 0.9 * 0.9 is 324; the half pixel leaves room for rounding.
    EXPECT_NEAR(covers.back().rect.height(), 400 * 0.9 * 0.9, 0.5);
    EXPECT_LT(covers.size(), 40u) << "only the covers near the current one";
    EXPECT_TRUE(CoverFlowLayout(0, 0, QSize(800, 400)).empty());
}

class ThumbnailCacheTest : public ::testing::Test {
protected:
    // The file lies in the fixture's temporary directory and goes with it, so the path is good
    // only within the running test.
    QString Cover(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = mDir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QTemporaryDir mDir;
};

TEST_F(ThumbnailCacheTest, DecodesOffTheThreadScaledAndKeepsTheLatest)
{
    // Room for two pictures while three rows are asked for, so one has to go.
    TThumbImageCache cache(2, 2);
    std::vector<int> ready;
    QObject::connect(&cache, &TThumbImageCache::ImageReady, [&](int row) { ready.push_back(row); });
    const QSize box(39, 55);
    const QString paths[] = {Cover("a.png", {400, 560}), Cover("b.png", {400, 560}), Cover("c.png", {400, 560})};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cache.Image(row, paths[row], box), nullptr) << "nothing is decoded on the caller's thread";
    cache.WaitForDecodes();
    // Only the number of signals is checked, since two decodes may finish in either order.
    EXPECT_EQ(ready.size(), 3u);
    EXPECT_EQ(cache.Count(), 2) << "the cache keeps its capacity";
    const QImage* last = cache.Image(2, paths[2], box);
    ASSERT_NE(last, nullptr);
    // 400 x 560 scaled to a width of 39 is 54.6 high, so the box is an upper bound and not the
    // exact size.
    EXPECT_LE(last->width(), box.width());
    EXPECT_LE(last->height(), box.height());
    EXPECT_FALSE(last->isNull());

    // A missing file is an empty picture: the placeholder is drawn.
    EXPECT_EQ(cache.Image(3, mDir.path() + QStringLiteral("/gone.png"), box), nullptr);
    cache.WaitForDecodes();
    const QImage* missing = cache.Image(3, mDir.path() + QStringLiteral("/gone.png"), box);
    // A null pointer means not decoded yet, a pointer to a null image means decoded without
    // success. The caller needs the difference to stop asking for a file that is gone.
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isNull());
}

TEST_F(ThumbnailCacheTest, RequestsFarFromTheScreenAreDropped)
{
    TThumbImageCache cache(10, 1);
    // The range has to be set before the request: row 5 lies far outside 100 to 120 when its turn
    // comes.
    cache.SetWantedRows(100, 120);
    EXPECT_EQ(cache.Image(5, Cover("far.png", {40, 56}), {39, 55}), nullptr);
    cache.WaitForDecodes();
    EXPECT_EQ(cache.Count(), 0) << "a row scrolled away is not decoded";
}

class ThumbnailViewTest : public MainViewsTest {
protected:
    void ShowThumbnails()
    {
        AddSampleBooks();
        ShowCollection({}, false);
        mViews->tcMain->setCurrentIndex(TMainViews::vThumbnails);
        // Lets the tab change and the layout finish, so that the item rectangles the tests ask for
        // are real.
        QApplication::processEvents();
    }
};

TEST_F(ThumbnailViewTest, CtrlWheelResizesTheWheelAloneScrolls)
{
    ShowThumbnails();
    TThumbnailViews* thumbs = mViews->Thumbnails();
    const int start = thumbs->LastThumbSizePosition();
    // The result tells whether the wheel was used up; false leaves it to the view, which then
    // scrolls.
    EXPECT_FALSE(thumbs->tnViewMouseWheel(120, Qt::NoModifier));
    EXPECT_EQ(thumbs->LastThumbSizePosition(), start);
    EXPECT_TRUE(thumbs->tnViewMouseWheel(120, Qt::ControlModifier));
    EXPECT_EQ(thumbs->LastThumbSizePosition(), start + 1);
    EXPECT_TRUE(thumbs->tnViewMouseWheel(-120, Qt::ControlModifier));
    EXPECT_EQ(thumbs->LastThumbSizePosition(), start);
    thumbs->tbThumbSizeChange(20);
    EXPECT_FALSE(thumbs->CanIncrease());
    // Picture height, 4 pixels and the row gap: unscaled that is 420 + 4 + 23 = 447. Scaling 1000
    // and dividing afterwards keeps the fraction of the screen's factor in whole-number
    // arithmetic.
    EXPECT_EQ(mViews->tnView->gridSize().height(), 420 * ScaleByDPI(1000) / 1000 + 4 + 420 * ScaleByDPI(1000) / 1000 / 18);
}

TEST_F(ThumbnailViewTest, NoHoverMarkOnASelectedThumbnail)
{
    ShowThumbnails();
    QListView* view = mViews->tnView;
    TThumbnailViews* thumbs = mViews->Thumbnails();
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    thumbs->tnViewMouseMove(view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(thumbs->Delegate()->HoverRow(), -1);
    EXPECT_TRUE(view->toolTip().isEmpty()) << "no hint either";
    thumbs->tnViewMouseMove(view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(thumbs->Delegate()->HoverRow(), 1);
    EXPECT_FALSE(view->toolTip().isEmpty());
}

TEST_F(ThumbnailViewTest, TheCoverFlowMovesToTheEndOneCoverAtATime)
{
    ShowThumbnails();
    mViews->tcMain->setCurrentIndex(TMainViews::vCoverFlow);
    QApplication::processEvents();
    TCoverFlowView* flow = mViews->Thumbnails()->CoverFlow();
    EXPECT_EQ(mViews->tnCoverFlow, flow);
    flow->setCurrentIndex(flow->model()->index(flow->model()->rowCount() - 1, 0));
    flow->FlowTo(flow->currentIndex().row(), false);
    EXPECT_EQ(flow->Position(), flow->model()->rowCount() - 1);
    EXPECT_TRUE(flow->BottomText(0).isEmpty()) << "the window's covers carry no caption";
}

} // namespace
} // namespace ik::test
