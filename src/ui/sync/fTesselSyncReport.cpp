/*
 * Shows the changes found for a synchronization with Tessel in one table and asks for confirmation
 * before they are accepted. The lists of removals, additions and updates are laid end to end, and
 * RowEntry turns a table row into a list and an index, which both cell texts and colours rely on.
 * Execute stores the lists before running the dialog, so FirstShow finds them when it marks the
 * entries and fills the table. The marks also feed the counters and the question asked on OK.
 */
#include "ui/sync/fTesselSyncReport.h"

#include "model/cData.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "sync/TesselSyncTexts.h"
#include "sync/cTesselXmlProcess.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The rows of the report, made on demand from the three lists (no object per row).
class TTesselChangeModel : public QAbstractTableModel {
public:
    // The form is both the parent and the data source, so the model is deleted with the form and
    // the reference stays good for as long as the view can ask.
    explicit TTesselChangeModel(TfmTesselSyncReport& form) : QAbstractTableModel(&form), mForm(form) {}

    // A tree view also asks for the children of each row. Returning 0 for a valid parent keeps the
    // table flat; otherwise every row would seem to contain the whole table again.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : mForm.RowCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(mForm.Captions().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Captions are fetched anew at each call, so a change of columns reaches the view only
        // after Reset.
        const QStringList captions = mForm.Captions();
        return section < captions.size() ? QVariant(captions[section]) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::ForegroundRole)
            return mForm.RowColor(index.row());
        if (role != Qt::DisplayRole)
            return {};
        // kind has no value until RowEntry returns true, so the result has to be tested before it
        // is used.
        TfmTesselSyncReport::TChangeKind kind;
        TDataRefList* list = nullptr;
        int entry = -1;
        if (!mForm.RowEntry(index.row(), kind, list, entry))
            return {};
        return mForm.GetChangeText(entry, index.column(), kind, list);
    }
    // The model cannot notice changes in the lists, so this must be called after they or the
    // columns change. A reset also drops the view's current row.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TfmTesselSyncReport& mForm;
};

namespace {
// A missing list counts as empty, so a kind of change that was not passed takes up no rows.
int CountOf(const TDataRefList* list)
{
    return list ? list->Count() : 0;
}

// The marked count goes first and the total second: 3 marked entries of 10 pass 3 and 10.
QString Stats(const TDataRefList* list)
{
    return FillNumbers(TesselSyncText("strNrItems"), {list ? list->MarkedCount() : 0, CountOf(list)});
}

void MarkAll(TDataRefList* list)
{
    if (list)
        for (TDataItem* item : *list)
            item->SetMarked(true);
}
} // namespace

TfmTesselSyncReport::TfmTesselSyncReport(QWidget* owner)
    : TfmSyncReportBase(owner, QStringLiteral("fmTesselSyncReport"), QStringLiteral("Detected Changes on Tessel"),
                        QStringLiteral("Intended Actions"))
{
    // A row number is a position in the three lists laid end to end, so the view must not offer
    // sorting.
    lvChanges->setSortingEnabled(false);
    lvChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mModel = new TTesselChangeModel(*this);
    lvChanges->setModel(mModel);

    auto* counts = new QGridLayout;
    const auto addCount = [this, counts](int row, const QString& title, const QString& name) {
        auto* caption = new QLabel(title, this);
        auto* value = new QLabel(QStringLiteral("0 out of 0"), this);
        value->setObjectName(name);
        counts->addWidget(caption, row, 0);
        counts->addWidget(value, row, 1);
        return value;
    };
    laDeleteStats = addCount(0, QStringLiteral("Removals:"), QStringLiteral("laDeleteStats"));
    laInsertStats = addCount(1, QStringLiteral("Additions:"), QStringLiteral("laInsertStats"));
    laUpdateStats = addCount(2, QStringLiteral("Updates:"), QStringLiteral("laUpdateStats"));
    MainLayout()->addLayout(counts);

    btShowLog = AddFooter(QStringLiteral("Synchronize"), QStringLiteral("Show Hints Updates"), QStringLiteral("btShowLog"));
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btShowLog, &QPushButton::clicked, this, [this] { btShowLogClick(); });
}

TfmTesselSyncReport::~TfmTesselSyncReport() = default;

// The lists are not copied and must live until this returns. FirstShow sets marks on their items,
// and these stay for the caller afterwards. changed is filled in even when the user cancels.
bool TfmTesselSyncReport::Execute(TDataRefList* inserts, TDataRefList* deletes, TDataRefList* updates, bool toTessel,
                                  bool& changed)
{
    mInsertList = inserts;
    mDeleteList = deletes;
    mUpdateList = updates;
    mToTessel = toTessel;
    const bool ok = exec() == QDialog::Accepted;
    changed = mChanged;
    return ok;
}

