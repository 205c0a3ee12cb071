// The book root: its pick lists, barcodes, XML paths of fields, list types,
// the collection-status list and stored image paths.
#include "BookFixtures.h"
#include "model/cFilterBase.h"
#include "model/cUserDefined.h"
#include "services/FileUtils.h"
#include "storage/cSection.h"
#include "services/cComicPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Fixture with a bare book root. It does not make that root the current one; a test that needs a
// current root sets it and clears it again itself.
class BookRootTest : public ::testing::Test {
protected:
    TBookTexts texts;
    TTestBookRoot root;
};

TEST_F(BookRootTest, BarcodesAreDigitsHyphensAndXOfSevenOrMore)
{
    // The cases sit on the edges of the rule: "1234567" is just long enough and "123456" is one
    // short. An X counts towards the seven in either case, as "123456x" shows, while a space or
    // another letter rejects the whole text.
    const std::pair<const char*, bool> cases[] = {
        {"978-1-23456-789-7", true}, {"12345678901X", true}, {"12345", false}, {"123456", false},
        {"1234567", true},           {"123 4567", false},    {"12345678A", false}, {"123456x", true},
        {"------", false},           {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(root.IsValidBarcode(QString::fromLatin1(text)), valid) << text;
}

TEST_F(BookRootTest, XmlPathsPerListType)
{
    // The path depends on where the field is read from: an item reaches the title through its main
    // section, a section reads its own directly, and a lookup has no path for it, which gives an
    // empty string.
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeMain), "mainsection/title");
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeSection), "title");
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeLookup), "");
    // Credits share one element name, so the path needs a condition on the role id to pick out the
    // editor.
    EXPECT_EQ(root.getXMLTagName(dfEditor, kListTypeMain), "mainsection/credits/credit[./role[@id='dfEditor']]");
    EXPECT_EQ(root.getXMLTagName(dfPublicationYear, kListTypeMain), "publicationdate/year");
    EXPECT_EQ(root.getXMLTagName(63, kListTypeMain), "links/images/link");
    EXPECT_EQ(root.getXMLTagName(2, kListTypeMain), "index") << "others from the generic root";
    EXPECT_EQ(root.getXMLTagName(2, kListTypeSection), "index");
    EXPECT_EQ(root.getListTypeName(kListTypeSection), "contents");
    EXPECT_EQ(root.getListTypeName(kListTypeMain), "item");
    EXPECT_TRUE(root.getListTypeSet() == (TListTypeSet{kListTypeMain, kListTypeSection}));
}

TEST_F(BookRootTest, ProductFieldsOfTheBookLayer)
{
    EXPECT_EQ(root.getRatingField(), dfDynRating);
    EXPECT_EQ(root.getBarcodeFieldID(), dfISBN);
    EXPECT_EQ(root.GetYearList(), root.YearList());
    EXPECT_EQ(root.getFrontCoverField()->RawID(), dfCoverFront);
    EXPECT_EQ(root.getBackCoverField()->RawID(), dfCoverBack);
    EXPECT_EQ(root.getDefaultFilterField()->RawID(), dfTitle);
    // The last argument is the present value. The first flag replaces it even when it is filled,
    // an empty one is replaced without that flag, and the second flag alone does not replace a
    // filled one.
    EXPECT_TRUE(root.shouldOverwriteSeriesBackdrop(true, false, "n", "old"));
    EXPECT_TRUE(root.shouldOverwriteSeriesBackdrop(false, false, "n", ""));
    EXPECT_FALSE(root.shouldOverwriteSeriesBackdrop(false, true, "n", "old"));
    // The caller owns the credit that is returned. Characters get a class of their own, while an
    // editor credit must not be of that class.
    const std::unique_ptr<TCreditItem> character = root.CreateCredititemForField(&root, &root, dfCharacters);
    EXPECT_NE(dynamic_cast<TAlmanexCharacterCredit*>(character.get()), nullptr);
    EXPECT_EQ(character->RoleID(), dfCharacters);
    EXPECT_EQ(dynamic_cast<TAlmanexCharacterCredit*>(root.CreateCredititemForField(&root, &root, dfEditor).get()), nullptr);
}

TEST_F(BookRootTest, CollectionStatusListHoldsTheSixNamesSorted)
{
    // Asking for an unknown name adds it to the list, which gives InitStrings a leftover entry to
    // drop.
    root.DynCollectionStatusList()->GetLookupItemByName(QStringLiteral("stale"));
    // Called twice on purpose: the second call meets a list that is already filled, and the count
    // of six shows that the names do not pile up.
    root.InitStrings();
    root.InitStrings();
    TSortLookupList* statuses = root.DynCollectionStatusList();
    ASSERT_EQ(statuses->Count(), 6) << "the empty name of csUndefined adds nothing";
    QStringList names;
    for (int i = 0; i < statuses->Count(); ++i)
        names.append(statuses->getItem(i)->DisplayName());
    // QString's less-than compares character codes, not the order of a locale, so this is the
    // order the list is held to.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_FALSE(names.contains("stale"));
}

