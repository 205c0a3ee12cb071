// The comic window's main menu, built in code: every build starts from
// empty menus and puts the commands in the same order, so building it again
// (after the settings load or a toolbar reset) gives the same menu. Commands
// whose work comes with later parts of the window are placed already and stay
// disabled until then.
#include "ui/main/fMain.h"

#include "model/cData.h"
#include "online/cAccountCredentials.h"
#include "services/cVellorPrefs.h"
#include "ui/online/fAccountSignIn.h"
#include "ui/online/fProxySettings.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/fAbout.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>

namespace {

// Menu entries that are commands the window made under their own names.
const std::map<QString, QString>& CommandAliases()
{
    // Built on the first call and kept for the run. The left name is the one BuildMainMenu uses,
    // the right one the object name of the action that does the work. MenuCommand looks here
    // first, and a name without an entry is searched for as it stands, so a new command needs a
    // line only when its two names differ.
    static const std::map<QString, QString> aliases = {
        {QStringLiteral("cmdNewDatabase"), QStringLiteral("acNew")},
        {QStringLiteral("cmdOpenDatabase"), QStringLiteral("acOpen")},
        {QStringLiteral("cmdSaveDatabase"), QStringLiteral("acSave")},
        {QStringLiteral("cmdSaveDatabaseAs"), QStringLiteral("acSaveAs")},
        {QStringLiteral("cmdAddFromAlmanex"), QStringLiteral("acAddByQuery")},
        {QStringLiteral("cmdAddMultiple"), QStringLiteral("acBatchAdd")},
        {QStringLiteral("cmdListProAll"), QStringLiteral("acExportListProAll")},
        {QStringLiteral("cmdListProSelected"), QStringLiteral("acExportListProSelected")},
        {QStringLiteral("cmdUpdateBySearching"), QStringLiteral("acUpdateByQuerying")},
        {QStringLiteral("cmdSubmitToQZ"), QStringLiteral("acSubmitToQZ")},
        {QStringLiteral("cmdShowEmptyFolders"), QStringLiteral("acShowEmptyFolders")},
        {QStringLiteral("cmdShowAlphabetBar"), QStringLiteral("acShowAlphabetBar")},
        {QStringLiteral("cmdItemView"), QStringLiteral("acItemView")},
        {QStringLiteral("cmdSectionView"), QStringLiteral("acSectionView")},
        {QStringLiteral("cmdAddItem"), QStringLiteral("acAddItem")},
        {QStringLiteral("cmdEditItem"), QStringLiteral("acEditItem")},
        {QStringLiteral("cmdBatchEdit"), QStringLiteral("acBatchEdit")},
        {QStringLiteral("cmdDuplicateItem"), QStringLiteral("acDuplicateItem")},
        {QStringLiteral("cmdRemoveItem"), QStringLiteral("acRemoveItem")},
        {QStringLiteral("cmdEditLists"), QStringLiteral("acEditLookupLists")},
        {QStringLiteral("cmdSelectAll"), QStringLiteral("acSelectAll")},
        {QStringLiteral("cmdEnableFilter"), QStringLiteral("acEnableFilter")},
        {QStringLiteral("cmdLoanItem"), QStringLiteral("acLoanItem")},
        {QStringLiteral("cmdReturnItem"), QStringLiteral("acReturnItem")},
        {QStringLiteral("cmdManageLoans"), QStringLiteral("acLoanList")},
        {QStringLiteral("cmdFieldNames"), QStringLiteral("acFieldNames")},
        {QStringLiteral("cmdPrefillSettings"), QStringLiteral("acPrefillSettings")},
        {QStringLiteral("cmdOptions"), QStringLiteral("acPrefs")},
        {QStringLiteral("cmdRepairFiles"), QStringLiteral("acRepairFiles")},
        {QStringLiteral("cmdConvertCurrency"), QStringLiteral("acConvertCurrency")},
        {QStringLiteral("cmdImportFromCollection"), QStringLiteral("acImportOtherCollection")},
        {QStringLiteral("cmdExportAscii"), QStringLiteral("acExportAscii")},
        {QStringLiteral("cmdExportXsl"), QStringLiteral("acExportXSL")},
        {QStringLiteral("cmdExportXml"), QStringLiteral("acExportXML")},
        {QStringLiteral("cmdIPodExport"), QStringLiteral("acExportIPod")},
        {QStringLiteral("cmdIncreaseFontSize"), QStringLiteral("cmdLargerFont")},
        {QStringLiteral("cmdDecreaseFontSize"), QStringLiteral("cmdSmallerFont")},
        {QStringLiteral("cmdReassignIndexFields"), QStringLiteral("acAssignIndex")},
        {QStringLiteral("cmdCheckForUpdate"), QStringLiteral("acVersionCheck")},
        {QStringLiteral("cmdManual"), QStringLiteral("acManual")},
        {QStringLiteral("cmdGettingStarted"), QStringLiteral("acGettingStarted")},
        {QStringLiteral("cmdResetToolbars"), QStringLiteral("acResetToolbar")},
    };
    return aliases;
}

// Icons from the desktop's theme, as the edit screens use them.
const std::map<QString, QString>& ThemeIcons()
{
    // The keys are the names MenuCommand ends up with after the aliases: cmdNewDatabase becomes
    // acNew, which gives document-new. A theme without the picture yields an empty icon, and the
    // command then shows its text alone.
    static const std::map<QString, QString> icons = {
        {QStringLiteral("acNew"), QStringLiteral("document-new")},
        {QStringLiteral("acOpen"), QStringLiteral("document-open")},
        {QStringLiteral("acSave"), QStringLiteral("document-save")},
        {QStringLiteral("acSaveAs"), QStringLiteral("document-save-as")},
        {QStringLiteral("cmdPrint"), QStringLiteral("document-print")},
        {QStringLiteral("cmdExit"), QStringLiteral("application-exit")},
        {QStringLiteral("acAddByQuery"), QStringLiteral("list-add")},
        {QStringLiteral("cmdAddItem"), QStringLiteral("list-add")},
        {QStringLiteral("cmdEditItem"), QStringLiteral("document-properties")},
        {QStringLiteral("cmdRemoveItem"), QStringLiteral("edit-delete")},
        {QStringLiteral("cmdSelectAll"), QStringLiteral("edit-select-all")},
        {QStringLiteral("cmdFindCover"), QStringLiteral("edit-find")},
        {QStringLiteral("cmdRefresh"), QStringLiteral("view-refresh")},
        {QStringLiteral("cmdOptions"), QStringLiteral("preferences-system")},
        {QStringLiteral("cmdManual"), QStringLiteral("help-contents")},
        {QStringLiteral("cmdAbout"), QStringLiteral("help-about")},
        {QStringLiteral("cmdCheckForUpdate"), QStringLiteral("system-software-update")},
    };
    return icons;
}

// Removes the entries of a menu the build fills; its separators go with it.
void EmptyMenu(QMenu* menu)
{
    // The loop runs over a copy of the list, so taking entries out on the way does not disturb it.
    // Commands belong to the window and are only taken out, ready to be added again. Separators
    // were made by the menu itself and would pile up with each build if they were not deleted.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (action->isSeparator() && action->parent() == menu)
            delete action;
    }
}

} // namespace

