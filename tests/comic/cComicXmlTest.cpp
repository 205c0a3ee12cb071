// The comic's item XML: a fully filled comic written and read back, files
// of several comics, the enumerated values and their list ids, image paths,
// the download rules, merging, the template extras and the issue runs.
#include "ComicFixtures.h"
#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "storage/ImageFixtures.h"
#include "support/EntityXml.h"
#include "support/GlobalPrefsScope.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// A label has an identifier, which a comic stores, and a display name, which people see. Tests
// give the two different texts so that a mix-up shows.
TKVXCustomLabel* AddLabel(TComicRoot& root, const QString& identifier, const QString& name)
{
    auto* label = static_cast<TKVXCustomLabel*>(root.CustomLabelList()->AddNew());
    label->SetLabelIdentifier(identifier);
    label->SetDisplayName(name);
    return label;
}

// Write, ParseItem and ParseReply share one document and start it afresh, so finish with the
// elements of one call before making the next. Reparsed uses a second document, which leaves the
// written elements usable.
class ComicXmlTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    // This runs before the collection member is destroyed, so the global current root does not
    // outlive what it points to.
    void TearDown() override { SetCurrentRoot(nullptr); }

    // A document "comicinfo/comiclist" with one item element per comic.
    TXmlElement Write(std::initializer_list<TComic*> comics)
    {
        TXmlElement list = doc.CreateDocumentElement(QStringLiteral("comicinfo")).AppendChild(QStringLiteral("comiclist"));
        for (TComic* comic : comics) {
            TXmlElement item = list.AppendChild(root.getXMLItemTag());
            comic->AddToXMLNode(item, 0);
        }
        // The result is the outer element, two levels above the items. Tests that want the first
        // comic's element therefore call FirstChildElement twice.
        return doc.DocumentElement();
    }

    // The document's text parsed again, as a file read from disk is.
    TXmlElement Reparsed()
    {
        // Going through bytes covers the encoding as well, which matters for the accented and
        // other non-ASCII names in the test data.
        const QByteArray bytes = doc.ToBytes();
        EXPECT_TRUE(reread.LoadFromBytes(bytes)) << reread.ErrorText().toStdString();
        return reread.DocumentElement();
    }

    TXmlElement ParseItem(const QString& inner)
    {
        // Passing both values to one arg call fills them in a single pass, so a percent sign and
        // digit inside the inner text are not taken for a placeholder. The item is the document
        // element itself here.
        EXPECT_TRUE(doc.LoadFromString(QStringLiteral("<%1>%2</%1>").arg(root.getXMLItemTag(), inner)));
        return doc.DocumentElement();
    }

    // A reply as the online database sends one: the item inside a document.
    TXmlElement ParseReply(const QString& inner)
    {
        // The item sits one level deeper than in ParseItem, which is the shape that
        // MergeFromXMLNode is given in these tests.
        EXPECT_TRUE(doc.LoadFromString(QStringLiteral("<reply><%1>%2</%1></reply>").arg(root.getXMLItemTag(), inner)));
        return doc.DocumentElement();
    }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TXmlDocument doc;
    TXmlDocument reread;
};

// Fields the item XML does not bring back: the record's id and the book
// item's upload flags (its reader leaves them) and the market value, which
// only the template form holds.
const std::set<int> kNotInItemXml = {kFieldID, dfShouldUploadFrontCover, dfShouldUploadbackCover, dfCovrPrice,
                                     dfCovrPriceValue};

TEST_F(ComicXmlTest, AFullyFilledComicComesBackThroughItsXmlFieldByField)
{
    // The label is defined in both collections under the same identifier, since each has its own
    // label list.
    AddLabel(root, QStringLiteral("label-ÄÖ"), QStringLiteral("Gold ÄÖ"));
    TComic* was = AddFullComic(root);
    // Prices of whole cents: the XML holds two decimals.
    was->SetSoldPrice(123456789012300);
    was->SetCurrentPrice(12345600);
    was->SetCoverPrice(39900);
    Write({was});

    TComicFileRoot back;
    AddLabel(back, QStringLiteral("label-ÄÖ"), QStringLiteral("Gold ÄÖ"));
    // The second collection is made current before reading, as it would be when a file is opened
    // into it.
    SetCurrentRoot(&back);
    TComic* now = back.AddComic();
    now->LoadFromXMLNode(Reparsed(), true);

    std::map<int, QString> wasValues = ValuesOf(root, *was);
    std::map<int, QString> nowValues = ValuesOf(back, *now);
    for (int id : kNotInItemXml) {
        // The excluded fields are erased from both sides, because a field left in just one of the
        // maps would itself be a difference.
        wasValues.erase(id);
        nowValues.erase(id);
    }
    // The item element writes both times as text, but reading takes the date
    // added only from a file's "addeddate": the comic read keeps the times it
    // was made with, equal to the written ones only within the same second.
    for (int id : {dfLastModified, dfDateAdded}) {
        // The times are not compared, but they must at least be filled before they are dropped
        // from the maps.
        EXPECT_FALSE(nowValues[id].isEmpty()) << id;
        wasValues.erase(id);
        nowValues.erase(id);
    }
    EXPECT_EQ(Differences(wasValues, nowValues), "");
    EXPECT_EQ(now->Slabbed(), cbChecked);
    EXPECT_TRUE(now->IsTPB());
    EXPECT_EQ(now->WraparoundCover(), cbChecked);
    EXPECT_EQ(now->CustomLabel(), "label-ÄÖ") << "the identifier, not the display name";
    EXPECT_EQ(now->QZSeriesID(), -5) << "written as \"-5 (0)\" beside a series without an online id";
    // This is the largest unsigned 32-bit number. Reading it through a signed 32-bit integer would
    // fail or change it.
    EXPECT_EQ(now->QZComicLastReceivedRevision(), 0xFFFFFFFFu);
    // The amount is far beyond what 32 bits hold, so the way through text and back needs a 64-bit
    // integer.
    EXPECT_EQ(now->SoldPrice(), 123456789012300);
    EXPECT_EQ(now->CurrentPrice(), 12345600);
    EXPECT_EQ(now->CoverPrice(), 39900);
    EXPECT_EQ(now->Grade(), 31);
    EXPECT_EQ(now->LabelType(), 14);
    EXPECT_EQ(now->PageQuality(), 17);
    EXPECT_EQ(now->KeyComic(), 2);
    EXPECT_EQ(now->SectionList()->Count(), 2);
}

