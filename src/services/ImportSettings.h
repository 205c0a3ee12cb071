#pragma once
// How a delimited text file is read: its path, the field delimiter and the
// text qualifier (empty: none, values are read as they stand), and the example
// header line the import dialog shows. Each product gives the format of that
// line (getImportFormat), in which "%q" stands for the qualifier and "%d" for
// the delimiter.
#include <QString>

struct TImportSettings {
    TImportSettings(const QString& delimiter = QString(), const QString& qualifier = QString(),
                    const QString& fileName = QString())
        : mDelimiter(delimiter), mQualifier(qualifier), mFileName(fileName) {}
    virtual ~TImportSettings() = default;
    TImportSettings(const TImportSettings&) = default;
    TImportSettings& operator=(const TImportSettings&) = default;

    QString mDelimiter;
    QString mQualifier;
    QString mFileName;

    // The product's format text; the reader's own settings have none.
    virtual QString getImportFormat() { return QString(); }
    // The product's format with every "%q" replaced by the qualifier, then
    // every "%d" by the delimiter (a qualifier holding "%d" gets it too).
    QString ImportFormat() { return ImportFormat(getImportFormat()); }
    QString ImportFormat(const QString& format) const
    {
        QString text = format;
        text.replace(QStringLiteral("%q"), mQualifier);
        text.replace(QStringLiteral("%d"), mDelimiter);
        return text;
    }
};
