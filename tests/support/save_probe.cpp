// Saves a generated collection over and over, for the test that kills a save
// at random moments:
//   save_probe FOLDER COUNT SEED
// Writes FOLDER/a.ikv (the collection) and FOLDER/b.ikv (the same with a new
// user-defined value in every comic), puts a copy of a.ikv at
// FOLDER/target.ikv, prints "ready", then saves target.ikv as b, a, b, ...
// until it is killed, printing "saved N" after each save. Every save of a
// state compresses the values of every comic again, on several threads.
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cUserDefined.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "save_probe: %s\n", qPrintable(message));
    return 1;
}

// Every comic's value of the marker field becomes the text.
void Mark(TRootItem& root, const QString& text)
{
    for (TDataItem* item : *root.ItemList())
        item->AddUserDefinedValue(QStringLiteral("Save round"), QStringLiteral("string"), {kListTypeMain})
            ->SetValueFromString(text);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: save_probe FOLDER COUNT SEED"));
    const QString folder = args[1];
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(args[2].toInt(), args[3].toUInt());
    const QString states[] = {folder + QStringLiteral("/a.ikv"), folder + QStringLiteral("/b.ikv")};
    const QString texts[] = {QStringLiteral("A"), QStringLiteral("B")};
    const QString target = folder + QStringLiteral("/target.ikv");
    QString error;
    for (int state = 0; state < 2; ++state) {
        Mark(*root, texts[state]);
        if (!WriteCollectionFile(*root, states[state], error))
            return Fail(error);
    }
    QFile::remove(target);
    if (!QFile::copy(states[0], target))
        return Fail(QStringLiteral("cannot copy a.ikv"));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 1;; ++round) {
        Mark(*root, texts[round % 2]);
        if (!WriteCollectionFile(*root, target, error))
            return Fail(error);
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}
