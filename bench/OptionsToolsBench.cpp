// The collection tools over a large generated collection, offscreen, each
// under the progress window: a user-defined text field with a value on
// every comic changed to a number (the values converted), then a currency
// conversion of every price. A plain program that prints its figures.
//
// Usage: bench_options_tools [comics]   (100,000 comics)
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "ui/common/fProcess.h"
#include "ui/tools/cUserFieldDefinitions.h"
#include "ui/tools/fConvertCurrency.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comics = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    InstallProcessWindow();
    SetInfoMessageHandler([](const QString&) {});
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(comics, 20260101);
    std::printf("collection of %d comics\n", root->ItemList()->Count());
    QWidget owner;
    owner.show();

    // A text field holding a number on every comic, changed to integer.
    TUserDefinedField* field =
        root->MetaInfo()->AddUserField(QStringLiteral("Bench Count"), QStringLiteral("string"), -1, -1,
                                       TListTypeSet{kListTypeMain});
    int n = 0;
    for (TDataItem* item : *root->ItemList())
        item->setValueFromStringForField(field->DataField(), QString::number(++n % 1000));
    TUserFieldDefinitions definitions;
    definitions.Load(*root->MetaInfo());
    for (const auto& definition : definitions.All())
        if (definition->mCaption == QLatin1String("Bench Count"))
            definitions.ChangeType(*definition, ftNumber);
    QElapsedTimer timer;
    timer.start();
    {
        TProcess process(&owner);
        process.HideCancelButton();
        TProcessRun run(process);
        definitions.Apply(*root, definitions.Plan(*root->MetaInfo()), &process);
    }
    std::printf("field type change text to number over %d comics: %.1f ms\n", comics, Ms(timer));

    TCurrencyConvertor convertor(&owner);
    timer.restart();
    convertor.DoConversion(1.1, root->ItemList());
    std::printf("currency conversion by 1.1 over %d comics: %.1f ms%s\n", comics, Ms(timer),
                convertor.Stopped() ? " (stopped)" : "");
    return 0;
}
