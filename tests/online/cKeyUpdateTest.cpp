// Key information runs: the two settings as a table, the report order,
// chunks of 100 and copies of one comic.
#include "online/UpdateFixtures.h"
#include "online/cKeyUpdate.h"

namespace ik::test {
namespace {

// Runs key information updates against an online store that the test fills itself. KeyComic
// prepares the local side, store.keys holds the online answer for an id, and Settings chooses how
// the two are combined; these must be in place before UpdateCollection runs. Results are then read
// from the comic and from its update object, which also keeps the old level.
class KeyUpdateTest : public UpdateTest {
protected:
    TComic* KeyComic(int id, int level, const QString& category, const QString& reason)
    {
        TComic* comic = LinkedComic(id);
        comic->SetKeyComic(level);
        // An empty name adds nothing, so the comic really has no category and the fill rule can
        // apply.
        if (!category.isEmpty())
            comic->KeyCategory().Add(root->KeyCategoryList()->GetLookupItemByName(category));
        comic->SetKeyComicReason(reason);
        return comic;
    }
    // As the cases below use them, download is 0 for none, 1 for major keys and 2 for all;
    // override is 0 to fill, 1 to replace and 2 to clear.
    void Settings(int download, int override)
    {
        ComicPrefs->SetDownloadKeyInfo(download);
        ComicPrefs->SetOverrideKeyInfo(override);
    }
};

TEST_F(KeyUpdateTest, SettingsDecideWhatIsTakenReplacedOrCleared)
{
    struct TCase {
        const char* name;
        int download, override;
        int localLevel;
        QString localCategory, localReason;
        int onlineLevel;
        int level;
        QString category, reason;
    };
    const QString local = QStringLiteral("Local reason");
    const QString first = QStringLiteral("First appearance");
    // Online level 1 is minor and 2 is major. With settings 2 and 0, a local level 1 stays
    // although 2 is online, but the empty category and reason are filled. With 1 and 2 the minor
    // online key is not taken, so the local values are cleared.
    const TCase cases[] = {
        {"major only, online minor, fill: unchanged", 1, 0, 1, first, local, 1, 1, first, local},
        {"major only, online minor, replace: unchanged", 1, 1, 1, first, local, 1, 1, first, local},
        {"major only, online minor, clear: cleared", 1, 2, 1, first, local, 1, 0, QString(), QString()},
        {"all keys, fill: level kept, empties filled", 2, 0, 1, QString(), QString(), 2, 1, QStringLiteral("Origin"),
         QStringLiteral("Online reason")},
        {"all keys, replace: online wins", 2, 1, 1, first, local, 2, 2, QStringLiteral("Origin"),
         QStringLiteral("Online reason")},
        {"none, clear: everything cleared", 0, 2, 2, first, local, 2, 0, QString(), QString()},
        {"major only, online major, fill on empty", 1, 0, 0, QString(), QString(), 2, 2, QStringLiteral("Origin"),
         QStringLiteral("Online reason")},
    };
    // A new id for each case keeps earlier comics and online entries out of the next run.
    int id = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.download, c.override);
        TComic* comic = KeyComic(id, c.localLevel, c.localCategory, c.localReason);
        store.keys[id] = {c.onlineLevel, {QStringLiteral("Origin")}, QStringLiteral("Online reason")};
        ++id;
        TKeyUpdateList list(LogSink(), nullptr);
        auto* update = static_cast<TKeyUpdate*>(list.AddNewUpdate(comic));
        list.UpdateCollection(false);
        EXPECT_EQ(comic->KeyComic(), c.level);
        EXPECT_EQ(comic->KeyCategory().DisplayAll(), c.category);
        EXPECT_EQ(comic->KeyComicReason(), c.reason);
        EXPECT_EQ(update->OldKeyComic(), c.localLevel);
        EXPECT_EQ(update->KeyComic(), c.level);
        // Derived from the table: any one difference counts. The fill case keeps level 1 yet is an
        // update, because its texts changed.
        const bool changed = c.level != c.localLevel || c.category != c.localCategory || c.reason != c.localReason;
        EXPECT_EQ(update->Updated(), changed);
        EXPECT_EQ(list.UpdatedItems(), changed ? 1 : 0);
    }
}

