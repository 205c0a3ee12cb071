// The book item: through the collection file and through XML with every
// field equal, the record's version gates, values by field id, copies,
// updates and the section views.
#include "BookFixtures.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cItemServices.h"
#include "model/cTreeNodes.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/cVellorPrefs.h"
#include "support/FormatSettingsScope.h"
#include "support/GlobalPrefsScope.h"
#include "support/RecordBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Records the thumbnails items ask for.
class TThumbnailRequests : public TItemImageServices {
public:
    // The list is borrowed from the test, while the root takes over this object through
    // SetImageServices. The list must therefore stay alive for as long as items can still ask for
    // thumbnails.
    explicit TThumbnailRequests(std::vector<QString>* covers) : mCovers(covers) {}
    bool CreateThumbnail(TDataItem* item, const QString& extension, TThumbMethod) override
    {
        // Entries keep the order of the calls and join path and extension, so "/c/new.jpg" with
        // ".png" is stored as "/c/new.jpg|.png", and an item without a front cover leaves "|.png".
        mCovers->push_back(item->GetFrontImageFile() + QLatin1Char('|') + extension);
        return true;
    }
    bool UploadCover(TDataItem*, QObject*, QString&) override { return false; }

private:
    std::vector<QString>* mCovers;
};

// GoogleTest builds a new fixture object for every test, so items, lookup lists and user fields
// created in one test do not reach the next.
class BookItemTest : public ::testing::Test {
protected:
    // The root becomes the current one before Init runs. TearDown sets the current root back to
    // null while the member still exists, because GoogleTest calls it before the fixture is
    // destroyed.
    void SetUp() override
    {
        SetCurrentRoot(&root);
        root.Init();
    }
    void TearDown() override { SetCurrentRoot(nullptr); }
    // The value methods of items and sections take a field object, not an id, so tests pass their
    // ids through here.
    TDataField* Field(int id) { return root.Field(id); }

    // An item with a value in every book field and two stories.
    TTestBookItem* FullItem()
    {
        TTestBookItem* item = root.AddItem();
        item->SetCollectionStatus(csForSale);
        item->SetRare(cbChecked);
        item->Genre().Add(root.GenreList()->GetLookupItemByName(QStringLiteral("Horror")));
        // The umlaut puts a character outside ASCII through both the file and the XML round trip.
        item->Genre().Add(root.GenreList()->GetLookupItemByName(QStringLiteral("Ässthetik")));
        item->Tag().Add(root.TagList()->GetLookupItemByName(QStringLiteral("signed")));
        item->SetCoverFront(QStringLiteral("/covers/f.jpg"));
        item->SetCoverBack(QStringLiteral("/covers/b.jpg"));
        item->Links().AddTypedURL(QStringLiteral("Site"), QStringLiteral("https://example.org"), kURLTypeURL);
        // Money is an integer in units of a ten-thousandth: 123456 is 12.3456 and 250000 is 25.
        // The -10000 below, which reads as -1, marks a price that is not set.
        item->SetPurchasePrice(123456);
        item->SetCurrentPrice(250000);
        item->SetCoverPrice(-10000);
        // The text is read month first; 14 could not be a month.
        item->setValueFromStringForField(Field(dfPurchaseDate), QStringLiteral("03/14/2021"));
        item->PublicationDate().SetYear(root.YearList()->GetLookupItemByName(QStringLiteral("1987")));
        item->PublicationDate().SetMonth(6);
        item->SetIssueNr(42);
        item->SetISBN(QStringLiteral("978-1-23456-789-7"));
        // Each lookup field gets a text holding its own id, so two fields swapped on the way
        // through a file would no longer compare equal.
        for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore, dfOwner, dfLocation})
            item->setValueFromStringForField(Field(fieldID), QStringLiteral("Value %1").arg(fieldID));
        // Title, series, rating, page count and credits live in the main section, not in the item
        // itself.
        TSection* main = item->MainSection();
        main->SetTitle(QStringLiteral("Nuit blanche"));
        main->SetTitleSort(QStringLiteral("Nuit blanche"));
        main->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Owls")));
        main->SetMyRating(4);
        main->SetPageCount(32);
        main->setValueAsLookupItem(Field(dfEditor), root.CreditList()->GetLookupItemByName(QStringLiteral("Ed")), nullptr, caAdd);
        // Stories with ratings of their own: the XML writes a story's rating
        // with inheritance, so an empty one would come back as the issue's.
        TSection* one = item->AddStory(QStringLiteral("One"));
        one->SetPageCount(10);
        one->SetMyRating(2);
        item->AddStory(QStringLiteral("Two"))->SetMyRating(3);
        item->SetBackdrop(QStringLiteral("/b/backdrop.jpg"));
        item->SetThumbFilePath(QStringLiteral("/thumbs/t.png"));
        // A half and a quarter have exact binary forms, so the dates can be compared with plain
        // equality after the round trip.
        item->SetDateAdded(45000.5);
        item->SetLastModified(45001.25);
        return item;
    }

    // Members are constructed in this order and destroyed in reverse, so the texts exist before
    // the root and outlive it.
    TBookTexts texts;
    TTestBookRoot root;
};

