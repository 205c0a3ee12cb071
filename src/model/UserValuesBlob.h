#pragma once
// The text form in which an item record carries the item's user-defined
// values: the XML text compressed, its bytes stored two to a character.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Inflated blobs larger than this are refused as damaged.
inline constexpr qsizetype kMaxUserValuesXmlBytes = 64 * 1024 * 1024;

// The blob of an XML text: its UTF-16LE bytes as a zlib stream, byte 2n the
// low and byte 2n+1 the high half of character n. When the count of bytes
// is odd the last one (the last byte of the checksum) is not kept. An empty
// text gives the empty blob.
QString PackUserValuesBlob(const QString& xmlText);
// The same from the text's UTF-16LE bytes, as an XML writer gives them.
QString PackUserValuesUtf16(const QByteArray& utf16);
// How many texts were compressed into blobs since the program started: what
// a save compressed is this before and after it.
quint64 UserValuesCompressionCount();

// The XML text of a blob read from a file of the base version: from 300 the
// form above, 270 to 299 raw deflate data carried one byte a character
// holding UTF-8 text, below 270 the same holding ANSI text. False with
// errorText when the blob does not inflate to text.
bool UnpackUserValuesBlob(const QString& blob, int baseVersion, QString& xmlText, QString& errorText);
