/*
 * Runs the dialog that edits saved filters: a list of filters beside a tree of the chosen filter's
 * conditions, with the filter's text below. Changes go to mModel, after which ShowEditFilter
 * rebuilds the tree from the edit filter's nodes and UpdateCommands refreshes buttons and text.
 * Tree items hold bare addresses of rows in mRows, and rows point at filter nodes, so ForgetRows
 * has to drop them before those nodes can be freed. mIgnoreEvents keeps the code's own changes to
 * the widgets from being taken for the user's. Rebuilds caused by a widget's own signal are queued
 * until that signal has returned.
 */
#include "ui/filters/fFilterTree.h"

#include "filters/cValueConditions.h"
#include "global/dGlobalBase.h"
#include "platform/registry/Registry.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QFontMetrics>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("FilterTree");
// The role in column 0 under which an item keeps the address of its TFilterTreeRow; AddRows writes
// it and RowOf reads it.
constexpr int kRowRole = Qt::UserRole + 1;
const QString kHelpKeyword = QStringLiteral("Set_Filter_screen");

// Empty without preferences, which makes RestoreSettings and SaveSettings skip the window
// placement.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

TCondition* ConditionOfNode(const TFilterNode* node)
{
    // A null node and a node that is no leaf both give null, so callers can pass on whatever a row
    // or the focus holds.
    const auto* leaf = dynamic_cast<const TLeafNode*>(node);
    return leaf ? leaf->Condition() : nullptr;
}

// Days since 30 December 1899, the collection's date numbers.
QDate DateOfNumber(TDateTime value)
{
    // The fraction of a day is dropped: 2.75 gives 1 January 1900. Rounding goes down below zero
    // too, so -0.25 gives 29 December 1899.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value)));
}

TDateTime NumberOfDate(const QDate& date)
{
    // The reverse of DateOfNumber for whole days: 1 January 1900 gives 2.
    return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(date));
}

// The cell editors of the condition tree, chosen for the focused row.
class TFilterCellDelegate : public QStyledItemDelegate {
public:
    // The form is also the parent and so destroys the delegate; the tree does not take ownership
    // of it.
    TFilterCellDelegate(TfmFilterTree* form) : QStyledItemDelegate(form), mForm(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Returning null leaves the cell closed. An editor opens only on the row whose node has
        // the focus, and only in columns that CellAccessOf allows, because setEditorData later
        // reads the condition from the focused node rather than from the index.
        QTreeWidgetItem* item = ItemAt(index);
        const TFilterTreeRow* row = mForm->RowOf(item);
        const int column = index.column();
        if (!row || row->mNode != mForm->FocusedNode() || !mForm->CellAccessOf(item).editable[column])
            return nullptr;
        const TCondition* condition = ConditionOfNode(row->mNode);
        if (column == 0) {
            auto* box = new QComboBox(parent);
            box->setMaxVisibleItems(20);
            if (mForm->CellAccessOf(item).operatorEditor) {
                box->setObjectName(QStringLiteral("cxFilterOperatorComboBox"));
                box->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
            } else {
                box->setObjectName(QStringLiteral("cxFilterFieldComboBox"));
                // The code travels as item data, but setModelData hands back the text shown;
                // CellEdited passes the field entries to the model along with it.
                for (const TFilterFieldEntry& entry : mForm->FieldEntries())
                    box->addItem(entry.text, entry.code);
            }
            return box;
        }
        if (column == 1) {
            auto* box = new QComboBox(parent);
            box->addItems(TFilterEditorModel::ComparisonLabels(condition));
            return box;
        }
        switch (TFilterEditorModel::ValueEditorFor(condition)) {
        case TFilterValueEditor::MRU: {
            auto* box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("cxFilterValueMRU"));
            box->setEditable(true);
            box->setMaxVisibleItems(20);
            // The list is a set of suggestions: the box is editable, so a value that is not in it
            // can be typed.
            for (const auto& [text, value] : TFilterEditorModel::ValueItems(condition))
                box->addItem(text, value);
            return box;
        }
        case TFilterValueEditor::Spin: {
            auto* spin = new QSpinBox(parent);
            spin->setObjectName(QStringLiteral("cxFilterValueSpin"));
            // Without this QSpinBox would stop at its default range of 0 to 99 and change larger
            // or negative values on loading.
            spin->setRange(INT_MIN, INT_MAX);
            return spin;
        }
        case TFilterValueEditor::Mask: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("cxFilterValueMaskEdit"));
            // Digits with at most one point or comma after the first digit: "12", "12." and "3,5"
            // pass, "-3" and ".5" do not. The validator belongs to the line edit and goes with it.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+[.,]?\\d*")), edit));
            return edit;
        }
        case TFilterValueEditor::Date: {
            auto* date = new QDateEdit(parent);
            date->setObjectName(QStringLiteral("cxFilterFieldDateEdit"));
            date->setCalendarPopup(true);
            return date;
        }
        case TFilterValueEditor::Text: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("cxFilterValueTextEdit"));
            return edit;
        }
        case TFilterValueEditor::Default:
            break;
        }
        return new QLineEdit(parent);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The match is exact and minds letter case. A text that is not found is still shown in
            // an editable box, while a fixed list stays on the entry it already has.
            const int found = box->findText(text);
            if (found >= 0)
                box->setCurrentIndex(found);
            else if (box->isEditable())
                box->setEditText(text);
        } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            // The date comes from the condition itself, so the cell's formatted text need not be
            // parsed back. A condition without a first date starts the editor at today.
            const auto* condition = dynamic_cast<const TDateCondition*>(ConditionOfNode(mForm->FocusedNode()));
            const bool empty = !condition || condition->Date1() == kEmptyConditionDate;
            date->setDate(empty ? QDate::currentDate() : DateOfNumber(condition->Date1()));
        } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // A cell text that is no whole number reads as 0.
            spin->setValue(text.toInt());
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Each kind of editor is reduced to a text, a date in the application's short date format.
        // Storing it in the tree's model raises itemChanged, which leads to CellEdited and from
        // there to the filter model.
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* date = qobject_cast<QDateEdit*>(editor))
            text = FormatDateTimeWith(AppFormatSettings().shortDateFormat, NumberOfDate(date->date()),
                                      AppFormatSettings());
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            text = QString::number(spin->value());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        model->setData(index, text, Qt::EditRole);
    }

