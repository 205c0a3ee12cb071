// Values that are pick-list entries: user-defined person, yes/no and date
// fields with their pick lists, the generic first letter, reference counts,
// merges and the pick-list block of the collection file.
#include "model/LookupFixtures.h"
#include "model/cUserDefined.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace MetaFieldID;

namespace {

// Both ids must stay below kFirstUserDefinedFieldID: the test that clears the user fields walks
// the fields and list infos left over and expects none at or above that bound.
constexpr int kYearFieldID = 30;
constexpr int kYearListID = 7;

// The lookup test product with a year field and its year pick list.
class TYearRoot : public TLookupTestRoot {
public:
    // The field is added first, then the list is adopted, then an info ties the two together.
    // mYears has to be set before the info is made, because the info is given that pointer; with a
    // null there, looking up the list for the year field would find nothing to fill.
    TYearRoot()
    {
        TDataFieldList& fields = MetaInfo()->FieldList();
        fields.AddDataField(std::make_unique<TLookupDataField>(&fields, kYearFieldID, QStringLiteral("dfYear"),
                                                               QStringLiteral("Year"), false, 50, 1, 0,
                                                               TListTypeSet{kListTypeMain}, -1, ftSingle, 1, true));
        // The unique_ptr hands the list over to the root; mYears keeps just the plain pointer that
        // comes back.
        mYears = AdoptProductList(std::make_unique<TYearLookupList>(this, this));
        MetaInfo()->LookupListInfoList().AddListInfo(std::make_unique<TLookupListInfo>(
            this, kYearListID, QStringLiteral("Years"), mYears, kYearFieldID, 0, -1));
    }
    // These two overrides tell code that knows the root by its base class which list holds the
    // years and which field that list belongs to.
    TDataList* GetYearList() override { return mYears; }
    int GetYearID() override { return kYearFieldID; }

    // Makes a user-defined field and returns its TDataField, the form the item getters and setters
    // take. The definition behind it can be reached again with GetUserFieldByID and the field's
    // RawID.
    TDataField* UserField(const QString& label, const QString& type, TListTypeSet types = {kListTypeMain})
    {
        return MetaInfo()->AddUserField(label, type, -1, -1, types)->DataField();
    }

    // Not owned here. It is valid from the middle of the constructor onwards, which is why the
    // year test can add years to it directly.
    TYearLookupList* mYears = nullptr;
};

class DataItemLookupValuesTest : public ::testing::Test {
protected:
    // mOpen is built from mRoot, so the declaration order matters: members are made from top to
    // bottom and destroyed in reverse, which keeps the root alive for as long as the collection is
    // open.
    TYearRoot mRoot;
    TOpenCollection mOpen{mRoot};
};

// Gives the display names in list order, so one comparison checks both content and order. A null
// list gives an empty result, the same as an empty list; a test that must tell them apart has to
// check the pointer itself. The cast is unchecked, so pass lists of TLookupItem.
QStringList Names(TDataRefList* list)
{
    QStringList names;
    if (list)
        for (TDataItem* item : *list)
            names.append(TLookupItem::SafeName(static_cast<TLookupItem*>(item)));
    return names;
}

} // namespace

