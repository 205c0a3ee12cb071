// Pick lists: finding and adding values by name, ordered adds and batches of
// them, listings, list records, the year list and the merge of another
// collection's lists.
#include "LookupFixtures.h"
#include "model/cLookupLists.h"
#include "support/RecordBytes.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <optional>

using namespace ik::test;

namespace {

// Appends a value with the add's order flag off, so the values stand in the order of the calls
// whatever their names. Leaving out the sort name sets an empty one, and the tests then find and
// list the value by its display name.
TLookupItem* AddSorted(TLookupList& list, const QString& display, const QString& sort = QString())
{
    TLookupItem* item = list.AddItemByName(display, false);
    item->SetSortName(sort);
    item->Id(); // equal sort names order by id
    return item;
}

// Keeps the order of the entries, so a test can compare a whole listing, its order included, with
// one string list.
QStringList Texts(const TLookupListEntries& entries)
{
    QStringList texts;
    for (const TLookupListEntry& entry : entries)
        texts.append(entry.text);
    return texts;
}

// Reads through the pick list's own getItem, so inside a batch this call also puts pending values
// in their places. Tests that must see the unsettled order read through TDataListBase instead.
QStringList SortNames(TLookupList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list.getItem(i)->GetSortName());
    return names;
}

} // namespace

TEST(LookupListFindTest, NamesFindValuesByDisplayOrSortName)
{
    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    // This value's sort name equals the next value's display name, so a plain search for "Harbor
    // Press" fits both.
    TLookupItem* books = AddSorted(list, QStringLiteral("Harbor Press Books"), QStringLiteral("Harbor Press"));
    TLookupItem* press = AddSorted(list, QStringLiteral("Harbor Press"));
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("harbor press")), books); // first in list order
    // Blanks and tabs around the name and the case of its letters do not count.
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("  HARBOR PRESS BOOKS\t")), books);
    EXPECT_EQ(list.FindLookupItemByName(QString()), nullptr);
    // The unique-name form needs both names to match.
    EXPECT_EQ(list.FindLookupItemByName(LookupUniqueName(QStringLiteral("Harbor Press"), QStringLiteral("Harbor Press"))),
              press);
    // The sort half fits both values, but neither has the display name "Nothing", so half a match
    // gives nothing.
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("Harbor Press (\"Nothing\")")), nullptr);
    EXPECT_EQ(list.FindLookupItemByNames(QStringLiteral("harbor press"), QStringLiteral("HARBOR PRESS")), press);
    // The display name alone would find press; a sort name that is given must match too.
    EXPECT_EQ(list.FindLookupItemByNames(QStringLiteral("Harbor Press"), QStringLiteral("Other")), nullptr);
    EXPECT_EQ(list.FindLookupItemByItem(books), books);
    EXPECT_EQ(list.FindLookupItemByItem(nullptr), nullptr);

    // Only A-Z fold: other letters match in the same case only.
    TLookupItem* accented = AddSorted(list, QStringLiteral("Éditions"));
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("éditions")), nullptr);
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("ÉDITIONS")), accented);
}

TEST(LookupListFindTest, UniqueNameForm)
{
    QString display;
    QString sort;
    ASSERT_TRUE(SplitLookupUniqueName(QStringLiteral("Quill, Mara (\"Mara Quill\")"), display, sort));
    EXPECT_EQ(display, QStringLiteral("Mara Quill"));
    // The sort part is all that stands before the opening bracket, so it keeps its trailing blank.
    // The find at the end of this test still meets "Quill, Mara", as finds ignore blanks at the
    // ends.
    EXPECT_EQ(sort, QStringLiteral("Quill, Mara "));
    // A bracketed number without quotes is not the unique form, so numbered names such as "Image
    // (2)" stay plain names.
    EXPECT_FALSE(SplitLookupUniqueName(QStringLiteral("Plain (2)"), display, sort));
    EXPECT_FALSE(SplitLookupUniqueName(QStringLiteral("x\") (\"y"), display, sort)); // closing before opening

    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    // A decoy with the same display name, first in list order. A find that dropped the sort half
    // would answer this value and not the wanted one.
    AddSorted(list, QStringLiteral("Mara Quill"));
    TLookupItem* wanted = AddSorted(list, QStringLiteral("Mara Quill"), QStringLiteral("Quill, Mara"));
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("Quill, Mara (\"Mara Quill\")")), wanted);
}

TEST(LookupListFindTest, GetOperationsAddWhatIsMissing)
{
    TLookupTestRoot root;
    TLookupList& list = *root.mGenres;
    // Nothing matches yet, so the call adds a value, with the blanks around the name removed.
    TLookupItem* image = list.GetLookupItemByName(QStringLiteral("  Image  "));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->DisplayName(), QStringLiteral("Image"));
    EXPECT_EQ(list.GetLookupItemByName(QStringLiteral("image")), image);
    // A name of blanks and tabs counts as empty: it gives null and adds no value, so the count
    // below stays at 1.
    EXPECT_EQ(list.GetLookupItemByName(QStringLiteral("  \t ")), nullptr);
    EXPECT_EQ(list.Count(), 1);

    // Takes the first numbered name beforehand. With "Image" and "Image (2)" both in use, the
    // unique-name call has to go on to "Image (3)".
    list.AddItemByName(QStringLiteral("Image (2)"), true);
    EXPECT_EQ(list.GetLookupItemByUniqueName(QStringLiteral("Image"))->DisplayName(), QStringLiteral("Image (3)"));
    // This call gives back the value that has the name and makes no numbered one.
    EXPECT_EQ(list.GetLookupItemByTesselName(QStringLiteral("Image")), image);

    TLookupItem* added = list.GetLookupItemByNames(QStringLiteral(" Drama "), QStringLiteral("Sorted"));
    EXPECT_EQ(added->DisplayName(), QStringLiteral("Drama"));
    // A sort name alone is not enough to make a value; the display name is required.
    EXPECT_EQ(list.GetLookupItemByNames(QString(), QStringLiteral("x")), nullptr);
    EXPECT_EQ(list.AddItemByName(QString(), true), nullptr);
}

