/*
 * Checks the condition classes against the fixture collections: which comics pass, how conditions
 * are created from fields or names, how they are displayed and edited, and how pick-list and
 * credit conditions find their values. Most tests build a fresh collection, set a condition's type
 * and value with Init or an editor row, and compare the outcome per comic in the order Batman,
 * Spider-Man, Émile. The collection must exist before the conditions are used, because its root
 * makes itself current and holds the field registry they are tested against.
 */
#include "filters/cCondition.h"

#include "filters/FilterCollection.h"
#include "filters/cValueConditions.h"
#include "platform/xml/XmlDocument.h"
#include "services/FormatSettings.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

using TMake = std::function<std::unique_ptr<TCondition>()>;

// Returns a factory instead of a condition, so a table row can be built before any condition
// exists. Only the condition class is named by the caller; the compiler deduces the other types
// from the arguments. The lambda captures copies, so it outlives the temporaries used to write the
// row.
template <typename T, typename Type, typename Value> TMake Make(int fieldID, Type type, Value value)
{
    return [=] {
        auto condition = std::make_unique<T>(fieldID, QString(), kListTypeMain);
        condition->Init(type, value);
        return std::unique_ptr<TCondition>(std::move(condition));
    };
}

// One row of the table. The name appears in failure messages, and caseSensitive is handed to Pass
// unchanged, so it also covers the rows where the pattern itself overrides it.
struct ConditionCase {
    const char* name;
    TMake make;
    bool caseSensitive;
    // Batman, Spider-Man, Émile.
    std::array<bool, 3> expected;
};

