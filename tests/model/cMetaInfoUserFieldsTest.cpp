// The registry's user-defined fields: the field objects it creates, finding
// and sorting definitions, clearing them, and the registry blocks of the
// collection file in every version that has them.
#include "model/ModelFixtures.h"
#include "model/cUserDefined.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>
#include <typeinfo>

using namespace ik::test;
using namespace MetaFieldID;

namespace {

// Googletest builds a new fixture object for each test, so the root, its registry and its id
// counter start afresh each time and no field added by one test reaches another.
class MetaInfoUserFieldsTest : public ::testing::Test {
protected:
    TMetaInfo& Meta() { return *mRoot.MetaInfo(); }
    // Both ids go in as -1, so a test that needs an id reads it back from the returned definition
    // instead of assuming a number.
    TUserDefinedField* Add(const QString& label, const QString& type, TListTypeSet types = {kListTypeMain})
    {
        return Meta().AddUserField(label, type, -1, -1, types);
    }

    TTestRoot mRoot;
};

// The blocks 1 and 3 of a registry, as the collection root writes them.
QByteArray WrittenBlocks(TMetaInfo& meta)
{
    // The order of the three calls is the layout of the bytes: the round-trip test runs the
    // matching loaders one after another on a single reader, so a swapped call here would make a
    // loader start inside another block.
    return WrittenBytes([&](TCryptWriter& w) {
        meta.SaveUserDefsToStream(w);
        meta.SaveUserDefinedLookupListsToStream(w);
        meta.SaveUserDefinedFieldsToStream(w);
    });
}

} // namespace

