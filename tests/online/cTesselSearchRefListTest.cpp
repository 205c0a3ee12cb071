// The add engine on the fake database: new items, duplicates and moves with
// the screen's answers, the for-all answers, forced matches, update items,
// a match whose detail cannot be fetched, and a stopped run.
#include "OnlineFixtures.h"
#include "online/OnlineTexts.h"
#include "support/QStringPrinter.h"

using namespace ik::test;

namespace {

// Sets up a collection of two items, Star in the collection and Comet wanted, and runs the add
// engine of searches over it. Detail requests end in the route SetUp installs. Signals from a
// search end in the callback NewSearch installs, which records them in asked and answers the two
// questions from answerMove and answerAdd. Tests then compare the item count, the signals, the log
// and the last error.
class AddTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        existing = root.Add(QStringLiteral("Star"), csInCollection);
        // The two statuses differ so that one run meets both kinds of duplicate: adding as
        // csInCollection finds Star with the same status, but Comet with another one, which can be
        // moved.
        wanted = root.Add(QStringLiteral("Comet"), csWanted);
        // The detail of id N is the item titled N; "fail" gives a server error.
        fake.Route("/almanex.php", "detail", [](const TDecodedEnvelope& e) {
            // The 4 steps over the opening tag, so for an id element holding Nova the text between
            // start and the closing tag is Nova. The request has to contain the tag, because
            // indexOf gives -1 when nothing is found.
            const qsizetype start = e.text.indexOf(QLatin1String("<id>")) + 4;
            const QString id = e.text.mid(start, e.text.indexOf(QLatin1String("</id>")) - start);
            if (id == QLatin1String("fail"))
                return FakeOnlineServices::ReplyEnvelope(QString(), true, 5, QStringLiteral("Detail unavailable"));
            return DetailReply(id);
        });
    }
    // A search with one match per title (its id), none retrieved yet.
    TTestSearch* NewSearch(const QStringList& ids)
    {
        // static_cast checks nothing at run time, so this relies on TTestSearchList creating
        // TTestSearch objects.
        auto* search = static_cast<TTestSearch*>(searches.AddNew());
        for (const QString& id : ids) {
            std::unique_ptr<TTesselMatch> match = search->CreateMatch(LogSink());
            match->SetID(id);
            // Only the id and description are filled in. mRetrieved is left alone, so the engine
            // has to fetch the detail before it can fill an item.
            match->mDescription = id;
            match->mSelected = true;
            // AddMatch takes the match out of the unique_ptr, so the fields must be set before
            // this call; match is empty afterwards.
            search->AddMatch(match);
        }
        // Signals that are not questions, such as sgAdded, are recorded too, but leave result as
        // it was.
        search->SetGUICallBack([this](TTesselObject*, TGUISignal signal, bool& result) {
            asked.push_back(signal);
            if (signal == sgMoveToCollection)
                result = answerMove;
            else if (signal == sgAlreadyInCollection)
                result = answerAdd;
        });
        return search;
    }
    // SetUp leaves two items, so 3 means that one was added and 2 that none was.
    int Items() const { return root.ItemList()->Count(); }
    int Asked(TGUISignal signal) const { return int(std::count(asked.begin(), asked.end(), signal)); }

    // Members are destroyed in reverse order, so searches goes before root, whose items its
    // matches and update items point to.
    TOnlineTestRoot root;
    TOnlineTestItem* existing = nullptr;
    TOnlineTestItem* wanted = nullptr;
    // This initializer runs while the fixture is constructed, before SetUp, so LogSink() must
    // already work then.
    TTestSearchList searches{LogSink()};
    std::vector<TGUISignal> asked;
    // Both answers start as no; a test that leaves them alone declines a move as well as a
    // duplicate.
    bool answerMove = false;
    bool answerAdd = false;
};

TEST_F(AddTest, NewMatchBecomesAnItemWithIndexAndStatus)
{
    TTestSearch* search = NewSearch({QStringLiteral("Nova")});
    // Collects the items the run adds. The argument is optional: the other tests pass nullptr.
    TDataRefList added(nullptr, nullptr);
    TDataItem* item = searches.DoAddToCollection(false, true, csInCollection, &added);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(item->GetDisplayString(), QStringLiteral("Nova"));
    EXPECT_EQ(item->CollectionStatus(), csInCollection);
    EXPECT_EQ(added.Count(), 1);
    // A new item must be in the filtered list as well as in ItemList.
    EXPECT_GE(root.FilteredItemList().IndexOf(item), 0);
    // The match keeps a pointer to the item made from it, and the status it was added with.
    EXPECT_EQ(search->getMatch(0)->mCollectionItem, item);
    EXPECT_EQ(search->getMatch(0)->mAlreadyInCollectionStatus, csInCollection);
    EXPECT_TRUE(search->Success());
    EXPECT_EQ(Asked(sgAdded), 1);
    EXPECT_EQ(searches.AddedItems(), 1);
    EXPECT_TRUE(Logged(QStringLiteral("Added: Nova")));
    EXPECT_EQ(searches.GetLastError(), aeNone);
}

