#include "services/XmlUtils.h"

#include "services/Errors.h"
#include "platform/xml/XmlDocument.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QtEndian>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool IsControl(char16_t c)
{
    return c < 32 && c != 9 && c != 10 && c != 13;
}

// Half of a surrogate pair without its other half: no character at all.
bool IsLoneSurrogate(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// Steps shared by XMLEncode and HTMLEncode, in one pass: control characters,
// ampersands, then the markup characters. The entities produced here are
// never escaped again.
void AppendXmlEscaped(QString& out, const QString& text, qsizetype i, bool allAmpersands)
{
    const char16_t c = text.at(i).unicode();
    switch (c) {
    case '&': {
        const bool blankFollows = i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char(' ') || IsControl(text.at(i + 1).unicode()));
        out += (allAmpersands || blankFollows) ? QLatin1String("&amp;") : QLatin1String("&");
        break;
    }
    case '<': out += QLatin1String("&lt;"); break;
    case '>': out += QLatin1String("&gt;"); break;
    case '"': out += QLatin1String("&quot;"); break;
    case '#': out += QLatin1String("&#35;"); break;
    case 0x20AC: out += QLatin1String("&#8364;"); break;
    case 0xFFFE:
    case 0xFFFF: break; // not characters XML allows
    default:
        if (IsControl(c))
            out += QChar(u' ');
        else if (!IsLoneSurrogate(text, i))
            out += QChar(c);
    }
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString CharacterOf(const QString& number, bool hex)
{
    bool ok = false;
    const uint code = number.toUInt(&ok, hex ? 16 : 10);
    if (!ok || number.isEmpty() || number.at(0) == QLatin1Char('+') || number.at(0) == QLatin1Char('-')
        || code > 0x10FFFF)
        return QStringLiteral(" ");
    // Code points above FFFF become their surrogate pair; a single surrogate
    // code (as older writers produced for each half) stays one unit.
    if (code > 0xFFFF)
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    return QString(QChar(static_cast<char16_t>(code)));
}

// Both decoding passes below work on one buffer with a read position. A
// decoded reference is written back over the last characters it took and
// the read position moves onto it, so what it produced is read again (it may
// start a new reference with the text after it, as "&amp;lt;" or "%2541"
// do). Each step either moves the read position on or shortens what is left,
// so a pass is linear in the text's length.

struct TNamedEntity {
    QLatin1String name;
    char16_t character;
};

// Named entities; the text at i starts with "&".
const TNamedEntity* NamedEntityAt(const QString& text, qsizetype i)
{
    static const TNamedEntity kEntities[] = {{QLatin1String("&amp;"), u'&'},  {QLatin1String("&lt;"), u'<'},
                                             {QLatin1String("&gt;"), u'>'},   {QLatin1String("&quot;"), u'"'},
                                             {QLatin1String("&nbsp;"), u' '}};
    const QStringView rest = QStringView(text).mid(i);
    for (const TNamedEntity& entity : kEntities) {
        if (rest.startsWith(entity.name))
            return &entity;
    }
    return nullptr;
}

// Replaces text[from, to) by produced, which is never longer, and returns the
// position the produced characters now start at.
qsizetype WriteBack(QString& text, qsizetype to, const QString& produced)
{
    const qsizetype at = to - produced.size();
    for (qsizetype k = 0; k < produced.size(); ++k)
        text[at + k] = produced.at(k);
    return at;
}

// Named entities and numeric references ("&#65;", "&#x41;", ended by ";" or
// a blank; without an end the "&#" goes and the digits stay).
QString DecodeReferences(QString text)
{
    QString out;
    out.reserve(text.size());
    // The first ";" or blank at or after a position; only ever moves forward.
    qsizetype end = 0;
    auto findEnd = [&text, &end](qsizetype from) {
        if (end < from)
            end = from;
        while (end < text.size() && text.at(end) != QLatin1Char(';') && text.at(end) != QLatin1Char(' '))
            ++end;
        return end;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i++);
            continue;
        }
        if (const TNamedEntity* entity = NamedEntityAt(text, i)) {
            i = WriteBack(text, i + entity->name.size(), QString(QChar(entity->character)));
            continue;
        }
        if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('#')) {
            out += text.at(i++);
            continue;
        }
        qsizetype start = i + 2;
        const bool hex = start < text.size() && (text.at(start) == QLatin1Char('x') || text.at(start) == QLatin1Char('X'));
        if (hex)
            ++start;
        const qsizetype stop = findEnd(start);
        if (stop >= text.size()) {
            i = start; // no end mark: the digits stay as plain text
            continue;
        }
        i = WriteBack(text, stop + 1, CharacterOf(text.mid(start, stop - start), hex));
        // The end mark was overwritten; the next search starts afresh there.
        end = i;
    }
    return out;
}

