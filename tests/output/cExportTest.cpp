// Delimited text export: the replacements inside values, the header row,
// the encodings on disk, and what the import's reader makes of the file.
#include "output/cExport.h"

#include "comic/cComicImportSettings.h"
#include "model/cDelimitedReader.h"
#include "model/cFieldRefs.h"
#include "output/OutputFixtures.h"
#include "services/MessageDialogs.h"
#include "storage/cBookItemMetaInfo.h"
#include "comic/ComicFieldIDs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

struct TMessages {
    QStringList infos;
    int answer = mrYes;
    int questions = 0;
    TMessages()
    {
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        SetYesNoHandler([this](const QString&) {
            ++questions;
            return answer;
        });
    }
    ~TMessages()
    {
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
    }
};

const int kImportColumns[] = {BookFieldID::dfSeries, BookFieldID::dfIssueNr, ComicFieldID::dfIssueExt,
                              BookFieldID::dfPublisher};

void UseImportColumns(TOutputCollection& collection, TExport& exporter)
{
    TColumnFieldRefList columns(nullptr, nullptr, TListType(2));
    for (int id : kImportColumns)
        columns.AddColumn(collection.root.Field(id), 100);
    exporter.SetColumnFields(&columns);
}

} // namespace

TEST(TextExport, ValuesAreReplacedAsTheSettingsSay)
{
    struct Case {
        const char* qualifier;
        const char* delimiter;
        const char* enter;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        // A double quote inside becomes an apostrophe; semicolons stay.
        {"\"", ";", " ", "He said \"no\"; twice", "He said 'no'; twice"},
        {"'", ";", " ", "It's \"x\"", "It\"s \"x\""},
        // Without a qualifier the delimiter is replaced.
        {"", ",", " ", "a,b", "a;b"},
        {"", ";", " ", "a;b", "a,b"},
        {"", "\t", " ", "a\tb", "a b"},
        {"", " ", " ", "a b", "a_b"},
        // The three line-break forms, each replaced once.
        {"\"", ";", " ", "1\r\n2\r3\n4", "1 2 3 4"},
        {"\"", ";", "\\n", "1\r\n2\r3\n4", "1\\n2\\n3\\n4"},
        {"\"", ";", "\r\n", "1\r\n2\r3\n4", "1\r\n2\r\n3\r\n4"},
        {"\"", ";", "", "1\r\n2", "12"},
    };
    TExportAscii exporter(nullptr);
    for (const Case& c : cases) {
        exporter.mTextQualifier = QString::fromUtf8(c.qualifier);
        exporter.mDelimiter = QString::fromUtf8(c.delimiter);
        exporter.mEnterReplacement = QString::fromUtf8(c.enter);
        EXPECT_EQ(exporter.ReplaceInValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.qualifier << "|" << c.delimiter << "|" << c.value;
    }
}

TEST(TextExport, PreviewHoldsTheHeaderAsItIsAndAtMost25Items)
{
    TOutputCollection collection(30);
    TExportAscii exporter(nullptr);
    exporter.mList = &collection.items;
    collection.root.Field(BookFieldID::dfSeries)->SetName(QStringLiteral("Se;ries \"main\""));
    UseImportColumns(collection, exporter);
    exporter.mDelimiter = QStringLiteral(";");
    exporter.mIncludeFieldNames = true;
    ASSERT_TRUE(exporter.DoExport(25, TExportDestination::edStringList));
    ASSERT_EQ(exporter.mStringList.size(), 26);
    EXPECT_TRUE(exporter.mStringList.front().startsWith(QStringLiteral("\"Se;ries \"main\"\";")))
        << exporter.mStringList.front().toStdString();
    EXPECT_EQ(exporter.mStringList.at(1), QStringLiteral("\"\";\"1\";\"\";\"\""));
}

TEST(TextExport, FileEncodingsHaveTheirMarksAndReadBackWithAccentsDelimitersAndLineBreaks)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(0);
    const QStringList values[] = {
        {QStringLiteral("Élan; vital, ß"), QStringLiteral("1"), QStringLiteral("ä"), QStringLiteral("Café Press")},
        {QStringLiteral("Two\r\nlines"), QStringLiteral("2"), QString(), QStringLiteral("Zoë")},
    };
    for (const QStringList& row : values) {
        TComic* comic = collection.root.AddComic();
        comic->LoadFromStringList(row);
        collection.items.Add(comic);
    }
    struct Case {
        TExportEncoding encoding;
        QByteArray mark;
    };
    for (const Case& c : {Case{TExportEncoding::Utf16LE, QByteArray("\xFF\xFE")},
                          Case{TExportEncoding::Utf8, QByteArray("\xEF\xBB\xBF")},
                          Case{TExportEncoding::Ansi, QByteArray()}}) {
        TExportAscii exporter(nullptr);
        exporter.mList = &collection.items;
        UseImportColumns(collection, exporter);
        exporter.mDelimiter = QStringLiteral(";");
        exporter.mEnterReplacement = QStringLiteral("\r\n");
        exporter.mEncoding = c.encoding;
        exporter.mFileName = folder.filePath(QStringLiteral("out%1.txt").arg(int(c.encoding)));
        ASSERT_TRUE(exporter.DoExport(100, TExportDestination::edFile));
        QFile file(exporter.mFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.mark));
        if (c.encoding == TExportEncoding::Ansi) {
            EXPECT_TRUE(bytes.contains("\xC9lan")) << "Windows-1252, not UTF-8";
        }

        // The import reads the same values back, in a collection of its own.
        TComicFileRoot target;
        TComicImportSettings settings(QStringLiteral(";"), QStringLiteral("\""), exporter.mFileName);
        QString error;
        ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(target.ItemList()->Count(), 2);
        for (int i = 0; i < 2; ++i)
            for (int column = 0; column < 4; ++column) {
                const int id = kImportColumns[column];
                EXPECT_EQ(target.Comic(i)->getValueAsStringByID(id, true),
                          collection.root.Comic(i)->getValueAsStringByID(id, true))
                    << "encoding " << int(c.encoding) << " row " << i << " field " << id;
            }
    }
}