private:
    QTreeWidgetItem* ItemAt(const QModelIndex& index) const
    {
        // Finds the item by walking the whole tree and comparing indexes in the same column, so a
        // lookup costs as much as the tree has rows. Null if no item matches.
        QTreeWidget* tree = mForm->ConditionTree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (tree->indexFromItem(*it, index.column()) == index)
                return *it;
        return nullptr;
    }

    TfmFilterTree* mForm;
};

} // namespace

// Both the dialog and its model are given the caller's list, and DropFilter reorders it in place,
// so the list must outlive the dialog.
TfmFilterTree::TfmFilterTree(TFilterList& filters, const TListTypeSet& listTypeSet, TFilterKind filterType,
                             QWidget* owner)
    : QDialog(owner), mFilters(filters), mModel(filters, filterType)
{
    setObjectName(QStringLiteral("fmFilterTree"));
    // A caption of its own: without one the desktop shows the bare program name.
    setWindowTitle(QStringLiteral("Set Filter"));
    TAppFonts::SetFonts(this);
    mModel.SetListTypeSet(listTypeSet);
    auto* layout = new QVBoxLayout(this);
    mSplitter = new QSplitter(this);
    layout->addWidget(mSplitter, 1);

    auto* treePanel = new QWidget(mSplitter);
    treePanel->setObjectName(QStringLiteral("pnFilterTree"));
    auto* treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto* listPanel = new QWidget(mSplitter);
    listPanel->setObjectName(QStringLiteral("pnSaveList"));
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);

    mTree = new QTreeWidget(treePanel);
    mTree->setObjectName(QStringLiteral("tlFilter"));
    mTree->setColumnCount(3);
    // Several rows can be selected at once so that grouping and inverting can be given more than
    // one condition.
    mTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed);
    mTree->setItemDelegate(new TFilterCellDelegate(this));
    mTree->setContextMenuPolicy(Qt::CustomContextMenu);
    mTree->installEventFilter(this);
    mTree->header()->resizeSection(0, 200);
    mTree->header()->resizeSection(1, 100);
    mTree->header()->resizeSection(2, 100);

    mFilterList = new QListWidget(listPanel);
    mFilterList->setObjectName(QStringLiteral("lvFilters"));
    mFilterList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Dragging reorders the list widget's own rows first; the rowsMoved handler below then carries
    // the move over to the filters.
    mFilterList->setDragDropMode(QAbstractItemView::InternalMove);
    mFilterList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    mFilterList->installEventFilter(this);
    // Mouse events arrive at the viewport, key events at the list itself, so eventFilter has to
    // watch both.
    mFilterList->viewport()->installEventFilter(this);

    mCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), treePanel);
    mCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
    // Needs the two panel layouts and the check box made above. It comes before the tree and the
    // list are added so that the tool bars end up on top of them.
    BuildBars(treePanel, listPanel);
    treeLayout->addWidget(mTree, 1);
    listLayout->addWidget(mFilterList, 1);
    mSplitter->setStretchFactor(0, 1);

    mFilterString = new QPlainTextEdit(this);
    mFilterString->setObjectName(QStringLiteral("mmFilterString"));
    mFilterString->setReadOnly(true);
    mFilterString->setMaximumHeight(80);
    layout->addWidget(mFilterString);

    auto* bottom = new QHBoxLayout();
    mHelpButton = new QPushButton(QStringLiteral("&Help"), this);
    mHelpButton->setObjectName(QStringLiteral("btHelp"));
    // Otherwise Enter pressed while this button has the focus would make it the default button in
    // place of OK.
    mHelpButton->setAutoDefault(false);
    bottom->addWidget(mHelpButton);
    bottom->addStretch();
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("btOk"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("btCancel"));
    mCancelButton->setAutoDefault(false);
    bottom->addWidget(mOkButton);
    bottom->addWidget(mCancelButton);
    layout->addLayout(bottom);
    resize(760, 520);

    auto showHelp = [] {
        // Without the global module the help command does nothing.
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(kHelpKeyword, QString());
    };
    connect(mHelpButton, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);
    connect(mOkButton, &QPushButton::clicked, this, &TfmFilterTree::btOkClick);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The signal is clicked and not toggled, so the setChecked in ShowEditFilter does not write
    // the value back to the filter.
    connect(mCaseSensitive, &QCheckBox::clicked, this, [this](bool checked) {
        if (mModel.EditFilter())
            mModel.EditFilter()->SetCaseSensitive(checked);
        UpdateCommands();
    });
    connect(mTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ClickRow(item); });
    connect(mTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!mIgnoreEvents)
            UpdateCommands();
    });
    // itemChanged also fires for the texts, colours and fonts that AddRows sets; the flag keeps
    // those from being treated as edits.
    connect(mTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!mIgnoreEvents)
            CellEdited(item, column);
    });
    connect(mTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The row under the mouse takes the focus before the commands are updated, so the menu
        // opens with the right entries enabled. Empty space opens no menu.
        if (QTreeWidgetItem* item = mTree->itemAt(pos)) {
            if (const TFilterTreeRow* row = RowOf(item))
                mFocusedFilterNode = row->mNode;
            UpdateCommands();
            mPopup->popup(mTree->viewport()->mapToGlobal(pos));
        }
    });
    connect(mFilterList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { FilterRowChanged(current); });
    connect(mFilterList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { FilterNameEdited(item); });
    connect(mFilterList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!mIgnoreEvents)
            UpdateCommands();
    });
    connect(mFilterList->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                if (mIgnoreEvents)
                    return;
                // Qt gives the destination as the row before which the moved one lands, counted
                // before the move. Dragging row 1 to before row 4 reports 4 and ends at 3;
                // dragging row 3 up to row 1 reports 1 and ends there.
                const int to = destination > start ? destination - 1 : destination;
                // DropFilter clears and refills the list, which must not happen while the list's
                // model is still announcing the move.
                QTimer::singleShot(0, this, [this, start, to] { DropFilter(start, to); });
            });

    // Fetched once here and handed to the model with each cell edit.
    mFieldEntries = mModel.FieldEntries();
    mTree->setHeaderLabels({LangText(QStringLiteral("strOperatorColumn"), QStringLiteral("Field")),
                            LangText(QStringLiteral("strFunctionColumn"), QStringLiteral("Function")),
                            LangText(QStringLiteral("strValueColumn"), QStringLiteral("Value"))});
    // The rows must exist before one can be selected, and selecting is silent, so the tree has to
    // be filled by a call of its own.
    FillFilterList();
    SelectEditFilterRow();
    ShowEditFilter();
}

