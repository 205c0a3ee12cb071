// The person pick list with the online search.
#include "ui/edit/fPickItemSelectionAlmanex.h"

#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "services/VersionInfo.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fLookupEdit.h"
#include "ui/edit/fLookupItemBase.h"

#include <QAction>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {

// Tags of the two columns that have no data field. They go in the same fieldID slot as real field
// ids, and the code tells them apart by being below zero, so a further column of this kind needs
// its own negative number. The tags also serve as names for the stored widths, so changing one
// loses the saved width.
constexpr int kKnownForTag = -2;
constexpr int kPopularityTag = -3;

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromUtf8(key), QString::fromUtf8(english));
}

// Null both for a null item and for an item of another class, so callers test the result instead
// of testing first.
TAlmanexPersonLookupItem* AsOnlinePerson(TDataItem* item)
{
    return dynamic_cast<TAlmanexPersonLookupItem*>(item);
}

// The popularity cell: a bar as wide as the match, no text.
class TPopularityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Takes the percentage back out of the cell's text, so it depends on the "87 / 100" form that
    // CellData builds: the part before the slash is read, text that is no number counts as 0, and
    // scores outside 0 to 100 are clamped.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int percentage = std::clamp(text.section(QLatin1Char('/'), 0, 0).trimmed().toInt(), 0, 100);
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                      : option.palette.base());
        painter->setPen(option.palette.color(QPalette::Mid));
        // drawRect draws its outline one pixel beyond the given width and height, so the rectangle
        // is shrunk by one to stay inside the cell.
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        // Four pixels stay free on each side. In a cell 200 wide, 87 gives 192 * 87 / 100 =
        // 167.04, rounded up to 168. Rounding up keeps a bar visible for 1 percent (1.92 becomes
        // 2), while 0 draws none.
        const int width = int(std::ceil((cell.width() - 8) * percentage / 100.0));
        const QRect bar(cell.left() + 4, cell.top() + 6, width, std::max(0, cell.height() - 12));
        painter->fillRect(bar, QColor(76, 175, 80));
        painter->restore();
    }
};

} // namespace

// The dialog keeps three reference lists of its own: the local matches, the online results and the
// picks. They are made before anything else here because OpenForm passes the picks list to Setup
// and the search methods use the other two without a null test.
TfmPickListSelectionAlmanex::TfmPickListSelectionAlmanex(QWidget* owner)
    : TfmPickItemSelection(owner),
      mAlmanexFilteredItems(std::make_unique<TDataRefList>(nullptr, nullptr)),
      mLocalFilteredItems(std::make_unique<TDataRefList>(nullptr, nullptr)),
      mOwnSelectedItems(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    setObjectName(QStringLiteral("fmPickListSelectionAlmanex"));
    setWindowTitle(QStringLiteral("Add Item"));
    btSelectItem->setText(QStringLiteral("Add Item"));
    resize(751, height());
    // The hint stands where the list is while the search box is empty.
    auto* hint = new QLabel(Text("strUseSearch", "Use the search box to find items"), this);
    // FormShow and ApplyQuickSearch find the label again by this name, so it must stay the same in
    // all three places.
    hint->setObjectName(QStringLiteral("pnList"));
    hint->setAlignment(Qt::AlignCenter);
    if (QLayout* box = layout()) {
        // The hint takes the list's place in a box layout, with stretch 1 so that it fills the
        // space while the list is hidden. In another kind of layout, or if the list is not
        // directly in it, the hint is added at the end.
        const int at = box->indexOf(tlItemList);
        if (auto* vertical = qobject_cast<QBoxLayout*>(box); vertical && at >= 0)
            vertical->insertWidget(at, hint, 1);
        else
            box->addWidget(hint);
    }
    tlItemList->hide();
}

TfmPickListSelectionAlmanex::~TfmPickListSelectionAlmanex()
{
    // The search callbacks hold a bare pointer to this dialog, so the search is stopped before the
    // members they use are destroyed.
    AbortSearch();
}

// Has the signature of TPickDialogFormClass, so the general OpenForm can create this dialog too.
std::unique_ptr<TfmPickItemSelection> TfmPickListSelectionAlmanex::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmPickListSelectionAlmanex>(owner);
}

