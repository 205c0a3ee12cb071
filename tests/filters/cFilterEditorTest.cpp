/*
 * Exercises TFilterEditorModel, which edits a copy of one filter from a TFilterList and writes it
 * back on commit or accept. The first group of tests covers whole filters: opening, renaming,
 * duplicating, removing and cancelling. The second group works on the condition tree of the edited
 * copy, using rows built from its nodes the way the editor shows them. A test there picks rows by
 * their text, passes them or their nodes to the model, and rebuilds the rows before looking up
 * changed ones.
 */
#include "filters/cFilterEditor.h"

#include "filters/FilterFixtures.h"
#include "filters/cValueConditions.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Holds three filters with "Read" at index 1 as the active one. With a neighbour on each side, a
// commit or rename that hits the wrong filter shows up in the names.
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
    // Copies the names in list order, so one comparison covers count, order and spelling.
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
    // The editor works on its own object. The change below therefore stays out of the list until
    // Accept is called.
    EXPECT_NE(editor.EditFilter(), mList.ActiveMainFilter());
    editor.EditFilter()->SetCaseSensitive(true);
    EXPECT_FALSE(mList.getFilter(1)->CaseSensitive());
    editor.Accept();
    // The filter is fetched from the list again instead of through a kept pointer, because a
    // commit puts the edited copy in the place of the old filter.
    EXPECT_TRUE(mList.getFilter(1)->CaseSensitive());
    EXPECT_EQ(mList.ActiveMainFilter(), mList.getFilter(1));
}

TEST_F(FilterEditorTest, RenameRefusesANameAnotherFilterHasInAnyCase)
{
    TFilterEditorModel editor(mList);
    // The name is trimmed before it is compared, and letter case is ignored: "  MARVEL " clashes
    // with "Marvel", so nothing is renamed.
    EXPECT_FALSE(editor.RenameFilter(QStringLiteral("  MARVEL ")));
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvel"), QStringLiteral("Read"),
                                             QStringLiteral("Wanted")}));
    // A filter does not clash with itself, so a change of case alone is allowed. The trimmed name
    // reaches the list and the edit copy at once, without a commit.
    EXPECT_TRUE(editor.RenameFilter(QStringLiteral(" READ ")));
    EXPECT_EQ(mList.getFilter(1)->Name(), QStringLiteral("READ"));
    EXPECT_EQ(editor.EditFilter()->Name(), QStringLiteral("READ"));
    // Committing after the rename replaces only its own filter.
    editor.Commit();
    EXPECT_EQ(mList.Count(), 3);
    EXPECT_EQ(mList.getFilter(0)->Name(), QStringLiteral("Marvel"));
}

TEST_F(FilterEditorTest, NamesDifferingOnlyInCaseEachEditTheirOwnFilter)
{
    // A filter file may hold such names: the editor keeps to the filter it opened.
    for (const int opened : {0, 1}) {
        SCOPED_TRACE(opened);
        TFilterList list;
        for (const char* name : {"Marvel", "MARVEL"}) {
            auto filter = std::make_unique<TFilter>();
            filter->SetName(QString::fromLatin1(name));
            // Each filter starts with one condition. The one added through the editor makes two,
            // so the child counts below tell which filter was written.
            filter->RootNode()->AddChildNode(
                std::make_unique<TLeafNode>(TStringCondition::CreateAnywhereField(kListTypeMain, scContains)));
            list.AddFilter(std::move(filter));
        }
        list.setActiveMainFilterByIdx(opened);
        // Gives the index of the other filter: 1 for 0, and 0 for 1.
        const int twin = 1 - opened;
        const QString twinName = list.getFilter(twin)->Name();

        TFilterEditorModel editor(list);
        EXPECT_EQ(editor.SavedEditFilter(), list.getFilter(opened));
        editor.EditFilter()->SetCaseSensitive(true);
        // With no field and no focused row given, the condition goes to the root of the edited
        // filter.
        editor.AddCondition(nullptr, nullptr);
        editor.Commit();
        EXPECT_EQ(editor.SavedEditFilter(), list.getFilter(opened)) << "it follows the committed copy";
        EXPECT_FALSE(editor.RenameFilter(QStringLiteral("marvel"))) << "the twin has that name";
        // For index 0 this renames "Marvel" to "Marvel". It has to pass although "MARVEL" is in
        // the list, since an unchanged name is not a new clash.
        EXPECT_TRUE(editor.RenameFilter(list.getFilter(opened)->Name())) << "its own name stays";
        editor.Accept();

        EXPECT_EQ(list.ActiveMainFilter(), list.getFilter(opened));
        EXPECT_TRUE(list.getFilter(opened)->CaseSensitive());
        EXPECT_EQ(list.getFilter(opened)->RootNode()->ChildCount(), 2);
        EXPECT_FALSE(list.getFilter(twin)->CaseSensitive());
        EXPECT_EQ(list.getFilter(twin)->RootNode()->ChildCount(), 1) << "the twin keeps its conditions";
        EXPECT_EQ(list.getFilter(twin)->Name(), twinName);
    }
}

