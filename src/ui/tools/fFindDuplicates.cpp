/*
 * Finds items of the filtered list that agree in a chosen set of fields and shows them as groups
 * in a tree, where a group can be dismissed, single items removed, or each group cut down to one
 * item. A search runs from FindDuplicates through BuildDuplicateList, which fills mDuplicates, to
 * FillCompareList, which builds the rows. Rows hold plain pointers to groups and items, so a row
 * has to go before what it points at. The column layout comes from ColumnFields, with Keep and
 * Remove behind the fields; after a change of preset or search field the tree must be filled
 * again. The comic form supplies the field combinations, the equality key and the default sort.
 */
#include "ui/tools/fFindDuplicates.h"

#include "comic/ComicFieldIDs.h"
#include "filters/cFieldListManager.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QCollator>
#include <QTreeWidget>

#include <optional>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The English text is read as UTF-8 because some of it, such as the hint, holds curly quotes.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Column 0 of a group row carries only the first role and that of an item row only the second, so
// a non-null pointer also tells which kind of row it is.
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kItemRole = Qt::UserRole + 2;

// Group rows: largest first, then by name; item rows by the sorted column's
// text, digit runs as numbers. A group row keeps its group and the name's
// collation key: the tree sorts tens of thousands of them.
class TDuplicateRow : public QTreeWidgetItem {
public:
    TDuplicateRow() = default;
    explicit TDuplicateRow(QTreeWidgetItem* parent) : QTreeWidgetItem(parent) {}
    explicit TDuplicateRow(TDuplicate* group) : mGroup(group), mKey(TextLocaleSortKey(group->name)) {}

    // Only siblings are compared, so both rows are groups or both are items. A row outside a tree
    // has no header to ask and counts as ascending on column 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* theirs = dynamic_cast<const TDuplicateRow*>(&other);
        const bool descending = treeWidget() && treeWidget()->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        if (mGroup && theirs && theirs->mGroup) {
            // Groups keep their order whichever way the column sorts.
            const bool before = mGroup->Count() != theirs->mGroup->Count() ? mGroup->Count() > theirs->mGroup->Count()
                                                                           : mKey->compare(*theirs->mKey) < 0;
            // For a descending sort Qt asks the question with the rows swapped, so the answer is
            // turned round to cancel that. With groups of 5 and 3, ascending asks whether 5 comes
            // before 3 and gets true; descending asks about 3 before 5, where "before" is false
            // and the result true, so 5 leads again.
            return descending ? !before : before;
        }
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareTextLocale(text(column), other.text(column)) < 0;
    }

private:
    TDuplicate* mGroup = nullptr;
    // Set together with mGroup in the same constructor, so a row with a group has a key and the
    // comparison may dereference it. Item rows have neither.
    std::optional<QCollatorSortKey> mKey;
};

} // namespace

