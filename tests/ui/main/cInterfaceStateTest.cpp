// The rules of the main window's commands over snapshots of its state, the
// read-only commands, and the caption and status texts.
#include "ui/main/cInterfaceState.h"

#include "support/QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One comic in the list view of a writable collection, selected and current.
TInterfaceSnapshot OneComic()
{
    // The common starting point: the table and several tests below change just the fields they are
    // about. Two collections are set because the command for moving to another collection is
    // hidden when there is only one.
    TInterfaceSnapshot state;
    state.hasItem = true;
    state.hasCurrent = true;
    state.selectedCount = 1;
    state.isMain = true;
    state.status = 3; // in collection
    state.collectionCount = 2;
    return state;
}

// Which of a command's three answers an expectation asks for.
enum class TProperty { Enabled, Visible, Checked };

// One check of a table row: the command's name, the property to ask for and the answer it must
// give.
struct TExpectation {
    const char* command;
    TProperty property;
    bool value;
};

// A row of the table. The change is applied to a fresh OneComic snapshot, so a row states only how
// it differs from that and no row affects another.
struct TInterfaceCase {
    const char* name;
    std::function<void(TInterfaceSnapshot&)> change;
    std::vector<TExpectation> expected;
};

// Short names keep the long lists of expectations below readable as a table.
constexpr auto E = TProperty::Enabled;
constexpr auto V = TProperty::Visible;
constexpr auto C = TProperty::Checked;

bool Property(const TInterfaceCommands& commands, const char* name, TProperty property)
{
    // The rows hold plain character pointers, while the commands are looked up by QString.
    const QString command = QString::fromLatin1(name);
    switch (property) {
    case TProperty::Enabled: return commands.Enabled(command);
    case TProperty::Visible: return commands.Visible(command);
    case TProperty::Checked: return commands.Checked(command);
    }
    // Not reached for the three properties above. It gives the function a return value on every
    // path.
    return false;
}

// Needs no set-up of its own: all that a case needs comes in as its parameter.
class InterfaceTable : public ::testing::TestWithParam<TInterfaceCase> {};

// Runs once per row: build the snapshot, change it, calculate the commands once, then compare
// every listed property. Expectations let one run report all the wrong commands of a row, each
// with its name and property number.
TEST_P(InterfaceTable, CommandsFollowTheState)
{
    TInterfaceSnapshot state = OneComic();
    GetParam().change(state);
    const TInterfaceCommands commands = CalcInterface(state);
    for (const TExpectation& expected : GetParam().expected)
        EXPECT_EQ(Property(commands, expected.command, expected.property), expected.value)
            << expected.command << " property " << int(expected.property);
}

