// Pick-list values: their records in every file version, names and their
// generation rules, equivalence, compare, copies, XML forms and icons.
#include "LookupFixtures.h"
#include "model/cLookupItems.h"
#include "model/cQuickSearchCover.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/cComicPrefs.h"
#include "services/UserMessages.h"
#include "support/EventWait.h"
#include "support/FakeHttpServer.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// The sort-title articles for the duration of a test.
class TArticlesScope {
public:
    // Lines() gives access to the one article list shared by the whole process. mSaved copies it
    // in the initialiser, before the body overwrites it, and the destructor puts the copy back, so
    // an assertion that leaves the test early still restores the articles.
    explicit TArticlesScope(const QStringList& articles) : mSaved(TSortTitle::Articles().Lines())
    {
        TSortTitle::Articles().Lines() = articles;
    }
    ~TArticlesScope() { TSortTitle::Articles().Lines() = mSaved; }

private:
    QStringList mSaved;
};

// Reads the record into the item and checks that exactly the record was
// consumed (a sentinel integer follows it).
void ReadRecord(TLookupItem& item, TRecordBytes record)
{
    // The record came in by value, so appending the sentinel leaves the caller's record as it was.
    // An item that reads one field too few or too many leaves the reader somewhere other than at
    // 777.
    record.Int(777);
    TRecordReader in(record);
    // Two versions steer the reading: the record's base version and the application version.
    // TRecordBytes(119, 300) is base 119 written by application 300, and it is laid out
    // differently from TRecordBytes(119).
    item.LoadFromStream(*in.reader, record.Base(), record.App());
    EXPECT_EQ(in.reader->ReadInteger(), 777) << "record not read in step";
}

// One row of the record table: a factory for the class under test, the bytes to read and the
// values expected afterwards. url and imageURL are compared only when the item's class has them,
// so rows for simpler classes leave them empty.
struct TGateCase {
    const char* what;
    std::function<std::unique_ptr<TLookupItem>(TLookupList&)> make;
    TRecordBytes record;
    QString displayName;
    QString sortName;
    QString url;
    QString imageURL;
    QString imagePath;
};

// The four factories share one signature so that a table row can name the class it needs. Each
// item is built on the list passed in, which must outlive it.
std::unique_ptr<TLookupItem> Plain(TLookupList& list)
{
    return std::make_unique<TLookupItem>(&list, &list);
}
std::unique_ptr<TLookupItem> Sort(TLookupList& list)
{
    return std::make_unique<TSortLookupItem>(&list, &list);
}
std::unique_ptr<TLookupItem> Url(TLookupList& list)
{
    return std::make_unique<TURLLookupItem>(&list, &list);
}
std::unique_ptr<TLookupItem> Person(TLookupList& list)
{
    return std::make_unique<TPersonLookupItem>(&list, &list);
}

} // namespace

