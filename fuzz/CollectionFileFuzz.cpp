// Collection files come from disks, shares and old versions: reading any
// bytes must end in a data error or a loaded collection, never a crash, and
// a collection that loaded must save to a file that loads again. Each input
// is read twice: by a root of test items (the data model's own records) and
// by a comic root (comic records with their stories, values and pick lists).
#include "FuzzComicSession.h"
#include "comic/cComicRoot.h"
#include "model/CollectionFileFixtures.h"
#include "services/cComicPrefs.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Load(TRootItem& root, const QByteArray& bytes)
{
    SetCurrentRoot(&root);
    try {
        ik::test::LoadBytes(root, bytes, QStringLiteral("/fuzz/Comics.ikv"));
        return true;
    } catch (const EData&) {
        return false;
    }
}

void LoadSaveAndLoadAgain(TRootItem& root, const QByteArray& bytes)
{
    if (!Load(root, bytes))
        return;
    const QByteArray saved = ik::test::SavedBytes(root);
    if (!Load(root, saved))
        std::abort();
}

// The comic root needs the settings and texts of a program.
TComicRoot* gComics = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gComics = ik::fuzz::StartComicSession(argc, argv, [] { return NewComicRoot(); }, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ik::test::TFileRoot root;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    LoadSaveAndLoadAgain(root, bytes);
    LoadSaveAndLoadAgain(*gComics, bytes);
    return 0;
}