// Runs the dialog modally. Picks reach the caller's list in done() or acAddExecute(), which both
// run inside exec(). On cancel the caller's list is emptied, including what it held before the
// call.
bool TfmPickListSelectionAlmanex::OpenForm(QWidget* owner, TLookupListInfo* listInfo,
                                           const QString& alternateFieldLabel, TDataRefList& selectedItems,
                                           TAlmanexCreditDataField* actualField)
{
    auto form = std::make_unique<TfmPickListSelectionAlmanex>(owner);
    // The dialog picks into its own list, not the caller's, because a picked row may be an online
    // person that belongs to the dialog. done() turns such picks into persons of the collection
    // before the caller sees them.
    form->Setup(listInfo, alternateFieldLabel, issSingle, form->mOwnSelectedItems.get());
    // Both are set before exec(): done() and acAddExecute() do nothing for the caller's list while
    // mOrigSelectedItems is null, and CreateColumns takes its columns from mActualField.
    form->mOrigSelectedItems = &selectedItems;
    form->mActualField = actualField;
    const bool ok = form->exec() == QDialog::Accepted;
    form->SaveSelection();
    form.reset();
    if (!ok)
        selectedItems.Clear();
    return ok;
}

QString TfmPickListSelectionAlmanex::GetSettingsSection()
{
    // The object name set in the constructor is the settings section, so renaming the object
    // orphans the stored column widths.
    return objectName();
}

// Prepares a list for online results that is separate from the collection's, so that searching
// does not add persons to the collection. It comes from a temporary root, made once and kept for
// later calls, by looking up the list of the same first field there.
void TfmPickListSelectionAlmanex::InitLookupList()
{
    TfmPickItemSelectionBase::InitLookupList();
    TRootItem* root = CurrentRoot();
    if (root && !mTmpRoot)
        mTmpRoot = root->CreateRootItem();
    // -1 stands for "no field" when the list info is missing or has no fields; the lookups with it
    // are then expected to find nothing.
    const int firstField = mListInfo && !mListInfo->Fields().empty() ? mListInfo->Fields().front() : -1;
    mTmpListInfo = mTmpRoot && mTmpRoot->MetaInfo()
                     ? mTmpRoot->MetaInfo()->LookupListInfoList().getListInfoFromFieldID(firstField)
                     : nullptr;
    mAlmanexLookuplist = mTmpListInfo ? mTmpListInfo->List() : nullptr;
    // The results are online persons, whatever the list of the collection holds.
    if (!dynamic_cast<TAlmanexPersonLookupList*>(mAlmanexLookuplist)) {
        if (!mOwnOnlineList)
            mOwnOnlineList = std::make_unique<TAlmanexPersonLookupList>(nullptr, nullptr);
        mAlmanexLookuplist = mOwnOnlineList.get();
    }
    // Done last so that the picks go to the dialog's own list whatever the base call has set.
    mSelectedItems = mOwnSelectedItems.get();
}

void TfmPickListSelectionAlmanex::FormShow()
{
    TfmPickItemSelection::FormShow();
    // The captions are set after the base call so that they win over anything it sets.
    btSelectItem->setText(QStringLiteral("Add Item"));
    if (auto* hint = findChild<QLabel*>(QStringLiteral("pnList")))
        hint->setText(Text("strUseSearch", "Use the search box to find items"));
    UpdateInterface();
}

