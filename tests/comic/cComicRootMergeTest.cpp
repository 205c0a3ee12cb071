// Merging comic collection files and tidying the comic pick lists, with
// real comics: comics already in the collection are not added twice, the
// open file is never merged into itself, and removing unused values frees
// nothing that a comic or another value still points at.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cLookupLists.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// One comic of a table: the series, issue number, issue extension and
// online comic id (0: not linked).
struct TComicRow {
    const char* series;
    int issue;
    const char* ext;
    int onlineID;
};

class ComicRootMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        SetErrorDialogHandler([this](const QString& text) { mErrors << text; });
        SetInfoMessageHandler([this](const QString& text) { mErrors << text; });
        SetYesNoHandler([](const QString&) { return mrNo; });
    }
    void TearDown() override
    {
        SetCurrentRoot(nullptr);
        SetErrorDialogHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
        AbandonGlobalPrefs();
    }

    static TComic* AddComic(TComicFileRoot& root, const TComicRow& row)
    {
        TComic* comic = root.AddComic();
        if (row.series)
            comic->MainComicSection()->SetSeries(root.SeriesList()->GetLookupItemByName(QLatin1String(row.series)));
        comic->SetIssueNr(row.issue);
        comic->SetIssueExt(QLatin1String(row.ext));
        comic->SetQZComicID(row.onlineID);
        return comic;
    }

    // The comics as "series #issue ext [online id]", in list order.
    static QStringList Comics(TComicFileRoot& root)
    {
        QStringList texts;
        for (int i = 0; i < root.ItemList()->Count(); ++i) {
            TComic* comic = root.Comic(i);
            TLookupItem* series = comic->MainComicSection()->Series();
            texts << QStringLiteral("%1 #%2%3 [%4]")
                         .arg(TLookupItem::SafeName(series))
                         .arg(comic->IssueNr())
                         .arg(comic->IssueExt())
                         .arg(comic->QZComicID());
        }
        return texts;
    }

    void SaveFile(const QString& fileName, const std::vector<TComicRow>& rows)
    {
        TComicFileRoot root;
        SetCurrentRoot(&root);
        for (const TComicRow& row : rows)
            AddComic(root, row);
        ASSERT_TRUE(SaveToFile(root, fileName));
        CloseLockFile(root, fileName);
        SetCurrentRoot(nullptr);
    }

    QString FilePath(const char* name) const { return mDir.filePath(QLatin1String(name)); }

    TComicTexts mTexts;
    QTemporaryDir mDir;
    QStringList mErrors;
};

} // namespace

TEST_F(ComicRootMergeTest, ComicsAlreadyInTheCollectionAreNotAddedTwice)
{
    SaveFile(FilePath("Other.ikv"), {
                                        {"Alpha", 1, "", 100},   // same online id, other series here
                                        {"Beta", 2, "", 0},      // same series, issue and variant
                                        {"Gamma", 3, "", 300},   // linked there, not here: by series
                                        {"Delta", 4, "", 400},   // both linked, other ids: another comic
                                        {"Beta", 2, "b", 0},     // another variant
                                        {"Beta", 5, "", 0},      // another issue
                                        {nullptr, 0, "", 0},     // no series, no id: nothing to match by
                                        {"Epsilon", 1, "", 0},   // twice in the other file
                                        {"Epsilon", 1, "", 0},
                                    });
    TComicFileRoot open;
    SetCurrentRoot(&open);
    for (const TComicRow& row : std::initializer_list<TComicRow>{{"Alpha Renamed", 9, "", 100},
                                                                 {"beta", 2, "", 0},
                                                                 {"GAMMA", 3, "", 0},
                                                                 {"Delta", 4, "", 401},
                                                                 {nullptr, 0, "", 0}})
        AddComic(open, row);

    ASSERT_TRUE(open.MergeFromFile(FilePath("Other.ikv"), nullptr));
    EXPECT_TRUE(mErrors.isEmpty()) << mErrors.join(u'\n').toStdString();
    // The matched series took the other file's spelling, as merged values do.
    EXPECT_EQ(Comics(open).join(QStringLiteral(" | ")).toStdString(),
              "Alpha Renamed #9 [100] | Beta #2 [0] | Gamma #3 [0] | Delta #4 [401] |  #0 [0] | "
              "Delta #4 [400] | Beta #2b [0] | Beta #5 [0] |  #0 [0] | Epsilon #1 [0]");
    // The merged comics use this collection's series values.
    for (int i = 5; i < open.ItemList()->Count(); ++i) {
        if (TLookupItem* series = open.Comic(i)->MainComicSection()->Series()) {
            EXPECT_GE(open.SeriesList()->IndexOf(series), 0);
        }
    }

    // Merging the same file again adds nothing more.
    ASSERT_TRUE(open.MergeFromFile(FilePath("Other.ikv"), nullptr));
    EXPECT_EQ(open.ItemList()->Count(), 11); // only the comic without series or id comes again
}

