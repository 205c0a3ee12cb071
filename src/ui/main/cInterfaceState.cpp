/*
 * Turns a snapshot of the main window into states per command, and builds the window's caption and
 * status texts; nothing here keeps state between calls. CalcInterface runs three calculators that
 * write into one TInterfaceCommands map, where an unset field means the property is not touched.
 * CalcReadOnlyCommands builds a second map from the read-only flags alone. The two maps share
 * names such as acEditItem, so when they are joined with Merge, the fields of the map laid on last
 * decide. The text functions work from their arguments and the fixed table of status filters.
 */
#include "ui/main/cInterfaceState.h"

#include <array>

// The pointer leads into the map itself. Adding other commands does not invalidate it, but it must
// not outlive this object.
const TCommandState* TInterfaceCommands::Find(const QString& name) const
{
    const auto it = commands.find(name);
    return it == commands.end() ? nullptr : &it->second;
}

// False stands both for a command that is switched off and for one the calculation leaves alone;
// Find and the optional field tell the two apart. Visible and Checked work the same way.
bool TInterfaceCommands::Enabled(const QString& name) const
{
    const TCommandState* state = Find(name);
    return state && state->enabled.value_or(false);
}

bool TInterfaceCommands::Visible(const QString& name) const
{
    const TCommandState* state = Find(name);
    return state && state->visible.value_or(false);
}

bool TInterfaceCommands::Checked(const QString& name) const
{
    const TCommandState* state = Find(name);
    return state && state->checked.value_or(false);
}

QString TInterfaceCommands::Caption(const QString& name) const
{
    const TCommandState* state = Find(name);
    return state && state->caption ? *state->caption : QString();
}

// Works field by field: if these states hold enabled = true and caption "Edit", and the other
// holds just enabled = false, the result is disabled and still captioned "Edit". A name known only
// to the other map is added here.
void TInterfaceCommands::Merge(const TInterfaceCommands& other)
{
    for (const auto& [name, state] : other.commands) {
        TCommandState& own = commands[name];
        if (state.enabled)
            own.enabled = state.enabled;
        if (state.visible)
            own.visible = state.visible;
        if (state.checked)
            own.checked = state.checked;
        if (state.caption)
            own.caption = state.caption;
    }
}

