/*
 * Shows the value changes of an update list as a sortable table, with a footer of totals for the
 * updates, the collection and the wish list. The first show does the work in a fixed order:
 * settings are read and an empty list may be refilled from the saved report, then totals, rows and
 * footer are computed from that list, and the sort comes last. The list belongs to the caller and
 * is held by reference. When the currency has changed, old amounts count as 0 and the new ones as
 * the whole change. Closing in any way goes through done(), which saves the layout and the report.
 */
#include "ui/add/fValueUpdateReport.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "platform/registry/Registry.h"
#include "model/cRootItem.h"
#include "online/cValueUpdate.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/add/UpdateReportTexts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/common/cFormPlacement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Serves as object name, placement key and settings section at once, so changing it would lose the
// users' saved layout.
const QString kSection = QStringLiteral("fmComicValueUpdateReport");
// Stores which collection the saved report belongs to; LoadSettings ignores the file when it does
// not match.
const QString kGuidValue = QStringLiteral("Value Report Guid");
// DeltaColor recognises a rise or a fall by comparing with these two colours, so they must differ
// from the list's text colour.
const QColor kRise(0x3C, 0xB3, 0x4A);
const QColor kFall(0xE0, 0x4B, 0x4B);
// Indexed by logical column number, not by the place on screen; used where no width has been
// saved.
constexpr int kDesignWidths[] = {90, 90, 90, 200, 60, 80, 50};

QString SettingsSection()
{
    return kSection;
}

TComic* ComicOf(const TValueUpdate* update)
{
    return update ? update->Comic() : nullptr;
}

// A missing comic, section or series gives an empty name, so such rows group together when sorted
// by series.
QString SeriesSortName(const TValueUpdate* update)
{
    TComic* comic = ComicOf(update);
    TComicSection* main = comic ? comic->MainComicSection() : nullptr;
    return main && main->Series() ? main->Series()->SortName() : QString();
}

// A row of the report that sorts by the form's comparison.
class TReportItem : public QTreeWidgetItem {
public:
    // Neither the form nor the update is owned. The rows live in the form's own tree, and the
    // update list must outlive them.
    TReportItem(const TfmValueUpdateReport& form, TValueUpdate* update) : mForm(form), mUpdate(update) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // The cast relies on FillReport, which puts no other kind of item into the report tree.
        const auto& row = static_cast<const TReportItem&>(other);
        return mForm.CompareNodes(mUpdate, row.mUpdate, column, text(column), other.text(column)) < 0;
    }
    TValueUpdate* Update() const { return mUpdate; }

private:
    const TfmValueUpdateReport& mForm;
    TValueUpdate* mUpdate;
};

// An empty set stands for every status here. SumCollection does not use this test, and there an
// empty set matches nothing.
bool InSet(const TfmValueUpdateReport::TStatusSet& set, TCollectionStatus status)
{
    return set.empty() || set.count(status) > 0;
}

// The two sets share no status, so one comic never counts in both the collection and the wish-list
// totals.
const TfmValueUpdateReport::TStatusSet kCollectionSet = {csInCollection, csForSale};
const TfmValueUpdateReport::TStatusSet kWishListSet = {csNotInCollection, csWanted, csOnOrder};
} // namespace

bool TfmValueUpdateReport::OpenForm(QWidget* owner, TValueUpdateList& list, const QString& message)
{
    TfmValueUpdateReport form(owner, list);
    form.laMessage->setText(message);
    // Only the OK button ends with 1; closing the window or pressing Escape gives 0 and thus
    // false.
    return form.exec() == 1;
}

QString TfmValueUpdateReport::ReportFilePath()
{
    // One file serves all collections, which is why the collection's guid is stored beside it in
    // the settings.
    return UserFilesPath(QStringLiteral("valueupdatereport.xml"));
}

TfmValueUpdateReport::TfmValueUpdateReport(QWidget* owner, TValueUpdateList& list)
    : QDialog(owner)
    , mUpdateList(list)
{
    setObjectName(kSection);
    BuildForm();
}

TfmValueUpdateReport::~TfmValueUpdateReport() = default;