TfmFindDuplicatesBase::TfmFindDuplicatesBase(QWidget* owner, TRootItem& root, TItemRemover remover)
    : QDialog(owner), mRoot(root), mRemover(RemoverOrDefault(root, std::move(remover)))
{
    setObjectName(QStringLiteral("fmFindDuplicates"));
    auto* chooseLabel = new QLabel(Text("strFindBasedOn", "Find duplicates based on"), this);
    cbSearchChoice = new QComboBox(this);
    cbSearchChoice->setObjectName(QStringLiteral("cbSearchChoice"));
    btSearch = new QPushButton(Text("strFindDuplicatesButton", "Find Duplicates"), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    btColumns = new QPushButton(Text("strColumns", "Columns"), this);
    btColumns->setObjectName(QStringLiteral("btColumns"));
    laFound = new QLabel(this);
    laFound->setObjectName(QStringLiteral("laFound"));
    pbProcess = new QProgressBar(this);
    pbProcess->setObjectName(QStringLiteral("pbProcess"));
    pbProcess->hide();
    pnBody = new QLabel(this);
    pnBody->setObjectName(QStringLiteral("pnBody"));
    pnBody->setAlignment(Qt::AlignCenter);
    pnBody->setWordWrap(true);
    pnBody->setAutoFillBackground(true);
    pnDuplicate = new QWidget(this);
    pnDuplicate->setObjectName(QStringLiteral("pnDuplicate"));
    tlDuplicateCompareList = new QTreeWidget(pnDuplicate);
    tlDuplicateCompareList->setObjectName(QStringLiteral("tlDuplicateCompareList"));
    tlDuplicateCompareList->setExpandsOnDoubleClick(false);
    btResolveAutomatically = new QPushButton(Text("strResolveAutomatically", "Remove all duplicates automatically"), this);
    btResolveAutomatically->setObjectName(QStringLiteral("btResolveAutomatically"));
    btExportToCSV = new QPushButton(Text("strExportToText", "Export to Text"), this);
    btExportToCSV->setObjectName(QStringLiteral("btExportToCSV"));

    auto* top = new QHBoxLayout;
    top->addWidget(chooseLabel);
    top->addWidget(cbSearchChoice, 1);
    top->addWidget(btSearch);
    top->addWidget(btColumns);
    auto* treeLayout = new QVBoxLayout(pnDuplicate);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(tlDuplicateCompareList);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btResolveAutomatically);
    bottom->addStretch(1);
    bottom->addWidget(btExportToCSV);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(laFound);
    layout->addWidget(pbProcess);
    layout->addWidget(pnBody, 1);
    layout->addWidget(pnDuplicate, 1);
    layout->addLayout(bottom);

    connect(btSearch, &QPushButton::clicked, this, [this] { FindDuplicates(); });
    connect(btResolveAutomatically, &QPushButton::clicked, this, [this] { ResolveAutomatically(); });
    connect(btColumns, &QPushButton::clicked, this, [this] { btColumnsClick(); });
    connect(btExportToCSV, &QPushButton::clicked, this, [this] {
        const QString fileName = ChooseExportFile();
        if (fileName.isEmpty())
            return;
        if (ExportToText(fileName))
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
        else
            ShowInfoMessage(FormatMessageTemplate(Text("strCannotWrite", "The file %s could not be written."),
                                                  {fileName}));
    });
    // The rows of both kinds span all columns, so the column alone does not decide: a click counts
    // only on Keep in a group row or on Remove in an item row. The handlers may delete the row, so
    // it must not be touched after them.
    connect(tlDuplicateCompareList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row, int column) {
        if (!row)
            return;
        if (column == KeepColumn() && row->data(0, kGroupRole).value<void*>())
            KeepGroupNode(row);
        else if (column == RemoveColumn() && row->data(0, kItemRole).value<void*>())
            RemoveItemNode(row);
    });
    connect(tlDuplicateCompareList->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // The sort is remembered as a field, not a column number, so it can be found again
                // when the columns change place. A click on the Keep or Remove header leaves the
                // remembered field alone. In mSortOrder 1 is ascending, 2 descending and 0 no
                // sort.
                const std::vector<TDataField*> fields = ColumnFields();
                if (column >= 0 && column < static_cast<int>(fields.size())) {
                    mSortField = fields[static_cast<std::size_t>(column)];
                    mSortOrder = order == Qt::AscendingOrder ? 1 : 2;
                }
            });
    // A field column the person drags keeps its width in the window's column
    // preset; widths the window sets itself are not the person's. A preset
    // that also lays out the main list keeps the main list's widths.
    tlDuplicateCompareList->header()->viewport()->installEventFilter(this);
    tlDuplicateCompareList->viewport()->installEventFilter(this);
    connect(tlDuplicateCompareList->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        TFieldListManager* manager = FieldListManager();
        TDataFieldRefList* preset = manager ? manager->GetFindDuplicatesolumnFields(kListTypeMain) : nullptr;
        if (!preset || !mHeaderDragged || mSettingWidths || preset == manager->GetActiveColumnFields(kListTypeMain))
            return;
        // Compared fields added behind the preset have no entry to store a width in. With 4 preset
        // fields and 1 added, columns 0 to 3 are stored, 4 is not, and 5 and 6 are Keep and
        // Remove.
        if (column < preset->Count() && column < KeepColumn())
            if (auto* entry = dynamic_cast<TColumnField*>(preset->getItem(column)))
                entry->SetColumnWidth(width);
    });
    resize(900, 600);
}

