// The views over a collection: the state kept across rebuilds, the
// selection service, the switch between the views, node mapping and the
// column and sort presets of the list.
#include "MainViewsFixtures.h"
#include "filters/cCondition.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"

#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>

namespace ik::test {
namespace {

class ViewsTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        AddSampleBooks();
    }
    TcxProviderRecordHandle* CollectionNode() { return List().RootHandle()->Items(0); }
    TcxProviderRecordHandle* ListFolder(const QString& name) { return Child(CollectionNode(), name); }
    void Expand(TcxProviderRecordHandle* handle) { mViews->tlMain->expand(List().IndexOf(handle)); }
    bool IsExpanded(TcxProviderRecordHandle* handle)
    {
        return handle && mViews->tlMain->isExpanded(List().IndexOf(handle));
    }
    TcxProviderRecordHandle* TreeFolder(const QString& name) { return Child(Tree().RootHandle()->Items(0), name); }
    void ChooseFolder(const QString& name)
    {
        mViews->tvMain->setCurrentIndex(Tree().IndexOf(TreeFolder(name)));
        QApplication::processEvents();
    }
};

TEST_F(ViewsTest, RebuildKeepsExpandedFoldersAndTheSelectedItems)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    Expand(ListFolder("DC"));
    Expand(ListFolder("Marvel"));
    SelectInList({Child(ListFolder("Marvel"), "Hulk"), Child(ListFolder("Marvel"), "X-Men")});

    mViews->RefreshListAndTree();

    EXPECT_TRUE(IsExpanded(ListFolder("DC")));
    EXPECT_TRUE(IsExpanded(ListFolder("Marvel")));
    EXPECT_FALSE(IsExpanded(ListFolder("Image")));
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "X-Men"}));
    EXPECT_NE(ListFolder("DC"), nullptr) << "the records are new ones";
}

TEST_F(ViewsTest, RebuildKeepsTheChosenFolderTheItemAndTheTopRow)
{
    for (int i = 0; i < 200; ++i)
        AddBook({QStringLiteral("Marvel %1").arg(i, 3, 10, QLatin1Char('0')), "Marvel", "Comic"});
    ShowCollection({BookFieldID::dfPublisher}, true);
    ChooseFolder("Marvel");
    EXPECT_EQ(mViews->mCurrentList->Count(), 202);
    mViews->SelectItem(mViews->mCurrentList->getItem(150), 120);
    const int top = mViews->tlMain->verticalScrollBar()->value();
    ASSERT_GT(top, 0);

    mViews->RefreshListAndTree();

    EXPECT_EQ(mViews->mCurrentList->Count(), 202) << "still the Marvel folder";
    EXPECT_EQ(Tree().HandleOf(mViews->tvMain->selectionModel()->selectedRows(0).value(0)), TreeFolder("Marvel"));
    EXPECT_EQ(SelectedTitles(), QStringList{"Marvel 149"}); // after Hulk
    EXPECT_EQ(mViews->tlMain->verticalScrollBar()->value(), top);
}

TEST_F(ViewsTest, FolderTreeRebuildListsTheCollectionAsAWalkOfItDoes)
{
    // The rebuild takes the collection node's items from the folder count;
    // each state must list what a walk of the collection lists.
    TFilterManager filters;
    struct TRestore {
        ~TRestore() { SetFilterManager(nullptr); }
    } restore;
    ShowCollection({BookFieldID::dfPublisher}, true);
    mViews->SetManagers(&mManager, &filters);
    const auto rebuilt = [this] {
        mViews->RefreshListAndTree();
        TDataRefList walked(nullptr, nullptr);
        mViews->ListFolderItems(walked, nullptr, mViews->getActiveFilter());
        EXPECT_EQ(CurrentTitles(), Titles(walked));
        return CurrentTitles();
    };
    const auto book = [this](const QString& title) {
        for (TDataItem* item : *mRoot.ItemList())
            if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == title)
                return item;
        return static_cast<TDataItem*>(nullptr);
    };
    EXPECT_EQ(rebuilt(), (QStringList{"Batman", "Hulk", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men"}));

    // A title changed between rebuilds is read again.
    book("Batman")->setValueFromStringForField(Field(BookFieldID::dfTitle), QStringLiteral("Zorro"));
    EXPECT_EQ(rebuilt().last(), "Zorro");

    book("Maus")->SetCollectionStatus(csWanted);
    mViews->mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
    EXPECT_FALSE(rebuilt().contains("Maus"));

    // A filter-panel filter the lists apply but the collection's counts do
    // not (no filter manager of the program): the list still applies it.
    auto dc = std::make_unique<TFilter>();
    auto publisher = std::make_unique<TLookupCondition>(BookFieldID::dfPublisher, QString(), kListTypeMain);
    publisher->SetConditionType(lcEqual);
    publisher->SetLookupItemID(mRoot.PublisherList()->GetLookupItemByName(QStringLiteral("DC"))->Id());
    dc->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(publisher)));
    filters.AddFilterPanelFilter(std::move(dc));
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Watchmen", "Zorro"}));
    // And with the counts applying it too.
    SetFilterManager(&filters);
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Watchmen", "Zorro"}));

    // The active filter on top.
    TFilter* saved = filters.FilterList()->AddNewFilter();
    auto format = std::make_unique<TLookupCondition>(BookFieldID::dfFormat, QString(), kListTypeMain);
    format->SetConditionType(lcEqual);
    format->SetLookupItemID(mRoot.FormatList()->GetLookupItemByName(QStringLiteral("Comic"))->Id());
    saved->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(format)));
    filters.SetActiveMainFilter(saved);
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Zorro"}));
    filters.SetActiveMainFilter(nullptr);
    mViews->SetManagers(&mManager, nullptr);
}