void TfmValueUpdateReport::BuildForm()
{
    setWindowTitle(UpdateReportText("strUpdatedValues"));
    resize(692, 574);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    laMessage = new QLabel(QStringLiteral("Update message goes here"), this);
    laMessage->setWordWrap(true);
    imgCovrPrice = new TClickableImage(this);
    imgCovrPrice->setCursor(Qt::PointingHandCursor);
    header->addWidget(laMessage, 1);
    header->addWidget(imgCovrPrice);
    layout->addLayout(header);

    tlValueReport = new QTreeWidget(this);
    tlValueReport->setColumnCount(kColumnCount);
    tlValueReport->setRootIsDecorated(false);
    tlValueReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlValueReport->setAlternatingRowColors(false);
    tlValueReport->setSortingEnabled(true);
    // The user cannot drag columns, but moveSection below still works from code.
    tlValueReport->header()->setSectionsMovable(false);
    tlValueReport->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid palette(mid); }"));
    layout->addWidget(tlValueReport, 1);

    // The footer: three rows under the same columns.
    tlFooter = new QTreeWidget(this);
    tlFooter->setColumnCount(kColumnCount);
    tlFooter->setHeaderHidden(true);
    tlFooter->setRootIsDecorated(false);
    tlFooter->setSelectionMode(QAbstractItemView::NoSelection);
    tlFooter->setFocusPolicy(Qt::NoFocus);
    tlFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tlFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // These three items stay for the form's lifetime, so FillFooter and showEvent can address rows
    // 0 to 2 without a check.
    for (int row = 0; row < 3; ++row)
        new QTreeWidgetItem(tlFooter);
    // Room for exactly three rows plus 6 pixels: with rows 20 high the footer is 66 high.
    tlFooter->setFixedHeight(3 * tlFooter->sizeHintForRow(0) + 6);
    layout->addWidget(tlFooter);

    // Display order: series, issue, key, quantity, then the three amounts.
    const int order[] = {tlSeriesColumn, tlIssueColumn, tlKeyColumn, tlQuantityColumn, tlOldValueColumn,
                         tlNewValueColumn, tlValueDeltaColumn};
    // Only the display position changes; the logical numbers stay, so texts and widths are still
    // addressed by the column constants. Filling the places from left to right leaves those
    // already set untouched.
    for (QTreeWidget* tree : {tlValueReport, tlFooter})
        for (int visual = 0; visual < kColumnCount; ++visual)
            tree->header()->moveSection(tree->header()->visualIndex(order[visual]), visual);
    // Keeps the totals under their columns when the user resizes one.
    connect(tlValueReport->header(), &QHeaderView::sectionResized, this,
            [this](int index, int, int size) { tlFooter->setColumnWidth(index, size); });
    // Remembers the user's choice so that ApplySort can repeat it; -1 stands for descending and 1
    // for ascending.
    connect(tlValueReport->header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        mSortColumn = column;
        mSortOrder = order == Qt::DescendingOrder ? -1 : 1;
    });
    // The footer's own scroll bar is hidden but still positions its content, so it can follow the
    // report sideways.
    connect(tlValueReport->horizontalScrollBar(), &QScrollBar::valueChanged, tlFooter->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(tlValueReport, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { NodeClicked(item, column); });

    btOk = new QPushButton(QStringLiteral("OK"), this);
    connect(btOk, &QPushButton::clicked, this, [this] { done(1); });
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(btOk);
    layout->addLayout(footer);
}

bool TfmValueUpdateReport::CurrencyChanged() const
{
    TRootItem* root = CurrentRoot();
    // Without an open collection the currency counts as unchanged.
    return root && root->CurrencyChanged();
}