TEST_F(ComicXmlTest, InAFileOfSeveralComicsEachReadsOnlyItsOwnElement)
{
    AddLabel(root, QStringLiteral("ssg"), QStringLiteral("Signature Series"));
    // The nearly empty comic comes first on purpose. If its reader searched the whole document for
    // a missing element, it would find the values of the filled comic behind it.
    TComic* plain = root.AddComic();
    plain->MainComicSection()->SetTitle(QStringLiteral("Plain"));
    TComic* rich = AddFullComic(root);
    rich->SetCustomLabel(QStringLiteral("ssg"));
    rich->setValueFromStringForField(root.Field(dfFormat), QStringLiteral("Digest"));
    rich->setValueFromStringForField(root.Field(dfCountry), QStringLiteral("Belgium"));
    const TXmlElement document = Write({plain, rich});

    TComic* first = root.AddComic();
    // The reader gets the outer element here and has to find the item itself. For the second
    // comic, below, it is given the item element directly, so both ways of calling are covered.
    first->LoadFromXMLNode(document, true);
    EXPECT_EQ(first->MainComicSection()->Title(), "Plain") << "the first item element is read";
    EXPECT_EQ(first->Publisher(), nullptr);
    EXPECT_EQ(first->Format(), nullptr);
    EXPECT_EQ(first->Country(), nullptr);
    EXPECT_EQ(first->Age(), nullptr);
    EXPECT_EQ(first->CustomLabel(), "");
    EXPECT_EQ(first->KeyCategory().Count(), 0);
    EXPECT_EQ(first->SignedBy().Count(), 0);
    EXPECT_EQ(first->Grade(), 0);

    // Reading the second element proves that the values missing from the first comic really were
    // in the document.
    TComic* second = root.AddComic();
    second->LoadFromXMLNode(document.FirstChildElement().ChildElements().at(1), true);
    EXPECT_EQ(TLookupItem::SafeName(second->Publisher()), "Marvelous Ünion");
    EXPECT_EQ(TLookupItem::SafeName(second->Format()), "Digest");
    EXPECT_EQ(TLookupItem::SafeName(second->Country()), "Belgium");
    EXPECT_EQ(TLookupItem::SafeName(second->Age()), "Golden Age");
    EXPECT_EQ(second->CustomLabel(), "ssg");
    EXPECT_EQ(second->KeyCategory().Count(), 2);
}

TEST_F(ComicXmlTest, ADocumentThatDeclaresEntitiesIsRefusedAndReadsNothing)
{
    TComic* was = AddFullComic(root);
    // The title is a plain marker word, handed to WithNestedEntities together with the text so
    // that it knows where to work.
    was->MainComicSection()->SetTitle(QStringLiteral("TITLE"));
    Write({was});
    const QString nested = WithNestedEntities(doc.ToString(), QStringLiteral("TITLE"));
    EXPECT_FALSE(reread.LoadFromString(nested));
    // A failed load could also come from a plain syntax error. This flag shows that the entities
    // were the reason.
    EXPECT_TRUE(reread.EntitiesRefused());

    TComic* now = root.AddComic();
    now->MainComicSection()->SetTitle(QStringLiteral("Mine"));
    // Code that ignores the failed load and reads anyway must find nothing: the title set just
    // before stays and no publisher appears.
    now->LoadFromXMLNode(reread.DocumentElement(), true);
    EXPECT_EQ(now->MainComicSection()->Title(), "Mine");
    EXPECT_EQ(now->Publisher(), nullptr);
}

