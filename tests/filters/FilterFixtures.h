/*
 * Provides a root, a field registry and an item class that together stand in for a real
 * collection. The root's constructor creates the item list, the registry and three pick lists,
 * ties the lists to their fields and makes itself the current root. Tests then add comics and
 * stories and fill their public maps. A condition that asks an item for a field reaches one of the
 * overridden readers, which looks up the field's raw id in the matching map and otherwise uses the
 * base class, the parent comic or a fixed "no value" number.
 */
#pragma once
// A small collection for the filter and preset tests: a registry with a
// field of every kind the conditions know (comic-like ids), and an item
// class that answers its values by field id from a table, with stories as
// sub-items.
#include "filters/cFilterItemAccess.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cCredits.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cRootItem.h"
#include "model/ModelFixtures.h"

#include <QTemporaryDir>
#include <map>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ik::test {

// Field ids of the fixture registry (those of the comic field table where
// one exists).
inline constexpr int fTitle = 3;       // story title, text
inline constexpr int fSeries = 10;     // text
inline constexpr int fPublisher = 13;  // text
// Registered below as a float field; items keep its value in mFloats.
inline constexpr int fPurchasePrice = 21;
inline constexpr int fPurchaseDate = 25;
inline constexpr int fPages = 40;      // integer
inline constexpr int fISBN = 44;       // "dfISBN"
inline constexpr int fRead = 50;       // yes/no
inline constexpr int fFormat = 51;     // enumerated
inline constexpr int fIssue = 112;     // integer
inline constexpr int fQuantity = 113;
inline constexpr int fFullTitle = 138;
inline constexpr int fGrade = 155;
inline constexpr int fLetter = 217;    // first letter (base field)
inline constexpr int fCover = 60;      // a field no condition class fits
inline constexpr int fStore = 24;      // single pick-list value (sorted list)
inline constexpr int fGenre = 30;      // any number of pick-list values
inline constexpr int fWriter = 31;     // credit roles
inline constexpr int fArtist = 32;

