/*
 * Connects pick lists to combos and check lists by item address, so names are read from the list
 * when a view asks for them. SharedModel finds or makes the model for a list, BindLookupCombo puts
 * it in a combo, ShowLookupInCombo turns a value into a row through RowOf, and LookupOfCombo goes
 * back through ItemAt or the typed name. TLookupCheckModel lies over such a model as a proxy and
 * keeps the ticks itself, keyed by item. Models, ticks and shown values hold plain pointers, so
 * the shared models have to be released before the lists are freed.
 */
#include "ui/edit/fComicLookupModel.h"

#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <map>
#include <tuple>
#include <utility>

// --- TLookupListModel ---

TLookupListModel::TLookupListModel(TLookupList* list, bool leadingRow, QString leadingText, QObject* parent)
    : QAbstractListModel(parent), mList(list), mLeadingText(std::move(leadingText)), mHasLeadingRow(leadingRow)
{
}

// The reset is sent even when no sort was needed, because values may have been added since. It
// also makes a combo lose its current row, so refresh first and show the values afterwards.
void TLookupListModel::Refresh()
{
    beginResetModel();
    if (mList && !(mList->SortFieldID() == MetaFieldID::lfSortName && mList->SortOrder() == 1)) {
        TRootItem* root = mList->MyRoot();
        TDataField* sortName = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(MetaFieldID::lfSortName)
                                                        : nullptr;
        // Without a root, meta info or sort-name field the rows keep the order the list has now.
        if (sortName)
            mList->SortOnField(sortName, 1);
    }
    endResetModel();
}

TLookupItem* TLookupListModel::ItemAt(int row) const
{
    // With a leading row, row 0 becomes index -1 and gives nil, and row 1 becomes index 0. The -1
    // of a combo without a choice also ends below zero.
    const int index = mHasLeadingRow ? row - 1 : row;
    if (!mList || index < 0 || index >= mList->Count())
        return nullptr;
    return mList->getItem(index);
}

int TLookupListModel::RowOf(const TLookupItem* item) const
{
    if (!mList || !item)
        return -1;
    const int index = mList->IndexOf(item);
    // The missing case is tested before the shift; otherwise -1 + 1 would point at the leading
    // row.
    return index < 0 ? -1 : (mHasLeadingRow ? index + 1 : index);
}

int TLookupListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent counts none. Without a list there is no leading row
    // either.
    if (parent.isValid() || !mList)
        return 0;
    return mList->Count() + (mHasLeadingRow ? 1 : 0);
}

QVariant TLookupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != kItemRole)
        return {};
    // The leading row has text but no address: its empty variant reads back as 0, which ItemOf
    // turns into nil.
    if (mHasLeadingRow && index.row() == 0)
        return role == kItemRole ? QVariant() : QVariant(mLeadingText);
    TLookupItem* item = ItemAt(index.row());
    if (!item)
        return {};
    if (role == kItemRole)
        return QVariant::fromValue(reinterpret_cast<quintptr>(item));
    // Implicitly shared: the name's characters are not copied.
    return item->DisplayName();
}

// --- Shared models ---

namespace {

// QPointer turns null when a model is deleted elsewhere, and SharedModel then fills the same slot
// again.
struct TSharedModels {
    TRootItem* root = nullptr;
    // By list, leading row and its text.
    std::map<std::tuple<const TLookupList*, bool, QString>, QPointer<TLookupListModel>> models;
};

TSharedModels& Shared()
{
    static TSharedModels shared;
    return shared;
}

TLookupListModel* SharedModel(TLookupList* list, bool leadingRow, const QString& leadingText)
{
    TSharedModels& shared = Shared();
    TRootItem* root = CurrentRoot();
    if (shared.root != root) {
        // Another collection: the old models may point at freed lists.
        ReleaseSharedLookupModels();
        // Set after the release, which resets root to null.
        shared.root = root;
    }
    // The reference is into the map, so the model stored below is found by the next call. One list
    // with two different leading texts gets two models.
    QPointer<TLookupListModel>& slot = shared.models[{list, leadingRow, leadingText}];
    if (!slot)
        // Owned by the application, so the models end with it.
        slot = new TLookupListModel(list, leadingRow, leadingText, QCoreApplication::instance());
    return slot;
}

} // namespace

