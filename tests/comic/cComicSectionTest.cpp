// Comic sections: the record with its version gate, the formatted issue,
// values by field id, creator credits, copies and updates, the search text
// and the XML form.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/ImageSearchParams.h"
#include "model/cCredits.h"
#include "model/cPersonLookups.h"
#include "storage/cBookItem.h"
#include "support/GlobalPrefsScope.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// The members are built in declaration order and destroyed in reverse. The section keeps working
// against root, so it must stay declared after it, and the preference scope and texts must come
// before both. Each test gets a new set, so no credit or lookup item passes from one test to the
// next.
class ComicSectionTest : public ::testing::Test {
protected:
    TDataField* Field(int id) { return root.Field(id); }
    // Asking twice for one name gives the same item, which is what lets the tests compare people
    // by pointer.
    TPersonLookupItem* Person(const char* name) { return root.CreditList()->GetLookupItemByName(name); }
    // Goes through the generic field setter with caAdd, so a second credit in the same role joins
    // the first instead of replacing it.
    void Credit(TComicSection& target, int role, const char* name)
    {
        target.setValueAsLookupItem(Field(role), Person(name), nullptr, caAdd);
    }
    QString Text(TComicSection& target, int fieldID) { return target.getValueAsString(Field(fieldID), false); }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TTestComicRoot root;
    TComicSection section{&root, nullptr};
};

TEST_F(ComicSectionTest, IssueJoinsNumberAndExtensionAsTheSettingsSay)
{
    // An unset number has its own marker value, and the issue text shows it as empty, not as
    // digits.
    EXPECT_EQ(section.IssueNr(), kNoIssueNr);
    EXPECT_EQ(section.Issue(), "");
    section.SetIssueExt("A");
    EXPECT_EQ(section.Issue(), "A");
    // dfIssueNr gives the number alone, while dfIssue gives the joined text. With only the
    // extension "A" set, the first is empty and the second is "A".
    EXPECT_EQ(Text(section, dfIssueNr), "");
    section.SetIssueNr(5);
    // The value 9 matches none of the four settings named before it and falls back to plain
    // joining, "5A".
    const std::pair<TIssueDisplay, const char*> displays[] = {
        {idNormal, "5A"}, {idSpace, "5 A"}, {idDash, "5-A"}, {idSlash, "5/A"}, {static_cast<TIssueDisplay>(9), "5A"}};
    // The section is not touched between rounds, so a changed result shows that the setting is
    // read at each call and not stored with the section.
    for (const auto& [display, expected] : displays) {
        ComicPrefs->SetIssueDisplay(display);
        EXPECT_EQ(section.Issue(), expected);
        EXPECT_EQ(Text(section, dfIssue), expected);
    }
    section.SetIssueExt("");
    EXPECT_EQ(section.Issue(), "5");
    EXPECT_EQ(Text(section, dfIssueNr), "5");
}

TEST_F(ComicSectionTest, RecordKeepsTheComicFieldsFrom1551)
{
    section.SetRawID(7);
    section.SetTitle("Origins");
    section.SetColor(root.ColorList()->GetLookupItemByName("Black & White"));
    section.SetIssueNr(12);
    section.SetIssueExt("b");
    section.SetQZComicID(333);
    section.SetFrontCover("covers/12b.jpg");
    Credit(section, dfInker, "Ann Ink");
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { section.SaveToStream(writer); });

    TComicSection loaded(&root, nullptr);
    // The same pair of version numbers goes to the reader and to LoadFromStream, so change them
    // together.
    TRecordReader reader(bytes, 340, 2341);
    loaded.LoadFromStream(*reader.reader, 340, 2341);
    // The load has to use up exactly what the save wrote. A field added to only one side would
    // leave bytes over or run past the end, and would shift whatever follows in a real stream.
    EXPECT_EQ(reader.reader->BytesRemaining(), 0);
    EXPECT_TRUE(loaded.IsEqual(&section));
    // Comparing pointers works because both sections belong to the same root, so the stored colour
    // leads back to the same lookup item.
    EXPECT_EQ(loaded.Color(), section.Color());
    EXPECT_EQ(Text(loaded, dfInker), "Ann Ink");

    // A file of 1550 ends the record after the colour.
    const QByteArray older = WrittenBytes([&](TCryptWriter& writer) {
        // The qualified call skips the comic override and writes only the base part. The -1 after
        // it takes the colour's place and reads back as no colour.
        section.TSection::SaveToStream(writer);
        writer.WriteInteger(std::int32_t{-1});
    });
    TComicSection old(&root, nullptr);
    TRecordReader oldReader(older, 340, 1550);
    old.LoadFromStream(*oldReader.reader, 340, 1550);
    // Nothing left and nothing missing shows that at 1550 the load stops after the colour. The
    // later fields then keep the values of a new section: no issue number, empty texts and online
    // id 0.
    EXPECT_EQ(oldReader.reader->BytesRemaining(), 0);
    EXPECT_EQ(old.IssueNr(), kNoIssueNr);
    EXPECT_EQ(old.IssueExt(), "");
    EXPECT_EQ(old.FrontCover(), "");
    EXPECT_EQ(old.QZComicID(), 0);
    EXPECT_EQ(old.Color(), nullptr);
}

