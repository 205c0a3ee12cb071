#include "MainFormFixtures.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "ui/common/cSizePanel.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>

namespace ik::test {
namespace {

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A collection file of the test product with one item.
QString WriteCollection(const QString& path)
{
    TBookTexts texts;
    TWindowBookRoot root;
    root.AddItem();
    EXPECT_TRUE(SaveToFile(root, path));
    return path;
}

// How many items the collection file holds as read from disk now (-1 when it
// does not load); the reading root leaves the file's lock as it found it.
int ItemsInFile(const QString& path)
{
    TBookTexts texts;
    TWindowBookRoot reread;
    int a = 0, b = 0;
    bool thumbs = false;
    if (!LoadFromFile(reread, path, false, a, b, thumbs))
        return -1;
    CloseLockFile(reread, path);
    return reread.ItemList()->Count();
}

// A thread that runs until it is told to stop.
class TWaitingThread : public QThread {
protected:
    void run() override
    {
        while (!isInterruptionRequested())
            msleep(5);
    }
};

TEST_F(MainFormTest, FirstStartOnAnEmptyStoreGivesTheDefaults)
{
    // An empty store: nothing remembered and no collection made yet (earlier
    // tests of this process may have left both in the test home).
    ASSERT_TRUE(GetDocumentsProductFolder().startsWith(TestHome()));
    FreeGlobalPrefs();
    TRegistryHive::CurrentUser().DeleteKey(QStringLiteral("\\Software\\KVX\\Comic"));
    QDir(GetDocumentsProductFolder()).removeRecursively();
    CreateGlobalPrefs();
    SetCurrentLogLevel(99);
    const QString expected = GetDocumentsProductFolder() + QStringLiteral("MyCollection.col");
    TTestMainForm form;
    // The first collection is made, saved and opened.
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(form.Root()->FileName(), expected);
    EXPECT_EQ(Prefs->CurrentDatabaseFilename(), expected);
    EXPECT_EQ(Prefs->DataFolder(), GetDocumentsProductFolder());
    EXPECT_EQ(form.LayoutInitializeCount(), 0) << "nothing is laid out before the window is shown";

    ASSERT_TRUE(form.ShowAndInitialize());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LayoutInitializeCount(), 1) << "the layout message is handled once";
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.tcMain->currentIndex(), 0);
    EXPECT_EQ(form.mCurrentView, 0);
    EXPECT_EQ(form.mGroupSortField, 1005);
    EXPECT_EQ(form.mGroupFieldPreset, -4);
    EXPECT_EQ(form.mChartStyle, QStringLiteral("Rainbow"));
    EXPECT_TRUE(form.mChartView3D);
    EXPECT_EQ(form.mShelfLookIdx, 1);
    EXPECT_EQ(form.mScreenLayoutType, 3);
    EXPECT_FALSE(form.mScreenLayouts[3].withoutTree);
    EXPECT_TRUE(form.mScreenLayouts[5].withoutTree && form.mScreenLayouts[6].withoutTree);
    EXPECT_TRUE(form.HotKeyRegistered());
    EXPECT_TRUE(form.KeyboardHookInstalled());
    EXPECT_TRUE(form.QuickInstantSearchActive());

    const QString log = QString::fromUtf8(FileContent(LogFilePath()));
    qsizetype at = 0;
    for (const char* step : {"NEW LOG SESSION Inkvault", "MAIN formcreate", "MAIN formcreate - load db",
                             "MAIN formcreate - load db done", "FormShow: wbdetails navigate about:blank START",
                             "FormShow: wbdetails navigate about:blank DONE", "ApplySettings: START",
                             "ApplySettings: DONE"}) {
        const qsizetype next = log.indexOf(QString::fromLatin1(step), at);
        EXPECT_GE(next, at) << step << " in order";
        at = std::max(at, next);
    }
    SetCurrentLogLevel(-1);
}

