#pragma once
// The comic main window: the family window with the comic collection root,
// the comic menus, the language, looks and font commands, and the
// user-message entry point.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"
#include "ui/main/fMainBase.h"

#include <memory>

class QMenu;
class TMainViews;
class TdmBookBase;

class TfmMain : public TfmMainBase {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Restores a minimised window and brings it to the front.
    void BringToFront();

    // Local changes awaiting synchronisation, counted from item-modified messages.
    int LocalChangeCount() const { return mLocalChangeCount; }

    // Makes a language active in every table and re-texts the bar layer; a
    // language that does not exist makes English active and is stored so.
    void ChangeLanguage(int language);

    TLangTable siLang;

    // --- The views of the open collection ---
    // The folder tree, list, thumbnails, cover flow and cards; the window's
    // view operations reach them through the overrides below.
    TMainViews* Views() const { return mViews; }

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

private:
    void FillLanguageMenu();
    void CreateViewMenu();
    void SetSkinType(int skinType);
    // After a change of the list size: the fonts again, then a repaint.
    void FontSizeChanged();
    void CreateViews();
    // The window's folder settings as the views use them.
    void PassSettingsToViews();

    TMainViews* mViews = nullptr;
    int mLocalChangeCount = 0;
    std::unique_ptr<TdmBookBase> mBookModule;
    QMenu* mLanguageMenu = nullptr;
    // After siLang: it leaves the table's handlers before the table goes.
    TFormTranslator mTranslator{siLang};
};
