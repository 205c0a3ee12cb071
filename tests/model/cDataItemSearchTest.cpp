// Search strings, text and regular-expression search, quick search with
// accents folded away, the quick-search cover thread, and the item's
// images and covers.
#include "model/ModelFixtures.h"
#include "model/LookupFixtures.h"
#include "model/cItemServices.h"
#include "model/cQuickSearchCover.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "services/BoundedRegExp.h"
#include "services/FileUtils.h"
#include "services/UserMessages.h"
#include "services/cVellorPrefs.h"
#include "support/EventWait.h"
#include "support/GlobalPrefsScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// An item whose search string also holds its title, with pictures and links.
class TSearchItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    QString mFront;
    QString mPreviewArt;
    TTypedURLList mLinks{this, this};
    // The base call comes first because it builds the string anew from index and id, so a title
    // appended before it would be lost. The separator is two characters, a backslash and an n, as
    // in the base part, and not a line break.
    void GenerateSearchString() override
    {
        TDataItem::GenerateSearchString();
        SetSearchStringText(SearchString() + mTitle + QStringLiteral("\\n"));
    }
    QString GetFrontImageFile() override { return mFront; }
    QString GetPreviewArtFile() override { return mPreviewArt; }
    TTypedURLList* GetLinks() override { return &mLinks; }
};

// An item whose cover job blocks until it is aborted or released, and counts
// how often its thread asked for a transfer to stop.
class TSlowCoverItem : public TSearchItem {
public:
    using TSearchItem::TSearchItem;
    // Both flags are held through shared pointers so that the job can keep its own copies. The
    // worker thread then never reaches into the item, which one test destroys while the job is
    // running.
    std::shared_ptr<std::atomic<bool>> mRelease = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> mStarted = std::make_shared<std::atomic<bool>>(false);
    TQuickSearchCoverJob LoadQuickSearchCoverImageData() override
    {
        // The captures are copies of the shared pointers, not this, so the flags stay alive as
        // long as the job does. Setting started tells a waiting test that the job is really
        // running.
        return [release = mRelease, started = mStarted](const std::atomic<bool>& aborted) {
            started->store(true);
            // Either flag ends the loop, which looks at them about once a millisecond. The job
            // returns "cover" even after an abort, so a test that finds no data knows the result
            // was thrown away and not merely empty.
            while (!aborted.load() && !release->load())
                QThread::msleep(1);
            return QByteArray("cover");
        };
    }
};

// Records the cover notices that reach the main form.
class TCoverNotices : public QObject {
public:
    std::vector<std::intptr_t> mWParams;
    // Only the cover notice is taken, and its event type is what makes the cast below valid.
    // Everything else goes on to QObject::event, so the object's normal event handling keeps
    // working.
    bool event(QEvent* e) override
    {
        if (e->type() != UserMessageType(WM_QUICKSEARCHCOVERDOWNLOADFINISHED))
            return QObject::event(e);
        mWParams.push_back(static_cast<TUserMessageEvent*>(e)->wParam());
        return true;
    }
};

// mOpen is built from mRoot, so mRoot has to be declared before it. Items made in a test body are
// locals and are destroyed before these members.
class ItemSearchTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainFormTarget(&mNotices); }
    // The target is taken away before mNotices is destroyed, so a late notice has no dead receiver
    // to go to.
    void TearDown() override { SetMainFormTarget(nullptr); }
    // The caller owns the item; it is built with the root's item list as parent. The title is
    // written straight into the member, before a test first asks for the search string.
    std::unique_ptr<TSearchItem> NewItem(const QString& title = QString())
    {
        auto item = std::make_unique<TSearchItem>(mRoot.ItemList(), mRoot.ItemList());
        item->mTitle = title;
        return item;
    }

    TTestRoot mRoot;
    TOpenCollection mOpen{mRoot};
    TCoverNotices mNotices;
    QTemporaryDir mDir;
};

} // namespace

TEST_F(ItemSearchTest, SearchStringHoldsIndexAndIdWithLiteralSeparators)
{
    // A new item has index 0, so with id 7 the expected text is the six characters 0, backslash,
    // n, 7, backslash, n. No root is needed, because the id is set by hand.
    TDataItem item(nullptr, nullptr);
    item.SetRawID(7);
    EXPECT_EQ(item.getSearchString(), QStringLiteral("0\\n7\\n"));
    item.SetIndex(3);
    item.Modify(); // every change rebuilds it
    EXPECT_EQ(item.SearchString(), QStringLiteral("3\\n7\\n"));
}

