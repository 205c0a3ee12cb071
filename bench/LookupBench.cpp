// Pick lists and merges at size: filling a person list with distinct names
// (each found or added by name in one batch, as the imports and the item XML
// reader do, then given its sort name) and finding each name again; then merging a
// saved comic collection into an open one of the same size, both with
// credits whose persons grow with the collection. Finding by name should
// stay near constant per name, the merge near linear in the comics.
//
// Usage: bench_lookups [names] [comics]   (100,000 names and 10,000 comics
// a side by default; 0 leaves a part out).
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cLookupLists.h"
#include "model/cPersonLookups.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

// A number in letters ("a", "b", ... "ba"): names tell apart by letters,
// as person names do, not by digit runs.
QString Letters(int n)
{
    QString text;
    do {
        text.prepend(QChar(u'a' + n % 26));
        n /= 26;
    } while (n > 0);
    return text;
}

// Distinct person names in a shuffled order: "First Last-xyz" with the
// letters unique, so no two normalise alike.
QStringList PersonNames(int count, std::uint32_t seed)
{
    static const char* const first[] = {"Mara", "Jo Ann", "Stan", "Zoë", "Jiro", "Marie", "Neal", "Bernie"};
    static const char* const last[] = {"Quill", "Vale", "Lieber", "García", "Łukasz", "Taniguchi", "Séverin"};
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    QRandomGenerator random(seed);
    std::shuffle(order.begin(), order.end(), random);
    QStringList names;
    names.reserve(count);
    for (int n : order)
        names << QStringLiteral("%1 %2-%3")
                     .arg(QString::fromUtf8(first[n % 8]), QString::fromUtf8(last[n % 7]), Letters(n));
    return names;
}

void BenchPickList(int count)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    TPersonLookupList& persons = *root->CreditList();
    persons.ClearAndFree();
    const QStringList names = PersonNames(count, 7);

    // Filled in one batch, as the imports fill: the values take their places
    // when it ends, which the time includes.
    QElapsedTimer fill;
    fill.start();
    const double fillCpu = ThreadCpuMs();
    {
        TLookupListBatch batch(&persons);
        for (const QString& name : names)
            persons.GetLookupItemByName(name)->GenerateSortName();
    }
    const double fillMs = Ms(fill);
    const double fillCpuMs = ThreadCpuMs() - fillCpu;

    QElapsedTimer find;
    find.start();
    const double findCpu = ThreadCpuMs();
    int found = 0;
    for (const QString& name : names)
        found += persons.FindLookupItemByName(name) ? 1 : 0;
    const double findMs = Ms(find);
    const double findCpuMs = ThreadCpuMs() - findCpu;
    std::printf("pick list, %d distinct names: filled (found or added, sort name made) in %.0f ms (%.0f ms thread "
                "time), each found again in %.0f ms (%.0f ms) (%d found, %d values)\n",
                count, fillMs, fillCpuMs, findMs, findCpuMs, found, persons.Count());
}

// Every comic gets two credits whose persons grow with the collection: a
// writer shared by two comics and an artist of its own. The offset makes
// half of the artists of one side the other side's too.
void AddGrowingCredits(TComicRoot& root, int artistOffset)
{
    TDataField* writer = root.MetaInfo()->FieldList().getField(ComicFieldID::dfWriter);
    TDataField* artist = root.MetaInfo()->FieldList().getField(ComicFieldID::dfArtist);
    TPersonLookupList& persons = *root.CreditList();
    for (int i = 0; i < root.ItemList()->Count(); ++i) {
        TDataItem* comic = root.ItemList()->getItem(i);
        comic->setValueAsLookupItem(writer, persons.GetLookupItemByName(QStringLiteral("Writer %1").arg(i / 2)),
                                    nullptr, caAdd);
        comic->setValueAsLookupItem(
            artist, persons.GetLookupItemByName(QStringLiteral("Artist %1").arg(i + artistOffset)), nullptr, caAdd);
    }
}

void BenchMerge(int count)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Other.ikv"));
    {
        std::unique_ptr<TComicRoot> other = GenerateComicCollection(count, 18);
        AddGrowingCredits(*other, count / 2);
        QString error;
        if (!WriteCollectionFile(*other, fileName, error)) {
            std::printf("the other collection could not be written: %s\n", qPrintable(error));
            return;
        }
    }
    std::unique_ptr<TComicRoot> open = GenerateComicCollection(count, 17);
    AddGrowingCredits(*open, 0);
    const int comicsBefore = open->ItemList()->Count();
    const int personsBefore = open->CreditList()->Count();

    QElapsedTimer merge;
    merge.start();
    const bool merged = open->MergeFromFile(fileName, nullptr);
    const double mergeMs = Ms(merge);
    std::printf("merge of %d comics into %d: %s in %.0f ms; comics %d -> %d, persons %d -> %d\n", count,
                comicsBefore, merged ? "done" : "FAILED", mergeMs, comicsBefore, open->ItemList()->Count(),
                personsBefore, open->CreditList()->Count());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int names = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int comics = argc > 2 ? std::atoi(argv[2]) : 10000;
    TGeneratorSession session;
    if (names > 0)
        BenchPickList(names);
    if (comics > 0)
        BenchMerge(comics);
    return 0;
}
