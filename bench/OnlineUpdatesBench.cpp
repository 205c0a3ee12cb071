// The online updates over 100,000 linked generated comics against the fake
// services on the loopback: a batch detail update, a market value update
// and a key information update (the program's own time: the whole run less
// the time the fake spent answering), reopening a saved value report of
// 5,000 rows, and recounting the missing issues of every series after an
// option change.
//
// Usage: bench_online_updates [comics] [--seed S]   (100,000 comics)
//        IK_BENCH_ONLY=missing   only the missing-issue recount
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cLookupItems.h"
#include "online/cComicIssueUpdate.h"
#include "online/cKeyUpdate.h"
#include "online/cMissingUpdate.h"
#include "online/cValueUpdate.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "support/FakeUpdates.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace {

struct TFigure {
    double wallMs = 0;
    double fakeMs = 0;
    int requests = 0;
    int updated = 0;
};

void Print(const char* name, const TFigure& figure, int comics)
{
    const double own = figure.wallMs - figure.fakeMs;
    std::printf("%-22s %6d requests  %9.0f ms wall  %9.0f ms fake  %9.0f ms own  %6.3f ms/comic own  (%d updated)  load %.2f\n",
                name, figure.requests, figure.wallMs, figure.fakeMs, own, own / comics, figure.updated, LoadAverage());
}