TEST_F(ComicXmlTest, EmptyAndZeroNumbersComeBackAsTheyWere)
{
    // -1 stands for not filled in and is written as empty text, while 0 is a real value and is
    // written as 0. A reader that skipped empty text would leave the new comic at its starting
    // quantity of 1.
    struct Case {
        int quantity;
        int pageCount;
        const char* writtenQuantity; // nullptr: no element
    } cases[] = {
        {-1, -1, ""}, {0, 0, "0"}, {1, 1, "1"}, {7, 250, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        TComic* was = root.AddComic();
        was->SetQuantity(c.quantity);
        was->MainSection()->SetPageCount(c.pageCount);
        // The story gets the same page count as the main section, so both kinds of section have to
        // bring back -1 and 0 unchanged.
        auto* story = static_cast<TComicSection*>(was->SectionList()->AddNew());
        story->SetPageCount(c.pageCount);
        const TXmlElement written = Write({was}).FirstChildElement().FirstChildElement();
        EXPECT_EQ(written.FirstChildElement(QStringLiteral("quantity")).Text(), c.writtenQuantity);

        TComic* now = root.AddComic(); // a new comic has quantity 1
        now->LoadFromXMLNode(Reparsed(), true);
        EXPECT_EQ(now->Quantity(), c.quantity);
        EXPECT_EQ(now->MainSection()->PageCount(), c.pageCount);
        ASSERT_EQ(now->SectionList()->Count(), 1);
        EXPECT_EQ(static_cast<TSection*>(now->SectionList()->getItem(0))->PageCount(), c.pageCount);
    }
}

TEST_F(ComicXmlTest, AStoryReadsBackOnlyItsOwnValuesAndItsCoverAsWritten)
{
    TComic* was = root.AddComic();
    was->SetIssueNr(12);
    was->SetIssueExt(QStringLiteral("b"));
    was->MainSection()->SetMyRating(4);
    const QString cover = QStringLiteral("/covers/100% #1.jpg");
    // This story has no issue number, extension or rating of its own. It shows the comic's values,
    // 12 and b, and these are also what the XML holds for other programs.
    auto* bare = static_cast<TComicSection*>(was->SectionList()->AddNew());
    bare->SetFrontCover(cover);
    auto* own = static_cast<TComicSection*>(was->SectionList()->AddNew());
    own->SetIssueNr(3);
    own->SetIssueExt(QStringLiteral("x"));
    own->SetMyRating(2);
    const TXmlElement item = Write({was}).FirstChildElement().FirstChildElement();

    // Other readers see the story as it shows: with the comic's values.
    const TXmlElement bareElement = item.FirstChildElement(QStringLiteral("sections")).FirstChildElement();
    EXPECT_EQ(GetXMLElementText(bareElement, QStringLiteral("issuenr"), true), "12");
    EXPECT_EQ(GetXMLElementText(bareElement, QStringLiteral("issueext"), true), "b");
    EXPECT_EQ(GetXMLElementText(bareElement, QStringLiteral("coverfront"), true), "/covers/100%25 %231.jpg");

    TComic* now = root.AddComic();
    now->LoadFromXMLNode(Reparsed(), true);
    ASSERT_EQ(now->SectionList()->Count(), 2);
    auto* bareBack = static_cast<TComicSection*>(now->SectionList()->getItem(0));
    // The shown values must not become the story's own. Otherwise a later change of the comic's
    // number would no longer reach this story, as its own value would hide it.
    EXPECT_EQ(bareBack->IssueNr(), kNoIssueNr);
    EXPECT_EQ(bareBack->IssueExt(), "");
    EXPECT_EQ(bareBack->MyRating(), 0);
    EXPECT_EQ(bareBack->FrontCover(), cover);
    EXPECT_EQ(bareBack->getValueAsStringByID(dfIssueNr, true), "12") << "still shown from the comic";
    auto* ownBack = static_cast<TComicSection*>(now->SectionList()->getItem(1));
    // The other story has values of its own that differ from the comic's, so they have to come
    // back as they were set.
    EXPECT_EQ(ownBack->IssueNr(), 3);
    EXPECT_EQ(ownBack->IssueExt(), "x");
    EXPECT_EQ(ownBack->MyRating(), 2);
    EXPECT_EQ(now->MainSection()->MyRating(), 4);
    EXPECT_EQ(now->IssueNr(), 12);
}

TEST_F(ComicXmlTest, AStorysSeriesBackdropIsNormalisedAsTheComicsPathsAre)
{
    ParseItem(QStringLiteral("<sections><section><series><displayname>Run</displayname>"
                             "<backdrop>file:///C:\\art\\run.jpg</backdrop></series></section></sections>"));
    TComic* now = root.AddComic();
    now->LoadFromXMLNode(doc.DocumentElement(), true);
    ASSERT_EQ(now->SectionList()->Count(), 1);
    TSection* story = static_cast<TSection*>(now->SectionList()->getItem(0));
    ASSERT_NE(story->Series(), nullptr);
    // The file prefix is gone and the backslashes have become slashes. The path is nested two
    // levels down, in the story's series, so the conversion must reach that far.
    EXPECT_EQ(story->Series()->Backdrop(), "C:/art/run.jpg");
}

TEST_F(ComicXmlTest, ACustomLabelGivenOnlyByNameIsTakenAsItsIdentifier)
{
    AddLabel(root, QStringLiteral("cgc-ss"), QStringLiteral("Signature Series"));
    // The identifier wins over a display name beside it, and it is taken even when no such label
    // is listed. A name alone is looked up without regard to case; if it is unknown, or the
    // element is empty, the comic keeps its label.
    struct Case {
        const char* element;
        const char* expected;
    } cases[] = {
        {"<customlabel><labelidentifier>cgc-ss</labelidentifier><displayname>Other</displayname></customlabel>",
         "cgc-ss"},
        {"<customlabel><displayname>signature series</displayname></customlabel>", "cgc-ss"},
        {"<customlabel><labelidentifier>unlisted</labelidentifier></customlabel>", "unlisted"},
        {"<customlabel><displayname>No such label</displayname></customlabel>", "kept"},
        {"<customlabel/>", "kept"},
    };
    for (const Case& c : cases) {
        TComic* comic = root.AddComic();
        // The starting value tells an untouched label apart from one that was cleared.
        comic->SetCustomLabel(QStringLiteral("kept"));
        comic->LoadFromXMLNode(ParseItem(QString::fromUtf8(c.element)), true);
        EXPECT_EQ(comic->CustomLabel(), c.expected) << c.element;
    }
}

TEST_F(ComicXmlTest, EnumeratedValuesTravelAsListIds)
{
    TComic* comic = root.AddComic();
    // Of the three, the label type is the one whose list id differs: 13 is written as 14. Page
    // quality 5 and key value 2 go out as they are.
    comic->SetLabelType(13);
    comic->SetPageQuality(5);
    comic->SetKeyComic(2);
    const TXmlElement item = Write({comic}).FirstChildElement().FirstChildElement();
    EXPECT_EQ(GetXMLChildAttribute(item, QStringLiteral("slablabel"), QStringLiteral("listid")), "14");
    EXPECT_EQ(GetXMLChildAttribute(item, QStringLiteral("pagequality"), QStringLiteral("listid")), "5");
    EXPECT_EQ(GetXMLChildAttribute(item, QStringLiteral("iskeycomic"), QStringLiteral("listid")), "2");
    TComic* back = root.AddComic();
    back->LoadFromXMLNode(item, true);
    EXPECT_EQ(back->LabelType(), 13);
    EXPECT_EQ(back->PageQuality(), 5);
    EXPECT_EQ(back->KeyComic(), 2);

    // Out of range: the label type keeps its value, the others go through
    // their setters, which keep to their tables.
    struct Case {
        // One list id is fed to three elements with different ranges. So 15 is too high for the
        // label, which keeps its 3, but fits the page quality, while the key value falls to 0. The
        // text x reads as 0, which is a valid label type and so replaces the 3.
        const char* listId;
        int labelType, pageQuality, keyComic;
    } cases[] = {{"15", 3, 15, 0}, {"18", 3, 0, 0}, {"-1", 3, 0, 0}, {"x", 0, 0, 0}, {"14", 13, 14, 0}, {"1", 1, 1, 1}};
    for (const Case& c : cases) {
        TComic* read = root.AddComic();
        // Starting from 3 shows whether a label was kept or set, since a bad id that was stored as
        // 0 would look untouched on a new comic.
        read->SetLabelType(3);
        read->LoadFromXMLNode(ParseItem(QStringLiteral("<slablabel listid=\"%1\">a</slablabel>"
                                                       "<pagequality listid=\"%1\">b</pagequality>"
                                                       "<iskeycomic listid=\"%1\">c</iskeycomic>")
                                            .arg(QLatin1String(c.listId))),
                              true);
        EXPECT_EQ(read->LabelType(), c.labelType) << c.listId;
        EXPECT_EQ(read->PageQuality(), c.pageQuality) << c.listId;
        EXPECT_EQ(read->KeyComic(), c.keyComic) << c.listId;
    }
}

TEST_F(ComicXmlTest, ImagePathsAreEscapedForTemplatesAndComeBackAsTheyWere)
{
    TComic* comic = root.AddComic();
    comic->SetPreviewArtFile(QStringLiteral("/art/100% #1.jpg"));
    // This file name really contains the characters %23. Its percent sign is written as %25,
    // giving %2523, so that reading does not turn it into a number sign.
    comic->SetCoverBack(QStringLiteral("/c/%23 literal.jpg"));
    const TXmlElement item = Write({comic}).FirstChildElement().FirstChildElement();
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("coverfront"), true), "/art/100%25 %231.jpg")
        << "without a front cover the preview art stands in";
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("coverback"), true), "/c/%2523 literal.jpg");

    TComic* back = root.AddComic();
    back->LoadFromXMLNode(item, true);
    EXPECT_EQ(back->GetPreviewArtFile(), "/art/100% #1.jpg");
    EXPECT_EQ(back->CoverBack(), "/c/%23 literal.jpg");
    EXPECT_EQ(back->CoverFront(), "/art/100% #1.jpg");

    // A file URL with a drive letter loses the slash before the letter, while a Unix path keeps
    // its leading one. Web addresses pass through unchanged, escapes included.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"file:///home/me/a.jpg", "/home/me/a.jpg"},
        {"file:///C:/Covers/a.jpg", "C:/Covers/a.jpg"},
        {"C:\\Covers\\b.jpg", "C:/Covers/b.jpg"},
        {"https://example.org/a%20b.jpg", "https://example.org/a%20b.jpg"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeXmlImagePath(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST_F(ComicXmlTest, ReadingWithoutOverwriteFillsOnlyWhatIsEmpty)
{
    TComic* comic = root.AddComic();
    comic->SetQZComicID(10);
    comic->SetGraderNotes(QStringLiteral("mine"));
    comic->SetIssueNr(4);
    // The comic id, the notes and the issue number are filled and so keep their values. The series
    // id is still empty and takes the 7; the 8 in parentheses belongs to the series.
    comic->LoadFromXMLNode(ParseItem(QStringLiteral("<qzcomicid>99</qzcomicid><qzseriesid>7 (8)</qzseriesid>"
                                                    "<gradernotes>theirs</gradernotes><issuenr>5</issuenr>"
                                                    "<readtimes>x</readtimes>")),
                           false);
    EXPECT_EQ(comic->QZComicID(), 10);
    EXPECT_EQ(comic->QZSeriesID(), 7);
    EXPECT_EQ(comic->GraderNotes(), "mine");
    EXPECT_EQ(comic->IssueNr(), 4);

    // Missing elements leave values as they are, even with overwrite.
    comic->SetQuantity(3);
    comic->SetReadTimes(2);
    comic->SetSlabbed(cbChecked);
    // An item with no children changes nothing here. The reader for the online collection service
    // behaves differently and resets some of its fields when their elements are missing.
    comic->LoadFromXMLNode(ParseItem(QString()), true);
    EXPECT_EQ(comic->Quantity(), 3);
    EXPECT_EQ(comic->ReadTimes(), 2);
    EXPECT_EQ(comic->Slabbed(), cbChecked);
    EXPECT_EQ(comic->QZComicID(), 10);
}

TEST_F(ComicXmlTest, TheBackCoverOfANewComicFollowsTheAddSetting)
{
    // The placeholder is filled in once per case, so the same cover is offered with and without
    // the wraparound mark.
    const QString xml = QStringLiteral("<coverback>/b.jpg</coverback><wraparoundcover boolvalue=\"%1\">x</wraparoundcover>");
    struct Case {
        int addSetting;
        bool wraparound;
        bool taken;
    } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}};
    // Setting 0 takes no back cover, 1 takes it for wraparound covers only, and 2 takes it in
    // either case.
    for (const Case& c : cases) {
        ComicPrefs->SetDownloadBackCoverPref(c.addSetting);
        TComic* comic = root.AddComic();
        comic->LoadFromXMLNode(ParseItem(xml.arg(c.wraparound ? 1 : 0)), false);
        EXPECT_EQ(comic->CoverBack() == QLatin1String("/b.jpg"), c.taken) << c.addSetting << " " << c.wraparound;
    }
    // Updating an existing comic: the update mode decides, the add setting
    // 1 still keeps non-wraparound covers out.
    ComicPrefs->SetDownloadBackCoverPref(1);
    // The third argument is the update mode: 2 replaces an old cover, 1 fills an empty path, 0
    // takes nothing. The last tells whether the cover is wraparound, and a false there blocks even
    // mode 2 under add setting 1. True as the first argument overrides both.
    EXPECT_FALSE(ShouldUpdateBackCoverValue(false, true, 2, QString(), false));
    EXPECT_TRUE(ShouldUpdateBackCoverValue(false, true, 2, QStringLiteral("/old.jpg"), true));
    EXPECT_FALSE(ShouldUpdateBackCoverValue(false, true, 1, QStringLiteral("/old.jpg"), true));
    EXPECT_TRUE(ShouldUpdateBackCoverValue(false, true, 1, QString(), true));
    EXPECT_FALSE(ShouldUpdateBackCoverValue(false, true, 0, QString(), true));
    EXPECT_TRUE(ShouldUpdateBackCoverValue(true, true, 0, QStringLiteral("/old.jpg"), false));
}

