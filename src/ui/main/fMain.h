#pragma once
// The comic main window: the family window with the comic collection root,
// the comic menus, the language, looks and font commands, and the
// user-message entry point.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"
#include "ui/main/fMainBook.h"

#include <QKeySequence>
#include <memory>
#include <vector>

class QMenu;
class TDataObject;
class TMainViews;
class TdmBookBase;

class TfmMain : public TfmMainBaseBook {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Restores a minimised window and brings it to the front.
    void BringToFront();

    // Local changes awaiting synchronisation, counted from item-modified messages.
    int LocalChangeCount() const { return mNrLocalChanges; }

    // Makes a language active in every table and re-texts the bar layer; a
    // language that does not exist makes English active and is stored so.
    void ChangeLanguage(int language);

    TLangTable siLang;

    // --- The views of the open collection ---
    // The folder tree, list, thumbnails, cover flow and cards; the window's
    // view operations reach them through the overrides below.
    TMainViews* Views() const { return mViews; }

    // --- Comic commands, the main menu and their gating ---
    // The height of a comic cover over its width.
    static constexpr double kCoverAspect = 1.4;
    // A barcode as the search takes it: 978 and 979 codes are cleaned as ISBNs.
    QString NormalizeBarcode(const QString& text) const override;
    void acAddByQueryExecute();
    void acBatchAddExecute();
    void acFindDuplicatesExecute();
    void acExportListProSelectedExecute();
    void acExportListProAllExecute();
    // Marks the current comic read when it was not, else unread; false
    // without a current comic.
    bool ToggleReadCurrentComic();
    // The current comic (a story's comic in the story list) and the
    // number of selected entries of the view in front.
    TDataItem* CurrentComic() const;
    int SelectedEntryCount() const;
    // A command of the window by its name; nil when there is none.
    QAction* Command(const QString& name) const;
    // The menu bar as text, one line per entry (for comparing two builds).
    QStringList MainMenuOutline() const;
    void RebuildMainMenu() { BuildMainMenu(); }
    // The status bar's texts: all comics, and the selection of the comic
    // list (kind 2) or the story list (kind 4).
    QString GetTotalText(int kind) const override;
    QString GetSelectionText(int kind) const override;
    // A chart's title for the field it counts: comics in the comic view,
    // stories in the story view.
    QString GetChartTitle(const QString& fieldName) const;
    void LoadThumbCacheAssets() override;
    // The options; after a change of the local currency, once, the offer to
    // update every comic's value (the change is forgotten either way).
    void ShowOptions();
    // Whether the entry may be dragged onto folders, and dropped on the target.
    bool CanDragItem(TDataObject* item) const;
    bool CanDropOnFolder(TDataObject* item, TDataObject* target) const;
    // The read-only gating and the interface update of the commands, now.
    void RefreshCommandStates()
    {
        UpdateReadOnlyCommands();
        UpdateInterface();
    }

protected:
    std::unique_ptr<TRootItem> CreateDatabaseRoot() override;
    void InitFieldListManager() override;
    int DefaultChartField() const override { return 6; }
    void BuildMainMenu() override;
    void ActivateStartLanguage() override;
    void customEvent(QEvent* event) override;
    void FreeDatabaseRoot() override;

    // The view operations of the window, carried out by the views.
    void InitTree() override;
    void ClearTree() override;
    void RefreshCollectionTree() override;
    bool CollectionTreeRefreshRestoresState() const override { return mViews != nullptr; }
    void RefreshList() override;
    void SaveState() override;
    void RestoreState(TDataItem* item, bool select, bool rebuild) override;
    void LockState() override;
    void UnlockState() override;
    void SelectItem(TDataItem* item) override;
    int ListItemCount() const override;
    TDataItem* FirstListItem() const override;
    void ClearState() override;
    void UpdateListViewColumns(int option) override;
    void ShowView(int view) override;
    void BuildColumnMenu() override;
    void BuildSortMenu() override;
    void SaveColumnWidths() override;
    QSplitter* FolderSplitter() const override;