TfmFilterTree::~TfmFilterTree() = default;

std::unique_ptr<TfmFilterTree> TfmFilterTree::CreateInstance(TFilterList& filters, const TListTypeSet& listTypeSet,
                                                             TFilterKind filterType, QWidget* owner)
{
    return std::make_unique<TfmFilterTree>(filters, listTypeSet, filterType, owner);
}

int TfmFilterTree::OpenForm(QWidget* owner, const TListTypeSet& listTypeSet, TFilterKind filterType)
{
    // Without a manager or a filter list no dialog appears and the caller gets the same answer as
    // after Cancel.
    TFilterManager* manager = FilterManager();
    if (!manager || !manager->FilterList())
        return QDialog::Rejected;
    // The pointer destroys the dialog on return, even though it has an owner widget that would
    // otherwise keep it.
    auto form = CreateInstance(*manager->FilterList(), listTypeSet, filterType, owner);
    return form->exec();
}

void TfmFilterTree::BuildBars(QWidget* treePanel, QWidget* listPanel)
{
    // The slot is a member function without parameters, so the checked state that triggered
    // carries is dropped.
    auto makeAction = [this](const char* name, const char* text, void (TfmFilterTree::*slot)()) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    mAddCondition = makeAction("cmdAddCondition", "Add Condition", &TfmFilterTree::cmdAddConditionClick);
    mRemoveCondition = makeAction("cmdRemoveCondition", "Remove Condition", &TfmFilterTree::cmdRemoveConditionClick);
    mNestNOT = makeAction("cmdNestNOT", "Invert Selected Condition", &TfmFilterTree::cmdNestNOTClick);
    mGroupConditions =
        makeAction("cmdGroupConditions", "Group Selection Conditions", &TfmFilterTree::cmdGroupConditionsClick);
    mNewFilter = makeAction("cmdNewFilter", "New Filter", &TfmFilterTree::cmdNewFilterClick);
    mDuplicateFilter = makeAction("cmdDuplicateFilter", "Duplicate Filter", &TfmFilterTree::cmdDuplicateFilterClick);
    mRenameFilter = makeAction("cmdRenameFilter", "Rename Filter", &TfmFilterTree::cmdRenameFilterClick);
    mRemoveFilter = makeAction("cmdRemoveFilter", "Remove Filter", &TfmFilterTree::cmdRemoveFilterClick);

    auto* treeBar = new QToolBar(treePanel);
    treeBar->setObjectName(QStringLiteral("barFilterTree"));
    treeBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    treeBar->addAction(mAddCondition);
    treeBar->addAction(mRemoveCondition);
    treeBar->addAction(mNestNOT);
    treeBar->addSeparator();
    treeBar->addAction(mGroupConditions);
    treeBar->addSeparator();
    // The tool bar takes over the check box, although it was created as a child of the panel.
    treeBar->addWidget(mCaseSensitive);
    treePanel->layout()->addWidget(treeBar);

    auto* listBar = new QToolBar(listPanel);
    listBar->setObjectName(QStringLiteral("barSavedFilters"));
    listBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    listBar->addAction(mNewFilter);
    listBar->addAction(mDuplicateFilter);
    listBar->addAction(mRenameFilter);
    listBar->addAction(mRemoveFilter);
    listPanel->layout()->addWidget(listBar);

    // The menu shares the tool bar's actions, so what UpdateCommands enables or disables holds in
    // both places.
    mPopup = new QMenu(this);
    mPopup->addAction(mAddCondition);
    mPopup->addAction(mRemoveCondition);
    mPopup->addAction(mNestNOT);
    mPopup->addSeparator();
    mPopup->addAction(mGroupConditions);
}