TEST_F(ComicXmlTest, WhileUpdatingKeyComicDataIsNotRead)
{
    TComic* comic = root.AddComic();
    // This flag outranks the overwrite argument, which is true below. Without the flag a list id
    // of 2 would be read, as the test of enumerated values shows.
    comic->SetUpdating(true);
    comic->LoadFromXMLNode(ParseItem(QStringLiteral("<iskeycomic listid=\"2\">Major</iskeycomic>"
                                                    "<keycomicreason>why</keycomicreason>"
                                                    "<keycategories><keycategory><displayname>Origin</displayname>"
                                                    "</keycategory></keycategories>")),
                           true);
    EXPECT_EQ(comic->KeyComic(), 0);
    EXPECT_EQ(comic->KeyComicReason(), "");
    EXPECT_EQ(comic->KeyCategory().Count(), 0);
}

TEST_F(ComicXmlTest, MergeTakesOnlyLargerPicturesAndNeverOpensWhatIsNotAFile)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.png"));
    const QString large = dir.filePath(QStringLiteral("large.png"));
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    // The sizes are chosen against a cover of 10 by 10: 40 by 30 is larger in both directions,
    // while 80 by 5 has more pixels but less height, so comparing areas would wrongly accept it.
    SavePng(FlatImage(10, 10, {1, 2, 3}), small);
    SavePng(FlatImage(40, 30, {1, 2, 3}), large);
    SavePng(FlatImage(80, 5, {1, 2, 3}), wide);
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading blocks until something opens it for writing, so a merge that
    // tried to read its size would hang this test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Only the merge rule: the read before it takes no pictures.
    ComicPrefs->SetDownloadFrontCoverPref(0);
    ComicPrefs->SetDownloadBackCoverPref(0);
    ComicPrefs->SetDownloadPreviewArtPref(0);
    TComic* comic = root.AddComic();
    // All three pictures start as the small file, so each of them is decided by comparing sizes
    // and not by an empty path.
    comic->SetCoverFront(small);
    comic->SetCoverBack(small);
    comic->SetPreviewArtFile(small);
    comic->MergeFromXMLNode(ParseReply(QStringLiteral("<coverfront>file://%1</coverfront>"
                                                     "<coverback>%2</coverback><previewart>%3</previewart>")
                                          .arg(large, wide, fifo)));
    EXPECT_EQ(comic->CoverFront(), large) << "larger both ways, the file URL made a path";
    EXPECT_EQ(comic->CoverBack(), small) << "wider but not higher";
    EXPECT_EQ(comic->GetPreviewArtFile(), small) << "a pipe is never opened and counts as 1 by 1";

    TComic* empty = root.AddComic();
    // The path is empty to begin with, so nothing competes with the offer. The folder is still
    // refused, because it is not a picture file.
    empty->MergeFromXMLNode(ParseReply(QStringLiteral("<coverback>%1</coverback>").arg(dir.path())));
    EXPECT_EQ(empty->CoverBack(), "") << "a folder is no picture";
}