TEST_F(ItemSearchTest, RegularExpressionsAndQuickSearch)
{
    auto item = NewItem(QStringLiteral("The ABC Café"));
    // A trailing "/i" makes the match ignore case. Without it, as in the next check, "abc" does
    // not find "ABC".
    EXPECT_TRUE(item->RegExp(QStringLiteral("abc/i")));
    EXPECT_FALSE(item->RegExp(QStringLiteral("abc")));
    // After C++ unescaping the pattern is ^\d+\\n: digits at the very start, then a literal
    // backslash and the letter n. It matches the index that opens the search string and shows that
    // the separator is not a real line break.
    EXPECT_TRUE(item->RegExp(QStringLiteral("^\\d+\\\\n")));
    EXPECT_FALSE(item->RegExp(QStringLiteral("(unclosed")));
    // This reads the error left by the call just before it, so no other pattern may be run in
    // between.
    EXPECT_FALSE(SearchStringPatternError().isEmpty()) << "the invalid pattern says why";

    // A catastrophic pattern over a long search string gives up as no match
    // instead of hanging the walk.
    auto slow = NewItem(QString(40, QLatin1Char('a')) + QLatin1Char('!'));
    QElapsedTimer timer;
    timer.start();
    ResetSearchStringBudget();
    // The run of 40 letters is never followed by a b. A backtracking matcher can divide that run
    // among the nested repeats in 2^39 ways before it knows there is no match, so only a limit
    // lets the call return in time.
    EXPECT_FALSE(slow->RegExp(QStringLiteral("(a+)+b")));
    EXPECT_LT(timer.elapsed(), 5000);

    EXPECT_TRUE(item->ContainsQuickSearchText(QStringLiteral("cafe"), false));
    // Accent folding and case are separate: "Cafe" finds "Café" even when case counts, while
    // "cafe" then fails on the capital C alone.
    EXPECT_TRUE(item->ContainsQuickSearchText(QStringLiteral("Cafe"), true));
    EXPECT_FALSE(item->ContainsQuickSearchText(QStringLiteral("cafe"), true));
    EXPECT_TRUE(item->ContainsQuickSearchText(QStringLiteral("abc"), false));
    EXPECT_FALSE(item->ContainsQuickSearchText(QStringLiteral("xyz"), false));
}

TEST_F(ItemSearchTest, ContainsTextLooksAtTextFieldsAndUserValues)
{
    TDataField* shelf = mRoot.MetaInfo()->AddUserField("Shelf", "string", -1, -1, {kListTypeMain})->DataField();
    TDataField* copies = mRoot.MetaInfo()->AddUserField("Copies", "integer", -1, -1, {kListTypeMain})->DataField();
    auto item = NewItem(QStringLiteral("Atlas"));
    item->setValueFromStringForField(shelf, QStringLiteral("Top Row"));
    item->setValueFromStringForField(copies, QStringLiteral("42"));
    EXPECT_TRUE(item->ContainsText(QStringLiteral("atlas"), false));
    EXPECT_FALSE(item->ContainsText(QStringLiteral("atlas"), true));
    EXPECT_TRUE(item->ContainsText(QStringLiteral("top row"), false));
    // The value is stored and would match as text, so a miss here comes from the type of the
    // field.
    EXPECT_FALSE(item->ContainsText(QStringLiteral("42"), false)); // numbers are not searched

    QString values;
    item->GenerateUserDefinedValuesSearchString(values);
    // Unlike ContainsText, this string does include the integer field. Each value is followed by
    // the literal separator, the last one too.
    EXPECT_EQ(values, QStringLiteral("Top Row\\n42\\n"));
}

