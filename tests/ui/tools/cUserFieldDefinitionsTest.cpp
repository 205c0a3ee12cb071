// The user-defined fields editor's definitions and their one apply pass,
// over a comic collection with values.
#include "ui/tools/cUserFieldDefinitions.h"

#include "ComicGenerator.h"
#include "comic/ComicFixtures.h"
#include "comic/cComicRoot.h"
#include "model/cLookupLists.h"
#include "model/cUserDefined.h"
#include "storage/cBookItem.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace ik::test {
namespace {

// Drives the editing model the way the editor would: fields are put into the collection, Load
// copies them into definitions, edits change only those definitions, Plan compares them with the
// collection's meta info, and Apply carries the plan out. A plan reflects the edits made up to
// that moment, so the tests take a new one after further edits. The fixture's root is the current
// root for the length of a test. A second fixture below repeats type changes over a generated
// collection that is written to a file and read back.
class UserFieldDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    void TearDown() override { SetCurrentRoot(nullptr); }
    // Adds the field straight to the collection. The definitions learn of it only through a later
    // Load, so tests create their fields first.
    TUserDefinedField* Field(const QString& label, const QString& type, const TListTypeSet& types)
    {
        return root.MetaInfo()->AddUserField(label, type, -1, -1, types);
    }
    // Searches by caption and returns the live definition, so edits through the reference count.
    // On a miss the failure is recorded and the first definition is returned, only because a
    // reference has to be; that needs at least one definition to be loaded.
    TUserFieldDefinitions::TDefinition& Definition(const QString& caption)
    {
        for (const auto& definition : definitions.All())
            if (definition->mCaption == caption)
                return *definition;
        ADD_FAILURE() << "no definition " << caption.toStdString();
        return *definitions.All().front();
    }
    // Plans and applies in one go, for tests that do not look at the plan itself.
    void ApplyAll()
    {
        const auto plan = definitions.Plan(*root.MetaInfo());
        definitions.Apply(root, plan, nullptr);
    }
    // A label without a field gives "<no field>", which keeps a missing field apart from an
    // existing one whose value is empty.
    QString Value(TDataItem* item, const QString& label)
    {
        for (TDataItem* each : root.MetaInfo()->UserFieldList()) {
            auto* field = static_cast<TUserDefinedField*>(each);
            if (field->FieldLabel() == label)
                return item->getValueAsString(field->DataField(), false);
        }
        return QStringLiteral("<no field>");
    }
    // Labels come in the order of the user field list, so comparing them checks the order as well
    // as the names.
    QStringList Labels()
    {
        QStringList labels;
        for (TDataItem* each : root.MetaInfo()->UserFieldList())
            labels << static_cast<TUserDefinedField*>(each)->FieldLabel();
        return labels;
    }

    GlobalPrefsScope prefs;
    // Declared after prefs, so the root is built once the preferences scope exists and is
    // destroyed before that scope ends.
    TComicFileRoot root;
    TUserFieldDefinitions definitions;
};

TEST(UserFieldTypeChanges, TheDataLossTable)
{
    // The row is the old type, the column the new one, and x marks a change that loses data. For
    // example rows[3][2], float to integer, is x, while rows[2][3], integer to float, is a dot.
    // The diagonal is all dots, since keeping a type loses nothing, and so is the first column,
    // since any of the types can become a string.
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
    // The casts rely on the seven types having the values 0 to 6 in the order of the table's rows
    // and columns.
    for (int from = 0; from < 7; ++from)
        for (int to = 0; to < 7; ++to)
            EXPECT_EQ(TypeChangeLosesData(TUserFieldType(from), TUserFieldType(to)), rows[from][to] == 'x')
                << UserFieldTypeName(TUserFieldType(from)).toStdString() << " to "
                << UserFieldTypeName(TUserFieldType(to)).toStdString();
}