TEST_F(DataItemLookupValuesTest, SinglePersonFieldHasItsOwnPickList)
{
    // Read before the field is made, because making it moves the counter on. If the counter stands
    // at N, the field gets N and its pick list N + 1; reading it afterwards would give neither.
    const int listID = mRoot.UserDefinedID();
    TDataField* signedBy = mRoot.UserField(QStringLiteral("Signed by"), QStringLiteral("lookup"));
    TUserDefinedField* definition = mRoot.MetaInfo()->GetUserFieldByID(signedBy->RawID());
    EXPECT_EQ(definition->LookupListID(), listID + 1) << "the field takes the first id, its pick list the next";
    TLookupList* persons = mRoot.LookupListFromField(signedBy);
    ASSERT_NE(persons, nullptr);
    EXPECT_NE(dynamic_cast<TPersonLookupList*>(persons), nullptr);

    TLookupTestItem* item = mRoot.AddLookupItem();
    // Setting by name adds the person to the field's own pick list. The list starts empty, so Ann
    // Lee is expected at index 0 there.
    item->setValueFromStringForField(signedBy, QStringLiteral("Ann Lee"));
    TLookupItem* ann = item->getValueAsLookupItem(signedBy, false);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->DisplayName(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(persons->IndexOf(ann), 0);
    EXPECT_EQ(item->getValueAsString(signedBy, false), QStringLiteral("Ann Lee"));

    // Set to nil, the field has no value.
    item->setValueAsLookupItem(signedBy, nullptr, ann, caReplace);
    EXPECT_EQ(item->getValueAsLookupItem(signedBy, false), nullptr);
    // Clearing empties the value but does not take it off the item: the value object is still
    // found by the field's id and reports itself empty.
    EXPECT_TRUE(item->FindUserValueByID(signedBy->RawID())->IsEmpty());
    // A built-in field the base does not know is left alone.
    item->setValueAsLookupItem(mRoot.Field(kTitleFieldID), ann, nullptr, caReplace);
}

TEST_F(DataItemLookupValuesTest, MultiPersonFieldKeepsItsPersonsInOrder)
{
    TDataField* artists = mRoot.UserField(QStringLiteral("Artists"), QStringLiteral("multilookup"));
    TLookupList* persons = mRoot.LookupListFromField(artists);
    // GetLookupItemByName adds an entry when the name is not in the list yet, so these calls fill
    // the new pick list and return the entries to compare with later.
    TLookupItem* ann = persons->GetLookupItemByName(QStringLiteral("Ann Lee"));
    TLookupItem* bo = persons->GetLookupItemByName(QStringLiteral("Bo"));
    TLookupItem* cy = persons->GetLookupItemByName(QStringLiteral("Cy Van Dyke"));
    TLookupTestItem* item = mRoot.AddLookupItem();
    // Ann is added twice. The second add changes nothing, so the list is Cy, Ann, Bo: the order of
    // first adding, neither sorted nor in pick-list order, which would both put Ann first.
    for (TLookupItem* person : {cy, ann, bo, ann})
        item->setValueAsLookupItem(artists, person, nullptr, caAdd);
    EXPECT_EQ(Names(item->getValueAsLookupItemRefList(artists, false)),
              (QStringList{QStringLiteral("Cy Van Dyke"), QStringLiteral("Ann Lee"), QStringLiteral("Bo")}));
    // Asked for a single entry, a field with several values answers with the first one, and its
    // text joins the names with a semicolon and a blank.
    EXPECT_EQ(item->getValueAsLookupItem(artists, false), cy);
    EXPECT_EQ(item->getValueAsString(artists, false), QStringLiteral("Cy Van Dyke; Ann Lee; Bo"));

    // Replace takes the old person out.
    TLookupItem* dee = persons->GetLookupItemByName(QStringLiteral("Dee"));
    // The new person goes to the end and does not take the old one's place: Cy, Ann, Bo with Ann
    // replaced by Dee becomes Cy, Bo, Dee.
    item->setValueAsLookupItem(artists, dee, ann, caReplace);
    EXPECT_EQ(Names(item->getValueAsLookupItemRefList(artists, false)),
              (QStringList{QStringLiteral("Cy Van Dyke"), QStringLiteral("Bo"), QStringLiteral("Dee")}));

    // Through the record: the persons come back, in order, blanks and all.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item->TDataItem::SaveToStream(w); });
    // The stored element carries the person's id as well as the name, and each blank in the name
    // is written as +UDFSP+. The id leads back to the same entry in this collection; the name
    // serves where the id is unknown.
    EXPECT_TRUE(item->UserDefinedValuesXMLText().contains(QStringLiteral("<value id=\"%1\">Cy+UDFSP+Van+UDFSP+Dyke</value>").arg(cy->RawID())));
    TRecordReader reader(bytes, 340, 2341);
    TLookupTestItem* loaded = mRoot.AddLookupItem();
    // The qualified call runs the base class's load and passes over any override in the test item.
    // It has to match the qualified SaveToStream above, or the reader would expect other data than
    // was written.
    loaded->TDataItem::LoadFromStream(*reader.reader, 340, 2341);
    EXPECT_EQ(Names(loaded->getValueAsLookupItemRefList(artists, false)),
              (QStringList{QStringLiteral("Cy Van Dyke"), QStringLiteral("Bo"), QStringLiteral("Dee")}));
    // Compares pointers, not names: a load that made a second person called Cy Van Dyke would pass
    // the check on names and fail here.
    EXPECT_EQ(loaded->getValueAsLookupItem(artists, false), cy) << "the same persons of the pick list";
}

// The ids in the XML belong to the first collection and mean nothing in the second one, so the
// load has to fall back on the name and add the person to the second collection's list.
TEST_F(DataItemLookupValuesTest, PersonsReadByNameWhenTheirIdsAreUnknown)
{
    TDataField* artists = mRoot.UserField(QStringLiteral("Artists"), QStringLiteral("multilookup"));
    TLookupTestItem* item = mRoot.AddLookupItem();
    item->setValueAsLookupItem(artists, mRoot.LookupListFromField(artists)->GetLookupItemByName(QStringLiteral("Ann Lee")),
                               nullptr, caAdd);
    // Taken as text so that nothing but ids and names crosses over to the other root; no pointer
    // into the first collection is shared.
    const QString xml = item->UserDefinedValuesXMLText();

    // Another collection: the same field, no persons yet.
    TYearRoot other;
    TOpenCollection open(other);
    TDataField* theirs = other.UserField(QStringLiteral("Artists"), QStringLiteral("multilookup"));
    TLookupTestItem* copy = other.AddLookupItem();
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(xml));
    copy->LoadUserDefinedValuesFromXMLNode(document.DocumentElement(), true);
    EXPECT_EQ(Names(copy->getValueAsLookupItemRefList(theirs, false)), QStringList{QStringLiteral("Ann Lee")});
    // Exactly one entry: the person was added once, and no extra one was made for the unknown id.
    EXPECT_EQ(other.LookupListFromField(theirs)->Count(), 1);
}