namespace {

// A bar command that is shown exactly when it can be used.
void SetShown(TInterfaceCommands& result, const QString& name, bool enabled)
{
    result[name].enabled = enabled;
    result[name].visible = enabled;
}

// Leaves visible unset, so a command handled here keeps whatever visibility it has.
void SetEnabled(TInterfaceCommands& result, const QString& name, bool enabled)
{
    result[name].enabled = enabled;
}

// The label of a folder level by its index; empty outside the preset.
const TFolderLevel* LevelAt(const TInterfaceSnapshot& state, int index)
{
    // Callers pass a node level less one, so a node of level 0 arrives as -1 and gets null. The
    // returned pointer leads into the snapshot and is valid as long as its folderLevels are
    // unchanged.
    if (index < 0 || index >= static_cast<int>(state.folderLevels.size()))
        return nullptr;
    return &state.folderLevels[static_cast<std::size_t>(index)];
}

// The rules combine two things that can differ: whether there is a current item (item) and how
// many rows are selected (n). Conditions without ro stay usable in a read-only collection.
void CalcItemCommands(const TInterfaceSnapshot& s, TInterfaceCommands& r)
{
    const bool ro = s.readOnly;
    const bool comics = s.listType == 2;
    const int n = s.selectedCount;
    const bool item = s.hasItem;

    SetEnabled(r, QStringLiteral("acAddItem"), !ro);
    // Batch editing and single editing exclude each other, because edit below requires !batch.
    // With three comics selected, a current item and a writable collection, batch is true and edit
    // false; with listType 1 the same selection gives edit instead. When read-only, both are false
    // and both bar commands are hidden.
    const bool batch = s.allItems && comics && item && n > 1 && !ro;
    SetEnabled(r, QStringLiteral("acBatchEdit"), batch);
    const bool edit = (item || n >= 1) && !ro && !batch;
    SetEnabled(r, QStringLiteral("acEditItem"), edit);
    r[QStringLiteral("cmdEditItem")].visible = edit;
    r[QStringLiteral("cmdBatchEdit")].visible = batch;
    SetEnabled(r, QStringLiteral("acDuplicateItem"), item && n <= 1 && !ro);
    SetEnabled(r, QStringLiteral("acRemoveItem"), s.allItems && item && !ro);

    // The linked flag describes one item, so it decides just for a single selection: then either
    // the match or the unmatch command is shown. From two selected items on, both are shown, since
    // the selection may be mixed.
    SetShown(r, QStringLiteral("cmdMatchSelectedIssues"), s.allItems && comics && item && (n >= 2 || !s.linked) && !ro);
    SetShown(r, QStringLiteral("cmdUnMatchIssues"), s.allItems && comics && item && (s.linked || n >= 2) && !ro);
    SetShown(r, QStringLiteral("cmdLinkCurrentItem"), comics && s.isMain && !s.linked && !ro);
    SetShown(r, QStringLiteral("cmdUnlinkCurrentItem"), comics && s.isMain && s.linked && !ro);
    SetShown(r, QStringLiteral("cmdReportMissingItem"), comics && item && !s.linked && n == 1);
    SetEnabled(r, QStringLiteral("cmdUploadCover"), comics && item && n == 1);

    for (const char* name : {"acThumbRotateLeft", "acThumbRotateRight", "acThumbRegenerate", "acThumbViewPhotos"})
        SetEnabled(r, QString::fromLatin1(name), item && n > 0 && comics);

    SetEnabled(r, QStringLiteral("acLoanItem"), item && !s.loaned && !ro);
    SetEnabled(r, QStringLiteral("acReturnItem"), item && s.loaned && !ro);

    // The statuses in the order of the commands below.
    constexpr std::array<int, 6> statuses{1, 2, 3, 4, 5, 6};
    constexpr std::array<const char*, 6> multi{"cmdToNotInCollection", "cmdToWish", "cmdToHave",
                                               "cmdToForSale",        "cmdToOnOrder", "cmdToSold"};
    constexpr std::array<const char*, 6> single{"cmdCurrentItemNotInCollection", "cmdCurrentItemToWishList",
                                                "cmdCurrentItemToCollection",   "cmdCurrentItemToForSale",
                                                "cmdCurrentItemOnOrder",        "cmdCurrentItemToSold"};
    // The three arrays are paired by position, so a new status needs an entry at the same index in
    // each. With status 3 and one item selected, i = 2 finds no difference and hides cmdToHave
    // while the other five are shown. With two selected, all six are shown, as the others may have
    // another status.
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const bool differs = s.status != statuses[i];
        // A status change is a change of the collection: none while it is read-only.
        SetShown(r, QString::fromLatin1(multi[i]), s.allItems && ((item && differs) || n > 1) && !ro);
        SetShown(r, QString::fromLatin1(single[i]), s.isMain && differs && !ro);
    }
    SetShown(r, QStringLiteral("cmdCurrentItemDuplicate"), s.isMain && !ro);
    SetEnabled(r, QStringLiteral("cmdFindCover"), item && n <= 1 && !ro);
    // Depends on the lock file's flag instead of ro, so the command appears exactly when the
    // read-only state was forced.
    SetShown(r, QStringLiteral("cmdResetLockFile"), s.forcedReadOnly);
    // Editing, removing and updating change the collection: not while it is read-only.
    for (const char* name : {"cmdEditCurrentItem", "cmdRemoveCurrentItem", "cmdUpdateCurrentItem"})
        SetEnabled(r, QString::fromLatin1(name), s.hasCurrent && !ro);
    SetShown(r, QStringLiteral("cmdChangeCollectionstatusMulti"), s.allItems && !ro);
    SetShown(r, QStringLiteral("cmdChangeCollection"), s.allItems && item && s.collectionCount > 1 && comics && !ro);