TfmFindDuplicatesBase::~TfmFindDuplicatesBase() = default;

// Watches two viewports and passes the events on. A resize of the tree refits the columns; the
// mouse button on the header tells the width handler whether a person is dragging.
bool TfmFindDuplicatesBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tlDuplicateCompareList->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (watched == tlDuplicateCompareList->header()->viewport()) {
        // The second press of a double click arrives as its own event type, and a drag can start
        // from it as well.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            mHeaderDragged = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            mHeaderDragged = false;
    }
    return QDialog::eventFilter(watched, event);
}

int TfmFindDuplicatesBase::KeepColumn() const
{
    // Worked out anew at each call, so it matches the tree only while ColumnFields gives the same
    // list as when the tree was last filled.
    return static_cast<int>(ColumnFields().size());
}

int TfmFindDuplicatesBase::RemoveColumn() const
{
    return KeepColumn() + 1;
}

bool TfmFindDuplicatesBase::IsEmptyValue(TDataItem* item, TDataField* field)
{
    return item->getValueAsString(field, true).isEmpty();
}

// Gives the field columns in tree order: the preset's fields, then compared fields not among them,
// or a built-in list when the preset yields nothing. A preset of dfSeries and dfISBN with a search
// on dfSeries and dfIssueNr gives dfSeries, dfISBN, dfIssueNr.
std::vector<TDataField*> TfmFindDuplicatesBase::ColumnFields() const
{
    std::vector<TDataField*> fields;
    TFieldListManager* manager = FieldListManager();
    if (TDataFieldRefList* preset = manager ? manager->GetFindDuplicatesolumnFields(kListTypeMain) : nullptr)
        for (int i = 0; i < preset->Count(); ++i)
            if (TDataField* field = preset->getItem(i) ? preset->getItem(i)->Field() : nullptr)
                fields.push_back(field);
    // The compared fields show too, so the rows of a group can be told apart.
    if (mSearchField && !fields.empty())
        for (TDataField* compared : mSearchField->fields)
            if (compared && std::find(fields.begin(), fields.end(), compared) == fields.end())
                fields.push_back(compared);
    if (fields.empty() && mRoot.MetaInfo()) {
        // Without presets: the id, then the fields of the offered combinations.
        const TDataFieldList& registry = mRoot.MetaInfo()->FieldList();
        for (int id : {MetaFieldID::dfID, BookFieldID::dfSeries, BookFieldID::dfIssueNr, ComicFieldID::dfIssueExt,
                       BookFieldID::dfISBN, MetaFieldID::dfIndex})
            if (TDataField* field = registry.getField(id))
                fields.push_back(field);
    }
    return fields;
}

// One text per field in the same order, empty ones included, so the index of a text is its column.
// Both the tree and the export rely on this.
QStringList TfmFindDuplicatesBase::ItemTexts(TDataItem* item, const std::vector<TDataField*>& fields)
{
    QStringList texts;
    for (TDataField* field : fields)
        texts << item->getValueAsString(field, true);
    return texts;
}

void TfmFindDuplicatesBase::showEvent(QShowEvent* event)
{
    // The one-time setup waits for the first show because mSearchList is filled by the derived
    // constructor, which runs after the base one.
    if (!mFilled) {
        mFilled = true;
        TFormPlacement::RestorePlacement(this, objectName());
        FillSearchChoice();
        QPalette palette = pnBody->palette();
        palette.setColor(QPalette::Window, TAppSkins::GetSkinColor());
        pnBody->setPalette(palette);
        pnBody->setText(Text("strHint", "Pick an option from the dropdown menu to find duplicates in your "
                                        "collection, then press \u201cFind Duplicates\u201d"));
        // Hidden before UpdateButtons runs: with no rows and a visible tree panel it would report
        // zero duplicates before any search was made.
        pnDuplicate->hide();
        UpdateButtons();
    }
    QDialog::showEvent(event);
}