TEST(LookupListOrderTest, OrderedAddsGiveTheOrderOfAFullSort)
{
    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int i = 0; i < 400; ++i) {
        // Few distinct names, so that ties fall back on the ids.
        const QString name = QStringLiteral("Name %1").arg(random.bounded(60));
        // Every seventh name is in capitals. "NAME 12" and "Name 12" count as equal in the order,
        // so such pairs test the tie on ids as well as exact repeats do.
        list.AddItemByName(i % 7 == 0 ? name.toUpper() : name, true);
    }
    // Copies the pointers before the sort. Comparing pointers and not names also shows when two
    // values of equal name have changed places.
    std::vector<TDataItem*> inserted(list.begin(), list.end());
    list.SortOnField(root.Field(1005), 1);
    EXPECT_EQ(std::vector<TDataItem*>(list.begin(), list.end()), inserted);

    // An unsorted append in between is sorted in by the next ordered add.
    list.AddItemByName(QStringLiteral("AAA"), false);
    list.AddItemByName(QStringLiteral("Name 30b"), true);
    // Taken again because the two adds changed the list; the full sort must once more leave it as
    // it is.
    inserted.assign(list.begin(), list.end());
    list.SortOnField(root.Field(1005), 1);
    EXPECT_EQ(std::vector<TDataItem*>(list.begin(), list.end()), inserted);
    // "AAA" was appended at the end, so finding it in front shows that the ordered add moved it,
    // not just its own value.
    EXPECT_EQ(list.getItem(0)->DisplayName(), QStringLiteral("AAA"));
}

TEST(LookupListOrderTest, FindSortNameAndItemChanged)
{
    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    for (const char* name : {"Delta", "alpha", "Charlie", "bravo", "Echo"})
        list.AddItemByName(QString::fromLatin1(name), true);
    // The order ignores case: "bravo" stands between "alpha" and "Charlie", where a plain
    // comparison of character codes would put the capitals first.
    EXPECT_EQ(SortNames(list), QStringList({"alpha", "bravo", "Charlie", "Delta", "Echo"}));
    for (const char* name : {"ALPHA", "bravo", "charlie", "Delta", "echo"})
        EXPECT_NE(list.FindSortName(QString::fromLatin1(name)), nullptr) << name;
    // "Foxtrot" would come after "Echo", so the search runs past the last value and must still end
    // with null.
    EXPECT_EQ(list.FindSortName(QStringLiteral("Foxtrot")), nullptr);
    EXPECT_EQ(list.FindSortName(QString()), nullptr);

    TLookupItem* echo = list.FindSortName(QStringLiteral("echo"));
    echo->SetSortName(QStringLiteral("Able"));
    // ItemChanged puts the renamed value in the place of its new name: "Able" comes before
    // "alpha", so the value goes from the last place to the first.
    list.ItemChanged(echo);
    EXPECT_EQ(list.getItem(0), echo);
    // Null is accepted and does nothing, unlike a value of no list, which is an error.
    list.ItemChanged(nullptr);
    // Made with no owner and not added to the list, so the list cannot find it among its values.
    TSortLookupItem stranger(nullptr, nullptr);
    try {
        list.ItemChanged(&stranger);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        FAIL() << "no error";
    } catch (const EData& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TLookupList.ItemChanged : item not found in list"));
    }
}

TEST(LookupListOrderTest, ListingShowsCollidingSortNamesInTheUniqueForm)
{
    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    AddSorted(list, QStringLiteral("Ann Smith"), QStringLiteral("Smith"));
    AddSorted(list, QStringLiteral("Bob Smith"), QStringLiteral("Smith"));
    AddSorted(list, QStringLiteral("Cy Smith"), QStringLiteral("Smith"));
    AddSorted(list, QStringLiteral("Adams"));
    TLookupListEntries entries;
    // With false the texts are sort names. "Adams" is there once and stays plain; the three values
    // named "Smith" would look the same, so each gets its display name added.
    list.ListAll(entries, false, 1);
    EXPECT_EQ(Texts(entries), QStringList({"Adams", "Smith (\"Ann Smith\")", "Smith (\"Bob Smith\")",
                                           "Smith (\"Cy Smith\")"}));
    // The texts find their values again.
    for (const TLookupListEntry& entry : entries)
        EXPECT_EQ(list.FindLookupItemByName(entry.text), entry.object);

    // With true the texts are display names and -1 turns the order round: Cy, Bob, Ann, Adams.
    // Display names differ here, so no unique form is needed.
    list.ListAll(entries, true, -1);
    EXPECT_EQ(Texts(entries).first(), QStringLiteral("Cy Smith"));

    TOpenCollection open(root);
    // The command entry stands before the values and has no object, so code that uses the chosen
    // entry must expect null. With the four values it makes five entries.
    list.ListAllWithCommandItem(entries, kPublisherFieldID, true, 1);
    EXPECT_EQ(entries.front().object, nullptr);
    EXPECT_TRUE(entries.front().text.startsWith(QStringLiteral("_[")));
    EXPECT_TRUE(entries.front().text.contains(QStringLiteral("Publisher")));
    EXPECT_EQ(entries.size(), 5U);
}