// The yes/no field stores a plain value and has no list of its own. A second, computed field at a
// fixed distance from its id carries the two-entry list and translates the stored value into an
// entry.
TEST_F(DataItemLookupValuesTest, YesNoFieldGetsAComputedPickList)
{
    TDataField* read = mRoot.UserField(QStringLiteral("Read"), QStringLiteral("bool"));
    // The companion's id is worked out from the field's id, so it needs no lookup table. The same
    // number also serves as the id of the pick list, as the check on LookupListID below shows.
    const int companionID = read->RawID() + kYesNoCompanionOffset;
    TDataField* companion = mRoot.Field(companionID);
    ASSERT_NE(companion, nullptr);
    EXPECT_TRUE(companion->IsDynamic());
    TLookupList* yesNo = mRoot.LookupListFromFieldID(companionID);
    ASSERT_NE(yesNo, nullptr);
    ASSERT_EQ(yesNo->Count(), 2);
    // The positions are relied on further down: entry 0 is yes and entry 1 is no.
    EXPECT_EQ(yesNo->getItem(0)->DisplayName(), UserYesText());
    EXPECT_EQ(yesNo->getItem(1)->DisplayName(), UserNoText());
    EXPECT_EQ(mRoot.MetaInfo()->GetUserFieldByID(read->RawID())->LookupListID(), companionID);

    TLookupTestItem* item = mRoot.AddLookupItem();
    // A value that was never set is not the same as no: the companion gives null until the field
    // has been given one of the two.
    EXPECT_EQ(item->getValueAsLookupItem(companion, false), nullptr);
    item->setValueFromStringForField(read, QStringLiteral("yes"));
    // Nothing is ever set on the companion. The value is written to the yes/no field, and the
    // companion's answer follows from it at the next call.
    EXPECT_EQ(item->getValueAsLookupItem(companion, false), yesNo->getItem(0));
    item->setValueFromStringForField(read, QStringLiteral("no"));
    EXPECT_EQ(item->getValueAsLookupItem(companion, false), yesNo->getItem(1));
}

TEST_F(DataItemLookupValuesTest, DateFieldJoinsTheYearPickList)
{
    TDataField* bought = mRoot.UserField(QStringLiteral("Bought"), QStringLiteral("date"));
    TLookupListInfo* years = mRoot.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(kYearFieldID);
    // A date field gets no list of its own. Its id is added to the fields served by the existing
    // year info, so dates and the year field share one set of years.
    EXPECT_TRUE(years->ServesField(bought->RawID()));

    TLookupTestItem* item = mRoot.AddLookupItem();
    // Just the year of the date matters to the pick list: 07-03-1999 is shown there as the entry
    // 1999, and that entry belongs to mYears.
    item->setValueFromStringForField(bought, QStringLiteral("07-03-1999"));
    TLookupItem* year = item->getValueAsLookupItem(bought, false);
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->DisplayName(), QStringLiteral("1999"));
    EXPECT_EQ(mRoot.mYears->IndexOf(year) >= 0, true);

    item->setValueAsLookupItem(bought, mRoot.mYears->GetLookupItemByName(QStringLiteral("2004")), year, caReplace);
    // Putting another year in place changes the year part and keeps the rest of the date, so
    // 07-03-1999 becomes 07-03-2004.
    EXPECT_EQ(item->FindUserValueByID(bought->RawID())->getStoredText(), QStringLiteral("07-03-2004"));
    EXPECT_TRUE(item->LookupItemUsed(bought, mRoot.mYears->GetLookupItemByName(QStringLiteral("2004")), false, false));

    int withoutValue = 0;
    TLookupItem* y2004 = mRoot.mYears->GetLookupItemByName(QStringLiteral("2004"));
    // AddLookupRefCount adds to the count already there, so the count is set to zero first to make
    // the expected number depend on the calls below alone.
    y2004->SetRefCount(0);
    item->AddLookupRefCount(bought, false, false, false, withoutValue);
    // This item has no date, so it raises withoutValue and no entry's count. The variable is
    // passed by reference and adds up over calls: one item with a year and one without give 1 and
    // 1.
    mRoot.AddLookupItem()->AddLookupRefCount(bought, false, false, false, withoutValue);
    EXPECT_EQ(y2004->RefCount(), 1);
    EXPECT_EQ(withoutValue, 1);
}

