#pragma once
// Editing values right in the cells of the main list: which cells may be
// edited, the editor each kind of field gets, how it is filled, and how the
// confirmed value reaches the item. Esc leaves the item as it was; a
// confirmed change marks the item modified once.
#include "services/FormatSettings.h"
#include "ui/main/cMainListEvents.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class TDataField;
class TDataItem;
class TLookupItem;
class TMainViews;

// --- Rules, free of widgets ---

enum class TEditorKind { Text, CheckCombo, Rating, PickList, Enumeration, YesNo, Date, Decimal, Memo, Spin, Check };

// The pattern of the decimal editor: an optional currency symbol, optional
// white space, digits or thousands separators, an optional decimal
// separator and up to two decimals. Every symbol is matched as written.
QString DecimalMaskPattern(const QString& currency, QChar thousands, QChar decimal);
// What a typed decimal is stored as: a leading currency symbol dropped,
// then only digits, "-" and the decimal separator read. A number other than
// 0 gives its text with the program's separator, 0 or an empty text clears
// (empty text), and a text that reads as no number gives nullopt.
std::optional<QString> NormalizeDecimalEntry(const QString& text, const TFormatSettings& settings);
// The date an editor starts with: the text read as a date, a four-character
// text as 1 January of that year, anything else today.
QDate InitialEditDate(const QString& text, const TFormatSettings& settings, const QDate& today);
// The text a yes/no entry stores: entry 0 is "Yes", entry 1 "No".
QString YesNoStoreText(int entry);
// The entries of a pick-list check combo: display names, or sort names
// where asked, two equal sort names both as "sort (display)".
QStringList PickListEntryTexts(const std::vector<std::pair<QString, QString>>& sortAndDisplay, bool sortNames);

// --- The list's editors ---
class TMainListEditDelegate : public TMainListCellDelegate {
    Q_OBJECT
public:
    TMainListEditDelegate(TMainViews& views, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
};

class TListInPlaceEdit : public QObject {
    Q_OBJECT
public:
    explicit TListInPlaceEdit(TMainViews& views);
    ~TListInPlaceEdit() override;

    // The views' part of switching edit mode: cell selection and editing of
    // editable columns on or off; an open editor is closed first.
    void SetEditMode(bool on);
    // Whether the cell may be edited now.
    bool tlMainEditing(const QModelIndex& index) const;
    // The editor of the column's field for the item.
    TEditorKind EditorKindOf(TDataField* field, TDataItem* item) const;
    // The copy of the item taken when its editor opens; compared at the end.
    void tlMainInitEditValue(TDataItem* item);
    // Stores the confirmed text of the cell (null: no value) and marks the
    // item modified when it differs from the copy.
    void tlMainEdited(TDataItem* item, TDataField* field, const std::optional<QString>& text);
    // Stores the ticked pick-list values or credited people of the field.
    void StoreCheckedValues(TDataItem* item, TDataField* field, const std::vector<TLookupItem*>& ticked);
    // The entries of a check combo: every value of the field's pick list
    // (people for a credit field) in sort-name order, with their texts, and
    // whether the item holds each.
    struct TCheckEntries {
        QStringList texts;
        std::vector<TLookupItem*> values;
        std::vector<bool> ticked;
    };
    TCheckEntries getCreditsEditingProperties(TDataField* field, TDataItem* item) const;
    TCheckEntries getMultipleLookupItemListEditingProperties(TDataField* field, TDataItem* item) const;
    // The pick-list values of a field in sort-name order.
    std::vector<TLookupItem*> PickListValues(TDataField* field) const;
    // The values the item holds itself in the field.
    std::vector<TLookupItem*> HeldValues(TDataItem* item, TDataField* field) const;
    // The item and field of a list cell; nil when it is no item's cell.
    TDataItem* ItemAt(const QModelIndex& index) const;
    TDataField* FieldAt(const QModelIndex& index) const;
    int Modifications() const { return mModifications; }

private:
    TMainViews& mViews;
    std::unique_ptr<TDataItem> mOrigItem;
    int mModifications = 0;
};