// "%XX" with two hexadecimal digits becomes that character; any other "%"
// stays as it is ("100% Marvel").
QString DecodePercents(QString text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('%') && i + 2 < text.size()) {
            const int high = HexValue(text.at(i + 1));
            const int low = HexValue(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                i = WriteBack(text, i + 3, QString(QChar(static_cast<char16_t>(high * 16 + low))));
                continue;
            }
        }
        out += text.at(i++);
    }
    return out;
}

void WriteUtf16(QIODevice& stream, QStringView text)
{
    if (text.isEmpty())
        return;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        stream.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        stream.write(bytes);
    }
}

void WriteLine(QIODevice& stream, const QString& line)
{
    WriteUtf16(stream, line + kLineEnd);
}

QString ElementLine(const QString& tag, const QString& encodedValue)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + encodedValue + QLatin1String("</") + tag + QLatin1Char('>');
}

// Writes UTF-8 with byte-order mark through a save file; fill writes the text.
template <typename Fill>
void SaveUtf8File(const QString& fileName, Fill fill)
{
    QSaveFile file(fileName);
    // Where no temporary file can be made beside it, write in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw EAppError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    file.write("\xEF\xBB\xBF", 3);
    QTextStream writer(&file);
    writer.setEncoding(QStringConverter::Utf8);
    writer.setGenerateByteOrderMark(false);
    fill(writer);
    writer.flush();
    if (writer.status() != QTextStream::Ok || !file.commit())
        throw EAppError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

} // namespace

// --- Text rules ---

QString ReplaceControlChars(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (IsControl(c.unicode()))
            c = QLatin1Char(' ');
    }
    return result;
}

QString StripInvalidXMLChars(QString text)
{
    return XmlCharactersOnly(std::move(text));
}

QString XMLEncode(const QString& text, bool allAmpersands)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i)
        AppendXmlEscaped(out, text, i, allAmpersands);
    return out;
}

QString HTMLEncode(const QString& text, bool allAmpersands, bool asciiOnly)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('?')) {
            out += QLatin1Char('-');
        } else if (c == QLatin1Char('%')) {
            out += QLatin1String("&percnt;");
        } else if (asciiOnly && c.unicode() > 126 && c.unicode() != 0x20AC) {
            // One reference per character: a surrogate pair is one code point.
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text.at(++i));
            out += QLatin1String("&#x")
                + QStringLiteral("%1").arg(static_cast<uint>(code), 2, 16, QLatin1Char('0')).toUpper()
                + QLatin1Char(';');
        } else {
            AppendXmlEscaped(out, text, i, allAmpersands);
        }
    }
    return out;
}

QString HTMLDecode(const QString& text)
{
    QString result = DecodePercents(DecodeReferences(text));
    result.replace(QLatin1String("&percnt;"), QLatin1String("%"));
    return result;
}

QString EscapeURLChars(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("%"), QLatin1String("%25"));
    result.replace(QLatin1String("#"), QLatin1String("%23"));
    return result;
}

QString EncodeSpaces(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String(" "), QLatin1String("%20"));
    return result;
}

// --- Stream writers ---

void WriteStreamUTF8(const QString& text, QIODevice& stream)
{
    if (!text.isEmpty())
        stream.write(text.toUtf8());
}