TEST(LookupItemRecordTest, EveryVersionGateReadsItsRecord)
{
    // Rows sit on both sides of the version gates, such as 210 with image paths and 209 without.
    // Older sort names come in parts joined as "last, first": "Quill" and "Mara" give "Quill,
    // Mara", and an empty second part gives "Quill" with no comma. In the person 300 record the
    // strings after the two paths are last name, prefix, link, first name and photo address; the
    // prefix stands in when there is no first name, giving "Quill, von". The person 110 record has
    // the first name before the last.
    const std::vector<TGateCase> cases = {
        {"plain 340", Plain, TRecordBytes(340).BaseRecord(7).Str("Image").Str("i.png").Str(""), "Image", "Image", {}, {}, "i.png"},
        {"plain 210 has paths", Plain, TRecordBytes(210).BaseRecord(7).Str("Image").Str("i.png").Str("t.png"), "Image", "Image", {}, {}, "i.png"},
        {"plain 209 has none", Plain, TRecordBytes(209).BaseRecord(7).Str("Image"), "Image", "Image", {}, {}, {}},
        {"plain 120", Plain, TRecordBytes(120).BaseRecord(7).Str("Image"), "Image", "Image", {}, {}, {}},
        {"plain 119 of app 300: two plain names", Plain, TRecordBytes(119, 300).BaseRecord(7).Plain("First").Plain("Second"), "Second", "Second", {}, {}, {}},
        {"plain 119 of app 300, second empty", Plain, TRecordBytes(119, 300).BaseRecord(7).Plain("First").Plain(""), "First", "First", {}, {}, {}},
        {"plain 119: three names dropped", Plain, TRecordBytes(119).BaseRecord(7).Str("Image").Str("x").Str("y").Str("z"), "Image", "Image", {}, {}, {}},
        {"plain 99: a bare id", Plain, TRecordBytes(99).Int(7).Str("Image").Str("x").Str("y").Str("z"), "Image", "Image", {}, {}, {}},
        {"sort 340", Sort, TRecordBytes(340).BaseRecord(7).Str("Mara Quill").Str("").Str("").Str("Quill, Mara"), "Mara Quill", "Quill, Mara", {}, {}, {}},
        {"sort 340 without sort name", Sort, TRecordBytes(340).BaseRecord(7).Str("Image").Str("").Str("").Str(""), "Image", "Image", {}, {}, {}},
        {"sort 200 from two parts", Sort, TRecordBytes(200).BaseRecord(7).Str("Mara Quill").Str("Quill").Str("Mara"), "Mara Quill", "Quill, Mara", {}, {}, {}},
        {"sort 200, empty second part", Sort, TRecordBytes(200).BaseRecord(7).Str("Mara Quill").Str("Quill").Str(""), "Mara Quill", "Quill", {}, {}, {}},
        {"sort 110: q2 takes q1", Sort, TRecordBytes(110).Int(7).Int(3).Str("Mara Quill").Str("Quill").Str("").Str("Mara"), "Mara Quill", "Quill, Mara", {}, {}, {}},
        {"sort 115: no names", Sort, TRecordBytes(115).Int(7).Int(3), "", "", {}, {}, {}},
        {"sort 99 of app 300", Sort, TRecordBytes(99, 300).Int(7).Plain("").Plain("Image"), "Image", "Image", {}, {}, {}},
        {"url 125 has no link", Url, TRecordBytes(125).BaseRecord(7).Str("Site").Str("").Str(""), "Site", "Site", {}, {}, {}},
        {"url 130 has its link", Url, TRecordBytes(130).BaseRecord(7).Str("Site").Str("").Str("").Str("www.site.example"), "Site", "Site", "www.site.example", {}, {}},
        {"person 340", Person, TRecordBytes(340).BaseRecord(7).Str("Mara Quill").Str("").Str("").Str("Quill, Mara").Str("u").Str("p"), "Mara Quill", "Quill, Mara", "u", "p", {}},
        {"person 300 first and last", Person, TRecordBytes(300).BaseRecord(7).Str("Mara Quill").Str("").Str("").Str("Quill").Str("").Str("u").Str("Mara").Str("p"), "Mara Quill", "Quill, Mara", "u", "p", {}},
        {"person 300 last and prefix", Person, TRecordBytes(300).BaseRecord(7).Str("von Quill").Str("").Str("").Str("Quill").Str("von").Str("").Str("").Str(""), "von Quill", "Quill, von", {}, {}, {}},
        {"person 219 has no photo", Person, TRecordBytes(219).BaseRecord(7).Str("Ozzo").Str("").Str("").Str("").Str("").Str("u").Str(""), "Ozzo", "Ozzo", "u", {}, {}},
        {"person 129 has no link", Person, TRecordBytes(129).BaseRecord(7).Str("Ozzo").Str("Ozzo").Str("").Str(""), "Ozzo", "Ozzo", {}, {}, {}},
        {"person 110: names", Person, TRecordBytes(110).Int(7).Int(0).Str("Mara Quill").Str("Mara").Str("Quill").Str(""), "Mara Quill", "Quill, Mara", {}, {}, {}},
        {"person 99 of app 300", Person, TRecordBytes(99, 300).Int(7).Plain("Ozzo").Plain(""), "Ozzo", "Ozzo", {}, {}, {}},
    };
    for (const TGateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own root. With a shared one, the first row would already have raised
        // the id counter past 7 and the counter check below would prove nothing for the later
        // rows.
        TTestRoot root;
        TLookupList list(&root, &root);
        std::unique_ptr<TLookupItem> item = c.make(list);
        ReadRecord(*item, c.record);
        EXPECT_EQ(item->RawID(), 7);
        // Loading id 7 must push the root's counter to at least 8, otherwise a value added later
        // could be given an id that a loaded value already has.
        EXPECT_GE(root.NextIDValue(), 8);
        EXPECT_EQ(item->DisplayName(), c.displayName);
        // GetSortName falls back to the display name when no sort name is stored, which is why
        // rows without a sort name expect the display name here.
        EXPECT_EQ(item->GetSortName(), c.sortName);
        EXPECT_EQ(item->ImagePath(), c.imagePath);
        // The casts pick the checks by the item's real class. A person passes both of them, since
        // its rows carry a link as well as a photo address.
        if (auto* url = dynamic_cast<TURLLookupItem*>(item.get())) {
            EXPECT_EQ(url->URL(), c.url);
        }
        if (auto* person = dynamic_cast<TPersonLookupItem*>(item.get())) {
            EXPECT_EQ(person->ImageURL(), c.imageURL);
        }
    }
}

TEST(LookupItemRecordTest, DisplayNameIsCutWhereThePlainReaderReadsIt)
{
    const QString longName(5000, QLatin1Char('x'));
    TTestRoot root;
    TLookupList list(&root, &root);
    TSortLookupItem sort(&list, &list);
    ReadRecord(sort, TRecordBytes(340).BaseRecord(1).Str(longName).Str("").Str("").Str(""));
    // The 5000 characters are cut to the limit, yet ReadRecord still finds its sentinel: the whole
    // string is consumed from the stream and only the kept text is shortened.
    EXPECT_EQ(sort.DisplayName().size(), kMaxLookupDisplayNameLength);

    // The old person record has its own reader, which does not cut.
    TPersonLookupItem person(&list, &list);
    ReadRecord(person, TRecordBytes(300).BaseRecord(2).Str(longName).Str("").Str("").Str("").Str("").Str("").Str("").Str(""));
    EXPECT_EQ(person.DisplayName().size(), 5000);
}

