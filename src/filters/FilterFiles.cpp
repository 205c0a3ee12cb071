/*
 * Moves XML between disk files and memory: bytes are decoded to text on the way in, and a document
 * goes out behind a UTF-8 mark. The functions share no state, and a file that cannot be opened or
 * copied comes back as false or an empty string.
 */
#include "filters/FilterFiles.h"

#include "platform/xml/XmlDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool ReadXmlTextFile(const QString& fileName, QString& text)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (encoding) {
        QStringDecoder decoder(*encoding, QStringConverter::Flag::ConvertInitialBom);
        text = decoder(bytes);
        // ConvertInitialBom keeps the mark in the decoded text, so it is taken off here and
        // callers get text that starts with the XML itself.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = QString::fromLocal8Bit(bytes);
    }
    return true;
}

QString XmlFileProblem(const TXmlDocument& document)
{
    if (document.EntitiesRefused())
        return QStringLiteral("declares XML entities, which are not read");
    return QStringLiteral("is not valid XML (%1)").arg(document.ErrorText());
}

bool WriteXmlFileWithBOM(const QString& fileName, const TXmlDocument& document)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF");
    file.write(document.ToBytes(true));
    return file.commit();
}

QString KeepDamagedFile(const QString& fileName)
{
    QString copy = fileName + QStringLiteral(".damaged");
    for (int n = 1; QFile::exists(copy); ++n)
        copy = fileName + QStringLiteral(".damaged%1").arg(n);
    return QFile::copy(fileName, copy) ? copy : QString();
}

void AppendCDataText(TXmlElement& element, const QString& text)
{
    qsizetype from = 0;
    // Each cut falls between "]]" and ">", so "a]]>b" is written as "a]]" and ">b" and no section
    // contains the full terminator.
    for (qsizetype at = text.indexOf(QLatin1String("]]>")); at >= 0; at = text.indexOf(QLatin1String("]]>"), from)) {
        element.AppendCData(text.mid(from, at + 2 - from));
        from = at + 2;
    }
    element.AppendCData(text.mid(from));
}
