// The comic's XML text forms for the phone app and the online collection
// service: a fully filled comic through both, the service reader on replies
// that leave elements out, and the small readers of online replies.
#include "ComicFixtures.h"
#include "comic/ComicTables.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cLoans.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cURLItem.h"
#include "services/XmlUtils.h"
#include "support/GlobalPrefsScope.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <map>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Text that must be escaped in every form.
const QString kMarkup = QStringLiteral("Ünïcødé ✓ 日本語 \"quoted\" <&> ;semi");

// The item as the service form writes it, as one element.
QString WrittenItem(TComic& comic, TXMLType xmlType, bool idOnly = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    comic.AddToXMLFile(buffer, xmlType, idOnly);
    // The form is a run of sibling elements with no root of its own, so a comic element is put
    // around the text to make it parse as one document. Callers then take the document element as
    // the item.
    return QStringLiteral("<comic>") + StreamText(buffer) + QStringLiteral("</comic>");
}

// The fields the service form carries, by field id.
const std::vector<int> kServiceFields = {
    dfISBN, dfIssueNr, dfIssueExt, dfQZComicID, dfLocation, dfStore, dfOwner, dfPublisher, dfFormat,
    dfPublicationDate, dfPurchaseDate, dfReadingDate, dfReadIt, kFieldIndex, dfCollectionStatus, dfPurchasePrice,
    dfTitle, dfSubTitle, dfTitleSort, dfPageCount, dfNotes, dfPlot, dfMyRating, dfSeries, dfTag, dfQuantity,
    dfSeriesGroup, dfEdition, dfCrossover, dfStoryArc, dfImprint, dfAge, dfCoverPrice, dfReleaseDate, dfDateAdded,
    dfGraderNotes, dfGradingcompany, dfKeyComic, dfKeyComicReason, dfKeyCategory, dfSignedBy, dfSlabbed, dfGrade,
    dfCurrentPrice, dfLanguage, dfCountry, dfGenre, dfSoldPrice, dfSoldDate, dfBaggedDate, dfCertNumber,
    dfPageQuality, dfLabelType, dfWriter, dfInker, dfCoverPainter, dfCharacters, dfCovrPriceValue};

// Texts are keyed by field id because two collections have different field objects for the same
// id. Pass the root that the comic belongs to: the field is looked up there before the comic is
// asked for its text.
std::map<int, QString> ServiceValues(TComicFileRoot& root, TComic& comic)
{
    std::map<int, QString> values;
    for (int id : kServiceFields)
        values[id] = comic.getValueAsString(root.Field(id), false);
    return values;
}