TEST_F(FilterEditorTest, DuplicateNewAndRemoveName)
{
    TFilterEditorModel editor(mList);
    EXPECT_EQ(editor.DuplicateFilter()->Name(), QStringLiteral("Read Copy"));
    // The editor moves on to the duplicate, so "Read" has to be shown again before it is copied a
    // second time. Its first copy has taken "Read Copy", which makes the next one "Read Copy 1".
    editor.ShowFilter(mList.getFilter(1));
    EXPECT_EQ(editor.DuplicateFilter()->Name(), QStringLiteral("Read Copy 1"));
    EXPECT_EQ(editor.NewFilter()->Name(), QStringLiteral("-No Name-"));
    // Removing every filter leaves a new one to edit.
    while (mList.Count() > 1) {
        // RemoveFilter acts on the filter being shown, so the first one is brought up in each
        // round. The loop ends only because every removal shortens the list by one.
        editor.ShowFilter(mList.getFilter(0));
        editor.RemoveFilter();
    }
    editor.RemoveFilter();
    // Removing the last filter must not leave the editor without an object, so a new one appears
    // both in the list and as the edit filter.
    ASSERT_EQ(mList.Count(), 1);
    EXPECT_EQ(editor.EditFilter()->Name(), mList.getFilter(0)->Name());
}