TEST(LookupListRecordTest, ListRecordsAndDuplicateIds)
{
    TLookupTestRoot root;
    TLookupList& list = *root.mGenres;
    // Two values share id 4: the list ends sorted by id and the second of
    // them takes a new id when its id is next read.
    TRecordBytes record(340);
    record.ListBegin();
    // The ids arrive as 9, 4, 4, out of order and with a repeat, so the load has both to sort and
    // to settle the clash.
    for (const auto& [id, name] : {std::pair{9, "Horror"}, std::pair{4, "Drama"}, std::pair{4, "Comedy"}})
        record.BaseRecord(id).Str(QString::fromLatin1(name)).Str("").Str("");
    record.ListEnd();
    TRecordReader in(record);
    // Present before the load and missing from the record. The count of 3 afterwards shows that
    // loading replaces the contents and does not add to them.
    list.AddItemByName(QStringLiteral("stale"), true);
    list.LoadFromStream(*in.reader, 340, 2341);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.getItem(0)->DisplayName(), QStringLiteral("Drama"));
    // RawID shows the stored id without giving one, so -1 here means that none is set yet.
    // "Comedy" came second in the record and lost id 4 to "Drama".
    EXPECT_EQ(list.getItem(1)->RawID(), -1);
    EXPECT_EQ(list.getItem(2)->RawID(), 9);
    // Id() hands out the missing id. It has to lie above the highest loaded one, 9, or it could
    // clash with another value.
    EXPECT_GE(list.getItem(1)->Id(), 10);

    // A plain list's records read into sort values, and sort records into links.
    TRecordBytes plain(250);
    // A plain value is its id and three strings here; the sort value further down has two strings
    // more. Reading one layout as the other would lose the place in the stream, hence the separate
    // load calls.
    plain.ListBegin().BaseRecord(3).Str("Drama").Str("").Str("").ListEnd();
    TRecordReader plainIn(plain);
    TSortLookupList sorts(&root, &root);
    sorts.LoadFromLookupListStream(*plainIn.reader, 250, 2341);
    ASSERT_EQ(sorts.Count(), 1);
    // The plain record has no sort name, so the display name serves as one.
    EXPECT_EQ(sorts.getItem(0)->GetSortName(), QStringLiteral("Drama"));

    TRecordBytes sorted(250);
    sorted.ListBegin().BaseRecord(3).Str("Site").Str("").Str("").Str("Site").Str("").ListEnd();
    TRecordReader sortedIn(sorted);
    TURLLookupList links(&root, &root);
    links.LoadFromSortLookupListStream(*sortedIn.reader, 250, 2341);
    ASSERT_EQ(links.Count(), 1);
    // A sort record has no address to give, so the link's stays empty.
    EXPECT_TRUE(links.getItem(0)->URL().isEmpty());
}

TEST(LookupListRecordTest, BadMarkerNamesTheList)
{
    TLookupTestRoot root;
    // The number 5 stands where the list's opening marker belongs. The error text must name the
    // list, so that a reader of it knows which one failed to load.
    TRecordReader in(TRecordBytes(340).Int(5).Bytes(), 340, 2341);
    try {
        root.mGenres->LoadFromStream(*in.reader, 340, 2341);
        FAIL() << "no error";
    } catch (const EDataRead& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Genres\""))) << e.message().toStdString();
    }
    // The list opens properly and holds one whole value, but then comes the number 3 in place of
    // the end marker. The load must throw and not take the one value as a complete list.
    TRecordReader unended(TRecordBytes(340).ListBegin().BaseRecord(1).Str("Drama").Str("").Str("").Int(3).Bytes(), 340,
                          2341);
    EXPECT_THROW(root.mPublishers->LoadFromStream(*unended.reader, 340, 2341), EReadError);
}

TEST(LookupListTest, YearListAndReset)
{
    TTestRoot root;
    TYearLookupList years(&root, &root);
    years.Init();
    // The years 1950 to 2051, both included: 2051 - 1950 + 1 = 102.
    ASSERT_EQ(years.Count(), 102);
    EXPECT_EQ(years.getItem(0)->DisplayName(), QStringLiteral("1950"));
    EXPECT_EQ(years.getItem(101)->DisplayName(), QStringLiteral("2051"));
    // A value outside the filled range. Reset must drop it and bring back the 102 years without
    // doubling them.
    years.AddItemByName(QStringLiteral("1900"), true);
    years.Reset();
    EXPECT_EQ(years.Count(), 102);
    EXPECT_EQ(years.FindLookupItemByName(QStringLiteral("1900")), nullptr);
}

TEST(LookupListRefCountTest, RecountCountsEveryUse)
{
    TLookupTestRoot root;
    TLookupItem* drama = root.mGenres->GetLookupItemByName(QStringLiteral("Drama"));
    TLookupItem* horror = root.mGenres->GetLookupItemByName(QStringLiteral("Horror"));
    TLookupItem* press = root.mPublishers->GetLookupItemByName(QStringLiteral("Press"));
    TLookupTestItem* a = root.AddLookupItem(QStringLiteral("a"));
    TLookupTestItem* b = root.AddLookupItem(QStringLiteral("b"));
    // An item with neither genres nor a publisher, for the returned counts below.
    root.AddLookupItem(QStringLiteral("c"));
    a->mGenres->Add(drama);
    a->mGenres->Add(horror);
    b->mGenres->Add(drama);
    a->mPublisher = press;
    // A wrong count set on purpose: the recount must start from zero, giving 2 and not 101.
    drama->SetRefCount(99);

    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    // The result is the number of items without a value from the list: just c for the genres, and
    // b and c for the publishers below. The counts of use go into the values themselves.
    EXPECT_EQ(root.RefreshLookupListRefCount(infos.getListInfoFromList(root.mGenres), false), 1);
    EXPECT_EQ(drama->RefCount(), 2);
    EXPECT_EQ(horror->RefCount(), 1);
    EXPECT_EQ(root.RefreshLookupListRefCount(infos.getListInfoFromList(root.mPublishers), false), 2);
    EXPECT_EQ(press->RefCount(), 1);
}

