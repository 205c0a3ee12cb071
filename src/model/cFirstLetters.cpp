#include "model/cFirstLetters.h"

#include "model/cLookupLists.h"

#include <array>
#include <bit>

namespace {

// The letter names of the ASCII characters, made once: a letter its upper
// case, a digit "0-9", anything else "-..-" (blanks never get this far).
const std::array<QString, 128>& AsciiLetterNames()
{
    static const std::array<QString, 128> names = [] {
        std::array<QString, 128> made;
        const QString digits = QStringLiteral("0-9");
        const QString other = QStringLiteral("-..-");
        for (char16_t c = 0; c < 128; ++c) {
            if (c >= u'0' && c <= u'9')
                made[c] = digits;
            else if (c >= u'A' && c <= u'Z')
                made[c] = QString(QChar(c));
            else if (c >= u'a' && c <= u'z')
                made[c] = QString(QChar(char16_t(c - u'a' + u'A')));
            else
                made[c] = other;
        }
        return made;
    }();
    return names;
}

// The slot a letter name is kept under: the letter itself, '0' for "0-9",
// '-' for "-..-"; -1 for any other name (several values' letters joined).
int AsciiSlotOf(const QString& letter)
{
    if (letter.size() == 1) {
        const char16_t c = letter.at(0).unicode();
        return c >= u'A' && c <= u'Z' ? c : -1;
    }
    if (letter == QLatin1String("0-9"))
        return '0';
    if (letter == QLatin1String("-..-"))
        return '-';
    return -1;
}

thread_local TFirstLetterLookupScope* tCurrentScope = nullptr;

// The blanks QString::trimmed() drops that are ASCII.
bool IsAsciiBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

QString FirstLetterCharacter(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper();
}

QString GroupedFirstLetter(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.at(0);
    if (first.isDigit())
        return QStringLiteral("0-9");
    if (!first.isLetter())
        return QStringLiteral("-..-");
    return text;
}

QString FirstLetterOfText(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (IsAsciiBlank(c))
            continue;
        // Other blanks, accented letters and the rest: the general rules.
        if (c >= 128)
            return GroupedFirstLetter(FirstLetterCharacter(text));
        return AsciiLetterNames()[c];
    }
    return QString();
}

TFirstLetterLookupScope::TFirstLetterLookupScope(TLookupList* letters) : mLetters(letters), mOuter(tCurrentScope)
{
    tCurrentScope = this;
}

TFirstLetterLookupScope::~TFirstLetterLookupScope()
{
    tCurrentScope = mOuter;
}

TLookupItem* TFirstLetterLookupScope::LetterItem(TLookupList& letters, const QString& letter)
{
    TFirstLetterLookupScope* scope = tCurrentScope;
    const int slot = scope && scope->mLetters == &letters ? AsciiSlotOf(letter) : -1;
    if (slot < 0)
        return letters.GetLookupItemByName(letter);
    TLookupItem*& kept = scope->mByAscii[slot];
    if (!kept)
        kept = letters.GetLookupItemByName(letter);
    return kept;
}

TFirstLetterLookupScope* TFirstLetterLookupScope::ScopeOf(const TLookupList& letters)
{
    TFirstLetterLookupScope* scope = tCurrentScope;
    return scope && scope->mLetters == &letters ? scope : nullptr;
}

void TFirstLetterLookupScope::KeepValueLetter(TDataField* field, const TLookupItem* value, TLookupItem* letter)
{
    // Another letter field (never within one count) starts afresh.
    if (field != mValueField) {
        mByValue.clear();
        mValueCount = 0;
        mValueField = field;
    }
    if (!value || FindValueLetter(value))
        return;
    // Kept at most half full, so that a search ends soon at an empty slot.
    if ((mValueCount + 1) * 2 > mByValue.size()) {
        std::vector<TValueLetter> old = std::move(mByValue);
        const std::size_t size = old.empty() ? 256 : old.size() * 2;
        mByValue.assign(size, TValueLetter{});
        mShift = 64 - std::countr_zero(size);
        mValueCount = 0;
        for (const TValueLetter& entry : old)
            if (entry.value)
                Insert(entry);
    }
    Insert({value, letter});
}

void TFirstLetterLookupScope::Insert(const TValueLetter& entry)
{
    std::size_t i = SlotOf(entry.value);
    while (mByValue[i].value)
        i = (i + 1) & (mByValue.size() - 1);
    mByValue[i] = entry;
    ++mValueCount;
}
