#include "model/PackedText.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char* Bytes(const void* block, std::size_t header)
{
    return static_cast<const char*>(block) + header;
}

} // namespace

TPackedText::TBlock* TPackedText::Pack(QStringView value)
{
    if (value.isEmpty())
        return nullptr;
    const bool wide = std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() > 0xff; });
    const auto length = static_cast<std::uint32_t>(value.size());
    const std::size_t bytes = sizeof(TBlock) + (wide ? 2u : 1u) * length;
    auto* block = new (ItemPool::Allocate(bytes)) TBlock{length, wide ? 1u : 0u};
    char* data = reinterpret_cast<char*>(block) + sizeof(TBlock);
    if (wide) {
        std::memcpy(data, value.utf16(), 2u * length);
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<char>(value[i].unicode());
    }
    return block;
}

std::size_t TPackedText::BlockBytes(const TBlock& block)
{
    return sizeof(TBlock) + (block.wide ? 2u : 1u) * block.length;
}

void TPackedText::Release(TBlock* block) noexcept
{
    if (block)
        ItemPool::Free(block, BlockBytes(*block));
}

TPackedText::TBlock* TPackedText::Clone() const
{
    const TBlock* block = mBlock.load(std::memory_order_acquire);
    if (!block)
        return nullptr;
    const std::size_t bytes = BlockBytes(*block);
    void* copy = ItemPool::Allocate(bytes);
    std::memcpy(copy, block, bytes);
    return static_cast<TBlock*>(copy);
}

QString TPackedText::Get() const
{
    const TBlock* block = mBlock.load(std::memory_order_acquire);
    if (!block)
        return QString();
    const char* data = Bytes(block, sizeof(TBlock));
    const auto length = static_cast<qsizetype>(block->length);
    if (block->wide)
        return QString(reinterpret_cast<const QChar*>(data), length);
    return QString::fromLatin1(data, length);
}

qsizetype TPackedText::size() const
{
    const TBlock* block = mBlock.load(std::memory_order_acquire);
    return block ? static_cast<qsizetype>(block->length) : 0;
}

bool TPackedText::Equals(const TPackedText& other) const
{
    const TBlock* mine = mBlock.load(std::memory_order_acquire);
    const TBlock* theirs = other.mBlock.load(std::memory_order_acquire);
    if (!mine || !theirs)
        return mine == theirs;
    // One text always packs one way, so equal texts have equal blocks.
    const std::size_t bytes = BlockBytes(*mine);
    return bytes == BlockBytes(*theirs) && std::memcmp(mine, theirs, bytes) == 0;
}

bool TPackedText::Equals(QStringView other) const
{
    const TBlock* block = mBlock.load(std::memory_order_acquire);
    if (!block)
        return other.isEmpty();
    const char* data = Bytes(block, sizeof(TBlock));
    const auto length = static_cast<qsizetype>(block->length);
    if (block->wide)
        return QStringView(reinterpret_cast<const QChar*>(data), length) == other;
    return QLatin1String(data, length) == other;
}
