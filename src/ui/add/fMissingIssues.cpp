/*
 * Shows, per series, which issues the collection lacks, and lets the user open an add screen for a
 * series, hide a series or export the whole list as text. After the first show, a queued call has
 * RetrieveMissing collect the series and run the online update, then RefreshList computes the gaps
 * and fills the tree. Changing an option recomputes the gaps, while typing in the filter only
 * redraws the rows from the last results. Each row carries a pointer to its series, which the
 * button cells act on. Settings are saved in done(), whichever way the dialog closes.
 */
#include "ui/add/fMissingIssues.h"

#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "online/cMissingUpdate.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "ui/add/UpdateReportTexts.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("fmMissingIssues");
// Default widths by column number; loading runs up to tlAddMissingColumn, so the table needs an
// entry for each column up to that one.
constexpr int kDesignWidths[] = {220, 90, 90, 90, 330, 70};
// Holds the series pointer of a row, always in column 0 whichever column is clicked. The row only
// borrows the series and never frees it.
constexpr int kSeriesRole = Qt::UserRole;
// Holds the plain number behind an issue-count text, for sorting.
constexpr int kCountRole = Qt::UserRole + 1;

// Gives null for a null item and for a row that carries no pointer, so callers test the result and
// not the item.
TSeriesLookupItem* SeriesOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<TSeriesLookupItem*>(item->data(0, kSeriesRole).value<void*>()) : nullptr;
}

// Lower-cased so that case does not affect the order; a row without a series yields an empty name.
QString SeriesSortName(const QTreeWidgetItem* item)
{
    TSeriesLookupItem* series = SeriesOf(item);
    return series ? series->SortName().toLower() : QString();
}

// Only exactly 1 takes the singular text; 0 uses the counted form, as 2 does.
QString IssueCountText(int count)
{
    return count == 1 ? UpdateReportText("strOneIssue")
                      : UpdateReportText("strIssues").replace(QLatin1String("%d"), QString::number(count));
}

// A row: the series column by sort name, the counts by their numbers (not
// as texts, where "10 issues" would come before "9 issues"), the rest by text.
class TSeriesRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget calls this when sorting and handles descending order itself, so it must always
    // answer for ascending order. The column comes from the tree, because the comparison is given
    // only the two items.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == TfmMissingIssues::tlSeriesColumn)
            return QString::localeAwareCompare(SeriesSortName(this), SeriesSortName(&other)) < 0;
        if (column == TfmMissingIssues::tlOwnedColumn || column == TfmMissingIssues::tlMissingColumn)
            return data(column, kCountRole).toInt() < other.data(column, kCountRole).toInt();
        return QString::localeAwareCompare(text(column).toLower(), other.text(column).toLower()) < 0;
    }
};

// The two button columns: a rounded grey button with a white caption.
class TButtonCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the look of a button without creating a widget; the action comes from CellClicked,
    // which reacts to a click anywhere in the cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool add = index.column() == TfmMissingIssues::tlAddMissingColumn;
        const QRect cell = option.rect;
        // The button is at most 17 pixels high and starts 2 below the cell's top: a cell 30 high
        // gets 17, one 18 high gets 14. In a row made tall by wrapped issue text it therefore
        // stays near the top.
        const QRectF button(cell.left() + 1, cell.top() + 2, cell.width() - 2, std::min(cell.height() - 4, 17));
        const bool pressed = option.state & QStyle::State_Sunken;
        const QColor grey = pressed ? QColor(79, 79, 79) : QColor(92, 92, 92);
        // The view paints its other cells with the same painter, so the pen, font and render hint
        // changed here have to be put back by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(button, 5, 5);
        painter->fillPath(path, grey);
        painter->setPen(grey);
        painter->drawPath(path);
        painter->setPen(Qt::white);
        painter->setFont(option.font);
        painter->drawText(button, Qt::AlignCenter,
                          UpdateReportText(add ? "strOpenAddComics" : "strHideSeries"));
        painter->restore();
    }
};
} // namespace

// Returns a reference to one shared function that other code can assign. It is empty until then,
// and CellClicked tests it before calling.
TMissingAddScreen& MissingIssuesAddScreen()
{
    static TMissingAddScreen screen;
    return screen;
}

