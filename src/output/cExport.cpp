/*
 * Writes a list of items as delimited text, to a file or to a list of strings. DoExport drives a
 * run: InitExport checks the settings and opens the file, then the field names and the items are
 * turned into lines that go through WriteExportLine. The file is a QSaveFile, so the target is
 * replaced only when FinishFile commits it. The first write error waits in mWriteError while the
 * loop goes on, until FinishFile reports it. Cells come from the column fields unless mValuesOf
 * supplies them.
 */
#include "output/cExport.h"

#include "model/cCryptStream.h"
#include "model/cData.h"
#include "model/cDelimitedReader.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "output/OutputTexts.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"

#include <QDir>
#include <cerrno>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

// With an empty text and withMark set, the result is the byte order mark alone, which is how
// InitExport starts a file. Ansi has no mark and ignores withMark.
QByteArray EncodeExportText(const QString& text, TExportEncoding encoding, bool withMark)
{
    switch (encoding) {
    case TExportEncoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        QByteArray bytes = withMark ? QByteArray("\xFF\xFE", 2) : QByteArray();
        return bytes + QByteArray(encoder.encode(text));
    }
    case TExportEncoding::Utf8:
        return (withMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case TExportEncoding::Ansi:
        return EncodeAnsi(text);
    }
    return {};
}

TExport::TExport(QObject* ownerForm)
    : TProcess(ownerForm), mColumnFields(std::make_unique<TColumnFieldRefList>(nullptr, nullptr, TListType(2)))
{
}

TExport::~TExport() = default;

// The old columns are cleared before the null check, so a null list leaves no columns. Entries
// without a field are dropped here; ItemLine and WriteFieldNames use Field() unchecked.
void TExport::SetColumnFields(const TDataFieldRefList* fields)
{
    mColumnFields->ClearAndFree();
    if (!fields)
        return;
    for (int i = 0; i < fields->Count(); ++i)
        if (TDataFieldRef* entry = fields->getItem(i); entry && entry->Field() && entry->Field()->AllowExport())
            mColumnFields->AddColumn(entry->Field(), 100);
}

bool TExport::InitExport(TExportDestination destination)
{
    mDestination = destination;
    SetUseProgressForm(destination == TExportDestination::edFile);
    if (!mList || !mColumnFields)
        return false;
    // A string list needs no file name, overwrite question or open file, so it leaves before those
    // steps.
    if (destination == TExportDestination::edStringList) {
        mStringList.clear();
        return true;
    }
    if (mFileName.isEmpty())
        return false;
    // Asked before the file is opened; any answer but yes ends the export with the existing file
    // untouched.
    if (mAskOverwrite && QFileInfo::exists(mFileName) &&
        AskYesNo(FormatMessageTemplate(OutputText(QStringLiteral("strFileExistsOverwrite"),
                                                  QStringLiteral("File %s already exists, do you want to overwrite it?")),
                                       {QDir::toNativeSeparators(mFileName)})) != mrYes)
        return false;
    NrAdded = NrUpdated = NrSkipped = 0;
    SetMaxValue(mList->Count());
    SetMessage(OutputText(QStringLiteral("strExporting"), QStringLiteral("Exporting...")));
    mFile = std::make_unique<QSaveFile>(mFileName);
    // Cleared so that the reason shown cannot come from an earlier, unrelated failure.
    errno = 0;
    if (!mFile->open(QIODevice::WriteOnly) ||
        mFile->write(EncodeExportText(QString(), mEncoding, true)) < 0) {
        const QString reason = DeviceErrorReason(*mFile, errno);
        mFile.reset();
        ShowExportFileError(reason);
        return false;
    }
    return true;
}

void TExport::WriteExportLine(const QString& line)
{
    if (mDestination == TExportDestination::edStringList) {
        mStringList.append(line);
        return;
    }
    if (!mFile)
        return;
    errno = 0;
    // Only the first failure is kept, as later ones tend to be its consequences.
    if (mFile->write(EncodeExportText(line + QStringLiteral("\r\n"), mEncoding, false)) < 0 && mWriteError.isEmpty())
        mWriteError = DeviceErrorReason(*mFile, errno);
}

bool TExport::FinishFile()
{
    if (!mFile)
        return false;
    // Flushed first: the reason of a full disk is lost once the commit gives up.
    errno = 0;
    if (!mFile->flush() && mWriteError.isEmpty())
        mWriteError = DeviceErrorReason(*mFile, errno);
    errno = 0;
    // After a failed write or flush the commit is not even tried, so an incomplete file never
    // replaces the old one.
    const bool written = mWriteError.isEmpty() && mFile->commit();
    if (!written) {
        if (mWriteError.isEmpty())
            mWriteError = DeviceErrorReason(*mFile, errno);
        mFile->cancelWriting();
        ShowExportFileError(mWriteError);
    }
    mFile.reset();
    mWriteError.clear();
    return written;
}

void TExport::ShowExportFileError(const QString& reason) const
{
    QString text = FormatMessageTemplate(
        OutputText(QStringLiteral("strCouldNotCreateExportFile"), QStringLiteral("Could not create export file: \"%s\"")),
        {QDir::toNativeSeparators(mFileName)});
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ShowInfoMessage(text);
}

