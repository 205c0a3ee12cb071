#pragma once
// The collection root of the book layer: the part of the product root that
// every book-type product shares. It holds the book pick lists, answers the
// root's product questions for book items (rating, barcode and cover fields,
// XML paths of fields, list types) and keeps the collection-status list
// filled. It adds nothing to the collection file: the pick lists are stored
// through the registry's list infos.
#include "model/cRootItem.h"

class TSortLookupList;
class TURLLookupList;
class TPersonLookupList;
class TYearLookupList;
class TSeriesLookupList;
class TAlmanexCharacterLookupList;

class TBookItemRoot : public TRootItem {
public:
    // Creates every book pick list. A product root that needs its own class
    // of series calls ReplaceSeriesList before it creates its registry.
    TBookItemRoot(TDataObject* owner = nullptr, TDataObject* parent = nullptr);
    ~TBookItemRoot() override;

    TYearLookupList* YearList() const { return mYearList; }
    TSortLookupList* GenreList() const { return mGenreList; }
    TSortLookupList* TagList() const { return mTagList; }
    TSeriesLookupList* SeriesList() const { return mSeriesList; }
    TSortLookupList* FormatList() const { return mFormatList; }
    TURLLookupList* PublisherList() const { return mPublisherList; }
    TSortLookupList* PrintedByList() const { return mPrintedByList; }
    TSortLookupList* CountryList() const { return mCountryList; }
    TSortLookupList* LanguageList() const { return mLanguageList; }
    TSortLookupList* StoreList() const { return mStoreList; }
    TSortLookupList* ConditionList() const { return mConditionList; }
    TPersonLookupList* OwnerList() const { return mOwnerList; }
    TSortLookupList* FrequencyList() const { return mFrequencyList; }
    TPersonLookupList* UserLookupObsolete1List() const { return mUserLookupObsolete1List; }
    TPersonLookupList* UserLookupObsolete2List() const { return mUserLookupObsolete2List; }
    TSortLookupList* LocationList() const { return mLocationList; }
    TSortLookupList* DynRatingList() const { return mDynRatingList; }
    TAlmanexCharacterLookupList* CharactersList() const { return mCharactersList; }
    TPersonLookupList* CreditList() const { return mCreditList; }
    TPersonLookupList* TranslatorListObsolete() const { return mTranslatorListObsolete; }
    TPersonLookupList* CoverDesignerListObsolete() const { return mCoverDesignerListObsolete; }
    TPersonLookupList* EditorListObsolete() const { return mEditorListObsolete; }

    // Whether a series takes a backdrop from XML: with overwrite, or when it
    // has none yet.
    virtual bool shouldOverwriteSeriesBackdrop(bool overwrite, bool updating, const QString& newValue,
                                               const QString& currentBackdrop);
    // The frequency list counts the uses its values get from the series.
    void RefreshLookupListRefCountForLookupLists(TLookupListInfo* listInfo) override;
    using TRootItem::RefreshLookupFieldRefCount;
    // Counts over the items: an item whose filter looks at sections counts
    // once when any of its sections passes, with its own values.
    void RefreshLookupFieldRefCount(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                    TByteSet collectionStatusFilter, bool exclude, int& noneRefCount,
                                    TCountedItemVisitor* visitor = nullptr) override;
    // Counts over the sections: every section that passes the filters adds
    // its own values.
    void RefreshLookupRefCountForSections(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                          TByteSet collectionStatusFilter, int& noneRefCount);

    // The generic move, then the user-defined values of the item's main
    // section and of each of its sections take this root's fields.
    void MergeItem(TRootItem* source, TDataItem* item, int itemIndex) override;
    void MergeUserDefinedValuesSection(TDataItem* section);

    // Character credits for the character field (49).
    std::unique_ptr<TCreditItem> CreateCredititemForField(TDataObject* owner, TDataObject* parent,
                                                          int fieldID) override;
    int getRatingField() override;
    int getBarcodeFieldID() override;
    TDataList* GetYearList() override;
    void InitStrings() override;
    QString getXMLTagName(int fieldID, TListType listType) override;
    QString getListTypeName(TListType listType) override;
    TListTypeSet getListTypeSet() override;
    TDataField* getFrontCoverField() override;
    TDataField* getBackCoverField() override;
    TDataField* getDefaultFilterField() override;
    // Digits, "-", "X" and "x" only, and more than six ISBN characters.
    bool IsValidBarcode(const QString& barcode) override;

    // Whether this collection is the example collection of the documents
    // product folder (compared exactly, letter case included).
    bool GetIsDemoDB();

protected:
    // Puts a product's own series list in place of the book series list
    // before the registry refers to it; the old, empty list stays with the
    // root's other lists until the root goes.
    void ReplaceSeriesList(std::unique_ptr<TSeriesLookupList> list);
    // The same for a product's own classes of the genre, format, publisher
    // and tag lists (lists with default contents of the product).
    void ReplaceGenreList(std::unique_ptr<TSortLookupList> list);
    void ReplaceFormatList(std::unique_ptr<TSortLookupList> list);
    void ReplacePublisherList(std::unique_ptr<TURLLookupList> list);
    void ReplaceTagList(std::unique_ptr<TSortLookupList> list);
    // A product whose creators carry the online database's person ids.
    void ReplaceCreditList(std::unique_ptr<TPersonLookupList> list);

private:
    TYearLookupList* mYearList = nullptr;
    TSortLookupList* mPrintedByList = nullptr;
    TSortLookupList* mLanguageList = nullptr;
    TSortLookupList* mCountryList = nullptr;
    TSortLookupList* mStoreList = nullptr;
    TSortLookupList* mLocationList = nullptr;
    TPersonLookupList* mOwnerList = nullptr;
    TPersonLookupList* mUserLookupObsolete1List = nullptr;
    TPersonLookupList* mUserLookupObsolete2List = nullptr;
    TSeriesLookupList* mSeriesList = nullptr;
    TSortLookupList* mFrequencyList = nullptr;
    TSortLookupList* mDynRatingList = nullptr;
    TSortLookupList* mGenreList = nullptr;
    TSortLookupList* mFormatList = nullptr;
    TURLLookupList* mPublisherList = nullptr;
    TSortLookupList* mTagList = nullptr;
    TSortLookupList* mConditionList = nullptr;
    TPersonLookupList* mTranslatorListObsolete = nullptr;
    TPersonLookupList* mCoverDesignerListObsolete = nullptr;
    TPersonLookupList* mEditorListObsolete = nullptr;
    TAlmanexCharacterLookupList* mCharactersList = nullptr;
    TPersonLookupList* mCreditList = nullptr;
};

// A stored image path as the collection uses it: made absolute against the
// image base folder; for the example collection, or with the setting to
// resolve image paths, a missing file is looked for by its name in that
// folder. relocated tells whether that search found it.
QString ResolveStoredImagePath(const QString& path, TBookItemRoot* root, bool* relocated = nullptr);
// The file name of a stored path, whichever separator it uses.
QString StoredFileName(const QString& path);
