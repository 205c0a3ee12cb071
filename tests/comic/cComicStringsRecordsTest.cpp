// The quick-search records of comics read from a collection file, as a
// person opens one: those written on worker threads are byte for byte the
// ones the graphical thread writes, and an index built in steps, with edits
// between them and a keystroke before it is done, answers every query as
// the comics themselves do.
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cUserDefined.h"
#include "model/cQuickSearchIndex.h"
#include "services/TextUtilsFolding.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace {

constexpr int kComics = 120;

class ComicStringsRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            mApp = std::make_unique<QCoreApplication>(mArgc, mArgv);
        mSession = std::make_unique<TGeneratorSession>();
        ASSERT_TRUE(mFolder.isValid());
        const QString file = mFolder.filePath(QStringLiteral("generated.ikv"));
        QString error;
        {
            std::unique_ptr<TComicRoot> made = GenerateComicCollection(kComics, 41);
            // Values of stories too, which wait in their own blobs once read.
            const TListTypeSet stories{kListTypeSection};
            int withValues = 0;
            for (int i = 0; i < kComics; i += 3) {
                auto* comic = static_cast<TComic*>(made->ItemList()->getItem(i));
                if (!comic->SectionList() || comic->SectionList()->Count() == 0)
                    continue;
                auto* story = static_cast<TSection*>(comic->SectionList()->getItem(0));
                story->AddUserDefinedValue(QStringLiteral("Story note"), QStringLiteral("string"), stories)
                    ->SetValueFromString(QStringLiteral("Opening & <close> %1").arg(i));
                story->AddUserDefinedValue(QStringLiteral("Story pages"), QStringLiteral("integer"), stories)
                    ->SetValueFromString(QString::number(i + 7));
                ++withValues;
            }
            ASSERT_GT(withValues, 0);
            ASSERT_TRUE(WriteCollectionFile(*made, file, error)) << qPrintable(error);
        }
        mRoot = NewComicRoot();
        ASSERT_TRUE(ReadCollectionFile(*mRoot, file, error)) << qPrintable(error);
        ASSERT_EQ(mRoot->ItemList()->Count(), kComics);
    }

    void TearDown() override
    {
        mRoot.reset();
        mSession.reset();
    }

    TComic* Comic(int index) const { return static_cast<TComic*>(mRoot->ItemList()->getItem(index)); }

    // The record a worker writes and the one the graphical thread writes;
    // false when the worker leaves the comic to the graphical thread.
    static bool BothRecords(TComic& comic, std::string& fromWorker, std::string& here)
    {
        // Rounds of their own, far from those the index numbers.
        static std::uint64_t round = std::uint64_t(1) << 40;
        comic.PrepareQuickSearchRecordFromWorker(++round);
        TQuickSearchRecordWriter workerWriter(fromWorker);
        const bool written = comic.AppendQuickSearchRecordFromWorker(workerWriter);
        TQuickSearchRecordWriter writer(here);
        EXPECT_TRUE(comic.AppendQuickSearchRecord(writer));
        return written;
    }

    int mArgc = 1;
    char mName[5] = "test";
    char* mArgv[1] = {mName};
    std::unique_ptr<QCoreApplication> mApp;
    std::unique_ptr<TGeneratorSession> mSession;
    QTemporaryDir mFolder;
    std::unique_ptr<TComicRoot> mRoot;
};

} // namespace

TEST_F(ComicStringsRecordsTest, AWorkerWritesTheRecordTheGraphicalThreadWrites)
{
    int written = 0;
    for (int i = 0; i < kComics; ++i) {
        TComic& comic = *Comic(i);
        SCOPED_TRACE(comic.DisplayString().toStdString());
        const bool waiting = comic.UserValuesWaitingToBeRead();
        std::string fromWorker, here;
        if (!BothRecords(comic, fromWorker, here))
            continue;
        ++written;
        EXPECT_EQ(fromWorker, here);
        EXPECT_TRUE(comic.SearchString().isEmpty());
        EXPECT_EQ(comic.UserValuesWaitingToBeRead(), waiting) << "the worker leaves the values in their blob";
    }
    EXPECT_EQ(written, kComics) << "every comic just read can be written by a worker";

    // Values made into items (an edit's first step) are read on the
    // graphical thread; a text already built is the record's as it stands.
    TComic& edited = *Comic(3);
    edited.UserDefinedValues();
    edited.MainSection()->SetTitle(QStringLiteral("Edited after the load"));
    std::string fromWorker, here;
    EXPECT_FALSE(BothRecords(edited, fromWorker, here));
    EXPECT_NE(here.find("edited after the load"), std::string::npos);
    edited.GenerateSearchString();
    fromWorker.clear();
    here.clear();
    EXPECT_TRUE(BothRecords(edited, fromWorker, here));
    EXPECT_EQ(fromWorker, here);
    EXPECT_NE(fromWorker.find("edited after the load"), std::string::npos);
}

// The idle build's steps with edits between them, a keystroke that finds it
// half done, and the same queries once everything is indexed.
TEST_F(ComicStringsRecordsTest, AKeystrokeDuringTheBuildAnswersAsTheComicsThemselves)
{
    const QStringList queries{QStringLiteral("e"),     QStringLiteral("th"),   QStringLiteral("an"),
                              QStringLiteral("1"),     QStringLiteral("zzqx"), QStringLiteral("edited"),
                              QStringLiteral("the "),  QStringLiteral("n"),    QString::fromUtf8("é"),
                              QStringLiteral("story")};
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::shared_ptr<const TQuickSearchIndex> index = mRoot->QuickSearchIndex();
        EXPECT_TRUE(mRoot->QuickSearchIndexCurrent());
        for (const QString& query : queries) {
            const TFoldedTextMatcher matcher(query, false);
            if (!matcher.FoldedTestDecides() || !TQuickSearchIndex::CanSearch(matcher.FoldedQuery()))
                continue;
            TQuickSearchHits hits;
            index->Search(matcher.FoldedQuery(), hits);
            for (int i = 0; i < kComics; ++i) {
                TComic& comic = *Comic(i);
                const int answer = index->Answer(comic, hits);
                const bool own = comic.ContainsQuickSearchText(query, false);
                comic.ReleaseSearchString();
                ASSERT_EQ(answer, own ? 1 : 0) << query.toStdString() << " in comic " << i;
            }
        }
    };

    int steps = 0;
    while (steps < 3 && !mRoot->QuickSearchIndexStep(std::chrono::nanoseconds(0))) {
        ++steps;
        // An edit of a comic already indexed and one of a comic not yet
        // reached, and a story added.
        for (const int i : {steps, kComics - steps}) {
            Comic(i)->MainSection()->SetTitle(QStringLiteral("Edited %1").arg(i));
            Comic(i)->Modify();
        }
        if (steps == 2) {
            auto* story = static_cast<TComicSection*>(Comic(kComics - 10)->SectionList()->AddNew());
            story->SetTitle(QStringLiteral("Edited story"));
            Comic(kComics - 10)->Modify();
        }
    }
    ASSERT_FALSE(mRoot->QuickSearchIndexCurrent()) << "the keystroke comes before the build is done";
    check("a keystroke during the build");
    Comic(7)->MainSection()->SetTitle(QStringLiteral("Edited after the keystroke"));
    Comic(7)->Modify();
    while (!mRoot->QuickSearchIndexStep(std::chrono::nanoseconds(0))) {
    }
    check("the index built");
}
