/*
 * Adds lookup-valued fields to the plain test item and root. The item's getters compare a field's
 * raw id with the constants here and hand other fields to TTestItem. The root's constructor puts
 * in a list that makes these items, then registers the fields, the pick lists and finally the
 * entries that tie each list to its field.
 */
#pragma once
// A test product with pick lists: items carry a publisher (one value of a
// sort pick list) and genres (any number of values of a plain pick list);
// the root registers both lists in its field registry.
#include "ModelFixtures.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"

namespace ik::test {

// The getters pick a value by id alone, so these must stay clear of 10 to 12, which the base
// fixture gives to title, price and date.
inline constexpr int kPublisherFieldID = 20;
inline constexpr int kGenresFieldID = 21;
inline constexpr int kPublisherListID = 5;
inline constexpr int kGenreListID = 6;

class TLookupTestItem : public TTestItem {
public:
    TLookupTestItem(TDataObject* owner, TDataObject* parent)
        : TTestItem(owner, parent), mGenres(std::make_unique<TLookupItemRefList>(this, this, kGenresFieldID))
    {
    }

    // A plain pointer that the item neither makes nor deletes; it is null until something sets it.
    TLookupItem* mPublisher = nullptr;
    std::unique_ptr<TLookupItemRefList> mGenres;
    QString mStatusText;

    QString getValueAsString(TDataField* field, bool inherit) override
    {
        return field && field->RawID() == kFieldCollectionStatus ? mStatusText
                                                                 : TTestItem::getValueAsString(field, inherit);
    }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TLookupTestItem>(owner, parent);
    }
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override
    {
        return field && field->RawID() == kPublisherFieldID ? mPublisher
                                                             : TTestItem::getValueAsLookupItem(field, inherit);
    }
    TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit) override
    {
        return field && field->RawID() == kGenresFieldID ? mGenres.get()
                                                          : TTestItem::getValueAsLookupItemRefList(field, inherit);
    }
    bool hasValueAsLookupItem(TDataField* field) override
    {
        // A null field becomes -1, which matches neither 20 nor 21, so the base class gives the
        // answer.
        const int id = field ? field->RawID() : -1;
        return id == kPublisherFieldID || id == kGenresFieldID || TTestItem::hasValueAsLookupItem(field);
    }
    void UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem) override
    {
        if (field && field->RawID() == kPublisherFieldID) {
            // The swap happens only if the item still holds oldItem: with publisher A, a change
            // from B to C leaves A, and a change from A to null clears it. Either way the base
            // class isn't asked about this field.
            if (mPublisher == oldItem)
                mPublisher = newItem;
            return;
        }
        TTestItem::UpdateValueAsLookupItem(field, oldItem, newItem);
    }
};

class TLookupTestMainList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TLookupTestItem>(mOwner, this);
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TLookupTestRoot : public TTestRoot {
public:
    TLookupTestRoot()
    {
        // The base constructor has already made a list of plain TTestItem objects; replacing it
        // here, before anything is added, is what lets AddLookupItem cast its result.
        mItemList = std::make_unique<TLookupTestMainList>(this, this);
        TDataFieldList& fields = MetaInfo()->FieldList();
        fields.AddDataField(std::make_unique<TSortLookupDataField>(
            &fields, kPublisherFieldID, QStringLiteral("dfPublisher"), QStringLiteral("Publisher"), false, 100, 1, 0,
            TListTypeSet{kListTypeMain}, -1, ftSingle, 1, true));
        fields.AddDataField(std::make_unique<TLookupDataField>(
            &fields, kGenresFieldID, QStringLiteral("dfGenre"), QStringLiteral("Genres"), false, 100, 1, 0,
            TListTypeSet{kListTypeMain}, -1, ftMultiple, 0, true));
        fields.AddDataField(std::make_unique<TIntegerDataField>(
            &fields, kFieldCollectionStatus, QStringLiteral("dfCollectionStatus"), QStringLiteral("Status"), false, 80,
            1, 0, TListTypeSet{kListTypeMain}, false));
        // Both lists have to exist before the entries below, which take their pointers. The
        // members hold plain pointers, as ownership goes into AdoptProductList.
        mPublishers = AdoptProductList(std::make_unique<TSortLookupList>(this, this));
        mGenres = AdoptProductList(std::make_unique<TLookupList>(this, this));
        TLookupListInfoList& infos = MetaInfo()->LookupListInfoList();
        infos.AddListInfo(std::make_unique<TLookupListInfo>(this, kPublisherListID, QStringLiteral("Publishers"),
                                                            mPublishers, kPublisherFieldID, 0, -1));
        infos.AddListInfo(std::make_unique<TLookupListInfo>(this, kGenreListID, QStringLiteral("Genres"), mGenres,
                                                            kGenresFieldID, 0, -1));
    }
    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TLookupTestRoot>(); }

    TLookupTestItem* AddLookupItem(const QString& title = QString())
    {
        auto* item = static_cast<TLookupTestItem*>(ItemList()->AddNew());
        item->mTitle = title;
        return item;
    }
    using TRootItem::ResetLookupLists;

    TSortLookupList* mPublishers = nullptr;
    TLookupList* mGenres = nullptr;
};

// Makes the root the open collection while it lives.
class TOpenCollection {
public:
    // Remembers the root that was open before, so scopes can nest: opening B inside A's scope
    // gives A back when B's ends. The root must outlive the scope, since only its address is
    // passed on.
    explicit TOpenCollection(TRootItem& root) : mSaved(CurrentRoot()) { SetCurrentRoot(&root); }
    ~TOpenCollection() { SetCurrentRoot(mSaved); }
    // A copy would put the saved root back a second time, possibly after another had been opened.
    TOpenCollection(const TOpenCollection&) = delete;
    TOpenCollection& operator=(const TOpenCollection&) = delete;

private:
    TRootItem* mSaved;
};

} // namespace ik::test
