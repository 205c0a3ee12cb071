// The user-defined fields editor's definitions and their one apply pass,
// over a comic collection with values.
#include "ui/tools/cUserFieldDefinitions.h"

#include "comic/ComicFixtures.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace ik::test {
namespace {

class UserFieldDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    void TearDown() override { SetCurrentRoot(nullptr); }
    TUserDefinedField* Field(const QString& label, const QString& type, const TListTypeSet& types)
    {
        return root.MetaInfo()->AddUserField(label, type, -1, -1, types);
    }
    TUserFieldDefinitions::TDefinition& Definition(const QString& caption)
    {
        for (const auto& definition : definitions.All())
            if (definition->mCaption == caption)
                return *definition;
        ADD_FAILURE() << "no definition " << caption.toStdString();
        return *definitions.All().front();
    }
    void ApplyAll()
    {
        const auto plan = definitions.Plan(*root.MetaInfo());
        definitions.Apply(root, plan, nullptr);
    }
    QString Value(TDataItem* item, const QString& label)
    {
        for (TDataItem* each : root.MetaInfo()->UserFieldList()) {
            auto* field = static_cast<TUserDefinedField*>(each);
            if (field->FieldLabel() == label)
                return item->getValueAsString(field->DataField(), false);
        }
        return QStringLiteral("<no field>");
    }
    QStringList Labels()
    {
        QStringList labels;
        for (TDataItem* each : root.MetaInfo()->UserFieldList())
            labels << static_cast<TUserDefinedField*>(each)->FieldLabel();
        return labels;
    }

    GlobalPrefsScope prefs;
    TComicFileRoot root;
    TUserFieldDefinitions definitions;
};

TEST(UserFieldTypeChanges, TheDataLossTable)
{
    const char* const rows[] = {
        // string lookup integer float bool date multilookup
        "..xxxx.", // string
        "..xxxx.", // lookup
        "....xx.", // integer
        "..x.xx.", // float
        ".....x.", // bool
        ".xxxx.x", // date
        ".xxxxx.", // multilookup
    };
    for (int from = 0; from < 7; ++from)
        for (int to = 0; to < 7; ++to)
            EXPECT_EQ(TypeChangeLosesData(TUserFieldType(from), TUserFieldType(to)), rows[from][to] == 'x')
                << UserFieldTypeName(TUserFieldType(from)).toStdString() << " to "
                << UserFieldTypeName(TUserFieldType(to)).toStdString();
}

TEST_F(UserFieldDefinitionsTest, OrderPutsSharedFieldsFirstThenComicsThenIndex)
{
    Field("Story note", "string", {kListTypeSection});
    Field("Shelf", "string", {kListTypeMain});
    Field("Shared", "string", {kListTypeMain, kListTypeSection});
    Field("Box", "string", {kListTypeMain});
    definitions.Load(*root.MetaInfo());
    QStringList order;
    for (const auto* definition : definitions.Sorted())
        order << definition->mCaption;
    EXPECT_EQ(order, (QStringList{"Shared", "Shelf", "Box", "Story note"}));
}

TEST_F(UserFieldDefinitionsTest, PlanCountsOnlyTheChangesThatLoseData)
{
    Field("Count", "integer", {kListTypeMain});
    Field("Price", "float", {kListTypeMain});
    Field("Note", "string", {kListTypeMain, kListTypeSection});
    Field("Both", "string", {kListTypeMain, kListTypeSection});
    definitions.Load(*root.MetaInfo());
    definitions.ChangeType(Definition("Count"), ftFloat);
    auto plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.typeChanges.size(), 1u);
    EXPECT_FALSE(plan.NeedsConfirmation()) << "integer to float keeps every value";

    EXPECT_TRUE(TUserFieldDefinitions::TypeChangeWarns(Definition("Price"), ftNumber));
    definitions.ChangeType(Definition("Price"), ftNumber);
    plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.dataLosingChanges, 1);
    EXPECT_TRUE(plan.NeedsConfirmation());

    // Leaving one of two lists loses the other list's values; gaining one does not.
    definitions.SetListTypes(Definition("Note"), {kListTypeMain});
    plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.listTypeChanges.size(), 1u);
    EXPECT_EQ(plan.dataLosingChanges, 2);

    // A new field's type change never warns.
    auto& added = definitions.Add(ftString, {});
    EXPECT_EQ(added.mListTypes, TListTypeSet{kListTypeMain});
    EXPECT_FALSE(TUserFieldDefinitions::TypeChangeWarns(added, ftNumber));
}