// Two collections take part. The root member plays the user's open collection and is the current
// root while a test runs; the service member holds comics read from replies. A reader that files a
// lookup item in the current root instead of the comic's own root is caught by this split.
class ComicXmlServicesTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    // The test framework runs this before the fixture's members are destroyed, so the global
    // current root is cleared while the collection it points to still exists.
    void TearDown() override { SetCurrentRoot(nullptr); }

    // This looks in the open collection only. Values of a comic in the service collection need
    // that collection's own field, as ServiceValues does with its root argument.
    TDataField* Field(int id) { return root.Field(id); }

    // A comic with every value the service forms carry.
    TComic* FullComic()
    {
        // The lookup values come from root's lists, and GetLookupItemByName supplies an item even
        // for a name the new collection does not hold yet. Later tests rely on exact numbers and
        // counts set here, so a changed value must be followed through their expectations.
        TComic* comic = root.AddComic();
        comic->SetStoredTesselHash(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
        // A comic id other than 0 makes this a linked comic. The custom credits test sets it back
        // to 0 to get the unlinked case.
        comic->SetQZComicID(4711);
        // This equals the online id given to the series further down. The link id test changes it
        // to 7 so that the comic's id and the series' own id can be told apart.
        comic->SetQZSeriesID(815);
        comic->SetIssueNr(42);
        comic->SetIssueExt(QStringLiteral("Äb"));
        comic->SetISBN(QStringLiteral("75960608936800111"));
        comic->SetCoverFront(QStringLiteral("/covers/front ✓.jpg"));
        comic->SetLocation(root.LocationList()->GetLookupItemByName(QStringLiteral("Box 3")));
        comic->SetStore(root.StoreList()->GetLookupItemByName(kMarkup));
        comic->Set_Owner(root.OwnerList()->GetLookupItemByName(QStringLiteral("Zoë")));
        comic->setValueFromStringForField(Field(dfPublisher), QStringLiteral("Marvelous Ünion"));
        comic->SetFormat(root.FormatList()->GetLookupItemByName(QStringLiteral("Graphic Novel")));
        // Dates may be partial: a day of 0 leaves the day out, so this one is March 1963 without a
        // day. The bagged date below does the same for November 1999.
        SetTestDate(root, comic->PublicationDate(), QStringLiteral("1963"), 3, 0);
        SetTestDate(root, comic->PurchaseDate(), QStringLiteral("2001"), 12, 24);
        SetTestDate(root, comic->ReadingDate(), QStringLiteral("2002"), 1, 2);
        comic->SetReadTimes(1);
        comic->SetIndex(17);
        comic->SetCollectionStatus(csForSale);
        comic->SetPurchasePrice(49900);
        comic->SetQuantity(3);
        comic->SetSeriesGroup(root.SeriesGroupList()->GetLookupItemByName(QStringLiteral("Group")));
        comic->SetEdition(root.EditionList()->GetLookupItemByName(QStringLiteral("Édition ✦ variante")));
        comic->SetCrossover(root.CrossoverList()->GetLookupItemByName(QStringLiteral("Crisis")));
        comic->SetStoryArc(root.StoryArcList()->GetLookupItemByName(QStringLiteral("Arc ①")));
        comic->SetImprint(root.ImprintList()->GetLookupItemByName(QStringLiteral("Imprint & Co")));
        comic->SetAge(root.AgeList()->GetLookupItemByName(QStringLiteral("Silver Age")));
        comic->SetCoverPrice(1200);
        SetTestDate(root, comic->ReleaseDate(), QStringLiteral("1963"), 1, 10);
        comic->SetDateAdded(45000.5);
        comic->SetGraderNotes(QStringLiteral("line one, line two ✓"));
        comic->SetGradingCompany(root.GradingCompanyList()->GetLookupItemByName(QStringLiteral("CGC")));
        comic->SetKeyComic(2);
        comic->SetKeyComicReason(kMarkup);
        comic->KeyCategory().Add(root.KeyCategoryList()->GetLookupItemByName(QStringLiteral("First appearance")));
        comic->KeyCategory().Add(root.KeyCategoryList()->GetLookupItemByName(QStringLiteral("Origin")));
        comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Stan Ł.")));
        comic->SetSlabbed(cbChecked);
        comic->SetGrade(25);
        // The round trip compares field texts, not this number, so digits which the text does not
        // show are not checked. The item XML tests compare the price numbers themselves and use
        // whole cents for that.
        comic->SetCurrentPrice(123456789);
        comic->SetLanguage(root.LanguageList()->GetLookupItemByName(QStringLiteral("Français")));
        comic->SetCountry(root.CountryList()->GetLookupItemByName(QStringLiteral("België")));
        comic->Genre().Add(root.GenreList()->GetLookupItemByName(QStringLiteral("Horror")));
        comic->Genre().Add(root.GenreList()->GetLookupItemByName(kMarkup));
        comic->Tag().Add(root.TagList()->GetLookupItemByName(QStringLiteral("signed copy")));
        comic->SetSoldPrice(2500000);
        SetTestDate(root, comic->SoldDate(), QStringLiteral("2023"), 1, 1);
        SetTestDate(root, comic->BaggedDate(), QStringLiteral("1999"), 11, 0);
        comic->SetCertNumber(QStringLiteral("0123456789-001"));
        comic->SetCustomLabel(QStringLiteral("label-ÄÖ"));
        comic->SetPageQuality(17);
        // Label type 13 is a useful value because it differs from its list id, 14. A reader or
        // writer that skipped the conversion would give back another label, which a value like 1,
        // whose list id is also 1, would not reveal.
        comic->SetLabelType(13);
        comic->CovrPrice().SetCovrPriceId(99);
        comic->CovrPrice().SetGrade(QStringLiteral("9.8"));
        comic->CovrPrice().SetValue(12345000);
        comic->CovrPrice().SetSlabbed(true);
        comic->Links().AddTypedURL(QStringLiteral("Site"), QStringLiteral("https://example.org/ü?a=1&b=2"),
                                   kURLTypeURL);
        // This second link is a local movie and exists to be left out: the service form carries
        // the web link alone, so the comic read back has one link where this one has two.
        comic->Links().AddTypedURL(QString(), QStringLiteral("/local/movie.mp4"), kURLTypeMovie);

        TComicSection* main = comic->MainComicSection();
        main->SetTitle(QStringLiteral("Nuit blanche"));
        main->SetSubTitle(kMarkup);
        main->SetTitleSort(QStringLiteral("Blanche, Nuit"));
        // The line breaks are CR LF on purpose. An XML parser turns a raw CR LF into LF, which the
        // phone test allows for in its expected texts, while the service round trip compares notes
        // and plot with the original's field texts.
        main->SetNotes(QStringLiteral("Notes ] with\r\ntwo lines"));
        main->SetPlot(QStringLiteral("Once…\r\nand again <b>"));
        main->SetMyRating(8);
        main->SetPageCount(36);
        main->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Spider ✓")));
        // The online id sits on the series item, not on the comic, so it is shared by comics that
        // use the same series. The round trip expects 815 on the new collection's series too.
        main->Series()->SetKvxSeriesID(815);
        // Three roles give the three credits that later tests count. The role's number is part of
        // the person's name, so a person who came back under another role would show up as a wrong
        // text.
        for (int role : {dfWriter, dfInker, dfCoverPainter})
            comic->setValueAsLookupItem(Field(role), root.CreditList()->GetLookupItemByName(
                                                         QStringLiteral("Person %1 ✓").arg(role)),
                                        nullptr, caAdd);
        comic->setValueAsLookupItem(Field(dfCharacters),
                                    root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero")), nullptr, caAdd);
        return comic;
    }

    // A comic of a second collection (the service's own items), reading a reply.
    TComic* ReadIntoServiceRoot(const QString& xml)
    {
        // The comic is added to the service collection while root stays the current one, as when a
        // reply is read with the user's collection open. EXPECT is used because the ASSERT macros
        // return without a value and do not compile in a function that returns a pointer.
        TXmlDocument doc;
        EXPECT_TRUE(doc.LoadFromString(xml)) << doc.ErrorText().toStdString();
        TComic* comic = service.AddComic();
        comic->LoadTesselFieldsFromXMLNode(doc.DocumentElement());
        return comic;
    }

    // Reads a reply into a comic that already has values, which shows what is kept and what is
    // reset. A failed ASSERT leaves this function but not the calling test, so the test's later
    // checks still run.
    void Read(TComic& comic, const QString& xml)
    {
        TXmlDocument doc;
        ASSERT_TRUE(doc.LoadFromString(xml)) << doc.ErrorText().toStdString();
        comic.LoadTesselFieldsFromXMLNode(doc.DocumentElement());
    }

    // Members are constructed in this order and destroyed in reverse, so the preferences and texts
    // are in place before either collection is made and outlast both. Keep the collections last.
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TComicFileRoot service;
};

// --- The online collection service's form ---

TEST_F(ComicXmlServicesTest, AFullComicComesBackThroughTheServiceForm)
{
    TComic* was = FullComic();
    // The loan is made in the collection's own list and given its comic first. LinkLoansToItems
    // comes after that, so that the comic has its loan by the time the form is written.
    auto* loan = static_cast<TLoanInfo*>(root.LoanList().AddNew());
    loan->SetItem(was);
    loan->SetLoaner(root.LoanerList()->GetLookupItemByName(QStringLiteral("Zoë")));
    loan->SetLoanDate(45000);
    root.LinkLoansToItems();
    TCollectionObject* shelf = root.CollectionList().AddNew();
    shelf->SetDisplayName(QStringLiteral("Shelf ✓"));
    was->SetCollection(shelf);
    const QString xml = WrittenItem(*was, xmlTessel);
    // The reading happens while root is still current, although the new comic belongs to the
    // service collection. The checks of MyRoot and CollectionList below depend on this.
    TComic* now = ReadIntoServiceRoot(xml);

    std::map<int, QString> expected = ServiceValues(root, *was);
    // The texts of the comic read back are taken with its own collection as the current root, and
    // root is restored afterwards for the remaining checks.
    SetCurrentRoot(&service);
    const std::map<int, QString> got = ServiceValues(service, *now);
    SetCurrentRoot(&root);
    for (const auto& [id, text] : expected)
        EXPECT_EQ(got.at(id), text) << "field " << id << " in\n" << xml.toStdString();
    // The form carries the hash that TesselHash gives, and the reader keeps it as the stored one.
    // That is why the two sides are compared through different getters.
    EXPECT_EQ(now->StoredTesselHash(), was->TesselHash());
    EXPECT_EQ(now->CustomLabel(), was->CustomLabel());
    EXPECT_EQ(now->LabelType(), 13) << "label 13 travels as list id 14 and comes back";
    EXPECT_EQ(now->CovrPrice().CovrPriceId(), 99);
    EXPECT_EQ(now->CovrPrice().Grade(), "9.8");
    EXPECT_TRUE(now->CovrPrice().Slabbed());
    EXPECT_EQ(now->MainComicSection()->Series()->KvxSeriesID(), 815);
    // The series must be an item of the collection the comic was read into. A pointer to the open
    // collection's series would show the same name and pass the text comparison.
    EXPECT_EQ(now->MainComicSection()->Series()->MyRoot(), &service);
    ASSERT_EQ(now->Links().Count(), 1) << "only web links travel";
    ASSERT_EQ(now->LoanList().Count(), 1);
    EXPECT_EQ(TLookupItem::SafeName(static_cast<TLoanInfo*>(now->LoanList().getItem(0))->Loaner()), "Zoë");
    ASSERT_NE(now->Collection(), nullptr);
    EXPECT_EQ(now->Collection()->DisplayName(), "Shelf ✓");
    // The shelf has to be listed in the service collection as well as named correctly, since a
    // comic pointing at the shelf of the other collection would also show the right name.
    EXPECT_EQ(service.CollectionList().IndexOf(now->Collection()) >= 0, true);
    // The path comes back in its escaped form: the service reader does not undo the escaping. The
    // item XML reader differs here and returns the path as it was.
    EXPECT_EQ(now->GetUserFrontCoverFile(), EscapeURLChars(was->CoverFront()));
    // The service form puts the label's list id in an attribute named id, whereas the item XML
    // uses listid for the same number.
    EXPECT_NE(xml.indexOf(QStringLiteral("<slablabel id=\"14\">")), -1);
}

TEST_F(ComicXmlServicesTest, CustomCreditsFollowTheLinkAndTheReaderKeepsThemDuringAnUpdate)
{
    TComic* comic = FullComic();
    // The flag is set explicitly because FullComic has just added credits. What is tested is the
    // written value for a linked comic whose credits count as not edited.
    comic->MainComicSection()->Credits().SetCustom(cbUnchecked);
    EXPECT_NE(WrittenItem(*comic, xmlTessel).indexOf(QStringLiteral("<usecustomcreators boolvalue=\"0\">")), -1)
        << "linked, not edited";
    // Only the link changes here and the flag stays unchecked, yet the written value turns from 0
    // to 1. The writer therefore looks at the comic id as well as at the flag.
    comic->SetQZComicID(0);
    EXPECT_NE(WrittenItem(*comic, xmlTessel).indexOf(QStringLiteral("<usecustomcreators boolvalue=\"1\">")), -1)
        << "an unlinked comic's credits are its own";

    // An update keeps a list the user edited; a plain read replaces it.
    comic->SetQZComicID(4711);
    const QString reply = QStringLiteral(
        "<comic><usecustomcreators boolvalue=\"1\">Yes</usecustomcreators><credits><credit>"
        "<role id=\"%1\">Writer</role><person><displayname>Other Writer</displayname></person>"
        "</credit></credits></comic>")
                              .arg(Field(dfWriter)->IDStringValue());
    // With updating on, the reply's single writer must not replace the three credits that
    // FullComic added, so the count stays 3. The same reply is then read with updating off, where
    // the list is replaced and the count drops to 1.
    comic->SetUpdating(true);
    Read(*comic, reply);
    EXPECT_EQ(comic->MainComicSection()->Credits().Count(), 3);
    comic->SetUpdating(false);
    Read(*comic, reply);
    ASSERT_EQ(comic->MainComicSection()->Credits().Count(), 1);
    EXPECT_EQ(comic->getValueAsString(Field(dfWriter), false), "Other Writer");
    EXPECT_EQ(comic->MainComicSection()->Credits().Custom(), cbChecked);
}

TEST_F(ComicXmlServicesTest, AReplyWithoutElementsResetsOnlyWhatTheServiceAlwaysSends)
{
    TComic* comic = FullComic();
    // A count above 0 makes the later reset to 0 visible. The snapshot on the next line is taken
    // after this change and before the reply is read.
    comic->SetReadTimes(3);
    const std::map<int, QString> before = ServiceValues(root, *comic);
    // The main section is present but empty, so the section's own reader runs too and has to cope
    // with missing children, not just with a missing section.
    Read(*comic, QStringLiteral("<comic><mainsection/></comic>"));

    // Assigned from a missing element too.
    EXPECT_EQ(comic->StoredTesselHash(), "");
    // The reset does not give 0 everywhere. Index and quantity become -1 and the issue number
    // becomes kNoIssueNr, which keep an empty value apart from a real 0.
    EXPECT_EQ(comic->index(), -1);
    EXPECT_EQ(comic->ISBN(), "");
    EXPECT_EQ(comic->IssueExt(), "");
    EXPECT_EQ(comic->IssueNr(), kNoIssueNr);
    EXPECT_EQ(comic->Quantity(), -1);
    EXPECT_EQ(comic->GraderNotes(), "");
    EXPECT_EQ(comic->KeyComicReason(), "");
    EXPECT_EQ(comic->CustomLabel(), "");
    EXPECT_EQ(comic->CertNumber(), "");
    EXPECT_EQ(comic->ReadTimes(), 0);
    // Everything else stays, the online comic id included.
    const std::map<int, QString> after = ServiceValues(root, *comic);
    // The fields checked for a reset above are absent from this list. A field added to the service
    // form belongs in one group or the other, depending on whether its reader assigns when the
    // element is missing.
    for (int id : {dfQZComicID, dfLocation, dfStore, dfOwner, dfPublisher, dfFormat, dfPublicationDate,
                   dfPurchaseDate, dfCollectionStatus, dfPurchasePrice, dfTitle, dfSubTitle, dfTitleSort, dfPageCount,
                   dfNotes, dfPlot, dfMyRating, dfSeries, dfTag, dfSeriesGroup, dfEdition, dfAge, dfCoverPrice,
                   dfDateAdded, dfGradingcompany, dfKeyComic, dfKeyCategory, dfSignedBy, dfSlabbed, dfGrade,
                   dfCurrentPrice, dfGenre, dfSoldPrice, dfPageQuality, dfLabelType, dfWriter, dfCharacters,
                   dfCovrPriceValue})
        EXPECT_EQ(after.at(id), before.at(id)) << "field " << id;
    // Without a links element the list stays whole, including the local movie link that the
    // service form would not carry.
    EXPECT_EQ(comic->Links().Count(), 2);
}

TEST_F(ComicXmlServicesTest, ReadStateKeepsTheLocalCountOfAReadComic)
{
    struct Case {
        int local;
        const char* boolvalue;
        int expected;
    };
    // The service knows only read or not read. A read comic keeps its count of 5, an unread one
    // marked as read goes from 0 to 1, and both 0 and an empty attribute clear the count. The
    // element's text, here x, plays no part.
    for (const Case& c : {Case{5, "1", 5}, Case{0, "1", 1}, Case{5, "0", 0}, Case{2, "", 0}}) {
        TComic* comic = root.AddComic();
        comic->SetReadTimes(c.local);
        Read(*comic, QStringLiteral("<comic><readit boolvalue=\"%1\">x</readit></comic>").arg(c.boolvalue));
        EXPECT_EQ(comic->ReadTimes(), c.expected) << c.local << " read with boolvalue " << c.boolvalue;
    }
}

TEST_F(ComicXmlServicesTest, SortTitleAndPickListsFollowTheServicesMissingAndPlainForms)
{
    TComic* comic = FullComic();
    Read(*comic, QStringLiteral("<comic><mainsection><title>New</title></mainsection></comic>"));
    EXPECT_EQ(comic->MainComicSection()->TitleSort(), "Blanche, Nuit") << "missing: kept";
    // An empty element is a statement that there is no sort title, while a missing one, as in the
    // read before, says nothing. The two must not be treated alike.
    Read(*comic, QStringLiteral("<comic><mainsection><titlesort/></mainsection></comic>"));
    EXPECT_EQ(comic->MainComicSection()->TitleSort(), "") << "empty: cleared";

    // A pick list named by plain text, by display name, or emptied.
    Read(*comic, QStringLiteral("<comic><location>Shelf 9</location><store><displayname>Shop ✓</displayname>"
                                "</store><format></format></comic>"));
    ASSERT_NE(comic->Location(), nullptr);
    EXPECT_EQ(comic->Location()->DisplayString(), "Shelf 9");
    // The name was new to the collection, so the reader had to add it. Comparing pointers shows
    // that the comic uses the listed item and not a loose one with the same name.
    EXPECT_EQ(comic->Location(), root.LocationList()->FindLookupItemByName(QStringLiteral("Shelf 9")));
    EXPECT_EQ(TLookupItem::SafeName(comic->Store()), "Shop ✓");
    // FullComic had set a format, so null here means that the empty element cleared it.
    EXPECT_EQ(comic->Format(), nullptr);
}

TEST_F(ComicXmlServicesTest, ASeriesOfTheOpenCollectionIsCopiedIntoTheComicsOwnCollection)
{
    auto* open = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Spider ✓")));
    // The reply below names this series with an online id of 0. The copy must still have 815, so a
    // 0 in the reply does not wipe out a known link.
    open->SetKvxSeriesID(815);
    // The frequency is itself a lookup item of the open collection. A plain copy of the series
    // would carry this pointer into the other collection, so the copying has to find or make the
    // frequency there.
    open->SetFrequency(root.FrequencyList()->GetLookupItemByName(QStringLiteral("Monthly")));
    TComic* comic = ReadIntoServiceRoot(QStringLiteral(
        "<comic><mainsection><series><displayname>Spider ✓</displayname><sortname>Spider ✓</sortname>"
        "<qzseriesid>0</qzseriesid></series></mainsection></comic>"));

    TSeriesLookupItem* series = comic->MainComicSection()->Series();
    ASSERT_NE(series, nullptr);
    // The service collection must get its own series object. Sharing the open collection's would
    // tie a comic to an item of a list that it does not belong to.
    EXPECT_NE(series, open);
    EXPECT_EQ(service.SeriesList()->IndexOf(series) >= 0, true);
    EXPECT_EQ(series->DisplayString(), "Spider ✓");
    EXPECT_EQ(series->KvxSeriesID(), 815) << "the link the series had stays";
    ASSERT_NE(series->Frequency(), nullptr);
    EXPECT_EQ(service.FrequencyList()->IndexOf(series->Frequency()) >= 0, true)
        << "the copy refers to nothing of the other collection";

    // Unknown everywhere: a new series of the comic's collection.
    TComic* other = ReadIntoServiceRoot(QStringLiteral(
        "<comic><mainsection><series><displayname>Brand New</displayname><qzseriesid>12</qzseriesid>"
        "</series></mainsection></comic>"));
    ASSERT_NE(other->MainComicSection()->Series(), nullptr);
    EXPECT_EQ(other->MainComicSection()->Series()->KvxSeriesID(), 12);
    // The lookup uses Find rather than Get, because Get would add the missing name and spoil the
    // check that the open collection gained nothing.
    EXPECT_EQ(root.SeriesList()->FindLookupItemByName(QStringLiteral("Brand New")), nullptr);
}

// --- The phone app's form ---

TEST_F(ComicXmlServicesTest, ThePhoneFormCarriesEveryValueOfAFullComic)
{
    TComic* comic = FullComic();
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(WrittenItem(*comic, xmliPhone)));
    const TXmlElement item = doc.DocumentElement();
    // Two ways of reading are needed: plain values are the text of a direct child, while pick
    // lists are nested and have their name in a displayname element.
    const auto text = [&item](const char* tag) { return GetXMLElementText(item, QString::fromLatin1(tag), true); };
    const auto name = [&item](const char* tag) {
        return GetXMLElementText(item.FirstChildElement(QString::fromLatin1(tag)), QStringLiteral("displayname"), true);
    };
    // Expected texts taken from the comic itself check that the form carries the field's text
    // unchanged. They do not pin down how a price or a grade is formatted.
    const auto value = [&](int id) { return comic->getValueAsStringByID(id, true); };

    const std::vector<std::pair<const char*, QString>> expected = {
        {"id", value(kFieldID)},
        {"isbn", comic->ISBN()},
        {"hash", comic->TesselHash()},
        {"kvxcomicid", "4711"},
        {"kvxid", "4711"},
        {"publicationyear", "1963"},
        {"index", "17"},
        {"collectionstatus", QString::number(csForSale)},
        // A parser reads a line break of the text as LF.
        {"notes", QString(comic->MainComicSection()->Notes()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
        {"plot", QString(comic->MainComicSection()->Plot()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
        {"fulltitle", comic->FullTitle()},
        {"issuenr", "42"},
        {"issueext", "Äb"},
        {"fullissuenr", comic->Issue()},
        {"barcode", comic->ISBN()},
        {"hascover", "1"},
        {"coverprice", value(dfCoverPrice)},
        {"currentprice", value(dfCurrentPrice)},
        {"myrating", "8"},
        {"title", "Nuit blanche"},
        {"subtitle", kMarkup},
        {"gradernotes", comic->GraderNotes()},
        {"iskeycomic", "2"},
        {"keycomicreason", kMarkup},
        {"isslabbed", value(dfSlabbed)},
        {"purchaseprice", value(dfPurchasePrice)},
        {"readit", value(dfReadIt)},
    };
    for (const auto& [tag, want] : expected)
        EXPECT_EQ(text(tag), want) << tag;
    for (const auto& [tag, want] : std::vector<std::pair<const char*, QString>>{
             {"format", "Graphic Novel"}, {"language", "Français"}, {"publisher", "Marvelous Ünion"},
             {"location", "Box 3"}, {"edition", "Édition ✦ variante"}, {"series", "Spider ✓"},
             {"imprint", "Imprint & Co"}, {"crossover", "Crisis"}, {"gradingcompany", "CGC"},
             {"storyarc", "Arc ①"}, {"age", "Silver Age"}, {"owner", "Zoë"}, {"store", kMarkup},
             {"seriesgroup", "Group"}, {"grade", value(dfGrade)}})
        EXPECT_EQ(name(tag), want) << tag;
    EXPECT_EQ(GetXMLChildAttribute(item, QStringLiteral("isslabbed"), QStringLiteral("boolvalue")), "1");
    EXPECT_EQ(GetXMLChildAttribute(item, QStringLiteral("readit"), QStringLiteral("boolvalue")), "1");
    // These counts come from FullComic: writer, inker and cover painter make three creators, and
    // there are one character, one signature and two key categories.
    EXPECT_EQ(item.FirstChildElement(QStringLiteral("creators")).ChildElements(QStringLiteral("creator")).size(), 3u);
    EXPECT_EQ(item.FirstChildElement(QStringLiteral("characters")).ChildElements().size(), 1u);
    EXPECT_EQ(item.FirstChildElement(QStringLiteral("signees")).ChildElements().size(), 1u);
    EXPECT_EQ(item.FirstChildElement(QStringLiteral("keycategories")).ChildElements().size(), 2u);
    EXPECT_EQ(GetXMLElementText(item.FirstChildElement(QStringLiteral("purchasedate")), QStringLiteral("date"), true),
              comic->PurchaseDate().GetDisplayString());
    // Genres go as ids only, whatever the caller asks.
    const TXmlElement genre = item.FirstChildElement(QStringLiteral("genres")).FirstChildElement();
    EXPECT_FALSE(GetXMLElementText(genre, QStringLiteral("id"), true).isEmpty());
    EXPECT_TRUE(genre.FirstChildElement(QStringLiteral("displayname")).isNull());
    EXPECT_TRUE(item.FirstChildElement(QStringLiteral("qzcomicid")).isNull()) << "the service's elements stay out";

    // The form says only whether there is a picture. It is 1 with a front cover, still 1 with
    // preview art alone, and 0 once both paths are empty.
    comic->SetCoverFront(QString());
    comic->SetPreviewArtFile(QStringLiteral("/art/preview.jpg"));
    comic->MainComicSection()->SetMyRating(0);
    // The document is loaded anew here, so its root is asked for again in the checks that follow.
    // The item variable above belongs to the first text.
    ASSERT_TRUE(doc.LoadFromString(WrittenItem(*comic, xmliPhone)));
    EXPECT_EQ(GetXMLElementText(doc.DocumentElement(), QStringLiteral("hascover"), true), "1") << "preview art";
    // A rating of 0 means not rated and is left out altogether instead of being written as 0.
    EXPECT_TRUE(doc.DocumentElement().FirstChildElement(QStringLiteral("myrating")).isNull());
    comic->SetPreviewArtFile(QString());
    ASSERT_TRUE(doc.LoadFromString(WrittenItem(*comic, xmliPhone)));
    EXPECT_EQ(GetXMLElementText(doc.DocumentElement(), QStringLiteral("hascover"), true), "0");
}

TEST_F(ComicXmlServicesTest, OtherFormsWriteOnlyTheBookItemsLines)
{
    TComic* comic = FullComic();
    // These forms add nothing of the comic's own, so a fully filled comic still gives just two
    // elements. The count changes if the book item's part writes more.
    for (TXMLType type : {xmlMCE, xmlSubmit, xmlUDF}) {
        TXmlDocument doc;
        ASSERT_TRUE(doc.LoadFromString(WrittenItem(*comic, type)));
        EXPECT_EQ(doc.DocumentElement().ChildElements().size(), 2u) << int(type);
    }
}

// --- The small readers of online replies ---

TEST_F(ComicXmlServicesTest, LinkIdsReadBackAsWrittenIncludingASeriesIdWithItsSeriesOwn)
{
    TComic* comic = FullComic();
    // With 7 on the comic and 815 on its series, the field shows both: the comic's own id first
    // and the series' in parentheses.
    comic->SetQZSeriesID(7);
    const QString shown = comic->getValueAsStringByID(dfQZSeriesID, false);
    ASSERT_EQ(shown, "7 (815)");
    struct Case {
        QString qzseriesid;
        int expected;
    };
    // The number before the parenthesis counts, so "0 (5)" gives 0 and not 5. Half a form such as
    // "12 (" is refused as a whole and gives 0, not 12.
    for (const Case& c : {Case{shown, 7}, Case{"0 (5)", 0}, Case{"12", 12}, Case{"12 (", 0}, Case{"abc", 0}}) {
        TXmlDocument doc;
        ASSERT_TRUE(doc.LoadFromString(
            QStringLiteral("<reply><%1><qzcomicid>9</qzcomicid><qzseriesid>%2</qzseriesid></%1></reply>")
                .arg(root.getXMLItemTag(), c.qzseriesid)));
        // The reader is given the whole reply and looks for the item element inside it, which is
        // why the test builds that tag from the collection's own item tag.
        comic->LinkFromXMLNode(doc.DocumentElement());
        EXPECT_EQ(comic->QZSeriesID(), c.expected) << c.qzseriesid.toStdString();
        EXPECT_EQ(comic->QZComicID(), 9);
    }
    // Without an item element nothing changes; inside one missing ids give 0.
    TXmlDocument doc;
    // The id stands directly under the reply here, outside an item element, so the 9 from the loop
    // must survive.
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral("<reply><qzcomicid>1</qzcomicid></reply>")));
    comic->LinkFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(comic->QZComicID(), 9);
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral("<reply><%1/></reply>").arg(root.getXMLItemTag())));
    comic->LinkFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(comic->QZComicID(), 0);
    EXPECT_EQ(comic->QZSeriesID(), 0);
}

