// Series and characters with their records, XML and names, and the pick
// lists with initial values.
#include "BookFixtures.h"
#include "model/XmlValues.h"
#include "model/cCardCoverBatch.h"
#include "model/cFieldRefs.h"
#include "model/cLookupRefLists.h"
#include "platform/xml/XmlDocument.h"
#include "support/RecordBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Runs series and character lookup items through a book root that is built anew for each test.
// Values go in by setters, hand-made records, XML or JSON and come back through getters, field ids
// or a second item on the same list, so a reference such as the frequency can be compared by
// pointer. Tests that need the initial list values call Init first. The card tests add comics to
// the root and let a series search them for its cover and publisher, alone or within a batch.
class BookLookupsTest : public ::testing::Test {
protected:
    // Asks by name on a list that does not hold the name yet, and relies on the list making the
    // item. FindLookupItemByName is the call for looking without that expectation.
    TSeriesLookupItem* NewSeries(const QString& name)
    {
        return root.SeriesList()->GetLookupItemByName(name);
    }
    // AddNew returns the general item type. The cast is unchecked, so it holds only while the
    // characters list creates items of exactly this class.
    TAlmanexCharacterLookupItem* NewCharacter() { return static_cast<TAlmanexCharacterLookupItem*>(root.CharactersList()->AddNew()); }
    TDataField* Field(int id) { return root.Field(id); }

    // Declared before the root, so the texts are constructed first and destroyed last, and are
    // there for the root's whole life.
    TBookTexts texts;
    TTestBookRoot root;
};

// Reads the record and checks that exactly the record was consumed.
void ReadRecord(TLookupItem& item, TRecordBytes record)
{
    // A marker goes behind the record. A loader that reads one field too many swallows it, and one
    // that reads too few leaves other bytes in its place, so the integer read afterwards is 777
    // only when the lengths agree. The record is taken by value, so the caller's own stays without
    // the marker.
    record.Int(777);
    TRecordReader in(record);
    item.LoadFromStream(*in.reader, record.Base(), record.App());
    EXPECT_EQ(in.reader->ReadInteger(), 777) << "record not read in step";
}

TEST_F(BookLookupsTest, SeriesRecordKeepsEveryValue)
{
    // Without the initial values the list would have no item at index 2 to hand out below.
    root.FrequencyList()->Init();
    TSeriesLookupItem* series = NewSeries(QStringLiteral("Night Owls"));
    series->SetIssueCount(12);
    series->SetFrequency(root.FrequencyList()->getItem(2));
    series->SetComplete(true);
    series->SetISSN(QStringLiteral("1234-5678"));
    series->SetUrl(QStringLiteral("https://example.org/owls"));
    series->SetKvxSeriesID(4711);
    series->SetBackdrop(QStringLiteral("/covers/owls.jpg"));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { series->SaveToStream(writer); });

    // Built on the same list as the original, so the frequency stored in the record is resolved in
    // the same root. That is why the check below can compare the two frequencies as pointers.
    TSeriesLookupItem back(root.SeriesList(), root.SeriesList());
    // The versions given to the reader and the loader must match. 2341 lies above the gates at
    // 311, 420 and 510 that the next test covers, so all the optional fields are expected back.
    TRecordReader in(bytes, 340, 2341);
    back.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(back.DisplayName(), "Night Owls");
    EXPECT_EQ(back.IssueCount(), 12);
    EXPECT_EQ(back.Frequency(), root.FrequencyList()->getItem(2));
    EXPECT_TRUE(back.Complete());
    EXPECT_EQ(back.ISSN(), "1234-5678");
    EXPECT_EQ(back.Url(), "https://example.org/owls");
    EXPECT_EQ(back.KvxSeriesID(), 4711);
    EXPECT_EQ(back.Backdrop(), "/covers/owls.jpg");
    EXPECT_TRUE(back.IsEquivalent(series, 0));
}

