/*
 * Presents a loan list as a flat, read-only table, for the current loans or for the history
 * depending on one flag. Rows are read from the list on demand and not cached, so whoever changes
 * the list must call Reset afterwards. A cell's text goes from data through Loan, which checks the
 * row, to CellText, which finds the column's field by its tag. A drag from the current loans
 * carries just a marker, and dropping it on the history runs the onLoansDropped callback.
 */
#include "ui/tools/cLoanListModel.h"

#include "model/cDataFields.h"
#include "model/cLoans.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>

TLoanListModel::TLoanListModel(TRootItem* root, TLoanRefList* loans, bool history, QObject* parent)
    : QAbstractTableModel(parent)
    , mRoot(root)
    , mLoans(loans)
    , mHistory(history)
{
}

int TLoanListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means that a row is asked for its children; answering 0 keeps a tree view
    // from nesting the table below its own rows.
    return parent.isValid() || !mLoans ? 0 : mLoans->Count();
}

int TLoanListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

int TLoanListModel::ColumnTag(int column) const
{
    using namespace MetaFieldID;
    switch (column) {
    case 0: return mRoot ? mRoot->getBarcodeFieldID() : 0;
    case 1: return dfLoanTitle;
    case 2: return dfLoaner;
    case 3: return mHistory ? dfReturnDate : dfDueDate;
    case 4: return dfLoanDate;
    case 5: return dfLoanNotes;
    default: return 0;
    }
}

void TLoanListModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= kColumnCount)
        return;
    mCaptions[std::size_t(column)] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

TLoanInfo* TLoanListModel::Loan(int row) const
{
    // A row outside the list, for example from an index older than the list's last change, gives
    // null instead of an access past the end.
    return mLoans && row >= 0 && row < mLoans->Count() ? mLoans->getItem(row) : nullptr;
}

int TLoanListModel::RowOf(const TLoanInfo* loan) const
{
    return mLoans && loan ? mLoans->IndexOf(loan) : -1;
}

void TLoanListModel::Reset()
{
    // The list itself has changed by now; the pair makes attached views drop their indexes and
    // selection and read everything again.
    beginResetModel();
    endResetModel();
}

QString TLoanListModel::CellText(TLoanInfo* loan, int column) const
{
    if (!loan || !mRoot || !mRoot->MetaInfo())
        return QString();
    const TDataFieldList& fields = mRoot->MetaInfo()->FieldList();
    if (column == 0) {
        // The first column shows a field of the loaned item, not of the loan, so the text is read
        // from the item; a loan without one shows an empty cell.
        TDataItem* item = loan->Item();
        TDataField* field = fields.FindFieldByID(ColumnTag(0));
        return item && field ? item->getValueAsString(field, true) : QString();
    }
    const int tag = ColumnTag(column);
    if (tag <= 0)
        return QString();
    if (tag == MetaFieldID::dfLoaner) {
        TDataField* email = fields.FindFieldByID(MetaFieldID::dfLoanEmail);
        TDataField* loaner = fields.FindFieldByID(MetaFieldID::dfLoaner);
        const QString name = loaner ? loan->getValueAsString(loaner, true) : QString();
        const QString address = email ? loan->getValueAsString(email, true) : QString();
        // Both texts go into one arg call, so a "%2" inside the name is not taken for a
        // placeholder. Name "N" with address "M" gives "N (M)".
        return address.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, address);
    }
    TDataField* field = fields.FindFieldByID(tag);
    return field ? loan->getValueAsString(field, true) : QString();
}

QVariant TLoanListModel::data(const QModelIndex& index, int role) const
{
    TLoanInfo* loan = index.isValid() ? Loan(index.row()) : nullptr;
    if (!loan)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return CellText(loan, index.column());
    if (role == Qt::ForegroundRole && !mHistory && loan->isOverdue())
        return QBrush(QColor(Qt::red));
    return QVariant();
}

QVariant TLoanListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QVariant();
    return mCaptions[std::size_t(section)];
}

Qt::ItemFlags TLoanListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the free area around the rows. The history takes drops there
    // too; an empty history has no row that could accept one.
    if (!index.isValid())
        return mHistory ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    result |= mHistory ? Qt::ItemIsDropEnabled : Qt::ItemIsDragEnabled;
    return result;
}

QStringList TLoanListModel::mimeTypes() const
{
    return {QString::fromLatin1(kMimeType)};
}

QMimeData* TLoanListModel::mimeData(const QModelIndexList& indexes) const
{
    if (mHistory || indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // The bytes are only a filler: canDropMimeData tests for the format, and the drop handler does
    // not read the content.
    data->setData(QString::fromLatin1(kMimeType), QByteArray("loans"));
    return data;
}

bool TLoanListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return mHistory && data && data->hasFormat(QString::fromLatin1(kMimeType));
}

bool TLoanListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The selection of the current loans says which: the manager returns them.
    if (onLoansDropped)
        onLoansDropped();
    // Nothing for the view to remove from the source: the lists are refilled.
    return false;
}
