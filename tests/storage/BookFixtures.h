#pragma once
// A small book product for tests of the book layer: a registry with the
// product fields the book layer answers (series, prices, credits, purchase
// year), an item with a series, a publisher and a front cover, and a root
// that makes both. The book texts are loaded once.
#include "model/ModelFixtures.h"
#include "services/LocalisedTexts.h"
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/cLangTable.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookItem.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

namespace ik::test {

// The book module's and the shared English texts (collection-status names
// among them), as the modules copy them at start.
inline void LoadBookTexts()
{
    TLangTable table;
    AddBookDesignTexts(table);
    UpdateBookTexts(table);
    TLangTable shared;
    AddSharedDesignTexts(shared);
    UpdateGlobalBaseTexts(shared);
}

// Loads the book texts when made: a fixture member before the root.
struct TBookTexts {
    TBookTexts() { LoadBookTexts(); }
};

// The sort-title articles for the duration of a test.
class TBookArticlesScope {
public:
    explicit TBookArticlesScope(const QStringList& articles) : mSaved(TSortTitle::Articles().Lines())
    {
        TSortTitle::Articles().Lines() = articles;
    }
    ~TBookArticlesScope() { TSortTitle::Articles().Lines() = mSaved; }

private:
    QStringList mSaved;
};

class TTestBookMetaInfo : public TBookItemMetaInfo {
public:
    explicit TTestBookMetaInfo(TDataObject* owner) : TBookItemMetaInfo(owner)
    {
        using namespace BookFieldID;
        const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
        const TListTypeSet items{kListTypeMain};
        AddField<TSeriesLookupDataField>(dfSeries, QStringLiteral("dfSeries"), QStringLiteral("Series"), true, 150, 1, 0, itemsAndSections, dfSortFieldForSeries, ftSingle, 1, true);
        AddField<TFloatDataField>(dfPurchasePrice, QStringLiteral("dfPurchasePrice"), QStringLiteral("Purchase Price"), true, 80, 1, 3, items, true);
        AddField<TFloatDataField>(dfCurrentPrice, QStringLiteral("dfCurrentPrice"), QStringLiteral("Current Value"), true, 80, 1, 3, items, true);
        AddField<TFloatDataField>(dfCoverPrice, QStringLiteral("dfCoverPrice"), QStringLiteral("Cover Price"), true, 80, 1, 0, items, true);
        AddField<TSortLookupDataField>(dfStore, QStringLiteral("dfStore"), QStringLiteral("Store"), true, 100, 1, 3, items, -1, ftSingle, 1, true);
        AddField<TDateDataField>(dfPurchaseDate, QStringLiteral("dfPurchaseDate"), QStringLiteral("Purchase Date"), true, 100, 1, 3, items, true);
        AddField<TLookupDataField>(dfPurchaseYear, QStringLiteral("dfPurchaseYear"), QStringLiteral("Purchase Year"), true, 100, 1, 3, items, -1, ftSingle, 1, true);
        for (int role : {dfTranslator, dfCoverDesigner, dfEditor})
            AddField<TCreditDataField>(role, QStringLiteral("dfCredit%1").arg(role), QStringLiteral("Credit"), true, 100, 1, 5, itemsAndSections, 0, -1, ftSingle, -1, true, false);
        AddField<TAlmanexCharacterLookupDataField>(dfCharacters, QStringLiteral("dfCharacters"), QStringLiteral("Characters"), true, 100, 1, 0, itemsAndSections, 0, -1, ftSingle, -1, true, false, QString(), QString(), false);
    }
    QString DefaultMainGroupFields() override { return QStringLiteral("2 5"); }
};

// The test product's item: a book item with a plain main section and
// section list, as a product's constructor makes them.
class TTestBookItem : public TBookItem {
public:
    TTestBookItem(TDataObject* owner, TDataObject* parent) : TBookItem(owner, parent)
    {
        SetSections(std::make_unique<TSection>(this, this), std::make_unique<TSectionList>(this, this));
    }
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TTestBookItem>(owner, parent);
    }
    // A story appended to the section list.
    TSection* AddStory(const QString& title)
    {
        auto* story = static_cast<TSection*>(SectionList()->AddNew());
        story->SetTitle(title);
        return story;
    }
};

class TTestBookMainList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TTestBookItem>(mOwner, this);
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TTestBookRoot : public TBookItemRoot {
public:
    TTestBookRoot()
    {
        mItemList = std::make_unique<TTestBookMainList>(this, this);
        mMetaInfo = std::make_unique<TTestBookMetaInfo>(this);
    }
    TTestBookItem* AddItem() { return static_cast<TTestBookItem*>(ItemList()->AddNew()); }
    TDataField* Field(int id) const { return MetaInfo()->FieldList().getField(id); }

    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TTestBookRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TTestBookItem>(owner, parent);
    }
    int GetQuickSearchAnyFieldID() override { return BookFieldID::dfTitle; }
    QString GetMainItemName() override { return QStringLiteral("Book"); }
    QString GetMainItemPlural() override { return QStringLiteral("Books"); }
    int GetTitleFieldID() override { return BookFieldID::dfTitle; }
    int GetFieldIDForFirstLetter() override { return BookFieldID::dfTitle; }
    int GetYearID() override { return BookListID::Year; }
    QString DetermineURLType(const QString&) override { return QStringLiteral("Other"); }
    std::vector<int> GetOrphanedImagesFields() override { return {}; }
    std::vector<int> GetTemplateImagesFields() override { return {}; }
    void GetTemplateIconImagePaths(QStringList&, QStringList&) override {}
    void AddTemplateTextsToXMLNode(TXmlElement&) override {}
    bool MergeFromFile(const QString&, TCollectionObject*) override { return false; }
};

} // namespace ik::test
