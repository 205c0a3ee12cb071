// The main window's language choice: the setting picks the language at
// start, an unknown one falls back to English, and the bar texts follow.
#include "services/BarStrings.h"
#include "services/cComicPrefs.h"
#include "services/cLangFile.h"
#include "services/dLocalisation.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "platform/registry/Registry.h"
#include "ui/common/cSizePanel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"
#include "ui/common/cAppSkins.h"
#include "support/DrawnContrast.h"
#include "support/ModalDialogs.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QMenu* MenuNamed(TfmMain& form, const char* name)
{
    return form.findChild<QMenu*>(QString::fromLatin1(name));
}

QStringList LanguageCommands(TfmMain& form)
{
    QStringList names;
    for (QAction* action : MenuNamed(form, "subLanguage")->actions())
        if (action->isCheckable())
            names << action->text() + (action->isChecked() ? "*" : "");
    return names;
}

TEST(MainWindow, LanguageComesFromTheSettingAndFallsBackToEnglish)
{
    dmLocalisation().siLangDisp.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                                         "[fmMain:2]\ncaption:subFile=&Datei\n"
                                                         "[Generic:2]\nstrBAR_DATETODAY=Heute\n"),
                                        QString());
    CreateGlobalPrefs();
    Prefs->SetLanguageIndex(2);
    TfmMain form;
    EXPECT_EQ(dmLocalisation().siLangDisp.ActiveLanguage(), 2);
    EXPECT_EQ(MenuNamed(form, "subFile")->title(), "&Datei");
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Heute");
    EXPECT_EQ(LanguageCommands(form), (QStringList{"English", "Deutsch*"}));

    form.ChangeLanguage(9);
    EXPECT_EQ(dmLocalisation().siLangDisp.ActiveLanguage(), 1);
    EXPECT_EQ(Prefs->LanguageIndex(), 1) << "the refused number is not kept";
    EXPECT_EQ(MenuNamed(form, "subFile")->title(), "&File");
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Today");
    EXPECT_EQ(LanguageCommands(form), (QStringList{"English*", "Deutsch"}));

    // Picking a language from the menu.
    MenuNamed(form, "subLanguage")->actions().at(1)->trigger();
    EXPECT_EQ(Prefs->LanguageIndex(), 2);
    EXPECT_EQ(MenuNamed(form, "subFile")->title(), "&Datei");
}

