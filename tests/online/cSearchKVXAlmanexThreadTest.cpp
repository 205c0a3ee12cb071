// The add screen's search worker with a collection open: searches whose
// replies are read at once on workers mark their results from what the
// graphical thread handed them and leave the collection alone (in Debug and
// sanitizer builds a change of it off the graphical thread stops the run).
#include "ComicSearchFixtures.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "support/EventWait.h"

#include <map>
#include <vector>

using namespace ik::test;

namespace {

class SearchThreadTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        collection = root->DefaultCollection();
        // Series 101: issue 5001 owned, 5003 wished for; series 102 only in
        // another sub-collection, so not on the current tab.
        Collect(101, 5001, csInCollection, collection);
        Collect(101, 5003, csWanted, collection);
        Collect(102, 5101, csInCollection, root->CollectionList().AddNew());
        root->FilterDatabase(collection);
    }

    TComic* Collect(int seriesID, int comicID, TCollectionStatus status, TCollectionObject* in)
    {
        TComic* comic = root->AddComic();
        comic->SetQZSeriesID(seriesID);
        comic->SetQZComicID(comicID);
        comic->SetCollectionStatus(status);
        comic->SetCollection(in);
        return comic;
    }

    // Starts every search at once and waits for all results.
    std::vector<std::unique_ptr<TTesselSearch>> RunTogether(const std::vector<const TTesselSearch*>& searches)
    {
        auto results = std::make_shared<std::map<size_t, std::unique_ptr<TTesselSearch>>>();
        for (size_t i = 0; i < searches.size(); ++i)
            TSearchKVXAlmanexThread::Start(
                *searches[i], [results, i](std::unique_ptr<TTesselSearch> found) { (*results)[i] = std::move(found); },
                {}, {});
        EXPECT_TRUE(WaitFor([&] { return results->size() == searches.size() && TSearchKVXAlmanexThread::LiveCount() == 0; }));
        std::vector<std::unique_ptr<TTesselSearch>> ordered;
        for (auto& [index, search] : *results)
            ordered.push_back(std::move(search));
        return ordered;
    }

    static const TSeriesMatch* SeriesWithID(const TTesselSearch& search, int seriesID)
    {
        for (const TTesselMatch* match : search.Matches())
            if (const auto* series = dynamic_cast<const TSeriesMatch*>(match); series && series->mQZSeriesID == seriesID)
                return series;
        return nullptr;
    }

    static TCollectionStatus IssueStatus(const TSeriesMatch& series, int comicID)
    {
        for (const TTesselMatch* match : series.IssueSearch()->Matches())
            if (const auto* issue = dynamic_cast<const TIssueMatch*>(match); issue && issue->mQZComicID == comicID)
                return issue->mAlreadyInCollectionStatus;
        ADD_FAILURE() << "no issue " << comicID;
        return csNotInCollection;
    }

    TCollectionObject* collection = nullptr;
};

// Two kinds of series search, each twice, read at once on four workers,
// three times over: every result is marked as the current tab holds it,
// and the tab's shown list is the one the graphical thread left.
TEST_F(SearchThreadTest, OverlappingRepliesAreMarkedFromTheHandedSnapshot)
{
    TComicSeriesSearch byTitle(LogSink());
    byTitle.mSeriesTitle = QStringLiteral("star");
    TComicSeriesSearch byID(LogSink());
    byID.mQZSeriesID = 101;
    // No search run refills the shown list, neither on a worker nor by the
    // copies on the graphical thread: one comic taken out of it stays out.
    TDataItem* hidden = root->FilteredItemList().getItem(1);
    root->FilteredItemList().Remove(hidden);

    for (int round = 0; round < 3; ++round) {
        const std::vector<std::unique_ptr<TTesselSearch>> found = RunTogether({&byTitle, &byID, &byTitle, &byID});
        ASSERT_EQ(found.size(), 4u);
        for (size_t i = 0; i < found.size(); i += 2) {
            ASSERT_NE(found[i], nullptr);
            ASSERT_EQ(found[i]->GetMatchCount(), 2);
            ASSERT_NE(SeriesWithID(*found[i], 101), nullptr);
            EXPECT_TRUE(SeriesWithID(*found[i], 101)->AlreadyInCollection());
            // On the tab's list only through another sub-collection's comic.
            EXPECT_FALSE(SeriesWithID(*found[i], 102)->AlreadyInCollection());
        }
        for (size_t i = 1; i < found.size(); i += 2) {
            ASSERT_NE(found[i], nullptr);
            const TSeriesMatch* series = SeriesWithID(*found[i], 101);
            ASSERT_NE(series, nullptr);
            ASSERT_EQ(series->GetIssueMatchCount(), 4);
            EXPECT_EQ(IssueStatus(*series, 5001), csInCollection);
            EXPECT_EQ(IssueStatus(*series, 5003), csNotInCollection); // hidden from the shown list
            EXPECT_EQ(IssueStatus(*series, 5002), csNotInCollection);
        }
    }
    EXPECT_EQ(root->FilteredItemList().Count(), 1);
    EXPECT_LT(root->FilteredItemList().IndexOf(hidden), 0);

    // The snapshot is taken when a search starts: what the tab shows then.
    root->FilteredItemList().Add(hidden);
    const std::vector<std::unique_ptr<TTesselSearch>> later = RunTogether({&byID});
    ASSERT_EQ(later.size(), 1u);
    ASSERT_NE(SeriesWithID(*later[0], 101), nullptr);
    EXPECT_EQ(IssueStatus(*SeriesWithID(*later[0], 101), 5003), csWanted);
}

// A copy of a search with many series results walks no collection per
// result; a new search made on the graphical thread still refills the
// shown list for the current tab.
TEST_F(SearchThreadTest, CopiesKeepTheShownListAndNewSearchesRefillIt)
{
    TComicSeriesSearch byTitle(LogSink());
    byTitle.mSeriesTitle = QStringLiteral("star");
    ASSERT_TRUE(byTitle.SearchOnline(false, true));
    root->FilteredItemList().Clear();
    const std::unique_ptr<TTesselSearch> copy = CopySearch(byTitle);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMatchCount(), 2);
    EXPECT_EQ(root->FilteredItemList().Count(), 0);

    const TComicSeriesSearch fresh(LogSink());
    EXPECT_EQ(root->FilteredItemList().Count(), 2);
}

} // namespace