TEST_F(KeyUpdateTest, AHundredIdsPerRequestAndEveryCopyReceivesTheElement)
{
    Settings(2, 1);
    TKeyUpdateList list(LogSink(), nullptr);
    for (int id = 1; id <= 250; ++id) {
        list.AddNewUpdate(LinkedComic(id));
        store.keys[id] = {2, {}, QStringLiteral("Reason %1").arg(id)};
    }
    // A second comic with id 7. It must not enlarge a request, so the sizes stay 100, 100 and 50,
    // yet it is updated too: 250 + 1 = 251.
    TComic* copy = LinkedComic(7);
    list.AddNewUpdate(copy);
    list.UpdateCollection(false);
    EXPECT_EQ(AskedSizes(), (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(copy->KeyComicReason(), QStringLiteral("Reason 7"));
    EXPECT_EQ(list.UpdatedItems(), 251);
}

TEST_F(KeyUpdateTest, ReportOrderFollowsTheKindOfChange)
{
    Settings(2, 2);
    struct TRow {
        int id, before, online;
        QString series;
    };
    // Each row is an id, the level before, the online level and the series. Rows 2 and 4 both go
    // from 0 to 2, so the series decides and 4 comes before 2.
    const TRow rows[] = {{1, 1, 0, QStringLiteral("B")}, {2, 0, 2, QStringLiteral("Z")}, {3, 2, 2, QStringLiteral("A")},
                         {4, 0, 2, QStringLiteral("A")}, {5, 0, 1, QStringLiteral("A")}, {6, 1, 2, QStringLiteral("A")}};
    TKeyUpdateList list(LogSink(), nullptr);
    for (const TRow& row : rows) {
        TComic* comic = KeyComic(row.id, row.before, QString(), QString());
        comic->MainComicSection()->SetSeries(root->SeriesList()->GetLookupItemByName(row.series));
        store.keys[row.id] = {row.online, {}, QString()};
        list.AddNewUpdate(comic);
    }
    list.UpdateCollection(false);
    list.Sort();
    std::vector<int> order;
    for (TTesselUpdate* update : list.Updates())
        order.push_back(static_cast<TKeyUpdate*>(update)->QZComicID());
    // (0,2) by series, (1,2), (0,1), (1,0), (2,2).
    EXPECT_EQ(order, (std::vector<int>{4, 2, 6, 5, 1, 3}));
}

TEST_F(KeyUpdateTest, SavedReportBindsToTheComicsById)
{
    Settings(2, 1);
    TComic* comic = KeyComic(3, 0, QString(), QString());
    store.keys[3] = {2, {QStringLiteral("Origin")}, QStringLiteral("Why")};
    TKeyUpdateList list(LogSink(), nullptr);
    list.AddNewUpdate(comic);
    list.UpdateCollection(false);
    const QString path = folder.path() + QStringLiteral("/keys.xml");
    ASSERT_TRUE(list.SaveToXml(path));
    // A separate list, so the values checked below can only come from the file.
    TKeyUpdateList loaded(LogSink(), nullptr);
    loaded.LoadFromXml(path);
    loaded.SetUpdatedItems();
    ASSERT_EQ(loaded.Count(), 1);
    auto* back = static_cast<TKeyUpdate*>(loaded.getUpdate(0));
    // The same object, not an equal one: loading has to find the comic in the collection by its
    // id.
    EXPECT_EQ(back->UpdateItem(), comic);
    // The comic itself already has level 2, so the old level must have been saved in the report.
    EXPECT_EQ(back->OldKeyComic(), 0);
    EXPECT_EQ(back->KeyComic(), 2);
    EXPECT_EQ(back->KeyCategory(), QStringLiteral("Origin"));
    EXPECT_EQ(back->KeyComicReason(), QStringLiteral("Why"));
    EXPECT_EQ(loaded.UpdatedItems(), 1);
}

} // namespace
} // namespace ik::test
