// Filters over a generated comic collection: the first quick search over
// all fields (which builds the collection's quick-search index), then one
// walk over every comic with a quick search over all fields, with a
// "matches:" quick search, with a quick search on one field, the index's
// scan alone, the series counts of a folder tree, and a saved filter of
// three conditions. Each quick search should fit in one frame (16 ms) and
// the filter in 50 ms.
//
// Usage: bench_filters [comics] [walk]   (100,000 comics by default; only
// the walks whose name holds the second argument). IKV_RUNS sets the runs
// per walk (15), e.g. for a profiler.
#include "ComicGenerator.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cData.h"
#include "model/cItemLookAhead.h"
#include "model/cQuickSearchIndex.h"
#include "services/DateUtils.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cSection.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kRuns = std::getenv("IKV_RUNS") ? std::atoi(std::getenv("IKV_RUNS")) : 15;

// The median time of one walk over every comic, in milliseconds, and how
// many comics passed.
std::pair<double, int> TimeWalk(TRootItem& root, TFilter& filter)
{
    std::vector<double> times;
    int passed = 0;
    auto* items = root.ItemList();
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        filter.Prepare();
        // As the program's walks do: the items ahead start loading what the
        // filter will read of them.
        TItemLookAhead lookAhead(*items);
        lookAhead.Watch(&filter);
        passed = 0;
        for (int i = 0; i < items->Count(); ++i) {
            lookAhead.Next();
            passed += filter.Pass(items->getItem(i)) ? 1 : 0;
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], passed};
}

void Report(const char* what, const std::pair<double, int>& result)
{
    std::printf("%-44s %9.2f ms  (%d passed)\n", what, result.first, result.second);
}

// What a quick search over all fields reads: each comic's search text and,
// for each story, the story's own text with the comic's behind it.
void PrintSearchTextSizes(TRootItem& root)
{
    auto* items = root.ItemList();
    qint64 comicChars = 0, storyChars = 0, stories = 0, plainComics = 0;
    for (int i = 0; i < items->Count(); ++i) {
        auto* comic = dynamic_cast<TBookItem*>(items->getItem(i));
        const QString text = comic->getSearchString();
        comicChars += text.size();
        bool plain = true;
        for (QChar c : text)
            plain = plain && c.unicode() < 128;
        plainComics += plain ? 1 : 0;
        if (comic->SectionList())
            for (TDataItem* story : *comic->SectionList()) {
                ++stories;
                storyChars += story->getSearchString().size();
            }
    }
    const double n = std::max(1, items->Count());
    std::printf("search text per comic: %.0f characters, %.2f stories of %.0f characters each (%.0f%% of comics "
                "plain ASCII)\n",
                comicChars / n, stories / n, stories ? double(storyChars) / stories : 0.0, 100.0 * plainComics / n);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    TGeneratorSession session;

    QElapsedTimer made;
    made.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 17);
    std::printf("%d comics generated in %.0f ms\n", root->ItemList()->Count(),
                static_cast<double>(made.nsecsElapsed()) / 1e6);
    {
        // The first quick search over all fields builds the collection's
        // index and, on the way, the search strings.
        QElapsedTimer built;
        built.start();
        const std::size_t size = root->QuickSearchIndex()->TextSize();
        std::printf("first quick search: index built in %.0f ms (%.1f MB of folded text)\n",
                    static_cast<double>(built.nsecsElapsed()) / 1e6, static_cast<double>(size) / 1e6);
    }
    // The other walks read the search strings: build them ahead, so that
    // those walks measure the search and not the first build.
    {
        QElapsedTimer built;
        built.start();
        for (int i = 0; i < root->ItemList()->Count(); ++i)
            root->ItemList()->getItem(i)->getSearchString();
        std::printf("search strings built again in %.0f ms\n", static_cast<double>(built.nsecsElapsed()) / 1e6);
    }
    PrintSearchTextSizes(*root);

    // Words the generator writes: nouns of series, plots, characters and
    // story titles; a series form; a name with an accent, typed plain (found
    // only once folded) and typed as written.
    const char* only = argc > 2 ? argv[2] : "";
    auto wanted = [only](const char* what) { return std::strstr(what, only) != nullptr; };
    TFilterManager manager;
    struct TQuickSearch {
        const char* what;
        const char* text;
        int fieldID;
    };
    const TQuickSearch searches[] = {
        {"quick search, all fields, \"phantom\"", "phantom", -1},
        {"quick search, all fields, \"quarterly\"", "quarterly", -1},
        {"quick search, all fields, \"garcia\"", "garcia", -1},
        {"quick search, all fields, \"García\"", "García", -1},
        {"quick search, all fields, no match", "zzzz-not-there", -1},
        {"quick search, all fields, pattern", "matches:Tales of the \\w+ (Knight|Titan)", -1},
        {"quick search, series contains \"knight\"", "knight", BookFieldID::dfSeries},
    };
    for (const TQuickSearch& search : searches) {
        if (!wanted(search.what))
            continue;
        manager.SetQuickSearch(kListTypeMain, QString::fromUtf8(search.text), search.fieldID);
        Report(search.what, TimeWalk(*root, *manager.QuickSearchFilter()));
    }
    if (wanted("index")) {
        // The scan of the quick-search index alone, without the walk that
        // reads its answers.
        std::shared_ptr<const TQuickSearchIndex> index = root->QuickSearchIndex();
        TQuickSearchHits hits;
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            index->Search("phantom", hits);
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        const auto found = std::count(hits.marks.begin(), hits.marks.end(), std::uint8_t(1));
        Report("index scan alone, \"phantom\"", {times[times.size() / 2], static_cast<int>(found)});
    }

    if (wanted("pick-list counts")) {
        // What a folder tree of series counts on every rebuild.
        TDataField* series = root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries);
        TByteSet statuses;
        for (int s = 0; s < 8; ++s)
            statuses.Include(s);
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            int none = 0;
            root->RefreshLookupFieldRefCount(series, nullptr, nullptr, statuses, false, none);
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        Report("pick-list counts of the series", {times[times.size() / 2], root->ItemList()->Count()});
    }

    // Series contains "a" AND a grade set AND bought before 2015.
    if (!wanted("filter of three conditions"))
        return 0;
    TFilter filter;
    auto series = std::make_unique<TLookupCondition>(BookFieldID::dfSeries, QString(), kListTypeMain);
    series->Init(lcContains, QStringLiteral("a"));
    auto grade = std::make_unique<TEnumCondition>(ComicFieldID::dfGrade, QString(), kListTypeMain);
    grade->Init(ecNotEqual, 0);
    auto bought = std::make_unique<TDateCondition>(BookFieldID::dfPurchaseDate, QString(), kListTypeMain);
    bought->Init(dcLess, ToTDateTime(QDate(2015, 1, 1)));
    filter.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(series)));
    filter.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(grade)));
    filter.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(bought)));
    Report("filter of three conditions", TimeWalk(*root, filter));
    return 0;
}
