/*
 * Shows the covers waiting for upload with a check box per row and keeps those boxes, the box for
 * all rows and the count in step. The marks live in the items of the caller's list, not in the
 * model or the form, so both read them from there. A click on a row goes through the model's
 * setData to SetRowChecked, a click on the common box through cbUploadsClick, and both end in
 * RefreshCounters. That refresh sets the common box itself, which is why mIgnoreEvents has to hold
 * back the resulting signal.
 */
#include "ui/sync/fUploadReport.h"

#include "model/cData.h"
#include "platform/registry/Registry.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "sync/TesselSyncTexts.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The rows of the cover report, made on demand: column 0 is the row's box.
class TUploadCoversModel : public QAbstractTableModel {
public:
    explicit TUploadCoversModel(TfmUploadReport& form) : QAbstractTableModel(&form), mForm(form) {}

    int Count() const { return mForm.UploadList() ? mForm.UploadList()->Count() : 0; }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Count(); }
    int columnCount(const QModelIndex& parent) const override
    {
        // One column more than there are captions, for the check box; three captions give columns
        // 0 to 3, and headerData takes section 1 to caption 0.
        return parent.isValid() ? 0 : 1 + int(mForm.Captions().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section == 0)
            return {};
        const QStringList captions = mForm.Captions();
        return section - 1 < captions.size() ? QVariant(captions[section - 1]) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= Count())
            return {};
        // The box column answers the check state alone and gives no text, so GetCoverText is not
        // asked for column 0 here.
        if (index.column() == 0)
            return role == Qt::CheckStateRole
                ? QVariant(mForm.UploadList()->getItem(index.row())->Marked() ? Qt::Checked : Qt::Unchecked)
                : QVariant();
        return role == Qt::DisplayRole ? QVariant(mForm.GetCoverText(index.row(), index.column())) : QVariant();
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        // The form makes the change and calls back RowChanged, so a click and a direct call of
        // SetRowChecked take the same path and the signal is sent once.
        mForm.SetRowChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole}); }
    void Reset()
    {
        // The model keeps no copy of the rows, so an empty reset is enough to make the view read
        // the list again. It also clears the view's current row.
        beginResetModel();
        endResetModel();
    }

private:
    TfmUploadReport& mForm;
};

TfmUploadReport::TfmUploadReport(QWidget* owner)
    : TfmSyncReportBase(owner, QStringLiteral("fmUploadReport"), QStringLiteral("Uploading Cover Images To Tessel"),
                        QStringLiteral("Covers Tessel asks for"))
{
    mModel = new TUploadCoversModel(*this);
    lvChanges->setModel(mModel);
    auto* counts = new QHBoxLayout;
    cbUploads = new QCheckBox(QStringLiteral("Uploads:"), this);
    cbUploads->setObjectName(QStringLiteral("cbUploads"));
    laUploadStats = new QLabel(QStringLiteral("0 out of 0"), this);
    laUploadStats->setObjectName(QStringLiteral("laUploadStats"));
    counts->addWidget(cbUploads);
    counts->addWidget(laUploadStats);
    counts->addStretch(1);
    MainLayout()->addLayout(counts);
    AddFooter(QStringLiteral("Upload"));

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbUploads, &QCheckBox::toggled, this, [this] { cbUploadsClick(); });
}

TfmUploadReport::~TfmUploadReport() = default;

bool TfmUploadReport::Execute(TDataRefList* uploads)
{
    // Has to come before exec: the rows and counters shown while the dialog runs are read from
    // this list, which must outlive the call.
    mUploadList = uploads;
    return exec() == QDialog::Accepted;
}

void TfmUploadReport::SetRowChecked(int row, bool checked)
{
    if (!mUploadList || row < 0 || row >= mUploadList->Count())
        return;
    // Written straight into the list's item, so the mark stays changed even when the dialog is
    // cancelled.
    mUploadList->getItem(row)->SetMarked(checked);
    mModel->RowChanged(row);
    RefreshCounters();
}

void TfmUploadReport::FirstShow()
{
    // The columns exist once the model is read; their stored widths follow.
    mModel->Reset();
    LoadSettings();
    RefreshCounters();
    pnStatusHint->setText(TesselSyncText("strStatusHint"));
    if (mModel->Count() > 0)
        lvChanges->setCurrentIndex(mModel->index(0, 0));
    lvChanges->setFocus();
}

void TfmUploadReport::RefreshCounters()
{
    // setChecked emits toggled when the state changes. With 5 of 5 marked and one row then
    // cleared, the common box goes off; without this flag cbUploadsClick would take that for a
    // click and clear the other 4.
    mIgnoreEvents = true;
    const int all = mUploadList ? mUploadList->Count() : 0;
    const int marked = mUploadList ? mUploadList->MarkedCount() : 0;
    // An empty list leaves the box off, although 0 of 0 would count as equal.
    cbUploads->setChecked(all > 0 && marked == all);
    laUploadStats->setText(FillNumbers(TesselSyncText("strNrItems"), {marked, all}));
    mIgnoreEvents = false;
}

void TfmUploadReport::cbUploadsClick()
{
    if (mIgnoreEvents || !mUploadList)
        return;
    const bool checked = cbUploads->isChecked();
    for (TDataItem* item : *mUploadList)
        item->SetMarked(checked);
    // Many rows may have changed, so one reset replaces a signal per row.
    mModel->Reset();
    RefreshCounters();
}