TEST_F(ViewsTest, FilterThatRemovesTheSelectedItemSelectsTheOneAtItsPlace)
{
    ShowCollection({}, true);
    // Batman, Hulk, Maus, Sandman, Spawn, Watchmen, X-Men
    mViews->SelectItem(mViews->mCurrentList->getItem(3));
    ASSERT_EQ(SelectedTitles(), QStringList{"Sandman"});
    mViews->mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
    static_cast<TDataItem*>(mRoot.ItemList()->getItem(2))->SetCollectionStatus(csWanted); // Sandman
    mViews->RefreshListAndTree();
    EXPECT_EQ(SelectedTitles(), QStringList{"Spawn"});

    // Beyond the end: the last one.
    mViews->SelectItem(mViews->mCurrentList->getItem(5));
    static_cast<TDataItem*>(mRoot.ItemList()->getItem(4))->SetCollectionStatus(csWanted); // X-Men
    mViews->RefreshListAndTree();
    EXPECT_EQ(SelectedTitles(), QStringList{"Watchmen"});
}

TEST_F(ViewsTest, SelectedFolderGivesItsItemsOnlyWithChildren)
{
    ShowCollection({BookFieldID::dfPublisher, BookFieldID::dfFormat}, false);
    SelectInList({ListFolder("DC")});
    TDataRefList items(nullptr, nullptr);
    mViews->GetSelectedItems(items, true, true);
    QStringList titles = Titles(items);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Batman", "Sandman", "Watchmen"})) << "the comics in every sub-folder";

    items.Clear();
    mViews->GetSelectedItems(items, true, false);
    EXPECT_EQ(items.Count(), 0) << "a folder row is no comic";

    items.Clear();
    mViews->GetSelectedItems(items, false, false);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.getItem(0)->DisplayString(), "DC");
    EXPECT_EQ(mViews->GetSelectedCount(), 1);
}

TEST_F(ViewsTest, SelectionGoesWithTheSwitchBetweenThumbnailsAndList)
{
    ShowCollection({}, true);
    mViews->tcMain->setCurrentIndex(TMainViews::vThumbnails);
    QListView* thumbs = mViews->tnView;
    thumbs->clearSelection();
    for (int row : {1, 3, 4})
        mViews->SelectThumbnail(thumbs, row);
    EXPECT_EQ(mViews->GetSelectedCount(), 3);

    mViews->tcMain->setCurrentIndex(TMainViews::vList);
    EXPECT_EQ(mViews->mCurrentView, TMainViews::vList);
    EXPECT_EQ(mViews->pnViews->currentWidget(), mViews->tlMain);
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Sandman", "Spawn"}));

    mViews->tcMain->setCurrentIndex(TMainViews::vCards);
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Sandman", "Spawn"}));
}

TEST_F(ViewsTest, NodesMapToTheirObjects)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    const QModelIndex treeRoot = Tree().index(0, 0);
    EXPECT_EQ(mViews->GetDataObjectFromNode(treeRoot), &mRoot);
    EXPECT_EQ(mViews->GetDataObjectFromNode(QModelIndex()), nullptr);
    const QModelIndex firstRow = List().index(0, 1);
    EXPECT_EQ(mViews->GetDataObjectFromNode(firstRow), mViews->mCurrentList->getItem(0));
    EXPECT_EQ(List().data(firstRow).toString(), "DC");
}

TEST_F(ViewsTest, FilteringOffLeavesNoFilterInForce)
{
    TFilterManager filters;
    TFilter* saved = filters.FilterList()->AddNewFilter();
    filters.SetActiveMainFilter(saved);
    mViews->SetManagers(&mManager, &filters);
    EXPECT_EQ(mViews->getActiveFilter(), saved);
    mViews->mActiveFilterEnabled = false;
    EXPECT_EQ(mViews->getActiveFilter(), nullptr);
    mViews->SetManagers(&mManager, nullptr);
}

// --- Column and sort presets ---

TEST_F(ViewsTest, ColumnsComeFromThePresetAndLockBeyondItIsReset)
{
    auto* preset = static_cast<TColumnFieldRefList*>(
        UsePreset(ftColumns, "Three", {BookFieldID::dfTitle, BookFieldID::dfPublisher, BookFieldID::dfFormat}));
    preset->getItem(2)->SetColumnWidth(-1);
    mViews->mColumnLockIdx = 3;
    mViews->SetRoot(&mRoot);
    const auto& columns = List().Columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].tag, BookFieldID::dfTitle);
    EXPECT_EQ(columns[2].width, 100) << "a width below 0 gives the default";
    EXPECT_EQ(mViews->mColumnLockIdx, -1);
    for (const TListColumn& column : columns)
        EXPECT_EQ(column.band, 1);
}