TEST_F(ComicXmlTest, MergeFillsDatesGenresAndTheTitle)
{
    TComic* comic = root.AddComic();
    // The year is the same on both sides and only the month is missing, so the merge has to
    // complete a partial date instead of skipping a date that already has a value.
    comic->PublicationDate().SetYear(root.YearList()->GetLookupItemByName(QStringLiteral("1990")));
    comic->Genre().Add(root.GenreList()->GetLookupItemByName(QStringLiteral("Horror")));
    comic->MainComicSection()->SetTitle(QStringLiteral("Short"));
    comic->MergeFromXMLNode(ParseReply(QStringLiteral(
        "<publicationdate><year>1990</year><month>5</month></publicationdate>"
        "<genres><genre><displayname>Horror</displayname></genre><genre><displayname>War</displayname></genre></genres>"
        "<mainsection><title>A longer title</title></mainsection>")));
    EXPECT_EQ(comic->PublicationDate().Month(), 5);
    // Horror is on both sides and must not be doubled, so adding War makes two genres.
    EXPECT_EQ(comic->Genre().Count(), 2);
    EXPECT_EQ(comic->MainComicSection()->Title(), "A longer title");
}

TEST_F(ComicXmlTest, TheTemplateFormAddsDisplaySettingsAndTheMarketValue)
{
    TComic* comic = root.AddComic();
    comic->CovrPrice().SetValue(120000);
    // The two settings get opposite values, so elements that were swapped by mistake would be
    // noticed.
    ComicPrefs->SetShowGeneratedSlabLabels(false);
    ComicPrefs->SetShowLetterGradesForRawComics(true);
    TXmlElement item = doc.CreateDocumentElement(root.getXMLItemTag());
    comic->RenderTemplateXML(item);
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("showslablabels"), true), "false");
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("showrawgradeasletters"), true), "true");
    EXPECT_FALSE(item.FindElement(QStringLiteral("covrprice"), true).isNull());
    EXPECT_FALSE(item.FindElement(QStringLiteral("mainsection"), true).isNull()) << "the item's own elements first";
}

