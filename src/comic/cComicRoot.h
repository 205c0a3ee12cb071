#pragma once
// The collection root of a comic collection: the book root with the comic
// pick lists and their default contents, the block of pick lists in the
// collection file for every file version, the publisher and imprint logos
// and the rebuild of the language-dependent lists.
#include "comic/ComicXml.h"
#include "storage/cBookItemRoot.h"

#include <memory>
#include <typeinfo>
#include <vector>

class TSortLookupList;
class TPersonLookupList;
class TLookupList;
class TGradeLookupList;
class TKeyLookupList;
class TComicSeriesLookupList;
class TKVXCustomLabelList;
class TCryptReader;
class TCryptWriter;
class TComic;

class TComicRoot : public TBookItemRoot {
public:
    // Creates the comic pick lists, the registry, and fills every list with
    // its default contents.
    TComicRoot(TDataObject* owner = nullptr, TDataObject* parent = nullptr);
    ~TComicRoot() override;

    // --- The product's answers to the generic root (cComicRootAnswers.cpp) ---
    // The series list when the quick-search field setting is -1.
    TDataListBase* GetQuickSearchList() override;
    int GetQuickSearchAnyFieldID() override;
    QString GetFileTypeName() override;
    QString GetFileTypeDescription() override;
    QString GetAppStr() override;
    int GetiPhoneAppVersion() override;
    int GetAppDbVersion() override;
    QString GetProgramName() override;
    QString GetMainGroupname() override;
    int GetDetailsListtype() override;
    QString GetMainItemName() override;
    QString GetMainItemPlural() override;
    int GetTitleFieldID() override;
    int GetFieldIDForFirstLetter() override;
    int GetYearID() override;
    std::vector<TCamBarcodeType> GetWebCamReaderBarcodeTypes() override;
    // The status list, then for the phone app the comic pick lists.
    void AddLookupListsToXMLFile(QIODevice& stream, TXMLType xmlType) override;
    // The images of the publisher keywords, then of the imprint keywords.
    void GetTemplateIconImagePaths(QStringList& templatePaths, QStringList& iconPaths) override;
    // The generic step, then the custom slab labels: downloaded again once a
    // day has passed since the last refresh, else read from the saved file.
    void LoadKVXFields() override;
    QString getXMLItemTag() override;
    // Series, issue number, variant and publisher.
    std::vector<int> TextImportFieldIDs() override;
    // The comic's paths for list type 2; nothing for other list types.
    QString getXMLTagName(int fieldID, TListType listType) override;
    void AddTemplateTextsToXMLNode(TXmlElement& element) override;
    // A new, empty comic root.
    std::unique_ptr<TRootItem> CreateRootItem() override;
    // The file is loaded into a second root (CreateRootItem), merged and freed.
    bool MergeFromFile(const QString& fileName, TCollectionObject* collection) override;
    std::vector<int> GetOrphanedImagesFields() override;
    std::vector<int> GetTemplateImagesFields() override;
    QString getFileExtension() override;
    QString getListTypeName(TListType listType) override;
    // "Movie", "Image" or "Other" by the extension, any letter case.
    QString DetermineURLType(const QString& fileExtension) override;
    // Whether a series takes the backdrop of an XML reply, by the settings
    // for updates and for new comics.
    bool shouldOverwriteSeriesBackdrop(bool overwrite, bool updating, const QString& newValue,
                                       const QString& currentBackdrop) override;

    TSortLookupList* AgeList() const { return mAgeList; }
    TSortLookupList* ColorList() const { return mColorList; }
    TSortLookupList* SeriesGroupList() const { return mSeriesGroupList; }
    TSortLookupList* EditionList() const { return mEditionList; }
    TSortLookupList* CrossoverList() const { return mCrossoverList; }
    TSortLookupList* StoryArcList() const { return mStoryArcList; }
    TSortLookupList* ImprintList() const { return mImprintList; }
    TPersonLookupList* SignedByList() const { return mSignedByList; }
    TSortLookupList* GradingCompanyList() const { return mGradingCompanyList; }
    TSortLookupList* KeyCategoryList() const { return mKeyCategoryList; }
    TSortLookupList* DynSerieLetterList() const { return mDynSerieLetterList; }
    TGradeLookupList* DynGradeList() const { return mDynGradeList; }
    TKeyLookupList* DynKeyComicList() const { return mDynKeyComicList; }
    TSortLookupList* DynSlabbedList() const { return mDynSlabbedList; }
    TSortLookupList* DynSignedList() const { return mDynSignedList; }
    TSortLookupList* DynLabelTypeList() const { return mDynLabelTypeList; }
    TKVXCustomLabelList* CustomLabelList() const { return mCustomLabelList; }
    TSortLookupList* DynPageQualityList() const { return mDynPageQualityList; }
    TComicSeriesLookupList* ComicSeriesList() const;
    TKVXCustomLabelList* GetCustomLabelList() override { return mCustomLabelList; }
    // The per-role person lists of files up to application version 310
    // (translators, cover designers, editors, artists, inkers, colorists,
    // letterers, pencilers, writers, separators): made for the first such
    // file, empty again once it is converted.
    const std::vector<TPersonLookupList*>& ObsoleteRoleLists() const { return mObsoleteRoleLists; }

