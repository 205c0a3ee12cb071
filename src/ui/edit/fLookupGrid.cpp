// The lookup grid of the edit screens.
#include "ui/edit/fLookupGrid.h"

#include "global/dGlobalBase.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fLookupEdit.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fLookupListBase.h"
#include "ui/edit/fPickItemSelection.h"
#include "ui/edit/fPickItemSelectionAlmanex.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace {

// Both literals are read as UTF-8; the key selects the text and the English wording goes along
// with it.
QString SharedText(const char* key, const char* english)
{
    return LangText(QString::fromUtf8(key), QString::fromUtf8(english));
}

// Fills the single %s of a template: "Add %s" with the argument "Person" becomes "Add Person".
QString Formatted(const char* key, const char* english, const QString& argument)
{
    return FormatMessageTemplate(SharedText(key, english), {argument});
}

// Accepts null, so the result of LookupTreeRowData can be passed straight in; a row without data
// simply yields null here, as it does in AsValue.
TCreditItem* AsCredit(TDataItem* item)
{
    return item ? item->AsCreditOrNull() : nullptr;
}

TLookupItem* AsValue(TDataItem* item)
{
    return item ? item->AsLookupItemOrNull() : nullptr;
}

} // namespace

// ----- TLookupGridTree -----

TLookupGridTree::TLookupGridTree(TfrmLookupGrid& frame, QWidget* parent) : QTreeWidget(parent), mFrame(frame)
{
    // The rows form a flat list. Code throughout the frame addresses them by top-level index, so a
    // nested row would be invisible to it.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // These triggers only start an edit. Whether a cell really opens is decided by the delegate's
    // createEditor, which returns null for columns that are not editable.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, the viewport would get move events only while a button is held, and the
    // frame's event filter could not switch to the hand cursor over the remove column.
    setMouseTracking(true);
    header()->setSectionsMovable(false);
    // The last section is the hidden id column. Spare width is handed out by FitColumns instead,
    // which needs full control of the section widths.
    header()->setStretchLastSection(false);
}

// Only drags that began in this same tree are considered. A position below the last row has no
// item and is passed on as -1, and the frame decides whether the target counts.
void TLookupGridTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (mFrame.CanDropOn(target ? indexOfTopLevelItem(target) : -1))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base handler is not called, because it would carry out Qt's own internal move on top of the
// one MoveRowOnto makes.
void TLookupGridTree::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    mFrame.MoveRowOnto(target ? indexOfTopLevelItem(target) : -1);
    // The frame moved the row itself: the view must not remove it again.
    event->setDropAction(Qt::IgnoreAction);
    // Accepting reports the drop as handled, while the ignore action set just before tells the
    // drag source that there is nothing to remove.
    event->accept();
}

// Replaces the item view's own row format. The text is the display string of the first dragged
// row, however many rows are selected, which matches MoveRowOnto moving one row only.
QMimeData* TLookupGridTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    auto* data = new QMimeData;
    if (!items.isEmpty())
        if (TDataItem* object = LookupTreeRowData(items.first()))
            data->setText(object->GetDisplayString());
    // The payload is empty; the type alone marks the drag as a grid row. The drop handlers here go
    // by the event's source and do not read it.
    data->setData(QStringLiteral("application/x-inkvault-gridrow"), QByteArray());
    return data;
}

// ----- TLookupGridDelegate -----

TLookupGridDelegate::TLookupGridDelegate(TfrmLookupGrid& frame) : QStyledItemDelegate(&frame), mFrame(frame) {}

// Picks the editor by field type: a combo box for roles and lookup fields, a date editor for date
// fields, and Qt's default editor for the rest. Returning null refuses the edit, so a disabled
// grid and the handle, remove and id columns never open one.
QWidget* TLookupGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const int column = index.column();
    if (!mFrame.IsGridEnabled() || !mFrame.ColumnEditable(column))
        return nullptr;
    QTreeWidgetItem* row = mFrame.cxTreeItems->topLevelItem(index.row());
    // The snapshot has to be taken before the user can change anything: ApplyEditedCell compares
    // the object with it to tell whether the value was really modified.
    mFrame.BeginCellEdit(row);
    const int tag = mFrame.ColumnTag(column);
    // Column 0 is the drag handle, so data column 1 is entry 0 of mColumns. The editable test
    // above has already proved the index to be in range.
    TDataField* field = mFrame.mColumns[std::size_t(column - 1)].field;
    if (tag == TfrmLookupGrid::kRoleField || dynamic_cast<TLookupDataField*>(field)) {
        // mComboItems is shared by all combo editors and belongs to the field named in
        // mCurrentLookupMRU. It is filled again only when another field is edited than the one
        // prepared last.
        if (tag != mFrame.mCurrentLookupMRU)
            const_cast<TfrmLookupGrid&>(mFrame).PrepareLookupCombo(tag, LookupTreeRowData(row));
        auto* combo = new QComboBox(parent);
        // A role in the first column can only be chosen from the list; the other combos also take
        // typed text.
        const bool fixed = tag == TfrmLookupGrid::kRoleField && column == 1;
        combo->setEditable(!fixed);
        combo->addItems(mFrame.mComboItems);
        // The role list opens at full length without scrolling, with at least one line even when
        // it is empty. Other lists show 15 entries at a time.
        combo->setMaxVisibleItems(tag == TfrmLookupGrid::kRoleField ? std::max(1, int(mFrame.mComboItems.size())) : 15);
        // The popup may be wider than its cell. In a tree of 400 pixels with a column of 150 it
        // gets at least 400 - 150 - 5 = 245; the lower bound of 0 covers a column wider than the
        // tree.
        combo->view()->setMinimumWidth(std::max(0, mFrame.cxTreeItems->width() - mFrame.cxTreeItems->columnWidth(column) - 5));
        if (tag != TfrmLookupGrid::kRoleField && combo->lineEdit()) {
            // The ellipsis opens the value's own dialog.
            QAction* more = combo->lineEdit()->addAction(
                combo->style()->standardIcon(QStyle::SP_FileDialogDetailedView), QLineEdit::TrailingPosition);
            more->setObjectName(QStringLiteral("acEllipsis"));
            auto* frame = &mFrame;
            connect(more, &QAction::triggered, frame, [frame] { frame->EditComboLookupItem(); });
        }
        // The flag is set by AddRowForItem for a newly added row and is used up here, so later
        // edits of a role do not open the list by themselves.
        if (fixed && mFrame.mDropDownRoleCombo) {
            const_cast<TfrmLookupGrid&>(mFrame).mDropDownRoleCombo = false;
            // The view places and shows the editor only after createEditor has returned, so
            // opening the popup has to wait for the event loop.
            QMetaObject::invokeMethod(combo, &QComboBox::showPopup, Qt::QueuedConnection);
        }
        return combo;
    }
    if (dynamic_cast<TDateDataField*>(field)) {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        return date;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TLookupGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The match ignores case. When the text is not in the list the index becomes -1, which
        // leaves nothing selected; an editable combo then still shows the cell's text.
        const int found = combo->findText(text, Qt::MatchFixedString);
        combo->setCurrentIndex(found);
        if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // The text is tried in a fixed order: ISO date, the locale's short date, a year of exactly
        // four digits, and finally today's date. So "1987" opens on 1 January 1987, while an empty
        // cell or "987" opens on today.
        QDate value = QDate::fromString(text, Qt::ISODate);
        if (!value.isValid())
            value = QLocale().toDate(text, QLocale::ShortFormat);
        if (!value.isValid()) {
            // A bare year stands for the first of January of that year.
            bool isYear = false;
            const int year = text.trimmed().toInt(&isYear);
            value = text.trimmed().size() == 4 && isYear ? QDate(year, 1, 1) : QDate::currentDate();
        }
        date->setDate(value);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// The model is deliberately not written. The text goes to the row's data object through
// ApplyEditedCell, which then refills the cells from that object, so the grid shows what the
// object made of the input.
void TLookupGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const
{
    QString text;
    // A date is handed over in the locale's short form, one of the forms setEditorData tries when
    // the cell is opened again.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* date = qobject_cast<QDateEdit*>(editor))
        text = QLocale().toString(date->date(), QLocale::ShortFormat);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    QTreeWidgetItem* row = mFrame.cxTreeItems->topLevelItem(index.row());
    if (!row)
        return;
    // Only the display name is checked for a clash with another entry. A refused name never
    // reaches the object, and the row is filled again from its unchanged values.
    if (mFrame.ColumnTag(index.column()) == TfrmLookupGrid::kDisplayNameField
        && !mFrame.DisplayColumnValidate(LookupTreeRowData(row), text)) {
        mFrame.SetValuesForNode(row);
        return;
    }
    mFrame.ApplyEditedCell(row, index.column(), text);
}

// The handle and remove columns hold no text and get an icon instead. In a disabled grid their
// cells stay blank, and the text of the other columns is drawn in the disabled colour.
void TLookupGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int column = index.column();
    const bool handle = column == 0;
    const bool remove = column == mFrame.RemoveColumn();
    if (!handle && !remove) {
        // The option arrives as const, so the colour is changed in a copy.
        QStyleOptionViewItem opt(option);
        if (!mFrame.IsGridEnabled())
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Disabled, QPalette::Text));
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    if (!mFrame.IsGridEnabled())
        return;
    QStyle* style = mFrame.style();
    const QIcon icon = style->standardIcon(remove ? QStyle::SP_DialogCloseButton : QStyle::SP_ArrowRight);
    const int size = ScaleByDPI(16);
    const QRect cell = option.rect;
    // Centres the icon in its cell: a cell 20 wide with an icon of 16 leaves (20 - 16) / 2 = 2
    // pixels on the left.
    const QRect target(cell.x() + (cell.width() - size) / 2, cell.y() + (cell.height() - size) / 2, size, size);
    icon.paint(painter, target);
}

