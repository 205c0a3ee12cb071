// Removing and merging pick-list values over a collection: items, credits,
// other pick lists and loans give them up before they are freed.
#include "PickListFixtures.h"
#include "model/cLookupListEdit.h"

using namespace ik::test;
using namespace BookFieldID;

namespace {

class LookupListEditTest : public PickListTest {};

// Ann has three credits over two books and two roles while Bob has one, so the removal has to find
// each of her credits, not stop at the first per item or per role.
TEST_F(LookupListEditTest, RemovingAPersonClearsCreditsAndLoansAndMarksItemsModified)
{
    TLookupItem* ann = Person(QStringLiteral("Ann"));
    TLookupItem* bob = Person(QStringLiteral("Bob"));
    TTestBookItem* first = AddBook(QStringLiteral("One"));
    TTestBookItem* second = AddBook(QStringLiteral("Two"));
    TTestBookItem* untouched = AddBook(QStringLiteral("Three"));
    Credit(first, dfEditor, ann);
    Credit(first, dfTranslator, ann);
    Credit(first, dfEditor, bob);
    Credit(second, dfTranslator, ann);
    // The recount sets the counts from the credits just added, so the assertion proves Ann is in
    // use before she is removed.
    root.RefreshLookupListRefCount(Info(BookListID::Credits), false);
    ASSERT_GT(ann->RefCount(), 0);

    // The result counts values taken off the list, here 1, not the three credits that were
    // cleared.
    EXPECT_EQ(RemoveLookupValues(root, *Info(BookListID::Credits), {ann}, nullptr), 1);
    // Ann is freed by now, so the pointer serves only as an address to look for and must not be
    // dereferenced.
    EXPECT_EQ(root.CreditList()->IndexOf(ann), -1);
    EXPECT_EQ(CreditCount(first, dfEditor, bob), 1) << "other persons keep their credits";
    // Three credits less Ann's two leaves Bob's one; the second book had only Ann's and ends up
    // with none.
    EXPECT_EQ(first->MainSection()->Credits().Count(), 1);
    EXPECT_EQ(second->MainSection()->Credits().Count(), 0);
    EXPECT_TRUE(first->Dirty());
    EXPECT_TRUE(second->Dirty());
    EXPECT_FALSE(untouched->Dirty());
}

TEST_F(LookupListEditTest, RemovingALoanerClearsTheLoans)
{
    TTestBookItem* book = AddBook(QStringLiteral("One"));
    auto* loaner = root.LoanerList()->GetLookupItemByName(QStringLiteral("Lena"));
    auto* loan = static_cast<TLoanInfo*>(root.LoanList().AddNew());
    loan->SetItem(book);
    loan->SetLoaner(dynamic_cast<TPersonLookupItem*>(loaner));
    // The loaner list's info is looked up from the list itself; the null check matters because the
    // info is dereferenced below.
    TLookupListInfo* info = root.MetaInfo()->LookupListInfoList().getListInfoFromList(root.LoanerList());
    ASSERT_NE(info, nullptr);
    root.RefreshLookupListRefCount(info, false);
    // Only the loan was given Lena, as no field of the book was set to her, so a true result means
    // loans are searched too.
    EXPECT_TRUE(LookupValueReferenced(root, *info, loaner));
    EXPECT_EQ(RemoveLookupValues(root, *info, {loaner}, nullptr), 1);
    EXPECT_EQ(loan->getValueAsLookupItemByID(MetaFieldID::dfLoaner, false), nullptr);
}

// Here the value is held indirectly: the series, itself a pick-list value, holds the frequency,
// and the book holds the series. The removal must clear the series and mark the book as changed,
// though the book was never given the frequency itself.
TEST_F(LookupListEditTest, RemovingAFrequencyClearsItFromTheSeriesThatUseIt)
{
    TLookupItem* monthly = root.FrequencyList()->GetLookupItemByName(QStringLiteral("Monthly"));
    auto* series = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Saga")));
    ASSERT_NE(series, nullptr);
    series->SetFrequency(dynamic_cast<TSortLookupItem*>(monthly));
    TTestBookItem* book = AddBook(QStringLiteral("One"));
    book->setValueAsLookupItem(Field(dfSeries), series, nullptr, caReplace);
    // Setting the series may leave the book modified, so the flag is reset; otherwise the last
    // check could pass without the removal doing anything.
    book->SetDirty(false);
    EXPECT_TRUE(LookupValueReferenced(root, *Info(BookListID::Frequency), monthly));
    EXPECT_EQ(RemoveLookupValues(root, *Info(BookListID::Frequency), {monthly}, nullptr), 1);
    EXPECT_EQ(series->Frequency(), nullptr);
    EXPECT_TRUE(book->Dirty()) << "the book's series changed";
}

// The credits overlap: books 0 and 1 have Twice and Five A, book 2 only Five A, books 3 and 4 both
// fives, and books 5 to 7 only Five B. One merge thus meets plain replacement, collapsing and no
// change.
TEST_F(LookupListEditTest, MergeKeepsTheFirstOfTheMostUsedAndCollapsesDuplicateCredits)
{
    TLookupItem* twice = Person(QStringLiteral("Twice"));
    TLookupItem* fiveA = Person(QStringLiteral("Five A"));
    TLookupItem* fiveB = Person(QStringLiteral("Five B"));
    std::vector<TTestBookItem*> books;
    for (int i = 0; i < 8; ++i)
        books.push_back(AddBook(QStringLiteral("Book %1").arg(i)));
    for (int i = 0; i < 2; ++i)
        Credit(books[std::size_t(i)], dfEditor, twice);
    for (int i = 0; i < 5; ++i)
        Credit(books[std::size_t(i)], dfEditor, fiveA);
    for (int i = 3; i < 8; ++i)
        Credit(books[std::size_t(i)], dfEditor, fiveB);
    root.RefreshLookupListRefCount(Info(BookListID::Credits), false);
    ASSERT_EQ(twice->RefCount(), 2);
    ASSERT_EQ(fiveA->RefCount(), 5);
    ASSERT_EQ(fiveB->RefCount(), 5);

    // Order decides the tie: Five A and Five B both count 5, and the one listed earlier wins.
    const std::vector<TLookupItem*> selected{twice, fiveA, fiveB};
    TLookupItem* target = DefaultMergeTarget(selected);
    EXPECT_EQ(target, fiveA) << "the first of the two used five times";
    // The target is left out of the values to merge, and the result counts the two that
    // disappeared.
    EXPECT_EQ(MergeLookupValuesInto(root, *Info(BookListID::Credits), target, {twice, fiveB}, nullptr), 2);
    EXPECT_EQ(root.CreditList()->IndexOf(twice), -1);
    EXPECT_EQ(root.CreditList()->IndexOf(fiveB), -1);
    // Replacing alone would give books 0, 1, 3 and 4 two editor credits for Five A; exactly one
    // credit per book shows the duplicate was dropped.
    for (TTestBookItem* book : books) {
        EXPECT_EQ(CreditCount(book, dfEditor, fiveA), 1) << book->MainSection()->Title().toStdString();
        EXPECT_EQ(book->MainSection()->Credits().Count(), 1);
        EXPECT_EQ(book->Dirty(), book != books[2]) << "only the books that used a merged-away value change";
    }
}

TEST_F(LookupListEditTest, MergeMovesSingleValuesAndLeavesOtherValuesAlone)
{
    TLookupItem* keep = Store(QStringLiteral("Keep"));
    TLookupItem* gone = Store(QStringLiteral("Gone"));
    TLookupItem* other = Store(QStringLiteral("Other"));
    TTestBookItem* a = AddBook(QStringLiteral("A"), gone);
    TTestBookItem* b = AddBook(QStringLiteral("B"), other);
    root.RefreshLookupListRefCount(Info(BookListID::Store), false);
    EXPECT_EQ(MergeLookupValuesInto(root, *Info(BookListID::Store), keep, {gone}, nullptr), 1);
    EXPECT_EQ(a->getValueAsLookupItemByID(dfStore, false), keep);
    EXPECT_EQ(b->getValueAsLookupItemByID(dfStore, false), other);
    EXPECT_FALSE(b->Dirty());
    // An empty selection has no target, so a caller must expect null.
    EXPECT_EQ(DefaultMergeTarget({}), nullptr);
}

// The use count is what the last (possibly filtered) recount saw: a value
// counted 0 that items still use is moved or cleared all the same, never
// freed under them.
TEST_F(LookupListEditTest, AValueCountedZeroButInUseIsMovedOrClearedNotFreedUnderItsItems)
{
    TLookupItem* keep = Store(QStringLiteral("Keep"));
    TLookupItem* gone = Store(QStringLiteral("Gone"));
    TLookupItem* dropped = Store(QStringLiteral("Dropped"));
    TTestBookItem* a = AddBook(QStringLiteral("A"), gone);
    TTestBookItem* b = AddBook(QStringLiteral("B"), dropped);
    // Both stores are in use by a book; forcing the counts to 0 imitates a recount that did not
    // see those books.
    gone->SetRefCount(0);
    dropped->SetRefCount(0);
    EXPECT_EQ(MergeLookupValuesInto(root, *Info(BookListID::Store), keep, {gone}, nullptr), 1);
    EXPECT_EQ(a->getValueAsLookupItemByID(dfStore, false), keep);
    EXPECT_EQ(RemoveLookupValues(root, *Info(BookListID::Store), {dropped}, nullptr), 1);
    EXPECT_EQ(b->getValueAsLookupItemByID(dfStore, false), nullptr);
}

// Many values in one pass: used and unused ones, one held by another pick
// list, one given twice; each leaves its list once and no use is left behind.
TEST_F(LookupListEditTest, ManyValuesAtOnceAreClearedEverywhereAndFreedOnce)
{
    TLookupItem* monthly = root.FrequencyList()->GetLookupItemByName(QStringLiteral("Monthly"));
    TLookupItem* weekly = root.FrequencyList()->GetLookupItemByName(QStringLiteral("Weekly"));
    TLookupItem* kept = root.FrequencyList()->GetLookupItemByName(QStringLiteral("Yearly"));
    std::vector<TLookupItem*> unused;
    for (int i = 0; i < 50; ++i)
        unused.push_back(root.FrequencyList()->GetLookupItemByName(QStringLiteral("Unused %1").arg(i)));
    auto* saga = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Saga")));
    auto* epic = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Epic")));
    ASSERT_TRUE(saga && epic);
    saga->SetFrequency(dynamic_cast<TSortLookupItem*>(monthly));
    epic->SetFrequency(dynamic_cast<TSortLookupItem*>(kept));
    TTestBookItem* book = AddBook(QStringLiteral("One"));
    book->setValueAsLookupItem(Field(dfSeries), saga, nullptr, caReplace);
    book->SetDirty(false);

    // Monthly is listed twice, so with the 50 unused values this makes 53 entries but 52 distinct
    // values, the number expected as the result and as the drop in the list's count. Freeing per
    // entry would free Monthly twice.
    std::vector<TLookupItem*> doomed = {monthly, weekly, monthly};
    doomed.insert(doomed.end(), unused.begin(), unused.end());
    const int before = root.FrequencyList()->Count();
    EXPECT_EQ(RemoveLookupValues(root, *Info(BookListID::Frequency), doomed, nullptr), 52);
    EXPECT_EQ(root.FrequencyList()->Count(), before - 52);
    EXPECT_EQ(root.FrequencyList()->IndexOf(kept), root.FrequencyList()->IndexOf(epic->Frequency()));
    EXPECT_EQ(saga->Frequency(), nullptr);
    EXPECT_EQ(epic->Frequency(), kept) << "a value not removed stays where it is used";
    EXPECT_TRUE(book->Dirty()) << "the book's series changed";
}

// Values used by several items, and items using several of them: one pass
// finds each use, the values' counts are those of the collection after it.
TEST_F(LookupListEditTest, ValuesInUseByManyItemsAreAllClearedInOnePass)
{
    TLookupItem* ann = Person(QStringLiteral("Ann"));
    TLookupItem* bob = Person(QStringLiteral("Bob"));
    TLookupItem* cid = Person(QStringLiteral("Cid"));
    std::vector<TTestBookItem*> books;
    for (int i = 0; i < 6; ++i) {
        TTestBookItem* book = AddBook(QStringLiteral("Book %1").arg(i));
        // Odd books get Ann as editor and even ones Bob; books 0 and 3 get Ann as translator, the
        // others Bob. So books 2 and 4 name Bob twice, book 3 names Ann twice, and books 0, 1 and
        // 5 name both.
        Credit(book, dfEditor, i % 2 ? ann : bob);
        Credit(book, dfTranslator, i % 3 ? bob : ann);
        Credit(book, dfEditor, cid);
        books.push_back(book);
    }
    EXPECT_EQ(RemoveLookupValues(root, *Info(BookListID::Credits), {ann, bob}, nullptr), 2);
    EXPECT_EQ(root.CreditList()->IndexOf(ann), -1);
    EXPECT_EQ(root.CreditList()->IndexOf(bob), -1);
    for (TTestBookItem* book : books) {
        EXPECT_EQ(book->MainSection()->Credits().Count(), 1);
        EXPECT_EQ(CreditCount(book, dfEditor, cid), 1);
        EXPECT_TRUE(book->Dirty());
    }
    // The test never asks for a recount, so the 6 must come from the removal itself, one credit of
    // Cid per book.
    EXPECT_EQ(cid->RefCount(), 6) << "the value left is counted afresh";
}

} // namespace