TEST(LookupItemRecordTest, EveryClassWritesWhatItReadsBack)
{
    TTestRoot root;
    TPersonLookupList list(&root, &root);
    auto* person = static_cast<TPersonLookupItem*>(list.AddNew());
    person->SetDisplayName(QStringLiteral("Mara Quill"));
    person->SetSortName(QStringLiteral("Quill, Mara"));
    person->SetURL(QStringLiteral("http://quill.example"));
    person->SetImageURL(QStringLiteral("http://quill.example/p.jpg"));
    person->SetImagePath(QStringLiteral("/pics/q.png"));
    auto* plain = static_cast<TSortLookupItem*>(list.AddNew());
    plain->SetDisplayName(QStringLiteral("Ozzo"));

    // The whole list is written and then read as version 340, so SaveToStream has to produce
    // exactly the layout that the 340 reader expects, for the list as well as for its items.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { list.SaveToStream(writer); });
    // The copy lives under a root of its own, so the ids compared below can only have come from
    // the stream.
    TTestRoot other;
    TPersonLookupList copy(&other, &other);
    TRecordReader in(bytes, 340, 2341);
    copy.LoadFromStream(*in.reader, 340, 2341);

    // Stops the test here if the count is wrong, because the lines below index items 0 and 1.
    ASSERT_EQ(copy.Count(), 2);
    TPersonLookupItem* back = copy.getItem(0);
    EXPECT_EQ(back->RawID(), person->RawID());
    EXPECT_EQ(back->DisplayName(), person->DisplayName());
    EXPECT_EQ(back->GetSortName(), QStringLiteral("Quill, Mara"));
    EXPECT_EQ(back->URL(), person->URL());
    EXPECT_EQ(back->ImageURL(), person->ImageURL());
    EXPECT_EQ(back->ImagePath(), person->ImagePath());
    // An empty sort name is stored empty and falls back again.
    EXPECT_TRUE(copy.getItem(1)->StoredSortName().isEmpty());
    EXPECT_EQ(copy.getItem(1)->GetSortName(), QStringLiteral("Ozzo"));
}

TEST(LookupItemRecordTest, StoredUserDefinedValuesTravelUnchanged)
{
    TTestRoot root;
    TLookupList list(&root, &root);
    TLookupItem item(&list, &list);
    // The last BaseRecord argument is the stored block of user-defined values. It goes through
    // load, save and load again, and must come out with the same two characters.
    ReadRecord(item, TRecordBytes(340).BaseRecord(4, 0, QString(), QStringLiteral("\x1234\x5678")).Str("A").Str("").Str(""));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { item.SaveToStream(writer); });
    TLookupItem again(&list, &list);
    TRecordReader in(bytes, 340, 2341);
    again.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(again.UserDefinedBlob(), QStringLiteral("\x1234\x5678"));
}

TEST(LookupItemRecordTest, DamagedRecordIsAReadError)
{
    TTestRoot root;
    TLookupList list(&root, &root);
    TLookupItem item(&list, &list);
    // A Boolean where the display name belongs, then the end of the file.
    TRecordReader in(TRecordBytes(340).BaseRecord(1).Bool(true).Bytes(), 340, 2341);
    // The type mismatch has to surface as EReadError, the reader's own exception, and not as an
    // item with an empty or invented name.
    EXPECT_THROW(item.LoadFromStream(*in.reader, 340, 2341), EReadError);
}

TEST(LookupItemNamesTest, PersonSortNames)
{
    // Two of the rows depend on these articles: "The Guild" turns into "Guild, The", and "Quill,
    // von" has an article after its comma yet stays as it is.
    TArticlesScope articles({QStringLiteral("The"), QStringLiteral("von")});
    // The last word becomes the last name, and a suffix stays with it: "Jo Ann Vale Sr." gives
    // "Vale Sr., Jo Ann". A name that already has a comma counts as sorted and only loses the
    // space before the comma. A single word gets no comma, and a quoted nickname moves as one
    // piece.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Mara Quill"), QStringLiteral("Quill, Mara")},
        {QStringLiteral("Quill , Mara"), QStringLiteral("Quill, Mara")},
        {QStringLiteral("Ozzo"), QStringLiteral("Ozzo")},
        {QStringLiteral("Jo Ann Vale Sr."), QStringLiteral("Vale Sr., Jo Ann")},
        {QStringLiteral("Quill, Mara"), QStringLiteral("Quill, Mara")},
        {QStringLiteral("The Guild"), QStringLiteral("Guild, The")},
        {QStringLiteral("Quill, von"), QStringLiteral("Quill, von")},
        {QStringLiteral("\"Big Mike\" Stone"), QStringLiteral("Stone, \"Big Mike\"")},
    };
    for (const auto& [display, sort] : cases) {
        SCOPED_TRACE(display.toStdString());
        // Null owner and list are enough here: names are worked out from the item's own strings
        // and the global articles.
        TPersonLookupItem person(nullptr, nullptr);
        person.SetDisplayName(display);
        person.GenerateSortName();
        EXPECT_EQ(person.GetSortName(), sort);
    }
    // With no display name there is nothing to derive from, so a sort name that is already set
    // must survive the call.
    TPersonLookupItem empty(nullptr, nullptr);
    empty.SetSortName(QStringLiteral("kept"));
    empty.GenerateSortName();
    EXPECT_EQ(empty.GetSortName(), QStringLiteral("kept"));
}

