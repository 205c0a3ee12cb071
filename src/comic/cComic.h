#pragma once
// One comic issue: the book item with the comic's own fields (age, variant,
// quantity, online ids, dates, grading and slab data, key-comic data,
// signers, the market value) and its sections, the main section being the
// issue itself and the section list its stories. The record in the
// collection file follows the book item's, with the gates of every
// accepted file version.
#include "model/cCheckField.h"
#include "comic/cComicValue.h"
#include "storage/cBookItem.h"

#include <QStringList>
#include <QVariant>
#include <memory>

class TComicRoot;
class TComicSection;
class TComicSectionList;
class TKVXCustomLabel;
class TLookupItem;
class TPersonLookupItemRefList;

class TComic : public TBookItem {
public:
    // The root must exist: the comic's dates take its year list.
    TComic(TDataObject* owner, TDataObject* parent);
    ~TComic() override;

    TComicRoot* ComicRoot();
    TComicSection* MainComicSection() const;
    TComicSectionList* ComicSectionList() const;

    TSortLookupItem* Age() const { return mAge; }
    void SetAge(TSortLookupItem* value) { mAge = value; }
    TSortLookupItem* SeriesGroup() const { return mSeriesGroup; }
    void SetSeriesGroup(TSortLookupItem* value) { mSeriesGroup = value; }
    TSortLookupItem* Edition() const { return mEdition; }
    void SetEdition(TSortLookupItem* value) { mEdition = value; }
    const QString& IssueExt() const { return mIssueExt; }
    void SetIssueExt(const QString& value) { mIssueExt = value; }
    int Quantity() const { return mQuantity; }
    void SetQuantity(int value) { mQuantity = value; }
    int QZComicID() const { return mQZComicID; }
    void SetQZComicID(int value) { mQZComicID = value; }
    quint32 QZComicLastReceivedRevision() const { return mQZComicLastReceivedRevision; }
    void SetQZComicLastReceivedRevision(quint32 value) { mQZComicLastReceivedRevision = value; }
    int QZSeriesID() const { return mQZSeriesID; }
    void SetQZSeriesID(int value) { mQZSeriesID = value; }
    TPartialDate& SubmissionDate() const { return mSubmissionDate; }
    TPartialDate& ReleaseDate() const { return mReleaseDate; }
    TCheckBoxState WraparoundCover() const { return mWraparoundCover; }
    void SetWraparoundCover(TCheckBoxState value) { mWraparoundCover = value; }
    TSortLookupItem* Crossover() const { return mCrossover; }
    void SetCrossover(TSortLookupItem* value) { mCrossover = value; }
    TSortLookupItem* StoryArc() const { return mStoryArc; }
    void SetStoryArc(TSortLookupItem* value) { mStoryArc = value; }
    TSortLookupItem* Imprint() const { return mImprint; }
    void SetImprint(TSortLookupItem* value) { mImprint = value; }
    TPartialDate& ReadingDate() const { return mReadingDate; }
    int ReadTimes() const { return mReadTimes; }
    void SetReadTimes(int value) { mReadTimes = value; }
    TCheckBoxState TPB() const { return mTPB; }
    void SetTPB(TCheckBoxState value) { mTPB = value; }
    bool IsTPB() const { return mTPB == cbChecked; }
    void SetIsTPB(bool value) { mTPB = value ? cbChecked : cbUnchecked; }
    const QString& GraderNotes() const { return mGraderNotes; }
    void SetGraderNotes(const QString& value) { mGraderNotes = value; }
    TSortLookupItem* GradingCompany() const { return mGradingCompany; }
    void SetGradingCompany(TSortLookupItem* value) { mGradingCompany = value; }
    // The enumerated values keep to their tables: any other number stores 0,
    // so a value from outside (XML, the online services) never indexes past
    // a table of names.
    int KeyComic() const { return mKeyComic; }
    void SetKeyComic(int value);
    // The template of a batch edit: the edited comics keep their key-comic
    // state unless a value is chosen (see Update).
    void SetKeyComicNotGiven() { mKeyComic = -1; }
    const QString& KeyComicReason() const { return mKeyComicReason; }
    void SetKeyComicReason(const QString& value) { mKeyComicReason = value; }
    // Few comics have key categories or signers: each list is made on first
    // use. Only the graphical thread changes the collection and so makes
    // them; a read that must make nothing takes the IfAny form (nil when
    // the comic has no list).
    TSortLookupItemRefList& KeyCategory();
    TSortLookupItemRefList* KeyCategoryIfAny() const { return mKeyCategory.get(); }
    TPersonLookupItemRefList& SignedBy();
    TPersonLookupItemRefList* SignedByIfAny() const { return mSignedBy.get(); }
    TComicValue& CovrPrice() const { return mCovrPrice; }
    int Grade() const { return mGrade; }
    void SetGrade(int value);
    TCheckBoxState Slabbed() const { return mSlabbed; }
    void SetSlabbed(TCheckBoxState value) { mSlabbed = value; }
    TMoney SoldPrice() const { return mSoldPrice; }
    void SetSoldPrice(TMoney value) { mSoldPrice = value; }
    TPartialDate& SoldDate() const { return mSoldDate; }
    TPartialDate& BaggedDate() const { return mBaggedDate; }
    const QString& CertNumber() const { return mCertNumber; }
    void SetCertNumber(const QString& value) { mCertNumber = value; }
    int LabelType() const { return mLabelType; }
    void SetLabelType(int value);
    const QString& CustomLabel() const { return mCustomLabel; }
    void SetCustomLabel(const QString& value) { mCustomLabel = value; }
    int PageQuality() const { return mPageQuality; }
    void SetPageQuality(int value);

