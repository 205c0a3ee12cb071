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
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"
#include "support/ModalDialogs.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QTreeView>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QMenu* MenuNamed(TfmMain& form, const char* name)
{
    return form.menuBar()->findChild<QMenu*>(QString::fromLatin1(name));
}

QStringList LanguageCommands(TfmMain& form)
{
    QStringList names;
    for (QAction* action : MenuNamed(form, "mnLanguage")->actions())
        if (action->isCheckable())
            names << action->text() + (action->isChecked() ? "*" : "");
    return names;
}

TEST(MainWindow, LanguageComesFromTheSettingAndFallsBackToEnglish)
{
    dmLocalisation().siLangDisp.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                                         "[fmMain:2]\ncaption:mnFile=&Datei\n"
                                                         "[Generic:2]\nstrBAR_DATETODAY=Heute\n"),
                                        QString());
    CreateGlobalPrefs();
    Prefs->SetLanguageIndex(2);
    TfmMain form;
    EXPECT_EQ(dmLocalisation().siLangDisp.ActiveLanguage(), 2);
    EXPECT_EQ(MenuNamed(form, "mnFile")->title(), "&Datei");
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Heute");
    EXPECT_EQ(LanguageCommands(form), (QStringList{"English", "Deutsch*"}));

    form.ChangeLanguage(9);
    EXPECT_EQ(dmLocalisation().siLangDisp.ActiveLanguage(), 1);
    EXPECT_EQ(Prefs->LanguageIndex(), 1) << "the refused number is not kept";
    EXPECT_EQ(MenuNamed(form, "mnFile")->title(), "&File");
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Today");
    EXPECT_EQ(LanguageCommands(form), (QStringList{"English*", "Deutsch"}));

    // Picking a language from the menu.
    MenuNamed(form, "mnLanguage")->actions().at(1)->trigger();
    EXPECT_EQ(Prefs->LanguageIndex(), 2);
    EXPECT_EQ(MenuNamed(form, "mnFile")->title(), "&Datei");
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