TEST(LookupItemNamesTest, SortNamesAndDisplayNames)
{
    TArticlesScope articles({QStringLiteral("The")});
    TSortLookupItem item(nullptr, nullptr);
    item.SetDisplayName(QStringLiteral("Image"));
    EXPECT_EQ(item.GetSortName(), QStringLiteral("Image")); // falls back
    item.SetDisplayName(QStringLiteral("The Guild"));
    item.GenerateSortName();
    // A sort value drops the leading article altogether, whereas a person with the same display
    // name keeps it at the end as "Guild, The".
    EXPECT_EQ(item.GetSortName(), QStringLiteral("Guild"));
    item.SetDisplayName(QStringLiteral("Batman, The"));
    // Generating the sort name may rewrite the display name too: "Batman, The" is first turned
    // round to "The Batman", and the sort name is then that name without its article.
    item.GenerateSortName();
    EXPECT_EQ(item.DisplayName(), QStringLiteral("The Batman"));
    EXPECT_EQ(item.GetSortName(), QStringLiteral("Batman"));

    // The reverse direction: exactly one comma splits the sort name into two halves, which are
    // swapped to give "Mara Quill".
    item.SetSortName(QStringLiteral("Quill, Mara"));
    item.GenerateDisplayname();
    EXPECT_EQ(item.DisplayName(), QStringLiteral("Mara Quill"));
    item.SetSortName(QStringLiteral("a, b, c"));
    // Two commas leave no clear place to split, so the call changes nothing and the display name
    // from the step before remains.
    item.GenerateDisplayname();
    EXPECT_EQ(item.DisplayName(), QStringLiteral("Mara Quill"));

    // Old records' names: a plain value takes the second, else the first.
    TLookupItem plain(nullptr, nullptr);
    plain.SetDisplayName(QStringLiteral("old"));
    // Two empty names must not wipe a display name that is already there.
    plain.AssignNames(QString(), QString());
    EXPECT_EQ(plain.DisplayName(), QStringLiteral("old"));
    TSortLookupItem sorted(nullptr, nullptr);
    sorted.SetDisplayName(QStringLiteral("old"));
    // Unlike a plain value, a sort value does not take the first name as its display name when the
    // second is empty, so "old" stays.
    sorted.AssignNames(QStringLiteral("first"), QString());
    EXPECT_EQ(sorted.DisplayName(), QStringLiteral("old"));

    EXPECT_EQ(TLookupItem::GenerateSearchStringForLookupItem(nullptr), QString());
    item.SetSortName(QStringLiteral("Quill, Mara"));
    // The display name is still "Mara Quill" from above. The separator is a backslash followed by
    // the letter n, two characters, and not a line break.
    EXPECT_EQ(TLookupItem::GenerateSearchStringForLookupItem(&item), QStringLiteral("Mara Quill\\nQuill, Mara"));
}

TEST(LookupItemNamesTest, PersonSettingsChooseShownAndSortedNames)
{
    // Prefs is global, and both the shown name and the compare order of persons read it, so it
    // must exist before either is asked for.
    CreateGlobalPrefs();
    TPersonLookupItem a(nullptr, nullptr);
    // The two persons are chosen so that the orders disagree: by sort name Adams comes before
    // Young, by display name Ann comes before Zed. The sign of the comparison therefore shows
    // which name was used.
    a.SetDisplayName(QStringLiteral("Zed Adams"));
    a.SetSortName(QStringLiteral("Adams, Zed"));
    TPersonLookupItem b(nullptr, nullptr);
    b.SetDisplayName(QStringLiteral("Ann Young"));
    b.SetSortName(QStringLiteral("Young, Ann"));

    EXPECT_EQ(a.DisplayString(), QStringLiteral("Zed Adams"));
    EXPECT_LT(TLookupItem::CompareItems(&a, &b), 0); // by sort name
    Prefs->SetSortOnPersonDisplayName(true);
    EXPECT_GT(TLookupItem::CompareItems(&a, &b), 0); // by display name
    // Sorting on display names is still switched on at this point, so the last comparison shows
    // that showing sort names takes precedence over it.
    Prefs->SetShowPersonLookupSortNames(true);
    EXPECT_EQ(a.DisplayString(), QStringLiteral("Adams, Zed"));
    EXPECT_LT(TLookupItem::CompareItems(&a, &b), 0); // shown sort names sort by them
    AbandonGlobalPrefs();
}

