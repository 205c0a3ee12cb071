#pragma once
// The settings of a delimited-text import: delimiter, qualifier and file,
// and the example header line the import dialog shows. Each product gives
// the format of that line, in which "%q" stands for the qualifier and "%d"
// for the delimiter.
#include <QString>

class TImportSettings {
public:
    virtual ~TImportSettings() = default;

    // The product's format text with the placeholders "%q" and "%d".
    virtual QString getImportFormat() = 0;
    // Every "%q" replaced by the qualifier, then every "%d" by the delimiter.
    QString ImportFormat();

    QString mDelimiter;
    QString mQualifier;
    QString mFileName;
};