// Finds the action for a menu entry and gives it a key and an icon where it has none. The caption
// is used in the warning only: the menu shows the action's own text, so changing a caption in
// BuildMainMenu does not change what the user reads. On null the caller leaves the entry out and
// the build goes on.
QAction* TfmMain::MenuCommand(const QString& name, const QString& caption, const QKeySequence& keys)
{
    const auto alias = CommandAliases().find(name);
    const QString own = alias != CommandAliases().end() ? alias->second : name;
    QAction* action = findChild<QAction*>(own);
    if (!action) {
        // Every command of the menus has its action; a name without one is a
        // fault of the window's make-up, not an entry to show.
        qWarning("No action for the menu command %s (%s)", qPrintable(own), qPrintable(caption));
        return nullptr;
    }
    // The key the menu shows is the command's key (Ctrl+P prints); a key the
    // command has already stays.
    if (!keys.isEmpty() && action->shortcut().isEmpty()) {
        action->setShortcut(keys);
    }
    // An icon the window gave the action itself is kept; the theme only fills a gap. The search
    // uses the name after the alias, not the one the menu passed.
    if (action->icon().isNull())
        if (const auto icon = ThemeIcons().find(own); icon != ThemeIcons().end())
            action->setIcon(QIcon::fromTheme(icon->second));
    return action;
}