TEST_F(ComicXmlTest, TheRunsOfTheSeriesListHaveAndWantIssues)
{
    TSeriesLookupItem* series = root.SeriesList()->GetLookupItemByName(QStringLiteral("Run"));
    TSeriesLookupItem* other = root.SeriesList()->GetLookupItemByName(QStringLiteral("Other"));
    // A comic is added to the collection and also to the filtered list. The second step matters,
    // since the runs are built from the listed comics.
    const auto add = [&](int number, TCollectionStatus status, TSeriesLookupItem* in) {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(number);
        comic->SetCollectionStatus(status);
        comic->MainComicSection()->SetSeries(in);
        root.FilteredItemList().Add(comic);
        return comic;
    };
    // The numbers are added out of order, so the runs have to be sorted first. Issue 4 belongs to
    // the other series: if it were counted, the gap between 3 and 5 would close.
    add(5, csInCollection, series);
    add(2, csForSale, series);
    add(1, csInCollection, series);
    add(3, csInCollection, series);
    add(6, csSold, series);
    add(4, csInCollection, other);
    add(9, csWanted, series);
    add(7, csOnOrder, series);
    TComic* self = add(8, csOnOrder, series);

    QString have, want;
    self->SeriesIssueRuns(have, want);
    // A comic for sale is still owned, so 2 joins 1 and 3. The sold issue 6 is in neither text.
    EXPECT_EQ(have, "1-3, 5");
    // The star marks issues on order. Issue 9 follows 8 directly but is wanted, not ordered, so it
    // starts a run of its own.
    EXPECT_EQ(want, "7-8*, 9");
    const TXmlElement item = Write({self}).FirstChildElement().FirstChildElement();
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("collectionseriesissues"), true), "1-3, 5");
    EXPECT_EQ(GetXMLElementText(item, QStringLiteral("wantseriesissues"), true), "7-8*, 9");

    // A TPB in the collection adds the issues of its stories.
    TComic* tpb = add(kNoIssueNr, csInCollection, series);
    // The book has no issue number itself. Its story with number 4 fills the gap between 3 and 5,
    // and the story without a number adds nothing. The runs are asked for again only after both
    // stories are in place.
    tpb->SetIsTPB(true);
    for (int number : {4, kNoIssueNr}) {
        auto* story = static_cast<TComicSection*>(tpb->SectionList()->AddNew());
        story->SetIssueNr(number);
    }
    self->SeriesIssueRuns(have, want);
    EXPECT_EQ(have, "1-5");

    ComicPrefs->SetShowTemplateHaveWantIssues(false);
    // Both strings still hold texts from the call before, so the function has to empty them and
    // not just return early.
    self->SeriesIssueRuns(have, want);
    EXPECT_EQ(have, "");
    EXPECT_EQ(want, "");
}

