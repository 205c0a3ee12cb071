#pragma once
// Credits: one person tied to an item under one role. A role is a
// credit-role field of the field registry (its id is the role id); the
// person is a value of the pick list that serves that field. All credits of
// one item part, whatever their role, live in one owning credit list; the
// per-role views are computed over that list. A credit list may have a
// maximum size; the lists of this program have none.
#include "model/FlatIdMap.h"
#include "model/cCheckField.h"
#include "model/cData.h"
#include "services/Errors.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class TPersonLookupItem;
class TLookupItemRefList;

// Adding a credit to a full credit list.
class ECreditlistLimit : public EAppError {
public:
    ECreditlistLimit() : EAppError(QStringLiteral("Creditlist too big")) {}
};

inline constexpr int kUnlimitedCredits = std::numeric_limits<int>::max();

class TLookupList;

// While it lives, the credits this thread reads into the collection find
// each role's pick list once, not once per credit. Open it only where the
// collection's fields stay as they are and its list infos keep their lists
// (around the reading of its items); a change of which info serves which
// field is seen. Scopes nest.
class TCreditRolesScope {
public:
    explicit TCreditRolesScope(TRootItem* root);
    ~TCreditRolesScope();
    TCreditRolesScope(const TCreditRolesScope&) = delete;
    TCreditRolesScope& operator=(const TCreditRolesScope&) = delete;

    // The innermost scope of this thread when it is open for the root; nil otherwise.
    static TCreditRolesScope* For(const TRootItem* root);
    // The list kept for the role; nil for none.
    TLookupList* Kept(int roleID);
    void Keep(int roleID, TLookupList* list);

private:
    TRootItem* mRoot;
    TCreditRolesScope* mPrevious;
    std::uint64_t mEpoch;
    TFlatIdMap<TLookupList*> mLists;
};

class TCreditItem : public TDataItem {
public:
    TCreditItem(TDataObject* owner, TDataObject* parent);
    ~TCreditItem() override;
    TCreditItem* AsCreditOrNull() override { return this; }

    int RoleID() const { return mRoleID; }
    void SetRoleID(int value) { mRoleID = value; }
    // The credited person; owned by the role's pick list, never by the credit.
    TPersonLookupItem* Person() const { return mPerson; }
    void SetPerson(TPersonLookupItem* person);

    // --- New virtual operations ---
    // The role field an element names: by the id string in the attribute
    // "id" of its "role" child, else by the field name in that child's text.
    virtual TDataField* GetRoleFieldFromXMLNode(const TXmlElement& element);
    virtual void SetPersonDefaults() {}

    // --- Overrides ---
    QString GetDisplayString() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    // A copy with a private deep copy of the person, which the copy frees.
    std::unique_ptr<TDataItem> FullCopy(TDataObject* owner, TDataObject* parent) override;
    bool IsEqual(TDataItem* other) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    bool IsEquivalentGrid(TDataItem* other, int length) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    // A credit without a person writes nothing: it is dropped on the next load.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    // The online collection service's data: the person always overwritten.
    virtual void LoadTesselFieldsFromXMLNode(const TXmlElement& element);

protected:
    // The role's field in the given collection's registry; nil when unknown.
    TDataField* RoleField(TRootItem* root) const;
    // The collection the credit belongs to, else the open one.
    TRootItem* CreditRoot();
    // Reading steps shared by both XML readers: role field, person by name,
    // the person's own data. checkExisting tells whether a person that
    // existed before counts as updated.
    void LoadRoleAndPersonFromXML(const TXmlElement& element, bool overwrite, bool checkExisting);

    // Only a full copy owns its person, as the item's owned companion.
    TPersonLookupItem* mPerson = nullptr;
    // Last: a subclass's small members fill the padding after it.
    int mRoleID = 0;
};

class TCreditList : public TDataList {
public:
    // A maximum size of 0 or less means no limit.
    TCreditList(TDataObject* owner, TDataObject* parent, int maxSize);

    int MaxSize() const { return mMaxSize; }
    TCreditItem* getItem(int index) const;
    bool IsFull() const { return Count() >= mMaxSize; }