TEST_F(BookRootTest, StoredImagePathsAreResolvedAgainstTheImageFolder)
{
    GlobalPrefsScope prefs;
    QTemporaryDir images;
    // The trailing slash is needed because the expected paths below are built by plain
    // concatenation: folder + "owl.jpg".
    const QString folder = images.path() + QLatin1Char('/');
    Prefs->SetImageBaseFolder(folder);
    // The file stays empty; opening it for writing creates it, and its presence under this name is
    // what the later lookups depend on.
    QFile file(folder + QStringLiteral("owl.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Starts as true so that the check for false further down proves the function writes the flag
    // itself and does not merely leave it alone.
    bool relocated = true;
    // An empty path stays empty and does not turn into the image folder.
    EXPECT_EQ(ResolveStoredImagePath(QString(), &root, &relocated), "");
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("sub/a.jpg"), &root, &relocated), folder + "sub/a.jpg");
    // Without the setting a path is made absolute exactly as the file helpers make it.
    for (const QString& path : {QStringLiteral("C:\\a.jpg"), QStringLiteral("C:/a.jpg"), QStringLiteral("c:"),
                               QStringLiteral(":\\a.jpg"), QStringLiteral("x:y:\\a.jpg"), QStringLiteral("\\\\host\\a.jpg"),
                               QStringLiteral("\\a.jpg"), QStringLiteral("/a.jpg"), QStringLiteral("a"),
                               QStringLiteral("sub\\C:\\a.jpg"), QStringLiteral("ab:/c.jpg")})
        EXPECT_EQ(ResolveStoredImagePath(path, &root, &relocated), MakeAbsolutePath(path, folder)) << qPrintable(path);
    Prefs->SetImageBaseFolder(QStringLiteral("/other/images/"));
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("sub/a.jpg"), &root, &relocated), "/other/images/sub/a.jpg")
        << "a changed image folder counts at once";
    Prefs->SetImageBaseFolder(folder);
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), "/gone/owl.jpg")
        << "a missing file stays without the setting";
    EXPECT_FALSE(relocated);

    // With the setting on, a file missing at its stored path is looked for by its bare name in the
    // image folder: "/gone/owl.jpg" becomes folder + "owl.jpg", and the flag reports the move.
    Prefs->SetResolveImagePathsAtStart(true);
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), folder + "owl.jpg");
    EXPECT_TRUE(relocated);
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("C:\\old\\owl.jpg"), &root, &relocated), folder + "owl.jpg")
        << "paths of older files may use backslashes";
    // No "none.jpg" exists in the image folder either, so the stored path comes back unchanged and
    // the flag, true from the call before, returns to false.
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/none.jpg"), &root, &relocated), "/gone/none.jpg");
    EXPECT_FALSE(relocated);

    // With the setting off again, the demo collection must still relocate its images. The root
    // counts as the demo when its file is exactly "example." plus the extension in the product's
    // documents folder; another folder, a longer name or a longer extension each rule it out.
    Prefs->SetResolveImagePathsAtStart(false);
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("example.") + root.getFileExtension());
    EXPECT_TRUE(root.GetIsDemoDB());
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), folder + "owl.jpg");
    root.SetFileName(QStringLiteral("/elsewhere/example.") + root.getFileExtension());
    EXPECT_FALSE(root.GetIsDemoDB());
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("my example.") + root.getFileExtension());
    EXPECT_FALSE(root.GetIsDemoDB());
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("example.") + root.getFileExtension() + "x");
    EXPECT_FALSE(root.GetIsDemoDB());
}

// Passes what has a title starting with its prefix: a section by its own
// title, a main item by the item's.
class TTitleFilter : public TFilterBase {
public:
    TTitleFilter(QString prefix, TListTypeSet listTypes) : mPrefix(std::move(prefix)), mListTypes(listTypes) {}
    // Counts the calls, so that a test can check that one refresh prepares the filter once, not
    // once per item.
    void Prepare() override { ++mPrepared; }
    void ResolveStrings() override {}
    bool Pass(TDataItem* item) override { return item->DisplayString().startsWith(mPrefix); }
    // The owning item is ignored; a story is judged by its own title alone.
    bool PassSub(TDataItem*, TDataItem* section) override { return section->DisplayString().startsWith(mPrefix); }
    // This set decides which question the root asks: with the section type the sections are tried
    // through PassSub, with the main type the item's own title decides.
    void GetListTypes(TByteSet& set) const override { set = mListTypes; }
    int mPrepared = 0;

private:
    QString mPrefix;
    TListTypeSet mListTypes;
};