TEST(MainFormNames, NewCollectionsAreNumberedFromOne)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(TfmMainBase::NewCollectionFileName(folder, QStringLiteral("ikv")), folder + QStringLiteral("MyCollection.ikv"));
    for (const char* taken : {"MyCollection.ikv", "MyCollection1.ikv"}) {
        QFile file(folder + QLatin1String(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TfmMainBase::NewCollectionFileName(folder, QStringLiteral("ikv")), folder + QStringLiteral("MyCollection2.ikv"));
}

TEST_F(MainFormTest, TheStartArgumentWinsOverTheRememberedFile)
{
    QTemporaryDir dir;
    const QString named = WriteCollection(dir.filePath(QStringLiteral("named.col")));
    const QString remembered = WriteCollection(dir.filePath(QStringLiteral("remembered.col")));
    Prefs->SetCurrentDatabaseFilename(remembered);
    {
        TTestMainForm form(named);
        EXPECT_EQ(form.Root()->FileName(), named);
        EXPECT_EQ(form.Root()->ItemList()->Count(), 1);
        EXPECT_EQ(Prefs->CurrentDatabaseFilename(), named);
        form.FormCloseQuery();
    }
    // A missing file: the load's error, no remembered file, an empty root.
    CreateGlobalPrefs();
    Prefs->SetCurrentDatabaseFilename(remembered);
    TTestMainForm form(dir.filePath(QStringLiteral("gone.col")));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(Prefs->CurrentDatabaseFilename().isEmpty());
    EXPECT_TRUE(form.Root()->FileName().isEmpty());
    EXPECT_EQ(form.Root()->ItemList()->Count(), 0);
}

// The close of a collection that was never saved: the question comes before
// anything is stopped, so a refused close leaves everything running.
TEST_F(MainFormTest, ClosingANeverSavedCollectionAsksFirst)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.col"));
    const struct {
        const char* name;
        int answer;
        QString dialogName;
        bool closes;
        bool written;
    } cases[] = {
        {"Cancel", mrCancel, {}, false, false},
        {"No", mrNo, {}, true, false},
        {"Yes, dialog cancelled", mrYes, {}, false, false},
        {"Yes, name chosen", mrYes, chosen, true, true},
    };
    for (const auto& c : cases) {
        CreateGlobalPrefs();
        TTestMainForm form(dir.filePath(QStringLiteral("missing.col")));
        ASSERT_TRUE(form.Root()->FileName().isEmpty()) << c.name;
        auto* cover = new TWaitingThread;
        cover->start();
        form.AddDownloadCoverThread(cover);
        form.neverSavedAnswer = c.answer;
        form.saveDialogFileName = c.dialogName;

        EXPECT_EQ(form.FormCloseQuery(), c.closes) << c.name;
        EXPECT_EQ(form.neverSavedAsked, 1) << c.name;
        EXPECT_TRUE(form.mClosing) << c.name;
        EXPECT_EQ(form.saveDialogShown, c.answer == mrYes ? 1 : 0) << c.name;
        EXPECT_EQ(QFile::exists(chosen), c.written) << c.name;
        if (!c.closes) {
            EXPECT_TRUE(form.QuickInstantSearchActive()) << c.name;
            EXPECT_EQ(form.autoSyncFreed, 0) << c.name;
            EXPECT_TRUE(cover->isRunning()) << c.name;
            EXPECT_EQ(form.DownloadCoverThreadCount(), 1) << c.name;
        } else {
            EXPECT_FALSE(form.QuickInstantSearchActive()) << c.name;
            EXPECT_EQ(form.autoSyncFreed, 1) << c.name;
            EXPECT_EQ(form.DownloadCoverThreadCount(), 0) << c.name;
        }
        form.CleanupDownloadCoverThreads(true);
        delete cover;
        if (c.written) {
            EXPECT_EQ(Prefs->CurrentDatabaseFilename(), chosen);
            EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(chosen))) << "its lock entry was closed";
        }
    }
}

// A failed save keeps the window open until the user says otherwise; a
// cancelled close puts back what the close stopped.
TEST_F(MainFormTest, AFailedSaveOnCloseAsksRetryCloseOrCancel)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = WriteCollection(folder + QStringLiteral("/comics.col"));
    {
        TTestMainForm form(path);
        ASSERT_EQ(form.Root()->FileName(), path);
        // The collection's folder disappears (an unplugged disk): every save fails.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        form.saveFailedAnswers = {TSaveFailedChoice::Retry, TSaveFailedChoice::Cancel};
        EXPECT_FALSE(form.FormCloseQuery());
        EXPECT_EQ(form.saveFailedAsked, 2) << "asked again after the retry failed";
        EXPECT_TRUE(form.QuickInstantSearchActive());
        EXPECT_EQ(form.autoSyncStarted, 1);
        EXPECT_EQ(form.Root()->ItemList()->Count(), 1) << "nothing was dropped";

        form.saveFailedAnswers = {TSaveFailedChoice::CloseWithoutSaving};
        EXPECT_TRUE(form.FormCloseQuery());
        EXPECT_EQ(form.saveFailedAsked, 3);
    }
    // The retry that succeeds closes.
    CreateGlobalPrefs();
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteCollection(path);
    TTestMainForm form(path);
    form.BookRoot().AddItem();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    form.saveFailedAnswers = {TSaveFailedChoice::Retry};
    // The disk is back before the user chooses Retry.
    form.onSaveFailed = [&folder] { QDir().mkpath(folder); };
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_EQ(form.saveFailedAsked, 1);
    EXPECT_EQ(ItemsInFile(path), 2);
}

