/*
 * Adapts a lazy tree of record handles, and a flat list of items, to Qt's item views. An index
 * carries its handle in internalPointer, so a view's call goes from index to handle to data source
 * without a lookup table. Row counts report the records made so far; FetchTo and EnsureRow add
 * more between beginInsertRows and endInsertRows, so views follow the growth. Replacing the data
 * source or the columns is a model reset, after which indexes held outside are stale. The flat
 * model works the same way with a plain counter in place of records.
 */
#include "ui/main/cMainTreeModel.h"

#include <QFont>

#include "model/cData.h"

#include <algorithm>

// --- TMainTreeModel ---

TMainTreeModel::TMainTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TMainTreeModel::~TMainTreeModel()
{
    SetDataSource(nullptr);
}

void TMainTreeModel::SetDataSource(std::unique_ptr<TcxMainListDataSource> dataSource)
{
    // The reset covers the swap alone: once it ends, views have dropped their indexes, whose
    // internal pointers lead into the old records, and the freeing below can begin.
    beginResetModel();
    std::unique_ptr<TcxMainListDataSource> old = std::move(mDataSource);
    mDataSource = std::move(dataSource);
    endResetModel();
    if (old) {
        // The view no longer reaches the old records: free them away from
        // this thread, the folders it made here.
        auto owned = old->TakeOwnedItems();
        TDataSourceFree::Start(std::move(old));
        owned.clear();
    }
}

void TMainTreeModel::SetColumns(std::vector<TListColumn> columns)
{
    beginResetModel();
    mColumns = std::move(columns);
    // The sort column is a position in the old columns, so it goes with them; a caller sets the
    // arrow after the columns, not before.
    mSortColumn = -1;
    endResetModel();
}

void TMainTreeModel::SetSortColumn(int column, bool descending)
{
    mSortColumn = column;
    mSortDescending = descending;
    // The model sorts nothing itself. The whole header is announced because the arrow may leave
    // one column and appear on another.
    if (!mColumns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TcxProviderRecordHandle* TMainTreeModel::HandleOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TcxProviderRecordHandle*>(index.internalPointer()) : nullptr;
}

TcxProviderRecordHandle* TMainTreeModel::ParentHandle(const QModelIndex& parent) const
{
    return parent.isValid() ? HandleOf(parent) : RootHandle();
}

QModelIndex TMainTreeModel::IndexOf(TcxProviderRecordHandle* handle, int column) const
{
    // The hidden root has no index in Qt's terms, so rows directly below it get an invalid parent
    // through this same test.
    if (!handle || handle == RootHandle() || !handle->Parent() || handle->Index() < 0)
        return {};
    return createIndex(handle->Index(), column, handle);
}

// Grows the parent to count rows in total, not by count more. With 512 rows made, a count of 1024
// and 700 cached items, the target is 700 and rows 512 to 699 are inserted.
void TMainTreeModel::FetchTo(TcxProviderRecordHandle* parent, int count)
{
    if (!parent)
        return;
    const int before = parent->Count();
    if (count <= before)
        return;
    // The cache list must be filled before its length is asked for and before the insertion is
    // announced, since Qt needs the exact last row.
    parent->FillItemCacheList();
    const int target = std::min(count, parent->CacheListCount());
    if (target <= before)
        return;
    const QModelIndex parentIndex = IndexOf(parent);
    beginInsertRows(parentIndex, before, target - 1);
    parent->GenerateChildRecords(target);
    parent->SetDataLoaded(true);
    endInsertRows();
}

TcxProviderRecordHandle* TMainTreeModel::EnsureRow(TcxProviderRecordHandle* parent, int row)
{
    if (!parent || row < 0)
        return nullptr;
    // Whole batches, so that the view's later fetches stay aligned.
    const int wanted = (row / kFetchBatch + 1) * kFetchBatch;
    // Row 600 gives (600 / 512 + 1) * 512 = 1024 rows wanted, which FetchTo cuts to what there is.
    FetchTo(parent, std::max(wanted, row + 1));
    return parent->Items(row);
}

void TMainTreeModel::RefreshAll()
{
    const int rows = rowCount();
    if (rows > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    // Expanded rows deeper down repaint when the view updates its viewport.
}

QModelIndex TMainTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    TcxProviderRecordHandle* parentHandle = ParentHandle(parent);
    if (!parentHandle || column < 0 || column >= columnCount())
        return {};
    TcxProviderRecordHandle* child = parentHandle->Items(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TMainTreeModel::parent(const QModelIndex& child) const
{
    TcxProviderRecordHandle* handle = HandleOf(child);
    if (!handle)
        return {};
    return IndexOf(handle->Parent());
}

int TMainTreeModel::rowCount(const QModelIndex& parent) const
{
    // Qt's convention: children hang under column 0, so the other cells of a row report none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    TcxProviderRecordHandle* handle = ParentHandle(parent);
    return handle ? handle->Count() : 0;
}

int TMainTreeModel::columnCount(const QModelIndex&) const
{
    // One column remains even before SetColumns, so column 0 can exist without an entry in
    // mColumns; data and flags test for that.
    return std::max(1, static_cast<int>(mColumns.size()));
}

bool TMainTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    TcxProviderRecordHandle* handle = ParentHandle(parent);
    if (!handle)
        return false;
    // getCount answers for a record whose children are not made yet, which gives it an expand
    // arrow without building them.
    return handle->Count() > 0 || handle->getCount() > 0;
}

QVariant TMainTreeModel::data(const QModelIndex& index, int role) const
{
    TcxProviderRecordHandle* handle = HandleOf(index);
    if (!handle || !mDataSource)
        return {};
    const bool checkColumn = index.column() < static_cast<int>(mColumns.size()) &&
                             mColumns[static_cast<std::size_t>(index.column())].checkColumn;
    if (role == Qt::CheckStateRole && checkColumn) {
        const QVariant value = mDataSource->GetValue(handle, index.column());
        if (value.typeId() != QMetaType::Bool)
            return {};
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole || checkColumn)
        return {};
    const QVariant value = mDataSource->GetValue(handle, index.column());
    return value.isValid() ? QVariant(value.toString()) : QVariant();
}

QVariant TMainTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(mColumns.size()))
        return {};
    const TListColumn& column = mColumns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::InitialSortOrderRole && section == mSortColumn)
        return mSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (role == Qt::UserRole)
        return column.tag;
    // The headers of the frozen band are bold.
    if (role == Qt::FontRole && column.band == 0) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags TMainTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < static_cast<int>(mColumns.size()) && mColumns[static_cast<std::size_t>(index.column())].checkColumn)
        result |= Qt::ItemIsUserCheckable;
    if (mEditable && mEditable(index))
        result |= Qt::ItemIsEditable;
    return result;
}

