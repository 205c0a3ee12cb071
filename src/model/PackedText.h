#pragma once
// A long text member that most items hold and few read at a time (a story's
// plot, a cover's path): one pointer while empty, else one pooled block that
// holds the characters one byte each when all of them fit in Latin-1 (most
// texts), two bytes each otherwise. A QString of the same text costs its
// member, a heap header and two bytes a character; at a hundred thousand
// comics the difference is tens of megabytes.
//
// Reads give a new QString (a copy): a reader on another thread holds no
// reference into the item. A change makes a new block and drops the old.
#include "model/ItemPool.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>

class TPackedText {
public:
    TPackedText() = default;
    TPackedText(const TPackedText& other) { Store(other.Clone()); }
    TPackedText& operator=(const TPackedText& other)
    {
        if (this != &other)
            Store(other.Clone());
        return *this;
    }
    TPackedText& operator=(QStringView value)
    {
        Store(Pack(value));
        return *this;
    }
    TPackedText& operator=(const QString& value) { return *this = QStringView(value); }
    ~TPackedText() { Release(mBlock.load(std::memory_order_relaxed)); }

    QString Get() const;
    operator QString() const { return Get(); }
    bool isEmpty() const { return mBlock.load(std::memory_order_acquire) == nullptr; }
    qsizetype size() const;
    void clear() { Store(nullptr); }

    friend bool operator==(const TPackedText& a, const TPackedText& b) { return a.Equals(b); }
    friend bool operator==(const TPackedText& a, const QString& b) { return a.Equals(QStringView(b)); }

private:
    // The characters follow the header: bytes when not wide, UTF-16 when wide.
    struct TBlock {
        std::uint32_t length;
        std::uint32_t wide;
    };

    static TBlock* Pack(QStringView value);
    static std::size_t BlockBytes(const TBlock& block);
    static void Release(TBlock* block) noexcept;
    TBlock* Clone() const;
    bool Equals(const TPackedText& other) const;
    bool Equals(QStringView other) const;
    // Publishes the new block before the old one goes.
    void Store(TBlock* block) noexcept { Release(mBlock.exchange(block, std::memory_order_acq_rel)); }

    std::atomic<TBlock*> mBlock{nullptr};
};