// Runs each row twice over the three comics, once with the condition and once with its copy.
// Several rows turn on missing values: Pages less than 10 fails for Batman with 32 but passes for
// the other two, which read as -1, and price equal to -1 finds only Spider-Man, which has no
// price.
TEST(ConditionTest, EveryKindAgainstTheFixtureCollection)
{
    FilterCollection c;
    // Batman's stored date is noon of this day and this one is midnight, so the equal row passes
    // only if the time part is dropped.
    const QDate jan5(2020, 1, 5);
    // The ISBN row compares two forms of one number. Dropping the check digit of 0-306-40615-2 and
    // putting 978 in front gives 978030640615; its weighted sum is 93, so the new check digit is
    // 7, which matches Batman's 978-0-306-40615-7. The "any field" row for "bat" passes Émile
    // through the story "Batgirl".
    const std::vector<ConditionCase> cases = {
        {"string equal folds A-Z", Make<TStringCondition>(fSeries, scEqual, QStringLiteral("BATMAN")), false, {true, false, false}},
        {"string equal keeps é", Make<TStringCondition>(fSeries, scEqual, QString::fromUtf8("émile")), false, {false, false, false}},
        {"string contains folds é", Make<TStringCondition>(fSeries, scContains, QString::fromUtf8("émi")), false, {false, false, true}},
        {"string contains, case kept", Make<TStringCondition>(fSeries, scContains, QStringLiteral("man")), true, {true, false, false}},
        {"string not equal empty", Make<TStringCondition>(fPublisher, scNotEqual, QString()), false, {true, true, false}},
        {"string less", Make<TStringCondition>(fSeries, scLess, QStringLiteral("C")), true, {true, false, false}},
        {"string more", Make<TStringCondition>(fSeries, scMore, QStringLiteral("C")), true, {false, true, true}},
        {"string starts with", Make<TStringCondition>(fSeries, scStartsWith, QStringLiteral("spi")), false, {false, true, false}},
        {"string ends with", Make<TStringCondition>(fFullTitle, scEndsWith, QStringLiteral("#10")), false, {false, true, false}},
        {"regexp star: empty match counts", Make<TStringCondition>(fPublisher, scRegExp, QStringLiteral("x*")), true, {true, true, true}},
        {"regexp /i beats case", Make<TStringCondition>(fSeries, scRegExp, QStringLiteral("SPIDER/i")), true, {false, true, false}},
        {"regexp escape keeps meaning", Make<TStringCondition>(fFullTitle, scRegExp, QStringLiteral("#\\D")), false, {false, false, false}},
        {"regexp empty pattern", Make<TStringCondition>(fSeries, scRegExp, QString()), true, {true, true, true}},
        {"regexp invalid", Make<TStringCondition>(fSeries, scRegExp, QStringLiteral("(unclosed")), false, {false, false, false}},
        {"any field contains story", [] { auto s = TStringCondition::CreateAnywhereField(kListTypeMain, scContains); s->SetStringValue(QStringLiteral("bat")); return std::unique_ptr<TCondition>(std::move(s)); }, false, {true, false, true}},
        {"any field, case kept", [] { auto s = TStringCondition::CreateAnywhereField(kListTypeMain, scContains); s->SetStringValue(QStringLiteral("Spider-Man Returns")); return std::unique_ptr<TCondition>(std::move(s)); }, true, {false, false, false}},
        {"isbn 10 with dashes = 13", Make<TISBNCondition>(fISBN, isbncEqual, QStringLiteral("0-306-40615-2")), false, {true, false, false}},
        {"isbn regexp star needs a letter", Make<TISBNCondition>(fISBN, isbncRegExp, QStringLiteral("7*")), false, {true, false, false}},
        {"isbn empty", Make<TISBNCondition>(fISBN, isbncEqual, QString()), false, {false, true, true}},
        {"integer less reads -1 for none", Make<TIntegerCondition>(fPages, icLess, 10), false, {false, true, true}},
        {"integer greater equal", Make<TIntegerCondition>(fIssue, icGreaterEqual, 9), false, {false, true, true}},
        {"integer on missing field passes", Make<TIntegerCondition>(999, icEqual, 5), false, {true, true, true}},
        {"float greater", Make<TFloatCondition>(fPurchasePrice, fcGreater, 2.0), false, {true, false, false}},
        {"float equal none", Make<TFloatCondition>(fPurchasePrice, fcEqual, -1.0), false, {false, true, false}},
        {"date equal ignores time", Make<TDateCondition>(fPurchaseDate, dcEqual, ToTDateTime(jan5)), false, {true, false, false}},
        {"date empty equal finds empty", Make<TDateCondition>(fPurchaseDate, dcEqual, kEmptyConditionDate), false, {false, true, false}},
        {"date not equal takes empty", Make<TDateCondition>(fPurchaseDate, dcNotEqual, ToTDateTime(jan5)), false, {false, true, true}},
        {"date before skips empty", Make<TDateCondition>(fPurchaseDate, dcLess, ToTDateTime(QDate(2030, 1, 1))), false, {true, false, true}},
        {"enum not equal", Make<TEnumCondition>(fFormat, ecNotEqual, 0), false, {false, true, true}},
        {"bool yes", Make<TBoolCondition>(fRead, bcEqual, 1), false, {true, false, false}},
        {"bool unset finds no value", Make<TBoolCondition>(fRead, bcEqual, 2), false, {false, false, true}},
        {"bool not no", Make<TBoolCondition>(fRead, bcNotEqual, 0), false, {true, false, true}},
    };
    for (const ConditionCase& row : cases) {
        // Each row gets a new condition, so nothing carries over from the row before.
        std::unique_ptr<TCondition> condition = row.make();
        condition->Prepare();
        const auto comics = c.Comics();
        for (std::size_t i = 0; i < comics.size(); ++i)
            EXPECT_EQ(condition->Pass(comics[i], row.caseSensitive), row.expected[i]) << row.name << " item " << i;
        // A copy tests the same.
        std::unique_ptr<TCondition> copy = condition->Copy();
        // The copy is not prepared again, so a copy taken from a prepared condition has to work as
        // it is.
        for (std::size_t i = 0; i < comics.size(); ++i)
            EXPECT_EQ(copy->Pass(comics[i], row.caseSensitive), row.expected[i]) << row.name << " copy " << i;
    }
}