void TfmValueUpdateReport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown again after being hidden; the report is built the first time only.
    if (mShown)
        return;
    mShown = true;
    // Our own logo, in the look's variant.
    const QString logo = TAppSkins::AssetsFolder()
        + (TAppSkins::GetSkinType() == 0 ? QStringLiteral("cp-logo-dark.svg") : QStringLiteral("cp-logo-light.svg"));
    // The image plug-in reads the SVG; no renderer library is linked here.
    const QPixmap pixmap = QIcon(logo).pixmap(QSize(128, 48));
    if (!pixmap.isNull())
        imgCovrPrice->setPixmap(pixmap);
    tlValueReport->headerItem()->setText(tlOldValueColumn, UpdateReportText("strOldValue"));
    tlValueReport->headerItem()->setText(tlNewValueColumn, UpdateReportText("strNewValue"));
    tlValueReport->headerItem()->setText(tlValueDeltaColumn, UpdateReportText("strValueChange"));
    // Has to come before the totals and rows, because it can fill mUpdateList from the saved
    // report.
    LoadSettings();
    CalculateTotals();
    FillReport();
    FillFooter();
    const bool wish = WishListRowShown();
    // The row is hidden and not removed, so the footer's row numbers stay valid.
    tlFooter->topLevelItem(2)->setHidden(!wish);
    ApplySort();
    if (tlValueReport->topLevelItemCount() > 0)
        tlValueReport->scrollToItem(tlValueReport->topLevelItem(0));
    tlValueReport->headerItem()->setText(tlSeriesColumn, CollectionFieldLabel(BookFieldID::dfSeries, QStringLiteral("Series")));
    tlValueReport->headerItem()->setText(tlIssueColumn, CollectionFieldLabel(ComicFieldID::dfIssue, QStringLiteral("Issue")));
    tlValueReport->headerItem()->setText(tlKeyColumn, CollectionFieldLabel(ComicFieldID::dfKeyComic, QStringLiteral("Key")));
    tlValueReport->headerItem()->setText(tlQuantityColumn, QStringLiteral("Qty."));
    // Set after loading, so the count also covers a report that was read back from the file.
    laMessage->setText(UpdateReportText("strCovrPriceCaption")
                           .replace(QLatin1String("%d"), QString::number(mUpdateList.GetUpdatedValueCount())));
}

void TfmValueUpdateReport::LoadSettings()
{
    TFormPlacement::RestorePlacement(this, kSection);
    for (int column = 0; column < kColumnCount; ++column) {
        const int width = Prefs ? Prefs->Ini().ReadInteger(SettingsSection(),
                                                           QStringLiteral("tllistcol%1width").arg(column), kDesignWidths[column])
                                : kDesignWidths[column];
        tlValueReport->setColumnWidth(column, width);
        tlFooter->setColumnWidth(column, width);
    }
    // Updates handed in by the caller win; the saved report is read only into an empty list.
    if (mUpdateList.Count() > 0)
        return;
    // The saved report belongs to the collection it was made for.
    TRootItem* root = CurrentRoot();
    const QString saved = Prefs ? Prefs->Ini().ReadString(SettingsSection(), kGuidValue, QString()) : QString();
    // A report made for another collection must not appear here, since its updates refer to that
    // collection's comics.
    if (!root || saved.isEmpty() || saved != root->DBGuid())
        return;
    mUpdateList.LoadFromXml(ReportFilePath());
    // Linking needs the loaded entries, and the totals and rows computed afterwards work from each
    // update's comic.
    mUpdateList.LinkUpdatedItems();
}

void TfmValueUpdateReport::SaveSettings()
{
    TFormPlacement::SavePlacement(this, kSection);
    if (Prefs)
        for (int column = 0; column < kColumnCount; ++column)
            Prefs->Ini().WriteInteger(SettingsSection(), QStringLiteral("tllistcol%1width").arg(column),
                                      tlValueReport->columnWidth(column));
    // An empty list (nothing saved for this collection) keeps the last report.
    TRootItem* root = CurrentRoot();
    if (mUpdateList.Count() == 0 || !root)
        return;
    // The guid is written only after the file, so a failed save never labels an older report as
    // this collection's.
    if (mUpdateList.SaveToXml(ReportFilePath()) && Prefs)
        Prefs->Ini().WriteString(SettingsSection(), kGuidValue, root->DBGuid());
}

void TfmValueUpdateReport::done(int result)
{
    // Saved before the base class hides the window, while its placement and column widths are
    // still those the user sees.
    SaveSettings();
    QDialog::done(result);
}

