// The person pick list with the online search against a fake search
// service on 127.0.0.1: the request, merging online and local persons,
// failed and malformed replies, fast typing and what a pick returns.
#include "ComicEditTestFixtures.h"
#include "services/ServiceAddresses.h"
#include "storage/cBookLookups.h"
#include "support/EventWait.h"
#include "support/FakePersonSearchServer.h"
#include "ui/add/OnlinePersonSearch.h"
#include "ui/edit/fPickItemSelectionAlmanex.h"

#include <QLineEdit>
#include <QPushButton>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Drives the pick dialog through its own widgets while a local server answers its searches. SetUp
// points the search address at the server, fills the character list and installs the online
// search; TearDown undoes this in reverse. Pick opens the dialog modally and runs a test's action
// inside it, where Type starts a search, Settle waits for the reply and Shown or RowOf reads the
// rows. The chosen items come back in picked, which the tests share between calls and clear before
// reusing.
class PersonPickTest : public ComicEditTest {
protected:
    void SetUp() override
    {
        // The person fields take their search address from the maker's site.
        ASSERT_TRUE(SetServiceBase(TServiceHost::MakerSite, server.BaseUrl()));
        // Runs after the address is set, so whatever the base set-up creates already finds the
        // fake server. The server is a fixture member and therefore exists before SetUp starts.
        ComicEditTest::SetUp();
        InstallOnlinePersonSearch();
        // Two names match "bruce" and one does not, so a local match can be told from an
        // unfiltered list.
        for (const char* name : {"Bruce Wayne", "Bruce Banner", "Alfred"})
            Character(QString::fromUtf8(name));
    }
    void TearDown() override
    {
        // The base fixture goes first. The search factory and the service addresses live outside
        // the fixture and would carry over into the next test if they were not put back.
        ComicEditTest::TearDown();
        PersonSearchFactory() = {};
        ResetServiceBases();
    }
    // Adds the person when the list lacks the name, which is how SetUp fills it. For a name
    // already present it hands back the existing item, so tests can compare pointers with it.
    TLookupItem* Character(const QString& name) { return root->CharactersList()->GetLookupItemByName(name); }
    TLookupListInfo* Info() const
    {
        return root->MetaInfo()->LookupListInfoList().getListInfoFromFieldID(dfCharacters);
    }
    TAlmanexCreditDataField* Field() const
    {
        // Null when the characters field is of another class.
        return dynamic_cast<TAlmanexCreditDataField*>(root->MetaInfo()->FieldList().getField(dfCharacters));
    }
    // Opens the dialog, runs the action in it, answers OpenForm's result.
    bool Pick(TDataRefList& picked, std::function<void(TfmPickListSelectionAlmanex*)> action)
    {
        // Registered before OpenForm, because that call blocks until the dialog closes. A failed
        // ASSERT in the action leaves only the action, so the reject afterwards still closes the
        // dialog and lets OpenForm return.
        WhenModal<TfmPickListSelectionAlmanex>([action](TfmPickListSelectionAlmanex* form) {
            action(form);
            if (form->isVisible())
                form->reject();
        });
        return TfmPickListSelectionAlmanex::OpenForm(nullptr, Info(), QString(), picked, Field());
    }
    static void Type(TfmPickListSelectionAlmanex* form, const QString& text)
    {
        form->beQuickSearch->setText(text);
    }
    static bool Settle(TfmPickListSelectionAlmanex* form)
    {
        // False when the wait runs out with the search still going. Callers assert the result,
        // since rows read earlier would lack the online part.
        return WaitFor([form] { return !form->SearchRunning(); });
    }
    static QStringList Shown(TfmPickListSelectionAlmanex* form)
    {
        QStringList names;
        for (int row = 0; row < form->FilteredCount(); ++row)
            names.append(form->FilteredItem(row)->DisplayName());
        return names;
    }
    static int RowOf(TfmPickListSelectionAlmanex* form, const QString& name)
    {
        // Gives -1 when no shown row has exactly this name.
        return int(Shown(form).indexOf(name));
    }

    FakePersonSearchServer server;
    TDataRefList picked{nullptr, nullptr};
};

