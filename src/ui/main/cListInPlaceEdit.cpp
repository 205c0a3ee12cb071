// In-place editing of the main list's cells.
#include "ui/main/cListInPlaceEdit.h"

#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/DateUtils.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cObjectKind.h"

#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

namespace {

void LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// Properties set on the editor widget carry its state between the delegate's calls, as Qt hands
// back just the widget. createEditor stores the kind, and setEditorData and setModelData read it
// to choose their cast, so it must match the widget really made.
constexpr char kKindProperty[] = "inkvaultEditorKind";
constexpr char kTouchedProperty[] = "inkvaultEditorTouched";
constexpr char kTextSelectedProperty[] = "inkvaultEditorTextSelected";
constexpr int kLookupRole = Qt::UserRole + 1;

// The check combo: a drop-down of checkable entries whose edit value is the
// ticked captions joined by ";".
class TCheckCombo final : public QComboBox {
public:
    explicit TCheckCombo(QWidget* parent) : QComboBox(parent)
    {
        setModel(&mEntries);
        // Editable just to have a line that can show the joined captions; the line is read-only,
        // so ticking is the way to change the value.
        setEditable(true);
        lineEdit()->setReadOnly(true);
        lineEdit()->setPlaceholderText(QObject::tr("None selected"));
        connect(&mEntries, &QStandardItemModel::itemChanged, this, [this] { UpdateText(); });
        // Picking a row flips its tick. That fires itemChanged, and UpdateText then puts the
        // joined captions back in the line, where the combo had placed the caption of the picked
        // row.
        connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int row) {
            if (QStandardItem* entry = mEntries.item(row))
                entry->setCheckState(entry->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
    }
    // The model owns the new entry, but the lookup item is stored as a plain pointer and stays
    // owned elsewhere, so it must live as long as the combo. Appending a row does not fire
    // itemChanged, hence the direct call of UpdateText.
    void AddEntry(const QString& text, TLookupItem* value, bool ticked)
    {
        auto* entry = new QStandardItem(text);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        entry->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        entry->setData(QVariant::fromValue(static_cast<void*>(value)), kLookupRole);
        mEntries.appendRow(entry);
        UpdateText();
    }
    // The result follows the order of the rows, not the order in which the user ticked them.
    std::vector<TLookupItem*> Ticked() const
    {
        std::vector<TLookupItem*> ticked;
        for (int row = 0; row < mEntries.rowCount(); ++row)
            if (mEntries.item(row)->checkState() == Qt::Checked)
                ticked.push_back(static_cast<TLookupItem*>(mEntries.item(row)->data(kLookupRole).value<void*>()));
        return ticked;
    }
    QString EditValue() const
    {
        QStringList texts;
        for (int row = 0; row < mEntries.rowCount(); ++row)
            if (mEntries.item(row)->checkState() == Qt::Checked)
                texts << mEntries.item(row)->text();
        return texts.join(QLatin1Char(';'));
    }
    QStandardItemModel& Entries() { return mEntries; }

private:
    void UpdateText() { lineEdit()->setText(EditValue()); }
    QStandardItemModel mEntries;
};

} // namespace

// --- Rules ---

QString DecimalMaskPattern(const QString& currency, QChar thousands, QChar decimal)
{
    // Escaping matters because a "$" or "." would otherwise act as regular expression syntax. With
    // "$", "," and "." the pattern accepts "-$1,234.50" and refuses "12.345", since at most two
    // digits may follow the decimal sign.
    const QString c = QRegularExpression::escape(currency);
    const QString t = QRegularExpression::escape(QString(thousands));
    const QString d = QRegularExpression::escape(QString(decimal));
    return QStringLiteral("-?(%1)?\\s?-?(\\d|[%2])+[%3]?(\\d{1,2})?").arg(c, t, d);
}

// There are three outcomes the caller must keep apart: no value when the text is not a number, an
// empty string when the entry is blank or zero, and otherwise the number with two decimals and the
// decimal sign of the settings.
std::optional<QString> NormalizeDecimalEntry(const QString& text, const TFormatSettings& settings)
{
    QString entry = text.trimmed();
    // Only a currency symbol goes: a leading minus is the number's own.
    if (entry.size() >= 2 && !entry.at(0).isDigit() && entry.at(0) != QLatin1Char('-'))
        entry.remove(0, 1);
    else if (!settings.currencyString.isEmpty() && entry.startsWith(QLatin1Char('-')) &&
             entry.mid(1).startsWith(settings.currencyString))
        entry.remove(1, settings.currencyString.size());
    if (entry.startsWith(settings.currencyString) && !settings.currencyString.isEmpty())
        entry.remove(0, settings.currencyString.size());
    if (entry.trimmed().isEmpty())
        return QString();
    QString kept;
    for (const QChar ch : entry)
        if (ch.isDigit() || ch == QLatin1Char('-') || ch == settings.decimalSeparator)
            kept += ch == settings.decimalSeparator ? QLatin1Char('.') : ch;
    bool ok = false;
    const double number = kept.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // A zero is treated like an empty entry, so "0" and "0.00" both give an empty text.
    if (number == 0)
        return QString();
    QString formatted = QString::number(number, 'f', 2);
    formatted.replace(QLatin1Char('.'), settings.decimalSeparator);
    return formatted;
}

// Tries a full date first, then a bare year, and falls back to today. If "1987" does not read as a
// date under the settings, the editor opens at 1 January 1987. The result is just a start value;
// setModelData writes it back only when the user has changed the date.
QDate InitialEditDate(const QString& text, const TFormatSettings& settings, const QDate& today)
{
    TDateTime value = 0;
    if (!text.trimmed().isEmpty() && TryStrToDate(text.trimmed(), settings, value))
        return DateOf(value);
    if (text.size() == 4) {
        bool ok = false;
        const int year = text.toInt(&ok);
        if (ok && year > 0)
            return QDate(year, 1, 1);
    }
    return today;
}

// The entry is the data value of the Yes/No combo, 0 for yes and 1 for no. Going by that number
// keeps the stored text independent of the translated captions in the combo.
QString YesNoStoreText(int entry)
{
    return entry == 0 ? UserYesText() : UserNoText();
}

// Two values with the sort name "Smith, John" are told apart by their display names, as in "Smith,
// John (John Smith)"; a unique sort name stands alone. Just the direct neighbours are compared, so
// the pairs must come in sorted by sort name. Without sortNames the display names are used
// unchanged.
QStringList PickListEntryTexts(const std::vector<std::pair<QString, QString>>& sortAndDisplay, bool sortNames)
{
    QStringList texts;
    const auto count = sortAndDisplay.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [sort, display] = sortAndDisplay[i];
        if (!sortNames) {
            texts << display;
            continue;
        }
        const bool sameAsPrevious = i > 0 && sortAndDisplay[i - 1].first == sort;
        const bool sameAsNext = i + 1 < count && sortAndDisplay[i + 1].first == sort;
        texts << (sameAsPrevious || sameAsNext ? QStringLiteral("%1 (%2)").arg(sort, display) : sort);
    }
    return texts;
}