TEST(LookupItemCompareTest, NilsAndEquivalence)
{
    TSortLookupItem a(nullptr, nullptr);
    a.SetDisplayName(QStringLiteral("Drama"));
    // A null item sorts before any real one and two nulls are equal, which keeps the order
    // consistent for lists with gaps.
    EXPECT_EQ(TLookupItem::CompareItems(nullptr, nullptr), 0);
    EXPECT_GT(TLookupItem::CompareItems(&a, nullptr), 0);
    EXPECT_LT(TLookupItem::CompareItems(nullptr, &a), 0);

    TSortLookupItem b(nullptr, nullptr);
    // Upper and lower case and surrounding spaces do not count when names are matched.
    b.SetDisplayName(QStringLiteral("  drama "));
    EXPECT_TRUE(a.IsEquivalent(&b, 0));
    b.SetDisplayName(QStringLiteral("Drastic"));
    EXPECT_FALSE(a.IsEquivalent(&b, 0));
    // The second argument limits how many leading characters are compared, and 0 compares the
    // whole name. With 3, "Drama" and "Drastic" both come down to "Dra"; a fourth character would
    // tell them apart.
    EXPECT_TRUE(a.IsEquivalent(&b, 3));
    b.SetDisplayName(QStringLiteral("Drama"));
    b.SetSortName(QStringLiteral("Other")); // the stored sort names differ
    EXPECT_FALSE(a.IsEquivalent(&b, 0));
    TLookupItem plain(nullptr, nullptr);
    plain.SetDisplayName(QStringLiteral("DRAMA"));
    EXPECT_TRUE(a.IsEquivalent(&plain, 0)); // a plain value has no sort level
    EXPECT_FALSE(a.IsEquivalent(nullptr, 0));

    // Same names, but only one has a link: an empty link against a filled one counts as a
    // difference and is not skipped as unknown.
    TURLLookupItem u1(nullptr, nullptr);
    TURLLookupItem u2(nullptr, nullptr);
    u1.SetDisplayName(QStringLiteral("Site"));
    u2.SetDisplayName(QStringLiteral("Site"));
    u2.SetURL(QStringLiteral("http://x.example"));
    EXPECT_FALSE(u1.IsEquivalent(&u2, 0));
}

TEST(LookupItemCopyTest, CopyCopyFromAndUpdate)
{
    TTestRoot root;
    TPersonLookupList list(&root, &root);
    auto* person = static_cast<TPersonLookupItem*>(list.AddNew());
    person->SetDisplayName(QStringLiteral("Mara Quill"));
    person->SetSortName(QStringLiteral("Quill, Mara"));
    person->SetURL(QStringLiteral("u"));
    person->SetImageURL(QStringLiteral("p"));

    // Called this way, Copy keeps the original's id, so the result stands for the same value and
    // is not a new entry in the list.
    std::unique_ptr<TDataItem> copy = person->Copy(&list, &list, true, true);
    // Copy returns the base type. The cast proves that the copy was made as a person and did not
    // lose the link and the photo address to a simpler class.
    auto* copied = dynamic_cast<TPersonLookupItem*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->RawID(), person->RawID());
    EXPECT_EQ(copied->GetSortName(), QStringLiteral("Quill, Mara"));
    EXPECT_EQ(copied->URL(), QStringLiteral("u"));
    EXPECT_EQ(copied->ImageURL(), QStringLiteral("p"));

    // CopyFrom takes nothing from a source of a simpler class.
    TLookupItem plain(nullptr, nullptr);
    plain.SetDisplayName(QStringLiteral("Plain"));
    copied->CopyFrom(&plain, false, false);
    EXPECT_EQ(copied->DisplayName(), QStringLiteral("Mara Quill"));

    // Update takes only the source's non-empty values.
    TPersonLookupItem source(nullptr, nullptr);
    // Only the link is set in the source, so after Update the link is the one value that may
    // differ; both names and the photo address "p" must stay.
    source.SetURL(QStringLiteral("new"));
    person->Update(&source, TIDSet());
    EXPECT_EQ(person->DisplayName(), QStringLiteral("Mara Quill"));
    EXPECT_EQ(person->GetSortName(), QStringLiteral("Quill, Mara"));
    EXPECT_EQ(person->URL(), QStringLiteral("new"));
    EXPECT_EQ(person->ImageURL(), QStringLiteral("p"));
}

TEST(LookupItemValueTest, FieldValuesAndEditing)
{
    TTestRoot root;
    TURLLookupList list(&root, &root);
    auto* item = static_cast<TURLLookupItem*>(list.AddNew());
    item->SetDisplayName(QStringLiteral("Site"));
    // Two references, so that field 1000 has a count to report, both as the text "2" and as the
    // number 2.
    item->IncRefCount();
    item->IncRefCount();
    EXPECT_EQ(item->getValueAsString(root.Field(1000), false), QStringLiteral("2"));
    EXPECT_EQ(item->getValueAsInteger(root.Field(1000)), 2);
    EXPECT_EQ(item->getValueAsString(root.Field(1018), false), QStringLiteral("Site"));
    // The sort name and link are written and read through their field ids, the route used by code
    // that knows a field but not the item's class.
    item->setValueFromStringForField(root.Field(1005), QStringLiteral("Sorted"));
    item->setValueFromStringForField(root.Field(1006), QStringLiteral("http://s.example"));
    EXPECT_EQ(item->getValueAsString(root.Field(1005), false), QStringLiteral("Sorted"));
    EXPECT_EQ(item->getValueAsString(root.Field(1006), false), QStringLiteral("http://s.example"));
    // An image file is set through updateFileref and not as a typed value, which agrees with field
    // 1014 being reported as not editable below.
    item->updateFileref(root.Field(1014), QStringLiteral("/i.png"));
    EXPECT_EQ(item->ImagePath(), QStringLiteral("/i.png"));

    // Whether a field can be edited depends on the class as well as the id: 1005 is refused by a
    // plain value, and 1016 is refused by a link value but accepted by a person. The reference
    // count, 1000, is not editable here.
    const std::pair<int, bool> editable[] = {{1000, false}, {1001, true}, {1005, true}, {1006, true},
                                             {1014, false}, {1016, false}, {1018, false}, {2, true}};
    for (const auto& [id, canEdit] : editable)
        EXPECT_EQ(item->CanEditValue(id), canEdit) << id;
    TLookupItem plain(nullptr, nullptr);
    EXPECT_FALSE(plain.CanEditValue(1005));
    TPersonLookupItem person(nullptr, nullptr);
    EXPECT_TRUE(person.CanEditValue(1016));
}