void TfmFilterTree::LoadIcons()
{
    TAppSkins::SetSkinIcons(TAppSkins::IconsFolder() + QStringLiteral("Filter-icons-16x16"), mSmallImages, this);
    // The wanted size is set before the images are loaded into the list.
    mLargeImages.width = mLargeImages.height = 24;
    TAppSkins::SetSkinIcons(TAppSkins::IconsFolder() + QStringLiteral("Filter-icons-24x24"), mLargeImages, this);
    // The commands take the strip's images in bar order.
    const QList<QAction*> actions{mAddCondition, mRemoveCondition, mNestNOT,    mGroupConditions,
                                  mNewFilter,    mDuplicateFilter, mRenameFilter, mRemoveFilter};
    // Image i belongs to action i, so a command inserted in the list above shifts the pictures of
    // those after it. A strip with fewer images than commands leaves the remaining ones without an
    // icon of that size.
    for (int i = 0; i < actions.size(); ++i) {
        QIcon icon;
        if (i < mSmallImages.images.size())
            icon.addPixmap(mSmallImages.images.at(i));
        if (i < mLargeImages.images.size())
            icon.addPixmap(mLargeImages.images.at(i));
        if (!icon.isNull())
            actions.at(i)->setIcon(icon);
    }
}

void TfmFilterTree::RestoreSettings()
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::RestorePlacement(this, PlacementKey());
    if (!Prefs)
        return;
    const TRegistryIniFile& ini = Prefs->Ini();
    // A stored width is used only if it leaves room for the tree: with a splitter of 740 a list of
    // 200 gives 540 and 200, while a stored 800 or 0 is ignored and the splitter keeps its
    // division.
    const int listWidth = ini.ReadInteger(kSection, QStringLiteral("SaveListWidth"), 200);
    const int total = mSplitter->width();
    if (listWidth > 0 && listWidth < total)
        mSplitter->setSizes({total - listWidth, listWidth});
    mTree->header()->resizeSection(0, ini.ReadInteger(kSection, QStringLiteral("OperatorFieldWidth"), 200));
    mTree->header()->resizeSection(1, ini.ReadInteger(kSection, QStringLiteral("FunctionWidth"), 100));
    mTree->header()->resizeSection(2, ini.ReadInteger(kSection, QStringLiteral("Value1Width"), 100));
    // Runs last, since a restored width may be too narrow for the comparison texts.
    FitComparisonColumn();
}