// --- TMainListEditDelegate ---

TMainListEditDelegate::TMainListEditDelegate(TMainViews& views, QObject* parent)
    : TMainListCellDelegate(views, false, parent)
{
}

// Returning null refuses the edit, which happens when there is no item or field or when
// tlMainEditing says no. Otherwise it makes the widget for the field's kind; apart from the check
// combo, whose ticks are set here, the value is filled in by setEditorData.
QWidget* TMainListEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    TListInPlaceEdit* edit = mViews.InPlaceEdit();
    TDataItem* item = edit ? edit->ItemAt(index) : nullptr;
    TDataField* field = edit ? edit->FieldAt(index) : nullptr;
    if (!item || !field || !edit->tlMainEditing(index))
        return nullptr;
    LogStep(QStringLiteral("tlMainListColumnGetEditingProperties"));
    const TEditorKind kind = edit->EditorKindOf(field, item);
    // Takes the copy that tlMainEdited later compares with, so it must run before anything changes
    // the item. Without that copy tlMainEdited returns at once and no edit would be stored through
    // it.
    edit->tlMainInitEditValue(item);
    const bool sortNames = Prefs && Prefs->ShowPersonLookupSortNames();
    QWidget* editor = nullptr;
    switch (kind) {
    case TEditorKind::CheckCombo: {
        auto* combo = new TCheckCombo(parent);
        const TListInPlaceEdit::TCheckEntries entries = field->IsCreditKind()
                                                            ? edit->getCreditsEditingProperties(field, item)
                                                            : edit->getMultipleLookupItemListEditingProperties(field, item);
        // Texts, values and ticks are parallel lists of the same length, built together by
        // CheckEntriesOf.
        for (std::size_t i = 0; i < entries.values.size(); ++i)
            combo->AddEntry(entries.texts[static_cast<int>(i)], entries.values[i], entries.ticked[i]);
        editor = combo;
        break;
    }
    case TEditorKind::Rating: {
        auto* combo = new QComboBox(parent);
        for (int rating = 1; rating <= 10; ++rating)
            combo->addItem(QString::number(rating), rating);
        editor = combo;
        break;
    }
    case TEditorKind::PickList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // The empty first entry lets the user clear the value.
        combo->addItem(QString());
        for (TLookupItem* value : edit->PickListValues(field))
            combo->addItem(sortNames && dynamic_cast<TPersonLookupDataField*>(field) ? value->SortName()
                                                                                     : value->DisplayName());
        editor = combo;
        break;
    }
    case TEditorKind::Enumeration: {
        auto* combo = new QComboBox(parent);
        auto* enumeration = static_cast<TEnumeratedDataField*>(field);
        // Descriptions that are empty are left out, so a row number can differ from the
        // enumeration's index. Reading and storing go by the text of the entry.
        for (int i = 0; i < enumeration->DescriptionCount(); ++i)
            if (!enumeration->getDescription(i).isEmpty())
                combo->addItem(enumeration->getDescription(i), i);
        editor = combo;
        break;
    }
    case TEditorKind::YesNo: {
        auto* combo = new QComboBox(parent);
        combo->addItem(tr("Yes"), 0);
        combo->addItem(tr("No"), 1);
        editor = combo;
        break;
    }
    case TEditorKind::Date: {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        editor = date;
        break;
    }
    case TEditorKind::Decimal: {
        auto* line = new QLineEdit(parent);
        line->setAlignment(Qt::AlignRight);
        const TFormatSettings& settings = AppFormatSettings();
        // The validator limits what can be typed, while NormalizeDecimalEntry still checks the
        // text on storing. The line is the validator's parent and deletes it along with itself.
        line->setValidator(new QRegularExpressionValidator(
            QRegularExpression(DecimalMaskPattern(settings.currencyString, settings.thousandSeparator,
                                                  settings.decimalSeparator)),
            line));
        editor = line;
        break;
    }
    case TEditorKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 10);
        editor = memo;
        break;
    }
    case TEditorKind::Spin: {
        auto* line = new QLineEdit(parent);
        // A line with an integer validator is used so that the cell can also be left empty.
        line->setValidator(new QIntValidator(-2147483647, 2147483647, line));
        editor = line;
        break;
    }
    default:
        // Plain text gets Qt's standard editor for the cell. The code that fills and reads it
        // checks for a QLineEdit first, so another widget type is passed over.
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        break;
    }
    if (editor)
        editor->setProperty(kKindProperty, static_cast<int>(kind));
    return editor;
}

