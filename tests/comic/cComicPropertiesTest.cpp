// The comic's values reached by their published property names.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "support/GlobalPrefsScope.h"

#include <gtest/gtest.h>
#include <functional>

using namespace ik::test;

namespace {

// Reads and writes a comic's values through their published names and compares the results with
// the typed getters. SetUp fills one comic with distinct values; the tests then cover reading by
// name, a sweep over all published names, and writing with its conversions and refusals. The comic
// and the lookup items belong to the fixture's root, which is also the current root while a test
// runs.
class ComicPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the comic is made and filled, so that code asking for the current root during
        // those calls finds this one.
        SetCurrentRoot(&root);
        comic = root.AddComic();
        comic->SetIssueExt(QStringLiteral("A"));
        comic->SetQuantity(3);
        comic->SetQZComicLastReceivedRevision(7);
        comic->SetSlabbed(cbChecked);
        comic->SetSoldPrice(125000);
        // Read back under the name "Value", while the sold price keeps its own name; the two
        // amounts differ so that a mix-up would show.
        comic->SetCurrentPrice(90000);
        comic->SetGrade(5);
        comic->SetAge(age);
        comic->SetCertNumber(QStringLiteral("0042"));
        comic->SetGradingCompany(root.GradingCompanyList()->GetLookupItemByName(QStringLiteral("CGC")));
        comic->MainComicSection()->SetTitle(QStringLiteral("Origins"));
    }
    // Runs before the members are destroyed, so the global pointer never refers to a dead root.
    void TearDown() override { SetCurrentRoot(nullptr); }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    // Initialised from root, so it must stay declared after it.
    TSortLookupItem* age = root.AgeList()->GetLookupItemByName(QStringLiteral("Golden"));
    TComic* comic = nullptr;
};

TEST_F(ComicPropertiesTest, ValuesAreReadByNameInAnyLetterCase)
{
    // Each expected variant carries the exact type as well as the value: the revision is unsigned,
    // check states are plain int, IsTPB is bool, amounts are qlonglong, and lookups and owned
    // objects are typed pointers.
    const std::pair<const char*, QVariant> cases[] = {
        {"IssueExt", QStringLiteral("A")},
        {"issueext", QStringLiteral("A")},
        {"QUANTITY", 3},
        {"QZComicLastReceivedRevision", 7u},
        {"Slabbed", int(cbChecked)},
        {"WraparoundCover", int(cbUnchecked)},
        {"IsTPB", false},
        {"SoldPrice", qlonglong(125000)},
        {"Value", qlonglong(90000)},
        {"Grade", 5},
        {"Age", QVariant::fromValue(age)},
        {"Crossover", QVariant::fromValue<TSortLookupItem*>(nullptr)},
        {"SubmissionDate", QVariant::fromValue(&comic->SubmissionDate())},
        {"CovrPrice", QVariant::fromValue(&comic->CovrPrice())},
        {"SignedBy", QVariant::fromValue(&comic->SignedBy())},
        {"MainComicSection", QVariant::fromValue(comic->MainComicSection())},
        {"FullTitle", comic->FullTitle()},
        {"Issue", comic->Issue()},
        {"GradeBucket", comic->GradeBucket()},
        {"SlabCertUrl", comic->SlabCertUrl()},
        {"DynGrade", QVariant::fromValue(comic->DynGrade())},
        {"DynSlabbed", QVariant::fromValue(comic->DynSlabbed())},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const QVariant value = comic->PublishedValue(QString::fromLatin1(name));
        // Compared separately because QVariant equality converts between numeric types: an int 7
        // would equal the expected 7u and hide a wrong type.
        EXPECT_EQ(value.metaType(), expected.metaType());
        EXPECT_EQ(value, expected);
    }
    // An unknown name gives an invalid variant. An empty lookup such as Crossover differs from
    // that: it is a valid variant holding a null pointer.
    EXPECT_FALSE(comic->PublishedValue(QStringLiteral("Nonexistent")).isValid());
    // The table compares DynGrade with its own getter, so two null pointers would match there;
    // this rules that out.
    EXPECT_NE(comic->PublishedValue(QStringLiteral("DynGrade")).value<TLookupItem*>(), nullptr);
}