TEST_F(DataItemLookupValuesTest, UsesCountsMergesAndClears)
{
    TDataField* signedBy = mRoot.UserField(QStringLiteral("Signed by"), QStringLiteral("lookup"), {kListTypeMain, kListTypeSection});
    TDataField* artists = mRoot.UserField(QStringLiteral("Artists"), QStringLiteral("multilookup"), {kListTypeMain, kListTypeSection});
    TLookupList* signers = mRoot.LookupListFromField(signedBy);
    TLookupList* painters = mRoot.LookupListFromField(artists);
    TLookupItem* ann = signers->GetLookupItemByName(QStringLiteral("Ann"));
    TLookupItem* bo = signers->GetLookupItemByName(QStringLiteral("Bo"));
    TLookupItem* cy = painters->GetLookupItemByName(QStringLiteral("Cy"));
    TLookupItem* dee = painters->GetLookupItemByName(QStringLiteral("Dee"));

    TLookupTestItem* owner = mRoot.AddLookupItem();
    owner->setValueAsLookupItem(signedBy, ann, nullptr, caReplace);
    owner->setValueAsLookupItem(artists, cy, nullptr, caAdd);
    owner->setValueAsLookupItem(artists, dee, nullptr, caAdd);
    // The child has the owner item as its parent and no artists itself, so what it reports depends
    // on whether inheriting is asked for. The empty item hangs directly under the root and has no
    // item to inherit from.
    TLookupTestItem child(owner, owner);
    TLookupTestItem empty(&mRoot, &mRoot);

    EXPECT_TRUE(owner->LookupItemUsed(signedBy, ann, false, false));
    EXPECT_FALSE(owner->LookupItemUsed(signedBy, bo, false, false));
    EXPECT_TRUE(owner->LookupItemUsed(artists, dee, false, false));
    // An empty multi-value list asks the owner when inheriting; without an
    // owner only "no value" is used.
    EXPECT_TRUE(child.LookupItemUsed(artists, cy, false, true));
    // With the last argument false, the child's own empty list is the answer and Cy, who is on the
    // owner, is not found. The call before it differs in that argument alone.
    EXPECT_FALSE(child.LookupItemUsed(artists, cy, false, false));
    // Null stands for "no value" and matches an item that has nothing, neither of its own nor
    // inherited.
    EXPECT_TRUE(empty.LookupItemUsed(artists, nullptr, false, true));
    EXPECT_FALSE(empty.LookupItemUsed(artists, cy, false, true));

    int withoutValue = 0;
    // The owner counts Cy and Dee once each. The child, with the inherit argument true, counts the
    // owner's two again, giving 2 and 2, and the empty item adds 1 to withoutValue. Setting the
    // values earlier did not touch the counts. The inherit argument is next to last here but last
    // in LookupItemUsed.
    owner->AddLookupRefCount(artists, false, false, false, withoutValue);
    child.AddLookupRefCount(artists, false, true, false, withoutValue);
    empty.AddLookupRefCount(artists, false, true, false, withoutValue);
    EXPECT_EQ(cy->RefCount(), 2);
    EXPECT_EQ(dee->RefCount(), 2);
    EXPECT_EQ(withoutValue, 1);

    // Merging: Cy into Dee, who is there already, removes Cy; Ann into Bo.
    owner->UpdateValueAsLookupItem(artists, cy, dee);
    EXPECT_EQ(Names(owner->getValueAsLookupItemRefList(artists, false)), QStringList{QStringLiteral("Dee")});
    // In a single-value field there is nothing to merge with, so the old person is simply
    // exchanged for the new one.
    owner->UpdateValueAsLookupItem(signedBy, ann, bo);
    EXPECT_EQ(owner->getValueAsLookupItem(signedBy, false), bo);

    owner->clearAllValuesForLookupItem(artists, dee);
    // A cleared multi-value field still returns a list, now empty, while a cleared single-value
    // field returns null. Callers have to handle both forms of "no value".
    EXPECT_EQ(owner->getValueAsLookupItemRefList(artists, false)->Count(), 0);
    owner->clearAllValuesForLookupItem(signedBy, bo);
    EXPECT_EQ(owner->getValueAsLookupItem(signedBy, false), nullptr);
}

