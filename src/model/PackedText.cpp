/*
 * Turns text into a single pooled block, a small header followed by the characters, and back into
 * a QString. Pack and Clone return a block that belongs to the caller until Store publishes it in
 * mBlock; Release gives it back to the pool. The header alone tells the readers and Release how
 * many bytes follow and how to read them.
 */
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

// Whether every character fits in one byte; looks at the text a chunk at
// a time, so that a wide text (a values blob) is known at its first chunk.
bool FitsLatin1(const char16_t* text, std::size_t length)
{
    constexpr std::size_t kChunk = 32;
    for (std::size_t at = 0; at < length; at += kChunk) {
        const std::size_t end = std::min(length, at + kChunk);
        char16_t high = 0;
        for (std::size_t i = at; i < end; ++i)
            high |= text[i];
        // The OR of a chunk exceeds 0xff exactly when one of its characters does: 0x41 | 0x20AC
        // gives 0x20ED.
        if (high > 0xff)
            return false;
    }
    return true;
}

} // namespace

TPackedText::TBlock* TPackedText::Pack(QStringView value)
{
    // Empty text is always a null pointer, never a block of length 0; isEmpty and both Equals rely
    // on this.
    if (value.isEmpty())
        return nullptr;
    const auto length = static_cast<std::uint32_t>(value.size());
    const char16_t* source = value.utf16();
    const bool wide = !FitsLatin1(source, length);
    // Four Latin-1 characters take 8 + 4 = 12 bytes; four with one beyond 0xff take 8 + 8 = 16.
    auto* block = new (ItemPool::Allocate(sizeof(TBlock) + (wide ? 2u : 1u) * length)) TBlock{length, wide ? 1u : 0u};
    char* data = reinterpret_cast<char*>(block) + sizeof(TBlock);
    if (wide) {
        std::memcpy(data, source, 2u * length);
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<char>(source[i]);
    }
    return block;
}

std::size_t TPackedText::BlockBytes(const TBlock& block)
{
    // Must match the size Pack allocated, because the pool picks the free list from it.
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
    // Two wide characters and four narrow ones both fill 12 bytes, but their headers differ, so
    // memcmp still tells them apart. Comparing sizes first keeps memcmp inside both blocks.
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