// The letter rows use the comics' stored first letters "B", "1" and "É". The second half checks
// that a collection condition follows the collection an item is assigned to.
TEST(ConditionTest, AlphabetAndCollectionConditions)
{
    FilterCollection c;
    struct Row {
        const char* letter;
        std::array<bool, 3> expected;
    };
    // "#" collects digits and signs; É counts as E.
    for (const Row& row : {Row{"#", {false, true, false}}, Row{"e", {false, false, true}}, Row{"b", {true, false, false}}}) {
        // The label passed in is not kept: the next check expects an empty one.
        TAlphabetCondition condition(fLetter, QStringLiteral("ignored"), kListTypeMain);
        condition.Init(QString::fromLatin1(row.letter));
        EXPECT_TRUE(condition.FieldLabel().isEmpty());
        const auto comics = c.Comics();
        for (std::size_t i = 0; i < comics.size(); ++i)
            EXPECT_EQ(condition.Pass(comics[i], false), row.expected[i]) << row.letter << i;
    }
    TAlphabetCondition question(fLetter, QString(), kListTypeMain);
    question.Init(QStringLiteral("#"));
    // Replaces Émile's "É" with a sign, so this has to come after the loop that expects "e" to
    // find it.
    c.emile->mTexts[fLetter] = QStringLiteral("?");
    EXPECT_TRUE(question.Pass(c.emile, false));
    EXPECT_EQ(question.DisplayString(), QStringLiteral("First Letter = \"#\""));

    TCollectionCondition inTab(0, QString(), kListTypeMain);
    inTab.Init(c.root.DefaultCollection()->Id());
    // Batman has not been assigned to a collection yet, so even the default one does not match.
    EXPECT_FALSE(inTab.Pass(c.batman, false));
    c.batman->SetCollection(c.root.DefaultCollection());
    EXPECT_TRUE(inTab.Pass(c.batman, false));
}

// PassSub gets both the comic and one of its stories. With a story list type, the title condition
// must read the story's own title, which contains "joker" for Batman and not for Spider-Man.
TEST(ConditionTest, PassSubLooksAtTheComicOrTheStory)
{
    FilterCollection c;
    TStringCondition title(fTitle, QString(), kListTypeSection);
    title.Init(scContains, QStringLiteral("joker"));
    EXPECT_TRUE(title.PassSub(c.batman, c.batman->mStories[0].get(), false));
    EXPECT_FALSE(title.PassSub(c.spider, c.spider->mStories[0].get(), false));
    // A story inherits its comic's series.
    TStringCondition series(fSeries, QString(), kListTypeSection);
    // Equality folds case here, so "batman" matches the stored "Batman".
    series.Init(scEqual, QStringLiteral("batman"));
    EXPECT_TRUE(series.PassSub(c.batman, c.batman->mStories[0].get(), false));
}

