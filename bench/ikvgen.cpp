// Generates, loads and re-saves comic collection files:
//   ikvgen N FILE [--seed S]   writes N generated comics (the same file for the same seed)
//   ikvgen --load FILE         loads the file, prints its comics and the load time
//   ikvgen --resave IN OUT     loads IN and saves it as OUT
// Exits 1 with the reader's or writer's message when a file cannot be read
// or written, 2 on wrong arguments.
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

int Usage()
{
    std::fputs("usage: ikvgen N FILE [--seed S]\n"
               "       ikvgen --load FILE\n"
               "       ikvgen --resave IN OUT\n",
               stderr);
    return 2;
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "ikvgen: %s\n", qPrintable(message));
    return 1;
}

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int Count(TRootItem& root)
{
    return root.ItemList() ? root.ItemList()->Count() : 0;
}

// Loads the file into a new root; prints the comics and the time.
std::unique_ptr<TComicRoot> Load(const QString& fileName, QString& error)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QElapsedTimer timer;
    timer.start();
    if (!ReadCollectionFile(*root, fileName, error))
        return nullptr;
    std::printf("loaded %d comics from %s in %.1f ms\n", Count(*root), qPrintable(fileName), Milliseconds(timer));
    return root;
}

int Save(TComicRoot& root, const QString& fileName)
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!WriteCollectionFile(root, fileName, error))
        return Fail(error);
    std::printf("saved %d comics to %s in %.1f ms\n", Count(root), qPrintable(fileName), Milliseconds(timer));
    return 0;
}

int Generate(const QStringList& args)
{
    bool ok = false;
    const int count = args[0].toInt(&ok);
    if (!ok || count < 0)
        return Usage();
    std::uint32_t seed = 1;
    if (args.size() == 4) {
        if (args[2] != QLatin1String("--seed"))
            return Usage();
        seed = args[3].toUInt(&ok);
        if (!ok)
            return Usage();
    } else if (args.size() != 2) {
        return Usage();
    }
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    std::printf("generated %d comics in %.1f ms\n", count, Milliseconds(timer));
    return Save(*root, args[1]);
}

int Run(const QStringList& args)
{
    if (args.isEmpty())
        return Usage();
    QString error;
    if (args[0] == QLatin1String("--load")) {
        if (args.size() != 2)
            return Usage();
        return Load(args[1], error) ? 0 : Fail(error);
    }
    if (args[0] == QLatin1String("--resave")) {
        if (args.size() != 3)
            return Usage();
        std::unique_ptr<TComicRoot> root = Load(args[1], error);
        return root ? Save(*root, args[2]) : Fail(error);
    }
    return Generate(args);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TGeneratorSession session;
    return Run(app.arguments().mid(1));
}