TEST_F(UserFieldDefinitionsTest, ApplyConvertsRemovesAndMovesValues)
{
    TUserDefinedField* grade = Field("Grade", "string", {kListTypeMain});
    TUserDefinedField* note = Field("Note", "string", {kListTypeMain, kListTypeSection});
    TUserDefinedField* gone = Field("Gone", "string", {kListTypeMain});
    // The removed field's definition is freed by the apply.
    const int goneID = gone->RawID();
    TComic* comic = root.AddComic();
    comic->setValueFromStringForField(grade->DataField(), "42");
    comic->setValueFromStringForField(note->DataField(), "kept?");
    comic->setValueFromStringForField(gone->DataField(), "bye");
    TComic* other = root.AddComic();
    other->setValueFromStringForField(grade->DataField(), "n/a");

    definitions.Load(*root.MetaInfo());
    definitions.ChangeType(Definition("Grade"), ftNumber);
    definitions.SetListTypes(Definition("Note"), {kListTypeSection});
    definitions.Remove(Definition("Gone"));
    ASSERT_TRUE(definitions.Rename(Definition("Note"), "Story Note "));
    // A name a removed field had stays taken until the removal is applied.
    EXPECT_FALSE(definitions.Rename(Definition("Grade"), "Gone"));
    auto plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.deleted.size(), 1u);
    definitions.Apply(root, plan, nullptr);

    EXPECT_EQ(Labels(), (QStringList{"Grade", "Story Note"}));
    const auto* gradeNow = root.MetaInfo()->GetUserFieldByLabelAndType("Grade", "integer", {kListTypeMain});
    ASSERT_NE(gradeNow, nullptr);
    EXPECT_EQ(comic->getValueAsString(gradeNow->DataField(), false), "42");
    EXPECT_NE(other->getValueAsString(gradeNow->DataField(), false), "n/a") << "a text that is no number is lost";
    EXPECT_EQ(Value(comic, "Story Note"), "") << "comics no longer hold the field";
    EXPECT_EQ(comic->FindUserValueByID(goneID), nullptr);
}

TEST_F(UserFieldDefinitionsTest, AFieldAddedAndRemovedInOneVisitLeavesNoTrace)
{
    Field("Shelf", "string", {kListTypeMain});
    const int fieldsBefore = root.MetaInfo()->FieldList().Count();
    definitions.Load(*root.MetaInfo());
    auto& added = definitions.Add(ftBool, {kListTypeMain});
    ASSERT_TRUE(definitions.Rename(added, "Signed"));
    definitions.Remove(added);
    const auto plan = definitions.Plan(*root.MetaInfo());
    EXPECT_TRUE(plan.deleted.empty());
    EXPECT_FALSE(plan.NeedsConfirmation());
    definitions.Apply(root, plan, nullptr);
    EXPECT_EQ(Labels(), QStringList{"Shelf"});
    EXPECT_EQ(root.MetaInfo()->FieldList().Count(), fieldsBefore);
}

TEST_F(UserFieldDefinitionsTest, AnEmptyCollectionTakesNewFieldsRenamesAndRemovals)
{
    Field("Old", "string", {kListTypeMain});
    Field("Drop", "date", {kListTypeMain});
    definitions.Load(*root.MetaInfo());
    auto& added = definitions.Add(ftBool, {kListTypeMain, kListTypeSection});
    ASSERT_TRUE(definitions.Rename(added, "Signed"));
    definitions.SetDefault(added, "Yes");
    ASSERT_TRUE(definitions.Rename(Definition("Old"), "New"));
    definitions.Remove(Definition("Drop"));
    definitions.Renumber(definitions.Sorted());
    ApplyAll();
    EXPECT_EQ(Labels(), (QStringList{"Signed", "New"}));
    const auto* signedField =
        root.MetaInfo()->GetUserFieldByLabelAndType("Signed", "bool", {kListTypeMain, kListTypeSection});
    ASSERT_NE(signedField, nullptr);
    EXPECT_EQ(signedField->DefaultValue(), "Yes");
    // The yes/no field's pick-list companion carries its name.
    TDataField* companion = root.MetaInfo()->FieldList().getField(signedField->RawID() + kYesNoCompanionOffset);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->Label_(), "Signed");
    EXPECT_FALSE(definitions.AnyChange());
}

} // namespace
} // namespace ik::test
