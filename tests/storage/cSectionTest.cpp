// Sections: their record in every version, values with inheritance from the
// item, copies, updates, sort titles, capitalisation and XML.
#include "BookFixtures.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "platform/xml/XmlDocument.h"
#include "services/Capitals.h"
#include "support/GlobalPrefsScope.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Gives each test a root with one item to hang sections on. The order of the members matters: item
// is created by root and so must be declared after it.
class SectionTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    // Runs before the members are destroyed, so the current root never points to a dead object.
    void TearDown() override { SetCurrentRoot(nullptr); }
    TDataField* Field(int id) { return root.Field(id); }
    // Adds the person on first use and gives the same object for the same name afterwards, which
    // is why tests may compare the pointers.
    TLookupItem* Person(const QString& name) { return root.CreditList()->GetLookupItemByName(name); }

    TBookTexts texts;
    TTestBookRoot root;
    TTestBookItem* item = root.AddItem();
};

TEST_F(SectionTest, NewSectionAndInheritanceFromTheItem)
{
    TSection* story = item->AddStory(QStringLiteral("Night"));
    // No page count is -1, because 0 is a valid count. For the rating, 0 is what stands for none.
    EXPECT_EQ(story->PageCount(), -1);
    EXPECT_EQ(story->MyRating(), 0);
    EXPECT_EQ(story->StartPage(), 0);
    EXPECT_EQ(story->getValueAsString(Field(dfPageCount), false), "");
    EXPECT_EQ(story->GetListType(), kListTypeSection);

    item->MainSection()->SetMyRating(4);
    EXPECT_EQ(story->getValueAsInteger(Field(dfMyRating)), 4) << "an empty rating is the issue's";
    // The last argument allows the item's value to stand in for an empty one: with true the story
    // shows the 4 of the main section, with false its own empty rating.
    EXPECT_EQ(story->getValueAsString(Field(dfMyRating), true), "4");
    EXPECT_EQ(story->getValueAsString(Field(dfMyRating), false), "");
    item->SetIndex(12);
    // The index belongs to the item and is given even with false, unlike the rating above.
    EXPECT_EQ(story->getValueAsString(Field(kFieldIndex), false), "12");
    TLookupItem* format = root.FormatList()->GetLookupItemByName(QStringLiteral("Digest"));
    item->SetFormat(static_cast<TSortLookupItem*>(format));
    EXPECT_EQ(story->getValueAsLookupItem(Field(dfFormat), true), format) << "main-item fields come from the item";
    EXPECT_EQ(story->getValueAsLookupItem(Field(dfFormat), false), nullptr);

    // Setting the rating as text fills both forms, the number 7 and the pick-list value named 7.
    story->setValueFromStringForField(Field(dfDynRating), QStringLiteral("7"));
    EXPECT_EQ(story->MyRating(), 7);
    ASSERT_NE(story->DynRating(), nullptr);
    EXPECT_EQ(story->DynRating()->DisplayName(), "7");
    EXPECT_TRUE(story->LookupItemUsed(Field(dfDynRating), story->DynRating(), false, true));
}

TEST_F(SectionTest, CreditsPerRoleAndTheirUpdate)
{
    TSection* story = item->AddStory(QStringLiteral("A"));
    story->setValueAsLookupItem(Field(dfTranslator), Person(QStringLiteral("Ann")), nullptr, caAdd);
    story->setValueAsLookupItem(Field(dfEditor), Person(QStringLiteral("Ed")), nullptr, caAdd);
    EXPECT_EQ(story->getValueAsString(Field(dfTranslator), false), "Ann");
    EXPECT_EQ(story->getValueAsLookupItem(Field(dfEditor), false), Person(QStringLiteral("Ed")));
    EXPECT_EQ(story->getValueAsCreditList(Field(dfCoverDesigner), false), nullptr) << "no credit of that role";
    EXPECT_FALSE(story->IsCreditlimitReached(Field(dfTranslator)));

    // A section on the stack that serves only as a source of values. It has an editor but no
    // title, translator or page count.
    TSection source(item, item);
    source.setValueAsLookupItem(Field(dfEditor), Person(QStringLiteral("Eve")), nullptr, caAdd);
    // With an empty set, only what the source really has is taken over: Eve replaces Ed, while Ann
    // stays.
    story->Update(&source, TIDSet{});
    EXPECT_EQ(story->getValueAsString(Field(dfTranslator), false), "Ann") << "a source without translators keeps them";
    EXPECT_EQ(story->getValueAsString(Field(dfEditor), false), "Eve");
    // A field named in the set is taken over even when it is empty in the source, so the
    // translators are cleared this time.
    story->Update(&source, TIDSet{dfTranslator});
    EXPECT_EQ(story->getValueAsString(Field(dfTranslator), false), "");
    EXPECT_EQ(story->Title(), "A") << "an empty source title leaves it";
    source.SetPageCount(30);
    // Naming the title empties it. The page count is not in the set but still arrives, because the
    // source now has one.
    story->Update(&source, TIDSet{dfTitle});
    EXPECT_EQ(story->Title(), "");
    EXPECT_EQ(story->PageCount(), 30);
}

