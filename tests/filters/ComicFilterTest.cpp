// Filters over real comics: three comics with stories in a comic root, one
// table of conditions (every condition kind on the comic fields, negation,
// empty groups, story conditions), the quick search on each kind of field
// the comic registry offers, the alphabet and collection filters, and the
// field presets built from the comic registry's defaults.
#include "comic/ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cCredits.h"
#include "model/cFieldRefs.h"
#include "model/cItemLookAhead.h"
#include "model/cPartialDate.h"
#include "services/DateUtils.h"
#include "support/GlobalPrefsScope.h"

#include <QDate>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>
#include <map>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

class ComicFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        batman = root.AddComic();
        batman->SetIndex(1);
        Main(batman)->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Batman")));
        Main(batman)->SetTitle(QStringLiteral("Dark Night"));
        Main(batman)->SetPlot(QStringLiteral("Gotham burns"));
        batman->setValueFromStringForField(Field(dfPublisher), QStringLiteral("DC Comics"));
        batman->SetISBN(QStringLiteral("978-0-306-40615-7"));
        batman->SetIssueNr(1);
        batman->SetQuantity(2);
        batman->SetPurchasePrice(39900);
        SetDate(batman->PurchaseDate(), QStringLiteral("2020"), 1, 5);
        batman->SetIsTPB(true);
        batman->SetKeyComic(2);
        batman->SetGrade(31);
        batman->SetEdition(root.EditionList()->GetLookupItemByName(QStringLiteral("First Printing")));
        batman->Tag().Add(root.TagList()->GetLookupItemByName(QStringLiteral("signed")));
        batman->SetLocation(root.LocationList()->GetLookupItemByName(QStringLiteral("Box 1")));
        batman->setValueFromStringForField(Field(dfNotes), QStringLiteral("Bought at the fair"));
        Credit(batman, dfWriter, QStringLiteral("Frank Miller"));
        Credit(batman, dfArtist, QStringLiteral("Klaus Janson"));
        Character(batman, QStringLiteral("Joker"));
        darkKnight = Story(batman, QStringLiteral("The Dark Knight Returns"));
        darkKnight->setValueAsLookupItem(Field(dfPenciler), Person(QStringLiteral("Frank Miller")), nullptr, caAdd);

        spider = root.AddComic();
        spider->SetIndex(2);
        Main(spider)->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Spider-Man")));
        spider->setValueFromStringForField(Field(dfPublisher), QStringLiteral("Marvel"));
        spider->SetIssueNr(10);
        spider->SetReadTimes(1);
        spider->SetSlabbed(cbChecked);
        spider->SetGrade(20);
        Credit(spider, dfArtist, QStringLiteral("John Romita"));
        Credit(spider, dfWriter, QStringLiteral("Klaus Janson"));
        Character(spider, QStringLiteral("Spider-Man"));
        returns = Story(spider, QStringLiteral("SPIDER-MAN RETURNS"));

        emile = root.AddComic();
        emile->SetIndex(3);
        Main(emile)->SetSeries(root.SeriesList()->GetLookupItemByName(QString::fromUtf8("Émile")));
        emile->SetIssueNr(9);
        emile->SetQuantity(-1);
        batgirl = Story(emile, QStringLiteral("Batgirl"));

        TCollectionObject* second = root.CollectionList().AddNew();
        second->SetDisplayName(QStringLiteral("Wish list"));
        wishList = second->Id();
        spider->SetCollectionByID(wishList);
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    TDataField* Field(int id) { return root.Field(id); }
    static TComicSection* Main(TComic* comic) { return comic->MainComicSection(); }
    TPersonLookupItem* Person(const QString& name) { return root.CreditList()->GetLookupItemByName(name); }
    void Credit(TComic* comic, int role, const QString& name)
    {
        comic->setValueAsLookupItem(Field(role), Person(name), nullptr, caAdd);
    }
    void Character(TComic* comic, const QString& name)
    {
        comic->setValueAsLookupItem(Field(dfCharacters), root.CharactersList()->GetLookupItemByName(name), nullptr,
                                    caAdd);
    }
    TComicSection* Story(TComic* comic, const QString& title)
    {
        auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
        story->SetTitle(title);
        return story;
    }
    void SetDate(TPartialDate& date, const QString& year, int month, int day)
    {
        date.SetYear(root.YearList()->GetLookupItemByName(year));
        date.SetMonth(month);
        date.SetDay(day);
    }

    // The comics that pass, as letters: B(atman), S(pider), E(mile).
    std::string Passing(TFilterBase& filter)
    {
        filter.Prepare();
        std::string letters;
        for (auto [comic, letter] : {std::pair{batman, 'B'}, {spider, 'S'}, {emile, 'E'}})
            if (filter.Pass(comic))
                letters += letter;
        return letters;
    }
    // The stories that pass with their comics.
    std::string PassingStories(TFilterBase& filter)
    {
        filter.Prepare();
        std::string letters;
        for (auto [comic, story, letter] : {std::tuple{batman, darkKnight, 'B'}, {spider, returns, 'S'},
                                            {emile, batgirl, 'E'}})
            if (filter.PassSub(comic, story))
                letters += letter;
        return letters;
    }
    static std::unique_ptr<TFilter> FilterOf(std::unique_ptr<TCondition> condition)
    {
        auto filter = std::make_unique<TFilter>();
        filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
        return filter;
    }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TComic* batman = nullptr;
    TComic* spider = nullptr;
    TComic* emile = nullptr;
    TComicSection* darkKnight = nullptr;
    TComicSection* returns = nullptr;
    TComicSection* batgirl = nullptr;
    int wishList = 0;
};