// Fills the inherited registry in its constructor. The class given to AddField decides which
// condition class the factories choose, and the list type set says whether the field belongs to
// comics, stories or both.
class TFilterTestMetaInfo : public TMetaInfo {
public:
    explicit TFilterTestMetaInfo(TDataObject* owner) : TMetaInfo(owner)
    {
        InitLoanFields();
        AddIDField();
        // Series and Pages use both sets, so they can be offered for a story as well as for a
        // comic.
        const TListTypeSet both{kListTypeMain, kListTypeSection};
        const TListTypeSet main{kListTypeMain};
        AddField<TStringDataField>(fTitle, QStringLiteral("dfTitle"), QStringLiteral("Title"), true, 200, 1, 0,
                                   TListTypeSet{kListTypeSection}, -1, true);
        AddField<TStringDataField>(fSeries, QStringLiteral("dfSeries"), QStringLiteral("Series"), true, 200, 1, 0,
                                   both, -1, true);
        AddField<TStringDataField>(fPublisher, QStringLiteral("dfPublisher"), QStringLiteral("Publisher"), true, 120,
                                   1, 0, main, -1, true);
        AddField<TFloatDataField>(fPurchasePrice, QStringLiteral("dfPurchasePrice"), QStringLiteral("Purchase Price"),
                                  false, 80, 1, 0, main, true);
        AddField<TDateDataField>(fPurchaseDate, QStringLiteral("dfPurchaseDate"), QStringLiteral("Purchase Date"),
                                 false, 80, 1, 0, main, true);
        AddField<TIntegerDataField>(fPages, QStringLiteral("dfPages"), QStringLiteral("Pages"), false, 60, 1, 0,
                                    both, true);
        AddField<TStringDataField>(fISBN, QStringLiteral("dfISBN"), QStringLiteral("ISBN"), false, 100, 1, 0, main,
                                   -1, true);
        AddField<TBooleanDataField>(fRead, QStringLiteral("dfRead"), QStringLiteral("Read"), false, 40, 1, 0, main,
                                    -1, true);
        // The stored integer is a position in this string list: 0 is "Comic" and 1 is "Trade". A
        // value past the end, such as 7, has no name.
        AddField<TEnumeratedDataField>(fFormat, QStringLiteral("dfFormat"), QStringLiteral("Format"), false, 80, 1, 0,
                                       main, QStringList{QStringLiteral("Comic"), QStringLiteral("Trade")}, true);
        AddField<TIntegerDataField>(fIssue, QStringLiteral("dfIssueNr"), QStringLiteral("Issue"), false, 50, 1, 0,
                                    main, true);
        AddField<TIntegerDataField>(fQuantity, QStringLiteral("dfQuantity"), QStringLiteral("Quantity"), false, 50, 1,
                                    0, main, true);
        AddField<TStringDataField>(fFullTitle, QStringLiteral("dfFullTitle"), QStringLiteral("Full Title"), false, 250,
                                   1, 0, main, -1, true);
        AddField<TStringDataField>(fGrade, QStringLiteral("dfGrade"), QStringLiteral("Grade"), false, 60, 1, 0, main,
                                   -1, true);

        // A single-value pick-list field; items answer it from mLookups, while the multiple-value
        // Genre below is answered from mLookupLists.
        AddField<TSortLookupDataField>(fStore, QStringLiteral("dfStore"), QStringLiteral("Store"), false, 100, 1, 0,
                                       main, -1, ftSingle, 1, true);
        AddField<TLookupDataField>(fGenre, QStringLiteral("dfGenre"), QStringLiteral("Genre"), false, 100, 1, 0, main,
                                   -1, ftMultiple, 0, true);
        // Writer and Artist are separate credit fields, but an item returns the same credit list
        // for both, so the reader has to tell the roles apart by field id.
        AddField<TCreditDataField>(fWriter, QStringLiteral("dfWriter"), QStringLiteral("Writer"), false, 100, 1, 0,
                                   main, 1, -1, ftMultiple, 0, true, false);
        AddField<TCreditDataField>(fArtist, QStringLiteral("dfArtist"), QStringLiteral("Artist"), false, 100, 1, 0,
                                   main, 1, -1, ftMultiple, 0, true, false);
        AddField<TDataField>(fCover, QStringLiteral("dfCover"), QStringLiteral("Cover"), false, 60, 1, 0, main,
                             false);

        // The registry defaults of the comic product, indexed by list type.
        mDefaultColumnFields.resize(5);
        // The list type is used directly as the index, so the resize has to come first and both
        // list type constants must stay below 5.
        mDefaultColumnFields[kListTypeMain] = {fSeries, fIssue, fFullTitle, fPublisher};
        mDefaultColumnFields[kListTypeSection] = {fTitle};
        mGroupFieldPresets.resize(5);
        // Each inner list is one preset and its order is the grouping order: the last one groups
        // by publisher and then by series.
        mGroupFieldPresets[kListTypeMain] = {{fSeries}, {fPublisher}, {fPublisher, fSeries}};
        mGroupFieldPresets[kListTypeSection] = {{fSeries}, {fPublisher}, {fPublisher, fSeries}};
        mDefaultSortField = fSeries;
        mDefaultSortDirection = 1;
        mPrefillFieldPresets = {fGrade, fQuantity, fPurchasePrice, fPurchaseDate};
        mPrefillFields = {fGrade, fQuantity, fPurchasePrice, fPurchaseDate};
        mDefaultPrefillFieldsName = QStringLiteral("Default prefill");
        mQuickSearchFields = {{kFieldIndex, 0, false, false}, {fSeries, 2, false, false}, {fIssue, 4, false, false}};
    }
    QString DefaultMainGroupFields() override { return QString(); }
};

// A comic or a story of the fixture: values by field id.
class TFilterTestItem : public TDataItem {
public:
    using TDataItem::TDataItem;

    // The maps are public so tests can set or change values directly. An absent key means the item
    // has no value of that kind, which is different from a stored zero.
    std::map<int, QString> mTexts;
    std::map<int, int> mIntegers;
    std::map<int, double> mFloats;
    std::map<int, TDateTime> mDates;
    std::map<int, int> mBools;
    // These are plain pointers to pick-list entries; the map does not own them.
    std::map<int, TLookupItem*> mLookups;
    // The item owns these reference lists. AddLookupValue creates each one on first use, and
    // getValueAsString relies on no entry being null.
    std::map<int, std::unique_ptr<TLookupItemRefList>> mLookupLists;
    std::unique_ptr<TCreditList> mCredits;
    // The comic owns its stories. Holding them through unique_ptr keeps a story's address stable
    // when the vector grows.
    std::vector<std::unique_ptr<TFilterTestItem>> mStories;
    // Null for a comic and set by AddStory for a story. It decides both the reported list type and
    // where inherited values come from.
    TFilterTestItem* mComic = nullptr;
    // Counts calls to the string and integer readers only. An inherited string read adds one on
    // the story and another on its comic.
    int mValueReads = 0;