    // The photo commands speak of one photo or of several.
    const TInterfaceTexts& t = s.texts;
    // The plural texts are the start values and stay for an empty selection. One item switches
    // both captions to the singular; several change just the view caption, because the plural
    // regenerate text already fits.
    QString view = t.viewPhotos;
    QString regenerate = t.regenerateThumbnails;
    if (item && n > 1) {
        view = t.viewSelectedPhotos;
    } else if (item && n == 1) {
        view = t.viewPhoto;
        regenerate = t.regenerateThumbnail;
    }
    r[QStringLiteral("acThumbViewPhotos")].caption = view;
    r[QStringLiteral("acThumbRegenerate")].caption = regenerate;
}

void CalcViewCommands(const TInterfaceSnapshot& s, TInterfaceCommands& r)
{
    r[QStringLiteral("pnTree")].visible = s.treeShowing && s.treeHasContent;
    SetEnabled(r, QStringLiteral("acShowEmptyFolders"), !s.folderLevels.empty());
    // Going up needs the list view and a node below the top level; at level 0 there is no parent
    // to go to.
    SetEnabled(r, QStringLiteral("acUp"), s.view == 0 && s.listHasSelectedNode && s.listNodeLevel > 0);
    SetEnabled(r, QStringLiteral("acSelectAll"), s.view != 2);
    SetEnabled(r, QStringLiteral("acEnableFilter"), s.filterExists);
    r[QStringLiteral("acEnableFilter")].checked = s.filterEnabled;
    const bool itemList = s.listType != 0 && s.listType != 1;
    for (const char* name : {"acColumnFields", "acSortFields", "cmdColumns", "cmdSortOrder"})
        SetEnabled(r, QString::fromLatin1(name), itemList);
    SetEnabled(r, QStringLiteral("tnCoverFlow"), s.coverFlowHasImages);

    // Views 2 and 3 set neither check mark, so both fields stay unset and the two commands keep
    // the marks they had.
    if (s.view == 0) {
        r[QStringLiteral("cmdViewList")].checked = true;
        r[QStringLiteral("cmdThumbnailView")].checked = false;
    } else if (s.view == 1) {
        r[QStringLiteral("cmdViewList")].checked = false;
        r[QStringLiteral("cmdThumbnailView")].checked = true;
    }
    // Sorting the folders makes sense from two nodes on, so one node or none hides both buttons.
    const bool sortButtons = s.foldersInUse && s.folderNodeCount > 1;
    r[QStringLiteral("cxSortRefCount")].visible = sortButtons;
    r[QStringLiteral("cxSortAZ")].visible = sortButtons;
    r[QStringLiteral("cmdToggleEditMode")].caption = s.inEditMode ? s.texts.editing : s.texts.editInList;
    r[QStringLiteral("cmdSkinKVXDark")].checked = s.skinType == 0;
    r[QStringLiteral("cmdSkinKVXLight")].checked = s.skinType == 1;
    r[QStringLiteral("cmdSkinNone")].checked = s.skinType == 2;
}