    // The block of pick lists in the collection file: every stored list of
    // the registry (not dynamic, id below 100000) in registry order.
    void SaveLookupListsToStream(TCryptWriter& writer) override;
    // Reads the block of any accepted file version in its fixed order, then
    // finds the publisher and imprint logos.
    void LoadLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

    // The book root's step, then grades, label types and page qualities of
    // the current language.
    void InitStrings() override;
    // Fills a missing image or template image of every publisher or imprint
    // from the icon named by its keyword.
    void LoadImagesPublisherList(TLookupList* publishers);
    void LoadImagesImprintList(TLookupList* imprints);
    void LoadLookupListImages() override;

    // While a document of items is written, the issue runs of the series,
    // made once for the document (or taken over from the last document while
    // the collection has not changed); null otherwise.
    void BeginItemsXMLDocument() override;
    void EndItemsXMLDocument() override;
    TSeriesIssueRuns* DocumentIssueRuns() const { return mDocumentIssueRuns.get(); }
    // Outside a document, the issue runs kept until the collection changes
    // (an item, or which items are listed): a caller that writes items one
    // by one walks the collection once, not once per item.
    TSeriesIssueRuns& CurrentIssueRuns();

protected:
    // Every list back to its defaults, the logos again, and the yes/no
    // values of the slabbed and signed lists.
    void ResetLookupLists() override;
    // Fills a missing image or template image path of the value from the
    // keyword's files in the pick-list images folder.
    virtual void ResolveLogoImages(TLookupItem* item, const QString& keyword, const QStringList& keywords);

private:
    void AddYesNoValues();

    TSortLookupList* mAgeList = nullptr;
    TSortLookupList* mSeriesGroupList = nullptr;
    TSortLookupList* mColorList = nullptr;
    TSortLookupList* mEditionList = nullptr;
    TSortLookupList* mGradingCompanyList = nullptr;
    TSortLookupList* mDynSerieLetterList = nullptr;
    TSortLookupList* mCrossoverList = nullptr;
    TSortLookupList* mStoryArcList = nullptr;
    TSortLookupList* mImprintList = nullptr;
    TPersonLookupList* mSignedByList = nullptr;
    TGradeLookupList* mDynGradeList = nullptr;
    TKeyLookupList* mDynKeyComicList = nullptr;
    TSortLookupList* mDynSlabbedList = nullptr;
    TSortLookupList* mDynSignedList = nullptr;
    TSortLookupList* mKeyCategoryList = nullptr;
    TSortLookupList* mDynLabelTypeList = nullptr;
    TKVXCustomLabelList* mCustomLabelList = nullptr;
    TSortLookupList* mDynPageQualityList = nullptr;
    std::vector<TPersonLookupList*> mObsoleteRoleLists;
    std::shared_ptr<TSeriesIssueRuns> mDocumentIssueRuns;
    int mItemsXMLDocumentDepth = 0;
    // The runs kept between documents and the state of the collection they
    // were made from; a document holds on to the runs it began with.
    std::shared_ptr<TSeriesIssueRuns> mCurrentIssueRuns;
    std::uint64_t mIssueRunsChanges = 0;
    std::uint64_t mIssueRunsListVersion = 0;

    // --- Conversion of older files and the text import (cComicRootConvert.cpp, cComicRootImport.cpp) ---
public:
    // Brings what an older file holds into the current shapes, right after
    // its items and root extensions were read: before 311 the per-role
    // person lists join the one credit list, before 1931 the free-text
    // conditions become grades, before 2171 the saved favourites become the
    // series' pull-list flags. Current files pass unchanged.
    void FinalizeDbConversion(int baseVersion, int appVersion) override;
    // Replaces the collection by the comics of a semicolon-separated text
    // file, one comic a line. The whole file is read and split first, so a
    // file that cannot be read raises EAppError and changes nothing.
    void LoadFromCSV(const QString& fileName);

private:
    // Files up to 310: the per-role lists serve their roles while the items
    // are read, in place of the credit list.
    void RegisterPerRoleLists();
    // The credit list's registry entry as a current file has it, in front of
    // the tags; the per-role entries go. Also mends a registry left behind
    // by an old file whose load failed.
    void RestoreCreditListInfo();
    void MergePerRoleListsIntoCredits();
    void ConvertConditionsToGrades();
    void ConvertPullListToSeriesFlags();
    // One of the per-role lists, in the order of ObsoleteRoleLists; all of
    // them are made on first use, of the credit list's class, so the
    // persons move into the credit list as what it holds.
    TPersonLookupList* ObsoleteRoleList(int role);

    // --- Item operations ---
public:
    // A new comic.
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override;
    // The class of the root's main items.
    const std::type_info& getMainItemClass() const;
    // The class of the settings object of a comic collection.
    const std::type_info& getPrefsClass() const;
    // The first comic, in list order, whose own online comic id is the id;
    // with 0 the first comic not linked. Nil when none.
    TComic* FindByQZIDs(int qzComicID) const;
    // Merges the comics into the given TPB comic and returns nil; without
    // one, a new TPB of the comics joins the end of the item list and is
    // returned. Nil, and nothing made, for an empty list.
    TComic* MergeComicsIntoTPB(TComic* tpb, const TDataListBase& comics);
    // A trade paperback just made from issues: its thumbnail, defaults and
    // place in the collection's index, marked modified.
    void SettleNewTPB(TComic* tpb);
};
