// The iPod Notes export: list lines, notes cut into parts, detail notes per
// comic in a folder per series, names safe as files, the old folder emptied
// only after the question.
#include "sync/cIPodExport.h"

#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cCryptStream.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// The fixture keeps a collection, a list of the comics to export and a temporary folder, and the
// tests read back the files the export writes there. Add puts a comic into both the collection and
// the export list, Run hands that list and a target folder to a process and starts it, and Note
// decodes a written file into lines. Most tests go through Run; the one for list lines calls
// WriteListNotes directly. Comics have to be added before the export starts.
class IPodExportTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    TComic* Add(const QString& series, int issue, const QString& title = QString())
    {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(issue);
        comic->MainComicSection()->SetSeries(
            static_cast<TComicSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(series)));
        comic->MainComicSection()->SetTitle(title);
        // This status is what the list line shows as "[V]" when mShowCS is on.
        comic->SetCollectionStatus(csInCollection);
        // Run exports items, not the root, so a comic missing from this list would get no note.
        items.Add(comic);
        return comic;
    }
    QStringList Note(const QString& path) const
    {
        // A file that cannot be opened gives an empty list. Empty lines are dropped, so a closing
        // line break does not add to the line counts.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return DecodeAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    void Run(TComicIPodProcess& process)
    {
        process.SetUseProgressForm(false);
        // Neither folder level exists in a new temporary folder unless a test makes it, so the
        // export has to create both.
        process.mTargetFolder = folder.filePath(QStringLiteral("Notes/Inkvault"));
        process.mItemList = &items;
        process.DoExport();
    }

    // Members are destroyed in reverse order, so items goes before the root whose comics it refers
    // to, and prefs and texts outlast both.
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TDataRefList items{nullptr, nullptr};
    QTemporaryDir folder;
};

TEST_F(IPodExportTest, ListLinesAreRightAlignedAndMayCarryTheStatus)
{
    struct Case {
        int issue;
        bool showCS;
        QString line;
    };
    // Issue numbers are padded to three places, so 7 gets two spaces and 42 one. 1000 is wider and
    // is written in full, not cut. The status and a space go before the padded number.
    const Case cases[] = {
        {7, false, QStringLiteral("  7 Origins")},
        {42, false, QStringLiteral(" 42 Origins")},
        {1000, false, QStringLiteral("1000 Origins")},
        {7, true, QStringLiteral("[V]   7 Origins")},
    };
    for (const Case& test : cases) {
        TComic* comic = Add(QStringLiteral("Harbor Lights"), test.issue, QStringLiteral("Origins"));
        TComicIPodProcess process(nullptr);
        process.mShowCS = test.showCS;
        process.SetUseProgressForm(false);
        process.mTargetFolder = folder.filePath(QStringLiteral("lines"));
        // DoExport is not used here, so the test makes the folder itself.
        QDir().mkpath(process.mTargetFolder);
        const QStringList written = process.WriteListNotes({comic}, QStringLiteral("t"), folder.filePath(QStringLiteral("lines/n")));
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(Note(written.first()).value(1), test.line) << test.issue;
    }
}

TEST_F(IPodExportTest, ALongSeriesIsCutIntoLabelledParts)
{
    // Each line has 26 characters and a line break, 28 bytes, so 400 comics make about 11,200
    // bytes, more than one note may hold.
    for (int issue = 1; issue <= 400; ++issue)
        Add(QStringLiteral("Long Run"), issue, QStringLiteral("A title of some length"));
    TComicIPodProcess process(nullptr);
    Run(process);
    const QDir target(folder.filePath(QStringLiteral("Notes/Inkvault")));
    // The names are sorted and the label pads its first number with spaces, so the part starting
    // at 1 comes first.
    const QStringList notes = target.entryList(QDir::Files, QDir::Name);
    ASSERT_GT(notes.size(), 1);
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("Long Run (  1-"))) << notes.first().toStdString();
    int lines = 0;
    for (const QString& note : notes) {
        const QByteArray bytes = [&] {
            QFile file(target.filePath(note));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        EXPECT_LE(bytes.size(), TIPodProcess::kMaxNoteChars) << note.toStdString();
        const QStringList content = Note(target.filePath(note));
        lines += int(content.size());
        // Only the first part has the title line.
        EXPECT_EQ(content.first().startsWith(QStringLiteral("<TITLE>")), note == notes.first()) << note.toStdString();
    }
    // 400 comics and one title line. A comic lost or repeated where a note is cut would change the
    // sum.
    EXPECT_EQ(lines, 401);
}