void TfmFilterTree::SaveSettings()
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // A list panel that is collapsed has size 0, which RestoreSettings later passes over.
    ini.WriteInteger(kSection, QStringLiteral("SaveListWidth"), mSplitter->sizes().value(1));
    ini.WriteInteger(kSection, QStringLiteral("OperatorFieldWidth"), mTree->header()->sectionSize(0));
    ini.WriteInteger(kSection, QStringLiteral("FunctionWidth"), mTree->header()->sectionSize(1));
    ini.WriteInteger(kSection, QStringLiteral("Value1Width"), mTree->header()->sectionSize(2));
}

void TfmFilterTree::showEvent(QShowEvent* event)
{
    // Icons and settings are loaded on the first showing only; showing the window again must not
    // undo widths changed since.
    if (!mShown) {
        mShown = true;
        LoadIcons();
        RestoreSettings();
    }
    QDialog::showEvent(event);
}

// Both accept and reject end here, as does closing the window. The rows go first because Cancel
// may free the nodes they point at; the layout is saved whichever way the dialog ends.
void TfmFilterTree::done(int result)
{
    // Every way out but OK undoes what the window did to the saved filters.
    ForgetRows();
    if (!mAccepted)
        mModel.Cancel();
    SaveSettings();
    QDialog::done(result);
}

bool TfmFilterTree::eventFilter(QObject* watched, QEvent* event)
{
    // While a cell or a name is edited the keys go to its editor, not here.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Returning true uses up the key. With the remove command disabled it goes on to the tree
        // as usual.
        if (watched == mTree && mRemoveCondition->isEnabled()) {
            cmdRemoveConditionClick();
            return true;
        }
        if (watched == mFilterList && !mFilterList->selectedItems().isEmpty()) {
            cmdRemoveFilterClick();
            return true;
        }
    }
    // A click beside the rows must not leave the list without its row.
    if (watched == mFilterList->viewport()
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
        QTimer::singleShot(0, this, [this] {
            // Queued so that the list has dealt with the click before its selection is looked at.
            if (mFilterList->selectedItems().isEmpty())
                SelectEditFilterRow();
        });
    return QDialog::eventFilter(watched, event);
}

// --- Saved filters ---