TEST_F(BookItemTest, ThroughTheFileEveryFieldStaysEqual)
{
    TTestBookItem* item = FullItem();
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) {
        item->SaveToStream(writer);
        // A marker directly behind the record. If loading consumes one value too many or too few,
        // the next integer read is no longer 777.
        writer.WriteInteger(std::int32_t{777});
    });
    // The copy is read into the same root, so that ids of lookup entries in the record lead to the
    // same entries as in the source item.
    TTestBookItem* back = root.AddItem();
    TRecordReader in(bytes, 340, 2341);
    back->LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(in.reader->ReadInteger(), 777) << "the whole record is read";
    EXPECT_TRUE(back->GetBackdrop().isEmpty()) << "the product's part of the record holds the backdrop";
    // Filled in by hand so that the comparison below covers the remaining fields.
    back->SetBackdrop(item->GetBackdrop());
    EXPECT_TRUE(back->IsEqual(item));
    EXPECT_EQ(back->CollectionStatus(), csForSale);
    EXPECT_EQ(back->PurchasePrice(), 123456) << "12.3456 comes back exactly";
    EXPECT_EQ(back->CoverPrice(), -10000) << "an unset price stays unset";
    EXPECT_EQ(back->SectionList()->Count(), 2);
    EXPECT_EQ(back->getValueAsString(Field(dfEditor), false), "Ed");
    EXPECT_EQ(back->DateAdded(), 45000.5);
    EXPECT_EQ(back->LastModified(), 45001.25);
}