template <class T, class Type, class Value>
std::unique_ptr<TCondition> Make(int fieldID, Type type, Value value, int listType = kListTypeMain)
{
    auto condition = std::make_unique<T>(fieldID, QString(), listType);
    condition->Init(type, value);
    return condition;
}

std::unique_ptr<TCondition> Lookup(int fieldID, TLookupConditionType type, const QString& text, int itemID = -1)
{
    auto condition = std::make_unique<TLookupCondition>(fieldID, QString(), kListTypeMain);
    condition->Init(type, text);
    if (itemID != -1)
        condition->SetLookupItemID(itemID);
    return condition;
}

TEST_F(ComicFilterTest, ComicFieldsGetTheConditionClassOfTheirKind)
{
    struct TRow {
        int fieldID;
        const char* typeWord;
    };
    const TRow rows[] = {
        {dfComicTitle, "string"},   {dfFullTitle, "string"},     {dfIssue, "string"},
        {dfNotes, "string"},        {dfISBN, "isbn"},            {dfSeries, "lookup"},
        {dfPublisher, "lookup"},    {dfArtist, "lookup"},        {dfCharacters, "lookup"},
        {dfAllCredits, "lookup"},   {dfDynGrade, "lookup"},      {dfDynSerieLetter, "lookup"},
        {dfSignedBy, "lookup"},     {dfKeyCategory, "lookup"},   {dfQuantity, "integer"},
        {kFieldIndex, "integer"},   {dfKeyComic, "enum"},        {dfGrade, "enum"},
        {dfPurchasePrice, "float"}, {dfCovrPrice, "float"},      {dfValue, "float"},
        {dfCovrPriceValue, "float"}, {dfSoldPrice, "float"},     {dfReleaseDate, "date"},
        {dfPurchaseDate, "date"},   {dfTPB, "bool"},             {dfReadIt, "bool"},
        {dfSlabbed, "bool"},
    };
    for (const TRow& row : rows) {
        std::unique_ptr<TCondition> condition = TCondition::createConditionForField(Field(row.fieldID), "L", 2);
        ASSERT_NE(condition, nullptr) << row.fieldID;
        EXPECT_EQ(condition->TypeWord(), QLatin1String(row.typeWord)) << row.fieldID;
    }
    // The preview art is a file reference, a text field; field 1 the id.
    EXPECT_EQ(TCondition::createConditionForField(Field(dfPreviewArt), "L", 2)->TypeWord(), "string");
}

TEST_F(ComicFilterTest, ConditionsOverRealComics)
{
    TLookupItem* batmanSeries = root.SeriesList()->GetLookupItemByName(QStringLiteral("Batman"));
    const QDate fifthOfJanuary(2020, 1, 5);
    struct TRow {
        const char* what;
        std::function<std::unique_ptr<TCondition>()> make;
        const char* passing;
    };
    const TRow rows[] = {
        // Text fields.
        {"full title contains", [] { return Make<TStringCondition>(dfFullTitle, scContains, QStringLiteral("night")); },
         "B"},
        {"issue equals", [] { return Make<TStringCondition>(dfIssue, scEqual, QStringLiteral("10")); }, "S"},
        {"notes empty", [] { return Make<TStringCondition>(dfNotes, scEqual, QString()); }, "SE"},
        {"notes by pattern", [] { return Make<TStringCondition>(dfNotes, scRegExp, QStringLiteral("^bought.*fair$")); },
         "B"},
        {"any field: the series or a story title",
         [] { return TStringCondition::CreateAnywhereField(kListTypeMain, scContains); }, "BE"},
        // Barcode.
        {"barcode in its 10-digit form",
         [] { return Make<TISBNCondition>(dfISBN, isbncEqual, QStringLiteral("0-306-40615-2")); }, "B"},
        {"barcode empty", [] { return Make<TISBNCondition>(dfISBN, isbncEqual, QString()); }, "SE"},
        // Pick lists, people and derived values.
        {"series chosen", [&] { return Lookup(dfSeries, lcEqual, QString(), batmanSeries->Id()); }, "B"},
        {"series not chosen", [&] { return Lookup(dfSeries, lcNotEqual, QString(), batmanSeries->Id()); }, "SE"},
        {"publisher none", [] { return Lookup(dfPublisher, lcEqual, QString(), kLookupNoneID); }, "E"},
        {"publisher starts with", [] { return Lookup(dfPublisher, lcStartsWith, QStringLiteral("mar")); }, "S"},
        {"artist contains", [] { return Lookup(dfArtist, lcContains, QStringLiteral("janson")); }, "B"},
        {"writer contains", [] { return Lookup(dfWriter, lcContains, QStringLiteral("janson")); }, "S"},
        {"any creator contains", [] { return Lookup(dfAllCredits, lcContains, QStringLiteral("janson")); }, "BS"},
        {"any creator empty", [] { return Lookup(dfAllCredits, lcEqual, QString(), kLookupNoneID); }, "E"},
        {"character contains", [] { return Lookup(dfCharacters, lcContains, QStringLiteral("joker")); }, "B"},
        {"edition by text", [] { return Lookup(dfEdition, lcEqual, QStringLiteral("first printing")); }, "B"},
        {"tag contains", [] { return Lookup(dfTag, lcContains, QStringLiteral("sign")); }, "B"},
        // Folder levels choose a derived value, or its "none" entry.
        {"grade chosen", [&] { return Lookup(dfDynGrade, lcEqual, QString(), spider->DynGrade()->Id()); }, "S"},
        {"grade none", [] { return Lookup(dfDynGrade, lcEqual, QString(), kLookupNoneID); }, "E"},
        {"series letter chosen",
         [&] { return Lookup(dfDynSerieLetter, lcEqual, QString(), batman->DynSerieLetter()->Id()); }, "B"},
        {"grade by pattern", [] { return Lookup(dfDynGrade, lcRegExp, QStringLiteral("^8\\.5 ")); }, "S"},
        {"slabbed yes", [] { return Lookup(dfDynSlabbed, lcEqual, QStringLiteral("Yes")); }, "S"},
        {"key comic by text", [] { return Lookup(dfDynKeyComic, lcContains, QStringLiteral("major")); }, "B"},
        // Numbers.
        {"quantity above one", [] { return Make<TIntegerCondition>(dfQuantity, icGreater, 1); }, "B"},
        {"quantity unset reads -1", [] { return Make<TIntegerCondition>(dfQuantity, icLess, 0); }, "E"},
        {"index equals", [] { return Make<TIntegerCondition>(kFieldIndex, icEqual, 2); }, "S"},
        {"purchase price below 5", [] { return Make<TFloatCondition>(dfPurchasePrice, fcLess, 5.0); }, "BSE"},
        {"purchase price from 3.99", [] { return Make<TFloatCondition>(dfPurchasePrice, fcGreaterEqual, 3.99); }, "B"},
        {"key comic major", [] { return Make<TEnumCondition>(dfKeyComic, ecEqual, 2); }, "B"},
        {"grade not N/A", [] { return Make<TEnumCondition>(dfGrade, ecNotEqual, 0); }, "BS"},
        // Dates: empty on both sides, and before a day.
        {"purchase date equal",
         [&] { return Make<TDateCondition>(dfPurchaseDate, dcEqual, ToTDateTime(fifthOfJanuary)); }, "B"},
        {"purchase date empty", [] { return Make<TDateCondition>(dfPurchaseDate, dcEqual, -1.0); }, "SE"},
        {"purchase date not that day",
         [&] { return Make<TDateCondition>(dfPurchaseDate, dcNotEqual, ToTDateTime(fifthOfJanuary)); }, "SE"},
        {"purchase date before 2021",
         [] { return Make<TDateCondition>(dfPurchaseDate, dcLess, ToTDateTime(QDate(2021, 1, 1))); }, "B"},
        // Yes/no: the derived read flag, the stored TPB flag, unset.
        {"read", [] { return Make<TBoolCondition>(dfReadIt, bcEqual, 1); }, "S"},
        {"TPB not yes", [] { return Make<TBoolCondition>(dfTPB, bcNotEqual, 1); }, "SE"},
        {"wraparound unset finds none", [] { return Make<TBoolCondition>(dfWraparoundCover, bcEqual, 2); }, ""},
    };
    for (const TRow& row : rows) {
        std::unique_ptr<TCondition> condition = row.make();
        if (auto* any = dynamic_cast<TStringCondition*>(condition.get()); any && any->IsAnywhereCondition())
            any->SetStringValue(QStringLiteral("bat"));
        auto filter = FilterOf(std::move(condition));
        EXPECT_EQ(Passing(*filter), row.passing) << row.what;
        // Negated, the same condition passes exactly the others.
        filter->RootNode()->SetIsNot(true);
        std::string others;
        for (char letter : {'B', 'S', 'E'})
            if (std::string(row.passing).find(letter) == std::string::npos)
                others += letter;
        EXPECT_EQ(Passing(*filter), others) << "NOT " << row.what;
    }
}