// Skips entries of other kinds and updates not marked as reported. SumUpdates and FillReport use
// the comic of each returned update directly, so a reported update has to be linked to one.
std::vector<TValueUpdate*> TfmValueUpdateReport::ReportedUpdates() const
{
    std::vector<TValueUpdate*> rows;
    for (TTesselUpdate* entry : mUpdateList.Updates())
        if (auto* update = dynamic_cast<TValueUpdate*>(entry); update && update->Reported())
            rows.push_back(update);
    return rows;
}

// After a currency change the old amount cannot be compared, so the comic's whole current price is
// the change, with a negative price taken as 0. An update without a comic then gives 0. Sorting
// and colouring both use this figure.
std::int64_t TfmValueUpdateReport::GetNodeDelta(const TValueUpdate* update) const
{
    if (CurrencyChanged()) {
        const TComic* comic = ComicOf(update);
        return comic ? std::max<std::int64_t>(0, comic->CovrPrice().Value()) : 0;
    }
    return update->ValueDiffrence();
}

// This and the new value are amounts for one copy; the quantity enters only in the totals.
std::int64_t TfmValueUpdateReport::GetNodeOldValue(const TValueUpdate* update) const
{
    return update->ValueOld();
}

std::int64_t TfmValueUpdateReport::GetNodeNewValue(const TValueUpdate* update) const
{
    return update->Value();
}

// Walks the updates once for several status sets and returns one pair of sums per set, in the
// order given. An update worth 700, formerly 500, with quantity 3 adds 2100 to value and 1500 to
// old in each set it fits.
std::vector<TfmValueUpdateReport::TUpdateSums>
TfmValueUpdateReport::SumUpdates(std::initializer_list<const TStatusSet*> sets) const
{
    std::vector<TUpdateSums> sums(sets.size());
    for (const TValueUpdate* update : ReportedUpdates()) {
        const TComic* comic = ComicOf(update);
        auto sum = sums.begin();
        for (const TStatusSet* set : sets) {
            if (InSet(*set, comic->CollectionStatus())) {
                sum->value += update->Value() * comic->Quantity();
                sum->old += update->ValueOld() * comic->Quantity();
            }
            // Advances even when the status did not fit, to keep each sum paired with its set.
            ++sum;
        }
    }
    return sums;
}

// Sums the current values of the comics themselves, updated or not. Without an open collection the
// sums are zeros, one per set, so callers can index the result either way.
std::vector<std::int64_t> TfmValueUpdateReport::SumCollection(std::initializer_list<const TStatusSet*> sets) const
{
    std::vector<std::int64_t> sums(sets.size(), 0);
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return sums;
    TCollectionObject* active = root->ActiveCollection();
    for (TDataItem* item : *root->ItemList()) {
        auto* comic = dynamic_cast<TComic*>(item);
        // With no active collection the comics of all collections count; otherwise only those of
        // the active one.
        if (!comic || (active && comic->Collection() != active))
            continue;
        auto sum = sums.begin();
        for (const TStatusSet* set : sets) {
            // A negative value counts as 0, so it cannot lower the total: -1 with quantity 2 adds
            // nothing.
            if (set->count(comic->CollectionStatus()) > 0)
                *sum += std::max<std::int64_t>(0, comic->Value()) * comic->Quantity();
            ++sum;
        }
    }
    return sums;
}

std::int64_t TfmValueUpdateReport::GetUpdateTotal(const TStatusSet& set) const
{
    return SumUpdates({&set}).front().value;
}

std::int64_t TfmValueUpdateReport::GetOldUpdateTotal(const TStatusSet& set) const
{
    return CurrencyChanged() ? 0 : SumUpdates({&set}).front().old;
}

std::int64_t TfmValueUpdateReport::GetCollectionTotal(const TStatusSet& set) const
{
    return SumCollection({&set}).front();
}