TEST_F(ItemSearchTest, CoverLoadHandsOverOnTheGraphicalThread)
{
    const QString cover = mDir.filePath("cover.jpg");
    QFile file(cover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JPEGDATA");
    file.close();

    auto item = NewItem();
    item->SetThumbFilePath(cover);
    // The notice carries the index plus one: index 4 arrives as 5. That leaves 0 free for an item
    // without an index, since -1 + 1 = 0.
    item->SetIndex(4);
    item->LoadQuickSearchCardImage();
    // The load ends on another thread, and its result reaches the item through this thread's
    // events. The data may be read only after the notice has come in.
    ASSERT_TRUE(WaitFor([&] { return !mNotices.mWParams.empty(); }));
    EXPECT_EQ(item->QuickSearchCoverImageDataString(), QByteArray("JPEGDATA"));
    EXPECT_EQ(mNotices.mWParams, std::vector<std::intptr_t>{5});
    EXPECT_FALSE(item->LoadingQuickSearchCover());

    // An item without an index tells the window 0.
    auto unindexed = NewItem();
    // The index has to be set to -1 explicitly, because a new item starts at 0 and would report 1.
    unindexed->SetIndex(-1);
    unindexed->LoadQuickSearchCardImage();
    // The notices pile up in one vector, so the second load is awaited as size 2. This item has no
    // thumbnail path, yet its load still ends with a notice.
    ASSERT_TRUE(WaitFor([&] { return mNotices.mWParams.size() == 2; }));
    EXPECT_EQ(mNotices.mWParams.back(), 0);
}

TEST_F(ItemSearchTest, AbortedOrReplacedLoadsPostNothing)
{
    auto item = std::make_unique<TSlowCoverItem>(mRoot.ItemList(), mRoot.ItemList());
    item->LoadQuickSearchCardImage();
    // Waiting for the start makes the abort hit a job that is inside its loop, not one that has
    // yet to begin.
    ASSERT_TRUE(WaitFor([&] { return item->mStarted->load(); }));
    item->QuickSearchCoverThread()->Abort();
    EXPECT_TRUE(item->QuickSearchCoverLoadCancelled());
    // The thread has to end before the events are processed. Otherwise a notice posted a moment
    // later would slip past the check for an empty list.
    item->QuickSearchCoverThread()->wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mNotices.mWParams.empty());
    // The aborted job did return "cover", so empty data here means that the hand-over was dropped.
    EXPECT_TRUE(item->QuickSearchCoverImageDataString().isEmpty());

    // A second load releases the first and delivers once.
    item->mRelease->store(true);
    // The release flag is already set, so this job's loop ends at once and no abort is needed. The
    // cancelled state belongs to the current load, which is why the next check finds it false
    // again.
    item->LoadQuickSearchCardImage();
    EXPECT_FALSE(item->QuickSearchCoverLoadCancelled());
    ASSERT_TRUE(WaitFor([&] { return mNotices.mWParams.size() == 1; }));
    EXPECT_EQ(item->QuickSearchCoverImageDataString(), QByteArray("cover"));
}

TEST_F(ItemSearchTest, ItemFreedWhileItsCoverLoads)
{
    // Freed while the job runs: the destruction stops the job and waits.
    auto running = std::make_unique<TSlowCoverItem>(mRoot.ItemList(), mRoot.ItemList());
    running->LoadQuickSearchCardImage();
    // The release flag stays false for this item, so only an abort can end its job. If destroying
    // the item did not abort the job before waiting, the reset below would never return.
    ASSERT_TRUE(WaitFor([&] { return running->mStarted->load(); }));
    running.reset();

    // Freed after the job ended but before the hand-over reached the
    // graphical thread: the queued hand-over goes with the thread.
    auto finished = std::make_unique<TSlowCoverItem>(mRoot.ItemList(), mRoot.ItemList());
    finished->mRelease->store(true);
    finished->LoadQuickSearchCardImage();
    // wait() blocks without running this thread's event loop. A hand-over the worker has queued is
    // therefore still undelivered when the item is destroyed on the next line.
    finished->QuickSearchCoverThread()->wait();
    finished.reset();

    // Twenty rounds of a millisecond or more give leftover events the chance to arrive. A single
    // pass could miss one and let the test succeed by luck.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(mNotices.mWParams.empty());
}