TEST_F(FilterEditorTest, CancelPutsTheSavedFiltersBack)
{
    TFilter* active = mList.ActiveMainFilter();
    // The flag is read before the editor opens, because the commits below can replace the filter
    // that active points at.
    const bool wasCaseSensitive = active->CaseSensitive();
    {
        // The steps reach the list in different ways: a commit through NewFilter, an added filter,
        // a rename and a removal. Cancel has to undo all of them, not just throw away the last
        // edit copy.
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
    // The names alone would not show whether the commit made by NewFilter was undone; the flag
    // does.
    EXPECT_EQ(mList.ActiveMainFilter()->CaseSensitive(), wasCaseSensitive);
}

// --- The condition tree of the edit filter ---

std::unique_ptr<TFilterNode> On(int fieldID, const QString& label)
{
    return std::make_unique<TLeafNode>(TCondition::createConditionForFieldByID(fieldID, label, kListTypeMain));
}

// Takes ownership of the three nodes and adds them in argument order, so the tests can rely on
// indices 0 to 2 inside the group.
std::unique_ptr<TFilterNode> OrGroup(std::unique_ptr<TFilterNode> a, std::unique_ptr<TFilterNode> b,
                                     std::unique_ptr<TFilterNode> c)
{
    auto group = std::make_unique<TOperatorNode>(otOR);
    group->AddChildNode(std::move(a));
    group->AddChildNode(std::move(b));
    group->AddChildNode(std::move(c));
    return group;
}

// A filter "Series AND Issue AND [Publisher OR Pages OR Read]" being edited,
// with its rows as the editor shows them.
class FilterTreeEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto filter = std::make_unique<TFilter>();
        filter->SetName(QStringLiteral("Main"));
        filter->RootNode()->AddChildNode(On(fSeries, QStringLiteral("Series")));
        filter->RootNode()->AddChildNode(On(fIssue, QStringLiteral("Issue")));
        filter->RootNode()->AddChildNode(OrGroup(On(fPublisher, QStringLiteral("Publisher")),
                                                 On(fPages, QStringLiteral("Pages")),
                                                 On(fRead, QStringLiteral("Read"))));
        mList.AddFilter(std::move(filter));
        mList.setActiveMainFilterByIdx(0);
        // The model copies the active filter when it is built, so the filter has to be in the list
        // and active by now. From here on the tests change the copy, not the filter in mList.
        mEditor = std::make_unique<TFilterEditorModel>(mList);
        // The list type set decides which fields are offered; with the section included, story
        // fields appear among the entries.
        mEditor->SetListTypeSet({kListTypeMain, kListTypeSection});
        Rebuild();
    }
    // Rows are a snapshot of the tree and hold pointers to its nodes. After an operation that
    // adds, moves or removes nodes they have to be built again before changed rows are looked up,
    // and row pointers taken earlier are to be dropped.
    void Rebuild()
    {
        mRows.Clear();
        mEditor->EditFilter()->RootNode()->AddToTreeList(mRows, nullptr, true);
    }
    // The rows whose first cell reads so, in tree order.
    static void Collect(const TFilterTreeRow& row, const QString& text, TFilterTreeRows& found)
    {
        // The row is tested before its children, which puts the matches in the order the tree
        // shows them from top to bottom.
        if (row.mTexts[0] == text)
            found.push_back(&row);
        for (int i = 0; i < row.ChildCount(); ++i)
            Collect(*row.Child(i), text, found);
    }
    // Finds the nth match, counted from 0, and gives null if there are fewer. Most tests use the
    // result directly, so the text has to be one that is shown.
    const TFilterTreeRow* Row(const QString& text, int nth = 0) const
    {
        TFilterTreeRows found;
        for (int i = 0; i < mRows.TopCount(); ++i)
            Collect(*mRows.Top(i), text, found);
        return nth < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(nth)] : nullptr;
    }
    // Keeps the order of the given texts, which is the order of selection. A text that is not
    // shown puts a null into the result.
    TFilterTreeRows Rows(std::initializer_list<const char*> texts) const
    {
        TFilterTreeRows rows;
        for (const char* text : texts)
            rows.push_back(Row(QString::fromLatin1(text)));
        return rows;
    }
    // A shown row, to type into its cells as the window would.
    TFilterTreeRow& Cells(const QString& text) const { return const_cast<TFilterTreeRow&>(*Row(text)); }
    TOperatorNode* Root() const { return mEditor->EditFilter()->RootNode(); }
    // The cast is unchecked, so the child has to be a leaf. In the starting filter that holds for
    // indices 0 and 1 of the root, while index 2 is the OR group.
    TCondition* ConditionAt(TFilterNode* parent, int index) const
    {
        return static_cast<TLeafNode*>(parent->getChildNode(index))->Condition();
    }

    TFilterTestRoot mRoot;
    TFilterList mList;
    // Declared after mList so that the model is destroyed before the list it refers to, and before
    // mRows, which in turn goes first.
    std::unique_ptr<TFilterEditorModel> mEditor;
    TFilterTreeList mRows;
};

TEST_F(FilterTreeEditingTest, CommandsFollowTheSelectedRows)
{
    // One selection with the state expected for each command. The braced lists live as long as the
    // array they are written in, so the cases are read by reference and not copied out of it.
    struct Case {
        const char* what;
        std::initializer_list<const char*> selected;
        const char* focused;
        bool remove, group, invert;
    };
    const Case cases[] = {
        {"nothing", {}, nullptr, false, false, false},
        {"one condition", {"Series"}, "Series", true, false, true},
        {"an operator row alone", {"AND"}, "AND", false, false, false},
        {"two top-level conditions", {"Series", "Issue"}, "Issue", false, true, true},
        {"two of three in the group", {"Publisher", "Pages"}, "Pages", false, true, true},
        {"all of the group", {"Publisher", "Pages", "Read"}, "Read", false, false, true},
        {"rows under different parents", {"Series", "Publisher"}, "Series", false, false, false},
        {"the group's bracket", {"["}, nullptr, false, false, true},
    };
    for (const Case& c : cases) {
        const TFilterTreeRow* focusedRow = c.focused ? Row(QString::fromLatin1(c.focused)) : nullptr;
        const TFilterEditorCommands commands =
            mEditor->Commands(Rows(c.selected), focusedRow ? focusedRow->mNode : nullptr, true);
        // Adding a condition is offered for every selection, even an empty one, because the root
        // can take it.
        EXPECT_TRUE(commands.addCondition) << c.what;
        EXPECT_TRUE(commands.filterCommands) << c.what;
        EXPECT_EQ(commands.removeCondition, c.remove) << c.what;
        // Grouping needs several rows under one parent, but not all of its children: two of the
        // three in the OR group will do, whereas all three would only wrap the same group again.
        EXPECT_EQ(commands.groupConditions, c.group) << c.what;
        EXPECT_EQ(commands.nestNOT, c.invert) << c.what;
    }
    // The last argument governs the commands for whole filters; with false they are off.
    EXPECT_FALSE(mEditor->Commands({}, nullptr, false).filterCommands);
}