// Qt can call this again for an open editor when the model reports changed data, so it must bear
// repeating. The value is read from the item itself and not from the model's display text.
void TMainListEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    LogStep(QStringLiteral("tlMainInitEditValue"));
    TListInPlaceEdit* edit = mViews.InPlaceEdit();
    TDataItem* item = edit ? edit->ItemAt(index) : nullptr;
    TDataField* field = edit ? edit->FieldAt(index) : nullptr;
    if (!item || !field)
        return;
    const QString text = item->getValueAsString(field, false);
    switch (static_cast<TEditorKind>(editor->property(kKindProperty).toInt())) {
    case TEditorKind::CheckCombo:
        break; // ticked when made
    case TEditorKind::Rating:
    case TEditorKind::PickList:
    case TEditorKind::Enumeration: {
        auto* combo = static_cast<QComboBox*>(editor);
        const int found = combo->findText(text);
        // The pick list is editable, so a value missing from its entries is shown as typed text. A
        // fixed list has no row for such a value, and index -1 leaves it with nothing chosen.
        if (combo->isEditable() && found < 0)
            combo->setEditText(text);
        else
            combo->setCurrentIndex(found);
        break;
    }
    case TEditorKind::YesNo: {
        auto* combo = static_cast<QComboBox*>(editor);
        // An empty value selects no row, which setModelData takes as "nothing chosen" and stores
        // nothing. Otherwise 1 selects row 0, Yes, and any other value row 1, No.
        combo->setCurrentIndex(text.isEmpty() ? -1 : (item->getValueAsBool(field) == 1 ? 0 : 1));
        break;
    }
    case TEditorKind::Date: {
        auto* date = static_cast<QDateEdit*>(editor);
        date->setDate(InitialEditDate(text, AppFormatSettings(), QDate::currentDate()));
        // Only a date the user set is written back: the stand-in start
        // date of an empty or unreadable cell is not the item's value.
        editor->setProperty(kTouchedProperty, false);
        // The mark is cleared after setDate and the connection follows, so filling in the start
        // date does not count as a change by the user.
        QObject::connect(date, &QDateEdit::dateChanged, date, [date] { date->setProperty(kTouchedProperty, true); });
        break;
    }
    case TEditorKind::Spin: {
        auto* line = static_cast<QLineEdit*>(editor);
        const int value = item->getValueAsInteger(field);
        // The field's own empty value is shown as an empty line, so the user does not see that
        // number as if it were real.
        line->setText(text.isEmpty() || value == field->EmptyIntValue() ? QString() : QString::number(value));
        break;
    }
    case TEditorKind::Memo:
        static_cast<QPlainTextEdit*>(editor)->setPlainText(text);
        static_cast<QPlainTextEdit*>(editor)->selectAll();
        break;
    case TEditorKind::Decimal:
    case TEditorKind::Text:
    default:
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
        break;
    }
    // A new editor starts with its text selected: the key that opened it,
    // and what is typed after, takes the place of the value.
    if (!editor->property(kTextSelectedProperty).toBool()) {
        // The mark limits the selecting to the first fill. A later refill would otherwise select
        // the text again while the user is typing, and the next key would replace it.
        editor->setProperty(kTextSelectedProperty, true);
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor))
            line->selectAll();
    }
}