    // What the quick search and the timers ask of the views.
    const TDataRefList* MainListItems() const override;
    bool SelectFolderOfValue(int id) override;
    QWidget* ViewControl(int tab) const override;
    void ApplyTreeType() override;
    void UpdateReadOnlyCommands() override;
    void UpdateInterface() override;
    void SearchBarcodeOnline() override;
    // Comics print UPC codes with add-ons; the column and sort menus follow
    // the view the settings chose.
    void ProductFormShow() override;
    // The page's read toggle and missing-issues links reach the comic commands.
    void RunDetailsAction(const TDetailsNavigation& navigation, const QString& imageSource) override;
    // The screens these commands open; tests answer in their place.
    // The add screen: the comics it added, in order; false when cancelled.
    virtual bool OpenAddScreen(TDataItem* series, std::vector<TDataItem*>& added);
    // The batch form on the prepared comic: the ticked and unticked issue
    // numbers and whether unticked issues are created too.
    virtual bool OpenComicBatch(TDataItem* comic, std::vector<int>& ticked, std::vector<int>& unticked,
                                bool& createUnticked);
    virtual bool OpenFindDuplicates() { return false; }
    // The options screen: true on OK.
    virtual bool OpenOptionsScreen();
    // Updates the market values of the comics from the online price guide.
    virtual void UpdateMarketValues(const TDataRefList& comics);
    virtual bool ExecuteExportDialog(QString& fileName);
    // Whether the online account has a user name.
    virtual bool HasOnlineUserName() const { return false; }
    // The interface update reaches the views and the form's texts.
    TMainViews* MainViews() const override { return mViews; }
    QString FormText(const QString& key, const QString& english) const override;

    // --- What the item commands ask of the views (fMainItems.cpp) ---
    TDataItemFormClass GetItemFormClass() override;
    void GetSelectedItems(TDataRefList& list, bool mainOnly) override;
    int GetSelectedCount() const override;
    TDataRefList* CurrentList() const override;
    bool ListShowsMainItems() const override;
    void SetListValid(bool valid) override;
    bool ReassignDataItem(TDataItem* oldItem, TDataItem* newItem) override;
    TDataItem* FocusedListItem() const override;
    void CollapseFocusedMainRow() override;
    // --- Details page and barcodes of the comic window (fMainDetails.cpp) ---
    // A barcode beginning 978 or 979 is an ISBN: only its digits and X count.
    // The add screen on the barcodes to look up online.
    virtual void OpenAddScreen(const QStringList& barcodes);

private:
    void FillLanguageMenu();
    void ExportListPro(const TDataRefList& comics);
    // The action of a menu entry: the named command, or a new one that
    // stays disabled until its command exists.
    QAction* MenuCommand(const QString& name, const QString& caption, const QKeySequence& keys = {});
    QMenu* SubMenu(const QString& name, const QString& title);
    // The skin and font-size commands (made once).
    void CreateLookCommands();
    void SetSkinType(int skinType);
    // After a change of the list size: the fonts again, then a repaint.
    void FontSizeChanged();
    void CreateViews();
    // The window's folder settings as the views use them.
    void PassSettingsToViews();
    void ConnectDetailsPage();

    TMainViews* mViews = nullptr;
    std::unique_ptr<TdmBookBase> mBookModule;
    QMenu* mLanguageMenu = nullptr;
    // After siLang: it leaves the table's handlers before the table goes.
    TFormTranslator mTranslator{siLang};

    // ===== The views' events on the window (fMainViewsEvents.cpp) =====
public:
    void SetCollectionStatusFilter(int index, bool store) override;
    void RegenerateAllThumbnails() override;
    void RepairOldVersionThumbnails(int dbVersionOld, int appVersionOld) override;
    // The selected comics' thumbnails made again, the view state kept.
    void acThumbRegenerateExecute();
    // Switches in-place editing of the list on or off; leaving it saves.
    void acToggleEditModeExecute();
    // How often the repair question was asked (tests).
    int ThumbRepairQuestionCount() const { return mThumbRepairQuestions; }

protected:
    // The repair question for older collections; true on Yes.
    virtual bool AskRegenerateQualityThumbs();
    // Makes the items' thumbnails under the progress window (tests count).
    virtual void RunThumbProcess(TDataRefList& items);

private:
    void ConnectViewEvents();
    // The steps of a switch of edit mode once the action shows the new mode.
    void ApplyEditMode();
    int mThumbRepairQuestions = 0;
};