std::int64_t TfmValueUpdateReport::GetOldCollectionTotal(const TStatusSet& set) const
{
    if (CurrencyChanged())
        return 0;
    // Works back from today's total: if the collection is worth 10000 and its updates went from
    // 1500 to 2100, the old total is 10000 + 1500 - 2100 = 9400.
    return GetCollectionTotal(set) + GetOldUpdateTotal(set) - GetUpdateTotal(set);
}

void TfmValueUpdateReport::CalculateTotals()
{
    // The figures of GetUpdateTotal and the others, from one walk over the
    // updates and one over the collection: the old collection totals are
    // the new ones with the updates' changes taken back.
    static const TStatusSet kAnyStatus;
    const bool currencyChanged = CurrencyChanged();
    // The order of the sets fixes the indexes used below: 0 for all updates, 1 for the collection,
    // 2 for the wish list. The second result has no entry for all, so its indexes are one lower.
    const std::vector<TUpdateSums> updates = SumUpdates({&kAnyStatus, &kCollectionSet, &kWishListSet});
    const std::vector<std::int64_t> collection = SumCollection({&kCollectionSet, &kWishListSet});
    const auto oldCollection = [&](std::int64_t total, const TUpdateSums& sums) {
        return currencyChanged ? 0 : total + sums.old - sums.value;
    };
    mNewUpdateTotal = updates[0].value;
    mOldUpdateTotal = currencyChanged ? 0 : updates[0].old;
    // With a changed currency the old total is 0, so the difference equals the whole new total;
    // the other two differences behave the same way.
    mUpdateDelta = mNewUpdateTotal - mOldUpdateTotal;
    mNewCollectionTotal = collection[0];
    mOldCollectionTotal = oldCollection(collection[0], updates[1]);
    mCollectionDelta = mNewCollectionTotal - mOldCollectionTotal;
    mNewWhishListTotal = collection[1];
    mOldWhishListTotal = oldCollection(collection[1], updates[2]);
    mWhishListDelta = mNewWhishListTotal - mOldWhishListTotal;
}

bool TfmValueUpdateReport::WishListRowShown() const
{
    for (TTesselUpdate* entry : mUpdateList.Updates()) {
        auto* update = dynamic_cast<TValueUpdate*>(entry);
        const TComic* comic = ComicOf(update);
        // Asks for Updated() and not Reported(), so the test is separate from which updates get a
        // row; one wish-list comic is enough.
        if (update && update->Updated() && comic && kWishListSet.count(comic->CollectionStatus()) > 0)
            return true;
    }
    return false;
}

void TfmValueUpdateReport::FillReport()
{
    // With sorting on, the tree would reorder itself as rows are added; it is switched back on
    // once all are in.
    tlValueReport->setSortingEnabled(false);
    tlValueReport->clear();
    const bool currencyChanged = CurrencyChanged();
    const QColor text = TAppSkins::GetMainListTextColor();
    TReportIconCache icons;
    for (TValueUpdate* update : ReportedUpdates()) {
        TComic* comic = ComicOf(update);
        auto* row = new TReportItem(*this, update);
        // An amount in the former currency would mislead beside the new one, so a dash stands in
        // for it.
        row->setText(tlOldValueColumn, currencyChanged ? QStringLiteral("-") : FormatReportValue(update->ValueOld()));
        row->setText(tlNewValueColumn, update->ValueRibbon());
        row->setText(tlValueDeltaColumn,
                     currencyChanged ? update->ValueRibbon() : FormatReportDelta(update->ValueDiffrence()));
        row->setText(tlSeriesColumn, comic->getValueAsStringByID(BookFieldID::dfSeries, false));
        row->setText(tlIssueColumn, comic->getValueAsStringByID(ComicFieldID::dfIssue, false));
        row->setText(tlKeyColumn, comic->getValueAsStringByID(ComicFieldID::dfDynKeyComic, false));
        row->setText(tlQuantityColumn, comic->getValueAsStringByID(ComicFieldID::dfQuantity, false));
        for (int column : {tlOldValueColumn, tlNewValueColumn, tlValueDeltaColumn})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // The general text colour goes on first, so that the rise or fall colour set afterwards is
        // the one that stays.
        for (int column = 0; column < kColumnCount; ++column)
            row->setForeground(column, text);
        const std::int64_t delta = GetNodeDelta(update);
        // An unchanged value keeps the normal text colour, which DeltaColor reports as no colour.
        if (delta != 0)
            row->setForeground(tlValueDeltaColumn, delta > 0 ? kRise : kFall);
        const QIcon status = icons.Status(comic->CollectionStatus());
        if (!status.isNull())
            row->setIcon(tlSeriesColumn, status);
        tlValueReport->addTopLevelItem(row);
    }
    // Switching sorting on also sorts the rows at once by the header's current indicator.
    tlValueReport->setSortingEnabled(true);
}