TEST_F(FilterTreeEditingTest, TheLastConditionCannotBeRemoved)
{
    ASSERT_TRUE(mEditor->RemoveCondition(Row(QStringLiteral("Series"))->mNode));
    // Without "Series" the root holds "Issue" at 0 and the OR group at 1. This call removes the
    // whole group, so a single condition is left.
    ASSERT_TRUE(mEditor->RemoveCondition(Root()->getChildNode(1)));
    Rebuild();
    ASSERT_EQ(Root()->ChildCount(), 1);
    const TFilterTreeRow* last = Row(QStringLiteral("Issue"));
    EXPECT_FALSE(mEditor->Commands({last}, last->mNode, true).removeCondition);
}

TEST_F(FilterTreeEditingTest, GroupingTakesTheOppositeOperator)
{
    // At the top level of an AND filter: an OR group.
    mEditor->GroupConditions(Rows({"Series", "Issue"}));
    ASSERT_EQ(Root()->ChildCount(), 2);
    auto* orGroup = dynamic_cast<TOperatorNode*>(Root()->getChildNode(1));
    ASSERT_NE(orGroup, nullptr);
    EXPECT_EQ(orGroup->OperatorType(), otOR);
    // Inside the new group the conditions keep the order of the selection.
    EXPECT_EQ(ConditionAt(orGroup, 0)->FieldID(), fSeries);
    EXPECT_EQ(ConditionAt(orGroup, 1)->FieldID(), fIssue);

    // Two of three inside an OR group: an AND group inside it.
    Rebuild();
    mEditor->GroupConditions(Rows({"Publisher", "Pages"}));
    auto* outer = static_cast<TOperatorNode*>(Root()->getChildNode(0));
    // The parent is an OR group this time, so the new group is an AND. "Read" stays behind at
    // index 0 and the AND group follows at 1.
    ASSERT_EQ(outer->OperatorType(), otOR);
    ASSERT_EQ(outer->ChildCount(), 2);
    auto* andGroup = dynamic_cast<TOperatorNode*>(outer->getChildNode(1));
    ASSERT_NE(andGroup, nullptr);
    EXPECT_EQ(andGroup->OperatorType(), otAND);
    EXPECT_EQ(andGroup->ChildCount(), 2);
}

TEST_F(FilterTreeEditingTest, RemovingTheOnlyConditionOfAGroupRemovesTheGroup)
{
    mEditor->NestNOT(Rows({"Issue"}));
    Rebuild();
    const TFilterTreeRow* notRow = Row(QStringLiteral("NOT"));
    ASSERT_NE(notRow, nullptr);
    ASSERT_EQ(notRow->ChildCount(), 1);
    // The inverted group's row has a row below it: clicking it focuses nothing.
    EXPECT_EQ(TFilterEditorModel::FocusableNode(*notRow), nullptr);
    TFilterNode* issue = notRow->Child(0)->mNode;
    // "Issue" is the only condition below the NOT. Removing it takes the emptied group along,
    // which leaves "Series" and the OR group.
    ASSERT_TRUE(mEditor->RemoveCondition(issue));
    ASSERT_EQ(Root()->ChildCount(), 2);
    EXPECT_EQ(ConditionAt(Root(), 0)->FieldID(), fSeries);
    EXPECT_NE(dynamic_cast<TOperatorNode*>(Root()->getChildNode(1)), nullptr);
}