TEST_F(MetaInfoUserFieldsTest, CreateDataFieldMakesTheFieldOfEachTypeString)
{
    // The class is held by reference because std::type_info can't be copied; typeid refers to an
    // object that lives until the program ends, so the reference stays valid.
    struct Case {
        QString type;
        const std::type_info& cls;
        int width;
        TUserFieldType kind;
    };
    // The type match is case-sensitive: "Lookup" is not "lookup" and falls back to a string field
    // of width 150, as does the unknown name "memo". The two lookup types share one class, and in
    // this table only the kind tells them apart.
    const Case cases[] = {
        {QStringLiteral("string"), typeid(TStringDataField), 150, ftString},
        {QStringLiteral("integer"), typeid(TIntegerDataField), 50, ftNumber},
        {QStringLiteral("float"), typeid(TFloatDataField), 100, ftFloat},
        {QStringLiteral("bool"), typeid(TBooleanDataField), 100, ftBool},
        {QStringLiteral("lookup"), typeid(TPersonLookupDataField), 100, ftLookup},
        {QStringLiteral("date"), typeid(TDateDataField), 100, ftDate},
        {QStringLiteral("multilookup"), typeid(TPersonLookupDataField), 100, ftMultiLookup},
        {QStringLiteral("Lookup"), typeid(TStringDataField), 150, ftString},
        {QStringLiteral("memo"), typeid(TStringDataField), 150, ftString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        // Must be read before the field is made. The -1 below means "no id given", so the field
        // takes the counter's present value and the counter moves on.
        const int expectedID = mRoot.UserDefinedID();
        std::unique_ptr<TDataField> field = Meta().CreateDataField(QStringLiteral("Mine"), c.type, -1, {kListTypeMain});
        // Dereferencing the pointer makes typeid report the object's real class, so a class
        // derived from the expected one fails as well as a wrong one.
        EXPECT_EQ(typeid(*field), c.cls);
        EXPECT_EQ(field->RawID(), expectedID);
        EXPECT_EQ(field->IDStringValue(), QStringLiteral("dfUserField%1").arg(expectedID));
        EXPECT_EQ(field->DefaultName(), QStringLiteral("Mine"));
        EXPECT_EQ(field->DefaultColumnWidth(), c.width);
        EXPECT_EQ(field->DefaultSortOrder(), 1);
        EXPECT_EQ(field->Group(), Meta().getUserDefinedFieldGroupListIdx());
        EXPECT_TRUE(field->Editable());
        EXPECT_TRUE(field->Inherit());
        // The kind is worked out from the finished object, and "lookup" and "multilookup" yield
        // the same class, so this check shows that the object itself keeps the difference.
        EXPECT_EQ(FieldTypeOfField(field.get()), c.kind);
    }
    // No list types: the field does not inherit.
    EXPECT_FALSE(Meta().CreateDataField(QStringLiteral("x"), QStringLiteral("string"), -1, {})->Inherit());
}

TEST_F(MetaInfoUserFieldsTest, CreateDataFieldSettlesIdsWithTheCounter)
{
    mRoot.SetNextUserDefinedID(120000);
    // An id above the counter is kept and pulls the counter to one past it: 150000 is used, so the
    // next free id is 150001. Without that step a later field could be given an id already in use.
    EXPECT_EQ(Meta().CreateDataField(QStringLiteral("a"), QStringLiteral("string"), 150000, {})->RawID(), 150000);
    EXPECT_EQ(mRoot.UserDefinedID(), 150001);
    // An id as low as 5 is not accepted as a user field's id. The field draws 150001 from the
    // counter, which then stands at 150002.
    EXPECT_EQ(Meta().CreateDataField(QStringLiteral("b"), QStringLiteral("string"), 5, {})->RawID(), 150001);
    EXPECT_EQ(mRoot.UserDefinedID(), 150002);
    // A yes/no field's companion keeps its id and leaves the counter alone.
    EXPECT_EQ(Meta().CreateDataField(QStringLiteral("c"), QStringLiteral("lookup"), 1000000, {})->RawID(), 1000000);
    // Had the counter followed this id like the 150000 above, it would now be 1000001.
    EXPECT_EQ(mRoot.UserDefinedID(), 150002);
}

TEST_F(MetaInfoUserFieldsTest, FindingDefinitions)
{
    // Stored with blanks around the label, yet found below as "Signed by": blanks at the ends
    // don't count as part of a label.
    TUserDefinedField* signedBy = Add(QStringLiteral(" Signed by "), QStringLiteral("string"));
    TUserDefinedField* pages = Add(QStringLiteral("Pages"), QStringLiteral("integer"), {kListTypeSection});
    EXPECT_EQ(Meta().GetUserFieldByID(signedBy->DataField()->RawID()), signedBy);
    EXPECT_EQ(Meta().GetUserFieldByID(pages->RawID()), pages);
    // The title is a field of the registry but has no user definition, so this search gives null
    // and a caller has to be ready for that.
    EXPECT_EQ(Meta().GetUserFieldByID(kTitleFieldID), nullptr);

    EXPECT_EQ(Meta().GetUserFieldByLabelAndType(QStringLiteral("Signed by"), QStringLiteral("string"), {kListTypeMain}),
              signedBy);
    EXPECT_EQ(Meta().GetUserFieldByLabelAndType(QStringLiteral("signed by"), QStringLiteral("string"), {kListTypeMain}),
              nullptr);
    EXPECT_EQ(Meta().GetUserFieldByLabelAndType(QStringLiteral("Signed by"), QStringLiteral("integer"), {kListTypeMain}),
              nullptr);
    // The list types must match as a whole set. The field belongs to the section list only, so
    // asking for main and section together finds nothing, although one of the two fits.
    EXPECT_EQ(Meta().GetUserFieldByLabelAndType(QStringLiteral("Pages"), QStringLiteral("integer"),
                                                {kListTypeMain, kListTypeSection}),
              nullptr);
}

TEST_F(MetaInfoUserFieldsTest, ClearingLeavesNoUserFieldBehind)
{
    Add(QStringLiteral("Signed by"), QStringLiteral("string"));
    Add(QStringLiteral("Read"), QStringLiteral("bool"));
    // Definitions and the field objects they brought into the registry sit in two lists, and both
    // have to be emptied. The loop below goes by id range, not by the two labels added, so a
    // companion field left over from the "bool" type would show up too.
    Meta().ClearUserDefinedFields();
    EXPECT_EQ(Meta().UserFieldList().Count(), 0);
    for (TDataItem* field : Meta().FieldList())
        EXPECT_LT(field->RawID(), kFirstUserDefinedFieldID);
}

TEST_F(MetaInfoUserFieldsTest, RenamesBlock)
{
    // Without renames: list begin and list end only.
    EXPECT_EQ(WrittenBytes([&](TCryptWriter& w) { Meta().SaveUserDefsToStream(w); }), QByteArray("\x01\x00", 2));

    mRoot.Field(kTitleFieldID)->SetName(QStringLiteral("Name"));
    mRoot.Field(dfLoanNotes)->SetName(QStringLiteral("Remarks"));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { Meta().SaveUserDefsToStream(w); });

    // A second root has none of the names set above, so whatever it shows after loading can only
    // come from the bytes.
    TTestRoot other;
    other.Field(kPriceFieldID)->SetName(QStringLiteral("Cost")); // replaced by the block's renames
    TRecordReader reader(bytes, 340, 2341);
    other.MetaInfo()->LoadUserDefsFromStream(*reader.reader, 340, 2341);
    // Nothing left over means the loader also consumed the end marker. In a real sequence of
    // blocks, the next loader starts exactly where this one stops.
    EXPECT_TRUE(reader.reader->BytesRemaining() == 0);
    EXPECT_EQ(other.Field(kTitleFieldID)->Label_(), QStringLiteral("Name"));
    EXPECT_EQ(other.Field(dfLoanNotes)->Label_(), QStringLiteral("Remarks"));
    // The block holds no entry for this field, and its earlier name "Cost" is gone: loading puts
    // the default names back before applying the renames, it doesn't merge into what was there.
    EXPECT_EQ(other.Field(kPriceFieldID)->Label_(), QStringLiteral("Price"));
}

