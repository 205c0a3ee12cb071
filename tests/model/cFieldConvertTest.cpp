// Field value conversion between the field kinds: copy, move, the override
// modes and swap, with a move never losing the source's value.
#include "model/ModelFixtures.h"
#include "model/LookupFixtures.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cUserDefined.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// TConvertItem::Own tests the range from fText to fLink, so a new built-in field needs a number
// between these two.
enum : int { fText = 20, fText2 = 21, fMemo = 22, fMemoPlain = 23, fInteger = 24, fFloat = 25, fEnum = 26,
             fCredit = 30, fLink = 31 };

// An item that keeps its built-in field values as texts.
class TConvertItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    QMap<int, QString> mTexts;
    // The null test comes first because the field is read right after it. The range also takes in
    // 27 to 29, which no field here uses.
    static bool Own(TDataField* field) { return field && field->RawID() >= fText && field->RawID() <= fLink; }
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        // A field without a stored text reads as empty, since QMap::value returns a default string
        // for a missing key. User-defined fields go to the base class.
        return Own(field) ? mTexts.value(field->RawID()) : TTestItem::getValueAsString(field, inherit);
    }
    void setValueFromStringForField(TDataField* field, const QString& text) override
    {
        if (Own(field))
            mTexts[field->RawID()] = text;
        else
            TTestItem::setValueFromStringForField(field, text);
    }
};

class FieldConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
        const TListTypeSet main{kListTypeMain};
        auto add = [&](std::unique_ptr<TDataField> field) { fields.AddDataField(std::move(field)); };
        add(std::make_unique<TStringDataField>(&fields, fText, "dfA", "Source", false, 10, 1, 0, main, -1, true));
        add(std::make_unique<TStringDataField>(&fields, fText2, "dfB", "Target", false, 10, 1, 0, main, -1, true));
        // The two long text fields differ in their last argument: with true an appended value gets
        // a line with the source field's label, with false only the value is added.
        add(std::make_unique<TMemoDataField>(&fields, fMemo, "dfM", "Notes", false, 10, 1, 0, main, -1, true, true));
        add(std::make_unique<TMemoDataField>(&fields, fMemoPlain, "dfN", "Plot", false, 10, 1, 0, main, -1, true,
                                             false));
        add(std::make_unique<TIntegerDataField>(&fields, fInteger, "dfI", "Count", false, 10, 1, 0, main, true));
        add(std::make_unique<TFloatDataField>(&fields, fFloat, "dfF", "Price", false, 10, 1, 0, main, true));
        add(std::make_unique<TEnumeratedDataField>(&fields, fEnum, "dfE", "Grade", false, 10, 1, 0, main,
                                                   QStringList{"Zero", "One"}, true));
        add(std::make_unique<TCreditDataField>(&fields, fCredit, "dfC", "Writer", false, 10, 1, 0, main, 0, -1,
                                               ftMultiple, -1, true, false));
        add(std::make_unique<TDescriptiveURLDataField>(&fields, fLink, "dfL", "Link", false, 10, 1, 0, main, -1,
                                                       true));
        // The ids of user-defined fields are known only after they are created, so they are kept
        // in members and not in the enum.
        mFlag = UserField("Flag", "bool");
        mPub = UserField("Pub", "lookup");
        mPub2 = UserField("Pub2", "lookup");
        mTags = UserField("Tags", "multilookup");
        mTags2 = UserField("Tags2", "multilookup");
        mDay = UserField("Day", "date");
        mDay2 = UserField("Day2", "date");
        // The item names the root's list as its owner but is not added to it. The unique_ptr alone
        // frees it.
        mItem = std::make_unique<TConvertItem>(mRoot.ItemList(), mRoot.ItemList());
    }
    int UserField(const QString& label, const QString& type)
    {
        return mRoot.MetaInfo()->AddUserField(label, type, -1, -1, {kListTypeMain})->DataField()->RawID();
    }
    TDataField* F(int id) { return mRoot.Field(id); }
    QString Text(int id) { return mItem->getValueAsString(F(id), false); }
    void Set(int id, const QString& text) { mItem->setValueFromStringForField(F(id), text); }
    // A null list is treated like an empty one, so a field that never got an entry gives no names.
    QStringList Names(int id)
    {
        QStringList names;
        if (TDataRefList* list = mItem->getValueAsLookupItemRefList(F(id), false))
            for (TDataItem* entry : *list)
                names << entry->DisplayString();
        return names;
    }
    // Adds the entries one at a time with caAdd, so their order in the field is the order of the
    // names.
    void SetNames(int id, const QStringList& names)
    {
        TLookupList* list = mRoot.LookupListFromField(F(id));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_NE(list, nullptr);
        for (const QString& name : names)
            mItem->setValueAsLookupItem(F(id), list->GetLookupItemByName(name), nullptr, caAdd);
    }

    // Members are destroyed in reverse order, so the item and mOpen go before the root they refer
    // to. Keep mRoot first.
    TTestRoot mRoot;
    TOpenCollection mOpen{mRoot};
    int mFlag = 0, mPub = 0, mPub2 = 0, mTags = 0, mTags2 = 0, mDay = 0, mDay2 = 0;
    std::unique_ptr<TConvertItem> mItem;
};

