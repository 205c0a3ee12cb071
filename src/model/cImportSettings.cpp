#include "model/cImportSettings.h"

QString TImportSettings::ImportFormat()
{
    // In this order: a qualifier holding "%d" gets the delimiter too.
    QString text = getImportFormat();
    text.replace(QStringLiteral("%q"), mQualifier);
    text.replace(QStringLiteral("%d"), mDelimiter);
    return text;
}
