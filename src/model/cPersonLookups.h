#pragma once
// Two kinds of person values: loaners, who also keep an e-mail and a postal
// address (every loan refers to one), and persons of the online reference
// database, who carry that database's id so that look-ups, updates and
// merges match them by id instead of by name.
#include "model/cLookupLists.h"

class TLoanerLookupItem : public TPersonLookupItem {
public:
    using TPersonLookupItem::TPersonLookupItem;

    const QString& Email() const { return mEmail; }
    void SetEmail(const QString& value) { mEmail = value; }
    const QString& Address() const { return mAddress; }
    void SetAddress(const QString& value) { mAddress = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    // Copies keep the e-mail and the address with the person's names.
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

private:
    QString mEmail;
    QString mAddress;
};

class TLoanerLookupList : public TPersonLookupList {
public:
    using TPersonLookupList::TPersonLookupList;
    TLoanerLookupItem* getItem(int index) const;
    TLoanerLookupItem* GetLookupItemByName(const QString& name) override;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

class TAlmanexPersonLookupItem : public TPersonLookupItem {
public:
    using TPersonLookupItem::TPersonLookupItem;

    // The person's id in the online reference database; -1 for none.
    int AlmanexId() const { return mAlmanexId; }
    void SetAlmanexId(int value) { mAlmanexId = value; }
    // What the online person search reports; never stored.
    const QString& KnownFor() const { return mKnownFor; }
    void SetKnownFor(const QString& value) { mKnownFor = value; }
    int Score() const { return mScore; }
    void SetScore(int value) { mScore = value; }

    void Init() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    int getValueAsInteger(TDataField* field) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    // Fills only what is still empty, so names the user chose stay.
    void LoadFromJSON(const QJsonObject& object) override;
    bool DiffCustom(TLookupItem* target) override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

private:
    int mAlmanexId = -1;
    QString mKnownFor;
    int mScore = 0;
};

class TAlmanexPersonLookupList : public TPersonLookupList {
public:
    using TPersonLookupList::TPersonLookupList;
    TAlmanexPersonLookupItem* getItem(int index) const;
    TAlmanexPersonLookupItem* GetLookupItemByName(const QString& name) override;
    // The first person with the id, in list order; nil for a negative id.
    TAlmanexPersonLookupItem* FindLookupItemByAlmanexId(int id) const;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};
