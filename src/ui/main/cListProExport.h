#pragma once
// The comma-separated export for a list-manager application on handhelds:
// one line per comic with nine quoted values, no header, in the Windows
// code page those applications read.
#include <QByteArray>
#include <QString>

class TDataItem;
class TDataRefList;

namespace ListProExport {

// The text in Windows-1252; a character the code page lacks becomes "?".
QByteArray ToWindows1252(const QString& text);
// The line of one comic (index, series, issue, issue extension, title,
// publisher, an empty column, current value, in collection), ending in CR LF.
QByteArray Line(TDataItem& comic);
// Every comic's line; false with the reason when the file was not written
// (a file that was there is left as it was).
bool WriteFile(const QString& fileName, const TDataRefList& comics, QString& error);

} // namespace ListProExport
