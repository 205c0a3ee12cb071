/*
 * Replaces passwords in a text with a fixed mask, first where one of three notations shows them,
 * then wherever one of the given secrets stands literally.
 */
#include "services/DebugCopies.h"

#include <QRegularExpression>

QString MaskDebugCopySecrets(const QString& text, const QStringList& secrets)
{
    // <password>...</password>, with attributes and across lines.
    static const QRegularExpression kElement(
        QStringLiteral("(<password(?:\\s[^>]*)?>)(.*?)(</password\\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // "password": "..." in JSON, escaped quotes included.
    static const QRegularExpression kJson(QStringLiteral("(\"password\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
                                          QRegularExpression::CaseInsensitiveOption);
    // password=... in form-encoded bodies and query strings.
    static const QRegularExpression kForm(QStringLiteral("((?:^|[?&\\s])password=)[^&\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);

    QString result = text;
    // The groups put the tags back around the mask. The shortest match ends at the first closing
    // tag, so two elements are masked separately.
    result.replace(kElement, QStringLiteral("\\1") + kDebugCopyMask + QStringLiteral("\\3"));
    result.replace(kJson, QStringLiteral("\\1\"") + kDebugCopyMask + QStringLiteral("\""));
    result.replace(kForm, QStringLiteral("\\1") + kDebugCopyMask);
    // An empty secret must be skipped, because replacing an empty text would insert the mask
    // between all characters.
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            result.replace(secret, kDebugCopyMask, Qt::CaseInsensitive);
    return result;
}