    // --- Derived values ---
    // The issue number and extension joined as the settings' issue display says.
    QString Issue() const;
    // Crossover, story arc, title and subtitle, empty pieces left out.
    QString FullTitle() const;
    // The current price when set, else the market value.
    TMoney Value() const;
    QString GradeBucket() const;
    // The grading firm's certificate page for the certificate number.
    QString SlabCertUrl() const;
    // Pick-list values derived from other fields, found or made by name in
    // the open collection's lists; nil for an empty name.
    TLookupItem* DynGrade();
    TLookupItem* DynKeyComic();
    TLookupItem* DynSlabbed();
    TLookupItem* DynSigned();
    TLookupItem* DynLabelType();
    TLookupItem* DynPageQuality();
    TLookupItem* DynSerieLetter();
    // Found by identifier only, never made.
    TKVXCustomLabel* DynCustomLabel();
    // "?" without a series sort name; "0-9" for a digit, the upper-case
    // letter for a-z, "-..-" for anything else.
    QString SerieLetter() const;

    // --- Published properties (cComicProperties.cpp) ---
    // Templates, field presets and the edit forms reach values by these
    // names, matched without regard to letter case. Texts read as QString,
    // numbers as int (the revision as uint), check states as their int,
    // IsTPB as bool, Value and SoldPrice as money (qlonglong, the amount
    // times 10000), pick-list values and objects as their pointers (a pick
    // list's TSortLookupItem*, TPartialDate*, TComicValue* and so on).
    static QStringList PublishedPropertyNames();
    // Derived values and the objects the comic owns are only read.
    static bool IsPublishedPropertyWritable(const QString& name);
    // An invalid QVariant for a name the comic does not publish.
    QVariant PublishedValue(const QString& name);
    // False, changing nothing, for an unknown or read-only name or a value
    // of another kind; the setters' own range rules apply.
    bool SetPublishedValue(const QString& name, const QVariant& value);

    // Every section of the section list has an online comic id above 0.
    bool AllSectionsLinked() const;
    // Linked to the online database; a TPB only with all its sections.
    bool IsLinked() override;

    // --- Overrides ---
    void Init() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    bool IsEqual(TDataItem* other) override;
    QString GetPreviewArtFile() override;
    void SetPreviewArtFile(const QString& value) override;
    QString GetBackdrop() override;
    void SetBackdrop(const QString& path) override;
    TTypedURLList* GetLinks() override;