TEST_F(ComicFilterTest, GroupsNegationAndEmptyGroups)
{
    TFilter filter;
    EXPECT_EQ(Passing(filter), "BSE") << "an empty filter passes every comic";
    EXPECT_EQ(PassingStories(filter), "") << "and no comic with a story";

    // (publisher starts with "dc" OR quantity unset) AND NOT (read)
    auto* either = static_cast<TOperatorNode*>(filter.RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otOR)));
    either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfPublisher, lcStartsWith, QStringLiteral("dc"))));
    either->AddChildNode(std::make_unique<TLeafNode>(Make<TIntegerCondition>(dfQuantity, icEqual, -1)));
    auto* notRead = static_cast<TOperatorNode*>(filter.RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otAND)));
    notRead->SetIsNot(true);
    notRead->AddChildNode(std::make_unique<TLeafNode>(Make<TBoolCondition>(dfReadIt, bcEqual, 1)));
    EXPECT_EQ(Passing(filter), "BE");

    // An empty OR group passes (and, negated, fails) every comic.
    auto* empty = static_cast<TOperatorNode*>(filter.RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otOR)));
    EXPECT_EQ(Passing(filter), "BE");
    empty->SetIsNot(true);
    EXPECT_EQ(Passing(filter), "");
}

TEST_F(ComicFilterTest, StoryConditionsLookAtTheStoryAndComicConditionsAtTheComic)
{
    TFilter filter;
    filter.RootNode()->AddChildNode(std::make_unique<TLeafNode>(
        Make<TStringCondition>(dfTitle, scStartsWith, QStringLiteral("the"), kListTypeSection)));
    EXPECT_EQ(PassingStories(filter), "B");
    TListTypeSet types;
    filter.GetListTypes(types);
    EXPECT_TRUE(types.Contains(kListTypeSection));

    // A story's comic title is its comic's main title; the comic's own
    // conditions still read the comic.
    TFilter comicTitle;
    comicTitle.RootNode()->AddChildNode(std::make_unique<TLeafNode>(
        Make<TStringCondition>(dfComicTitle, scEqual, QStringLiteral("dark night"), kListTypeSection)));
    comicTitle.RootNode()->AddChildNode(
        std::make_unique<TLeafNode>(Make<TIntegerCondition>(dfQuantity, icEqual, 2, kListTypeMain)));
    EXPECT_EQ(PassingStories(comicTitle), "B");

    // A credit of the story alone: the comic's penciler is empty.
    TFilter penciler;
    auto pencilerCondition = std::make_unique<TLookupCondition>(dfPenciler, QString(), kListTypeSection);
    pencilerCondition->Init(lcContains, QStringLiteral("miller"));
    penciler.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(pencilerCondition)));
    EXPECT_EQ(PassingStories(penciler), "B");

    // A story without a series of its own takes its comic's.
    TFilter series;
    auto seriesCondition = std::make_unique<TLookupCondition>(dfSeries, QString(), kListTypeSection);
    seriesCondition->Init(lcStartsWith, QStringLiteral("spider"));
    series.RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(seriesCondition)));
    EXPECT_EQ(PassingStories(series), "S");
}