TEST_F(ComicSectionTest, CreatorRolesLiveInTheSectionsCreditList)
{
    Credit(section, dfWriter, "Wendy Writer");
    Credit(section, dfWriter, "Walt Writer");
    Credit(section, dfCoverPainter, "Pat Painter");
    EXPECT_EQ(Text(section, dfWriter), "Wendy Writer; Walt Writer");
    // Asked for a single item, a role held by several people gives the one credited first.
    EXPECT_EQ(section.getValueAsLookupItem(Field(dfWriter), false), Person("Wendy Writer"));
    // The result is the section's own list, not a copy and not filtered: it also holds the two
    // writers. A role without a credit gives nullptr instead of an empty list.
    EXPECT_EQ(section.getValueAsCreditList(Field(dfCoverPainter), false), &section.Credits());
    EXPECT_EQ(section.getValueAsCreditList(Field(dfInker), false), nullptr);
    EXPECT_TRUE(Text(section, dfAllCredits).contains("Pat Painter"));
    EXPECT_TRUE(section.CanEditValue(dfUserRole2));
    EXPECT_TRUE(section.CanEditValue(dfColor));
    EXPECT_FALSE(section.IsCreditlimitReached(Field(dfWriter)));

    // Removing a person takes every credit of that person, whatever the role.
    Credit(section, dfInker, "Walt Writer");
    section.removeCredit(Field(dfWriter), Person("Walt Writer"));
    EXPECT_EQ(Text(section, dfWriter), "Wendy Writer");
    EXPECT_EQ(Text(section, dfInker), "");
}

TEST_F(ComicSectionTest, UpdateReplacesRolesTheSourceHasAndClearsThoseAsked)
{
    Credit(section, dfInker, "Ann Ink");
    Credit(section, dfArtist, "Art Ist");
    TComicSection source(&root, nullptr);
    Credit(source, dfInker, "Ian Ink");
    source.SetColor(root.ColorList()->GetLookupItemByName("Color"));

    // Works on a copy so that section still has its first credits for the second half of the test.
    TComicSection kept(&root, nullptr);
    kept.CopyFrom(&section, true, true);
    // With nothing to clear, a role present in the source replaces the old one, so Ann gives way
    // to Ian instead of standing beside him.
    kept.Update(&source, TIDSet());
    EXPECT_EQ(Text(kept, dfInker), "Ian Ink");
    EXPECT_EQ(Text(kept, dfArtist), "Art Ist"); // the source has no artist
    EXPECT_EQ(kept.Color(), source.Color());

    // Clearing wins over the source. The source has both an inker and a colour, yet both end up
    // empty here because their ids are in the set.
    TIDSet clear;
    clear.Include(dfInker);
    clear.Include(dfColor);
    section.Update(&source, clear);
    EXPECT_EQ(Text(section, dfInker), "");
    EXPECT_EQ(section.Color(), nullptr);
    EXPECT_EQ(Text(section, dfArtist), "Art Ist");
}

