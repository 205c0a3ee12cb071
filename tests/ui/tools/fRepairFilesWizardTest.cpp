// Repairing file links: the match score, the proposed common folder, the
// case-sensitive replacement, the folder search (hidden entries, links to
// folders, unreadable folders), and the wizard from the list of missing
// files to the updated links.
#include "ToolsFixtures.h"
#include "ui/tools/fRepairFilesWizard.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

using namespace ik::test;

namespace {

// QFile::open does not create folders, so the parent path is made first. A failed ASSERT_TRUE
// records the failure but returns from this helper only; the calling test goes on without the
// file.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The expected scores show the rule: a different file name gives 0 whatever the folders, the same
// name alone gives 2, and agreeing folder names, compared from the file upwards, add to that. For
// the first row that is 2 for 001.jpg, 1 for Spider-Man and 1 for Covers; Data against Comics then
// ends the comparison at 4.
TEST(FileMatch, ScoresByAgreeingFolderNames)
{
    const TFileMatch match(nullptr, nullptr, QStringLiteral("C:\\Comics\\Covers\\Spider-Man\\001.jpg"));
    EXPECT_EQ(match.Filename(), QStringLiteral("001.jpg"));
    EXPECT_EQ(match.OldFolder(), QStringLiteral("C:\\Comics\\Covers\\Spider-Man\\"));
    const struct {
        const char* file;
        int score;
    } cases[] = {
        {"D:\\Data\\Covers\\Spider-Man\\001.jpg", 4},
        {"D:\\Other\\001.jpg", 2},
        {"D:\\Other\\002.jpg", 0},
        {"/home/me/covers/spider-man/001.JPG", 4}, // case aside, both kinds of delimiter
        {"/mnt/Comics/Covers/Spider-Man/001.jpg", 4}, // the old folder ran out of names
    };
    for (const auto& c : cases)
        EXPECT_EQ(match.Match(QString::fromUtf8(c.file)), c.score) << c.file;
}

TEST(FileMatch, CommonFolderAndCaseSensitiveReplacement)
{
    TFileMatchList matches;
    matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\A\\B\\1.jpg")));
    matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\A\\C\\2.jpg")));
    EXPECT_EQ(CommonFolder(matches), QStringLiteral("C:\\A\\"));

    // The two old folders differ only in the case of their first part. The link that does not fit
    // reads back its old folder from NewFolder, not an empty string; after a folder search, by
    // contrast, empty means that nothing was proposed.
    TFileMatchList moved;
    moved.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\Old\\Covers\\1.jpg")));
    moved.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("c:\\old\\Covers\\2.jpg")));
    ReplaceFolders(moved, QStringLiteral("C:\\Old"), QStringLiteral("D:\\New"));
    EXPECT_EQ(moved[0]->NewFolder(), QStringLiteral("D:\\New\\Covers\\"));
    EXPECT_EQ(moved[1]->NewFolder(), QStringLiteral("c:\\old\\Covers\\")) << "the replacement is case-sensitive";
}

TEST(RepairFileProcess, SearchSkipsHiddenLinksAndUnreadableFolders)
{
    QTemporaryDir dir;
    // The closing slash lets the relative names below be appended directly, and makes the expected
    // folders end in a delimiter as NewFolder does.
    const QString base = dir.path() + QStringLiteral("/");
    Touch(base + QStringLiteral("Covers/Spider-Man/001.jpg"));
    Touch(base + QStringLiteral("Other/001.jpg"));
    Touch(base + QStringLiteral(".hidden/Covers/Spider-Man/002.jpg"));
    Touch(base + QStringLiteral("Locked/003.jpg"));
    // A link back up the tree would loop if it were followed.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path()).constData(),
                        QFile::encodeName(base + QStringLiteral("Other/loop")).constData()),
              0);
    ::chmod(QFile::encodeName(base + QStringLiteral("Locked")).constData(), 0);
    // Mode 0 does not stop a process running as root, so the test asks whether Locked can still be
    // listed. An unreadable folder gives an empty list although 003.jpg is in it. The answer
    // decides below whether a report is expected.
    const bool lockedReadable = QDir(base + QStringLiteral("Locked")).entryList(QDir::Files).size() > 0;

    TFileMatchList matches;
    matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\Comics\\Covers\\Spider-Man\\001.jpg")));
    matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\Comics\\Covers\\Spider-Man\\002.jpg")));
    TRepairFileProcess process(nullptr);
    QStringList reports;
    // The lambda holds a reference to reports, which therefore has to outlive the search.
    process.onFolderError = [&reports](const QString& message) { reports << message; };
    // The folder's mode is put back directly after the search, before any ASSERT below can leave
    // the test, because QTemporaryDir must be able to list Locked to delete it.
    process.FindFileMatchesInFolder(base, matches, true);
    ::chmod(QFile::encodeName(base + QStringLiteral("Locked")).constData(), 0700);

    // Both visible 001.jpg files fit by name. Covers/Spider-Man also agrees on two folders and
    // scores 4, while Other scores 2.
    EXPECT_EQ(matches[0]->NewFolder(), base + QStringLiteral("Covers/Spider-Man/")) << "the best score wins";
    // The only 002.jpg lies under .hidden in Covers/Spider-Man, so it would score 4 and be
    // proposed if hidden folders were entered.
    EXPECT_TRUE(matches[1]->NewFolder().isEmpty()) << "hidden folders are not searched";
    // The two entries are the real files under Covers and Other. Following Other/loop would reach
    // the same files again by longer paths and raise the number.
    EXPECT_EQ(process.Files().filter(QStringLiteral("001.jpg")).size(), 2) << "the link was not followed";
    if (!lockedReadable) {
        // The size is asserted, not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
        EXPECT_TRUE(reports.front().contains(QStringLiteral("Locked")));
    }
}

