#include "services/TextUtils.h"

#include <algorithm>

#include "services/Errors.h"
#include "services/FormatSettings.h"
#include "services/TextUtilsFolding.h"
#include "services/dLocalisation.h"

#include <QCollator>
#include <QRandomGenerator>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The first count characters, one fewer when the cut would split a pair.
QString LeftWhole(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (count >= text.size())
        return text;
    if (text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

// Code point at i (a whole surrogate pair, or U+FFFD for a lone half); i moves on.
char32_t NextCodePoint(const QString& text, qsizetype& i)
{
    const QChar c = text.at(i++);
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i++));
    return c.isSurrogate() ? 0xFFFD : c.unicode();
}

} // namespace

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text.at(first).unicode() <= 32)
        ++first;
    while (last >= first && text.at(last).unicode() <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

QString LowerAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return text;
}

// --- Pieces of texts ---

void SplitByChar(const QString& text, QStringList& list, QChar separator)
{
    list = text.split(separator, Qt::KeepEmptyParts);
}

QStringList SplitByChar(const QString& text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}

QString GetDelimitedField(const QString& text, int index, QChar separator)
{
    if (index < 0)
        return {};
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString KeepAlphaNumeric(const QString& text)
{
    // Filter first, then cut: every kept character of a long text counts.
    constexpr qsizetype kMaxLength = 260;
    QString result;
    result.reserve(std::min(text.size(), kMaxLength));
    for (const QChar c : text) {
        if (result.size() >= kMaxLength)
            break;
        if (IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            result += c;
    }
    return result;
}

QString RemoveSpaces(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

QString TrimChars(const QString& text, QChar ch)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text.at(first) == ch)
        ++first;
    while (last >= first && text.at(last) == ch)
        --last;
    return text.mid(first, last - first + 1);
}

QString NormalizeLineBreaks(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return result;
}

QString QuoteIfSpaces(const QString& text)
{
    if (text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

QString EscapeAmpersands(const QString& text, bool dropAccelerator)
{
    const bool hasAccelerator = text.startsWith(QLatin1Char('&'));
    QString result = hasAccelerator ? text.mid(1) : text;
    result.replace(QLatin1String("&&"), QLatin1String("&"));
    result.replace(QLatin1String("&"), QLatin1String("&&"));
    if (hasAccelerator && !dropAccelerator)
        result.prepend(QLatin1Char('&'));
    return result;
}

QString RandomTag(int length)
{
    // One generator for the process, seeded once: reseeding from the clock
    // on every call gave equal tags to calls within one clock tick.
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
    QString result;
    if (length <= 0)
        return result;
    result.reserve(length);
    QRandomGenerator* generator = QRandomGenerator::global();
    for (int i = 0; i < length; ++i)
        result += kAlphabet.at(generator->bounded(static_cast<int>(kAlphabet.size())));
    return result;
}

QByteArray ConvertToUSASCII(const QString& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (cp < 128) {
            result += static_cast<char>(cp);
            continue;
        }
        const std::string_view form = USASCIIForm(cp);
        result.append(form.data(), static_cast<qsizetype>(form.size()));
    }
    return result;
}

// --- Searching and comparing ---

int CountOccurrences(const QString& part, const QString& text)
{
    if (part.isEmpty() || text.isEmpty())
        return 0;
    int count = 0;
    qsizetype pos = text.indexOf(part);
    while (pos >= 0) {
        ++count;
        pos = text.indexOf(part, pos + part.size());
    }
    return count;
}

int LastPos(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return 0;
    return static_cast<int>(text.lastIndexOf(part, -1, Qt::CaseSensitive)) + 1;
}

int LastPosText(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return 0;
    return static_cast<int>(text.lastIndexOf(part, -1, Qt::CaseInsensitive)) + 1;
}

QStringView TrimmedBlanksView(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text[first].unicode() <= 32)
        ++first;
    while (last >= first && text[last].unicode() <= 32)
        --last;
    return text.sliced(first, last - first + 1);
}

bool SameTextTrimmedView(QStringView a, QStringView b)
{
    // Called for every candidate of a list scan: without allocating.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    a = TrimmedBlanksView(a);
    b = TrimmedBlanksView(b);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    return true;
}

bool SameTextTrimmed(const QString& a, const QString& b, int length)
{
    const auto cut = [length](const QString& text) {
        return length > 0 && text.size() > length ? QStringView(text).first(length) : QStringView(text);
    };
    return SameTextTrimmedView(cut(a), cut(b));
}

int CompareInt(qint64 a, qint64 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

int CompareFloat(double a, double b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

namespace {

bool IsDigitChar(QChar c)
{
    return c.isDigit() && c.digitValue() >= 0;
}

// The text with every run of digits (of any script) in one canonical form:
// a prefix that orders by the number of significant digits ("0" to "8" for 1
// to 9 digits, one "9" more for every further nine), then those digits in
// ASCII. Equal numbers give equal keys and a longer number a larger prefix,
// so collating the keys puts "Issue 2" before "Issue 10".
QString NumericKey(const QString& text)
{
    QString key;
    key.reserve(text.size() + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!IsDigitChar(text.at(i))) {
            key += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && IsDigitChar(text.at(end)))
            ++end;
        qsizetype first = i;
        while (first + 1 < end && text.at(first).digitValue() == 0)
            ++first;
        const qsizetype length = end - first;
        key += QString((length - 1) / 9, QLatin1Char('9'));
        key += QChar(u'0' + static_cast<char16_t>((length - 1) % 9));
        for (qsizetype k = first; k < end; ++k)
            key += QChar(u'0' + static_cast<char16_t>(text.at(k).digitValue()));
        i = end;
    }
    return key;
}

// The user's locale; without one (the C locale of a bare environment) the
// common collation that every language builds on, so that accented letters
// still sort with their base letter ("Éditions" among the E).
QLocale CollationLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system;
}

const QCollator& TextLocaleCollator()
{
    thread_local const QCollator collator(CollationLocale());
    return collator;
}

} // namespace

int CompareTextLocale(const QString& a, const QString& b)
{
    // Whole keys are collated, never run against run: a digit run compared
    // with a letter run in the collator's own terms gave cycles (fullwidth or
    // Arabic-Indic digits sort apart from ASCII ones), and a sort handed such
    // an order may run past its range. A fixed mapping followed by one
    // collation is a strict weak order for every input. (The collator's own
    // numeric mode is not available on every platform build.)
    return TextLocaleCollator().compare(NumericKey(a.toCaseFolded()), NumericKey(b.toCaseFolded()));
}

QCollatorSortKey TextLocaleSortKey(const QString& text)
{
    return TextLocaleCollator().sortKey(NumericKey(text.toCaseFolded()));
}

int IndexOfInt(std::span<const int> values, int value)
{
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

bool IsAllDigits(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (!QChar::isNumber(NextCodePoint(text, i)))
            return false;
    }
    return true;
}

QString SingularOrPlural(const QString& singular, const QString& plural, int count)
{
    return count == 1 ? singular : plural;
}

// --- Shortening ---

QString TruncateWithEllipsis(const QString& text, int maximum)
{
    if (maximum > 0 && maximum < text.size())
        return LeftWhole(text, maximum) + QLatin1String("...");
    return text;
}

QString TruncateText(const QString& text, int maximum)
{
    if (maximum < text.size())
        return LeftWhole(text, maximum) + QLatin1String("...");
    return text;
}

QString ShortenToWidth(const QString& text, int width, int charWidth)
{
    // No width per character, no measure: keep the text rather than divide by 0.
    if (charWidth <= 0)
        return text;
    return TruncateText(text, static_cast<int>(std::floor(static_cast<double>(width) / charWidth)));
}

// --- Yes, no and three states ---

QString BoolToYesNo(bool value)
{
    return dmLocalisation().BooleanText(value ? 1 : 0);
}

QString TriStateToStr(int state)
{
    return dmLocalisation().BooleanText(state);
}

int StrToTriState(const QString& text)
{
    const QString lowered = LowerAsciiLetters(text);
    if (lowered == LowerAsciiLetters(dmLocalisation().BooleanText(0)))
        return 0;
    if (lowered == LowerAsciiLetters(dmLocalisation().BooleanText(1)))
        return 1;
    return 2;
}

bool TriStateToBool(int state)
{
    return state == 1;
}

int BoolToTriState(bool value)
{
    return value ? 1 : 0;
}

int IntToTriState(int value)
{
    return (value == 1 || value == 2) ? value : 0;
}

// --- Numbers from text ---

bool TryTextToFloat(const QString& text, QChar decimalSeparator, double& value)
{
    // Accepted: blanks, sign, digits, one decimal separator, digits, an
    // optional exponent, blanks. No thousands separators, no "inf"/"nan".
    const QString s = TrimBlanks(text);
    std::string ascii;
    ascii.reserve(s.size());
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        ascii += static_cast<char>(s.at(i++).unicode());
    int mantissaDigits = 0;
    while (i < s.size() && IsAsciiDigit(s.at(i))) {
        ascii += static_cast<char>(s.at(i++).unicode());
        ++mantissaDigits;
    }
    if (i < s.size() && s.at(i) == decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < s.size() && IsAsciiDigit(s.at(i))) {
            ascii += static_cast<char>(s.at(i++).unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
            ascii += static_cast<char>(s.at(i++).unicode());
        int exponentDigits = 0;
        while (i < s.size() && IsAsciiDigit(s.at(i))) {
            ascii += static_cast<char>(s.at(i++).unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    const char* begin = ascii.data();
    if (*begin == '+')
        ++begin;
    double parsed = 0;
    const auto [end, ec] = std::from_chars(begin, ascii.data() + ascii.size(), parsed);
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double StrToFloatAnySep(const QString& text, QChar decimalSeparator)
{
    if (text.isEmpty())
        return 0;
    QString s = text;
    qsizetype pos = s.indexOf(QLatin1Char('.'));
    if (pos >= 0)
        s[pos] = decimalSeparator;
    pos = s.indexOf(QLatin1Char(','));
    if (pos >= 0)
        s[pos] = decimalSeparator;
    double value = 0;
    return TryTextToFloat(s, AppFormatSettings().decimalSeparator, value) ? value : 0;
}

namespace {
QString KeepNumberChars(const QString& text, QChar decimalChar)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (IsAsciiDigit(c) || c == QLatin1Char('-') || c == decimalChar)
            kept += c;
    }
    return kept;
}
} // namespace

double StrToFloatDigits(const QString& text, QChar decimalChar)
{
    if (text.isEmpty())
        return 0;
    const QString kept = KeepNumberChars(text, decimalChar);
    double value = 0;
    if (!TryTextToFloat(kept, AppFormatSettings().decimalSeparator, value))
        throw EAppError(QStringLiteral("'%1' is not a valid floating point value").arg(kept));
    return value;
}

double StrToFloatDigitsDef(const QString& text, QChar decimalChar, double defaultValue)
{
    double value = 0;
    if (text.isEmpty() || !TryTextToFloat(KeepNumberChars(text, decimalChar), AppFormatSettings().decimalSeparator,
                                          value))
        return defaultValue;
    return value;
}

double PriceToFloat(const QString& text, QChar decimalSeparator)
{
    if (text.isEmpty())
        return 0;
    // A minus sign is the amount's own; a currency sign (or whatever else
    // stands first) is not part of the amount.
    const bool sign = text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+');
    const QString signText = sign ? text.left(1) : QString();
    QString amount = sign ? text.mid(1) : text;
    if (!amount.isEmpty() && !IsAsciiDigit(amount.at(0)))
        amount.remove(0, 1);
    return StrToFloatAnySep(signText + amount, decimalSeparator);
}

std::optional<TMoney> AmountToMoney(double amount)
{
    // 2^63 is exact in a double; every double below it rounds into range.
    constexpr double kLimit = 9223372036854775808.0;
    const double scaled = amount * 10000.0;
    if (!std::isfinite(scaled) || scaled >= kLimit || scaled < -kLimit)
        return std::nullopt;
    return static_cast<TMoney>(std::llround(scaled));
}

bool IsNumberBeyondRange(const QString& text, QChar decimalSeparator)
{
    QString trimmed = text.trimmed();
    trimmed.replace(decimalSeparator, QLatin1Char('.'));
    const QByteArray ascii = trimmed.toLatin1();
    if (ascii.isEmpty())
        return false;
    // The C locale's reading, whatever the user's: overflow gives infinity,
    // underflow a plain zero.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* stop = nullptr;
    const double value = strtod_l(ascii.constData(), &stop, cLocale);
    return stop == ascii.constData() + ascii.size() && !std::isfinite(value);
}

std::optional<TMoney> PriceTextToMoney(const QString& text, QChar decimalSeparator)
{
    // "inf", "nan" and "1e309" are beyond the range like any other amount too
    // large for money; the currency-sign rule below must not make them 0.
    const QString trimmed = text.trimmed();
    if (IsNumberBeyondRange(trimmed, decimalSeparator))
        return std::nullopt;
    const bool sign = trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+'));
    const QString amount = sign ? trimmed.mid(1) : trimmed;
    if (!amount.isEmpty() && !IsAsciiDigit(amount.at(0)) && IsNumberBeyondRange(amount.mid(1), decimalSeparator))
        return std::nullopt;
    return AmountToMoney(PriceToFloat(text, decimalSeparator));
}

// --- Delimited fields ---

int NextDelimiterPos(const QString& line, const QString& delimiter, int start, QChar qualifier)
{
    if (delimiter.isEmpty() || start < 1)
        return 0;
    const QChar q = qualifier.isNull() ? QLatin1Char('"') : qualifier;
    const qsizetype length = line.size();
    // A loop rather than recursion: one step per quoted part, any number of them.
    while (start <= length) {
        const qsizetype p1 = line.indexOf(q, start - 1) + 1;
        qsizetype p2 = p1;
        if (p1 > 0 && p1 < length)
            p2 = line.indexOf(q, p1) + 1;
        const qsizetype r = line.indexOf(delimiter, start - 1) + 1;
        if (p1 < r && r < p2) {
            start = static_cast<int>(p2 + 1);
            continue;
        }
        return static_cast<int>(r);
    }
    return 0;
}

void SplitDelimitedField(QString& field, const QString& line, const QString& delimiter, int& position,
                         QChar qualifier)
{
    if (position < 1 || position > line.size() || delimiter.isEmpty()) {
        field.clear();
        position = 0;
        return;
    }
    const int d = NextDelimiterPos(line, delimiter, position, qualifier);
    field = d == 0 ? line.mid(position - 1) : line.mid(position - 1, d - position);
    // Past the whole delimiter, so a longer delimiter does not start the next field.
    position = d == 0 ? 0 : d + static_cast<int>(delimiter.size());
}

QString FillPlaces(QString pattern, std::initializer_list<QString> texts)
{
    qsizetype from = 0;
    for (const QString& text : texts) {
        const qsizetype s = pattern.indexOf(QLatin1String("%s"), from);
        const qsizetype d = pattern.indexOf(QLatin1String("%d"), from);
        const qsizetype at = s < 0 ? d : (d < 0 ? s : std::min(s, d));
        if (at < 0)
            break;
        pattern.replace(at, 2, text);
        from = at + text.size();
    }
    return pattern;
}

QString FillNumbers(QString pattern, std::initializer_list<qlonglong> numbers)
{
    qsizetype from = 0;
    for (qlonglong number : numbers) {
        const qsizetype at = pattern.indexOf(QLatin1String("%d"), from);
        if (at < 0)
            break;
        const QString text = QString::number(number);
        pattern.replace(at, 2, text);
        from = at + text.size();
    }
    return pattern;
}