TEST_F(IPodExportTest, SplitNotesOfLongNamedSeriesKeepTheirLabelsWithinTheNameLimit)
{
    // Names near the limit in one-, two- and four-byte characters: the
    // part label must not push them past 255 bytes.
    const QString names[] = {
        QString(300, QLatin1Char('L')),
        QString(200, QChar(0xE9)),
        QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100),
    };
    // In UTF-8 the names take 300, 400 and 400 bytes, so each must be shortened even before a
    // label is added.
    constexpr int kIssues = 300;
    for (const QString& series : names)
        for (int issue = 1; issue <= kIssues; ++issue)
            Add(series, issue, QStringLiteral("A title of some length"));
    TComicIPodProcess process(nullptr);
    Run(process);
    const QDir target(folder.filePath(QStringLiteral("Notes/Inkvault")));
    const QStringList notes = target.entryList(QDir::Files, QDir::Name);
    for (const QString& series : names) {
        int parts = 0;
        int lines = 0;
        for (const QString& note : notes) {
            // Two UTF-16 units tell the three series apart, and for the last name they are exactly
            // one whole character.
            if (!note.startsWith(series.left(2)))
                continue;
            ++parts;
            EXPECT_LE(note.toUtf8().size(), 255) << note.toStdString();
            // The closing bracket shows that the name was shortened and not the label, which keeps
            // the parts distinct.
            EXPECT_TRUE(note.endsWith(QLatin1Char(')'))) << note.toStdString();
            // What stands before the label must be a true beginning of the series name. A cut
            // through the middle of a multi-byte character would leave something else there.
            EXPECT_TRUE(series.startsWith(note.section(QStringLiteral(" ("), 0, 0))) << note.toStdString();
            lines += int(Note(target.filePath(note)).size());
        }
        EXPECT_GT(parts, 1) << series.left(2).toStdString();
        // 300 comics and the single title line of the first part make 301 for each series.
        EXPECT_EQ(lines, kIssues + 1) << series.left(2).toStdString();
    }
}

TEST_F(IPodExportTest, DetailNotesGoIntoAFolderPerSeriesWithSafeNames)
{
    // Used as they are, these names would lead to the parent folder, to a folder inside a folder,
    // and to a name of 600 bytes.
    TComic* dots = Add(QStringLiteral(".."), 1);
    Add(QStringLiteral("a/b"), 2);
    Add(QString(300, QChar(0xE9)), 3);
    TComicIPodProcess process(nullptr);
    process.mDoDetails = true;
    Run(process);
    const QDir target(folder.filePath(QStringLiteral("Notes/Inkvault")));
    // The entries "." and ".." are left out, so the count covers just the series folders.
    const QStringList folders = target.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 3) << folders.join('|').toStdString();
    for (const QString& name : folders) {
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_LE(name.toUtf8().size(), 255);
    }
    // ".." gets an underscore in front and becomes an ordinary folder name. The note in it is
    // named after the comic's id.
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("_../%1").arg(dots->Id()))));
    // Nothing was written outside the target.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Notes/%1").arg(dots->Id()))));
}

TEST_F(IPodExportTest, TheOldFolderIsEmptiedOnlyAfterTheQuestion)
{
    Add(QStringLiteral("Harbor Lights"), 1);
    const QString target = folder.filePath(QStringLiteral("Notes/Inkvault"));
    QDir().mkpath(target);
    QFile old(target + QStringLiteral("/Old Series"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The file is closed before the export, since some platforms refuse to delete an open file.
    old.close();
    // No has to come first: it leaves the old file in place for the second round, while yes would
    // have removed it before no could be checked.
    for (const int answer : {mrNo, mrYes}) {
        // The handler answers in place of a dialog, so the test runs without a user.
        SetYesNoHandler([answer](const QString&) { return answer; });
        TComicIPodProcess process(nullptr);
        Run(process);
        EXPECT_EQ(QFile::exists(target + QStringLiteral("/Old Series")), answer == mrNo);
        EXPECT_EQ(QFile::exists(target + QStringLiteral("/Harbor Lights")), answer == mrYes);
        EXPECT_EQ(process.Aborted(), answer == mrNo);
    }
    // The handler outlives the test unless it is reset, and later tests would get its last answer.
    SetYesNoHandler(nullptr);
}

} // namespace
