#pragma once
// What ties items, fields and pick lists together: the value of a
// multi-value field (an ordered reference list of pick-list values of the one
// list that serves the field), and the list infos of the field registry,
// which tell which pick list serves which fields.
#include "model/FlatIdMap.h"
#include "model/cLookupLists.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class TCreditList;

class TLookupItemRefList : public TDataRefList {
public:
    TLookupItemRefList(TDataObject* owner, TDataObject* parent, int lookupFieldID);

    int LookupFieldID() const { return mLookupFieldID; }

    TLookupItem* getItem(int index) const;
    // Replaces the reference at the index.
    void setItem(int index, TLookupItem* item);
    TLookupItem* FindFirst() const;
    // Nil adds nothing and answers -1.
    int Add(TDataItem* item) override;
    // Counts a use of every value; an empty list counts one item without value.
    void IncRefCount(int& noValueCount);
    // Whether the value is in the list; nil is "used" by an empty list.
    bool LookupItemUsed(TLookupItem* item) const;
    bool IsFull();
    // The multi-value form of setting a lookup field.
    void setValueAsLookupItem(TLookupItem* newItem, TLookupItem* oldItem, TCreditAction action);
    // Same count, and every value has an equivalent in the other, in any order.
    virtual bool IsEqual(TLookupItemRefList* other, int length);
    // Same count and the same values at the same positions.
    bool IsEqualOrdered(const TLookupItemRefList* other) const;
    virtual QString DisplayAll();
    virtual QString DisplayFull();
    TLookupItem* FindLookupItemByName(const QString& name) const;
    void ListAll(TLookupListEntries& entries, bool showDisplayNames, int order);
    virtual void LoadLookupItemRefListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite);
    void LoadTesselLookupItemRefListFromXML(const TXmlElement& element, const QString& itemTag);
    void MergeFromXMLNode(const TXmlElement& element, const QString& itemTag);
    // Appends, for each credit with a person, the value of this field's pick
    // list with that person's id (none found: nothing).
    void LoadFromCreditList(const TCreditList* credits);
    // Orders two lists value by value; a list that is a prefix of the other
    // comes first. Two nils are equal, so sorts by it stay strict weak orders.
    static int CompareLists(TLookupItemRefList* a, TLookupItemRefList* b);

    // The record: list begin, the values' ids, list end.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

protected:
    // The pick list that serves the field, through the collection root.
    TLookupList* LookupList();

    int mLookupFieldID;
};

class TSortLookupItemRefList : public TLookupItemRefList {
public:
    using TLookupItemRefList::TLookupItemRefList;
    TSortLookupItem* getItem(int index) const;
};

class TPersonLookupItemRefList : public TSortLookupItemRefList {
public:
    using TSortLookupItemRefList::TSortLookupItemRefList;
    TPersonLookupItem* getItem(int index) const;
    // Same count and the same persons at the same positions.
    bool IsEqual(TLookupItemRefList* other, int length) override;
    void CopyTo(TDataRefList* list);
    // Each person's sort name directly followed by its display name.
    QString GenerateSearchString();
};

// One pick list of a collection: its names, the list and the fields it serves.
class TLookupListInfo : public TDataItem {
public:
    TLookupListInfo(TDataObject* owner, int id, const QString& defaultName, TLookupList* lookupList, int firstFieldID,
                    int groupID, int releaseVersion);
    // The same for a list the info owns (the pick lists of user-defined fields).
    TLookupListInfo(TDataObject* owner, int id, const QString& defaultName, std::unique_ptr<TLookupList> lookupList,
                    int firstFieldID, int groupID, int releaseVersion);
    ~TLookupListInfo() override;

    const QString& DefaultName() const { return mDefaultName; }
    void SetDefaultName(const QString& value) { mDefaultName = value; }
    TLookupList* List() const { return mLookupList; }
    // Drops the reference (and a list the info owns) when the list is freed.
    void ReleaseList();
    const std::vector<int>& Fields() const { return mFields; }
    int GroupID() const { return mGroupID; }
    int ReleaseVersion() const { return mReleaseVersion; }
    bool IsDynamic() const { return mIsDynamic; }
    void SetIsDynamic(bool value) { mIsDynamic = value; }
    bool FieldsAsLabel() const { return mFieldsAsLabel; }
    void SetFieldsAsLabel(bool value) { mFieldsAsLabel = value; }
    bool UserCanEdit() const { return mUserCanEdit; }
    void SetUserCanEdit(bool value) { mUserCanEdit = value; }

    void AddField(int fieldID);
    void RemoveField(int fieldID);
    bool HasDynamicField();
    bool ServesField(int fieldID) const;

    // The main field's label when FieldsAsLabel, else the default name.
    QString Label_();
    QString FieldLabel() { return Label_(); }
    QString name();
    QString CaptionName();

    // A list info is never stored by itself.
    void SaveToStream(TCryptWriter&) override {}
    void LoadFromStream(TCryptReader&, int, int) override {}

private:
    QString mDefaultName;
    TLookupList* mLookupList;
    std::unique_ptr<TLookupList> mOwnedList;
    std::vector<int> mFields;
    int mGroupID;
    int mReleaseVersion;
    bool mIsDynamic = false;
    bool mFieldsAsLabel = true;
    bool mUserCanEdit = true;
};

// Moves on with every change of which info serves which field: what was
// found through the infos before it moved may no longer hold.
std::uint64_t ListInfoFieldsEpoch();

class TLookupListInfoList : public TDataList {
public:
    using TDataList::TDataList;

    TLookupListInfo* getItem(int index) const;
    TLookupListInfo* getListInfoFromFieldID(int fieldID) const;
    TLookupListInfo* getListInfoFromField(const TDataField* field) const;
    TLookupListInfo* getListInfoFromList(const TLookupList* list) const;
    // Adds the new field to the info that serves the existing one.
    bool AddField(int existingFieldID, int newFieldID);
    TLookupListInfo* AddListInfo(std::unique_ptr<TLookupListInfo> info);
    void ClearAndFree() override;

protected:
    void ItemJoined(TDataItem* item) override;
    void ItemLeaving(TDataItem* item) override;

private:
    // The info serving each field id, built on the first look-up after the
    // members or any info's fields changed (every credit read asks for its
    // role's list). Read on the graphical thread, as all collection data.
    mutable TFlatIdMap<TLookupListInfo*> mByFieldID;
    mutable std::uint64_t mByFieldIDEpoch = 0;
};