// The value goes straight to the item through TListInPlaceEdit, not through the model's setData.
// Once item and field are found, each path ends in one call of tlMainEdited: with a text to store
// it, or with a null field and no text to leave the value alone and release the copy.
void TMainListEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const
{
    TListInPlaceEdit* edit = mViews.InPlaceEdit();
    TDataItem* item = edit ? edit->ItemAt(index) : nullptr;
    TDataField* field = edit ? edit->FieldAt(index) : nullptr;
    if (!item || !field)
        return;
    std::optional<QString> text;
    switch (static_cast<TEditorKind>(editor->property(kKindProperty).toInt())) {
    case TEditorKind::CheckCombo:
        // The ticked values are written to the item first; tlMainEdited then gets no field and no
        // text and just compares the item with the copy to see whether anything changed.
        edit->StoreCheckedValues(item, field, static_cast<TCheckCombo*>(editor)->Ticked());
        edit->tlMainEdited(item, nullptr, std::nullopt);
        return;
    case TEditorKind::Rating:
    case TEditorKind::PickList:
    case TEditorKind::Enumeration: {
        auto* combo = static_cast<QComboBox*>(editor);
        text = combo->currentText();
        break;
    }
    case TEditorKind::YesNo: {
        auto* combo = static_cast<QComboBox*>(editor);
        // The combo still has no choice, so an empty value stays empty instead of turning into No.
        if (combo->currentIndex() < 0) {
            edit->tlMainEdited(item, nullptr, std::nullopt);
            return;
        }
        text = YesNoStoreText(combo->currentData().toInt());
        break;
    }
    case TEditorKind::Date: {
        auto* date = static_cast<QDateEdit*>(editor);
        if (!date->property(kTouchedProperty).toBool()) {
            edit->tlMainEdited(item, nullptr, std::nullopt);
            return;
        }
        // Turns the date into text with the short date format of the same settings that
        // InitialEditDate uses for reading the cell.
        text = FormatDateTimeWith(AppFormatSettings().shortDateFormat, ToTDateTime(date->date()), AppFormatSettings());
        break;
    }
    case TEditorKind::Decimal: {
        LogStep(QStringLiteral("cxMainListRepositoryCurrencyItemPropertiesValidate"));
        const std::optional<QString> normalized =
            NormalizeDecimalEntry(static_cast<QLineEdit*>(editor)->text(), AppFormatSettings());
        // A text that reads as no number leaves the value as it was.
        if (!normalized) {
            edit->tlMainEdited(item, nullptr, std::nullopt);
            return;
        }
        text = *normalized;
        break;
    }
    case TEditorKind::Spin: {
        LogStep(QStringLiteral("cxMainListRepositorySpinItemPropertiesValidate"));
        // An empty line is passed on as an empty text and not as a missing one, because a missing
        // text would make tlMainEdited skip the store and the old number could not be cleared.
        const QString entered = static_cast<QLineEdit*>(editor)->text().trimmed();
        text = entered.isEmpty() ? std::optional<QString>() : std::optional<QString>(entered);
        if (!text)
            text = QString();
        break;
    }
    case TEditorKind::Memo:
        text = static_cast<QPlainTextEdit*>(editor)->toPlainText();
        break;
    default:
        // If the editor is no QLineEdit, text stays without a value and tlMainEdited stores
        // nothing.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        break;
    }
    edit->tlMainEdited(item, field, text);
}

