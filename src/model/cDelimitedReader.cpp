/*
 * Turns the bytes of a delimited text file into records of values, and holds the pair of functions
 * that put on and take off the apostrophe before formula-like cells. ReadDelimitedFile loads the
 * whole file, decodes it once and calls ReadRecord until the limit, the end or a failure. The
 * reader is a forward-only cursor: position and line number move together, and a failure moves the
 * position to the end and leaves a message that blocks further reads.
 */
#include "model/cDelimitedReader.h"

#include <QRegularExpression>

#include "model/cCryptStream.h"

#include <QFile>
#include <QStringDecoder>

QString DecodeTextBytes(const QByteArray& bytes)
{
    // Each mark is cut off, since one left in the text would stand before the first value's
    // qualifier, and that value would read as unquoted.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes a sequence cut short at the end count as an error, so such bytes go to the
    // ANSI fallback too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeAnsi(bytes);
}

// An empty delimiter would match at every position without moving on, hence the comma. The flag is
// needed beside mQualifier because a null QChar could also occur in the text. Only the first
// character of the qualifier counts, while the delimiter may be longer.
TDelimitedReader::TDelimitedReader(QString text, const QString& delimiter, const QString& qualifier)
    : mText(std::move(text)), mDelimiter(delimiter.isEmpty() ? QStringLiteral(",") : delimiter),
      mQualifier(qualifier.isEmpty() ? QChar() : qualifier.at(0)), mHasQualifier(!qualifier.isEmpty())
{
}

// Failed() tests the message, so it must not be empty. The result is false so that ReadRecord can
// return it directly.
bool TDelimitedReader::Fail(const QString& what, int line)
{
    mError = what;
    mErrorLine = line;
    mPos = mText.size();
    return false;
}

bool TDelimitedReader::AtLineBreak(qsizetype at) const
{
    return at < mText.size() && (mText.at(at) == u'\r' || mText.at(at) == u'\n');
}

// CR before LF makes CR LF one line. The count rises even if nothing was skipped, so call this
// only where AtLineBreak holds.
void TDelimitedReader::SkipLineBreak()
{
    if (mPos < mText.size() && mText.at(mPos) == u'\r')
        ++mPos;
    if (mPos < mText.size() && mText.at(mPos) == u'\n')
        ++mPos;
    ++mLine;
}

