#pragma once
// The book item: the product-independent part of every main item of a
// collection. Covers and backdrop, the barcode, an issue number, three
// prices, purchase and publication dates, the rare flag, the pick-list values
// every book product has, typed links, and the sections: one main section
// with the item's own title, series and credits, and the further sections
// (stories). The product class derives from it and makes the sections.
#include "model/cCheckField.h"
#include "model/cData.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cURLItem.h"
#include "model/PackedText.h"
#include "storage/RareText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TSortLookupItem;
class TURLLookupItem;
class TPersonLookupItem;
class TSection;
class TSectionList;
class TSeriesLookupItem;
class TBookItemRoot;

// The sections of an item, walked as a list: its stories, or its main
// section alone (an item holds no list for that one entry). Valid while the
// item's sections stay as they are.
class TSectionRange {
public:
    explicit TSectionRange(const TDataListBase& stories)
        : mBegin(std::to_address(stories.begin())), mEnd(std::to_address(stories.end()))
    {
    }
    explicit TSectionRange(TDataItem* mainSection) : mMain(mainSection), mMainOnly(true) {}
    TDataItem* const* begin() const { return mMainOnly ? &mMain : mBegin; }
    TDataItem* const* end() const { return mMainOnly ? &mMain + (mMain ? 1 : 0) : mEnd; }
    int Count() const { return static_cast<int>(end() - begin()); }
    TDataItem* getItem(int index) const { return begin()[index]; }

private:
    TDataItem* const* mBegin = nullptr;
    TDataItem* const* mEnd = nullptr;
    TDataItem* mMain = nullptr;
    bool mMainOnly = false;
};

// Money: the amount times 10000; kNoPrice (-1.0000) means not set.
using TMoney = std::int64_t;
inline constexpr TMoney kNoPrice = -10000;
// A price stored as a float in old records; a value that is no number (a
// damaged record) is no price.
TMoney FloatToMoney(double value);
// An issue number of this value means none.
inline constexpr int kNoIssueNr = -2147483647;

class TBookItem : public TDataItem {
public:
    // The item's root must exist: the dates take its year list.
    TBookItem(TDataObject* owner, TDataObject* parent);
    ~TBookItem() override;

    TBookItemRoot* BookItemRoot();
    QString CoverFront() const { return mCoverFront; }
    void SetCoverFront(const QString& value) { mCoverFront = value; }
    QString CoverBack() const { return mCoverBack; }
    void SetCoverBack(const QString& value) { mCoverBack = value; }
    QString ISBN() const { return mISBN; }
    void SetISBN(const QString& value) { mISBN = value; }
    int IssueNr() const { return mIssueNr; }
    void SetIssueNr(int value) { mIssueNr = value; }
    TMoney PurchasePrice() const { return mPurchasePrice; }
    void SetPurchasePrice(TMoney value) { mPurchasePrice = value; }
    TMoney CurrentPrice() const { return mCurrentPrice; }
    void SetCurrentPrice(TMoney value) { mCurrentPrice = value; }
    TMoney CoverPrice() const { return mCoverPrice; }
    void SetCoverPrice(TMoney value) { mCoverPrice = value; }
    TPartialDate& PurchaseDate() const { return mPurchaseDate; }
    TPartialDate& PublicationDate() const { return mPublicationDate; }
    TCheckBoxState Rare() const { return mRare; }
    void SetRare(TCheckBoxState value) { mRare = value; }
    TSortLookupItem* Format() const { return mFormat; }
    void SetFormat(TSortLookupItem* value) { mFormat = value; }
    TSortLookupItemRefList& Genre() const { return mGenre; }
    TURLLookupItem* Publisher() const { return mPublisher; }
    void SetPublisher(TURLLookupItem* value) { mPublisher = value; }
    TSortLookupItem* PrintedBy() const { return mPrintedBy; }
    void SetPrintedBy(TSortLookupItem* value) { mPrintedBy = value; }
    TSortLookupItem* Country() const { return mCountry; }
    void SetCountry(TSortLookupItem* value) { mCountry = value; }
    TSortLookupItem* Language() const { return mLanguage; }
    void SetLanguage(TSortLookupItem* value) { mLanguage = value; }
    TSortLookupItem* Store() const { return mStore; }
    void SetStore(TSortLookupItem* value) { mStore = value; }
    // A legacy value of old files and item XML; never written or compared.
    TSortLookupItem* Condition() const { return mCondition; }
    void SetCondition(TSortLookupItem* value) { mCondition = value; }
    TPersonLookupItem* _Owner() const { return mOwnerPerson; }
    void Set_Owner(TPersonLookupItem* value) { mOwnerPerson = value; }
    TSortLookupItem* Location() const { return mLocation; }
    void SetLocation(TSortLookupItem* value) { mLocation = value; }
    TTypedURLList& Links() const { return mLinks; }
    TSortLookupItemRefList& Tag() const { return mTag; }
    TSection* MainSection() const { return mMainSection.get(); }
    TSectionList* SectionList() const { return mSectionList.get(); }
    // Every section of the item: the stories when it has any, else the main
    // section alone.
    TSectionRange VirtualSectionList() const;
    bool SectionEdited() const { return mSectionEdited; }
    void SetSectionEdited(bool value) { mSectionEdited = value; }

    // --- New virtual operations ---
    virtual QString GetSortTitleString();
    virtual QString GetSeriesSortString();
    // The text a series sorts by, which GetSeriesSortString gives for the
    // item's own series and the first letter of the series field comes from.
    virtual QString SeriesSortStringOf(TSeriesLookupItem* series);

