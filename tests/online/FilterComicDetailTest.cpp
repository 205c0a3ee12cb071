// Which parts of a detail reply reach a comic when it is added or updated:
// one table over the rules, the current values and the key information.
#include "ComicSearchFixtures.h"
#include "comic/cComicValue.h"
#include "support/QStringPrinter.h"

using namespace ik::test;

namespace {

// State of the comic handed to the filter. None passes a null pointer, Empty a comic without a
// title, subtitle, plot, release date or price, and Filled one where those five are set.
enum class TCurrent { None, Empty, Filled };

// One row of the table. The row named "title update 1 filled" sets the update rule of the title to
// 1, gives the comic the title "Old title", and expects the title element to be gone after
// filtering.
struct TFilterCase {
    const char* name;
    bool updating;
    TComicRuleField rule;
    int value;          // the add rule when adding, the update rule when updating
    TCurrent current;   // the comic's own value, or no comic at all
    const char* element;
    bool kept;
};

// Holds every element that a row of the table names, so an element missing after the filter was
// taken out by it and was not absent from the start. The script element has no row and serves as
// the control.
const QString kReply = QStringLiteral(
    "<comicinfo><comiclist><comic><script>details</script>"
    "<mainsection><title>First Flight</title><subtitle>Part one</subtitle><credits><credit/></credits>"
    "<characters><character/></characters><plot>A story.</plot></mainsection>"
    "<issueext>A</issueext><edition>Gold</edition><seriesgroup>Pilots</seriesgroup><genres><genre/></genres>"
    "<storyarc>Arc</storyarc><crossover>Cross</crossover><releasedate>2011-03-02</releasedate>"
    "<publicationdate>2011-03</publicationdate><coverprice>3.99</coverprice>"
    "</comic></comiclist></comicinfo>");

class FilterComicDetailTest : public ComicSearchTest {
protected:
    // Parses a fresh document on each call, because the filter changes the document it is given. A
    // text that fails to parse is reported here, not later as a missing element.
    TXmlDocument Reply(const QString& text = kReply)
    {
        TXmlDocument document;
        EXPECT_TRUE(document.LoadFromString(text));
        return document;
    }
    static bool Has(const TXmlDocument& document, const char* tag)
    {
        return !document.DocumentElement().FindElement(QString::fromLatin1(tag), false).isNull();
    }
    // Every rule off, so each case changes one.
    void AllRules(int value)
    {
        // Add and update rules are set together, so a rule left over from the previous row cannot
        // keep an element. The base fixture puts the person's own values back in TearDown.
        for (int field = 0; field < kComicRuleFieldCount; ++field) {
            ComicPrefs->SetAddRule(TComicRuleField(field), value);
            ComicPrefs->SetUpdateRule(TComicRuleField(field), value);
        }
    }
};

TEST_F(FilterComicDetailTest, RulesDecideWhichElementsStay)
{
    using F = TComicRuleField;
    // In these rows 0 drops the element. When adding, 1 keeps it. When updating, 1 keeps it only
    // while the comic's own value is empty, and 2 keeps it over a filled one. Credits differ:
    // their row at 1 expects them to stay with a filled comic. Subtitle, story arc and crossover
    // have no rule of their own and are steered by the title rule.
    const TFilterCase cases[] = {
        {"variant add 0", false, F::Variant, 0, TCurrent::None, "issueext", false},
        {"variant add 1", false, F::Variant, 1, TCurrent::None, "issueext", true},
        {"variant update 1, no current value counts as empty", true, F::Variant, 1, TCurrent::Filled, "issueext", true},
        {"edition add 0", false, F::VariantDescription, 0, TCurrent::None, "edition", false},
        {"series group update 0", true, F::SeriesGroup, 0, TCurrent::Filled, "seriesgroup", false},
        {"title add 1", false, F::Title, 1, TCurrent::None, "title", true},
        {"title update 1 empty", true, F::Title, 1, TCurrent::Empty, "title", true},
        {"title update 1 filled", true, F::Title, 1, TCurrent::Filled, "title", false},
        {"title update 2 filled", true, F::Title, 2, TCurrent::Filled, "title", true},
        {"subtitle follows the title rule", true, F::Title, 1, TCurrent::Filled, "subtitle", false},
        {"story arc follows the title rule", false, F::Title, 0, TCurrent::None, "storyarc", false},
        {"crossover update 1 empty", true, F::Title, 1, TCurrent::Empty, "crossover", true},
        {"credits update 1 whatever is there", true, F::Creators, 1, TCurrent::Filled, "credits", true},
        {"credits update 0", true, F::Creators, 0, TCurrent::Filled, "credits", false},
        {"characters add 0", false, F::Characters, 0, TCurrent::None, "characters", false},
        {"plot update 1 filled", true, F::Plot, 1, TCurrent::Filled, "plot", false},
        {"plot update 1 empty", true, F::Plot, 1, TCurrent::Empty, "plot", true},
        {"plot update 0 empty", true, F::Plot, 0, TCurrent::Empty, "plot", false},
        {"genres update 2", true, F::Genres, 2, TCurrent::Filled, "genres", true},
        {"release date update 1 filled", true, F::ReleaseDate, 1, TCurrent::Filled, "releasedate", false},
        {"publication date add 1", false, F::PublicationDate, 1, TCurrent::None, "publicationdate", true},
        {"price update 1 no price", true, F::PriceData, 1, TCurrent::Empty, "coverprice", true},
        {"price update 1 priced", true, F::PriceData, 1, TCurrent::Filled, "coverprice", false},
        {"price update 1 no comic", true, F::PriceData, 1, TCurrent::None, "coverprice", true},
        {"price add 0", false, F::PriceData, 0, TCurrent::None, "coverprice", false},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings outlive a row, so each row starts again from all rules at 0.
        AllRules(0);
        // Only the rule for the row's own direction is set and its counterpart stays 0. With
        // "title add 1", a filter that read the update rule by mistake would drop the title and
        // fail the row.
        if (c.updating)
            ComicPrefs->SetUpdateRule(c.rule, c.value);
        else
            ComicPrefs->SetAddRule(c.rule, c.value);
        TComic* comic = nullptr;
        // With None the pointer stays null, which the filter has to accept both when adding and
        // when updating, as the "price update 1 no comic" row shows.
        if (c.current != TCurrent::None) {
            comic = AddComic(c.current == TCurrent::Filled ? QStringLiteral("Old title") : QString(), 1);
            // The variant, edition, series group and genres are not set even here. That is why the
            // variant row expects issueext to stay at update rule 1 although its comic is Filled.
            if (c.current == TCurrent::Filled) {
                comic->MainSection()->SetSubTitle(QStringLiteral("Old subtitle"));
                comic->MainSection()->SetPlot(QStringLiteral("Old plot"));
                comic->ReleaseDate().SetFromString(QStringLiteral("2010-01-01"));
                comic->CovrPrice().SetValue(39900);
                comic->SetCrossover(nullptr);
            }
        }
        TXmlDocument document = Reply();
        FilterComicDetail(document, comic, c.updating);
        EXPECT_EQ(Has(document, c.element), c.kept);
        // Elements of other rows are not touched by this row's rule.
        EXPECT_TRUE(Has(document, "script"));
    }
}

TEST_F(FilterComicDetailTest, EmptyVariantStaysAndAReplyWithoutComicIsLeftAlone)
{
    // With every rule at 0 a filled issueext would be dropped, as the first row of the table above
    // shows. An empty one has to stay all the same.
    AllRules(0);
    TXmlDocument document = Reply(QStringLiteral("<comicinfo><comiclist><comic><issueext></issueext></comic></comiclist></comicinfo>"));
    FilterComicDetail(document, nullptr, false);
    EXPECT_TRUE(Has(document, "issueext"));

    // The root holds no comic element, yet it has a plot and a key element, which the filter acts
    // on inside a comic. They must come through unchanged although the plot rule is 0.
    const QString other = QStringLiteral("<seriesdetail><plot>x</plot><iskeycomic listid=\"1\">Minor</iskeycomic></seriesdetail>");
    TXmlDocument untouched = Reply(other);
    FilterComicDetail(untouched, nullptr, true);
    // The expected side is parsed and written the same way, so differences that come from the XML
    // writer alone cannot fail the comparison.
    EXPECT_EQ(untouched.ToString(false), Reply(other).ToString(false));
}

TEST_F(FilterComicDetailTest, KeyInformationByItsRule)
{
    struct TKeyCase {
        const char* name;
        bool updating;
        int rule;
        const char* listid;
        bool kept;
    };
    // In these rows listid 2 marks a major key and 1 a minor one. The last row pairs the widest
    // rule with a major key, so only the updating flag can be what refuses it.
    const TKeyCase cases[] = {
        {"major keys, a major key", false, kKeyDownloadMajor, "2", true},
        {"major keys, a minor key", false, kKeyDownloadMajor, "1", false},
        {"all keys, a minor key", false, kKeyDownloadMajorMinor, "1", true},
        {"no keys", false, kKeyDownloadNo, "2", false},
        {"updating never takes them", true, kKeyDownloadMajorMinor, "2", false},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComicPrefs->SetDownloadKeyInfo(c.rule);
        // The key and its reason carry nested markup, so the checks below cover text that is
        // spread over child elements as well as plain text.
        TXmlDocument document = Reply(
            QStringLiteral("<comicinfo><comiclist><comic><iskeycomic listid=\"%1\">Key<b>!</b></iskeycomic>"
                           "<keycomicreason>First <i>appearance</i></keycomicreason>"
                           "<keycategories><keycategory><displayname>Origin</displayname></keycategory></keycategories>"
                           "</comic></comiclist></comicinfo>")
                .arg(QString::fromLatin1(c.listid)));
        FilterComicDetail(document, nullptr, c.updating);
        // The key elements are looked up as direct children of the comic, so the comic element is
        // fetched first.
        const TXmlElement comic = document.DocumentElement().FindElement(QStringLiteral("comic"), false);
        const TXmlElement key = comic.FirstChildElement(QStringLiteral("iskeycomic"));
        const TXmlElement reason = comic.FirstChildElement(QStringLiteral("keycomicreason"));
        // Both elements must survive even when the key is refused: a refused key is emptied, not
        // removed. The checks that follow read from them, so the test stops here if one is
        // missing.
        ASSERT_FALSE(key.isNull());
        ASSERT_FALSE(reason.isNull());
        if (c.kept) {
            EXPECT_EQ(key.Attribute(QStringLiteral("listid")), QString::fromLatin1(c.listid));
            // The text inside the i element is joined to the text before it, giving "First
            // appearance" without the tags.
            EXPECT_EQ(reason.Text(), QStringLiteral("First appearance"));
            EXPECT_TRUE(Has(document, "keycategories"));
        } else {
            // A refused key loses its listid and its text, and the categories element disappears
            // altogether, unlike the two elements that stay behind empty.
            EXPECT_FALSE(key.HasAttribute(QStringLiteral("listid")));
            EXPECT_TRUE(key.Text().isEmpty());
            EXPECT_TRUE(reason.Text().isEmpty());
            EXPECT_FALSE(Has(document, "keycategories"));
        }
    }
}

// The rules reach the comic: a new comic from a reply whose variant the
// add rule refuses gets no variant text.
TEST_F(FilterComicDetailTest, AddedComicLoadsOnlyWhatTheRulesLetThrough)
{
    for (const int rule : {0, 1}) {
        SCOPED_TRACE(rule);
        ComicPrefs->SetDownloadVariantPref(rule);
        TComicSearch search(LogSink());
        TXmlDocument document = Reply();
        // The filter is reached here through the search and not called directly. It has to run
        // before the load below, which takes whatever the document still holds.
        search.ModifyResultXmlDocument(document);
        TComic* comic = root->AddComic();
        comic->LoadFromXMLNode(document.DocumentElement(), false);
        // Rule 0 leaves no variant text, and rule 1 brings over the "A" of the reply's issueext.
        EXPECT_EQ(comic->IssueExt(), rule == 1 ? QStringLiteral("A") : QString());
    }
}

} // namespace