TEST_F(MetaInfoUserFieldsTest, RenamesBlockInEveryVersionSkipsUnknownFields)
{
    // Every file has this block; strings are ANSI before 220.
    for (int base : {140, 160, 219, 220, 240, 340}) {
        SCOPED_TRACE(base);
        TRecordBytes block(base, 2341);
        // The unknown id comes first on purpose. Its text must still be read and dropped, or the
        // title's entry after it would be read from the wrong position.
        block.ListBegin().Int(4242).Str(QStringLiteral("Ghost"));
        // The accented letters make the encoding matter; plain ASCII text could come out right
        // even if the wrong string format were chosen for a version.
        block.Int(kTitleFieldID).Str(QStringLiteral("Nom d\u00e9p\u00f4t")).ListEnd();
        TRecordReader reader(block);
        TTestRoot root;
        root.MetaInfo()->LoadUserDefsFromStream(*reader.reader, base, 2341);
        EXPECT_TRUE(reader.reader->BytesRemaining() == 0);
        EXPECT_EQ(root.Field(kTitleFieldID)->Label_(), QStringLiteral("Nom d\u00e9p\u00f4t"));
        // Skipping also means that no field is made up for the unknown id.
        EXPECT_EQ(root.MetaInfo()->FieldList().getField(4242), nullptr);
    }
}

