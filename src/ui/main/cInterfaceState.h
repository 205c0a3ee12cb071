#pragma once
// What the main window's commands show, worked out without the window: the
// window takes a snapshot of its selection, view, folder levels and
// read-only state, these functions say which commands are enabled, visible,
// checked and how they are captioned, and the window puts that on its
// actions, menus, bars and buttons by their object names. The captions and
// status texts of the window are made here as well.
//
// No widget header here: the rules are tested without a window.
#include <QString>
#include <map>
#include <optional>
#include <vector>

// The state one command gets; an empty field leaves that property as it is.
struct TCommandState {
    std::optional<bool> enabled;
    std::optional<bool> visible;
    std::optional<bool> checked;
    std::optional<QString> caption;
};

// Command states by the object name of the action, menu, bar or button.
struct TInterfaceCommands {
    std::map<QString, TCommandState> commands;

    TCommandState& operator[](const QString& name) { return commands[name]; }
    // Nil for a command the calculation leaves alone.
    const TCommandState* Find(const QString& name) const;
    bool Enabled(const QString& name) const;
    bool Visible(const QString& name) const;
    bool Checked(const QString& name) const;
    QString Caption(const QString& name) const;
    // The second's states laid over these.
    void Merge(const TInterfaceCommands& other);
};

// One level of the folder preset.
struct TFolderLevel {
    QString label;
    bool dynamic = false;
};

// The form's texts the commands take; English unless the window's language
// table has others.
struct TInterfaceTexts {
    QString viewSelectedPhotos = QStringLiteral("View Selected Photos"); // IDS_3
    QString regenerateThumbnails = QStringLiteral("Regenerate Thumbnails"); // IDS_4
    QString viewPhoto = QStringLiteral("View Photo"); // IDS_5
    QString regenerateThumbnail = QStringLiteral("Regenerate Thumbnail"); // IDS_6
    QString viewPhotos = QStringLiteral("View Photos"); // IDS_7
    QString editNamedLookupItem = QStringLiteral("Edit %1..."); // IDS_8
    QString editLookupItem = QStringLiteral("Edit Lookup Item"); // IDS_9
    QString manageNamedListMenu = QStringLiteral("Manage %1 List..."); // IDS_10
    QString manageLookupList = QStringLiteral("Manage Lookup List"); // IDS_11
    QString manageNamedList = QStringLiteral("Manage %1 List"); // IDS_12
    QString editing = QStringLiteral("Editing"); // strEditing
    QString editInList = QStringLiteral("Edit in List"); // strEditInList
};

// The window's state as the interface update sees it.
struct TInterfaceSnapshot {
    // The current collection item (Item) and the current item (Current).
    bool hasItem = false;
    bool hasCurrent = false;
    int selectedCount = 0;
    bool readOnly = false;
    // The read-only state came from the lock file.
    bool forcedReadOnly = false;
    int listType = 2;
    // 0 list, 1 thumbnails, 2 cover flow, 3 cards.
    int view = 0;
    // Not the list, nothing selected in it, or only main items selected.
    bool allItems = true;
    // Of Item: linked online, of the main item class, its status, loaned.
    bool linked = false;
    bool isMain = false;
    int status = 0;
    bool loaned = false;
    // The root holds this many collections.
    int collectionCount = 1;

    // The folder preset in force (none: no preset) and its levels.
    bool hasFolderPreset = false;
    std::vector<TFolderLevel> folderLevels;
    // A level of the preset is dynamic.
    bool treeHasDynamicGroup = false;
    // Folders are in use, and the tree that shows them holds this many nodes.
    bool foldersInUse = false;
    int folderNodeCount = 0;
    // The folder tree is shown and has something to show.
    bool treeShowing = false;
    bool treeHasContent = false;

    // The selected node of the list view, its level less the level offset.
    bool listHasSelectedNode = false;
    int listNodeLevel = 0;
    // A pick-list value is selected in the list, or in the thumbnails.
    bool lookupSelectedInList = false;
    bool lookupSelectedInThumbs = false;

    // The folder tree (or the list when the tree is hidden): exactly one
    // node selected, and of that node whether it is the collection root,
    // holds a pick-list value and its level.
    bool treeSingleSelection = false;
    bool treeNodeIsRoot = false;
    bool treeNodeIsLookup = false;
    int treeNodeLevel = 0;

    bool filterExists = false;
    bool filterEnabled = false;
    bool coverFlowHasImages = false;
    bool inEditMode = false;
    int skinType = 0;

    TInterfaceTexts texts;
};

// The commands that follow the selection, the view and the folder levels.
TInterfaceCommands CalcInterface(const TInterfaceSnapshot& state);
// The commands that follow the read-only state of the collection and the
// read-only setting of the program.
TInterfaceCommands CalcReadOnlyCommands(bool readOnly, bool appReadOnly);

// --- Captions and status texts ---
inline const QString kReadOnlyText = QStringLiteral("READ ONLY");

// "<title> - <collection>", with " (READ ONLY)" for a read-only collection.
QString WindowCaption(const QString& appTitle, const QString& collection, bool readOnly);

// What the filter pane sums up; each text empty when that filter is off.
struct TFilterCaptionParts {
    QString filter;     // the active filter's display text
    QString status;     // the collection-status filter's text
    QString letter;     // the alphabet bar's letter text
    QString panel;      // the filter panel's caption
    QString prefix = QStringLiteral("Filter:");        // IDS_18
    QString none = QStringLiteral("Filter: [None]");   // IDS_19
};
QString FilterCaption(const TFilterCaptionParts& parts);

// The language key of a collection-status filter index (1..8); empty for
// 0 and out of range, with its English text.
QString CollectionStatusFilterKey(int index);
QString CollectionStatusFilterEnglish(int index);

// "%1 %2 items" (IDS_14) and "%1 of %2 %3 items" (IDS_15), lower-cased.
QString TotalText(const QString& format, int count, const QString& noun);
QString SelectionText(const QString& format, int selected, int total, const QString& noun);