TEST_F(ComicFilterTest, QuickSearchOnEachKindOfComicField)
{
    TFilterManager manager;
    struct TRow {
        int fieldID; // below 0: every field
        const char* text;
        const char* passing;
    };
    const TRow rows[] = {
        {-1, "knight", "B"},                  // a story's title counts for its comic
        {-1, "BATGIRL", "E"},
        {-1, "bat", "BE"},                    // the comic's series, a story's title
        {-1, "janson", "BS"},                 // credits of any role
        {-1, "joker", "B"},                   // characters
        {-1, "first printing", "B"},          // edition
        {-1, "8.5 very", "S"},                // the derived grade
        {-1, "emile", "E"},                   // folded to plain letters
        {-1, "matches:Jans[eo]n", "BS"},
        {-1, "matches:Kn.ght R", "B"},
        {-1, "matches:(", ""},                // an invalid pattern finds nothing
        {-1, "Matches:Kn.ght", ""},           // only the exact prefix makes a pattern
        {dfSeries, "man", "BS"},              // pick list, contains
        {dfPublisher, "dc", "B"},
        {dfISBN, "0306406152", "B"},          // barcode, equal in either form
        {kFieldIndex, "2", "S"},              // integer, operator 0: equal
        {kFieldIndex, "two", ""},             // text an integer cannot read: 0, no comic
        {dfFullTitle, "night", "B"},          // text, operator 2: contains
        {dfPlot, "gotham", "B"},
        {dfNotes, "fair", "B"},
        {dfArtist, "romita", "S"},            // credit role
        {dfCharacters, "spider", "S"},
        {dfEdition, "first", "B"},
        {dfTag, "sign", "B"},
        {dfLocation, "box", "B"},
        {dfPurchaseDate, "not a date", ""},   // a date field with text that does not parse
        {dfPurchasePrice, "3,99 and more", ""},
        {dfIssue, "1", "B"},                  // outside the quick-search table: equal
    };
    for (const TRow& row : rows) {
        manager.SetQuickSearch(kListTypeMain, QString::fromLatin1(row.text), row.fieldID);
        ASSERT_NE(manager.QuickSearchFilter(), nullptr) << row.fieldID << " " << row.text;
        EXPECT_EQ(Passing(*manager.QuickSearchFilter()), row.passing)
            << row.fieldID << " " << row.text;
    }
    // In a story list each story is tested with its comic's text behind its own.
    manager.SetQuickSearch(kListTypeSection, QStringLiteral("bat"), -1);
    EXPECT_EQ(PassingStories(*manager.QuickSearchFilter()), "BE");
    manager.SetQuickSearch(kListTypeSection, QStringLiteral("returns"), -1);
    EXPECT_EQ(PassingStories(*manager.QuickSearchFilter()), "BS");
}

TEST_F(ComicFilterTest, QuickSearchOverAllFieldsFollowsEveryChangeBetweenWalks)
{
    // The walks read the collection's quick-search index; each change below
    // must show at once, in a walk prepared again and in one that is not.
    TFilterManager manager;
    manager.SetQuickSearch(kListTypeMain, QStringLiteral("gotham"), -1);
    TFilter& filter = *manager.QuickSearchFilter();
    auto unprepared = [&] {
        std::string letters;
        for (auto [comic, letter] : {std::pair{batman, 'B'}, {spider, 'S'}, {emile, 'E'}})
            if (filter.Pass(comic))
                letters += letter;
        return letters;
    };
    EXPECT_EQ(Passing(filter), "B");

    Main(spider)->SetPlot(QStringLiteral("A visit to Gotham"));
    spider->Modify();
    EXPECT_EQ(unprepared(), "BS");
    EXPECT_EQ(Passing(filter), "BS");

    // A story added to a comic, then taken out again.
    TComicSection* added = Story(emile, QStringLiteral("Gotham by night"));
    EXPECT_EQ(unprepared(), "BSE");
    EXPECT_EQ(Passing(filter), "BSE");
    // Until the comic's text is built again it may still hold the story's
    // (as the comic answers itself); the edit that removes it does that.
    std::unique_ptr<TDataItem> taken = emile->SectionList()->Extract(added);
    const std::string own = [&] {
        std::string letters;
        for (auto [comic, letter] : {std::pair{batman, 'B'}, {spider, 'S'}, {emile, 'E'}})
            if (comic->ContainsQuickSearchText(QStringLiteral("gotham"), false))
                letters += letter;
        return letters;
    }();
    EXPECT_EQ(Passing(filter), own);
    EXPECT_EQ(unprepared(), own);
    emile->Modify();
    EXPECT_EQ(Passing(filter), "BS");
    EXPECT_EQ(unprepared(), "BS");

    // A story edited in place.
    Main(batman)->SetPlot(QStringLiteral("Metropolis"));
    batman->Modify();
    batgirl->SetTitle(QStringLiteral("Batgirl of Gotham"));
    batgirl->Modify();
    EXPECT_EQ(unprepared(), "SE");
    EXPECT_EQ(Passing(filter), "SE");

    // A comic removed and freed, and a new one.
    root.ItemList()->Extract(spider).reset();
    spider = root.AddComic();
    Main(spider)->SetTitle(QStringLiteral("Gotham Central"));
    EXPECT_EQ(unprepared(), "SE");
    EXPECT_EQ(Passing(filter), "SE");
}

