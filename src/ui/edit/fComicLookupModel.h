#pragma once
// Pick lists in the edit screens' combos and check lists. Every pick list
// has one model, shared by every screen and every open: its rows are read
// from the list itself (sorted by sort name), so opening a screen copies no
// names however long the list is. A screen refreshes the models it shows
// when it opens; the values it adds on saving are picked up the same way.
#include <QAbstractListModel>
#include <QIdentityProxyModel>
#include <QString>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QComboBox;
class TDataRefList;
class TLookupItem;
class TLookupList;
class TRootItem;

class TLookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The role the edit screens read a combo entry's value from (its
    // address as quintptr), as in the combos the screens fill themselves.
    static constexpr int kItemRole = Qt::UserRole;

    // With a leading row the first row is that entry (its text may be
    // empty), standing for no value.
    TLookupListModel(TLookupList* list, bool leadingRow, QString leadingText, QObject* parent);

    TLookupList* List() const { return mList; }
    bool HasLeadingRow() const { return mHasLeadingRow; }
    // Sorts the list by sort name when something reordered it, and tells the
    // views that the rows may have changed.
    void Refresh();
    // The value of a row; nil for the leading row and rows out of range.
    TLookupItem* ItemAt(int row) const;
    // The row of the value; -1 for nil or a value the list does not hold.
    int RowOf(const TLookupItem* item) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TLookupList* mList;
    QString mLeadingText;
    bool mHasLeadingRow;
};

// The shared model of the open collection's list; the models of a closed
// collection are dropped when another one asks. Graphical thread only.
TLookupListModel* SharedLookupModel(TLookupList* list);
// The same list after a leading entry with that text (one model per text).
TLookupListModel* SharedLookupModelWithLeadingRow(TLookupList* list, const QString& leadingText);
// Drops every shared model (the collection's lists are going away).
void ReleaseSharedLookupModels();

// A combo over a shared model: editable for pick lists, where a typed name
// that is no value yet becomes one on saving; fixed for the others. The
// combo's size never depends on the rows, so a long list costs nothing.
void BindLookupCombo(QComboBox* combo, TLookupListModel* model, bool editable);
void ShowLookupInCombo(QComboBox* combo, TLookupItem* item);
// The value the combo names: the chosen row's when the text is its name,
// else the value of the typed name (added to the list when addMissing), nil
// for an empty text.
TLookupItem* LookupOfCombo(QComboBox* combo, bool addMissing);

// One combo bound to one stored value: what was shown, so that an
// untouched combo gives back exactly the value it was given (also one the
// list does not hold).
class TLookupComboField {
public:
    TLookupComboField() = default;
    TLookupComboField(QComboBox* combo, TLookupListModel* model, bool editable);

    QComboBox* Combo() const { return mCombo; }
    void Show(TLookupItem* item);
    bool Changed() const;
    TLookupItem* Value(bool addMissing) const;

private:
    QComboBox* mCombo = nullptr;
    TLookupItem* mShown = nullptr;
    int mShownIndex = -1;
    QString mShownText;
};

// Check boxes over a shared model: the ticked values belong to one screen.
class TLookupCheckModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TLookupCheckModel(QObject* parent);

    void SetChecked(const TDataRefList& items);
    void ClearChecks();
    bool IsChecked(const TLookupItem* item) const;
    void SetItemChecked(TLookupItem* item, bool checked);
    // The ticked values in the list's order.
    std::vector<TLookupItem*> CheckedItems() const;
    // Whether the ticked values are those of the list, in any order.
    bool SameAs(const TDataRefList& items) const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // --- Three states (batch edit) ---
    // Every row grayed: each value is left alone on every item until the
    // user ticks (add) or unticks (remove) it.
    void SetMixedState();
    bool IsMixed() const { return mMixed; }
    Qt::CheckState StateOf(const TLookupItem* item) const;
    // Every row grayed (an empty list too).
    bool AllGrayed() const;
    // Every row grayed again.
    void GrayAll();
    // The rows the user decided, in the list's order, with checked or not.
    std::vector<std::pair<TLookupItem*, bool>> DecidedItems() const;

private:
    TLookupItem* ItemOf(const QModelIndex& index) const;
    std::unordered_set<const TLookupItem*> mChecked;
    bool mMixed = false;
    std::unordered_map<const TLookupItem*, bool> mDecided;
};