// Two missing covers of one file name: a found file goes to one link at
// most. Equally good folders leave both links without a proposal, marked;
// a better folder wins its file and the other link does not take it too.
TEST(RepairFileProcess, AFileGoesToOneLinkAndATieProposesNothing)
{
    // The paths in found and the expected proposals are relative to the temporary folder. In the
    // first row each file agrees with both links by name only, 2 points everywhere, so nothing
    // decides between them. In the third row the file scores 3 for Series A and 2 for Series B, so
    // A gets it and B is left with nothing.
    const struct {
        const char* name;
        std::vector<const char*> found;
        const char* first;  // the proposal for Series A's cover; "" none
        const char* second; // for Series B's
    } cases[] = {
        {"renamed folders tie", {"Covers/Alpha/001.jpg", "Covers/Beta/001.jpg"}, "", ""},
        {"both folders kept", {"Series A/001.jpg", "Series B/001.jpg"}, "Series A/", "Series B/"},
        {"one file, one better link", {"Series A/001.jpg"}, "Series A/", ""},
        {"one file, equal links", {"Elsewhere/001.jpg"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the files of earlier rows out of the search.
        QTemporaryDir dir;
        const QString base = dir.path() + QStringLiteral("/");
        for (const char* file : c.found)
            Touch(base + QString::fromUtf8(file));
        TFileMatchList matches;
        matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\Old\\Series A\\001.jpg")));
        matches.push_back(std::make_unique<TFileMatch>(nullptr, nullptr, QStringLiteral("C:\\Old\\Series B\\001.jpg")));
        TRepairFileProcess process(nullptr);
        process.FindFileMatchesInFolder(base, matches, true);
        const char* expected[] = {c.first, c.second};
        for (int m = 0; m < 2; ++m) {
            // The test on the first character separates "" from a real folder. An empty
            // expectation becomes a null QString, which Qt compares as equal to an empty one.
            const QString want = *expected[m] ? base + QString::fromUtf8(expected[m]) : QString();
            EXPECT_EQ(matches[m]->NewFolder(), want) << m;
            // A link without a proposal must be marked as tied in every row, also the one that
            // lost its only candidate to a better link.
            EXPECT_EQ(matches[m]->Tied(), want.isEmpty()) << m;
        }
    }
}

class RepairWizardTest : public ToolsTest {
protected:
    // Replaces the folder dialog, which would wait for a user, by the value in folder. Until a
    // test sets it the answer is an empty string.
    class TWizard : public TfmRepairFilesWizardComic {
    public:
        using TfmRepairFilesWizardComic::TfmRepairFilesWizardComic;
        QString folder;

    protected:
        QString ChooseFolder(const QString&, const QString&) override { return folder; }
    };
    QTemporaryDir mDir;
};

// Walks the automatic path with real files: the links point to /gone, and files of the same names
// wait under Moved/Covers in the temporary folder. Each step is asserted before the next click,
// since a click on the wrong page would make the later results meaningless.
TEST_F(RepairWizardTest, ListsMissingFilesAndUpdatesTheirLinks)
{
    const QString moved = mDir.path() + QStringLiteral("/Moved/Covers/");
    Touch(moved + QStringLiteral("b1.jpg"));
    Touch(moved + QStringLiteral("backdrop.jpg"));
    TComic* first = Add("Batman", 1);
    first->SetCoverFront(QStringLiteral("/gone/Covers/b1.jpg"));
    TComic* web = Add("Batman", 2);
    web->SetCoverFront(QStringLiteral("https://example.invalid/b2.jpg"));
    Add("Batman", 3);
    // The backdrop is set on the series item, not on a comic, so one changed value serves every
    // comic of the series.
    auto* series = static_cast<TSeriesLookupItem*>(first->MainComicSection()->Series());
    series->SetBackdrop(QStringLiteral("/gone/Covers/backdrop.jpg"));

    TWizard wizard(nullptr, *root);
    // The window has to be shown: without that isVisible would be false for btPrevious in any
    // case, and the last check would prove nothing.
    wizard.show();
    EXPECT_EQ(wizard.CurrentStep(), rfChooseType);
    EXPECT_FALSE(wizard.btPrevious->isEnabled());
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfChooseAction);
    // The cover and, once for each of the three comics, the series backdrop.
    ASSERT_EQ(wizard.Matches().size(), 4u);
    EXPECT_EQ(wizard.lvFiles->topLevelItemCount(), 4);

    // No radio button is touched here, so this also fixes the automatic search as the preselected
    // action.
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfAutomatic);
    EXPECT_FALSE(wizard.btNext->isEnabled()) << "no folder yet";
    // The answer must be in place before the Browse click, which is what asks for the folder.
    wizard.folder = mDir.path();
    QTest::mouseClick(wizard.btBrowseAutoFolder, Qt::LeftButton);
    EXPECT_TRUE(wizard.btNext->isEnabled());
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfResults);
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfFinished);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.back().contains(QStringLiteral("4"))) << questions.back().toStdString();
    EXPECT_EQ(first->getValueAsStringByID(BookFieldID::dfCoverFront, false), moved + QStringLiteral("b1.jpg"));
    EXPECT_EQ(series->Backdrop(), moved + QStringLiteral("backdrop.jpg"));
    EXPECT_EQ(web->getValueAsStringByID(BookFieldID::dfCoverFront, false),
              QStringLiteral("https://example.invalid/b2.jpg"))
        << "a web address is never missing";
    EXPECT_FALSE(wizard.btPrevious->isVisible());
}