TEST_F(BookLookupsTest, SeriesRecordGatesOnTheApplicationVersion)
{
    // One application version with the values a record of that version must give. Fields the
    // version did not have yet keep their defaults: an empty text or 0.
    struct TCase {
        int app;
        QString url;
        int kvxID;
        QString backdrop;
    };
    // 310 is the last version before the address appears at 311, while 420 and 510 are the first
    // versions with the online id and the backdrop. A gate moved by one in the wrong direction
    // therefore shows up in one of the rows.
    const TCase cases[] = {
        {310, {}, 0, {}},
        {420, "u", 9, {}},
        {510, "u", 9, "/b.jpg"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.app);
        TRecordBytes record(340, c.app);
        // The order is the record's layout and must not change. The 5 comes back as the issue
        // count, and the -1 stands where the frequency's id is read.
        record.BaseRecord(3).Str("S").Str("").Str("").Str("").Int(5).Int(-1).Bool(false).Str("");
        // Later versions only append to the record. For 420 the address and the 9 are written but
        // no backdrop, so the marker follows directly after the 9.
        if (c.app >= 311)
            record.Str("u");
        if (c.app >= 420)
            record.Int(9);
        if (c.app >= 510)
            record.Str("/b.jpg");
        TSeriesLookupItem series(root.SeriesList(), root.SeriesList());
        // The marker matters most here: a loader that read the address from a 310 record would
        // take the marker's bytes for text.
        ReadRecord(series, record);
        EXPECT_EQ(series.IssueCount(), 5);
        EXPECT_EQ(series.Frequency(), nullptr) << "an unknown id gives no item";
        EXPECT_EQ(series.Url(), c.url);
        EXPECT_EQ(series.KvxSeriesID(), c.kvxID);
        EXPECT_EQ(series.Backdrop(), c.backdrop);
    }
}

TEST_F(BookLookupsTest, SeriesEquivalenceAndOnlineIds)
{
    TSeriesLookupItem* a = NewSeries(QStringLiteral("Owls"));
    auto* b = static_cast<TSeriesLookupItem*>(root.SeriesList()->AddNew());
    // Lower case and a trailing blank: the name comparison has to see through both for the two
    // series to count as equal.
    b->SetDisplayName(QStringLiteral("owls "));
    b->SetISSN(TSeriesLookupItem::kEmptyISSN);
    EXPECT_TRUE(a->IsEquivalent(b, 0)) << "the edit mask's empty ISSN equals an empty one";
    EXPECT_TRUE(b->IsEquivalent(a, 0));
    // The complete flag separates the two comparisons. IsEquivalent takes it into account,
    // IsEquivalentTessel passes over it and turns false only when the online ids differ, here 3
    // against 0.
    b->SetComplete(true);
    EXPECT_FALSE(a->IsEquivalent(b, 0));
    EXPECT_TRUE(a->IsEquivalentTessel(b, 0));
    b->SetKvxSeriesID(3);
    EXPECT_FALSE(a->IsEquivalentTessel(b, 0));

    // The search by id must refuse 0 before comparing. Series a still has the id 0 and would
    // otherwise be returned for it.
    EXPECT_EQ(root.SeriesList()->GetLookupItemByKvxID(3), b);
    EXPECT_EQ(root.SeriesList()->GetLookupItemByKvxID(0), nullptr) << "series without an id have 0";
    EXPECT_EQ(root.SeriesList()->GetLookupItemByKvxID(-1), nullptr);
    EXPECT_EQ(root.SeriesList()->FindLookupItemByItem(nullptr), nullptr);
    EXPECT_EQ(root.SeriesList()->FindLookupItemByItem(a), a);
}