// The first start chooses the single-field folders of the series: the folder
// tree shows one folder per series and the list the preset's columns.
TEST(MainWindow, FirstStartShowsTheSeriesFoldersAndTheColumns)
{
    CreateGlobalPrefs();
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager fieldLists;
    SetFieldListManager(&fieldLists);
    {
        TfmMain form;
        form.show();
        QElapsedTimer timer;
        timer.start();
        while (form.LayoutInitializeCount() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        ASSERT_EQ(form.LayoutInitializeCount(), 1);
        EXPECT_EQ(form.mGroupFieldPreset, -4);
        TGroupFieldRefList* folders = fieldLists.QuickGroupFields();
        ASSERT_NE(folders, nullptr) << "the single-field preset is the active folder preset";
        ASSERT_EQ(folders->Count(), 1);
        EXPECT_EQ(folders->getItem(0)->Field()->Id(), 10);
        EXPECT_EQ(form.Views()->GetGroupLevelCount(), 1);
        EXPECT_GT(form.Views()->tlMain->model()->columnCount(), 1) << "the list has the preset's columns";
        form.SetUnattendedClose(true);
        form.close();
    }
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
}

// A comic window over the managers the program keeps for its whole run,
// shown until its first layout is done; closed without questions.
class TShownMainWindow {
public:
    TShownMainWindow()
    {
        SetFilterManager(&mFilters);
        SetFieldListManager(&mFieldLists);
        mForm = std::make_unique<TfmMain>();
        mForm->show();
        QElapsedTimer timer;
        timer.start();
        while (mForm->LayoutInitializeCount() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
    }
    ~TShownMainWindow()
    {
        mForm->SetUnattendedClose(true);
        mForm->close();
        mForm.reset();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
    }
    TfmMain& operator*() const { return *mForm; }
    TfmMain* operator->() const { return mForm.get(); }

private:
    TFilterManager mFilters;
    TFieldListManager mFieldLists;
    std::unique_ptr<TfmMain> mForm;
};

// The split between folder tree and list is the tree width of the screen
// layout: stored on close and put back by the next start.
TEST(MainWindow, TheDraggedFolderSplitSurvivesARestart)
{
    CreateGlobalPrefs();
    int dragged = 0;
    {
        TShownMainWindow form;
        ASSERT_EQ(form->LayoutInitializeCount(), 1);
        // The details panel gives the list its room (on a small screen it
        // would leave the tree too little to drag).
        form->pnInfo->CloseHotSpot();
        QCoreApplication::processEvents();
        QSplitter* split = form->Views()->pnSplitter;
        ASSERT_FALSE(split->widget(0)->isHidden()) << "the tree is shown";
        const QList<int> sizes = split->sizes();
        fprintf(stderr, "DBG split %d,%d info %d list %d win %d\n", sizes[0], sizes[1], form->findChild<QWidget*>("pnInfo")->width(), form->pnList->width(), form->width());
        dragged = sizes[0] + 57;
        split->setSizes({dragged, sizes[1] - 57});
        ASSERT_EQ(split->sizes()[0], dragged);
    }
    CreateGlobalPrefs();
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmMain\\Layout\\FullHeightTree"), QStringLiteral("pnTreeWidth"), 0),
              dragged);
    {
        TShownMainWindow form;
        ASSERT_EQ(form->LayoutInitializeCount(), 1);
        EXPECT_EQ(form->Views()->pnSplitter->sizes()[0], dragged);
    }
}

// Larger fonts and then the reset, in every look (a look's style sheet
// styles the header's sections): the list's header grows with the rows and
// is back at its size with them.
TEST(MainWindow, AfterLargerFontsAndAResetTheListHeaderIsBackAtItsSize)
{
    TAppSkins::InstallSkinController();
    for (const int look : {kSkinSystem, kSkinDark, kSkinLight}) {
        SCOPED_TRACE(look);
        CreateGlobalPrefs();
        Prefs->SetSkinType(look);
        TAppSkins::ReapplySkin();
        TShownMainWindow form;
        QTreeView* list = form->Views()->tlMain;
        const auto run = [&form](const char* command) {
            form->findChild<QAction*>(QString::fromLatin1(command))->trigger();
            QCoreApplication::processEvents();
        };
        // From the standard size (an earlier window may have stored another).
        run("cmdResetFontSize");
        const int rowSize = list->font().pointSize();
        const int headerHeight = list->header()->sizeHint().height();
        for (int step = 0; step < 5; ++step)
            run("cmdLargerFont");
        EXPECT_EQ(list->font().pointSize(), rowSize + 5);
        EXPECT_EQ(list->header()->font().pointSize(), rowSize + 5);
        run("cmdResetFontSize");
        EXPECT_EQ(list->font().pointSize(), rowSize);
        EXPECT_EQ(list->header()->font().pointSize(), rowSize);
        EXPECT_EQ(list->header()->sizeHint().height(), headerHeight);
    }
    TAppSkins::ReapplySkin();
}

// The folder tree's top node names the collection: selected (as at start)
// and not, its caption reads against its background in every look.
TEST(MainWindow, TheFolderTreeRootCaptionReadsInEveryLook)
{
    TAppSkins::InstallSkinController();
    for (const int look : {kSkinDark, kSkinLight, kSkinSystem}) {
        SCOPED_TRACE(look);
        CreateGlobalPrefs();
        Prefs->SetSkinType(look);
        TAppSkins::ReapplySkin();
        TShownMainWindow form;
        ASSERT_EQ(form->LayoutInitializeCount(), 1);
        QTreeView* tree = form->Views()->tvMain;
        const QModelIndex root = tree->model()->index(0, 0);
        ASSERT_TRUE(root.isValid());
        ASSERT_FALSE(root.data().toString().isEmpty());
        tree->selectionModel()->select(root, QItemSelectionModel::ClearAndSelect);
        EXPECT_GE(ik::test::DrawnRowContrast(tree, root), TAppSkins::kReadableContrast) << "selected";
        tree->selectionModel()->clearSelection();
        EXPECT_GE(ik::test::DrawnRowContrast(tree, root), TAppSkins::kReadableContrast) << "not selected";
    }
    // The windows freed their settings: without any the look is the system's.
    TAppSkins::ReapplySkin();
}

// The open and save dialogs list the comic collections once, with their
// mask once.
TEST(MainWindow, TheCollectionDialogsShowTheFileTypeOnce)
{
    CreateGlobalPrefs();
    {
        TfmMain form;
        for (const char* command : {"acOpen", "acSaveAs"}) {
            QStringList shown;
            ik::test::WhenModal<QFileDialog>([&shown](QFileDialog* dialog) {
                shown = dialog->nameFilters();
                dialog->reject();
            });
            form.findChild<QAction*>(QString::fromLatin1(command))->trigger();
            EXPECT_EQ(shown, QStringList{QStringLiteral("Comic Collections (*.ikv)")}) << command;
        }
        form.SetUnattendedClose(true);
        form.close();
    }
}

} // namespace