// ----- TfrmLookupGrid -----

TfrmLookupGrid::TfrmLookupGrid(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frLookupGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setFixedHeight(ScaleByDPI(21));
    auto* top = new QHBoxLayout(pnTop);
    top->setContentsMargins(0, 0, 0, 0);
    laLabel = new QLabel(pnTop);
    laLabel->setObjectName(QStringLiteral("laLabel"));
    QFont bold = laLabel->font();
    bold.setBold(true);
    laLabel->setFont(bold);
    top->addWidget(laLabel);
    pnCustom = new QWidget(pnTop);
    pnCustom->setObjectName(QStringLiteral("pnCustom"));
    auto* custom = new QHBoxLayout(pnCustom);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(1);
    btAlmanex = new QToolButton(pnCustom);
    btAlmanex->setObjectName(QStringLiteral("btAlmanex"));
    // The two buttons are checkable but not auto-exclusive, because having neither down is a state
    // of its own, which Custom() reports as cbGrayed.
    btAlmanex->setCheckable(true);
    btCustom = new QToolButton(pnCustom);
    btCustom->setObjectName(QStringLiteral("btCustom"));
    btCustom->setCheckable(true);
    custom->addWidget(btAlmanex);
    custom->addWidget(btCustom);
    // Stays hidden until the screen calls ShowCustomToggle.
    pnCustom->hide();
    // One button of the pair is down at most; the screen reacts to the clicks.
    connect(btAlmanex, &QToolButton::toggled, this, [this](bool down) {
        // Only the change to "down" is acted on. Releasing the partner fires its own toggled
        // signal with false, which is ignored, so the two handlers do not keep calling each other.
        if (down)
            btCustom->setChecked(false);
    });
    connect(btCustom, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            btAlmanex->setChecked(false);
    });
    top->addSpacing(ScaleByDPI(20));
    top->addWidget(pnCustom);
    top->addStretch();
    btAdd = new QToolButton(pnTop);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btAdd->setAutoRaise(true);
    btAdd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    top->addWidget(btAdd);
    layout->addWidget(pnTop);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    auto* bottom = new QVBoxLayout(pnBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    cxTreeItems = new TLookupGridTree(*this, pnBottom);
    cxTreeItems->setObjectName(QStringLiteral("cxTreeItems"));
    // A view does not own its delegate; this one is a child of the frame, which its constructor
    // passes on as parent.
    cxTreeItems->setItemDelegate(new TLookupGridDelegate(*this));
    bottom->addWidget(cxTreeItems, 1);
    pnBottomGap = new QWidget(pnBottom);
    pnBottomGap->setObjectName(QStringLiteral("pnBottomGap"));
    pnBottomGap->setFixedHeight(ScaleByDPI(10));
    bottom->addWidget(pnBottomGap);
    layout->addWidget(pnBottom, 1);
    // Focus given to the frame lands in the tree, where the key handling expects it.
    setFocusProxy(cxTreeItems);

    pmItem = new QMenu(this);
    pmItem->setObjectName(QStringLiteral("pmItem"));
    // These captions are placeholders; Init replaces them with texts that name the field.
    miModifyFieldItem = pmItem->addAction(QStringLiteral("Modify this Fielditem"));
    miModifyFieldItem->setObjectName(QStringLiteral("miModifyFieldItem"));
    miManagePickList = pmItem->addAction(QStringLiteral("Manage FieldItem Pick List"));
    miManagePickList->setObjectName(QStringLiteral("miManagePickList"));
    pmCredits = new QMenu(this);
    pmCredits->setObjectName(QStringLiteral("pmCredits"));

    // With credit roles the button opens the role menu first, and the chosen entry then calls
    // AddFromPickList with that role. Without them the pick list opens at once.
    connect(btAdd, &QToolButton::clicked, this, [this] {
        if (!mEnabled)
            return;
        if (mIncludeCreditRoles)
            pmCredits->popup(QCursor::pos());
        else
            AddFromPickList();
    });
    connect(miModifyFieldItem, &QAction::triggered, this, [this] { EditSelectedItem(true); });
    connect(miManagePickList, &QAction::triggered, this, [this] { EditSelectedItem(false); });
    // The menu entries act on a row's value, so a click on empty space opens no menu. The position
    // is relative to the viewport and must be mapped to the screen from there.
    connect(cxTreeItems, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (mEnabled && cxTreeItems->itemAt(pos))
            pmItem->popup(cxTreeItems->viewport()->mapToGlobal(pos));
    });
    connect(cxTreeItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Focusing a credit makes its role the one for the next add.
        if (TCreditItem* credit = AsCredit(LookupTreeRowData(current)); credit && IsCreditGrid())
            mCurrentCreditID = credit->RoleID();
    });
    connect(cxTreeItems->header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClick(column); });
    // The signal fires for the code's own width changes as well as the user's. mIgnoreSizeChange
    // separates the two, so only a drag by the user marks the widths as modified and lets the
    // other columns adapt.
    connect(cxTreeItems->header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (mIgnoreSizeChange)
            return;
        mColumnSizesModified = true;
        FitColumns(column);
    });
    // Any row or cell change in the model is reported, including those the frame makes itself:
    // filling one new row can raise OnChange several times, once for the row and again for its
    // cells.
    connect(cxTreeItems->model(), &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
    connect(cxTreeItems->model(), &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
    connect(cxTreeItems->model(), &QAbstractItemModel::dataChanged, this, [this] { Changed(); });
    // Both filters are needed, since key presses arrive at the tree and mouse events at its
    // viewport.
    cxTreeItems->installEventFilter(this);
    cxTreeItems->viewport()->installEventFilter(this);
    // Until Init: the two icon columns around nothing.
    cxTreeItems->setColumnCount(0);
}

TfrmLookupGrid::~TfrmLookupGrid()
{
    // The widths are read from the live header, so saving comes before the child widgets are
    // destroyed.
    SaveSettings();
    // Rows own their credits: they go before the columns' fields are asked again.
    cxTreeItems->clear();
}

void TfrmLookupGrid::Changed()
{
    emit OnChange();
}

// The field is looked up by id on every call instead of being kept, so callers must be ready for
// null.
TDataField* TfrmLookupGrid::GridField() const
{
    return LookupEdit::FieldOf(mFieldID);
}

// Decides how rows hold their data: a credit grid wraps each added value in a credit of its own,
// while other grids point at the shared value.
bool TfrmLookupGrid::IsCreditGrid() const
{
    return dynamic_cast<TCreditDataField*>(GridField()) != nullptr;
}

// Binds the frame to a field and builds its columns. It has to run before rows are added, because
// the cell texts are filled from mColumns and a later call does not refill rows that exist.
void TfrmLookupGrid::Init(QWidget* form, int fieldID, const std::vector<int>& columnIDs, TDataItem* editItem,
                          bool canReorder, bool canSort, const std::vector<int>& defaultColumnWidths,
                          const std::vector<bool>& columnsEditable, const QString& alternateLabel,
                          const QString& alternateButtonLabel, int bottomGap, bool multiSelect, bool showRoleCombo,
                          int customWidth)
{
    mForm = form;
    mFieldID = fieldID;
    mEditItem = editItem;
    mReorder = canReorder;
    mCanSort = canSort;
    mMultiSelect = multiSelect;
    cxTreeItems->setProperty("Tag", fieldID);
    mDefaultColumnWidths = defaultColumnWidths;
    // Dragging and dropping follow the reorder setting together. The viewport has its own drop
    // flag, and it is the widget that receives the events.
    cxTreeItems->setDragEnabled(mReorder);
    cxTreeItems->setAcceptDrops(mReorder);
    cxTreeItems->viewport()->setAcceptDrops(mReorder);

    mIncludeCreditRoles = showRoleCombo;
    if (mIncludeCreditRoles)
        BuildCreditRoleMenu();

    if (TDataField* field = GridField()) {
        const QString label = alternateLabel.isEmpty() ? field->Label_() : alternateLabel;
        const QString buttonLabel = alternateButtonLabel.isEmpty() ? field->Label_() : alternateButtonLabel;
        laLabel->setText(label);
        btAdd->setText(Formatted("strLookupGridAdd", "Add %s", buttonLabel));
        // The button is as wide as its text plus 25 and 24 scaled pixels, so the width has to be
        // set again whenever the text changes.
        btAdd->setFixedWidth(btAdd->fontMetrics().horizontalAdvance(btAdd->text()) + ScaleByDPI(25) + ScaleByDPI(24));
        pnCustom->setFixedWidth(customWidth);
        // One pixel goes to the spacing between the two buttons: a customWidth of 201 gives (201 -
        // 1) * 0.5 = 100 for each.
        const int half = int(std::lround((customWidth - 1) * 0.5));
        btCustom->setFixedWidth(half);
        btAlmanex->setFixedWidth(half);
        btCustom->setText(Formatted("strLookupGridCustom", "Custom %s", label));
        btAlmanex->setText(Formatted("strLookupGridAlmanex", "Online %s", label));
        miModifyFieldItem->setText(Formatted("strLookupGridModify", "Modify this %s", buttonLabel));
        miManagePickList->setText(Formatted("strLookupGridManagePickList", "Manage %s Pick List", buttonLabel));
    }

    // The widths set below are not the user's. Without this guard each would be taken for a drag,
    // mark the widths as modified and start a fit on a half-built header.
    mIgnoreSizeChange = true;
    mColumns.clear();
    TRootItem* root = CurrentRoot();
    for (std::size_t j = 0; j < columnIDs.size(); ++j) {
        // An id that is unknown to the open collection gets no column, so mColumns can be shorter
        // than columnIDs.
        TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(columnIDs[j]) : nullptr;
        if (!field)
            continue;
        // Editable flags go by configuration index, also when a column is missing.
        const bool editable = j < columnsEditable.size() && columnsEditable[j];
        mColumns.push_back({columnIDs[j], field, editable});
    }
    // Three columns are added to the data columns: the handle in front, then remove and id at the
    // end. Two fields give five columns: 0 handle, 1 and 2 data, 3 remove, 4 id.
    const int count = int(mColumns.size()) + 3;
    cxTreeItems->setColumnCount(count);
    QStringList captions{QString()};
    for (const TColumn& column : mColumns)
        captions.append(column.field->name());
    captions << QString() << QString();
    cxTreeItems->setHeaderLabels(captions);
    QHeaderView* header = cxTreeItems->header();
    // Sections must be able to shrink to nothing, because the icon columns are set to width 0 when
    // the grid is disabled.
    header->setMinimumSectionSize(0);
    cxTreeItems->setColumnWidth(0, ScaleByDPI(16));
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // A starting width only; the fit below spreads the columns, and the saved or default widths
    // follow on first show or resize.
    for (int c = 1; c <= int(mColumns.size()); ++c)
        cxTreeItems->setColumnWidth(c, 50);
    cxTreeItems->setColumnWidth(RemoveColumn(), ScaleByDPI(20));
    header->setSectionResizeMode(RemoveColumn(), QHeaderView::Fixed);
    cxTreeItems->setColumnWidth(IdColumn(), 0);
    // The id column stays in the model, out of sight, so that reading the rows back can find a
    // person by number.
    cxTreeItems->setColumnHidden(IdColumn(), true);
    mIgnoreSizeChange = false;
    FitColumns(-1);
    pnBottomGap->setFixedHeight(bottomGap);
    // A single column needs no caption. The test uses the number of requested columns, not the
    // number found, and a hidden header also means no sorting by click.
    cxTreeItems->setHeaderHidden(columnIDs.size() < 2);
    // From here on the widths may be restored and saved; RestoreOnce and SaveSettings do nothing
    // before this.
    mInitialised = true;

    const TQZLogLevel level = Prefs ? TQZLogLevel(Prefs->QZLogLevel()) : kLogHeader;
    const QString name = objectName();
    const QFont treeFont = cxTreeItems->font();
    const QFont addFont = btAdd->font();
    // Qt reports -1 for the pixel size of a font that was set in points, and -1 for the point size
    // of one set in pixels, so both are logged.
    for (const QString& line :
         {QStringLiteral("frLookupGrid %1 - cxTreeItems font name: %2").arg(name, treeFont.family()),
          QStringLiteral("frLookupGrid %1 - cxTreeItems font height: %2").arg(name).arg(treeFont.pixelSize()),
          QStringLiteral("frLookupGrid %1 - cxTreeItems font size: %2").arg(name).arg(treeFont.pointSize()),
          QStringLiteral("frLookupGrid %1 - btAdd font name: %2").arg(name, addFont.family()),
          QStringLiteral("frLookupGrid %1 - btAdd font height: %2").arg(name).arg(addFont.pixelSize()),
          QStringLiteral("frLookupGrid %1 - btAdd font size: %2").arg(name).arg(addFont.pointSize())})
        LogMessage(line, false, 3, level);
}

// Creates one menu entry per credit field of the open collection. Choosing an entry first makes
// its role the current one and then opens the pick list, so the dialog and the new row both use
// that role.
void TfrmLookupGrid::BuildCreditRoleMenu()
{
    // Clearing first keeps a repeated Init from listing the roles twice.
    pmCredits->clear();
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return;
    TDataRefList roles(nullptr, nullptr);
    root->MetaInfo()->GetCreditList(roles);
    for (TDataItem* item : roles) {
        auto* field = dynamic_cast<TDataField*>(item);
        if (!field)
            continue;
        QAction* action = pmCredits->addAction(field->name());
        action->setData(field->Id());
        const int roleID = field->Id();
        connect(action, &QAction::triggered, this, [this, roleID] {
            mCurrentCreditID = roleID;
            AddFromPickList();
        });
    }
}

// Translates a column into the id of its field. The handle and remove columns and anything out of
// range give 0; the hidden id column gives kIDField.
int TfrmLookupGrid::ColumnTag(int column) const
{
    if (column >= 1 && column <= int(mColumns.size()))
        return mColumns[std::size_t(column - 1)].tag;
    return column == IdColumn() && column > 0 ? kIDField : 0;
}

bool TfrmLookupGrid::ColumnEditable(int column) const
{
    return column >= 1 && column <= int(mColumns.size()) && mColumns[std::size_t(column - 1)].editable;
}

// The reverse of ColumnTag, with results counted from 1 because of the handle column. A field that
// is not shown gives -1, which callers must test before they use it as a column.
int TfrmLookupGrid::ColumnOfField(int fieldID) const
{
    if (fieldID == kIDField)
        return mColumns.empty() && cxTreeItems->columnCount() == 0 ? -1 : IdColumn();
    for (std::size_t i = 0; i < mColumns.size(); ++i)
        if (mColumns[i].tag == fieldID)
            return int(i) + 1;
    return -1;
}

TDataItem* TfrmLookupGrid::RowObject(int row) const
{
    return LookupTreeRowData(cxTreeItems->topLevelItem(row));
}

// --- Rows ---

QTreeWidgetItem* TfrmLookupGrid::AppendRow(TDataItem* object, std::unique_ptr<TDataItem> owned)
{
    // When owned is given the row takes it over and object is ignored; otherwise the row only
    // points at object. With both null the row carries text alone, as AddLookupItemByString needs
    // for a name that is not in the list.
    auto* row = new TCreditTreeRow();
    if (owned)
        row->SetOwned(std::move(owned));
    else
        row->SetRef(object);
    // The editable flag covers the whole row, since an item has no flag per column; createEditor
    // does the finer choice.
    row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    // A row that accepted drops would let the view offer to nest another row beneath it.
    row->setFlags(row->flags() & ~Qt::ItemIsDropEnabled);
    cxTreeItems->addTopLevelItem(row);
    SetValuesForNode(row);
    return row;
}

// Copies the object's values into the cells. A row without an object is left alone, so a name
// typed into it survives.
void TfrmLookupGrid::SetValuesForNode(QTreeWidgetItem* row)
{
    TDataItem* object = LookupTreeRowData(row);
    if (!row || !object)
        return;
    // The fields come from the open collection: a row's own copy has no root.
    for (std::size_t i = 0; i < mColumns.size(); ++i)
        row->setText(int(i) + 1, object->getValueAsString(mColumns[i].field, true));
    // The id cell finds a credit's person again even after a rename elsewhere.
    if (cxTreeItems->columnCount() > 0) {
        // For a credit the id is that of its person, not of the credit. A credit without a person
        // leaves the cell empty, which the reading side tells apart from a number.
        TCreditItem* credit = AsCredit(object);
        TDataItem* named = credit ? static_cast<TDataItem*>(credit->Person()) : object;
        row->setText(IdColumn(), named ? QString::number(named->Id()) : QString());
    }
}

// Replaces all rows. As credits are copied, edits made in the grid reach the screen's own credits
// only through WriteCreditList.
void TfrmLookupGrid::setTreeFromPersonLookupItemRefList(const TDataListBase& list, bool /*resetGrid*/)
{
    cxTreeItems->clear();
    for (TDataItem* entry : list) {
        if (!entry)
            continue;
        // A credit is the screen's to keep: the row edits a copy of its own.
        if (AsCredit(entry))
            AppendRow(nullptr, entry->Copy(nullptr, nullptr, true, true));
        else
            AppendRow(entry, nullptr);
    }
    FitColumns(-1);
}

// Reads the rows back as objects, in row order. A row without an object is resolved by its name in
// lookupList, and is left out when no list is given. Reading is not free of side effects: credits
// get their person, and in a reorderable grid their position, set anew.
void TfrmLookupGrid::getPersonLookupItemRefListFromTree(TDataRefList& list, TLookupList* lookupList)
{
    list.Clear();
    // An open cell editor has to be closed first, or the rows would be read without what is being
    // typed.
    LookupEdit::EndTreeEditing(cxTreeItems);
    const int displayColumn = ColumnOfField(kDisplayNameField);
    const int sortColumn = ColumnOfField(kSortNameField);
    const int idColumn = cxTreeItems->columnCount() > 0 ? IdColumn() : -1;
    for (int i = 0; i < cxTreeItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = cxTreeItems->topLevelItem(i);
        // The name is taken from the first source that has one: the display name column, the sort
        // name column, the first data column, and last the object itself.
        QString name = displayColumn >= 0 ? row->text(displayColumn) : QString();
        if (name.isEmpty() && sortColumn >= 0)
            name = row->text(sortColumn);
        if (name.isEmpty() && cxTreeItems->columnCount() > 1 && !mColumns.empty())
            name = row->text(1);
        TDataItem* object = LookupTreeRowData(row);
        // A value named only outside the shown columns keeps its row.
        if (name.trimmed().isEmpty() && object) {
            TCreditItem* credit = AsCredit(object);
            name = credit ? TLookupItem::SafeName(credit->Person()) : object->GetDisplayString();
        }
        if (!object && lookupList && !name.trimmed().isEmpty())
            object = lookupList->GetLookupItemByName(name.trimmed());
        // Rows that still have no name or no object, such as an empty line, do not reach the
        // result.
        if (name.trimmed().isEmpty() || !object)
            continue;
        if (TCreditItem* credit = AsCredit(object)) {
            if (TLookupList* persons = LookupEdit::ListOfField(credit->RoleID())) {
                // The id finds a person renamed elsewhere; the name only when it must.
                bool isNumber = false;
                // A blank cell converts to 0 with isNumber false. Testing the flag keeps that 0
                // from being looked up as a real id; a cell holding "42" goes to FindByID(42).
                const int id = idColumn >= 0 ? row->text(idColumn).toInt(&isNumber) : -1;
                TLookupItem* person = isNumber && id >= 0 ? persons->FindByID(id) : nullptr;
                if (!person)
                    person = persons->GetLookupItemByName(name.trimmed());
                // When neither the id nor the name finds anyone the credit is left without a
                // person, but it stays in the result.
                credit->SetPerson(person ? person->AsPersonOrNull() : nullptr);
            }
        }
        // Only a row's own credit takes its position: a shared pick-list value
        // is not the grid's to renumber.
        if (mReorder && AsCredit(object))
            object->SetIndex(i);
        list.Add(object);
    }
}

// Brings the grid's values into the given list, each object once and in the order of its first
// row, so rows A, B, A are written as A, B.
void TfrmLookupGrid::WriteToRefList(TDataRefList& items, TLookupList* lookupList)
{
    TDataRefList rows(nullptr, nullptr);
    getPersonLookupItemRefListFromTree(rows, lookupList);
    TDataRefList unique(nullptr, nullptr);
    for (TDataItem* item : rows)
        if (unique.IndexOf(item) < 0)
            unique.Add(item);
    // The comparison is by object and position: A, B against B, A counts as a change. An equal
    // list is not touched at all.
    bool same = unique.Count() == items.Count();
    for (int i = 0; same && i < unique.Count(); ++i)
        same = unique.getItem(i) == items.getItem(i);
    if (same)
        return;
    items.Clear();
    for (TDataItem* item : unique)
        items.Add(item);
}

// Adds a row for each name that is not shown yet. Names are trimmed, and blank ones are skipped.
void TfrmLookupGrid::AddLookupItemByString(const QStringList& strings)
{
    TLookupList* list = LookupEdit::ListOfField(mFieldID);
    if (!list)
        return;
    const int nameColumn = ColumnOfField(kDisplayNameField) >= 0 ? ColumnOfField(kDisplayNameField) : 1;
    for (const QString& text : strings) {
        const QString name = text.trimmed();
        if (name.isEmpty())
            continue;
        // A known name yields its list entry, and then rows are compared by object. An unknown
        // name yields null, and only rows without an object are compared, by text and without
        // regard to case.
        TLookupItem* value = list->FindLookupItemByName(name);
        bool shown = false;
        for (int i = 0; i < RowCount() && !shown; ++i) {
            QTreeWidgetItem* row = cxTreeItems->topLevelItem(i);
            shown = value ? LookupTreeRowData(row) == value
                          : !LookupTreeRowData(row) && row->text(nameColumn).compare(name, Qt::CaseInsensitive) == 0;
        }
        if (shown)
            continue;
        if (value) {
            AddRowForItem(value);
        } else if (nameColumn < cxTreeItems->columnCount()) {
            // The row has text but no object. It turns into a value only when the rows are read
            // back with a lookup list.
            QTreeWidgetItem* row = AppendRow(nullptr, nullptr);
            row->setText(nameColumn, name);
        }
    }
}

// Appends the value, selects its row and makes it current. In a credit grid the value is first
// wrapped in a new credit that the row owns; otherwise the row refers to the shared value.
void TfrmLookupGrid::AddRowForItem(TDataItem* item)
{
    if (!item)
        return;
    std::unique_ptr<TDataItem> owned;
    TDataItem* object = item;
    if (IsCreditGrid()) {
        // When no role has been chosen or focused yet, the grid's own field serves as the role.
        if (mCurrentCreditID < 0)
            mCurrentCreditID = mFieldID;
        TRootItem* root = CurrentRoot();
        std::unique_ptr<TCreditItem> credit =
            root ? root->CreateCredititemForField(nullptr, nullptr, mCurrentCreditID) : nullptr;
        // Without an open collection, or when it creates no credit for the role, no row is added.
        if (!credit)
            return;
        if (LookupEdit::ListInfoOfField(mCurrentCreditID)) {
            TLookupItem* value = AsValue(item);
            // A value that is not a person leaves the credit without one.
            credit->SetPerson(value ? value->AsPersonOrNull() : nullptr);
            credit->SetRoleID(mCurrentCreditID);
        }
        object = credit.get();
        owned = std::move(credit);
    }
    QTreeWidgetItem* row = AppendRow(object, std::move(owned));
    cxTreeItems->setEnabled(true);
    // A starting choice only: the loop below replaces it with the first editable column, if there
    // is one.
    int focusColumn = mIncludeCreditRoles ? 2 : 1;
    if (!mIncludeCreditRoles && ColumnTag(1) == kRoleField)
        mDropDownRoleCombo = true;
    cxTreeItems->clearSelection();
    row->setSelected(true);
    FitColumns(-1);
    for (int c = 1; c <= int(mColumns.size()); ++c)
        if (ColumnEditable(c)) {
            focusColumn = c;
            break;
        }
    // Keeps the column inside the tree when it has fewer columns than the starting choice assumes.
    focusColumn = std::min(focusColumn, std::max(0, cxTreeItems->columnCount() - 1));
    cxTreeItems->setCurrentItem(row, focusColumn);
    // A grid on a page that is not showing must not pull the focus away from where the user is.
    if (isVisible())
        cxTreeItems->setFocus(Qt::OtherFocusReason);
}

void TfrmLookupGrid::RemoveSelectedRows()
{
    const QList<QTreeWidgetItem*> rows = cxTreeItems->selectedItems();
    if (rows.isEmpty())
        return;
    cxTreeItems->setUpdatesEnabled(false);
    // Deleting an item also takes it out of the tree. A credit owned by the row goes with it,
    // while a shared pick-list value is only no longer referred to.
    qDeleteAll(rows);
    cxTreeItems->setUpdatesEnabled(true);
    // With fewer rows the list may fit its height again, which changes the margin that FitColumns
    // leaves.
    FitColumns(-1);
}

// --- Adding and editing through dialogs ---

void TfrmLookupGrid::AddFromPickList()
{
    TDataField* field = GridField();
    TRootItem* root = CurrentRoot();
    if (!field || !root || !root->MetaInfo())
        return;
    TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
    TLookupListInfo* info = infos.getListInfoFromField(field);
    QString text = field->Label_();
    TDataField* actual = dynamic_cast<TLookupDataField*>(field) ? field : nullptr;
    // In a credit grid the current role takes the place of the grid's field: it supplies the list,
    // the caption and the field type that decides which dialog opens.
    if (dynamic_cast<TCreditDataField*>(field) && mCurrentCreditID >= 0) {
        if (TDataField* role = root->MetaInfo()->FieldList().getField(mCurrentCreditID);
            dynamic_cast<TCreditDataField*>(role)) {
            info = infos.getListInfoFromFieldID(mCurrentCreditID);
            actual = role;
            text = role->name();
        }
    }
    TDataRefList picks(nullptr, nullptr);
    auto* almanex = dynamic_cast<TAlmanexCreditDataField*>(actual);
    bool searchOnline = false;
    // The global module's choice of dialog counts when it exists. Otherwise the online search
    // needs a field of the online kind that either has a search URL or is a character lookup.
    if (auto* lookup = dynamic_cast<TLookupDataField*>(actual)) {
        if (dmGlobal)
            searchOnline = dmGlobal->getLookupSelectionFromClass(lookup)
                           == TItemSelectionFormClass::TfmPickListSelectionAlmanex;
        else
            searchOnline = almanex && (!almanex->SearchURL().isEmpty()
                                       || dynamic_cast<TAlmanexCharacterLookupDataField*>(almanex));
    }
    // Both conditions must hold, because the online dialog needs the field itself. In all other
    // cases the local pick list opens, for one or several picks depending on mMultiSelect.
    if (searchOnline && almanex)
        TfmPickListSelectionAlmanex::OpenForm(mForm, info, text, picks, almanex);
    else
        TfmPickItemSelection::OpenForm(&TfmPickItemSelection::CreateInstance, mForm, info, text,
                                       mMultiSelect ? issMulti : issSingle, picks);
    // An empty result adds no rows. A picked online person also puts the grid into custom mode,
    // which for a linked edit item enables it.
    for (TDataItem* picked : picks) {
        AddRowForItem(picked);
        if (dynamic_cast<TAlmanexPersonLookupItem*>(picked))
            SetCustom(cbChecked);
    }
}

// Each credit is served by the list of its own role, so rows of one grid can draw on different
// lists. Every other row, also one without an object, uses the list of the grid's field.
TLookupList* TfrmLookupGrid::ListServingObject(TDataItem* object) const
{
    if (TCreditItem* credit = AsCredit(object))
        return LookupEdit::ListOfField(credit->RoleID());
    return LookupEdit::ListOfField(mFieldID);
}

// Opens the dialog of the first selected row's value when modify is true, and the manager of the
// whole list otherwise. Modifying needs both a value and a list; the manager also opens without a
// selection.
void TfrmLookupGrid::EditSelectedItem(bool modify)
{
    TDataField* field = GridField();
    if (!field)
        return;
    TLookupListInfo* info = LookupEdit::ListInfoOfField(mFieldID);
    QString label = field->Label_();
    const QList<QTreeWidgetItem*> selected = cxTreeItems->selectedItems();
    TDataItem* object = selected.isEmpty() ? nullptr : LookupTreeRowData(selected.first());
    TLookupItem* value = nullptr;
    int valueFieldID = mFieldID;
    // In a credit grid the thing to edit is the person behind the credit, within the list of the
    // current role, and not the credit itself.
    if (IsCreditGrid() && mCurrentCreditID >= 0) {
        info = LookupEdit::ListInfoOfField(mCurrentCreditID);
        TCreditItem* credit = AsCredit(object);
        value = credit ? credit->Person() : nullptr;
        valueFieldID = mCurrentCreditID;
    } else {
        value = AsValue(object);
    }
    const int preselectedID = value ? value->Id() : -1;
    if (modify) {
        TLookupList* list = info ? info->List() : nullptr;
        if (!value || !list)
            return;
        TDataField* valueField = LookupEdit::FieldOf(valueFieldID);
        if (TfmLookupItemBase::OpenForm(LookupItemFormClassForField(valueField ? valueField : field), mForm, value,
                                        list, LookupEdit::DialogTitle(false, label), false)) {
            // RebuildRows reads names and ids back from the cells, so the edited row is refreshed
            // before it. The rebuild deletes the old rows, so the pointers in selected must not be
            // used after it; object itself lives on in its new row.
            LookupEdit::NotifyChanged(list, value);
            SetValuesForNode(selected.first());
            RebuildRows(object);
        }
        return;
    }
    if (TfmDataItemBase::OpenListManager(mForm, info, preselectedID, valueFieldID) && !selected.isEmpty()) {
        SetValuesForNode(selected.first());
        RebuildRows(object);
    }
}

// --- Sorting and rebuilding ---

void TfrmLookupGrid::HeaderClick(int column)
{
    // Clicks on the handle and remove columns do not sort.
    if (!mCanSort || column < 1 || column > int(mColumns.size()))
        return;
    TDataField* field = mColumns[std::size_t(column - 1)].field;
    // A second click on the same column turns the order round, 1 to -1 and back; another column
    // starts ascending.
    if (field == mSortField) {
        mSortOrder = -mSortOrder;
    } else {
        mSortField = field;
        mSortOrder = 1;
    }
    const QList<QTreeWidgetItem*> selected = cxTreeItems->selectedItems();
    RebuildRows(selected.isEmpty() ? nullptr : LookupTreeRowData(selected.first()));
}

// Creates all rows anew from their objects, sorted if a sort column has been chosen, so that every
// row sharing an edited value shows it. The old row pointers are invalid afterwards.
void TfrmLookupGrid::RebuildRows(TDataItem* keepSelected)
{
    // The item at the upper left corner is the first visible row; its index is used below to bring
    // the list back to the same scroll position.
    QTreeWidgetItem* topRow = cxTreeItems->itemAt(QPoint(1, 1));
    const int topIndex = topRow ? cxTreeItems->indexOfTopLevelItem(topRow) : -1;
    TRootItem* root = CurrentRoot();
    TPersonLookupItemRefList list(root, root, mFieldID);
    // The rows are read while they still hold their credits, before ownership is taken from them.
    getPersonLookupItemRefListFromTree(list, nullptr);
    // The rows own their credits: they change hands to the new rows.
    std::unordered_map<TDataItem*, std::unique_ptr<TDataItem>> owned;
    // The map keeps each credit alive under its address while the rows are deleted, and the list
    // entries find their owner there again. Whatever is not claimed by a new row is freed with the
    // map.
    for (int i = 0; i < RowCount(); ++i)
        if (auto* row = dynamic_cast<TCreditTreeRow*>(cxTreeItems->topLevelItem(i)))
            if (std::unique_ptr<TDataItem> data = row->TakeOwned()) {
                TDataItem* raw = data.get();
                owned.emplace(raw, std::move(data));
            }
    // Until a header has been clicked there is no sort field and the rows keep their present
    // order.
    if (mCanSort && mSortField) {
        list.SortOnField(mSortField, mSortOrder);
        cxTreeItems->header()->setSortIndicatorShown(true);
        cxTreeItems->header()->setSortIndicator(ColumnOfField(mSortField->Id()),
                                                mSortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    cxTreeItems->clear();
    for (TDataItem* object : list) {
        auto found = owned.find(object);
        QTreeWidgetItem* row = found != owned.end() ? AppendRow(nullptr, std::move(found->second))
                                                    : AppendRow(object, nullptr);
        if (object == keepSelected) {
            row->setSelected(true);
            cxTreeItems->setCurrentItem(row);
        }
    }
    // The row count may have shrunk, so the remembered index is checked again.
    if (topIndex >= 0 && topIndex < RowCount())
        cxTreeItems->scrollToItem(cxTreeItems->topLevelItem(topIndex), QAbstractItemView::PositionAtTop);
}

// --- Cell editing ---

void TfrmLookupGrid::BeginCellEdit(QTreeWidgetItem* row)
{
    // A full copy is kept, not a reference, since the edit changes the object in place. A row
    // without an object leaves no snapshot.
    TDataItem* object = LookupTreeRowData(row);
    mEditLookupItem = object ? object->FullCopy(nullptr, nullptr) : nullptr;
}

// Fills mComboItems for a field. Roles come from the list of role names, a credit's field from the
// values the credit itself supplies, if it does, and everything else from the field's complete
// list.
void TfrmLookupGrid::PrepareLookupCombo(int fieldID, TDataItem* object)
{
    // Every path has to reach the restore call at the end: Qt stacks override cursors, and an
    // early return would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mCurrentLookupMRU = fieldID;
    mComboItems.clear();
    if (fieldID == kRoleField) {
        mComboItems = LookupEdit::ListCreditRoleNames();
    } else {
        TLookupList* list = LookupEdit::ListOfField(fieldID);
        TDataField* field = LookupEdit::FieldOf(fieldID);
        TDataRefList* own = object && field ? object->getValueAsLookupItemRefList(field, false) : nullptr;
        if (AsCredit(object) && own) {
            TDataRefList sorted(nullptr, nullptr);
            sorted.AddList(own);
            std::vector<TLookupItem*> values;
            for (TDataItem* entry : sorted)
                if (TLookupItem* value = AsValue(entry))
                    values.push_back(value);
            // The sorting happens in a separate vector, so the credit's own list keeps its order.
            // Entries that are no lookup values have already been dropped.
            std::stable_sort(values.begin(), values.end(),
                             [](TLookupItem* a, TLookupItem* b) { return TLookupItem::CompareItems(a, b) < 0; });
            for (TLookupItem* value : values)
                mComboItems.append(value->SortName());
        } else if (list) {
            TLookupListEntries entries;
            list->ListAll(entries, false, 1);
            for (const TLookupListEntry& entry : entries)
                mComboItems.append(entry.text);
        }
    }
    QApplication::restoreOverrideCursor();
}

// Runs from the ellipsis inside an open combo editor. The dialog gets the current text and the
// prepared entries, and its result is written to the row's object.
void TfrmLookupGrid::EditComboLookupItem()
{
    const QList<QTreeWidgetItem*> selected = cxTreeItems->selectedItems();
    QTreeWidgetItem* row = selected.isEmpty() ? cxTreeItems->currentItem() : selected.first();
    TDataItem* object = LookupTreeRowData(row);
    // The column is that of the field prepared last, which is the one whose combo is open.
    const int column = ColumnOfField(mCurrentLookupMRU);
    if (!row || !object || column < 0)
        return;
    // The text being typed counts.
    QString text = row->text(column);
    // While the user types, the focus is in the combo's line edit, so the combo is the parent of
    // the focus widget. If no combo is found there, the cell's text is used.
    if (auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()
                                                   ? QApplication::focusWidget()->parentWidget()
                                                   : nullptr))
        text = combo->currentText();
    TLookupList* list = LookupEdit::ListOfField(mCurrentLookupMRU);
    TLookupItem* value = list ? list->FindLookupItemByName(text.trimmed()) : nullptr;
    const QString result =
        TfmDataItemBase::editLookupItemFromStringList(mForm, text, &mComboItems, mCurrentLookupMRU, value, false);
    if (TDataField* field = LookupEdit::FieldOf(mCurrentLookupMRU))
        object->setValueFromStringForField(field, result);
    SetValuesForNode(row);
    TDataField* field = LookupEdit::FieldOf(mCurrentLookupMRU);
    // Where the object itself supplies the choices, the edit may have changed them, so the entries
    // are built again.
    if (field && object->getValueAsLookupItemRefList(field, false))
        PrepareLookupCombo(mCurrentLookupMRU, object);
}

// Returns false only when the name belongs to another entry of the list. With "Ben" in the list,
// renaming the row of "Anna" to "Ben" is refused with a message, while "Anna" finds the row's own
// value and passes. An empty name, or a row without a list, passes too.
bool TfrmLookupGrid::DisplayColumnValidate(TDataItem* object, const QString& text)
{
    TLookupList* list = ListServingObject(object);
    const QString name = text.trimmed();
    if (!list || name.isEmpty())
        return true;
    TLookupItem* existing = list->FindLookupItemByName(name);
    TLookupItem* self = AsCredit(object) ? AsCredit(object)->Person() : AsValue(object);
    if (!existing || existing == self)
        return true;
    ShowInfoMessage(Formatted("strAlreadyInList", "\"%s\" is already in the list.", name));
    return false;
}

// Writes the text to the object and then refills the whole row, since one value can change what
// other cells show. Rows without an object are left as they are.
void TfrmLookupGrid::ApplyEditedCell(QTreeWidgetItem* row, int column, const QString& text)
{
    TDataItem* object = LookupTreeRowData(row);
    const int tag = ColumnTag(column);
    TDataField* field = LookupEdit::FieldOf(tag);
    if (!object || !field)
        return;
    // Text made only of blanks is stored as empty; other text is passed on untrimmed.
    object->setValueFromStringForField(field, text.trimmed().isEmpty() ? QString() : text);
    SetValuesForNode(row);
    if (tag == kRoleField) {
        const int role = LookupEdit::RoleIDOfName(row->text(1));
        // A name that matches no role gives a negative id and leaves the role for the next add
        // unchanged.
        if (role >= 0)
            mCurrentCreditID = role;
    }
    // The lists are told only of a real change: editing a cell and confirming the same value ends
    // here. Without a snapshot the value counts as changed.
    if (!mEditLookupItem || !object->IsEquivalentGrid(mEditLookupItem.get(), 0))
        NotifyLookupItemModified(object);
    // One snapshot serves one edit; the next createEditor takes a new one.
    mEditLookupItem.reset();
    emit OnChange();
}

// For a credit it is the person that gets reported, because that is what the list holds. A credit
// without a person reports nothing.
void TfrmLookupGrid::NotifyLookupItemModified(TDataItem* object)
{
    TLookupItem* value = AsCredit(object) ? AsCredit(object)->Person() : AsValue(object);
    TRootItem* root = CurrentRoot();
    if (!value || !root)
        return;
    if (TLookupList* list = root->LookupListFromFieldID(mFieldID))
        root->LookupItemModified(list, value);
}

// --- Reordering ---

bool TfrmLookupGrid::CanDropOn(int targetRow) const
{
    return mReorder && mEnabled && targetRow >= 0 && targetRow < RowCount() - 1;
}

// Moves one row, the first selected or else the current one, even when several are selected. The
// row object itself is moved, so the credit it owns stays with it.
void TfrmLookupGrid::MoveRowOnto(int targetRow)
{
    if (!mReorder)
        return;
    const QList<QTreeWidgetItem*> selected = cxTreeItems->selectedItems();
    QTreeWidgetItem* row = selected.isEmpty() ? cxTreeItems->currentItem() : selected.first();
    const int from = row ? cxTreeItems->indexOfTopLevelItem(row) : -1;
    if (from < 0)
        return;
    // Without a row under the pointer the target is the last row.
    const int target = targetRow < 0 ? RowCount() - 1 : targetRow;
    if (target == from)
        return;
    // With rows A, B, C, D, moving A onto C takes out index 0 and inserts at 2, giving B, C, A, D.
    // Moving D onto B inserts at 1, giving A, D, B, C.
    cxTreeItems->takeTopLevelItem(from);
    // Onto a row above: before it; onto a row below: after it (indexes have
    // shifted by the one taken out).
    cxTreeItems->insertTopLevelItem(target, row);
    cxTreeItems->clearSelection();
    row->setSelected(true);
    cxTreeItems->setCurrentItem(row);
}

// --- State ---

void TfrmLookupGrid::SetIconColumnsVisible(bool visible)
{
    // Fewer than three columns means that Init has not built the header yet.
    if (cxTreeItems->columnCount() < 3)
        return;
    // These changes come from the code, so they must not count as the user's widths.
    mIgnoreSizeChange = true;
    cxTreeItems->setColumnWidth(0, visible ? ScaleByDPI(16) : 0);
    cxTreeItems->setColumnHidden(0, !visible);
    cxTreeItems->setColumnWidth(RemoveColumn(), visible ? ScaleByDPI(20) : 0);
    cxTreeItems->setColumnHidden(RemoveColumn(), !visible);
    mIgnoreSizeChange = false;
}

// Gives back editing, the icon columns and the add button. The fit comes after the icon columns
// are shown, because they take width from the data columns, and the repaint brings back the normal
// text colour.
void TfrmLookupGrid::Enable()
{
    mEnabled = true;
    cxTreeItems->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    SetIconColumnsVisible(true);
    cxTreeItems->setDragEnabled(mReorder);
    btAdd->setVisible(true);
    FitColumns(-1);
    cxTreeItems->viewport()->update();
}

// The rows stay visible and can still be selected. Besides the switches set here, the delegate,
// the key and mouse filter and the add button's handler each check mEnabled themselves.
void TfrmLookupGrid::Disable()
{
    mEnabled = false;
    cxTreeItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetIconColumnsVisible(false);
    cxTreeItems->setDragEnabled(mReorder);
    btAdd->setVisible(false);
    FitColumns(-1);
    cxTreeItems->viewport()->update();
}

void TfrmLookupGrid::ShowCustomToggle()
{
    pnCustom->setVisible(true);
}

// Three states from two buttons: custom down is cbChecked, the online button down is cbUnchecked,
// and neither down is cbGrayed.
TCheckBoxState TfrmLookupGrid::Custom() const
{
    if (btCustom->isChecked())
        return cbChecked;
    return btAlmanex->isChecked() ? cbUnchecked : cbGrayed;
}

// cbGrayed releases both buttons. For a linked edit item the state also decides whether the grid
// can be edited: only custom enables it, so cbGrayed disables it as well.
void TfrmLookupGrid::SetCustom(TCheckBoxState value)
{
    btCustom->setChecked(value == cbChecked);
    btAlmanex->setChecked(value == cbUnchecked);
    if (mEditItem && mEditItem->IsLinked()) {
        if (btCustom->isChecked())
            Enable();
        else
            Disable();
    }
}

// --- Settings and widths ---

QString TfrmLookupGrid::SettingsSection() const
{
    // The form's name and the field id give each grid its own section. Changing this pattern would
    // leave the widths users have already saved unread.
    return QStringLiteral("%1\\fmLookupGridv18-%2").arg(mForm ? mForm->objectName() : QString()).arg(mFieldID);
}

// Widths are stored unscaled and scaled on reading, so a setting fits displays of different
// density. At 150 percent a stored 100 becomes 150.
void TfrmLookupGrid::LoadSettings()
{
    if (!Prefs || cxTreeItems->columnCount() < 3)
        return;
    mIgnoreSizeChange = true;
    const QString section = SettingsSection();
    for (int c = 0; c <= RemoveColumn(); ++c) {
        // The icon columns have a fixed size and ignore the stored value. While the grid is
        // disabled they are left alone, because they are hidden with width 0.
        if (c == 0 || c == RemoveColumn()) {
            if (mEnabled)
                cxTreeItems->setColumnWidth(c, ScaleByDPI(20));
            continue;
        }
        const int fallback = c - 1 < int(mDefaultColumnWidths.size()) ? mDefaultColumnWidths[std::size_t(c - 1)]
                                                                        : cxTreeItems->columnWidth(c);
        const int width = Prefs->Ini().ReadInteger(section, QStringLiteral("Col%1Width").arg(c), fallback);
        cxTreeItems->setColumnWidth(c, ScaleByDPI(width));
    }
    mIgnoreSizeChange = false;
    FitColumns(-1);
}

// Writes the widths unscaled, the counterpart of LoadSettings.
void TfrmLookupGrid::SaveSettings()
{
    // A grid that was never shown still has its starting widths, and writing those would overwrite
    // the stored ones. If the user has resized a column, the widths are saved in any case.
    if (!Prefs || !mInitialised || (mNeedsRestore && !mColumnSizesModified))
        return;
    const QString section = SettingsSection();
    for (int c = 0; c <= RemoveColumn(); ++c)
        Prefs->Ini().WriteInteger(section, QStringLiteral("Col%1Width").arg(c),
                                  UnscaleByDPI(cxTreeItems->columnWidth(c)));
    Prefs->Ini().WriteInteger(section, QStringLiteral("TreeWidth"), cxTreeItems->width());
}

// Restores the saved widths at the first show or resize after Init, whichever comes first. Until
// form and columns are there the request stays pending.
void TfrmLookupGrid::RestoreOnce()
{
    if (!mNeedsRestore || !mForm || !mInitialised)
        return;
    // Cleared before loading, so that an event arriving in the meantime does not start a second
    // restore.
    mNeedsRestore = false;
    LoadSettings();
}

void TfrmLookupGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A restore ends with a fit of its own, so only later resizes need one here.
    if (mNeedsRestore)
        RestoreOnce();
    else
        FitColumns(-1);
}

void TfrmLookupGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreOnce();
}