// Gives access to the question box as a replaceable function: assigning to the returned reference
// changes it for all later calls. The default returns true only for Yes, so closing the box counts
// as No.
std::function<bool(QWidget*, const QString&)>& TfmMissingIssues::AskYesNo()
{
    static std::function<bool(QWidget*, const QString&)> ask = [](QWidget* owner, const QString& text) {
        return QMessageBox::question(owner, QApplication::applicationName(), text) == QMessageBox::Yes;
    };
    return ask;
}

// Replaceable in the same way as AskYesNo. An empty path means the user cancelled, and the export
// button then does nothing.
std::function<QString(QWidget*)>& TfmMissingIssues::AskExportFile()
{
    static std::function<QString(QWidget*)> ask = [](QWidget* owner) {
        QFileDialog dialog(owner, UpdateReportText("strExportToText"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Appended when the user types a name without an extension.
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(QStringLiteral("missingcomics.txt"));
        dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All files (*.*)")});
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                       : QString();
    };
    return ask;
}

std::function<void(const QString&)>& TfmMissingIssues::OpenExported()
{
    static std::function<void(const QString&)> open = [](const QString& path) { OpenDocument(path); };
    return open;
}

// Hands back the last item from the add screen however the dialog was closed. The result is true
// only for the Close button; Escape and a stopped run give false.
bool TfmMissingIssues::OpenForm(QWidget* owner, TDataItem*& lastAdded)
{
    TfmMissingIssues form(owner);
    const int result = form.exec();
    lastAdded = form.mLastAdded;
    return result == 1;
}

// The update list gets a callback bound to this dialog, through which errors during the run reach
// OnMissingError.
TfmMissingIssues::TfmMissingIssues(QWidget* owner)
    : QDialog(owner)
    , mMissingUpdateList(std::make_unique<TMissingUpdateList>(
          [this](const QString& message, bool error, int code) { OnMissingError(message, error, code); }, this))
{
    setObjectName(kSection);
    BuildForm();
}

TfmMissingIssues::~TfmMissingIssues() = default;

void TfmMissingIssues::BuildForm()
{
    setWindowTitle(UpdateReportText("strMissingComics"));
    resize(1083, 744);
    setMinimumSize(1080, 720);
    auto* layout = new QVBoxLayout(this);

    pnHeader = new QWidget(this);
    auto* header = new QHBoxLayout(pnHeader);
    edTreeFilter = new QLineEdit(pnHeader);
    edTreeFilter->setPlaceholderText(UpdateReportText("strFilterSeries"));
    edTreeFilter->setMinimumWidth(250);
    cbShowMissingVariants = new QCheckBox(UpdateReportText("strShowVariants"), pnHeader);
    cbShowFutureComics = new QCheckBox(UpdateReportText("strShowUnreleased"), pnHeader);
    cbShowOnOrder = new QCheckBox(UpdateReportText("strShowOnOrder"), pnHeader);
    cbShortenList = new QCheckBox(UpdateReportText("strCompactList"), pnHeader);
    slIssueOrder = new QPushButton(QStringLiteral("Asc"), pnHeader);
    slIssueOrder->setCheckable(true);
    slIssueOrder->setToolTip(QStringLiteral("Issue Sorting"));
    header->addWidget(edTreeFilter);
    for (QCheckBox* box : {cbShowMissingVariants, cbShowFutureComics, cbShowOnOrder, cbShortenList})
        header->addWidget(box);
    header->addStretch();
    header->addWidget(new QLabel(UpdateReportText("strSortIssues"), pnHeader));
    header->addWidget(slIssueOrder);
    // The header and footer stay disabled until RefreshList has filled the list, so no option or
    // export can act on the results while they are still being retrieved.
    pnHeader->setEnabled(false);
    layout->addWidget(pnHeader);

    pnBody = new QStackedWidget(this);
    laStatus = new QLabel(pnBody);
    laStatus->setAlignment(Qt::AlignCenter);
    tlSeries = new QTreeWidget(pnBody);
    tlSeries->setColumnCount(kColumnCount);
    tlSeries->setRootIsDecorated(false);
    tlSeries->setWordWrap(true);
    tlSeries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlSeries->setSortingEnabled(true);
    // One delegate serves both button columns. The tree does not take ownership of a column
    // delegate, so it is given the tree as parent to be deleted with it.
    auto* delegate = new TButtonCellDelegate(tlSeries);
    tlSeries->setItemDelegateForColumn(tlAddMissingColumn, delegate);
    tlSeries->setItemDelegateForColumn(tlSeriesHide, delegate);
    tlSeries->header()->setSectionResizeMode(tlAddMissingColumn, QHeaderView::Fixed);
    tlSeries->header()->setSectionResizeMode(tlSeriesHide, QHeaderView::Fixed);
    pnBody->addWidget(laStatus);
    pnBody->addWidget(tlSeries);
    layout->addWidget(pnBody, 1);

    pnFooter = new QWidget(this);
    auto* footer = new QHBoxLayout(pnFooter);
    btExportToCSV = new QPushButton(UpdateReportText("strExportToText"), pnFooter);
    btClose = new QPushButton(UpdateReportText("strClose"), pnFooter);
    footer->addWidget(btExportToCSV);
    footer->addStretch();
    footer->addWidget(btClose);
    pnFooter->setEnabled(false);
    layout->addWidget(pnFooter);

    tiFolderFilter = new QTimer(this);
    // Each keystroke restarts this single-shot timer. Three letters typed 100 ms apart cause one
    // refill, 200 ms after the last, instead of three.
    tiFolderFilter->setInterval(200);
    tiFolderFilter->setSingleShot(true);
    // The filter only decides which rows are shown, so the gaps are not computed again.
    connect(tiFolderFilter, &QTimer::timeout, this, [this] { FillList(false); });
    connect(edTreeFilter, &QLineEdit::textChanged, this, [this] { tiFolderFilter->start(); });
    // Listens to clicked and not toggled, because setChecked in LoadSettings does not emit clicked
    // and so starts no refresh before the data is there.
    for (QCheckBox* box : {cbShowMissingVariants, cbShowFutureComics, cbShowOnOrder, cbShortenList})
        connect(box, &QCheckBox::clicked, this, [this] { RefreshList(false); });
    connect(slIssueOrder, &QPushButton::toggled, this, [this](bool on) {
        slIssueOrder->setText(on ? QStringLiteral("Desc") : QStringLiteral("Asc"));
        if (mShown)
            RefreshList(false);
    });
    // Keeps the two members in step with the header, so SaveSettings stores the sorting the user
    // last chose.
    connect(tlSeries->header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        mSortColumn = column;
        mSortOrder = order == Qt::DescendingOrder ? -1 : 1;
    });
    connect(tlSeries, &QTreeWidget::itemClicked, this, &TfmMissingIssues::CellClicked);
    connect(btExportToCSV, &QPushButton::clicked, this, [this] {
        const QString path = AskExportFile()(this);
        if (path.isEmpty())
            return;
        // A file that could not be written is not opened: it is stale or missing.
        if (ExportToFile(path))
            OpenExported()(path);
    });
    connect(btClose, &QPushButton::clicked, this, [this] { done(1); });
}

// Empty while the series list is showing, otherwise the status text in its place.
QString TfmMissingIssues::BodyText() const
{
    return pnBody->currentWidget() == laStatus ? laStatus->text() : QString();
}

// Prepares the window at the first show only; a later show event must not start the online run
// again. The status page with the searching text stays up until RefreshList chooses a page.
void TfmMissingIssues::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    QTreeWidgetItem* headerItem = tlSeries->headerItem();
    headerItem->setText(tlSeriesColumn, CollectionFieldLabel(BookFieldID::dfSeries, QStringLiteral("Series")));
    headerItem->setText(tlCompletedColumn, CollectionFieldLabel(BookFieldID::lfComplete, QStringLiteral("Completed")));
    headerItem->setText(tlOwnedColumn, UpdateReportText("strOwned"));
    headerItem->setText(tlMissingColumn, UpdateReportText("strMissing"));
    headerItem->setText(tlMissingIssuesColumn, UpdateReportText("strMissingIssues"));
    headerItem->setText(tlAddMissingColumn, QString());
    headerItem->setText(tlSeriesHide, QString());
    LoadSettings();
    laStatus->setText(UpdateReportText("strSearching"));
    pnBody->setCurrentWidget(laStatus);
    // The run starts once the dialog is on screen.
    QTimer::singleShot(0, this, [this] {
        RetrieveMissing();
        // A stopped run is already being closed by OnMissingError, so there is nothing to list.
        if (!mMissingUpdateList->Stopped())
            RefreshList(true);
    });
}