TEST_F(ComicSectionTest, CopyKeepsTheOnlineIdWhileCopyFromNeedsTheFlag)
{
    section.SetQZComicID(42);
    section.SetIssueNr(3);
    // Both flags are false, yet the online id comes along. CopyFrom differs: there the last flag
    // decides, so 7 stays with false and becomes 42 with true, while the issue number is taken
    // either way.
    auto copy = section.Copy(&root, nullptr, false, false);
    EXPECT_EQ(static_cast<TComicSection*>(copy.get())->QZComicID(), 42);
    TComicSection target(&root, nullptr);
    target.SetQZComicID(7);
    target.CopyFrom(&section, false, false);
    EXPECT_EQ(target.QZComicID(), 7);
    EXPECT_EQ(target.IssueNr(), 3);
    target.CopyFrom(&section, false, true);
    EXPECT_EQ(target.QZComicID(), 42);
}

TEST_F(ComicSectionTest, ColourIsSetByNameAndFrontCoverByFileReference)
{
    section.setValueFromStringForField(Field(dfColor), "Sepia");
    // Stops here on null, since a missing colour on both sides would let the lookup comparison
    // below pass.
    ASSERT_NE(section.Color(), nullptr);
    EXPECT_EQ(Text(section, dfColor), "Sepia");
    EXPECT_EQ(root.ColorList()->FindLookupItemByName("Sepia"), section.Color());
    section.updateFileref(Field(dfCoverFront), "new/cover.jpg");
    EXPECT_EQ(section.FrontCover(), "new/cover.jpg");
    // An online id that was not set prints as "0", unlike an unset issue number, which prints as
    // nothing.
    EXPECT_EQ(Text(section, dfQZComicID), "0");
}

TEST_F(ComicSectionTest, SearchTextKeepsTheSeparatorForEmptyParts)
{
    section.SetSubTitle("Second");
    // SearchString only returns the stored text, so it has to be built first.
    section.GenerateSearchString();
    EXPECT_TRUE(section.SearchString().startsWith("\\nSecond\\n"));
    // The separator is the two characters backslash and n, not a line break. Only the subtitle is
    // set, so the other separators stand for empty parts and the count stays fixed.
    EXPECT_EQ(section.SearchString().count("\\n"), 8);
    EXPECT_EQ(section.getSearchString(), section.SearchString()); // no comic
}

TEST_F(ComicSectionTest, XmlWritesTheComicChildren)
{
    section.SetColor(root.ColorList()->GetLookupItemByName("Color"));
    section.SetIssueNr(9);
    section.SetFrontCover("c:/covers/50%#1.jpg");
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement("section");
    section.AddToXMLNode(element, 0);
    EXPECT_EQ(GetXMLElementText(element, "issuenr", true), "9");
    EXPECT_EQ(GetXMLElementText(element, "issue", true), "9");
    // The percent sign becomes %25 and the hash %23, while the colon and slashes stay as they are.
    EXPECT_EQ(GetXMLElementText(element, "coverfront", true), "c:/covers/50%25%231.jpg");
    EXPECT_EQ(GetXMLElementText(element, "qzcomicid", true), "0");
    EXPECT_EQ(GetXMLElementText(element, "displayname", false), "Color");
    EXPECT_EQ(GetXMLElementText(element, "issueext", true), "");
}

TEST_F(ComicSectionTest, SectionListMakesComicSections)
{
    TComicSectionList list(&root, nullptr);
    auto* added = list.AddNew();
    // Other code casts the result of AddNew straight to TComicSection without a check, which is
    // valid only while the list makes this type.
    EXPECT_NE(dynamic_cast<TComicSection*>(added), nullptr);
    EXPECT_EQ(list.getItem(0), added);
}