TEST_F(BookLookupsTest, SeriesValuesByField)
{
    root.FrequencyList()->Init();
    TSeriesLookupItem* series = NewSeries(QStringLiteral("Owls"));
    // Two numbers with different rules for zero: an issue count of 0 is shown as empty text, while
    // an online id of 0 is shown as the digit.
    EXPECT_EQ(series->getValueAsString(Field(lfIssueCount), false), "") << "0 issues is unknown";
    EXPECT_EQ(series->getValueAsString(Field(lfKvxSeriesID), false), "0");
    EXPECT_EQ(series->getValueAsString(Field(lfComplete), false), "No");
    EXPECT_TRUE(series->hasValueAsLookupItem(Field(lfFrequency)));
    // Only looks the name up and counts on Init having filled the list. The same pointer is used
    // below to see that the field refers to this item and not to a copy of the name.
    TLookupItem* weekly = root.FrequencyList()->FindLookupItemByName(QStringLiteral("Weekly"));
    series->setValueAsLookupItem(Field(lfFrequency), weekly, nullptr, caReplace);
    EXPECT_EQ(series->getValueAsLookupItem(Field(lfFrequency), false), weekly);
    EXPECT_EQ(series->getValueAsString(Field(lfFrequency), false), "Weekly");
    series->updateFileref(Field(lfSeriesBackdrop), QStringLiteral("/x.png"));
    EXPECT_EQ(series->getValueAsString(Field(lfSeriesBackdrop), false), "/x.png");

    // The frequency's uses come from the series.
    root.RefreshLookupListRefCountForLookupLists(root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(lfFrequency));
    // One series refers to Weekly, so the refresh has to arrive at 1. The count is read after the
    // refresh because setting the field is not relied on to keep it current.
    EXPECT_EQ(weekly->RefCount(), 1);
}

TEST_F(BookLookupsTest, SeriesXmlRoundTripAndBackdropRules)
{
    root.FrequencyList()->Init();
    TSeriesLookupItem* series = NewSeries(QStringLiteral("Owls"));
    series->SetIssueCount(7);
    series->SetFrequency(root.FrequencyList()->GetLookupItemByName(QStringLiteral("Monthly")));
    series->SetComplete(true);
    series->SetISSN(QStringLiteral("1111-2222"));
    series->SetKvxSeriesID(42);
    series->SetBackdrop(QStringLiteral("/b/owls.jpg"));
    TXmlDocument doc;
    // The same element is handed from the writer to the reader without passing through text, so
    // this covers the choice of elements and attributes but not the parsing of a file.
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("series"));
    series->AddToXMLNode(element, 0);
    // The flag has a machine-readable attribute besides the element, so reading it back need not
    // depend on a localised Yes or No.
    EXPECT_EQ(element.FirstChildElement(QStringLiteral("complete")).Attribute(QStringLiteral("boolvalue")), "1");

    TSeriesLookupItem back(root.SeriesList(), root.SeriesList());
    back.LoadFromXMLNode(element, true);
    EXPECT_EQ(back.DisplayName(), "Owls");
    EXPECT_EQ(back.IssueCount(), 7);
    // Pointer equality: the frequency must be found in the list again, not added a second time
    // under the same name.
    EXPECT_EQ(back.Frequency(), series->Frequency());
    EXPECT_EQ(back.ISSN(), "1111-2222");
    EXPECT_EQ(back.KvxSeriesID(), 42);
    EXPECT_EQ(back.Backdrop(), "/b/owls.jpg");

    TXmlDocument remote;
    // The checks below would say nothing about the rules if the text did not parse, so a parse
    // failure ends the test here.
    ASSERT_TRUE(remote.LoadFromString(QStringLiteral(
        "<series><frequency>Fortnightly</frequency><backdrop>https://img.example/b.jpg</backdrop></series>")));
    TSeriesLookupItem fresh(root.SeriesList(), root.SeriesList());
    fresh.LoadFromXMLNode(remote.DocumentElement(), false);
    EXPECT_TRUE(fresh.Backdrop().isEmpty()) << "a web address is never a backdrop path";
    // A fatal check, because the next line dereferences the frequency.
    ASSERT_NE(fresh.Frequency(), nullptr);
    EXPECT_EQ(fresh.Frequency()->DisplayName(), "Fortnightly") << "a missing frequency is added";
}

