// The localisation module: the language file of the program folder, the
// generic table and the Boolean texts it hands out.
#include "services/TextUtils.h"
#include "services/cLangFile.h"
#include "services/dLocalisation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but runs
// on. The file is closed, and so flushed, when the function returns, before a module reads it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(Localisation, WithoutALanguageFileEverythingIsEnglish)
{
    QTemporaryDir dir;
    TdmLocalisation module(dir.filePath("Inkvault.sib"));
    EXPECT_EQ(module.siLangDisp.LanguageCount(), 1);
    EXPECT_EQ(module.siLangDisp.LanguageName(1), "English");
    // An empty file name means that no language file is in use, which is not a load problem.
    EXPECT_TRUE(module.siLangDisp.FileName().isEmpty());
    EXPECT_TRUE(module.LoadProblems().isEmpty());
    EXPECT_EQ(module.siLangGeneric.GetText("IDS_12"), "Cannot move file %s: file not found.");
    EXPECT_EQ(module.siLangGeneric.GetText(DialogButtonKeys::kCancel), "Cancel");
    EXPECT_EQ(module.siLangGeneric.GetText("strBAR_DATETODAY"), "Today");
    // This key has no English text, so it reads as empty here; a language file can still supply
    // one, as the next test shows.
    EXPECT_EQ(module.siLangGeneric.GetText("strErrorCueCat"), "") << "no design text";
    EXPECT_EQ(module.BooleanText(0), "No");
    EXPECT_EQ(module.BooleanText(1), "Yes");
    EXPECT_EQ(module.BooleanText(2), "Undefined");
    // 0, 1 and 2 are the states that have a text; a number past them gives an empty string.
    EXPECT_EQ(module.BooleanText(3), "");
}

TEST(Localisation, LanguageFileSwitchAndBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Inkvault.sib");
    WriteFile(path, "[Languages]\n2=Deutsch\n"
                    "[Generic:2]\n"
                    "strkGen_BoolToStr_Yes=Ja\n"
                    "strkGen_BoolToStr_No=Nein\n"
                    "IDS_6=L\xC3\xB6schen\n"
                    "this line is broken\n"
                    "strErrorCueCat=Lesefehler\n");
    TdmLocalisation module(path);
    EXPECT_EQ(module.siLangDisp.LanguageNames(), (QStringList{"English", "Deutsch"}));
    EXPECT_EQ(module.siLangDisp.FileName(), path);
    ASSERT_EQ(module.LoadProblems().size(), 1);
    EXPECT_TRUE(module.LoadProblems().at(0).contains(path));
    // Counting starts at the first header, so the broken line is the seventh. The problem text
    // carries the file's path as well as the line.
    EXPECT_TRUE(module.LoadProblems().at(0).contains("line 7"));

    // The English texts are noted before the switch and compared after switching back, to show
    // that loading and switching leave them unchanged.
    const QString before = module.BooleanText(1) + module.BooleanText(0) + module.BooleanText(2) + module.siLangGeneric.GetText("IDS_6");
    module.siLangDisp.SetActiveLanguage(2);
    EXPECT_EQ(module.BooleanText(1), "Ja");
    EXPECT_EQ(module.BooleanText(0), "Nein");
    EXPECT_EQ(module.BooleanText(2), "Undefined") << "untranslated: English";
    EXPECT_EQ(module.siLangGeneric.GetText("IDS_6"), QString::fromUtf8("L\xC3\xB6schen"));
    EXPECT_EQ(module.siLangGeneric.GetText("strErrorCueCat"), "Lesefehler") << "the line after the broken one";

    module.siLangDisp.SetActiveLanguage(1);
    EXPECT_EQ(module.BooleanText(1) + module.BooleanText(0) + module.BooleanText(2) + module.siLangGeneric.GetText("IDS_6"), before);
}

TEST(Localisation, TheProcessModuleFeedsTheBooleanRoutines)
{
    // BoolToYesNo and StrToTriState are given no module, so they can only follow a shared one. The
    // change made here is therefore seen outside this test too, until the language is set back.
    TdmLocalisation& module = dmLocalisation();
    module.siLangDisp.LoadAll(TLangFile::Parse("[Languages]\n2=Nederlands\n[Generic:2]\nstrkGen_BoolToStr_Yes=Ja\n"), QString());
    module.siLangDisp.SetActiveLanguage(2);
    EXPECT_EQ(BoolToYesNo(true), "Ja");
    // The input is matched without regard to case against the text of the active language. In
    // English "ja" matches neither answer and gives 2, the undefined state.
    EXPECT_EQ(StrToTriState("ja"), 1);
    module.siLangDisp.SetActiveLanguage(1);
    EXPECT_EQ(BoolToYesNo(true), "Yes");
    EXPECT_EQ(StrToTriState("ja"), 2);
}

} // namespace