// Menus are found again by object name, so a second build fills the same object and pointers kept
// elsewhere stay valid. The title counts only when the menu is made; a different title on a later
// call has no effect. The menu bar is the parent, so the menus live as long as the bar does,
// whether or not they are placed on it at the moment.
QMenu* TfmMain::SubMenu(const QString& name, const QString& title)
{
    auto* menu = findChild<QMenu*>(name);
    if (!menu) {
        menu = new QMenu(title, menuBar());
        menu->setObjectName(name);
    }
    return menu;
}

void TfmMain::CreateLookCommands()
{
    // The first name made below stands for the whole set: once it exists, a later build makes
    // nothing again. Without this test each build would add a second action of the same name with
    // the same key, and Qt runs neither of two actions whose keys clash. This name therefore has
    // to stay among the skins below.
    if (findChild<QAction*>(QStringLiteral("cmdSkinKVXDark")))
        return;
    // An action group lets one member be checked at a time by default, so choosing Light takes the
    // mark off Dark without code of its own.
    auto* looks = new QActionGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int skinType;
    } skins[] = {{"cmdSkinKVXDark", "Dark", kSkinDark},
                 {"cmdSkinKVXLight", "Light", kSkinLight},
                 {"cmdSkinNone", "System", kSkinSystem}};
    for (const auto& skin : skins) {
        auto* action = new QAction(QString::fromLatin1(skin.caption), this);
        action->setObjectName(QString::fromLatin1(skin.name));
        action->setCheckable(true);
        // The mark is read from the skin in force when the actions are made; after that the group
        // moves it with the user's choice.
        action->setChecked(TAppSkins::GetSkinType() == skin.skinType);
        looks->addAction(action);
        // The number is copied for the lambda, which runs long after this table on the stack is
        // gone. The font and comic commands below copy their function pointers for the same
        // reason.
        const int skinType = skin.skinType;
        connect(action, &QAction::triggered, this, [this, skinType] { SetSkinType(skinType); });
    }
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        // A plain function pointer, so only static functions without arguments fit in here.
        void (*step)();
    } sizes[] = {{"cmdLargerFont", "Larger Font (Ctrl++)", QKeySequence(Qt::CTRL | Qt::Key_Plus), &TAppFonts::IncreaseFontSize},
                 {"cmdSmallerFont", "Smaller Font (Ctrl+-)", QKeySequence(Qt::CTRL | Qt::Key_Minus), &TAppFonts::DecreaseFontSize},
                 {"cmdResetFontSize", "Reset Font Size(Ctrl+0)", QKeySequence(Qt::CTRL | Qt::Key_0), &TAppFonts::ResetFontSize}};
    for (const auto& size : sizes) {
        auto* action = new QAction(QString::fromLatin1(size.caption), this);
        action->setObjectName(QString::fromLatin1(size.name));
        action->setShortcut(size.keys);
        // In Qt an action's key works only once the action sits on a widget. Adding it to the
        // window makes the key work without relying on a menu that holds the command. The skin
        // actions have no key and are not added.
        addAction(action);
        auto* step = size.step;
        connect(action, &QAction::triggered, this, [this, step] {
            // The size changes first, then the window is told, so that FontSizeChanged finds the
            // new size in place.
            step();
            FontSizeChanged();
        });
    }
    // The comic commands of this window.
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        // A pointer to a member function without arguments. The checked flag that triggered sends
        // along is dropped by the lambda below, so the handlers need no parameter for it.
        void (TfmMain::*run)();
    } commands[] = {
        {"acAddByQuery", "Add Comic By Online Query...", QKeySequence(Qt::Key_Insert), &TfmMain::acAddByQueryExecute},
        {"acBatchAdd", "Add &Multiple Comics Manually...", QKeySequence(), &TfmMain::acBatchAddExecute},
        {"acExportListProAll", "All Comics...", QKeySequence(), &TfmMain::acExportListProAllExecute},
        {"acExportListProSelected", "Selected Comics...", QKeySequence(), &TfmMain::acExportListProSelectedExecute},
        {"cmdFindDuplicates", "Find Duplicates", QKeySequence(), &TfmMain::acFindDuplicatesExecute},
        {"cmdRepairThumbnails", "Repair Thumbnails...", QKeySequence(), &TfmMain::acRepairThumbnailsExecute},
        {"cmdRefresh", "&Refresh", QKeySequence(Qt::Key_F5), &TfmMain::DoRefresh},
        {"cmdOnlineAccount", "Online &Account...", QKeySequence(), &TfmMain::acOnlineAccountExecute},
        {"cmdProxySettings", "&Proxy Settings...", QKeySequence(), &TfmMain::acProxySettingsExecute},
    };
    for (const auto& command : commands) {
        auto* action = new QAction(QString::fromLatin1(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.name));
        // An empty key sequence leaves the command without a key. MenuCommand can still give it
        // one later, because it sets a key only where there is none.
        action->setShortcut(command.keys);
        addAction(action);
        auto run = command.run;
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    auto* about = new QAction(QStringLiteral("&About..."), this);
    about->setObjectName(QStringLiteral("cmdAbout"));
    connect(about, &QAction::triggered, this, [this] { TfmAbout::OpenForm(this); });
}

