#include "services/WordListFile.h"

#include "services/Errors.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <exception>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEBom("\xFF\xFE", 2);
const QByteArray kUtf16BEBom("\xFE\xFF", 2);

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString DecodeFile(const QByteArray& bytes, TTextEncoding& encoding)
{
    if (bytes.startsWith(kUtf8Bom)) {
        encoding = TTextEncoding::Utf8Bom;
        return Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith(kUtf16LEBom)) {
        encoding = TTextEncoding::Utf16LE;
        return Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith(kUtf16BEBom)) {
        encoding = TTextEncoding::Utf16BE;
        return Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so a file
    // ending in a lone 0xC3 is taken as Latin-1.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = TTextEncoding::System;
        return text;
    }
    // Bytes of an 8-bit code page: Latin-1 keeps every byte, so the file
    // goes back unchanged where the list was not edited.
    encoding = TTextEncoding::Latin1;
    return QString::fromLatin1(bytes);
}

bool FitsLatin1(const QStringList& lines)
{
    for (const QString& line : lines)
        for (const QChar c : line)
            if (c.unicode() > 0xFF)
                return false;
    return true;
}

// The encoders write no byte-order mark by default, so it is put in front here. toLatin1 cannot
// carry characters above 0xFF, which is why WriteTextLines checks FitsLatin1 first.
QByteArray Encode(const QString& text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom:
        return kUtf8Bom + text.toUtf8();
    case TTextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return kUtf16LEBom + QByteArray(encoder.encode(text));
    }
    case TTextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return kUtf16BEBom + QByteArray(encoder.encode(text));
    }
    case TTextEncoding::Latin1:
        return text.toLatin1();
    case TTextEncoding::System:
        break;
    }
    return text.toUtf8();
}

// Gives different spellings of a path, such as "a/../b" and "b", one form, so that entries of
// mUnreadPaths can be compared as text. The file need not exist.
QString CleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void LogListProblem(const QString& text)
{
    LogMessage(QStringLiteral("Word list: %1").arg(text), false, kLogError, CurrentLogLevel());
}

} // namespace

// "a\r\nb\n\nc" gives "a", "b", "" and "c": an empty line in the middle is kept, while empty text
// gives no lines.
QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

QStringList ReadTextLines(const QString& path, TTextEncoding& encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    if (file.size() > kMaxWordListFileSize)
        throw EAppError(QStringLiteral("File \"%1\" is too large for a word list (%2 bytes).")
                            .arg(path)
                            .arg(file.size()));
    // Asks for one byte more than allowed, so a file that grew after the size check is still
    // noticed below instead of being cut short silently.
    const QByteArray bytes = file.read(kMaxWordListFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EAppError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxWordListFileSize)
        throw EAppError(QStringLiteral("File \"%1\" is too large for a word list.").arg(path));
    return SplitTextLines(DecodeFile(bytes, encoding));
}

void WriteTextLines(const QString& path, const QStringList& lines, TTextEncoding& encoding)
{
    // Must come before Encode. The caller's encoding changes with it, so later writes of the same
    // list stay in UTF-8.
    if (encoding == TTextEncoding::Latin1 && !FitsLatin1(lines))
        encoding = TTextEncoding::Utf8Bom;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');

    // Until commit succeeds the old file stays as it was; leaving by an exception discards the
    // temporary one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EAppError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = Encode(text, encoding);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

// --- TWordList ---

TWordList::TWordList(QString fileName)
    : mFileName(std::move(fileName))
{
}

QString TWordList::Text() const
{
    return mLines.join(QLatin1Char('\n'));
}

void TWordList::SetText(const QString& text)
{
    mLines = SplitTextLines(text);
}

// An empty folder gives an empty path, which SaveTo reports as having no folder.
QString TWordList::PathIn(const QString& folder) const
{
    if (folder.isEmpty())
        return {};
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + mFileName;
    return folder + QLatin1Char('/') + mFileName;
}

QString TWordList::LoadFromFirst(const QStringList& paths)
{
    // Should no path load, the list as it stands becomes the state SaveTo compares with.
    mLinesAtLoad = mLines;
    for (const QString& path : paths) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        try {
            TTextEncoding encoding = TTextEncoding::System;
            // Read into a local first, so a throw leaves mLines and mEncoding untouched for the
            // next path.
            QStringList lines = ReadTextLines(path, encoding);
            mLines = std::move(lines);
            mEncoding = encoding;
            mLinesAtLoad = mLines;
            return path;
        } catch (const EAppError& error) {
            LogListProblem(error.message());
        } catch (const std::exception& error) {
            LogListProblem(QStringLiteral("Cannot read \"%1\": %2").arg(path, QString::fromLocal8Bit(error.what())));
        }
        // Reached only after a failed read; missing files are skipped above and never count as
        // unread.
        mUnreadPaths << CleanPath(path);
    }
    return {};
}

bool TWordList::SaveTo(const QString& folder)
{
    const QString path = PathIn(folder);
    if (path.isEmpty()) {
        LogListProblem(QStringLiteral("No folder to write %1 to.").arg(mFileName));
        return false;
    }
    const QString cleanPath = CleanPath(path);
    // If the user's file failed and another was loaded instead, saving is refused until an entry
    // changes; an edited list does replace the unread file.
    if (mUnreadPaths.contains(cleanPath) && mLines == mLinesAtLoad) {
        LogListProblem(QStringLiteral("\"%1\" could not be read and is left as it is.").arg(path));
        return false;
    }
    try {
        // The result is not checked: if the folder cannot be made, opening the file fails and
        // throws.
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteTextLines(path, mLines, mEncoding);
        // The file now holds this list, so later saves need no protection, even without edits.
        mUnreadPaths.removeAll(cleanPath);
        mLinesAtLoad = mLines;
        return true;
    } catch (const EAppError& error) {
        LogListProblem(error.message());
    } catch (const std::exception& error) {
        LogListProblem(QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(error.what())));
    }
    return false;
}