TEST_F(UserFieldDefinitionsTest, OrderPutsSharedFieldsFirstThenComicsThenIndex)
{
    // The story field is added first and the shared one third, so the expected order cannot come
    // from the order of adding alone. Shelf and Box are both comic fields and keep the order in
    // which they were added, not the alphabetical one.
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
    // The change is part of the plan although it asks for no confirmation: typeChanges holds
    // harmless changes too, and only dataLosingChanges decides about the question.
    EXPECT_EQ(plan.typeChanges.size(), 1u);
    EXPECT_FALSE(plan.NeedsConfirmation()) << "integer to float keeps every value";

    EXPECT_TRUE(TUserFieldDefinitions::TypeChangeWarns(Definition("Price"), ftNumber));
    definitions.ChangeType(Definition("Price"), ftNumber);
    plan = definitions.Plan(*root.MetaInfo());
    // Count's change is still in the plan but adds nothing here; the 1 is Price, whose decimals an
    // integer cannot hold.
    EXPECT_EQ(plan.dataLosingChanges, 1);
    EXPECT_TRUE(plan.NeedsConfirmation());

    // Leaving one of two lists loses the other list's values; gaining one does not.
    definitions.SetListTypes(Definition("Note"), {kListTypeMain});
    plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.listTypeChanges.size(), 1u);
    // The total runs over both kinds of change: one for Price's type and one for Note leaving the
    // section list.
    EXPECT_EQ(plan.dataLosingChanges, 2);

    // A new field's type change never warns.
    auto& added = definitions.Add(ftString, {});
    // An empty set of list types falls back to the comics' list, so a new field belongs to at
    // least one list.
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
    // The trailing space is typed on purpose: the label is expected as "Story Note" after the
    // apply, so the rename trims it.
    ASSERT_TRUE(definitions.Rename(Definition("Note"), "Story Note "));
    // A name a removed field had stays taken until the removal is applied.
    EXPECT_FALSE(definitions.Rename(Definition("Grade"), "Gone"));
    auto plan = definitions.Plan(*root.MetaInfo());
    EXPECT_EQ(plan.deleted.size(), 1u);
    definitions.Apply(root, plan, nullptr);

    EXPECT_EQ(Labels(), (QStringList{"Grade", "Story Note"}));
    // The field is found again by label, type and lists, which also proves that the collection now
    // has it as an integer field.
    const auto* gradeNow = root.MetaInfo()->GetUserFieldByLabelAndType("Grade", "integer", {kListTypeMain});
    ASSERT_NE(gradeNow, nullptr);
    EXPECT_EQ(comic->getValueAsString(gradeNow->DataField(), false), "42");
    EXPECT_NE(other->getValueAsString(gradeNow->DataField(), false), "n/a") << "a text that is no number is lost";
    // The field still exists for sections, so the answer is an empty text and not "<no field>".
    EXPECT_EQ(Value(comic, "Story Note"), "") << "comics no longer hold the field";
    // Removing a field also has to take its value off the comics that had one.
    EXPECT_EQ(comic->FindUserValueByID(goneID), nullptr);
}

TEST_F(UserFieldDefinitionsTest, AFieldAddedAndRemovedInOneVisitLeavesNoTrace)
{
    Field("Shelf", "string", {kListTypeMain});
    // Counts the whole field list, not just the user fields. A yes/no field has a companion entry
    // there, so a leftover companion would show up too.
    const int fieldsBefore = root.MetaInfo()->FieldList().Count();
    definitions.Load(*root.MetaInfo());
    auto& added = definitions.Add(ftBool, {kListTypeMain});
    ASSERT_TRUE(definitions.Rename(added, "Signed"));
    definitions.Remove(added);
    const auto plan = definitions.Plan(*root.MetaInfo());
    // The removed field was never in the collection, so there is nothing to delete and nothing to
    // ask about.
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
    // Numbers the fields in their sorted order. Signed belongs to both lists and therefore sorts
    // before New, although it was added last; the labels are expected in that order after the
    // apply.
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
    // After an apply the definitions count as unchanged, so the same object can go on being edited
    // without loading again.
    EXPECT_FALSE(definitions.AnyChange());
}

// --- Type changes over a generated collection, saved and read back ---

// One field's change, with the value a comic holds before and what it must
// read as after the type change and a reload; an empty before leaves the
// comic's value as the generator drew it, "=" expects the text it showed.
struct TTypeChange {
    // Also the key by which the definition and the texts are found, so labels must be unique.
    // Where before is empty it has to name a field the generator makes.
    const char* label;
    const char* from;
    const char* before; // "a|b" makes a multi-value of two names
    TUserFieldType to;
    // A null pointer stands for a yes/no text that must read as 1 or 0, depending on what the
    // comic had.
    const char* after;
};