TEST_F(BookItemTest, ThroughXmlEveryFieldStaysEqual)
{
    TTestBookItem* item = FullItem();
    TXmlDocument doc;
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("comic"));
    item->AddToXMLNode(element, 0);
    TTestBookItem* back = root.AddItem();
    // The two stories of the copy come into being here. The loop further down fetches them by
    // position, so it has to run after the load.
    back->LoadFromXMLNode(element, true);
    // The product's reader takes these; the book reader leaves them.
    for (int fieldID : {dfFormat, dfPublisher, dfCountry, dfLanguage})
        back->setValueAsLookupItem(Field(fieldID), item->getValueAsLookupItem(Field(fieldID), false), nullptr, caReplace);
    back->Genre().AddList(&item->Genre());
    back->SetCoverFront(item->CoverFront());
    back->SetCoverBack(item->CoverBack());
    back->SetBackdrop(item->GetBackdrop());
    back->SetCurrentPrice(item->CurrentPrice());
    back->SetCoverPrice(item->CoverPrice());
    // CopyTo goes from the object it is called on to its argument, the opposite direction to the
    // setters around it.
    item->PublicationDate().CopyTo(back->PublicationDate());
    back->SetIssueNr(item->IssueNr());
    back->SetThumbFilePath(item->ThumbFilePath());
    // ... and in the sections the title, page count, series and credits.
    for (int i = -1; i < 2; ++i) {
        // Index -1 stands for the main section, 0 and 1 for the two stories, so one loop body
        // serves all three.
        TSection* from = i < 0 ? item->MainSection() : item->SectionList()->getItem(i);
        TSection* to = i < 0 ? back->MainSection() : back->SectionList()->getItem(i);
        to->SetTitle(from->Title());
        to->SetPageCount(from->PageCount());
        to->SetSeries(from->Series());
        from->Credits().CopyTo(&to->Credits(), true, true);
    }
    EXPECT_EQ(back->MainSection()->TitleSort(), "Nuit blanche");
    EXPECT_EQ(back->MainSection()->MyRating(), 4);
    EXPECT_EQ(back->index(), item->index());
    EXPECT_EQ(back->CollectionStatus(), csForSale);
    EXPECT_EQ(back->Rare(), cbChecked);
    EXPECT_EQ(back->ISBN(), item->ISBN());
    // 12.3456 is written as 12.35, which comes back as 123500.
    EXPECT_EQ(back->PurchasePrice(), 123500) << "the currency text has two decimals";
    // The digits lost to rounding are put back first, so that the whole-item comparison does not
    // stumble over a difference already accounted for.
    back->SetPurchasePrice(item->PurchasePrice());
    EXPECT_TRUE(back->IsEqual(item));
}

TEST_F(BookItemTest, XmlPricesStatusAndNestedValues)
{
    const FormatSettingsScope format;
    // With a comma as the program's separator, the "12.50" expected below shows that the float
    // element is written with a point whatever the setting says.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    TTestBookItem* item = root.AddItem();
    item->SetPurchasePrice(125000);
    TXmlDocument doc;
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("comic"));
    item->AddToXMLNode(element, 0);
    // 125000 divided by 10000 is 12.5, written with two decimals.
    EXPECT_EQ(GetXMLElementText(element, QStringLiteral("purchasepricefloat"), true), "12.50");
    EXPECT_EQ(AppFormatSettings().decimalSeparator, QLatin1Char(',')) << "the separator is restored";
    EXPECT_TRUE(element.FirstChildElement(QStringLiteral("currentprice")).isNull()) << "no element for an unset price";
    EXPECT_TRUE(element.FirstChildElement(QStringLiteral("issuenr")).isNull());

    // One XML input with the overwrite flag for the reader, followed by the price and status
    // expected afterwards.
    struct TCase {
        const char* xml;
        bool overwrite;
        TMoney price;
        TCollectionStatus status;
    };
    // The text "3,5" gives 35000 without overwrite, where the comma setting applies, but 0 with
    // it. For the status, a listid attribute wins over the element text: listid 4 with text 2
    // gives csForSale, while a bare 2 gives csWanted. Text that is no number falls back to
    // csInCollection, and the ids 9 and -1 give csUndefined. Where the XML has no price element,
    // the price stays at the unset value -10000.
    const TCase cases[] = {
        {"<comic><purchasepricefloat>3,5</purchasepricefloat></comic>", true, 0, csUndefined},
        {"<comic><purchasepricefloat>3,5</purchasepricefloat></comic>", false, 35000, csUndefined},
        {"<comic><collectionstatus listid=\"4\">2</collectionstatus></comic>", false, -10000, csForSale},
        {"<comic><collectionstatus>2</collectionstatus></comic>", false, -10000, csWanted},
        {"<comic><collectionstatus>For Sale</collectionstatus></comic>", false, -10000, csInCollection},
        {"<comic><collectionstatus listid=\"9\">x</collectionstatus></comic>", false, -10000, csUndefined},
        {"<comic><collectionstatus listid=\"-1\"/></comic>", false, -10000, csUndefined},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.xml);
        TXmlDocument in;
        ASSERT_TRUE(in.LoadFromString(QString::fromUtf8(c.xml)));
        // A new item for every case, so no price or status carries over from the case before.
        TTestBookItem* read = root.AddItem();
        read->LoadFromXMLNode(in.DocumentElement(), c.overwrite);
        EXPECT_EQ(read->PurchasePrice(), c.price);
        EXPECT_EQ(read->CollectionStatus(), c.status);
    }

    // The printer and the owner both sit inside a section, while the store is a direct child of
    // the root element. This tells a search at any depth from one among direct children.
    TXmlDocument nested;
    ASSERT_TRUE(nested.LoadFromString(QStringLiteral(
        "<comic><sections><section><printedby><displayname>Deep Print</displayname></printedby>"
        "<owner><displayname>Nobody</displayname></owner></section></sections>"
        "<store><displayname>Corner</displayname></store></comic>")));
    TTestBookItem* read = root.AddItem();
    read->LoadFromXMLNode(nested.DocumentElement(), false);
    EXPECT_EQ(TLookupItem::SafeName(read->PrintedBy()), "Deep Print") << "printed by is found at any depth";
    EXPECT_EQ(read->_Owner(), nullptr) << "the owner only as a direct child";
    EXPECT_EQ(TLookupItem::SafeName(read->Store()), "Corner");
}