TEST(LookupListMergeTest, MatchedValuesAreRepointedAndOthersMoveOver)
{
    TLookupTestRoot target;
    TOpenCollection open(target);
    // Differs from the source's "Image" in case alone, so the merge must treat the two as one
    // value.
    TLookupItem* image = target.mPublishers->GetLookupItemByName(QStringLiteral("image"));
    TLookupTestItem* own = target.AddLookupItem(QStringLiteral("own"));
    own->mPublisher = image;

    TLookupTestRoot source;
    TLookupItem* sourceImage = source.mPublishers->AddItemByName(QStringLiteral("Image"), true);
    // A sort name the target's value lacks, to show below that a match takes over the names of the
    // source.
    sourceImage->SetSortName(QStringLiteral("Image, sorted"));
    TLookupItem* vale = source.mPublishers->AddItemByName(QStringLiteral("Vale"), true);
    TLookupTestItem* sourceItem = source.AddLookupItem(QStringLiteral("from source"));
    sourceItem->mPublisher = sourceImage;
    TLookupTestItem* valeItem = source.AddLookupItem(QStringLiteral("vale"));
    // Uses a value that has no match in the target. Since the value itself moves over, this
    // pointer stays right without being changed.
    valeItem->mPublisher = vale;
    TLookupItem* drama = source.mGenres->AddItemByName(QStringLiteral("Drama"), true);
    // Gives the source's "Drama" a match, so that the item's genre list needs its entry replaced.
    target.mGenres->AddItemByName(QStringLiteral("drama"), true);
    sourceItem->mGenres->Add(drama);

    std::vector<int> progress;
    // Collects the reported counts in order. The vector is captured by reference and so has to
    // outlive the merge.
    target.SetOnMergeProgressSub([&](TDataObject*, int count) { progress.push_back(count); });
    target.MergeLookupLists(&source);

    // The match took the source's names; the source item points at it.
    EXPECT_EQ(image->GetSortName(), QStringLiteral("Image, sorted"));
    EXPECT_EQ(sourceItem->mPublisher, image);
    EXPECT_EQ(source.mPublishers->IndexOf(sourceImage), 0); // left in the source list
    // The unmatched value moved, with a new id of this collection.
    EXPECT_EQ(target.mPublishers->IndexOf(vale), 1);
    EXPECT_EQ(source.mPublishers->Count(), 1);
    EXPECT_EQ(vale->Owner(), target.mPublishers);
    EXPECT_EQ(valeItem->mPublisher, vale);
    // The moved value gives up its id from the source, which might be in use in the target. A new
    // one is given at the next Id().
    EXPECT_EQ(vale->RawID(), -1);
    EXPECT_EQ(vale->MyRoot(), &target);
    // Must be read before vale->Id(), because that call uses up the number; read afterwards, it
    // would be the one after.
    const int next = target.NextIDValue();
    EXPECT_EQ(vale->Id(), next);
    // Multi-value lists are repointed too.
    EXPECT_EQ(sourceItem->mGenres->getItem(0), target.mGenres->getItem(0));
    ASSERT_FALSE(progress.empty());
    // Image, Vale and Drama: two publishers and one genre.
    EXPECT_EQ(progress.front(), 3); // the source's values in all lists
    EXPECT_EQ(std::count(progress.begin(), progress.end(), -1), 3);
    // The loaner list (info 1000) is merged too, though both are empty.
    EXPECT_EQ(target.LoanerList()->Count(), 0);
}

TEST(LookupListTest, StatusValuesComeFromTheOpenCollectionsList)
{
    TLookupTestRoot root;
    TLookupTestItem* a = root.AddLookupItem(QStringLiteral("a"));
    TLookupTestItem* b = root.AddLookupItem(QStringLiteral("b"));
    a->mStatusText = QStringLiteral("Wanted");
    b->mStatusText = QStringLiteral("Wanted");
    EXPECT_EQ(a->GetDynCollectionStatus(), nullptr); // no open collection
    TOpenCollection open(root);
    // The item holds just a text. The call looks for it in the open collection's status list and
    // adds it when missing, so both items get the same value.
    TLookupItem* wanted = a->GetDynCollectionStatus();
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(wanted->DisplayName(), QStringLiteral("Wanted"));
    EXPECT_EQ(b->GetDynCollectionStatus(), wanted);
    b->mStatusText.clear();
    // An empty text has no status. The list keeps "Wanted" all the same, and the count of 1 below
    // also shows that the empty text added nothing.
    EXPECT_EQ(b->GetDynCollectionStatus(), nullptr);
    EXPECT_EQ(root.DynCollectionStatusList()->Count(), 1);
}

namespace {

// What a walk of the list in its order answers for FindLookupItemByNames.
TLookupItem* WalkFindByNames(const TLookupList& list, const QString& displayName, const QString& sortName)
{
    if (displayName.isEmpty())
        return nullptr;
    // The wanted name is normalised by LookupNameKeysOf and the list's names by
    // NormalizeLookupName, so the walk relies on both giving the same display key.
    const QString key = LookupNameKeysOf(displayName).display;
    const QString sortKey = NormalizeLookupName(sortName);
    for (TDataItem* entry : list) {
        auto* item = AsLookupItem(entry);
        // An empty sort key accepts any sort name. The first fit in list order is returned, which
        // is the rule for values that share a name.
        if (item && NormalizeLookupName(item->DisplayName()) == key &&
            (sortKey.isEmpty() || NormalizeLookupName(item->GetSortName()) == sortKey))
            return item;
    }
    return nullptr;
}

// Every name the list's values carry, in several spellings, and the names
// gone before: the finds must give what a walk of the list gives.
void ExpectFindsAsAWalk(TLookupList& list, const QStringList& formerNames, const char* step)
{
    SCOPED_TRACE(step);
    QStringList probes = formerNames;
    for (TDataItem* entry : list) {
        auto* item = AsLookupItem(entry);
        const QString display = item->DisplayName();
        const QString sort = item->GetSortName();
        // Each value adds seven probes: its names as they are, in other cases, padded with a tab
        // and blanks, and in the unique form. The display name comes directly before the sort
        // name, which the pairs further down make use of.
        probes << display << sort << display.toUpper() << sort.toLower() << QStringLiteral("\t ") + display + u' '
               << LookupUniqueName(sort, display) << LookupUniqueName(sort.toUpper(), display.toLower());
    }
    probes << QString() << QStringLiteral("   ") << QStringLiteral("nobody");
    for (const QString& probe : probes) {
        SCOPED_TRACE(probe.toStdString());
        // Compares the list's own find, which may use its index, with the free function that takes
        // the list as an argument.
        EXPECT_EQ(list.FindLookupItemByName(probe), FindLookupItemByNameIn(list, probe));
        // Pairs each probe with no sort name, with itself and with the probe after it. For a
        // display name the next probe is the same value's sort name, which gives a pair that fits.
        // The last probe has no next one, and value() then gives an empty string.
        for (const QString& sortProbe : {QString(), probe, probes.value(probes.indexOf(probe) + 1)})
            EXPECT_EQ(list.FindLookupItemByNames(probe, sortProbe), WalkFindByNames(list, probe, sortProbe));
    }
}

} // namespace