// Read-only: the file and the user's toolbar layout stay as they were; the
// lock entry closed is the open collection's own, whatever the settings name.
TEST_F(MainFormTest, AReadOnlyCollectionWritesNothingButClosesItsLockEntry)
{
    QTemporaryDir dir;
    const QString path = WriteCollection(dir.filePath(QStringLiteral("shared.col")));
    const QString other = WriteCollection(dir.filePath(QStringLiteral("other.col")));
    TLockFile otherLock;
    QString message;
    bool openError = false;
    ASSERT_TRUE(otherLock.RegisterWithLockFile(other, true, message, openError));
    const QByteArray before = FileContent(path);
    // The program runs read-only: the collection opens as a reader.
    Prefs->Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("ReadOnly"), true);
    FreeGlobalPrefs();
    CreateGlobalPrefs();
    ASSERT_TRUE(Prefs->AppReadOnly());
    Prefs->SetCurrentDatabaseFilename(path);
    Prefs->Ini().WriteBinaryData(QStringLiteral("Bars\\Bar"), QStringLiteral("Layout"), QByteArray("user layout"));
    Prefs->Ini().WriteBinaryData(QStringLiteral("Bars\\ReadOnlyBar"), QStringLiteral("Layout"), QByteArray("damaged"));
    {
        TTestMainForm form;
        ASSERT_TRUE(form.Root()->ModeReadOnly());
        ASSERT_TRUE(QFile::exists(TLockFile::GetLockFileName(path)));
        form.NewDatabase();
        EXPECT_EQ(form.Root()->ItemList()->Count(), 1) << "New does nothing while the program is read-only";
        ASSERT_TRUE(form.ShowAndInitialize()) << "a damaged bar layout still starts";
        EXPECT_FALSE(form.Bar(QStringLiteral("ContextBar"))->isVisibleTo(&form));
        form.BookRoot().AddItem();
        // The settings name another file by now (another window opened it).
        Prefs->SetCurrentDatabaseFilename(other);
        EXPECT_TRUE(form.close());
        EXPECT_EQ(FileContent(path), before);
        EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(path)));
        EXPECT_TRUE(QFile::exists(TLockFile::GetLockFileName(other))) << "another file's lock is left alone";
        EXPECT_EQ(Prefs->Ini().ReadBinaryData(QStringLiteral("Bars\\Bar"), QStringLiteral("Layout")),
                  QByteArray("user layout"));
        EXPECT_NE(Prefs->Ini().ReadBinaryData(QStringLiteral("Bars\\ReadOnlyBar"), QStringLiteral("Layout")),
                  QByteArray("damaged"));
    }
    otherLock.UnregisterWithLockFile(other);
    // The tests after this one start a program that may write.
    CreateGlobalPrefs();
    Prefs->Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("ReadOnly"), false);
    Prefs->SetCurrentDatabaseFilename(QString());
}