// Covers the ways to create a condition: from a field, from a type name, from an id, and from a
// field together with a value in text form.
TEST(ConditionTest, FactoriesPickTheClassOfTheField)
{
    FilterCollection c;
    struct Row {
        int fieldID;
        const char* xmlName;
    };
    // One field per condition class, told apart by XML name. ISBN is registered as an ordinary
    // string field, yet it must get its own class.
    for (const Row& row : {Row{fSeries, "stringcondition"}, Row{fISBN, "isbncondition"}, Row{fRead, "boolcondition"},
                           Row{fFormat, "enumcondition"}, Row{fIssue, "integercondition"},
                           Row{fPurchasePrice, "floatcondition"}, Row{fPurchaseDate, "datecondition"}}) {
        auto condition = TCondition::createConditionForField(c.root.Field(row.fieldID), QString(), kListTypeMain);
        // Stops the test on null, because the next line dereferences the pointer.
        ASSERT_NE(condition, nullptr) << row.xmlName;
        EXPECT_EQ(condition->XMLName(), QLatin1String(row.xmlName));
    }
    // Without a field there is no class to choose, so the result is null.
    EXPECT_EQ(TCondition::createConditionForField(nullptr, QString(), 2), nullptr);
    // The type name is accepted with surrounding spaces and a capital letter, and the list type is
    // passed through. An unknown name gives null.
    EXPECT_EQ(TCondition::createCondition(QStringLiteral(" Float "), 4)->ListType(), 4);
    EXPECT_EQ(TCondition::createCondition(QStringLiteral("banana"), 2), nullptr);
    // The editor's ids carry the list type in the millions.
    auto byID = TCondition::createConditionForFieldByID(4 * 10000000 + fIssue, QString(), 4);
    // The id works out as 40000112, and the part that remains without the list type is 112, the
    // integer field Issue.
    EXPECT_EQ(byID->XMLName(), QStringLiteral("integercondition"));
    auto unknown = TCondition::createConditionForFieldByID(4242, QString(), 2);
    // An id that matches no field falls back to a condition on any field, where an unknown type
    // name gives null.
    EXPECT_EQ(unknown->FieldID(), TCondition::kAnyFieldID);
    EXPECT_EQ(unknown->FieldLabel(), QStringLiteral("[Any Field]"));

    auto yes = TCondition::createConditionWithTypeAndValueForField(c.root.Field(fRead), QString(), 2, QStringLiteral("yes"));
    // The cast is valid because fRead is a yes/no field, for which the factory creates a
    // TBoolCondition.
    EXPECT_EQ(static_cast<TBoolCondition&>(*yes).Bool1(), 1);
    // Text that cannot be converted throws instead of turning into a default value; the date case
    // below follows the same rule.
    EXPECT_THROW(TCondition::createConditionWithTypeAndValueForField(c.root.Field(fPurchasePrice), QString(), 2,
                                                                     QStringLiteral("cheap")),
                 EConvertError);
    EXPECT_THROW(TCondition::createConditionWithTypeAndValueForField(c.root.Field(fPurchaseDate), QString(), 2,
                                                                     QStringLiteral("soon")),
                 EConvertError);
}

