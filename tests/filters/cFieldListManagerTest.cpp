/*
 * Exercises TFieldListManager against XML preset files in a temporary folder. A test usually loads
 * the folder, changes presets or choices through the manager, then saves, reloads or deletes to
 * see which preset each use points at afterwards. An empty folder gives default presets, so a test
 * that needs particular content writes its file before the load. Presets are kept in lists by list
 * type and kind, such as columns or sort, while a choice is a pointer from one use to a preset.
 * The quick sort and the quick group list stand outside those lists and are checked separately.
 */
#include "filters/cFieldListManager.h"

#include "filters/FilterFixtures.h"
#include "filters/UserFieldSteps.h"
#include "services/Logger.h"
#include "support/EntityXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Gives each test a manager that is initialized but not yet loaded, so the test can place files
// before the first LoadFromFolder. Members are destroyed in reverse order: the manager and its
// presets go before mRoot, whose fields the presets refer to.
class FieldListManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // invalid folder path.
        ASSERT_TRUE(mDir.isValid());
        // The trailing slash matters because the helpers below build a path by plain concatenation
        // of mFolder and the file name.
        mFolder = mDir.path() + QLatin1Char('/');
        mManager.Initialize({kListTypeMain, kListTypeSection});
    }
    // Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
    // QFile closes at the end of the scope, which puts the whole text on disk before the caller
    // loads it. The ASSERT leaves only this helper, not the calling test.
    void WriteFile(const QString& name, const QByteArray& text)
    {
        QFile file(mFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened reads as an empty array, so a comparison in the caller fails
    // instead of the helper.
    QByteArray ReadFile(const QString& name)
    {
        QFile file(mFolder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Flattens a preset to its field IDs in entry order, so one comparison covers both content and
    // order. A null preset gives an empty vector, the same as a preset without entries; tests that
    // must tell the two apart check the pointer first.
    std::vector<int> FieldIDs(const TDataFieldRefList* preset)
    {
        std::vector<int> ids;
        for (int i = 0; preset && i < preset->Count(); ++i)
            ids.push_back(preset->getItem(i)->Field()->RawID());
        return ids;
    }
    // Every active choice of every use refers to a preset of its list.
    void ExpectChoicesInLists(TListType listType)
    {
        for (int use = 0; use < kFieldListTypeCount; ++use) {
            TDataFieldRefList* active = mManager.GetActiveFieldList(listType, use);
            TFieldListList* presets = mManager.GetFieldListList(listType, use);
            // A use without a choice is passed over, and so is the quick group list, which can be
            // the active grouping without being a member of any preset list.
            if (active && presets && active != mManager.QuickGroupFields()) {
                EXPECT_GE(presets->getFieldListIndex(active), 0) << "use " << use;
            }
        }
    }

    TFilterTestRoot mRoot;
    QTemporaryDir mDir;
    QString mFolder;
    TFieldListManager mManager;
};

TEST_F(FieldListManagerTest, FirstStartGivesEveryUseItsDefaultPreset)
{
    // The folder is still empty here, so everything checked below comes from the built-in
    // defaults.
    mManager.LoadFromFolder(mFolder);
    for (TListType listType : {kListTypeMain, kListTypeSection}) {
        TFieldListList* columns = mManager.GetColumnFieldListList(listType);
        ASSERT_EQ(columns->Count(), 1);
        TDataFieldRefList* preset = columns->getFieldList(0);
        EXPECT_EQ(preset->name(), QStringLiteral("-No Name-"));
        // Six uses share one column preset object, hence the comparison by pointer. Editing that
        // preset would change the columns of all six until one of them is given another choice.
        for (int use : {ftColumns, ftExportXSLColumns, ftExportTextColumns, ftExportIpodColumns, ftPrintColumns,
                        ftFindDuplicatesColumns})
            EXPECT_EQ(mManager.GetActiveFieldList(listType, use), preset) << use;
        for (int use : {ftSort, ftExportXSLSort, ftExportTextSort, ftPrintSort}) {
            TDataFieldRefList* sort = mManager.GetActiveFieldList(listType, use);
            ASSERT_NE(sort, nullptr);
            EXPECT_EQ(sort->ListType(), listType);
            EXPECT_EQ(FieldIDs(sort), std::vector<int>{fSeries});
            // The downcast relies on the kind of use: the active list of a sort use is a
            // TSortFieldRefList, whose entries carry an order besides the field.
            EXPECT_EQ(static_cast<TSortFieldRefList*>(sort)->getItem(0)->SortOrder(), 1);
        }
        TDataFieldRefList* group = mManager.GetActiveGroupFields(listType);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(FieldIDs(group), std::vector<int>{fSeries});
        EXPECT_EQ(group->name(), QStringLiteral("Series"));
    }
    EXPECT_EQ(FieldIDs(mManager.GetActiveColumnFields(kListTypeMain)),
              (std::vector<int>{fSeries, fIssue, fFullTitle, fPublisher}));
    EXPECT_EQ(static_cast<TColumnFieldRefList*>(mManager.GetActiveColumnFields(kListTypeMain))->getItem(0)->ColumnWidth(),
              200);
    EXPECT_EQ(FieldIDs(mManager.GetActiveColumnFields(kListTypeSection)), std::vector<int>{fTitle});
    // Without files the second sort order starts on the same preset as the main sort. The reload
    // test further down shows that it does not come back this way once a sort file has been read.
    EXPECT_EQ(mManager.GetMCESortFields(kListTypeMain), mManager.GetActiveSortFields(kListTypeMain));
    EXPECT_EQ(mManager.GetReassignIndexSortFields(kListTypeMain)->name(), QStringLiteral("reassignindexfields"));
    EXPECT_EQ(FieldIDs(mManager.GetActiveFieldList(kListTypeMain, ftPrefill)),
              (std::vector<int>{fGrade, fQuantity, fPurchasePrice, fPurchaseDate}));
    EXPECT_EQ(mManager.GetActiveFieldList(kListTypeMain, ftPrefill)->name(), QStringLiteral("Default prefill"));
    // The section list has neither a prefill set nor a reassign-index sort, so these uses stay
    // null and callers have to allow for that.
    EXPECT_EQ(mManager.GetActiveFieldList(kListTypeSection, ftPrefill), nullptr);
    EXPECT_EQ(mManager.GetActiveFieldList(kListTypeSection, ftReassignIndexSort), nullptr);
}

TEST_F(FieldListManagerTest, SavedPresetsChoicesAndQuickSortComeBack)
{
    mManager.LoadFromFolder(mFolder);
    TDataFieldRefList* second = mManager.AddNewFieldList(kListTypeMain, ftColumns);
    auto* columns = static_cast<TColumnFieldRefList*>(second);
    // The new preset is emptied first so that the publisher column is entry 0, whatever the preset
    // started with.
    columns->ClearAndFree();
    columns->AddColumn(mRoot.Field(fPublisher), 150);
    // The ampersand has to survive twice: escaped and unescaped in the XML file, and doubled in
    // the menu caption checked at the end.
    columns->SetName(QStringLiteral("Mine & yours"));
    mManager.SetPrintColumnFields(kListTypeMain, second);
    mManager.SetExportIPodColumnFields(kListTypeMain, second);
    TSortFieldRefList* quick = mManager.GetQuickSortFields(kListTypeMain, true);
    quick->AddSortField(mRoot.Field(fIssue), -1);
    auto* prefill = static_cast<TPrefillFieldRefList*>(mManager.GetPreffilFields());
    // By the default prefill order, entry 0 is the grade and entry 3 the purchase date, so one
    // entry is saved with a value text and the other with the use-now flag.
    prefill->getItem(0)->SetValueText(QStringLiteral("9.8"));
    prefill->getItem(3)->SetUseNow(true);
    mManager.SaveToFolder(mFolder);

    // The file starts with the three bytes of the UTF-8 byte order mark. The hex escape ends at
    // the "<" because that is not a hex digit; a letter from a to f in that place would be taken
    // into the escape.
    EXPECT_TRUE(ReadFile(QStringLiteral("itemcolumns.xml")).startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(ReadFile(QStringLiteral("details4sort.xml")).contains("<sortfieldlists>"));
    // The quick sort is stored in the same file as the sort presets and is told apart only by this
    // attribute.
    EXPECT_TRUE(ReadFile(QStringLiteral("itemsort.xml")).contains("quicksort=\"true\""));

    // A second manager shares no state with the first, so whatever it holds was read from the
    // files.
    TFieldListManager reloaded;
    reloaded.Initialize({kListTypeMain, kListTypeSection});
    reloaded.LoadFromFolder(mFolder);
    TFieldListList* list = reloaded.GetColumnFieldListList(kListTypeMain);
    ASSERT_EQ(list->Count(), 2);
    // The lookup ignores letter case: "MINE & YOURS" finds "Mine & yours".
    TDataFieldRefList* mine = list->getFieldListByName(QStringLiteral("MINE & YOURS"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(static_cast<TColumnFieldRefList*>(mine)->getItem(0)->ColumnWidth(), 150);
    EXPECT_EQ(reloaded.GetPrintColumnFields(kListTypeMain), mine);
    EXPECT_EQ(reloaded.GetExportIPodColumnFields(kListTypeMain), mine);
    // Only the print and iPod choices were moved to the second preset, so the main choice must
    // still be the first one after the reload.
    EXPECT_EQ(reloaded.GetActiveColumnFields(kListTypeMain), list->getFieldList(0));
    // The quick sort is in force again, and the main sort choice gives way to it.
    EXPECT_EQ(reloaded.GetActiveSortFields(kListTypeMain), nullptr);
    TSortFieldRefList* quickBack = reloaded.GetQuickSortFields(kListTypeMain, false);
    ASSERT_NE(quickBack, nullptr);
    EXPECT_EQ(quickBack->getItem(0)->SortOrder(), -1);
    // The file holds the default preset and the quick sort, but the count is 1: the flagged entry
    // is kept apart and never becomes a selectable preset. The print sort keeps a preset, since
    // the quick sort replaces the main choice only.
    EXPECT_EQ(reloaded.GetSortFieldListList(kListTypeMain)->Count(), 1);
    EXPECT_NE(reloaded.GetPrintSortFields(kListTypeMain), nullptr);
    auto* prefillBack = static_cast<TPrefillFieldRefList*>(reloaded.GetPreffilFields());
    EXPECT_EQ(prefillBack->getItem(0)->ValueText(), QStringLiteral("9.8"));
    EXPECT_TRUE(prefillBack->getItem(3)->UseNow());

    TFieldSetMenu menu;
    int clicked = -1;
    // The menu holds one leading item and then one item for each preset. The image index 83 marks
    // the preset chosen for the given use, here the second one for printing; the other preset gets
    // -1.
    reloaded.InitFieldSetMenu(&menu, kListTypeMain, ftPrintColumns, [&](int tag) { clicked = tag; }, {}, 83);
    ASSERT_EQ(menu.items.size(), 3u);
    EXPECT_EQ(menu.items[0].tag, -3);
    EXPECT_TRUE(menu.items[1].beginGroup);
    EXPECT_EQ(menu.items[2].caption, QStringLiteral("Mine && yours"));
    EXPECT_EQ(menu.items[2].imageIndex, 83);
    EXPECT_EQ(menu.items[1].imageIndex, -1);
    menu.items[2].onClick();
    // The tag passed on is the index in the preset list, not in the menu: menu item 2 is preset 1.
    EXPECT_EQ(clicked, 1);
}

TEST_F(FieldListManagerTest, FilesWithUnknownFieldsOrQuickSortOnlyFallBackAsDescribed)
{
    // Field 777 does not exist, which leaves this preset without a usable column. It is dropped
    // although the file marks it as the main choice, and the default preset takes its place.
    WriteFile(QStringLiteral("itemcolumns.xml"),
              "<columnfieldslist><columnfields activemain=\"true\"><name>Old</name>"
              "<column id=\"777\" width=\"50\"/></columnfields></columnfieldslist>");
    // No sort preset is marked active here. The quick sort takes over the main use, and the uses
    // without a stored choice fall back to the first preset, "By issue".
    WriteFile(QStringLiteral("itemsort.xml"),
              "<sortfieldlists><sortfields><name>By issue</name><column id=\"112\" order=\"-1\"/></sortfields>"
              "<sortfields quicksort=\"true\"><column id=\"13\"/></sortfields></sortfieldlists>");
    WriteFile(QStringLiteral("prefill.xml"),
              "<prefillfieldlists><prefillfields><column id=\"3\"/><column id=\"21\"><value>1.5</value></column>"
              "</prefillfields></prefillfieldlists>");
    mManager.LoadFromFolder(mFolder);
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    ASSERT_EQ(columns->Count(), 1);
    EXPECT_EQ(columns->getFieldList(0)->name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), columns->getFieldList(0));

    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), nullptr);
    ASSERT_NE(mManager.GetQuickSortFields(kListTypeMain, false), nullptr);
    EXPECT_EQ(mManager.GetExportXSLSortFields(kListTypeMain)->name(), QStringLiteral("By issue"));
    EXPECT_EQ(mManager.GetPrintSortFields(kListTypeMain)->name(), QStringLiteral("By issue"));
    // Choosing a preset ends the header-click sort.
    mManager.SetActiveSortFields(kListTypeMain, mManager.GetPrintSortFields(kListTypeMain));
    EXPECT_EQ(mManager.GetQuickSortFields(kListTypeMain, false), nullptr);
    // A field that may not be pre-filled is skipped.
    EXPECT_EQ(FieldIDs(mManager.GetPreffilFields()), std::vector<int>{fPurchasePrice});
}

TEST_F(FieldListManagerTest, ReReadingASortFileWithoutAQuickSortEndsTheQuickSortInForce)
{
    WriteFile(QStringLiteral("itemsort.xml"),
              "<sortfieldlists><sortfields><name>By issue</name><column id=\"112\"/></sortfields>"
              "<sortfields quicksort=\"true\"><column id=\"13\"/></sortfields></sortfieldlists>");
    mManager.LoadFromFolder(mFolder);
    ASSERT_NE(mManager.GetQuickSortFields(kListTypeMain, false), nullptr);

    WriteFile(QStringLiteral("itemsort.xml"),
              "<sortfieldlists><sortfields><name>By series</name><column id=\"13\"/></sortfields></sortfieldlists>");
    // The same manager loads again, so a quick sort left from the first load would still hide the
    // main choice. It has to be dropped before the only preset in the new file can become active.
    mManager.LoadFromFolder(mFolder);
    EXPECT_EQ(mManager.GetQuickSortFields(kListTypeMain, false), nullptr);
    ASSERT_NE(mManager.GetActiveSortFields(kListTypeMain), nullptr);
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain)->name(), QStringLiteral("By series"));
}

TEST_F(FieldListManagerTest, MalformedFileKeepsDefaultsLogsAndKeepsACopy)
{
    // The folder for the log file must exist before the load, or the message would have nowhere to
    // go.
    QDir().mkpath(QFileInfo(LogFilePath()).path());
    SetCurrentLogLevel(kLogError);
    WriteFile(QStringLiteral("itemcolumns.xml"), "<columnfieldslist><columnfields>");
    mManager.LoadFromFolder(mFolder);
    // The log level is shared by the whole process. It is set back before the first check, so a
    // failing ASSERT cannot leave logging switched on for later tests.
    SetCurrentLogLevel(-1);
    EXPECT_EQ(mManager.GetColumnFieldListList(kListTypeMain)->Count(), 1);
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain)->name(), QStringLiteral("-No Name-"));
    // The copy must hold the bytes as they were read, because a later save writes itemcolumns.xml
    // anew from the defaults.
    EXPECT_EQ(ReadFile(QStringLiteral("itemcolumns.xml.damaged")), QByteArray("<columnfieldslist><columnfields>"));
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("itemcolumns.xml is not valid XML"));
}