void TfmMissingIssues::LoadSettings()
{
    TFormPlacement::RestorePlacement(this, kSection);
    // Both readers return the fallback when there is no settings object, so the dialog opens with
    // its defaults.
    const auto readBool = [](const char* name, bool fallback) {
        return Prefs ? Prefs->Ini().ReadBool(kSection, QString::fromLatin1(name), fallback) : fallback;
    };
    const auto readInt = [](const QString& name, int fallback) {
        return Prefs ? Prefs->Ini().ReadInteger(kSection, name, fallback) : fallback;
    };
    cbShortenList->setChecked(readBool("ShortenMissing", true));
    cbShowMissingVariants->setChecked(readBool("ShowMissing", false));
    cbShowOnOrder->setChecked(readBool("ShowOnOrder", true));
    cbShowFutureComics->setChecked(readBool("ShowFuture", false));
    {
        // The button's toggled signal also fires on setChecked, and mShown is already true at this
        // point. Without the blocker the list would be refreshed before anything was retrieved.
        // The button text is set by hand below because the blocked handler would have done it.
        const QSignalBlocker block(slIssueOrder);
        // The stored number is 0 for descending and 1 for ascending, so the checked state is its
        // reverse; SaveSettings writes it the same way.
        slIssueOrder->setChecked(readInt(QStringLiteral("IssueOrder"), 1) == 0);
        slIssueOrder->setText(slIssueOrder->isChecked() ? QStringLiteral("Desc") : QStringLiteral("Asc"));
    }
    // Sorting is restored only for columns with text: a saved number of a button column falls back
    // to tlMissingIssuesColumn, and a negative one to 0.
    mSortColumn = std::clamp(readInt(QStringLiteral("SortColumn"), tlSeriesColumn), 0, int(tlMissingIssuesColumn));
    // Reduces any stored number to the two values in use: -3 becomes -1 for descending, 0 becomes
    // 1 for ascending.
    mSortOrder = readInt(QStringLiteral("SortOrder"), -1) < 0 ? -1 : 1;
    for (int column = 0; column <= tlAddMissingColumn; ++column)
        tlSeries->setColumnWidth(column, readInt(QStringLiteral("tlissuelistcol%1width").arg(column), kDesignWidths[column]));
}

