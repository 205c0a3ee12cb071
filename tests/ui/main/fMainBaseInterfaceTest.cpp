// The comic window's interface update: its commands follow the selection of
// its views, the caption and the status panes name the collection, the
// filters and the selection, and the form's keys reach their commands.
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cRootItem.h"
#include "services/ProductInfo.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cMainTreeModel.h"
#include "services/cComicPrefs.h"
#include "support/QStringPrinter.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The comic window with its update operations in reach of the tests (the
// window runs them itself after its changes).
class TProbeWindow : public TfmMain {
public:
    using TfmMain::UpdateInterface;
    using TfmMain::UpdateReadOnlyCommands;
    using TfmMain::UpdateStatusBar;
};

// A comic window shown until its first layout is done.
class InterfaceWindowTest : public ::testing::Test {
protected:
    // Preferences and both managers must be in place before the window is built. The first layout
    // is finished by the event loop and not by show(), so events are pumped until the count leaves
    // zero. After ten seconds the loop gives up, and the assertion then fails the test instead of
    // letting it hang.
    void SetUp() override
    {
        CreateGlobalPrefs();
        SetFilterManager(&mFilters);
        SetFieldListManager(&mFieldLists);
        mForm = std::make_unique<TProbeWindow>();
        mForm->show();
        QElapsedTimer timer;
        timer.start();
        while (mForm->LayoutInitializeCount() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        ASSERT_EQ(mForm->LayoutInitializeCount(), 1);
    }
    // The window goes first, while the preferences and the managers it was built with are still
    // set.
    void TearDown() override
    {
        // Destroyed without the close's save: the comics made here stay out
        // of the collection file the next window opens.
        mForm.reset();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
        // The next test's first start finds no collection named in the settings.
        CreateGlobalPrefs();
        Prefs->SetCurrentDatabaseFilename(QString());
        FreeGlobalPrefs();
    }

    // Comics in a flat list, nothing selected.
    void ShowComics(int count)
    {
        for (int i = 0; i < count; ++i)
            mForm->Root()->ItemList()->AddNew()->Id();
        TMainViews* views = mForm->Views();
        // Both settings come before the refresh, which builds the views from them.
        views->mGroupFieldPreset = -1;
        views->mTreeShowing = false;
        views->RefreshListAndTree();
        // Cleared after the refresh, so that a row the refresh may have selected does not count.
        // The event pass then lets pending selection updates finish before the test looks.
        views->tlMain->selectionModel()->clear();
        QCoreApplication::processEvents();
    }
    // A command a later part of the window brings, made here under its name.
    // The window's own command where it has one, else a stand-in by that name.
    QAction* AddCommand(const char* name, bool checkable = false)
    {
        // Reusing the window's own action keeps the name unique, so a lookup by name cannot end at
        // a second object. An existing action may become checkable here but never loses that
        // state.
        if (auto* existing = mForm->findChild<QAction*>(QString::fromLatin1(name))) {
            existing->setCheckable(checkable || existing->isCheckable());
            return existing;
        }
        // The window is the parent: it frees the action, and its search by object name can find
        // it.
        auto* action = new QAction(QString::fromLatin1(name), mForm.get());
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    }
    // Null when the window has no label of that name. Callers use the result unchecked, so a
    // renamed pane crashes the test instead of failing an expectation.
    QLabel* Pane(const char* name) const { return mForm->findChild<QLabel*>(QString::fromLatin1(name)); }

    // Declared before the window, so both managers outlive it even if only the destructors run.
    TFilterManager mFilters;
    TFieldListManager mFieldLists;
    std::unique_ptr<TProbeWindow> mForm;
};

// Goes through three states of one list: nothing, all three rows, then one row. Single-item
// commands need exactly one row, while the batch command is on for three and off for one.
TEST_F(InterfaceWindowTest, CommandsFollowTheSelectionOfTheList)
{
    ShowComics(3);
    QAction* batch = AddCommand("acBatchEdit");
    QAction* edit = AddCommand("acEditItem");
    QAction* duplicate = AddCommand("acDuplicateItem");
    QAction* photos = AddCommand("acThumbViewPhotos");
    QAction* toWish = AddCommand("cmdToWish");
    // Called by hand because the commands may have been added only after the window's last update.
    // The later states get no such call: the selection change and the event loop have to bring the
    // update.
    mForm->UpdateInterface();
    EXPECT_FALSE(edit->isEnabled()) << "nothing selected";
    EXPECT_FALSE(toWish->isVisible());

    mForm->Views()->tlMain->selectAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_FALSE(edit->isEnabled()) << "several comics are edited together";
    EXPECT_FALSE(duplicate->isEnabled());
    EXPECT_TRUE(toWish->isVisible());
    EXPECT_EQ(photos->text(), "View Selected Photos");
    // The noun of a comic row comes with the comic layer's node kinds.
    EXPECT_TRUE(Pane("pnSelection")->text().startsWith("Selected: 3 of 3 ")) << Pane("pnSelection")->text().toStdString();
    EXPECT_EQ(Pane("laSelectionCount")->text(), "3 selected");

    // ClearAndSelect replaces the three selected rows by the second one, and Rows widens the
    // single index to its whole row.
    mForm->Views()->tlMain->selectionModel()->select(mForm->Views()->tlMain->model()->index(1, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    // The list is flat, so view row 1 and list entry 1 are the same comic.
    EXPECT_EQ(mForm->GetCurrentItem(), mForm->Views()->mCurrentList->getItem(1));
    EXPECT_EQ(mForm->DetailsItem(), mForm->GetCurrentItem());
    EXPECT_FALSE(batch->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(duplicate->isEnabled());
    EXPECT_TRUE(Pane("pnSelection")->text().startsWith("Selected: 1 of 3 "));
}

TEST_F(InterfaceWindowTest, AReadOnlyCollectionHidesItsMenusAndSaysSoInCaptionAndFilterPane)
{
    // The menu gets the object name before the first update, so an update that looks it up by name
    // can find it.
    QMenu* editMenu = mForm->menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("subEdit"));
    QAction* add = AddCommand("acAddItem");
    QAction* reset = AddCommand("cmdResetLockFile");
    QAction* save = mForm->findChild<QAction*>(QStringLiteral("acSave"));
    ASSERT_NE(save, nullptr);

    // Two separate flags are set. The mode alone is enough to hide the edit menu, as the next test
    // shows; the forced flag stands for a lock file as the cause.
    mForm->Root()->SetModeReadOnly(true);
    mForm->Root()->SetForcedReadOnly(true);
    mForm->UpdateWindowCaption();
    mForm->UpdateStatusBar();
    mForm->UpdateInterface();
    // The caption is built as the program's title, then further text, ending in " - ", the
    // collection's display string and " (READ ONLY)".
    const QString title = mForm->windowTitle();
    EXPECT_TRUE(title.endsWith(" - " + mForm->Root()->DisplayString() + " (READ ONLY)")) << title.toStdString();
    EXPECT_TRUE(title.startsWith(ProductInfo::kProductTitle)) << "the program's title first";
    EXPECT_EQ(Pane("pnFilter")->text(), "Filter: [None] (READ ONLY)");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(reset->isVisible()) << "the lock file made it read-only";

    // Both flags are taken back, and the same window must then recover its caption and commands
    // without being reopened.
    mForm->Root()->SetModeReadOnly(false);
    mForm->Root()->SetForcedReadOnly(false);
    mForm->UpdateWindowCaption();
    mForm->UpdateInterface();
    EXPECT_FALSE(mForm->windowTitle().contains("READ ONLY"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(reset->isVisible());
}

// Only UpdateReadOnlyCommands runs here, so the menu and Save have to follow the mode without a
// full interface update.
TEST_F(InterfaceWindowTest, ReadOnlyCommandsHideTheEditMenu)
{
    QMenu* editMenu = mForm->menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("subEdit"));
    QAction* save = mForm->findChild<QAction*>(QStringLiteral("acSave"));
    mForm->Root()->SetModeReadOnly(true);
    mForm->UpdateReadOnlyCommands();
    // The menu's action is checked, not the menu: a QMenu is itself visible only while it is
    // popped up, whereas its action decides whether the menu bar shows it.
    EXPECT_FALSE(editMenu->menuAction()->isVisible());
    EXPECT_FALSE(save->isEnabled());
    mForm->Root()->SetModeReadOnly(false);
    mForm->UpdateReadOnlyCommands();
    EXPECT_TRUE(editMenu->menuAction()->isVisible());
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(InterfaceWindowTest, TheFilterPaneTurnsOrangeWithAStatusFilter)
{
    mForm->UpdateStatusBar();
    QLabel* pane = Pane("pnFilter");
    EXPECT_EQ(pane->text(), "Filter: [None]");
    EXPECT_FALSE(pane->font().bold());
    // Index 3 gives the caption "Wanted". The pane is read again through the same label pointer,
    // so an update must change the label and not replace it.
    mForm->mCollectionStatusFilterIndex = 3;
    mForm->UpdateStatusBar();
    EXPECT_EQ(pane->text(), "Filter: Wanted");
    EXPECT_TRUE(pane->font().bold());
    EXPECT_EQ(pane->palette().color(QPalette::WindowText), QColor(234, 115, 22));
    mForm->mCollectionStatusFilterIndex = 0;
}

// The return value tells whether the form took the key. The counters show in addition that the
// right command was triggered, exactly once.
TEST_F(InterfaceWindowTest, FormKeysReachTheirCommands)
{
    int toggled = 0;
    // The counters are locals captured by reference, while the connections last as long as the
    // actions. The actions may therefore be triggered only while this test body runs.
    QObject::connect(AddCommand("acToggleEditMode"), &QAction::triggered, [&toggled] { ++toggled; });
    int larger = 0;
    QObject::connect(mForm->findChild<QAction*>(QStringLiteral("cmdLargerFont")), &QAction::triggered,
                     [&larger] { ++larger; });
    EXPECT_TRUE(mForm->FormKeyDown(Qt::Key_F2, Qt::NoModifier));
    EXPECT_EQ(toggled, 1);
    // The keypad's plus carries KeypadModifier, which must not stop the shortcut. Shift, tried
    // next, must.
    EXPECT_TRUE(mForm->FormKeyDown(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_EQ(larger, 1);
    EXPECT_FALSE(mForm->FormKeyDown(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(mForm->FormKeyDown(Qt::Key_A, Qt::ControlModifier)) << "other Ctrl keys pass";
    EXPECT_EQ(larger, 1);
    // Undoes the font step, since the larger-font command was the window's own and not one made
    // for the test.
    mForm->findChild<QAction*>(QStringLiteral("cmdResetFontSize"))->trigger();
}

// A comic of a series, with its title.
TDataItem* AddComic(TRootItem& root, const QString& series, const QString& title)
{
    // The list owns the new comic; the returned pointer is borrowed and valid only as long as the
    // comic stays in it.
    TDataItem* comic = root.ItemList()->AddNew();
    comic->Id();
    comic->setValueFromStringForField(root.MetaInfo()->FieldList().getField(BookFieldID::dfSeries), series);
    comic->setValueFromStringForField(root.MetaInfo()->FieldList().getField(BookFieldID::dfTitle), title);
    return comic;
}

TEST_F(InterfaceWindowTest, ChangingTheFolderKeepsTheCurrentComicWhenTheFolderHoldsIt)
{
    // With this on, a folder change selects the first comic if the current one is not in the new
    // folder, which the last step relies on.
    Prefs->SetAutoSelectFirstItem(true);
    TRootItem& root = *mForm->Root();
    AddComic(root, "Alpha", "a1");
    TDataItem* a2 = AddComic(root, "Alpha", "a2");
    TDataItem* b1 = AddComic(root, "Beta", "b1");
    TMainViews* views = mForm->Views();
    views->mTreeShowing = true;
    views->RefreshListAndTree();
    QCoreApplication::processEvents();
    TMainTreeModel* tree = views->TreeModel();
    // The first child of the root handle is the node of the whole collection, and its children are
    // the series folders. The handle is kept across the folder changes, so these must not rebuild
    // the tree.
    TcxProviderRecordHandle* collection = tree->RootHandle()->Items(0);
    // The cast passes over nodes whose item is no data item. An unknown name gives null, which
    // choose() reports.
    const auto folder = [&](const QString& name) -> TcxProviderRecordHandle* {
        for (int i = 0; i < collection->Count(); ++i)
            if (auto* item = dynamic_cast<TDataItem*>(collection->Items(i)->Item()); item && item->DisplayString() == name)
                return collection->Items(i);
        return nullptr;
    };
    // A failed ASSERT in a lambda leaves only the lambda, so the test itself would go on with the
    // old folder.
    const auto choose = [&](TcxProviderRecordHandle* node) {
        ASSERT_NE(node, nullptr);
        views->tvMain->setCurrentIndex(tree->IndexOf(node));
        QCoreApplication::processEvents();
    };

    choose(folder("Alpha"));
    ASSERT_EQ(views->mCurrentList->Count(), 2);
    // The second comic is chosen on purpose: selecting the first item would give a1, so finding a2
    // later proves that the selection was kept.
    views->SelectItem(a2);
    QCoreApplication::processEvents();
    ASSERT_EQ(mForm->GetCurrentItem(), a2);
    // One mark is set so that the count of 0 after the folder change means something.
    root.CheckItem(a2, true);

    choose(collection);
    EXPECT_EQ(views->mCurrentList->Count(), 3);
    EXPECT_EQ(mForm->GetCurrentItem(), a2) << "the whole collection holds it";
    EXPECT_EQ(root.CheckedCount(), 0) << "the marks are cleared";

    choose(folder("Beta"));
    EXPECT_EQ(mForm->GetCurrentItem(), b1) << "the first comic of a folder without it";
    EXPECT_EQ(mForm->DetailsItem(), b1);
}

// No list has been filled here, and the answer must be -1 for "not found" instead of an access to
// a missing entry.
TEST_F(InterfaceWindowTest, FindItemByPrefixAnswersWithoutAList)
{
    EXPECT_EQ(mForm->FindItemByPrefix(QStringLiteral("x")), -1);
}

// Three paths are offered: a real 4 by 4 picture, a file that does not exist, and one that exists
// but holds text. Just the first may enter the cache.
TEST_F(InterfaceWindowTest, ThumbCacheTakesOnlyPicturesThatExist)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("folder.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    // Closing writes the buffered text to disk before the cache tries to read the file.
    file.close();

    // The count is compared with its earlier value, as the window may already have pictures in its
    // cache.
    const int before = mForm->ThumbCacheCount();
    mForm->AddThumbCacheImage(picture);
    mForm->AddThumbCacheImage(dir.filePath("missing.png"));
    mForm->AddThumbCacheImage(broken);
    EXPECT_EQ(mForm->ThumbCacheCount(), before + 1);
    ASSERT_NE(mForm->ThumbCacheImage(picture), nullptr);
    EXPECT_EQ(mForm->ThumbCacheImage(picture)->size(), QSize(4, 4));
    EXPECT_EQ(mForm->ThumbCacheImage(broken), nullptr);
}

} // namespace