TEST_F(ComicXmlServicesTest, AMatchIssueFillsIdsIssueTitleAndPickLists)
{
    struct Case {
        QString id;
        int series;
        int comicID;
    };
    // The id holds the series and the comic, split by a bar: "12|345" gives 12 and 345. Without a
    // bar the number is the series and the comic id is 0; parts that are not numbers become 0.
    for (const Case& c : {Case{"12|345", 12, 345}, Case{"12", 12, 0}, Case{"x|y", 0, 0}}) {
        TXmlDocument doc;
        ASSERT_TRUE(doc.LoadFromString(QStringLiteral(
            "<issue><id>%1</id><issuenr>7</issuenr><issueext>A</issueext><issuetitle>The Title</issuetitle>"
            "<issueedition>Direct</issueedition><issueformat></issueformat></issue>")
                                           .arg(c.id)));
        TComic* comic = root.AddComic();
        // A format is set beforehand so that the empty issueformat element can be seen to clear
        // it. On a new comic a null format would prove nothing.
        comic->SetFormat(root.FormatList()->GetLookupItemByName(QStringLiteral("Comic")));
        // The issue element does not name its series, so the caller passes the name along.
        comic->LoadFromXMLMatchIssueNode(doc.DocumentElement(), QStringLiteral("Match Series"));
        EXPECT_EQ(comic->QZSeriesID(), c.series) << c.id.toStdString();
        EXPECT_EQ(comic->QZComicID(), c.comicID) << c.id.toStdString();
        EXPECT_EQ(comic->IssueNr(), 7);
        EXPECT_EQ(comic->IssueExt(), "A");
        EXPECT_EQ(comic->MainComicSection()->Title(), "The Title");
        EXPECT_EQ(TLookupItem::SafeName(comic->MainComicSection()->Series()), "Match Series");
        EXPECT_EQ(TLookupItem::SafeName(comic->Edition()), "Direct");
        EXPECT_EQ(comic->Format(), nullptr);
    }
}

