#include "ui/main/cListProExport.h"

#include "model/cData.h"
#include "output/cExport.h"

#include <QSaveFile>
#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ByteOf(char32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Field ids of the columns, in their order; 28 is a column the comic has no
// field for, so it stays empty.
constexpr std::array<int, 9> kColumns = {2, 10, 38, 111, 3, 13, 28, 22, 211};

QStringList Values(TDataItem* comic)
{
    QStringList values;
    for (int fieldID : kColumns) {
        if (fieldID == 211) {
            const TCollectionStatus status = comic->CollectionStatus();
            values << (status == csInCollection || status == csForSale ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (fieldID == 28) {
            values << QString();
        } else {
            values << comic->getValueAsStringByID(fieldID, true);
        }
    }
    return values;
}

// The text export in the list manager's fixed layout: comma, double quote
// (a quote inside a value becomes an apostrophe), no header, line breaks
// removed, Windows-1252.
void SetUp(TExportAscii& exporter)
{
    exporter.mDelimiter = QStringLiteral(",");
    exporter.mTextQualifier = QStringLiteral("\"");
    exporter.mEnterReplacement.clear();
    exporter.mIncludeFieldNames = false;
    // The list manager reads the values as they stand, apostrophes included.
    exporter.mProtectFormulas = false;
    exporter.mEncoding = TExportEncoding::Ansi;
    exporter.mValuesOf = Values;
    // The file dialog asked about replacing the file already.
    exporter.mAskOverwrite = false;
    exporter.mShowDoneMessage = false;
}

} // namespace

namespace ListProExport {

QByteArray ToWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (char32_t code : text.toUcs4())
        bytes.append(ByteOf(code));
    return bytes;
}

QByteArray Line(TDataItem& comic)
{
    TExportAscii exporter(nullptr);
    SetUp(exporter);
    return EncodeExportText(exporter.ItemLine(&comic) + QStringLiteral("\r\n"), TExportEncoding::Ansi, false);
}

bool WriteFile(const QString& fileName, const TDataRefList& comics, QString& error)
{
    TExportAscii exporter(nullptr);
    SetUp(exporter);
    exporter.mFileName = fileName;
    exporter.mList = const_cast<TDataRefList*>(&comics);
    // Any column makes the run start; the fixed layout gives the values.
    if (exporter.DoExport(comics.Count(), TExportDestination::edFile))
        return true;
    error = QStringLiteral("%1 could not be written").arg(fileName);
    return false;
}

} // namespace ListProExport
