// The delimited-text reader of the import: quoted values as RFC 4180 has
// them, the encodings of the files the export writes, and damaged files.
#include "model/cDelimitedReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ReadRecord returns false both at the end of the text and on damage, so a caller that needs to
// tell them apart has to pass error.
QList<QStringList> ReadAll(const QString& text, const QString& delimiter, const QString& qualifier, QString* error = nullptr)
{
    TDelimitedReader reader(text, delimiter, qualifier);
    QList<QStringList> records;
    QStringList fields;
    while (reader.ReadRecord(fields))
        records << fields;
    if (error)
        *error = reader.Error();
    return records;
}

} // namespace

TEST(DelimitedReader, ReadsRecordsAsRfc4180)
{
    struct Case {
        const char* text;
        const char* delimiter;
        const char* qualifier;
        QList<QStringList> expected;
    };
    const Case cases[] = {
        {"a;b;c\r\nd;e;f\r\n", ";", "\"", {{"a", "b", "c"}, {"d", "e", "f"}}},
        // A line break inside qualifiers stays in the value, in its own form.
        {"\"one\r\ntwo\";x\r\n\"3\nlines\rhere\";y", ";", "\"", {{"one\r\ntwo", "x"}, {"3\nlines\rhere", "y"}}},
        // A doubled qualifier is one; delimiters inside stay.
        {"\"say \"\"hi\"\"; ok\",2", ",", "\"", {{"say \"hi\"; ok", "2"}}},
        {"'it''s';'b'", ";", "'", {{"it's", "b"}}},
        // Empty values, and empty lines that hold no record.
        {"\"\";;\"\"\r\n\r\n\nx", ";", "\"", {{"", "", ""}, {"x"}}},
        // No qualifier: quotes are part of the value.
        {"\"a\"\tb", "\t", "", {{"\"a\"", "b"}}},
        {"a b c", " ", "", {{"a", "b", "c"}}},
        {"", ";", "\"", {}},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(ReadAll(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), QString::fromUtf8(c.qualifier), &error),
                  c.expected)
            << c.text;
        // Checked next to the records, because a reader that fails late could already have
        // delivered the expected ones.
        EXPECT_TRUE(error.isEmpty()) << c.text << ": " << error.toStdString();
    }
}

TEST(DelimitedReader, DamagedTextStopsWithTheLine)
{
    struct Case {
        QString text;
        int line;
    };
    const Case cases[] = {
        {QStringLiteral("a;b\r\n\"open;c\r\nd;e"), 2},
        {QStringLiteral("a;b\r\n\"x\"y;c"), 2},
        {QStringLiteral("ok\r\n") + QString(TDelimitedReader::kMaxRecordChars + 10, QLatin1Char('x')), 2},
        {QStringLiteral("ok\r\n") + QString(TDelimitedReader::kMaxFields + 1, QLatin1Char(';')), 2},
    };
    for (const Case& c : cases) {
        TDelimitedReader reader(c.text, QStringLiteral(";"), QStringLiteral("\""));
        QStringList fields;
        // Reads past the good records. Only the state after the loop matters here.
        while (reader.ReadRecord(fields)) {
        }
        EXPECT_TRUE(reader.Failed()) << c.text.left(40).toStdString();
        EXPECT_EQ(reader.ErrorLine(), c.line) << c.text.left(40).toStdString();
    }
}

TEST(DelimitedReader, FilesAreDecodedByMarkThenUtf8ThenWindows1252)
{
    const QString accented = QStringLiteral("Café;Zoë");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray utf16("\xFF\xFE", 2);
    // Writes each character as two bytes, the low one first, to match the mark above. Each
    // character of this text fits in one 16-bit unit.
    for (QChar c : accented) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    // In the last case the byte E9 is followed by a semicolon, which is not valid UTF-8, so
    // decoding has to fall back to Windows-1252.
    const Case cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + accented.toUtf8()},
        {"UTF-8 without mark", accented.toUtf8()},
        {"UTF-16 LE", utf16},
        {"Windows-1252", QByteArray("Caf\xE9;Zo\xEB")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeTextBytes(c.bytes), accented) << c.name;
}

TEST(DelimitedReader, AFileReadFailsWholeNamingTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cut.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"a\";\"b\"\r\n\"c\";\"d");
    file.close();
    QList<QStringList> records;
    QList<int> lines;
    QString error;
    EXPECT_FALSE(ReadDelimitedFile(path, ";", "\"", -1, records, lines, error));
    EXPECT_TRUE(records.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("cut.txt"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();

    // A limited read stops early and keeps the line numbers of the records.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("a\r\n\"b\r\nb\"\r\nc\r\nd\r\n");
    file.close();
    EXPECT_TRUE(ReadDelimitedFile(path, ";", "\"", 3, records, lines, error));
    EXPECT_EQ(records.size(), 3);
    EXPECT_EQ(lines, QList<int>({1, 2, 4}));
}
