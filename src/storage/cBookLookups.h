#pragma once
// The book layer's own pick-list values and lists: series with their series
// data (issue count, frequency, completeness, ISSN, web address, online id,
// backdrop), characters of the online reference database with a name and a
// real name, and the country, language and frequency lists with their
// localised initial values.
#include "model/cCredits.h"
#include "model/cPersonLookups.h"

class TBookItemRoot;

// A series: the pick-list value of the series field.
class TSeriesLookupItem : public TSortLookupItem {
public:
    TSeriesLookupItem(TDataObject* owner, TDataObject* parent);

    // The text "    -    " is the empty ISSN the edit mask leaves behind.
    static inline const QString kEmptyISSN = QStringLiteral("    -    ");

    int IssueCount() const { return mIssueCount; }
    void SetIssueCount(int value) { mIssueCount = value; }
    TSortLookupItem* Frequency() const { return mFrequency; }
    void SetFrequency(TSortLookupItem* value) { mFrequency = value; }
    bool Complete() const { return mComplete; }
    void SetComplete(bool value) { mComplete = value; }
    const QString& ISSN() const { return mISSN; }
    void SetISSN(const QString& value) { mISSN = value; }
    const QString& Url() const { return mUrl; }
    void SetUrl(const QString& value) { mUrl = value; }
    int KvxSeriesID() const { return mKvxSeriesID; }
    void SetKvxSeriesID(int value) { mKvxSeriesID = value; }
    const QString& Backdrop() const { return mBackdrop; }
    void SetBackdrop(const QString& value) { mBackdrop = value; }
    const QString& QuickSearchPublisher() const { return mQuickSearchPublisher; }

    // The text the series sorts on: the sort name, or the display name when
    // sorting on titles is off and series are not shown by sort name.
    QString getSeriesSort();
    // Same display name and the same online series id.
    virtual bool IsEquivalentTessel(TDataItem* other, int length);

    QString GetDisplayString() override;
    int GetImageIndexNormal() override;
    int GetImageIndexSelected() override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void Init() override;
    QString GetQuickSearchCardBottomString() override;
    // The front cover of the first item of the series that has one on disk;
    // on the way the publisher of the first item becomes the card's bottom line.
    QString GetQuickSearchCardCover() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    int getValueAsInteger(TDataField* field) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    // The frequency (2001) is the only pick-list value of a series.
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    void updateFileref(TDataField* field, const QString& path) override;
    bool hasValueAsLookupItem(TDataField* field) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    int CompareWithItem(TLookupItem* other) override;

private:
    TBookItemRoot* BookRoot();

    int mIssueCount = 0;
    TSortLookupItem* mFrequency = nullptr;
    bool mComplete = false;
    QString mISSN;
    QString mUrl;
    int mKvxSeriesID = 0;
    QString mBackdrop;
    QString mQuickSearchPublisher;
};

class TSeriesLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;

    TSeriesLookupItem* getItem(int index) const;
    TSeriesLookupItem* GetLookupItemByName(const QString& name);
    // The first series in list order with that online id; nil for 0 or less.
    TSeriesLookupItem* GetLookupItemByKvxID(int id) const;
    // By display and sort name; nil for nil.
    TLookupItem* FindLookupItemByItem(TLookupItem* item) override;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

// A character of the online reference database: a person-like value with a
// character name (2004) and a real name (2007).
class TAlmanexCharacterLookupItem : public TAlmanexPersonLookupItem {
public:
    using TAlmanexPersonLookupItem::TAlmanexPersonLookupItem;

    const QString& Name() const { return mName; }
    void SetName(const QString& value)
    {
        mName = value;
        NamesChanged();
    }
    const QString& RealName() const { return mRealName; }
    void SetRealName(const QString& value) { mRealName = value; }

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    QString GetSortName() override;
    void LoadFromJSON(const QJsonObject& object) override;
    // "name (real name)", or the name alone; an empty result keeps the old one.
    void GenerateDisplayname() override;
    // From the name: "The Flash" sorts as "Flash, The", "Wayne, Bruce" as
    // "Bruce Wayne"; a one-word name sorts by the display name.
    void GenerateSortName() override;
    void SetPersonSortName(const QString& firstName, const QString& lastName, const QString& prefix) override;

private:
    // The record of files before base version 340: the older person layouts,
    // then the names made from their parts.
    void LoadOldCharacterRecord(TCryptReader& reader, int baseVersion, int appVersion);

    QString mName;
    QString mRealName;
};

class TAlmanexCharacterLookupList : public TAlmanexPersonLookupList {
public:
    using TAlmanexPersonLookupList::TAlmanexPersonLookupList;
    TAlmanexCharacterLookupItem* getItem(int index) const;
    TAlmanexCharacterLookupItem* GetLookupItemByName(const QString& name);

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

// The lists with localised initial values, sorted by name.
class TCountryLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

class TLanguageLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

class TFrequencyLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

// A credit of a character in a section; its role is always the character
// field (49) and its person a character.
class TAlmanexCharacterCredit : public TAlmanexCredit {
public:
    TAlmanexCharacterCredit(TDataObject* owner, TDataObject* parent);

    // The character's elements directly in the credit's element, then the sequence.
    void AddToXMLNode(TXmlElement& element, int level) override;
    // The character named by the element: an equivalent one of the root's
    // characters list, else a new one added to it.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
};

class TAlmanexCharacterCreditList : public TAlmanexCreditList {
public:
    using TAlmanexCreditList::TAlmanexCreditList;

    // Files before base version 340 hold bare character ids; an unknown id
    // gives a credit without a character.
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    std::unique_ptr<TCreditItem> CreateNew() override;
};