TEST_F(FieldListManagerTest, AFileThatDeclaresEntitiesIsRefusedLoggedAndKept)
{
    // The document for this test starts as a file the manager saved itself, so the entity
    // declarations are the only thing in it to object to.
    mManager.LoadFromFolder(mFolder);
    ASSERT_NE(mManager.GetActiveColumnFields(kListTypeMain), nullptr);
    mManager.GetActiveColumnFields(kListTypeMain)->SetName(QStringLiteral("NAME"));
    mManager.SaveToFolder(mFolder);
    // Saved files begin with a byte order mark. Removing U+FEFF makes the text start at the XML
    // declaration before the entities are worked in.
    const QString text = QString::fromUtf8(ReadFile(QStringLiteral("itemcolumns.xml"))).remove(QChar(0xFEFF));
    ASSERT_TRUE(text.contains(QStringLiteral("NAME")));
    const QByteArray nested = WithNestedEntities(text, QStringLiteral("NAME")).toUtf8();
    WriteFile(QStringLiteral("itemcolumns.xml"), nested);

    QDir().mkpath(QFileInfo(LogFilePath()).path());
    // An old log is deleted first, so the message found at the end can only stem from this load.
    QFile::remove(LogFilePath());
    SetCurrentLogLevel(kLogError);
    TFieldListManager fresh;
    fresh.Initialize({kListTypeMain, kListTypeSection});
    fresh.LoadFromFolder(mFolder);
    SetCurrentLogLevel(-1);
    EXPECT_EQ(fresh.GetColumnFieldListList(kListTypeMain)->Count(), 1);
    EXPECT_EQ(fresh.GetActiveColumnFields(kListTypeMain)->name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(ReadFile(QStringLiteral("itemcolumns.xml.damaged")), nested);
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("itemcolumns.xml declares XML entities, which are not read"));
}

