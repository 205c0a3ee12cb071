// The comic layer of the older whole-list sync: the classification in both
// directions, the pairing by hash, the comparison of a pair, the fields an
// update clears and the online updates after a download.
#include "sync/SyncFixtures.h"

#include "online/cComicIssueUpdate.h"

namespace ik::test {
namespace {

// Each test sets up two sides, local comics in the collection's root and service comics in the
// list a process holds, and lets the process pair them by stored hash. DetermineUpdates sorts them
// into insert, delete and update lists for one direction, and Hashes turns such a list into text
// that can be compared at once. FirstDifference and ClearSetOf are called without a process, on
// comics made for the test. The hash and the fields have to be set before DetermineUpdates runs,
// since it classifies what it finds at that moment.
class ComicTesselTest : public TesselSyncTest {
protected:
    // A service comic of the process's own root with the hash.
    TComic* ServiceComic(TComicTesselExportProcess& process, const QString& hash, int issue = 1)
    {
        TDataList& list = process.TesselList();
        auto made = process.TesselRoot()->CreateDataItem(&list, &list);
        // The plain pointer is taken before the move, because made is empty afterwards. The list
        // owns the comic from then on and the caller only borrows it.
        auto* comic = static_cast<TComic*>(made.get());
        list.AddOwned(std::move(made));
        comic->SetStoredTesselHash(hash);
        comic->SetIssueNr(issue);
        return comic;
    }
    TComic* LocalComic(const QString& hash, int issue = 1)
    {
        TComic* comic = root->AddComic();
        comic->SetStoredTesselHash(hash);
        comic->SetIssueNr(issue);
        return comic;
    }
    static QStringList Hashes(const TDataRefList& list)
    {
        // Hash and mark go into one string, so a single comparison checks members, order and
        // marks: a marked comic "a" reads "a+", an unmarked one "a-".
        QStringList hashes;
        for (TDataItem* item : list)
            hashes << item->StoredTesselHash() + (item->Marked() ? QStringLiteral("+") : QStringLiteral("-"));
        return hashes;
    }
};

TEST_F(ComicTesselTest, ClassificationProposesTheRightChangeInEachDirection)
{
    // Going up, the comic only here is an insert and the one only there a delete, all marked.
    // Going down the two swap roles, and the delete and the update come out unmarked, so only the
    // insert is proposed with its mark set.
    struct TCase {
        bool up;
        QStringList inserts, deletes, updates;
    };
    // Local: a (only here), b (same), c (differs); service: b, c, d (only there).
    const TCase cases[] = {
        {true, {"a+"}, {"d+"}, {"c+"}},
        {false, {"d+"}, {"a-"}, {"c-"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.up ? "up" : "down");
        // Each direction starts from an empty collection, otherwise the second pass would find a,
        // b and c twice.
        root = NewRoot();
        TComic* a = LocalComic(QStringLiteral("a"));
        LocalComic(QStringLiteral("b"));
        TComic* localC = LocalComic(QStringLiteral("c"), 3);
        auto process = NewProcess();
        // The service side is filled in the order d, c, b against a, b, c locally, so pairing by
        // position would fail here.
        ServiceComic(*process, QStringLiteral("d"));
        TComic* serviceC = ServiceComic(*process, QStringLiteral("c"), 4);
        ServiceComic(*process, QStringLiteral("b"));
        // The service's copies share everything the comparison reads.
        for (TDataItem* item : process->TesselList())
            item->SetIndex(root->FindItemByHash(item->StoredTesselHash())
                               ? root->FindItemByHash(item->StoredTesselHash())->index()
                               : -1);
        // With the indexes lined up first, the issue number of c, 3 against 4, is the one
        // difference set up in a pair. b has issue 1 on both sides and must not show up in any
        // list.
        process->DetermineUpdates(c.up);
        EXPECT_EQ(Hashes(process->InsertList()), c.inserts);
        EXPECT_EQ(Hashes(process->DeleteList()), c.deletes);
        EXPECT_EQ(Hashes(process->UpdateList()), c.updates);
        // The update holds the local comic going up, the service's coming down.
        EXPECT_EQ(process->UpdateList().getItem(0), c.up ? static_cast<TDataItem*>(localC) : serviceC);
        EXPECT_EQ(root->ItemList()->getItem(0), a) << "the collection's own order stays";
        // The reason is stored on the local comic in both directions, even coming down, where the
        // update list holds the service's comic.
        EXPECT_TRUE(localC->MatchFail().startsWith(c.up ? QStringLiteral("Up: Issue Numbers do not match")
                                                        : QStringLiteral("Down: Issue Numbers do not match")))
            << localC->MatchFail().toStdString();
    }
}

TEST_F(ComicTesselTest, DuplicateHashesPairWithTheFirstAndCaseOnlyDifferencesPairToo)
{
    TComic* first = LocalComic(QStringLiteral("same"));
    TComic* second = LocalComic(QStringLiteral("same"), 2);
    TComic* lower = LocalComic(QStringLiteral("mixed"));
    // The same online id on both sides is no difference in itself, and it gives ApplyUpdate a key
    // that does not depend on the case of the hash.
    lower->SetQZComicID(77);
    auto process = NewProcess();
    TComic* service = ServiceComic(*process, QStringLiteral("same"));
    TComic* upper = ServiceComic(*process, QStringLiteral("MIXED"), 5);
    upper->SetQZComicID(77);
    for (TComic* comic : {service, upper})
        comic->SetIndex(first->index());
    // This has to follow the loop, which has just given upper the index of first.
    upper->SetIndex(lower->index());
    process->DetermineUpdates(false);
    // "same" pairs with one local comic, the other is local-only; "MIXED" pairs with "mixed".
    EXPECT_EQ(process->InsertList().Count(), 0);
    ASSERT_EQ(process->DeleteList().Count(), 1);
    EXPECT_TRUE(process->DeleteList().getItem(0) == second || process->DeleteList().getItem(0) == first);
    // The one update is "MIXED", issue 1 against 5. Had "same" been paired with second, issue 2
    // against 1 would have added another update.
    ASSERT_EQ(process->UpdateList().Count(), 1);
    EXPECT_EQ(process->UpdateList().getItem(0), upper);
    // Applying finds the case-different comic by its online id.
    process->ApplyUpdate(upper, nullptr);
    // lower began with the helper's default issue 1, so the 5 was carried over from upper into the
    // existing local comic.
    EXPECT_EQ(lower->IssueNr(), 5);
}

TEST_F(ComicTesselTest, TheComparisonReadsEachFieldAsTheServiceMeansIt)
{
    struct TCase {
        const char* what;
        std::function<void(TComic& local, TComic& service)> set;
        bool equal;
    };
    // Ratings 0 and -1 count as equal, and so do prices 0 and -5. Notes keep their case but not
    // their line break style or entities, while barcodes and titles ignore case and outer spaces.
    // The sort title is one-sided: a local one wins over whatever the service has, and an empty
    // one differs from the service's text unless that is the ignore value.
    const TCase cases[] = {
        {"online id -1 against 1234", [](TComic& l, TComic& s) { l.SetQZComicID(-1), s.SetQZComicID(1234); }, true},
        {"online ids differ", [](TComic& l, TComic& s) { l.SetQZComicID(5), s.SetQZComicID(1234); }, false},
        {"ratings 0 and -1", [](TComic& l, TComic& s) { l.MainSection()->SetMyRating(0), s.MainSection()->SetMyRating(-1); }, true},
        {"ratings 3 and 4", [](TComic& l, TComic& s) { l.MainSection()->SetMyRating(3), s.MainSection()->SetMyRating(4); }, false},
        {"prices 0 and -5", [](TComic& l, TComic& s) { l.SetCurrentPrice(0), s.SetCurrentPrice(-5); }, true},
        {"notes LF against CRLF",
         [](TComic& l, TComic& s) { l.MainSection()->SetNotes("a\nb"), s.MainSection()->SetNotes("a\r\nb"); }, true},
        {"notes entity against character",
         [](TComic& l, TComic& s) { l.MainSection()->SetNotes("Tom & Jerry"), s.MainSection()->SetNotes("Tom &amp; Jerry"); },
         true},
        {"notes in another case",
         [](TComic& l, TComic& s) { l.MainSection()->SetNotes("Signed"), s.MainSection()->SetNotes("signed"); }, false},
        {"barcodes in another case", [](TComic& l, TComic& s) { l.SetISBN(" ab12 "), s.SetISBN("AB12"); }, true},
        {"titles in another case",
         [](TComic& l, TComic& s) { l.MainSection()->SetTitle("The Saga"), s.MainSection()->SetTitle("the saga "); }, true},
        {"a local sort title against another",
         [](TComic& l, TComic& s) { l.MainSection()->SetTitleSort("Saga"), s.MainSection()->SetTitleSort("Other"); }, true},
        {"no local sort title against one",
         [](TComic& l, TComic& s) { l.MainSection()->SetTitleSort(""), s.MainSection()->SetTitleSort("Other"); }, false},
        {"no local sort title against the ignore value",
         [](TComic& l, TComic& s) { l.MainSection()->SetTitleSort(""), s.MainSection()->SetTitleSort("[<<ignorevalue>>]"); },
         true},
        {"quantities", [](TComic& l, TComic& s) { l.SetQuantity(1), s.SetQuantity(2); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TComic local(root->ItemList(), root->ItemList());
        TComic service(root->ItemList(), root->ItemList());
        // The index is aligned before the case sets its fields, so a reported difference comes
        // from the case and not from the setup.
        service.SetIndex(local.index());
        c.set(local, service);
        // An empty string means equal. Otherwise the text names the difference, which is why the
        // second call prints it when the expectation fails.
        EXPECT_EQ(TComicTesselExportProcess::FirstDifference(&local, &service).isEmpty(), c.equal)
            << TComicTesselExportProcess::FirstDifference(&local, &service).toStdString();
    }
    // Two null comics give an empty result and are not dereferenced.
    EXPECT_TRUE(TComicTesselExportProcess::FirstDifference(nullptr, nullptr).isEmpty());
}

TEST_F(ComicTesselTest, AnUpdateClearsWhatTheServiceLacks)
{
    TComic service(root->ItemList(), root->ItemList());
    service.MainSection()->SetTitle(QStringLiteral("Kept"));
    service.SetPurchasePrice(-1);
    service.SetCurrentPrice(0);
    // The set is built from the service comic alone. The title has a text and stays out, while the
    // notes were never set and go in.
    const TIDSet clear = TComicTesselExportProcess::ClearSetOf(&service);
    EXPECT_TRUE(clear.Contains(BookFieldID::dfPurchasePrice)) << "price -1 clears";
    // The comparison treats a current price of 0 like a negative one, but here the two part: 0 is
    // kept as a value and does not clear the field.
    EXPECT_FALSE(clear.Contains(BookFieldID::dfCurrentPrice)) << "price 0 does not";
    EXPECT_FALSE(clear.Contains(BookFieldID::dfTitle));
    EXPECT_TRUE(clear.Contains(BookFieldID::dfNotes));
}

TEST_F(ComicTesselTest, OnlyAddedComicsWithAnOnlineIdGetAnOnlineUpdate)
{
    auto process = NewProcess();
    auto updates = process->CreateUpdateList();
    TComic* linked = LocalComic(QStringLiteral("l"));
    linked->SetQZComicID(4321);
    TComic* unlinked = LocalComic(QStringLiteral("u"));
    unlinked->SetQZComicID(0);
    process->AddUpdate(unlinked, updates.get());
    EXPECT_EQ(updates->Count(), 0);
    process->AddUpdate(linked, updates.get());
    // This stops the test before getUpdate(0) would read from an empty list.
    ASSERT_EQ(updates->Count(), 1);
    auto* update = dynamic_cast<TComicIssueUpdate*>(updates->getUpdate(0));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->QZComicID(), 4321);
    // The update refers to the collection's own comic, not to a copy, so the pointers themselves
    // are compared.
    EXPECT_EQ(update->UpdateItem(), linked);
}

} // namespace
} // namespace ik::test