TEST_F(MetaInfoUserFieldsTest, UserFieldsBlockRoundTrip)
{
    TUserDefinedField* a = Add(QStringLiteral("Signed by"), QStringLiteral("string"), {kListTypeMain, kListTypeSection});
    TUserDefinedField* b = Add(QStringLiteral("Read"), QStringLiteral("bool"));
    TUserDefinedField* c = Add(QStringLiteral("Bought"), QStringLiteral("date"));
    // The blanks at both ends are meant to disappear: the reloaded value is compared with
    // "01-01-2000" at the end of the test.
    c->SetDefaultValue(QStringLiteral("  01-01-2000 "));
    // Written in index order, whatever the list order.
    a->SetIndex(2);
    b->SetIndex(0);
    c->SetIndex(1);
    const QByteArray bytes = WrittenBlocks(Meta());

    TTestRoot other;
    TRecordReader reader(bytes, 340, 2341);
    // One reader serves all three loaders, so they must run in the order in which WrittenBlocks
    // wrote the blocks, even though two of them are not what this test looks at.
    other.MetaInfo()->LoadUserDefsFromStream(*reader.reader, 340, 2341);
    other.MetaInfo()->LoadUserDefinedLookupListsFromStream(*reader.reader, 340, 2341);
    other.MetaInfo()->LoadUserDefinedFieldsFromStream(*reader.reader, 340, 2341);
    EXPECT_TRUE(reader.reader->BytesRemaining() == 0);

    TDataList& loaded = other.MetaInfo()->UserFieldList();
    ASSERT_EQ(loaded.Count(), 3);
    // The expected order follows the indices 0, 1 and 2 set above, not the order of adding, which
    // was a, b, c.
    const TUserDefinedField* want[] = {b, c, a};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* got = static_cast<TUserDefinedField*>(loaded.getItem(i));
        EXPECT_EQ(got->index(), i);
        EXPECT_EQ(got->DataField()->RawID(), want[i]->DataField()->RawID());
        EXPECT_EQ(got->FieldLabel(), want[i]->FieldLabel());
        EXPECT_EQ(got->TypeString(), want[i]->TypeString());
        EXPECT_EQ(got->DataField()->ListTypes(), want[i]->DataField()->ListTypes());
        // The definition and the registry must hold the very same field object, hence the
        // comparison of pointers; two equal copies would drift apart at the first change.
        EXPECT_EQ(other.MetaInfo()->FieldList().getField(got->RawID()), got->DataField());
    }
    EXPECT_EQ(static_cast<TUserDefinedField*>(loaded.getItem(1))->DefaultValue(), QStringLiteral("01-01-2000"));
    // c was added last and so has the highest id of the three. The counter has to end up above it,
    // or the next new field would repeat a loaded id.
    EXPECT_GT(other.UserDefinedID(), c->DataField()->RawID());
}

TEST_F(MetaInfoUserFieldsTest, UserFieldsBlockByVersion)
{
    // 249 has no default values; from 250 every record has one.
    for (int base : {240, 249, 250, 340}) {
        SCOPED_TRACE(base);
        const bool withDefault = base >= 250;
        TRecordBytes block(base, 2341);
        block.ListBegin();
        // A record is the field's id, its pick list's id, the label and the type name, then the
        // default value where the version has one, then a nested list of list types. The blanks
        // around "Shelf" are cut off on loading.
        block.Int(100007).Int(100008).Str(QStringLiteral(" Shelf ")).Str(QStringLiteral("string"));
        if (withDefault)
            block.Str(QStringLiteral("A-1"));
        // The numbers 2 and 4 come back as kListTypeMain and kListTypeSection.
        block.ListBegin().Int(2).Int(4).ListEnd();
        // No pick list id is stored here. The 100008 of the first record has moved the counter to
        // 100009, and that is the number the pick list gets.
        block.Int(100009).Int(-1).Str(QStringLiteral("Count")).Str(QStringLiteral("integer"));
        if (withDefault)
            block.Str(QString());
        block.ListBegin().Int(2).ListEnd();
        // The number after the list end is a sentinel. Reading it back right after loading proves
        // that the loader took neither too few nor too many bytes, for instance by expecting a
        // default value in version 249.
        block.ListEnd().Int(0x51);
        TRecordReader reader(block);

        TTestRoot root;
        root.MetaInfo()->LoadUserDefinedFieldsFromStream(*reader.reader, base, 2341);
        EXPECT_EQ(reader.reader->ReadInteger(), 0x51);
        TMetaInfo& meta = *root.MetaInfo();
        ASSERT_EQ(meta.UserFieldList().Count(), 2);
        auto* shelf = static_cast<TUserDefinedField*>(meta.UserFieldList().getItem(0));
        EXPECT_EQ(shelf->FieldLabel(), QStringLiteral("Shelf"));
        EXPECT_EQ(shelf->RawID(), 100007);
        EXPECT_EQ(shelf->LookupListID(), 100008);
        EXPECT_EQ(shelf->DataField()->ListTypes(), (TListTypeSet{kListTypeMain, kListTypeSection}));
        EXPECT_EQ(shelf->DefaultValue(), withDefault ? QStringLiteral("A-1") : QString());
        auto* count = static_cast<TUserDefinedField*>(meta.UserFieldList().getItem(1));
        EXPECT_EQ(count->index(), 1);
        EXPECT_EQ(count->RawID(), 100009);
        // A pick-list id below 100000 gets a fresh one, never one stored before.
        EXPECT_EQ(count->LookupListID(), 100009);
    }
}