TEST_F(ComicRootMergeTest, TheOpenFileIsNotMergedIntoItself)
{
    std::vector<TComicRow> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({"Forty Issues", i, "", 0});
    SaveFile(FilePath("Open.ikv"), rows);
    TComicFileRoot open;
    SetCurrentRoot(&open);
    int baseVersion = 0;
    int appVersion = 0;
    bool thumbs = false;
    ASSERT_TRUE(LoadFromFile(open, FilePath("Open.ikv"), false, baseVersion, appVersion, thumbs));
    ASSERT_EQ(open.ItemList()->Count(), 40);
    const QString lockFile = TLockFile::GetLockFileName(FilePath("Open.ikv"));
    const QByteArray lock = ReadFile(lockFile);
    ASSERT_FALSE(lock.isEmpty());

    EXPECT_FALSE(open.MergeFromFile(FilePath("Open.ikv"), nullptr));
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors.front().contains(QStringLiteral("cannot be merged into itself")));
    EXPECT_EQ(open.ItemList()->Count(), 40);
    // The open collection is still registered as before.
    EXPECT_EQ(ReadFile(lockFile), lock);
    CloseLockFile(open, FilePath("Open.ikv"));
}

TEST_F(ComicRootMergeTest, RemovingUnusedValuesKeepsWhatSeriesAndComicsPointAt)
{
    TComicFileRoot root;
    SetCurrentRoot(&root);
    TComic* comic = AddComic(root, {"Monthly Tales", 1, "", 0});
    auto* series = static_cast<TSeriesLookupItem*>(comic->MainComicSection()->Series());
    // A frequency no comic uses: only the series points at it.
    TLookupItem* frequency = root.FrequencyList()->GetLookupItemByName(QStringLiteral("Every Full Moon"));
    series->SetFrequency(static_cast<TSortLookupItem*>(frequency));
    comic->SetPublisher(root.PublisherList()->GetLookupItemByName(QStringLiteral("Used Press")));
    root.PublisherList()->GetLookupItemByName(QStringLiteral("Nobody Press"));
    root.SeriesList()->GetLookupItemByName(QStringLiteral("Unread Series"));

    root.RemoveUnusedLookupItems(root.ItemList());
    EXPECT_EQ(root.FrequencyList()->IndexOf(series->Frequency()), 0);
    EXPECT_EQ(root.FrequencyList()->Count(), 1);
    EXPECT_EQ(root.PublisherList()->FindLookupItemByName(QStringLiteral("Nobody Press")), nullptr);
    EXPECT_EQ(root.PublisherList()->FindLookupItemByName(QStringLiteral("Used Press")), comic->Publisher());
    EXPECT_EQ(root.SeriesList()->FindLookupItemByName(QStringLiteral("Unread Series")), nullptr);

    // The collection saves and reads back with the series' frequency.
    ASSERT_TRUE(SaveToFile(root, FilePath("Tidy.ikv")));
    CloseLockFile(root, FilePath("Tidy.ikv"));
    TComicFileRoot reread;
    SetCurrentRoot(&reread);
    int baseVersion = 0;
    int appVersion = 0;
    bool thumbs = false;
    ASSERT_TRUE(LoadFromFile(reread, FilePath("Tidy.ikv"), false, baseVersion, appVersion, thumbs));
    CloseLockFile(reread, FilePath("Tidy.ikv"));
    ASSERT_EQ(reread.ItemList()->Count(), 1);
    auto* rereadSeries = static_cast<TSeriesLookupItem*>(reread.Comic(0)->MainComicSection()->Series());
    ASSERT_NE(rereadSeries, nullptr);
    EXPECT_EQ(TLookupItem::SafeName(rereadSeries->Frequency()), QStringLiteral("Every Full Moon"));
}
