#pragma once
// The letters items file under in the generic first-letter list: the first
// character of a text after blanks, upper-cased, with digits grouped as
// "0-9" and any other character that is not a letter as "-..-".
#include <QString>

#include <cstdint>
#include <vector>

// The first character of a text, upper-cased, after trimming; nothing for a
// blank text.
QString FirstLetterCharacter(const QString& text);

// The letter item name of a letter text: digits group as "0-9", any other
// character that is not a letter as "-..-"; a text that starts with a letter
// stays as it is (several values' letters joined keep their further letters).
QString GroupedFirstLetter(const QString& text);

// GroupedFirstLetter(FirstLetterCharacter(text)), without building strings
// when the text starts (after blanks) with a plain ASCII character: a count
// of the letters asks this for every item of the collection.
QString FirstLetterOfText(const QString& text);

class TDataField;
class TLookupItem;
class TLookupList;

// While one lives, the letter values its thread looks up in the letter list
// are kept by letter: a count asks for the same few values for every item,
// and the list only gains values while it counts. The letters of pick-list
// values (a series' letter, for each of its comics) are kept by value as
// well, so one must not outlive the count it serves: nothing is kept beyond
// it, and a later count reads every value's sort text afresh.
class TFirstLetterLookupScope {
public:
    explicit TFirstLetterLookupScope(TLookupList* letters);
    ~TFirstLetterLookupScope();
    TFirstLetterLookupScope(const TFirstLetterLookupScope&) = delete;
    TFirstLetterLookupScope& operator=(const TFirstLetterLookupScope&) = delete;

    // The value of the list named letter, made when missing, as
    // GetLookupItemByName gives it.
    static TLookupItem* LetterItem(TLookupList& letters, const QString& letter);

    // The letter value of the pick-list value of field, as LetterItem gives
    // the text letterOf() makes (nil for an empty one); letterOf is asked
    // once per value while a scope of letters lives.
    template <class F>
    static TLookupItem* LetterItemOfValue(TLookupList& letters, TDataField* field, TLookupItem* value, F&& letterOf)
    {
        TFirstLetterLookupScope* scope = ScopeOf(letters);
        if (scope && value && scope->mValueField == field)
            if (const TValueLetter* kept = scope->FindValueLetter(value))
                return kept->letter;
        const QString letter = letterOf();
        TLookupItem* item = letter.isEmpty() ? nullptr : LetterItem(letters, letter);
        if (scope)
            scope->KeepValueLetter(field, value, item);
        return item;
    }

private:
    // The scope of this thread that keeps letters of this list; nil if none.
    static TFirstLetterLookupScope* ScopeOf(const TLookupList& letters);
    void KeepValueLetter(TDataField* field, const TLookupItem* value, TLookupItem* letter);

    // The letters kept by value: a table of open addressing, asked once for
    // every item a count passes.
    struct TValueLetter {
        const TLookupItem* value = nullptr;
        TLookupItem* letter = nullptr;
    };
    const TValueLetter* FindValueLetter(const TLookupItem* value) const
    {
        if (mByValue.empty())
            return nullptr;
        for (std::size_t i = SlotOf(value);; i = (i + 1) & (mByValue.size() - 1)) {
            const TValueLetter& entry = mByValue[i];
            if (entry.value == value)
                return &entry;
            if (!entry.value)
                return nullptr;
        }
    }
    std::size_t SlotOf(const TLookupItem* value) const
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(value) * 0x9E3779B97F4A7C15ull;
        return std::size_t(bits >> mShift);
    }
    void Insert(const TValueLetter& entry);

    TLookupList* mLetters;
    TFirstLetterLookupScope* mOuter;
    TLookupItem* mByAscii[128] = {};
    TDataField* mValueField = nullptr;
    std::vector<TValueLetter> mByValue;
    std::size_t mValueCount = 0;
    int mShift = 64;
};