// The main settings as the window stores them come back on the next start;
// values outside their ranges come back as their defaults.
TEST_F(MainFormTest, SettingsRoundTripAndOutOfRangeValuesAreClamped)
{
    {
        TTestMainForm form;
        ASSERT_TRUE(form.ShowAndInitialize());
        form.tcMain->setCurrentIndex(2);
        form.mGroupSortField = 3;
        form.mChartType = 1;
        form.mChartSortMode = csName;
        form.mChartStyle = QStringLiteral("Pastels");
        form.mChartView3D = false;
        form.mShelfLookIdx = 5;
        form.mCollectionStatusFilterIndex = 7;
        form.SwitchLayout(5, 0);
        EXPECT_TRUE(form.close());
    }
    CreateGlobalPrefs();
    {
        TTestMainForm form;
        ASSERT_TRUE(form.ShowAndInitialize());
        EXPECT_EQ(form.tcMain->currentIndex(), 2);
        EXPECT_EQ(form.mCurrentView, 2);
        EXPECT_EQ(form.mGroupSortField, 3);
        EXPECT_EQ(form.mChartType, 1);
        EXPECT_EQ(form.mChartSortMode, csName);
        EXPECT_EQ(form.mChartStyle, QStringLiteral("Pastels"));
        EXPECT_FALSE(form.mChartView3D);
        EXPECT_EQ(form.mShelfLookIdx, 5);
        EXPECT_EQ(form.mCollectionStatusFilterIndex, 7);
        EXPECT_EQ(form.mScreenLayoutType, 5);
        EXPECT_TRUE(form.mScreenLayouts[5].withoutTree);
        EXPECT_FALSE(form.mTreeShowing) << "layout 5 has no tree";
        EXPECT_TRUE(form.close());
    }
    CreateGlobalPrefs();
    TRegistryIniFile& ini = Prefs->Ini();
    const QString main = QStringLiteral("fmMain");
    const struct {
        const char* value;
        int stored;
    } wild[] = {{"PageControlTabIndex", 9},  {"CollectionStatusFilter", 12}, {"GroupFieldPreset", -9},
                {"ChartType", 4},            {"ChartSortOrder", -1},         {"ShelfIdx", 8},
                {"Screen Layout", 7},        {"ChartField", 123456}};
    for (const auto& w : wild)
        ini.WriteInteger(main, QLatin1String(w.value), w.stored);
    TTestMainForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    EXPECT_EQ(form.tcMain->currentIndex(), 0);
    EXPECT_EQ(form.mCollectionStatusFilterIndex, 0);
    EXPECT_EQ(form.mGroupFieldPreset, -4);
    EXPECT_EQ(form.mChartType, 0);
    EXPECT_EQ(form.mChartSortMode, csCount);
    EXPECT_EQ(form.mShelfLookIdx, 0);
    EXPECT_EQ(form.mScreenLayoutType, 3);
    EXPECT_EQ(form.mStatsFieldID, -1);
}

TEST_F(MainFormTest, AStuckDetailsBrowserDelaysTheStartOnlyUntilItsTimeOut)
{
    TStuckBrowser browser;
    TTestMainForm form;
    form.SetDetailsBrowser(&browser);
    form.SetDetailsBrowserTimeout(200);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(form.ShowAndInitialize());
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(browser.navigations, 1);
    form.hide();
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.navigations, 1) << "a second show starts nothing again";
    EXPECT_EQ(form.LayoutInitializeCount(), 1);
}

// Keyboard-wedge scanners type into whatever has the focus: the hook sees
// every key of the application first and may swallow it.
TEST_F(MainFormTest, TheKeyboardHookSeesEveryKeyOfTheApplication)
{
    const auto type = [](QWindow* window, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, text.at(0).unicode(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, text.at(0).unicode(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &release);
    };
    auto form = std::make_unique<TTestMainForm>();
    ASSERT_TRUE(form->ShowAndInitialize());
    ASSERT_NE(form->windowHandle(), nullptr);
    for (const QString& key : {QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("#")})
        type(form->windowHandle(), key);
    EXPECT_EQ(form->scannedKeys, QStringLiteral("42#")) << "each key once";
    form->close();
    form.reset();
    // The hook went with the window: keys of other windows reach nothing freed.
    QWidget other;
    other.show();
    ASSERT_NE(other.windowHandle(), nullptr);
    type(other.windowHandle(), QStringLiteral("7"));
}

// New empties the collection and leaves it unnamed; Open switches files and
// falls back to the open one when the other cannot be loaded.
TEST_F(MainFormTest, NewOpenAndReopenSwitchTheCollection)
{
    QTemporaryDir dir;
    const QString first = WriteCollection(dir.filePath(QStringLiteral("first.col")));
    const QString second = dir.filePath(QStringLiteral("second.col"));
    {
        TBookTexts texts;
        TWindowBookRoot root;
        root.AddItem();
        root.AddItem();
        ASSERT_TRUE(SaveToFile(root, second));
    }
    TTestMainForm form(first);
    ASSERT_TRUE(form.ShowAndInitialize());
    form.OpenDatabase(second);
    EXPECT_EQ(form.Root()->FileName(), second);
    EXPECT_EQ(form.Root()->ItemList()->Count(), 2);
    EXPECT_EQ(Prefs->CurrentDatabaseFilename(), second);
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(first))) << "the first file's lock entry was closed";
    EXPECT_EQ(form.autoSyncStarted, 1);

    form.OpenDatabase(dir.filePath(QStringLiteral("missing.col")));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(form.Root()->FileName(), second) << "the open collection comes back";
    EXPECT_EQ(form.Root()->ItemList()->Count(), 2);

    Prefs->SetAutoSync(true);
    form.NewDatabase();
    EXPECT_FALSE(Prefs->AutoSync());
    EXPECT_EQ(form.Root()->ItemList()->Count(), 0);
    EXPECT_TRUE(form.Root()->FileName().isEmpty());
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(second)));
    form.neverSavedAnswer = mrNo;
    EXPECT_TRUE(form.FormCloseQuery());
}

