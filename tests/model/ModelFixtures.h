/*
 * Gives model tests a working collection without a real product. The meta info registers title,
 * price and date under fixed ids, and the item's getters match those ids to pick a member, leaving
 * other fields to TDataItem. The root builds the item list and the meta info in its constructor,
 * and AddItem goes through the list's AddNew, so the list owns what tests receive as plain
 * pointers. A separate event receiver counts posted notices.
 */
#pragma once
// Small product classes for tests of the data model and the collection root:
// an item with a title, its owning list and a root that creates both.
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "services/UserMessages.h"
#include "model/cCryptStream.h"
#include "model/cRootItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ik::test {

inline constexpr int kTitleFieldID = 10;
inline constexpr int kPriceFieldID = 11;
inline constexpr int kDateFieldID = 12;

class TTestItem : public TDataItem {
public:
    using TDataItem::TDataItem;

    QString mTitle;
    // Price and date start at -1 and aren't part of the stored record, so loading into a fresh
    // item leaves both at -1.
    double mPrice = -1;
    TDateTime mDate = -1;

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TTestItem>(owner, parent);
    }
    QString GetDisplayString() override { return mTitle; }
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        if (field && field->RawID() == kTitleFieldID)
            return mTitle;
        return TDataItem::getValueAsString(field, inherit);
    }
    double getValueAsFloat(TDataField* field) override
    {
        return field && field->RawID() == kPriceFieldID ? mPrice : TDataItem::getValueAsFloat(field);
    }
    TDateTime getValueAsDateTime(TDataField* field) override
    {
        return field && field->RawID() == kDateFieldID ? mDate : TDataItem::getValueAsDateTime(field);
    }
    // A record of the test product: id and title.
    void SaveToStream(TCryptWriter& writer) override
    {
        // The id goes first because LoadFromStream reads it first; the two methods must change
        // together or the title is read from the wrong place.
        writer.WriteInteger(static_cast<std::int32_t>(Id()));
        writer.WriteStringCrypted(mTitle);
    }
    void LoadFromStream(TCryptReader& reader, int, int) override
    {
        LoadIDFromStream(reader);
        mTitle = reader.ReadStringCrypted();
    }
};

class TTestList : public TDataList {
public:
    using TDataList::TDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TTestItem>(mOwner, this);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TTestMainList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TTestItem>(mOwner, this);
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TTestMetaInfo : public TMetaInfo {
public:
    explicit TTestMetaInfo(TDataObject* owner) : TMetaInfo(owner)
    {
        InitLoanFields();
        AddIDField();
        // Each field's class matches the getter that serves it: string for the title, float for
        // the price, date for the date.
        AddField<TStringDataField>(kTitleFieldID, QStringLiteral("dfTitle"), QStringLiteral("Title"), false, 200, 1,
                                   0, TListTypeSet{kListTypeMain}, -1, true);
        AddField<TFloatDataField>(kPriceFieldID, QStringLiteral("dfPrice"), QStringLiteral("Price"), false, 80, 1, 0,
                                  TListTypeSet{kListTypeMain}, true);
        AddField<TDateDataField>(kDateFieldID, QStringLiteral("dfDate"), QStringLiteral("Date"), false, 80, 1, 0,
                                 TListTypeSet{kListTypeMain}, true);
    }
    QString DefaultMainGroupFields() override { return QStringLiteral("2 5"); }
};

class TTestRoot : public TRootItem {
public:
    TTestRoot()
    {
        // Derived roots such as TLookupTestRoot swap this list for their own once this constructor
        // is done; the meta info stays, and they add their fields to it.
        mItemList = std::make_unique<TTestMainList>(this, this);
        mMetaInfo = std::make_unique<TTestMetaInfo>(this);
    }
    // A new item of the collection, owned by the item list.
    TTestItem* AddItem(const QString& title = QString())
    {
        // The cast holds as long as the list's AddNew makes a TTestItem or a class derived from
        // it, which a root that replaces the list has to keep to.
        auto* item = static_cast<TTestItem*>(ItemList()->AddNew());
        item->mTitle = title;
        return item;
    }
    TDataField* Field(int id) const { return MetaInfo()->FieldList().getField(id); }

    // What a product root supplies; the test product has the least of it.
    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TTestRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        // Unlike AddItem, this puts the item in no list; the caller owns it.
        return std::make_unique<TTestItem>(owner, parent);
    }
    int GetQuickSearchAnyFieldID() override { return kTitleFieldID; }
    QString GetMainItemName() override { return QStringLiteral("Item"); }
    QString GetMainItemPlural() override { return QStringLiteral("Items"); }
    // The test product registers no rating field, so there is no id to give; the barcode, year and
    // cover answers below follow the same pattern with -1 or null.
    int getRatingField() override { return -1; }
    int getBarcodeFieldID() override { return -1; }
    int GetTitleFieldID() override { return kTitleFieldID; }
    int GetFieldIDForFirstLetter() override { return kTitleFieldID; }
    TDataList* GetYearList() override { return nullptr; }
    int GetYearID() override { return -1; }
    TDataField* getFrontCoverField() override { return nullptr; }
    TDataField* getBackCoverField() override { return nullptr; }
    TDataField* getDefaultFilterField() override { return Field(kTitleFieldID); }
    QString DetermineURLType(const QString&) override { return QStringLiteral("Other"); }
    std::vector<int> GetOrphanedImagesFields() override { return {}; }
    std::vector<int> GetTemplateImagesFields() override { return {}; }
    void GetTemplateIconImagePaths(QStringList&, QStringList&) override {}
    void AddTemplateTextsToXMLNode(TXmlElement&) override {}
    bool MergeFromFile(const QString&, TCollectionObject*) override { return false; }
};

// Counts the item-modified notices that reach the main form.
class TNoticeCounter : public QObject {
public:
    int mCount = 0;
    bool event(QEvent* e) override
    {
        // Only this one type is counted and consumed; other events take QObject's usual path.
        if (e->type() == UserMessageType(WM_UPDATECLOUDSYNCSTATUS)) {
            ++mCount;
            return true;
        }
        return QObject::event(e);
    }
    // Delivers what was posted, then the count.
    int Delivered()
    {
        // Qt sends the events posted to this object at once, without a running event loop. The
        // count isn't reset here: two notices, then a third before the next call, give 2 and then
        // 3.
        QCoreApplication::sendPostedEvents(this);
        return mCount;
    }
};

} // namespace ik::test