TEST(LookupListFindTest, FindsAnswerAsAWalkOfTheListThroughEveryChange)
{
    TLookupTestRoot root;
    TOpenCollection open(root);
    TPersonLookupList persons(&root, &root);
    auto* mara = static_cast<TPersonLookupItem*>(persons.AddItemByName(QStringLiteral("Mara Quill"), false));
    // Turns "Mara Quill" into "Quill, Mara". A value added below has that as its display name, so
    // one text names two values in different ways.
    mara->GenerateSortName();
    auto* jo = static_cast<TPersonLookupItem*>(persons.AddItemByName(QStringLiteral("Jo Ann Vale Sr."), false));
    // The suffix stays with the family name: "Vale Sr., Jo Ann".
    jo->GenerateSortName();
    // Names shared between values: the first in list order answers.
    persons.AddItemByName(QStringLiteral("Image"), false);
    persons.AddItemByName(QStringLiteral("image"), false);
    TLookupItem* quill = persons.AddItemByName(QStringLiteral("Quill, Mara"), false);
    persons.AddItemByName(QStringLiteral("  Padded  "), false);
    // This name and the next differ in the case of an accented letter. They count as two names, as
    // only A-Z fold.
    persons.AddItemByName(QStringLiteral("Ünïcødé"), false);
    persons.AddItemByName(QStringLiteral("ünïcødé"), false);
    ExpectFindsAsAWalk(persons, {}, "filled");

    // The first find made the index; every later change must reach it.
    mara->SetDisplayName(QStringLiteral("Mara Quill-Vale"));
    ExpectFindsAsAWalk(persons, {QStringLiteral("Mara Quill")}, "display name set");
    mara->GenerateSortName();
    ExpectFindsAsAWalk(persons, {QStringLiteral("Quill, Mara")}, "sort name generated");
    // jo stands before both image values in the list. A find of "Image" must therefore change its
    // answer to jo, though the other two have not changed.
    jo->SetSortName(QStringLiteral("Image"));
    ExpectFindsAsAWalk(persons, {QStringLiteral("Vale Sr., Jo Ann")}, "sort name set to a taken name");
    TDataField* displayField = root.MetaInfo()->FieldList().getField(MetaFieldID::lfDisplayName);
    ASSERT_NE(displayField, nullptr);
    // Sets the name through the field and not through SetDisplayName, so the index must hear of
    // changes made this way too.
    quill->setValueFromStringForField(displayField, QStringLiteral("Ann Other"));
    ExpectFindsAsAWalk(persons, {QStringLiteral("Quill, Mara")}, "display name from a field's text");
    // Belongs to no list, so its own renames concern no index. What counts is the change in the
    // values that take its names.
    TPersonLookupItem source(nullptr, nullptr);
    source.SetDisplayName(QStringLiteral("Updated Name"));
    source.SetSortName(QStringLiteral("Name, Updated"));
    persons.getItem(2)->Update(&source, TIDSet());
    ExpectFindsAsAWalk(persons, {QStringLiteral("Image"), QStringLiteral("image")}, "updated from another value");
    jo->CopyFrom(&source, false, false);
    ExpectFindsAsAWalk(persons, {QStringLiteral("Jo Ann Vale Sr.")}, "copied from another value");

    // Order changes decide between values sharing a name.
    persons.ItemChanged(mara);
    ExpectFindsAsAWalk(persons, {}, "sorted by sort name");

    // Removed values are found no more, however they left.
    const QString gone = persons.getItem(0)->DisplayName();
    persons.ExtractByIndex(0);
    ExpectFindsAsAWalk(persons, {gone}, "extracted");
    // The test is exact about case, so it takes out "ünïcødé" and leaves "Ünïcødé", which finds
    // must still give.
    persons.ExtractIf([](TDataItem* item) { return AsLookupItem(item)->DisplayName().startsWith(u'ü'); });
    ExpectFindsAsAWalk(persons, {QStringLiteral("ünïcødé")}, "extracted by a test");

    // New values are found at once, added any way.
    persons.GetLookupItemByName(QStringLiteral("IMAGE"));
    persons.GetLookupItemByUniqueName(QStringLiteral("Image"));
    // AddOwned puts in a finished value whose names were set before it came to the list, so the
    // index has to take them up on entry.
    persons.AddOwned(mara->Copy(nullptr, nullptr, false, false));
    ExpectFindsAsAWalk(persons, {}, "added");

    // A copy naming the list as its owner is not a value of the list.
    std::unique_ptr<TDataItem> stray = mara->Copy(&persons, &persons, false, false);
    static_cast<TLookupItem*>(stray.get())->SetDisplayName(QStringLiteral("Stray"));
    EXPECT_EQ(persons.FindLookupItemByName(QStringLiteral("Stray")), nullptr);

    // Leaves no values, so the probes are the two former names and the blank and unknown ones. An
    // index entry left behind would point to a freed value.
    persons.ClearAndFree();
    ExpectFindsAsAWalk(persons, {QStringLiteral("Image"), QStringLiteral("Ann Other")}, "cleared");
    persons.AddItemByName(QStringLiteral("Again"), true);
    ExpectFindsAsAWalk(persons, {}, "refilled");
}