// Writes under the same names and codes that LoadSettings reads, so a change to either has to be
// made in both.
void TfmMissingIssues::SaveSettings()
{
    TFormPlacement::SavePlacement(this, kSection);
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteBool(kSection, QStringLiteral("ShortenMissing"), cbShortenList->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ShowMissing"), cbShowMissingVariants->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ShowOnOrder"), cbShowOnOrder->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ShowFuture"), cbShowFutureComics->isChecked());
    ini.WriteInteger(kSection, QStringLiteral("IssueOrder"), slIssueOrder->isChecked() ? 0 : 1);
    ini.WriteInteger(kSection, QStringLiteral("SortColumn"), mSortColumn);
    ini.WriteInteger(kSection, QStringLiteral("SortOrder"), mSortOrder);
    for (int column = 0; column <= tlAddMissingColumn; ++column)
        ini.WriteInteger(kSection, QStringLiteral("tlissuelistcol%1width").arg(column), tlSeries->columnWidth(column));
}

void TfmMissingIssues::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

// Clears the old entries before any early return, so a missing collection leaves an empty list and
// not the previous results. Otherwise it adds the series to look up, sorts them by name and runs
// the update.
void TfmMissingIssues::RetrieveMissing()
{
    TRootItem* root = CurrentRoot();
    auto* books = dynamic_cast<TBookItemRoot*>(root);
    mMissingUpdateList->ClearAndFree();
    if (!books || !books->SeriesList())
        return;
    // The series' reference counts are refreshed first, because the loop below uses RefCount() to
    // leave out series that no comic uses.
    if (TDataField* field = root->MetaInfo() ? root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries) : nullptr) {
        TByteSet every;
        // Puts all values from 0 to 7 in the set, so the count is not restricted to some of them.
        for (int status = 0; status < 8; ++status)
            every.Include(status);
        int none = 0;
        root->RefreshLookupFieldRefCount(field, nullptr, nullptr, every, false, none);
    }
    mMissingUpdateList->SetUseProgressForm(true);
    for (TDataItem* item : *books->SeriesList()) {
        auto* series = dynamic_cast<TComicSeriesLookupItem*>(item);
        // A series needs a positive online id to be looked up, and hidden series are left out
        // before the run, not just in the display.
        if (series && series->RefCount() > 0 && series->KvxSeriesID() > 0 && !series->IgnoreMissing())
            mMissingUpdateList->AddNewUpdate(series);
    }
    mMissingUpdateList->SortBySeriesName();
    mMissingUpdateList->UpdateCollection(false);
}

