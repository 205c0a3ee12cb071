/*
 * Runs the filter manager against a small in-memory collection of comics. A test asks the manager
 * for quick-search, alphabet, collection or panel filters, then passes comics through a single
 * filter or through the chain that the manager assembles. Further tests cover the saved filter
 * list with its active filters, and what happens to filters when a user field is taken away from a
 * list type.
 */
#include "filters/cFilterManager.h"

#include "filters/FilterCollection.h"
#include "filters/cValueConditions.h"
#include "filters/UserFieldSteps.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Which comics of the collection pass the manager's quick search.
std::array<bool, 3> QuickSearch(FilterCollection& c, TFilterManager& manager, const QString& text, int fieldID)
{
    manager.SetQuickSearch(kListTypeMain, text, fieldID);
    std::array<bool, 3> result{};
    TFilter* filter = manager.QuickSearchFilter();
    // A missing filter hides nothing, so it counts as a pass for all three comics.
    if (!filter)
        return {true, true, true};
    filter->Prepare();
    const auto comics = c.Comics();
    // The flags follow the order of Comics(), batman first and spider second. The result has room
    // for three, so a larger collection would need a larger array here and in the rows.
    for (std::size_t i = 0; i < comics.size(); ++i)
        result[i] = filter->Pass(comics[i]);
    return result;
}