TEST_F(PersonPickTest, TheRequestNamesVersionApplicationTypeRoleAndText)
{
    Pick(picked, [](TfmPickListSelectionAlmanex* form) {
        const QJsonObject request = form->BuildRequest(QStringLiteral("bat"));
        const QJsonObject meta = request.value(QStringLiteral("meta")).toObject();
        EXPECT_EQ(request.value(QStringLiteral("q")).toString(), "bat");
        EXPECT_EQ(request.value(QStringLiteral("role")).toString(), "dfCharacters");
        EXPECT_EQ(meta.value(QStringLiteral("type")).toString(), "characters");
        EXPECT_EQ(meta.value(QStringLiteral("platform")).toString(), "windows");
        EXPECT_EQ(meta.value(QStringLiteral("application")).toString(),
                  CurrentRoot()->GetAppStr().toLower());
        // Exactly three groups of digits: "1.20.3" passes, "1.20" and "1.20.3b" do not.
        EXPECT_TRUE(meta.value(QStringLiteral("version")).toString().contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")));
    });
    // A list whose first field is no pick-list field: no type and no role.
    TLookupListInfo plain(nullptr, 999, QStringLiteral("Plain"), root->CharactersList(), dfTitle, 0, 0);
    // Set up directly instead of through OpenForm, because building a request needs neither a
    // modal loop nor a visible window.
    TfmPickListSelectionAlmanex form(nullptr);
    form.Setup(&plain, QString(), issSingle, &picked);
    const QJsonObject request = form.BuildRequest(QStringLiteral("x"));
    EXPECT_FALSE(request.contains(QStringLiteral("role")));
    EXPECT_FALSE(request.value(QStringLiteral("meta")).toObject().contains(QStringLiteral("type")));
    EXPECT_EQ(request.value(QStringLiteral("q")).toString(), "x");
}

// Checks the merge of four online results with the local matches. Only ids 7 and 12 survive: 7
// falls together with the local Bruce Wayne, 12 becomes a row of its own, and Bruce Banner is
// added from the collection. Alfred does not match the text.
TEST_F(PersonPickTest, OnlineResultsMergeWithTheCollectionsPersons)
{
    FakePersonSearchServer::Answer answer;
    // Padding and capitals differ from the stored "Bruce Wayne", so the two can only be matched
    // when both are ignored.
    answer.results = {FakePersonSearchServer::Person(7, QStringLiteral("  BRUCE WAYNE "), "Batman", 80),
                      QJsonObject{{"id", 0}, {"displayname", "Bruce Zero"}},
                      FakePersonSearchServer::Person(0, QStringLiteral("Bruce Without Id")),
                      FakePersonSearchServer::Person(12, QStringLiteral("Bruce Lee"), "Kung fu")};
    server.SetAnswer(QStringLiteral("bruce"), answer);
    Pick(picked, [](TfmPickListSelectionAlmanex* form) {
        EXPECT_FALSE(form->tlItemList->isVisible()) << "the hint stands in for an empty search";
        Type(form, QStringLiteral("bruce"));
        EXPECT_TRUE(form->tlItemList->isVisible());
        ASSERT_TRUE(Settle(form));
        // The collection's person is shown once, with what the database says
        // of it; results without a positive id are left out; the remaining
        // local matches follow.
        EXPECT_EQ(Shown(form), (QStringList{"Bruce Wayne", "Bruce Lee", "Bruce Banner"}));
        auto* wayne = dynamic_cast<TAlmanexPersonLookupItem*>(form->FilteredItem(0));
        ASSERT_NE(wayne, nullptr);
        EXPECT_EQ(wayne->KnownFor(), "Batman");
        EXPECT_EQ(wayne->Score(), 80);
        // The row is the collection's own item enriched with online data, not a second item from
        // the reply, so it does not count as an online result.
        EXPECT_FALSE(form->IsOnlineResult(wayne));
        EXPECT_TRUE(form->IsOnlineResult(form->FilteredItem(1)));
        // Row 1 is Bruce Lee, whose answer was given no score; the last column then reads 0 out of
        // 100.
        EXPECT_EQ(form->CellData(1, int(form->Columns().size()) - 1, Qt::DisplayRole).toString(), "0 / 100");
    });
    // The whole text was set in one go, so exactly one request may have arrived.
    ASSERT_EQ(server.Bodies().size(), 1u);
    EXPECT_EQ(server.Bodies()[0].value(QStringLiteral("q")).toString(), "bruce");
}

// Whatever goes wrong with the reply, the search must still end, or Settle would fail, and the two
// local Bruces must remain.
TEST_F(PersonPickTest, AFailedOrBrokenReplyShowsTheLocalMatchesOnly)
{
    // Each case sets one kind of failure. The error case also carries Bruce Lee as a result, so
    // his absence from the rows shows that an error reply adds no persons.
    const struct {
        const char* name;
        FakePersonSearchServer::Answer answer;
    } cases[] = {
        {"error block", {{FakePersonSearchServer::Person(3, "Bruce Lee")}, 404, "not found", false, false, 0}},
        {"malformed", {{}, 0, QString(), true, false, 0}},
        {"dropped", {{}, 0, QString(), false, true, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetAnswer(QStringLiteral("bruce"), c.answer);
        Pick(picked, [](TfmPickListSelectionAlmanex* form) {
            Type(form, QStringLiteral("bruce"));
            ASSERT_TRUE(Settle(form));
            EXPECT_EQ(Shown(form), (QStringList{"Bruce Wayne", "Bruce Banner"}));
        });
    }
}

// Starts two searches in a row, where the older one answers later. The older reply must neither
// replace nor extend the rows of the newer one.
TEST_F(PersonPickTest, FastTypingShowsOnlyTheLastReply)
{
    FakePersonSearchServer::Answer slow;
    slow.results = {FakePersonSearchServer::Person(21, QStringLiteral("Bruno Slow"))};
    // Shorter than the 500 ms wait below, so a reply that was still being listened to would arrive
    // within the test.
    slow.delayMs = 300;
    server.SetAnswer(QStringLiteral("br"), slow);
    FakePersonSearchServer::Answer fast;
    fast.results = {FakePersonSearchServer::Person(22, QStringLiteral("Bruce Fast"))};
    server.SetAnswer(QStringLiteral("bru"), fast);
    Pick(picked, [](TfmPickListSelectionAlmanex* form) {
        Type(form, QStringLiteral("br"));
        Type(form, QStringLiteral("bru"));
        // Every change of text starts its search at once; the first is not held back until typing
        // stops.
        EXPECT_EQ(form->SearchesStarted(), 2);
        ASSERT_TRUE(Settle(form));
        // Long enough for the first reply to have come, had it not been aborted.
        WaitFor([] { return false; }, 500);
        // "Bruno Slow" also contains "bru", so a text filter would not have hidden it. Its absence
        // means the late reply itself was dropped.
        EXPECT_EQ(Shown(form), (QStringList{"Bruce Fast", "Bruce Wayne", "Bruce Banner"}));
        // An empty search shows nothing and starts nothing.
        Type(form, QString());
        EXPECT_EQ(form->FilteredCount(), 0);
        EXPECT_FALSE(form->SearchRunning());
    });
}

// Picks two online results and checks that the caller receives items of the collection in both
// cases, with the list growing only for the unknown name.
TEST_F(PersonPickTest, PickingReturnsTheCollectionsPerson)
{
    // No local person matches "pennyworth", so both rows depend on the reply, including the one
    // named like the local Alfred.
    FakePersonSearchServer::Answer answer;
    answer.results = {FakePersonSearchServer::Person(5, QStringLiteral("Alfred")),
                      FakePersonSearchServer::Person(6, QStringLiteral("Alfred Pennyworth"), "Butler")};
    server.SetAnswer(QStringLiteral("pennyworth"), answer);
    const int before = root->CharactersList()->Count();
    const auto pickNamed = [this](const QString& name) {
        picked.Clear();
        return Pick(picked, [name](TfmPickListSelectionAlmanex* form) {
            Type(form, QStringLiteral("pennyworth"));
            ASSERT_TRUE(Settle(form));
            const int row = RowOf(form, name);
            // Stops before SelectRows gets a row of -1; the helper then rejects the dialog and the
            // outer ASSERT_TRUE fails as well.
            ASSERT_GE(row, 0) << name.toStdString();
            form->SelectRows({row});
            form->btSelectItem->click();
        });
    };
    // An online person whose name the collection has: the collection's one.
    ASSERT_TRUE(pickNamed(QStringLiteral("Alfred")));
    ASSERT_EQ(picked.Count(), 1);
    // Compares pointers: the very item of the collection is wanted, not one with an equal name.
    EXPECT_EQ(picked.getItem(0), Character(QStringLiteral("Alfred")));
    EXPECT_EQ(root->CharactersList()->Count(), before);
    // A new one: copied into the collection with its online id.
    ASSERT_TRUE(pickNamed(QStringLiteral("Alfred Pennyworth")));
    ASSERT_EQ(picked.Count(), 1);
    EXPECT_EQ(root->CharactersList()->Count(), before + 1);
    // The picked item itself must sit in the list. A matching count alone would not show that the
    // caller got the copy and not the dialog's online item.
    EXPECT_GE(root->CharactersList()->IndexOf(picked.getItem(0)), 0);
    auto* copied = dynamic_cast<TAlmanexPersonLookupItem*>(picked.getItem(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->AlmanexId(), 6);
    // Cancel returns nothing.
    picked.Clear();
    EXPECT_FALSE(Pick(picked, [](TfmPickListSelectionAlmanex* form) { form->reject(); }));
    EXPECT_EQ(picked.Count(), 0);
}

} // namespace
