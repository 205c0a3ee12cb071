#pragma once
// The comic pick lists with their default contents (publishers, imprints,
// genres, formats, grades, grading companies, key levels), the grade value
// with its short name, and the comic series with its pull-list and
// missing-issues flags and the data field of its column list.
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "storage/cBookLookups.h"

class TComicRoot;

// Default contents are added by name with the list kept in sort-name order.
class TComicPublisherLookupList : public TURLLookupList {
public:
    using TURLLookupList::TURLLookupList;
    void Init() override;
};

class TComicImprintLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

// The genres and formats are language texts, read when the list is filled.
class TComicGenreLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

class TComicFormatLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

class TComicTagLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
};

class TGradingCompanyLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

// The three key levels of the current language.
class TKeyLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;
    void Init() override;
};

// A grade: its display name is the grade's name in the current language,
// its sort name the grade number ("0.1" .. "10.0", "NG", "PG", "CVR", "ART").
class TGradeLookupItem : public TSortLookupItem {
public:
    using TSortLookupItem::TSortLookupItem;

    const QString& ShortName() const { return mShortName; }
    void SetShortName(const QString& value) { mShortName = value; }

    // The sort item record, then the short name (from application version 2341).
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    // The short name is only taken when the item has none yet.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    // Exactly "displayname" and "rating" (the grade number).
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    // The grades without a number (NG, PG, CVR, ART) come after the numeric
    // ones whichever way the list is sorted.
    int CompareWithItem(TLookupItem* other) override;

private:
    QString mShortName;
};

class TGradeLookupList : public TSortLookupList {
public:
    using TSortLookupList::TSortLookupList;

    // Grades 1 to 31 of the grade table (row 0 "no grade" is not a value).
    void Init() override;
    TGradeLookupItem* getItem(int index) const;
    // Finds only (trimmed, ignoring case); a grade is never added by name.
    TGradeLookupItem* GetLookupItemByName(const QString& name);
    // The grade row (0..31) of the grade item of that name; 0 when no item
    // has the name or its number is no row's.
    int GetGradeByName(const QString& name);

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

// A series of the comic collection.
class TComicSeriesLookupItem : public TSeriesLookupItem {
public:
    using TSeriesLookupItem::TSeriesLookupItem;

    bool OnPullList() const { return mOnPullList; }
    void SetOnPullList(bool value) { mOnPullList = value; }
    bool IgnoreMissing() const { return mIgnoreMissing; }
    void SetIgnoreMissing(bool value) { mIgnoreMissing = value; }

    // The series record, then ignore-missing and on-pull-list (from
    // application version 2171).
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    // From the online collection service: id, names and the three flags.
    void LoadTesselFieldsFromXMLNode(const TXmlElement& element) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    bool IsEquivalentTessel(TDataItem* other, int length) override;

private:
    bool mOnPullList = false;
    bool mIgnoreMissing = false;
};

class TComicSeriesLookupList : public TSeriesLookupList {
public:
    using TSeriesLookupList::TSeriesLookupList;
    TComicSeriesLookupItem* getItem(int index) const;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

// The series field: the series columns, then ignore-missing.
class TComicSeriesLookupDataField : public TSeriesLookupDataField {
public:
    using TSeriesLookupDataField::TSeriesLookupDataField;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

// The icon keyword of a publisher or imprint from its sort name (lower
// case); empty when no rule matches.
QString PublisherLogoKeyword(const QString& sortName);
QString ImprintLogoKeyword(const QString& sortName);
// The keyword tables of the template icons.
const QStringList& PublisherLogoKeywords();
const QStringList& ImprintLogoKeywords();