// Editing and managing the pick-list values the folders show.
void CalcLookupCommands(const TInterfaceSnapshot& s, TInterfaceCommands& r)
{
    const QString editTree = QStringLiteral("cmdEditLookupItemFromTree");
    const QString manageTree = QStringLiteral("cmdManageLookupListFromTree");
    const QString editList = QStringLiteral("cmdEditLookupItemFromList");
    const QString manageList = QStringLiteral("cmdManageLookupListFromList");
    const TInterfaceTexts& t = s.texts;

    // The root is no pick-list value, and with several nodes selected there is no single value to
    // edit.
    const bool treeNode = s.treeSingleSelection && !s.treeNodeIsRoot;
    const bool listLookup = s.lookupSelectedInList || s.lookupSelectedInThumbs;
    SetEnabled(r, editTree, treeNode);
    SetEnabled(r, manageTree, treeNode);
    SetEnabled(r, editList, listLookup && s.selectedCount == 1);
    SetEnabled(r, manageList, listLookup);
    // This overrides the four states just set, so it has to come after them. The named-level
    // branch below may switch them on again.
    if (s.treeHasDynamicGroup)
        for (const QString& name : {editTree, manageTree, editList, manageList})
            SetEnabled(r, name, false);

    // The general captions are set first, so the commands always get a text; the branch below
    // replaces them when the level is known.
    r[editTree].caption = t.editLookupItem;
    r[manageTree].caption = t.manageLookupList;
    // Tree levels count from 1 for the first folder level, so a node of level 2 belongs to
    // folderLevels[1]. With a label "Series" and the English texts, the captions become "Edit
    // Series..." and "Manage Series List...".
    if (treeNode && s.treeNodeIsLookup && s.hasFolderPreset && s.treeNodeLevel > 0) {
        if (const TFolderLevel* level = LevelAt(s, s.treeNodeLevel - 1)) {
            r[editTree].caption = t.editNamedLookupItem.arg(level->label);
            r[manageTree].caption = t.manageNamedListMenu.arg(level->label);
            // Runs after the switch-off for dynamic groups, so a node on an ordinary level stays
            // editable even when another level of the preset is dynamic.
            if (!level->dynamic)
                for (const QString& name : {editTree, manageTree, editList, manageList})
                    SetEnabled(r, name, true);
        }
    }

    // The last level decides alone. Without any levels deepestDynamic is false and the button is
    // enabled; the empty test also guards back(), which must not be called on an empty vector.
    const bool deepestDynamic = !s.folderLevels.empty() && s.folderLevels.back().dynamic;
    SetEnabled(r, QStringLiteral("btManageList"), !deepestDynamic);

    r[editList].caption = t.editLookupItem;
    r[manageList].caption = t.manageLookupList;
    // A node above the first folder level names no field.
    if (s.lookupSelectedInList && s.listHasSelectedNode && s.hasFolderPreset &&
        static_cast<int>(s.folderLevels.size()) >= s.listNodeLevel) {
        if (const TFolderLevel* level = LevelAt(s, s.listNodeLevel - 1)) {
            // The list captions use manageNamedList, which has no dots, where the tree captions
            // use manageNamedListMenu.
            r[editList].caption = t.editNamedLookupItem.arg(level->label);
            r[manageList].caption = t.manageNamedList.arg(level->label);
        }
    }
}

} // namespace

// The three calculators write to separate command names, so their order does not matter now. It
// would start to matter if two of them set the same field of one command.
TInterfaceCommands CalcInterface(const TInterfaceSnapshot& state)
{
    TInterfaceCommands result;
    CalcViewCommands(state, result);
    CalcItemCommands(state, result);
    CalcLookupCommands(state, result);
    return result;
}

// Looks at no selection: in a writable collection acEditItem is enabled here even when nothing is
// selected, whereas CalcInterface also asks for an item. Laying this result over that of
// CalcInterface would therefore lose the selection rules for the shared names.
TInterfaceCommands CalcReadOnlyCommands(bool readOnly, bool appReadOnly)
{
    TInterfaceCommands result;
    for (const char* name :
         {"acEditItem", "acAddItem", "acBatchEdit", "acRemoveItem", "acDuplicateItem", "acLoanItem", "acReturnItem",
          "acLoanList", "acFieldNames", "acPrefillSettings", "acEditLookupLists", "acSave", "acSaveAs", "acPrefs",
          "acThumbRegenerate", "acFolderFields", "acRepairFiles", "acConvertCurrency", "acImportOtherCollection",
          "acExportAscii", "acExportXSL", "acExportXML", "acExportIPod"})
        SetShown(result, QString::fromLatin1(name), !readOnly);
    // Follows the program's setting and not the collection's, so a new collection can still be
    // made while a read-only one is open.
    SetShown(result, QStringLiteral("acNew"), !appReadOnly);
    // The map compares names case-sensitively, so each spelling must match its object name
    // exactly, including the small "s" in cmdChangeCollectionstatusMulti.
    for (const char* name : {"cmdEditLookupItemFromList", "cmdManageLookupListFromList", "cmdEditLookupItemFromTree",
                             "cmdManageLookupListFromTree", "cmdReassignIndexFields", "cmdImportFromText",
                             "cmdExportTessel", "cmdChangeCollectionStatus", "cmdChangeCollectionstatusMulti",
                             "cmdManageCollections", "subExport"})
        SetShown(result, QString::fromLatin1(name), !readOnly);
    // For these names just the visibility is set; their enabled state is left as it is.
    for (const char* name : {"subEdit", "subLoans", "subImport"})
        result[QString::fromLatin1(name)].visible = !readOnly;
    SetEnabled(result, QStringLiteral("tcCollectionNewTab"), !readOnly);
    result[QStringLiteral("Loans")].visible = !readOnly;
    return result;
}