TEST_F(DataItemLookupValuesTest, GenericFirstLetter)
{
    TDataField* letterField = mRoot.Field(dfDynGenericFirstLetter);
    // The letter field holds no data. It takes its letter from whichever field is named here, so
    // this must be set before the items are asked, and changing it changes the answer for existing
    // items.
    mRoot.SetFirstLetterFieldID(kTitleFieldID);
    struct Case {
        QString title;
        QString letter;
    };
    // The first character after leading blanks decides. Letters are put in upper case, digits
    // share the entry 0-9, and other characters share -..-; so "#1 Fan" goes by its # and not by
    // the 1. An empty title has no letter.
    const Case cases[] = {{QStringLiteral("batman"), QStringLiteral("B")},
                          {QStringLiteral("  x-men"), QStringLiteral("X")},
                          {QStringLiteral("1602"), QStringLiteral("0-9")},
                          {QStringLiteral("#1 Fan"), QStringLiteral("-..-")},
                          {QString(), QString()}};
    for (const Case& c : cases) {
        TLookupTestItem* item = mRoot.AddLookupItem(c.title);
        EXPECT_EQ(item->getValueAsString(letterField, true), c.letter) << c.title.toStdString();
        TLookupItem* letter = item->getValueAsLookupItem(letterField, true);
        // The text and the entry have to agree: where the text is empty the entry is null, and
        // where there is a letter it is an entry of the root's letter list.
        EXPECT_EQ(letter == nullptr, c.letter.isEmpty());
        if (letter) {
            EXPECT_TRUE(item->LookupItemUsed(letterField, letter, false, true));
            EXPECT_EQ(mRoot.DynLetterList()->IndexOf(letter) >= 0, true);
        }
    }
    // A null entry asks whether the item has no letter. This one has a title starting with Z, so
    // the answer is no.
    EXPECT_FALSE(mRoot.AddLookupItem(QStringLiteral("Z"))->LookupItemUsed(letterField, nullptr, false, true));

    // A single-value pick-list field gives the first letter of its value's sort text.
    mRoot.SetFirstLetterFieldID(kPublisherFieldID);
    TLookupTestItem* item = mRoot.AddLookupItem();
    item->mPublisher = mRoot.mPublishers->GetLookupItemByName(QStringLiteral("marvel"));
    item->mPublisher->SetSortName(QStringLiteral("Marvel Comics"));
    EXPECT_EQ(item->getValueAsString(letterField, true), QStringLiteral("M"));

    // Counts go to the letter each item shows.
    int withoutValue = 0;
    item->AddLookupRefCount(letterField, false, true, false, withoutValue);
    EXPECT_EQ(mRoot.DynLetterList()->GetLookupItemByName(QStringLiteral("M"))->RefCount(), 1);
    // This item has no publisher, which is now the source of the letter, so it counts as having no
    // value whatever its title is.
    mRoot.AddLookupItem()->AddLookupRefCount(letterField, false, true, false, withoutValue);
    EXPECT_EQ(withoutValue, 1);
}

TEST_F(DataItemLookupValuesTest, SortedStringAndValuesSetByName)
{
    TLookupTestItem* item = mRoot.AddLookupItem();
    item->mPublisher = mRoot.mPublishers->GetLookupItemByName(QStringLiteral("The Press"));
    item->mPublisher->SetSortName(QStringLiteral("Press, The"));
    // A pick-list field sorts by the entry's sort name, "Press, The", and not by its display name.
    // A plain field has no separate sort text and gives its value as it is.
    EXPECT_EQ(item->getValueAsSortedString(mRoot.Field(kPublisherFieldID)), QStringLiteral("Press, The"));
    EXPECT_EQ(item->getValueAsSortedString(mRoot.Field(kTitleFieldID)), item->mTitle);

    TDataField* signedBy = mRoot.UserField(QStringLiteral("Signed by"), QStringLiteral("lookup"));
    // Needs just the field's id and a name; the entry is looked up in the field's pick list and
    // added when missing.
    item->setLookupItemValueFromStringByID(signedBy->RawID(), QStringLiteral("Ann"));
    EXPECT_EQ(TLookupItem::SafeName(item->getValueAsLookupItem(signedBy, true)), QStringLiteral("Ann"));
    item->setLookupItemValueFromStringByID(signedBy->RawID(), QStringLiteral("Bo"));
    EXPECT_EQ(TLookupItem::SafeName(item->getValueAsLookupItem(signedBy, true)), QStringLiteral("Bo"));
    // Setting Bo replaces Ann as the value but leaves her in the pick list, so the list ends with
    // two entries although one is in use.
    EXPECT_EQ(mRoot.LookupListFromField(signedBy)->Count(), 2);
}