TEST_F(ViewsTest, SavedColumnsKeepTheFolderFieldFirstAndStoreOnlyFieldColumns)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    auto* preset = static_cast<TColumnFieldRefList*>(
        UsePreset(ftColumns, "Mine", {BookFieldID::dfPublisher, BookFieldID::dfTitle, BookFieldID::dfFormat}));
    mViews->mSelectionMode = true;
    mViews->UpdateListViewColumns(false);
    const auto& columns = List().Columns();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_TRUE(columns[0].checkColumn);
    EXPECT_TRUE(columns[1].folderColumn);
    EXPECT_EQ(columns[1].tag, BookFieldID::dfPublisher);

    // The user drags the format column before the title and widens it.
    QHeaderView* header = mViews->tlMain->header();
    header->moveSection(3, 2);
    header->resizeSection(3, 170);
    mViews->SaveColumnWidths();
    ASSERT_EQ(preset->Count(), 3);
    EXPECT_EQ(preset->getItem(0)->Field()->Id(), BookFieldID::dfPublisher);
    EXPECT_EQ(preset->getItem(1)->Field()->Id(), BookFieldID::dfFormat);
    EXPECT_EQ(preset->getItem(1)->ColumnWidth(), 170);
    EXPECT_EQ(preset->getItem(2)->Field()->Id(), BookFieldID::dfTitle);
    for (int i = 0; i < preset->Count(); ++i)
        EXPECT_NE(preset->getItem(i)->Field(), nullptr) << "the check column is not stored";
}

TEST_F(ViewsTest, EditingTheCurrentPresetWithoutOneOpensTheManagerOfThatUse)
{
    mViews->SetRoot(&mRoot);
    mManager.SetActiveFieldList(kListTypeMain, ftColumns, nullptr);
    mManager.SetActiveFieldList(kListTypeMain, ftSort, nullptr);
    mViews->acEditCurrentColumnFieldsExecute();
    mViews->acEditCurrentSortFieldsExecute();
    EXPECT_EQ(mViews->mManagersOpened, (std::vector<int>{ftColumns, ftSort}));
}

TEST_F(ViewsTest, RemovingPresetsKeepsOneActive)
{
    ShowCollection({}, true);
    TFieldListList* sorts = mManager.GetSortFieldListList(kListTypeMain);
    while (sorts->Count() > 1)
        mManager.DeleteFieldRefList(sorts, sorts->getFieldList(0));
    UsePreset(ftSort, "Second", {BookFieldID::dfPublisher});
    mManager.SetActiveFieldList(kListTypeMain, ftSort, sorts->getFieldList(1));
    // A preset that is not active: the first becomes the active one.
    mViews->RemoveFieldSet(0, ftSort);
    ASSERT_EQ(sorts->Count(), 1);
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), sorts->getFieldList(0));
    // The only one: a new default takes its place.
    mViews->RemoveFieldSet(0, ftSort);
    ASSERT_EQ(sorts->Count(), 1);
    EXPECT_NE(sorts->getFieldList(0)->name(), "Second");
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), sorts->getFieldList(0));
}

TEST_F(ViewsTest, PresetMenusShowNamesLiterallyAndMarkTheActiveOne)
{
    QMenu bar;
    QMenu popup;
    mViews->cmdSortOrder = &bar;
    mViews->pmSort = &popup;
    ShowCollection({}, true);
    UsePreset(ftSort, "Tom & Jerry", {BookFieldID::dfTitle});
    mViews->BuildSortMenu();
    for (QMenu* menu : {&bar, &popup}) {
        QStringList checked;
        bool found = false;
        for (QAction* action : menu->actions()) {
            found = found || action->text() == "Tom && Jerry";
            if (action->isChecked())
                checked << action->text();
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(checked, QStringList{"Tom && Jerry"});
    }
    mViews->cmdSortOrder = nullptr;
    mViews->pmSort = nullptr;
}

TEST_F(ViewsTest, ChoosingASortPresetResortsTheList)
{
    ShowCollection({}, true);
    UsePreset(ftSort, "By publisher", {BookFieldID::dfPublisher, BookFieldID::dfTitle});
    const int index = mManager.GetSortFieldListList(kListTypeMain)->Count() - 1;
    mManager.SetActiveFieldList(kListTypeMain, ftSort,
                                mManager.GetSortFieldListList(kListTypeMain)->getFieldList(0));
    mViews->miSortOrderPresetClick(index);
    EXPECT_EQ(CurrentTitles().first(), "Maus") << "no publisher first";
    EXPECT_EQ(CurrentTitles().last(), "X-Men");
    EXPECT_EQ(mViews->tlMain->header()->sortIndicatorSection(), 1) << "the arrow on the publisher column";
}

} // namespace
} // namespace ik::test
