#pragma once
// The "Manage Lookup Lists" window: every editable pick list on the left
// (favourites above, the other lists below) and the values of the chosen
// list on the right, with add, edit, remove, select unused, merge (into the
// most used value or a chosen one), generated sort and display names, an
// "Auto Re-sort" switch, in-list editing, the item count and the typed
// incremental-search text.
#include "ui/edit/fPickItemSelectionBase.h"

#include <QListWidget>

class QCheckBox;
class QMenu;
class QSplitter;
class QStatusBar;

// A list of pick lists that takes drops only from its partner list.
class TFieldListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit TFieldListWidget(QWidget* parent);
    QListWidget* mPartner = nullptr;
    // A list info (by id) dropped here from the partner.
    std::function<void(int listID)> mOnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TfmLookupListBase : public TfmPickItemSelectionBase {
    Q_OBJECT
public:
    explicit TfmLookupListBase(QWidget* owner);
    static std::unique_ptr<TfmPickItemSelectionBase> CreateInstance(QWidget* owner);

    QWidget* pnFields = nullptr;
    QSplitter* spFields = nullptr;
    QLabel* laFavorites = nullptr;
    TFieldListWidget* cxMainFields = nullptr;
    QLabel* laOtherFields = nullptr;
    TFieldListWidget* cxFields = nullptr;
    QCheckBox* ckAutoResort = nullptr;
    QAction* acMergeSelected = nullptr;
    QAction* acGenerateDisplayNames = nullptr;
    QAction* acGenerateSortNames = nullptr;
    QMenu* pmList = nullptr;
    QMenu* cmdMergeTo = nullptr;
    QLabel* pnCount = nullptr;
    QLabel* pnSearch = nullptr;
    QPushButton* bbClose = nullptr;

    // The ids of the favourite lists, in their order.
    const std::vector<int>& MainFieldIDs() const { return mMainFieldIDs; }
    void AddFavorite(int listID);
    void RemoveFavorite(int listID);
    // Shows another list (a row chosen in either list tree).
    void ChooseList(TLookupListInfo* info);
    // The lists shown in the trees: not computed, editable by the user.
    static bool IsManagedList(const TLookupListInfo& info);
    // Rebuilds the "Merge Selected To" menu from the selection.
    void BuildMergeToMenu();
    void FillFieldTrees();

protected:
    void UpdateInterface() override;
    bool GetAutoResort() override;
    void SetIncrementalSearchText(const QString& text) override;
    void AppendIncrementalSearchText(const QString& text) override;
    void ShowItemCount(int count) override;
    void LoadSettings() override;
    void SaveSettings() override;
    void FormShow() override;

private:
    TLookupListInfo* InfoOfRow(QListWidgetItem* row) const;
    std::vector<int> mMainFieldIDs;
};

// The small frame beside a check list of an edit screen: its add button
// (and Insert in the check list) adds a value to the field's pick list in
// the value's dialog, in manage mode, whose link opens the list manager.
class TfrmManageList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmManageList(QWidget* owner);

    QToolButton* btAdd = nullptr;

    // Binds the frame once: the screen, its check list (each row a value's
    // display name, checkable), the field id and its pick list.
    void Init(QWidget* form, QListWidget* checklist, int fieldID, TLookupList* list);
    void SetEnabled(bool enabled);
    void btAddClick();
    // The list command: the list manager for the field's list.
    void btListClick();
    // Called after the check list changed (the screen's click-check handler).
    std::function<void(QListWidget*)> mOnCheckListChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* mChecklist = nullptr;
    int mFieldID = -1;
    TLookupList* mList = nullptr;
    QWidget* mForm = nullptr;
};

// A new value's row in a check list, ticked (the least the edit screens'
// check lists need until they have their own editors).
void AddNewItemToChecklistFromName(QListWidget* checklist, const QString& name);