// A document of one series walks for that series alone; a second series
// makes it walk for all. Either way each comic gets its own series' runs.
TEST_F(ComicXmlTest, RunsInADocumentOfOneOrSeveralSeries)
{
    ComicPrefs->SetShowTemplateHaveWantIssues(true);
    TSeriesLookupItem* first = root.SeriesList()->GetLookupItemByName(QStringLiteral("First"));
    TSeriesLookupItem* second = root.SeriesList()->GetLookupItemByName(QStringLiteral("Second"));
    const auto add = [&](int number, TSeriesLookupItem* in) {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(number);
        comic->SetCollectionStatus(csInCollection);
        comic->MainComicSection()->SetSeries(in);
        root.FilteredItemList().Add(comic);
        return comic;
    };
    TComic* a = add(1, first);
    add(2, first);
    TComic* b = add(7, second);
    add(9, second);
    // The documents of the details page (one comic) and of an export (a list).
    const auto runsIn = [&](TDataObject* object) {
        TXmlDocument document;
        // A document made here may hold one comic or a list of them, depending on the object
        // passed. The results are then gathered per item element in document order.
        root.CreateXMLDocument(document, object, QString(), false);
        QStringList runs;
        for (const TXmlElement& item : document.DocumentElement().ElementsByTagName(root.getXMLItemTag()))
            runs << GetXMLElementText(item, QStringLiteral("collectionseriesissues"), true);
        return runs;
    };
    // The comic is of the second series, so this fails if the walk is limited to the first series
    // in the collection.
    EXPECT_EQ(runsIn(b), QStringList{"7, 9"});
    TDataRefList list(nullptr, nullptr);
    // The two series alternate, so the walk made for the first comic's series is not enough for
    // the second, and returning to the first must give its runs again.
    for (TComic* comic : {a, b, a, b})
        list.Add(comic);
    const QStringList runs = runsIn(&list);
    EXPECT_EQ(runs, (QStringList{"1-2", "7, 9", "1-2", "7, 9"}));
}

// Outside a document (a caller that writes comics one by one) the runs are
// made once and kept until the collection changes: an edited comic, or a
// change of which comics are listed, shows in the very next comic written.
TEST_F(ComicXmlTest, RunsOutsideADocumentFollowEveryChangeOfTheCollection)
{
    ComicPrefs->SetShowTemplateHaveWantIssues(true);
    TSeriesLookupItem* first = root.SeriesList()->GetLookupItemByName(QStringLiteral("First"));
    TSeriesLookupItem* second = root.SeriesList()->GetLookupItemByName(QStringLiteral("Second"));
    std::vector<TComic*> comics;
    for (const auto& [number, in] : {std::pair{1, first}, std::pair{2, first}, std::pair{3, first},
                                     std::pair{7, second}, std::pair{8, second}}) {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(number);
        comic->SetCollectionStatus(csInCollection);
        comic->MainComicSection()->SetSeries(in);
        root.FilteredItemList().Add(comic);
        comics.push_back(comic);
    }
    const auto haveOf = [](TComic* comic) {
        QString have, want;
        comic->SeriesIssueRuns(have, want);
        return have + QLatin1Char('|') + want;
    };
    // One series, then both, asked alternately as an export per comic does.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(haveOf(comics[0]), "1-3|");
        EXPECT_EQ(haveOf(comics[3]), "7-8|");
    }
    comics[1]->SetCollectionStatus(csWanted);
    // An edit here is a setter followed by Modify, and the very next question has to reflect it: 2
    // leaves the owned run 1-3, which splits into 1 and 3, and becomes a wanted issue.
    comics[1]->Modify();
    EXPECT_EQ(haveOf(comics[0]), "1, 3|2") << "an edited comic";
    // Issue 8 changes series, so the runs of both series are out of date: the second is left with
    // 7 and the first gains an 8.
    comics[4]->MainComicSection()->SetSeries(first);
    comics[4]->Modify();
    EXPECT_EQ(haveOf(comics[3]), "7|") << "a comic moved to another series";
    EXPECT_EQ(haveOf(comics[0]), "1, 3, 8|2");
    // The comic itself is not changed and there is no Modify, so the change of the list alone must
    // be enough to renew the runs.
    root.FilteredItemList().Remove(comics[2]);
    EXPECT_EQ(haveOf(comics[0]), "1, 8|2") << "a comic no longer listed";
    root.FilteredItemList().Add(comics[2]);
    EXPECT_EQ(haveOf(comics[0]), "1, 3, 8|2");
}

