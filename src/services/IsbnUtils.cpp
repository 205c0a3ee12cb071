/*
 * Works out check digits for ISBN-10, EAN-13 and UPC-A and uses them to turn ISBNs from one form
 * into the other. A conversion cuts out the nine digits both forms share and lets
 * AppendISBNCheckDigit pick the scheme from the length; the way to ISBN-10 then puts the input's
 * hyphens back. Comparison first brings both sides to one hyphen-free form. Nothing is kept
 * between calls.
 */
#include "services/IsbnUtils.h"

namespace {

// ASCII digits only, because DigitAt subtracts '0'. An empty text passes, but the length switch in
// AppendISBNCheckDigit then leaves it alone.
bool AllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int DigitAt(const QString& text, qsizetype i)
{
    return text.at(i).unicode() - '0';
}

// Weights run from 10 down to 2: 030640615 sums to 130, 130 % 11 is 9, so the digit is 2. The body
// must hold at least nine digits.
QChar Isbn10Check(const QString& body)
{
    int sum = 0;
    for (qsizetype i = 0; i < 9; ++i)
        sum += (10 - static_cast<int>(i)) * DigitAt(body, i);
    // The outer % 11 turns 11 into 0 when the sum divides evenly.
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? QLatin1Char('X') : QChar(u'0' + check);
}

// Weights alternate from the first digit: EAN-13 starts with 1, UPC-A with 3.
QChar Modulo10Check(const QString& body, int firstWeight)
{
    int sum = 0;
    for (qsizetype i = 0; i < body.size(); ++i)
        sum += DigitAt(body, i) * (i % 2 == 0 ? firstWeight : 4 - firstWeight);
    // For 978030640615 with first weight 1 the sum is 93, so the digit is 7; the outer % 10 turns
    // 10 into 0.
    return QChar(u'0' + (10 - sum % 10) % 10);
}

bool HasIsbnPrefix(const QString& text)
{
    return text.startsWith(QLatin1String("978")) || text.startsWith(QLatin1String("979"));
}

QString LowerAsciiTrimmed(const QString& text)
{
    QString result = text.trimmed();
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return result;
}

} // namespace

void AppendISBNCheckDigit(QString& text)
{
    if (!AllDigits(text))
        return;
    switch (text.size()) {
    case 9: text += Isbn10Check(text); break;
    case 12: text += Modulo10Check(text, 1); break;
    case 11: text += Modulo10Check(text, 3); break;
    default: break;
    }
}

QString ISBN13To10(const QString& isbn)
{
    // Only the 978 range has ISBN-10 twins; a 979 number converted the same
    // way would name another book.
    if (isbn.size() < 12 || !isbn.startsWith(QLatin1String("978")))
        return isbn;
    const QString digits = isbn.contains(QLatin1Char('-')) ? StripISBN(isbn, true) : isbn;
    // Leaves out 978 and the old check digit, which cannot carry over because the two schemes
    // differ.
    QString result = digits.mid(3, 9);
    AppendISBNCheckDigit(result);
    return HyphenateISBNLike(isbn, result);
}

QString ISBN10To13(const QString& isbn)
{
    if (isbn.size() != 10)
        return isbn;
    QString result = QStringLiteral("978") + isbn.left(9);
    AppendISBNCheckDigit(result);
    return result;
}

QString HyphenateISBNLike(const QString& pattern, const QString& value)
{
    if (!pattern.contains(QLatin1Char('-')))
        return value;
    QString patternRest = HasIsbnPrefix(pattern) ? pattern.mid(3) : pattern;
    if (patternRest.startsWith(QLatin1Char('-')))
        patternRest.remove(0, 1);
    const QString prefix = HasIsbnPrefix(value) ? value.left(3) : QString();
    QString valueRest = value.mid(prefix.size());
    if (valueRest.startsWith(QLatin1Char('-')))
        valueRest.remove(0, 1);

    // Positions count the hyphens already inserted, so the walk must go left to right: 0306406152
    // after 978-0-306-40615-7 becomes 0-306-40615-2.
    for (qsizetype i = 0; i < patternRest.size(); ++i) {
        if (patternRest.at(i) == QLatin1Char('-') && valueRest.size() >= i + 1)
            valueRest.insert(i, QLatin1Char('-'));
    }
    // A pattern without check digit, such as 978-0-306-40615, leaves one character over, which
    // gets its own hyphen.
    if (valueRest.size() > patternRest.size())
        valueRest.insert(patternRest.size(), QLatin1Char('-'));
    return prefix.isEmpty() ? valueRest : prefix + QLatin1Char('-') + valueRest;
}

QString StripISBN(const QString& text, bool dropHyphens)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('X'))
            result += c;
        else if (c == QLatin1Char('x'))
            result += QLatin1Char('X');
        else if (c == QLatin1Char('-') && !dropHyphens)
            result += c;
    }
    return result;
}

QString CleanISBN(const QString& text, bool strip)
{
    const QString trimmed = text.trimmed();
    return strip ? StripISBN(trimmed, true) : trimmed;
}

bool SameISBN(const QString& a, const QString& b)
{
    // StripISBN comes last: ISBN13To10 may hand back hyphens, and the lower-cased x has to become
    // X again.
    auto normal = [](const QString& text) {
        QString s = LowerAsciiTrimmed(text);
        if (s.size() > 10)
            s = ISBN13To10(s);
        return StripISBN(s, true);
    };
    return normal(a) == normal(b);
}