// A keystroke while the idle build is part way: the records made so far
// answer for their comics, every other comic is asked itself (so comics not
// yet indexed are found), and the keystroke leaves the rest of the build to
// the idle steps, without keeping the texts it made for those comics.
TEST_F(ComicFilterTest, AKeystrokeDuringTheIdleBuildFinishesTheIndexAndFindsComicsNotYetIndexed)
{
    std::vector<std::pair<TComic*, bool>> comics{{batman, true}, {spider, false}, {emile, false}};
    for (int i = 0; i < 150; ++i) {
        TComic* comic = root.AddComic();
        const bool gotham = i % 7 == 3;
        Main(comic)->SetTitle(gotham ? QStringLiteral("Night over Gotham %1").arg(i) : QStringLiteral("Day %1").arg(i));
        comics.emplace_back(comic, gotham);
    }
    // Gotham in the last comic's story, far beyond the records made.
    Story(comics.back().first, QStringLiteral("Back to GOTHAM"));
    comics.back().second = true;
    // The window's build, scheduled but not yet run, then one step by hand.
    root.BuildQuickSearchIndexWhenIdle(60000);
    ASSERT_FALSE(root.QuickSearchIndexStep(std::chrono::nanoseconds(0)));
    const auto indexed = [](TComic* comic) { return comic->QuickSearchRecord() >= 0; };
    ASSERT_TRUE(indexed(comics.front().first));
    ASSERT_FALSE(indexed(comics.back().first));

    TFilterManager manager;
    for (const char* text : {"gotham", "night over"}) {
        SCOPED_TRACE(text);
        manager.SetQuickSearch(kListTypeMain, QString::fromLatin1(text), -1);
        TFilter& filter = *manager.QuickSearchFilter();
        filter.Prepare();
        for (const auto& [comic, gotham] : comics) {
            const bool passed = filter.Pass(comic);
            EXPECT_TRUE(root.QuickSearchIndexCurrent()) << "the keystroke has the rest of the index written";
            EXPECT_TRUE(comic->SearchString().isEmpty()) << "the texts written for the index are not kept";
            EXPECT_EQ(passed, comic->ContainsQuickSearchText(QString::fromLatin1(text), false))
                << qPrintable(comic->DisplayString());
            comic->ReleaseSearchString();
            if (text == std::string_view("gotham"))
                EXPECT_EQ(passed, gotham);
        }
    }
    // Building a comic's text again after the index read it leaves its
    // record current: the next keystroke is answered from the index alone.
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    TQuickSearchHits hits;
    index->Search("gotham", hits);
    for (const auto& [comic, gotham] : comics)
        EXPECT_EQ(index->Answer(*comic, hits), gotham ? 1 : 0) << qPrintable(comic->DisplayString());
    EXPECT_TRUE(root.QuickSearchIndexStep(std::chrono::nanoseconds(0)));
    manager.SetQuickSearch(kListTypeMain, QStringLiteral("gotham"), -1);
    EXPECT_EQ(Passing(*manager.QuickSearchFilter()), "B");
}

TEST_F(ComicFilterTest, QuickSearchOperatorsComeFromTheComicRegistry)
{
    TFilterManager manager;
    const auto condition = [&](int fieldID) {
        manager.SetQuickSearch(kListTypeMain, QStringLiteral("1"), fieldID);
        auto* leaf = static_cast<TLeafNode*>(manager.QuickSearchFilter()->RootNode()->getChildNode(0));
        return leaf->Condition();
    };
    EXPECT_EQ(condition(kFieldIndex)->ConditionTypeValue(), icEqual);
    EXPECT_EQ(condition(dfFullTitle)->ConditionTypeValue(), scContains);
    EXPECT_EQ(condition(dfISBN)->ConditionTypeValue(), isbncEqual);
    EXPECT_EQ(condition(dfSeries)->ConditionTypeValue(), lcContains);
    // A built-in field outside the quick-search table answers operator 0:
    // its text condition compares for equality.
    EXPECT_EQ(condition(dfIssue)->ConditionTypeValue(), scEqual);
}

TEST_F(ComicFilterTest, AlphabetAndCollectionFiltersOverComics)
{
    TFilterManager manager;
    const auto letters = [&](const QString& letter) {
        manager.CreateAlphabetFilter(kListTypeMain, letter, dfDynSerieLetter);
        return Passing(*manager.AlphabetFilter());
    };
    EXPECT_EQ(letters(QStringLiteral("B")), "B");
    EXPECT_EQ(letters(QStringLiteral("s")), "S");
    // The comic files a series beginning with a letter outside a to z under
    // "-..-", which the "#" tab collects.
    EXPECT_EQ(letters(QStringLiteral("e")), "");
    EXPECT_EQ(letters(QStringLiteral("#")), "E");

    manager.CreateCollectionFilter(kListTypeMain, wishList, 0);
    EXPECT_EQ(Passing(*manager.CollectionFilter()), "S");
    manager.CreateCollectionFilter(kListTypeMain, root.CollectionList().getItem(0)->Id(), 0);
    EXPECT_EQ(Passing(*manager.CollectionFilter()), "BE");

    // The chain tests both, the collection first.
    manager.CreateAlphabetFilter(kListTypeMain, QStringLiteral("S"), dfDynSerieLetter);
    std::unique_ptr<TFilterChain> chain = manager.getFilterChain();
    chain->Prepare();
    int passing = 0;
    for (TComic* comic : {batman, spider, emile})
        passing += chain->PassFilters(comic, nullptr) ? 1 : 0;
    EXPECT_EQ(passing, 0);
}


