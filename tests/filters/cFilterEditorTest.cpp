#include "filters/cFilterEditor.h"

#include "filters/FilterFixtures.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class FilterEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Marvel", "Read", "Wanted"}) {
            auto filter = std::make_unique<TFilter>();
            filter->SetName(QString::fromLatin1(name));
            mList.AddFilter(std::move(filter));
        }
        mList.setActiveMainFilterByIdx(1);
    }
    std::vector<QString> Names() const
    {
        std::vector<QString> names;
        for (int i = 0; i < mList.Count(); ++i)
            names.push_back(mList.getFilter(i)->Name());
        return names;
    }

    TFilterTestRoot mRoot;
    TFilterList mList;
};

TEST_F(FilterEditorTest, OpensOnACopyOfTheActiveFilterAndCommitsItByName)
{
    TFilterEditorModel editor(mList);
    ASSERT_NE(editor.EditFilter(), nullptr);
    EXPECT_EQ(editor.EditFilter()->Name(), QStringLiteral("Read"));
    EXPECT_NE(editor.EditFilter(), mList.ActiveMainFilter());
    editor.EditFilter()->SetCaseSensitive(true);
    EXPECT_FALSE(mList.getFilter(1)->CaseSensitive());
    editor.Accept();
    EXPECT_TRUE(mList.getFilter(1)->CaseSensitive());
    EXPECT_EQ(mList.ActiveMainFilter(), mList.getFilter(1));
}

TEST_F(FilterEditorTest, RenameRefusesANameAnotherFilterHasInAnyCase)
{
    TFilterEditorModel editor(mList);
    EXPECT_FALSE(editor.RenameFilter(QStringLiteral("  MARVEL ")));
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvel"), QStringLiteral("Read"),
                                             QStringLiteral("Wanted")}));
    EXPECT_TRUE(editor.RenameFilter(QStringLiteral(" READ ")));
    EXPECT_EQ(mList.getFilter(1)->Name(), QStringLiteral("READ"));
    EXPECT_EQ(editor.EditFilter()->Name(), QStringLiteral("READ"));
    // Committing after the rename replaces only its own filter.
    editor.Commit();
    EXPECT_EQ(mList.Count(), 3);
    EXPECT_EQ(mList.getFilter(0)->Name(), QStringLiteral("Marvel"));
}

TEST_F(FilterEditorTest, DuplicateNewAndRemoveName)
{
    TFilterEditorModel editor(mList);
    EXPECT_EQ(editor.DuplicateFilter()->Name(), QStringLiteral("Read Copy"));
    editor.ShowFilter(mList.getFilter(1));
    EXPECT_EQ(editor.DuplicateFilter()->Name(), QStringLiteral("Read Copy 1"));
    EXPECT_EQ(editor.NewFilter()->Name(), QStringLiteral("-No Name-"));
    // Removing every filter leaves a new one to edit.
    while (mList.Count() > 1) {
        editor.ShowFilter(mList.getFilter(0));
        editor.RemoveFilter();
    }
    editor.RemoveFilter();
    ASSERT_EQ(mList.Count(), 1);
    EXPECT_EQ(editor.EditFilter()->Name(), mList.getFilter(0)->Name());
}

TEST_F(FilterEditorTest, CancelPutsTheSavedFiltersBack)
{
    TFilter* active = mList.ActiveMainFilter();
    const bool wasCaseSensitive = active->CaseSensitive();
    {
        TFilterEditorModel editor(mList);
        editor.EditFilter()->SetCaseSensitive(!wasCaseSensitive);
        editor.NewFilter();  // commits the edited "Read"
        editor.ShowFilter(mList.getFilter(0));
        editor.RenameFilter(QStringLiteral("Renamed"));
        editor.RemoveFilter();
        editor.Cancel();
    }
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvel"), QStringLiteral("Read"),
                                             QStringLiteral("Wanted")}));
    ASSERT_NE(mList.ActiveMainFilter(), nullptr);
    EXPECT_EQ(mList.ActiveMainFilter()->Name(), QStringLiteral("Read"));
    EXPECT_EQ(mList.ActiveMainFilter()->CaseSensitive(), wasCaseSensitive);
}

} // namespace
