#pragma once
// Loans: one item of the collection lent to one loaner, when, for how many
// days, when it came back, and a note. The collection root owns every loan
// (the loan history, returned loans included); each item refers to its loans
// and to its current loan. Loaners are values of the root's loaner list.
#include "model/cData.h"

#include <QString>
#include <cstdint>

class TPersonLookupItem;

enum TLoanState : std::uint8_t { lsLoaned = 0, lsOverdue = 1, lsReturned = 2 };

class TLoanInfo : public TDataItem, public TLoanLink {
public:
    TLoanInfo(TDataObject* owner, TDataObject* parent);

    // The lent item (not owned); setting one also takes its id (which
    // gives the item an id when it has none yet).
    TDataItem* Item() const { return mItem; }
    void SetItem(TDataItem* item);
    int ItemID() const { return mItemID; }
    void SetItemID(int value) { mItemID = value; }
    TDateTime LoanDate() const { return mLoanDate; }
    void SetLoanDate(TDateTime value) { mLoanDate = value; }
    TDateTime ReturnDate() const { return mReturnDate; }
    // Only the date: the edit dialog writes it on a copy (Return ends the loan).
    void SetReturnDate(TDateTime value) { mReturnDate = value; }
    int Duration() const { return mDuration; }
    void SetDuration(int days) { mDuration = days; }
    // The borrower, a value of the root's loaner list (not owned).
    TPersonLookupItem* Loaner() const { return mLoaner; }
    void SetLoaner(TPersonLookupItem* loaner) { mLoaner = loaner; }
    const QString& Notes() const { return mNotes; }
    void SetNotes(const QString& value) { mNotes = value; }

    // The whole day of the loan date plus the duration; 0 without a
    // positive duration.
    TDateTime GetDueDate() const;
    TDateTime DueDate() const { return GetDueDate(); }
    // The duration becomes the whole days from the loan date's day to the
    // date's day (kept within the 32-bit range; NaN or infinity change nothing).
    void SetDueDate(TDateTime date);
    // The item's loan display string; "???" without an item.
    QString GetTitle();
    QString Title() { return GetTitle(); }
    QString GetSortTitle();
    // Not returned, with a due date before today.
    bool isOverdue() const;
    bool isOverdueOn(TDateTime today) const;
    // Whole days from the due date to today (kept within the 32-bit range).
    int OverdueBy() const;
    int OverdueByOn(TDateTime today) const;
    TLoanState state() const;
    // A date other than 0 ends the loan: it stops being its item's current
    // loan and the item is marked modified. 0 only clears the date.
    void Return(TDateTime date);
    // Not returned again: the item's current loan once more.
    void cancelreturn();

    // What the item tells its loans.
    void SetLoanItem(TDataItem* item) override { SetItem(item); }
    void SetLoanItemID(int id) override { mItemID = id; }
    int LoanItemID() const override { return mItemID; }
    double LoanReturnDate() const override { return mReturnDate; }

    QString GetTesselHash() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    // Takes over another copy's loan (loans from another copy of the collection).
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEqual(TDataItem* other) override;

    QString getValueAsString(TDataField* field, bool inherit) override;
    TDateTime getValueAsDateTime(TDataField* field) override;
    // Check state of the overdue field (0 or 1); 2 (no value) for any other.
    int getValueAsBool(TDataField* field) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    // Only the loaner (203) can be set.
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    bool hasValueAsLookupItem(TDataField* field) override;
    bool LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit) override;

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    // A loan from the online collection service's data.
    virtual void LoadTesselFieldsFromXMLNode(const TXmlElement& element);

private:
    // The value of the loan title field: empty without an item.
    QString LoanTitleValue();

    TDataItem* mItem = nullptr;
    int mItemID = 0;
    TDateTime mLoanDate = 0;
    TDateTime mReturnDate = 0;
    int mDuration = 0;
    TPersonLookupItem* mLoaner = nullptr;
    QString mNotes;
};

// The loan history of a collection: owns every loan.
class TLoanList : public TDataList {
public:
    using TDataList::TDataList;

    TLoanInfo* getItem(int index) const;
    TDataItem* AddNew() override;
    // Frees every loan of the item.
    void RemoveHistory(TDataItem* item);
    // Every loan of the old item goes to the new one.
    void EditHistory(TDataItem* oldItem, TDataItem* newItem);
};

// Loans referred to, not owned (an item's loans, the loan manager's views).
class TLoanRefList : public TDataRefList {
public:
    using TDataRefList::TDataRefList;

    TLoanInfo* getItem(int index) const;
    // By a loan field (order 1 or -1); equal loans by id, in the same order.
    void SortOnID(int fieldID, int order);
};