void WriteStreamLineUTF8(const QString& text, QIODevice& stream)
{
    WriteStreamUTF8(text + kLineEnd, stream);
}

void WriteStreamUTF16(const QString& text, QIODevice& stream)
{
    WriteUtf16(stream, text);
}

void WriteXMLLine(const QString& text, QIODevice& stream)
{
    WriteLine(stream, text);
}

void WriteXMLElement(const QString& tag, const QString& value, QIODevice& stream)
{
    WriteLine(stream, ElementLine(tag, XMLEncode(value, true)));
}

void WriteXMLAttrElement(const QString& tag, const QString& value, const QString& attrName,
                         const QString& attrValue, QIODevice& stream)
{
    WriteLine(stream, QLatin1Char('<') + tag + QLatin1Char(' ') + attrName + QLatin1String("=\"")
                          + XMLEncode(attrValue, true) + QLatin1String("\">") + XMLEncode(value, true)
                          + QLatin1String("</") + tag + QLatin1Char('>'));
}

void WriteXMLIntElement(const QString& tag, qint64 value, QIODevice& stream)
{
    WriteLine(stream, ElementLine(tag, QString::number(value)));
}

void WriteXMLDateElement(const QString& tag, TDateTime date, QIODevice& stream)
{
    if (date == 0 || !IsPossibleDate(date))
        return; // no date, or one no calendar holds
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(date, year, month, day, hour, minute, second, msec);
    WriteLine(stream, QLatin1Char('<') + tag + QLatin1Char('>'));
    WriteLine(stream, ElementLine(QStringLiteral("year"), QString::number(year)));
    WriteLine(stream, ElementLine(QStringLiteral("month"), QString::number(month)));
    WriteLine(stream, ElementLine(QStringLiteral("day"), QString::number(day)));
    WriteXMLElement(QStringLiteral("date"), DateToStrOrEmpty(date), stream);
    WriteLine(stream, QLatin1String("</") + tag + QLatin1Char('>'));
}

void WriteXMLTimestampElement(const QString& tag, qint64 value, QIODevice& stream)
{
    WriteLine(stream, QLatin1Char('<') + tag + QLatin1Char('>'));
    WriteXMLElement(QStringLiteral("timestamp"), QString::number(value), stream);
    WriteLine(stream, QLatin1String("</") + tag + QLatin1Char('>'));
}

void WriteXMLCDataElement(const QString& tag, const QString& text, QIODevice& stream)
{
    QString data = ReplaceControlChars(text);
    // Repeated until none is left: one pass can join "]" and "]>" into a new
    // end mark, which would close the section early and break the document.
    while (data.contains(QLatin1String("]]>")))
        data.replace(QLatin1String("]]>"), QLatin1String("]"));
    WriteLine(stream, QLatin1Char('<') + tag + QLatin1String("><![CDATA[") + data + QLatin1String("]]></") + tag
                          + QLatin1Char('>'));
}

void WriteStreamToWriter(QTextStream& writer, QIODevice& stream)
{
    if (!stream.seek(0) && stream.pos() != 0)
        return;
    QStringDecoder decoder(QStringConverter::Utf16LE);
    constexpr qint64 kChunk = 1 << 16;
    while (true) {
        const QByteArray bytes = stream.read(kChunk);
        if (bytes.isEmpty())
            break;
        writer << decoder.decode(bytes);
    }
}

void SaveStreamToUTF8File(QIODevice& stream, const QString& fileName)
{
    SaveUtf8File(fileName, [&](QTextStream& writer) { WriteStreamToWriter(writer, stream); });
}

void SaveTextToUTF8File(const QString& text, const QString& fileName)
{
    SaveUtf8File(fileName, [&](QTextStream& writer) {
        if (!text.isEmpty())
            writer << text << kLineEnd;
    });
}

QString StreamText(QIODevice& stream)
{
    const qint64 pos = stream.pos();
    if (!stream.seek(0))
        return {};
    const QByteArray bytes = stream.readAll();
    stream.seek(pos);
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder.decode(bytes);
}