// Shows errors to the user and closes the dialog if the run was stopped. An error that does not
// stop the run leaves the dialog open.
void TfmMissingIssues::OnMissingError(const QString& message, bool error, int code)
{
    if (error)
        TKVXXML::TesselErrorMessage(this, message, code);
    // The pointer is tested because the callback is created while this member is still being
    // initialised.
    if (mMissingUpdateList && mMissingUpdateList->Stopped()) {
        setResult(2);
        // The closing is queued for the event loop, so the dialog does not end from inside the
        // update's own callback.
        QTimer::singleShot(0, this, [this] { done(2); });
    }
}

// Shortening is a parameter because the export needs full issue lists even when the compact box is
// ticked. The order is -1 for descending and 1 for ascending.
TMissingOptions TfmMissingIssues::Options(bool shorten) const
{
    TMissingOptions options;
    options.showVariant = cbShowMissingVariants->isChecked();
    options.showOnOrderMissing = cbShowOnOrder->isChecked();
    options.showFuture = cbShowFutureComics->isChecked();
    options.shortenSequences = shorten;
    options.order = slIssueOrder->isChecked() ? -1 : 1;
    return options;
}

// Recomputes and redraws, then picks the page to show. applySort is true only for the first fill,
// when the header does not yet know the saved sorting; later fills keep the header's own.
void TfmMissingIssues::RefreshList(bool applySort)
{
    pnHeader->setEnabled(false);
    pnFooter->setEnabled(false);
    // Override cursors stack, so this call has to be matched by exactly one
    // restoreOverrideCursor() below, or the wait cursor would remain.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillList(true);
    if (applySort)
        ApplySort();
    QApplication::restoreOverrideCursor();
    pnHeader->setEnabled(true);
    pnFooter->setEnabled(true);
    if (tlSeries->topLevelItemCount() == 0) {
        laStatus->setText(UpdateReportText("strNoResults"));
        pnBody->setCurrentWidget(laStatus);
    } else {
        laStatus->clear();
        pnBody->setCurrentWidget(tlSeries);
    }
}

// Rebuilds the rows; with recompute false it reuses the counts and texts of the last ProcessAll.
// Clearing the tree deletes its items, so callers must not use an item pointer afterwards. It does
// not switch between list and status page, which is left to RefreshList.
void TfmMissingIssues::FillList(bool recompute)
{
    ++mFillCount;
    if (recompute)
        mMissingUpdateList->ProcessAll(Options(cbShortenList->isChecked()));
    const bool sorting = tlSeries->isSortingEnabled();
    // With sorting on, each text set on a new row could move it in the tree. Switching sorting
    // back on at the end sorts all rows once by the header's column.
    tlSeries->setSortingEnabled(false);
    tlSeries->clear();
    const QString filter = edTreeFilter->text();
    for (int i = 0; i < mMissingUpdateList->GetCount(); ++i) {
        TMissingUpdate* update = mMissingUpdateList->getMissing(i);
        auto* series = dynamic_cast<TComicSeriesLookupItem*>(update->UpdateItem());
        // Hidden and complete series are tested here too, so a series just hidden disappears on
        // the next fill without a new run.
        if (!series || series->IgnoreMissing() || series->Complete() || update->MissingCount() <= 0)
            continue;
        const QString name = series->GetDisplayString();
        // An empty filter lets all names through; otherwise any part of the name matches, so "bat"
        // finds "Batman".
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive))
            continue;
        auto* row = new TSeriesRow(tlSeries);
        row->setData(0, kSeriesRole, QVariant::fromValue(static_cast<void*>(series)));
        row->setText(tlSeriesColumn, name);
        row->setText(tlCompletedColumn, series->getValueAsStringByID(BookFieldID::lfComplete, false));
        row->setText(tlOwnedColumn, IssueCountText(update->HaveCount()));
        // Stored beside the text so that TSeriesRow can compare counts as numbers.
        row->setData(tlOwnedColumn, kCountRole, update->HaveCount());
        row->setText(tlMissingColumn, IssueCountText(update->MissingCount()));
        row->setData(tlMissingColumn, kCountRole, update->MissingCount());
        row->setText(tlMissingIssuesColumn, update->MissingString());
    }
    tlSeries->setSortingEnabled(sorting);
    if (tlSeries->topLevelItemCount() > 0)
        tlSeries->scrollToItem(tlSeries->topLevelItem(0));
}

