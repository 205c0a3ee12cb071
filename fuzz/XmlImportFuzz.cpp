// Items XML files come from outside: the XML import reads any bytes into a
// comic collection without crashing, and a file it refuses changes nothing.
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "output/cImportXml.h"
#include "services/cComicPrefs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// As the collection file's target: the program's settings and texts, torn
// down before the libraries' static objects go.
QCoreApplication* gApplication = nullptr;
TGeneratorSession* gSession = nullptr;
TComicRoot* gComics = nullptr;
QTemporaryDir* gFolder = nullptr;

void TearDown()
{
    SetCurrentRoot(nullptr);
    delete gComics;
    delete gFolder;
    AbandonGlobalPrefs();
    delete gSession;
    delete gApplication;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gApplication = new QCoreApplication(*argc, *argv);
    gSession = new TGeneratorSession;
    gComics = NewComicRoot().release();
    gFolder = new QTemporaryDir;
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetCurrentRoot(gComics);
    gComics->ClearAndFree();
    const QString path = gFolder->filePath(QStringLiteral("input.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TImportXML import(nullptr, gComics);
    import.mDataFileName = path;
    import.mQuiet = true;
    import.DoImport();
    if (!import.mError.isEmpty() && gComics->ItemList()->Count() != 0)
        std::abort();
    return 0;
}
