#include "ui/main/cListProExport.h"

#include "model/cData.h"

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

QString Quoted(QString value)
{
    // Line breaks stay as they are; a quote inside a value is doubled.
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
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
    QStringList values;
    for (int fieldID : kColumns) {
        if (fieldID == 211) {
            const TCollectionStatus status = comic.CollectionStatus();
            values << Quoted(status == csInCollection || status == csForSale ? QStringLiteral("1")
                                                                               : QStringLiteral("0"));
        } else if (fieldID == 28) {
            values << Quoted(QString());
        } else {
            values << Quoted(comic.getValueAsStringByID(fieldID, true));
        }
    }
    return ToWindows1252(values.join(QLatin1Char(','))) + "\r\n";
}

bool WriteFile(const QString& fileName, const TDataRefList& comics, QString& error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    for (int i = 0; i < comics.Count(); ++i)
        if (TDataItem* comic = comics.getItem(i))
            file.write(Line(*comic));
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ListProExport