// Also moves the header's sort indicator, so later fills sort the same way.
void TfmMissingIssues::ApplySort()
{
    tlSeries->sortItems(mSortColumn, mSortOrder == -1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Carries out the button cells; clicks in other columns do nothing.
void TfmMissingIssues::CellClicked(QTreeWidgetItem* item, int column)
{
    TSeriesLookupItem* series = SeriesOf(item);
    if (!series)
        return;
    if (column == tlAddMissingColumn) {
        // Tests whether an add screen has been assigned. Its result replaces that of an earlier
        // call, so OpenForm returns the one from the last click.
        if (const TMissingAddScreen& screen = MissingIssuesAddScreen())
            mLastAdded = screen(this, series);
        return;
    }
    if (column != tlSeriesHide)
        return;
    auto* comicSeries = dynamic_cast<TComicSeriesLookupItem*>(series);
    const QString question = UpdateReportText("strHideYesNo").replace(QLatin1String("%s"), series->GetDisplayString());
    if (comicSeries && AskYesNo()(this, question)) {
        comicSeries->SetIgnoreMissing(true);
        // This deletes the clicked item along with the other rows, so it has to be the last step
        // that could involve it.
        FillList(false);
    }
}

// Writes the name, the missing issues and a blank line for each incomplete series, and returns
// true only when all of it was written. The filter text plays no part, so series filtered from
// view are exported as well. The file closes when the function returns, before the caller opens
// it.
bool TfmMissingIssues::ExportToFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowExportError(path, file.errorString());
        return false;
    }
    // The UTF-8 byte order mark, by which text editors recognise the encoding of names with
    // accented letters.
    QByteArray bytes("\xEF\xBB\xBF");
    const TMissingOptions options = Options(false);
    // Grouped once for the whole export instead of searching all the comics again for each series.
    const TComicsBySeries groups = GroupComicsBySeries();
    static const std::vector<TComic*> kNone;
    for (int i = 0; i < mMissingUpdateList->GetCount(); ++i) {
        TMissingUpdate* update = mMissingUpdateList->getMissing(i);
        auto* series = dynamic_cast<TSeriesLookupItem*>(update->UpdateItem());
        if (!series || series->Complete() || update->MissingCount() <= 0)
            continue;
        // The text in the list may be shortened. It is kept here and put back after the full text
        // has been exported, because a later FillList(false) shows whatever the entry holds.
        const QString shown = update->MissingString();
        const auto found = groups.constFind(update->SeriesId());
        // A series without an entry in the groups is processed with an empty list of comics, not a
        // null pointer.
        update->ProcessMissing(options, found == groups.constEnd() ? &kNone : &*found);
        if (!update->MissingString().isEmpty())
            bytes += (series->GetDisplayString() + QStringLiteral("\r\n") + update->MissingString()
                      + QStringLiteral("\r\n\r\n"))
                         .toUtf8();
        update->SetMissingString(shown);
    }
    // QFile buffers its writes, so a full disk may show only at flush(); both are checked. The old
    // content was cut off when the file was opened, so a failure here can leave a partial file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        ShowExportError(path, file.errorString());
        return false;
    }
    return true;
}

// Passes both values to one arg() call, which fills them in a single pass: a path that itself
// contains "%2" is shown as it is and not replaced by the reason.
void TfmMissingIssues::ShowExportError(const QString& path, const QString& reason)
{
    ShowInfoMessage(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}