    // --- New virtual operations ---
    // Frees the destination's credits, gives it this list's owner and parent
    // and appends copies (ids not copied, hashes copied).
    virtual void Copy(TCreditList* destination);
    // Frees the destination's credits and appends copies made with the
    // destination's owner and the destination as parent.
    virtual void CopyTo(TCreditList* destination, bool copyID, bool copyHash);
    // A new credit of the list's class, not added.
    virtual std::unique_ptr<TCreditItem> CreateNew();
    // The display strings of the role's credits (-1: of all) joined by "; ".
    virtual QString DisplayAll(int roleID);
    // The persons' stored display names of all credits joined by "; ".
    virtual QString DisplayFullName();
    virtual QString DisplayFull();
    // What the quick search looks in: each credit's display string, then its
    // person's sort and display names, without separators.
    virtual QString GenerateSearchString();
    // A credit loaded from XML that duplicates an existing one; nothing here.
    virtual void UpdateCredit(TCreditItem* newCredit, TCreditItem* existing);
    virtual TCreditItem* FindCreditItem(int roleID, TLookupItem* person);
    // Counts a use of every person of the role; none counted: noneCount + 1.
    virtual void IncRefCount(int roleID, int& noneCount);
    // True for a credit of the role with the person, or for nil when the
    // role has no credit.
    virtual bool LookupItemUsed(int roleID, TLookupItem* person);
    // Same count and equal credits at the same positions.
    virtual bool IsEqual(TCreditList* other);

    // --- Overrides ---
    // Raises ECreditlistLimit when the list is full (the credit is freed);
    // EData for anything but a credit.
    int AddOwned(std::unique_ptr<TDataItem> item) override;
    // The credits find their collection once for the whole list, and each
    // role's pick list once while a TCreditRolesScope is open for it.
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite) override;
    // Nil when the list is full.
    TDataItem* AddNew() override;

    // --- Plain operations ---
    int Add(std::unique_ptr<TCreditItem> credit) { return AddOwned(std::move(credit)); }
    // The credit of the role and person; a new one when missing. Nil for a
    // nil person (unless such a credit exists) or a full list.
    TCreditItem* AddCredit(int roleID, TLookupItem* person);
    // The person of the first credit of the role; nil when none.
    TPersonLookupItem* FindFirstByID(int roleID) const;
    bool IsLookupFieldEmpty(int roleID) const { return getCountForRole(roleID) == 0; }
    int getCountForRole(int roleID) const;
    void setValueAsLookupItem(int roleID, TLookupItem* newPerson, TLookupItem* oldPerson, TCreditAction action);
    // Orders the role's credits by their persons' sort names, then ids, in
    // the places the role's credits hold; credits of other roles keep their
    // places.
    void SortCredits(int roleID);
    // Takes the credits of the reference list's field out (and frees them),
    // appending their persons to the reference list.
    void ExtractRole(TLookupItemRefList& refList);
    // Appends the persons of the credits of the reference list's field.
    void getListForRole(int roleID, TLookupItemRefList& refList) const;
    // A credit of the reference list's field for each of its persons.
    void AddRole(const TLookupItemRefList& refList);
    // The list tag, each credit whose role is in the set inside the item
    // tag, the closing list tag.
    void AddRoleToXMLFile(const QString& listTag, const QString& itemTag, QIODevice& stream, const TByteSet& roleIDs,
                          TXMLType xmlType, bool idOnly);
    void ClearRole(int roleID);
    // The role's credits become copies of the other list's credits of it.
    void ReplaceCredits(int roleID, TCreditList* other);
    // After a pick-list value was merged into another: the role's credits of
    // the old person get the new one; where the role already credits the new
    // person, the old credits go instead.
    void ReplacePerson(int roleID, TLookupItem* oldPerson, TLookupItem* newPerson);
    // Takes the credit out of the list and frees it; false when not in it.
    bool RemoveCredit(TDataItem* credit);

protected:
    int mMaxSize;
};

class TAlmanexCredit : public TCreditItem {
public:
    using TCreditItem::TCreditItem;

