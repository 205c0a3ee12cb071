#pragma once
// How a delimited text file is read: its path, the field delimiter and the
// text qualifier (empty: the double quote, not trimmed away).
#include <QString>

struct TImportSettings {
    QString mDelimiter;
    QString mQualifier;
    QString mFileName;

    // The format with "%q" replaced by the qualifier and "%d" by the delimiter.
    QString ImportFormat(const QString& format) const
    {
        QString text = format;
        text.replace(QStringLiteral("%q"), mQualifier);
        text.replace(QStringLiteral("%d"), mDelimiter);
        return text;
    }
};