TEST_F(BookItemTest, RecordVersionGates)
{
    // The condition flag serves twice: it decides whether the condition id goes into the record,
    // and it is the expectation whether the item has a condition afterwards.
    struct TCase {
        int app;
        TCollectionStatus status;
        int links;
        bool condition;
    };
    // The versions lie on both sides of the layout changes: 210 is below 220, 270 and 280, 400 is
    // above them, and 1930 and 1931 enclose the last version that carries the condition id.
    const TCase cases[] = {
        {210, csInCollection, 1, true},    // status as a Boolean, one link string
        {400, csUndefined, 0, true},       // a stored 7 leaves the status
        {1930, csSold, 0, true},           // the legacy condition id
        {1931, csSold, 0, false},
    };
    root.ConditionList()->GetLookupItemByName(QStringLiteral("Mint"));
    // The record refers to the condition by id, so the id is taken from the list of the same root
    // that will resolve it on loading.
    const int mintID = root.ConditionList()->getItem(0)->Id();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.app);
        TRecordBytes record(340, c.app);
        record.BaseRecord(50);
        // From version 270 the status is an integer followed by a date; before that a single
        // Boolean takes their place, and true is read as csInCollection.
        if (c.app >= 270)
            record.Int(c.app == 400 ? 7 : csSold).Date(45000);
        else
            record.Bool(true);
        // Values go into the record without names, so their order alone tells the reader what each
        // one is. A call moved or left out shifts everything behind it.
        record.Bool(false).ListBegin().ListEnd().Str("").Str("");
        // From version 220 the links are a list, empty here. The 210 case stores one plain string,
        // which has to turn up as one link.
        if (c.app >= 220)
            record.ListBegin().ListEnd();
        else
            record.Str("https://old.example");
        // Prices are stored as floating point numbers and scaled by 10000 on reading: -1 becomes
        // the unset price -10000, and 12.3456 becomes 123456.
        record.Float(-1).Float(12.3456).Float(2);
        // The 5 is the issue number checked at the end; it differs from its neighbours, so a shift
        // by one integer would show.
        record.Int(-1).Int(0).Int(0).Int(5).Int(-1).Int(0).Int(0).Str("isbn");
        record.Int(-1).Int(-1).Int(-1).Int(-1).Int(-1).Int(-1);
        if (c.condition)
            record.Int(mintID);
        record.Int(-1).Int(-1);
        if (c.app >= 280)
            record.Str("");
        // The main section, no stories, the tags from 400, the date added.
        record.BaseRecord(51).Str("T").Str("").Str("").Str("").Str("").Str("").ListBegin().ListEnd().Bool(false);
        record.Int(0).Int(0).Int(-1).ListBegin().ListEnd().Bool(false).Int(-1);
        record.ListBegin().ListEnd();
        if (c.app >= 400)
            record.ListBegin().ListEnd();
        record.Date(45001).Int(777);
        TTestBookItem* item = root.AddItem();
        TRecordReader in(record);
        // The version passed here must be the one the record was built for, since the reader
        // chooses the layout by it.
        item->LoadFromStream(*in.reader, 340, c.app);
        EXPECT_EQ(in.reader->ReadInteger(), 777) << "record not read in step";
        EXPECT_EQ(item->CollectionStatus(), c.status);
        EXPECT_EQ(item->Links().Count(), c.links);
        EXPECT_EQ(item->Condition() != nullptr, c.condition);
        EXPECT_EQ(item->PurchasePrice(), -10000);
        EXPECT_EQ(item->CurrentPrice(), 123456);
        EXPECT_EQ(item->IssueNr(), 5);
        EXPECT_EQ(item->MainSection()->Title(), "T");
    }
}