// A row checks only the commands it lists, so a command missing from a row may have either value
// there. The first row changes nothing and fixes the results for the plain OneComic state. Rows
// often come in pairs that differ in one field, which shows the field that decides.
const std::vector<TInterfaceCase> kInterfaceCases = {
    {"OneWritableComic", [](TInterfaceSnapshot&) {},
     {{"acAddItem", E, true},          {"acEditItem", E, true},         {"cmdEditItem", V, true},
      {"acBatchEdit", E, false},       {"cmdBatchEdit", V, false},      {"acDuplicateItem", E, true},
      {"acRemoveItem", E, true},       {"cmdMatchSelectedIssues", V, true}, {"cmdUnMatchIssues", V, false},
      {"cmdLinkCurrentItem", V, true}, {"cmdUnlinkCurrentItem", V, false}, {"cmdReportMissingItem", V, true},
      {"cmdToHave", V, false},         {"cmdToWish", V, true},          {"cmdCurrentItemToCollection", V, false},
      {"cmdCurrentItemToWishList", V, true}, {"acLoanItem", E, true},   {"acReturnItem", E, false},
      {"cmdResetLockFile", V, false},  {"cmdChangeCollection", V, true}, {"acSelectAll", E, true},
      {"cmdEditCurrentItem", E, true}, {"acThumbViewPhotos", E, true}}},
    {"ReadOnlyCollection",
     [](TInterfaceSnapshot& s) {
         // Both flags together bring up the command that resets the lock file. The next row sets
         // readOnly alone, and there the command is hidden and disabled.
         s.readOnly = true;
         s.forcedReadOnly = true;
     },
     {{"acAddItem", E, false},          {"acEditItem", E, false},        {"acBatchEdit", E, false},
      {"acDuplicateItem", E, false},    {"acRemoveItem", E, false},      {"cmdMatchSelectedIssues", V, false},
      {"cmdLinkCurrentItem", V, false}, {"cmdCurrentItemToWishList", V, false}, {"cmdCurrentItemDuplicate", V, false},
      {"acLoanItem", E, false},         {"cmdFindCover", E, false},      {"cmdChangeCollectionstatusMulti", V, false},
      {"cmdChangeCollection", V, false}, {"cmdResetLockFile", V, true}, {"cmdReportMissingItem", V, true},
      {"cmdToWish", V, false},          {"cmdEditCurrentItem", E, false}, {"cmdRemoveCurrentItem", E, false},
      {"cmdUpdateCurrentItem", E, false}}},
    {"ReadOnlyByTheSettingNotTheLockFile", [](TInterfaceSnapshot& s) { s.readOnly = true; },
     {{"cmdResetLockFile", V, false}, {"cmdResetLockFile", E, false}}},
    {"LinkedSingleComic", [](TInterfaceSnapshot& s) { s.linked = true; },
     {{"cmdMatchSelectedIssues", V, false}, {"cmdUnMatchIssues", V, true}, {"cmdUnlinkCurrentItem", V, true},
      {"cmdLinkCurrentItem", V, false}, {"cmdReportMissingItem", V, false}}},
    {"TwoLinkedComicsSelected",
     [](TInterfaceSnapshot& s) {
         // With one linked comic only the unmatch command shows. With two selected both match and
         // unmatch show, as they also do for three comics that are not marked as linked.
         s.linked = true;
         s.selectedCount = 2;
     },
     {{"cmdMatchSelectedIssues", V, true}, {"cmdUnMatchIssues", V, true}, {"cmdReportMissingItem", V, false}}},
    {"CoverFlow", [](TInterfaceSnapshot& s) { s.view = 2; },
     {{"acSelectAll", E, false}, {"tnCoverFlow", E, false}, {"cmdViewList", C, false}}},
    {"CoverFlowWithImages",
     [](TInterfaceSnapshot& s) {
         // Compared with the row before, only the images are new: they enable tnCoverFlow, while
         // selecting all stays disabled in this view.
         s.view = 2;
         s.coverFlowHasImages = true;
     },
     {{"acSelectAll", E, false}, {"tnCoverFlow", E, true}}},
    {"ThumbnailView", [](TInterfaceSnapshot& s) { s.view = 1; },
     {{"acSelectAll", E, true}, {"cmdViewList", C, false}, {"cmdThumbnailView", C, true}, {"acUp", E, false}}},
    {"SeveralComicsOfOneStatus", [](TInterfaceSnapshot& s) { s.selectedCount = 3; },
     {{"acBatchEdit", E, true},        {"cmdBatchEdit", V, true},     {"acEditItem", E, false},
      {"cmdEditItem", V, false},       {"acDuplicateItem", E, false}, {"cmdFindCover", E, false},
      {"cmdToHave", V, true},          {"cmdToHave", E, true},        {"cmdToWish", V, true},
      {"cmdUploadCover", E, false},    {"cmdReportMissingItem", V, false}, {"cmdMatchSelectedIssues", V, true},
      {"cmdUnMatchIssues", V, true}}},
    {"SeveralSelectedWithAFolderAmongThem",
     [](TInterfaceSnapshot& s) {
         // The same three selected rows as in the case before, but not all of them are comics.
         // That turns the result round: batch editing goes off and the plain edit command comes
         // back on.
         s.selectedCount = 3;
         s.allItems = false;
     },
     {{"acBatchEdit", E, false}, {"acEditItem", E, true}, {"acRemoveItem", E, false}, {"cmdToHave", V, false},
      {"cmdChangeCollectionstatusMulti", V, false}, {"cmdChangeCollection", V, false}}},
    {"NothingSelected",
     [](TInterfaceSnapshot& s) {
         // Takes back what OneComic sets, except for the number of collections. Adding a comic
         // must still be possible, as it needs no selection.
         s.hasItem = false;
         s.hasCurrent = false;
         s.selectedCount = 0;
         s.isMain = false;
         s.status = 0;
     },
     {{"acAddItem", E, true},        {"acEditItem", E, false},      {"acRemoveItem", E, false},
      {"acDuplicateItem", E, false}, {"cmdToHave", V, false},       {"cmdCurrentItemToCollection", V, false},
      {"acLoanItem", E, false},      {"cmdEditCurrentItem", E, false}, {"acThumbViewPhotos", E, false},
      {"cmdChangeCollectionstatusMulti", V, true}}},
    {"LoanedComic", [](TInterfaceSnapshot& s) { s.loaned = true; },
     {{"acLoanItem", E, false}, {"acReturnItem", E, true}}},
    {"OneCollectionOnly", [](TInterfaceSnapshot& s) { s.collectionCount = 1; }, {{"cmdChangeCollection", V, false}}},
    {"StoryList", [](TInterfaceSnapshot& s) { s.listType = 4; },
     {{"acBatchEdit", E, false}, {"cmdMatchSelectedIssues", V, false}, {"acThumbViewPhotos", E, false},
      {"acColumnFields", E, true}}},
    {"FolderList", [](TInterfaceSnapshot& s) { s.listType = 1; },
     {{"acColumnFields", E, false}, {"acSortFields", E, false}, {"cmdColumns", E, false}}},
    {"FilterSwitchedOff", [](TInterfaceSnapshot& s) { s.filterExists = true; },
     {{"acEnableFilter", E, true}, {"acEnableFilter", C, false}}},
    {"ListNodeInAFolder",
     [](TInterfaceSnapshot& s) {
         // The node lies one level down, so there is a level to go up to. The next row has a
         // selected node without setting a level, and there going up is disabled.
         s.listHasSelectedNode = true;
         s.listNodeLevel = 1;
         s.folderLevels = {{"Series", false}};
         s.hasFolderPreset = true;
     },
     {{"acUp", E, true}, {"acShowEmptyFolders", E, true}}},
    {"TopLevelListNode", [](TInterfaceSnapshot& s) { s.listHasSelectedNode = true; },
     {{"acUp", E, false}, {"acShowEmptyFolders", E, false}}},
    {"FoldersWithOneNodeOnly",
     [](TInterfaceSnapshot& s) {
         // A single folder leaves nothing to sort, so the sort buttons are hidden. The next row
         // differs only in having three folders and shows them.
         s.foldersInUse = true;
         s.folderNodeCount = 1;
     },
     {{"cxSortAZ", V, false}, {"cxSortRefCount", V, false}}},
    {"FoldersWithSeveralNodes",
     [](TInterfaceSnapshot& s) {
         // Folders are in use as before. Only their number has changed, from one to three.
         s.foldersInUse = true;
         s.folderNodeCount = 3;
     },
     {{"cxSortAZ", V, true}, {"cxSortRefCount", V, true}}},
    {"SkinLight", [](TInterfaceSnapshot& s) { s.skinType = 1; },
     {{"cmdSkinKVXDark", C, false}, {"cmdSkinKVXLight", C, true}, {"cmdSkinNone", C, false}}},
};

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores, or GoogleTest refuses it.
INSTANTIATE_TEST_SUITE_P(Cases, InterfaceTable, ::testing::ValuesIn(kInterfaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A preset of publisher folders over series folders, the series dynamic.
TInterfaceSnapshot FolderNode(int level, bool lookup)
{
    // Levels count from 1 in step with folderLevels: level 1 is Publisher, level 2 is Series
    // Letter, and level 0 is the collection node above both. The flag for a dynamic group stays
    // set whichever level is chosen.
    TInterfaceSnapshot state = OneComic();
    state.hasFolderPreset = true;
    state.folderLevels = {{"Publisher", false}, {"Series Letter", true}};
    state.treeHasDynamicGroup = true;
    state.treeSingleSelection = true;
    state.treeNodeIsLookup = lookup;
    state.treeNodeLevel = level;
    return state;
}

// Level 2 is the dynamic one. All four commands are disabled, yet the captions still name the
// field of the selected level.
TEST(InterfaceLookupCommands, ADynamicLevelDisablesEditingPickListValues)
{
    const TInterfaceCommands commands = CalcInterface(FolderNode(2, true));
    for (const char* name : {"cmdEditLookupItemFromTree", "cmdManageLookupListFromTree", "cmdEditLookupItemFromList",
                             "cmdManageLookupListFromList"})
        EXPECT_FALSE(commands.Enabled(QString::fromLatin1(name))) << name;
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromTree"), "Edit Series Letter...");
    EXPECT_EQ(commands.Caption("cmdManageLookupListFromTree"), "Manage Series Letter List...");
    EXPECT_FALSE(commands.Enabled("btManageList")) << "the deepest level is dynamic";
}

// The preset is the same as in the test before, and its deeper level is still dynamic. What counts
// for these four commands is the level of the selected node, here 1.
TEST(InterfaceLookupCommands, AFolderOfAFixedLevelNamesItsFieldAndEnablesAllFour)
{
    const TInterfaceCommands commands = CalcInterface(FolderNode(1, true));
    for (const char* name : {"cmdEditLookupItemFromTree", "cmdManageLookupListFromTree", "cmdEditLookupItemFromList",
                             "cmdManageLookupListFromList"})
        EXPECT_TRUE(commands.Enabled(QString::fromLatin1(name))) << name;
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromTree"), "Edit Publisher...");
    EXPECT_EQ(commands.Caption("cmdManageLookupListFromTree"), "Manage Publisher List...");
}

TEST(InterfaceLookupCommands, TheCollectionNodeAndGeneralCaptions)
{
    // Level 0 lies above the first folder level and has no field, so the captions fall back to
    // their general wording.
    TInterfaceSnapshot state = FolderNode(0, false);
    state.treeNodeIsRoot = true;
    // The dynamic level is taken out of the preset as well. The deepest level is now a fixed one,
    // which is what enables btManageList.
    state.treeHasDynamicGroup = false;
    state.folderLevels = {{"Publisher", false}};
    const TInterfaceCommands commands = CalcInterface(state);
    EXPECT_FALSE(commands.Enabled("cmdEditLookupItemFromTree"));
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromTree"), "Edit Lookup Item");
    EXPECT_EQ(commands.Caption("cmdManageLookupListFromList"), "Manage Lookup List");
    EXPECT_TRUE(commands.Enabled("btManageList"));
}

TEST(InterfaceLookupCommands, AFolderSelectedInTheListNamesItsLevel)
{
    TInterfaceSnapshot state = OneComic();
    state.hasFolderPreset = true;
    state.folderLevels = {{"Publisher", false}, {"Series", false}};
    state.lookupSelectedInList = true;
    state.listHasSelectedNode = true;
    // Level 2 is the second entry of folderLevels, so the captions speak of Series and not of
    // Publisher.
    state.listNodeLevel = 2;
    TInterfaceCommands commands = CalcInterface(state);
    EXPECT_TRUE(commands.Enabled("cmdEditLookupItemFromList"));
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromList"), "Edit Series...");
    // The list's caption ends without dots here, unlike the tree's "Manage Publisher List...".
    EXPECT_EQ(commands.Caption("cmdManageLookupListFromList"), "Manage Series List");

    // With two rows selected there is no single value to edit, but the list of values as a whole
    // can still be managed.
    state.selectedCount = 2;
    commands = CalcInterface(state);
    EXPECT_FALSE(commands.Enabled("cmdEditLookupItemFromList")) << "one value at a time";
    EXPECT_TRUE(commands.Enabled("cmdManageLookupListFromList"));

    // The collection row lies above the first level: no field to name.
    state.listNodeLevel = 0;
    commands = CalcInterface(state);
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromList"), "Edit Lookup Item");
}

TEST(InterfaceCaptions, PhotoCommandsSpeakOfOneOrSeveral)
{
    // One snapshot is changed step by step, so each check also depends on the fields set before
    // it.
    TInterfaceSnapshot state = OneComic();
    EXPECT_EQ(CalcInterface(state).Caption("acThumbViewPhotos"), "View Photo");
    EXPECT_EQ(CalcInterface(state).Caption("acThumbRegenerate"), "Regenerate Thumbnail");
    state.selectedCount = 4;
    EXPECT_EQ(CalcInterface(state).Caption("acThumbViewPhotos"), "View Selected Photos");
    EXPECT_EQ(CalcInterface(state).Caption("acThumbRegenerate"), "Regenerate Thumbnails");
    // Four rows are still selected, but without an item the caption drops the word "Selected".
    state.hasItem = false;
    EXPECT_EQ(CalcInterface(state).Caption("acThumbViewPhotos"), "View Photos");
    state.inEditMode = true;
    EXPECT_EQ(CalcInterface(state).Caption("cmdToggleEditMode"), "Editing");
}

TEST(ReadOnlyCommands, AReadOnlyCollectionHidesWhatChangesIt)
{
    // The first argument is the collection's read-only state, the second the program's own
    // setting. Here only the collection is read-only.
    const TInterfaceCommands commands = CalcReadOnlyCommands(true, false);
    for (const char* name : {"acEditItem", "acSave", "acExportXML", "cmdManageCollections", "subExport"}) {
        EXPECT_FALSE(commands.Enabled(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(commands.Visible(QString::fromLatin1(name))) << name;
    }
    // The menus are checked for being hidden only, since the calculation leaves their enabled
    // state alone.
    for (const char* name : {"subEdit", "subLoans", "subImport", "Loans"})
        EXPECT_FALSE(commands.Visible(QString::fromLatin1(name))) << name;
    // An unset value differs from false: it says that this calculation has no opinion. Find gives
    // a pointer, which is dereferenced here, so the command has to be among the results.
    EXPECT_FALSE(commands.Find("subEdit")->enabled.has_value()) << "the submenus keep their enabled state";
    EXPECT_FALSE(commands.Enabled("tcCollectionNewTab"));
    EXPECT_TRUE(commands.Enabled("acNew")) << "New follows the program's setting only";

    // The opposite pair of arguments: saving and the edit menu are visible again, while acNew is
    // now hidden by the program's setting.
    const TInterfaceCommands writable = CalcReadOnlyCommands(false, true);
    EXPECT_TRUE(writable.Visible("acSave"));
    EXPECT_TRUE(writable.Visible("subEdit"));
    EXPECT_FALSE(writable.Visible("acNew"));
}

TEST(InterfaceCommands, MergeLaysTheSecondOverTheFirst)
{
    TInterfaceCommands first;
    first["acEditItem"].enabled = true;
    first["acEditItem"].visible = true;
    TInterfaceCommands second;
    // Only enabled is set in the second set. Its visible stays unset, so the merge must keep the
    // first set's true instead of overwriting it with a default.
    second["acEditItem"].enabled = false;
    first.Merge(second);
    EXPECT_FALSE(first.Enabled("acEditItem"));
    EXPECT_TRUE(first.Visible("acEditItem"));
}

// The mark for read-only is added after the file name, and the rest of the caption stays the same.
TEST(WindowCaptionText, NamesTheCollectionAndMarksReadOnly)
{
    EXPECT_EQ(WindowCaption("Inkvault", "Comics.ikv", false), "Inkvault - Comics.ikv");
    EXPECT_EQ(WindowCaption("Inkvault", "Comics.ikv", true), "Inkvault - Comics.ikv (READ ONLY)");
}

// The name is used for the test's name, the parts are the input, and the last field is the whole
// caption, compared exactly.
struct TFilterCaptionCase {
    const char* name;
    TFilterCaptionParts parts;
    const char* expected;
};

class FilterCaptionTable : public ::testing::TestWithParam<TFilterCaptionCase> {};

// Each case stands by itself: one set of parts gives one caption.
TEST_P(FilterCaptionTable, JoinsTheFiltersInForce)
{
    EXPECT_EQ(FilterCaption(GetParam().parts), QString::fromLatin1(GetParam().expected));
}

// Lets each case below fit on a line. The four arguments are all of the same type, so their order
// matters: filter, status, letter, panel.
TFilterCaptionParts Parts(const char* filter, const char* status, const char* letter, const char* panel)
{
    TFilterCaptionParts parts;
    parts.filter = QString::fromLatin1(filter);
    parts.status = QString::fromLatin1(status);
    parts.letter = QString::fromLatin1(letter);
    parts.panel = QString::fromLatin1(panel);
    return parts;
}

// The first part in force stands bare and each later one follows as "(AND ...)", in the order of
// the arguments. A caption led by a filter or a status begins with "Filter: ", while one led by
// the letter does not: "Title starts with B (AND Grade > 9)".
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterCaptionTable,
    ::testing::Values(
        TFilterCaptionCase{"None", Parts("", "", "", ""), "Filter: [None]"},
        TFilterCaptionCase{"FilterStatusLetter", Parts("Marvel", "Wanted", "Title starts with B", ""),
                           "Filter: Marvel (AND Wanted) (AND Title starts with B)"},
        TFilterCaptionCase{"FilterAndPanel", Parts("Marvel", "", "", "Grade > 9"), "Filter: Marvel (AND Grade > 9)"},
        TFilterCaptionCase{"StatusOnly", Parts("", "Wanted", "", ""), "Filter: Wanted"},
        TFilterCaptionCase{"StatusAndLetter", Parts("", "Sold", "Title starts with B", ""),
                           "Filter: Sold (AND Title starts with B)"},
        TFilterCaptionCase{"LetterOnly", Parts("", "", "Title starts with B", ""), "Title starts with B"},
        TFilterCaptionCase{"LetterAndPanel", Parts("", "", "Title starts with B", "Grade > 9"),
                           "Title starts with B (AND Grade > 9)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusTexts, CountsAndNounsLowerCased)
{
    // The noun is lower-cased and put into the pattern, which has the word "items" itself. "Item"
    // therefore gives "12 item items", and that is the expected text.
    EXPECT_EQ(TotalText("%1 %2 items", 12, "Item"), "12 item items");
    EXPECT_EQ(SelectionText("%1 of %2 %3 items", 3, 12, "Publisher"), "3 of 12 publisher items");
    EXPECT_EQ(CollectionStatusFilterKey(3), "strWanted");
    EXPECT_EQ(CollectionStatusFilterKey(8), "strSold");
    // 0 and 9 lie just outside the statuses that have a key, so they give an empty string.
    EXPECT_TRUE(CollectionStatusFilterKey(0).isEmpty());
    EXPECT_TRUE(CollectionStatusFilterKey(9).isEmpty());
}

} // namespace