    // Creates the story with this comic as its parent, links it back through mComic and stores the
    // title. The returned reference stays valid while the comic keeps the story.
    TFilterTestItem& AddStory(const QString& title)
    {
        mStories.push_back(std::make_unique<TFilterTestItem>(Owner(), this));
        mStories.back()->mComic = this;
        mStories.back()->mTexts[fTitle] = title;
        return *mStories.back();
    }
    void AddLookupValue(int fieldID, TLookupItem* value)
    {
        // The index operator inserts an empty pointer for a new field id, which the next check
        // turns into a real list.
        auto& list = mLookupLists[fieldID];
        if (!list)
            list = std::make_unique<TLookupItemRefList>(this, this, fieldID);
        list->Add(value);
    }
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override
    {
        // A null field is looked up as -1, an id no fixture field uses, so it falls through to the
        // base class.
        auto it = mLookups.find(field ? field->RawID() : -1);
        return it == mLookups.end() ? TDataItem::getValueAsLookupItem(field, inherit) : it->second;
    }
    TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit) override
    {
        auto it = mLookupLists.find(field ? field->RawID() : -1);
        return it == mLookupLists.end() ? TDataItem::getValueAsLookupItemRefList(field, inherit) : it->second.get();
    }
    TCreditList* getValueAsCreditList(TDataField* field, bool) override
    {
        // The cast fails for a null field or one that is not a credit field, giving null. A comic
        // whose mCredits was never set also gives null.
        return dynamic_cast<TCreditDataField*>(field) ? mCredits.get() : nullptr;
    }
    // What the conditions read beyond the base item's typed readers.
    TListType GetListType() override { return mComic ? kListTypeSection : kListTypeMain; }

    // Tries the sources in a fixed order: text, integer, single pick-list value, pick-list values,
    // the parent comic, then the base class. The first source that has the field wins, so Pages 32
    // reads as "32" and two genres read as "9a; Horror".
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        ++mValueReads;
        const int id = field ? field->RawID() : -1;
        // An empty text counts as no value, so the search goes on to the other sources and to the
        // comic.
        if (auto it = mTexts.find(id); it != mTexts.end() && !it->second.isEmpty())
            return it->second;
        if (auto it = mIntegers.find(id); it != mIntegers.end())
            return QString::number(it->second);
        if (auto it = mLookups.find(id); it != mLookups.end() && it->second)
            return it->second->DisplayString();
        if (auto it = mLookupLists.find(id); it != mLookupLists.end()) {
            QStringList names;
            for (TDataItem* value : *it->second)
                names << value->DisplayString();
            return names.join(QStringLiteral("; "));
        }
        // A story holding only its title gets its series from the comic, provided the caller asks
        // for inheritance and the field allows it.
        if (inherit && mComic && field && field->Inherit())
            return mComic->getValueAsString(field, inherit);
        return TDataItem::getValueAsString(field, inherit);
    }
    int getValueAsInteger(TDataField* field) override
    {
        ++mValueReads;
        auto it = mIntegers.find(field ? field->RawID() : -1);
        return it == mIntegers.end() ? TDataItem::getValueAsInteger(field) : it->second;
    }
    double getValueAsFloat(TDataField* field) override
    {
        auto it = mFloats.find(field ? field->RawID() : -1);
        // A missing float reads as -1, so a condition "equals -1" finds items without a price.
        return it == mFloats.end() ? -1 : it->second;
    }
    TDateTime getValueAsDateTime(TDataField* field) override
    {
        auto it = mDates.find(field ? field->RawID() : -1);
        // The value returned for a missing date is one the date conditions take as empty:
        // comparing with kEmptyConditionDate finds the comic that has no purchase date.
        return it == mDates.end() ? -693593 : it->second;
    }

    int getValueAsBool(TDataField* field) override
    {
        auto it = mBools.find(field ? field->RawID() : -1);
        // A missing yes/no value reads as 2, a third state beside 0 for no and 1 for yes.
        return it == mBools.end() ? 2 : it->second;
    }
    // The search string is built afresh on each read: tests change values
    // between filter runs.
    void GenerateSearchString() override
    {
        // Only mTexts goes in, in ascending field id order; numbers, dates and pick-list values
        // are not searchable this way.
        QStringList parts;
        for (const auto& [id, text] : mTexts)
            parts << text;
        // Each story rebuilds its own string before it is read, otherwise a changed story title
        // would be missed.
        for (const auto& story : mStories) {
            story->GenerateSearchString();
            parts << story->SearchString();
        }
        SetSearchStringText(parts.join(QLatin1Char(' ')));
    }
    // Rebuilds before reading, so the quick search and the regular expression search see the
    // current map contents.
    QString FreshSearchString()
    {
        GenerateSearchString();
        return SearchString();
    }
    // Checks each text separately and then the stories, stopping at the first hit. A comic
    // therefore matches through a story title: "bat" finds Émile through "Batgirl".
    bool ContainsText(const QString& text, bool caseSensitive) override
    {
        for (const auto& [id, value] : mTexts)
            if (value.contains(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
                return true;
        for (const auto& story : mStories)
            if (story->ContainsText(text, caseSensitive))
                return true;
        return false;
    }
    bool ContainsQuickSearchText(const QString& text, bool caseSensitive) override
    {
        // This searches the joined string, so a match may span neighbouring values: Batman's
        // begins "Batman DC", which contains "man DC", while ContainsText would not find that.
        return FreshSearchString().contains(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    bool RegExp(const QString& pattern) override { return SearchStringMatches(FreshSearchString(), pattern); }
};

class TFilterTestList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
};

// The test product's root with the filter registry, pick lists and items.
class TFilterTestRoot : public TTestRoot {
public:
    // The registry must exist before the pick lists are registered with it, and the root becomes
    // current only once everything is in place.
    TFilterTestRoot()
    {
        mItemList = std::make_unique<TFilterTestList>(this, this);
        mMetaInfo = std::make_unique<TFilterTestMetaInfo>(this);
        mStores = AdoptProductList(std::make_unique<TSortLookupList>(this, this));
        mGenres = AdoptProductList(std::make_unique<TLookupList>(this, this));
        TLookupListInfoList& infos = MetaInfo()->LookupListInfoList();
        infos.AddListInfo(std::make_unique<TLookupListInfo>(this, 5, QStringLiteral("Stores"), mStores, fStore, 0, -1));
        infos.AddListInfo(std::make_unique<TLookupListInfo>(this, 6, QStringLiteral("Genres"), mGenres, fGenre, 0, -1));
        mPersons = AdoptProductList(std::make_unique<TPersonLookupList>(this, this));
        auto persons = std::make_unique<TLookupListInfo>(this, 7, QStringLiteral("Creators"), mPersons, fWriter, 0, -1);
        // Both credit roles draw on the same person list. The second field is added before the
        // info is moved away, since persons is null afterwards.
        persons->AddField(fArtist);
        infos.AddListInfo(std::move(persons));
        SetCurrentRoot(this);
    }
    ~TFilterTestRoot() override
    {
        // Another root may have become current since, and that one must not be reset.
        if (CurrentRoot() == this)
            SetCurrentRoot(nullptr);
    }
    TFilterTestItem* AddItem()
    {
        auto item = std::make_unique<TFilterTestItem>(this, ItemList());
        // The pointer is taken before the move because item is empty after it. The list keeps
        // ownership and the caller gets a handle for filling in values.
        TFilterTestItem* raw = item.get();
        ItemList()->AddOwned(std::move(item));
        return raw;
    }

    // Handles to lists passed to AdoptProductList in the constructor; tests add pick-list values
    // through them.
    TSortLookupList* mStores = nullptr;
    TLookupList* mGenres = nullptr;
    TPersonLookupList* mPersons = nullptr;

    TListTypeSet getListTypeSet() override { return {kListTypeMain, kListTypeSection}; }
    QString getListTypeName(TListType listType) override
    {
        return listType == kListTypeSection ? QStringLiteral("story") : QStringLiteral("comic");
    }
    // Constructing the new root also makes it the current root, so a caller that needs the former
    // one has to set it again.
    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TFilterTestRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        // An item created here has no mComic, so it reports the main list type whatever its
        // parent; AddStory is what makes a linked story.
        return std::make_unique<TFilterTestItem>(owner, parent);
    }
    int GetQuickSearchAnyFieldID() override { return -1; }
    QString GetMainItemName() override { return QStringLiteral("Comic"); }
    QString GetMainItemPlural() override { return QStringLiteral("Comics"); }
    int GetTitleFieldID() override { return fSeries; }
    int GetFieldIDForFirstLetter() override { return fLetter; }
    TDataField* getDefaultFilterField() override { return Field(fSeries); }
};

} // namespace ik::test
