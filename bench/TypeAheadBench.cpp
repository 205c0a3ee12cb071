// The main window's type-ahead over a large generated comic collection,
// offscreen: the first keystroke (which folds every candidate's text and,
// for a pick list, recounts its uses), then the keystrokes that narrow the
// candidates, for the series (the quick search over all fields), the
// creators and the comics themselves. A plain program that prints its
// figures (medians of several runs).
//
// Usage: bench_typeahead [comics] [--seed S]   (100,000 comics)
//        IK_BENCH_RUNS=N runs each text N times (5).
//        IK_BENCH_ONE_THREAD=1 counts on one thread (the comparison);
//        IK_BENCH_NO_FILTER=1 leaves the collection tab's filter out.
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "model/cMetaInfo.h"
#include "storage/cBookItemMetaInfo.h"
#include "model/cLookupItems.h"
#include "storage/cBookLookups.h"
#include "services/cVellorPrefs.h"
#include "ui/main/cQuickInstantSearch.h"
#include "filters/cFilterManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// The field the window's collection filter names.
constexpr int kBenchCollectionField = 218;

int Runs()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 5;
}

// The text typed one character at a time; the time of each keystroke.
std::vector<double> TypeText(QLineEdit& box, const QString& text)
{
    std::vector<double> times;
    box.clear();
    for (qsizetype length = 1; length <= text.size(); ++length) {
        QElapsedTimer timer;
        timer.start();
        box.setText(text.left(length));
        times.push_back(Ms(timer));
    }
    return times;
}