TEST_F(ComicFilterTest, PickListCountsApplyTheFilterManagersChain)
{
    // Folder counts walk the items through the same chain as the list: only
    // the comics of the chosen collection and letter count.
    TFilterManager manager;
    SetFilterManager(&manager);
    struct TRestore {
        ~TRestore() { SetFilterManager(nullptr); }
    } restore;
    TDataField* series = Field(dfSeries);
    TByteSet allStatuses;
    for (int s = 0; s < 8; ++s)
        allStatuses.Include(s);
    const int keptMinimum = TRootItem::ConcurrentCountMinimum();
    const auto countOnce = [&] {
        int none = 0;
        root.RefreshLookupFieldRefCount(series, nullptr, nullptr, allStatuses, false, none);
        std::string text;
        for (const char* name : {"Batman", "Spider-Man"})
            text += std::to_string(root.SeriesList()->GetLookupItemByName(QString::fromLatin1(name))->RefCount());
        return text;
    };
    // Counted by one thread and split over threads (the collection filter
    // lets that; the alphabet filter does not): the same answers.
    const auto counts = [&] {
        TRootItem::SetConcurrentCountMinimum(2);
        const std::string split = countOnce();
        TRootItem::SetConcurrentCountMinimum(keptMinimum);
        const std::string alone = countOnce();
        EXPECT_EQ(split, alone);
        return alone;
    };
    EXPECT_EQ(counts(), "11");
    manager.CreateCollectionFilter(kListTypeMain, wishList, 0);
    EXPECT_EQ(counts(), "01");
    manager.CreateCollectionFilter(kListTypeMain, root.CollectionList().getItem(0)->Id(), 0);
    manager.CreateAlphabetFilter(kListTypeMain, QStringLiteral("B"), dfDynSerieLetter);
    EXPECT_EQ(counts(), "10");
    manager.ClearAlphabetFilter();
    SetFilterManager(nullptr);
    EXPECT_EQ(counts(), "11");
}

TEST_F(ComicFilterTest, PickListCountsTellTheCountedComicsAndWhetherTheyAreTheListsItems)
{
    struct TCollected : TCountedItemVisitor {
        std::string letters;
        std::map<TDataItem*, char> names;
        void Counted(TDataItem* item) override { letters += names.at(item); }
    };
    TFilterManager manager;
    SetFilterManager(&manager);
    struct TRestore {
        ~TRestore() { SetFilterManager(nullptr); }
    } restore;
    manager.CreateCollectionFilter(kListTypeMain, root.CollectionList().getItem(0)->Id(), 0);
    TByteSet statuses;
    for (int s = 0; s < 8; ++s)
        statuses.Include(s);
    const auto collect = [&](TFilterBase* filter, TByteSet wanted) {
        TCollected collected;
        collected.names = {{batman, 'B'}, {spider, 'S'}, {emile, 'E'}};
        int none = 0;
        root.RefreshLookupFieldRefCount(Field(dfSeries), nullptr, filter, wanted, false, none, &collected);
        return collected.letters + (collected.mWholeItems ? "" : " by story");
    };
    // In list order, through the chain (the wish list is another
    // collection), the extra filter and the statuses.
    EXPECT_EQ(collect(nullptr, statuses), "BE");
    TFilter issue;
    issue.RootNode()->AddChildNode(
        std::make_unique<TLeafNode>(Make<TIntegerCondition>(dfIssueNr, icEqual, 9, kListTypeMain)));
    EXPECT_EQ(collect(&issue, statuses), "E");
    emile->SetCollectionStatus(csWanted);
    TByteSet owned = statuses;
    owned.Exclude(csWanted);
    EXPECT_EQ(collect(nullptr, owned), "B");
    // A story filter counts a comic for any story that passes: not the items
    // a list of comics takes.
    TFilter storyTitle;
    storyTitle.RootNode()->AddChildNode(std::make_unique<TLeafNode>(
        Make<TStringCondition>(dfTitle, scStartsWith, QStringLiteral("the"), kListTypeSection)));
    EXPECT_TRUE(collect(&storyTitle, statuses).ends_with(" by story"));
}

std::vector<int> FieldIDs(const TDataFieldRefList* preset)
{
    std::vector<int> ids;
    for (int i = 0; preset && i < preset->Count(); ++i)
        ids.push_back(preset->getItem(i)->Field()->RawID());
    return ids;
}