TEST_F(DataItemLookupValuesTest, ObsoletePickListFieldMovesToAPersonField)
{
    TLookupTestItem* item = mRoot.AddLookupItem();
    // No item uses this publisher. It is there so that the count of 2 below shows that the whole
    // list is moved, where moving the used value alone would give 1.
    mRoot.mPublishers->GetLookupItemByName(QStringLiteral("Vale"));
    item->mPublisher = mRoot.mPublishers->GetLookupItemByName(QStringLiteral("Press"));
    // The call names the old field, the item's text and the new type, but no label. The new field
    // takes its label from the built-in one, as the check for "Publisher" shows.
    item->ConvertObsoleteFieldToUserDefined(kPublisherFieldID, QStringLiteral("Press"), QStringLiteral("lookup"),
                                            {kListTypeMain});
    ASSERT_EQ(item->UserValues().Count(), 1);
    TDataField* moved = item->UserValues().getItem(0)->DataField();
    EXPECT_EQ(moved->Label_(), QStringLiteral("Publisher"));
    EXPECT_EQ(mRoot.LookupListFromField(moved)->Count(), 2) << "every value of the old list";
    EXPECT_EQ(TLookupItem::SafeName(item->getValueAsLookupItem(moved, false)), QStringLiteral("Press"));
}

TEST_F(DataItemLookupValuesTest, PickListBlockRoundTripAndSkips)
{
    TDataField* signedBy = mRoot.UserField(QStringLiteral("Signed by"), QStringLiteral("lookup"));
    TDataField* artists = mRoot.UserField(QStringLiteral("Artists"), QStringLiteral("multilookup"));
    mRoot.UserField(QStringLiteral("Read"), QStringLiteral("bool")); // a computed list: never stored
    mRoot.LookupListFromField(signedBy)->GetLookupItemByName(QStringLiteral("Ann"));
    mRoot.LookupListFromField(artists)->GetLookupItemByName(QStringLiteral("Cy"));
    mRoot.LookupListFromField(artists)->GetLookupItemByName(QStringLiteral("Dee"));
    // A user pick list whose field is gone is not written.
    mRoot.MetaInfo()->LookupListInfoList().AddListInfo(std::make_unique<TLookupListInfo>(
        &mRoot, 190000, QStringLiteral("Orphan"), std::make_unique<TPersonLookupList>(&mRoot, &mRoot), 188888, 0, -1));
    // Noted before saving, because the other root has to find the stored list again under this
    // same id.
    const int signedList = mRoot.MetaInfo()->GetUserFieldByID(signedBy->RawID())->LookupListID();

    // The three blocks go one after another into a single stream, so the loads below must run in
    // the same order. Nothing is looked up by name or position on the way back.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) {
        mRoot.MetaInfo()->SaveUserDefsToStream(w);
        mRoot.MetaInfo()->SaveUserDefinedLookupListsToStream(w);
        mRoot.MetaInfo()->SaveUserDefinedFieldsToStream(w);
    });

    TYearRoot other;
    TRecordReader reader(bytes, 340, 2341);
    other.MetaInfo()->LoadUserDefsFromStream(*reader.reader, 340, 2341);
    other.MetaInfo()->LoadUserDefinedLookupListsFromStream(*reader.reader, 340, 2341);
    other.MetaInfo()->LoadUserDefinedFieldsFromStream(*reader.reader, 340, 2341);
    // Nothing may be left over. A block that read too little or too much would shift the ones
    // after it, and this check catches a shift that the values themselves do not show.
    EXPECT_TRUE(reader.reader->BytesRemaining() == 0);

    TLookupListInfoList& infos = other.MetaInfo()->LookupListInfoList();
    // The orphan's info names field 188888, which no definition has, so its id must be absent
    // after the load.
    EXPECT_EQ(infos.FindByID(190000), nullptr);
    auto* signedInfo = static_cast<TLookupListInfo*>(infos.FindByID(signedList));
    ASSERT_NE(signedInfo, nullptr);
    EXPECT_EQ(signedInfo->DefaultName(), QStringLiteral("Signed by"));
    EXPECT_EQ(signedInfo->List()->Count(), 1);
    // The definitions bind the stored lists again.
    EXPECT_EQ(other.LookupListFromFieldID(signedBy->RawID()), signedInfo->List());
    // Cy and Dee: the second user list came back with its own entries and was bound to its own
    // field.
    EXPECT_EQ(other.LookupListFromFieldID(artists->RawID())->Count(), 2);
    // Fresh ids never repeat the stored ones.
    EXPECT_GT(other.UserDefinedID(), signedList);
}

TEST_F(DataItemLookupValuesTest, EmptyPickListBlockByVersion)
{
    // The layout of the block depends on the version number. The 77 after the empty list is a
    // marker: if the loader takes too few or too many bytes for that version, the next integer
    // read is something else.
    for (int base : {240, 300, 340}) {
        TRecordBytes block(base, 2341);
        block.ListBegin().ListEnd().Int(77);
        TRecordReader reader(block);
        // A new root for each version, so that nothing loaded in one round can influence the next.
        TYearRoot root;
        root.MetaInfo()->LoadUserDefinedLookupListsFromStream(*reader.reader, base, 2341);
        EXPECT_EQ(reader.reader->ReadInteger(), 77) << base;
    }
}

