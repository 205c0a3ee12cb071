#pragma once
// ISBN and barcode check digits, ISBN-10/ISBN-13 conversion that keeps the
// user's hyphens, and comparison of ISBNs in either form. Never throw.
#include <QString>

// 9 digits get the ISBN-10 check digit (10 written "X"), 12 the EAN-13 one,
// 11 the UPC-A one; anything else stays as it is.
void AppendISBNCheckDigit(QString& text);
// The ISBN-10 of a 978 ISBN-13, hyphenated like the input. A 979 ISBN has
// no ISBN-10 and, like any other text, comes back unchanged.
QString ISBN13To10(const QString& isbn);
// "978" + the first nine characters + check digit for a text of exactly ten
// characters; anything else (also a hyphenated ISBN-10) unchanged.
QString ISBN10To13(const QString& isbn);
// The value with hyphens where the pattern has them.
QString HyphenateISBNLike(const QString& pattern, const QString& value);
// Only 0-9, "X" (from "x" too) and, unless dropHyphens, "-".
QString StripISBN(const QString& text, bool dropHyphens);
QString CleanISBN(const QString& text, bool strip);
// Same book: 978 ISBN-13s compare by their ISBN-10, others as written.
bool SameISBN(const QString& a, const QString& b);