// First name is the only row that loses anything: of Ann and Bob, a single lookup keeps Ann. The
// other rows have to carry their whole value over.
const TTypeChange kTypeChanges[] = {
    {"Names joined", "multilookup", "Ann|Bob", ftString, "="},
    {"First name", "multilookup", "Ann|Bob", ftLookup, "Ann"},
    {"Yes as number", "bool", "Yes", ftNumber, "1"},
    {"No as number", "bool", "No", ftNumber, "0"},
    {"Yes as decimal", "bool", "Yes", ftFloat, "1"},
    {"Text to names", "string", "Blue Box", ftMultiLookup, "Blue Box"},
    {"Number to names", "integer", "42", ftMultiLookup, "42"},
    {"Decimal to names", "float", "2.5", ftMultiLookup, "2.5"},
    {"Flag to names", "bool", "Yes", ftMultiLookup, "Yes"},
    {"Name to names", "lookup", "Carl", ftMultiLookup, "Carl"},
    {"Text to number", "string", "17", ftNumber, "17"},
    // The generator's own fields, each comic with its drawn value.
    {"Read copy", "bool", "", ftNumber, nullptr},
    {"Box number", "integer", "", ftString, "="},
    {"Signed at", "string", "", ftMultiLookup, "="},
};

// Every field's text of a comic and of each of its stories, by label: the
// comparison of a whole comic before and after.
using TFieldTexts = std::map<QString, QString>;

// The comic's own fields are keyed by plain label, those of its stories by a numbered prefix such
// as "story 1: ", so equal labels on different stories do not overwrite each other.
TFieldTexts FieldTexts(TRootItem& root, TDataItem* comic)
{
    TFieldTexts texts;
    const auto add = [&](TDataItem* item, const QString& prefix) {
        for (TDataItem* each : root.MetaInfo()->FieldList()) {
            auto* field = static_cast<TDataField*>(each);
            // Dynamic fields are left out, as are fields that do not belong to the item's list: a
            // comic and a story each contribute only their own.
            if (field->IsDynamic() || !field->ListTypes().Contains(item->GetListType()))
                continue;
            texts[prefix + field->Label_()] = item->getValueAsString(field, false);
        }
    };
    add(comic, QString());
    int story = 0;
    for (TDataItem* section : static_cast<TBookItem*>(comic)->VirtualSectionList())
        add(section, QStringLiteral("story %1: ").arg(++story));
    return texts;
}

class UserFieldTypeRoundTripTest : public ::testing::Test {
protected:
    void TearDown() override { SetCurrentRoot(nullptr); }
    // Writes the root to the temporary folder and reads it into a new one, so the result shares no
    // objects with the original. Failures are recorded without stopping, and the new root is
    // returned even then.
    std::unique_ptr<TComicRoot> SaveAndReload(TComicRoot& root, const char* name)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QString error;
        EXPECT_TRUE(WriteCollectionFile(root, path, error)) << error.toStdString();
        std::unique_ptr<TComicRoot> reread = NewComicRoot();
        EXPECT_TRUE(ReadCollectionFile(*reread, path, error)) << error.toStdString();
        return reread;
    }
    // Gives the comic a value for the field by hand. The raw pointer is taken before ownership
    // moves into the comic's value list, and stays usable because that list keeps the object.
    static void Fill(TComicRoot& root, TDataItem* comic, TUserDefinedField* field, const QString& text)
    {
        auto owned = std::make_unique<TUserDefinedValue>(&comic->UserValues(), &comic->UserValues(), field);
        TUserDefinedValue* value = owned.get();
        comic->UserValues().AddOwned(std::move(owned));
        // Only multi-value fields need the longer way: "Ann|Bob" is split at the bar, and each
        // name is looked up in the field's own list and added as a reference.
        if (field->FieldType() != ftMultiLookup) {
            value->SetValueFromString(text);
            return;
        }
        TLookupList* names = root.LookupListFromField(field->DataField());
        ASSERT_NE(names, nullptr);
        TDataRefList& persons = value->getMultiValueAsRefList();
        for (const QString& name : text.split(QLatin1Char('|')))
            persons.Add(names->GetLookupItemByName(name));
        value->SetValue(TUserValueInList{});
    }

    TGeneratorSession session;
    QTemporaryDir folder;
};