TEST_F(BookLookupsTest, QuickSearchCardCoverLooksAtEveryItemOfTheSeries)
{
    QTemporaryDir folder;
    const QString cover = folder.filePath(QStringLiteral("last.jpg"));
    QFile file(cover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough. The search needs a file that exists, and the load is compared by its raw
    // bytes, not as a picture.
    file.write("x");
    file.close();
    TSeriesLookupItem* series = NewSeries(QStringLiteral("Owls"));
    TLookupItem* publisher = root.PublisherList()->GetLookupItemByName(QStringLiteral("Hoot Press"));
    TTestBookItem* first = root.AddItem();
    first->MainSection()->SetSeries(series);
    first->SetPublisher(dynamic_cast<TURLLookupItem*>(publisher));
    // A path without a file behind it. The search must pass over it and go on to the series' next
    // item.
    first->SetCoverFront(folder.filePath(QStringLiteral("missing.jpg")));
    // This comic has the good cover but no series. Once the last item's cover is cleared at the
    // end, the empty answer shows that this one was not taken by mistake.
    root.AddItem()->SetCoverFront(cover);
    TTestBookItem* last = root.AddItem();
    last->MainSection()->SetSeries(series);
    last->SetCoverFront(cover);

    EXPECT_EQ(series->GetQuickSearchCardCover(), cover) << "the last item is searched too";
    EXPECT_EQ(series->GetQuickSearchCardBottomString(), "Hoot Press");
    // The card's cover is loaded in the background from that file.
    series->LoadQuickSearchCardImage();
    QElapsedTimer timer;
    timer.start();
    // The result needs the event loop to be delivered, so events are processed while waiting.
    // After 5000 ms the loop gives up, and the check behind it fails instead of the test hanging.
    while (series->QuickSearchCoverImageDataString().isEmpty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(series->QuickSearchCoverImageDataString(), QByteArray("x"));
    series->CancelQuickSearchCoverLoad();
    EXPECT_TRUE(series->GetQuickSearchCardCover().isEmpty()) << "a cancelled load stops the search";
    series->LoadQuickSearchCardImage();
    EXPECT_FALSE(series->QuickSearchCoverLoadCancelled()) << "a new load starts uncancelled";
    // The only remaining comic of the series names the missing file, so nothing is left to find
    // even though the search is no longer cancelled.
    last->SetCoverFront(QString());
    EXPECT_TRUE(series->GetQuickSearchCardCover().isEmpty());
}

// A batch of cards reads each series' items from one walk of the
// collection: every card's cover and publisher must be what a walk of its
// own finds, in a fresh batch after each change of the collection.
TEST_F(BookLookupsTest, CardCoverBatchAnswersAsTheWalkAfterEachChange)
{
    QTemporaryDir folder;
    // Makes a one-byte file and returns its path. The file is closed, and so written out, when the
    // QFile goes out of scope. EXPECT is used because a fatal ASSERT cannot stand in a function
    // that returns a value.
    const auto makeCover = [&folder](const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return folder.filePath(name);
    };
    const QString coverA = makeCover(QStringLiteral("a.jpg"));
    const QString coverB = makeCover(QStringLiteral("b.jpg"));
    const QString missing = folder.filePath(QStringLiteral("missing.jpg"));
    // The order fixes the indexes used throughout: 0 is Owls, 1 Larks, 2 Wrens and 3 Crows.
    std::vector<TSeriesLookupItem*> series;
    for (const char* name : {"Owls", "Larks", "Wrens", "Crows"})
        series.push_back(NewSeries(QString::fromLatin1(name)));
    auto* press = dynamic_cast<TURLLookupItem*>(root.PublisherList()->GetLookupItemByName(QStringLiteral("Hoot Press")));
    auto* other = dynamic_cast<TURLLookupItem*>(root.PublisherList()->GetLookupItemByName(QStringLiteral("Caw Books")));
    // Appends a comic at the end of the collection, so the order of the calls is the order in
    // which the searches meet the comics. A null series or publisher is allowed and leaves the
    // comic without one.
    const auto add = [&](TSeriesLookupItem* of, const QString& cover, TURLLookupItem* publisher) {
        TTestBookItem* item = root.AddItem();
        item->MainSection()->SetSeries(of);
        item->SetCoverFront(cover);
        item->SetPublisher(publisher);
        return item;
    };
    // Owls: the cover on the third item, the publisher on the second.
    add(series[0], missing, nullptr);
    TTestBookItem* owlsSecond = add(series[0], QString(), press);
    TTestBookItem* owlsThird = add(series[0], coverA, other);
    // Larks: no cover at all; Wrens: the first item's; Crows: no items.
    add(series[1], missing, other);
    add(series[2], coverB, press);
    // Belongs to no series although it has a cover and a publisher. Neither may turn up on a card,
    // least of all on that of Crows, which has no comics yet.
    add(nullptr, coverA, press);

    // Asks every series twice. The first loop runs while this function has no batch of its own, so
    // its answers are the reference. The second runs while a batch is alive. The batch is made
    // anew on each call, after the collection has changed, because an index from an earlier step
    // would not know of the change.
    const auto expectBatchAsWalk = [&](const char* step) {
        std::vector<std::pair<QString, QString>> walked;
        for (TSeriesLookupItem* value : series) {
            const QString cover = value->GetQuickSearchCardCover();
            walked.emplace_back(cover, value->GetQuickSearchCardBottomString());
        }
        // Never passed to anything: it takes effect by being in scope, so it must stay alive until
        // the last question of the loop below.
        const TCardCoverBatch batch;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const QString cover = series[i]->GetQuickSearchCardCover();
            EXPECT_EQ(cover, walked[i].first) << step << ": " << qPrintable(series[i]->DisplayName());
            EXPECT_EQ(series[i]->GetQuickSearchCardBottomString(), walked[i].second)
                << step << ": " << qPrintable(series[i]->DisplayName());
        }
    };
    expectBatchAsWalk("as made");
    EXPECT_EQ(series[0]->GetQuickSearchCardCover(), coverA);
    EXPECT_EQ(series[0]->GetQuickSearchCardBottomString(), "Hoot Press") << "the first publisher on the way";

    // Crows gets its first comic and Larks its first cover that exists. Both had empty covers
    // before, so an index kept from the last step would give the old empty answer.
    add(series[3], coverB, other);
    add(series[1], coverA, press);
    expectBatchAsWalk("comics added");
    EXPECT_EQ(series[1]->GetQuickSearchCardCover(), coverA);

    // Extract hands the comic's ownership back, and reset destroys it at once. owlsSecond dangles
    // from here on and must not be used again. With it gone, the first publisher among the Owls
    // comics is the third one's.
    root.ItemList()->Extract(owlsSecond).reset();
    expectBatchAsWalk("a comic removed");
    EXPECT_EQ(series[0]->GetQuickSearchCardBottomString(), "Caw Books");

    // Owls keeps only the comic with the missing file, so its cover becomes empty, while Wrens
    // gains a second comic.
    owlsThird->MainSection()->SetSeries(series[2]);
    expectBatchAsWalk("a comic's series changed");
    EXPECT_TRUE(series[0]->GetQuickSearchCardCover().isEmpty());

    // No fixed answer is expected for this step, only that the batch and the walk treat the status
    // alike.
    owlsThird->SetCollectionStatus(csWanted);
    expectBatchAsWalk("a comic's status changed");

    // Batches nest; the inner one leaves the outer one's index in place.
    const TCardCoverBatch outer;
    {
        const TCardCoverBatch inner;
        EXPECT_EQ(series[2]->GetQuickSearchCardCover(), coverA) << "the moved comic comes first in the list";
    }
    // Asked after the inner batch has ended. Its end must put the outer batch back in charge, and
    // Crows still answers with the comic added above.
    EXPECT_EQ(series[3]->GetQuickSearchCardCover(), coverB);
}

TEST_F(BookLookupsTest, CharacterSortAndDisplayNames)
{
    // Makes "The" the only article while the object lives. The expected sort names depend on it,
    // so it has to come before the first GenerateSortName.
    TBookArticlesScope articles({QStringLiteral("The")});
    // Two words with a leading article are turned round: "The Flash" gives "Flash, The". With more
    // words the article is dropped: "The Amazing Spider-Man" gives "Amazing Spider-Man". A name
    // with a comma is turned back to first name first, unless an article follows the comma. Other
    // names of several words stay as they are, and a single word takes the display name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("The Flash"), QStringLiteral("Flash, The")},
        {QStringLiteral("Wayne, Bruce"), QStringLiteral("Bruce Wayne")},
        {QStringLiteral("Peter Benjamin Parker"), QStringLiteral("Peter Benjamin Parker")},
        {QStringLiteral("The Amazing Spider-Man"), QStringLiteral("Amazing Spider-Man")},
        {QStringLiteral("Spider-Man, The"), QStringLiteral("Spider-Man, The")},
        {QStringLiteral("Élodie Brûlé"), QStringLiteral("Élodie Brûlé")},
        {QStringLiteral("Batman"), QStringLiteral("Shown")},
    };
    for (const auto& [name, sortName] : cases) {
        SCOPED_TRACE(name.toStdString());
        TAlmanexCharacterLookupItem* character = NewCharacter();
        // The same text for every case, so a sort name of "Shown" can only have come from the
        // display name. That happens for "Batman" alone.
        character->SetDisplayName(QStringLiteral("Shown"));
        character->SetName(name);
        character->GenerateSortName();
        EXPECT_EQ(character->StoredSortName(), sortName);
    }

    TAlmanexCharacterLookupItem* batman = NewCharacter();
    batman->SetName(QStringLiteral("Batman"));
    batman->SetRealName(QStringLiteral("Bruce Wayne"));
    // The display name is put together as the name with the real name in brackets, and the
    // brackets go when the real name is empty.
    batman->GenerateDisplayname();
    EXPECT_EQ(batman->DisplayName(), "Batman (Bruce Wayne)");
    batman->SetRealName(QString());
    batman->GenerateDisplayname();
    EXPECT_EQ(batman->DisplayName(), "Batman");
    batman->SetName(QString());
    batman->GenerateDisplayname();
    EXPECT_EQ(batman->DisplayName(), "Batman") << "an empty result keeps the old display name";
    EXPECT_EQ(batman->GetSortName(), "") << "neither sort name nor name";
}