// After a commit the copy is already gone and this call of tlMainEdited returns at once. With a
// null item it neither compares nor refreshes; it just drops the copy.
void TMainListEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Esc or a lost editor: the copy goes without a store.
    if (TListInPlaceEdit* edit = mViews.InPlaceEdit())
        edit->tlMainEdited(nullptr, nullptr, std::nullopt);
    QStyledItemDelegate::destroyEditor(editor, index);
}

// --- TListInPlaceEdit ---

TListInPlaceEdit::TListInPlaceEdit(TMainViews& views) : QObject(&views), mViews(views)
{
    // The view does not take ownership of a delegate set on it, so the list is also passed as the
    // delegate's parent and deletes it.
    mViews.tlMain->setItemDelegate(new TMainListEditDelegate(mViews, mViews.tlMain));
    // The list starts outside edit mode; SetEditMode switches the triggers on.
    mViews.tlMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TListInPlaceEdit::~TListInPlaceEdit() = default;

// Switches the list between selecting rows and editing cells. The open editor, the mode flag, the
// model's predicate, the selection behaviour and the triggers are changed together, since
// tlMainEditing and the view rely on them agreeing.
void TListInPlaceEdit::SetEditMode(bool on)
{
    QTreeView* list = mViews.tlMain;
    // An open editor is confirmed and closed first: its value is kept.
    if (QWidget* open = list->indexWidget(list->currentIndex())) {
        // Both are protected slots of the view, so they are called by name. Committing has to come
        // before closing, because closing destroys the editor and with it the value entered.
        QMetaObject::invokeMethod(list, "commitData", Q_ARG(QWidget*, open));
        QMetaObject::invokeMethod(list, "closeEditor", Q_ARG(QWidget*, open),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    mViews.mInEditMode = on;
    // The model asks only in edit mode: selections of many rows ask every
    // cell whether it may be edited.
    if (on)
        mViews.ListModel()->SetEditablePredicate([this](const QModelIndex& index) { return tlMainEditing(index); });
    else
        mViews.ListModel()->SetEditablePredicate(nullptr);
    // In edit mode single cells are selected, so a click picks the cell to edit; outside it whole
    // rows are selected again.
    list->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // F2 is the window's switch of edit mode, never the cell's.
    list->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    list->viewport()->update();
}

// Gives null for nodes that hold no editable item. Lookup values and the root are ruled out by
// their class, and the static_cast below relies on these tests.
TDataItem* TListInPlaceEdit::ItemAt(const QModelIndex& index) const
{
    TDataObject* object = mViews.GetDataObjectFromNode(index);
    if (ObjectKindOf(object) != TObjectKind::Item || dynamic_cast<TLookupItem*>(object) ||
        dynamic_cast<TRootItem*>(object))
        return nullptr;
    return static_cast<TDataItem*>(object);
}

// The column's tag is the id by which the field is looked up. A check column has no field and
// gives null, as does a list without a root or its meta information.
TDataField* TListInPlaceEdit::FieldAt(const QModelIndex& index) const
{
    const auto& columns = mViews.ListModel()->Columns();
    if (!index.isValid() || index.column() >= static_cast<int>(columns.size()) || !mViews.Root() ||
        !mViews.Root()->MetaInfo())
        return nullptr;
    const TListColumn& column = columns[static_cast<std::size_t>(index.column())];
    return column.checkColumn ? nullptr : mViews.Root()->MetaInfo()->FieldList().getField(column.tag);
}

// Decides whether a cell may be edited, both for the model's predicate in edit mode and for
// createEditor. A check column answers by selection mode alone, whether or not edit mode is on.
bool TListInPlaceEdit::tlMainEditing(const QModelIndex& index) const
{
    const auto& columns = mViews.ListModel()->Columns();
    if (!index.isValid() || index.column() >= static_cast<int>(columns.size()))
        return false;
    const TListColumn& column = columns[static_cast<std::size_t>(index.column())];
    if (column.checkColumn)
        return mViews.InSelectionMode();
    // This cheap test comes before the log line and the lookups, as the method may be asked for a
    // great many cells.
    if (!mViews.mInEditMode)
        return false;
    LogStep(QStringLiteral("tlMainEditing"));
    TDataItem* item = ItemAt(index);
    TDataField* field = FieldAt(index);
    // Both the field in general and this particular item must allow the change.
    return item && field && field->Editable() && item->CanEditValue(column.tag);
}

// The first match wins, so the order counts: credits come before everything, and the root's rating
// field gets its list of 1 to 10 even if it is also a lookup field. Several kinds are recognised
// by class or by field type, whichever fits. Anything left over is edited as plain text.
TEditorKind TListInPlaceEdit::EditorKindOf(TDataField* field, TDataItem* item) const
{
    if (!field)
        return TEditorKind::Text;
    if (field->IsCreditKind())
        return TEditorKind::CheckCombo;
    // The root's rating field: a drop-down list of 1 to 10.
    if (mViews.Root() && field->Id() == mViews.Root()->getRatingField())
        return TEditorKind::Rating;
    if (field->IsLookupKind() || FieldTypeOfField(field) == ftMultiLookup) {
        // A field without the multi-lookup type still gets the check combo when this item holds a
        // list of references for it, so the same column can open different editors on different
        // rows.
        if (FieldTypeOfField(field) == ftMultiLookup || (item && item->getValueAsLookupItemRefList(field, false)))
            return TEditorKind::CheckCombo;
        return TEditorKind::PickList;
    }
    if (dynamic_cast<TEnumeratedDataField*>(field))
        return TEditorKind::Enumeration;
    if (dynamic_cast<TBooleanDataField*>(field) || FieldTypeOfField(field) == ftBool)
        return TEditorKind::YesNo;
    if (field->IsDateKind() || FieldTypeOfField(field) == ftDate)
        return TEditorKind::Date;
    if (dynamic_cast<TFloatDataField*>(field) || FieldTypeOfField(field) == ftFloat)
        return TEditorKind::Decimal;
    if (dynamic_cast<TMemoDataField*>(field))
        return TEditorKind::Memo;
    if (dynamic_cast<TIntegerDataField*>(field) || FieldTypeOfField(field) == ftNumber)
        return TEditorKind::Spin;
    return TEditorKind::Text;
}

// Replaces the copy of any earlier edit. With a null item no copy is left, and the next
// tlMainEdited does nothing.
void TListInPlaceEdit::tlMainInitEditValue(TDataItem* item)
{
    mOrigItem.reset();
    if (item)
        mOrigItem = item->Copy(nullptr, nullptr, true, true);
}

// Ends an edit: stores the text if there is one, compares the item with the copy, reports a change
// and drops the copy. The copy also marks that an edit is running, so a second call for the same
// edit returns at the first test.
void TListInPlaceEdit::tlMainEdited(TDataItem* item, TDataField* field, const std::optional<QString>& text)
{
    if (!mOrigItem)
        return;
    LogStep(QStringLiteral("tlMainEdited"));
    // The same text again changes nothing (and so marks nothing modified).
    if (item && field && text && *text != item->getValueAsString(field, false))
        item->setValueFromStringForField(field, *text);
    TDataItem* changed = item;
    // Comparing the whole item with the copy also catches changes made before this call, such as
    // those of StoreCheckedValues. An item that equals its copy is not marked modified, not
    // counted and not reported.
    if (changed && !changed->IsEqual(mOrigItem.get())) {
        changed->Modify();
        ++mModifications;
        if (mViews.Hooks().ItemEdited)
            mViews.Hooks().ItemEdited(changed);
    }
    // The copy goes before the refresh, so a call that arrives during the refresh finds no running
    // edit. The refresh itself happens for any given item, changed or not.
    mOrigItem.reset();
    if (item) {
        mViews.ListModel()->RefreshAll();
        if (mViews.Hooks().UpdateInfoPanel)
            mViews.Hooks().UpdateInfoPanel();
    }
}

namespace {

// Builds texts, values and ticks in the order of the values, so one index fits all three. An entry
// is ticked when the very same object is among the held ones; equal names do not count.
TListInPlaceEdit::TCheckEntries CheckEntriesOf(const std::vector<TLookupItem*>& values,
                                               const std::vector<TLookupItem*>& held, bool sortNames)
{
    TListInPlaceEdit::TCheckEntries entries;
    std::vector<std::pair<QString, QString>> names;
    names.reserve(values.size());
    for (TLookupItem* value : values)
        names.emplace_back(value->SortName(), value->DisplayName());
    entries.texts = PickListEntryTexts(names, sortNames);
    entries.values = values;
    for (TLookupItem* value : values)
        entries.ticked.push_back(std::find(held.begin(), held.end(), value) != held.end());
    return entries;
}

// Sort names need both the preference and a person field. Without loaded preferences the answer is
// no.
bool ShowSortNames(TDataField* field)
{
    return Prefs && Prefs->ShowPersonLookupSortNames() && dynamic_cast<TPersonLookupDataField*>(field);
}

} // namespace

// Offers the field's whole pick list with the values the item already holds ticked. Both this and
// the method for multiple lookups leave the work to CheckEntriesOf.
TListInPlaceEdit::TCheckEntries TListInPlaceEdit::getCreditsEditingProperties(TDataField* field, TDataItem* item) const
{
    LogStep(QStringLiteral("getCreditsEditingProperties"));
    return CheckEntriesOf(PickListValues(field), HeldValues(item, field), ShowSortNames(field));
}

TListInPlaceEdit::TCheckEntries TListInPlaceEdit::getMultipleLookupItemListEditingProperties(TDataField* field,
                                                                                             TDataItem* item) const
{
    LogStep(QStringLiteral("getMultipleLookupItemListEditingProperties"));
    TCheckEntries entries = CheckEntriesOf(PickListValues(field), HeldValues(item, field), ShowSortNames(field));
    LogStep(QStringLiteral("getMultipleLookupItemListEditingProperties - End"));
    return entries;
}

// Collects the field's values from the root's lookup list, skipping null entries; without a root
// or a list the result is empty. The pointers still belong to the list.
std::vector<TLookupItem*> TListInPlaceEdit::PickListValues(TDataField* field) const
{
    std::vector<TLookupItem*> values;
    TLookupList* list = mViews.Root() ? mViews.Root()->LookupListFromField(field) : nullptr;
    if (!list)
        return values;
    values.reserve(static_cast<std::size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
        if (TLookupItem* value = list->getItem(i))
            values.push_back(value);
    // Sorting by sort name, ignoring case, brings equal names next to each other, as
    // PickListEntryTexts needs. The stable sort keeps equal names in the order of the lookup list.
    std::stable_sort(values.begin(), values.end(), [](TLookupItem* a, TLookupItem* b) {
        return QString::compare(a->SortName(), b->SortName(), Qt::CaseInsensitive) < 0;
    });
    return values;
}

// Serves both to tick the entries when the editor opens and to find the old values when it stores;
// a null item or field gives an empty list.
std::vector<TLookupItem*> TListInPlaceEdit::HeldValues(TDataItem* item, TDataField* field) const
{
    std::vector<TLookupItem*> values;
    if (item && field)
        item->CollectLookupItems(field, values);
    return values;
}

// Brings the item's values in line with the ticked entries. It neither marks the item modified nor
// refreshes the list; the caller follows up with tlMainEdited for that.
void TListInPlaceEdit::StoreCheckedValues(TDataItem* item, TDataField* field, const std::vector<TLookupItem*>& ticked)
{
    LogStep(QStringLiteral("cxMainListRepositoryCheckComboBoxPropertiesStatesToEditValue"));
    if (!item || !field)
        return;
    const std::vector<TLookupItem*> held = HeldValues(item, field);
    if (held == ticked)
        return;
    // The old values are all cleared before the ticked ones are added. If the item held A and B,
    // and B and C are ticked, A is gone afterwards and B is there once, not twice.
    for (TLookupItem* value : held)
        item->clearAllValuesForLookupItem(field, value);
    for (TLookupItem* value : ticked)
        item->setValueAsLookupItem(field, value, nullptr, caAdd);
}
