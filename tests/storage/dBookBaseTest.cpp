// The book data module: its names follow the language, and the open
// collection's field registry is localised with them.
#include "model/ModelFixtures.h"
#include "services/LocalisedTexts.h"
#include "services/cLangFile.h"
#include "services/dLocalisation.h"
#include "storage/dBookBase.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Goes through the dispatcher shared by the program, so a language change has to reach the module
// by itself: nothing here calls UpdateStrings.
TEST(BookBase, NamesAndFieldRegistryFollowTheLanguage)
{
    TLangDispatcher& dispatcher = dmLocalisation().siLangDisp;
    // The literal is split after \xB6 because the c that follows is a hex digit and would be read
    // into the escape.
    dispatcher.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                        "[Book:2]\nstrkBook_Frequency_Weekly=W\xC3\xB6" "chentlich\n"
                                        "[Generic:2]\nstrkShr_MetaInfoGroup_Main=Haupt\n"),
                       QString());
    TTestRoot root;
    SetCurrentRoot(&root);
    {
        // The inner block ends the module's life before the global reference is checked, and while
        // the root is still there.
        TdmBookBase module;
        SetBookDataModule(&module);
        EXPECT_EQ(BookText(u"strkBook_Frequency_Weekly"), "Weekly");
        EXPECT_EQ(root.MetaInfo()->FieldGroupList().value(0), "Main");

        dispatcher.SetActiveLanguage(2);
        EXPECT_EQ(BookText(u"strkBook_Frequency_Weekly"), QString::fromUtf8("W\xC3\xB6" "chentlich"));
        EXPECT_EQ(root.MetaInfo()->FieldGroupList().value(0), "Haupt");

        // Also leaves the shared dispatcher in language 1 for tests that run later.
        dispatcher.SetActiveLanguage(1);
        EXPECT_EQ(BookText(u"strkBook_Frequency_Weekly"), "Weekly");
        EXPECT_EQ(root.MetaInfo()->FieldGroupList().value(0), "Main");
    }
    EXPECT_EQ(dmBookBase(), nullptr) << "the module leaves its global reference when it goes";
    // The root is a local object, so the global pointer must let go of it; the next test asserts
    // that it is null.
    SetCurrentRoot(nullptr);
}

TEST(BookBase, WithoutACollectionOnlyTheNamesAreCopied)
{
    ASSERT_EQ(CurrentRoot(), nullptr);
    TLangDispatcher dispatcher;
    TdmBookBase module(dispatcher);
    EXPECT_EQ(BookText(u"strkBook_MetaInfo_IssueCount"), "Number of Issues");
    EXPECT_NO_THROW(module.UpdateStrings());
}

} // namespace