TEST_F(ItemSearchTest, SafePicturePathsFallBackToShippedPictures)
{
    const QString assets = GetExeFolder() + QStringLiteral("Assets/");
    auto item = NewItem();
    // The three thumbnail checks go from nothing to a full answer: neither path set, only a front
    // image set, and a thumbnail path set.
    EXPECT_EQ(item->SafeThumbfilePath(), assets + "mainitem-thumb.png");
    item->mFront = mDir.filePath("front.jpg");
    // The front image file does not exist yet, so the choice of this picture depends on the path
    // being set and not on the file being there.
    EXPECT_EQ(item->SafeThumbfilePath(), assets + "nothumb-thumb.png");
    item->SetThumbFilePath(QStringLiteral("/thumbs/x.jpg"));
    // The thumbnail path comes back as it was set, although the test never creates such a file.
    EXPECT_EQ(item->SafeThumbfilePath(), QStringLiteral("/thumbs/x.jpg"));

    // The front cover file is gone: the shipped large picture.
    EXPECT_EQ(item->SafeFrontCoverPath(), assets + "mainitem.png");
    QFile front(item->mFront);
    // Opening for writing creates an empty file. Existence is what changes the answer for the
    // front cover; the content plays no part.
    ASSERT_TRUE(front.open(QIODevice::WriteOnly));
    front.close();
    EXPECT_EQ(item->SafeFrontCoverPath(), item->mFront);

    // The thumbnail source: the front image, else existing preview art.
    EXPECT_EQ(item->SafeThumbImage(), item->mFront);
    // With the front path cleared, preview art is asked next. It counts only if its file exists:
    // the missing one gives an empty string, and the file created above is accepted.
    item->mFront.clear();
    item->mPreviewArt = mDir.filePath("missing.jpg");
    EXPECT_TRUE(item->SafeThumbImage().isEmpty());
    item->mPreviewArt = front.fileName();
    EXPECT_EQ(item->SafeThumbImage(), front.fileName());
}

TEST_F(ItemSearchTest, ImagePathsFromFieldsAndImageLinks)
{
    TDataField* art = mRoot.MetaInfo()->AddUserField("Art", "string", -1, -1, {kListTypeMain})->DataField();
    TDataField* empty = mRoot.MetaInfo()->AddUserField("Other", "string", -1, -1, {kListTypeMain})->DataField();
    auto item = NewItem();
    item->setValueFromStringForField(art, QStringLiteral("/art/a.jpg"));
    item->mLinks.AddTypedURL("a", "/pics/one.jpg", "Image");
    item->mLinks.AddTypedURL("b", "/pics/movie.mp4", "Movie");
    item->mLinks.AddTypedURL("c", "/pics/two.png", "Other Image");
    item->mLinks.AddTypedURL("d", "", "Image");
    QStringList paths;
    item->GetPopupImagePaths({empty->RawID(), art->RawID()}, paths);
    // Field values come first, in the order of the ids passed in, then the links in list order.
    // The field without a value, the movie link and the link without an address are left out,
    // while "Other Image" counts as a picture just as "Image" does.
    EXPECT_EQ(paths, (QStringList{"/art/a.jpg", "/pics/one.jpg", "/pics/two.png"}));
}

TEST_F(ItemSearchTest, ImportedPicturePaths)
{
    GlobalPrefsScope prefs;
    auto item = NewItem(QStringLiteral("Big Issue #1!"));
    item->SetRawID(12);
    EXPECT_EQ(item->ProcessImage("file:///home/u/pics/a.jpg", QString()), QStringLiteral("/home/u/pics/a.jpg"));
    // For a drive path the slash before the letter has to go as well: "/C:/pics/a.jpg" would not
    // be a usable Windows path. The path without a drive letter above keeps its leading slash.
    EXPECT_EQ(item->ProcessImage("file:///C:/pics/a.jpg", QString()), QStringLiteral("C:/pics/a.jpg"));

    // During an import with pictures the file is copied into the image folder.
    const QString importFolder = mDir.filePath("import");
    const QString imageFolder = mDir.filePath("images") + "/";
    ASSERT_TRUE(QDir().mkpath(importFolder));
    ASSERT_TRUE(QDir().mkpath(imageFolder));
    QFile source(importFolder + "/a.jpg");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("x");
    source.close();
    Prefs->SetCurrentImageFolder(imageFolder);
    // A non-empty import folder is what turns the copying on. The image folder has to be set by
    // then, because the copies go there.
    SetXMLImportImagesFolder(importFolder);
    // Of the old path only the file name a.jpg counts; it is looked up in the import folder. With
    // a postfix the new name is the title reduced to letters and digits, "BigIssue1", then the id
    // "12", then "_front", which gives BigIssue112_front.jpg.
    const QString withPostfix = item->ProcessImage("C:\\old\\a.jpg", QStringLiteral("front"));
    const QString plain = item->ProcessImage("C:\\old\\a.jpg", QString());
    // The import folder holds no b.jpg, so there is nothing to copy and the path comes back
    // unchanged.
    const QString unknown = item->ProcessImage("/elsewhere/b.jpg", QString());
    // The import folder is global state. Emptying it before the checks keeps later tests out of
    // import mode.
    SetXMLImportImagesFolder(QString());
    EXPECT_EQ(withPostfix, Prefs->CurrentImageFolder() + "BigIssue112_front.jpg");
    EXPECT_TRUE(QFile::exists(withPostfix));
    EXPECT_EQ(plain, Prefs->CurrentImageFolder() + "a.jpg");
    EXPECT_EQ(unknown, QStringLiteral("/elsewhere/b.jpg"));
}

