// Delimited text export: the replacements inside values, the header row,
// the encodings on disk, and what the import's reader makes of the file.
#include "output/cExport.h"

#include "comic/cComicImportSettings.h"
#include "model/cDelimitedReader.h"
#include "model/cFieldRefs.h"
#include "output/OutputFixtures.h"
#include "support/FullDisk.h"
#include "services/MessageDialogs.h"
#include "storage/cBookItemMetaInfo.h"
#include "comic/ComicFieldIDs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Stands in for the message boxes while a test runs: info texts pile up in infos, and yes/no
// questions are counted and answered with answer. The handlers capture this, so the object has to
// stay where it was built and outlive each call that may show a message; the tests keep it as a
// local declared first.
struct TMessages {
    QStringList infos;
    // Read when the question comes, not when the handler is set, so a test can still change it
    // after construction, as the declined overwrite does with mrNo.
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
        // Both handlers point into this object; left installed, the next message in a later test
        // would write to a destroyed one.
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
    }
};

// The order counts: it is the column order in the exported file, the order of the values given to
// LoadFromStringList, and the index by which values are compared after the import.
const int kImportColumns[] = {BookFieldID::dfSeries, BookFieldID::dfIssueNr, ComicFieldID::dfIssueExt,
                              BookFieldID::dfPublisher};

// Gives the exporter the four columns in the order of kImportColumns, taking the field objects
// from the collection's own root, so a field renamed there shows its new name in the header.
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
    // One setting of the three replacements with a value before and after. An empty qualifier
    // means that values are written bare, an empty enter that line breaks vanish.
    struct Case {
        const char* qualifier;
        const char* delimiter;
        const char* enter;
        const char* value;
        const char* expected;
    };
    // In the line-break rows "\r\n" has to count as one break: replaced character by character,
    // "1\r\n2" would get two blanks. The row whose replacement is itself "\r\n" shows that
    // inserted text is not replaced again. "\\n" is a backslash and an n, two ordinary characters.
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
    // One exporter serves all cases, so ReplaceInValue has to follow the settings as they are at
    // each call. It needs neither a list nor columns.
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
    // More items than the limit of 25, so that the limit is what ends the export.
    TOutputCollection collection(30);
    TExportAscii exporter(nullptr);
    exporter.mList = &collection.items;
    // The name holds both the delimiter and the qualifier. In a value the quotes would become
    // apostrophes; in the header they have to stay.
    collection.root.Field(BookFieldID::dfSeries)->SetName(QStringLiteral("Se;ries \"main\""));
    UseImportColumns(collection, exporter);
    exporter.mDelimiter = QStringLiteral(";");
    exporter.mIncludeFieldNames = true;
    ASSERT_TRUE(exporter.DoExport(25, TExportDestination::edStringList));
    // The limit counts items, not lines: 25 items and the header row make 26.
    ASSERT_EQ(exporter.mStringList.size(), 26);
    EXPECT_TRUE(exporter.mStringList.front().startsWith(QStringLiteral("\"Se;ries \"main\"\";")))
        << exporter.mStringList.front().toStdString();
    // The first item has only an issue number. Empty values and numbers get the qualifier too, so
    // each row keeps its four cells.
    EXPECT_EQ(exporter.mStringList.at(1), QStringLiteral("\"\";\"1\";\"\";\"\""));
}