    // --- Overrides ---
    void SetFrontImageFile(const QString& path) override;
    void SetBackImageFile(const QString& path) override;
    QString GetBackdrop() override;
    void SetBackdrop(const QString& path) override;
    // Thumbnails of book items are PNG files.
    QString GetThumbExtension() override;
    QString GetDisplayString() override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddDetailsToList(TDataRefList& list) override;
    // The node shows the collection status as its state image when the
    // setting asks for it; an item node never has children.
    TTreeNode* AddToTree(TTreeList& tree, TTreeNode* parentNode) override;
    TTreeNode* AddToTreeList(TTreeList& treeList, TTreeNode* parentNode) override;
    void Init() override;
    QString GetFrontImageFile() override;
    QString GetBackImageFile() override;
    QString GetBarcode() override;
    TTypedURLList* GetLinks() override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEqual(TDataItem* other) override;
    void ConvertPrice(double factor) override;
    bool CanConvertPrice(double factor) const override;
    // The price times the factor; nothing when money cannot hold the result.
    static std::optional<TMoney> ConvertedPrice(TMoney price, double factor);
    void Capitalize() override;
    void SetSortTitle(bool changeWhenDifferent) override;
    void UpdateYearList(TDataField* field, TLookupListInfo* listInfo) override;
    // The item's own values, then those of every section.
    void RemoveUserDefinedValues(const TDataListBase& userFields) override;
    void ChangeListType(const TListTypeSet& newListTypes, int fieldID) override;
    void ChangeFieldType(std::uint8_t newType, int fieldID) override;
    int LostUserValues(int fieldID, std::uint8_t newType, const TListTypeSet* newListTypes) override;
    // The item's own test first, then each story until one matches.
    bool ContainsText(const QString& text, bool caseSensitive) override;
    bool RegExp(const QString& pattern) override;
    bool ContainsQuickSearchText(const QString& text, bool caseSensitive) override;

    // Values by field id.
    QString getValueAsString(TDataField* field, bool inherit) override;
    int getValueAsInteger(TDataField* field) override;
    int getValueAsBool(TDataField* field) override;
    TDateTime getValueAsDateTime(TDataField* field) override;
    TPartialDate* getValueAsPartialDate(TDataField* field) override;
    double getValueAsFloat(TDataField* field) override;
    TCreditList* getValueAsCreditList(TDataField* field, bool inherit) override;
    TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    // The dates, prices, single pick-list values and the main section's
    // values of a book; the rest as the base item.
    bool PrefetchValue(TDataField* field, int step) override;
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    bool IsCreditlimitReached(TDataField* field) override;
    void updateFileref(TDataField* field, const QString& path) override;
    void UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem) override;
    void CollectLookupItems(TDataField* field, std::vector<TLookupItem*>& values) override;
    void AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter) override;
    bool LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit) override;

protected:
    // The series field's first letter is its series' sort text: the same
    // for every item of one series.
    bool FirstLetterValue(TDataField* field, TLookupItem*& value) override;
    QString FirstLetterTextOfValue(TDataField* field, TLookupItem* value) override;
    // The product's constructor gives the item its sections.
    void SetSections(std::unique_ptr<TSection> mainSection, std::unique_ptr<TSectionList> sections);
    // The single pick-list value of a book field (11, 13, 17, 18, 20, 24,
    // 29, 57); false for other fields.
    bool HasSingleLookup(int fieldID) const;
    TLookupItem* SingleLookup(int fieldID) const;
    void SetSingleLookup(int fieldID, TLookupItem* item);
    TMoney* PriceOfField(int fieldID);
    // The purchase date for 25 and 58, the publication date for 39 and 59.
    TPartialDate* DateOfField(int fieldID) const;
    // The look-ahead of a value the main section holds (see PrefetchValue).
    bool PrefetchMainSectionValue(int fieldID, int step) const;
    // The look-ahead of a credit role of the main section.
    bool PrefetchMainSectionCredits(int fieldID, int step) const;
    // The value of the pick list serving the field with that stored id.
    TLookupItem* FindInListOfField(int fieldID, int id);
    // The state image of the collection status; -1 for none.
    void SetCollectionIndicator(TTreeNode* node);
    // Whether the test holds for one of the stories, tried in order.
    bool AnyStory(const std::function<bool(TDataItem*)>& test) const;

    TPackedText mCoverFront;
    TPackedText mCoverBack;
    // Few items have a backdrop of their own.
    TPackedText mBackdrop;
    TPackedText mISBN;
    int mIssueNr = kNoIssueNr;
    TCheckBoxState mRare = cbUnchecked;
    bool mSectionEdited = false;
    TMoney mPurchasePrice = kNoPrice;
    TMoney mCurrentPrice = kNoPrice;
    TMoney mCoverPrice = kNoPrice;
    // Held in place, not behind a pointer; handed out to change as before.
    mutable TPartialDate mPurchaseDate;
    mutable TPartialDate mPublicationDate;
    TSortLookupItem* mFormat = nullptr;
    // The lists are held in place, handed out to change as before.
    mutable TSortLookupItemRefList mGenre;
    TURLLookupItem* mPublisher = nullptr;
    TSortLookupItem* mPrintedBy = nullptr;
    TSortLookupItem* mCountry = nullptr;
    TSortLookupItem* mLanguage = nullptr;
    TSortLookupItem* mStore = nullptr;
    TSortLookupItem* mCondition = nullptr;
    TPersonLookupItem* mOwnerPerson = nullptr;
    TSortLookupItem* mLocation = nullptr;
    mutable TTypedURLList mLinks;
    mutable TSortLookupItemRefList mTag;
    std::unique_ptr<TSection> mMainSection;
    std::unique_ptr<TSectionList> mSectionList;
};

// A price as the program shows it: currency symbol and position, two
// decimals and the separators of the program's format settings.
QString CurrencyToText(TMoney value);