// Builds one column per field the credit field asks for, or field 1001 alone without a credit
// field, and skips ids the collection has no field for. Known For and Popularity must stay the
// last two, in this order, because the code below finds them by counting from the end: with one
// field column, Known For is 1 and Popularity 2.
void TfmPickListSelectionAlmanex::CreateColumns()
{
    mColumns.clear();
    TRootItem* root = CurrentRoot();
    const QList<int> ids = mActualField ? mActualField->AlmanexAddColumns() : QList<int>{1001};
    for (int id : ids) {
        TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(id) : nullptr;
        if (field)
            mColumns.push_back({id, field, field->name(), 240});
    }
    mColumns.push_back({kKnownForTag, nullptr, Text("strKnownFor", "Known For"), 280});
    mColumns.push_back({kPopularityTag, nullptr, Text("strPopularity", "Popularity"), 200});
    // Comes before the hiding and the delegate because it resets the model, and with it the
    // columns the view knows.
    LoadColumnWidths();
    const int knownFor = int(mColumns.size()) - 2;
    tlItemList->setColumnHidden(knownFor, !(mActualField && mActualField->ShowKnownFor()));
    // The view does not take ownership of a delegate, so it gets the view as its parent, which
    // deletes it.
    tlItemList->setItemDelegateForColumn(int(mColumns.size()) - 1, new TPopularityDelegate(tlItemList));
}

void TfmPickListSelectionAlmanex::LoadColumnWidths()
{
    const QString key = GetSettingsSection() + QStringLiteral("\\Columns");
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        TPickColumn& column = mColumns[i];
        // Columns without a field are stored under their tag, "-2" or "-3"; field columns share
        // one name.
        const QString name = column.fieldID < 0 ? QString::number(column.fieldID) : QStringLiteral("lfDisplayName");
        if (Prefs)
            column.width = ScaleByDPI(Prefs->Ini().ReadInteger(key, name, column.width));
    }
    // The header ignores a resize of a section it does not have, so the model must announce the
    // new columns before the widths are applied.
    mModel->Reset();
    for (int i = 0; i < int(mColumns.size()); ++i)
        tlItemList->header()->resizeSection(i, mColumns[std::size_t(i)].width);
}

void TfmPickListSelectionAlmanex::SaveColumnWidths()
{
    if (!Prefs)
        return;
    const QString key = GetSettingsSection() + QStringLiteral("\\Columns");
    for (int i = 0; i < int(mColumns.size()); ++i) {
        const int id = mColumns[std::size_t(i)].fieldID;
        // Widths are stored without the screen scaling that LoadColumnWidths applies on reading.
        // The names must match the ones used there.
        Prefs->Ini().WriteInteger(key, id < 0 ? QString::number(id) : QStringLiteral("lfDisplayName"),
                                  UnscaleByDPI(tlItemList->header()->sectionSize(i)));
    }
}

// Answers for the icon and the two columns without a field, and leaves the field columns to the
// base class. The negative tags are kept from the base, which would get a column with a null
// field.
QVariant TfmPickListSelectionAlmanex::CellData(int row, int column, int role)
{
    TLookupItem* value = FilteredItem(row);
    if (!value || column < 0 || column >= int(mColumns.size()))
        return {};
    const int tag = mColumns[std::size_t(column)].fieldID;
    TAlmanexPersonLookupItem* online = AsOnlinePerson(value);
    if (role == Qt::DecorationRole && column == 0) {
        // The icon shows whether the person has an online id, not where it came from: a person of
        // the collection with an id gets the network icon too.
        const bool linked = online && online->AlmanexId() > 0;
        return style()->standardIcon(linked ? QStyle::SP_DriveNetIcon : QStyle::SP_FileIcon);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return tag < 0 ? QVariant() : TfmPickItemSelection::CellData(row, column, role);
    if (tag == kKnownForTag)
        return online ? online->KnownFor() : QString();
    // TPopularityDelegate parses this text, so the number must stay in front of the slash. An item
    // that is no online person reads "0 / 100".
    if (tag == kPopularityTag)
        return QStringLiteral("%1 / 100").arg(online ? online->Score() : 0);
    return TfmPickItemSelection::CellData(row, column, role);
}

Qt::ItemFlags TfmPickListSelectionAlmanex::CellFlags(int, int)
{
    // Without the editable and checkable flags, rows can be selected but neither ticked nor edited
    // in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TfmPickListSelectionAlmanex::IsOnlineResult(TDataItem* item) const
{
    // Tests membership of the online list, not the class, because persons of the collection can be
    // of the same class.
    return item && mAlmanexLookuplist && mAlmanexLookuplist->IndexOf(item) >= 0;
}

// Empty when the first field is missing or is no lookup field; ApplyQuickSearch then shows the
// local matches without starting an online search.
QString TfmPickListSelectionAlmanex::SearchURL() const
{
    TRootItem* root = CurrentRoot();
    const int firstField = mListInfo && !mListInfo->Fields().empty() ? mListInfo->Fields().front() : -1;
    auto* field = root && root->MetaInfo()
                    ? dynamic_cast<TLookupDataField*>(root->MetaInfo()->FieldList().getField(firstField))
                    : nullptr;
    return field ? field->SearchURL() : QString();
}

// Builds the JSON body: "q" with the search text, "meta" with program data and, for a lookup
// field, "type" inside meta and "role" beside it.
QJsonObject TfmPickListSelectionAlmanex::BuildRequest(const QString& text) const
{
    TRootItem* root = CurrentRoot();
    const TVersionNumbers version = ProgramVersion();
    QJsonObject meta{
        {QStringLiteral("version"),
         QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.release)},
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("application"), root ? root->GetAppStr().toLower() : QString()},
    };
    QJsonObject request;
    const int firstField = mListInfo && !mListInfo->Fields().empty() ? mListInfo->Fields().front() : -1;
    auto* field = root && root->MetaInfo()
                    ? dynamic_cast<TLookupDataField*>(root->MetaInfo()->FieldList().getField(firstField))
                    : nullptr;
    // Type and role only for a pick-list field.
    if (field) {
        meta.insert(QStringLiteral("type"), field->SearchActionType());
        request.insert(QStringLiteral("role"), field->IDStringValue());
    }
    // insert() stores a copy, so meta must be complete, type included, before it goes in.
    request.insert(QStringLiteral("meta"), meta);
    request.insert(QStringLiteral("q"), text);
    return request;
}