TEST_F(BookLookupsTest, CharacterRecordXmlAndEquivalence)
{
    TAlmanexCharacterLookupItem* character = NewCharacter();
    character->SetDisplayName(QStringLiteral("Batman (Bruce Wayne)"));
    character->SetName(QStringLiteral("Batman"));
    character->SetRealName(QStringLiteral("Bruce Wayne"));
    character->SetAlmanexId(77);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { character->SaveToStream(writer); });
    TAlmanexCharacterLookupItem back(root.CharactersList(), root.CharactersList());
    TRecordReader in(bytes, 340, 2341);
    back.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(back.Name(), "Batman");
    EXPECT_EQ(back.RealName(), "Bruce Wayne");
    EXPECT_EQ(back.AlmanexId(), 77);
    EXPECT_TRUE(back.IsEquivalent(character, 0));
    EXPECT_EQ(back.getValueAsString(Field(lfName), false), "Batman");
    EXPECT_TRUE(back.CanEditValue(lfRealName));

    TXmlDocument doc;
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("character"));
    character->AddToXMLNode(element, 0);
    TAlmanexCharacterLookupItem fromXml(root.CharactersList(), root.CharactersList());
    fromXml.LoadFromXMLNode(element, true);
    EXPECT_EQ(fromXml.DisplayName(), "Batman (Bruce Wayne)");
    EXPECT_EQ(fromXml.RealName(), "Bruce Wayne");

    fromXml.SetRealName(QStringLiteral("Dick Grayson"));
    EXPECT_FALSE(fromXml.IsEquivalent(character, 0));
    TAlmanexCharacterLookupItem unnamed(root.CharactersList(), root.CharactersList());
    // Only a display name is set, equal to the other character's. The comparison must then not
    // fail because Name and RealName are empty on one side.
    unnamed.SetDisplayName(QStringLiteral("Batman (Bruce Wayne)"));
    EXPECT_TRUE(unnamed.IsEquivalent(character, 0)) << "without names the display names decide";
    // An item of another class is passed on purpose. The comparison has to check the type before
    // it reads character fields.
    EXPECT_FALSE(character->IsEquivalent(root.SeriesList()->GetLookupItemByName(QStringLiteral("X")), 0));

    TAlmanexCharacterLookupItem json(root.CharactersList(), root.CharactersList());
    json.LoadFromJSON(QJsonObject{{"name", "Robin"}, {"realname", "Dick Grayson"}});
    EXPECT_EQ(json.Name(), "Robin");
    EXPECT_EQ(json.RealName(), "Dick Grayson");
}