TEST_F(FieldListManagerTest, ReloadingOrDeletingLeavesNoChoiceOnAFreedPreset)
{
    mManager.LoadFromFolder(mFolder);
    TDataFieldRefList* extra = mManager.AddNewFieldList(kListTypeMain, ftSort);
    mManager.SetMCESortFields(kListTypeMain, extra);
    mManager.SetActiveSortFields(kListTypeMain, extra);
    TDataFieldRefList* group = mManager.GetActiveGroupFields(kListTypeMain);
    // SetQuickGroupFieldList copies the entries of the preset. That is what lets the preset be
    // deleted below while the quick group list goes on naming the series field.
    mManager.SetQuickGroupFieldList(group, kListTypeMain);

    // Deleting re-points every use, the second sort order included; the
    // quick group list holds its own entries.
    TFieldListList* sorts = mManager.GetSortFieldListList(kListTypeMain);
    mManager.DeleteFieldRefList(sorts, extra);
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), sorts->getFieldList(0));
    EXPECT_EQ(mManager.GetMCESortFields(kListTypeMain), sorts->getFieldList(0));
    mManager.DeleteFieldRefList(mManager.GetGroupFieldListList(kListTypeMain), group);
    ASSERT_EQ(mManager.QuickGroupFields()->Count(), 1);
    EXPECT_EQ(mManager.QuickGroupFields()->getItem(0)->Field(), mRoot.Field(fSeries));
    mManager.ClearQuickGroupFieldList();
    // With the chosen group preset deleted and the quick list cleared, the main list is left
    // without a grouping.
    EXPECT_EQ(mManager.GetActiveGroupFields(kListTypeMain), nullptr);

    // A second load frees and re-reads every preset: the choices follow.
    mManager.AddNewFieldList(kListTypeMain, ftSort);
    // Index 1 is the preset just added, as the deletion above left one sort preset in the list.
    mManager.SetMCESortFields(kListTypeMain, sorts->getFieldList(1));
    mManager.SaveToFolder(mFolder);
    mManager.LoadFromFolder(mFolder);
    ExpectChoicesInLists(kListTypeMain);
    ExpectChoicesInLists(kListTypeSection);
    // The choice for the second sort order does not survive the reload. It must become null rather
    // than keep pointing at a preset that the load has freed.
    EXPECT_EQ(mManager.GetMCESortFields(kListTypeMain), nullptr);
}