void TfmFindDuplicatesBase::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

void TfmFindDuplicatesBase::FillSearchChoice()
{
    cbSearchChoice->setEnabled(false);
    cbSearchChoice->clear();
    // The entry's data is the index into mSearchList, and -1 stands for comparing all fields. That
    // last entry is added even when no combination is on offer, so the box is never empty.
    for (std::size_t i = 0; i < mSearchList.size(); ++i)
        cbSearchChoice->addItem(mSearchList[i].name, static_cast<int>(i));
    cbSearchChoice->addItem(Text("strExactDuplicate", "All Fields"), -1);
    cbSearchChoice->setCurrentIndex(0);
    cbSearchChoice->setEnabled(cbSearchChoice->count() > 0);
}

// The order matters: the rows of the last search are cleared first, since BuildDuplicateList
// empties the groups they point at, and mSearchField is set before the grouping and the columns
// read it.
void TfmFindDuplicatesBase::FindDuplicates()
{
    pnBody->setText(Text("strSearching", "Searching..."));
    pnBody->show();
    pnDuplicate->hide();
    tlDuplicateCompareList->clear();
    const int choice = cbSearchChoice->currentData().toInt();
    // Points into mSearchList, which must therefore not be refilled while a search result is
    // shown. Null means all fields.
    mSearchField = choice >= 0 && choice < static_cast<int>(mSearchList.size())
                     ? &mSearchList[static_cast<std::size_t>(choice)]
                     : nullptr;
    BuildDuplicateList();
    if (mDuplicates.Count() == 0) {
        pnBody->setText(Text("strNoDuplicateFound", "No duplicates found"));
        // Set here because UpdateButtons leaves the label alone while there are no rows and the
        // tree panel is hidden; for a search with results it writes the count.
        laFound->setText(FillNumbers(Text("strDuplicatesFound", "Duplicates found (%d):"), {0}));
    } else {
        pnBody->setText(QString());
        pnBody->hide();
        pnDuplicate->show();
    }
    FillCompareList();
}

// Only items of the filtered list take part, so duplicates the current filter hides are not found.
// An empty field list is passed on when no combination is chosen.
void TfmFindDuplicatesBase::BuildDuplicateList()
{
    const TDataRefList& shown = mRoot.FilteredItemList();
    const std::vector<TDataItem*> items(shown.begin(), shown.end());
    mDuplicates.ClearAndFree();
    mDuplicates.name = mSearchField ? mSearchField->name : Text("strDuplicates", "Duplicates");
    pbProcess->setValue(0);
    // At least 1, because a QProgressBar with minimum and maximum both 0 turns into a busy
    // indicator.
    pbProcess->setMaximum(std::max<int>(1, static_cast<int>(items.size())));
    pbProcess->show();
    // Lets the "Searching..." text and the bar appear before the grouping keeps the thread busy.
    QCoreApplication::processEvents();
    int placed = 0;
    GroupDuplicates(
        items, mSearchField ? mSearchField->fields : TDuplicateFields{}, mDuplicates,
        [this, &placed] {
            // The bar moves in steps of a few hundred items: each step repaints.
            if (++placed % 512 == 0) {
                // With 1300 items the bar moves at 512 and 1024; the min keeps the value in range
                // should the callback run more often than there are items.
                pbProcess->setValue(std::min(placed, pbProcess->maximum()));
                QCoreApplication::processEvents();
            }
        },
        GetEqualityKey());
    pbProcess->hide();
}