// Each type change keeps what the new type can hold, on every comic of a
// fully filled collection, through a save and a reload; every other field
// of every comic and story reads as before.
TEST_F(UserFieldTypeRoundTripTest, ATypeChangeKeepsWhatTheNewTypeCanHoldThroughASaveAndReload)
{
    std::unique_ptr<TComicRoot> generated = GenerateComicCollection(24, 78);
    for (const TTypeChange& change : kTypeChanges) {
        // These rows use fields the generator already made and filled, so adding them here would
        // create a second field with the same label.
        if (!*change.before)
            continue;
        TUserDefinedField* field = generated->MetaInfo()->AddUserField(
            QString::fromLatin1(change.label), QString::fromLatin1(change.from), -1, -1, {kListTypeMain});
        for (TDataItem* comic : *generated->ItemList())
            Fill(*generated, comic, field, QString::fromUtf8(change.before));
    }
    // The values as a person has them: from the file.
    std::unique_ptr<TComicRoot> root = SaveAndReload(*generated, "before.ikv");
    generated.reset();
    SetCurrentRoot(root.get());
    std::vector<TFieldTexts> before;
    // Texts are stored by position in the list; the comparison at the end pairs comics the same
    // way.
    for (TDataItem* comic : *root->ItemList())
        before.push_back(FieldTexts(*root, comic));

    TUserFieldDefinitions definitions;
    definitions.Load(*root->MetaInfo());
    for (const TTypeChange& change : kTypeChanges)
        for (const auto& definition : definitions.All())
            if (definition->mCaption == QLatin1String(change.label))
                definitions.ChangeType(*definition, change.to);
    const auto plan = definitions.Plan(*root->MetaInfo());
    // Catches a row whose label matched no definition: it would add no type change, and the count
    // would fall short.
    ASSERT_EQ(plan.typeChanges.size(), std::size(kTypeChanges));
    // One lost value per comic, namely Bob in First name, so the sum equals the number of comics.
    EXPECT_EQ(TUserFieldDefinitions::LostValues(*root, plan), root->ItemList()->Count())
        << "only the second name of each comic's two, where one name is kept";
    definitions.Apply(*root, plan, nullptr);

    std::unique_ptr<TComicRoot> after = SaveAndReload(*root, "after.ikv");
    root.reset();
    SetCurrentRoot(after.get());
    // Has to stop the test on a mismatch, since the loop below indexes the earlier texts by
    // position.
    ASSERT_EQ(after->ItemList()->Count(), static_cast<int>(before.size()));
    for (const TTypeChange& change : kTypeChanges) {
        const QString label = QString::fromLatin1(change.label);
        EXPECT_NE(after->MetaInfo()->GetUserFieldByLabelAndType(label, UserFieldTypeString(change.to), {kListTypeMain}),
                  nullptr)
            << change.label;
    }
    int index = 0;
    for (TDataItem* comic : *after->ItemList()) {
        SCOPED_TRACE(index);
        // A copy of the earlier texts, in which only the changed fields are overwritten; the
        // untouched ones must match as they were.
        TFieldTexts expected = before[index++];
        for (const TTypeChange& change : kTypeChanges) {
            QString& text = expected[QString::fromLatin1(change.label)];
            // Works from the comic's earlier text: the yes text becomes 1, and anything else,
            // including no value, becomes 0.
            if (!change.after) // yes and no as 1 and 0
                text = text == UserYesText() ? QStringLiteral("1") : QStringLiteral("0");
            else if (QLatin1String(change.after) != QLatin1String("="))
                text = QString::fromUtf8(change.after);
        }
        const TFieldTexts actual = FieldTexts(*after, comic);
        // Each label is checked on its own, so one run reports all the differing fields of a
        // comic.
        for (const auto& [label, text] : expected) {
            const auto found = actual.find(label);
            EXPECT_TRUE(found != actual.end() && found->second == text)
                << label.toStdString() << ": \"" << (found == actual.end() ? "<none>" : found->second.toStdString())
                << "\", expected \"" << text.toStdString() << "\"";
        }
    }
}

// A change that drops values counts them, so the question can say how many.
TEST_F(UserFieldDefinitionsTest, TheValuesAChangeDropsAreCounted)
{
    TUserDefinedField* grade = Field("Grade", "string", {kListTypeMain});
    TUserDefinedField* gone = Field("Gone", "string", {kListTypeMain});
    // As numbers, "42" and "7 " convert, the latter despite its space, and the empty text has
    // nothing to lose, which leaves "n/a" as the one loss.
    const struct {
        const char* grade;
        const char* gone;
    } comics[] = {{"42", "x"}, {"n/a", ""}, {"", "y"}, {"7 ", ""}};
    for (const auto& values : comics) {
        TComic* comic = root.AddComic();
        comic->setValueFromStringForField(grade->DataField(), values.grade);
        comic->setValueFromStringForField(gone->DataField(), values.gone);
    }
    definitions.Load(*root.MetaInfo());
    definitions.ChangeType(Definition("Grade"), ftNumber);
    EXPECT_EQ(TUserFieldDefinitions::LostValues(root, definitions.Plan(*root.MetaInfo())), 1) << "only \"n/a\"";
    definitions.Remove(Definition("Gone"));
    // The earlier loss stays in the plan: one grade plus the two filled values of Gone, "x" and
    // "y". The empty ones do not count.
    EXPECT_EQ(TUserFieldDefinitions::LostValues(root, definitions.Plan(*root.MetaInfo())), 3);
}

} // namespace
} // namespace ik::test