TEST_F(BookItemTest, ValuesByFieldId)
{
    TTestBookItem* item = FullItem();
    EXPECT_EQ(item->getValueAsString(Field(dfTitle), false), "Nuit blanche");
    // Several values are joined with a semicolon and a space, in the order in which FullItem added
    // them.
    EXPECT_EQ(item->getValueAsString(Field(dfGenre), false), QStringLiteral("Horror; Ässthetik"));
    EXPECT_EQ(item->getValueAsString(Field(dfPublicationYear), false), "1987");
    EXPECT_EQ(item->getValueAsInteger(Field(dfPublicationYear)), 1987);
    EXPECT_EQ(item->getValueAsString(Field(dfSortFieldForTitle), false), "Nuit blanche");
    EXPECT_EQ(item->getValueAsString(Field(dfSortFieldForSeries), false), "Owls");
    EXPECT_DOUBLE_EQ(item->getValueAsFloat(Field(dfCoverPrice)), -1.0);
    EXPECT_EQ(item->getValueAsBool(Field(dfRare)), 1);
    EXPECT_EQ(item->getValueAsLookupItem(Field(dfSeries), false), item->MainSection()->Series());
    // This is the main section's own page count; the 10 pages of the first story are not added to
    // it.
    EXPECT_EQ(item->getValueAsInteger(Field(dfPageCount)), 32);

    item->SetPurchasePrice(0);
    EXPECT_EQ(item->getValueAsString(Field(dfPurchasePrice), false), "") << "a price of 0 shows nothing";
    // A text that is not entirely a number clears the issue number: the 42 from FullItem becomes
    // kNoIssueNr, not 12.
    item->setValueFromStringForField(Field(dfIssueNr), QStringLiteral("12a"));
    EXPECT_EQ(item->IssueNr(), kNoIssueNr);
    EXPECT_EQ(item->getValueAsString(Field(dfIssueNr), false), "");
    // The order matters: "Yes" comes first and sets the flag, so the following "yes" has to clear
    // it and not merely leave it alone.
    const std::pair<const char*, TCheckBoxState> rare[] = {{"Yes", cbChecked}, {"yes", cbUnchecked}, {"1", cbUnchecked}};
    for (const auto& [text, state] : rare) {
        item->setValueFromStringForField(Field(dfRare), QString::fromLatin1(text));
        EXPECT_EQ(item->Rare(), state) << text;
    }
    // The rating set through the item lands in the main section and replaces the 4 from FullItem.
    item->setValueFromStringForField(Field(dfDynRating), QStringLiteral("7"));
    EXPECT_EQ(item->MainSection()->MyRating(), 7);
    item->setValueFromStringForField(Field(dfSeries), QStringLiteral("Larks"));
    EXPECT_EQ(TLookupItem::SafeName(item->MainSection()->Series()), "Larks");
    EXPECT_TRUE(item->CanEditValue(dfLinks));
    EXPECT_FALSE(item->CanEditValue(dfSortFieldForTitle));
}

