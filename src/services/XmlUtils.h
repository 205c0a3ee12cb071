#pragma once
// The text rules of hand-written XML and the line writers. An XML output
// stream holds UTF-16LE text without byte-order mark, every line ended by
// CR LF; writers append at the device's current position. Tags and attribute
// names are written as given; only values are escaped. Files made from such
// streams are UTF-8 with a byte-order mark.
#include "services/DateUtils.h"

#include <QIODevice>
#include <QString>
#include <QTextStream>

// --- Text rules ---
// Characters below 32 other than tab, LF and CR become blanks.
QString ReplaceControlChars(const QString& text);
// Only characters XML 1.0 allows remain (lone surrogate halves dropped).
QString StripInvalidXMLChars(QString text);
// The escaping of every XML value. Without allAmpersands only "& " is
// escaped, so existing entities stay.
QString XMLEncode(const QString& text, bool allAmpersands = true);
QString HTMLEncode(const QString& text, bool allAmpersands, bool asciiOnly);
// References and then "%XX" escapes decoded in one left-to-right pass each
// (linear time); what a reference produces is read again, so "&amp;lt;"
// gives "<" and "%2541" gives "A". A "%" without two hexadecimal digits after
// it stays; "&percnt;" becomes "%" last.
QString HTMLDecode(const QString& text);
QString EscapeURLChars(const QString& text);
QString EncodeSpaces(const QString& text);

// --- Stream writers ---
void WriteStreamUTF8(const QString& text, QIODevice& stream);
void WriteStreamLineUTF8(const QString& text, QIODevice& stream);
void WriteStreamUTF16(const QString& text, QIODevice& stream);
void WriteXMLLine(const QString& text, QIODevice& stream);
void WriteXMLElement(const QString& tag, const QString& value, QIODevice& stream);
void WriteXMLAttrElement(const QString& tag, const QString& value, const QString& attrName,
                         const QString& attrValue, QIODevice& stream);
void WriteXMLIntElement(const QString& tag, qint64 value, QIODevice& stream);
// Nothing for date 0 or an impossible date; else year, month, day and the
// short date text.
void WriteXMLDateElement(const QString& tag, TDateTime date, QIODevice& stream);
void WriteXMLTimestampElement(const QString& tag, qint64 value, QIODevice& stream);
void WriteXMLCDataElement(const QString& tag, const QString& text, QIODevice& stream);

// The whole stream from its start, read as UTF-16LE, through the writer.
void WriteStreamToWriter(QTextStream& writer, QIODevice& stream);
// UTF-8 files with byte-order mark, written atomically. Throw EAppError
// when the file cannot be written.
void SaveStreamToUTF8File(QIODevice& stream, const QString& fileName);
void SaveTextToUTF8File(const QString& text, const QString& fileName);

// The UTF-16LE text of a stream's whole content (for readers of such streams).
QString StreamText(QIODevice& stream);