TEST_F(FilterTreeEditingTest, ANewFieldKeepsComparisonAndValueOnlyForTheSameClass)
{
    const std::vector<TFilterFieldEntry> entries = mEditor->FieldEntries();
    // Gives the text shown for a field code, or an empty string for a code that is not offered;
    // the ASSERT below guards against comparing with such a blank.
    auto textOf = [&entries](int code) {
        for (const TFilterFieldEntry& entry : entries)
            if (entry.code == code)
                return entry.text;
        return QString();
    };
    // The leaf is part of the tree and stays the same object through all edits in this test; only
    // its condition is exchanged. That is why the leaf pointer is kept, while rows and conditions
    // are fetched anew after each edit.
    auto* leaf = static_cast<TLeafNode*>(Row(QStringLiteral("Series"))->mNode);
    auto* series = static_cast<TStringCondition*>(leaf->Condition());
    series->Init(scStartsWith, QStringLiteral("Bat"));
    Rebuild();

    // A field code is the list type times 10000000 plus the field ID, so the same field ID can be
    // offered for several list types without a clash.
    const QString publisherText = textOf(kListTypeMain * 10000000 + fPublisher);
    const QString issueText = textOf(kListTypeMain * 10000000 + fIssue);
    ASSERT_FALSE(publisherText.isEmpty());
    TFilterTreeRow* edited = &Cells(QStringLiteral("Series"));
    // The cell text is set first and the edit reported afterwards, because the model reads the new
    // content from the row.
    edited->mTexts[0] = publisherText;
    mEditor->CellEdited(*edited, 0, entries);
    auto* publisher = dynamic_cast<TStringCondition*>(leaf->Condition());
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->FieldID(), fPublisher);
    // Series and publisher both use a string condition, so "starts with Bat" carries over to the
    // new field.
    EXPECT_EQ(publisher->ConditionType(), scStartsWith);
    EXPECT_EQ(publisher->StringValue(), QStringLiteral("Bat"));

    Rebuild();
    edited = &Cells(publisherText);
    edited->mTexts[0] = issueText;
    mEditor->CellEdited(*edited, 0, entries);
    // The issue field needs an integer condition. Nothing of the string condition fits it, and the
    // value starts at 0.
    auto* issue = dynamic_cast<TIntegerCondition*>(leaf->Condition());
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->Integer1(), 0);

    // An emptied field cell: "contains" on any field.
    Rebuild();
    edited = &Cells(issueText);
    edited->mTexts[0].clear();
    mEditor->CellEdited(*edited, 0, entries);
    auto* any = dynamic_cast<TStringCondition*>(leaf->Condition());
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(any->IsAnywhereCondition());
    EXPECT_EQ(any->ConditionType(), scContains);
}

TEST_F(FilterTreeEditingTest, OperatorAndValueCellsAreReadBack)
{
    TFilterTreeRow& andRow = Cells(QStringLiteral("AND"));
    andRow.mTexts[0] = QStringLiteral("OR");
    // The field entries are needed only to translate the text of a field cell, so an empty list is
    // enough for operator and value cells.
    mEditor->CellEdited(andRow, 0, {});
    EXPECT_EQ(Root()->OperatorType(), otOR);

    TFilterTreeRow& pages = Cells(QStringLiteral("Pages"));
    // Child 2 of the root is the OR group and its child 1 is "Pages". The label is looked up from
    // the condition, so the test does not depend on its wording.
    pages.mTexts[1] = TCondition::getConditionTypeLabel(*ConditionAt(Root()->getChildNode(2), 1)->TypeNames(), 3);
    pages.mTexts[2] = QStringLiteral("48");
    // Only column 2 is reported as edited, yet the comparison typed into column 1 must arrive too:
    // the model reads both cells of the row together.
    mEditor->CellEdited(pages, 2, {});
    auto* condition = static_cast<TIntegerCondition*>(ConditionAt(Root()->getChildNode(2), 1));
    EXPECT_EQ(condition->Integer1(), 48);
    EXPECT_EQ(condition->ConditionTypeValue(), 3);
}

