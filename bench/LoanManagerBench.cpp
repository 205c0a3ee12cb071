// The loan manager over a large comic collection with its loans,
// offscreen: the window made and shown with both lists filled and sorted,
// then barcodes lent and returned as a scanner delivers them (each answer
// includes refilling and sorting both lists).
//
// Usage: bench_loan_manager [comics] [--seed S] [--runs N]
//        (100,000 comics, 20 scans)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/cLoans.h"
#include "services/MessageDialogs.h"
#include "ui/tools/fLoanManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// Barcodes of comics that have one no other comic shares, not lent now.
std::vector<QString> FreeBarcodes(TComicRoot& root, int wanted)
{
    std::vector<QString> barcodes;
    // Counting takes a full pass first, as a duplicate may come later in the list. With barcodes
    // A, B, A the counts are 2 and 1, so B alone can qualify.
    QHash<QString, int> counts;
    for (TDataItem* item : *root.ItemList())
        ++counts[item->Barcode()];
    for (TDataItem* item : *root.ItemList()) {
        const QString barcode = item->Barcode();
        // A shared barcode would not point to one comic, and a comic with loan information is
        // already lent, so neither would give a plain lend followed by a return.
        if (!barcode.isEmpty() && counts.value(barcode) == 1 && !item->LoanInfo())
            barcodes.push_back(barcode);
        // Stops once enough are found; a collection with too few suitable comics gives a shorter
        // result.
        if (int(barcodes.size()) >= wanted)
            break;
    }
    return barcodes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    int runs = 20;
    std::uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--seed") && i + 1 < argc)
            seed = QString::fromLocal8Bit(argv[++i]).toUInt();
        else if (arg == QStringLiteral("--runs") && i + 1 < argc)
            runs = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            count = arg.toInt();
    }
    TGeneratorSession session;
    // Information messages are dropped, so none can hold up the unattended run or add to the
    // times.
    SetInfoMessageHandler([](const QString&) {});
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    int open = 0;
    // A return date of 0 marks a loan that is still open.
    for (int i = 0; i < root->LoanList().Count(); ++i)
        open += static_cast<TLoanInfo*>(root->LoanList().getItem(i))->ReturnDate() == 0 ? 1 : 0;
    std::printf("%d comics, %d loans (%d open) generated in %.0f ms\n", root->ItemList()->Count(),
                root->LoanList().Count(), open, Ms(timer));

    std::vector<double> opens;
    // Five fresh windows, whatever --runs says. Processing the events keeps the first paint inside
    // the time, while closing and destroying the window fall outside it.
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        TfmLoanManager manager(nullptr, root.get());
        manager.show();
        QApplication::processEvents();
        opens.push_back(Ms(timer));
        manager.close();
    }
    std::printf("open with both lists filled and sorted: first %.1f ms, median %.1f ms\n", opens.front(),
                Median(opens));

    // One window serves all the scans. It is declared after the collection it points to and so is
    // destroyed before it.
    TfmLoanManager manager(nullptr, root.get());
    manager.show();
    QApplication::processEvents();
    // The borrower is entered before the first scan, since the lends that follow are made in this
    // name.
    manager.cbLoanLoaners->setEditText(QStringLiteral("Bench Reader"));
    // Chosen before anything is lent here, because the choice depends on the current loans.
    const std::vector<QString> barcodes = FreeBarcodes(*root, runs);
    std::vector<double> lends;
    for (const QString& barcode : barcodes) {
        timer.restart();
        // One barcode per call, so each time covers a single scan with its own refill of the
        // lists.
        manager.HandleBarcodes({barcode});
        lends.push_back(Ms(timer));
    }
    // The same barcodes are scanned again in return mode, now that the first pass has lent them.
    manager.rbReturn->setChecked(true);
    std::vector<double> returns;
    for (const QString& barcode : barcodes) {
        timer.restart();
        manager.HandleBarcodes({barcode});
        returns.push_back(Ms(timer));
    }
    // Without any free barcode the maxima print as 0, as there is no largest element to read.
    std::printf("%zu barcodes: lend median %.1f ms (max %.1f), return median %.1f ms (max %.1f)\n", barcodes.size(),
                Median(lends), lends.empty() ? 0 : *std::max_element(lends.begin(), lends.end()), Median(returns),
                returns.empty() ? 0 : *std::max_element(returns.begin(), returns.end()));
    manager.close();
    return 0;
}