TEST(FilterManagerTest, QuickSearchOnEachFieldKind)
{
    FilterCollection c;
    // 7 and 17 share a digit, so the "7" row tells an exact number match from a text match: only
    // batman passes.
    c.batman->SetIndex(7);
    c.spider->SetIndex(17);
    TFilterManager manager;
    struct Row {
        const char* text;
        int fieldID;
        std::array<bool, 3> expected;
    };
    // The field ID -1 names no single field. The "matches:" prefix counts only in lower case:
    // "Matches:man" finds nothing although "man" finds two. An empty pattern lets everything
    // through, while text that is no number or date, such as "cheap" or "someday", finds nothing
    // on such a field.
    const Row rows[] = {
        {"man", -1, {true, true, false}},
        {"JOKER", -1, {true, false, false}},
        {"matches:^Spi", -1, {false, true, false}},
        {"matches:", -1, {true, true, true}},
        {"Matches:man", -1, {false, false, false}},
        {"matches:(a+)+$(", -1, {false, false, false}},
        {"7", kFieldIndex, {true, false, false}},
        {"spider", fSeries, {false, true, false}},
        {"matches:spider", fSeries, {false, true, false}},
        {"5", fIssue, {false, true, true}},
        {"3,99", fPurchasePrice, {false, false, false}},
        {"cheap", fPurchasePrice, {false, false, false}},
        {"someday", fPurchaseDate, {false, false, false}},
        {"yes", fRead, {true, false, false}},
        {"0-306-40615-2", fISBN, {true, false, false}},
        {"anything", fCover, {false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // One manager serves all rows, so each search must fully replace the one before it.
        EXPECT_EQ(QuickSearch(c, manager, QString::fromUtf8(row.text), row.fieldID), row.expected);
    }
    // An invalid pattern finds nothing and says why.
    QuickSearch(c, manager, QStringLiteral("matches:(a+)+$("), -1);
    // The last parenthesis of the pattern is never closed, which makes the expression invalid.
    EXPECT_TRUE(manager.QuickSearchMessage().contains(QStringLiteral("Invalid regular expression")));
    QuickSearch(c, manager, QStringLiteral("matches:man"), -1);
    // A valid search must also wipe the message left by the failed one.
    EXPECT_TRUE(manager.QuickSearchMessage().isEmpty());
    // A field the collection does not have gives no quick-search filter.
    manager.SetQuickSearch(kListTypeMain, QStringLiteral("x"), 4242);
    EXPECT_EQ(manager.QuickSearchFilter(), nullptr);
    manager.SetQuickSearch(kListTypeMain, QStringLiteral("x"), -1);
    EXPECT_TRUE(manager.QuickSearchFilter()->FastPass());
    manager.ClearQuickSearch();
    EXPECT_EQ(manager.QuickSearchFilter(), nullptr);
}

TEST(FilterManagerTest, ChainOrderPanelAndRootPassFilter)
{
    FilterCollection c;
    TFilterManager manager;
    // The alphabet filter is created first on purpose: the chain must order its filters itself,
    // not by creation.
    manager.CreateAlphabetFilter(kListTypeMain, QStringLiteral("#"), fLetter);
    manager.CreateCollectionFilter(kListTypeMain, 99, 0);
    std::unique_ptr<TFilterChain> chain = manager.getFilterChain();
    ASSERT_EQ(chain->Count(), 2);
    // The collection filter is tested first and stops the walk.
    c.spider->mValueReads = 0;
    EXPECT_FALSE(chain->PassFilters(c.spider, nullptr));
    // Zero reads prove that the alphabet filter never looked at spider after the collection filter
    // had rejected it.
    EXPECT_EQ(c.spider->mValueReads, 0);
    // This takes the filter out of this chain only; the manager still has it, as the count of the
    // later chain shows.
    chain->RemoveFilter(manager.CollectionFilter());
    EXPECT_TRUE(chain->PassFilters(c.spider, nullptr));
    EXPECT_FALSE(chain->PassFilters(c.batman, nullptr));

    auto a = manager.CreateFilterPanelConditionByType(QStringLiteral("string"), fSeries, kListTypeMain);
    // The casts here and below are unchecked. They rely on "string" giving a string condition,
    // fIssue an integer one and fRead a bool one.
    static_cast<TStringCondition&>(*a).Init(scContains, QStringLiteral("a"));
    manager.CreateFilterPanelFilter(std::move(a));
    auto issue = manager.CreateFilterPanelCondition(fIssue, kListTypeMain);
    static_cast<TIntegerCondition&>(*issue).Init(icGreater, 5);
    auto read = manager.CreateFilterPanelCondition(fRead, kListTypeMain);
    static_cast<TBoolCondition&>(*read).Init(bcEqual, 1);
    manager.CreateFilterPanelOperatorFilter(std::move(issue), std::move(read), otOR);
    manager.CreateFilterPanelFilter(TStringCondition::CreateAnywhereField(kListTypeMain, scContains));
    // Panel filters are joined by AND. The two conditions of the operator filter form one filter,
    // so their OR is put in brackets, and an empty search text still shows as a pair of quotes.
    EXPECT_EQ(manager.getFilterPanelCaption(),
              QStringLiteral("Series contains 'a' AND (Issue is greater than 5 OR Read equals Yes) AND "
                             "[Any Field] contains ''"));
    // An unknown field and an unknown type name both give null, so callers must check before using
    // the condition.
    EXPECT_EQ(manager.CreateFilterPanelCondition(4242, kListTypeMain), nullptr);
    EXPECT_EQ(manager.CreateFilterPanelConditionByType(QStringLiteral("banana"), fSeries, 2), nullptr);
    std::unique_ptr<TFilterChain> full = manager.getFilterChain();
    // Two filters from the start, alphabet and collection, plus three from the panel.
    EXPECT_EQ(full->Count(), 5);
    TListTypeSet types;
    full->GetListTypes(types);
    EXPECT_TRUE(types.Contains(kListTypeMain));

    TFilter* panel = manager.FilterPanel(0);
    // A null filter passes any item and a null item passes any filter. Only with both present does
    // the condition decide: batman's series contains an "a", emile's does not.
    EXPECT_TRUE(TRootItem::PassFilter(nullptr, c.batman, nullptr));
    EXPECT_TRUE(TRootItem::PassFilter(panel, nullptr, nullptr));
    EXPECT_TRUE(TRootItem::PassFilter(panel, c.batman, nullptr));
    EXPECT_FALSE(TRootItem::PassFilter(panel, c.emile, nullptr));
    // Removal hands ownership to the caller. The raw pointer stays valid because the returned
    // unique_ptr holds the same object.
    std::unique_ptr<TFilter> removed = manager.RemoveFilterPanelFilter(panel);
    EXPECT_EQ(removed.get(), panel);
    EXPECT_EQ(manager.FilterPanelCount(), 2);
    manager.ClearFilterPanelFilters();
    EXPECT_EQ(manager.getFilterPanelCaption(), QString());
}

TEST(FilterManagerTest, SavedFilterListOperations)
{
    FilterCollection c;
    TFilterManager manager;
    TFilterList& list = *manager.FilterList();
    TFilter* first = list.AddNewFilter();
    TFilter* second = list.AddNewFilter();
    EXPECT_EQ(first->Name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(second->Name(), QStringLiteral("-No Name 1-"));
    manager.setActiveFilterByIdx(1, fiMain);
    EXPECT_EQ(manager.getActiveFilter(fiMain), second);

    TFilter edited;
    edited.SetName(QStringLiteral("Edited"));
    // SetFilter stores a copy and the active filter follows the replacement, so the active one is
    // named "Edited" without being the local object. Index 5 is out of range and is ignored.
    list.SetFilter(1, &edited);
    list.SetFilter(5, &edited);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(manager.getActiveFilter(fiMain)->Name(), QStringLiteral("Edited"));
    EXPECT_NE(manager.getActiveFilter(fiMain), &edited);

    list.Move(1, 0);
    EXPECT_EQ(list.getFilter(0)->Name(), QStringLiteral("Edited"));
    // Deleting the active filter leaves none active; the remaining filter does not take its place.
    list.DeleteFilter(list.getFilter(0));
    EXPECT_EQ(manager.getActiveFilter(fiMain), nullptr);
    // Unlike SetFilter, reading a bad index throws.
    EXPECT_THROW(list.getFilter(3), EListError);
    TFilter stranger;
    // A filter that is not in the list cannot become active; the result is null, not the stranger.
    manager.setActiveFilter(fiMCE, &stranger);
    EXPECT_EQ(manager.getActiveFilter(fiMCE), nullptr);
    EXPECT_EQ(TFilterList::ListTypeToPrefix(kListTypeSection), QStringLiteral("Story"));
}

} // namespace

TEST(FilterManagerTest, AUserFieldLeavesTheFiltersOfTheListTypesItLoses)
{
    FilterCollection c;
    TFilterManager manager;
    TDataField* rank =
        AddUserField(c.root, QStringLiteral("Rank"), QStringLiteral("integer"), {kListTypeMain, kListTypeSection});
    // Builds a leaf on the user field for the given list type, so the same field can be tested
    // under both types.
    const auto onRank = [&](int listType) {
        return std::make_unique<TLeafNode>(std::make_unique<TIntegerCondition>(rank->RawID(), QString(), listType));
    };
    TFilter* sections = manager.FilterList()->AddNewFilter();
    sections->RootNode()->AddChildNode(onRank(kListTypeSection));
    // This condition uses a built-in field and must be the one child left after the change.
    sections->RootNode()->AddChildNode(
        std::make_unique<TLeafNode>(std::make_unique<TIntegerCondition>(fIssue, QString(), kListTypeSection)));
    TFilter* comics = manager.FilterList()->AddNewFilter();
    comics->RootNode()->AddChildNode(onRank(kListTypeMain));
    manager.SetQuickSearch(kListTypeSection, QStringLiteral("3"), rank->RawID());
    ASSERT_NE(manager.QuickSearchFilter(), nullptr);

    // Only the collection is told of the change. The manager has to react by itself, dropping the
    // section conditions on this field and keeping those for the main list.
    ChangeUserFieldListTypes(c.root, rank->RawID(), {kListTypeMain});
    EXPECT_EQ(sections->RootNode()->FindConditionNodeByFieldID(rank->RawID()), nullptr);
    EXPECT_EQ(sections->RootNode()->ChildCount(), 1);
    EXPECT_NE(comics->RootNode()->FindConditionNodeByFieldID(rank->RawID()), nullptr);
    EXPECT_EQ(manager.QuickSearchFilter(), nullptr); // left empty, so cleared
}
