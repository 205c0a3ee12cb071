// The collection's quick-search index: its answers are the items' own, a
// changed, added or removed item is never answered from an old record, and
// the index outlives neither its records' meaning nor its root's items.
#include "model/ModelFixtures.h"
#include "model/cQuickSearchIndex.h"
#include "services/TextUtilsFolding.h"
#include "support/GlobalPrefsScope.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>

using namespace ik::test;

namespace {

// An item whose searched text is its title, and which can refuse a record.
class TIndexedItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    bool mRefuse = false;
    void GenerateSearchString() override
    {
        SetSearchStringText(IdentitySearchText() + mTitle + QStringLiteral("\\n"));
        SearchStringBuilt();
    }
    bool AppendQuickSearchRecord(TQuickSearchRecordWriter& writer) override
    {
        writer.AppendFolded(getSearchString());
        return !mRefuse;
    }
};

// One that a worker can write too, unless told to leave it to the
// graphical thread (what it appended then must not stay).
class TWorkerIndexedItem : public TIndexedItem {
public:
    using TIndexedItem::TIndexedItem;
    bool mLeftToGraphicalThread = false;
    bool AppendQuickSearchRecordFromWorker(TQuickSearchRecordWriter& writer) override
    {
        if (mLeftToGraphicalThread) {
            writer.AppendPlain("left");
            return false;
        }
        const QString text = IdentitySearchText() + mTitle + QStringLiteral("\\n");
        writer.NoteTextRead(*this, qHash(text));
        writer.AppendFolded(text);
        return true;
    }
};

class QuickSearchIndexTest : public ::testing::Test {
protected:
    TIndexedItem* Add(TTestRoot& into, const QString& title)
    {
        auto item = std::make_unique<TIndexedItem>(&into, into.ItemList());
        TIndexedItem* raw = item.get();
        raw->mTitle = title;
        into.ItemList()->AddOwned(std::move(item));
        return raw;
    }
    // The index's answer for each item, as letters: "1", "0" or "-".
    std::string Answers(const TQuickSearchIndex& index, const TQuickSearchHits& hits,
                        const std::vector<TDataItem*>& items)
    {
        std::string letters;
        for (TDataItem* item : items) {
            const int answer = index.Answer(*item, hits);
            letters += answer < 0 ? '-' : static_cast<char>('0' + answer);
        }
        return letters;
    }
    // What the items answer themselves, in the same letters.
    static std::string Own(const QString& query, const std::vector<TDataItem*>& items)
    {
        std::string letters;
        for (TDataItem* item : items)
            letters += item->ContainsQuickSearchText(query, false) ? '1' : '0';
        return letters;
    }
    static std::string Folded(const QString& query) { return TFoldedTextMatcher(query, false).FoldedQuery(); }

    GlobalPrefsScope prefs;
    TTestRoot root;
};

TEST_F(QuickSearchIndexTest, AnswersAsTheItemsThemselves)
{
    const std::vector<TDataItem*> items{Add(root, QStringLiteral("Batman: Year One")),
                                        Add(root, QString::fromUtf8("Émile et l'Œuvre")),
                                        Add(root, QString::fromUtf8("日本の漫画")),
                                        Add(root, QStringLiteral("Nightwing"))};
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    for (const char* query : {"bat", "BATMAN", "emile", "Émile", "oeuvre", "n:", "year one", "wing", "e", "?",
                              "zzz", "1\\n", "g\\n"}) {
        const QString text = QString::fromUtf8(query);
        const TFoldedTextMatcher matcher(text, false);
        TQuickSearchHits hits;
        index->Search(matcher.FoldedQuery(), hits);
        // Index numbers and ids are part of the searched text too.
        EXPECT_EQ(Answers(*index, hits, items), Own(text, items)) << query;
    }
}