TEST_F(ComicFilterTest, PresetsOfAComicCollectionStartFromTheComicDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    TFieldListManager manager;
    manager.Initialize({kListTypeMain, kListTypeSection});
    manager.LoadFromFolder(folder);

    TDataFieldRefList* comicColumns = manager.GetActiveColumnFields(kListTypeMain);
    EXPECT_EQ(FieldIDs(comicColumns), (std::vector<int>{dfSeries, dfIssue, dfFullTitle, dfPublisher}));
    EXPECT_EQ(static_cast<TColumnFieldRefList*>(comicColumns)->getItem(0)->ColumnWidth(), 150);
    EXPECT_EQ(static_cast<TColumnFieldRefList*>(comicColumns)->getItem(1)->ColumnWidth(), 50);
    EXPECT_EQ(FieldIDs(manager.GetActiveColumnFields(kListTypeSection)), std::vector<int>{dfTitle});
    for (TListType listType : {kListTypeMain, kListTypeSection}) {
        for (int use : {ftSort, ftExportXSLSort, ftExportTextSort, ftPrintSort})
            EXPECT_EQ(FieldIDs(manager.GetActiveFieldList(listType, use)), std::vector<int>{dfSeries}) << use;
        EXPECT_EQ(FieldIDs(manager.GetActiveGroupFields(listType)), std::vector<int>{dfSeries});
    }
    EXPECT_EQ(FieldIDs(manager.GetMCESortFields(kListTypeMain)), std::vector<int>{dfSeries});
    EXPECT_EQ(FieldIDs(manager.GetReassignIndexSortFields(kListTypeMain)), std::vector<int>{dfSeries});
    TDataFieldRefList* prefill = manager.GetActiveFieldList(kListTypeMain, ftPrefill);
    EXPECT_EQ(FieldIDs(prefill), (std::vector<int>{dfGrade, dfQuantity, dfGradingcompany, dfSlabbed, dfLocation,
                                                   dfOwner, dfStore, dfTag, dfPurchasePrice, dfPurchaseDate}));
    EXPECT_EQ(prefill->name(), QString());

    // A new folder preset takes the first of the comic folder presets; the
    // files written come back with the comic fields.
    TDataFieldRefList* folders = manager.AddNewFieldList(kListTypeMain, ftGroup);
    EXPECT_EQ(FieldIDs(folders), std::vector<int>{dfSeries});
    TDataFieldRefList* columns = manager.AddNewFieldList(kListTypeMain, ftColumns);
    static_cast<TColumnFieldRefList*>(columns)->AddColumn(Field(dfDynGrade), 120);
    manager.SetActiveColumnFields(kListTypeMain, columns);
    manager.SaveToFolder(folder);
    TFieldListManager reloaded;
    reloaded.Initialize({kListTypeMain, kListTypeSection});
    reloaded.LoadFromFolder(folder);
    EXPECT_EQ(FieldIDs(reloaded.GetActiveColumnFields(kListTypeMain)),
              (std::vector<int>{dfSeries, dfIssue, dfFullTitle, dfPublisher, dfDynGrade}));
}


TEST_F(ComicFilterTest, SavedComicFiltersReadBackWithTheirLabelsAndValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("filters.xml"));
    TLookupItem* spiderSeries = root.SeriesList()->GetLookupItemByName(QStringLiteral("Spider-Man"));

    TFilterList list;
    TFilter* filter = list.AddNewFilter();
    TFilterNode* either = filter->RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otOR));
    either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfSeries, lcEqual, QString(), spiderSeries->Id())));
    either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfCharacters, lcContains, QStringLiteral("joker"))));
    filter->RootNode()->AddChildNode(
        std::make_unique<TLeafNode>(Lookup(dfAllCredits, lcContains, QStringLiteral("janson"))));
    filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(Make<TEnumCondition>(dfGrade, ecNotEqual, 0)));
    filter->RootNode()->AddChildNode(
        std::make_unique<TLeafNode>(Make<TFloatCondition>(dfCovrPriceValue, fcLessEqual, 0.5)));
    filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(Make<TDateCondition>(dfReleaseDate, dcEqual, -1.0)));
    filter->ResolveStrings();
    list.SetActiveMainFilter(filter);
    const std::string passing = Passing(*filter);
    EXPECT_EQ(passing, "BS");
    const QString display = filter->DisplayString();
    EXPECT_TRUE(display.contains(QStringLiteral("Comic.Series")) && display.contains(QStringLiteral("Spider-Man")))
        << display.toStdString();
    ASSERT_TRUE(list.Save(file));

    TFilterList back;
    ASSERT_TRUE(back.Load(file));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.ActiveMainFilter(), back.getFilter(0));
    EXPECT_EQ(back.getFilter(0)->DisplayString(), display);
    EXPECT_EQ(Passing(*back.getFilter(0)), passing);
}

