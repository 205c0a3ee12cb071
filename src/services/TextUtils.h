#pragma once
// Small routines on texts and numbers shared by the whole program: pieces of
// texts, comparisons, shortening, yes/no texts, tolerant number parsing and
// delimited fields. Positions are 1-based (0 = not found), list indexes 0-based.
// All routines work on their arguments only and may be called from any thread.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

class QCollatorSortKey;

// --- Pieces of texts ---
// The pattern's "%d" places filled with the numbers, left to right; places
// beyond the numbers stay as they are.
QString FillNumbers(QString pattern, std::initializer_list<qlonglong> numbers);
// The pattern's "%s" and "%d" places filled with the texts, left to right in
// one pass; places beyond the texts stay as they are.
QString FillPlaces(QString pattern, std::initializer_list<QString> texts);
// Every piece between separators, empty ones included; an empty text gives
// one empty piece.
void SplitByChar(const QString& text, QStringList& list, QChar separator);
QStringList SplitByChar(const QString& text, QChar separator);
// Piece number index (from 0); empty when there are fewer pieces.
QString GetDelimitedField(const QString& text, int index, QChar separator);
// Only 0-9, A-Z and a-z; the result is at most 260 characters long.
QString KeepAlphaNumeric(const QString& text);
QString RemoveSpaces(const QString& text);
// Leading and trailing runs of the character removed.
QString TrimChars(const QString& text, QChar ch);
// Leading and trailing characters up to the blank (code 32) removed, as
// the program trims everywhere.
QString TrimBlanks(const QString& text);
// Only the letters A-Z lowered; the length never changes.
QString LowerAsciiLetters(QString text);
// Every CR removed, then every LF made CR LF.
QString NormalizeLineBreaks(const QString& text);
QString QuoteIfSpaces(const QString& text);
// A caption text that shows "&" literally, keeping a leading accelerator
// mark unless dropAccelerator is set.
QString EscapeAmpersands(const QString& text, bool dropAccelerator);
// length characters from A-Z and 0-9, from one process-wide generator.
QString RandomTag(int length);
// US-ASCII bytes: letters lose their accents, typographic quotes and dashes
// become their plain forms, anything else without an ASCII form becomes "?".
QByteArray ConvertToUSASCII(const QString& text);

// --- Searching and comparing ---
int CountOccurrences(const QString& part, const QString& text);
int LastPos(const QString& part, const QString& text);
int LastPosText(const QString& part, const QString& text);
// Equal after trimming and lower-casing A-Z; length > 0 compares only the
// first length characters (cut before trimming).
bool SameTextTrimmed(const QString& a, const QString& b, int length = 0);
// The same on views, without copying either text.
bool SameTextTrimmedView(QStringView a, QStringView b);
// The text without blanks and control characters at either end, as a view.
QStringView TrimmedBlanksView(QStringView text);
int CompareInt(qint64 a, qint64 b);
int CompareFloat(double a, double b);
// Case-insensitive comparison in the user's locale, digit runs by value.
int CompareTextLocale(const QString& a, const QString& b);
// A key whose compare() orders texts exactly as CompareTextLocale does, for
// sorting many items without building the same texts again per comparison.
QCollatorSortKey TextLocaleSortKey(const QString& text);
int IndexOfInt(std::span<const int> values, int value);
// Every character a number character of any script; true for an empty text.
bool IsAllDigits(const QString& text);
QString SingularOrPlural(const QString& singular, const QString& plural, int count);

// --- Shortening (never cuts a surrogate pair in two) ---
QString TruncateWithEllipsis(const QString& text, int maximum);
QString TruncateText(const QString& text, int maximum);
// TruncateText to as many characters as fit; a character width of 0 or
// less leaves the text whole.
QString ShortenToWidth(const QString& text, int width, int charWidth);

// --- Yes, no and three states (0 no, 1 yes, 2 undecided) ---
QString BoolToYesNo(bool value);
QString TriStateToStr(int state);
int StrToTriState(const QString& text);
bool TriStateToBool(int state);
int BoolToTriState(bool value);
int IntToTriState(int value);

// --- Numbers from text (the program's format settings) ---
// Reads a decimal number written with the given decimal separator and no
// thousands separators (blanks around it and an exponent allowed).
bool TryTextToFloat(const QString& text, QChar decimalSeparator, double& value);
double StrToFloatAnySep(const QString& text, QChar decimalSeparator);
// Throws EAppError when what remains is not a number.
double StrToFloatDigits(const QString& text, QChar decimalChar);
double StrToFloatDigitsDef(const QString& text, QChar decimalChar, double defaultValue);
// A leading currency sign (any character but a digit, after an optional
// sign) is dropped; 0 for an empty text or one that is no number.
double PriceToFloat(const QString& text, QChar decimalSeparator);

// --- Money: an amount times 10000 in 64 bits ---
using TMoney = std::int64_t;
// The amount as money, rounded to the nearest ten-thousandth; nothing for a
// value that is no number or that 64-bit money cannot hold (it would wrap
// to a nonsense amount). Every conversion of an amount into money goes
// through here.
std::optional<TMoney> AmountToMoney(double amount);
// "inf", "nan" and numbers beyond any double: amounts no money can hold,
// unlike text that is no number at all.
bool IsNumberBeyondRange(const QString& text, QChar decimalSeparator);
// A price text (PriceToFloat rules) as money; nothing when out of range,
// "inf", "nan" and "1e309" (after a currency sign too) included.
std::optional<TMoney> PriceTextToMoney(const QString& text, QChar decimalSeparator);

// --- Delimited fields (a null qualifier means the double quote) ---
// Position of the next delimiter at or after start outside a pair of
// qualifiers; 0 when there is none.
int NextDelimiterPos(const QString& line, const QString& delimiter, int start, QChar qualifier = QChar());
// The field at position; position moves past its delimiter, or to 0 after
// the last field. Qualifiers stay in the field.
void SplitDelimitedField(QString& field, const QString& line, const QString& delimiter, int& position,
                         QChar qualifier = QChar());
