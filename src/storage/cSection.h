#pragma once
// A section: one part of a book item with its own title and creators. Every
// book item has one main section (the issue itself) and a list of further
// sections (its stories). Sections are items of list type 4, so presets,
// filters and user-defined fields address them apart from the main items;
// the owner of a section is the book item it belongs to.
#include "model/cData.h"
#include "services/Capitals.h"
#include "model/PackedText.h"
#include "storage/RareText.h"
#include "storage/cBookLookups.h"

class TPersonLookupItem;
class TSeriesLookupItem;
class TBookItemRoot;

class TSection : public TDataItem {
public:
    TSection(TDataObject* owner, TDataObject* parent);
    ~TSection() override;

    QString Title() const { return mTitle; }
    void SetTitle(const QString& value) { mTitle = value; }
    QString TitleSort() const { return mTitleSort; }
    void SetTitleSort(const QString& value) { mTitleSort = value; }
    // The article split off the title; kept in memory only.
    const QString& TitleThe() const { return mTitleThe; }
    void SetTitleThe(const QString& value) { mTitleThe = value; }
    const QString& SubTitle() const { return mSubTitle; }
    void SetSubTitle(const QString& value) { mSubTitle = value; }
    QString Notes() const { return mNotes; }
    void SetNotes(const QString& value) { mNotes = value; }
    QString Plot() const { return mPlot; }
    void SetPlot(const QString& value) { mPlot = value; }
    int MyRating() const { return mMyRating; }
    void SetMyRating(int value) { mMyRating = value; }
    int PageCount() const { return mPageCount; }
    void SetPageCount(int value) { mPageCount = value; }
    int StartPage() const { return mStartPage; }
    void SetStartPage(int value) { mStartPage = value; }
    // The user fields of old files; empty and nil for any newer record.
    const QString& UserTextObsolete1() const;
    const QString& UserTextObsolete2() const;
    TPersonLookupItem* UserLookupObsolete1() const { return mObsolete ? mObsolete->lookup1 : nullptr; }
    TPersonLookupItem* UserLookupObsolete2() const { return mObsolete ? mObsolete->lookup2 : nullptr; }
    TSeriesLookupItem* Series() const { return mSeries; }
    // The look-ahead of the section's own value of the field, for the item
    // the section belongs to (see TDataItem::PrefetchValue): step 1 the
    // section, then the series' names for the series field.
    bool PrefetchOwnValue(int fieldID, int step) const;
    // The same for a credit role: step 1 the section, then its credit list
    // (the characters' for the characters), then the list's array.
    bool PrefetchCredits(int fieldID, int step) const;
    void SetSeries(TSeriesLookupItem* value) { mSeries = value; }
    // Credits read from a file become items here, when first asked for.
    TAlmanexCreditList& Credits() const
    {
        mCredits.MakeHeldItems();
        return mCredits;
    }
    TAlmanexCharacterCreditList& Characters() const
    {
        mCharacters.MakeHeldItems();
        return mCharacters;
    }
    // The texts the quick search reads, which leave compact credits compact.
    QString CreditsSearchText() const { return mCredits.GenerateSearchString(); }
    QString CharactersSearchText() const { return mCharacters.GenerateSearchString(); }
    QString CreditsFullText() const { return mCredits.DisplayFull(); }
    QString CharactersFullText() const { return mCharacters.DisplayFull(); }
    TBookItemRoot* BookItemRoot();
    // The value of the root's dynamic rating list named by the rating text
    // (with inheritance), made when missing; nil without a rating.
    TLookupItem* DynRating();
    QString getSectionSearchString() const { return SearchString(); }

    // --- New virtual operations ---
    // The sort title; the title when sorting on titles is on.
    virtual QString GetSortTitleString();
    // Empties both credit lists without freeing their entries.
    virtual void ClearShallowCopies();

    // The title of the element when it is longer than the current one.
    void MergeFromXMLNode(const TXmlElement& element);
    // The obsolete user fields of old files as user-defined values.
    void ConvertUserDefinedValues();

    // --- Overrides ---
    QString GetDisplayString() override;
    int GetImageIndexNormal() override;
    int GetImageIndexSelected() override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void Init() override;
    TListType GetListType() override;
    TCollectionObject* GetCollection() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    int getValueAsInteger(TDataField* field) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    TCreditList* getValueAsCreditList(TDataField* field, bool inherit) override;
    TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit) override;
    TDateTime getValueAsDateTime(TDataField* field) override;
    double getValueAsFloat(TDataField* field) override;
    int getValueAsBool(TDataField* field) override;
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    bool LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit) override;
    bool IsCreditlimitReached(TDataField* field) override;
    bool IsEqual(TDataItem* other) override;
    // The owning book item's thumbnail path; empty without one.
    virtual QString SafeThumbfilePath();
    void Capitalize() override;
    void SetSortTitle(bool changeWhenDifferent) override;
    void Modify() override;

protected:
    // The book item this section belongs to; nil for a loose section.
    TDataItem* OwnerItem() const;
    // The text of the rating field (27) with inheritance.
    QString RatingText();
    // A child with the field's text as shown (with inheritance), marked as
    // inherited when the section has no value of its own.
    void AddInheritableXMLElement(TXmlElement& element, const QString& tag, int fieldID);

    // Only files older than base version 240 hold these.
    struct TObsoleteUserFields {
        QString text1;
        QString text2;
        TPersonLookupItem* lookup1 = nullptr;
        TPersonLookupItem* lookup2 = nullptr;
    };
    // Made on the first write of an obsolete value.
    TObsoleteUserFields& Obsolete();

    TPackedText mTitle;
    TPackedText mTitleSort;
    // Stories seldom have more than a title.
    TRareText mTitleThe;
    TRareText mSubTitle;
    TPackedText mNotes;
    TPackedText mPlot;
    std::unique_ptr<TObsoleteUserFields> mObsolete;
    TSeriesLookupItem* mSeries = nullptr;
    // Held in place, handed out to change as before. Read them through
    // Credits() and Characters(), which make their items; only the save, the
    // load, the look-ahead and the search texts use them directly.
    mutable TAlmanexCharacterCreditList mCharacters;
    mutable TAlmanexCreditList mCredits;
    // Last: a derived class's first small member fills the tail.
    int mMyRating = 0;
    int mPageCount = -1;
    int mStartPage = 0;
};

// An item's sections; owns them. New entries are plain sections; a product
// list makes its own class.
class TSectionList : public TDataList {
public:
    using TDataList::TDataList;
    TSection* getItem(int index) const;
    TDataItem* AddNew() override;
};

// Whether titles sort on the title rather than the sort title (sorting on
// sort titles off and sort names not shown in the tree).
bool SortOnTitlesSetting();
// The capitalisation style of the settings; the default without settings.
TCapitalization CapitalizationSetting();
// "userdefinedvalues" with the item's values valid for its list type, when
// there is at least one.
void AddUserValuesToXMLNode(TDataItem& item, TXmlElement& element, int level);