// A root whose active filters the test sets.
class TFilteredBookRoot : public TTestBookRoot {
public:
    // Returns a copy of the pointers, not of the filters. The filters belong to the test and must
    // outlive every refresh made while they are listed.
    std::vector<TFilterBase*> GetActiveFilters() override { return mActive; }
    std::vector<TFilterBase*> mActive;
};

// Fixture with four issues whose series and titles are chosen so that each way of counting gives a
// different result. Every name is looked up in one series list, so equal names share one entry and
// its reference count.
class BookRootCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before any item is created, and undone in TearDown, which runs before the root
        // member is destroyed, so the global never points to a dead root.
        SetCurrentRoot(&root);
        // An issue with three "x" stories, an issue without stories whose
        // title is an "x", a wanted issue and an issue of "y" stories.
        TTestBookItem* stories = NewItem(QStringLiteral("Main"), QStringLiteral("main"), csInCollection);
        // The issue itself belongs to series "Main" while its stories belong to A, A and B, which
        // shows whether a count came from the item or from its stories.
        for (const char* series : {"A", "A", "B"})
            stories->AddStory(QStringLiteral("x story"))->SetSeries(Series(series));
        NewItem(QStringLiteral("Lone"), QStringLiteral("x lone"), csInCollection);
        // Its story is in series A, so a count that ignored the collection status would raise A as
        // well as "Wanted".
        NewItem(QStringLiteral("Wanted"), QStringLiteral("x wanted"), csWanted)->AddStory(QStringLiteral("x"))->SetSeries(Series("A"));
        NewItem(QStringLiteral("Why"), QStringLiteral("y"), csInCollection)->AddStory(QStringLiteral("y"))->SetSeries(Series("B"));
    }
    void TearDown() override { SetCurrentRoot(nullptr); }
    TSeriesLookupItem* Series(const char* name) { return root.SeriesList()->GetLookupItemByName(QString::fromLatin1(name)); }
    TTestBookItem* NewItem(const QString& series, const QString& title, TCollectionStatus status)
    {
        TTestBookItem* item = root.AddItem();
        item->MainSection()->SetTitle(title);
        // The name goes through Latin-1 here and back in Series, so names used in this fixture
        // must fit that encoding.
        item->MainSection()->SetSeries(Series(series.toLatin1().constData()));
        item->SetCollectionStatus(status);
        return item;
    }
    // The reference counts of the series, by name.
    std::map<QString, int> Counts()
    {
        // Series with no references are left out, so an expected map lists just what was counted,
        // and a count left over from an earlier refresh shows up as an extra entry.
        std::map<QString, int> counts;
        for (int i = 0; i < root.SeriesList()->Count(); ++i)
            if (TLookupItem* series = root.SeriesList()->getItem(i); series->RefCount() > 0)
                counts[series->DisplayName()] = series->RefCount();
        return counts;
    }

    TBookTexts texts;
    TFilteredBookRoot root;
    const TByteSet owned{csInCollection};
};