void TfmFilterTree::FillFilterList()
{
    // Clearing and filling the list changes its current row, which would otherwise commit and
    // switch filters through FilterRowChanged.
    mIgnoreEvents = true;
    mFilterList->clear();
    // Row i shows filter i. FilterRowChanged, SelectEditFilterRow and DropFilter rely on this and
    // use the row number as the filter's index.
    for (int i = 0; i < mFilters.Count(); ++i) {
        auto* item = new QListWidgetItem(mFilters.getFilter(i)->Name(), mFilterList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    mIgnoreEvents = false;
}

void TfmFilterTree::SelectEditFilterRow()
{
    const TFilter* saved = mModel.SavedEditFilter();
    // No saved filter gives -1, and the selection is then left as it is.
    const int index = saved ? mFilters.IndexOf(saved) : -1;
    if (index < 0 || index >= mFilterList->count())
        return;
    // The model already has this filter open, so the change of row must not load it again. The
    // commands are updated by hand because the selection signal is held back too.
    mIgnoreEvents = true;
    mFilterList->setCurrentRow(index);
    mFilterList->item(index)->setSelected(true);
    mIgnoreEvents = false;
    UpdateCommands();
}

void TfmFilterTree::FilterRowChanged(QListWidgetItem* current)
{
    if (mIgnoreEvents || !current)
        return;
    // The commit has to come while the filter being left is still the model's edit filter, before
    // ShowFilter replaces it.
    mModel.Commit();
    ForgetRows();
    // The row's own filter: another may have the same name in other letter case.
    const int row = mFilterList->row(current);
    mModel.ShowFilter(row >= 0 && row < mFilters.Count() ? mFilters.getFilter(row) : nullptr);
    ShowEditFilter();
}

void TfmFilterTree::FilterNameEdited(QListWidgetItem* item)
{
    if (mIgnoreEvents || !mModel.EditFilter())
        return;
    // Spaces around the name are not part of it: " Crime " asks for "Crime", and if that is
    // already the name nothing is renamed.
    const QString wanted = item->text().trimmed();
    const QString current = mModel.EditFilter()->Name();
    if (wanted == current)
        return;
    if (wanted.isEmpty() || !mModel.RenameFilter(wanted)) {
        if (!wanted.isEmpty())
            ShowInfoMessage(LangText(QStringLiteral("strNameInUse"), QStringLiteral("This name is already in use.")));
        // Writing the old name back raises itemChanged again, and the flag stops that second
        // round. An empty name is undone without a message, a refused one after it.
        mIgnoreEvents = true;
        item->setText(current);
        mIgnoreEvents = false;
        return;
    }
    mIgnoreEvents = true;
    // Shows the name as the filter now holds it, not as it was typed.
    item->setText(mModel.EditFilter()->Name());
    mIgnoreEvents = false;
    UpdateCommands();
}

void TfmFilterTree::EditFilterName()
{
    QListWidgetItem* item = mFilterList->currentItem();
    if (!item)
        return;
    // Enter and Escape belong to the name editor while it is open.
    mOkButton->setDefault(false);
    mFilterList->editItem(item);
}

void TfmFilterTree::DropFilter(int from, int to)
{
    // The call was queued, so both positions are checked against the list as it is now. They count
    // rows before and after the move, in that order.
    if (from < 0 || from >= mFilters.Count() || to < 0 || to >= mFilters.Count())
        return;
    mFilters.Move(from, to);
    ForgetRows();
    FillFilterList();
    // The row is set silently because the filter is opened directly below.
    mIgnoreEvents = true;
    mFilterList->setCurrentRow(to);
    mIgnoreEvents = false;
    mModel.ShowFilter(mFilters.getFilter(to));
    ShowEditFilter();
}

void TfmFilterTree::cmdNewFilterClick()
{
    // The rows are dropped before the model changes its edit filter, as they point into the old
    // one.
    ForgetRows();
    mModel.NewFilter();
    FillFilterList();
    SelectEditFilterRow();
    ShowEditFilter();
    cmdAddConditionClick();
    // Naming comes last: the steps before it call UpdateCommands, which makes OK the default
    // button again, and that would undo what EditFilterName does for the name editor.
    EditFilterName();
}

void TfmFilterTree::cmdDuplicateFilterClick()
{
    if (!mModel.EditFilter())
        return;
    ForgetRows();
    mModel.DuplicateFilter();
    FillFilterList();
    SelectEditFilterRow();
    ShowEditFilter();
    // The copy can be given its own name straight away.
    EditFilterName();
}

void TfmFilterTree::cmdRenameFilterClick()
{
    EditFilterName();
}

void TfmFilterTree::cmdRemoveFilterClick()
{
    // Delete in the list and the tool bar button both come here; without a selected row there is
    // nothing to ask about.
    if (mFilterList->selectedItems().isEmpty() || !mModel.EditFilter())
        return;
    if (AskOkCancel(LangText(QStringLiteral("strRemoveFilter"), QStringLiteral("Remove the selected filter?")))
        != mrOk)
        return;
    // Taken before the removal, which changes the count.
    const bool last = mFilters.Count() == 1;
    ForgetRows();
    mModel.RemoveFilter();
    FillFilterList();
    SelectEditFilterRow();
    ShowEditFilter();
    // The list was emptied: the new filter gets its first condition and name.
    if (last) {
        cmdAddConditionClick();
        EditFilterName();
    }
}

// --- The condition tree ---

const TFilterTreeRow* TfmFilterTree::RowOf(const QTreeWidgetItem* item) const
{
    // An item without a stored address gives null as well. The pointer is good only until
    // ForgetRows clears mRows, so it must not be kept across a rebuild.
    return item ? reinterpret_cast<const TFilterTreeRow*>(item->data(0, kRowRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TfmFilterTree::ItemOfNode(const TFilterNode* node) const
{
    // Gives the first item from the top whose row belongs to the node, or null.
    for (QTreeWidgetItemIterator it(mTree); *it; ++it)
        if (const TFilterTreeRow* row = RowOf(*it); row && row->mNode == node)
            return *it;
    return nullptr;
}

TFilterTreeRows TfmFilterTree::SelectedRows() const
{
    TFilterTreeRows rows;
    // The rows come in tree order from top to bottom, not in the order they were clicked, so
    // front() is the topmost selected row.
    for (QTreeWidgetItemIterator it(mTree, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (const TFilterTreeRow* row = RowOf(*it))
            rows.push_back(row);
    return rows;
}

void TfmFilterTree::PaintRow(QTreeWidgetItem* item, const TFilterTreeRow& row, int level)
{
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    // Deeper levels are shaded further from the base colour. On a light skin level 2 gives red and
    // green 181 and blue 245; on a dark one 74 and 10. From level 7 on, red and green would leave
    // the range (7 * 37 = 259) and are clamped.
    const int red = std::clamp(dark ? level * 0x25 : 0xFF - level * 0x25, 0, 0xFF);
    const int blue = std::clamp(dark ? level * 0x05 : 0xFF - level * 0x05, 0, 0xFF);
    const QColor back(red, red, blue);
    // Bold marks the rows of single conditions; brackets and AND or OR rows stay plain.
    const bool bold = ConditionOfNode(row.mNode) && !TFilterEditorModel::IsBracketRow(row)
                      && row.mTexts[0] != QLatin1String("AND") && row.mTexts[0] != QLatin1String("OR");
    for (int column = 0; column < 3; ++column) {
        item->setBackground(column, back);
        item->setForeground(column, TAppSkins::GetTextColor());
        QFont font = item->font(column);
        font.setBold(bold);
        item->setFont(column, font);
    }
}

void TfmFilterTree::AddRows(const TFilterTreeRow& row, QTreeWidgetItem* parent, int level)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(mTree);
    for (int column = 0; column < 3; ++column)
        item->setText(column, row.mTexts[static_cast<std::size_t>(column)]);
    // Stores the address of the row, not a copy, so mRows must stay unchanged while the items
    // exist.
    item->setData(0, kRowRole, QVariant::fromValue(reinterpret_cast<quintptr>(&row)));
    // The flag opens the whole item for editing; the delegate's createEditor then decides for each
    // cell.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    PaintRow(item, row, level);
    // Children are added under this item one level deeper, so the tree's shape follows the rows.
    for (int i = 0; i < row.ChildCount(); ++i)
        AddRows(*row.Child(i), item, level + 1);
}

void TfmFilterTree::ForgetRows()
{
    // The rows name nodes of the edit filter, which the next step may free.
    mIgnoreEvents = true;
    mFocusedFilterNode = nullptr;
    // The items go before the rows they point at.
    mTree->clear();
    mRows.Clear();
    // The flag is a plain switch and not a counter, so a caller that wants quiet afterwards, such
    // as ShowEditFilter, has to raise it again after this call.
    mIgnoreEvents = false;
}

void TfmFilterTree::ShowEditFilter()
{
    ForgetRows();
    mIgnoreEvents = true;
    // Without an edit filter the tree stays empty, and UpdateCommands below still clears the
    // filter text.
    if (TFilter* filter = mModel.EditFilter()) {
        filter->RootNode()->AddToTreeList(mRows, nullptr, true);
        for (int i = 0; i < mRows.TopCount(); ++i)
            AddRows(*mRows.Top(i), nullptr, 0);
        mTree->expandAll();
        FitComparisonColumn();
        mCaseSensitive->setChecked(filter->CaseSensitive());
    }
    mIgnoreEvents = false;
    UpdateCommands();
}

void TfmFilterTree::FitComparisonColumn()
{
    // Every comparison a row offers reads whole ("is before or equal to"),
    // in the cell and in its editor; a wider column the person chose stays.
    int needed = 0;
    for (QTreeWidgetItemIterator it(mTree); *it; ++it) {
        const TFilterTreeRow* row = RowOf(*it);
        const TCondition* condition = row ? ConditionOfNode(row->mNode) : nullptr;
        // Measured in the row's own font, because condition rows are bold and need more room than
        // plain ones.
        const QFontMetrics metrics((*it)->font(1));
        for (const QString& label : TFilterEditorModel::ComparisonLabels(condition))
            needed = std::max(needed, metrics.horizontalAdvance(label));
    }
    // Room for the editor's frame and arrow, and the cell's margins.
    QStyleOptionComboBox option;
    option.initFrom(mTree);
    // The style works out the width of a combo box around the longest text, so the allowance
    // follows the current theme.
    needed = mTree->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(needed, mTree->fontMetrics().height()), mTree).width() + 8;
    QHeaderView* header = mTree->header();
    if (needed > header->sectionSize(1))
        header->resizeSection(1, needed);
}

void TfmFilterTree::ClickRow(QTreeWidgetItem* item)
{
    if (mIgnoreEvents)
        return;
    // The focus is kept apart from the selection: many rows may be selected, but one node is
    // edited or removed. It is dropped first, so an item without a row leaves no focus behind.
    mFocusedFilterNode = nullptr;
    if (const TFilterTreeRow* row = RowOf(item))
        mFocusedFilterNode = TFilterEditorModel::FocusableNode(*row);
    UpdateCommands();
}

TFilterCellAccess TfmFilterTree::CellAccessOf(const QTreeWidgetItem*) const
{
    // The answer depends on the topmost selected row and the focused node; the item passed in is
    // not looked at. createEditor therefore checks by itself that its row is the focused one.
    const TFilterTreeRows rows = SelectedRows();
    return TFilterEditorModel::CellAccess(rows.empty() ? nullptr : rows.front(), mFocusedFilterNode);
}

void TfmFilterTree::CellEdited(QTreeWidgetItem* item, int column)
{
    const TFilterTreeRow* row = RowOf(item);
    if (!row || column < 0 || column > 2)
        return;
    // The cells go back to the row the node made; the node reads them there.
    auto& editable = const_cast<TFilterTreeRow&>(*row);
    // All three texts are copied, not just the edited one, so the node finds the whole row as it
    // stands on the screen.
    for (int c = 0; c < 3; ++c)
        editable.mTexts[static_cast<std::size_t>(c)] = item->text(c);
    // The row is still valid here because the rebuild that clears it is only queued afterwards.
    mModel.CellEdited(*row, column, mFieldEntries);
    // The tree is rebuilt once the editor has let go of its cell.
    QTimer::singleShot(0, this, [this] { ShowEditFilter(); });
}

void TfmFilterTree::UpdateCommands()
{
    // Every state here is worked out afresh from the selection, the focus and the edit filter, so
    // this has to run after a change to any of them.
    const TFilterTreeRows rows = SelectedRows();
    const TFilterEditorCommands commands =
        mModel.Commands(rows, mFocusedFilterNode, !mFilterList->selectedItems().isEmpty());
    mAddCondition->setEnabled(commands.addCondition);
    mRemoveCondition->setEnabled(commands.removeCondition);
    mGroupConditions->setEnabled(commands.groupConditions);
    mNestNOT->setEnabled(commands.nestNOT);
    mRemoveFilter->setEnabled(commands.filterCommands);
    mRenameFilter->setEnabled(commands.filterCommands);
    mCaseSensitive->setEnabled(commands.filterCommands);
    // Needs only an open filter, while the other filter commands also take the list's selection
    // into account.
    mDuplicateFilter->setEnabled(mModel.EditFilter() != nullptr);
    mFilterString->setPlainText(mModel.EditFilter() ? mModel.EditFilter()->DisplayString() : QString());
    // Gives Enter back to OK after EditFilterName has taken it away.
    mOkButton->setDefault(true);
}

void TfmFilterTree::cmdAddConditionClick()
{
    if (!mModel.EditFilter())
        return;
    // Taking the focus from an open cell editor makes it hand in its text, so the edit reaches the
    // filter before a condition is added. The rows read next are still valid, since CellEdited
    // only queues its rebuild.
    if (QWidget* editor = mTree->focusWidget(); editor && editor != mTree)
        mTree->setFocus();
    const TFilterTreeRows rows = SelectedRows();
    TFilterNode* added = mModel.AddCondition(mFocusedFilterNode, rows.empty() ? nullptr : rows.front());
    ShowEditFilter();
    // The rebuild has made new items and cleared the focus, so the new node is looked up and
    // focused by hand; setting the current item does not count as a click and would not do it.
    if (QTreeWidgetItem* item = ItemOfNode(added)) {
        mTree->setCurrentItem(item);
        item->setSelected(true);
        mFocusedFilterNode = added;
    }
    // Selecting the item updated the commands while there was still no focus, so they are worked
    // out once more.
    UpdateCommands();
}

void TfmFilterTree::cmdRemoveConditionClick()
{
    if (!mRemoveCondition->isEnabled() || !mFocusedFilterNode)
        return;
    mTree->clearSelection();
    // Copied because ForgetRows clears the focus, and the rows have to be gone before the node is
    // removed.
    TFilterNode* node = mFocusedFilterNode;
    ForgetRows();
    mModel.RemoveCondition(node);
    ShowEditFilter();
}

void TfmFilterTree::cmdGroupConditionsClick()
{
    const TFilterTreeRows rows = SelectedRows();
    // The selected rows are pointers into mRows, so the model must use them before ForgetRows
    // clears them; removing a condition can go the other way round because it passes a node.
    mModel.GroupConditions(rows);
    ForgetRows();
    ShowEditFilter();
}

void TfmFilterTree::cmdNestNOTClick()
{
    const TFilterTreeRows rows = SelectedRows();
    // The same order as for grouping: the model reads the rows first, then they are dropped.
    mModel.NestNOT(rows);
    ForgetRows();
    ShowEditFilter();
}

void TfmFilterTree::btOkClick()
{
    mModel.Accept();
    // Must be set before accept(), which runs done() at once; done() would otherwise call Cancel
    // on the model.
    mAccepted = true;
    accept();
}
