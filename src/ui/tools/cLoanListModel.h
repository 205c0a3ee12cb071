#pragma once
// One list of loans shown in a tree view of the loan manager: one row per
// loan of the list (no object per row), six columns tagged with the loan
// field each shows. Current loans that are overdue are drawn in red. Rows
// of the current loans can be dragged onto the history to return them.
#include <QAbstractTableModel>
#include <array>
#include <functional>

class TLoanInfo;
class TLoanRefList;
class TRootItem;

class TLoanListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 6;
    static constexpr const char* kMimeType = "application/x-inkvault-loan-rows";

    TLoanListModel(TRootItem* root, TLoanRefList* loans, bool history, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The field id each column shows.
    int ColumnTag(int column) const;
    void SetColumnCaption(int column, const QString& caption);
    TLoanInfo* Loan(int row) const;
    // The row of the loan; -1 when it is not in the list.
    int RowOf(const TLoanInfo* loan) const;
    // The list's members or their order changed.
    void Reset();
    // The cell text as the column shows it.
    QString CellText(TLoanInfo* loan, int column) const;

    // The history accepts current loans dropped on it; the manager returns them.
    std::function<void()> onLoansDropped;

private:
    TRootItem* mRoot;
    TLoanRefList* mLoans;
    bool mHistory;
    std::array<QString, kColumnCount> mCaptions;
};