// The duplicate questions and what each answer does.
TEST_F(AddTest, DuplicatesAndMovesFollowTheAnswers)
{
    struct Case {
        const char* name;
        QString title;
        // Either for-all flag silences both questions. Yes moves Comet but adds a second Star; no
        // refuses even where both answers would be yes. A forced match is added beside the
        // existing item without a question and without a move, yet no to all still wins over it.
        bool yesToAll, noToAll, forced;
        bool answerMove, answerAdd;
        int moveQuestions, addQuestions;
        int items;              // items afterwards (3 means one added)
        TAddError error;
        TCollectionStatus cometStatus;
    };
    // Each case asks for csInCollection. Star meets an equal status and gets only the add question
    // (0, 1). Comet gets the move question first, and the add question follows only after a no,
    // giving (1, 1); a yes ends it at (1, 0) with the item count still 2.
    const std::vector<Case> cases = {
        {"same status, no", QStringLiteral("Star"), false, false, false, false, false, 0, 1, 2, aeAlreadyExists, csWanted},
        {"same status, yes", QStringLiteral("Star"), false, false, false, false, true, 0, 1, 3, aeNone, csWanted},
        {"move, yes", QStringLiteral("Comet"), false, false, false, true, false, 1, 0, 2, aeNone, csInCollection},
        {"move no, add yes", QStringLiteral("Comet"), false, false, false, false, true, 1, 1, 3, aeNone, csWanted},
        {"move no, add no", QStringLiteral("Comet"), false, false, false, false, false, 1, 1, 2, aeAlreadyExists, csWanted},
        {"yes to all moves", QStringLiteral("Comet"), true, false, false, false, false, 0, 0, 2, aeNone, csInCollection},
        {"yes to all adds", QStringLiteral("Star"), true, false, false, false, false, 0, 0, 3, aeNone, csWanted},
        {"no to all", QStringLiteral("Comet"), false, true, false, true, true, 0, 0, 2, aeAlreadyExists, csWanted},
        {"forced", QStringLiteral("Comet"), false, false, true, true, true, 0, 0, 3, aeNone, csWanted},
        {"forced, no to all", QStringLiteral("Star"), false, true, true, true, true, 0, 0, 2, aeAlreadyExists, csWanted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh collection for each case.
        while (Items() > 2)
            root.ItemList()->Extract(root.ItemList()->getItem(Items() - 1)).reset();
        // Emptied and refilled by hand, so that no entry for an item freed above reaches the next
        // case.
        root.FilteredItemList().Clear();
        root.FilteredItemList().Add(existing);
        root.FilteredItemList().Add(wanted);
        // The cases that move Comet leave it csInCollection. Without this reset, later Comet cases
        // would meet an equal status and never get the move question.
        wanted->SetCollectionStatus(csWanted);
        // The search of the previous case has to go, or its match would be walked again and change
        // the counts.
        searches.ClearAndFree();
        asked.clear();
        answerMove = c.answerMove;
        answerAdd = c.answerAdd;
        // The for-all answers are kept by the list between runs, so both are set for each case,
        // also when false.
        searches.SetApplyYesToAll(c.yesToAll);
        searches.SetApplyNoToAll(c.noToAll);
        TTestSearch* search = NewSearch({c.title});
        search->getMatch(0)->mForceAdd = c.forced;
        searches.DoAddToCollection(false, true, csInCollection, nullptr);
        EXPECT_EQ(Asked(sgMoveToCollection), c.moveQuestions);
        EXPECT_EQ(Asked(sgAlreadyInCollection), c.addQuestions);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(searches.GetLastError(), c.error);
        EXPECT_EQ(wanted->CollectionStatus(), c.cometStatus);
        // A move does not make the moved item the search's update item.
        EXPECT_EQ(search->UpdateItem(), nullptr);
        // A refused match is not marked as owned, even though an equal item exists.
        if (c.error == aeAlreadyExists) {
            EXPECT_EQ(search->getMatch(0)->mAlreadyInCollectionStatus, csNotInCollection);
        }
    }
}

TEST_F(AddTest, UpdateItemIsFilledWithoutANewItem)
{
    TTestSearch* search = NewSearch({QStringLiteral("Renamed")});
    // Emptied so that the title found afterwards must come from the fetched detail.
    existing->mTitle.clear();
    search->SetUpdateItem(existing);
    wanted->SetCollectionStatus(csWanted);
    // The run asks for csWanted, but the update item keeps its csInCollection: the requested
    // status does not overwrite that of an item being updated.
    TDataItem* item = searches.DoAddToCollection(false, true, csWanted, nullptr);
    EXPECT_EQ(item, existing);
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(existing->mTitle, QStringLiteral("Renamed"));
    EXPECT_EQ(existing->CollectionStatus(), csInCollection);
}

TEST_F(AddTest, MatchWithoutDetailsIsNotAdded)
{
    // The failing match comes first, so Nova is added only if the run goes on after an error.
    NewSearch({QStringLiteral("fail"), QStringLiteral("Nova")});
    searches.DoAddToCollection(false, true, csInCollection, nullptr);
    // The first goes with its half-made item, the second is added.
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(root.ItemList()->getItem(2)->GetDisplayString(), QStringLiteral("Nova"));
    // The later success does not wipe out the error of the first match.
    EXPECT_EQ(searches.GetLastError(), aeSearchError);
    EXPECT_TRUE(Logged(QStringLiteral("Detail unavailable")));
    EXPECT_TRUE(Logged(QStringLiteral("Not added")));
}

// An error page with status 200 is no detail: nothing empty is added, and
// the person sees the start of the page, not all of it.
TEST_F(AddTest, DetailReplyThatCannotBeUnpackedAddsNothing)
{
    // The fault takes the place of the detail route from SetUp, so even the valid id Nova gets a
    // page instead of an envelope.
    fake.Fault("/almanex.php", "detail", {TFault::HtmlPage});
    TTestSearch* search = NewSearch({QStringLiteral("Nova")});
    EXPECT_EQ(searches.DoAddToCollection(false, true, csInCollection, nullptr), nullptr);
    EXPECT_EQ(Items(), 2);
    EXPECT_FALSE(search->getMatch(0)->mRetrieved);
    EXPECT_EQ(searches.GetLastError(), aeSearchError);
    EXPECT_TRUE(Logged(QStringLiteral("Service unavailable")));
    EXPECT_TRUE(Logged(QStringLiteral("Not added")));
    EXPECT_FALSE(Logged(QStringLiteral("Details retrieved")));

    // A large page is cut to its start in what the person sees.
    log.clear();
    const std::string page = "<html>" + std::string(1000000, 'x') + "</html>";
    // The page is captured by value, so the handler has its own copy whenever the server calls it.
    fake.Http().server().Post("/page.html", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    TTestSearch other(LogSink(), QStringLiteral("q"));
    TKvxXmlStream stream;
    QString reply;
    other.PostXmlRequest(fake.BaseUrl() + QStringLiteral("/page.html"), stream, reply);
    // This has to be an ASSERT, as calling front() on an empty log would be undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.front().message.startsWith(QStringLiteral("<html>xxx")));
    for (const auto& entry : log)
        EXPECT_LT(entry.message.size(), 1000) << "the whole page became one message";
    EXPECT_LT(reply.size(), 1000);
}

TEST_F(AddTest, UnselectedMatchesAreSkippedButTheirSearchesWalked)
{
    TTestSearch* first = NewSearch({QStringLiteral("A"), QStringLiteral("B")});
    first->getMatch(1)->mSelected = false;
    NewSearch({QStringLiteral("C")});
    searches.DoAddToCollection(false, true, csInCollection, nullptr);
    // Two items from SetUp plus A and C make 4. B is skipped, but does not keep the run from
    // reaching the second search.
    EXPECT_EQ(Items(), 4);
    EXPECT_EQ(searches.AddedItems(), 2);
}

TEST_F(AddTest, StoppedRunRemovesTheItemMadeForTheMatch)
{
    NewSearch({QStringLiteral("Nova"), QStringLiteral("Later")});
    // The user stops while the first detail is being fetched.
    searches.getSearch(0)->setLogCallBack([this](const QString& message, bool error, int code) {
        // The entries are pushed here by hand so that the messages of this search still reach log,
        // where the count of Stopped looks.
        log.push_back({message, error, code});
        if (message.startsWith(QStringLiteral("Retrieving details")))
            searches.CancelProcess();
    });
    TDataItem* item = searches.DoAddToCollection(false, true, csInCollection, nullptr);
    EXPECT_EQ(item, nullptr);
    // A count of 2 shows two things: the item made for Nova was taken out again, and Later was
    // never begun.
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(searches.getSearch(0)->LastSearchError(), aeAborted);
    // Two matches were waiting, but the stop is reported once and not for each of them.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const TEntry& e) { return e.message == QStringLiteral("Stopped"); }), 1);
}

TEST_F(AddTest, SearchRunStopsAtTheFirstFailedSearch)
{
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    auto* first = static_cast<TTestSearch*>(searches.AddNew());
    first->mQuery = QStringLiteral("one");
    // broken gets no query, so its request body cannot be written and its search fails.
    auto* broken = static_cast<TTestSearch*>(searches.AddNew());
    auto* last = static_cast<TTestSearch*>(searches.AddNew());
    last->mQuery = QStringLiteral("three");
    EXPECT_FALSE(searches.Search(false, false, true));
    EXPECT_TRUE(first->Searched());
    EXPECT_EQ(first->MatchCount(), 1);
    // Searched() is also true for a search that failed; only the one never reached stays false.
    EXPECT_TRUE(broken->Searched());
    EXPECT_FALSE(last->Searched());
    // Equivalent searches are refused with a message.
    TTestSearch twin(LogSink(), QStringLiteral("one"));
    // twin has the same query as first. It lives on the stack, so the refused Add must leave it
    // with the caller.
    EXPECT_FALSE(searches.Add(&twin));
    EXPECT_TRUE(Logged(OnlineText("strSearchExists")));
}

} // namespace