TEST_F(BookLookupsTest, OldCharacterRecordsMakeNamesFromTheirParts)
{
    // A person layout of base version 300 (first name s1, last name s2), then s4.
    TRecordBytes record(300, 320);
    // The stored "Bat" appears in none of the expected values. The real name is joined from
    // "Bruce" and "Wayne", the last string becomes the name, and the display name is rebuilt from
    // the two.
    record.BaseRecord(8).Str("Bat").Str("").Str("").Str("Wayne").Str("").Str("").Str("Bruce").Str("").Str("Batman");
    TAlmanexCharacterLookupItem character(root.CharactersList(), root.CharactersList());
    ReadRecord(character, record);
    EXPECT_EQ(character.RealName(), "Bruce Wayne");
    EXPECT_EQ(character.Name(), "Batman");
    EXPECT_EQ(character.StoredSortName(), "Batman");
    EXPECT_EQ(character.DisplayName(), "Batman (Bruce Wayne)");

    // Without s4 (application version 310) the real name goes.
    TRecordBytes older(300, 310);
    // One string shorter than the record above. The marker added by ReadRecord proves that the
    // loader does not look for the last string at version 310. The joined name then becomes the
    // name itself.
    older.BaseRecord(9).Str("Bat").Str("").Str("").Str("Wayne").Str("").Str("").Str("Bruce").Str("");
    TAlmanexCharacterLookupItem plain(root.CharactersList(), root.CharactersList());
    ReadRecord(plain, older);
    EXPECT_EQ(plain.Name(), "Bruce Wayne");
    EXPECT_TRUE(plain.RealName().isEmpty());
    EXPECT_EQ(plain.DisplayName(), "Bruce Wayne");
}

