// The creators list of a large collection in the list manager: opening it
// (the reference recount included), each keystroke of a quick search, and
// removing and merging persons used by thousands of comics (under the
// progress window). A plain program that prints its figures.
//
// Usage: bench_picklists [comics] [persons]   (100,000 comics and about
// 20,000 persons by default).
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "ui/common/fProcess.h"
#include "ui/edit/fLookupListBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The persons in order of use, most used first.
std::vector<TLookupItem*> ByUse(TLookupList& list)
{
    // Ranks by the counts held at the time of the call; later removals or merges don't reorder the
    // result. The stable sort keeps persons with equal counts in list order, so the same
    // collection gives the same choice on each run.
    std::vector<TLookupItem*> values;
    for (TDataItem* item : list)
        values.push_back(AsLookupItem(item));
    std::stable_sort(values.begin(), values.end(),
                     [](TLookupItem* a, TLookupItem* b) { return a->RefCount() > b->RefCount(); });
    return values;
}

// Walks the rows now shown and compares pointers, not names. Gives -1 for a person the quick
// search has filtered out, so the search must be empty before rows are looked up for selection.
int RowOf(TfmLookupListBase& form, TLookupItem* value)
{
    for (int row = 0; row < form.FilteredCount(); ++row)
        if (form.FilteredItem(row) == value)
            return row;
    return -1;
}

} // namespace

// The steps share one collection and one form, so their order matters: the recount comes before
// the ranking by use, the search is cleared before rows are selected, and the merge works on what
// the removal left.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comics = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int persons = argc > 2 ? std::atoi(argv[2]) : 20000;
    TGeneratorSession session;
    InstallProcessWindow();
    // Questions are answered yes and messages dropped, so no step waits for a person at an
    // offscreen window.
    SetYesNoHandler([](const QString&) { return mrYes; });
    SetInfoMessageHandler([](const QString&) {});

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(comics, 20260101);
    TLookupList* creators = root->CreditList();
    // Tops the list up to the number asked for: with 12,000 persons present and 20,000 wanted, the
    // names run from Extra Person 12000 to 19999. A list that is already long enough is left as it
    // is.
    for (int i = creators->Count(); i < persons; ++i)
        creators->GetLookupItemByName(QStringLiteral("Extra Person %1").arg(i));
    TLookupListInfo* info = root->MetaInfo()->LookupListInfoList().getListInfoFromList(creators);
    std::printf("collection: %d comics, %d persons (made in %.0f ms)\n", root->ItemList()->Count(),
                creators->Count(), Ms(timer));

    timer.restart();
    root->RefreshLookupListRefCount(info, false);
    std::printf("reference recount alone: %.1f ms (%zu fields)\n", Ms(timer), info->Fields().size());
    {
        // The sort works on a separate list of references, so the creators list keeps its own
        // order for the steps below.
        TDataRefList all(nullptr, nullptr);
        all.AddList(creators);
        TDataField* sortName = root->MetaInfo()->FieldList().getField(1005);
        timer.restart();
        all.RefreshCacheFields(sortName);
        const double cache = Ms(timer);
        timer.restart();
        all.SortOnField(sortName, 1);
        std::printf("sort of all persons by sort name: cache %.1f ms, sort %.1f ms\n", cache, Ms(timer));
    }

    // Declared after the root, so it is destroyed before the collection whose list it shows.
    TfmLookupListBase form(nullptr);
    form.SetListInfo(info);
    timer.restart();
    form.show();
    // Showing a window leaves events queued; handling them here puts that work into the figure.
    QApplication::processEvents();
    std::printf("open the creators list with the recount: %.1f ms\n", Ms(timer));

    double worst = 0;
    // Typing narrows the list, deleting widens it again, and going from "a" to "m" swaps one
    // result for another. The closing empty text brings back the full list that RowOf needs below.
    for (const char* text : {"a", "ar", "ari", "ar", "a", "m", "ma", "mar", "mari", ""}) {
        timer.restart();
        form.beQuickSearch->setText(QString::fromUtf8(text));
        QApplication::processEvents();
        const double ms = Ms(timer);
        worst = std::max(worst, ms);
        std::printf("  keystroke \"%s\": %.1f ms, %d shown\n", text, ms, form.FilteredCount());
    }
    std::printf("slowest keystroke: %.1f ms\n", worst);

    // The three most used persons serve as the one removed, the merge target and the merge source;
    // at() throws if the list has fewer.
    std::vector<TLookupItem*> used = ByUse(*creators);
    TLookupItem* removed = used.at(0);
    // Name and count are printed before the removal, and the pointer is not used after it.
    std::printf("remove \"%s\", used %d times\n", qPrintable(removed->DisplayName()), removed->RefCount());
    form.SelectRows({RowOf(form, removed)});
    timer.restart();
    form.acRemove->trigger();
    QApplication::processEvents();
    std::printf("  removed in %.1f ms (%d persons left)\n", Ms(timer), creators->Count());

    TLookupItem* target = used.at(1);
    TLookupItem* source = used.at(2);
    std::printf("merge \"%s\" (%d) into \"%s\" (%d)\n", qPrintable(source->DisplayName()), source->RefCount(),
                qPrintable(target->DisplayName()), target->RefCount());
    // Rows are looked up again because the removal moved up those below it: a person at row 25 is
    // at 24 once row 10 has gone.
    form.SelectRows({RowOf(form, target), RowOf(form, source)});
    timer.restart();
    form.ConfirmMergeSelected();
    QApplication::processEvents();
    std::printf("  merged in %.1f ms (target now used %d times)\n", Ms(timer), target->RefCount());
    form.hide();
    return 0;
}