TEST_F(SectionTest, RecordRoundTripAndOldUserFields)
{
    TSection* story = item->AddStory(QStringLiteral("The Long Night"));
    story->SetTitleSort(QStringLiteral("Long Night"));
    story->SetTitleThe(QStringLiteral("The"));
    story->SetSubTitle(QStringLiteral("Part 1"));
    story->SetPlot(QStringLiteral("Owls at dusk"));
    story->SetNotes(QStringLiteral("Reprint"));
    story->SetMyRating(3);
    story->SetStartPage(5);
    story->SetPageCount(22);
    story->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Owls")));
    story->setValueAsLookupItem(Field(dfTranslator), Person(QStringLiteral("Ann")), nullptr, caAdd);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { story->SaveToStream(writer); });

    TSection back(item, item);
    TRecordReader in(bytes, 340, 2341);
    back.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(back.Title(), "The Long Night");
    EXPECT_TRUE(back.TitleThe().isEmpty()) << "the article is not stored";
    // Put back by hand, so that IsEqual can confirm that the rest of the record survived.
    back.SetTitleThe(QStringLiteral("The"));
    EXPECT_TRUE(back.IsEqual(story));

    // Base version 230: two user texts and two user lookup ids follow the page count.
    TRecordBytes old(230, 2341);
    old.BaseRecord(9).Str("Old").Str("").Str("").Str("").Str("").Str("").ListBegin().ListEnd();
    // The third number is the page count of 10, followed by the two texts and the two ids. The
    // closing 777 is not part of the record but a marker behind it.
    old.Int(0).Int(0).Int(10).Str("u1").Str("u2").Int(-1).Int(-1).ListBegin().ListEnd().Int(-1).Int(777);
    TSection converted(item, item);
    TRecordReader oldIn(old);
    converted.LoadFromStream(*oldIn.reader, 230, 2341);
    // Getting 777 next proves that the old record was consumed exactly. One value too many or too
    // few would return something else, even if the fields checked below looked right.
    EXPECT_EQ(oldIn.reader->ReadInteger(), 777) << "record not read in step";
    EXPECT_EQ(converted.PageCount(), 10);
    EXPECT_EQ(converted.UserTextObsolete1(), "u1");
}

TEST_F(SectionTest, SortTitlesCapitalisationAndMerge)
{
    TBookArticlesScope articles({QStringLiteral("The"), QStringLiteral("L'")});
    TSection* story = item->AddStory(QStringLiteral("The Owl"));
    // Splits the title at the known article: The Owl becomes the sort title Owl and the article
    // The.
    story->SetSortTitle(false);
    EXPECT_EQ(story->TitleSort(), "Owl");
    EXPECT_EQ(story->TitleThe(), "The");
    EXPECT_EQ(story->GetSortTitleString(), "Owl");

    TSection* sorted = item->AddStory(QStringLiteral("Owl"));
    sorted->SetTitleSort(QStringLiteral("Other"));
    // Owl begins with no article, so there is nothing to split off and the sort title set by hand
    // survives.
    sorted->SetSortTitle(true);
    EXPECT_EQ(sorted->TitleSort(), "Other") << "unchanged when the title is its own sort title";

    GlobalPrefsScope prefs;
    Prefs->SetCapitalizationMethod(cpFirstLetterOfEachWord);
    // Begins with a letter outside ASCII, so capitalising must handle more than a to z. The small
    // words of and the are raised too, as this method makes no exceptions for them.
    TSection* lower = item->AddStory(QStringLiteral("élan of the night"));
    lower->Capitalize();
    EXPECT_EQ(lower->Title(), QStringLiteral("Élan Of The Night"));

    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral("<section><title>Élan</title></section>")));
    // The title in the XML has 4 characters against 17 here, so the merge keeps the longer one.
    lower->MergeFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(lower->Title(), QStringLiteral("Élan Of The Night")) << "a shorter title is not taken";
}

TEST_F(SectionTest, XmlWriterAndReader)
{
    TSection* story = item->AddStory(QStringLiteral("Night"));
    story->SetTitleSort(QStringLiteral("Night, The"));
    story->SetNotes(QStringLiteral("n"));
    story->SetMyRating(5);
    // Set on purpose, since a new section has -1. It shows that the writer does not treat 0 as
    // missing.
    story->SetPageCount(0);
    story->setValueAsLookupItem(Field(dfTranslator), Person(QStringLiteral("Ann")), nullptr, caAdd);
    TXmlDocument doc;
    TXmlElement element = doc.CreateDocumentElement(QStringLiteral("section"));
    story->AddToXMLNode(element, 0);
    EXPECT_EQ(GetXMLElementText(element, QStringLiteral("myrating"), true), "5");
    EXPECT_EQ(GetXMLElementText(element, QStringLiteral("pagecount"), true), "0") << "0 is a page count";
    // Only SetMyRating was called, yet the pick-list form of the rating is written as well.
    EXPECT_FALSE(element.FirstChildElement(QStringLiteral("dynmyrating")).isNull());
    EXPECT_EQ(element.FirstChildElement(QStringLiteral("credits")).ChildElements(QStringLiteral("credit")).size(), 1u);
    // The element is present although the story has no characters.
    EXPECT_FALSE(element.FirstChildElement(QStringLiteral("characters")).isNull());

    TSection back(item, item);
    back.LoadFromXMLNode(element, true);
    EXPECT_EQ(back.TitleSort(), "Night, The");
    EXPECT_EQ(back.Notes(), "n");
    EXPECT_EQ(back.MyRating(), 5);

    TSection kept(item, item);
    kept.SetStartPage(2);
    // The start page of 2 is a value and stays. The rating of 0 counts as none, so it takes the 5
    // from the XML.
    kept.LoadFromXMLNode(element, false);
    EXPECT_EQ(kept.StartPage(), 2) << "without overwrite only a value that is none is filled";
    EXPECT_EQ(kept.MyRating(), 5);
}

} // namespace
