#pragma once
// The "Add Item" dialog with which the lookup grid adds a creator or a
// character: the typed name finds the collection's persons and, at the same
// time, the persons the online reference database knows, with what each is
// known for and how well it matches. A picked online person the collection
// lacks is copied into the collection's list.
#include "ui/edit/fPersonSearch.h"
#include "ui/edit/fPickItemSelection.h"

class TAlmanexCreditDataField;
class TAlmanexPersonLookupItem;
class TLookupList;
class TRootItem;

class TfmPickListSelectionAlmanex : public TfmPickItemSelection {
    Q_OBJECT
public:
    explicit TfmPickListSelectionAlmanex(QWidget* owner);
    ~TfmPickListSelectionAlmanex() override;

    static std::unique_ptr<TfmPickItemSelection> CreateInstance(QWidget* owner);
    // True on OK, the caller's list holding the collection's person;
    // otherwise the list is emptied.
    static bool OpenForm(QWidget* owner, TLookupListInfo* listInfo, const QString& alternateFieldLabel,
                         TDataRefList& selectedItems, TAlmanexCreditDataField* actualField);

    // The request of one search (exposed for its tests).
    QJsonObject BuildRequest(const QString& text) const;
    // The reply of the running search (graphical thread).
    void SearchResult(const QJsonObject* response, int errorCode, const QString& message);
    // What the list shows: the last reply's online results merged with the
    // local matches.
    const TDataRefList& LocalFilteredItems() const { return *mLocalFilteredItems; }
    const TDataRefList& AlmanexFilteredItems() const { return *mAlmanexFilteredItems; }
    bool SearchRunning() const { return mAlmanexLookupSearch != nullptr; }
    int SearchesStarted() const { return mSearchesStarted; }
    // Whether the value is an online result of the dialog's own list.
    bool IsOnlineResult(TDataItem* item) const;
    void ApplyQuickSearch(const QString& text, bool wholeList) override;
    void acAddExecute() override;

    QVariant CellData(int row, int column, int role) override;
    Qt::ItemFlags CellFlags(int row, int column) override;

protected:
    void InitLookupList() override;
    void CreateColumns() override;
    void LoadColumnWidths() override;
    void SaveColumnWidths() override;
    QString GetSettingsSection() override;
    void FormShow() override;
    void done(int result) override;
    void UpdateInterface() override;

private:
    void AbortSearch();
    QString SearchURL() const;
    void CloseWithPicks();

    std::unique_ptr<TRootItem> mTmpRoot;
    TLookupListInfo* mTmpListInfo = nullptr;
    TLookupList* mAlmanexLookuplist = nullptr;
    std::unique_ptr<TLookupList> mOwnOnlineList;
    TDataRefList* mOrigSelectedItems = nullptr;
    std::unique_ptr<TPersonSearch> mAlmanexLookupSearch;
    std::unique_ptr<TDataRefList> mAlmanexFilteredItems;
    std::unique_ptr<TDataRefList> mLocalFilteredItems;
    std::unique_ptr<TDataRefList> mOwnSelectedItems;
    TAlmanexCreditDataField* mActualField = nullptr;
    int mSearchesStarted = 0;
    bool mClosingWithPicks = false;
};
