#pragma once
// The report after a market value update: the changed comics with their
// old and new values, and in the footer the totals of the update, of the
// collection and of the wish list. It is saved when it closes, with the id
// of the collection it belongs to, so "View Last Update Report" shows it
// again for that collection only.
#include "model/cData.h"

#include <QDialog>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClickableImage;
class TValueUpdate;
class TValueUpdateList;

namespace ik::online {
class TTesselUpdateList;
}

class TfmValueUpdateReport : public QDialog {
    Q_OBJECT
public:
    enum TColumn { tlOldValueColumn, tlNewValueColumn, tlValueDeltaColumn, tlSeriesColumn, tlIssueColumn,
                   tlKeyColumn, tlQuantityColumn, kColumnCount };
    using TStatusSet = std::set<TCollectionStatus>;

    // Shows the report modally for the list; true for OK.
    static bool OpenForm(QWidget* owner, TValueUpdateList& list, const QString& message);
    static QString ReportFilePath();

    TfmValueUpdateReport(QWidget* owner, TValueUpdateList& list);
    ~TfmValueUpdateReport() override;

    // --- Reading the report (tests) ---
    QTreeWidget* ReportTree() const { return tlValueReport; }
    QTreeWidget* FooterTree() const { return tlFooter; }
    QLabel* MessageLabel() const { return laMessage; }
    std::int64_t UpdateDelta() const { return mUpdateDelta; }
    std::int64_t OldUpdateTotal() const { return mOldUpdateTotal; }
    std::int64_t NewUpdateTotal() const { return mNewUpdateTotal; }
    std::int64_t NewCollectionTotal() const { return mNewCollectionTotal; }
    std::int64_t OldCollectionTotal() const { return mOldCollectionTotal; }
    bool WishListRowShown() const;
    int SortColumn() const { return mSortColumn; }
    int SortOrder() const { return mSortOrder; }
    // The change colour of a data row (invalid for none).
    QColor DeltaColor(int row) const;

    // --- Operations the comic form fills ---
    virtual void NodeClicked(QTreeWidgetItem*, int) {}
    virtual int CompareNodes(const TValueUpdate* a, const TValueUpdate* b, int column, const QString& textA,
                             const QString& textB) const;
    virtual std::int64_t GetNodeDelta(const TValueUpdate* update) const;
    virtual std::int64_t GetNodeOldValue(const TValueUpdate* update) const;
    virtual std::int64_t GetNodeNewValue(const TValueUpdate* update) const;
    virtual std::int64_t GetCollectionTotal(const TStatusSet& set) const;
    virtual std::int64_t GetOldCollectionTotal(const TStatusSet& set) const;
    virtual std::int64_t GetUpdateTotal(const TStatusSet& set) const;
    virtual std::int64_t GetOldUpdateTotal(const TStatusSet& set) const;
    virtual void FillReport();

    // Saves the settings (and the report) on every way out.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void LoadSettings();
    void SaveSettings();
    void CalculateTotals();
    void FillFooter();
    void ApplySort();
    bool CurrencyChanged() const;
    std::vector<TValueUpdate*> ReportedUpdates() const;
    // The new and old sums of the reported updates for each set (any
    // status for an empty one), and the collection's sums, each in one walk.
    struct TUpdateSums {
        std::int64_t value = 0;
        std::int64_t old = 0;
    };
    std::vector<TUpdateSums> SumUpdates(std::initializer_list<const TStatusSet*> sets) const;
    std::vector<std::int64_t> SumCollection(std::initializer_list<const TStatusSet*> sets) const;

    TValueUpdateList& mUpdateList;
    QLabel* laMessage = nullptr;
    QTreeWidget* tlValueReport = nullptr;
    QTreeWidget* tlFooter = nullptr;
    TClickableImage* imgCovrPrice = nullptr;
    QPushButton* btOk = nullptr;
    std::int64_t mOldUpdateTotal = 0, mNewUpdateTotal = 0, mUpdateDelta = 0;
    std::int64_t mOldCollectionTotal = 0, mNewCollectionTotal = 0, mCollectionDelta = 0;
    std::int64_t mOldWhishListTotal = 0, mNewWhishListTotal = 0, mWhishListDelta = 0;
    int mSortColumn = tlValueDeltaColumn;
    int mSortOrder = -1;
    bool mShown = false;
};

// The comic form of the report.
using TfmComicValueUpdateReport = TfmValueUpdateReport;