TEST_F(FieldListManagerTest, RemovingAFieldCleansPresetsAndQuickLists)
{
    mManager.LoadFromFolder(mFolder);
    TDataField* series = mRoot.Field(fSeries);
    mManager.GetQuickSortFields(kListTypeMain, true)->AddSortField(series, 1);
    mManager.SetQuickGroupFieldList(mManager.GetActiveGroupFields(kListTypeMain), kListTypeMain);
    mManager.RemoveField(kListTypeMain, series);
    EXPECT_EQ(FieldIDs(mManager.GetActiveColumnFields(kListTypeMain)), (std::vector<int>{fIssue, fFullTitle, fPublisher}));
    // Asking for a quick sort did not clear the main choice, so both exist here. Both stay in
    // place with no entries after the removal, whereas the emptied quick group list goes away
    // altogether.
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain)->Count(), 0);
    EXPECT_EQ(mManager.GetQuickSortFields(kListTypeMain, false)->Count(), 0);
    EXPECT_EQ(mManager.QuickGroupFields(), nullptr);
    // RemoveField works on one list type only, so the section columns are untouched.
    EXPECT_EQ(FieldIDs(mManager.GetActiveColumnFields(kListTypeSection)), std::vector<int>{fTitle});
}

TEST_F(FieldListManagerTest, NamesListTypesAndFixedUses)
{
    mManager.LoadFromFolder(mFolder);
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    columns->getFieldList(0)->SetName(QStringLiteral("preset 1"));
    mManager.AddNewFieldList(kListTypeMain, ftColumns)->SetName(QStringLiteral("PRESET 2"));
    // The two names already taken are written in other letter cases, yet the next preset has to be
    // "Preset 3".
    EXPECT_EQ(mManager.AddNewFieldList(kListTypeMain, ftColumns)->name(), QStringLiteral("Preset 3"));

    EXPECT_EQ(mManager.GetFieldListList(7, ftColumns), nullptr);
    EXPECT_EQ(mManager.GetFieldListList(kListTypeMain, 14), nullptr);
    EXPECT_EQ(mManager.GetActiveFieldList(7, ftSort), nullptr);
    // Setting a choice for an unknown list type has no result to check; the call only has to
    // return without harm.
    mManager.SetActiveFieldList(7, ftColumns, columns->getFieldList(1));
    EXPECT_EQ(mManager.AddNewFieldList(7, ftColumns), nullptr);

    TDataFieldRefList* first = mManager.GetReassignIndexSortFields(kListTypeMain);
    // The reassign-index sort is a fixed use: the request to switch to another list is ignored and
    // the first one stays.
    mManager.SetActiveFieldList(kListTypeMain, ftReassignIndexSort, mManager.AddNewFieldList(kListTypeMain, ftReassignIndexSort));
    EXPECT_EQ(mManager.GetActiveFieldList(kListTypeMain, ftReassignIndexSort), first);
    mManager.SetActiveFieldList(kListTypeSection, ftMCESort, columns->getFieldList(0));
    EXPECT_EQ(mManager.GetActiveFieldList(kListTypeSection, ftMCESort), nullptr);
    EXPECT_EQ(TFieldListManager::FilePrefix(kListTypeSection), QStringLiteral("details4"));
}

} // namespace