TEST_F(FilterTreeEditingTest, FieldEntriesAndCellEditorsByConditionClass)
{
    const std::vector<TFilterFieldEntry> entries = mEditor->FieldEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(TFilterEditorModel::CodeOfFieldText(entries, QStringLiteral("[Any Field]")), -1);
    EXPECT_EQ(TFilterEditorModel::CodeOfFieldText(entries, QStringLiteral("[Any Field]")), TCondition::kAnyFieldID);
    bool storyTitle = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The title counts as a story field, so its code may appear for the section list but not
        // for the main list.
        storyTitle = storyTitle || entries[i].code == kListTypeSection * 10000000 + fTitle;
        EXPECT_NE(entries[i].code, kListTypeMain * 10000000 + fTitle) << "the title is a story field";
        if (i > 0) {
            // Neighbours are compared in the order of the user's locale; equal texts are allowed,
            // since two fields can read the same.
            EXPECT_LE(QString::localeAwareCompare(entries[i - 1].text, entries[i].text), 0);
        }
    }
    EXPECT_TRUE(storyTitle);

    // The value editor and the number of comparisons are independent of each other: fStore and
    // fFormat both get the MRU editor, but 8 and 2 comparisons.
    struct Case {
        int fieldID;
        TFilterValueEditor editor;
        int comparisons;
    };
    const Case cases[] = {
        {fSeries, TFilterValueEditor::Text, 8},       {fStore, TFilterValueEditor::MRU, 8},
        {fIssue, TFilterValueEditor::Spin, 6},        {fPurchasePrice, TFilterValueEditor::Mask, 6},
        {fPurchaseDate, TFilterValueEditor::Date, 6}, {fFormat, TFilterValueEditor::MRU, 2},
        {fRead, TFilterValueEditor::MRU, 2},          {fISBN, TFilterValueEditor::Default, 8},
    };
    for (const Case& c : cases) {
        auto condition = TCondition::createConditionForFieldByID(c.fieldID, QStringLiteral("x"), kListTypeMain);
        EXPECT_EQ(TFilterEditorModel::ValueEditorFor(condition.get()), c.editor) << c.fieldID;
        EXPECT_EQ(TFilterEditorModel::ComparisonLabels(condition.get()).size(), c.comparisons) << c.fieldID;
    }
    auto any = TStringCondition::CreateAnywhereField(kListTypeMain, scContains);
    // A condition on any field offers no choice of comparison, so the list of labels is empty
    // while the value is still typed as text.
    EXPECT_TRUE(TFilterEditorModel::ComparisonLabels(any.get()).isEmpty());
    EXPECT_EQ(TFilterEditorModel::ValueEditorFor(any.get()), TFilterValueEditor::Text);

    auto format = TCondition::createConditionForFieldByID(fFormat, QStringLiteral("Format"), kListTypeMain);
    const auto formats = TFilterEditorModel::ValueItems(format.get());
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[1].first, QStringLiteral("Trade"));
    auto read = TCondition::createConditionForFieldByID(fRead, QStringLiteral("Read"), kListTypeMain);
    EXPECT_EQ(TFilterEditorModel::ValueItems(read.get()), TBoolCondition::ListAllValues());
}

TEST_F(FilterTreeEditingTest, AddConditionGoesToTheFocusedGroupOrTheRoot)
{
    const TFilterTreeRow* pages = Row(QStringLiteral("Pages"));
    TFilterNode* group = pages->mNode->Parent();
    // The focused row is a condition inside the OR group, so the new one becomes its sibling there
    // and the group grows from 3 to 4. With no field given, the condition starts on the series
    // field.
    TFilterNode* added = mEditor->AddCondition(nullptr, pages);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Parent(), group);
    EXPECT_EQ(group->ChildCount(), 4);
    EXPECT_EQ(static_cast<TLeafNode*>(added)->Condition()->FieldID(), fSeries);

    // The rows were not rebuilt, but the node behind "Series" is still in the tree. Its parent is
    // the root, which therefore grows from 3 to 4 children.
    added = mEditor->AddCondition(nullptr, Row(QStringLiteral("Series")));
    EXPECT_EQ(added->Parent(), Root());
    EXPECT_EQ(Root()->ChildCount(), 4);
}

} // namespace