// Rebuilds the tree from mDuplicates without searching again, so it also serves a change of
// columns. Updates are off throughout and sorting is off while rows are added, so the tree is
// painted and sorted once it is whole.
void TfmFindDuplicatesBase::FillCompareList()
{
    QTreeWidget* tree = tlDuplicateCompareList;
    tree->setUpdatesEnabled(false);
    tree->setSortingEnabled(false);
    tree->clear();
    const std::vector<TDataField*> fields = ColumnFields();
    QStringList headers;
    for (TDataField* field : fields)
        headers << field->ColumnName();
    // The two nameless columns at the end are for Keep and Remove; FitColumns counts on exactly
    // two.
    headers << QString() << QString();
    tree->setHeaderLabels(headers);
    // Has to follow setHeaderLabels, which fixes the number of columns that the widths are set
    // for.
    SetColumnWidths(fields);
    const int keepColumn = static_cast<int>(fields.size());
    const int removeColumn = keepColumn + 1;
    QFont bold = tree->font();
    bold.setBold(true);
    const QString removeText = Text("strRemove", "Remove");
    const QString keepText = Text("strKeep", "Keep %d");
    // The rows are made whole before the tree holds them: every text set on
    // a shown, expanded tree measures all its rows again.
    QList<QTreeWidgetItem*> groupRows;
    groupRows.reserve(mDuplicates.Count());
    for (int g = 0; g < mDuplicates.Count(); ++g) {
        TDuplicate* group = mDuplicates.Items(g);
        if (group->items.empty())
            continue;
        auto* groupRow = new TDuplicateRow(group);
        groupRow->setText(0, group->name);
        groupRow->setData(0, kGroupRole, QVariant::fromValue(static_cast<void*>(group)));
        groupRow->setText(keepColumn, FillNumbers(keepText, {group->Count()}));
        groupRow->setFont(keepColumn, bold);
        groupRow->setTextAlignment(keepColumn, Qt::AlignCenter);
        for (TDataItem* item : group->items) {
            auto* itemRow = new TDuplicateRow(groupRow);
            const QStringList texts = ItemTexts(item, fields);
            for (int c = 0; c < texts.size(); ++c)
                itemRow->setText(c, texts[c]);
            itemRow->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
            itemRow->setText(removeColumn, removeText);
            itemRow->setTextAlignment(removeColumn, Qt::AlignCenter);
        }
        groupRows.append(groupRow);
    }
    tree->addTopLevelItems(groupRows);
    // Expansion is kept by the tree, not the row, so it can be set only after the rows are in.
    tree->expandAll();
    tree->setSortingEnabled(true);
    // If the sort field is not among the new columns, the sort that setSortingEnabled has just
    // applied from the header stays. The choice affects only the items inside a group, as groups
    // keep their own order.
    const auto sortAt = std::find(fields.begin(), fields.end(), mSortField);
    if (mSortOrder != 0 && sortAt != fields.end())
        tree->sortByColumn(static_cast<int>(sortAt - fields.begin()),
                           mSortOrder == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    tree->setUpdatesEnabled(true);
    UpdateButtons();
}

// Takes each width from the preset entry at the same position; a field without an entry, or with a
// width of 0 or less, gets 140. mSettingWidths marks the changes as the window's own, so the
// resize handler does not write them to the preset.
void TfmFindDuplicatesBase::SetColumnWidths(const std::vector<TDataField*>& fields)
{
    QTreeWidget* tree = tlDuplicateCompareList;
    TFieldListManager* manager = FieldListManager();
    TDataFieldRefList* preset = manager ? manager->GetFindDuplicatesolumnFields(kListTypeMain) : nullptr;
    mSettingWidths = true;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        auto* column = preset && i < preset->Count() ? dynamic_cast<TColumnField*>(preset->getItem(i)) : nullptr;
        tree->setColumnWidth(i, column && column->ColumnWidth() > 0 ? column->ColumnWidth() : 140);
    }
    tree->setColumnWidth(static_cast<int>(fields.size()), 70);
    tree->setColumnWidth(static_cast<int>(fields.size()) + 1, 70);
    mSettingWidths = false;
    FitColumns();
}

