#pragma once
// References to fields of the registry: the columns of a list view (with
// their widths), the keys of a sort order, the levels of the folder tree and
// the fields pre-filled on new items. A reference list owns its reference
// objects, never the fields. Named reference lists are the presets the
// field-set manager keeps per use; they are stored in its preset files (XML)
// or under a section of the settings' registry, never in the collection file.
#include "model/cData.h"

#include <vector>

class TXmlElement;
class TMetaInfo;
class TRegistryIniFile;
class TAddAutoField;

class TDataFieldRef : public TDataItem {
public:
    TDataFieldRef(TDataObject* owner, TDataObject* parent, TDataField* field);
    TDataField* Field() const { return mDataField; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

protected:
    TDataField* mDataField;
};

class TColumnField : public TDataFieldRef {
public:
    TColumnField(TDataObject* owner, TDataObject* parent, TDataField* field, int columnWidth);
    int ColumnWidth() const { return mColumnWidth; }
    int GetColumnWidth() const { return mColumnWidth; }
    void SetColumnWidth(int value) { mColumnWidth = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    int mColumnWidth;
};

// One key of a sort order: 1 ascending, -1 descending.
class TSortField : public TDataFieldRef {
public:
    TSortField(TDataObject* owner, TDataObject* parent, TDataField* field, int sortOrder);
    int SortOrder() const { return mSortOrder; }
    void SetSortOrder(int value) { mSortOrder = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    int mSortOrder;
};

// One level of the folder tree.
class TGroupField : public TDataFieldRef {
public:
    using TDataFieldRef::TDataFieldRef;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
};

// A pre-filled field with its value holder, which the collection root's
// automatic-field maker builds for the field's kind.
class TPrefillField : public TDataFieldRef {
public:
    TPrefillField(TDataObject* owner, TDataObject* parent, TDataField* field);
    ~TPrefillField() override;

    // The holder; nil for an entry without a field.
    TAddAutoField* FieldData() const { return mFieldData.get(); }
    // The holder's value text; setting it on an entry without a holder does nothing.
    QString ValueText() const;
    void SetValueText(const QString& value);
    // Whether a date holder fills in the current date (its state is checked).
    bool UseNow() const;
    void SetUseNow(bool value);

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    std::unique_ptr<TAddAutoField> mFieldData;
};

class TDataFieldRefList : public TDataList {
public:
    TDataFieldRefList(TDataObject* owner, TDataObject* parent, TListType listType);
    const QString& name() const { return mName; }
    void SetName(const QString& value) { mName = value; }
    TListType ListType() const { return mListType; }
    TDataFieldRef* getItem(int index) const;

    // Appends the entry; its position.
    virtual int AddDataFieldRef(std::unique_ptr<TDataFieldRef> entry);
    // The first entry of the field; -1 / nil when none or for nil.
    int FindIndexByField(const TDataField* field) const;
    TDataFieldRef* FindDataFieldRefByByField(const TDataField* field) const;
    // Removes and frees the field's entry; nothing when there is none.
    void RemoveByField(const TDataField* field);
    // Appends copies of the other list's entries.
    void AddCopiesOf(const TDataFieldRefList& other);
    // Rebuilds the entries from the registry defaults of the list type.
    virtual void ResetToDefault() = 0;

    // The registry form: "Count" in the section, "Field" (and the entry's own
    // value) under section + "\" + n. Ids the registry does not know are
    // skipped; a section without entries gives the defaults where the list
    // kind has them.
    virtual void Load(TRegistryIniFile& registry, const QString& section);
    virtual void Save(TRegistryIniFile& registry, const QString& section);

    // One "column" element per entry, with the field id and the entry's own
    // attributes.
    virtual void AddDataFieldRefListToXMLNode(TXmlElement& element) const;
    // When the element holds at least one "column" element, the list is
    // emptied and refilled with the entries whose field the open collection
    // has.
    virtual void LoadDataFieldRefListFromXMLNode(const TXmlElement& element);

    // The entries' field names joined by "; ".
    QString GetDisplayString() override;
    // A list never makes entries by itself.
    TDataItem* AddNew() override { return nullptr; }

protected:
    virtual void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const;
    // A new entry read from the element; nil when it is not taken.
    virtual std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) = 0;
    // A new entry read from a registry key; nil when it is not taken.
    virtual std::unique_ptr<TDataFieldRef> ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                             const QString& key) = 0;
    virtual void WriteRegistryEntry(TDataFieldRef&, TRegistryIniFile&, const QString&) {}
    // Whether an empty registry section gives the defaults.
    virtual bool DefaultsForEmptySection() const { return true; }
    // The id of an entry without a readable "id".
    virtual int DefaultEntryID() const { return 1; }
    void AddEntry(std::unique_ptr<TDataFieldRef> entry);
    // The field of an id in the registry of the open collection; nil when none.
    TDataField* RegistryField(int id) const;

    QString mName;
    TListType mListType;
};

class TColumnFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TColumnField* getItem(int index) const;
    // A column of the field with the width; nothing for a nil field.
    TColumnField* AddColumn(TDataField* field, int width);
    void ResetToDefault() override;

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
    std::unique_ptr<TDataFieldRef> ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                     const QString& key) override;
    void WriteRegistryEntry(TDataFieldRef& entry, TRegistryIniFile& registry, const QString& key) override;
};

class TSortFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TSortField* getItem(int index) const;
    TSortField* AddSortField(TDataField* field, int order);
    void ResetToDefault() override;
    // "~" before the name of a descending key; joined by "; ".
    QString GetDisplayString() override;
    // The name := the display string.
    void GenerateName();

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
    std::unique_ptr<TDataFieldRef> ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                     const QString& key) override;
    void WriteRegistryEntry(TDataFieldRef& entry, TRegistryIniFile& registry, const QString& key) override;
};

class TGroupFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    using TDataList::AddCopies;
    TGroupField* getItem(int index) const;
    TGroupField* AddGroupField(TDataField* field);
    void ResetToDefault() override;
    // The name made of the entries' field names joined by " / ".
    void GenerateName();
    // Appends a copy of each entry of the other list, owned by this list.
    void AddCopies(const TDataFieldRefList& other);

protected:
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
    std::unique_ptr<TDataFieldRef> ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                     const QString& key) override;
    bool DefaultsForEmptySection() const override { return false; }
};

// A pre-fill set: the fields new items are filled with, each with its value
// holder. Only the field-set manager's XML file keeps it.
class TPrefillFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TPrefillField* getItem(int index) const;
    TPrefillField* AddPrefillField(TDataField* field);
    // The first entry whose field has that id; nil when none.
    TPrefillField* FindPrefillFieldByFieldID(int fieldID) const;
    void ResetToDefault() override;
    // Pre-fill sets are not kept in the registry.
    void Load(TRegistryIniFile&, const QString&) override {}
    void Save(TRegistryIniFile&, const QString&) override {}

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
    std::unique_ptr<TDataFieldRef> ReadRegistryEntry(TDataField*, TRegistryIniFile&, const QString&) override
    {
        return nullptr;
    }
    int DefaultEntryID() const override { return -1; }
};

// The registry defaults of a list type: the registry keeps its per-list-type
// tables indexed by the list type's number.
const std::vector<int>* DefaultColumnFieldIDs(TMetaInfo& metaInfo, TListType listType);
const std::vector<std::vector<int>>* DefaultGroupFieldPresets(TMetaInfo& metaInfo, TListType listType);