// Several megabytes of records, most written by workers and some here in
// between, in many pieces: every query is answered as the items answer it,
// also once most items are gone and the records are copied together.
TEST_F(QuickSearchIndexTest, ALargeIndexWrittenByWorkersAnswersAsTheItems)
{
    std::vector<TDataItem*> items;
    const QString filler = QString(400, QLatin1Char('x'));
    for (int i = 0; i < 12000; ++i) {
        auto item = std::make_unique<TWorkerIndexedItem>(&root, root.ItemList());
        item->mTitle = QStringLiteral("Item %1 %2 %3").arg(i).arg(filler, i % 7 == 0 ? "bat" : "cat");
        item->mLeftToGraphicalThread = i % 5 == 2 || (i / 64) % 9 == 4;
        items.push_back(item.get());
        root.ItemList()->AddOwned(std::move(item));
    }
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
        EXPECT_GT(index->TextSize(), std::size_t(4) << 20);
        for (const char* query : {"bat", "item 1", "x cat", "zzz", "n", "left", "1199"}) {
            TQuickSearchHits hits;
            index->Search(Folded(QString::fromLatin1(query)), hits);
            EXPECT_EQ(Answers(*index, hits, items), Own(QString::fromLatin1(query), items)) << query;
        }
    };
    check("built");
    std::vector<std::unique_ptr<TDataItem>> removed;
    for (std::size_t i = items.size(); i-- > 0;)
        if (i % 3 != 0) {
            removed.push_back(root.ItemList()->Extract(items[i]));
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (int i = 0; i < 6000; ++i)
        items.push_back(Add(root, QStringLiteral("Added %1 %2 bat").arg(i).arg(filler)));
    check("most items gone and others added");
    EXPECT_EQ(root.QuickSearchIndex()->DeadBytes(), 0u) << "the records of the gone items were copied out";
}

TEST_F(QuickSearchIndexTest, QueriesThatCouldReachOverAJoinAreLeftToTheItems)
{
    const struct {
        const char* query;
        bool answered;
    } rows[] = {{"batman", true}, {"n", true}, {"\\", false}, {"a\\nb", false}, {"", false}};
    for (const auto& row : rows)
        EXPECT_EQ(TQuickSearchIndex::CanSearch(Folded(QString::fromUtf8(row.query))), row.answered) << row.query;
    EXPECT_FALSE(TQuickSearchIndex::CanSearch(std::string_view("a\0b", 3)));
}

TEST_F(QuickSearchIndexTest, ChangedAddedAndRemovedItemsAreNeverAnsweredFromOldRecords)
{
    TIndexedItem* batman = Add(root, QStringLiteral("Batman"));
    TIndexedItem* robin = Add(root, QStringLiteral("Robin"));
    TIndexedItem* refusing = Add(root, QStringLiteral("Batgirl"));
    refusing->mRefuse = true;
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    TQuickSearchHits hits;
    index->Search(Folded(QStringLiteral("bat")), hits);
    EXPECT_EQ(Answers(*index, hits, {batman, robin, refusing}), "10-");

    // An edit gives the item a new search string: its record is stale until
    // the next refresh, the others still answer.
    robin->mTitle = QStringLiteral("Batwing");
    robin->Modify();
    EXPECT_EQ(Answers(*index, hits, {batman, robin}), "1-");
    TIndexedItem* added = Add(root, QStringLiteral("Bat-Mite"));
    EXPECT_EQ(index->Answer(*added, hits), -1);

    index = root.QuickSearchIndex();
    index->Search(Folded(QStringLiteral("bat")), hits);
    EXPECT_EQ(Answers(*index, hits, {batman, robin, refusing, added}), "11-1");

    // A removed item's record dies with the next refresh.
    std::unique_ptr<TDataItem> removed = root.ItemList()->Extract(batman);
    index = root.QuickSearchIndex();
    EXPECT_GT(index->DeadBytes(), 0u);
    index->Search(Folded(QStringLiteral("bat")), hits);
    EXPECT_EQ(index->Answer(*removed, hits), -1);
    EXPECT_EQ(Answers(*index, hits, {robin, added}), "11");
}

TEST_F(QuickSearchIndexTest, CompactingRenumbersRecordsAndRefusesOlderHits)
{
    // Enough text that the dead records are worth copying out.
    std::vector<TDataItem*> items;
    const QString filler(600, QLatin1Char('x'));
    for (int i = 0; i < 3000; ++i)
        items.push_back(Add(root, QStringLiteral("Item %1 %2 %3")
                                 .arg(i)
                                 .arg(QString::fromLatin1(i % 3 == 0 ? "three" : "other"), filler)));
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    TQuickSearchHits before;
    index->Search(Folded(QStringLiteral("three")), before);

    std::vector<TDataItem*> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % 3 == 1)
            kept.push_back(items[i]);
        else
            root.ItemList()->Extract(items[i]).reset();
    }
    index = root.QuickSearchIndex();
    EXPECT_EQ(index->DeadBytes(), 0u);
    EXPECT_LT(index->TextSize(), 1000u * 700u); // the live thousand, about 630 bytes each
    for (TDataItem* item : kept)
        ASSERT_EQ(index->Answer(*item, before), -1);

    // Make every third kept item hold the word, and search again.
    for (std::size_t i = 0; i < kept.size(); i += 3) {
        static_cast<TIndexedItem*>(kept[i])->mTitle += QStringLiteral(" three");
        kept[i]->Modify();
    }
    index = root.QuickSearchIndex();
    TQuickSearchHits after;
    index->Search(Folded(QStringLiteral("three")), after);
    EXPECT_EQ(Answers(*index, after, kept), Own(QStringLiteral("three"), kept));
}

