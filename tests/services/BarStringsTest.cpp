// The bar layer's texts: English built in, replaced from the generic table
// on each language switch.
#include "services/BarStrings.h"
#include "services/cLangFile.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"

#include <gtest/gtest.h>

namespace {

TEST(BarStrings, TellingRowsHaveTheirEnglishTexts)
{
    // A colour's place in the list is the number in its name: COLOR_STR_0 is Black and
    // COLOR_STR_15 is White, so the order matters.
    const QStringList colours{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                              "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
    QList<std::pair<QString, QString>> cases{
        {"LOOKUPDIALOGCAPTION", "Select value"},
        {"COLORAUTOTEXT", "(automatic)"},
        {"COLORCUSTOMTEXT", "(custom)"},
        {"DATETODAY", "Today"},
        {"DEFAULTCATEGORYNAME", "Default"},
        {"CP_CAPTION", "&Caption:"},
        {"MENUANIM1", "(None)"}, {"MENUANIM2", "Random"}, {"MENUANIM3", "Unfold"}, {"MENUANIM4", "Slide"}, {"MENUANIM5", "Fade"},
        {"EXPAND", "Expand (Ctrl-Down)"},
        {"GDIPLUSNEEDED", "%s requires the Microsoft GDI+ library to be installed"},
        {"Blob", "(Blob)"},
    };
    for (int i = 0; i < colours.size(); ++i)
        cases.append({QStringLiteral("COLOR_STR_%1").arg(i), colours.at(i)});

    // Each text is looked up twice: by its bare name in the bar layer, and with the prefix strBAR_
    // in the generic table that AddBarDesignTexts() fills. Both must give the same English.
    TLangTable generic;
    AddBarDesignTexts(generic);
    for (const auto& [name, english] : cases) {
        EXPECT_EQ(BarResourceString(name), english) << name.toStdString();
        EXPECT_EQ(generic.GetText("strBAR_" + name), english) << name.toStdString();
    }
    EXPECT_EQ(QString::fromLatin1(BarTextRows().front().key), "strBAR_LOOKUPDIALOGCAPTION");
    EXPECT_EQ(QString::fromLatin1(BarTextRows().back().key), "strBAR_Blob");
    // An unknown name reads as an empty text, while the setter reports it by returning false.
    EXPECT_EQ(BarResourceString(u"NOSUCHTEXT"), "");
    EXPECT_FALSE(SetBarResourceString(u"NOSUCHTEXT", "x"));
}

TEST(BarStrings, FollowTheActiveLanguageAndComeBack)
{
    // Language 2 translates two texts and leaves one empty. Other rows, such as DATECLEAR, are
    // absent from it and must keep their English.
    TLangDispatcher& dispatcher = dmLocalisation().siLangDisp;
    dispatcher.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                        "[Generic:2]\n"
                                        "strBAR_DATETODAY=Heute\n"
                                        "strBAR_COLOR_STR_0=Schwarz\n"
                                        "strBAR_COLORAUTOTEXT=\n"),
                       QString());
    QStringList english;
    // mid(7) takes off the seven characters of strBAR_, because BarResourceString() wants the bare
    // name. The list is taken before the switch, as the yardstick for the way back.
    for (const TBarTextRow& row : BarTextRows())
        english.append(BarResourceString(QString::fromLatin1(row.key).mid(7)));

    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Today") << "the bar layer changes only when translated";
    TranslateToolbarStrings();
    EXPECT_EQ(BarResourceString(u"DATETODAY"), "Heute");
    EXPECT_EQ(BarResourceString(u"COLOR_STR_0"), "Schwarz");
    EXPECT_EQ(BarResourceString(u"COLORAUTOTEXT"), "(automatic)") << "an empty translation keeps English";
    EXPECT_EQ(BarResourceString(u"DATECLEAR"), "Clear");

    QStringList german;
    for (const TBarTextRow& row : BarTextRows())
        german.append(BarResourceString(QString::fromLatin1(row.key).mid(7)));
    TranslateToolbarStrings();
    QStringList again;
    for (const TBarTextRow& row : BarTextRows())
        again.append(BarResourceString(QString::fromLatin1(row.key).mid(7)));
    EXPECT_EQ(again, german) << "a second run writes the same texts";

    // Going back to language 1 needs TranslateToolbarStrings() as well. Whole lists are compared,
    // so each text replaced by German must get its English back, and the dispatcher is left on
    // language 1.
    dispatcher.SetActiveLanguage(1);
    TranslateToolbarStrings();
    QStringList back;
    for (const TBarTextRow& row : BarTextRows())
        back.append(BarResourceString(QString::fromLatin1(row.key).mid(7)));
    EXPECT_EQ(back, english);
}

} // namespace