bool TDelimitedReader::ReadRecord(QStringList& fields)
{
    fields.clear();
    if (Failed())
        return false;
    // Empty lines hold no record.
    while (AtLineBreak(mPos))
        SkipLineBreak();
    if (mPos >= mText.size())
        return false;
    // Kept apart from mLine, which moves on when a quoted value spans lines.
    mRecordLine = mLine;
    const qsizetype start = mPos;
    QString value;
    for (;;) {
        value.clear();
        // A qualifier opens a quoted value only as its first character: ab"c keeps its quote as
        // plain text.
        if (mHasQualifier && mPos < mText.size() && mText.at(mPos) == mQualifier) {
            ++mPos;
            for (;;) {
                if (mPos >= mText.size())
                    return Fail(QStringLiteral("a quoted value is not closed (it starts on line %1)").arg(mRecordLine),
                                mRecordLine);
                const QChar c = mText.at(mPos);
                if (c == mQualifier) {
                    // With the quote as qualifier, "a""b" gives a"b: the pair adds one quote, the
                    // last one ends the value.
                    if (mPos + 1 < mText.size() && mText.at(mPos + 1) == mQualifier) {
                        value += c;
                        mPos += 2;
                        continue;
                    }
                    ++mPos;
                    break;
                }
                if (c == u'\r' || c == u'\n') {
                    // A line break inside a value is kept as the export wrote it.
                    if (c == u'\r' && mPos + 1 < mText.size() && mText.at(mPos + 1) == u'\n') {
                        value += QStringLiteral("\r\n");
                        ++mPos;
                    } else {
                        value += c;
                    }
                    ++mPos;
                    ++mLine;
                } else {
                    value += c;
                    ++mPos;
                }
                // Counted from the record's start, quotes and delimiters included, and tested
                // inside the loop so that an unclosed quote stops here instead of copying the rest
                // of a large file.
                if (mPos - start > kMaxRecordChars)
                    return Fail(QStringLiteral("line %1 is too long").arg(mRecordLine), mRecordLine);
            }
            if (mPos < mText.size() && !AtLineBreak(mPos) && !QStringView(mText).mid(mPos).startsWith(mDelimiter))
                return Fail(QStringLiteral("unexpected text after a quoted value on line %1").arg(mLine), mLine);
        } else {
            while (mPos < mText.size() && !AtLineBreak(mPos) && !QStringView(mText).mid(mPos).startsWith(mDelimiter)) {
                value += mText.at(mPos);
                ++mPos;
                if (mPos - start > kMaxRecordChars)
                    return Fail(QStringLiteral("line %1 is too long").arg(mRecordLine), mRecordLine);
            }
        }
        if (fields.size() >= kMaxFields)
            return Fail(QStringLiteral("line %1 holds too many values").arg(mRecordLine), mRecordLine);
        fields.append(UnprotectSpreadsheetFormula(value));
        // A delimiter promises another value, even at the end of the line: "a," gives "a" and an
        // empty value.
        if (mPos < mText.size() && QStringView(mText).mid(mPos).startsWith(mDelimiter)) {
            mPos += mDelimiter.size();
            continue;
        }
        if (AtLineBreak(mPos))
            SkipLineBreak();
        return true;
    }
}

namespace {

bool IsFormulaSign(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// "-1", "+2.50", "-3,5": a number as a cell, which no spreadsheet runs.
bool IsPlainNumber(const QString& value)
{
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    return kNumber.match(value).hasMatch();
}

// The apostrophes before a formula sign at the start, or -1 when the value
// does not start so.
qsizetype LeadingApostrophesBeforeSign(const QString& value)
{
    qsizetype count = 0;
    while (count < value.size() && value.at(count) == u'\'')
        ++count;
    // "=x" gives 0, "''=x" gives 2; "'tis" and a value of apostrophes alone give -1.
    return count < value.size() && IsFormulaSign(value.at(count)) ? count : -1;
}

} // namespace

QString ProtectSpreadsheetFormula(const QString& value, const QString& apostrophe)
{
    const qsizetype count = LeadingApostrophesBeforeSign(value);
    // "-5" stays as it is, but "'-5" becomes "''-5", or reading would take its own apostrophe
    // away.
    if (count < 0 || (count == 0 && IsPlainNumber(value)))
        return value;
    return apostrophe + value;
}

QString UnprotectSpreadsheetFormula(const QString& value)
{
    return LeadingApostrophesBeforeSign(value) > 0 ? value.mid(1) : value;
}

bool ReadDelimitedFile(const QString& fileName, const QString& delimiter, const QString& qualifier, int maxRecords,
                       QList<QStringList>& records, QList<int>& lines, QString& error)
{
    records.clear();
    lines.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > TDelimitedReader::kMaxFileBytes) {
        error = QStringLiteral("%1: the file is too large to import").arg(fileName);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    TDelimitedReader reader(DecodeTextBytes(bytes), delimiter, qualifier);
    QStringList fields;
    // The limit is tested first, so a preview reads nothing past it and does not report damage
    // further down. A limit of 0 reads no record.
    while ((maxRecords < 0 || records.size() < maxRecords) && reader.ReadRecord(fields)) {
        records.append(fields);
        lines.append(reader.RecordLine());
    }
    if (reader.Failed()) {
        records.clear();
        lines.clear();
        error = QStringLiteral("%1: %2").arg(fileName, reader.Error());
        return false;
    }
    return true;
}