TEST(LookupItemXmlTest, ElementAndTextForms)
{
    TURLLookupItem item(nullptr, nullptr);
    item.SetRawID(12);
    item.SetDisplayName(QStringLiteral("Site & Co"));
    item.SetURL(QStringLiteral("www.site.example"));

    TXmlDocument doc;
    TXmlElement root = doc.CreateDocumentElement(QStringLiteral("publisher"));
    item.AddToXMLNode(root, 0);
    EXPECT_EQ(root.FirstChildElement(QStringLiteral("url")).Text(), QStringLiteral("http://www.site.example"));
    EXPECT_EQ(root.FirstChildElement(QStringLiteral("sortname")).Text(), QStringLiteral("Site & Co"));
    EXPECT_TRUE(root.FirstChildElement(QStringLiteral("scaledimage")).isNull()); // empty values are left out

    QBuffer text;
    text.open(QIODevice::WriteOnly);
    // The text form, unlike the element form, writes the link just as it is stored, without adding
    // a scheme.
    item.AddToXMLFile(text, xmlTessel, false);
    // The text form is written as UTF-16, so the bytes are viewed as 16-bit units and the length
    // is half the byte count.
    const QString written = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data().constData()),
                                               text.data().size() / 2);
    EXPECT_TRUE(written.contains(QStringLiteral("<id>12</id>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<url>www.site.example</url>")));
    EXPECT_TRUE(written.contains(QStringLiteral("Site &amp; Co")));

    QBuffer idOnly;
    idOnly.open(QIODevice::WriteOnly);
    // With xmlMCE and the last argument true, a value contributes nothing at all, not even an
    // empty element.
    item.AddToXMLFile(idOnly, xmlMCE, true);
    EXPECT_TRUE(idOnly.data().isEmpty());

    // Reading: the display name only with overwrite into an empty name; the
    // sort name and link only into empty ones.
    TURLLookupItem read(nullptr, nullptr);
    read.LoadFromXMLNode(root, false);
    EXPECT_TRUE(read.DisplayName().isEmpty());
    EXPECT_EQ(read.URL(), QStringLiteral("http://www.site.example"));
    // The same element is read a second time: the display name is still empty, so with overwrite
    // set it is now filled.
    read.LoadFromXMLNode(root, true);
    EXPECT_EQ(read.DisplayName(), QStringLiteral("Site & Co"));
}

TEST(LookupItemXmlTest, ElementFormCarriesTheValuesOwnUserDefinedValues)
{
    // The value's element holds its user-defined values beside its names,
    // as every item's does; reading the element takes both.
    TLookupTestRoot root;
    TSortLookupItem* source = root.mPublishers->GetLookupItemByName(QStringLiteral("Harbor Press"));
    source->AddUserDefinedValue(QStringLiteral("Founded"), QStringLiteral("string"), TListTypeSet{kListTypeLookup})
        ->SetValueFromString(QStringLiteral("1931"));
    TXmlDocument doc;
    // The user-defined values arrive as a complete document. Its root element is then reused for
    // the names, which puts both kinds of data side by side in one element.
    ASSERT_TRUE(doc.LoadFromString(source->UserDefinedValuesXMLText()));
    TXmlElement element = doc.DocumentElement();
    source->AddToXMLNode(element, 0);

    // The reading item is made in the same list and root as the source, so the field definition
    // that the value refers to by id can be found.
    TSortLookupItem* read = static_cast<TSortLookupItem*>(root.mPublishers->AddNew());
    read->LoadFromXMLNode(element, true);
    EXPECT_EQ(read->DisplayName(), QStringLiteral("Harbor Press"));
    // The lookup goes by the id of the field definition, which source and reader share, and not by
    // the id of the value itself.
    TUserDefinedValue* value = read->FindUserValueByID(source->UserValues().getItem(0)->DataField()->RawID());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringValue(), QStringLiteral("1931"));
}

namespace {

// Stands in for a real icon list. It records each path and returns 40 plus the number of pictures
// so far: 41 for the first, 42 for a second. An index of 42 would thus betray a repeated load.
class TFakeIcons : public TLookupIconList {
public:
    int AddPicture(const QString& path) override
    {
        paths.append(path);
        return 40 + static_cast<int>(paths.size());
    }
    QStringList paths;
};

} // namespace