TEST(TextExport, FileEncodingsHaveTheirMarksAndReadBackWithAccentsDelimitersAndLineBreaks)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(0);
    // Each row follows kImportColumns. Between them the values hold the delimiter, a line break,
    // an empty cell and accented letters, all of which exist in Windows-1252, so the Ansi round
    // can bring them back as well.
    const QStringList values[] = {
        {QStringLiteral("Élan; vital, ß"), QStringLiteral("1"), QStringLiteral("ä"), QStringLiteral("Café Press")},
        {QStringLiteral("Two\r\nlines"), QStringLiteral("2"), QString(), QStringLiteral("Zoë")},
    };
    for (const QStringList& row : values) {
        // The comic goes into the root, which owns the fields and is compared later, and into
        // items, which is the list the exporter walks.
        TComic* comic = collection.root.AddComic();
        comic->LoadFromStringList(row);
        collection.items.Add(comic);
    }
    struct Case {
        TExportEncoding encoding;
        // Bytes expected at the start of the file. Ansi has no mark, and an empty array matches
        // any start, so that case is told apart by the byte for É further down.
        QByteArray mark;
    };
    for (const Case& c : {Case{TExportEncoding::Utf16LE, QByteArray("\xFF\xFE")},
                          Case{TExportEncoding::Utf8, QByteArray("\xEF\xBB\xBF")},
                          Case{TExportEncoding::Ansi, QByteArray()}}) {
        TExportAscii exporter(nullptr);
        exporter.mList = &collection.items;
        UseImportColumns(collection, exporter);
        exporter.mDelimiter = QStringLiteral(";");
        // Puts back the same break the value had, so "Two\r\nlines" can return unchanged; a blank
        // here would bring back "Two lines".
        exporter.mEnterReplacement = QStringLiteral("\r\n");
        exporter.mEncoding = c.encoding;
        // The encoding's number in the name gives each round its own file, so no round meets an
        // existing one.
        exporter.mFileName = folder.filePath(QStringLiteral("out%1.txt").arg(int(c.encoding)));
        ASSERT_TRUE(exporter.DoExport(100, TExportDestination::edFile));
        QFile file(exporter.mFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.mark));
        // É is the single byte C9 in Windows-1252 but the pair C3 89 in UTF-8, so finding C9
        // before "lan" settles which was written.
        if (c.encoding == TExportEncoding::Ansi) {
            EXPECT_TRUE(bytes.contains("\xC9lan")) << "Windows-1252, not UTF-8";
        }

        // The import reads the same values back, in a collection of its own.
        TComicFileRoot target;
        // Delimiter, qualifier and path are passed but no encoding: the reader has to find that
        // out from the file.
        TComicImportSettings settings(QStringLiteral(";"), QStringLiteral("\""), exporter.mFileName);
        QString error;
        ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Two, not three: the line break inside the quoted value must not start a new row.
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
    // The file has to exist before the export, or there would be nothing to ask about.
    WriteText(path, "old contents that stay");
    TExportAscii exporter(nullptr);
    exporter.mList = &collection.items;
    UseImportColumns(collection, exporter);
    exporter.mFileName = path;
    messages.answer = mrNo;
    EXPECT_FALSE(exporter.DoExport(100, TExportDestination::edFile));
    // Exactly one question, which shows that the refusal came from the answer and not from an
    // earlier failure.
    EXPECT_EQ(messages.questions, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old contents that stay"));

    // An empty name exports nothing and asks nothing.
    exporter.mFileName.clear();
    EXPECT_FALSE(exporter.DoExport(100, TExportDestination::edFile));
    // Still the one question from the first export.
    EXPECT_EQ(messages.questions, 1);
}

TEST(TextImport, ADamagedFileAddsNoComicAndSaysWhereItIsDamaged)
{
    TMessages messages;
    QTemporaryDir folder;
    TComicFileRoot root;
    // A comic that is there beforehand, so a count of 1 afterwards shows that the merge neither
    // added nor removed anything.
    root.AddComic();
    const QString path = folder.filePath(QStringLiteral("damaged.txt"));
    // The third row lacks the quote after its 3. The two good rows before it matter: they have
    // been read when the damage shows, and still must not reach the collection.
    WriteText(path, "\"A\";\"1\";\"\";\"P\"\r\n\"B\";\"2\";\"\";\"P\"\r\n\"C\";\"3;\"\";\"P\"\r\n");
    TComicImportSettings settings(QStringLiteral(";"), QStringLiteral("\""), path);
    EXPECT_FALSE(root.MergeFromTextFile(settings, true));
    EXPECT_EQ(root.ItemList()->Count(), 1);
    ASSERT_EQ(messages.infos.size(), 1);
    EXPECT_TRUE(messages.infos.front().contains(QStringLiteral("damaged.txt"))) << messages.infos.front().toStdString();
    EXPECT_TRUE(messages.infos.front().contains(QStringLiteral("line 3"))) << messages.infos.front().toStdString();

    // The preview reads at most its 25 rows and shows no message box.
    QByteArray many;
    // 40 rows against a limit of 25, so the count below can only come from the limit.
    for (int i = 0; i < 40; ++i)
        many += "\"S\";\"" + QByteArray::number(i) + "\";\"\";\"P\"\r\n";
    // Replaces the damaged file under the same path, which lets the settings above serve again.
    WriteText(path, many);
    TComicFileRoot preview;
    QString error;
    EXPECT_TRUE(preview.LoadFromTextFile(settings, 25, false, &error));
    EXPECT_EQ(preview.ItemList()->Count(), 25);
    // The one message is still that of the failed merge.
    EXPECT_EQ(messages.infos.size(), 1);
}