TEST_F(DataItemLookupValuesTest, ClearingUserFieldsLeavesOnlyBuiltInPickLists)
{
    // One field for each way a user field can touch the pick lists: a list of its own, a computed
    // list on a companion field, and a place in the built-in year list.
    mRoot.UserField(QStringLiteral("Signed by"), QStringLiteral("lookup"));
    mRoot.UserField(QStringLiteral("Read"), QStringLiteral("bool"));
    TDataField* bought = mRoot.UserField(QStringLiteral("Bought"), QStringLiteral("date"));
    const int infosBefore = 3; // publishers, genres, years
    mRoot.MetaInfo()->ClearUserDefinedFields();

    for (TDataItem* field : mRoot.MetaInfo()->FieldList())
        EXPECT_LT(field->RawID(), kFirstUserDefinedFieldID);
    TLookupListInfoList& infos = mRoot.MetaInfo()->LookupListInfoList();
    // A lower bound only; the loop below is what finds leftovers, by looking at the ids.
    EXPECT_GE(infos.Count(), infosBefore);
    for (int i = 0; i < infos.Count(); ++i) {
        EXPECT_LT(infos.getItem(i)->RawID(), kFirstUserDefinedFieldID);
        // Checking the ids of the infos is not enough. A date field joins the year info, so a
        // leftover would sit inside a built-in info, among the fields it serves.
        for (int id : infos.getItem(i)->Fields())
            EXPECT_LT(id, kFirstUserDefinedFieldID);
    }
    EXPECT_FALSE(infos.getListInfoFromFieldID(kYearFieldID)->ServesField(bought->RawID()));
}

namespace {

// Values read with their record, as every load once did, while in scope.
struct TReadValuesOnLoad {
    // The switch is static and so holds for each item loaded while it is on; keep the scope around
    // just the loads meant to read at once. Leaving sets it to false, whatever it was before, so
    // these scopes are not meant to be nested.
    TReadValuesOnLoad() { TDataItem::SetUserValuesReadOnLoad(true); }
    ~TReadValuesOnLoad() { TDataItem::SetUserValuesReadOnLoad(false); }
};

// Loads the bytes into a new item of the given root. The reader is gone when this returns, so
// values left waiting have to be read later from what the item itself kept.
TLookupTestItem* LoadedRecord(TYearRoot& root, const QByteArray& bytes)
{
    TRecordReader reader(bytes, 340, 2341);
    TLookupTestItem* item = root.AddLookupItem();
    item->TDataItem::LoadFromStream(*reader.reader, 340, 2341);
    return item;
}

} // namespace

