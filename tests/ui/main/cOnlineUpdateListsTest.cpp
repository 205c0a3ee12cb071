// The main window's update runs over the online lists, against the fake:
// values and details reach the comics, and a run's error reaches the
// window once.
#include "online/UpdateFixtures.h"
#include "online/cValueUpdate.h"
#include "ui/main/cOnlineUpdateLists.h"

namespace ik::test {
namespace {

using OnlineUpdateListTest = UpdateTest;

TEST_F(OnlineUpdateListTest, ValueRunFillsGradeAndSlabbedAndCountsTheReport)
{
    TComic* comic = LinkedComic(4);
    TOnlineUpdateList list(TUpdateListKind::Value, nullptr, {});
    list.AddValueUpdate(comic, 4, QStringLiteral("9.8"), int(cbChecked));
    list.AddValueUpdate(LinkedComic(0), 0, QStringLiteral("9.8"), int(cbUnchecked));
    EXPECT_EQ(list.UpdateCount(), 1) << "an unlinked comic adds nothing";
    // The fake answers for this exact key, so the id and grade must equal those given to
    // AddValueUpdate above.
    store.values[{4, QStringLiteral("9.8"), QStringLiteral("0")}] = QStringLiteral("55");
    list.UpdateCollection();
    EXPECT_EQ(list.UpdatedItems(), 1);
    EXPECT_EQ(list.UpdatedValueCount(), 1);
    EXPECT_EQ(list.LastError(), 0);
    // The price is held in ten-thousandths: 55 becomes 55 * 10000 = 550000.
    EXPECT_EQ(comic->CovrPrice().Value(), 550000);
    ASSERT_NE(list.Values(), nullptr);
}

TEST_F(OnlineUpdateListTest, BatchErrorReachesTheWindowOnce)
{
    std::vector<TEntry> shown;
    // Collects each message the run reports, so the test can count the messages as well as read
    // them.
    TOnlineUpdateList list(TUpdateListKind::Batch, nullptr, [&shown](const QString& message, bool error, int code) {
        shown.push_back({message, error, code});
    });
    for (int id = 1; id <= 3; ++id) {
        list.AddUpdate(LinkedComic(id), id);
        // All three comics have details waiting in the store, so the "0 of 3" below comes from the
        // fault and not from missing data.
        store.details[id] = QStringLiteral("<mainsection><title>T</title></mainsection>");
    }
    fake.Fault("/almanex.php", QStringLiteral("batchdetail"), {TFault::ErrorEnvelope, 150, QStringLiteral("Busy")});
    list.UpdateCollection();
    // Three comics were queued, but the failure is reported once for the run and not once per
    // comic.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().error);
    EXPECT_EQ(shown.front().code, 150);
    EXPECT_TRUE(shown.front().message.contains(QStringLiteral("0 of 3")));
    // The code stays readable on the list after the run, equal to the one the callback received.
    EXPECT_EQ(list.LastError(), 150);
    EXPECT_EQ(list.UpdatedItems(), 0);
}

} // namespace
} // namespace ik::test
