// Copying and comparing comics, updating one from another under a clear
// set, linking states, user-made credits, cover upload flags, and making
// TPBs of comics, also through the root.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "storage/ImageFixtures.h"
#include "storage/cBookLookups.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// The comic's own fields, the derived ones among them.
constexpr int kFirstComicField = 108;
// Both ends belong to the range. An id in it need not name a field: ComicValues skips ids for
// which the root has none, while the clear-set test includes each of them.
constexpr int kLastComicField = 175;

// Comics added through the root belong to it, while CopyOf hands the test a copy that it owns.
// Tests compare comics either as texts through ComicValues or by pointer, where sharing matters.
class ComicCopyTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    // The root is a member and dies after TearDown, so the global pointer is dropped while it is
    // still valid.
    void TearDown() override { SetCurrentRoot(nullptr); }

    std::unique_ptr<TComic> CopyOf(TComic& comic, bool copyID = true, bool copyHash = true)
    {
        // Copy returns an owner of the base type. Releasing it and casting down moves that
        // ownership to a TComic pointer, which holds because the source is a comic too.
        return std::unique_ptr<TComic>(
            static_cast<TComic*>(comic.Copy(&root, root.ItemList(), copyID, copyHash).release()));
    }
    // The texts of the comic's own fields.
    std::map<int, QString> ComicValues(TComic& comic)
    {
        // Comparing two of these maps checks ids and texts at once, and a failure prints the
        // differing entries. Equal texts do not prove that two comics share a lookup item, so that
        // needs a pointer check.
        std::map<int, QString> values;
        for (int id = kFirstComicField; id <= kLastComicField; ++id)
            if (TDataField* field = root.Field(id))
                values[id] = comic.getValueAsString(field, false);
        return values;
    }
    // Tests compare the returned pointers, so the same name has to lead to the same item on each
    // call.
    TSortLookupItem* Lookup(TSortLookupList* list, const QString& name) { return list->GetLookupItemByName(name); }
    TSeriesLookupItem* Series(const QString& name)
    {
        return static_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(name));
    }
    // An online id of 0 makes a story that counts as unlinked.
    TComicSection* AddStory(TComic& comic, int onlineID)
    {
        auto* story = static_cast<TComicSection*>(comic.SectionList()->AddNew());
        story->SetQZComicID(onlineID);
        return story;
    }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
};