bool TMainTreeModel::canFetchMore(const QModelIndex& parent) const
{
    TcxProviderRecordHandle* handle = ParentHandle(parent);
    if (!handle || !handle->Item())
        return false;
    // Without a cache list nothing was fetched yet, so getCount decides; afterwards the cache
    // list's length is the limit that FetchTo works to.
    if (!handle->CacheList())
        return handle->getCount() > 0;
    return handle->Count() < handle->CacheListCount();
}

void TMainTreeModel::fetchMore(const QModelIndex& parent)
{
    TcxProviderRecordHandle* handle = ParentHandle(parent);
    if (handle)
        FetchTo(handle, handle->Count() + kFetchBatch);
}

// --- TCurrentListModel ---

TCurrentListModel::TCurrentListModel(QObject* parent) : QAbstractListModel(parent) {}

void TCurrentListModel::SetList(const TDataRefList* list)
{
    mList = list;
    Reset();
}

void TCurrentListModel::Reset()
{
    beginResetModel();
    mFetched = std::min(Total(), kFetchBatch);
    endResetModel();
}

TDataItem* TCurrentListModel::ItemAt(int row) const
{
    // The list may have shrunk since the last Reset, so both the fetched count and the list's own
    // count bound the row.
    return mList && row >= 0 && row < mFetched && row < mList->Count() ? mList->getItem(row) : nullptr;
}

void TCurrentListModel::EnsureRow(int row)
{
    const int target = std::min(Total(), std::max(row + 1, (row / kFetchBatch + 1) * kFetchBatch));
    if (target <= mFetched)
        return;
    beginInsertRows({}, mFetched, target - 1);
    mFetched = target;
    endInsertRows();
}

int TCurrentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::min(mFetched, Total());
}

QVariant TCurrentListModel::data(const QModelIndex& index, int role) const
{
    TDataItem* item = ItemAt(index.row());
    if (!item || role != Qt::DisplayRole)
        return {};
    return mText ? mText(item) : item->DisplayString();
}

bool TCurrentListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && mFetched < Total();
}

void TCurrentListModel::fetchMore(const QModelIndex& parent)
{
    // The last row of the next batch: with 512 fetched this is row 1023, which EnsureRow turns
    // into a target of 1024.
    if (!parent.isValid())
        EnsureRow(mFetched + kFetchBatch - 1);
}
