// Market value runs against the fake: chunks taken from the list's end,
// matching by id, grade and raw flag, the counts of the report.
#include "online/UpdateFixtures.h"
#include "online/cValueUpdate.h"

namespace ik::test {
namespace {

// Runs market value updates against the values in store. Add makes one update for a comic with a
// grade and a slabbed flag; together with the comic's id these form the key under which
// store.values is searched. UpdateCollection then sends the requests and writes each answer to the
// update it belongs to.
class ValueUpdateTest : public UpdateTest {
protected:
    TValueUpdate* Add(TValueUpdateList& list, TComic* comic, const QString& grade, bool slabbed)
    {
        auto* update = static_cast<TValueUpdate*>(list.AddNewUpdate(comic));
        update->SetGrade(grade);
        update->SetSlabbed(slabbed);
        return update;
    }
};

TEST_F(ValueUpdateTest, AThousandPerRequestTakenFromTheEnd)
{
    TValueUpdateList list(LogSink(), nullptr);
    for (int id = 1; id <= 2500; ++id) {
        Add(list, LinkedComic(id), QStringLiteral("9.8"), false);
        // The key is the id, the grade and the raw flag. The flag is the reverse of slabbed: 1 is
        // asked for a raw copy, 0 for a slabbed one.
        store.values[{id, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("12.50");
    }
    list.UpdateCollection(false);
    EXPECT_EQ(AskedSizes(), (std::vector<int>{1000, 1000, 500}));
    const auto asked = Asked();
    EXPECT_EQ(asked[0].front(), QStringLiteral("2500")) << "the first request holds the list's tail";
    // The chunks run backwards through the list: ids 2500 to 1501, then 1500 to 501, then 500 to
    // 1.
    EXPECT_EQ(asked[0].back(), QStringLiteral("1501"));
    EXPECT_EQ(asked[2].back(), QStringLiteral("1"));
    EXPECT_EQ(list.UpdatedItems(), 2500);
    EXPECT_EQ(list.GetUpdatedValueCount(), 2500);
}

TEST_F(ValueUpdateTest, ElementsGoToTheUpdateOfTheirGradeAndRawFlag)
{
    TComic* comic = LinkedComic(3);
    TComic* twin = LinkedComic(4);
    TValueUpdateList list(LogSink(), nullptr);
    // Two updates share a comic and differ in grade, and two more share a comic and a grade and
    // differ only in the slabbed flag, so no single part of the key is enough to place an answer.
    TValueUpdate* fine = Add(list, comic, QStringLiteral("6.0"), false);
    TValueUpdate* mint = Add(list, comic, QStringLiteral("9.8"), false);
    TValueUpdate* slab = Add(list, twin, QStringLiteral("9.8"), true);
    TValueUpdate* raw = Add(list, twin, QStringLiteral("9.8"), false);
    store.values[{3, QStringLiteral("6.0"), QStringLiteral("1")}] = QStringLiteral("20");
    store.values[{3, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("300");
    store.values[{4, QStringLiteral("9.8"), QStringLiteral("0")}] = QStringLiteral("900");
    list.UpdateCollection(false);
    // Values are whole numbers of ten-thousandths, so an answer of 20 is kept as 200000.
    EXPECT_EQ(fine->Value(), 200000);
    EXPECT_EQ(mint->Value(), 3000000);
    EXPECT_EQ(slab->Value(), 9000000) << "raw 0 only for the slabbed copy";
    EXPECT_TRUE(slab->Updated());
    // The store has no raw value for comic 4. This update must stay untouched and not take the 900
    // of the slabbed copy.
    EXPECT_FALSE(raw->Updated());
    EXPECT_EQ(raw->Value(), 0);
    const TDecodedEnvelope request = fake.Envelopes().back();
    // Both flags are in the same request, so the answers can only be told apart by what each
    // element says.
    EXPECT_TRUE(request.text.contains(QStringLiteral("<raw>0</raw>")));
    EXPECT_TRUE(request.text.contains(QStringLiteral("<raw>1</raw>")));
}

TEST_F(ValueUpdateTest, ReportCountsOnlyChangedComicsWithoutAValueOfTheirOwn)
{
    TComic* plain = LinkedComic(1);
    TComic* priced = LinkedComic(2);
    // 50000 is a price of 5 in ten-thousandths. It keeps this comic out of the report's count,
    // though not out of the update.
    priced->SetCurrentPrice(50000);
    TComic* negative = LinkedComic(3);
    negative->CovrPrice().SetValue(-40000);
    // No value is stored for this comic, so its update gets no answer.
    TComic* same = LinkedComic(4);
    TValueUpdateList list(LogSink(), nullptr);
    TValueUpdate* a = Add(list, plain, QStringLiteral("9.8"), false);
    TValueUpdate* b = Add(list, priced, QStringLiteral("9.8"), false);
    TValueUpdate* c = Add(list, negative, QStringLiteral("9.8"), false);
    TValueUpdate* d = Add(list, same, QStringLiteral("9.8"), false);
    store.values[{1, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("12");
    store.values[{2, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("12");
    store.values[{3, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("0");
    list.UpdateCollection(false);
    EXPECT_TRUE(a->Reported());
    EXPECT_FALSE(a->ValueRibbon().isEmpty());
    EXPECT_TRUE(b->Updated()) << "a comic with its own value still gets the market value";
    EXPECT_TRUE(priced->Dirty());
    EXPECT_TRUE(b->ValueRibbon().isEmpty());
    EXPECT_EQ(c->ValueOld(), 0);
    // The old value of -40000 counts as 0 and the answer is 0, so nothing has changed. Taken as it
    // stands, it would give a difference of 40000.
    EXPECT_EQ(c->ValueDiffrence(), 0) << "a negative value counts as 0";
    EXPECT_FALSE(d->Updated()) << "not answered";
    // Only plain counts: priced has a price of its own, negative did not change and same got no
    // answer.
    EXPECT_EQ(list.GetUpdatedValueCount(), 1);
}

TEST_F(ValueUpdateTest, ErrorOrDropStopsTheRunAndKeepsWhatWasApplied)
{
    struct TCase {
        const char* name;
        TFault fault;
    };
    for (const TCase& c : {TCase{"drop", TFault::Drop}, TCase{"error envelope", TFault::ErrorEnvelope},
                           TCase{"malformed", TFault::MalformedXml}}) {
        SCOPED_TRACE(c.name);
        fake.ClearFaults();
        {
            std::lock_guard<std::mutex> guard(store.lock);
            // The requests of the case before are dropped under the store's mutex, so that each
            // case starts with none.
            store.requests.clear();
        }
        TValueUpdateList list(LogSink(), nullptr);
        for (int id = 1; id <= 2500; ++id) {
            Add(list, LinkedComic(id), QStringLiteral("9.8"), false);
            store.values[{id, QStringLiteral("9.8"), QStringLiteral("1")}] = QStringLiteral("7");
        }
        ArmFault(QStringLiteral("covrpricevalues"), 2, c.fault, 150);
        list.UpdateCollection(false);
        // The first two requests bring 1000 values each and the third fails, so 2000 are applied
        // and the last 500 are not. What was applied is kept.
        EXPECT_EQ(list.UpdatedItems(), 2000);
        EXPECT_FALSE(list.RunError().isEmpty());
        EXPECT_TRUE(list.RunError().contains(QStringLiteral("2000 of 2500"))) << list.RunError().toStdString();
    }
}

TEST_F(ValueUpdateTest, SavedFormReadsBack)
{
    TValueUpdateList list(LogSink(), nullptr);
    TComic* comic = LinkedComic(9);
    TValueUpdate* update = Add(list, comic, QStringLiteral("9.8"), true);
    store.values[{9, QStringLiteral("9.8"), QStringLiteral("0")}] = QStringLiteral("12.34");
    list.UpdateCollection(false);
    const QString path = folder.path() + QStringLiteral("/values.xml");
    ASSERT_TRUE(list.SaveToXml(path));

    TValueUpdateList loaded(LogSink(), nullptr);
    loaded.LoadFromXml(path);
    ASSERT_EQ(loaded.Count(), 1);
    auto* back = static_cast<TValueUpdate*>(loaded.getUpdate(0));
    EXPECT_EQ(back->Grade(), QStringLiteral("9.8"));
    EXPECT_TRUE(back->Slabbed());
    EXPECT_EQ(back->Value(), update->Value());
    // The comic had no value before, so the difference is the whole new value: 12.34 becomes
    // 123400.
    EXPECT_EQ(back->ValueDiffrence(), 123400);
    // The saved form holds the comic's id and no pointer, which is why LinkUpdatedItems has to run
    // after loading.
    EXPECT_EQ(back->UpdatedID(), comic->GetID());
    EXPECT_EQ(back->QZComicID(), -1);
    // Reopened, the report finds its comic by id; one that is gone, none.
    EXPECT_EQ(loaded.LinkUpdatedItems(), 1);
    EXPECT_EQ(back->UpdateItem(), comic);
    // An id 1000 higher belongs to no comic here. Linking again must also clear the pointer found
    // the first time, or the update would go on naming the wrong comic.
    back->SetUpdatedID(comic->GetID() + 1000);
    EXPECT_EQ(loaded.LinkUpdatedItems(), 0);
    EXPECT_EQ(back->UpdateItem(), nullptr);
}

} // namespace
} // namespace ik::test