// A file that is no collection is refused before anything of the open
// collection is let go: it stays open with its lock and with the changes it
// has not saved yet, and neither file is written. The same for each way a
// file is opened: the command, a file handed over by a later start, and the
// switch itself.
TEST_F(MainFormTest, AFileThatIsNoCollectionLeavesTheOpenOneOpenAndUnchanged)
{
    QTemporaryDir dir;
    const QString open = WriteCollection(dir.filePath(QStringLiteral("open.col")));
    const QString bad = dir.filePath(QStringLiteral("random.col"));
    const QByteArray randomBytes = QByteArray::fromHex("5f1e9a07c3d2b4e8aa0017ff3c9e21b07d");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(randomBytes);
    }
    const QByteArray openBytes = FileContent(open);
    TTestMainForm form(open);
    ASSERT_TRUE(form.ShowAndInitialize());
    form.BookRoot().AddItem(); // not saved yet
    const struct {
        const char* name;
        std::function<bool()> open;
    } ways[] = {
        {"switch", [&] { return form.OpenDatabase(bad); }},
        {"command", [&] { return form.OpenCollectionFile(bad); }},
        {"handed over",
         [&] {
             form.OpenHandedOverFile(bad);
             WaitFor([&] { return !errors.isEmpty(); }, 3000);
             return form.Root()->FileName() == bad;
         }},
    };
    for (const auto& way : ways) {
        errors.clear();
        EXPECT_FALSE(way.open()) << way.name;
        ASSERT_EQ(errors.size(), 1) << way.name;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("not a collection file"))) << errors[0].toStdString();
        EXPECT_EQ(form.Root()->FileName(), open) << way.name;
        EXPECT_EQ(form.Root()->ItemList()->Count(), 2) << way.name << ": the unsaved item is kept";
        EXPECT_EQ(Prefs->CurrentDatabaseFilename(), open) << way.name;
        EXPECT_TRUE(QFile::exists(TLockFile::GetLockFileName(open))) << way.name << ": the open file stays locked";
        EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(bad))) << way.name;
        EXPECT_EQ(FileContent(open), openBytes) << way.name;
        EXPECT_EQ(FileContent(bad), randomBytes) << way.name;
        EXPECT_EQ(form.neverSavedAsked, 0) << way.name;
    }
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_EQ(ItemsInFile(open), 2) << "the close saved what the refused opens kept";
}