TEST_F(DataItemLookupValuesTest, ValuesReadOnFirstUseEqualThoseReadWithTheRecordForEveryKind)
{
    // The text is what SetValueFromString is given. Labels and texts are turned from UTF-8, since
    // the string row holds a character outside ASCII.
    struct Kind {
        const char* label;
        const char* type;
        const char* text;
    };
    // The string row combines a double blank, markup characters and an accented letter, the parts
    // of a text most easily lost on the way through XML.
    const Kind kinds[] = {
        {"Note", "string", "Ann  Lee <&> \u00e9"}, {"Inker", "lookup", "Bo"}, {"Copies", "integer", "-12"},
        {"Paid", "float", "3.25"},                 {"Read", "bool", "yes"},   {"Bought", "date", "07-03-1999"},
        {"Artists", "multilookup", "Cy Van Dyke"},
    };
    TLookupTestItem* item = mRoot.AddLookupItem();
    for (const Kind& kind : kinds) {
        mRoot.UserField(QString::fromUtf8(kind.label), QString::fromLatin1(kind.type));
        item->AddUserDefinedValue(QString::fromUtf8(kind.label), QString::fromLatin1(kind.type), {kListTypeMain})
            ->SetValueFromString(QString::fromUtf8(kind.text));
    }
    // The loop did not keep the fields it made, so this one is found again by label, type and list
    // types together.
    TDataField* artists = mRoot.MetaInfo()
                              ->GetUserFieldByLabelAndType(QStringLiteral("Artists"), QStringLiteral("multilookup"),
                                                           {kListTypeMain})
                              ->DataField();
    // Gives the field a second person, so that the order and number of persons are compared too,
    // not just a single name.
    item->setValueAsLookupItem(artists, mRoot.LookupListFromField(artists)->GetLookupItemByName(QStringLiteral("Dee")),
                               nullptr, caAdd);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item->TDataItem::SaveToStream(w); });

    // Both items come from the same bytes and the same root. They differ in the switch alone, so
    // any difference between them comes from the time of reading.
    TLookupTestItem* lazy = LoadedRecord(mRoot, bytes);
    TLookupTestItem* eager = nullptr;
    {
        TReadValuesOnLoad onLoad;
        eager = LoadedRecord(mRoot, bytes);
    }
    // These checks have to come before the first call of UserValues, because using the values is
    // what reads them and ends the waiting.
    EXPECT_TRUE(lazy->UserValuesWaitingToBeRead());
    EXPECT_FALSE(eager->UserValuesWaitingToBeRead());
    // Seven kinds, so seven values. The counts are asserted because the loop uses one index for
    // three lists and would run past the end of a shorter one.
    ASSERT_EQ(lazy->UserValues().Count(), static_cast<int>(std::size(kinds)));
    ASSERT_EQ(eager->UserValues().Count(), lazy->UserValues().Count());
    for (int i = 0; i < lazy->UserValues().Count(); ++i) {
        TUserDefinedValue* fromLazy = lazy->UserValues().getItem(i);
        TUserDefinedValue* fromEager = eager->UserValues().getItem(i);
        SCOPED_TRACE(fromEager->Field()->FieldLabel().toStdString());
        EXPECT_EQ(fromLazy->Field(), fromEager->Field());
        EXPECT_EQ(fromLazy->Value(), fromEager->Value()) << "the same persons of the same pick lists";
        EXPECT_EQ(fromLazy->getStringValue(), fromEager->getStringValue());
        // Comparing the two loads with each other would miss a mistake they share, so the text is
        // also held against the item that was saved.
        EXPECT_EQ(fromLazy->getStringValue(), item->UserValues().getItem(i)->getStringValue());
    }
    EXPECT_EQ(Names(lazy->getValueAsLookupItemRefList(artists, false)),
              (QStringList{QStringLiteral("Cy Van Dyke"), QStringLiteral("Dee")}));
    EXPECT_EQ(Names(lazy->getValueAsLookupItemRefList(artists, false)),
              Names(eager->getValueAsLookupItemRefList(artists, false)));
    EXPECT_EQ(lazy->UserDefinedValuesXMLText(), eager->UserDefinedValuesXMLText());
    EXPECT_EQ(lazy->UserDefinedValuesXMLText(), item->UserDefinedValuesXMLText());
}

TEST_F(DataItemLookupValuesTest, ADefinitionChangedBeforeItsValuesAreReadKeepsThem)
{
    // The blob names the field by its label, type and list types: a change
    // of any of them must not leave a waiting value without its field.
    TDataField* shelf = mRoot.UserField(QStringLiteral("Shelf"), QStringLiteral("string"));
    TLookupTestItem* item = mRoot.AddLookupItem();
    item->AddUserDefinedValue(QStringLiteral("Shelf"), QStringLiteral("string"), {kListTypeMain})
        ->SetValueFromString(QStringLiteral("A3"));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item->TDataItem::SaveToStream(w); });
    TLookupTestItem* loaded = LoadedRecord(mRoot, bytes);
    // Without this the test would prove nothing: a value already read is tied to its field and is
    // not affected by a new label.
    ASSERT_TRUE(loaded->UserValuesWaitingToBeRead());

    TUserDefinedField* definition = mRoot.MetaInfo()->GetUserFieldByID(shelf->RawID());
    const int fieldsBefore = mRoot.MetaInfo()->UserFieldList().Count();
    // The record stores A3 under the label Shelf. The change has to make the loaded item read its
    // value while that label still leads to the definition; read afterwards, Shelf would match
    // nothing.
    definition->ChangeName(QStringLiteral("Location"));
    // Nobody has asked this item for its values yet, so it is the change of name that had them
    // read.
    EXPECT_FALSE(loaded->UserValuesWaitingToBeRead());
    TUserDefinedValue* value = loaded->FindUserValueByID(shelf->RawID());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringValue(), QStringLiteral("A3"));
    EXPECT_EQ(mRoot.MetaInfo()->UserFieldList().Count(), fieldsBefore) << "no field made again under the old label";
    EXPECT_TRUE(loaded->UserDefinedValuesXMLText().contains(QStringLiteral("<label>Location</label>")));

    // The next save writes the new label, not the blob as read.
    const QByteArray saved = WrittenBytes([&](TCryptWriter& w) { loaded->TDataItem::SaveToStream(w); });
    EXPECT_NE(saved, bytes);
    // The second record names the field Location. It is loaded with its value waiting, and the
    // lookup by id reads it and finds the same definition, whose id the new label did not change.
    TLookupTestItem* back = LoadedRecord(mRoot, saved);
    ASSERT_NE(back->FindUserValueByID(shelf->RawID()), nullptr);
    EXPECT_EQ(back->FindUserValueByID(shelf->RawID())->getStringValue(), QStringLiteral("A3"));
}