TEST_F(BookItemTest, RatingCountsOverTheItemAndItsStories)
{
    // Three ratings are counted: the item itself and story "a" have none, story "b" has 3. This
    // gives 2 in the counter and one reference on the entry "3".
    TTestBookItem* item = root.AddItem();
    item->AddStory(QStringLiteral("a"));
    item->AddStory(QStringLiteral("b"))->SetMyRating(3);
    int none = 0;
    item->AddLookupRefCount(Field(dfDynRating), true, true, false, none);
    EXPECT_EQ(none, 2) << "the item and the story without a rating";
    TLookupItem* three = root.DynRatingList()->FindLookupItemByName(QStringLiteral("3"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->RefCount(), 1);
}

TEST_F(BookItemTest, CopyUpdateAndSectionViews)
{
    TTestBookItem* item = FullItem();
    // The returned pointer owns the copy. The cast below only gives typed access to it, so it must
    // not be used once the pointer is gone.
    std::unique_ptr<TDataItem> copy = item->Copy(&root, root.ItemList(), true, true);
    auto* book = static_cast<TTestBookItem*>(copy.get());
    EXPECT_TRUE(book->IsEqual(item));
    // The main section must be a new object that names the copy as its owner; a shared section
    // would let edits to one item change the other.
    EXPECT_NE(book->MainSection(), item->MainSection());
    EXPECT_EQ(book->MainSection()->Owner(), book);
    ASSERT_GT(book->SectionList()->Count(), 0);
    EXPECT_EQ(book->VirtualSectionList().Count(), book->SectionList()->Count());
    EXPECT_EQ(book->VirtualSectionList().getItem(0), book->SectionList()->getItem(0)) << "the stories themselves";

    // With no stories, the virtual list holds the main section as its single entry, so code
    // walking the list still finds a section.
    TTestBookItem* plain = root.AddItem();
    EXPECT_EQ(plain->VirtualSectionList().Count(), 1);
    EXPECT_EQ(plain->VirtualSectionList().getItem(0), plain->MainSection());

    TTestBookItem* source = root.AddItem();
    source->SetRare(cbGrayed);
    plain->SetRare(cbChecked);
    plain->Update(source, TIDSet{});
    EXPECT_EQ(plain->Rare(), cbChecked) << "a grayed source leaves the flag";
    // The id set names fields to be cleared. With dfRare in it the flag becomes unchecked,
    // although the same grayed source left it checked a moment ago.
    plain->Update(source, TIDSet{dfRare});
    EXPECT_EQ(plain->Rare(), cbUnchecked);

    plain->SetPurchasePrice(100000);
    // 10.00 times 2 gives 200000. The unset current price must be passed over, since multiplying
    // its marker would turn it into an ordinary negative amount.
    plain->ConvertPrice(2);
    EXPECT_EQ(plain->PurchasePrice(), 200000);
    EXPECT_EQ(plain->CurrentPrice(), kNoPrice) << "unset prices stay unset";

    TBookArticlesScope articles({QStringLiteral("The")});
    plain->MainSection()->SetTitle(QStringLiteral("The Owl"));
    // The story is added before SetSortTitle is called, as one call on the item is expected to
    // strip the article from the main section and the stories alike.
    plain->AddStory(QStringLiteral("The Lark"));
    plain->SetSortTitle(false);
    EXPECT_EQ(plain->GetSortTitleString(), "Owl");
    EXPECT_EQ(plain->SectionList()->getItem(0)->TitleSort(), "Lark");
}

TEST_F(BookItemTest, SearchesLookInsideTheStoriesAfterTheItem)
{
    TTestBookItem* item = root.AddItem();
    item->MainSection()->SetTitle(QStringLiteral("Nuit blanche"));
    item->SetIndex(5);
    // The item has index 5 and this story 913, so a hit for 913 below can only come from looking
    // inside the story.
    item->AddStory(QStringLiteral("Alouette"))->SetIndex(913);
    item->AddStory(QStringLiteral("Hibou"));
    EXPECT_TRUE(item->ContainsText(QStringLiteral("nuit"), false)) << "the item's own title";
    EXPECT_TRUE(item->ContainsText(QStringLiteral("hibou"), false)) << "the second story";
    // Just the second argument differs from the line above, and the lower-case text no longer
    // finds the story titled "Hibou".
    EXPECT_FALSE(item->ContainsText(QStringLiteral("hibou"), true));
    EXPECT_FALSE(item->ContainsText(QStringLiteral("corbeau"), false));
    // After C++ escaping the pattern is ^913\\n, which matches a backslash and the letter n, not a
    // line break. The story's search string thus begins with its index followed by these two
    // characters.
    EXPECT_TRUE(item->RegExp(QStringLiteral("^913\\\\n"))) << "a story's search string";
    EXPECT_FALSE(item->RegExp(QStringLiteral("^914")));
    EXPECT_TRUE(item->ContainsQuickSearchText(QStringLiteral("913"), false));
    EXPECT_FALSE(item->ContainsQuickSearchText(QStringLiteral("914"), false));
}

TEST_F(BookItemTest, UserValuesAreWrittenInFieldOrder)
{
    TMetaInfo* registry = root.MetaInfo();
    // Both fields are registered for the main list and the section list, because the same fields
    // are given values on the item and on its story.
    TDataField* first = registry->AddUserField("First", "string", -1, -1, {kListTypeMain, kListTypeSection})->DataField();
    TDataField* second = registry->AddUserField("Second", "string", -1, -1, {kListTypeMain, kListTypeSection})->DataField();
    TTestBookItem* item = root.AddItem();
    // The second field is filled before the first, so the expected order "one", "two" cannot come
    // from the order of the assignments.
    item->setValueFromStringForField(second, QStringLiteral("two"));
    item->setValueFromStringForField(first, QStringLiteral("one"));
    TSection* story = item->AddStory(QStringLiteral("Story"));
    // The story gets a value for the second field only; the "one" expected in its XML is inherited
    // from the item.
    story->setValueFromStringForField(second, QStringLiteral("story two"));

    // Writes the object into a fresh document and collects the texts of one value list. Taking
    // just the direct children of that list keeps values from other lists out of the result.
    const auto written = [](TDataItem& object) {
        TXmlDocument doc;
        TXmlElement element = doc.CreateDocumentElement(QStringLiteral("x"));
        object.AddToXMLNode(element, 0);
        QStringList values;
        const TXmlElement list = element.FindElement(QStringLiteral("userdefinedvalues"), true);
        for (const TXmlElement& value : list.ChildElements(QStringLiteral("userdefinedvalue")))
            values << GetXMLElementText(value, QStringLiteral("value"), true);
        return values;
    };
    EXPECT_EQ(written(*item), (QStringList{"one", "two"}));
    EXPECT_EQ(written(*story), (QStringList{"one", "story two"})) << "own and inherited values in field order";
}

TEST_F(BookItemTest, ThumbnailFollowsTheFrontCover)
{
    std::vector<QString> requests;
    root.SetImageServices(std::make_unique<TThumbnailRequests>(&requests));
    TTestBookItem* item = root.AddItem();
    TTestBookItem* source = root.AddItem();
    source->SetCoverFront(QStringLiteral("/c/new.jpg"));
    // The item has no cover yet and takes the source's, which makes the first request.
    item->Update(source, TIDSet{});
    // The new item has no front cover, and with an empty id set that leaves the existing cover in
    // place, so nothing is requested.
    item->Update(root.AddItem(), TIDSet{});
    item->updateFileref(Field(dfCoverBack), QStringLiteral("/c/back.jpg"));
    item->updateFileref(Field(dfCoverFront), QStringLiteral("/c/moved.jpg"));
    // The source does have a cover, but dfCoverFront in the id set clears the item's own. The
    // request is still made, with an empty path: "|.png".
    item->Update(source, TIDSet{dfCoverFront});
    EXPECT_EQ(requests, (std::vector<QString>{"/c/new.jpg|.png", "/c/moved.jpg|.png", "|.png"}))
        << "taken, moved and cleared covers make the thumbnail again; no cover or the back cover do not";
}

TEST_F(BookItemTest, StoriesShowTheThumbnailOfTheirItem)
{
    TTestBookItem* item = root.AddItem();
    TSection* story = item->AddStory(QStringLiteral("a"));
    const QString placeholder = item->SafeThumbfilePath();
    EXPECT_FALSE(placeholder.isEmpty()) << "an item without a thumbnail shows the program's picture";
    EXPECT_EQ(story->SafeThumbfilePath(), placeholder);
    // The path is set after the story has already been asked once, so the story has to look it up
    // in its item on each call instead of keeping the first answer.
    item->SetThumbFilePath(QStringLiteral("/thumbs/t.png"));
    EXPECT_EQ(story->SafeThumbfilePath(), "/thumbs/t.png");
}

TEST_F(BookItemTest, ExampleCollectionRelocatesTheCoverAndMakesItsThumbnail)
{
    GlobalPrefsScope prefs;
    QTemporaryDir images;
    // The folder carries its closing slash because file names are appended to it directly.
    const QString folder = images.path() + QLatin1Char('/');
    Prefs->SetImageBaseFolder(folder);
    // An empty file is enough for the cover to be found in the image folder; it is created before
    // the item is loaded.
    QFile cover(folder + QStringLiteral("owl.jpg"));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.close();
    // The collection counts as the example by its file name: "example" plus the root's extension
    // in the product's document folder. The name must be set before loading.
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("example.") + root.getFileExtension());
    std::vector<QString> requests;
    root.SetImageServices(std::make_unique<TThumbnailRequests>(&requests));

    TTestBookItem* item = root.AddItem();
    // The stored folder differs from the image folder, and only "owl.jpg" is carried over on
    // loading. Setting the cover here makes no request: the list expected at the end holds just
    // the one from the load.
    item->SetCoverFront(QStringLiteral("/gone/owl.jpg"));
    item->SetThumbFilePath(QStringLiteral("/thumbs/stale.png"));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { item->SaveToStream(writer); });
    TTestBookItem* back = root.AddItem();
    TRecordReader in(bytes, 340, 2341);
    back->LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(back->CoverFront(), folder + "owl.jpg");
    EXPECT_EQ(requests, std::vector<QString>{folder + "owl.jpg|.png"});
    EXPECT_NE(back->ThumbFilePath(), "/thumbs/stale.png") << "the stored thumbnail path is skipped";
}

