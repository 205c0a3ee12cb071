/*
 * Holds the built-in English texts of the bar layer in one constant table and keeps their current
 * wording in a hash that the first access fills from it. Reads and replacements go through that
 * one hash, so a translation shows up in the next lookup, while a caller that took a copy earlier
 * keeps the old text. Translating walks the constant table, asks the language table for each full
 * key and stores the answer under the short name. The English texts have to reach a language table
 * through AddBarDesignTexts separately, since translating only reads from it. Nothing here locks
 * the hash.
 */
#include "services/BarStrings.h"

#include "services/cLangTable.h"
#include "services/dLocalisation.h"

#include <QHash>

namespace {

// Each row serves twice: its full key addresses the language table, and the key without its prefix
// names the resource string. A key must therefore start with "strBAR_", be Latin-1 and occur once;
// with a repeated key the later row's English text would win in the hash. Keep the "&" marks, the
// "%s" places and the outer spaces of texts such as " Toolbars " or "Custom " when editing,
// because they are part of the text and are handed on unchanged. Being constexpr, the table is
// ready before any static object is constructed.
constexpr TBarTextRow kBarTexts[] = {
    {"strBAR_LOOKUPDIALOGCAPTION", "Select value"},
    {"strBAR_LOOKUPDIALOGOK", "OK"},
    {"strBAR_LOOKUPDIALOGCANCEL", "Cancel"},
    {"strBAR_DIALOGOK", "OK"},
    {"strBAR_DIALOGCANCEL", "Cancel"},
    {"strBAR_COLOR_STR_0", "Black"},
    {"strBAR_COLOR_STR_1", "Maroon"},
    {"strBAR_COLOR_STR_2", "Green"},
    {"strBAR_COLOR_STR_3", "Olive"},
    {"strBAR_COLOR_STR_4", "Navy"},
    {"strBAR_COLOR_STR_5", "Purple"},
    {"strBAR_COLOR_STR_6", "Teal"},
    {"strBAR_COLOR_STR_7", "Gray"},
    {"strBAR_COLOR_STR_8", "Silver"},
    {"strBAR_COLOR_STR_9", "Red"},
    {"strBAR_COLOR_STR_10", "Lime"},
    {"strBAR_COLOR_STR_11", "Yellow"},
    {"strBAR_COLOR_STR_12", "Blue"},
    {"strBAR_COLOR_STR_13", "Fuchsia"},
    {"strBAR_COLOR_STR_14", "Aqua"},
    {"strBAR_COLOR_STR_15", "White"},
    {"strBAR_COLORAUTOTEXT", "(automatic)"},
    {"strBAR_COLORCUSTOMTEXT", "(custom)"},
    {"strBAR_DATETODAY", "Today"},
    {"strBAR_DATECLEAR", "Clear"},
    {"strBAR_DATEDIALOGCAPTION", "Select the date"},
    {"strBAR_TREEVIEWDIALOGCAPTION", "Select item"},
    {"strBAR_IMAGEDIALOGCAPTION", "Select item"},
    {"strBAR_IMAGEINDEX", "Image Index"},
    {"strBAR_IMAGETEXT", "Text"},
    {"strBAR_PLACEFORCONTROL", "The place for the "},
    {"strBAR_WANTTORESETTOOLBAR", "Are you sure you want to reset the changes made to the '%s' toolbar?"},
    {"strBAR_WANTTORESETUSAGEDATA", "This will delete the record of the commands you have used and restore the default set of visible commands to the menus and toolbars. It will not undo any explicit customizations. Are you sure you want to proceed?"},
    {"strBAR_WANTTODELETETOOLBAR", "Are you sure you want to delete the '%s' toolbar?"},
    {"strBAR_WANTTODELETECATEGORY", "Are you sure you want to delete the '%s' category?"},
    {"strBAR_WANTTOCLEARCOMMANDS", "Are you sure you want to delete all commands of the '%s' category?"},
    {"strBAR_RECURSIVESUBITEMS", "You cannot create recursive subitems"},
    {"strBAR_COMMANDNAMECANNOTBEBLANK", "A command name cannot be blank. Please enter a name."},
    {"strBAR_TOOLBAREXISTS", "A toolbar named '%s' already exists. Type another name."},
    {"strBAR_RECURSIVEGROUPS", "You cannot create recursive groups"},
    {"strBAR_DEFAULTCATEGORYNAME", "Default"},
    {"strBAR_CP_ADDSUBITEM", "Add &SubItem"},
    {"strBAR_CP_ADDBUTTON", "Add &Button"},
    {"strBAR_CP_RESET", "&Reset"},
    {"strBAR_CP_DELETE", "&Delete"},
    {"strBAR_CP_NAME", "&Name:"},
    {"strBAR_CP_CAPTION", "&Caption:"},
    {"strBAR_CP_DEFAULTSTYLE", "Defa&ult style"},
    {"strBAR_CP_TEXTONLYALWAYS", "&Text Only (Always)"},
    {"strBAR_CP_TEXTONLYINMENUS", "Text &Only (in Menus)"},
    {"strBAR_CP_IMAGEANDTEXT", "Image &and Text"},
    {"strBAR_CP_BEGINAGROUP", "Begin a &Group"},
    {"strBAR_CP_VISIBLE", "&Visible"},
    {"strBAR_CP_MOSTRECENTLYUSED", "&Most recently used"},
    {"strBAR_ADDEX", "Add..."},
    {"strBAR_RENAMEEX", "Rename..."},
    {"strBAR_DELETE", "Delete"},
    {"strBAR_CLEAR", "Clear"},
    {"strBAR_VISIBLE", "Visible"},
    {"strBAR_OK", "OK"},
    {"strBAR_CANCEL", "Cancel"},
    {"strBAR_SUBMENUEDITOR", "SubMenu Editor..."},
    {"strBAR_SUBMENUEDITORCAPTION", "SubMenu Editor"},
    {"strBAR_INSERTEX", "Insert..."},
    {"strBAR_MOVEUP", "Move Up"},
    {"strBAR_MOVEDOWN", "Move Down"},
    {"strBAR_POPUPMENUEDITOR", "PopupMenu Editor..."},
    {"strBAR_TABSHEET1", " Toolbars "},
    {"strBAR_TABSHEET2", " Commands "},
    {"strBAR_TABSHEET3", " Options "},
    {"strBAR_TOOLBARS", "Toolb&ars:"},
    {"strBAR_TNEW", "&New..."},
    {"strBAR_TRENAME", "Rena&me..."},
    {"strBAR_TDELETE", "&Delete"},
    {"strBAR_TRESET", "&Reset..."},
    {"strBAR_CLOSE", "Close"},
    {"strBAR_CAPTION", "Customize"},
    {"strBAR_CATEGORIES", "Cate&gories:"},
    {"strBAR_COMMANDS", "Comman&ds:"},
    {"strBAR_DESCRIPTION", "Description"},
    {"strBAR_CUSTOMIZE", "&Customize..."},
    {"strBAR_ADDREMOVEBUTTONS", "&Add or Remove Buttons"},
    {"strBAR_MOREBUTTONS", "More Buttons"},
    {"strBAR_RESETTOOLBAR", "&Reset Toolbar"},
    {"strBAR_EXPAND", "Expand (Ctrl-Down)"},
    {"strBAR_DRAGTOMAKEMENUFLOAT", "Drag to make this menu float"},
    {"strBAR_TOOLBARNEWNAME", "Custom "},
    {"strBAR_CATEGORYADD", "Add Category"},
    {"strBAR_CATEGORYINSERT", "Insert Category"},
    {"strBAR_CATEGORYRENAME", "Rename Category"},
    {"strBAR_TOOLBARADD", "Add Toolbar"},
    {"strBAR_TOOLBARRENAME", "Rename Toolbar"},
    {"strBAR_CATEGORYNAME", "&Category name:"},
    {"strBAR_TOOLBARNAME", "&Toolbar name:"},
    {"strBAR_CUSTOMIZINGFORM", "Customization Form..."},
    {"strBAR_MODIFY", "... modify"},
    {"strBAR_PERSMENUSANDTOOLBARS", "Personalized Menus and Toolbars"},
    {"strBAR_MENUSSHOWRECENTITEMS", "Me&nus show recently used commands first"},
    {"strBAR_SHOWFULLMENUSAFTERDELAY", "Show f&ull menus after a short delay"},
    {"strBAR_RESETUSAGEDATA", "&Reset my usage data"},
    {"strBAR_OTHEROPTIONS", "Other"},
    {"strBAR_LARGEICONS", "&Large icons"},
    {"strBAR_HINTOPT1", "Show Tool&Tips on toolbars"},
    {"strBAR_HINTOPT2", "Show s&hortcut keys in ToolTips"},
    {"strBAR_MENUANIMATIONS", "&Menu animations:"},
    {"strBAR_MENUANIM1", "(None)"},
    {"strBAR_MENUANIM2", "Random"},
    {"strBAR_MENUANIM3", "Unfold"},
    {"strBAR_MENUANIM4", "Slide"},
    {"strBAR_MENUANIM5", "Fade"},
    {"strBAR_CANTASSIGNCONTROL", "You cannot assign the same control to more than one link."},
    {"strBAR_CXEDITVALUEDIALOGCAPTION", "Enter value"},
    {"strBAR_BARMANAGERMORETHANONE", "A form should contain only a single bar manager"},
    {"strBAR_BARMANAGERBADOWNER", "A bar manager should have a form as its owner"},
    {"strBAR_NOBARMANAGERS", "There are no bar managers available"},
    {"strBAR_WANTTODELETETOOLBARS", "Are you sure you want to delete the selected toolbars?"},
    {"strBAR_WANTTODELETECOMPLEXITEM", "One of the selected objects has several links. Do you want to delete these links?"},
    {"strBAR_CANTPLACEQUICKACCESSGROUPBUTTON", "A quick access group button can be placed only on a ribbon tab toolbar"},
    {"strBAR_QUICKACCESSGROUPBUTTONTOOLBARNOTDOCKEDINRIBBON", "The toolbar of a quick access group button must be docked in the ribbon"},
    {"strBAR_QUICKACCESSALREADYHASGROUPBUTTON", "The quick access toolbar already holds a group button for this toolbar"},
    {"strBAR_CANTPLACESEPARATOR", "A separator cannot be placed on the specified toolbar"},
    {"strBAR_CANTMERGEBARMANAGER", "You cannot merge with the specified bar manager"},
    {"strBAR_CANTMERGETOOLBAR", "You cannot merge with the specified toolbar"},
    {"strBAR_CANTMERGEWITHMERGEDTOOLBAR", "You cannot merge a toolbar with a toolbar that is already merged"},
    {"strBAR_CANTUNMERGETOOLBAR", "You cannot unmerge the specified toolbar"},
    {"strBAR_ONEOFTOOLBARSALREADYMERGED", "One of the toolbars of the specified bar manager is already merged"},
    {"strBAR_ONEOFTOOLBARSHASMERGEDTOOLBARS", "One of the toolbars of the specified bar manager has merged toolbars"},
    {"strBAR_TOOLBARHASMERGEDTOOLBARS", "The specified toolbar has merged toolbars"},
    {"strBAR_TOOLBARSALREADYMERGED", "The specified toolbar is already merged"},
    {"strBAR_TOOLBARSARENOTMERGED", "The specified toolbar is not merged"},
    {"strBAR_CP_BUTTONPAINTSTYLEMENU", "Button Paint &Style"},
    {"strBAR_MDIMINIMIZE", "Minimize Window"},
    {"strBAR_MDIRESTORE", "Restore Window"},
    {"strBAR_MDICLOSE", "Close Window"},
    {"strBAR_MORECOMMANDS", "&More Commands..."},
    {"strBAR_SHOWBELOWRIBBON", "&Show Quick Access Toolbar Below the Ribbon"},
    {"strBAR_SHOWABOVERIBBON", "&Show Quick Access Toolbar Above the Ribbon"},
    {"strBAR_MINIMIZERIBBON", "Mi&nimize the Ribbon"},
    {"strBAR_ADDTOQAT", "&Add to Quick Access Toolbar"},
    {"strBAR_REMOVEFROMQAT", "&Remove from Quick Access Toolbar"},
    {"strBAR_CUSTOMIZEQAT", "Customize Quick Access Toolbar"},
    {"strBAR_CANTFINDBARMANAGERFORSTATUSBAR", "A bar manager cannot be found for the status bar"},
    {"strBAR_BUTTONDEFAULTACTIONDESCRIPTION", "Press"},
    {"strBAR_GDIPLUSNEEDED", "%s requires the Microsoft GDI+ library to be installed"},
    {"strBAR_RIBBONMORETHANONE", "A form should contain only a single ribbon"},
    {"strBAR_RIBBONBADOWNER", "A ribbon should have a form as its owner"},
    {"strBAR_RIBBONBADPARENT", "A ribbon should be placed on a form"},
    {"strBAR_RIBBONADDTAB", "Add Tab"},
    {"strBAR_RIBBONDELETETAB", "Delete Tab"},
    {"strBAR_RIBBONADDEMPTYGROUP", "Add Empty Group"},
    {"strBAR_RIBBONADDGROUPWITHTOOLBAR", "Add Group With Toolbar"},
    {"strBAR_RIBBONDELETEGROUP", "Delete Group"},
    {"strBAR_ACCESSIBILITY_RIBBONNAME", "Ribbon"},
    {"strBAR_ACCESSIBILITY_RIBBONTABCOLLECTIONNAME", "Ribbon Tabs"},
    {"strBAR_Blob", "(Blob)"},
};

// Seven characters; the view's size leaves out the literal's closing null, so it can be used
// directly as the number of characters to cut.
constexpr QStringView kKeyPrefix = u"strBAR_";

// Cuts by length and does not compare the start of the key: "strBAR_CP_RESET" loses seven
// characters and gives "CP_RESET". A key with another beginning would lose its first seven
// characters just the same and end up under a wrong name.
QString ResourceName(const TBarTextRow& row)
{
    return QString::fromLatin1(row.key).mid(kKeyPrefix.size());
}

// The single store behind reading, replacing and translating. It returns a reference to the hash
// itself, so a change made through it is seen by all later callers. Hash keys are case-sensitive:
// the row "strBAR_Blob" is found as "Blob", not as "BLOB".
QHash<QString, QString>& ResourceStrings()
{
    // Built on the first call and kept until the program ends. C++ runs this initialiser once even
    // when several threads arrive together, but that covers only the building, not later reads and
    // writes.
    static QHash<QString, QString> strings = [] {
        QHash<QString, QString> built;
        // The key is decoded as Latin-1 and the text as UTF-8, so a built-in text may hold
        // characters outside ASCII if the source file is saved as UTF-8.
        for (const TBarTextRow& row : kBarTexts)
            built.insert(ResourceName(row), QString::fromUtf8(row.english));
        return built;
    }();
    return strings;
}

} // namespace