void TfmFindDuplicatesBase::FitColumns()
{
    // Keep and Remove stay in view: field columns wider than the tree shrink
    // for this window only (the preset keeps its widths).
    QTreeWidget* tree = tlDuplicateCompareList;
    // Before the first search the tree has a single column, so this is negative and there is
    // nothing to fit.
    const int fieldColumns = tree->columnCount() - 2;
    if (fieldColumns <= 0)
        return;
    int total = 0;
    for (int i = 0; i < fieldColumns; ++i)
        total += tree->columnWidth(i);
    // Example: field widths 300, 300 and 200 make 800; a viewport of 540 less 70 and 70 leaves
    // 400. Each column is scaled by 400/800, giving 150, 150 and 100.
    const int room = tree->viewport()->width() - tree->columnWidth(fieldColumns) - tree->columnWidth(fieldColumns + 1);
    if (room <= 0 || total <= room)
        return;
    mSettingWidths = true;
    // The total is taken before the loop, so every column shrinks by the same factor. The floor of
    // 24 keeps narrow columns usable, at the price that many of them may still exceed the room.
    // Widening the window does not restore widths; the next fill does.
    for (int i = 0; i < fieldColumns; ++i)
        tree->setColumnWidth(
            i, std::max(24, static_cast<int>(static_cast<qint64>(tree->columnWidth(i)) * room / total)));
    mSettingWidths = false;
}

// Brings buttons, count and panels in line with the rows after each change. When the last group
// leaves the tree, the count shows 0 and the hint takes the tree's place.
void TfmFindDuplicatesBase::UpdateButtons()
{
    const bool rows = tlDuplicateCompareList->topLevelItemCount() > 0;
    btColumns->setEnabled(rows);
    btResolveAutomatically->setEnabled(rows);
    btExportToCSV->setEnabled(rows);
    if (!mFilled)
        return;
    // isHidden tells whether the panel itself was hidden, and unlike isVisible does not depend on
    // the dialog being on screen.
    if (rows || !pnDuplicate->isHidden())
        laFound->setText(FillNumbers(Text("strDuplicatesFound", "Duplicates found (%d):"), {mDuplicates.Count()}));
    if (!rows && !pnDuplicate->isHidden()) {
        pnBody->setText(Text("strHint", "Pick an option from the dropdown menu to find duplicates in your "
                                        "collection, then press \u201cFind Duplicates\u201d"));
        pnBody->show();
        pnDuplicate->hide();
    }
}

void TfmFindDuplicatesBase::DeleteItem(TDataItem* item)
{
    mChanged = true;
    mRemover({item});
}

// The group is read from the row first, then the row goes with its item rows, and only then the
// group, because a row's comparison reads its group. The caller's row pointer is dead afterwards.
void TfmFindDuplicatesBase::DropGroupRow(QTreeWidgetItem* row)
{
    auto* group = static_cast<TDuplicate*>(row->data(0, kGroupRole).value<void*>());
    delete row;
    mDuplicates.Remove(group);
}

// Keeping means leaving all comics of the group as they are: only the entry in this list goes, and
// mChanged stays untouched.
void TfmFindDuplicatesBase::KeepGroupNode(QTreeWidgetItem* row)
{
    if (!row || !row->data(0, kGroupRole).value<void*>())
        return;
    DropGroupRow(row);
    UpdateButtons();
}