// The look-ahead of a walk only asks for memory to be loaded: a walk with it
// passes exactly the comics a plain walk passes, over comics with and
// without each value (no series, no date, a date that is no calendar day),
// past a nil entry, when values change between walks and when the walk
// changes comics it has already read ahead.
class LookAheadWalkTest : public ComicFilterTest {
protected:
    void SetUp() override
    {
        ComicFilterTest::SetUp();
        TLookupItem* names[] = {nullptr, Series("Batman"), Series("Aquaman"), Series("Spider-Man"), Series("Zorro")};
        for (int i = 0; i < 300; ++i) {
            TComic* comic = root.AddComic();
            Main(comic)->SetSeries(static_cast<TSeriesLookupItem*>(names[i % 5]));
            if (i % 3 != 0)
                SetDate(comic->PurchaseDate(), QString::number(2000 + i % 30), i % 13, i % 32);
            if (i % 7 == 0)
                SetDate(comic->ReleaseDate(), QStringLiteral("1990"), 2, 30);
            comic->SetGrade(i % 4 == 0 ? 0 : 10 + i % 20);
            if (i % 2 != 0)
                comic->SetEdition(root.EditionList()->GetLookupItemByName(QStringLiteral("First Printing")));
            if (i % 6 != 0)
                comic->setValueFromStringForField(Field(dfPublisher), i % 12 != 0 ? QStringLiteral("DC Comics")
                                                                                   : QStringLiteral("Marvel"));
            comic->SetSoldPrice(i % 9 != 0 ? 10000 * i : kNoPrice);
            if (i % 4 == 1)
                Credit(comic, dfWriter, QStringLiteral("Klaus Janson"));
        }
        for (TDataItem* item : *root.ItemList()) {
            walked.Add(item);
            if (walked.Count() == 150)
                walked.Add(nullptr);
        }
        batmanId = Series("Batman")->Id();
    }
    TSeriesLookupItem* Series(const char* name)
    {
        return static_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QString::fromUtf8(name)));
    }

    // Series contains "a" AND grade set AND bought before 2015.
    std::unique_ptr<TFilter> ThreeConditions()
    {
        auto filter = FilterOf(Lookup(dfSeries, lcContains, QStringLiteral("a")));
        filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(Make<TEnumCondition>(dfGrade, ecNotEqual, 0)));
        filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(
            Make<TDateCondition>(dfPurchaseDate, dcLess, ToTDateTime(QDate(2015, 1, 1)))));
        return filter;
    }
    // NOT (Batman chosen) AND (release date empty OR an edition starting
    // with "first" OR published by Marvel OR written by Janson OR sold for
    // more than 100 OR a purchase year from 2010)
    std::unique_ptr<TFilter> ManyFields()
    {
        auto filter = std::make_unique<TFilter>();
        auto* notBatman =
            static_cast<TOperatorNode*>(filter->RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otAND)));
        notBatman->SetIsNot(true);
        notBatman->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfSeries, lcEqual, QString(), batmanId)));
        auto* either =
            static_cast<TOperatorNode*>(filter->RootNode()->AddChildNode(std::make_unique<TOperatorNode>(otOR)));
        either->AddChildNode(std::make_unique<TLeafNode>(Make<TDateCondition>(dfReleaseDate, dcEqual, -1.0)));
        either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfEdition, lcStartsWith, QStringLiteral("first"))));
        either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfPublisher, lcEqual, QStringLiteral("marvel"))));
        either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfWriter, lcContains, QStringLiteral("janson"))));
        either->AddChildNode(std::make_unique<TLeafNode>(Make<TFloatCondition>(dfSoldPrice, fcGreater, 100.0)));
        either->AddChildNode(std::make_unique<TLeafNode>(Lookup(dfPurchaseYear, lcMore, QStringLiteral("2009"))));
        return filter;
    }

    // The indexes of the list's entries that pass, the look-ahead watching
    // the filter or not; during runs before each entry is tested.
    std::vector<int> Walk(TFilter& filter, bool ahead, const std::function<void(int)>& during = {})
    {
        filter.Prepare();
        TItemLookAhead lookAhead(walked);
        if (ahead) {
            lookAhead.Watch(&filter);
            EXPECT_TRUE(lookAhead.Active());
        }
        std::vector<int> passed;
        for (int i = 0; i < walked.Count(); ++i) {
            lookAhead.Next();
            if (during)
                during(i);
            TDataItem* item = walked.getItem(i);
            if (item && filter.Pass(item))
                passed.push_back(i);
        }
        return passed;
    }

    TDataRefList walked{nullptr, nullptr};
    int batmanId = 0;
};

TEST_F(LookAheadWalkTest, FindsWhatThePlainWalkFinds)
{
    for (const auto& filter : {ThreeConditions(), ManyFields()}) {
        const std::vector<int> plain = Walk(*filter, false);
        EXPECT_GT(plain.size(), 20u);
        EXPECT_LT(plain.size(), static_cast<std::size_t>(walked.Count() - 20));
        EXPECT_EQ(Walk(*filter, true), plain) << filter->DisplayString().toStdString();
    }
}

TEST_F(LookAheadWalkTest, SeesValuesThatChangedBetweenAndDuringWalks)
{
    std::unique_ptr<TFilter> filter = ThreeConditions();
    const std::vector<int> before = Walk(*filter, true);

    // Between walks: every other comic loses its series, dates move on.
    for (int i = 0; i < walked.Count(); i += 2)
        if (auto* comic = static_cast<TComic*>(walked.getItem(i))) {
            Main(comic)->SetSeries(i % 4 == 0 ? nullptr : Series("Zorro"));
            comic->PurchaseDate().Clear();
        }
    const std::vector<int> after = Walk(*filter, true);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Walk(*filter, false));

    // During the walk: the comic 40 places ahead, whose values the look-ahead
    // has already asked for, gets another series, grade and date before it
    // is tested. Each walk sets the same values, so both must agree.
    TLookupItem* names[] = {nullptr, Series("Batman"), Series("Aquaman"), Series("Zorro"), Series("Anna")};
    const auto change = [&](int i) {
        if (i + 40 >= walked.Count())
            return;
        auto* comic = static_cast<TComic*>(walked.getItem(i + 40));
        if (!comic)
            return;
        Main(comic)->SetSeries(static_cast<TSeriesLookupItem*>(names[i % 5]));
        comic->SetGrade(i % 3 == 0 ? 0 : 5);
        if (i % 4 == 0)
            comic->PurchaseDate().Clear();
        else
            SetDate(comic->PurchaseDate(), QString::number(2010 + i % 10), 6, 1);
    };
    const std::vector<int> plainChanged = Walk(*filter, false, change);
    EXPECT_EQ(Walk(*filter, true, change), plainChanged);
}

// Asking ahead for any field of the registry, at every step, on an empty
// comic, a filled one and a story, touches nothing it may not: no value
// changes and nothing breaks.
TEST_F(LookAheadWalkTest, EveryFieldAndStepIsSafeOnAnyItem)
{
    TComic* empty = root.AddComic();
    TDataItem* items[] = {empty, batman, darkKnight, walked.getItem(10)};
    const QString batmanBefore = batman->getValueAsStringByID(dfSeries, true);
    const TDataFieldList& fields = root.MetaInfo()->FieldList();
    for (TDataItem* item : items)
        for (int f = 0; f < fields.Count(); ++f)
            for (int step = 0; step <= TDataItem::kValuePrefetchSteps + 1; ++step)
                item->PrefetchValue(fields.getItem(f), step);
    empty->PrefetchValue(nullptr, 1);
    EXPECT_EQ(batman->getValueAsStringByID(dfSeries, true), batmanBefore);
    EXPECT_TRUE(empty->getValueAsStringByID(dfSeries, true).isEmpty());
}

} // namespace