TEST_F(BookRootCountTest, AnItemCountsOnceWhenAnyOfItsSectionsPasses)
{
    TTitleFilter stories(QStringLiteral("x"), {kListTypeSection});
    // Minus one cannot be a real count, so the later check for 0 shows that the refresh wrote the
    // value.
    int none = -1;
    root.RefreshLookupFieldRefCount(root.Field(dfSeries), nullptr, &stories, owned, false, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Main", 1}, {"Lone", 1}}))
        << "the item's own series, once for three passing stories; the wanted issue is left out";
    EXPECT_EQ(none, 0);
    EXPECT_EQ(stories.mPrepared, 1);

    // The same filter text, now asked of whole items: "main" does not start with "x", so the first
    // issue drops out although its stories would pass. Its earlier count must be gone too.
    TTitleFilter items(QStringLiteral("x"), {kListTypeMain});
    root.RefreshLookupFieldRefCount(root.Field(dfSeries), nullptr, &items, owned, false, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Lone", 1}})) << "without sections the item's title decides";

    // With no filter at all, the status set alone selects: just the wanted issue is counted.
    root.RefreshLookupFieldRefCount(root.Field(dfSeries), nullptr, nullptr, TByteSet{csWanted}, false, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Wanted", 1}}));
}

TEST_F(BookRootCountTest, SectionCountsFollowEditsThroughTheSections)
{
    TTitleFilter stories(QStringLiteral("x"), {kListTypeSection});
    int none = -1;
    // Here each passing story counts for its own series, giving A twice and B once. "Lone" has no
    // stories, so its main section is tried instead; the "y" story fails the filter and the wanted
    // issue fails the status.
    root.RefreshLookupRefCountForSections(root.Field(dfSeries), nullptr, &stories, owned, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"A", 2}, {"B", 1}, {"Lone", 1}}))
        << "each passing story, and the main section of an item without stories";
    EXPECT_EQ(none, 0);

    // A story moved to another series through the section's values.
    TTestBookItem* first = static_cast<TTestBookItem*>(root.ItemList()->getItem(0));
    TSection* third = first->SectionList()->getItem(2);
    // The new value comes before the old one. The third story moves from B to A and the first
    // loses its A, so A stays at 2 through the second and third stories, B disappears, and the
    // first story now counts for "Main", the series of its issue.
    third->setValueAsLookupItem(root.Field(dfSeries), Series("A"), Series("B"), caReplace);
    first->SectionList()->getItem(0)->setValueAsLookupItem(root.Field(dfSeries), nullptr, Series("A"), caReplace);
    root.RefreshLookupRefCountForSections(root.Field(dfSeries), nullptr, &stories, owned, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"A", 2}, {"Lone", 1}, {"Main", 1}}))
        << "a story without a series shows the issue's";

    // The group filter and the active filters each must pass the story too.
    TTitleFilter lone(QStringLiteral("x l"), {kListTypeSection});
    // "x story" passes the "x" filter but not "x l", while "x lone" passes both, so one entry
    // remains.
    root.RefreshLookupRefCountForSections(root.Field(dfSeries), &lone, &stories, owned, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Lone", 1}}));
    // The same filter now works through the root's active list. With both filter arguments null it
    // must still narrow the result to "Lone".
    root.mActive = {&lone};
    root.RefreshLookupRefCountForSections(root.Field(dfSeries), nullptr, nullptr, owned, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Lone", 1}}));
    // The first issue passes the filter given here but not the active one, so "Main" must stay out
    // of the item count as well.
    root.RefreshLookupFieldRefCount(root.Field(dfSeries), nullptr, &stories, owned, false, none);
    EXPECT_EQ(Counts(), (std::map<QString, int>{{"Lone", 1}})) << "the active filters join the chain";
}

} // namespace

TEST_F(BookRootTest, AMergedItemsSectionsTakeThisCollectionsFields)
{
    const TListTypeSet both{kListTypeMain, kListTypeSection};
    const TListTypeSet stories{kListTypeSection};
    // This root is local and is destroyed when the test ends, before the fixture's root. A moved
    // value that still pointed to one of its fields would then refer to a dead object.
    TTestBookRoot source;
    SetCurrentRoot(&source);
    TTestBookItem* item = source.AddItem();
    // One value is added for items and sections alike and sits on the main section; the next one
    // is for sections only and sits on a story. Together they check that the merge reaches both
    // places.
    item->MainSection()->AddUserDefinedValue(QStringLiteral("Shelf"), QStringLiteral("string"), both)
        ->SetValueFromString(QStringLiteral("A3"));
    TSection* story = item->AddStory(QStringLiteral("Prologue"));
    story->AddUserDefinedValue(QStringLiteral("Letterer"), QStringLiteral("string"), stories)
        ->SetValueFromString(QStringLiteral("Ann"));

    // Other ids here: an unrelated field comes first.
    SetCurrentRoot(&root);
    TMetaInfo& registry = *root.MetaInfo();
    registry.CreateUserFieldForValue(QStringLiteral("Other"), QStringLiteral("integer"), both);
    // Same names, types and list types as in the source, so the merge has a matching field to find
    // for each value.
    TUserDefinedField* shelf = registry.CreateUserFieldForValue(QStringLiteral("Shelf"), QStringLiteral("string"), both);
    TUserDefinedField* letterer =
        registry.CreateUserFieldForValue(QStringLiteral("Letterer"), QStringLiteral("string"), stories);

    // The item is moved, not copied: the same pointer ends up in this root and the source list is
    // empty, so the item and story pointers taken earlier can still be used below.
    root.MergeItem(&source, item, 0);
    ASSERT_EQ(root.ItemList()->Count(), 1);
    EXPECT_EQ(root.ItemList()->getItem(0), item);
    EXPECT_EQ(source.ItemList()->Count(), 0);
    auto* shelfValue = static_cast<TUserDefinedValue*>(item->MainSection()->UserDefinedValues().getItem(0));
    auto* lettererValue = static_cast<TUserDefinedValue*>(story->UserDefinedValues().getItem(0));
    // Pointer comparison: the value must now refer to this root's own field object, not to one
    // with an equal name. The text check below shows that the stored value survives the switch.
    EXPECT_EQ(shelfValue->Field(), shelf);
    EXPECT_EQ(lettererValue->Field(), letterer);
    EXPECT_EQ(lettererValue->getStringValue(), QStringLiteral("Ann"));
    SetCurrentRoot(nullptr);
}