// Can be called with no search running. Resetting the pointer also makes SearchRunning() answer
// false.
void TfmPickListSelectionAlmanex::AbortSearch()
{
    if (mAlmanexLookupSearch) {
        mAlmanexLookupSearch->Abort();
        mAlmanexLookupSearch.reset();
    }
}

// Runs for each new search text. An empty text stops the search, drops results and picks and
// brings back the hint. Other text shows the collection's matches first and then starts the online
// search, whose reply SearchResult merges in.
void TfmPickListSelectionAlmanex::ApplyQuickSearch(const QString& text, bool /*wholeList*/)
{
    if (text.isEmpty()) {
        AbortSearch();
        mAlmanexFilteredItems->Clear();
        mLocalFilteredItems->Clear();
        mFilteredItems->Clear();
        if (mSelectedItems)
            mSelectedItems->Clear();
    } else {
        mLocalFilteredItems->Clear();
        if (mLookupList)
            for (TDataItem* entry : *mLookupList) {
                TLookupItem* value = entry->AsLookupItemOrNull();
                // A match anywhere in the display name or the sort name counts, regardless of
                // case. Entries that are no lookup items are left out here, so later loops over
                // the local matches can use the converted pointer without a test.
                if (value
                    && (value->DisplayName().contains(text, Qt::CaseInsensitive)
                        || value->GetSortName().contains(text, Qt::CaseInsensitive)))
                    mLocalFilteredItems->Add(value);
            }
        std::vector<TLookupItem*> local;
        for (TDataItem* entry : *mLocalFilteredItems)
            local.push_back(entry->AsLookupItemOrNull());
        // Sorts descending by display name; equal names keep their order from the collection's
        // list.
        std::stable_sort(local.begin(), local.end(), [](TLookupItem* a, TLookupItem* b) {
            return CompareTextLocale(a->DisplayName(), b->DisplayName()) > 0;
        });
        mLocalFilteredItems->Clear();
        for (TLookupItem* value : local)
            mLocalFilteredItems->Add(value);
        // The collection's matches show at once; the online ones join them.
        mFilteredItems->Clear();
        mFilteredItems->AddList(mLocalFilteredItems.get());
        // The old search is stopped before the new one starts, so a late reply to earlier text
        // cannot replace the matches for the current text.
        AbortSearch();
        const QString url = SearchURL();
        if (!url.isEmpty()) {
            ++mSearchesStarted;
            mAlmanexLookupSearch = StartPersonSearch(
                BuildRequest(text), url,
                [this](const QJsonObject* response, int code, const QString& message) {
                    SearchResult(response, code, message);
                },
                [this] { mAlmanexLookupSearch.reset(); });
        }
    }
    mCurrentFilterString = text;
    const bool visible = !text.isEmpty();
    tlItemList->setVisible(visible);
    if (auto* hint = findChild<QLabel*>(QStringLiteral("pnList")))
        hint->setVisible(!visible);
    // A new person takes its name from the search text, so adding is offered while there is some.
    acAdd->setVisible(visible);
    UpdateInterface();
}