TExportAscii::TExportAscii(QObject* ownerForm) : TExport(ownerForm) {}

bool TExportAscii::InitExport(TExportDestination destination)
{
    if (!TExport::InitExport(destination))
        return false;
    SetCaption(OutputText(QStringLiteral("strExportToText"), QStringLiteral("Export to Text")));
    return true;
}

QString TExportAscii::QualifierReplacement() const
{
    if (mTextQualifier == QLatin1String("\""))
        return QStringLiteral("'");
    if (mTextQualifier == QLatin1String("'"))
        return QStringLiteral("\"");
    return mTextQualifier;
}

QString TExportAscii::DelimiterReplacement() const
{
    if (mDelimiter == QLatin1String(";"))
        return QStringLiteral(",");
    if (mDelimiter == QLatin1String(","))
        return QStringLiteral(";");
    if (mDelimiter == QLatin1String("\t"))
        return QStringLiteral(" ");
    if (mDelimiter == QLatin1String(" "))
        return QStringLiteral("_");
    return mDelimiter;
}

// Line breaks go first, then either the qualifier or the delimiter. Inside qualifiers a delimiter
// does no harm and stays: with qualifier " the value a"b;c becomes a'b;c. Without a qualifier and
// with delimiter ; the value a;b becomes a,b.
QString TExportAscii::ReplaceInValue(QString value) const
{
    // One pass: a replacement that is itself a line break is not replaced again.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
        QString replaced;
        replaced.reserve(value.size());
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == u'\r' || c == u'\n') {
                // CR LF counts as one break: with a space as replacement, "a\r\nb" becomes "a b"
                // with a single space.
                if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
                    ++i;
                replaced += mEnterReplacement;
            } else {
                replaced += c;
            }
        }
        value = replaced;
    }
    if (!mTextQualifier.isEmpty())
        value.replace(mTextQualifier, QualifierReplacement());
    else if (!mDelimiter.isEmpty())
        value.replace(mDelimiter, DelimiterReplacement());
    return value;
}

// The formula protection comes last; added earlier, its apostrophe would itself be replaced when
// the apostrophe is the qualifier.
QString TExportAscii::CellText(const QString& value) const
{
    const QString cell = ReplaceInValue(value);
    if (!mProtectFormulas)
        return cell;
    // Inside apostrophes as qualifiers the apostrophe stands doubled.
    return ProtectSpreadsheetFormula(cell, mTextQualifier == QLatin1String("'") ? QStringLiteral("''")
                                                                                : QStringLiteral("'"));
}

// The delimiter stands only between cells: a and b with qualifier " and delimiter ; give "a";"b".
// No cells give an empty line.
QString TExportAscii::ItemLine(TDataItem* item) const
{
    QString line;
    if (mValuesOf) {
        const QStringList values = mValuesOf(item);
        for (int i = 0; i < values.size(); ++i)
            line += mTextQualifier + CellText(values[i]) + mTextQualifier + (i < values.size() - 1 ? mDelimiter : QString());
        return line;
    }
    const int count = mColumnFields->Count();
    for (int i = 0; i < count; ++i) {
        TDataField* field = mColumnFields->getItem(i)->Field();
        line += mTextQualifier + CellText(item->getValueAsString(field, true)) + mTextQualifier;
        if (i < count - 1)
            line += mDelimiter;
    }
    return line;
}

// The headings come from the column fields even when mValuesOf supplies the cells, so both must
// agree in number and order.
void TExportAscii::WriteFieldNames()
{
    QStringList names;
    for (int i = 0; i < mColumnFields->Count(); ++i)
        names << mTextQualifier + mColumnFields->getItem(i)->Field()->name() + mTextQualifier;
    WriteExportLine(names.join(mDelimiter));
}

void TExportAscii::WriteItem(TDataItem* item)
{
    WriteExportLine(ItemLine(item));
    ++NrAdded;
}

bool TExportAscii::DoExport(int maxRecords, TExportDestination destination)
{
    if (!InitExport(destination))
        return false;
    const bool toFile = destination == TExportDestination::edFile;
    std::unique_ptr<TProcessRun> run;
    if (toFile)
        run = std::make_unique<TProcessRun>(*this);
    if (mIncludeFieldNames)
        WriteFieldNames();
    // Both limits hold, so maxRecords may exceed the list. A stop ends the loop early, and the
    // lines written so far are still committed.
    for (int index = 0; index < maxRecords && index < mList->Count() && !Stopped(); ++index) {
        if (TDataItem* item = mList->getItem(index))
            WriteItem(item);
        // Counts positions, not written items, so an empty entry moves the bar too.
        if (toFile)
            UpdateProgressBar(index + 1);
    }
    if (toFile) {
        // The run ends before FinishFile, which may show an error message.
        run.reset();
        if (!FinishFile())
            return false;
        // The number is filled in before the path, so a "%d" within the file name is not taken for
        // the placeholder.
        if (mShowDoneMessage)
            ShowInfoMessage(FormatMessageTemplate(
                FillNumbers(OutputText(QStringLiteral("strItemsExportedTo"), QStringLiteral("%d Items exported to \"%s\"")),
                            {NrAdded}),
                {QDir::toNativeSeparators(mFileName)}));
    }
    return true;
}