struct Case {
    const char* name;
    int source; // field ids; user-defined ones are looked up by label below
    int destination;
    TConvertType mode;
    // An empty "before" text means the field is not touched at all, while an empty "after" text
    // means it has to be empty.
    QString sourceBefore, destinationBefore, sourceAfter, destinationAfter;
};

} // namespace

// The table pins down the modes. Plain copy and move write only into an empty destination, except
// that long text appends. The override modes replace what is there. A move clears the source only
// if its value arrived, and where a swap is not possible both sides stay as they were.
TEST_F(FieldConvertTest, ValuesTravelBetweenFieldKinds)
{
    const QString crlf = QStringLiteral("\r\n");
    // Negative, so they cannot meet the built-in ids 20 to 31. The lambda in the loop replaces
    // them with the ids made in SetUp.
    const int kFlag = -1, kPub = -2, kPub2 = -3; // placeholders for the user-defined fields
    // Decimals round half to even on their way into a whole number: 2.5 becomes 2 and 3.5 becomes
    // 4. Rounding half up would give 3 in the swap case.
    const Case cases[] = {
        {"text copy into empty", fText, fText2, cnCopy, "Atlas", "", "Atlas", "Atlas"},
        {"text copy keeps a filled destination", fText, fText2, cnCopy, "Atlas", "Old", "Atlas", "Old"},
        {"text move into empty", fText, fText2, cnMove, "Atlas", "", "", "Atlas"},
        {"text move into filled loses nothing", fText, fText2, cnMove, "Atlas", "Old", "Atlas", "Old"},
        {"text move override", fText, fText2, cnMoveOverride, "Atlas", "Old", "", "Atlas"},
        {"text copy override", fText, fText2, cnCopyOverride, "Atlas", "Old", "Atlas", "Atlas"},
        {"text swap", fText, fText2, cnSwap, "Atlas", "Old", "Old", "Atlas"},
        {"long text appends with the label line", fText, fMemo, cnCopy, "Atlas", "Notes", "Atlas",
         "Notes" + crlf + crlf + "Source" + crlf + "Atlas"},
        {"long text without labels", fText, fMemoPlain, cnCopy, "Atlas", "Notes", "Atlas",
         "Notes" + crlf + crlf + "Atlas"},
        {"long text move appends and clears", fText, fMemoPlain, cnMove, "Atlas", "Notes", "",
         "Notes" + crlf + crlf + "Atlas"},
        {"long text override", fText, fMemoPlain, cnCopyOverride, "Atlas", "Notes", "Atlas", "Atlas"},
        {"long text swap does nothing", fText, fMemo, cnSwap, "Atlas", "Notes", "Atlas", "Notes"},
        {"decimal swapped with whole number", fFloat, fInteger, cnSwap, "2.5", "7", "7", "2"},
        {"decimal rounds half to even", fFloat, fInteger, cnCopy, "3.5", "", "3.5", "4"},
        {"decimal move into filled whole number", fFloat, fInteger, cnMove, "3.5", "9", "3.5", "9"},
        {"decimal into text", fFloat, fText2, cnMove, "2.5", "", "", "2.5"},
        {"whole number into long text", fInteger, fMemo, cnCopyOverride, "7", "x", "7", "Count" + crlf + "7"},
        {"fixed choice into text", fEnum, fText2, cnCopy, "One", "", "One", "One"},
        {"yes/no false clears with override", kFlag, fText2, cnCopyOverride, "No", "Old", "No", ""},
        {"yes/no true copies its label", kFlag, fText2, cnCopy, "Yes", "", "Yes", "Flag"},
        {"text into a pick list adds the entry", fText, kPub, cnCopy, "Image", "", "Image", "Image"},
        {"text move into a filled pick list", fText, kPub, cnMove, "Atlas", "DC", "Atlas", "DC"},
        {"text move override into a pick list", fText, kPub, cnMoveOverride, "Atlas", "DC", "", "Atlas"},
        {"text swap with a pick list", fText, kPub, cnSwap, "Atlas", "DC", "DC", "Atlas"},
        {"pick list copy", kPub, kPub2, cnCopy, "Marvel", "", "Marvel", "Marvel"},
        {"pick list move into filled loses nothing", kPub, kPub2, cnMove, "Marvel", "DC", "Marvel", "DC"},
        {"pick list move override", kPub, kPub2, cnMoveOverride, "Marvel", "DC", "", "Marvel"},
        {"pick list swap", kPub, kPub2, cnSwap, "Marvel", "DC", "DC", "Marvel"},
        {"pick list into text", kPub, fText2, cnMove, "Marvel", "", "", "Marvel"},
        {"pick list into filled text", kPub, fText2, cnMove, "Marvel", "X", "Marvel", "X"},
        {"pick list into long text", kPub, fMemo, cnCopy, "Marvel", "", "Marvel", "Pub" + crlf + "Marvel"},
        {"text into a credit role does nothing", fText, fCredit, cnMove, "Atlas", "", "Atlas", ""},
        {"the link field takes no part", fLink, fText2, cnCopyOverride, "http://a", "Old", "http://a", "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item for each case, so no value is carried over. The root stays, and with it the
        // pick list entries that earlier cases created.
        mItem = std::make_unique<TConvertItem>(mRoot.ItemList(), mRoot.ItemList());
        auto id = [&](int placeholder) {
            return placeholder == kFlag ? mFlag : placeholder == kPub ? mPub : placeholder == kPub2 ? mPub2
                                                                                                 : placeholder;
        };
        const int source = id(c.source), destination = id(c.destination);
        if (!c.sourceBefore.isEmpty())
            Set(source, c.sourceBefore);
        if (!c.destinationBefore.isEmpty())
            Set(destination, c.destinationBefore);
        // The call is made on the source field, and the destination is the argument.
        F(source)->ConvertField(mItem.get(), F(destination), c.mode);
        EXPECT_EQ(Text(source), c.sourceAfter);
        EXPECT_EQ(Text(destination), c.destinationAfter);
    }
}

TEST_F(FieldConvertTest, MultiValuePickListsMatchEntriesByName)
{
    // Copy adds the matched entries to those already there.
    SetNames(mTags, {"Action", "Drama"});
    SetNames(mTags2, {"Drama", "Noir"});
    F(mTags)->ConvertField(mItem.get(), F(mTags2), cnCopy);
    // Drama is already there and is not added twice. Only Action is new, and it goes to the end.
    EXPECT_EQ(Names(mTags2), (QStringList{"Drama", "Noir", "Action"}));
    EXPECT_EQ(Names(mTags), (QStringList{"Action", "Drama"}));

    // Copy override leaves exactly the source's entries, in source order.
    F(mTags)->ConvertField(mItem.get(), F(mTags2), cnCopyOverride);
    EXPECT_EQ(Names(mTags2), (QStringList{"Action", "Drama"}));

    // Swap exchanges the two lists.
    mItem = std::make_unique<TConvertItem>(mRoot.ItemList(), mRoot.ItemList());
    SetNames(mTags, {"Action"});
    SetNames(mTags2, {"Noir", "Crime"});
    F(mTags)->ConvertField(mItem.get(), F(mTags2), cnSwap);
    EXPECT_EQ(Names(mTags), (QStringList{"Noir", "Crime"}));
    EXPECT_EQ(Names(mTags2), (QStringList{"Action"}));

    // Move empties the source once its entries are in the destination.
    F(mTags)->ConvertField(mItem.get(), F(mTags2), cnMove);
    EXPECT_TRUE(Names(mTags).isEmpty());
    // After the swap the destination held Action and the source Noir and Crime. The moved entries
    // are appended in their own order.
    EXPECT_EQ(Names(mTags2), (QStringList{"Action", "Noir", "Crime"}));

    // The entries are the destination list's own, found there by name.
    TLookupList* destinationList = mRoot.LookupListFromField(F(mTags2));
    ASSERT_NE(destinationList, nullptr);
    // The two fields have separate pick lists. An entry taken over from the source's list would
    // show the right name and still be the wrong object, so the pointer is looked up and not the
    // text.
    for (TDataItem* entry : *mItem->getValueAsLookupItemRefList(F(mTags2), false))
        EXPECT_GE(destinationList->IndexOf(entry), 0);
}

TEST_F(FieldConvertTest, ListMovedIntoSingleValueKeepsWhatDidNotFit)
{
    SetNames(mTags, {"Action", "Drama"});
    // A single-value field takes only the first entry. Clearing the source would lose Drama, so
    // even move override leaves it as it was.
    F(mTags)->ConvertField(mItem.get(), F(mPub), cnMoveOverride);
    EXPECT_EQ(Text(mPub), QStringLiteral("Action"));
    // The second entry had nowhere to go: the source keeps both.
    EXPECT_EQ(Names(mTags), (QStringList{"Action", "Drama"}));
}

TEST_F(FieldConvertTest, DatesCopyOnlyWithTheCopyModes)
{
    Set(mDay, "05-03-2001");
    Set(mDay2, "01-01-1999");
    // The dates are compared as the fields return them, since that text need not have the form in
    // which it was entered.
    const QString first = Text(mDay), second = Text(mDay2);
    // With an empty first date the comparisons further down could pass without any date having
    // been copied.
    ASSERT_FALSE(first.isEmpty());
    // None of these modes changes either date while the destination is filled, so the loop needs
    // no reset between rounds. Plain copy is among them for that reason only, as the last check
    // shows.
    for (TConvertType mode : {cnSwap, cnMove, cnMoveOverride, cnCopy}) {
        F(mDay)->ConvertField(mItem.get(), F(mDay2), mode);
        EXPECT_EQ(Text(mDay2), second) << int(mode);
        EXPECT_EQ(Text(mDay), first) << int(mode);
    }
    F(mDay)->ConvertField(mItem.get(), F(mDay2), cnCopyOverride);
    EXPECT_EQ(Text(mDay2), first);

    // An empty source date clears the destination with override.
    mItem->RemoveUserDefinedValues(mRoot.MetaInfo()->UserFieldList());
    Set(mDay2, "01-01-1999");
    F(mDay)->ConvertField(mItem.get(), F(mDay2), cnCopyOverride);
    EXPECT_TRUE(Text(mDay2).isEmpty());
    // Into a date field that is empty, copy writes.
    Set(mDay, "05-03-2001");
    // The override above emptied the destination, and that is what lets plain copy write this
    // time.
    F(mDay)->ConvertField(mItem.get(), F(mDay2), cnCopy);
    EXPECT_EQ(Text(mDay2), first);
}