int TfmTesselSyncReport::RowCount() const
{
    return CountOf(mDeleteList) + CountOf(mInsertList) + CountOf(mUpdateList);
}

// With 2 removals, 3 additions and 4 updates, rows 0 to 1 are removals, 2 to 4 additions and 5 to
// 8 updates. Row 6 gives index 6 - 2 - 3 = 1, the second update. Outside 0 to 8 the result is
// false and the outputs are left untouched.
bool TfmTesselSyncReport::RowEntry(int row, TChangeKind& kind, TDataRefList*& list, int& index) const
{
    const int removals = CountOf(mDeleteList);
    const int additions = CountOf(mInsertList);
    if (row < 0 || row >= RowCount())
        return false;
    if (row < removals) {
        kind = ckRemoval;
        list = mDeleteList;
        index = row;
    } else if (row < removals + additions) {
        kind = ckAddition;
        list = mInsertList;
        index = row - removals;
    } else {
        kind = ckUpdate;
        list = mUpdateList;
        index = row - removals - additions;
    }
    return true;
}

QColor TfmTesselSyncReport::RowColor(int row) const
{
    TChangeKind kind;
    TDataRefList* list = nullptr;
    int index = 0;
    // A row out of range gets an invalid colour.
    if (!RowEntry(row, kind, list, index))
        return {};
    switch (kind) {
    case ckRemoval:
        return QColor(Qt::red);
    case ckAddition:
        return QColor(0, 128, 0);
    case ckUpdate:
        return QColor(248, 149, 23);
    }
    return {};
}

void TfmTesselSyncReport::FirstShow()
{
    PrepareLists();
    // What is applied must not depend on which rows were drawn: every
    // listed entry is marked now, and the question counts these marks.
    MarkAll(mDeleteList);
    MarkAll(mInsertList);
    MarkAll(mUpdateList);
    btShowLog->hide();
    // The columns exist once the model is read; their stored widths follow.
    mModel->Reset();
    LoadSettings();
    const QString direction = TesselSyncText(mToTessel ? "strUploadToTessel" : "strDownloadFromTessel");
    setWindowTitle(direction);
    btOk->setText(direction);
    laListCaption->setText(TesselSyncText(mToTessel ? "strCaptionChangesToTessel" : "strCaptionChangesFromTessel"));
    pnStatusHint->setText(TesselSyncText("strStatusHint"));
    // First table row of each group, or -1 without a list. An empty list still gets a row number,
    // shared with the next group: 2 removals and 0 additions give 2 for both.
    mInsertsIdx = mInsertList ? CountOf(mDeleteList) : -1;
    mUpdatesIdx = mUpdateList ? CountOf(mDeleteList) + CountOf(mInsertList) : -1;
    btShowLog->setVisible(CountOf(mUpdateList) > 0);
    mModel->Reset();
    // Selected only after the reset, which would have dropped the current row again. An empty
    // report has no row to select.
    if (RowCount() > 0)
        lvChanges->setCurrentIndex(mModel->index(0, 0));
    lvChanges->setFocus();
    RefreshCounters();
}

void TfmTesselSyncReport::RefreshCounters()
{
    mIgnoreEvents = true;
    laDeleteStats->setText(Stats(mDeleteList));
    laInsertStats->setText(Stats(mInsertList));
    laUpdateStats->setText(Stats(mUpdateList));
    mIgnoreEvents = false;
}

void TfmTesselSyncReport::btOkClick()
{
    // Only the download direction asks, and only about removals and updates: 2 marked removals
    // without updates use strDeletions, while additions alone are accepted without a question. Any
    // answer but yes leaves the dialog open.
    if (!mToTessel) {
        const int removals = mDeleteList ? mDeleteList->MarkedCount() : 0;
        const int updates = mUpdateList ? mUpdateList->MarkedCount() : 0;
        QString question;
        if (removals > 0 && updates > 0)
            question = FillNumbers(TesselSyncText("strDeletionsAndUpdates"), {removals, updates});
        else if (removals > 0)
            question = FillNumbers(TesselSyncText("strDeletions"), {removals});
        else if (updates > 0)
            question = FillNumbers(TesselSyncText("strUpdates"), {updates});
        if (!question.isEmpty() && AskYesNo(question) != mrYes)
            return;
    }
    accept();
}

void TfmTesselSyncReport::btShowLogClick()
{
    // The desktop's own viewer for text files: nothing goes through a command line.
    const QString log = TTesselExportProcess::SyncLogFileName();
    // Without a log file the click does nothing.
    if (QFileInfo::exists(log))
        OpenDocument(log);
}