// Cells a spreadsheet would run as formulas are written with a leading
// apostrophe (on by default), and the import gives back every value as it
// was, whatever the qualifier: the apostrophe is never doubled or lost.
TEST(TextExport, FormulaCellsAreWrittenAsTextAndReadBackAsTheyWere)
{
    TMessages messages;
    QTemporaryDir folder;
    // Each of the four formula starts, two signed numbers that have to stay numbers, texts that
    // already begin with apostrophes, a lone minus, harmless text and an empty value. None holds a
    // semicolon, which the plain split in cellsOf relies on.
    const QStringList values = {
        QStringLiteral("=1+2"),        QStringLiteral("+cmd|' /C calc'!A0"), QStringLiteral("-2+3"),
        QStringLiteral("@SUM(A1:A9)"), QStringLiteral("-1"),                 QStringLiteral("+2.50"),
        QStringLiteral("'=x"),         QStringLiteral("''@y"),               QStringLiteral("'plain"),
        QStringLiteral("-"),           QStringLiteral("Plain =x"),           QString(),
    };
    TOutputCollection collection(0);
    for (const QString& value : values) {
        TComic* comic = collection.root.AddComic();
        // The value goes in twice: the series is the first cell, checked in the raw file, and the
        // publisher is the last, checked after the import. The issue number keeps the row of the
        // empty value from being blank.
        comic->LoadFromStringList({value, QStringLiteral("1"), QString(), value});
        collection.items.Add(comic);
    }
    // Splits a line and takes one qualifier off each end of a cell. Without the isEmpty test an
    // empty qualifier would match every cell and "+2.50" would shrink to "2.5"; the size test
    // keeps a lone qualifier, which is start and end at once, from being cut.
    const auto cellsOf = [](const QString& line, const QString& delimiter, const QString& qualifier) {
        QStringList cells = line.split(delimiter);
        for (QString& cell : cells)
            if (!qualifier.isEmpty() && cell.startsWith(qualifier) && cell.endsWith(qualifier) && cell.size() >= 2)
                cell = cell.mid(1, cell.size() - 2);
        return cells;
    };
    // The apostrophe is the hard case, being both the qualifier and the mark put before formulas.
    for (const QString& qualifier : {QStringLiteral("\""), QStringLiteral("'"), QString()}) {
        SCOPED_TRACE(qualifier.toStdString());
        TExportAscii exporter(nullptr);
        exporter.mList = &collection.items;
        UseImportColumns(collection, exporter);
        exporter.mDelimiter = QStringLiteral(";");
        exporter.mTextQualifier = qualifier;
        exporter.mEncoding = TExportEncoding::Utf8;
        exporter.mFileName = folder.filePath(QStringLiteral("formulas.txt"));
        // All three rounds write the same file, so from the second on it already exists.
        exporter.mAskOverwrite = false;
        ASSERT_TRUE(exporter.mProtectFormulas);
        ASSERT_TRUE(exporter.DoExport(100, TExportDestination::edFile));

        // No cell a spreadsheet reads starts as a formula, plain numbers aside.
        QFile file(exporter.mFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A byte order mark left in front would hide the true first character of row 0.
        // SkipEmptyParts drops the empty piece after the last line break.
        const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"),
                                                                                                 Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), values.size());
        for (int row = 0; row < lines.size(); ++row) {
            const QString first = cellsOf(lines[row], exporter.mDelimiter, qualifier).value(0);
            // These begin with a sign but are plain numbers, so they have to be written without an
            // apostrophe.
            const bool number = values[row] == QLatin1String("-1") || values[row] == QLatin1String("+2.50");
            if (!number && !first.isEmpty())
                EXPECT_FALSE(QStringLiteral("=+-@").contains(first.at(0))) << lines[row].toStdString();
            if (number)
                EXPECT_EQ(first, values[row]);
        }

        // The import reads back what an export without the protection writes.
        TComicFileRoot target;
        TComicImportSettings settings(QStringLiteral(";"), qualifier, exporter.mFileName);
        QString error;
        ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false, &error)) << error.toStdString();
        ASSERT_EQ(target.ItemList()->Count(), values.size());
        for (int row = 0; row < values.size(); ++row) {
            // The qualifier's replacement is not undone by the import, so the expected text goes
            // through it too: with the apostrophe as qualifier, "'plain" comes back as "\"plain".
            const QString expected = exporter.ReplaceInValue(values[row]);
            EXPECT_EQ(target.Comic(row)->getValueAsStringByID(BookFieldID::dfPublisher, true), expected)
                << values[row].toStdString();
        }
    }

    // Turned off, the cells stand as they are.
    TExportAscii plain(nullptr);
    plain.mList = &collection.items;
    UseImportColumns(collection, plain);
    plain.mDelimiter = QStringLiteral(";");
    plain.mProtectFormulas = false;
    ASSERT_TRUE(plain.DoExport(100, TExportDestination::edStringList));
    EXPECT_TRUE(plain.mStringList.at(0).startsWith(QStringLiteral("\"=1+2\";"))) << plain.mStringList.at(0).toStdString();
}