// The untouched copy has to be equal first. Otherwise the inequality checks below would pass for a
// comic that never equals its copy.
TEST_F(ComicCopyTest, CopyOfAFullComicIsEqualAndEveryComparedFieldCounts)
{
    TComic* full = AddFullComic(root);
    ASSERT_TRUE(CopyOf(*full)->IsEqual(full));

    using Change = std::function<void(TComic&)>;
    // Each change must give the field a value that AddFullComic does not use, or the copy stays
    // equal and the entry fails. When the fixture's values change, check this table as well.
    const std::pair<const char*, Change> changes[] = {
        {"age", [](TComic& c) { c.SetAge(nullptr); }},
        {"series group", [](TComic& c) { c.SetSeriesGroup(nullptr); }},
        {"edition", [](TComic& c) { c.SetEdition(nullptr); }},
        {"issue extension", [](TComic& c) { c.SetIssueExt(QStringLiteral("Äc")); }},
        {"quantity", [](TComic& c) { c.SetQuantity(2); }},
        {"wraparound", [](TComic& c) { c.SetWraparoundCover(cbGrayed); }},
        {"crossover", [](TComic& c) { c.SetCrossover(nullptr); }},
        {"story arc", [](TComic& c) { c.SetStoryArc(nullptr); }},
        {"imprint", [](TComic& c) { c.SetImprint(nullptr); }},
        {"grader notes", [](TComic& c) { c.SetGraderNotes(QString()); }},
        {"slabbed", [](TComic& c) { c.SetSlabbed(cbUnchecked); }},
        {"grading company", [](TComic& c) { c.SetGradingCompany(nullptr); }},
        {"key comic", [](TComic& c) { c.SetKeyComic(1); }},
        {"key reason", [](TComic& c) { c.SetKeyComicReason(QStringLiteral("other")); }},
        {"grade", [](TComic& c) { c.SetGrade(30); }},
        {"signer order",
         [](TComic& c) {
             // Moving the first of two signers to the end turns A, B into B, A. The members are
             // the same, so just a comparison that respects order notices it.
             TDataItem* first = c.SignedBy().getItem(0);
             c.SignedBy().Remove(first);
             c.SignedBy().Add(first);
         }},
        {"submission date", [](TComic& c) { c.SubmissionDate().SetDay(30); }},
        {"release date", [](TComic& c) { c.ReleaseDate().Clear(); }},
        {"online id", [](TComic& c) { c.SetQZComicID(1); }},
        {"reading date", [](TComic& c) { c.ReadingDate().SetMonth(3); }},
        {"read count", [](TComic& c) { c.SetReadTimes(8); }},
        {"preview art", [](TComic& c) { c.SetPreviewArtFile(QStringLiteral("/art/other.jpg")); }},
        {"TPB", [](TComic& c) { c.SetIsTPB(false); }},
        {"sold price", [](TComic& c) { c.SetSoldPrice(1); }},
        {"bagged date", [](TComic& c) { c.BaggedDate().Clear(); }},
        {"sold date", [](TComic& c) { c.SoldDate().SetMonth(2); }},
        {"certificate", [](TComic& c) { c.SetCertNumber(QStringLiteral("1")); }},
        {"key category order",
         [](TComic& c) {
             // The same rotation as for the signers, on the two key categories.
             TDataItem* first = c.KeyCategory().getItem(0);
             c.KeyCategory().Remove(first);
             c.KeyCategory().Add(first);
         }},
        {"market value", [](TComic& c) { c.CovrPrice().SetValue(1); }},
        {"label type", [](TComic& c) { c.SetLabelType(1); }},
        {"custom label", [](TComic& c) { c.SetCustomLabel(QString()); }},
        {"page quality", [](TComic& c) { c.SetPageQuality(2); }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh copy for each entry keeps the changes from adding up, so a failure points to one
        // field.
        std::unique_ptr<TComic> copy = CopyOf(*full);
        change(*copy);
        EXPECT_FALSE(copy->IsEqual(full)) << name;
        // Asked from both sides, because each comic runs the comparison with itself as the left
        // operand.
        EXPECT_FALSE(full->IsEqual(copy.get())) << name;
    }

    // The online series id and the received revision are not compared.
    std::unique_ptr<TComic> copy = CopyOf(*full);
    // Both values are changed on one copy: if either were compared, the equality below would fail.
    copy->SetQZSeriesID(1);
    copy->SetQZComicLastReceivedRevision(1);
    EXPECT_TRUE(copy->IsEqual(full));
    // Only a comic compares equal to a comic.
    EXPECT_FALSE(full->IsEqual(full->MainSection()));
}

TEST_F(ComicCopyTest, CopySharesLookupValuesAndCopiesTheRest)
{
    TComic* full = AddFullComic(root);
    std::unique_ptr<TComic> copy = CopyOf(*full);
    EXPECT_EQ(ComicValues(*copy), ComicValues(*full));
    // Equal pointers, not just equal names: a copy refers to the item in the root's lookup list
    // and does not duplicate it.
    EXPECT_EQ(copy->Age(), full->Age()) << "lookup values are shared";
    EXPECT_EQ(copy->QZSeriesID(), full->QZSeriesID());
    EXPECT_EQ(copy->CovrPrice().CovrPriceId(), 99);
    EXPECT_TRUE(copy->CovrPrice().Stale());
    // The date and the market value are objects inside each comic. Sharing them would let an edit
    // of the copy change the original.
    EXPECT_NE(&copy->SubmissionDate(), &full->SubmissionDate());
    EXPECT_NE(&copy->CovrPrice(), &full->CovrPrice());
    // The copy's lists are its own.
    copy->SignedBy().Clear();
    EXPECT_EQ(full->SignedBy().Count(), 2);

    // The flags act crosswise to what their names suggest. Without copyID the revision falls to 0
    // while the online id stays; without copyHash the online id falls to 0 while the revision
    // stays. The full comic holds INT_MAX and 0xFFFFFFFF, so a narrowed or signed intermediate
    // would show up as well.
    struct Case {
        bool copyID;
        bool copyHash;
        int onlineID;
        quint32 revision;
    } cases[] = {{false, true, INT_MAX, 0}, {true, false, 0, 0xFFFFFFFFu}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<TComic> partial = CopyOf(*full, c.copyID, c.copyHash);
        EXPECT_EQ(partial->QZComicID(), c.onlineID) << c.copyID << c.copyHash;
        EXPECT_EQ(partial->QZComicLastReceivedRevision(), c.revision) << c.copyID << c.copyHash;
    }
}

TEST_F(ComicCopyTest, UpdateWithoutClearSetTakesEverySourceValue)
{
    TComic* source = AddFullComic(root);
    TComic* target = root.AddComic();
    // An empty set clears nothing, so the new comic ends up with the values of the source.
    target->Update(source, TIDSet{});
    EXPECT_EQ(ComicValues(*target), ComicValues(*source));
    EXPECT_EQ(target->QZComicLastReceivedRevision(), 0xFFFFFFFFu);
    EXPECT_EQ(target->CovrPrice().Grade(), "9.8");
    EXPECT_EQ(target->SignedBy().Count(), 2);
    EXPECT_TRUE(target->Dirty());
    // Quick search sees the values just taken.
    EXPECT_TRUE(target->ContainsQuickSearchText(QStringLiteral("Spider"), false));

    // A source without values takes nothing that has a "no value".
    TComic* filled = AddFullComic(root);
    // A snapshot taken before the update, since the comic itself is about to be changed.
    const std::map<int, QString> before = ComicValues(*filled);
    TComic* empty = root.AddComic();
    empty->SetQuantity(0);
    // Grayed is the third state of these flags, and Update treats it as "not given". It is set
    // explicitly so that the check does not rest on the defaults of a new comic.
    empty->SetWraparoundCover(cbGrayed);
    empty->SetSlabbed(cbGrayed);
    empty->SetTPB(cbGrayed);
    // A key comic of 2 leaves the target's value alone. 0 will not do here, because it is an
    // answer of its own and is taken over.
    empty->SetKeyComic(2);
    filled->Update(empty, TIDSet{});
    EXPECT_EQ(ComicValues(*filled), before);
    // Nor a quantity below 0: the batch edit's "not given".
    empty->SetQuantity(-1);
    filled->Update(empty, TIDSet{});
    EXPECT_EQ(ComicValues(*filled), before);
}

// Source and target are both full, so a field that was cleared and then filled again from the
// source would show. Clearing has to win over taking.
TEST_F(ComicCopyTest, UpdateWithClearSetEmptiesTheFieldsEvenWhenTheSourceHasValues)
{
    TComic* source = AddFullComic(root);
    TComic* target = AddFullComic(root);
    TIDSet clear;
    // The set may hold ids without a field behind them, so the loop does not ask the root first.
    for (int id = kFirstComicField; id <= kLastComicField; ++id)
        clear.Include(id);
    target->Update(source, clear);

    // What "empty" means depends on the type: null for a lookup value, an empty text, 0 for
    // numbers, cbUnchecked for the flags.
    EXPECT_EQ(target->Age(), nullptr);
    EXPECT_EQ(target->SeriesGroup(), nullptr);
    EXPECT_EQ(target->Edition(), nullptr);
    EXPECT_EQ(target->IssueExt(), "");
    EXPECT_EQ(target->Quantity(), 0);
    EXPECT_EQ(target->QZComicID(), 0);
    EXPECT_EQ(target->QZSeriesID(), 0);
    EXPECT_EQ(target->QZComicLastReceivedRevision(), 0u);
    EXPECT_EQ(target->WraparoundCover(), cbUnchecked);
    EXPECT_EQ(target->Crossover(), nullptr);
    EXPECT_EQ(target->StoryArc(), nullptr);
    EXPECT_EQ(target->Imprint(), nullptr);
    EXPECT_EQ(target->GraderNotes(), "");
    EXPECT_EQ(target->GradingCompany(), nullptr);
    EXPECT_EQ(target->KeyComic(), 0);
    EXPECT_EQ(target->KeyComicReason(), "");
    EXPECT_EQ(target->KeyCategory().Count(), 0);
    EXPECT_EQ(target->SignedBy().Count(), 0);
    EXPECT_EQ(target->Grade(), 0);
    EXPECT_EQ(target->Slabbed(), cbUnchecked);
    EXPECT_TRUE(target->SubmissionDate().IsEmpty());
    EXPECT_TRUE(target->ReleaseDate().IsEmpty());
    EXPECT_TRUE(target->ReadingDate().IsEmpty());
    EXPECT_EQ(target->ReadTimes(), 0);
    EXPECT_EQ(target->GetPreviewArtFile(), "");
    EXPECT_EQ(target->TPB(), cbUnchecked);
    // A cleared price is kNoPrice, the same marker FloatToMoney gives for an amount it cannot
    // hold.
    EXPECT_EQ(target->SoldPrice(), kNoPrice);
    EXPECT_TRUE(target->SoldDate().IsEmpty());
    EXPECT_TRUE(target->BaggedDate().IsEmpty());
    EXPECT_EQ(target->CertNumber(), "");
    EXPECT_TRUE(target->CovrPrice().IsEmpty());
    EXPECT_EQ(target->CustomLabel(), "");
    EXPECT_EQ(target->PageQuality(), 0);
    EXPECT_EQ(target->LabelType(), 0);
    // Book fields outside the set still take the source's values.
    EXPECT_EQ(target->CoverFront(), source->CoverFront());
}

// One target is not used throughout: each rule gets a full or bare comic of its own where an
// earlier update would blur the result.
TEST_F(ComicCopyTest, UpdateRulesForKeyValuesListsAndTheMarketValue)
{
    TComic* target = AddFullComic(root);
    TComic* source = root.AddComic();

    // A source's key comic 0 ("no key") is taken.
    source->SetKeyComic(0);
    target->Update(source, TIDSet{});
    EXPECT_EQ(target->KeyComic(), 0);

    // Genres do not stand in for key categories, either way.
    TComic* keyed = AddFullComic(root);
    source->Genre().Add(Lookup(root.GenreList(), QStringLiteral("Horror")));
    keyed->Update(source, TIDSet{});
    // The source has a genre but no key category, so the two categories of the full comic stay: an
    // empty list takes nothing away.
    EXPECT_EQ(keyed->KeyCategory().Count(), 2);
    TComic* categories = root.AddComic();
    categories->KeyCategory().Add(Lookup(root.KeyCategoryList(), QStringLiteral("Cameo")));
    keyed->Genre().Clear();
    keyed->Update(categories, TIDSet{});
    // One, not three: a filled source list replaces the target's list and is not added to it. The
    // assertion also guards the getItem(0) below.
    ASSERT_EQ(keyed->KeyCategory().Count(), 1);
    EXPECT_EQ(TLookupItem::SafeName(static_cast<TLookupItem*>(keyed->KeyCategory().getItem(0))), "Cameo");

    // The market value is cleared by its field alone; others stay.
    TComic* valued = AddFullComic(root);
    // The source has a market value as well, yet the target ends up empty, since the field is in
    // the clear set. The grade is outside the set and keeps its 31.
    valued->Update(AddFullComic(root), TIDSet{dfCovrPrice});
    EXPECT_TRUE(valued->CovrPrice().IsEmpty());
    EXPECT_EQ(valued->Grade(), 31);
    // A filled market value of the source is taken.
    TComic* bare = root.AddComic();
    bare->Update(AddFullComic(root), TIDSet{});
    // 1234.50 with four decimals.
    EXPECT_EQ(bare->CovrPrice().Value(), 12345000);
}

// Follows one TPB through its states: linked ids on its stories decide whether it is linked, and
// Unlink then takes the links away again.
TEST_F(ComicCopyTest, LinkingStates)
{
    TComic* tpb = root.AddComic();
    tpb->SetIsTPB(true);
    // Its own id of 55 is not enough. The TPB counts as linked here only once both stories have a
    // positive id.
    tpb->SetQZComicID(55);
    AddStory(*tpb, 3);
    TComicSection* unlinked = AddStory(*tpb, 0);
    EXPECT_FALSE(tpb->IsLinked());
    EXPECT_TRUE(tpb->HasUnlinkedSections());
    EXPECT_FALSE(tpb->AllSectionsLinked());
    // A story marked -999 is no longer unlinked, but it is not linked either, so the TPB still
    // fails IsLinked.
    unlinked->SetQZComicID(-999);
    EXPECT_FALSE(tpb->HasUnlinkedSections()) << "only an id of exactly 0 is unlinked";
    EXPECT_FALSE(tpb->IsLinked());
    unlinked->SetQZComicID(4);
    EXPECT_TRUE(tpb->IsLinked());

    // IgnoreLinking keeps an existing link such as 7 and turns 0 or a negative id into -999.
    // Repeating it on -999 changes nothing.
    struct Case {
        int before;
        int afterIgnore;
    } cases[] = {{7, 7}, {0, -999}, {-3, -999}, {-999, -999}};
    for (const Case& c : cases) {
        TComic* comic = root.AddComic();
        comic->SetQZComicID(c.before);
        comic->IgnoreLinking();
        EXPECT_EQ(comic->QZComicID(), c.afterIgnore) << c.before;
        EXPECT_EQ(comic->IsLinked(), c.afterIgnore > 0) << c.before;
    }

    tpb->CovrPrice().SetCovrPriceId(9);
    tpb->CovrPrice().SetValue(100);
    tpb->SetQZSeriesID(8);
    // Cleared first, so that the dirty flag checked below can come only from Unlink.
    tpb->SetDirty(false);
    // Unlink resets the TPB's id, the links of its stories and the market value, but not the
    // series id. That one has its own call, ClearSeriesID.
    tpb->Unlink();
    EXPECT_EQ(tpb->QZComicID(), 0);
    EXPECT_FALSE(tpb->AllSectionsLinked());
    EXPECT_TRUE(tpb->HasUnlinkedSections());
    EXPECT_TRUE(tpb->CovrPrice().IsEmpty());
    EXPECT_TRUE(tpb->Dirty());
    EXPECT_EQ(tpb->QZSeriesID(), 8);
    tpb->ClearSeriesID();
    EXPECT_EQ(tpb->QZSeriesID(), 0);
}

TEST_F(ComicCopyTest, UserMadePersonsAndCharactersAreCustomLookupValues)
{
    TComic* comic = root.AddComic();
    EXPECT_FALSE(comic->HasCustomLookupItems());
    // Creators of the online database, as the comic's person list holds them.
    TAlmanexPersonLookupList creators(&root, &root);
    TAlmanexPersonLookupItem* writer = creators.GetLookupItemByName(QStringLiteral("Wendy"));
    TAlmanexCharacterLookupItem* hero = root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero"));
    // The writer is put straight into the credits of the main section, while the character goes
    // through the field setter, so both kinds of reference are looked at.
    comic->MainSection()->Credits().AddCredit(dfWriter, writer);
    comic->setValueAsLookupItem(root.Field(dfCharacters), hero, nullptr, caAdd);
    // An id of -1 on either item is enough to make the comic custom. 0 does not count as
    // user-made.
    struct Case {
        int writerID;
        int heroID;
        bool custom;
    } cases[] = {{-1, 12, true}, {11, 12, false}, {11, -1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        // The ids change on items the comic already refers to, so the answer has to come from
        // their current state and not from the moment they were added.
        writer->SetAlmanexId(c.writerID);
        hero->SetAlmanexId(c.heroID);
        EXPECT_EQ(comic->HasCustomLookupItems(), c.custom) << c.writerID << " " << c.heroID;
    }
}

TEST_F(ComicCopyTest, CoversWiderThanTheServiceKeepsAreFlaggedForUpload)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.jpg"));
    const QString narrow = dir.filePath(QStringLiteral("narrow.jpg"));
    // The width is judged from the picture file, so real images of 600 and 400 are needed. Their
    // height is the same, which leaves the width as the deciding difference.
    SaveJpeg(FlatImage(600, 900, {200, 10, 10}), wide);
    SaveJpeg(FlatImage(400, 900, {200, 10, 10}), narrow);

    struct Case {
        QString front;
        QString back;
        bool frontFlag;
        bool backFlag;
    } cases[] = {
        {wide, narrow, true, false},
        {narrow, wide, false, true},
        {dir.filePath(QStringLiteral("missing.jpg")), QString(), false, false},
    };
    for (const Case& c : cases) {
        TComic* comic = root.AddComic();
        comic->SetCoverFront(c.front);
        comic->SetCoverBack(c.back);
        // The flags start as the opposite of what is expected, so each call has to set or reset
        // its flag for the row to pass.
        comic->SetShouldUploadUserFrontCover(!c.frontFlag);
        comic->SetShouldUploadUserBackCover(!c.backFlag);
        comic->SetDirty(false);
        comic->FlagUserFrontCover();
        comic->FlagUserBackCover();
        EXPECT_EQ(comic->ShouldUploadUserFrontCover(), c.frontFlag) << c.front.toStdString();
        EXPECT_EQ(comic->ShouldUploadUserBackCover(), c.backFlag) << c.front.toStdString();
        // Raising a flag makes the comic dirty, while only lowering them does not. In the row with
        // the missing file both flags go from true to false and the comic stays clean.
        EXPECT_EQ(comic->Dirty(), c.frontFlag || c.backFlag) << c.front.toStdString();
    }
}

// Shares the root and helpers of the copy tests. Issue builds the comics to merge and
// ExpectMergedFrom holds what a merge must give, whether it was started from the comic or from the
// root.
class ComicTPBTest : public ComicCopyTest {
protected:
    // A comic of the series with a writer, the hero and an inker of its own.
    TComic* Issue(int number, const QString& inker)
    {
        TComic* comic = root.AddComic();
        comic->MainSection()->SetSeries(Series(QStringLiteral("Spider")));
        comic->SetIssueNr(number);
        comic->SetQZComicID(100 + number);
        // The first issue has no series id on purpose: the merged TPB must pass over its 0 and
        // take 77 from the second.
        comic->SetQZSeriesID(number == 1 ? 0 : 77);
        comic->MainSection()->SetTitle(QStringLiteral("Part %1").arg(number));
        comic->setValueAsLookupItem(root.Field(dfWriter),
                                    root.CreditList()->GetLookupItemByName(QStringLiteral("Wendy")), nullptr, caAdd);
        // The inker differs per issue while the writer and the hero repeat, so a merge shows both
        // joining and removal of duplicates.
        comic->setValueAsLookupItem(root.Field(dfInker), root.CreditList()->GetLookupItemByName(inker), nullptr, caAdd);
        comic->setValueAsLookupItem(root.Field(dfCharacters),
                                    root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero")), nullptr,
                                    caAdd);
        return comic;
    }
    // Returns nothing because a fatal assertion can be used only in a void function. If it fires,
    // it leaves this helper and the calling test goes on.
    void ExpectMergedFrom(TComic& tpb, TComic& first, TComic& second)
    {
        EXPECT_TRUE(tpb.IsTPB());
        // Checked fatally, as the next lines fetch both stories by index.
        ASSERT_EQ(tpb.SectionList()->Count(), 2);
        auto* one = static_cast<TComicSection*>(tpb.SectionList()->getItem(0));
        auto* two = static_cast<TComicSection*>(tpb.SectionList()->getItem(1));
        EXPECT_EQ(one->Title(), first.MainSection()->Title());
        EXPECT_EQ(one->IssueNr(), first.IssueNr());
        EXPECT_EQ(one->QZComicID(), first.QZComicID());
        EXPECT_EQ(two->IssueNr(), second.IssueNr());
        EXPECT_EQ(tpb.MainSection()->Series(), Series(QStringLiteral("Spider")));
        // Wendy once, both inkers; the hero once.
        EXPECT_EQ(tpb.MainSection()->Credits().Count(), 3);
        // Two issues with two credits each make four, and the shared writer is merged, which
        // leaves the three counted above.
        EXPECT_EQ(tpb.MainSection()->Credits().getCountForRole(dfWriter), 1);
        EXPECT_EQ(tpb.MainSection()->Characters().Count(), 1);
        EXPECT_EQ(tpb.QZSeriesID(), 77) << "taken from the first comic that has one";
        EXPECT_EQ(tpb.QZComicID(), 0) << "a TPB keeps its own online id";
    }
};

TEST_F(ComicTPBTest, MergingComicsMakesTheirStoriesAndFillsEmptyValues)
{
    TComic* first = Issue(1, QStringLiteral("Ink A"));
    TComic* second = Issue(2, QStringLiteral("Ink B"));
    second->SetAge(Lookup(root.AgeList(), QStringLiteral("Modern Age")));
    // The age and release date are given to the second issue alone, so the TPB can get them only
    // if the merge looks beyond the first.
    SetTestDate(root, second->ReleaseDate(), QStringLiteral("2020"), 5, 1);
    TComic* tpb = root.AddComic();
    // Set before the merge, to show that a value already present is not replaced.
    tpb->SetImprint(Lookup(root.ImprintList(), QStringLiteral("Own")));
    // The list refers to comics that the root owns. It has no owner or parent list of its own
    // here.
    TDataRefList comics(nullptr, nullptr);
    comics.Add(first);
    comics.Add(second);
    tpb->MergeAsTPB(comics, false);

    ExpectMergedFrom(*tpb, *first, *second);
    EXPECT_EQ(tpb->Age(), second->Age());
    EXPECT_TRUE(tpb->ReleaseDate().IsEqual(second->ReleaseDate()));
    // The date is copied into the TPB's own object, so editing one later leaves the other alone.
    EXPECT_NE(&tpb->ReleaseDate(), &second->ReleaseDate());
    EXPECT_EQ(TLookupItem::SafeName(tpb->Imprint()), "Own") << "its own values stay";
    // The merged comics keep what they had.
    EXPECT_EQ(first->MainSection()->Credits().Count(), 2);
    // The main section is not part of SectionList, so a plain comic counts 0 stories even though
    // it has credits.
    EXPECT_EQ(first->SectionList()->Count(), 0);
}

TEST_F(ComicTPBTest, RootMergesIntoAGivenTPBOrMakesANewOne)
{
    TDataRefList none(nullptr, nullptr);
    TComic* given = root.AddComic();
    // Taken after the given TPB was added, so the later counts show just what came on top of it.
    const int count = root.ItemList()->Count();
    // Nothing to merge makes no TPB: the result is null and the root keeps its count. A given
    // comic is not turned into a TPB either.
    EXPECT_EQ(root.MergeComicsIntoTPB(nullptr, none), nullptr);
    EXPECT_EQ(root.MergeComicsIntoTPB(given, none), nullptr);
    EXPECT_EQ(root.ItemList()->Count(), count);
    EXPECT_FALSE(given->IsTPB());
    EXPECT_EQ(given->SectionList()->Count(), 0);

    TComic* first = Issue(1, QStringLiteral("Ink A"));
    TComic* second = Issue(2, QStringLiteral("Ink B"));
    TDataRefList comics(nullptr, nullptr);
    comics.Add(first);
    comics.Add(second);

    // Null here does not mean failure. The return value reports a newly made TPB, and merging into
    // a given one makes none.
    EXPECT_EQ(root.MergeComicsIntoTPB(given, comics), nullptr);
    ExpectMergedFrom(*given, *first, *second);
    // The two come from Issue; the merge itself adds no comic.
    EXPECT_EQ(root.ItemList()->Count(), count + 2);

    TComic* made = root.MergeComicsIntoTPB(nullptr, comics);
    // Fatal, because the new TPB is dereferenced below.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(root.ItemList()->Count(), count + 3);
    // The new TPB is appended: with count + 3 items, index count + 2 is the last.
    EXPECT_EQ(root.ItemList()->getItem(count + 2), made);
    EXPECT_EQ(made->Owner(), &root);
    ExpectMergedFrom(*made, *first, *second);
}

} // namespace