TEST_F(FieldListManagerTest, AUserFieldLeavesThePresetsOfTheListTypesItLoses)
{
    mManager.LoadFromFolder(mFolder);
    TDataField* shelf =
        AddUserField(mRoot, QStringLiteral("Shelf"), QStringLiteral("string"), {kListTypeMain, kListTypeSection});
    // The ID is copied out because the later steps find the field by ID and the shelf pointer need
    // not outlive the field.
    const int shelfID = shelf->RawID();
    auto* mainColumns = static_cast<TColumnFieldRefList*>(mManager.GetActiveColumnFields(kListTypeMain));
    auto* sectionColumns = static_cast<TColumnFieldRefList*>(mManager.GetActiveColumnFields(kListTypeSection));
    mainColumns->AddColumn(shelf, 80);
    sectionColumns->AddColumn(shelf, 80);
    mManager.GetQuickSortFields(kListTypeSection, true)->AddSortField(shelf, 1);

    // The call names neither the manager nor a preset, yet the presets of mManager must follow the
    // change. Section loses the field in its columns and its quick sort, while main keeps it as
    // the last column.
    ChangeUserFieldListTypes(mRoot, shelfID, {kListTypeMain});
    EXPECT_EQ(FieldIDs(sectionColumns), std::vector<int>{fTitle});
    EXPECT_EQ(mManager.GetQuickSortFields(kListTypeSection, false)->Count(), 0);
    EXPECT_EQ(FieldIDs(mainColumns).back(), shelfID);

    // Removing the field takes it out of every list type it still has.
    RemoveUserFieldDataField(mRoot, shelfID);
    EXPECT_EQ(FieldIDs(mainColumns), (std::vector<int>{fSeries, fIssue, fFullTitle, fPublisher}));
}

TEST_F(FieldListManagerTest, NewItemsOfTheRootAreFilledFromTheCurrentPrefillSet)
{
    // The current manager is a process-wide pointer, so it is saved here and put back at the end.
    // The checks use EXPECT, which lets the restoring line run even after a failure and keeps the
    // pointer from outliving mManager.
    TFieldListManager* saved = FieldListManager();
    SetFieldListManager(nullptr);
    EXPECT_EQ(mRoot.CurrentPrefillSet(), nullptr);
    InstallPrefillSetSource(mRoot);
    EXPECT_EQ(mRoot.CurrentPrefillSet(), nullptr); // no manager is current
    // The source was installed while no manager was current. It therefore has to look the manager
    // up on each request, not once at installation.
    SetFieldListManager(&mManager);
    EXPECT_EQ(mRoot.CurrentPrefillSet(), mManager.GetPreffilFields());
    SetFieldListManager(saved);
}