TEST(LookupItemImageTest, IconsAreLoadedOnceAndTemplatePathsMustExist)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage(20, 10, QImage::Format_RGB32).save(picture);

    TLookupItem item(nullptr, nullptr);
    // With no image path the item uses the standard icon, index 2, and keeps that index.
    EXPECT_EQ(item.ImageIndexNormal(), 2);
    EXPECT_EQ(item.ImageIndexSelected(), 2); // the cached index
    TFakeIcons normal;
    SetLookupIconLists(&normal, nullptr);
    // Setting a path must discard the index 2 cached above, or the new picture would never be
    // loaded.
    item.SetImagePath(picture);
    EXPECT_EQ(item.ImageIndexNormal(), 41);
    // The second request has to be answered from the cached index; going back to the list would
    // add the path again and return 42.
    EXPECT_EQ(item.ImageIndexNormal(), 41);
    EXPECT_EQ(normal.paths.size(), 1);
    EXPECT_EQ(item.ImageIndexScaled(), -1); // no scaled list installed
    // The global setting holds a pointer to a local object, so it has to be cleared before the end
    // of this test.
    SetLookupIconLists(nullptr, nullptr);

    item.SetTemplateImagePath(picture);
    // A path to a file that does not exist is ignored and the earlier one stays, whereas an empty
    // path, further down, is accepted and clears the value.
    item.SetTemplateImagePath(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(item.TemplateImagePath(), picture);
    item.SetTemplateImagePath(QString());
    EXPECT_TRUE(item.TemplateImagePath().isEmpty());

    // The entry for "none" has fixed icons of its own, and its selected icon differs from the
    // normal one.
    TLookupItemNone none(nullptr, nullptr);
    EXPECT_EQ(none.ImageIndexNormal(), 5);
    EXPECT_EQ(none.ImageIndexSelected(), 6);
}

TEST(LookupItemImageTest, SetImagesStoresSmallCopies)
{
    QTemporaryDir dir;
    CreateGlobalPrefs();
    // The path ends in a slash because file names are appended straight to it. The folder does not
    // exist in the new temporary directory, so it has to be created before the copies can be
    // saved.
    Prefs->SetLookupItemImagesFolder(dir.filePath(QStringLiteral("icons")) + QLatin1Char('/'));
    const QString big = dir.filePath(QStringLiteral("big.PNG"));
    QImage(64, 48, QImage::Format_RGB32).save(big, "PNG");
    const QString templ = dir.filePath(QStringLiteral("t.png"));
    QImage(8, 8, QImage::Format_RGB32).save(templ);

    TLookupItem item(nullptr, nullptr);
    item.SetRawID(9);
    item.SetDisplayName(QStringLiteral("Harbor Press!"));
    item.SetImagePath(big);
    item.SetTemplateImagePath(templ);
    item.SetImages();
    // The file name is built from the display name without its space and exclamation mark, then
    // the id, then _i for the icon or _t for the template: "Harbor Press!" with id 9 gives
    // HarborPress9. The id keeps apart values whose names reduce to the same letters.
    EXPECT_EQ(item.ImagePath(), dir.filePath(QStringLiteral("icons/HarborPress9_i.jpg")));
    // The source is 64 by 48, yet the stored icon measures 16 by 16, the square size of a list
    // icon. The item now points at this copy and no longer at the original.
    EXPECT_EQ(QImage(item.ImagePath()).size(), QSize(16, 16));
    EXPECT_EQ(item.TemplateImagePath(), dir.filePath(QStringLiteral("icons/HarborPress9_t.png")));
    EXPECT_TRUE(QFile::exists(item.TemplateImagePath()));
    AbandonGlobalPrefs();
}

TEST(LookupItemXmlTest, PersonPhotoAddressOnlyFillsAnEmptyOne)
{
    TXmlDocument doc;
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("person"));
    // Both elements are present and the older form comes first, so the result shows that imageurl
    // is preferred whatever the order.
    element.AppendChild(QStringLiteral("image")).AppendText(QStringLiteral("http://a.example/old.jpg"));
    element.AppendChild(QStringLiteral("imageurl")).AppendText(QStringLiteral("http://a.example/new.jpg"));

    TPersonLookupItem empty(nullptr, nullptr);
    empty.LoadFromXMLNode(element, false);
    EXPECT_EQ(empty.ImageURL(), QStringLiteral("http://a.example/new.jpg"));

    TPersonLookupItem set(nullptr, nullptr);
    set.SetImageURL(QStringLiteral("http://mine.example/p.jpg"));
    // Even with overwrite set, an address that the person already has is kept.
    set.LoadFromXMLNode(element, true);
    EXPECT_EQ(set.ImageURL(), QStringLiteral("http://mine.example/p.jpg"));
}

