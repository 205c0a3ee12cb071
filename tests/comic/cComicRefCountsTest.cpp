// The creators' reference counts and uses read from each credit list in one
// pass against the field-by-field answers, over a generated collection.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"

#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>

using namespace ik::test;
using namespace ComicFieldID;

namespace {

// Checks the fast ways of counting and finding lookup values against slow reference answers
// computed one field at a time. SetUp builds a reproducible random collection whose credits
// include repeats and missing persons, and gathers the fields served by the credit list. The
// counts live in the shared person items, so each counting pass resets them first and its result
// must be copied out before the next pass. A separate test below does the same for counts split
// over threads.
class ComicRefCountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // The order of persons is fixed here, and Counts() follows it, so two count vectors can be
        // compared position by position.
        for (int i = 0; i < 40; ++i)
            persons.push_back(root.CreditList()->GetLookupItemByName(QStringLiteral("Person %1").arg(i)));
        Generate(400);
        info = root.MetaInfo()->LookupListInfoList().getListInfoFromList(root.CreditList());
        // Sorts the credit list's fields into two sets: allFields keeps every field that exists,
        // while fields leaves out those for which IsAllField() holds. The counting tests use
        // fields; the use test asks over allFields.
        for (int id : info->Fields())
            if (TDataField* field = root.Field(id)) {
                allFields.push_back(field);
                if (!field->IsAllField())
                    fields.push_back(field);
            }
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    // A credit as the file reader adds it: repeats and missing persons kept.
    static void AddRaw(TCreditList& credits, int role, TLookupItem* person)
    {
        // Goes through AddNew so that a repeated person or a credit with no person stays in the
        // list as its own entry.
        auto* credit = static_cast<TCreditItem*>(credits.AddNew());
        credit->SetRoleID(role);
        if (person)
            credit->SetPerson(static_cast<TPersonLookupItem*>(person));
    }

    void FillCredits(TCreditList& credits, std::mt19937& random)
    {
        static constexpr int kRoles[] = {dfWriter,        dfPenciler,  dfInker,  dfColorist,
                                         dfCoverPainter,  dfEditorInChief, BookFieldID::dfEditor,
                                         BookFieldID::dfTranslator};
        const int count = int(random() % 7);
        for (int i = 0; i < count; ++i) {
            const int role = kRoles[random() % std::size(kRoles)];
            // With 40 persons the pick runs from 0 to 42; 40, 41 and 42 select nobody, so about 7%
            // of the credits have no person.
            const int pick = int(random() % (persons.size() + 3));
            // A few credits without a person, some persons used twice in one role.
            TLookupItem* person = pick < int(persons.size()) ? persons[pick] : nullptr;
            AddRaw(credits, role, person);
            // About one credit in five is doubled with the same role and person, the case in which
            // a single pass over the list could count differently from a field-by-field pass.
            if (person && random() % 5 == 0)
                AddRaw(credits, role, person);
        }
    }

    void Generate(int comics)
    {
        // A fixed seed gives the same collection on every run, so a failure can be repeated.
        std::mt19937 random(20260101);
        for (int i = 0; i < comics; ++i) {
            TComic* comic = root.AddComic();
            FillCredits(comic->MainComicSection()->Credits(), random);
            // From 0 to 3 extra sections, so the recurse and inherit flags have comics with and
            // without stories to work on.
            const int stories = int(random() % 4);
            for (int s = 0; s < stories; ++s)
                FillCredits(static_cast<TComicSection*>(comic->SectionList()->AddNew())->Credits(), random);
        }
    }

    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (TLookupItem* person : persons)
            counts.push_back(person->RefCount());
        return counts;
    }

    // The count as it was: every field over every item, one at a time.
    int FieldByField(bool recurse, bool inherit)
    {
        // Counts add up in the person items, so without this reset a pass would include the one
        // before it.
        root.CreditList()->InitRefCount();
        int none = 0;
        for (TDataItem* item : *root.ItemList())
            for (TDataField* field : fields)
                item->AddLookupRefCount(field, recurse, inherit, false, none);
        return none;
    }

    int AllAtOnce(bool recurse, bool inherit)
    {
        // Same reset and same items as in FieldByField; only the inner loop over the fields is
        // handed to the item.
        root.CreditList()->InitRefCount();
        int none = 0;
        for (TDataItem* item : *root.ItemList())
            item->AddLookupRefCounts(fields, recurse, inherit, false, none);
        return none;
    }

    TComicFileRoot root;
    std::vector<TLookupItem*> persons;
    TLookupListInfo* info = nullptr;
    std::vector<TDataField*> fields;
    std::vector<TDataField*> allFields;
};

TEST_F(ComicRefCountsTest, AllFieldsAtOnceCountAsFieldByField)
{
    // The pairs are recurse and inherit, in that order; setting both at once is not covered.
    for (const auto& [recurse, inherit] : {std::pair{true, false}, {false, false}, {false, true}}) {
        const int oldNone = FieldByField(recurse, inherit);
        // A copy is needed here because AllAtOnce resets and refills the same counters.
        const std::vector<int> oldCounts = Counts();
        const int newNone = AllAtOnce(recurse, inherit);
        EXPECT_EQ(Counts(), oldCounts) << recurse << inherit;
        EXPECT_EQ(newNone, oldNone) << recurse << inherit;
    }
}