TEST_F(RepairWizardTest, OnlyTheComicsWhoseLinksChangedAreMarked)
{
    TComic* cover = Add("Batman", 1);
    cover->SetCoverFront(QStringLiteral("/Old/Covers/a.jpg"));
    // A story's cover belongs to its comic: the comic is what gets marked.
    TComic* withStory = Add("Batman", 2);
    // The section is created for withStory and handed over with AddOwned. The raw pointer is taken
    // before std::move, which leaves story null, and serves the checks at the end.
    auto story = std::make_unique<TComicSection>(withStory, withStory->SectionList());
    story->SetTitle(QStringLiteral("Back-up"));
    story->SetFrontCover(QStringLiteral("/Old/Stories/b.jpg"));
    TComicSection* storyItem = story.get();
    withStory->ComicSectionList()->AddOwned(std::move(story));
    // The replacement is case-sensitive, so this link keeps its folder.
    TComic* otherCase = Add("Batman", 3);
    otherCase->SetCoverFront(QStringLiteral("/old/Covers/c.jpg"));
    // Setting up the links may itself mark the items, so all marks are cleared first. Whatever is
    // dirty afterwards comes from the wizard.
    for (TDataItem* item : All())
        item->SetDirty(false);
    storyItem->SetDirty(false);

    TWizard wizard(nullptr, *root);
    wizard.show();
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    // All three links are listed as missing, the one under /old too; the difference in case
    // matters only when folders are replaced.
    ASSERT_EQ(wizard.Matches().size(), 3u);
    wizard.rbManual->setChecked(true);
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfManual);
    // With both texts closed by a slash, /Old/Covers/ becomes /New/Covers/. Nothing exists under
    // /New, so the manual way must accept folders without the files.
    wizard.edPathToReplace->setText(QStringLiteral("/Old/"));
    wizard.edReplacePathWith->setText(QStringLiteral("/New/"));
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfResults);
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    ASSERT_EQ(wizard.CurrentStep(), rfFinished);

    EXPECT_EQ(cover->getValueAsStringByID(BookFieldID::dfCoverFront, false), QStringLiteral("/New/Covers/a.jpg"));
    EXPECT_EQ(storyItem->FrontCover(), QStringLiteral("/New/Stories/b.jpg"));
    EXPECT_EQ(otherCase->getValueAsStringByID(BookFieldID::dfCoverFront, false), QStringLiteral("/old/Covers/c.jpg"));
    EXPECT_TRUE(cover->Dirty());
    EXPECT_TRUE(withStory->Dirty()) << "the story's comic is marked";
    EXPECT_FALSE(otherCase->Dirty()) << "its link did not change";
}

// The comic has no cover link, so there is nothing to repair. The list still holds one row with a
// text in its second column, and Next is disabled so that the wizard cannot go on.
TEST_F(RepairWizardTest, NoMissingFileStopsAtTheSecondStep)
{
    Add("Batman", 1);
    TWizard wizard(nullptr, *root);
    wizard.show();
    QTest::mouseClick(wizard.btNext, Qt::LeftButton);
    EXPECT_EQ(wizard.CurrentStep(), rfChooseAction);
    EXPECT_FALSE(wizard.btNext->isEnabled());
    ASSERT_EQ(wizard.lvFiles->topLevelItemCount(), 1);
    EXPECT_FALSE(wizard.lvFiles->topLevelItem(0)->text(1).isEmpty());
}

} // namespace