// Follows the texts a user sees: the field label, the readable form of the whole condition, and
// the names by which condition types are stored or shown.
TEST(ConditionTest, LabelsDisplayStringsAndIdentifiers)
{
    FilterCollection c;
    TStringCondition series(fSeries, QString(), kListTypeMain);
    // The condition was created with an empty label; this call fills it in from the list type and
    // the field.
    series.ResolveStrings();
    EXPECT_EQ(series.FieldLabel(), QStringLiteral("Comic.Series"));
    // No Init has run yet, so this is the starting state: comparing for equality with an empty
    // text is shown as "is empty".
    EXPECT_EQ(series.DisplayString(), QStringLiteral("(Comic.Series is empty)"));
    series.Init(scNotEqual, QString());
    EXPECT_EQ(series.DisplayString(), QStringLiteral("(Comic.Series is not empty)"));
    series.Init(scContains, QStringLiteral("bat"));
    EXPECT_EQ(series.DisplayString(), QStringLiteral("Comic.Series contains 'bat'"));

    TIntegerCondition pages(fPages, QString(), kListTypeSection);
    pages.Init(icLessEqual, 10);
    TFilterTreeRow row;
    // Fills the row and also resolves the label, which is why FieldLabel is right below without a
    // ResolveStrings call. Cell 0 holds the label and cell 1 the condition type.
    pages.SetTreeListNodeContent(row);
    EXPECT_EQ(row.mTexts[0], QStringLiteral("Story.Pages"));
    EXPECT_EQ(pages.FieldLabel(), QStringLiteral("Story.Pages"));
    EXPECT_EQ(row.mTexts[1], QStringLiteral("is less than or equal to"));

    // A label given at construction is kept and appears without the "Comic." prefix.
    TEnumCondition format(fFormat, QStringLiteral("Format"), kListTypeMain);
    // Value 1 is the second entry of the field's list, "Trade". Value 7 lies outside the two
    // entries, so the number itself is shown.
    format.Init(ecEqual, 1);
    EXPECT_EQ(format.DisplayString(), QStringLiteral("Format equals Trade"));
    format.Init(ecEqual, 7);
    EXPECT_EQ(format.DisplayString(), QStringLiteral("Format equals 7"));
    TDateCondition empty(fPurchaseDate, QStringLiteral("Bought"), kListTypeMain);
    empty.Init(dcEqual, kEmptyConditionDate);
    EXPECT_EQ(empty.DisplayString(), QStringLiteral("Bought equals (empty)"));

    const auto& names = TStringCondition::Names();
    EXPECT_EQ(TCondition::getConditionTypeIdentifier(names, scRegExp), QStringLiteral("scRegExp"));
    // A type number without an identifier gives an empty string.
    EXPECT_EQ(TCondition::getConditionTypeIdentifier(names, 8), QString());
    EXPECT_EQ(TCondition::getConditionTypeByIdentifier(names, QStringLiteral("scEndsWith")), scEndsWith);
    // Identifiers are compared with case, and one that is not found falls back to scEqual, not to
    // an error.
    EXPECT_EQ(TCondition::getConditionTypeByIdentifier(names, QStringLiteral("scendswith")), scEqual);
    // This lookup goes by the displayed name instead of the identifier, and ignores spaces around
    // it.
    EXPECT_EQ(TCondition::getConditionType(names, QStringLiteral("  Starts With ")), scStartsWith);

    // The editor's row: the any-field condition always contains.
    auto any = TStringCondition::CreateAnywhereField(kListTypeMain, scContains);
    TFilterTreeRow edited;
    edited.mTexts = {QString(), QStringLiteral("equals"), QStringLiteral("x")};
    // The "equals" cell is ignored but the value cell is taken over, as the two checks below show.
    any->SetFromTreeListNode(edited);
    EXPECT_EQ(any->ConditionType(), scContains);
    EXPECT_EQ(any->StringValue(), QStringLiteral("x"));
}

// Feeds editor rows to float, date and yes/no conditions. Cell 1 holds the displayed type name and
// cell 2 the typed value.
TEST(ConditionTest, EditorCellsOfValueConditions)
{
    FilterCollection c;
    // The format settings are shared by the whole program, so they are copied here and put back
    // after the loop; otherwise the comma would leak into later tests.
    TFormatSettings saved = AppFormatSettings();
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    TFloatCondition price(fPurchasePrice, QString(), kListTypeMain);
    TFilterTreeRow row;
    // With a comma as decimal separator, both the comma and the point must be read as 1.5.
    for (const char* typed : {"1,5", "1.5"}) {
        row.mTexts = {QString(), QStringLiteral("equals"), QString::fromLatin1(typed)};
        price.SetFromTreeListNode(row);
        // An EXPECT check lets the test carry on after a failure, so the settings are still
        // restored.
        EXPECT_DOUBLE_EQ(price.Float1(), 1.5) << typed;
    }
    AppFormatSettings() = saved;

    TDateCondition date(fPurchaseDate, QString(), kListTypeMain);
    row.mTexts = {QString(), QStringLiteral("is after"), QString()};
    // An empty value cell means the empty date, while the type is still taken from its own cell.
    date.SetFromTreeListNode(row);
    EXPECT_EQ(date.Date1(), kEmptyConditionDate);
    EXPECT_EQ(date.ConditionType(), dcGreater);

    TBoolCondition read(fRead, QString(), kListTypeMain);
    row.mTexts = {QString(), QStringLiteral("does not equal"), QStringLiteral("No")};
    read.SetFromTreeListNode(row);
    EXPECT_EQ(read.Bool1(), 0);
    EXPECT_EQ(read.ConditionType(), bcNotEqual);
    row.mTexts[2] = QStringLiteral("perhaps");
    // A text that is neither yes nor no must not turn the condition into "yes": the value stays 0,
    // as "No" had left it.
    read.SetFromTreeListNode(row);
    EXPECT_EQ(read.Bool1(), 0);
    EXPECT_EQ(TBoolCondition::ListAllValues().front().second, bvYes);

    // A condition on a field that is gone leaves its row alone.
    TIntegerCondition gone(999, QStringLiteral("Old"), kListTypeMain);
    TFilterTreeRow untouched;
    untouched.mTexts = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Field 999 is not in the registry, so the method has to return without writing to the row.
    gone.SetTreeListNodeContent(untouched);
    EXPECT_EQ(untouched.mTexts[0], QStringLiteral("a"));
}