TLookupListModel* SharedLookupModel(TLookupList* list)
{
    return SharedModel(list, false, QString());
}

TLookupListModel* SharedLookupModelWithLeadingRow(TLookupList* list, const QString& leadingText)
{
    return SharedModel(list, true, leadingText);
}

void ReleaseSharedLookupModels()
{
    TSharedModels& shared = Shared();
    // The entries are cleared after the loop; a model already gone reads as null, and deleting
    // null does nothing.
    for (auto& [key, model] : shared.models)
        delete model.data();
    shared.models.clear();
    shared.root = nullptr;
}

// --- Combos ---

namespace {

// Gives nil for a combo that runs on some other model, which the callers treat as having no rows.
TLookupListModel* ModelOf(const QComboBox* combo)
{
    return combo ? qobject_cast<TLookupListModel*>(combo->model()) : nullptr;
}

} // namespace

void BindLookupCombo(QComboBox* combo, TLookupListModel* model, bool editable)
{
    // The default policy measures every row for the size hint.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setMaxVisibleItems(20);
    // A font change lays out the pop-up list: with one row height for all
    // rows it measures one row, not every value of the list.
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    // Comes before the completer is used, since a combo has one only while it is editable.
    combo->setEditable(editable);
    // Enter on a typed name must not insert a row; new names enter the list through LookupOfCombo.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setModel(model);
    if (editable && combo->completer()) {
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    }
    // Setting a model may select its first row; this leaves the combo blank until a value is
    // shown.
    combo->setCurrentIndex(-1);
}

void ShowLookupInCombo(QComboBox* combo, TLookupItem* item)
{
    TLookupListModel* model = ModelOf(combo);
    const int row = model ? model->RowOf(item) : -1;
    if (row < 0 && model && model->HasLeadingRow() && !item) {
        combo->setCurrentIndex(0);
        return;
    }
    // The index goes first because changing it overwrites the edit text. A value the list does not
    // hold gets row -1 but still shows its name.
    combo->setCurrentIndex(row);
    if (combo->isEditable())
        combo->setEditText(row < 0 ? TLookupItem::SafeName(item) : item->DisplayName());
}

TLookupItem* LookupOfCombo(QComboBox* combo, bool addMissing)
{
    TLookupListModel* model = ModelOf(combo);
    if (!model)
        return nullptr;
    const int row = combo->currentIndex();
    TLookupItem* chosen = model->ItemAt(row);
    if (!combo->isEditable())
        return chosen;
    const QString text = combo->currentText().trimmed();
    if (text.isEmpty())
        return nullptr;
    // Typing leaves the current index where it was, so the row counts only while its name matches
    // the text. Testing it before the search by name also keeps the chosen one of two values with
    // equal names.
    if (chosen && chosen->DisplayName().trimmed() == text)
        return chosen;
    TLookupList* list = model->List();
    if (!list)
        return nullptr;
    // An unknown name gives nil unless addMissing is set.
    TLookupItem* found = list->FindLookupItemByName(text);
    if (!found && addMissing)
        found = list->GetLookupItemByName(text);
    return found;
}

// --- TLookupComboField ---

TLookupComboField::TLookupComboField(QComboBox* combo, TLookupListModel* model, bool editable) : mCombo(combo)
{
    BindLookupCombo(combo, model, editable);
}

void TLookupComboField::Show(TLookupItem* item)
{
    ShowLookupInCombo(mCombo, item);
    mShown = item;
    // Read back from the combo, so that Changed compares like with like.
    mShownIndex = mCombo->currentIndex();
    mShownText = mCombo->currentText();
}

bool TLookupComboField::Changed() const
{
    // The text reveals typing that leaves the index alone; the index reveals a move between two
    // values with the same name.
    return mCombo->currentIndex() != mShownIndex || mCombo->currentText() != mShownText;
}

TLookupItem* TLookupComboField::Value(bool addMissing) const
{
    return Changed() ? LookupOfCombo(mCombo, addMissing) : mShown;
}