namespace {

class TFakeImageServices : public TItemImageServices {
public:
    QString mExtension;
    // The start value differs from the one the test expects, so a match proves that the call
    // really passed the method on.
    TThumbMethod mMethod = TThumbMethod::tmFastNoFilter;
    bool CreateThumbnail(TDataItem*, const QString& extension, TThumbMethod method) override
    {
        mExtension = extension;
        mMethod = method;
        return true;
    }
    bool UploadCover(TDataItem*, QObject*, QString& errorText) override
    {
        errorText = "offline";
        return false;
    }
};

} // namespace

TEST_F(ItemSearchTest, ThumbnailsAndUploadsGoThroughTheInstalledServices)
{
    auto item = NewItem();
    QString error;
    // With no services installed both calls fail quietly, and the upload also has to supply an
    // error text.
    EXPECT_FALSE(item->CreateThumbnail());
    EXPECT_FALSE(item->UploadCoverToTessel(nullptr, error));
    EXPECT_FALSE(error.isEmpty());

    auto services = std::make_unique<TFakeImageServices>();
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards. It
    // stays usable while the root holds the services.
    TFakeImageServices* fake = services.get();
    mRoot.SetImageServices(std::move(services));
    EXPECT_TRUE(item->CreateThumbnail());
    EXPECT_EQ(fake->mExtension, QStringLiteral(".jpg"));
    EXPECT_EQ(fake->mMethod, TThumbMethod::tmSlowTriangleFilter);
    EXPECT_FALSE(item->UploadCoverToTessel(nullptr, error));
    // The text of the earlier failure is still in error, so "offline" shows that the installed
    // service replaced it.
    EXPECT_EQ(error, QStringLiteral("offline"));

    const TThumbParams params = item->GetThumbParams();
    EXPECT_EQ(params.Size, 150);
    EXPECT_EQ(params.Height, -1);
    EXPECT_EQ(params.JpegQuality, 80);
    EXPECT_TRUE(params.keepAspectRatio && params.dropShadow);
}

TEST_F(ItemSearchTest, QuickSearchListFollowsTheQuickSearchField)
{
    GlobalPrefsScope prefs;
    TDataField* publisher =
        mRoot.MetaInfo()->AddUserField("Publisher", "lookup", -1, -1, {kListTypeMain})->DataField();
    Prefs->SetQuickSearchFieldID(publisher->RawID());
    EXPECT_EQ(mRoot.QuickSearchList(), mRoot.LookupListFromField(publisher));
    // The check above would also hold if both sides were null; this one rules that out.
    EXPECT_NE(mRoot.QuickSearchList(), nullptr);
    // The title field and the id -1 have no lookup list behind them, so both fall back to the
    // root's filtered items.
    Prefs->SetQuickSearchFieldID(kTitleFieldID);
    EXPECT_EQ(mRoot.QuickSearchList(), &mRoot.FilteredItemList());
    Prefs->SetQuickSearchFieldID(-1);
    EXPECT_EQ(mRoot.QuickSearchList(), &mRoot.FilteredItemList());
}