TEST_F(BookLookupsTest, InitialListsAreSortedLocalisedValues)
{
    root.Init();
    const auto names = [](TLookupList* list) {
        QStringList result;
        for (int i = 0; i < list->Count(); ++i)
            result.append(list->getItem(i)->DisplayName());
        return result;
    };
    const QStringList countries = names(root.CountryList());
    EXPECT_EQ(countries.size(), 15);
    EXPECT_TRUE(countries.contains("Great Britain"));
    // Compares with QString's own less-than, which goes by character codes and not by the rules of
    // a language.
    EXPECT_TRUE(std::is_sorted(countries.begin(), countries.end()));
    EXPECT_EQ(names(root.LanguageList()).size(), 9);
    EXPECT_TRUE(names(root.LanguageList()).contains("Danish"));
    const QStringList frequencies = names(root.FrequencyList());
    EXPECT_EQ(frequencies.size(), 7);
    EXPECT_TRUE(std::is_sorted(frequencies.begin(), frequencies.end()));
    EXPECT_EQ(root.SeriesList()->Count(), 0) << "a new collection has no series";
}

TEST_F(BookLookupsTest, PickListColumnsOfSeriesAndCharacters)
{
    // The current root is global and the fixture's root dies with the test, so it is set back to
    // null at the end. The checks in between are not fatal, so that line is reached even when one
    // fails.
    SetCurrentRoot(&root);
    // Collects the raw field ids in list order. The cast is unchecked, so only lookup fields may
    // be passed. Comparing whole vectors checks the order of the columns as well as their choice.
    const auto columns = [](TDataField* field) {
        std::vector<int> ids;
        TColumnFieldRefList& list = static_cast<TLookupDataField*>(field)->getFieldList();
        for (int i = 0; i < list.Count(); ++i)
            ids.push_back(list.getItem(i)->Field()->RawID());
        return ids;
    };
    EXPECT_EQ(columns(Field(dfSeries)), (std::vector<int>{1005, 1001, 2000, 2001, 2002, 1006, 2006, 1000}));
    EXPECT_EQ(columns(Field(dfCharacters)), (std::vector<int>{1005, 2004, 2007, 1006, 1000}));
    SetCurrentRoot(nullptr);
}

} // namespace