// Rebuilds the shown list from one reply. Code -1 means success; with another code the failure is
// logged and the local matches remain. Online results keep the order of the reply, a local match
// stands in for its online twin, and unmatched local persons follow. With A and B local and B and
// C in the reply, the rows added are B, C, A.
void TfmPickListSelectionAlmanex::SearchResult(const QJsonObject* response, int errorCode, const QString& message)
{
    mFilteredItems->Clear();
    if (errorCode == -1 && response && mAlmanexLookuplist) {
        mAlmanexFilteredItems->Clear();
        auto* onlineList = dynamic_cast<TAlmanexPersonLookupList*>(mAlmanexLookuplist);
        const QJsonArray results = response->value(QStringLiteral("results")).toArray();
        for (const QJsonValue& entry : results) {
            const QJsonObject object = entry.toObject();
            const int id = object.value(QStringLiteral("id")).toInt(0);
            // An entry whose id is missing, not a number or not positive cannot be recognised
            // again later, so it is skipped.
            if (id <= 0)
                continue;
            // A person found by an earlier search is reused, so repeated searches do not fill the
            // online list with duplicates. Its basic data is loaded once, when it is created.
            TAlmanexPersonLookupItem* person = onlineList ? onlineList->FindLookupItemByAlmanexId(id) : nullptr;
            if (!person) {
                person = AsOnlinePerson(mAlmanexLookuplist->AddNew());
                if (!person)
                    continue;
                person->LoadFromJSON(object);
                person->SetAlmanexId(id);
            }
            // Set for reused persons as well, since the score belongs to the current search and
            // not to the person.
            person->SetKnownFor(object.value(QStringLiteral("knownFor")).toString());
            person->SetScore(object.value(QStringLiteral("scorePercentage")).toInt(0));
            mAlmanexFilteredItems->Add(person);
        }
        for (TDataItem* entry : *mAlmanexFilteredItems) {
            auto* result = AsOnlinePerson(entry);
            TLookupItem* match = nullptr;
            // The ids are compared across all local matches before any name is. Otherwise a
            // namesake earlier in the list could take the place of the person that has the right
            // id.
            for (TDataItem* local : *mLocalFilteredItems)
                if (auto* person = AsOnlinePerson(local); person && person->AlmanexId() == result->AlmanexId()) {
                    match = person;
                    break;
                }
            if (!match)
                for (TDataItem* local : *mLocalFilteredItems) {
                    TLookupItem* person = local->AsLookupItemOrNull();
                    if (person->DisplayName().trimmed().compare(result->DisplayName().trimmed(), Qt::CaseInsensitive)
                        == 0) {
                        match = person;
                        break;
                    }
                }
            if (match) {
                // Shown once, as the collection's person, with what the database says of it.
                if (auto* person = AsOnlinePerson(match)) {
                    // Fills in the online id if the collection's person has none, so that the next
                    // search matches it by id; an existing id is kept. This changes the
                    // collection's own item, even if the dialog is cancelled later.
                    if (person->AlmanexId() <= 0)
                        person->SetAlmanexId(result->AlmanexId());
                    person->SetKnownFor(result->KnownFor());
                    person->SetScore(result->Score());
                }
                mFilteredItems->Add(match);
                // Taken out so that it is not shown a second time by the AddList below and cannot
                // match another result. The loops over this list have ended by now, so removing is
                // possible here.
                mLocalFilteredItems->Remove(match);
            } else {
                mFilteredItems->Add(result);
            }
        }
    } else if (errorCode != -1) {
        LogMessage(QStringLiteral("Person search failed (%1): %2").arg(errorCode).arg(message), false, kLogError,
                   Prefs ? TQZLogLevel(Prefs->QZLogLevel()) : kLogError);
    }
    mFilteredItems->AddList(mLocalFilteredItems.get());
    UpdateInterface();
    RefillAndRestoreSelection(nullptr);
}