    // Values by field id (cComicValues.cpp).
    QString getValueAsString(TDataField* field, bool inherit) override;
    void ValueTextInto(TDataField* field, bool inherit, QString& buffer) override;
    int getValueAsInteger(TDataField* field) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    TCreditList* getValueAsCreditList(TDataField* field, bool inherit) override;
    TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit) override;
    TPartialDate* getValueAsPartialDate(TDataField* field) override;
    // The comic's own numbers, states, dates and pick-list values and its
    // creators; the rest as a book.
    bool PrefetchValue(TDataField* field, int step) override;
    TDateTime getValueAsDateTime(TDataField* field) override;
    double getValueAsFloat(TDataField* field) override;
    int getValueAsBool(TDataField* field) override;
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    void clearAllValuesForLookupItem(TDataField* field, TLookupItem* item) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    void removeCredit(TDataField* field, TDataItem* credit) override;
    void updateFileref(TDataField* field, const QString& path) override;
    bool LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit) override;
    void UpdateYearList(TDataField* field, TLookupListInfo* listInfo) override;
    bool IsCreditlimitReached(TDataField* field) override;
    void AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter) override;
    // The creator fields from one pass over each credit list (cComicRefCounts.cpp).
    void AddLookupRefCounts(const std::vector<TDataField*>& fields, bool recurse, bool inherit, bool exclude,
                            int& counter) override;
    bool LookupItemUsedInAny(const std::vector<TDataField*>& fields, TLookupItem* item, bool recurse,
                             bool inherit) override;

    // --- Item XML (cComicXml.cpp) ---
    // The comic's elements after the book item's, in the item element.
    void AddToXMLNode(TXmlElement& element, int level) override;
    // Reads from the first item element at any depth under the element, else
    // from the element itself. Overwrite replaces set values; without it only
    // empty values are filled, following the download settings.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    // Reads without overwrite, then takes larger covers and merges the
    // publication date, the genres and the main section.
    void MergeFromXMLNode(const TXmlElement& element);
    // The item element, then the slab and grade display settings and the
    // market value.
    void RenderTemplateXML(TXmlElement& element) override;
    // The issues of the comic's series in the open collection, as run texts:
    // those held (in the collection or for sale) and those wanted or on order.
    void SeriesIssueRuns(QString& have, QString& want);
    // The same for any series, by one walk over the collection.
    static void SeriesIssueRunsOf(TRootItem& root, const void* series, QString& have, QString& want);

    // ===== Display, search and identity strings (cComicStrings.cpp) =====
    // "series #issue" (or the series alone), then the full title.
    QString GetDisplayString() override;
    // "series #issue", the series alone, or empty without a series.
    QString ShortDisplayString() const;
    QString GetLoanSortString() override;
    QString GetQuickInstantSearchString() override;
    QString GetQuickSearchCardTitleString() override;
    QString GetQuickSearchCardBottomString() override;
    QString getTitleValue() override;
    QString GetSortTitleString() override;
    QString SeriesSortStringOf(TSeriesLookupItem* series) override;
    // The quick search's text: 28 pieces, then every story's text, each
    // followed by a backslash and "n".
    void GenerateSearchString() override;
    // The comic's text or a story's (the story's own, then the comic's);
    // the comic's text is read once for all its stories.
    bool ContainsQuickSearchText(const QString& text, bool caseSensitive) override;
    bool AppendQuickSearchRecord(TQuickSearchRecordWriter& writer) override;
    bool AppendQuickSearchRecordFromWorker(TQuickSearchRecordWriter& writer) override;
    // Looks up the comic's grade item, which a worker cannot (the lookup may add it).
    void PrepareQuickSearchRecordFromWorker(std::uint64_t round) override;
    // id;issue;extension;"series sort name";publisher;year, and its reader.
    QString GetIDString() override;
    void GetFieldsFromIDString(const QString& idString) override;
    // Series, issue number, extension, publisher.
    void LoadFromStringList(const QStringList& list) override;
    // Made on first use and kept.
    QString GetTesselHash() override;
    void getKeywords(std::vector<TKeyword>& list) override;
    void getNotificationParams(std::vector<TImageParam>& list) override;
    void getImageSearchParams(std::vector<TImageParam>& list) override;
    QString GetBackdropUrl() override;
    QString GetFrontCover() override;
    // The comic's paths, then those of every story.
    void GetImagePaths(const std::vector<int>& fieldIDs, QStringList& list) override;
    TThumbParams GetThumbParams() override;
    int GetImageIndexNormal() override;
    int GetImageIndexSelected() override;

    // ===== Copy, update, linking and TPB (cComicCopy.cpp) =====
    // Lookup values are shared with the original, never copied.
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    // A field of the clear set is emptied; any other takes the source's
    // value only where the source has one.
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    // The same comic: the same online comic id when both are linked, else
    // the same series (display and sort name), issue number, issue
    // extension (the variant) and variant description.
    bool IsEquivalent(TDataItem* other, int length) override;
    // The online comic id and the series-issue-variant text, each when set.
    bool EquivalenceKeys(QStringList& keys) override;
    // Each comic becomes a story of this one, which fills its empty values
    // from them and becomes a TPB.
    void MergeAsTPB(const TDataListBase& comics, bool updateFromSections);
    static std::unique_ptr<TComic> CreateTPB(const TDataListBase& comics, TDataObject* owner, TDataObject* parent);
    // Not linked: marks the comic as one the user chose not to link.
    void IgnoreLinking() override;
    // Some story has no online comic id.
    bool HasUnlinkedSections() const;
    void Unlink() override;
    void ClearSeriesID() override;
    // Also a person or character of the main section made by the user.
    bool HasCustomLookupItems() override;
    // The cover is uploaded when its file is wider than the service keeps.
    void FlagUserFrontCover() override;
    void FlagUserBackCover() override;

    // ===== The services' XML forms (cComicXmlServices.cpp) =====
    // The book item's "id" and "isbn" lines, then the comic's own lines for
    // the phone app (xmliPhone) and the online collection service (xmlTessel).
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    // An item of the online collection service's dialect; a missing element
    // keeps its value, except the values the service always sends (hash,
    // index, barcode, issue number and extension, quantity, grader notes,
    // key reason, custom label, certificate number and the read state).
    void LoadTesselFieldsFromXMLNode(const TXmlElement& node) override;
    // The online comic and series ids of the item element under the node.
    void LinkFromXMLNode(const TXmlElement& node) override;
    // An issue node of a search reply of the online reference database.
    void LoadFromXMLMatchIssueNode(const TXmlElement& node, const QString& seriesName);
    // Writes the online ids of the root's persons and characters into the
    // reply's "almanexid" elements, so the reply links to what we have.
    void LoadCreatorCharacterIDsFromXMLNode(const TXmlElement& node);

