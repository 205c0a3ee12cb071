// Collection files come from disks, shares and old versions: reading any
// bytes must end in a data error or a loaded collection, never a crash, and
// a collection that loaded must save to a file that loads again.
#include "model/CollectionFileFixtures.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Load(ik::test::TFileRoot& root, const QByteArray& bytes)
{
    try {
        ik::test::LoadBytes(root, bytes, QStringLiteral("/fuzz/Comics.ikv"));
        return true;
    } catch (const EData&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ik::test::TFileRoot root;
    SetCurrentRoot(&root);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!Load(root, bytes))
        return 0;
    const QByteArray saved = ik::test::SavedBytes(root);
    if (!Load(root, saved))
        std::abort();
    return 0;
}