TEST_F(MetaInfoUserFieldsTest, DuplicateAndOldRecordsInTheUserFieldsBlock)
{
    // A known start makes the fresh ids predictable: the old record's pick list gets 100500 and
    // its field 100501.
    mRoot.SetNextUserDefinedID(100500);
    TRecordBytes block(340, 2341);
    block.ListBegin();
    // An old record: both ids below 100000 get fresh ones, the pick list's first.
    block.Int(12).Int(-1).Str(QStringLiteral("Shelf")).Str(QStringLiteral("string")).Str(QString());
    block.ListBegin().Int(2).ListEnd();
    // The same field again: skipped, no index used.
    block.Int(100900).Int(100901).Str(QStringLiteral("Shelf")).Str(QStringLiteral("string")).Str(QString());
    // Label, type and list types repeat the first record while both ids differ, so sameness
    // doesn't go by id.
    block.ListBegin().Int(2).ListEnd();
    // A list type above 255 counts by its low 8 bits.
    block.Int(100902).Int(100903).Str(QStringLiteral("Box")).Str(QStringLiteral("string")).Str(QString());
    // 256 + 4 is 260; its low 8 bits are 4, the section list.
    block.ListBegin().Int(256 + 4).ListEnd();
    block.ListEnd();
    TRecordReader reader(block);
    Meta().LoadUserDefinedFieldsFromStream(*reader.reader, 340, 2341);
    EXPECT_TRUE(reader.reader->BytesRemaining() == 0);

    ASSERT_EQ(Meta().UserFieldList().Count(), 2);
    auto* shelf = static_cast<TUserDefinedField*>(Meta().UserFieldList().getItem(0));
    EXPECT_EQ(shelf->LookupListID(), 100500);
    EXPECT_EQ(shelf->RawID(), 100501);
    auto* box = static_cast<TUserDefinedField*>(Meta().UserFieldList().getItem(1));
    EXPECT_EQ(box->LookupListID(), 100903);
    // The third record gets index 1, because the skipped duplicate used none and indices must stay
    // without gaps.
    EXPECT_EQ(box->index(), 1);
    EXPECT_EQ(box->DataField()->ListTypes(), TListTypeSet{kListTypeSection});
}

TEST_F(MetaInfoUserFieldsTest, BadBlockMarkersNameTheBlock)
{
    // The member pointer lets one loop drive three different loaders, which share the same
    // signature.
    struct Case {
        QByteArray bytes;
        void (TMetaInfo::*load)(TCryptReader&, int, int);
        QString blockName;
    };
    // The lengths are given because some byte strings contain or end in a zero, where a plain C
    // string would stop. A list opens with byte 1, so the rows starting with 2 or 9 fail at once,
    // while the cut-off one gets past the opening first.
    const Case cases[] = {
        {QByteArray("\x02\x05", 2), &TMetaInfo::LoadUserDefsFromStream, QStringLiteral("field renames")},
        // A rename cut off by the end of the file.
        {QByteArray("\x01\x02\x05", 3), &TMetaInfo::LoadUserDefsFromStream, QStringLiteral("field renames")},
        {QByteArray("\x09", 1), &TMetaInfo::LoadUserDefinedLookupListsFromStream,
         QStringLiteral("user-defined pick lists")},
        {QByteArray("\x02\x00", 2), &TMetaInfo::LoadUserDefinedFieldsFromStream, QStringLiteral("user-defined fields")},
    };
    for (const Case& c : cases) {
        TRecordReader reader(c.bytes, 340, 2341);
        try {
            (Meta().*c.load)(*reader.reader, 340, 2341);
            // Reached only when a loader returns normally. Without this line, bad bytes accepted
            // in silence would let the test pass.
            ADD_FAILURE() << c.blockName.toStdString();
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.message().contains(c.blockName)) << e.message().toStdString();
        }
    }
}