TEST_F(ComicXmlServicesTest, OnlineIdsOfKnownPersonsAndCharactersAreWrittenIntoTheReply)
{
    // Characters are persons of the online database, as creators are.
    TAlmanexCharacterLookupItem* hero = root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero"));
    hero->SetAlmanexId(55);
    // This character is known to the collection but has no online id, and the same goes for the
    // writer on the next line. Their entries in the reply must stay without an id.
    root.CharactersList()->GetLookupItemByName(QStringLiteral("Unlinked"));
    root.CreditList()->GetLookupItemByName(QStringLiteral("Writer Person"));
    // The count is taken after the known characters are in place, so that any later growth can
    // only come from reading the reply.
    const int characters = root.CharactersList()->Count();

    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral(
        "<comic><credits>"
        "<credit><role id=\"%1\">Characters</role><person><displayname> Hero </displayname>"
        "<almanexid>-1</almanexid></person></credit>"
        "<credit><role id=\"%1\">Characters</role><person><displayname>Unlinked</displayname></person></credit>"
        "<credit><role id=\"%2\">Writer</role><person><displayname>Writer Person</displayname></person></credit>"
        "<credit><role id=\"nofield\">x</role><person><displayname>Hero</displayname></person></credit>"
        "</credits><characters>"
        "<character><displayname>Hero</displayname><name>Hero</name></character>"
        "<character><displayname>Stranger</displayname><name>Stranger</name></character>"
        "</characters></comic>")
                                       .arg(Field(dfCharacters)->IDStringValue(), Field(dfWriter)->IDStringValue())));
    TComic* comic = root.AddComic();
    // The call works on the reply itself: it writes ids into the elements it is given, so the
    // checks look at the document and not at the comic.
    comic->LoadCreatorCharacterIDsFromXMLNode(doc.DocumentElement());

    const std::vector<TXmlElement> persons = doc.DocumentElement().ElementsByTagName(QStringLiteral("person"));
    ASSERT_EQ(persons.size(), 4u);
    // The name in the reply has spaces around it and the id was -1. The match must ignore the
    // spaces, and the known id must replace the -1.
    EXPECT_EQ(GetXMLElementText(persons[0], QStringLiteral("almanexid"), true), "55");
    // Credit 1 names a character without an online id, credit 2 a writer without one, and credit 3
    // has a role that belongs to no field, so even the known name Hero gets nothing there.
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_TRUE(persons[i].FirstChildElement(QStringLiteral("almanexid")).isNull()) << "credit " << i;
    const std::vector<TXmlElement> found = doc.DocumentElement().ElementsByTagName(QStringLiteral("character"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(GetXMLElementText(found[0], QStringLiteral("almanexid"), true), "55");
    EXPECT_TRUE(found[1].FirstChildElement(QStringLiteral("almanexid")).isNull());
    EXPECT_EQ(root.CharactersList()->Count(), characters) << "the reply adds no characters";
    // Neither list may be left in its updating state once the call is over.
    EXPECT_FALSE(comic->MainComicSection()->Credits().Updating());
    EXPECT_FALSE(comic->MainComicSection()->Characters().Updating());
}

} // namespace
