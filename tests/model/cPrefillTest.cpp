// Pre-fill of new items: each kind of field from its holder's text, multi-
// value pick lists from comma-separated names, dates from today or the
// stored form, and the settings that switch it on.
#include "model/ModelFixtures.h"
#include "model/LookupFixtures.h"
#include "model/cFieldRefs.h"
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "model/cPrefill.h"
#include "model/cUserDefined.h"
#include "services/cVellorPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QMap>
#include <cmath>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

constexpr int kGradeFieldID = 26;
constexpr int kCountFieldID = 24;

// An item with a built-in partial date, a grade and a count.
class TPrefillItem : public TTestItem {
public:
    TPrefillItem(TDataObject* owner, TDataObject* parent, TDataList* years)
        : TTestItem(owner, parent), mBought(years) {}
    // Texts of the grade and count fields by raw field id. An id without an entry reads as an
    // empty string.
    QMap<int, QString> mTexts;
    TPartialDate mBought;
    // Picks out the two fields kept in mTexts; everything else goes to the base class. A null
    // field gives false, so the callers may pass one on.
    static bool Own(TDataField* field) { return field && (field->RawID() == kGradeFieldID || field->RawID() == kCountFieldID); }
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        return Own(field) ? mTexts.value(field->RawID()) : TTestItem::getValueAsString(field, inherit);
    }
    void setValueFromStringForField(TDataField* field, const QString& text) override
    {
        if (Own(field))
            mTexts[field->RawID()] = text;
        else
            TTestItem::setValueFromStringForField(field, text);
    }
    TPartialDate* getValueAsPartialDate(TDataField* field) override
    {
        // Hands out the member itself, so a date written through this pointer lands in mBought,
        // where the tests read it.
        return field && field->RawID() == kDateFieldID ? &mBought : TTestItem::getValueAsPartialDate(field);
    }
    // Pre-fill passes over fields the item cannot edit, so the three added here have to answer
    // true or their entries would have no effect.
    bool CanEditValue(int fieldID) override
    {
        return fieldID == kDateFieldID || fieldID == kGradeFieldID || fieldID == kCountFieldID ||
               TTestItem::CanEditValue(fieldID);
    }
};

class PrefillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
        // The five descriptions are numbered from 0, so "0" stands for Poor and "4" for Mint; "5"
        // is already out of range.
        fields.AddDataField(std::make_unique<TEnumeratedDataField>(
            &fields, kGradeFieldID, "dfGrade", "Grade", false, 10, 1, 0, TListTypeSet{kListTypeMain},
            QStringList{"Poor", "Fair", "Good", "Fine", "Mint"}, true));
        fields.AddDataField(std::make_unique<TIntegerDataField>(&fields, kCountFieldID, "dfCount", "Count", false, 10,
                                                                1, 0, TListTypeSet{kListTypeMain}, true));
        mTags = UserField("Tags", "multilookup");
        mFlag = UserField("Flag", "bool");
        mShelf = UserField("Shelf", "string");
        mSeen = UserField("Seen", "date");
        // The root gets the address of the fixture's set, so entries that a test adds after SetUp
        // are seen too.
        mRoot.SetPrefillSetSource([this] { return &mSet; });
    }
    TDataField* UserField(const QString& label, const QString& type)
    {
        return mRoot.MetaInfo()->AddUserField(label, type, -1, -1, {kListTypeMain})->DataField();
    }
    TPrefillField* Entry(TDataField* field, const QString& value)
    {
        TPrefillField* entry = mSet.AddPrefillField(field);
        entry->SetValueText(value);
        return entry;
    }
    std::unique_ptr<TPrefillItem> NewItem()
    {
        return std::make_unique<TPrefillItem>(mRoot.ItemList(), mRoot.ItemList(), &mYears);
    }
    QStringList Names(TDataItem& item, TDataField* field)
    {
        QStringList names;
        // A field without a reference list gives no names instead of a crash.
        if (TDataRefList* list = item.getValueAsLookupItemRefList(field, false))
            for (TDataItem* entry : *list)
                names << entry->DisplayString();
        return names;
    }

    GlobalPrefsScope mPrefs;
    // The members below take this root in their initialisers, so it must stay declared before
    // them. That also destroys it after them.
    TTestRoot mRoot;
    TOpenCollection mOpen{mRoot};
    TSortLookupList mYears{nullptr, nullptr};
    TPrefillFieldRefList mSet{&mRoot, &mRoot, kListTypeMain};
    TDataField* mTags = nullptr;
    TDataField* mFlag = nullptr;
    TDataField* mShelf = nullptr;
    TDataField* mSeen = nullptr;
};

} // namespace