void TfmFindDuplicatesBase::RemoveItemNode(QTreeWidgetItem* row)
{
    // Both pointers are read before the row is deleted, as they cannot be fetched afterwards. A
    // row without an item or a group, such as a group row, is ignored.
    auto* item = row ? static_cast<TDataItem*>(row->data(0, kItemRole).value<void*>()) : nullptr;
    QTreeWidgetItem* groupRow = row ? row->parent() : nullptr;
    auto* group = groupRow ? static_cast<TDuplicate*>(groupRow->data(0, kGroupRole).value<void*>()) : nullptr;
    if (!item || !group)
        return;
    // Out of the group before it is freed: nothing may point at it afterwards.
    std::erase(group->items, item);
    delete row;
    DeleteItem(item);
    // A single item is no duplicate, so its group goes from the list while the item stays in the
    // collection. From a group of 3 the first removal leaves "Keep 2", the second removes the
    // group row.
    if (group->Count() < 2)
        DropGroupRow(groupRow);
    else
        groupRow->setText(KeepColumn(),
                          FillNumbers(Text("strKeep", "Keep %d"), {group->Count()}));
    UpdateButtons();
}

void TfmFindDuplicatesBase::ResolveAutomatically()
{
    const int surplus = mDuplicates.SurplusCount();
    if (AskYesNo(FillNumbers(Text("strAutoConfirm", "Warning: this keeps exactly 1 entry (the oldest) for "
                                                              "each of the groups listed and will remove the rest "
                                                              "(%d duplicates)"),
                                       {surplus})) != mrYes)
        return;
    // All at once: each list of the collection is walked once for the lot.
    std::vector<TDataItem*> doomed;
    for (int g = mDuplicates.Count() - 1; g >= 0; --g) {
        TDuplicate* group = mDuplicates.Items(g);
        group->SortById();
        // Starts at 1, since the entry at 0 after SortById is the one that stays. Groups of 3 and
        // 2 keep one each and hand over 2 + 1 = 3 items.
        for (std::size_t i = 1; i < group->items.size(); ++i)
            doomed.push_back(group->items[i]);
    }
    // Rows and groups are emptied before the removal, so none of them points at an item that is
    // being removed.
    tlDuplicateCompareList->clear();
    mDuplicates.ClearAndFree();
    if (!doomed.empty()) {
        mChanged = true;
        mRemover(doomed);
    }
    // With no groups left this empties the tree, and UpdateButtons brings the hint back.
    FillCompareList();
}

// Writes a line with each group's name, a line for each of its items and a blank line. Groups
// follow the order of mDuplicates, not that of the tree, while the values follow the tree's field
// columns.
bool TfmFindDuplicatesBase::ExportToText(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The UTF-8 byte order mark, by which text editors recognise the encoding.
    QByteArray text("\xEF\xBB\xBF");
    const std::vector<TDataField*> fields = ColumnFields();
    for (int g = 0; g < mDuplicates.Count(); ++g) {
        const TDuplicate* group = mDuplicates.Items(g);
        text += group->name.toUtf8() + "\r\n";
        for (TDataItem* item : group->items) {
            QString line;
            for (const QString& value : ItemTexts(item, fields))
                line += value + QStringLiteral(", ");
            // Takes off the ", " after the last value; an empty line stays empty.
            line.chop(2);
            text += line.toUtf8() + "\r\n";
        }
        text += "\r\n";
    }
    // A short write or a failed flush, as on a full disk, counts as failure too, and the caller
    // then shows a message instead of opening the file.
    return file.write(text) == text.size() && file.flush();
}