// Both texts go into one arg call, which fills the places in a single pass, so a "%1" inside a
// collection name is kept as it is. "Shop" and "Comics" give "Shop - Comics", or "Shop - Comics
// (READ ONLY)".
QString WindowCaption(const QString& appTitle, const QString& collection, bool readOnly)
{
    QString caption = QStringLiteral("%1 - %2").arg(appTitle, collection);
    if (readOnly)
        caption = QStringLiteral("%1 (%2)").arg(caption, kReadOnlyText);
    return caption;
}

// The first active text starts the caption and later ones are appended in brackets. Filter "Year
// 1990", status "Wanted" and letter "A" give "Filter: Year 1990 (AND Wanted) (AND A)". The prefix
// is added for a filter or a status; a letter or panel text standing alone is returned without it.
QString FilterCaption(const TFilterCaptionParts& parts)
{
    QString result;
    const auto join = [&result](const QString& part) {
        if (part.isEmpty())
            return;
        result = result.isEmpty() ? part : QStringLiteral("%1 (AND %2)").arg(result, part);
    };
    if (!parts.filter.isEmpty()) {
        result = parts.prefix + QLatin1Char(' ') + parts.filter;
        join(parts.status);
    } else if (!parts.status.isEmpty()) {
        result = parts.prefix + QLatin1Char(' ') + parts.status;
    }
    join(parts.letter);
    join(parts.panel);
    return result.isEmpty() ? parts.none : result;
}

namespace {
struct TStatusFilterText {
    const char* key;
    const char* english;
};
// The row number is the filter index, so the order is part of the contract. Row 0 stands for no
// status filter and lets the index be used without an offset.
constexpr std::array<TStatusFilterText, 9> kStatusFilterTexts{{
    {"", ""},
    {"strInCollection", "In Collection"},
    {"strNotInCollection", "Not In Collection"},
    {"strWanted", "Wanted"},
    {"strForSale", "For Sale"},
    {"strOnOrder", "On Order"},
    {"strInCollectionForSale", "In Collection + For Sale"},
    {"strNotInCollectionWantedOnOrder", "Not In Collection + Wanted + On Order"},
    {"strSold", "Sold"},
}};
} // namespace

QString CollectionStatusFilterKey(int index)
{
    // Index 0, negative values and values from 9 up give an empty string. The sign is tested
    // before the cast to an unsigned type, where -1 would become a huge number.
    return index > 0 && index < static_cast<int>(kStatusFilterTexts.size())
               ? QString::fromLatin1(kStatusFilterTexts[static_cast<std::size_t>(index)].key)
               : QString();
}

QString CollectionStatusFilterEnglish(int index)
{
    return index > 0 && index < static_cast<int>(kStatusFilterTexts.size())
               ? QString::fromLatin1(kStatusFilterTexts[static_cast<std::size_t>(index)].english)
               : QString();
}

// The noun is filled in last, so a percent sign in it is not taken for a place to fill.
// Lower-casing covers the whole text: "%1 %2 items" with 12 and "Comic" gives "12 comic items".
QString TotalText(const QString& format, int count, const QString& noun)
{
    return format.arg(count).arg(noun).toLower();
}

QString SelectionText(const QString& format, int selected, int total, const QString& noun)
{
    return format.arg(selected).arg(total).arg(noun).toLower();
}
