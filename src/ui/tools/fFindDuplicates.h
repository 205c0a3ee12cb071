#pragma once
// The find-duplicates window: items of the shown list that share the values
// of a chosen field combination (or are equal in every field), grouped for
// review. A group may be kept (dropped from the list), single items removed
// from the collection, all groups reduced to their oldest item at once, or
// the groups written to a text file.
#include "ui/tools/cDuplicates.h"
#include "ui/tools/fCollection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDataField;
class TRootItem;

// A named field combination offered in the combo.
struct TSearchCombination {
    QString name;
    TDuplicateFields fields;
};

class TfmFindDuplicatesBase : public QDialog {
    Q_OBJECT
public:
    // The item column tags after the field columns.
    enum { kKeepColumnTag = 1, kRemoveColumnTag = 2 };

    TfmFindDuplicatesBase(QWidget* owner, TRootItem& root, TItemRemover remover);
    ~TfmFindDuplicatesBase() override;

    QComboBox* cbSearchChoice = nullptr;
    QPushButton* btSearch = nullptr;
    QPushButton* btColumns = nullptr;
    QLabel* laFound = nullptr;
    QProgressBar* pbProcess = nullptr;
    QLabel* pnBody = nullptr;
    QWidget* pnDuplicate = nullptr;
    QTreeWidget* tlDuplicateCompareList = nullptr;
    QPushButton* btResolveAutomatically = nullptr;
    QPushButton* btExportToCSV = nullptr;

    const TDuplicateList& Duplicates() const { return mDuplicates; }
    // The column of the Keep and of the Remove cells.
    int KeepColumn() const;
    int RemoveColumn() const;

    void FindDuplicates();
    void KeepGroupNode(QTreeWidgetItem* row);
    void RemoveItemNode(QTreeWidgetItem* row);
    void ResolveAutomatically();
    // Writes the groups; false when the file cannot be written.
    bool ExportToText(const QString& fileName) const;
    // Whether anything was removed from the collection.
    bool Changed() const { return mChanged; }

protected:
    virtual void FillSearchList() = 0;
    virtual TDataField* GetDefaultSortField() = 0;
    virtual bool IsEmptyValue(TDataItem* item, TDataField* field);
    // The product's key for "All Fields" (see GroupDuplicates); none by default.
    virtual TEqualityKey GetEqualityKey() { return {}; }
    // The save dialog's answer; empty when the user cancelled.
    virtual QString ChooseExportFile();

    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TRootItem& mRoot;
    std::vector<TSearchCombination> mSearchList;
    TDataField* mSortField = nullptr;
    // 0 none, 1 ascending, 2 descending.
    int mSortOrder = 0;

private:
    void FillSearchChoice();
    void BuildDuplicateList();
    void FillCompareList();
    void SetColumnWidths(const std::vector<TDataField*>& fields);
    void FitColumns();
    void UpdateButtons();
    void DeleteItem(TDataItem* item);
    void DropGroupRow(QTreeWidgetItem* row);
    void btColumnsClick();
    std::vector<TDataField*> ColumnFields() const;
    static QStringList ItemTexts(TDataItem* item, const std::vector<TDataField*>& fields);

    TItemRemover mRemover;
    TDuplicateList mDuplicates;
    const TSearchCombination* mSearchField = nullptr;
    bool mFilled = false;
    bool mChanged = false;
    // A mouse button is down on the header: a resize now is the person's.
    bool mHeaderDragged = false;
    bool mSettingWidths = false;
};

class TfmFindDuplicatesComic : public TfmFindDuplicatesBase {
    Q_OBJECT
public:
    TfmFindDuplicatesComic(QWidget* owner, TRootItem& root, TItemRemover remover);

    // Always true: the main window rebuilds its lists afterwards.
    static bool OpenForm(QWidget* owner, TRootItem& root, TItemRemover remover = {});

protected:
    void FillSearchList() override;
    TDataField* GetDefaultSortField() override;
    TEqualityKey GetEqualityKey() override;
};
