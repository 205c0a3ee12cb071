// Opening the comic edit screen over a large comic collection, offscreen:
// the screen is made, shows one comic on all its pages and is closed again,
// while its pick-list combos list every series, publisher and person of the
// collection. The first open also sorts the lists and makes the shared
// models; later opens reuse them.
//
// Usage: bench_comic_form [comics] [--seed S] [--runs N] [--extra N]
//        (100,000 comics, 20 runs, 20,000 more series and 5,000 more owners,
//        publishers and signers than the generated comics use)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cLookupLists.h"
#include "storage/cBookLookups.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double LoadAverage(int which)
{
    double loads[3] = {0, 0, 0};
    return getloadavg(loads, 3) == 3 ? loads[which] : -1;
}

// Made, shown with the comic and closed; the milliseconds until the screen
// showed the comic and until it was gone.
std::pair<double, double> OpenOnce(TComic* comic)
{
    QElapsedTimer timer;
    timer.start();
    double shown = 0;
    QTimer::singleShot(0, [&timer, &shown] {
        shown = Ms(timer);
        if (auto* form = qobject_cast<TfmComic*>(QApplication::activeModalWidget()))
            form->btCancelClick();
    });
    TIDSet clearIDs;
    TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TfmComic>(), nullptr, comic, emEdit, nullptr, clearIDs);
    return {shown, Ms(timer)};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    int runs = 20;
    int extra = 20000;
    std::uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--seed") && i + 1 < argc)
            seed = QString::fromLocal8Bit(argv[++i]).toUInt();
        else if (arg == QStringLiteral("--extra") && i + 1 < argc)
            extra = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (arg == QStringLiteral("--runs") && i + 1 < argc)
            runs = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            count = arg.toInt();
    }
    std::printf("load average: %.2f %.2f %.2f\n", LoadAverage(0), LoadAverage(1), LoadAverage(2));
    TGeneratorSession session;
    if (Prefs)
        Prefs->SetConfirmItemCancel(false);
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    std::printf("%d comics generated in %.0f ms\n", root->ItemList()->Count(), Ms(timer));
    {
        TLookupListBatch series(root->SeriesList());
        TLookupListBatch owners(root->OwnerList());
        TLookupListBatch publishers(root->PublisherList());
        TLookupListBatch signers(root->SignedByList());
        for (int i = 0; i < extra; ++i) {
            root->SeriesList()->GetLookupItemByName(QStringLiteral("Extra Series %1").arg(i));
            if (i < extra / 4) {
                root->OwnerList()->GetLookupItemByName(QStringLiteral("Owner %1").arg(i));
                root->PublisherList()->GetLookupItemByName(QStringLiteral("Publisher %1").arg(i));
                root->SignedByList()->GetLookupItemByName(QStringLiteral("Signer %1").arg(i));
            }
        }
    }
    {
        // What Qt itself costs the first time a dialog with a combo is shown.
        QElapsedTimer warm;
        warm.start();
        QDialog dialog;
        auto* combo = new QComboBox(&dialog);
        combo->addItem(QStringLiteral("x"));
        dialog.show();
        QApplication::processEvents();
        dialog.close();
        std::printf("first plain dialog: %.1f ms\n", Ms(warm));
    }
    std::printf("pick lists: %d series, %d creators, %d owners, %d publishers, %d signers, %d characters\n",
                root->SeriesList()->Count(), root->CreditList()->Count(), root->OwnerList()->Count(),
                root->PublisherList()->Count(), root->SignedByList()->Count(), root->CharactersList()->Count());

    const int items = root->ItemList()->Count();
    std::vector<double> shown;
    std::vector<double> closed;
    for (int run = 0; run < runs; ++run) {
        auto* comic = static_cast<TComic*>(root->ItemList()->getItem((run * 7919) % std::max(1, items)));
        const auto [toShown, toClosed] = OpenOnce(comic);
        if (run == 0)
            std::printf("first open: shown after %.1f ms, closed after %.1f ms\n", toShown, toClosed);
        shown.push_back(toShown);
        closed.push_back(toClosed);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(closed.begin(), closed.end());
    std::printf("%d opens: shown after median %.1f ms (max %.1f), closed after median %.1f ms (max %.1f)\n", runs,
                shown[shown.size() / 2], shown.back(), closed[closed.size() / 2], closed.back());
    return 0;
}
