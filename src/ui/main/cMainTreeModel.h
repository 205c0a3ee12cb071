#pragma once
// Qt's view of a lazy data source: the list and the folder tree ask this
// model, and it asks the record handles. Rows are fetched in batches as the
// view scrolls or expands (canFetchMore/fetchMore); a record answers its
// child count before its children are made.
#include "ui/main/cMainListDataSource.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <functional>
#include <memory>

// One column of the list: the field id in its tag (0 for the check column).
struct TListColumn {
    int tag = 0;
    QString caption;
    int width = 100;
    int band = 1;
    bool editable = false;
    bool checkColumn = false;
    bool folderColumn = false;
};

class TMainTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Rows made per fetch: a screen or more, never the whole list.
    static constexpr int kFetchBatch = 512;

    explicit TMainTreeModel(QObject* parent = nullptr);
    ~TMainTreeModel() override;

    // Replaces the data source; the old one is freed on a worker thread.
    void SetDataSource(std::unique_ptr<TcxMainListDataSource> dataSource);
    // Takes the data source away and frees it (ClearTree).
    void ClearDataSource() { SetDataSource(nullptr); }
    TcxMainListDataSource* DataSource() const { return mDataSource.get(); }
    TcxProviderRecordHandle* RootHandle() const { return mDataSource ? mDataSource->RootHandle() : nullptr; }

    void SetColumns(std::vector<TListColumn> columns);
    const std::vector<TListColumn>& Columns() const { return mColumns; }
    // The column that shows the header's sort arrow, -1 for none.
    void SetSortColumn(int column, bool descending);

    TcxProviderRecordHandle* HandleOf(const QModelIndex& index) const;
    // The index of a handle whose row was fetched; invalid for the root.
    QModelIndex IndexOf(TcxProviderRecordHandle* handle, int column = 0) const;
    // Fetches the parent's rows up to and including row; the child handle.
    TcxProviderRecordHandle* EnsureRow(TcxProviderRecordHandle* parent, int row);
    // Rereads every cell (after a change of values or of mListValid).
    void RefreshAll();
    // The model's persistent indexes (the view's expanded rows are among them).
    QModelIndexList PersistentIndexes() const { return persistentIndexList(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Which cells the list's editors may open on (in-place editing).
    void SetEditablePredicate(std::function<bool(const QModelIndex&)> editable) { mEditable = std::move(editable); }

private:
    std::function<bool(const QModelIndex&)> mEditable;
    TcxProviderRecordHandle* ParentHandle(const QModelIndex& parent) const;
    void FetchTo(TcxProviderRecordHandle* parent, int count);

    std::unique_ptr<TcxMainListDataSource> mDataSource;
    std::vector<TListColumn> mColumns;
    int mSortColumn = -1;
    bool mSortDescending = false;
};

// The current list as a flat model: the thumbnails, the cover flow and the
// cards show it. Rows are fetched in batches too.
class TCurrentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kFetchBatch = 512;
    using TTextFunction = std::function<QString(TDataItem*)>;

    explicit TCurrentListModel(QObject* parent = nullptr);
    // The list is not owned; call Reset after it changed.
    void SetList(const TDataRefList* list);
    void SetTextFunction(TTextFunction text) { mText = std::move(text); }
    void Reset();
    TDataItem* ItemAt(int row) const;
    // Fetches up to and including the row.
    void EnsureRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    int Total() const { return mList ? mList->Count() : 0; }
    const TDataRefList* mList = nullptr;
    int mFetched = 0;
    TTextFunction mText;
};