void TfmMain::acOnlineAccountExecute()
{
    // The result of the form is not looked at: whatever the account holds when OpenForm returns is
    // written below. Without preferences it lasts for this run only.
    TfmAccountSignIn::OpenForm(this, ProgramAccount());
    // What was signed in with is kept for the next run at once.
    if (Prefs)
        ProgramAccount().SaveToRegistry(Prefs->Ini());
}

void TfmMain::acProxySettingsExecute()
{
    // The form works on the settings object of the preferences, so without preferences there is
    // nothing to edit and it does not open.
    if (Prefs)
        TfmProxySettings::OpenForm(this, Prefs->ProxySettings());
}

// Puts the menus together from actions that exist already, by name. The base class and
// CreateLookCommands have to run first, since MenuCommand only searches and never makes an action;
// one made later would be missing from the menu and be reported in the log. The lambdas below all
// work on the menu that current points to, so the order of the calls is the order of the entries.
void TfmMain::BuildMainMenu()
{
    // The file commands of the family window, made once.
    TfmMainBaseBook::BuildMainMenu();
    CreateLookCommands();
    QMenuBar* bar = menuBar();
    // This takes the top menus off the bar without deleting them. SubMenu finds them again, and
    // the loop near the end puts them back.
    bar->clear();
    QMenu* current = nullptr;
    // The menu being filled starts empty.
    auto menu = [&](const char* name, const char* title) {
        current = SubMenu(QString::fromLatin1(name), QString::fromLatin1(title));
        EmptyMenu(current);
        return current;
    };
    auto add = [&](const char* name, const char* caption, QKeySequence keys = {}) {
        if (QAction* action = MenuCommand(QString::fromLatin1(name), QString::fromLatin1(caption), keys))
            current->addAction(action);
    };
    // For actions at hand as pointers rather than names; null is skipped. Inside this method the
    // name hides the window's own addAction.
    auto addAction = [&](QAction* action) {
        if (action)
            current->addAction(action);
    };
    auto separator = [&] { current->addSeparator(); };
    // A sub-menu that other parts fill while the program runs: placed, not emptied.
    auto runtimeSub = [&](const char* name, const char* title) {
        current->addMenu(SubMenu(QString::fromLatin1(name), QString::fromLatin1(title)));
    };
    // A sub-menu this build fills: the entries follow until `end`.
    std::vector<QMenu*> parents;
    auto sub = [&](const char* name, const char* title) {
        // The parent is remembered before menu is called, because that call moves current on to
        // the child.
        QMenu* parent = current;
        parents.push_back(parent);
        QMenu* child = menu(name, title);
        parent->addMenu(child);
    };
    // Each sub needs exactly one end. With one missing, the entries that follow land in the child;
    // with one too many, back is called on an empty list, which is undefined.
    auto end = [&] {
        current = parents.back();
        parents.pop_back();
    };

    QMenu* file = menu("subFile", "&File");
    add("cmdNewDatabase", "&New Database...");
    add("cmdOpenDatabase", "&Open Database...", QKeySequence(Qt::CTRL | Qt::Key_O));
    add("cmdSaveDatabase", "&Save Database", QKeySequence(Qt::CTRL | Qt::Key_S));
    add("cmdSaveDatabaseAs", "Save Database &As...");
    separator();
    add("cmdManageCollections", "Manage Collections");
    separator();
    add("cmdPrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P));
    separator();
    // Until the matching end the entries go into Import From; the separator after it is in File
    // again. The indentation does not show this, so keep the pairs in view when moving lines.
    sub("subImport", "&Import From");
    add("cmdImportFromCollection", "Other &Collection...");
    add("cmdImportFromText", "Text");
    add("cmdImportFromXML", "XML...");
    end();
    sub("subExport", "&Export to");
    add("cmdExportAscii", "&Text...");
    add("cmdExportXsl", "&HTML...");
    add("cmdExportXml", "&XML...");
    add("cmdIPodExport", "&iPod Notes...");
    add("cmdSynciPhone", "i&Phone or iPod Touch");
    separator();
    // The one place with two levels open: parents holds File and Export to here. The first end
    // below goes back to Export, the second to File.
    sub("subListPro", "Palm / Pocket PC (ListPro)");
    add("cmdListProAll", "All Comics...");
    add("cmdListProSelected", "Selected Comics...");
    end();
    end();
    separator();
    add("cmdExit", "E&xit");

    QMenu* edit = menu("subEdit", "&Edit");
    // The action behind this entry was given the Insert key in CreateLookCommands already, so the
    // key passed here changes nothing.
    add("cmdAddFromAlmanex", "Add Comic By Online Query...", QKeySequence(Qt::Key_Insert));
    add("cmdAddItem", "&Add One Comic Manually...", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    add("cmdAddMultiple", "Add &Multiple Comics Manually...");
    add("cmdEditItem", "&Edit One Comic...", QKeySequence(Qt::CTRL | Qt::Key_Return));
    add("cmdBatchEdit", "Edit Multiple Comics...", QKeySequence(Qt::SHIFT | Qt::Key_Return));
    add("cmdDuplicateItem", "&Duplicate Comic...", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    add("cmdRemoveItem", "&Remove Comic(s)...");
    // Despite its prefix this name belongs to a menu, not to an action, so it is placed with
    // runtimeSub and does not go through MenuCommand.
    runtimeSub("cmdChangeCollection", "Move to other collection");
    separator();
    add("cmdEditLists", "Edit &Lists...");
    add("cmdFindCover", "Search Cover");
    separator();
    add("cmdSelectAll", "Select All");

    QMenu* search = menu("subSearch", "&Search");
    // A QMenu does not draw a separator at its start or end by default, so this one stays out of
    // sight as long as it comes first. MainMenuOutline still lists it.
    separator();
    runtimeSub("cmdEditFilter", "Filters");
    add("cmdEnableFilter", "Filter &On/Off", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    separator();
    runtimeSub("subCollectionStatus", "In Collection Status");

    QMenu* view = menu("subView", "&View");
    runtimeSub("subFolders", "&Folders");
    add("cmdShowEmptyFolders", "Show &Empty Folders");
    add("cmdShowAlphabetBar", "Show Alphabet Bar");
    // Without the views these two menus are left out, and a menu built before the views exist gets
    // them with the next build. Both pointers have to be set as soon as mViews is, since they are
    // added without a test.
    if (mViews) {
        current->addMenu(mViews->cmdColumns);
        current->addMenu(mViews->cmdSortOrder);
    }
    separator();
    add("cmdItemView", "Comic View");
    add("cmdSectionView", "Contents View");
    separator();
    sub("subListView", "List View");
    if (mViews) {
        // These pass through the local addAction, so a view that has no action is skipped.
        addAction(mViews->acListView);
        addAction(mViews->acThumbnailView);
        addAction(mViews->acCoverFlow);
        addAction(mViews->acCardsView);
    }
    end();
    runtimeSub("subDetailsViewTemplate", "Details View Template");
    runtimeSub("subShelfLooks", "Shelf Look");
    sub("subToolbars", "Toolbars");
    add("cmdCustomizeToolbar", "Customize");
    add("cmdResetToolbars", "&Reset", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    end();
    sub("subScreenLayout", "Screen Layout");
    add("cmdHorizontalSplit", "3 Panels: Vertical");
    add("cmdVerticalSplit", "3 Panels: Horizontal");
    add("cmdFullWidthDetails", "3 Panels: Full Width Details");
    add("cmdFullHeightTree", "3 Panels: Full Height Folders");
    add("cmdFullHeightDetails", "3 Panels: Full Height Details");
    add("cmdTwoPanelHorizontal", "2 Panels: Vertical");
    add("cmdTwoPanelVertical", "2 Panels: Horizontal");
    end();
    sub("subSkin", "Skin");
    // The three entries come from CreateLookCommands and share its group, so the check mark in
    // this menu shows the chosen skin.
    add("cmdSkinKVXDark", "Dark");
    add("cmdSkinKVXLight", "Light");
    add("cmdSkinNone", "System");
    end();
    sub("subFonts", "Change Fonts");
    // This name and the next reach cmdLargerFont and cmdSmallerFont by their aliases, while the
    // reset command is found under its own name.
    add("cmdIncreaseFontSize", "Larger Font (Ctrl++)");
    add("cmdDecreaseFontSize", "Smaller Font (Ctrl+-)");
    add("cmdResetFontSize", "Reset Font Size(Ctrl+0)");
    end();
    separator();
    add("cmdRefresh", "&Refresh", QKeySequence(Qt::Key_F5));

    QMenu* loans = menu("subLoans", "&Loans");
    add("cmdLoanItem", "Loan Comic");
    add("cmdReturnItem", "Return Comic");
    separator();
    add("cmdManageLoans", "&Manage Loans");

    QMenu* cloud = menu("subCloud", "&KVX Cloud");
    // The text is set on the action directly because the caption given to add does not reach it.
    if (cmdExportTessel)
        cmdExportTessel->setText(QStringLiteral("Synchronize"));
    add("cmdExportTessel", "Synchronize");
    add("cmdSyncTessel", "Synchronize With Tessel...");
    add("cmdComicDbWebsite", "KVX Cloud Website");

    // The object name is what SubMenu searches by, and it need not match the title the user sees.
    // Changing the name would make a second menu and leave the first one behind, unused, under the
    // bar.
    QMenu* online = menu("subAlmanex", "Tessel");
    add("cmdUpdateBySearching", "Update Comics Automatically...", QKeySequence(Qt::CTRL | Qt::Key_U));
    separator();
    add("cmdUpdateAllKeyInfo", "Update Key Info");
    add("cmdKeyReport", "View Last Key Update Report");
    separator();
    add("cmdUpdateAllComicValues", "Update Values");
    add("cmdValueReport", "View Last Update Report");
    separator();
    add("cmdBatchLink", "Batch Link Comics");
    separator();
    add("cmdSubmitToQZ", "Submit to Tessel");

    QMenu* tools = menu("subTools", "&Tools");
    separator();
    add("cmdFindMissingIssues", "Find Missing Issues");
    add("cmdPrefillSettings", "Pre-fill Settings");
    add("cmdFieldNames", "Field &Names...");
    add("cmdUserDefinedFields", "User Defined Fields");
    separator();
    add("cmdStatistics", "S&tatistics");
    sub("subMaintenance", "Maintenance");
    add("cmdRepairFiles", "Update Image Links...");
    add("cmdReassignIndexFields", "Re-Assign &Index fields...");
    add("cmdConvertCurrency", "Convert Currency...");
    add("cmdRepairThumbnails", "Repair Thumbnails...");
    add("cmdDeleteOrphanedImages", "Delete Orphaned Images");
    runtimeSub("subRestoreDB", "Restore Database");
    add("cmdResetLockFile", "Reset Lock File");
    add("cmdAutoFlagCovers", "Auto Mark Custom Images");
    add("cmdFindDuplicates", "Find Duplicates");
    add("cmdConvertFields", "Transfer Field Data");
    separator();
    add("cmdResetToDefaults", "Reset to Defaults");
    end();
    separator();
    add("cmdOptions", "&Options...");
    add("cmdOnlineAccount", "Online &Account...");
    add("cmdProxySettings", "&Proxy Settings...");
    // The languages only when there is a choice.
    if (dmLocalisation().siLangDisp.LanguageCount() > 1) {
        // The member is set before FillLanguageMenu runs, since that call is given no menu.
        // SubMenu does not empty the menu as the menu lambda would.
        mLanguageMenu = SubMenu(QStringLiteral("subLanguage"), QStringLiteral("Language"));
        current->addMenu(mLanguageMenu);
        FillLanguageMenu();
    }
    separator();
    add("cmdFindScanner", "Find Scanner");
    add("cmdActivateWebcam", "Activate Webcam");

    QMenu* help = menu("subHelp", "&Help");
    add("cmdManual", "&Manual", QKeySequence(Qt::Key_F1));
    add("cmdGettingStarted", "&Getting Started");
    separator();
    add("cmdMorvaneWebsite", "Morvane Website");
    add("cmdCustomerSupport", "Customer &Support");
    add("cmdCheckForUpdate", "Check for &Update...");
    separator();
    add("cmdAbout", "&About...");

    // The order of this list is the order on the bar. A new top menu has to be added here too, or
    // it is filled but never shown.
    for (QMenu* top : {file, edit, search, view, loans, cloud, online, tools, help})
        bar->addMenu(top);
    // The comic commands of the context bars.
    const struct {
        const char* name;
        const char* caption;
    } contextCommands[] = {{"cmdMergeIntoTPB", "Merge into TPB"},         {"cmdUnMatchIssues", "Unlink Issue(s)"},
                           {"cmdMatchSelectedIssues", "Link Issue(s)"},   {"cmdUpdateFromComicValues", "Update Value"},
                           {"cmdLinkOtherVariant", "Relink Almanex variant"}, {"cmdToWish", "Move to Wish List"},
                           {"cmdToHave", "Move to Collection"}};
    // The result is dropped, as no menu of this build takes these commands. They have no alias, no
    // theme icon and no key here, so the call does nothing but report a name without an action.
    for (const auto& command : contextCommands)
        MenuCommand(QString::fromLatin1(command.name), QString::fromLatin1(command.caption));
    // This comes after the actions above were made, so the context menus can find them. The
    // read-only state is updated last, when the commands are in place.
    BuildContextMenus();
    UpdateReadOnlyCommands();
}

// Writes the menu as text, one line per entry, with two more spaces for each level. A separator is
// a dash, a menu gives its object name and title, and a command its object name, text and key. The
// name is the action's own, after the alias: the entry added as cmdListProAll appears three levels
// down as acExportListProAll, behind six spaces. A command without a key ends in a space.
QStringList TfmMain::MainMenuOutline() const
{
    QStringList lines;
    // The lambda calls itself for sub-menus, so it needs a named type; auto would not let it refer
    // to itself here. The captures by reference are fine because it is used within this call only.
    std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& actions,
                                                                           const QString& indent) {
        for (QAction* action : actions) {
            if (action->isSeparator()) {
                lines << indent + QStringLiteral("-");
            } else if (QMenu* sub = action->menu()) {
                lines << indent + sub->objectName() + QLatin1Char(' ') + sub->title();
                walk(sub->actions(), indent + QStringLiteral("  "));
            } else {
                // The key is written in Qt's portable form, so Ctrl+S reads the same on each
                // platform and in each language.
                lines << indent + action->objectName() + QLatin1Char(' ') + action->text() + QLatin1Char(' ') +
                             action->shortcut().toString();
            }
        }
    };
    walk(menuBar()->actions(), QString());
    return lines;
}