namespace {

QByteArray PngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(12, 9, QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

// A server with a photo, a chain of redirects to it, a page that is no
// picture, a missing photo and a photo that takes long to come.
class PersonPhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The end of a download is announced to the main form. Making mNotices the target lets the
        // tests count these notices without any window.
        SetMainFormTarget(&mNotices);
        httplib::Server& server = mFake.server();
        server.Get("/photo.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(mPng.toStdString(), "image/png");
        });
        // /hop/N redirects N more times before it reaches the photo.
        server.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // N is the number of redirects still to come: /hop/3 leads to /hop/2, /hop/1 and then
            // the photo, three redirects in all.
            const int left = std::stoi(request.matches[1]);
            response.set_redirect(left > 1 ? "/hop/" + std::to_string(left - 1) : std::string("/photo.png"));
        });
        server.Get("/page.png", [](const httplib::Request&, httplib::Response& response) {
            // The reply succeeds and claims to be a PNG, so neither status nor content type gives
            // it away; only looking at the bytes does.
            response.set_content("<html><body>Not found</body></html>", "image/png");
        });
        server.Get("/slow.png", [this](const httplib::Request&, httplib::Response& response) {
            // Holds the reply back for up to 500 times 10 ms, about five seconds, but checks the
            // flag on every turn so that TearDown can end it early.
            for (int i = 0; i < 500 && !mRelease.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content(mPng.toStdString(), "image/png");
        });
        mBase = mFake.Start();
    }
    void TearDown() override
    {
        // Lets a slow handler that is still looping finish within about 10 ms, so the server need
        // not sit out the full delay.
        mRelease.store(true);
        SetMainFormTarget(nullptr);
    }

    std::unique_ptr<TPersonLookupItem> NewPerson(const QString& path)
    {
        auto person = std::make_unique<TPersonLookupItem>(nullptr, nullptr);
        person->SetImageURL(mBase + path);
        return person;
    }
    // Starts the card's load and waits for the thread's hand-over.
    void LoadCard(TPersonLookupItem& person)
    {
        // The count is taken before the load starts, so the helper can be used several times in
        // one test and still waits for the new notice.
        const std::size_t before = mNotices.count;
        person.LoadQuickSearchCardImage();
        ASSERT_TRUE(WaitFor([&] { return mNotices.count > before; }));
    }
    bool SlowRequestArrived()
    {
        for (const FakeHttpServer::Request& request : mFake.Requests())
            if (request.path == "/slow.png")
                return true;
        return false;
    }

    struct TNotices : QObject {
        std::size_t count = 0;
        bool event(QEvent* e) override
        {
            // Only the download notice is counted; other events go on to QObject so that they are
            // handled as usual.
            if (e->type() != UserMessageType(WM_QUICKSEARCHCOVERDOWNLOADFINISHED))
                return QObject::event(e);
            ++count;
            return true;
        }
    } mNotices;
    // mPng and mRelease are declared before the server, so they are destroyed after it. The
    // handlers use both through this.
    const QByteArray mPng = PngBytes();
    // Atomic because it is set on the test's thread while a handler reads it on a server thread.
    std::atomic<bool> mRelease{false};
    FakeHttpServer mFake;
    QString mBase;
};

} // namespace

TEST_F(PersonPhotoTest, DownloadedPhotoOrNothing)
{
    const struct {
        const char* path;
        bool photo;
    } cases[] = {
        {"/photo.png", true},
        {"/hop/3", true},     // three redirects are followed
        {"/hop/4", false},    // a fourth is not
        {"/page.png", false}, // an error page is no picture
        {"/missing.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto person = NewPerson(QString::fromLatin1(c.path));
        LoadCard(*person);
        EXPECT_EQ(person->QuickSearchCoverImageDataString(), c.photo ? mPng : QByteArray());
        // The finished thread object stays available after its notice, so its result can still be
        // asked for.
        EXPECT_EQ(person->QuickSearchCoverThread()->Success(), c.photo);
        EXPECT_FALSE(person->LoadingQuickSearchCover());
    }
}

TEST_F(PersonPhotoTest, PhotoIsKeptUntilTheAddressChanges)
{
    auto person = NewPerson(QStringLiteral("/photo.png"));
    LoadCard(*person);
    // The second load also ends with a notice, or LoadCard would time out, but it is served from
    // the photo already held: the server still counts one request.
    LoadCard(*person);
    EXPECT_EQ(mFake.Requests().size(), 1u);
    EXPECT_EQ(person->QuickSearchCoverImageDataString(), mPng);

    person->SetImageURL(mBase + QStringLiteral("/page.png"));
    // The old photo goes as soon as the address changes, before any new load, so a card cannot
    // show the picture of a different address.
    EXPECT_TRUE(person->QuickSearchCoverImageDataString().isEmpty());
    LoadCard(*person);
    EXPECT_EQ(mFake.Requests().size(), 2u);
}

TEST_F(PersonPhotoTest, StoppedDownloadsEndPromptly)
{
    // Aborted by the card: no photo, no notice, the thread ends at once.
    auto person = NewPerson(QStringLiteral("/slow.png"));
    person->LoadQuickSearchCardImage();
    // Waits until the server has the request, so that the abort strikes a transfer in progress and
    // not a thread that has yet to connect.
    ASSERT_TRUE(WaitFor([&] { return SlowRequestArrived(); }));
    QElapsedTimer timer;
    timer.start();
    person->QuickSearchCoverThread()->Abort();
    // The limit of 2500 ms is half of the handler's five seconds, so a thread that waited for the
    // reply would miss it.
    EXPECT_TRUE(person->QuickSearchCoverThread()->wait(2500));
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_TRUE(person->QuickSearchCoverLoadCancelled());
    EXPECT_FALSE(person->LoadingQuickSearchCover());
    // Gives a notice that might still be queued the chance to arrive; without this the count of
    // zero would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(mNotices.count, 0u);
    EXPECT_TRUE(person->QuickSearchCoverImageDataString().isEmpty());

    // A person freed while its photo comes does not wait for the reply.
    auto freed = NewPerson(QStringLiteral("/slow.png"));
    freed->LoadQuickSearchCardImage();
    // The first slow request is still in the server's log, so SlowRequestArrived would be true at
    // once; the count of two is what shows the second one has arrived.
    ASSERT_TRUE(WaitFor([&] { return mFake.Requests().size() == 2; }));
    timer.restart();
    // Destroys the person while its thread is still downloading, so the destructor has to deal
    // with the running thread and still return within the limit.
    freed.reset();
    EXPECT_LT(timer.elapsed(), 2500);
}