TEST(LookupListFindTest, FindsAnswerAsAWalkAfterManyAddsRenamesAndRemovals)
{
    // Enough values for the index to grow several times, names that
    // normalise alike, and removals all over the list (the index moves its
    // last value into the place of a removed one).
    TLookupTestRoot root;
    TOpenCollection open(root);
    TSortLookupList& list = *root.mPublishers;
    EXPECT_EQ(list.FindLookupItemByName(QStringLiteral("nobody")), nullptr); // the index is made now
    QRandomGenerator random(11);
    QStringList gone;
    // Needs a list that is not empty; the loop makes sure of that by adding whenever the count is
    // 0.
    const auto anyValue = [&] { return list.getItem(static_cast<int>(random.bounded(list.Count()))); };
    for (int step = 0; step < 1500; ++step) {
        const QString name = QStringLiteral("Name %1").arg(random.bounded(300));
        const int op = static_cast<int>(random.bounded(10));
        // Of ten draws five add a value, two change a display name, one a sort name and two
        // remove. That gains about three values in ten steps, some 450 over the run.
        if (op < 5 || list.Count() == 0) {
            // Half of the adds are padded and in capitals: " NAME 17" and "Name 17" share one key,
            // so keys with several values are common.
            list.AddItemByName(random.bounded(2) ? name : QStringLiteral(" ") + name.toUpper(), false);
        } else if (op < 7) {
            TLookupItem* item = anyValue();
            gone << item->DisplayName();
            // The ending keeps the new names apart from those the adds draw, so a rename really
            // moves the value to another key.
            item->SetDisplayName(name + QStringLiteral(" b"));
        } else if (op < 8) {
            TLookupItem* item = anyValue();
            gone << item->GetSortName();
            // Half the time the sort name is emptied, so the value must be found by its display
            // name in that role again.
            item->SetSortName(random.bounded(2) ? name : QString());
        } else {
            TLookupItem* item = anyValue();
            // Both names are noted first, as the value may be gone once it is extracted.
            gone << item->DisplayName() << item->GetSortName();
            list.Extract(item);
        }
    }
    // Makes sure the list really grew; on a short one the index would hardly be tested.
    ASSERT_GT(list.Count(), 300);
    // Each probe walks the whole list several times, so repeats would cost much time and show
    // nothing new.
    gone.removeDuplicates();
    ExpectFindsAsAWalk(list, gone, "after many changes");
}

TEST(LookupListMergeTest, MergedListsAreFoundByTheirNewNames)
{
    TLookupTestRoot target;
    TOpenCollection open(target);
    target.mPublishers->GetLookupItemByName(QStringLiteral("image"));
    target.mPublishers->GetLookupItemByName(QStringLiteral("Vale"));
    // Makes the target's index before the merge. Without this find the index might first be built
    // afterwards, from the final names, and the test would prove little.
    ASSERT_NE(target.mPublishers->FindLookupItemByName(QStringLiteral("IMAGE")), nullptr); // index made

    TLookupTestRoot source;
    TLookupItem* image = source.mPublishers->AddItemByName(QStringLiteral("Image"), true);
    image->SetSortName(QStringLiteral("Image Comics"));
    TLookupItem* harbor = source.mPublishers->AddItemByName(QStringLiteral("Harbor"), true);
    // Does the same for the source, whose index must later forget the value that moves away.
    ASSERT_EQ(source.mPublishers->FindLookupItemByName(QStringLiteral("harbor")), harbor);
    target.MergeLookupLists(&source);

    // The match took the other value's names; the moved value left its list.
    EXPECT_EQ(target.mPublishers->FindLookupItemByName(QStringLiteral("image comics")),
              target.mPublishers->FindLookupItemByName(QStringLiteral("image")));
    // The same object is found in the target, so the value was moved and not copied.
    EXPECT_EQ(target.mPublishers->FindLookupItemByName(QStringLiteral("HARBOR")), harbor);
    EXPECT_EQ(source.mPublishers->FindLookupItemByName(QStringLiteral("harbor")), nullptr);
    ExpectFindsAsAWalk(*target.mPublishers, {}, "merged into");
    ExpectFindsAsAWalk(*source.mPublishers, {QStringLiteral("Harbor")}, "merged from");
}

namespace {

// One step of filling a pick list.
enum class TFillStep { Sorted, Get, Unsorted, Drop };
// The name is read as UTF-8, since some cases have accented letters. For Drop it is looked up as a
// find would do it, and a value must answer to it.
struct TFillOp {
    TFillStep step;
    const char* name;
};

// Runs the steps on the root's publishers, in one batch or not, and gives
// the list's values as their places in the order of making.
std::vector<int> FillOrder(TLookupTestRoot& root, const std::vector<TFillOp>& ops, bool batched)
{
    TSortLookupList& list = *root.mPublishers;
    // A value's place here is its number in the result: 0 for the none value, 1 Smith, 2 Baker, 3
    // SMITH, and from 4 on one entry for each step that adds or gets. Pointers could not be
    // compared between two roots, but these numbers can.
    std::vector<TLookupItem*> made;
    auto none = std::make_unique<TLookupItemNone>(&list, &list);
    none->SetRawID(kLookupNoneID);
    // The pointer is noted before the ownership moves to the list on the next line, which leaves
    // none empty.
    made.push_back(none.get());
    list.AddOwned(std::move(none));
    // Values before the batch: a sorted list with a tie of its own.
    for (const char* name : {"Smith", "Baker", "SMITH"})
        made.push_back(list.AddItemByName(QString::fromUtf8(name), true));
    {
        // Optional, so that both kinds of run share the same code. The batch ends with this block,
        // before the order is read.
        std::optional<TLookupListBatch> batch;
        if (batched)
            batch.emplace(&list);
        for (const TFillOp& op : ops) {
            const QString name = QString::fromUtf8(op.name);
            switch (op.step) {
            case TFillStep::Sorted: made.push_back(list.AddItemByName(name, true)); break;
            case TFillStep::Get: made.push_back(list.GetLookupItemByName(name)); break;
            case TFillStep::Unsorted: made.push_back(list.AddItemByName(name, false)); break;
            case TFillStep::Drop: {
                // The find runs inside the batch, so it has to see values whose sorting is still
                // pending.
                TLookupItem* dropped = list.FindLookupItemByName(name);
                // Its address may be taken again by a later value.
                std::replace(made.begin(), made.end(), dropped, static_cast<TLookupItem*>(nullptr));
                list.Extract(dropped);
                break;
            }
            }
        }
    }
    std::vector<int> order;
    // The base list's own walk: what no read of the pick list settles first.
    const TDataListBase& raw = list;
    // A Get step can note a value a second time, and std::find then gives its first place. Before
    // any step the order reads 0, 2, 1, 3: none, Baker, Smith, SMITH, the last two tied and
    // ordered by id.
    for (int i = 0; i < raw.Count(); ++i)
        order.push_back(static_cast<int>(std::find(made.begin(), made.end(), raw.getItem(i)) - made.begin()));
    return order;
}

} // namespace