// Adjusts the columns so that the visible ones fill the tree's width less a margin. Pass the
// column the user has resized, or -1 when there is none. The hidden id column takes no part.
void TfrmLookupGrid::FitColumns(int changedColumn)
{
    const int count = cxTreeItems->columnCount();
    if (count < 3 || (changedColumn >= 0 && changedColumn == IdColumn()))
        return;
    // The former state is put back at the end instead of plain false, so a fit made inside a
    // guarded section does not lift that guard.
    const bool wasIgnoring = mIgnoreSizeChange;
    mIgnoreSizeChange = true;
    // The height is measured on the first row and remembered for the time when the grid is empty.
    const int rowHeight = RowCount() > 0 ? cxTreeItems->visualItemRect(cxTreeItems->topLevelItem(0)).height() : 0;
    if (rowHeight > 0)
        mRowHeight = rowHeight;
    int margin = 2;
    const int treeWidth = cxTreeItems->width();
    // One row height is taken off for the header. With a height of 200 and rows of 20, nine rows
    // fit into the remaining 180; the tenth adds 17 to the margin.
    if (RowCount() > 0 && cxTreeItems->height() - mRowHeight < RowCount() * mRowHeight)
        margin += 17;
    if (!mEnabled)
        margin -= 38;
    const int scaledMargin = ScaleByDPI(margin);
    // Hidden columns count as 0. The sum is worked out anew for each adjustment, because the one
    // before has changed a width.
    const auto sum = [&] {
        int total = 0;
        for (int c = 0; c <= count - 2; ++c)
            total += cxTreeItems->isColumnHidden(c) ? 0 : cxTreeItems->columnWidth(c);
        return total;
    };
    // The widest data column absorbs the rest.
    int absorber = -1;
    // Of equally wide columns the first is taken.
    for (int c = 1; c <= count - 3; ++c)
        if (absorber < 0 || cxTreeItems->columnWidth(c) > cxTreeItems->columnWidth(absorber))
            absorber = c;
    if (absorber < 0)
        absorber = changedColumn;
    // After a drag the right-hand neighbour gives way first. With 400 to fill, icons of 16 and 20
    // and two data columns of 182, widening the first to 232 makes the sum 450, so the second
    // shrinks to 132.
    if (changedColumn >= 0) {
        const int removeColumn = count - 2;
        int neighbour = -1;
        // The remove column gives and takes on its left. The last data column has no neighbour
        // here, so the absorber alone evens out the difference.
        if (changedColumn == removeColumn)
            neighbour = changedColumn - 1;
        else if (changedColumn + 1 < removeColumn)
            neighbour = changedColumn + 1;
        if (neighbour >= 0 && neighbour < removeColumn)
            cxTreeItems->setColumnWidth(
                neighbour, std::max(20, cxTreeItems->columnWidth(neighbour) + treeWidth - scaledMargin - sum()));
    }
    // Takes what the neighbour could not. If the first column is widened to 360 in that same
    // example, the second stops at its minimum of 20, the sum is 416, and the first goes back to
    // 344.
    if (absorber >= 0 && absorber <= count - 2)
        cxTreeItems->setColumnWidth(absorber,
                                    std::max(0, cxTreeItems->columnWidth(absorber) + treeWidth - scaledMargin - sum()));
    mIgnoreSizeChange = wasIgnoring;
}

