#pragma once
// The report before the sync uploads the covers the service asked for:
// one row per comic with a check box, a box for all rows and the count of
// those checked. Only the checked (marked) comics' covers are sent. A
// product subclass gives the columns.
#include "ui/sync/fSyncReportBase.h"

class QCheckBox;
class QLabel;
class TDataRefList;
class TUploadCoversModel;

class TfmUploadReport : public TfmSyncReportBase {
    Q_OBJECT
public:
    explicit TfmUploadReport(QWidget* owner);
    ~TfmUploadReport() override;

    // Shows the report over the process's upload list (not owned); true
    // when closed with OK.
    bool Execute(TDataRefList* uploads);

    // The text of a cell; column 0 is the check column and the captions
    // follow it.
    virtual QString GetCoverText(int row, int column) = 0;

    TDataRefList* UploadList() const { return mUploadList; }
    // Sets a row's mark as a click on its box does.
    void SetRowChecked(int row, bool checked);

    QLabel* laUploadStats = nullptr;
    QCheckBox* cbUploads = nullptr;

protected:
    void FirstShow() override;
    void RefreshCounters();
    void cbUploadsClick();

    TDataRefList* mUploadList = nullptr;

private:
    TUploadCoversModel* mModel = nullptr;
};