QString TfmFindDuplicatesBase::ChooseExportFile()
{
    QFileDialog dialog(this, Text("strExportToText", "Export to Text"));
    dialog.setObjectName(QStringLiteral("dlgExportDuplicates"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("duplicates.txt"));
    // An empty name stands for a cancelled dialog, and the caller then exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void TfmFindDuplicatesBase::keyPressEvent(QKeyEvent* event)
{
    // Delete does what a click in the row's own action column does: on an item row it removes the
    // comic, on a group row it only dismisses the group. The key is used up even when no row is
    // current.
    if (event->key() == Qt::Key_Delete && tlDuplicateCompareList->hasFocus()) {
        QTreeWidgetItem* row = tlDuplicateCompareList->currentItem();
        if (row && row->data(0, kGroupRole).value<void*>())
            KeepGroupNode(row);
        else if (row)
            RemoveItemNode(row);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmFindDuplicatesBase::btColumnsClick()
{
    TFieldListManager* manager = FieldListManager();
    TFieldListList* presets = manager ? manager->GetFieldListList(kListTypeMain, ftFindDuplicatesColumns) : nullptr;
    if (!presets)
        return;
    QMenu menu(this);
    TDataFieldRefList* active = manager->GetFindDuplicatesolumnFields(kListTypeMain);
    for (int i = 0; i < presets->Count(); ++i) {
        TDataFieldRefList* preset = presets->getFieldList(i);
        QAction* action = menu.addAction(preset->name());
        action->setCheckable(true);
        action->setChecked(preset == active);
        // The captured pointers are used while menu.exec runs below. The default sort is restored
        // first because the field sorted by may not be in the new preset, then the same groups are
        // shown with the new columns.
        connect(action, &QAction::triggered, this, [this, manager, preset] {
            manager->SetActiveFieldList(kListTypeMain, ftFindDuplicatesColumns, preset);
            GetDefaultSortField();
            FillCompareList();
        });
    }
    menu.exec(btColumns->mapToGlobal(QPoint(-1, btColumns->height() + 1)));
}

// --- Comics ---

TfmFindDuplicatesComic::TfmFindDuplicatesComic(QWidget* owner, TRootItem& root, TItemRemover remover)
    : TfmFindDuplicatesBase(owner, root, std::move(remover))
{
    setWindowTitle(Text("strFindDuplicateComics", "Find Duplicate Comics"));
    // Called here because virtual calls made in the base constructor would not reach this class.
    FillSearchList();
    GetDefaultSortField();
}

void TfmFindDuplicatesComic::FillSearchList()
{
    mSearchList.clear();
    const TDataFieldList* registry = mRoot.MetaInfo() ? &mRoot.MetaInfo()->FieldList() : nullptr;
    if (!registry)
        return;
    // A combination is offered only when the registry has all its fields; comparing by the
    // remaining ones would group items that differ in the missing one. Without a name it takes the
    // captions of its fields, joined by "; ".
    const auto add = [this, registry](std::initializer_list<int> ids, const QString& name) {
        TSearchCombination combination;
        for (int id : ids)
            if (TDataField* field = registry->getField(id))
                combination.fields.push_back(field);
        if (combination.fields.size() != ids.size())
            return;
        combination.name = name;
        if (combination.name.isEmpty()) {
            QStringList names;
            for (TDataField* field : combination.fields)
                names << field->CaptionName();
            combination.name = names.join(QStringLiteral("; "));
        }
        mSearchList.push_back(std::move(combination));
    };
    add({BookFieldID::dfSeries, BookFieldID::dfIssueNr}, Text("strSeriesIssue", "Series & Issue"));
    add({BookFieldID::dfSeries, BookFieldID::dfIssueNr, ComicFieldID::dfIssueExt},
        Text("strSeriesIssueVariant", "Series, Issue & Variant"));
    add({BookFieldID::dfISBN}, QString());
    add({MetaFieldID::dfIndex}, QString());
}

TEqualityKey TfmFindDuplicatesComic::GetEqualityKey()
{
    return ComicEqualityKey;
}

// Sets the sort state as well as returning the field, and btColumnsClick calls it for that effect
// alone. Without meta information the field is null, which FillCompareList finds in no column.
TDataField* TfmFindDuplicatesComic::GetDefaultSortField()
{
    mSortField = mRoot.MetaInfo() ? mRoot.MetaInfo()->FieldList().getField(MetaFieldID::dfID) : nullptr;
    mSortOrder = 1;
    return mSortField;
}

bool TfmFindDuplicatesComic::OpenForm(QWidget* owner, TRootItem& root, TItemRemover remover)
{
    TfmFindDuplicatesComic form(owner, root, std::move(remover));
    // Blocks until the dialog closes; the result is true however it was closed.
    form.exec();
    return true;
}