// --- Keys and mouse ---

bool TfrmLookupGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxTreeItems && event->type() == QEvent::KeyPress && mEnabled) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        // A focused widget inside the viewport is an open cell editor. Its keys are left to it, so
        // that Delete erases a character and not the row.
        const bool editing = focus && focus != cxTreeItems->viewport() && cxTreeItems->viewport()->isAncestorOf(focus);
        if (!editing) {
            switch (key->key()) {
            case Qt::Key_Insert:
                AddFromPickList();
                // Insert is passed on to the tree after the dialog closes, whereas Delete and F2
                // end here.
                return false;
            case Qt::Key_Delete:
                RemoveSelectedRows();
                return true;
            case Qt::Key_F2:
                EditSelectedItem(true);
                return true;
            default:
                break;
            }
        }
    }
    if (watched == cxTreeItems->viewport()) {
        // Removal waits for the button's release, because a plain press has by then selected the
        // row under the pointer and RemoveSelectedRows works on the selection.
        if (event->type() == QEvent::MouseButtonRelease && mEnabled) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = cxTreeItems->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == RemoveColumn()) {
                RemoveSelectedRows();
                // The row no longer exists, so the view must not go on to handle this release.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = cxTreeItems->indexAt(mouse->position().toPoint());
            const bool overRemove = mEnabled && index.isValid() && index.column() == RemoveColumn();
            // The hand cursor appears only where a click would remove something, so not in a
            // disabled grid.
            cxTreeItems->viewport()->setCursor(overRemove ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::Leave) {
            cxTreeItems->viewport()->unsetCursor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the rows back into the screen's credit list. Nothing is touched when the rows match the
// list in number, order, role and person.
void TfrmLookupGrid::WriteCreditList(TCreditList& credits)
{
    TDataRefList rows(nullptr, nullptr);
    getPersonLookupItemRefListFromTree(rows, nullptr);
    bool same = rows.Count() == credits.Count();
    for (int i = 0; same && i < rows.Count(); ++i) {
        // The rows hold copies, so the credits cannot be compared by address; role and person are
        // compared instead. A row that is no credit counts as a difference.
        TCreditItem* row = rows.getItem(i)->AsCreditOrNull();
        TCreditItem* held = credits.getItem(i);
        same = row && held && row->RoleID() == held->RoleID() && row->Person() == held->Person();
    }
    if (same)
        return;
    // The old credits are freed here. The rows have copies of their own and are not affected.
    credits.ClearAndFree();
    for (TDataItem* row : rows) {
        // Once the list is full, the remaining rows are not written.
        if (credits.IsFull())
            break;
        // The list gets another copy to own, because the row keeps its credit for further editing.
        credits.AddOwned(row->Copy(nullptr, nullptr, true, true));
    }
}