TEST_F(ComicPropertiesTest, EveryPublishedNameReadsAValue)
{
    const QStringList names = TComic::PublishedPropertyNames();
    for (const char* name : {"ComicRoot", "TPB", "ReadTimes", "KeyCategory", "DynCustomLabel", "PageQuality"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Upper-casing the names also checks, for the whole list, that lookup ignores letter case.
    for (const QString& name : names)
        EXPECT_TRUE(comic->PublishedValue(name.toUpper()).isValid()) << name.toStdString();
}

TEST_F(ComicPropertiesTest, WritableValuesAreWrittenByNameAndOthersRefused)
{
    TSortLookupItem* silver = root.AgeList()->GetLookupItemByName(QStringLiteral("Silver"));
    struct Case {
        const char* name;
        QVariant value;
        bool accepted;
        // Evaluated after the write, so the lambdas see the comic's new state.
        std::function<bool()> holds;
    };
    // The cases run in order on one comic and build on each other: "many" is refused and Quantity
    // must still be the 12 set just before, and the refused 5 for Age must leave silver in place.
    // Accepted does not mean stored unchanged: Grade takes 99 and ends up 0. A lookup may be
    // passed as its base pointer type, and a typed null clears it, but a check state outside the
    // enum, such as 7, is refused.
    const Case cases[] = {
        {"Quantity", 5, true, [&] { return comic->Quantity() == 5; }},
        {"quantity", QStringLiteral("12"), true, [&] { return comic->Quantity() == 12; }},
        {"Quantity", QStringLiteral("many"), false, [&] { return comic->Quantity() == 12; }},
        {"Grade", 99, true, [&] { return comic->Grade() == 0; }}, // the grade setter's range
        {"Age", QVariant::fromValue(silver), true, [&] { return comic->Age() == silver; }},
        {"Age", QVariant::fromValue<TLookupItem*>(silver), true, [&] { return comic->Age() == silver; }},
        {"Age", 5, false, [&] { return comic->Age() == silver; }},
        {"Age", QVariant::fromValue<TSortLookupItem*>(nullptr), true, [&] { return comic->Age() == nullptr; }},
        {"WraparoundCover", 1, true, [&] { return comic->WraparoundCover() == cbChecked; }},
        {"WraparoundCover", 7, false, [&] { return comic->WraparoundCover() == cbChecked; }},
        {"IsTPB", true, true, [&] { return comic->TPB() == cbChecked; }},
        {"SoldPrice", qlonglong(5000), true, [&] { return comic->SoldPrice() == 5000; }},
        {"QZComicLastReceivedRevision", 9, true, [&] { return comic->QZComicLastReceivedRevision() == 9u; }},
        {"CertNumber", QStringLiteral("X1"), true, [&] { return comic->CertNumber() == QStringLiteral("X1"); }},
        {"CertNumber", QVariant(), false, [&] { return comic->CertNumber() == QStringLiteral("X1"); }},
        // Derived values and owned objects are only read.
        {"FullTitle", QStringLiteral("x"), false, [&] { return comic->FullTitle() != QStringLiteral("x"); }},
        {"Value", qlonglong(1), false, [&] { return comic->Value() == 90000; }},
        {"SubmissionDate", QVariant::fromValue<TPartialDate*>(nullptr), false, [] { return true; }},
        {"DynGrade", QVariant::fromValue<TLookupItem*>(nullptr), false, [] { return true; }},
        {"Nonexistent", 1, false, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comic->SetPublishedValue(QString::fromLatin1(c.name), c.value), c.accepted);
        // Checked for refused writes too, so a call that returns false after changing the value
        // still fails.
        EXPECT_TRUE(c.holds());
    }
    EXPECT_TRUE(TComic::IsPublishedPropertyWritable(QStringLiteral("certnumber")));
    // The static query must agree with the refusals above, and an unknown name is simply not
    // writable.
    for (const char* name : {"FullTitle", "Value", "SubmissionDate", "DynGrade", "Nonexistent"})
        EXPECT_FALSE(TComic::IsPublishedPropertyWritable(QString::fromLatin1(name))) << name;
}

} // namespace