TEST(IssueRunText, RunsCloseOnGapsAndOnTheEndOfAnOnOrderStretch)
{
    // Entries are given as number and status, and the number's own text serves as the shown issue.
    // No collection is involved, so this is a plain test without the fixture.
    const auto runs = [](std::vector<std::pair<int, int>> entries) {
        std::vector<TIssueRunEntry> list;
        for (const auto& [number, status] : entries)
            list.push_back({number, QString::number(number), status});
        return IssueRunText(list);
    };
    EXPECT_EQ(runs({}), "");
    EXPECT_EQ(runs({{1, csWanted}}), "1");
    EXPECT_EQ(runs({{1, csWanted}, {1, csWanted}, {2, csWanted}}), "1-2") << "a repeated number stays in its run";
    EXPECT_EQ(runs({{1, csOnOrder}}), "1*");
    // Issue 1 is wanted and 2 is on order, so the run ends between them although the numbers
    // follow each other. The star stands once, after the whole stretch 2-3.
    EXPECT_EQ(runs({{1, csWanted}, {2, csOnOrder}, {3, csOnOrder}}), "1, 2-3*");
    // The highest int is included because adding 1 to it, to see whether the next number follows,
    // would overflow.
    EXPECT_EQ(runs({{0, csWanted}, {2147483647, csWanted}}), "0, 2147483647");
}

} // namespace

// Key information of an online record is taken by the add rule (a major key
// is one with listid "2"), never by an update; what is not taken is emptied
// before the record is read.
TEST(ComicKeyInfoRuleTest, TheRuleDecidesWhetherTheRecordKeepsItsKeyInformation)
{
    const QString major = QStringLiteral("<issue><keycategories><category>First appearance</category></keycategories>"
                                         "<iskeycomic listid=\"2\">Yes</iskeycomic>"
                                         "<keycomicreason>First of the hero</keycomicreason><title>T</title></issue>");
    // The copy is changed and the major record is not, so both texts differ in nothing but the
    // list id.
    QString minor = major;
    minor.replace(QStringLiteral("listid=\"2\""), QStringLiteral("listid=\"1\""));
    const struct {
        const char* what;
        const QString& record;
        int rule;
        bool updating;
        bool kept;
    } cases[] = {
        {"none, major key", major, kKeyDownloadNo, false, false},
        {"major only, major key", major, kKeyDownloadMajor, false, true},
        {"major only, minor key", minor, kKeyDownloadMajor, false, false},
        {"major and minor, minor key", minor, kKeyDownloadMajorMinor, false, true},
        {"updating never takes it", major, kKeyDownloadMajorMinor, true, false},
    };
    for (const auto& c : cases) {
        TXmlDocument doc;
        ASSERT_TRUE(doc.LoadFromString(c.record)) << c.what;
        TXmlElement record = doc.DocumentElement();
        // The decision is asked for before the rule is applied, because it depends on the list id,
        // which applying the rule may remove from this same record.
        EXPECT_EQ(TakeKeyInfo(record, c.rule, c.updating), c.kept) << c.what;
        ApplyKeyInfoRule(record, c.rule, c.updating);
        const TXmlElement key = record.FirstChildElement(QStringLiteral("iskeycomic"));
        // A record that is not kept loses both the attribute and the text. If the list id stayed
        // behind, the reader would still find a key value in it.
        EXPECT_EQ(key.HasAttribute(QStringLiteral("listid")), c.kept) << c.what;
        EXPECT_EQ(key.Text().isEmpty(), !c.kept) << c.what;
        EXPECT_EQ(record.FirstChildElement(QStringLiteral("keycategories")).Text().isEmpty(), !c.kept) << c.what;
        EXPECT_EQ(record.FirstChildElement(QStringLiteral("keycomicreason")).Text().isEmpty(), !c.kept) << c.what;
        // Nothing else of the record changes.
        EXPECT_EQ(record.FirstChildElement(QStringLiteral("title")).Text(), QStringLiteral("T")) << c.what;
    }
}