void Measure(const char* name, int fieldID, const QString& text, QLineEdit& box, TQuickInstantSearch& typeAhead)
{
    Prefs->SetQuickSearchFieldID(fieldID);
    typeAhead.Activate(true);
    std::vector<std::vector<double>> perKey(static_cast<std::size_t>(text.size()));
    std::size_t candidates = 0;
    std::vector<double> covers;
    for (int run = 0; run < Runs(); ++run) {
        const std::vector<double> times = TypeText(box, text);
        for (std::size_t k = 0; k < times.size(); ++k)
            perKey[k].push_back(times[k]);
        // The pause after typing: the new cards' covers start.
        if (auto* source = dynamic_cast<TcxQuickInstantSearchDataSource*>(typeAhead.DataSource())) {
            QElapsedTimer timer;
            timer.start();
            source->LoadCovers();
            covers.push_back(Ms(timer));
        }
        if (run == 0) {
            box.setText(text.left(1));
            candidates = typeAhead.MatchList() ? typeAhead.MatchList()->size() : 0;
        }
    }
    std::printf("%s, typing \"%s\":", name, qPrintable(text));
    for (std::size_t k = 0; k < perKey.size(); ++k)
        std::printf(" key %zu %.2f ms%s", k + 1, Median(perKey[k]), k + 1 < perKey.size() ? "," : "");
    std::printf(" (medians; %zu candidates after the first key, %d cards); the cards' covers started after the "
                "pause %.1f ms\n",
                candidates, typeAhead.DataSource() ? typeAhead.DataSource()->RecordCount() : 0, Median(covers));
    box.clear();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    SetCurrentRoot(root.get());
    ShowEveryComic(*root);
    std::printf("collection of %d comics, %d series\n", root->ItemList()->Count(), root->SeriesList()->Count());
    // The window always filters by the collection tab shown: every walk over
    // the items tests that filter.
    TFilterManager filters;
    SetFilterManager(&filters);
    TCollectionObject* collection = root->ActiveCollection() ? root->ActiveCollection() : root->DefaultCollection();
    int inCollection = 0;
    // IK_BENCH_NO_FILTER=1: no collection filter (the walks test nothing).
    if (collection && qEnvironmentVariableIntValue("IK_BENCH_NO_FILTER") != 1) {
        filters.CreateCollectionFilter(kListTypeMain, collection->Id(), kBenchCollectionField);
        for (TDataItem* item : *root->ItemList())
            inCollection += item && item->Collection() == collection ? 1 : 0;
    }
    std::printf("collection filter: %s, %d comics in it\n", collection ? "on" : "none", inCollection);
    // IK_BENCH_ONE_THREAD=1: every count walks the items on one thread.
    if (qEnvironmentVariableIntValue("IK_BENCH_ONE_THREAD") == 1)
        TRootItem::SetConcurrentCountMinimum(std::numeric_limits<int>::max());

    QWidget form;
    form.resize(1200, 800);
    auto* box = new QLineEdit(&form);
    box->setGeometry(800, 10, 300, 24);
    form.show();
    TQuickInstantSearch typeAhead(box, &form);
    typeAhead.SetPopupWidth(350);

    // A series word of the collection, as a user would type it.
    const QString series = TLookupItem::SafeName(root->SeriesList()->getItem(root->SeriesList()->Count() / 3));
    const QString word = series.section(QLatin1Char(' '), 0, 0).left(5).toLower();
    if (const int passes = qEnvironmentVariableIntValue("IK_BENCH_RECOUNTS"); passes > 0) {
        // The recounts alone, many times (to profile them).
        for (const int fieldID : {static_cast<int>(BookFieldID::dfSeries), static_cast<int>(ComicFieldID::dfArtist)}) {
            if (qEnvironmentVariableIsSet("IK_BENCH_FIELD") && qEnvironmentVariableIntValue("IK_BENCH_FIELD") != fieldID)
                continue;
            TDataField* field = root->MetaInfo()->FieldList().getField(fieldID);
            std::vector<double> times;
            for (int run = 0; run < passes; ++run) {
                QElapsedTimer timer;
                timer.start();
                TRootItem::RefreshLookupFieldRefCount(field);
                times.push_back(Ms(timer));
            }
            std::printf("  recount of field %d: median %.1f ms of %d passes\n", fieldID, Median(times), passes);
        }
    }
    if (qEnvironmentVariableIsSet("IK_BENCH_STEPS")) {
        // The steps of a first keystroke on their own.
        TDataField* seriesField = root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries);
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            TRootItem::RefreshLookupFieldRefCount(seriesField);
            const double recount = Ms(timer);
            timer.restart();
            for (int i = 0; i < 5; ++i)
                root->SeriesList()->getItem(i * 7)->LoadQuickSearchCardImage();
            const double covers = Ms(timer);
            // The floor of a count: one read of every comic's series, nothing else.
            timer.restart();
            std::size_t held = 0;
            for (TDataItem* item : *root->ItemList())
                held += item && item->getValueAsLookupItem(seriesField, true) ? 1 : 0;
            std::printf("  recount of the series' uses %.1f ms (a bare read of every comic's series %.1f ms, %zu held), "
                        "five series card covers started %.1f ms\n",
                        recount, Ms(timer), held, covers);
        }
        // The filter's own work: the texts read and folded, then a narrowing pass.
        for (TDataListBase* list : {static_cast<TDataListBase*>(root->SeriesList()),
                                    static_cast<TDataListBase*>(root->ItemList())}) {
            QElapsedTimer timer;
            timer.start();
            std::vector<TQuickInstantSearchCandidate> candidates;
            candidates.reserve(static_cast<std::size_t>(list->Count()));
            for (TDataItem* item : *list) {
                TQuickInstantSearchCandidate candidate{item, item->QuickInstantSearchString(), {}};
                candidate.folded = TQuickInstantSearchQuery::Fold(candidate.text);
                candidates.push_back(std::move(candidate));
            }
            const double folding = Ms(timer);
            timer.restart();
            const TQuickInstantSearchQuery query(word.left(2));
            std::size_t found = 0;
            for (const TQuickInstantSearchCandidate& candidate : candidates)
                found += query.Matches(candidate) ? 1 : 0;
            std::printf("  %zu texts read and folded %.1f ms, matched against \"%s\" %.2f ms (%zu found)\n",
                        candidates.size(), folding, qPrintable(word.left(2)), Ms(timer), found);
        }
    }
    Measure("series (all fields)", -1, word, *box, typeAhead);
    Measure("creators", ComicFieldID::dfArtist, QStringLiteral("jo"), *box, typeAhead);
    Measure("comics themselves (full title)", ComicFieldID::dfFullTitle, word, *box, typeAhead);
    std::printf("load average: %.2f\n", LoadAverage());
    SetFilterManager(nullptr);
    SetCurrentRoot(nullptr);
    return 0;
}