TEST_F(ComicRefCountsTest, ListRecountMatchesFieldByFieldCount)
{
    const int oldNone = FieldByField(true, false);
    const std::vector<int> oldCounts = Counts();
    // If all counts were zero, the comparisons below would pass without proving anything.
    ASSERT_GT(*std::max_element(oldCounts.begin(), oldCounts.end()), 0);
    // The old counts are still in the items at this point, so a recount that failed to reset them
    // would come out doubled.
    EXPECT_EQ(root.RefreshLookupListRefCount(info, false), oldNone);
    EXPECT_EQ(Counts(), oldCounts);
}

TEST_F(ComicRefCountsTest, UseInAnyFieldAnswersAsFieldByField)
{
    std::vector<TLookupItem*> values = persons;
    // A person used in no credit, so the answer "not used" is tested for every item as well.
    values.push_back(root.CreditList()->GetLookupItemByName(QStringLiteral("Nobody")));
    int used = 0;
    for (TDataItem* item : *root.ItemList())
        for (TLookupItem* value : values)
            for (const auto& [recurse, inherit] : {std::pair{true, false}, {false, false}, {false, true}}) {
                // The reference answer: used if at least one field, asked on its own, reports the
                // value.
                const bool expected = std::any_of(allFields.begin(), allFields.end(), [&](TDataField* field) {
                    return item->LookupItemUsed(field, value, recurse, inherit);
                });
                used += expected;
                // ASSERT stops at the first mismatch; otherwise one fault could print thousands of
                // lines, as 400 items are asked about 41 values in three modes.
                ASSERT_EQ(item->LookupItemUsedInAny(allFields, value, recurse, inherit), expected)
                    << qPrintable(value->DisplayName()) << " " << recurse << inherit;
            }
    // Guards against a run in which both sides answered false throughout.
    EXPECT_GT(used, 0);
}


// A count split over threads gives every value and the none count exactly
// what one thread gives, for each field it may split, over items with
// values left empty and items outside the counted statuses.
TEST(ComicConcurrentCount, EveryFieldSplitOverThreadsCountsAsOneThread)
{
    TComicFileRoot root;
    SetCurrentRoot(&root);
    std::mt19937 random(7);
    std::vector<TDataField*> fields;
    TDataFieldList& list = root.MetaInfo()->FieldList();
    // Takes every field of lookup or credit kind from the registry, so a field added there later
    // is tested without a change here.
    for (int i = 0; i < list.Count(); ++i)
        if (TDataField* field = list.getItem(i); field && (field->IsLookupKind() || field->IsCreditKind()))
            fields.push_back(field);
    for (int i = 0; i < 3000; ++i) {
        TComic* comic = root.AddComic();
        // Dynamic fields are not written. The others get one of 40 values about three times in
        // four, which leaves enough empty ones to exercise the none count.
        for (TDataField* field : fields)
            if (!field->IsDynamic() && random() % 4 != 0)
                comic->setValueFromStringForField(field, QStringLiteral("Value %1").arg(random() % 40));
        // Draws from seven statuses while only three are counted below, so many items must be
        // skipped by the filter.
        comic->SetCollectionStatus(static_cast<TCollectionStatus>(random() % 7));
    }
    const TByteSet statuses{csInCollection, csWanted, csOnOrder};
    auto countsOf = [&](TDataField* field, int minimum) {
        // The minimum is a static setting shared by all roots, so it is put back right after the
        // count.
        const int kept = TRootItem::ConcurrentCountMinimum();
        TRootItem::SetConcurrentCountMinimum(minimum);
        int none = 0;
        root.RefreshLookupFieldRefCount(field, nullptr, nullptr, statuses, false, none);
        TRootItem::SetConcurrentCountMinimum(kept);
        // The none count comes first, followed by one count per value in list order; a field
        // without a list yields the none count alone.
        std::vector<int> counts{none};
        if (TLookupList* values = root.LookupListFromField(field))
            for (TDataItem* value : *values)
                counts.push_back(static_cast<TLookupItem*>(value)->RefCount());
        return counts;
    };
    int counted = 0;
    for (TDataField* field : fields) {
        // With the largest int as minimum, 3000 items never reach the threshold and the count
        // stays on one thread; the minimum of 100 below lets it split.
        const std::vector<int> alone = countsOf(field, std::numeric_limits<int>::max());
        EXPECT_EQ(countsOf(field, 100), alone) << "field " << field->RawID();
        // Starts after the first element so that the none count alone does not mark a field as
        // counted.
        counted += std::accumulate(alone.begin() + 1, alone.end(), 0) > 0;
    }
    // The table reached the stored pick lists and the creators.
    EXPECT_GT(counted, 10);
    // Needed here because root is a local of this test with no TearDown to clear the global
    // pointer before it is destroyed.
    SetCurrentRoot(nullptr);
}

} // namespace