// The span refers to the static table and copies nothing, so it stays valid for the whole run. It
// shows the English rows even after a translation; the current wording comes from
// BarResourceString.
std::span<const TBarTextRow> BarTextRows()
{
    return kBarTexts;
}

// Takes the short name without the prefix. An unknown name gives a default-constructed string and
// adds no entry, which operator[] on the hash would do. The result alone cannot tell an unknown
// name from a text that was set to empty.
QString BarResourceString(QStringView name)
{
    return ResourceStrings().value(name.toString());
}

// Replaces only what is already there, so the set of names stays the one built from the table and
// a mistyped name cannot create an entry that nobody reads.
bool SetBarResourceString(QStringView name, const QString& text)
{
    // The lookup is done once and its iterator is used for the write. Nothing may be inserted into
    // the hash between the two, since growing it would invalidate the iterator.
    auto it = ResourceStrings().find(name.toString());
    if (it == ResourceStrings().end())
        return false;
    *it = text;
    return true;
}

// Passes the rows with their full keys, the same keys TranslateToolbarStrings asks for later, so
// both sides agree without a second list. The resource strings themselves are not touched.
void AddBarDesignTexts(TLangTable& table)
{
    AddDesignTexts(table, kBarTexts);
}

// Goes by the constant rows and not by the current strings, which is why a change of language can
// be followed by another run: the earlier translation plays no part in the new one. A text set by
// hand through SetBarResourceString is overwritten here.
void TranslateToolbarStrings(const TLangTable& table)
{
    // For the row "strBAR_CLOSE" the table is asked for "strBAR_CLOSE" and the answer goes to
    // "CLOSE". The result of the setter can be ignored, because the hash was filled from these
    // very rows and so knows each name. Whatever GetText returns is stored as it is.
    for (const TBarTextRow& row : kBarTexts)
        SetBarResourceString(ResourceName(row), table.GetText(QString::fromLatin1(row.key)));
}

// Uses the application's generic table; the other overload does the work, so a caller with a table
// of its own gets the same treatment.
void TranslateToolbarStrings()
{
    TranslateToolbarStrings(dmLocalisation().siLangGeneric);
}