TEST_F(ComicSectionTest, XmlReadingTakesTheComicChildren)
{
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(QStringLiteral(
        "<section><color><displayname>Sepia ü</displayname></color>"
        "<series><displayname>Owls</displayname><qzseriesid>44</qzseriesid>"
        "<backdrop>https://example.org/b.jpg</backdrop></series>"
        "<credits><credit><role id=\"dfInker\"/><person><displayname>Ann Ink</displayname></person></credit></credits>"
        "<plot>one\r\ntwo\nthree</plot><title>T</title><issueext>b</issueext><issuenr>x12</issuenr>"
        "<qzcomicid>77</qzcomicid><pagecount>24</pagecount></section>")));
    section.LoadFromXMLNode(document.DocumentElement(), true);
    EXPECT_EQ(TLookupItem::SafeName(section.Color()), "Sepia ü");
    ASSERT_NE(section.Series(), nullptr);
    EXPECT_EQ(section.Series()->DisplayString(), "Owls");
    EXPECT_EQ(section.Series()->Backdrop(), "") << "an internet address is never a series backdrop";
    // The plot mixes both kinds of line end. Each comes out as one \r\n, and the first is not
    // doubled.
    EXPECT_EQ(section.Plot(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(section.Title(), "T");
    EXPECT_EQ(section.IssueExt(), "b");
    EXPECT_EQ(section.IssueNr(), kNoIssueNr) << "a number that is not one gives no issue number";
    EXPECT_EQ(section.QZComicID(), 77);
    EXPECT_EQ(section.PageCount(), 24);

    // Without overwrite a set online id and issue number stay.
    section.SetIssueNr(3);
    ASSERT_TRUE(document.LoadFromString(QStringLiteral("<section><issuenr>9</issuenr><qzcomicid>5</qzcomicid></section>")));
    section.LoadFromXMLNode(document.DocumentElement(), false);
    EXPECT_EQ(section.IssueNr(), 3);
    EXPECT_EQ(section.QZComicID(), 77);
}

TEST_F(ComicSectionTest, KeywordsAndRequestParameters)
{
    section.SetTitle("Origins");
    section.SetQZComicID(12);
    std::vector<TKeyword> keywords;
    section.getKeywords(keywords);
    // The series keyword is there even though this section has no series, so the title stands at
    // index 1 until an issue number pushes it to 2.
    ASSERT_EQ(keywords.size(), 2u) << "no issue keyword without an issue number";
    EXPECT_EQ(keywords[0].KeywordType, "series");
    EXPECT_EQ(keywords[1].KeywordType, "title");
    EXPECT_EQ(keywords[1].KeywordValue, "Origins");
    EXPECT_FALSE(keywords[1].DefaultChecked);
    section.SetIssueNr(4);
    // Emptied first so that the count below is that of this call alone.
    keywords.clear();
    section.getKeywords(keywords);
    ASSERT_EQ(keywords.size(), 3u);
    EXPECT_EQ(keywords[1].KeywordType, "issue");
    EXPECT_EQ(keywords[1].KeywordValue, "4");

    std::vector<TImageParam> params;
    section.getNotificationParams(params);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].ParamName, "kvxcomicid");
    EXPECT_EQ(params[0].ParamValue, "12");
    EXPECT_EQ(params[2].ParamName, "issuenr");
    EXPECT_EQ(params[2].ParamValue, "4");
    params.clear();
    section.getImageSearchParams(params);
    // The series id parameter is present although no series is set.
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[1].ParamName, "kvxseriesid");
}

TEST_F(ComicSectionTest, SectionsStandingForComics)
{
    TComic comic(&root, root.ItemList());
    comic.MainComicSection()->SetTitle("Issue title");
    // Differs from the comic's own id, 31, to show which of the two the new section takes: it is
    // the comic's.
    comic.MainComicSection()->SetQZComicID(999);
    comic.SetIssueNr(7);
    comic.SetIssueExt("c");
    comic.SetQZComicID(31);
    comic.SetCoverFront("/no/such/cover.jpg");
    // The section hangs on the comic, so it is declared after it and destroyed before it.
    const std::unique_ptr<TComicSection> tpb = TComicSection::CreateTPBSectionFromComic(comic, &comic, nullptr);
    EXPECT_EQ(tpb->Title(), "Issue title");
    EXPECT_EQ(tpb->IssueNr(), 7);
    EXPECT_EQ(tpb->IssueExt(), "c");
    EXPECT_EQ(tpb->QZComicID(), 31);
    EXPECT_EQ(tpb->FrontCover(), "") << "a missing cover file is not taken";

    // An update is narrower than the creation above: the title and number are taken over, but the
    // section's extension stays "keep" although the comic has "c".
    TComicSection refreshed(&comic, nullptr);
    refreshed.SetIssueExt("keep");
    refreshed.UpdateFromComic(comic);
    EXPECT_EQ(refreshed.Title(), "Issue title");
    EXPECT_EQ(refreshed.IssueExt(), "keep");
    EXPECT_EQ(refreshed.IssueNr(), 7);
}

} // namespace
