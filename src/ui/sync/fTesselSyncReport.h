#pragma once
// The report between finding the changes of the older whole-list sync and
// carrying them out: every removal, addition and update, each row coloured
// by its kind, with the counts; the person confirms or cancels. The
// report marks every listed entry when it opens, so what is applied never
// depends on which rows were drawn. A product subclass gives the columns.
#include "ui/sync/fSyncReportBase.h"

class QLabel;
class QPushButton;
class TDataRefList;
class TTesselChangeModel;

class TfmTesselSyncReport : public TfmSyncReportBase {
    Q_OBJECT
public:
    enum TChangeKind { ckRemoval = 0, ckAddition = 1, ckUpdate = 2 };

    explicit TfmTesselSyncReport(QWidget* owner);
    ~TfmTesselSyncReport() override;

    // Hands over the process's lists (not owned), shows the report modally;
    // true when closed with OK. changed stays false.
    bool Execute(TDataRefList* inserts, TDataRefList* deletes, TDataRefList* updates, bool toTessel, bool& changed);

    // --- For the product and for tests ---
    virtual QString GetChangeText(int index, int column, TChangeKind kind, TDataRefList* list) = 0;
    virtual int GetChangeImageIndex(TChangeKind kind) = 0;
    // Runs before the lists are shown (the product sorts them).
    virtual void PrepareLists() {}

    int RowCount() const;
    // The kind, list and index of a row.
    bool RowEntry(int row, TChangeKind& kind, TDataRefList*& list, int& index) const;
    QColor RowColor(int row) const;
    bool ToTessel() const { return mToTessel; }

    QLabel* laDeleteStats = nullptr;
    QLabel* laInsertStats = nullptr;
    QLabel* laUpdateStats = nullptr;
    QPushButton* btShowLog = nullptr;

protected:
    void FirstShow() override;
    void RefreshCounters();
    void btOkClick();
    void btShowLogClick();

    TDataRefList* mInsertList = nullptr;
    TDataRefList* mDeleteList = nullptr;
    TDataRefList* mUpdateList = nullptr;
    int mInsertsIdx = -1;
    int mUpdatesIdx = -1;
    bool mToTessel = false;
    bool mChanged = false;

private:
    TTesselChangeModel* mModel = nullptr;
};
