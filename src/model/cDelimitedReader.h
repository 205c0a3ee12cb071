#pragma once
// Reading delimited text (CSV and the like) as RFC 4180 has it: a value
// that starts with the qualifier runs to the next lone qualifier, a doubled
// qualifier inside it is one, and delimiters and line breaks inside it are
// part of the value. The import's preview and its merge read through this
// one reader, so the preview shows exactly what the merge will make.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of a file's bytes: by its byte-order mark (UTF-8, UTF-16 LE or
// BE), else as UTF-8 when the bytes are valid UTF-8, else as Windows-1252
// (what this program writes as "ANSI").
QString DecodeTextBytes(const QByteArray& bytes);

// A cell a spreadsheet would run as a formula (it starts with "=", "+", "-"
// or "@" and is no plain number) gets a leading apostrophe, as spreadsheet
// makers advise; so does one that already starts with apostrophes before
// such a sign, so that removing one apostrophe on reading gives back every
// value. The apostrophe is given as it must stand in the file (doubled where
// it is the text qualifier).
QString ProtectSpreadsheetFormula(const QString& value, const QString& apostrophe = QStringLiteral("'"));
// The value as it was before ProtectSpreadsheetFormula.
QString UnprotectSpreadsheetFormula(const QString& value);

class TDelimitedReader {
public:
    // A record longer than this, or with more values, is refused: the file
    // is then no delimited text this program wrote or can use.
    static constexpr qsizetype kMaxRecordChars = 1 << 20;
    static constexpr int kMaxFields = 4096;
    // The largest file read at all (the whole file is decoded in memory).
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;

    // An empty delimiter reads the comma; an empty qualifier reads values
    // as they stand (no value is quoted).
    TDelimitedReader(QString text, const QString& delimiter, const QString& qualifier);

    // The next record's values; false at the end or on a damaged record
    // (then Error() is set and reading stops). Empty lines are skipped. The
    // apostrophe the export puts before a formula-like value is removed.
    bool ReadRecord(QStringList& fields);
    bool Failed() const { return !mError.isEmpty(); }
    // What was wrong, with the line it was found on.
    const QString& Error() const { return mError; }
    int ErrorLine() const { return mErrorLine; }
    // The line (from 1) the last record read started on.
    int RecordLine() const { return mRecordLine; }

private:
    bool Fail(const QString& what, int line);
    bool AtLineBreak(qsizetype at) const;
    // Skips one line break at the position (CR LF, CR or LF).
    void SkipLineBreak();

    QString mText;
    QString mDelimiter;
    QChar mQualifier;
    bool mHasQualifier;
    qsizetype mPos = 0;
    int mLine = 1;
    int mRecordLine = 0;
    QString mError;
    int mErrorLine = 0;
};

// Reads a whole file's records; false with a message naming the file and
// the line when the file cannot be read or is damaged (records then holds
// nothing). maxRecords < 0 reads all.
bool ReadDelimitedFile(const QString& fileName, const QString& delimiter, const QString& qualifier, int maxRecords,
                       QList<QStringList>& records, QList<int>& lines, QString& error);