// The search text is plain "b&w" while the page holds the escaped form, so the match must be made
// on "b&amp;w". The style block, the title attribute and the text before the first tag stay as
// they are. The hit in the paragraph is wrapped and keeps its own capitals, since case is ignored
// here.
TEST(ConditionTest, HighlightMarksTextOutsideTagsAndStyles)
{
    TStringCondition condition(fSeries, QString(), kListTypeMain);
    condition.Init(scContains, QStringLiteral("b&w"));
    QString html = QStringLiteral("b&amp;w<style>b&amp;w</style><p title=\"b&amp;w\">B&amp;W art</p>");
    condition.HighlightSearchResults(html, false);
    EXPECT_EQ(html, QStringLiteral("b&amp;w<style>b&amp;w</style><p title=\"b&amp;w\">"
                                   "<span class=\"searchresult\">B&amp;W</span> art</p>"));
}

} // namespace

namespace {

// Pick-list values for the lookup tests: stores (one per comic, sorted by
// sort name) and genres (any number).
struct LookupCollection : FilterCollection {
    TLookupItem* comicShop;
    TLookupItem* fair;
    TLookupItem* nine;
    TLookupItem* nineA;
    TLookupItem* horror;

    // The base constructor has already created the root and the comics. Émile deliberately gets
    // neither store nor genre, which the "no value" checks depend on.
    LookupCollection()
    {
        comicShop = root.mStores->AddItemByName(QStringLiteral("Comic Shop"), true);
        // Display name and sort name now differ, so a test can tell which of the two was matched.
        comicShop->SetSortName(QStringLiteral("Shop, Comic"));
        fair = root.mStores->AddItemByName(QStringLiteral("Fair"), true);
        nine = root.mGenres->AddItemByName(QStringLiteral("9"), false);
        nineA = root.mGenres->AddItemByName(QStringLiteral("9a"), false);
        horror = root.mGenres->AddItemByName(QStringLiteral("Horror"), false);
        // Store holds one value and goes straight into mLookups; genres go through AddLookupValue,
        // which builds the list behind them.
        batman->mLookups[fStore] = comicShop;
        spider->mLookups[fStore] = fair;
        batman->AddLookupValue(fGenre, nine);
        spider->AddLookupValue(fGenre, nineA);
        spider->AddLookupValue(fGenre, horror);
    }
    // Prepare runs on each call, so a condition can be changed with Init between calls and its
    // value is bound afresh before the comics are tested.
    std::array<bool, 3> PassAll(TCondition& condition, bool caseSensitive = false)
    {
        condition.Prepare();
        std::array<bool, 3> result{};
        const auto comics = Comics();
        for (std::size_t i = 0; i < comics.size(); ++i)
            result[i] = condition.Pass(comics[i], caseSensitive);
        return result;
    }
};

using Passes = std::array<bool, 3>;

// Takes one store condition and one genre condition through several types and values. The same
// objects are reused, so each step depends on what Init and SetLookupItemID leave behind.
TEST(LookupConditionTest, ChosenValuesTextsAndNumbers)
{
    LookupCollection c;
    TLookupCondition store(fStore, QString(), kListTypeMain);
    // Choosing a value by id also sets the text, as the next check shows.
    store.SetLookupItemID(c.fair->Id());
    EXPECT_EQ(store.StringValue(), QStringLiteral("Fair"));
    EXPECT_EQ(c.PassAll(store), (Passes{false, true, false}));
    // Émile passes as well: having no store counts as not equal to "Fair".
    store.Init(lcNotEqual, QStringLiteral("Fair"));
    EXPECT_EQ(c.PassAll(store), (Passes{true, false, true}));
    // The "none" entry finds the comics without a store.
    store.Init(lcEqual, QString());
    store.SetLookupItemID(kLookupNoneID);
    EXPECT_EQ(c.PassAll(store), (Passes{false, false, true}));
    // Contains looks at the display and the sort name.
    store.Init(lcContains, QStringLiteral("shop, c"));
    // Drops the "none" choice made above so that the text decides. "shop, c" occurs only in the
    // sort name "Shop, Comic", not in "Comic Shop".
    store.SetLookupItemID(-1);
    EXPECT_EQ(c.PassAll(store), (Passes{true, false, false}));
    // The display name starts with "Comic", so the pass for Batman comes from the sort name.
    store.Init(lcStartsWith, QStringLiteral("shop"));
    EXPECT_EQ(c.PassAll(store), (Passes{true, false, false}));

    TLookupCondition genre(fGenre, QString(), kListTypeMain);
    genre.Init(lcLess, QStringLiteral("10"));
    // 9 is a number below 10; 9a is text and sorts after "10".
    EXPECT_EQ(c.PassAll(genre), (Passes{true, false, false}));
    // "x*" can match an empty stretch of any text, but here such a match does not count, unlike in
    // the string condition, where the same pattern passes all three comics.
    genre.Init(lcRegExp, QStringLiteral("x*"));
    EXPECT_EQ(c.PassAll(genre), (Passes{false, false, false}));
    // This pattern needs a real letter and finds "or" in "Horror", which only Spider-Man has.
    genre.Init(lcRegExp, QStringLiteral("o*r"));
    EXPECT_EQ(c.PassAll(genre), (Passes{false, true, false}));
    // A comic without values passes only a condition without value and text.
    genre.Init(lcContains, QString());
    EXPECT_EQ(c.PassAll(genre), (Passes{true, true, true}));
    genre.Init(lcContains, QStringLiteral("HORR"));
    // With case kept, "HORR" does not occur in "Horror"; the next line repeats the test with case
    // ignored.
    EXPECT_EQ(c.PassAll(genre, true), (Passes{false, false, false}));
    EXPECT_EQ(c.PassAll(genre, false), (Passes{false, true, false}));
}

// A condition may hold an id, a text or both, and Prepare turns them into a pointer to the current
// pick-list entry. The steps cover binding by text, by a stale id with a text, and from an editor
// row.
TEST(LookupConditionTest, PrepareBindsTheValueAgainByIdOrText)
{
    LookupCollection c;
    TLookupCondition store(fStore, QString(), kListTypeMain);
    // The text is the sort name, not the display name, and must still find the comic shop.
    store.Init(lcEqual, QStringLiteral("Shop, Comic"));
    store.Prepare();
    EXPECT_EQ(store.LookupItem(), c.comicShop);
    EXPECT_EQ(store.LookupItemID(), c.comicShop->Id());
    // A value that is gone: its id is forgotten, its text kept and bound by name.
    store.Init(lcEqual, QStringLiteral("Fair"));
    store.SetLookupItemID(4711);
    // The setter stores an id without needing a matching entry; only Prepare checks it.
    EXPECT_EQ(store.LookupItemID(), 4711);
    store.Prepare();
    EXPECT_EQ(store.LookupItem(), c.fair);

    TFilterTreeRow row;
    row.mTexts = {QString(), QStringLiteral("contains"), QStringLiteral("Comic Shop")};
    store.SetFromTreeListNode(row);
    // The editor path binds the value at once, with no Prepare call in between.
    EXPECT_EQ(store.LookupItem(), c.comicShop);
    EXPECT_EQ(store.ConditionType(), lcContains);
    row.mTexts[2].clear();
    // Clearing the cell drops both the bound entry and its id, so the previous choice cannot
    // linger.
    store.SetFromTreeListNode(row);
    EXPECT_EQ(store.LookupItem(), nullptr);
    EXPECT_EQ(store.LookupItemID(), -1);
    store.ResolveStrings();
    EXPECT_EQ(store.DisplayString(), QStringLiteral("Comic.Store contains ''"));

    // Without its field the condition fails every comic.
    TLookupCondition gone(4242, QStringLiteral("Old"), kListTypeMain);
    gone.Init(lcContains, QString());
    EXPECT_EQ(c.PassAll(gone), (Passes{false, false, false}));
    EXPECT_EQ(TCondition::createConditionForField(c.root.Field(fGenre), QString(), 2)->XMLName(),
              QStringLiteral("lookupcondition"));
}

} // namespace

