#pragma once
// A text member that most items leave empty (a story's notes, a comic's
// grader notes): one pointer while empty instead of a QString's 24 bytes,
// the text in a pooled block once it is set.
//
// Reads never allocate: a worker may read a live item, and an unset text
// answers one shared empty string. The block, once made, stays with its
// holder until the holder goes (an emptied text keeps it), so a reference
// handed out stays valid as long as a plain member's would.
#include "model/ItemPool.h"

#include <QString>

#include <atomic>
#include <new>
#include <utility>

class TRareText {
public:
    TRareText() = default;
    TRareText(const TRareText& other) { Set(other.Get()); }
    TRareText& operator=(const TRareText& other)
    {
        Set(other.Get());
        return *this;
    }
    TRareText& operator=(const QString& value)
    {
        Set(value);
        return *this;
    }
    TRareText& operator=(QString&& value)
    {
        Set(std::move(value));
        return *this;
    }
    ~TRareText()
    {
        if (QString* text = mText.load(std::memory_order_relaxed)) {
            text->~QString();
            ItemPool::Free(text, sizeof(QString));
        }
    }

    const QString& Get() const
    {
        const QString* text = mText.load(std::memory_order_acquire);
        return text ? *text : Empty();
    }
    operator const QString&() const { return Get(); }
    bool isEmpty() const { return Get().isEmpty(); }
    qsizetype size() const { return Get().size(); }
    void clear() { Set(QString()); }

    friend bool operator==(const TRareText& a, const TRareText& b) { return a.Get() == b.Get(); }
    friend bool operator==(const TRareText& a, const QString& b) { return a.Get() == b; }

private:
    template <typename T> void Set(T&& value)
    {
        if (QString* text = mText.load(std::memory_order_relaxed)) {
            *text = std::forward<T>(value);
            return;
        }
        if (value.isEmpty())
            return;
        // Filled before it is published: a reader sees no text or the whole text.
        auto* text = new (ItemPool::Allocate(sizeof(QString))) QString(std::forward<T>(value));
        mText.store(text, std::memory_order_release);
    }
    static const QString& Empty()
    {
        static const QString empty;
        return empty;
    }

    std::atomic<QString*> mText{nullptr};
};