TEST_F(PrefillTest, NewItemGetsEveryKindOfValue)
{
    // Splits into three names: Action, then "Crime, Noir" as one because of its quotes, then
    // Drama.
    Entry(mTags, "Action, \"Crime, Noir\", Drama");
    Entry(mFlag, "1");
    Entry(mShelf, "Top");
    // The stored text is a position in the descriptions, not a description: counting from 0, "3"
    // is Fine.
    Entry(mRoot.Field(kGradeFieldID), "3");
    Entry(mRoot.Field(kCountFieldID), "");
    Entry(mSeen, "01-02-2003");
    // Day 00 means that the day is unknown. The date stays partial, with month 5 and day 0.
    Entry(mRoot.Field(kDateFieldID), "00-05-1999");

    auto item = NewItem();
    TLookupList* tags = mRoot.LookupListFromField(mTags);
    ASSERT_NE(tags, nullptr);
    // Drama is on the item before the pre-fill runs, so it stays first and only the other two
    // names are appended.
    item->setValueAsLookupItem(mTags, tags->GetLookupItemByName("Drama"), nullptr, caAdd);
    item->mTexts[kCountFieldID] = "4";
    // With showing switched off, the values are applied only because the second setting allows it.
    // The last test turns both off and gets nothing.
    Prefs->SetShowPrefill(false);
    Prefs->SetPrefillWhenNotShown(true);
    item->SetDefaults();

    // Names already there are not added twice; quotes keep commas in one name.
    EXPECT_EQ(Names(*item, mTags), (QStringList{"Drama", "Action", "Crime, Noir"}));
    EXPECT_EQ(item->getValueAsString(mFlag, false), QStringLiteral("Yes"));
    EXPECT_EQ(item->getValueAsString(mShelf, false), QStringLiteral("Top"));
    EXPECT_EQ(item->mTexts[kGradeFieldID], QStringLiteral("Fine"));
    EXPECT_EQ(item->mTexts[kCountFieldID], QStringLiteral("4")); // an empty value leaves it
    EXPECT_EQ(item->FindUserValueByID(mSeen->RawID())->getStoredText(), QStringLiteral("01-02-2003"));
    EXPECT_EQ(item->mBought.Month(), 5);
    EXPECT_EQ(item->mBought.Day(), 0);
    // SetDefaults does more than pre-fill: no entry asks for a collection status, yet the new item
    // has one.
    EXPECT_EQ(item->CollectionStatus(), csInCollection);
}

TEST_F(PrefillTest, EdgeValuesLeaveOrSetAsTheyShould)
{
    Entry(mFlag, "0");
    Entry(mRoot.Field(kGradeFieldID), "5"); // one past the last description
    // The entry has a fixed date as well as the use-now flag. The flag wins, so 1990 must not
    // appear on the item.
    TPrefillField* today = Entry(mRoot.Field(kDateFieldID), "01-01-1990");
    today->SetUseNow(true);

    auto item = NewItem();
    // Both fields start with a value, so the test can tell an entry that sets something from one
    // that is passed over: the flag changes, the grade does not.
    item->setValueFromStringForField(mFlag, "Yes");
    item->mTexts[kGradeFieldID] = "Poor";
    // Applies the set directly instead of through SetDefaults, so this test needs no settings for
    // showing or applying the pre-fill.
    mRoot.AddAutoFields()->Apply(item.get());
    // A yes/no entry is always set: "0" gives the empty text, which is no.
    EXPECT_EQ(item->getValueAsBool(mFlag), kCheckUnchecked);
    EXPECT_EQ(item->mTexts[kGradeFieldID], QStringLiteral("Poor"));
    EXPECT_TRUE(item->mBought.IsExact());
    // The whole part of the date number is the day and the fraction is the time, so today is
    // stored without a time of day.
    EXPECT_EQ(item->mBought.GetExactDate(), std::floor(NowDateTime()));
}

// Covers the two reasons for an entry to have no effect: the settings forbid the pre-fill, or the
// item cannot edit the field.
TEST_F(PrefillTest, SettingsAndEditabilityDecide)
{
    Entry(mShelf, "Top");
    Prefs->SetShowPrefill(false);
    Prefs->SetPrefillWhenNotShown(false);
    auto item = NewItem();
    item->SetDefaults();
    EXPECT_TRUE(item->getValueAsString(mShelf, false).isEmpty());

    // A field for another list type cannot be edited by a main item.
    Prefs->SetShowPrefill(true);
    // The field is made for sections only, while the item belongs to the main list.
    TDataField* sectionOnly =
        mRoot.MetaInfo()->AddUserField("Page", "string", -1, -1, {kListTypeSection})->DataField();
    Entry(sectionOnly, "12");
    // Runs again on the same item. Showing is now on, which is enough although the other setting
    // is still off, so Shelf is filled this time.
    item->SetDefaults();
    EXPECT_EQ(item->getValueAsString(mShelf, false), QStringLiteral("Top"));
    // Null means that no user value was even created for the field, which is stricter than finding
    // an empty one.
    EXPECT_EQ(item->FindUserValueByID(sectionOnly->RawID()), nullptr);
}