TEST_F(QuickSearchIndexTest, AnIndexKeptBeyondItsRootAnswersNothingOfAnotherRoot)
{
    auto first = std::make_unique<TTestRoot>();
    Add(*first, QStringLiteral("Batman"));
    std::shared_ptr<const TQuickSearchIndex> index = first->QuickSearchIndex();
    TQuickSearchHits hits;
    index->Search(Folded(QStringLiteral("bat")), hits);
    first.reset();

    // Items of another root, some perhaps where the first one's were.
    TTestRoot second;
    std::vector<TDataItem*> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(Add(second, QStringLiteral("Batman")));
    second.QuickSearchIndex();
    for (TDataItem* item : items)
        EXPECT_EQ(index->Answer(*item, hits), -1);
}

// Built in steps while the program is idle: whatever changes between two
// steps (an edit, an item added or removed), the index that ends the walk
// answers as the items themselves, and no further search builds anything.
TEST_F(QuickSearchIndexTest, AnIndexBuiltInStepsTakesInChangesBetweenTheSteps)
{
    std::vector<TDataItem*> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(Add(root, QStringLiteral("Item %1 %2").arg(i).arg(i % 4 == 0 ? "bat" : "cat")));
    // A budget of nothing still gets a few items further each step.
    int steps = 0;
    std::unique_ptr<TDataItem> removed;
    while (!root.QuickSearchIndexStep(std::chrono::nanoseconds(0))) {
        ASSERT_LT(++steps, 1000) << "the walk never ends";
        if (steps == 2) {
            // Early items (recorded already) and late ones change.
            for (const int i : {1, 5, 190}) {
                static_cast<TIndexedItem*>(items[i])->mTitle += QStringLiteral(" bat");
                items[i]->Modify();
            }
        } else if (steps == 3) {
            removed = root.ItemList()->Extract(items[4]);
            items.erase(items.begin() + 4);
        } else if (steps == 4) {
            items.push_back(Add(root, QStringLiteral("Added bat")));
        }
    }
    EXPECT_GT(steps, 4);
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    const std::size_t size = index->TextSize();
    TQuickSearchHits hits;
    index->Search(Folded(QStringLiteral("bat")), hits);
    EXPECT_EQ(Answers(*index, hits, items), Own(QStringLiteral("bat"), items));
    EXPECT_EQ(index->Answer(*removed, hits), -1);
    EXPECT_EQ(root.QuickSearchIndex()->TextSize(), size) << "a current index is not built again";
    EXPECT_TRUE(root.QuickSearchIndexStep(std::chrono::nanoseconds(0)));
}

// A search while the stepped walk is half done finishes the index itself;
// the steps after it find nothing left to do.
TEST_F(QuickSearchIndexTest, ASearchDuringTheStepsFinishesTheIndex)
{
    std::vector<TDataItem*> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(Add(root, QStringLiteral("Item %1 %2").arg(i).arg(i % 3 == 0 ? "bat" : "cat")));
    ASSERT_FALSE(root.QuickSearchIndexStep(std::chrono::nanoseconds(0)));
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    TQuickSearchHits hits;
    index->Search(Folded(QStringLiteral("bat")), hits);
    EXPECT_EQ(Answers(*index, hits, items), Own(QStringLiteral("bat"), items));
    EXPECT_TRUE(root.QuickSearchIndexStep(std::chrono::nanoseconds(0)));
}

// Started for a collection, the build runs on the event loop without anybody
// asking for it, and keeps the index current through later edits.
TEST_F(QuickSearchIndexTest, TheIdleBuildMakesAndKeepsTheIndexWithoutASearch)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    std::vector<TDataItem*> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(Add(root, QStringLiteral("Item %1").arg(i)));
    root.BuildQuickSearchIndexWhenIdle(0);
    const auto current = [&] { return root.QuickSearchIndexStep(std::chrono::nanoseconds(0)); };
    const auto waitUntilIndexed = [&](TDataItem* item) {
        QDeadlineTimer deadline(10000);
        while (item->QuickSearchRecord() < 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    waitUntilIndexed(items.back());
    EXPECT_GE(items.back()->QuickSearchRecord(), 0);
    EXPECT_TRUE(current());
    // An item added later is taken in by the build, not by the next search.
    TDataItem* added = Add(root, QStringLiteral("Added later"));
    waitUntilIndexed(added);
    EXPECT_GE(added->QuickSearchRecord(), 0);
}

} // namespace
