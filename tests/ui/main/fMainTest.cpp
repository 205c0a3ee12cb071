// The main window's language choice: the setting picks the language at
// start, an unknown one falls back to English, and the bar texts follow.
#include "services/BarStrings.h"
#include "services/cComicPrefs.h"
#include "services/cLangFile.h"
#include "services/dLocalisation.h"
#include "ui/main/fMain.h"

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

} // namespace