TEST(TextExport, ADeclinedOverwriteKeepsTheOldFile)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(3);
    const QString path = folder.filePath(QStringLiteral("keep.txt"));
    WriteText(path, "old contents that stay");
    TExportAscii exporter(nullptr);
    exporter.mList = &collection.items;
    UseImportColumns(collection, exporter);
    exporter.mFileName = path;
    messages.answer = mrNo;
    EXPECT_FALSE(exporter.DoExport(100, TExportDestination::edFile));
    EXPECT_EQ(messages.questions, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old contents that stay"));

    // An empty name exports nothing and asks nothing.
    exporter.mFileName.clear();
    EXPECT_FALSE(exporter.DoExport(100, TExportDestination::edFile));
    EXPECT_EQ(messages.questions, 1);
}

TEST(TextImport, ADamagedFileAddsNoComicAndSaysWhereItIsDamaged)
{
    TMessages messages;
    QTemporaryDir folder;
    TComicFileRoot root;
    root.AddComic();
    const QString path = folder.filePath(QStringLiteral("damaged.txt"));
    WriteText(path, "\"A\";\"1\";\"\";\"P\"\r\n\"B\";\"2\";\"\";\"P\"\r\n\"C\";\"3;\"\";\"P\"\r\n");
    TComicImportSettings settings(QStringLiteral(";"), QStringLiteral("\""), path);
    EXPECT_FALSE(root.MergeFromTextFile(settings, true));
    EXPECT_EQ(root.ItemList()->Count(), 1);
    ASSERT_EQ(messages.infos.size(), 1);
    EXPECT_TRUE(messages.infos.front().contains(QStringLiteral("damaged.txt"))) << messages.infos.front().toStdString();
    EXPECT_TRUE(messages.infos.front().contains(QStringLiteral("line 3"))) << messages.infos.front().toStdString();

    // The preview reads at most its 25 rows and shows no message box.
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "\"S\";\"" + QByteArray::number(i) + "\";\"\";\"P\"\r\n";
    WriteText(path, many);
    TComicFileRoot preview;
    QString error;
    EXPECT_TRUE(preview.LoadFromTextFile(settings, 25, false, &error));
    EXPECT_EQ(preview.ItemList()->Count(), 25);
    EXPECT_EQ(messages.infos.size(), 1);
}

// The export's header row and a comic without an issue number come back as
// they went: the header is no comic, the empty issue stays no issue; a file
// whose first row only looks a little like a header keeps that row.
TEST(TextExport, AnExportWithFieldNamesReadsBackWithoutItsHeaderRow)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(0);
    const QStringList rows[] = {
        {QStringLiteral("Alpha Series"), QStringLiteral("3"), QStringLiteral("B"), QStringLiteral("Acme")},
        {QStringLiteral("Beta Series"), QString(), QString(), QStringLiteral("Zoë Press")},
    };
    for (const QStringList& row : rows) {
        TComic* comic = collection.root.AddComic();
        comic->LoadFromStringList(row);
        collection.items.Add(comic);
    }
    ASSERT_EQ(collection.root.Comic(1)->IssueNr(), kNoIssueNr);
    for (const char* qualifier : {"\"", ""}) {
        TExportAscii exporter(nullptr);
        exporter.mList = &collection.items;
        UseImportColumns(collection, exporter);
        exporter.mDelimiter = QStringLiteral(",");
        exporter.mTextQualifier = QString::fromLatin1(qualifier);
        exporter.mIncludeFieldNames = true;
        exporter.mFileName = folder.filePath(QStringLiteral("named.txt"));
        ASSERT_TRUE(exporter.DoExport(100, TExportDestination::edFile));

        TComicFileRoot target;
        TComicImportSettings settings(QStringLiteral(","), QString::fromLatin1(qualifier), exporter.mFileName);
        QString error;
        ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false, &error)) << error.toStdString();
        ASSERT_EQ(target.ItemList()->Count(), 2) << "qualifier " << qualifier;
        for (int i = 0; i < 2; ++i)
            for (int id : kImportColumns)
                EXPECT_EQ(target.Comic(i)->getValueAsStringByID(id, true),
                          collection.root.Comic(i)->getValueAsStringByID(id, true))
                    << "qualifier " << qualifier << " row " << i << " field " << id;
        EXPECT_EQ(target.Comic(1)->IssueNr(), kNoIssueNr);
    }

    // Not a header: a series that shares a field's name, with other values.
    const QString path = folder.filePath(QStringLiteral("series.txt"));
    WriteText(path, "Series,1,,Acme\r\nOther,2,,Acme\r\n");
    TComicFileRoot target;
    TComicImportSettings settings(QStringLiteral(","), QString(), path);
    ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false));
    ASSERT_EQ(target.ItemList()->Count(), 2);
    EXPECT_EQ(target.Comic(0)->getValueAsStringByID(BookFieldID::dfSeries, true), QStringLiteral("Series"));
}
