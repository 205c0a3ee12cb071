// Missing issues: the missing texts, the owned and on-order rules over a
// small series, and a run against the fake.
#include "online/UpdateFixtures.h"
#include "online/cMissingUpdate.h"

namespace ik::test {
namespace {

// Entries are handed over in ascending order in each row. The order argument decides how the text
// runs, so -1 turns both the list and each run around (4-1). Only plain numbers form a run: "5A"
// breaks one, and the marked "1*" stays out of the run that 2 and 3 would extend.
TEST(MissingIssuesTextTest, RunsAreShortenedInEitherOrder)
{
    struct TCase {
        QStringList entries;
        bool shorten;
        int order;
        QString text;
    };
    // The gaps leave a run of four, a lone 6 and the pair 8, 9. A pair stays written out; three in
    // a row are shortened, as 6, 7, 8 to 6-8 further down.
    const QStringList numbers = {"1", "2", "3", "4", "6", "8", "9"};
    const TCase cases[] = {
        {numbers, true, 1, QStringLiteral("1-4, 6, 8, 9")},
        {numbers, true, -1, QStringLiteral("9, 8, 6, 4-1")},
        {numbers, false, 1, QStringLiteral("1, 2, 3, 4, 6, 8, 9")},
        {{"5", "5A", "6", "7"}, true, 1, QStringLiteral("5, 5A, 6, 7")},
        {{"5", "5A", "6", "7", "8"}, true, 1, QStringLiteral("5, 5A, 6-8")},
        {{"1*", "2", "3"}, true, 1, QStringLiteral("1*, 2, 3")},
        {{}, true, 1, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.entries.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(MissingIssuesText(c.entries, c.shorten, c.order), c.text);
    }
}

class MissingUpdateTest : public UpdateTest {
protected:
    // Adds a comic that stands for one issue of a series. The status decides whether it counts as
    // owned, so a wanted or on-order comic is made here too.
    TComic* Owned(int seriesId, int number, const QString& ext, TCollectionStatus status)
    {
        TComic* comic = LinkedComic(0, QString(), status);
        comic->SetQZSeriesID(seriesId);
        comic->SetIssueNr(number);
        comic->SetIssueExt(ext);
        return comic;
    }
    // Feeds the update the same kind of XML node a reply would hold, without a request. The
    // document ends with this method, so the update must not depend on it afterwards.
    std::unique_ptr<TMissingUpdate> Loaded(int seriesId, const std::vector<TFakeIssue>& issues)
    {
        QString xml = QStringLiteral("<series><id>%1</id>").arg(seriesId);
        for (const TFakeIssue& issue : issues)
            xml += QStringLiteral("<issue><nr>%1</nr><ext>%2</ext><isreleased boolvalue=\"%3\"/></issue>")
                       .arg(issue.nr, issue.ext, issue.released ? QStringLiteral("1") : QStringLiteral("0"));
        TXmlDocument document;
        document.LoadFromString(xml + QStringLiteral("</series>"));
        auto update = std::make_unique<TMissingUpdate>(LogSink());
        update->LoadFromXMLNode(document.DocumentElement());
        return update;
    }
};

TEST_F(MissingUpdateTest, OwnedOnOrderVariantsAndUnreleasedIssues)
{
    Owned(8, 1, QString(), csInCollection);
    Owned(8, 2, QString(), csOnOrder);
    Owned(8, 12, QStringLiteral("A"), csInCollection);
    Owned(8, 3, QString(), csWanted);
    Owned(9, 4, QString(), csInCollection); // another series
    std::unique_ptr<TMissingUpdate> loaded = Loaded(8, {{"1", "", true}, {"2", "", true}, {"3", "", true}, {"4", "", true},
                                       {"12", "A", true}, {"12", "B", true}, {"13", "", false}});
    TMissingUpdate& update = *loaded;
    struct TCase {
        const char* name;
        // The first three flags are what the rows vary: variants apart, on order as missing,
        // unreleased included. The last two, true and 1, stay the same.
        TMissingOptions options;
        // Have and missing add up to the issues looked at. Without variants 12A and 12B are one
        // number, giving 1, 2, 3, 4, 12 and a sum of 5; showing variants or the unreleased 13
        // makes it 6.
        int have, missing;
        QString text;
    };
    const TCase cases[] = {
        // Without variants any copy of 12 owns the number; the marked
        // on-order entry starts a run of its own.
        {"defaults: on order counts as missing", {false, true, false, true, 1}, 2, 3, QStringLiteral("2*, 3, 4")},
        {"on order owned", {false, false, false, true, 1}, 3, 2, QStringLiteral("3, 4")},
        {"variants shown", {true, false, false, true, 1}, 3, 3, QStringLiteral("3, 4, 12B")},
        {"unreleased shown", {false, false, true, true, 1}, 3, 3, QStringLiteral("3, 4, 13")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One update is processed again for each row, so the counts and the text must start afresh
        // each time. Issue 3 stays missing throughout because a wanted comic is not owned, and
        // issue 4 because its comic belongs to series 9.
        update.ProcessMissing(c.options);
        EXPECT_EQ(update.HaveCount(), c.have);
        EXPECT_EQ(update.MissingCount(), c.missing);
        EXPECT_EQ(update.MissingString(), c.text);
    }
}

TEST_F(MissingUpdateTest, RunAsksForLinkedSeriesAndFillsEach)
{
    TComicSeriesLookupItem* linked = nullptr;
    auto* first = static_cast<TComicSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(QStringLiteral("First")));
    auto* second = static_cast<TComicSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(QStringLiteral("Second")));
    auto* unlinked = root->SeriesList()->GetLookupItemByName(QStringLiteral("Unlinked"));
    first->SetKvxSeriesID(8);
    second->SetKvxSeriesID(9);
    linked = first;
    Owned(8, 1, QString(), csInCollection);
    store.seriesIssues[8] = {{"1", "", true}, {"2", "", true}};
    store.seriesIssues[9] = {{"1", "", true}};

    TMissingUpdateList list(LogSink(), nullptr);
    // Second goes in before First, so the sort below has to swap them for index 0 to be First.
    EXPECT_NE(list.AddNewUpdate(second), nullptr);
    EXPECT_NE(list.AddNewUpdate(linked), nullptr);
    EXPECT_EQ(list.AddNewUpdate(unlinked), nullptr);
    list.SortBySeriesName();
    list.UpdateCollection(false);
    EXPECT_EQ(list.UpdatedItems(), 0);
    // The run has only brought in the issue lists; the missing text is worked out here, from those
    // lists and the comics.
    list.ProcessAll(TMissingOptions{});
    EXPECT_EQ(list.getMissing(0)->UpdateItem(), first);
    EXPECT_EQ(list.getMissing(0)->MissingString(), QStringLiteral("2"));
    // No comic belongs to series 9, so its single issue is missing, while series 8 lacks only
    // issue 2.
    EXPECT_EQ(list.getMissing(1)->MissingString(), QStringLiteral("1"));
    // Both series are asked for in one request, not one each.
    EXPECT_EQ(Requests(QStringLiteral("missingissues")), 1);
}

} // namespace
} // namespace ik::test