TEST(LookupListBatchTest, BatchGivesTheOrderOfAddsOneAtATime)
{
    using enum TFillStep;
    const std::vector<std::vector<TFillOp>> cases = {
        // Case variants, equal sort names with the values already there, accented case variants.
        {{Sorted, "delta"}, {Sorted, "Alpha"}, {Sorted, "alpha"}, {Sorted, "smith"}, {Get, "Zoë"}, {Get, "ZOË"},
         {Get, "zoë"}, {Sorted, "Smith"}, {Get, "baker"}, {Sorted, "10"}, {Sorted, "9"}, {Sorted, "ALPHA"}},
        // A value that comes unsorted in between, and values taken out.
        {{Sorted, "Echo"}, {Sorted, "Able"}, {Unsorted, "Zulu"}, {Sorted, "Cole"}, {Sorted, "able"},
         {Drop, "Baker"}, {Sorted, "Dog"}, {Drop, "Echo"}, {Sorted, "Baker"}},
        // Finds of a name two values answer read the order in the middle.
        {{Sorted, "Harbor Press Books"}, {Get, "Harbor"}, {Get, "harbor press books"}, {Sorted, "Harbor"},
         {Get, "HARBOR"}, {Sorted, "Amber"}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // Two separate roots, so both runs start from the same state and the ids of one do not
        // affect the other.
        TLookupTestRoot oneByOne;
        TLookupTestRoot batched;
        const std::vector<int> expected = FillOrder(oneByOne, cases[c], false);
        EXPECT_EQ(FillOrder(batched, cases[c], true), expected) << "case " << c;
        // The ids agree with the order: a full sort keeps it.
        TSortLookupList& list = *batched.mPublishers;
        const std::vector<TDataItem*> settled(list.begin(), list.end());
        // The sort breaks ties by id. If the batch had given ids in another order than adds one at
        // a time, values of equal name would change places here.
        list.SortOnField(batched.Field(MetaFieldID::lfSortName), 1);
        EXPECT_EQ(std::vector<TDataItem*>(list.begin(), list.end()), settled) << "case " << c;
        // The none value stays in front of all names, even after a full sort.
        EXPECT_EQ(list.TLookupList::getItem(0)->RawID(), kLookupNoneID) << "case " << c;
    }
}

TEST(LookupListBatchTest, ReadsDuringTheBatchSeeTheSortedList)
{
    TLookupTestRoot root;
    TSortLookupList& list = *root.mPublishers;
    // Declared after the root, so it ends before the root and its lists are destroyed.
    TLookupListBatch batch(&list);
    for (const char* name : {"Delta", "alpha", "Charlie"})
        list.GetLookupItemByName(QString::fromLatin1(name));
    // The batch is still open, so reading the list must sort the three pending values first.
    EXPECT_EQ(SortNames(list), QStringList({"alpha", "Charlie", "Delta"}));
    list.GetLookupItemByName(QStringLiteral("Bravo"));
    // A binary search is right only on a sorted list, so Bravo must first go between alpha and
    // Charlie, at place 1.
    EXPECT_EQ(list.FindSortName(QStringLiteral("bravo")), list.getItem(1)) << "the binary search";
    TLookupItem* echo = list.AddItemByName(QStringLiteral("Echo"), true);
    // Renamed while its sorting is pending. The walk below must place it by the new name, in front
    // of "alpha", and not where "Echo" would go.
    echo->SetSortName(QStringLiteral("Able"));
    std::vector<QString> walked;
    for (TDataItem* item : list)
        walked.push_back(static_cast<TLookupItem*>(item)->GetSortName());
    EXPECT_EQ(walked, (std::vector<QString>{"Able", "alpha", "Bravo", "Charlie", "Delta"}));

    // Saving writes the sorted list: the new value is in place before the walk.
    list.AddItemByName(QStringLiteral("Aaron"), true);
    WrittenBytes([&](TCryptWriter& writer) { list.SaveToStream(writer); });
    // The base list's getItem sorts nothing, so what it shows was settled by the save.
    const TDataListBase& raw = list;
    EXPECT_EQ(static_cast<TLookupItem*>(raw.getItem(0))->DisplayName(), QStringLiteral("Aaron"));

    TLookupListEntries entries;
    list.AddItemByName(QStringLiteral("Zed"), true);
    // The listing must include the value just added; in falling order "Zed" comes first.
    list.ListAll(entries, false, -1);
    EXPECT_EQ(Texts(entries).first(), QStringLiteral("Zed"));
}

TEST(LookupListBatchTest, OnlyTheOutermostBatchSortsAndEndingTwiceDoesNothing)
{
    TLookupTestRoot root;
    TSortLookupList& publishers = *root.mPublishers;
    TLookupList& genres = *root.mGenres;
    // Looks at the stored order without settling it, so the test can tell whether a sort has
    // happened yet.
    const TDataListBase& raw = publishers;
    const auto rawNames = [&raw] {
        QStringList names;
        for (int i = 0; i < raw.Count(); ++i)
            names.append(static_cast<TLookupItem*>(raw.getItem(i))->DisplayName());
        return names;
    };
    {
        // Covers the lists of the root, so the batch on publishers below is nested in this one.
        TRootLookupListsBatch outer(&root);
        {
            TLookupListBatch inner(&publishers);
            publishers.AddItemByName(QStringLiteral("Beta"), true); // the first add sorts the unsorted list
            publishers.AddItemByName(QStringLiteral("Gamma"), true);
            publishers.AddItemByName(QStringLiteral("Alpha"), true);
            inner.End();
            // The second End must not count against the outer batch. If it did, the publishers
            // would be sorted already at the next check. The destructor then ends the batch a
            // third time.
            inner.End();
        }
        EXPECT_EQ(rawNames(), QStringList({"Beta", "Gamma", "Alpha"})) << "the outer batch is still open";
        genres.AddItemByName(QStringLiteral("Drama"), true);
        genres.AddItemByName(QStringLiteral("Action"), true);
        genres.AddItemByName(QStringLiteral("Comedy"), true);
        // Ends the batch for both lists while the object still lives, so that the add below runs
        // with no batch open.
        outer.End();
        EXPECT_EQ(rawNames(), QStringList({"Alpha", "Beta", "Gamma"}));
        publishers.AddItemByName(QStringLiteral("Aaa"), true); // no batch any more: sorted at once
        EXPECT_EQ(rawNames().first(), QStringLiteral("Aaa"));
    }
    const TDataListBase& rawGenres = genres;
    EXPECT_EQ(static_cast<TLookupItem*>(rawGenres.getItem(0))->DisplayName(), QStringLiteral("Action"));
    EXPECT_EQ(static_cast<TLookupItem*>(rawGenres.getItem(2))->DisplayName(), QStringLiteral("Drama"));

    // A list emptied during a batch holds nothing pending.
    {
        TLookupListBatch batch(&genres);
        genres.AddItemByName(QStringLiteral("Zed"), true);
        // Zed is still pending when it is freed. The batch must forget it, or the sort at the end
        // would put a dead value back.
        genres.ClearAndFree();
        genres.AddItemByName(QStringLiteral("Solo"), true);
    }
    EXPECT_EQ(genres.Count(), 1);
    // A null list is accepted, both here and when the object is destroyed.
    TLookupListBatch nothing(nullptr);
}

TEST(LookupListFindTest, FindByIdAnswersAsAWalkThroughAddsRemovalsAndNewIds)
{
    // A list in name order, so a find by id cannot search by order; the
    // finds between the changes keep the remembered positions in use.
    TLookupTestRoot root;
    TOpenCollection open(root);
    TSortLookupList& list = *root.mPublishers;
    QRandomGenerator random(7);
    int highestId = 0;
    // The plain answer to compare with: the first value in list order with this id. It reads Id()
    // and not RawID(), so a value without an id would be given one.
    const auto walk = [&list](int id) -> TDataItem* {
        for (TDataItem* item : list)
            if (item && item->Id() == id)
                return item;
        return nullptr;
    };
    for (int step = 0; step < 600; ++step) {
        const int op = static_cast<int>(random.bounded(10));
        if (op < 6 || list.Count() == 0) {
            TLookupItem* item = list.AddItemByName(QStringLiteral("Name %1").arg(random.bounded(1000)), false);
            // Reading the id here gives the new value one at once and keeps the upper bound right
            // for the draws below.
            highestId = std::max(highestId, item->Id());
        } else if (op < 8) {
            list.Extract(list.getItem(static_cast<int>(random.bounded(list.Count()))));
        } else {
            TLookupItem* item = static_cast<TLookupItem*>(list.getItem(static_cast<int>(random.bounded(list.Count()))));
            // Takes an id above all seen so far, so no two values share one: with 40 as the
            // highest, 41, 42 or 43. The old id must then find nothing, and the new one this
            // value.
            item->SetRawID(highestId + 1 + static_cast<int>(random.bounded(3)));
            highestId = std::max(highestId, item->Id());
        }
        // Draws from 0 to highestId + 1, so ids of removed values, skipped ids and one not yet
        // given are asked for as well.
        const int probe = static_cast<int>(random.bounded(highestId + 2));
        // Stops at the first difference, since later steps would just repeat the error and hide
        // the step that caused it.
        ASSERT_EQ(list.FindByID(probe), walk(probe)) << "step " << step << " id " << probe;
    }
    for (int id = -1; id <= highestId + 1; ++id)
        EXPECT_EQ(list.FindByID(id), walk(id)) << "id " << id;
}

TEST(LookupListFindTest, FindByIdInIdOrderAnswersAsAWalkAsValuesComeAndGo)
{
    // A list in id order finds through its remembered positions too: after
    // removals shift the values and after a re-sort, every find must still
    // give what a walk gives.
    TLookupTestRoot root;
    TOpenCollection open(root);
    TSortLookupList& list = *root.mPublishers;
    TDataField* idField = root.MetaInfo()->FieldList().getField(kFieldID);
    ASSERT_NE(idField, nullptr);
    const auto walk = [&list](int id) -> TDataItem* {
        for (TDataItem* item : list)
            if (item && item->Id() == id)
                return item;
        return nullptr;
    };
    QRandomGenerator random(11);
    for (int i = 0; i < 300; ++i)
        list.AddItemByName(QStringLiteral("Name %1").arg(i), false);
    list.SortOnField(idField, 1);
    // Makes sure the list counts as sorted by id; otherwise the test would go over the same ground
    // as the one before.
    ASSERT_EQ(list.SortFieldID(), kFieldID);
    // In id order the last value has the highest id.
    const int highestId = list.getItem(list.Count() - 1)->Id();
    for (int step = 0; step < 400; ++step) {
        // True at steps 49, 99 and so on to 399, so eight late values come in. Each add is
        // followed by a sort, which keeps the list in id order for the finds.
        if (step % 50 == 49) {
            list.AddItemByName(QStringLiteral("Late %1").arg(step), false);
            list.SortOnField(idField, 1);
        } else if (step % 3 == 0 && list.Count() > 1) {
            // The values behind the removed one move up a place, so remembered positions are off
            // by one for them. About 130 removals from 300 values leave plenty to find.
            list.Extract(list.getItem(static_cast<int>(random.bounded(list.Count()))));
        }
        // Reaches up to highestId + 11, enough for the eight late values if their ids follow on,
        // and for some ids that no value has.
        const int probe = static_cast<int>(random.bounded(highestId + 12));
        ASSERT_EQ(list.FindByID(probe), walk(probe)) << "step " << step << " id " << probe;
    }
    for (int id = -1; id <= highestId + 12; ++id)
        EXPECT_EQ(list.FindByID(id), walk(id)) << "id " << id;
}
