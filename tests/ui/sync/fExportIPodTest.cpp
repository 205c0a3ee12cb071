// The iPod Notes export window: details are asked for, but a player shows
// at most so many notes, so a larger list falls back to list notes.
#include "ui/sync/fExportIPod.h"

#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cLookupLists.h"
#include "services/MessageDialogs.h"
#include "support/GlobalPrefsScope.h"
#include "sync/cIPodExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Runs the iPod notes export through its window twice, once with the longest list that still gets
// detail notes and once with one comic more. The fixture makes a temporary folder pose as the
// player's volume and fills the current collection, and the test then reads the written folders
// and files back from disk. The volume lookup, the message handlers and the current root all live
// outside the fixture, so whatever is replaced there has to be put back afterwards.
class ExportIPodWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // With these two folders the temporary volume is expected to be listed as the one iPod,
        // which the test asserts before it exports.
        QDir(volume.path()).mkpath(QStringLiteral("iPod_Control"));
        QDir(volume.path()).mkpath(QStringLiteral("Notes"));
        previousRoots = TfmExportIPod::VolumeRoots();
        // The lambda reads a member of the fixture, so it must be replaced again before the
        // fixture goes.
        TfmExportIPod::VolumeRoots() = [this] { return QStringList{volume.path()}; };
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
    }
    void TearDown() override
    {
        TfmExportIPod::VolumeRoots() = previousRoots;
        SetInfoMessageHandler(nullptr);
        SetCurrentRoot(nullptr);
    }
    // As many comics of one series as asked, all shown in the main list.
    void Fill(int count)
    {
        TLookupItem* series = root.SeriesList()->GetLookupItemByName(QStringLiteral("Long Run"));
        // Counting on from the comics already there makes a second call a top-up: after
        // Fill(limit), Fill(limit + 1) adds just issue limit + 1.
        for (int issue = root.ItemList()->Count() + 1; issue <= count; ++issue) {
            TComic* comic = root.AddComic();
            comic->SetIssueNr(issue);
            comic->MainComicSection()->SetSeries(static_cast<TComicSeriesLookupItem*>(series));
        }
        // Without the clearing, a second call would list the earlier comics twice and push the
        // count over the limit.
        root.FilteredItemList().Clear();
        for (TDataItem* item : *root.ItemList())
            root.FilteredItemList().Add(item);
    }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    QTemporaryDir volume;
    std::function<QStringList()> previousRoots;
    QStringList infos;
};

TEST_F(ExportIPodWindowTest, MoreComicsThanThePlayerShowsGetListNotesInsteadOfDetails)
{
    const int limit = TIPodProcess::kMaxDetailNotes;
    const QDir target(QDir(volume.path()).filePath(QStringLiteral("Notes/Inkvault")));
    for (const int count : {limit, limit + 1}) {
        Fill(count);
        SetYesNoHandler([](const QString&) { return mrYes; }); // replaces the earlier run's notes
        // Declared before the window, which holds a pointer to it, so that the window is destroyed
        // first.
        TComicIPodProcess process(nullptr);
        process.SetUseProgressForm(false);
        TfmExportIPod window(nullptr, nullptr, &process, 10, 38, 1, 0);
        window.show();
        ASSERT_EQ(window.cbIPods->count(), 1);
        window.rbAll->setChecked(true);
        window.cbExportDetails->setChecked(true);
        window.btOKClick();
        const QStringList folders = target.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const QStringList notes = target.entryList(QDir::Files);
        if (count <= limit) {
            // An assertion rather than an expectation, because the next line takes the first
            // folder and needs one to exist.
            ASSERT_EQ(folders, QStringList{QStringLiteral("Long Run")}) << count;
            EXPECT_EQ(QDir(target.filePath(folders.first())).entryList(QDir::Files).size(), count);
            EXPECT_TRUE(notes.isEmpty()) << count;
        } else {
            EXPECT_TRUE(folders.isEmpty()) << count;
            ASSERT_FALSE(notes.isEmpty()) << count;
            EXPECT_TRUE(notes.first().startsWith(QStringLiteral("Long Run"))) << notes.first().toStdString();
        }
    }
    SetYesNoHandler(nullptr);
}

} // namespace