void TfmValueUpdateReport::FillFooter()
{
    const QString captions[] = {UpdateReportText("strUpdateTotals"), UpdateReportText("strCollectionTotals"),
                                UpdateReportText("strWishListTotals")};
    // These arrays run in footer row order: updates, collection, wish list, the same as the
    // captions.
    const std::int64_t olds[] = {mOldUpdateTotal, mOldCollectionTotal, mOldWhishListTotal};
    const std::int64_t news[] = {mNewUpdateTotal, mNewCollectionTotal, mNewWhishListTotal};
    const std::int64_t deltas[] = {mUpdateDelta, mCollectionDelta, mWhishListDelta};
    const QColor text = TAppSkins::GetMainListTextColor();
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = tlFooter->topLevelItem(row);
        item->setText(tlSeriesColumn, captions[row]);
        QFont font = tlFooter->font();
        // The two main rows are bold; the wish-list row is set apart by a small plain font.
        if (row < 2)
            font.setBold(true);
        else
            font.setPointSize(8);
        item->setFont(tlSeriesColumn, font);
        item->setText(tlOldValueColumn, FormatReportValue(olds[row]));
        item->setText(tlNewValueColumn, FormatReportValue(news[row]));
        item->setText(tlValueDeltaColumn, FormatReportDelta(deltas[row]));
        for (int column = 0; column < kColumnCount; ++column)
            item->setForeground(column, text);
        for (int column : {tlOldValueColumn, tlNewValueColumn, tlValueDeltaColumn})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // The change column follows the update's total in every row.
        if (mUpdateDelta != 0)
            item->setForeground(tlValueDeltaColumn, mUpdateDelta > 0 ? kRise : kFall);
    }
}

// Returns the ascending order as -1, 0 or 1 for the amounts and as a negative, zero or positive
// number for texts. The tree applies the direction, so nothing here may depend on mSortOrder.
int TfmValueUpdateReport::CompareNodes(const TValueUpdate* a, const TValueUpdate* b, int column, const QString& textA,
                                       const QString& textB) const
{
    // Compares instead of subtracting, because a difference of two 64-bit amounts, say 5000000000,
    // need not fit the int result.
    const auto compare = [](std::int64_t x, std::int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
    case tlOldValueColumn:
        return compare(GetNodeOldValue(a), GetNodeOldValue(b));
    case tlNewValueColumn:
        return compare(GetNodeNewValue(a), GetNodeNewValue(b));
    case tlValueDeltaColumn:
        return compare(GetNodeDelta(a), GetNodeDelta(b));
    case tlSeriesColumn:
        // Sorts by the series' sort name and not by the title shown, ignoring case.
        return QString::localeAwareCompare(SeriesSortName(a).toLower(), SeriesSortName(b).toLower());
    default:
        return QString::localeAwareCompare(textA.toLower(), textB.toLower());
    }
}

void TfmValueUpdateReport::ApplySort()
{
    // Any value of mSortOrder other than -1 sorts ascending.
    tlValueReport->sortItems(mSortColumn, mSortOrder == -1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The row number is the place in the present sort order. A missing row and an unchanged value both
// give an invalid colour.
QColor TfmValueUpdateReport::DeltaColor(int row) const
{
    QTreeWidgetItem* item = tlValueReport->topLevelItem(row);
    if (!item)
        return {};
    const QColor color = item->foreground(tlValueDeltaColumn).color();
    return color == kRise || color == kFall ? color : QColor();
}