TEST_F(BookItemTest, TreeNodeShowsTheCollectionStatus)
{
    GlobalPrefsScope prefs;
    TTestBookItem* item = root.AddItem();
    // The story gives the node something it could show as a child, so the check that it has none
    // means something.
    item->AddStory(QStringLiteral("a"));
    // Each status is paired with the state image expected for it; csUndefined has none, which is
    // -1, the same value as with the setting off.
    const std::pair<TCollectionStatus, int> cases[] = {
        {csNotInCollection, 2}, {csWanted, 3}, {csInCollection, 1}, {csForSale, 4},
        {csOnOrder, 5},         {csSold, 6},   {csUndefined, -1},
    };
    for (const auto& [status, image] : cases) {
        item->SetCollectionStatus(status);
        // Switched on again in every pass, because the end of the loop body switches it off.
        Prefs->SetShowInCollectionIndicator(true);
        TTreeList tree;
        TTreeNode* node = item->AddToTree(tree, nullptr);
        EXPECT_EQ(node->StateIndex(), image) << static_cast<int>(status);
        EXPECT_FALSE(node->HasChildren());
        // The second way of adding an item must choose the same image as AddToTree.
        EXPECT_EQ(item->AddToTreeList(tree, nullptr)->StateIndex(), image);
        Prefs->SetShowInCollectionIndicator(false);
        EXPECT_EQ(item->AddToTree(tree, nullptr)->StateIndex(), -1) << "the setting is off";
    }
}

} // namespace