    // The credit's position in the online database's credit list; -1: none.
    int Sequence() const { return mSequence; }
    void SetSequence(int value) { mSequence = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    bool IsEqual(TDataItem* other) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

private:
    int mSequence = -1;
};

// The credits of one list as read from the file, before anything asked for
// them as items: what each record holds in 24 bytes instead of an item of
// more than 100. Most credits of a large collection are never shown or
// edited in a session. One block from the item pool: this header, then the
// entries.
class THeldCredits {
public:
    struct TEntry {
        TPersonLookupItem* person;
        std::int32_t id;
        std::int32_t index;
        std::int32_t roleID;
        std::int32_t sequence;
    };

    static THeldCredits* Make(std::span<const TEntry> entries, bool dirty);
    static void Free(THeldCredits* held) noexcept;

    std::span<const TEntry> Entries() const { return {reinterpret_cast<const TEntry*>(this + 1), mCount}; }
    // One flag for the whole list: a list whose credits differ keeps items.
    bool Dirty() const { return mDirty; }

private:
    THeldCredits(std::uint32_t count, bool dirty) : mCount(count), mDirty(dirty) {}
    static std::size_t BlockSize(std::size_t count);

    std::uint32_t mCount;
    bool mDirty;
};
static_assert(sizeof(THeldCredits::TEntry) == 24 && sizeof(THeldCredits) == 8);

class TAlmanexCreditList : public TCreditList {
public:
    using TCreditList::TCreditList;
    ~TAlmanexCreditList() override;
    TAlmanexCreditList(const TAlmanexCreditList&) = delete;
    TAlmanexCreditList& operator=(const TAlmanexCreditList&) = delete;

    // The read of an owner that hands the list out only through an accessor
    // that calls MakeHeldItems first: credits that hold nothing but their
    // role, person and place stay compact (see THeldCredits); any other
    // credit makes the list one of items. Otherwise as LoadFromStream.
    void LoadFromStreamHoldingCredits(TCryptReader& reader, int baseVersion, int appVersion);
    // Makes items of the credits held compact; every list operation reads
    // items. Safe from any thread.
    void MakeHeldItems() const
    {
        if (mHeld.load(std::memory_order_acquire))
            MakeHeldItemsNow();
    }
    // True while the credits are still in the compact form.
    bool HoldsCompactCredits() const { return mHeld.load(std::memory_order_acquire) != nullptr; }

    // Nil for a plain credit copied into the list.
    TAlmanexCredit* getItem(int index) const;
    // cbUnchecked: follows the online database; cbChecked: the user edited
    // it; cbGrayed: undecided (several items edited at once).
    TCheckBoxState Custom() const { return mCustom; }
    void SetCustom(TCheckBoxState value) { mCustom = value; }
    // Edited by the user, or held by an item not linked to the online database.
    bool IsCustom();
    void SortBySequenceNumbers();
    // The sequences 1, 2, 3 ... in list order.
    void UpdateSequenceNumbers();

    std::unique_ptr<TCreditItem> CreateNew() override;
    void CopyTo(TCreditList* destination, bool copyID, bool copyHash) override;
    bool IsEqual(TCreditList* other) override;
    void ClearAndFree() override;
    // Both read compact credits without making items of them: the quick
    // search reads every comic's credits.
    QString DisplayAll(int roleID) override;
    QString GenerateSearchString() override;
    // The list, then whether it is custom (a grayed state is stored as not
    // custom). Credits still held compact are written from that form.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

private:
    void MakeHeldItemsNow() const;
    // The reading's text over credits made for it from the compact form;
    // held tells whether there was one.
    template <typename Read> QString ReadHeld(Read read, bool& held);
    // The list's records, each credit compact while it can be.
    void LoadHoldingCredits(TCryptReader& reader, int baseVersion, int appVersion);
    // A credit of the list's class with what the entry holds.
    std::unique_ptr<TCreditItem> CreditOf(const THeldCredits::TEntry& entry, bool dirty);
    void FreeHeld() noexcept;

    TCheckBoxState mCustom = cbUnchecked;
    // Owned; nil once the credits are items (or when there never were any).
    mutable std::atomic<THeldCredits*> mHeld{nullptr};
};