// An export onto a full disk says so with the system's reason, and the file
// that was there (an earlier export) stays whole, with no part file beside it.
TEST(TextExport, AFullDiskIsNamedAndTheEarlierFileKept)
{
    TMessages messages;
    // Even rows as short as the preview's, 12 characters each, make 36,000 characters, well over
    // the 8 KB available.
    TOutputCollection collection(3000);
    ik::test::TFullDisk disk(8 * 1024);
    if (!disk.IsFull())
        GTEST_SKIP() << "neither a small file system nor a file-size limit";
    const QString path = disk.FilePath(QStringLiteral("export.txt"));
    WriteText(path, "the earlier export");
    TExportAscii exporter(nullptr);
    exporter.mList = &collection.items;
    UseImportColumns(collection, exporter);
    exporter.mFileName = path;
    // Leaves the failure as the only info text that can arrive, so the count of one below is
    // exact.
    exporter.mShowDoneMessage = false;
    // The limit lies far above the 3000 items, so it cannot end the export before the space runs
    // out. The overwrite itself is agreed to by the default answer.
    EXPECT_FALSE(exporter.DoExport(100000, TExportDestination::edFile));
    ASSERT_EQ(messages.infos.size(), 1);
    EXPECT_TRUE(messages.infos[0].contains(QStringLiteral("export.txt"))) << messages.infos[0].toStdString();
    EXPECT_TRUE(messages.infos[0].contains(disk.Reason())) << messages.infos[0].toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the earlier export"));
    EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("export.txt")});
    disk.Release();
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
    // Checks the starting point: an empty text has to load as kNoIssueNr, or the same check after
    // the import would prove nothing.
    ASSERT_EQ(collection.root.Comic(1)->IssueNr(), kNoIssueNr);
    // Without a qualifier neither the header nor the empty cells have quotes to go by; the values
    // hold no comma, so they can stand bare.
    for (const char* qualifier : {"\"", ""}) {
        TExportAscii exporter(nullptr);
        exporter.mList = &collection.items;
        UseImportColumns(collection, exporter);
        exporter.mDelimiter = QStringLiteral(",");
        exporter.mTextQualifier = QString::fromLatin1(qualifier);
        exporter.mIncludeFieldNames = true;
        // The second round overwrites the first round's file; the default mrYes lets it.
        exporter.mFileName = folder.filePath(QStringLiteral("named.txt"));
        ASSERT_TRUE(exporter.DoExport(100, TExportDestination::edFile));

        TComicFileRoot target;
        TComicImportSettings settings(QStringLiteral(","), QString::fromLatin1(qualifier), exporter.mFileName);
        QString error;
        ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false, &error)) << error.toStdString();
        // A header taken for a comic would make this 3.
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
    // Only the first cell of the first row equals a field name; the 1, the empty cell and Acme do
    // not, so the row has to be kept as a comic.
    WriteText(path, "Series,1,,Acme\r\nOther,2,,Acme\r\n");
    TComicFileRoot target;
    TComicImportSettings settings(QStringLiteral(","), QString(), path);
    ASSERT_TRUE(target.LoadFromTextFile(settings, -1, false));
    ASSERT_EQ(target.ItemList()->Count(), 2);
    EXPECT_EQ(target.Comic(0)->getValueAsStringByID(BookFieldID::dfSeries, true), QStringLiteral("Series"));
}
