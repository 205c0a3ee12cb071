#pragma once
// A comic root for tests of the comic model: the product's pick lists and
// registry over a plain test item list, with the book, shared and comic
// English texts loaded first, and the root as the open collection.
#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "comic/cComicMetaInfo.h"
#include "comic/cComicRoot.h"
#include "comic/cComicValue.h"
#include "model/ModelFixtures.h"
#include "model/XmlValues.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "platform/xml/XmlDocument.h"
#include "services/LocalisedTexts.h"
#include "services/cLangTable.h"
#include "storage/BookFixtures.h"

namespace ik::test {

// The book names, the shared texts and the comic names built from them
// (grades, key levels), as the modules copy them when the language is set.
inline void LoadComicTexts()
{
    LoadBookTexts();
    TLangTable shared;
    AddSharedDesignTexts(shared);
    UpdateComicTexts(shared);
}

struct TComicTexts {
    TComicTexts() { LoadComicTexts(); }
};

// An item standing for a comic: a grade row and an online comic id.
class TTestComicItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    int mGrade = 0;
    int mQZComicID = 0;
    TLookupItem* mGradeItem = nullptr;

    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override
    {
        if (field && field->RawID() == ComicFieldID::dfDynGrade)
            return mGradeItem;
        return TTestItem::getValueAsLookupItem(field, inherit);
    }

    int getValueAsInteger(TDataField* field) override
    {
        const int id = field ? field->RawID() : -1;
        if (id == ComicFieldID::dfGrade)
            return mGrade;
        if (id == ComicFieldID::dfQZComicID)
            return mQZComicID;
        return TTestItem::getValueAsInteger(field);
    }
};

// A comic root as the program has it: its own comic item list and comics,
// stored in collection files as the product stores them.
class TComicFileRoot : public TComicRoot {
public:
    TDataField* Field(int id) const { return MetaInfo()->FieldList().getField(id); }
    TComic* AddComic() { return static_cast<TComic*>(ItemList()->AddNew()); }
    TComic* Comic(int index) const { return static_cast<TComic*>(ItemList()->getItem(index)); }
};


// The comic pick lists and registry over a plain test item list, as the
// open collection.
class TTestComicRoot : public TComicFileRoot {
public:
    TTestComicRoot()
    {
        mItemList = std::make_unique<TTestMainList>(this, this);
        SetCurrentRoot(this);
    }
    TLookupListInfo* Info(int fieldID) const
    {
        return MetaInfo()->LookupListInfoList().getListInfoFromFieldID(fieldID);
    }
    using TComicRoot::ResetLookupLists;

    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TTestComicRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TTestComicItem>(owner, parent);
    }
};

// What an XML file writer wrote (UTF-16 text).
inline QString WrittenXml(const QByteArray& bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

} // namespace ik::test