// --- TLookupCheckModel ---

TLookupCheckModel::TLookupCheckModel(QObject* parent) : QIdentityProxyModel(parent) {}

void TLookupCheckModel::SetChecked(const TDataRefList& items)
{
    mChecked.clear();
    for (TDataItem* item : items)
        mChecked.insert(static_cast<const TLookupItem*>(item));
    // An empty model has no valid index to report, hence the test.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void TLookupCheckModel::ClearChecks()
{
    mChecked.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

bool TLookupCheckModel::IsChecked(const TLookupItem* item) const
{
    return mChecked.count(item) > 0;
}

void TLookupCheckModel::SetItemChecked(TLookupItem* item, bool checked)
{
    // Sends no signal; setData does that after calling it.
    if (!item)
        return;
    if (checked)
        mChecked.insert(item);
    else
        mChecked.erase(item);
}

std::vector<TLookupItem*> TLookupCheckModel::CheckedItems() const
{
    std::vector<TLookupItem*> items;
    // Walking the rows gives list order and leaves out ticked values the list does not hold.
    for (int row = 0; row < rowCount(); ++row)
        if (TLookupItem* item = ItemOf(index(row, 0)); item && IsChecked(item))
            items.push_back(item);
    return items;
}

bool TLookupCheckModel::SameAs(const TDataRefList& items) const
{
    std::unordered_set<const TLookupItem*> given;
    for (TDataItem* item : items)
        given.insert(static_cast<const TLookupItem*>(item));
    // Compared as sets, so order and duplicates do not count: A, B, A equals B, A.
    return given == mChecked;
}

Qt::ItemFlags TLookupCheckModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QIdentityProxyModel::flags(index) | Qt::ItemIsUserCheckable;
    return mMixed ? flags | Qt::ItemIsUserTristate : flags;
}

QVariant TLookupCheckModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::CheckStateRole)
        return mMixed ? StateOf(ItemOf(index)) : IsChecked(ItemOf(index)) ? Qt::Checked : Qt::Unchecked;
    return QIdentityProxyModel::data(index, role);
}

bool TLookupCheckModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    TLookupItem* item = ItemOf(index);
    if (!item)
        return false;
    // Checked stores true and unchecked stores false, while partially checked removes the entry,
    // so the row is undecided again.
    if (mMixed) {
        if (value.toInt() == Qt::PartiallyChecked)
            mDecided.erase(item);
        else
            mDecided[item] = value.toInt() == Qt::Checked;
    }
    SetItemChecked(item, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

TLookupItem* TLookupCheckModel::ItemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // Asks the base class for the address that the list model packed into an integer.
    return reinterpret_cast<TLookupItem*>(QIdentityProxyModel::data(index, TLookupListModel::kItemRole).value<quintptr>());
}

// --- Three states ---

void TLookupCheckModel::SetMixedState()
{
    mMixed = true;
    GrayAll();
}

void TLookupCheckModel::GrayAll()
{
    mDecided.clear();
    mChecked.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

Qt::CheckState TLookupCheckModel::StateOf(const TLookupItem* item) const
{
    if (!mMixed)
        return IsChecked(item) ? Qt::Checked : Qt::Unchecked;
    const auto decided = mDecided.find(item);
    // The third state is the absence of an entry, not a stored value.
    return decided == mDecided.end() ? Qt::PartiallyChecked : decided->second ? Qt::Checked : Qt::Unchecked;
}

bool TLookupCheckModel::AllGrayed() const
{
    return mMixed ? mDecided.empty() : rowCount() == 0;
}

std::vector<std::pair<TLookupItem*, bool>> TLookupCheckModel::DecidedItems() const
{
    std::vector<std::pair<TLookupItem*, bool>> items;
    // Undecided rows are skipped; an unticked row is returned with false, which differs from being
    // left out.
    for (int row = 0; row < rowCount(); ++row)
        if (TLookupItem* item = ItemOf(index(row, 0)))
            if (const auto decided = mDecided.find(item); decided != mDecided.end())
                items.emplace_back(item, decided->second);
    return items;
}
