#pragma once
// The letters items file under in the generic first-letter list: the first
// character of a text after blanks, upper-cased, with digits grouped as
// "0-9" and any other character that is not a letter as "-..-".
#include <QString>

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

class TLookupItem;
class TLookupList;

// While one lives, the letter values its thread looks up in the letter list
// are kept by letter: a count asks for the same few values for every item,
// and the list only gains values while it counts.
class TFirstLetterLookupScope {
public:
    explicit TFirstLetterLookupScope(TLookupList* letters);
    ~TFirstLetterLookupScope();
    TFirstLetterLookupScope(const TFirstLetterLookupScope&) = delete;
    TFirstLetterLookupScope& operator=(const TFirstLetterLookupScope&) = delete;

    // The value of the list named letter, made when missing, as
    // GetLookupItemByName gives it.
    static TLookupItem* LetterItem(TLookupList& letters, const QString& letter);

private:
    TLookupList* mLetters;
    TFirstLetterLookupScope* mOuter;
    TLookupItem* mByAscii[128] = {};
};
