#pragma once
// Export of items as delimited text: one line per item with the values of
// the chosen fields, an optional first line of field names, a delimiter, a
// text qualifier, a replacement for line breaks and an encoding. Qualifiers
// inside a value are swapped for the other quote (never doubled) and, with
// no qualifier, delimiters inside a value for another character: the format
// is lossy by design and stays so, for the programs that read it.
#include "services/fProcess.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSaveFile;
class TDataItem;
class TDataRefList;
class TDataFieldRefList;
class TColumnFieldRefList;

enum class TExportDestination { edFile, edStringList };
// How the file's text is written; "ANSI" is Windows-1252.
enum class TExportEncoding { Utf16LE, Utf8, Ansi };

class TExport : public TProcess {
public:
    explicit TExport(QObject* ownerForm);
    ~TExport() override;

    // Prepares a run; false without a list or columns, for a file without a
    // name, when the user declines to overwrite, or when the file cannot be
    // created (then with a message).
    virtual bool InitExport(TExportDestination destination);
    // One line to the destination; nothing for a file destination without
    // an open file.
    void WriteExportLine(const QString& line);
    // The file is replaced only now: a failed or refused export never leaves
    // the user's old file shorter. False when it could not be written.
    bool FinishFile();

    // Copies the fields that allow export, in order; the list stays the caller's.
    void SetColumnFields(const TDataFieldRefList* fields);
    TColumnFieldRefList& ColumnFields() const { return *mColumnFields; }

    int NrAdded = 0;
    int NrUpdated = 0;
    int NrSkipped = 0;
    // The items to export, in order; not owned.
    TDataRefList* mList = nullptr;
    QString mFileName;
    QStringList mStringList;
    TExportDestination mDestination = TExportDestination::edFile;
    TExportEncoding mEncoding = TExportEncoding::Utf16LE;
    // Asks before replacing an existing file; the list manager's export asked already.
    bool mAskOverwrite = true;

protected:
    // "Could not create export file", with the system's reason when there is one.
    void ShowExportFileError(const QString& reason) const;

    std::unique_ptr<TColumnFieldRefList> mColumnFields;
    std::unique_ptr<QSaveFile> mFile;
    // The system's reason of the first failed write to mFile.
    QString mWriteError;
};

class TExportAscii : public TExport {
public:
    explicit TExportAscii(QObject* ownerForm);

    bool InitExport(TExportDestination destination) override;
    // Writes at most maxRecords items; false when the run could not start.
    bool DoExport(int maxRecords, TExportDestination destination);
    void WriteFieldNames();
    void WriteItem(TDataItem* item);
    // The line of one item, as WriteItem writes it.
    QString ItemLine(TDataItem* item) const;

    QString QualifierReplacement() const;
    QString DelimiterReplacement() const;
    // A value as it goes between the qualifiers.
    QString ReplaceInValue(QString value) const;
    // ReplaceInValue, then the formula protection when it is on.
    QString CellText(const QString& value) const;

    QString mTextQualifier = QStringLiteral("\"");
    QString mDelimiter = QStringLiteral(",");
    QString mEnterReplacement;
    bool mIncludeFieldNames = false;
    // A value a spreadsheet would run as a formula ("=", "+", "-", "@") is
    // written with a leading apostrophe, which the import removes again.
    bool mProtectFormulas = true;
    // The file's count message after a file export (the list-manager export has its own).
    bool mShowDoneMessage = true;
    // A fixed layout's values of an item, in place of the column fields'.
    std::function<QStringList(TDataItem*)> mValuesOf;
};

// The bytes of text in an export encoding, with its byte-order mark.
QByteArray EncodeExportText(const QString& text, TExportEncoding encoding, bool withMark);