// A file handed over by a later start opens in the running window; a
// collection that was never saved gets the close's question first.
TEST_F(MainFormTest, AHandedOverFileOpensAfterTheQuestionForANeverSavedCollection)
{
    QTemporaryDir dir;
    const QString other = WriteCollection(dir.filePath(QStringLiteral("other.col")));
    const QString chosen = dir.filePath(QStringLiteral("chosen.col"));
    const struct {
        const char* name;
        int answer;
        QString dialogName;
        bool opens;
    } cases[] = {
        {"Cancel", mrCancel, {}, false},
        {"Yes, dialog cancelled", mrYes, {}, false},
        {"Yes, name chosen", mrYes, chosen, true},
        {"No", mrNo, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CreateGlobalPrefs();
        TTestMainForm form(dir.filePath(QStringLiteral("missing.col")));
        ASSERT_TRUE(form.ShowAndInitialize());
        errors.clear();
        form.BookRoot().AddItem();
        form.BookRoot().AddItem();
        form.neverSavedAnswer = c.answer;
        form.saveDialogFileName = c.dialogName;
        form.OpenHandedOverFile(other);
        WaitFor([&] { return form.neverSavedAsked > 0 && form.Root()->FileName() == (c.opens ? other : QString()); },
                3000);
        EXPECT_EQ(form.neverSavedAsked, 1);
        EXPECT_EQ(form.Root()->FileName(), c.opens ? other : QString());
        EXPECT_EQ(form.Root()->ItemList()->Count(), c.opens ? 1 : 2);
        if (!c.dialogName.isEmpty()) {
            EXPECT_EQ(ItemsInFile(chosen), 2) << "saved before the other file opened";
        }
        form.neverSavedAnswer = mrNo;
        EXPECT_TRUE(form.FormCloseQuery());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

// A modal window may hold items of the open collection: a file handed over
// meanwhile waits until it is gone. The file that is open already is not
// loaded again, however its path is spelt.
TEST_F(MainFormTest, AHandedOverFileWaitsForAModalWindowAndTheOpenOneIsNotReloaded)
{
    QTemporaryDir dir;
    const QString first = WriteCollection(dir.filePath(QStringLiteral("first.col")));
    const QString second = WriteCollection(dir.filePath(QStringLiteral("second.col")));
    TTestMainForm form(first);
    ASSERT_TRUE(form.ShowAndInitialize());

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    form.OpenHandedOverFile(dir.path() + QStringLiteral("/./sub/../first.col"));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(form.autoSyncStarted, 0) << "the open file was not loaded again";
    EXPECT_EQ(form.Root()->FileName(), first);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    Prefs->SetAutoSync(true);
    QDialog modal(&form);
    modal.setModal(true);
    bool openedUnderTheModal = true;
    QTimer::singleShot(0, &form, [&] { form.OpenHandedOverFile(second); });
    QTimer::singleShot(500, &modal, [&] {
        openedUnderTheModal = form.Root()->FileName() == second;
        modal.accept();
    });
    modal.exec();
    EXPECT_FALSE(openedUnderTheModal);
    EXPECT_TRUE(WaitFor([&] { return form.Root()->FileName() == second; }, 3000));
    EXPECT_EQ(form.autoSyncStarted, 1);
    EXPECT_FALSE(Prefs->AutoSync()) << "automatic sync is off for another collection";
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(first)));
    EXPECT_TRUE(form.FormCloseQuery());
}

// When the session ends nobody can choose a name: a never-saved collection
// is saved under a new name in the documents folder, and the log says where.
// The session manager's request to save comes first (the window stays
// open); a close without it (a termination signal) does the same.
TEST_F(MainFormTest, AtTheEndOfTheSessionANeverSavedCollectionIsKept)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool closes;
    } ways[] = {{"the session manager's request", false}, {"a close nobody answers", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CreateGlobalPrefs();
        SetCurrentLogLevel(-1); // no log asked for: this line is written still
        QFile::remove(LogFilePath());
        const QString expected =
            TfmMainBase::NewCollectionFileName(GetDocumentsProductFolder(), QStringLiteral("col"));
        TTestMainForm form(dir.filePath(QStringLiteral("missing.col")));
        ASSERT_TRUE(form.Root()->FileName().isEmpty());
        errors.clear();
        form.BookRoot().AddItem();
        form.BookRoot().AddItem();
        if (way.closes) {
            form.SetUnattendedClose(true);
            EXPECT_TRUE(form.FormCloseQuery());
        } else {
            form.CommitSessionData();
            EXPECT_EQ(form.Root()->FileName(), expected) << "the window goes on with the saved file";
            EXPECT_EQ(Prefs->CurrentDatabaseFilename(), expected);
        }
        EXPECT_EQ(form.neverSavedAsked, 0);
        EXPECT_EQ(form.saveDialogShown, 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ItemsInFile(expected), 2);
        EXPECT_TRUE(QString::fromUtf8(FileContent(LogFilePath())).contains(expected)) << "the log names the file";
        if (!way.closes) {
            EXPECT_TRUE(form.FormCloseQuery());
        }
        EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(expected))) << "the close let go of its lock";
    }
}

// The request to save before the session ends saves a named collection too.
TEST_F(MainFormTest, AtTheEndOfTheSessionANamedCollectionIsSaved)
{
    QTemporaryDir dir;
    const QString path = WriteCollection(dir.filePath(QStringLiteral("named.col")));
    TTestMainForm form(path);
    form.BookRoot().AddItem();
    form.CommitSessionData();
    EXPECT_EQ(ItemsInFile(path), 2);
    EXPECT_EQ(form.Root()->FileName(), path);
    EXPECT_TRUE(form.FormCloseQuery());
}

} // namespace
} // namespace ik::test