template <typename List> TFigure Run(List& list, ik::test::TFakeUpdateStore& store)
{
    {
        std::lock_guard<std::mutex> guard(store.lock);
        store.requests.clear();
        store.askedIds.clear();
    }
    store.handlerNanos = 0;
    QElapsedTimer timer;
    timer.start();
    list.UpdateCollection(false);
    TFigure figure;
    figure.wallMs = double(timer.nsecsElapsed()) / 1e6;
    figure.fakeMs = double(store.handlerNanos.load()) / 1e6;
    figure.requests = int(store.askedIds.size());
    figure.updated = list.UpdatedItems();
    return figure;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average at start: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);

    // Every comic linked, with its own online id.
    std::vector<TComic*> comics;
    for (TDataItem* item : *root->ItemList())
        if (auto* comic = dynamic_cast<TComic*>(item)) {
            comic->SetQZComicID(int(comics.size()) + 1);
            if (comic->QZSeriesID() <= 0)
                comic->SetQZSeriesID(1 + int(comics.size()) % 5000);
            comics.push_back(comic);
        }

    ik::test::FakeOnlineServices fake;
    ik::test::TFakeUpdateStore store;
    ik::test::InstallUpdateRoutes(fake, store);
    if (!SetAllServiceBasesToLoopback(fake.Start())) {
        std::fprintf(stderr, "the fake did not start\n");
        return 1;
    }
    // Titles and plots are replaced, images are left alone.
    ComicPrefs->SetUpdateTitlePref(kUpdateReplace);
    ComicPrefs->SetUpdatePlotPref(kUpdateReplace);
    for (auto setter : {&TComicPrefs::SetUpdateFrontCoverPref, &TComicPrefs::SetUpdateBackCoverPref,
                        &TComicPrefs::SetUpdatePreviewArtPref, &TComicPrefs::SetUpdateBackdropPref})
        (ComicPrefs->*setter)(kUpdateLeave);
    ComicPrefs->SetDownloadKeyInfo(2);
    ComicPrefs->SetOverrideKeyInfo(1);
    for (TComic* comic : comics) {
        const int id = comic->QZComicID();
        store.details[id] = QStringLiteral("<mainsection><title>Online title %1</title><plot>Online plot of %1</plot>"
                                           "</mainsection>")
                                .arg(id);
        TLookupItem* grade = comic->DynGrade();
        const QString gradeName = grade ? grade->SortName() : QString();
        store.values[{id, gradeName, comic->Slabbed() == cbChecked ? QStringLiteral("0") : QStringLiteral("1")}] =
            QString::number(1 + id % 700) + QStringLiteral(".25");
        store.keys[id] = {id % 3, {QStringLiteral("First appearance")}, QStringLiteral("Reason %1").arg(id)};
    }

    // IK_BENCH_ONLY=missing runs the recount alone.
    const bool onlineRuns = qEnvironmentVariable("IK_BENCH_ONLY") != QStringLiteral("missing");
    if (onlineRuns) {
        TComicBatchUpdateList list({}, nullptr);
        for (TComic* comic : comics)
            list.AddNewUpdate(comic);
        Print("batch detail update", Run(list, store), count);
    }
    if (onlineRuns) {
        TValueUpdateList list({}, nullptr);
        for (TComic* comic : comics) {
            if (comic->Grade() > 27)
                continue;
            auto* update = static_cast<TValueUpdate*>(list.AddNewUpdate(comic));
            TLookupItem* grade = comic->DynGrade();
            update->SetGrade(grade ? grade->SortName() : QString());
            update->SetSlabbed(comic->Slabbed() == cbChecked);
        }
        const int asked = list.Count();
        Print("value update", Run(list, store), asked);
    }
    {
        // A saved value report of 5,000 rows reopened: read, and every row
        // given its comic again.
        TValueUpdateList report({}, nullptr);
        for (size_t i = 0; i < comics.size() && i < 5000; ++i) {
            TComic* comic = comics[comics.size() - 1 - i];
            report.AddNewUpdate(comic)->SetUpdatedID(comic->GetID());
        }
        const QString path = QDir::tempPath() + QStringLiteral("/ik-bench-value-report.xml");
        report.SaveToXml(path);
        TValueUpdateList reopened({}, nullptr);
        QElapsedTimer timer;
        timer.start();
        reopened.LoadFromXml(path);
        const int found = reopened.LinkUpdatedItems();
        std::printf("%-22s %6d rows       %9.1f ms to read and find %d comics  load %.2f\n", "value report reopen",
                    reopened.Count(), double(timer.nsecsElapsed()) / 1e6, found, LoadAverage());
        QFile::remove(path);
    }
    if (onlineRuns) {
        TKeyUpdateList list({}, nullptr);
        for (TComic* comic : comics)
            list.AddNewUpdate(comic);
        Print("key update", Run(list, store), count);
    }
    // The generated series ids (tens of thousands of series), then the same
    // comics in 5,000 series.
    for (const bool regroup : {false, true}) {
        if (regroup)
            for (TComic* comic : comics)
                comic->SetQZSeriesID(1 + comic->QZComicID() % 5000);
        // One update per series, as the missing-issues dialog holds them: 60
        // issues each, then a recount of every series after an option change.
        TMissingUpdateList list({}, nullptr);
        QSet<int> seen;
        for (TComic* comic : comics) {
            if (seen.contains(comic->QZSeriesID()))
                continue;
            seen.insert(comic->QZSeriesID());
            auto* update = static_cast<TMissingUpdate*>(list.AddNew());
            QString xml = QStringLiteral("<series><id>%1</id>").arg(comic->QZSeriesID());
            for (int n = 1; n <= 60; ++n)
                xml += QStringLiteral("<issue><nr>%1</nr><ext/><isreleased boolvalue=\"1\"/></issue>").arg(n);
            TXmlDocument document;
            document.LoadFromString(xml + QStringLiteral("</series>"));
            update->LoadFromXMLNode(document.DocumentElement());
        }
        TMissingOptions options;
        list.ProcessAll(options);
        options.showOnOrderMissing = false;
        QElapsedTimer timer;
        timer.start();
        list.ProcessAll(options);
        std::printf("%-22s %6d series    %9.1f ms recount of every series  load %.2f\n", "missing issues", list.Count(),
                    double(timer.nsecsElapsed()) / 1e6, LoadAverage());
    }
    fake.Stop();
    ResetServiceBases();
    return 0;
}