private:
    // The search text without keeping it; from a worker (see
    // AppendQuickSearchRecordFromWorker) false when it must be made on the
    // graphical thread. The stories' texts are given when known.
    bool ComposeSearchString(QString& text, bool fromWorker, const std::vector<QString>* storyTexts);
    // The comic's stories when each is searched alone or joined to this
    // comic (joined tells which), else false.
    bool QuickSearchStories(std::vector<TComicSection*>& stories, bool& joined);
    // The comic's date of a date or year field; nil for other ids.
    TPartialDate* ComicDateOfField(int fieldID) const;
    // The member holding a comic's own number or state of the field; nil for
    // other ids.
    const void* OwnValueMember(int fieldID) const;
    // The stored pick-list value of a single-value comic field; false for other ids.
    bool HasComicLookup(int fieldID) const;
    TSortLookupItem* ComicLookup(int fieldID) const;
    // The list for a read: the comic's own, else an empty one of its kind
    // (one per thread, never changed), so that a read makes nothing.
    TSortLookupItemRefList& KeyCategoryToRead() const;
    TPersonLookupItemRefList& SignedByToRead() const;
    // The list for the field's value: the comic's own; when it has none, one
    // made on the graphical thread (its callers may change it), the empty
    // list to read on any other thread (where nothing changes the collection).
    TDataRefList* ListOfField(int fieldID);
    // The member holding that value; nil for other ids.
    TSortLookupItem* const* ComicLookupMember(int fieldID) const;
    void SetComicLookup(int fieldID, TLookupItem* item);
    // The dynamic value of a derived field; nil for other ids.
    TLookupItem* DynamicItem(int fieldID);
    QString CovrPriceSummary();
    void ReadRecordPaths(TCryptReader& reader, int appVersion);
    void MarkDirtyForOldFile(int baseVersion, int appVersion);
    // Item XML (cComicXml.cpp).
    TXmlElement ItemElementOf(const TXmlElement& element);
    void LoadImagesFromXML(const TXmlElement& item, bool overwrite);
    void LoadListValuesFromXML(const TXmlElement& item, bool overwrite);
    void LoadNumbersFromXML(const TXmlElement& item, bool overwrite);
    void LoadDatesAndPricesFromXML(const TXmlElement& item, bool overwrite);
    void LoadGradingFromXML(const TXmlElement& item, bool overwrite);

    // Largest members first, so the small ones leave no holes. The dates
    // and the market value are held in place, handed out to change as before.
    mutable TPartialDate mSubmissionDate;
    mutable TPartialDate mReleaseDate;
    mutable TPartialDate mReadingDate;
    mutable TPartialDate mSoldDate;
    mutable TPartialDate mBaggedDate;
    mutable TComicValue mCovrPrice;
    TSortLookupItem* mAge = nullptr;
    TSortLookupItem* mSeriesGroup = nullptr;
    TSortLookupItem* mEdition = nullptr;
    TSortLookupItem* mCrossover = nullptr;
    TSortLookupItem* mStoryArc = nullptr;
    TSortLookupItem* mImprint = nullptr;
    TSortLookupItem* mGradingCompany = nullptr;
    std::unique_ptr<TSortLookupItemRefList> mKeyCategory;
    std::unique_ptr<TPersonLookupItemRefList> mSignedBy;
    TMoney mSoldPrice = kNoPrice;
    // Variants, preview art, slab and key-comic texts: most comics have none.
    TRareText mIssueExt;
    TPackedText mPreviewArt;
    TRareText mGraderNotes;
    TRareText mKeyComicReason;
    TRareText mCertNumber;
    TRareText mCustomLabel;
    int mQuantity = 1;
    int mQZComicID = 0;
    quint32 mQZComicLastReceivedRevision = 0;
    int mQZSeriesID = 0;
    int mReadTimes = 0;
    int mKeyComic = 0;
    int mGrade = 0;
    int mLabelType = 0;
    int mPageQuality = 0;
    TCheckBoxState mWraparoundCover = cbUnchecked;
    TCheckBoxState mTPB = cbUnchecked;
    TCheckBoxState mSlabbed = cbUnchecked;
};

// The root's item list: every new entry is a comic.
class TComicList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TComic* getItem(int index) const;
    TDataItem* AddNew() override;
};