namespace {

// A person with pseudonyms, as the comic's creators have them.
class TPseudonymPerson : public TPersonLookupItem {
public:
    // Creates the pseudonym list along with the person, so getPseudonymList never returns null
    // unless a test resets the member.
    TPseudonymPerson(TDataObject* owner, TDataObject* parent)
        : TPersonLookupItem(owner, parent), mPseudonyms(std::make_unique<TDataRefList>(this, this))
    {
    }
    TDataRefList* getPseudonymList() override { return mPseudonyms.get(); }
    std::unique_ptr<TDataRefList> mPseudonyms;
};

// Credits the same person as artist on one comic and as writer on another, so a pass must come
// from the role and not just from the name. The search text is found in the pseudonym but not in
// the person's display name.
TEST(LookupConditionTest, CreditsTestTheirRolePersonAndPseudonyms)
{
    FilterCollection c;
    auto person = std::make_unique<TPseudonymPerson>(c.root.mPersons, c.root.mPersons);
    person->SetDisplayName(QStringLiteral("Robert Kahn"));
    // Taken before the move, because the person list owns the object afterwards and person is
    // null.
    TPseudonymPerson* bob = person.get();
    c.root.mPersons->AddOwned(std::move(person));
    TLookupItem* alias = c.root.mPersons->AddItemByName(QStringLiteral("Bob Kane"), false);
    // The pseudonym is an entry of its own in the person list and is only referenced here.
    bob->mPseudonyms->Add(alias);
    c.batman->mCredits = std::make_unique<TCreditList>(c.batman, c.batman, 0);
    // Batman gets the artist credit and Spider-Man the writer credit, while Émile has no credit
    // list at all.
    c.batman->mCredits->AddCredit(fArtist, bob);
    c.spider->mCredits = std::make_unique<TCreditList>(c.spider, c.spider, 0);
    c.spider->mCredits->AddCredit(fWriter, bob);

    TLookupCondition artist(fArtist, QString(), kListTypeMain);
    artist.Init(lcContains, QStringLiteral("kane"));
    // With no entry chosen by id, the condition compares the text.
    artist.SetLookupItemID(-1);
    const auto comics = c.Comics();
    std::array<bool, 3> result{};
    for (std::size_t i = 0; i < comics.size(); ++i)
        result[i] = artist.Pass(comics[i], false);
    // Only the artist credit counts; a comic without credits fails a text.
    EXPECT_EQ(result, (std::array<bool, 3>{true, false, false}));
    // With an empty text, Émile passes because there are no credits at all, but Spider-Man fails:
    // it has a credit, only not for the artist role.
    artist.Init(lcContains, QString());
    EXPECT_TRUE(artist.Pass(c.emile, false));
    EXPECT_FALSE(artist.Pass(c.spider, false));
}

} // namespace
