// The collection tools over a large collection, offscreen: the statistics
// computed before the window shows, duplicates grouped in one pass (and the
// comparing rule on a sample, checked to give the same groups), a field
// transfer under its progress window, and the import of another generated
// file of the same size (bench_find_duplicates measures the Find Duplicates
// window's whole search on collection files). A plain program that prints
// its figures.
//
// Usage: bench_tools [comics] [sample]   (100,000 comics, 2,000 for the comparing rule)
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cLockFile.h"
#include "ui/common/fProcess.h"
#include "ui/tools/cDuplicates.h"
#include "ui/tools/fFieldConversionTool.h"
#include "ui/tools/fImportFromOtherDb.h"
#include "ui/tools/fStats.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Cleared first, so a second call does not list comics twice; the order is that of the collection.
void ShowAll(TRootItem& root)
{
    root.FilteredItemList().Clear();
    for (TDataItem* item : *root.ItemList())
        root.FilteredItemList().Add(item);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comics = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int sample = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    InstallProcessWindow();
    // Nobody can answer a dialog offscreen, so questions get a yes and messages are dropped; a
    // modal box would otherwise hold the run up.
    SetYesNoHandler([](const QString&) { return mrYes; });
    SetInfoMessageHandler([](const QString&) {});

    TComicRoot root;
    SetCurrentRoot(&root);
    AddGeneratedComics(root, GenerateComicRecords(comics, 20260101), 20260101);
    ShowAll(root);
    std::printf("collection of %d comics\n", root.ItemList()->Count());

    QElapsedTimer timer;
    {
        timer.start();
        // Building the form is inside the measurement, destroying it is not.
        TfmStats stats(nullptr, root);
        stats.Prepare({});
        std::printf("statistics computed and filled: %.1f ms (%d comics in %d series)\n", Ms(timer),
                    stats.Figures().mComicCount, stats.Figures().mSeriesCount);
    }

    const TDuplicateFields fields{root.MetaInfo()->FieldList().getField(BookFieldID::dfSeries),
                                  root.MetaInfo()->FieldList().getField(BookFieldID::dfIssueNr)};
    // Copies the pointers, not the comics, so every grouping below gets the same comics in the
    // same order.
    const std::vector<TDataItem*> all(root.ItemList()->begin(), root.ItemList()->end());
    {
        TDuplicateList groups;
        timer.start();
        GroupDuplicates(all, fields, groups);
        std::printf("duplicates by series and issue, one pass: %.1f ms (%d groups)\n", Ms(timer), groups.Count());
        TDuplicateList exact;
        timer.start();
        // No fields are named here; the key function decides alone which comics belong together.
        GroupDuplicates(all, {}, exact, {}, ComicEqualityKey);
        std::printf("duplicates in all fields, one pass: %.1f ms (%d groups)\n", Ms(timer), exact.Count());
    }
    {
        // A sample larger than the collection is cut to its size. It is kept small because
        // comparing pairs grows with the square: 2,000 comics make 1,999,000 pairs, 100,000 about
        // five billion.
        const std::vector<TDataItem*> part(all.begin(), all.begin() + std::min<std::size_t>(all.size(), sample));
        TDuplicateList fast;
        TDuplicateList slow;
        timer.start();
        GroupDuplicates(part, fields, fast);
        const double fastMs = Ms(timer);
        timer.start();
        GroupDuplicatesPairwise(part, fields, slow);
        const double slowMs = Ms(timer);
        // Groups must agree in number, order, name and members, down to the order inside each
        // group. With unequal counts the loop is not entered, so no index runs past the shorter
        // list.
        bool same = fast.Count() == slow.Count();
        for (int g = 0; same && g < fast.Count(); ++g)
            same = fast.Items(g)->name == slow.Items(g)->name && fast.Items(g)->items == slow.Items(g)->items;
        std::printf("first %zu comics: one pass %.1f ms, comparing rule %.1f ms, same groups: %s\n", part.size(),
                    fastMs, slowMs, same ? "yes" : "NO");
    }
    {
        TfmFieldConversionToolComic form(nullptr, root, {});
        TfmFieldConversionTool::ChooseField(form.cbSource, BookFieldID::dfSeries);
        form.rbAddToNotes->setChecked(true);
        timer.start();
        // Calls the button's handler without showing the form. The transfer changes the comics
        // themselves, so the import below runs on a collection with longer notes.
        form.btApplyClick();
        std::printf("field transfer (series to notes) of %zu comics: %.1f ms (applied: %s)\n",
                    form.GetItemList().size(), Ms(timer), form.Converted() ? "yes" : "no");
    }
    {
        QTemporaryDir folder;
        const QString other = folder.filePath(QStringLiteral("other.ikv"));
        TComicRoot source;
        // The second collection is the current one while it is filled and written; the first is
        // put back before the import form is built on it.
        SetCurrentRoot(&source);
        // Another seed than the main collection's, so the file does not simply repeat the same
        // records.
        AddGeneratedComics(source, GenerateComicRecords(comics, 777), 777);
        QString error;
        if (!WriteCollectionFile(source, other, error)) {
            std::printf("cannot write the other file: %s\n", qPrintable(error));
            return 1;
        }
        // Closed before the import form is given the same path.
        CloseLockFile(source, other);
        SetCurrentRoot(&root);
        TfmImportFromOtherDb form(nullptr, root, other);
        // A zero timer fires only once an event loop runs, here the one inside exec, so OK is
        // pressed after the dialog has opened. Without it exec would wait for a user. The figure
        // therefore includes opening and closing the dialog.
        QTimer::singleShot(0, &form, [&form] { form.btOK->click(); });
        timer.start();
        form.exec();
        std::printf("import of another file of %d comics: %.1f ms (%d comics now, merged: %s)\n", comics, Ms(timer),
                    root.ItemList()->Count(), form.Merged() ? "yes" : "no");
    }
    // The collection is a local of main, so the global pointer is cleared before it is destroyed.
    SetCurrentRoot(nullptr);
    return 0;
}