void TfmPickListSelectionAlmanex::UpdateInterface()
{
    TfmPickItemSelection::UpdateInterface();
    // Only the collection's persons have a dialog of their own here.
    TLookupItem* selected = FilteredItem(SelectedRow());
    if (cmdEditItem)
        cmdEditItem->setEnabled(selected && !IsOnlineResult(selected));
    // With search text present, the button needs a selected row; with none, the state set by the
    // base class stands.
    if (!mCurrentFilterString.isEmpty() && btSelectItem)
        btSelectItem->setEnabled(selected != nullptr);
}

// Creates the person directly in the collection's list, opens its edit dialog and takes it out
// again if that is cancelled. On OK the new person goes straight to the caller's list and this
// dialog closes too.
void TfmPickListSelectionAlmanex::acAddExecute()
{
    if (!mLookupList || !mListInfo || !mOrigSelectedItems)
        return;
    TDataItem* made = mLookupList->AddNew();
    TLookupItem* person = made ? made->AsLookupItemOrNull() : nullptr;
    if (!person)
        return;
    person->SetDisplayName(GetDefaultNewItemName());
    person->GenerateSortName();
    TRootItem* root = CurrentRoot();
    TDataField* first = root && root->MetaInfo() && !mListInfo->Fields().empty()
                          ? root->MetaInfo()->FieldList().getField(mListInfo->Fields().front())
                          : nullptr;
    // Trimming and then adding one blank gives a single gap whether or not the translated text
    // ends with one.
    const QString caption = LangText(QStringLiteral("IDS_3"), QStringLiteral("Add ")).trimmed() + QLatin1Char(' ')
                          + ListCaptionName();
    if (TfmLookupItemBase::OpenForm(LookupItemFormClassForField(first), this, person, mLookupList, caption, true)) {
        LookupEdit::NotifyChanged(mLookupList, person);
        // accept() leads to done(), which hands over whatever is in the own picks. They are
        // emptied first so that the caller gets the new person and not a row picked earlier as
        // well.
        mOwnSelectedItems->Clear();
        mOrigSelectedItems->Add(person);
        mModified = true;
        accept();
    } else {
        // The reference goes before the item leaves its list, so the shown rows do not keep a
        // person the collection no longer has.
        mFilteredItems->Remove(person);
        mLookupList->Extract(person);
    }
}

// accept() and reject() both end here. On OK, each pick is replaced by the collection's person of
// the same display name, or by a new one copied from it. The caller thus gets items of the
// collection's list, not online persons that are destroyed with the dialog.
void TfmPickListSelectionAlmanex::done(int result)
{
    // Stopped first so that no reply changes the lists while the picks are handed over.
    AbortSearch();
    if (result == QDialog::Accepted && mOrigSelectedItems && mLookupList) {
        for (int i = mOwnSelectedItems->Count() - 1; i >= 0; --i) {
            TLookupItem* picked = mOwnSelectedItems->getItem(i)->AsLookupItemOrNull();
            if (!picked)
                continue;
            TLookupItem* person = mLookupList->FindLookupItemByName(picked->DisplayName());
            if (!person) {
                TDataItem* made = mLookupList->AddNew();
                person = made ? made->AsLookupItemOrNull() : nullptr;
                if (!person)
                    continue;
                person->CopyFrom(picked, false, false);
                LookupEdit::NotifyChanged(mLookupList, person);
            }
            mOrigSelectedItems->Add(person);
        }
        // Emptied once handed over, so that another call of done() would not add the same persons
        // again.
        mOwnSelectedItems->Clear();
    }
    TfmPickItemSelection::done(result);
}
