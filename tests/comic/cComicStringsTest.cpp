// The comic's texts: display, loan and card texts, the search string, the
// identity string and its reader, the string-list reader, the online hash,
// the cover-search keywords and request parameters, and its pictures.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/ImageSearchParams.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cQuickSearchIndex.h"
#include "storage/cBookLookups.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"
#include "services/TextUtilsFolding.h"

#include <gtest/gtest.h>

#include <random>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Reads four global settings when it is built and writes them back when it is destroyed. This also
// happens when a failed ASSERT leaves a test early, so no test has to tidy up after itself.
class PrefsRestorer {
public:
    ~PrefsRestorer()
    {
        ComicPrefs->SetIssueDisplay(mIssueDisplay);
        Prefs->SetDoNotSortOnTitleSort(mDoNotSortOnTitleSort);
        Prefs->SetShowSortNamesInTree(mShowSortNamesInTree);
        ComicPrefs->SetShowPreviewArtAsBackdrop(mShowPreviewArtAsBackdrop);
    }

private:
    // These initialisers run while the fixture is being constructed, before SetUp sets idNormal,
    // so the values kept are those from before the test.
    TIssueDisplay mIssueDisplay = ComicPrefs->IssueDisplay();
    bool mDoNotSortOnTitleSort = Prefs->DoNotSortOnTitleSort();
    bool mShowSortNamesInTree = Prefs->ShowSortNamesInTree();
    bool mShowPreviewArtAsBackdrop = ComicPrefs->ShowPreviewArtAsBackdrop();
};

// Makes its own root the current one for the length of a test. Tests that switch to another root
// have to switch back before that root goes out of scope.
class ComicStringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current root is a global pointer to a member of this fixture. TearDown clears it
        // while root still exists, so it does not outlive what it points to.
        SetCurrentRoot(&root);
        ComicPrefs->SetIssueDisplay(idNormal);
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    // The list hands out its items by a more general type. The cast relies on the series list
    // holding TSeriesLookupItem objects.
    TSeriesLookupItem* Series(const QString& name)
    {
        return static_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(name));
    }
    TSortLookupItem* Lookup(TSortLookupList* list, const QString& name) { return list->GetLookupItemByName(name); }

    // Declared before restorer, so it is destroyed after it, and the settings are written back
    // while this scope is still in place.
    GlobalPrefsScope prefs;
    // The settings these tests change, as they were.
    PrefsRestorer restorer;
    TComicTexts texts;
    TComicFileRoot root;
};

TEST_F(ComicStringsTest, DisplayTextsJoinSeriesIssueAndFullTitle)
{
    // A dash makes the join of number and extension visible: 12 and "b" give "#12-b", while a
    // number or extension alone gets no dash.
    ComicPrefs->SetIssueDisplay(idDash);
    // The display text is series, then # and issue, then full title: "Spider", 3 and "Origins"
    // give "Spider #3 Origins". The issue is shown only beside a series, so the last row, with
    // number 5 alone, gives an empty text. In the full title a comma stands before the title if
    // there is one, as in "Arc, T - S". Without a title the parts are joined by dashes, as in
    // "Cross - Arc - S".
    struct Case {
        const char* series;
        int issueNr;
        const char* ext;
        const char* crossover;
        const char* arc;
        const char* title;
        const char* subtitle;
        const char* display;
        const char* shortDisplay;
        const char* fullTitle;
    } cases[] = {
        {"", kNoIssueNr, "", "", "", "Origins", "", "Origins", "", "Origins"},
        {"Spider", 3, "", "", "", "Origins", "", "Spider #3 Origins", "Spider #3", "Origins"},
        {"Spider", kNoIssueNr, "", "", "", "", "", "Spider", "Spider", ""},
        {"Spider", kNoIssueNr, "A", "", "", "", "", "Spider #A", "Spider #A", ""},
        {"Spider", 12, "b", "", "", "", "", "Spider #12-b", "Spider #12-b", ""},
        {"", kNoIssueNr, "", "", "Arc", "T", "S", "Arc, T - S", "", "Arc, T - S"},
        {"", 5, "", "Cross", "Arc", "", "S", "Cross - Arc - S", "", "Cross - Arc - S"},
        {"", 5, "", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        TComic* comic = root.AddComic();
        // An empty text in the table means no series at all, not a series with an empty name.
        // Crossover and story arc are treated the same way.
        comic->MainSection()->SetSeries(*c.series ? Series(QString::fromUtf8(c.series)) : nullptr);
        comic->SetIssueNr(c.issueNr);
        comic->SetIssueExt(QString::fromUtf8(c.ext));
        comic->SetCrossover(*c.crossover ? Lookup(root.CrossoverList(), QString::fromUtf8(c.crossover)) : nullptr);
        comic->SetStoryArc(*c.arc ? Lookup(root.StoryArcList(), QString::fromUtf8(c.arc)) : nullptr);
        comic->MainSection()->SetTitle(QString::fromUtf8(c.title));
        comic->MainSection()->SetSubTitle(QString::fromUtf8(c.subtitle));
        EXPECT_EQ(comic->DisplayString(), QString::fromUtf8(c.display)) << c.display;
        EXPECT_EQ(comic->ShortDisplayString(), QString::fromUtf8(c.shortDisplay)) << c.display;
        EXPECT_EQ(comic->FullTitle(), QString::fromUtf8(c.fullTitle)) << c.display;
        EXPECT_EQ(comic->QuickInstantSearchString(), QString::fromUtf8(c.display));
        // The card title is the bare series name, so it is empty for a row without a series even
        // if the row has a title.
        EXPECT_EQ(comic->QuickSearchCardTitleString(), QString::fromUtf8(c.series));
    }
}

TEST_F(ComicStringsTest, LoanSortCardAndTitleTexts)
{
    TComic* comic = root.AddComic();
    TSeriesLookupItem* series = Series(QStringLiteral("The X"));
    // Sort name and display name differ for both series and title, so each text below shows which
    // of the two it was made from.
    series->SetSortName(QStringLiteral("X, The"));
    comic->MainSection()->SetSeries(series);
    comic->SetIssueNr(3);
    comic->MainSection()->SetTitle(QStringLiteral("The Title"));
    comic->MainSection()->SetTitleSort(QStringLiteral("Title, The"));
    comic->setValueFromStringForField(root.Field(dfPublisher), QStringLiteral("Pübl"));

    // The loan list sorts by the series' display name, not its sort name.
    EXPECT_EQ(comic->GetLoanSortString(), "The X #3 The Title");
    EXPECT_EQ(comic->QuickSearchCardBottomString(), "Pübl");
    EXPECT_EQ(comic->GetSortTitleString(), "Title, The");
    EXPECT_EQ(comic->GetSeriesSortString(), "X, The");

    // The sort title is used unless the first setting turns it off, and the second setting brings
    // it back: with true and false the result is "The Title", with true and true "Title, The"
    // again.
    struct Case {
        bool doNotSortOnTitleSort;
        bool showSortNamesInTree;
        const char* title;
    } cases[] = {{false, false, "Title, The"}, {true, false, "The Title"}, {true, true, "Title, The"}};
    for (const Case& c : cases) {
        Prefs->SetDoNotSortOnTitleSort(c.doNotSortOnTitleSort);
        Prefs->SetShowSortNamesInTree(c.showSortNamesInTree);
        EXPECT_EQ(comic->getTitleValue(), c.title);
    }
    // Back to the setting that asks for the sort title, so that the next check shows the fallback
    // to the plain title when the sort title is empty.
    Prefs->SetDoNotSortOnTitleSort(false);
    comic->MainSection()->SetTitleSort(QString());
    EXPECT_EQ(comic->getTitleValue(), "The Title");

    // Without series, issue and publisher the texts shrink to the title or to nothing, with no
    // leftover "#" or spaces.
    TComic* bare = root.AddComic();
    bare->MainSection()->SetTitle(QStringLiteral("Alone"));
    EXPECT_EQ(bare->GetLoanSortString(), "Alone");
    EXPECT_EQ(bare->GetSeriesSortString(), "");
    EXPECT_EQ(bare->QuickSearchCardBottomString(), "");
}

TEST_F(ComicStringsTest, SearchStringHasItsPiecesInOrderThenTheStories)
{
    TComic* comic = root.AddComic();
    TSection* main = comic->MainSection();
    main->SetTitle(QStringLiteral("Tïtle"));
    main->SetPlot(QStringLiteral("Plot"));
    comic->SetISBN(QStringLiteral("978"));
    main->SetNotes(QStringLiteral("Notes"));
    comic->SetEdition(Lookup(root.EditionList(), QStringLiteral("Ed")));
    comic->setValueFromStringForField(root.Field(dfPublisher), QStringLiteral("Pub"));
    main->SetSeries(Series(QStringLiteral("Spider")));
    main->SetSubTitle(QStringLiteral("Sub"));
    // Added through the field, the writer lands in the main section's credit list, whose own
    // search text is part of the expected string.
    comic->setValueAsLookupItem(root.Field(dfWriter), root.CreditList()->GetLookupItemByName(QStringLiteral("Wendy")),
                                nullptr, caAdd);
    comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Stan")));
    comic->SetGraderNotes(QStringLiteral("Graded"));
    comic->SetKeyComicReason(QStringLiteral("First"));
    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->SetTitle(QStringLiteral("Story one"));

    // This builds the stories' texts as well, which the expected value below relies on.
    comic->GenerateSearchString();
    // Two characters, a backslash and an n, not a line break. The check further down that the text
    // has no real line break holds for the same reason.
    const QString n = QStringLiteral("\\n");
    // Position and raw id open the text. Both are read from the comic because they depend on what
    // the root already holds.
    const QString base = QString::number(comic->index()) + n + QString::number(comic->RawID()) + n;
    // Each piece keeps its separator even when it is empty, so a run of bare separators stands for
    // unset fields. Edition, publisher and series each appear twice. Inserting or dropping a piece
    // in the comic's text means changing this list at the same place.
    const QString ownPart = base + n + "Tïtle" + n + "Plot" + n + "978" + n + "Notes" + n //
                            + n                                                            // printed by
                            + "Ed" + n + "Ed" + n + "Pub" + n + "Pub" + n                  //
                            + n                                                            // imprint
                            + "Spider" + n + "Spider" + n                                  //
                            + n + n + n                                 // series group, crossover, story arc
                            + "Sub" + n + n                             // subtitle, tags
                            + main->Credits().GenerateSearchString() + n //
                            + n + n + n + n + n + n                     // characters to links
                            + comic->SignedBy().DisplayFull() + n + "Graded" + n + "First" + n   //
                            + n + n + n;                                // grading company, grade, user values
    // An empty story text would make the comparison below prove nothing about the stories being
    // joined in.
    ASSERT_FALSE(story->SearchString().isEmpty()) << "the comic builds its stories' texts";
    EXPECT_EQ(comic->SearchString(), ownPart + n + story->SearchString() + n);
    EXPECT_FALSE(comic->SearchString().contains(QLatin1Char('\n')));
    // The name was entered as "Wendy", so a hit for "wendy" shows that case is ignored and that
    // credits are searched.
    EXPECT_TRUE(comic->ContainsQuickSearchText(QStringLiteral("wendy"), false));

    // With this flag set the stories are left out of the comic's text. The text is stored, so the
    // change shows only after it is generated again.
    comic->SetSectionEdited(true);
    comic->GenerateSearchString();
    EXPECT_EQ(comic->SearchString(), ownPart);
}

TEST_F(ComicStringsTest, IdentityStringKeepsQuotesSeparatorsAndNonAsciiAndReadsBack)
{
    // The form is id, issue text, extension, quoted sort name, publisher and year, with semicolons
    // between them. Quotes and semicolons inside a value are not escaped. The rows fit a reading
    // in which the last quote followed by a semicolon closes the name and the last semicolon
    // starts the year: in "Odd";Name";A;B;1990 the name is Odd";Name and the publisher A;B.
    struct Case {
        QString series;
        QString sortName;
        int issueNr;
        QString ext;
        QString publisher;
        QString year;
        QString expectedTail; // after "<id>;"
        int readIssueNr;
    } cases[] = {
        {"The X", "X, The", 12, "", "Marvel", "1999", "12;;\"X, The\";Marvel;1999", 12},
        // The issue text with an extension is no number: it reads back as none.
        {"Ça \"dit\"", "", 7, "β", "Éditions", "2001", "7β;β;\"Ça \"dit\"\";Éditions;2001", kNoIssueNr},
        // The separator inside the series and the publisher shifts nothing.
        {"Batman; Year One", "", kNoIssueNr, "", "A;B", "1987", ";;\"Batman; Year One\";A;B;1987", kNoIssueNr},
        // A quote before a separator inside the sort name ends nothing.
        {"Odd", "Odd\";Name", 3, "", "A;B", "1990", "3;;\"Odd\";Name\";A;B;1990", 3},
        {"Odd2", "Odd2\";", 4, "", "", "", "4;;\"Odd2\";\";;", 4},
        {"", "", 1, "", "", "", "1;;\"\";;", 1},
    };
    for (const Case& c : cases) {
        TComic* comic = root.AddComic();
        TSeriesLookupItem* series = c.series.isEmpty() ? nullptr : Series(c.series);
        // Without a sort name of its own the series is written under its display name, as the
        // "Batman; Year One" row shows.
        if (series && !c.sortName.isEmpty())
            series->SetSortName(c.sortName);
        comic->MainSection()->SetSeries(series);
        comic->SetIssueNr(c.issueNr);
        comic->SetIssueExt(c.ext);
        if (!c.publisher.isEmpty())
            comic->setValueFromStringForField(root.Field(dfPublisher), c.publisher);
        if (!c.year.isEmpty())
            comic->PublicationDate().SetYear(root.YearList()->GetLookupItemByName(c.year));
        const QString text = comic->IDString();
        // Only the id is worked out at run time, since it depends on how many comics the root
        // already holds.
        EXPECT_EQ(text, QString::number(comic->Id()) + ";" + c.expectedTail);

        // Read into a second comic of the same root, so that the names can lead back to the very
        // same series item.
        TComic* back = root.AddComic();
        back->GetFieldsFromIDString(text);
        // The comic takes over the id found in the text.
        EXPECT_EQ(back->RawID(), comic->Id()) << text.toStdString();
        EXPECT_EQ(back->IssueNr(), c.readIssueNr) << text.toStdString();
        // The extension has a piece of its own, so "β" is read back even where the joined "7β"
        // gave no number.
        EXPECT_EQ(back->IssueExt(), c.ext);
        // The series is looked up by its sort name: here it finds the same one.
        EXPECT_EQ(back->MainSection()->Series(), series) << text.toStdString();
        EXPECT_EQ(back->getValueAsStringByID(dfPublisher, false), c.publisher) << text.toStdString();
        EXPECT_EQ(back->getValueAsStringByID(dfPublicationYear, false), c.year);
    }

    // In a collection without it the sort name becomes a new series' name.
    TComicFileRoot other;
    // The new root starts without the series, so reading the name has to create it there instead
    // of finding the item made above.
    SetCurrentRoot(&other);
    TComic* placeholder = other.AddComic();
    placeholder->GetFieldsFromIDString(QStringLiteral("4;12;;\"X, The\";Marvel;1999"));
    EXPECT_EQ(TLookupItem::SafeName(placeholder->MainSection()->Series()), "X, The");
    EXPECT_EQ(placeholder->MainSection()->Series(),
              other.SeriesList()->FindLookupItemByName(QStringLiteral("X, The")));
    // The other root is destroyed at the end of this test, so the global pointer must leave it
    // first.
    SetCurrentRoot(&root);
}

TEST_F(ComicStringsTest, IdentityReaderOnShortAndMalformedTexts)
{
    // Pieces are read as far as the text goes. Without a number in front the id is -1, and an
    // issue that is missing or not a number gives kNoIssueNr. The first and last character of the
    // series piece are dropped as its quotes, so "Plain" gives "lai", and a single quote mark
    // gives no series.
    struct Case {
        const char* text;
        int id;
        int issueNr;
        const char* ext;
        const char* series;
    } cases[] = {
        {"", -1, kNoIssueNr, "", ""},
        {"abc", -1, kNoIssueNr, "", ""},
        {"5;x", 5, kNoIssueNr, "", ""},
        {"5;9;e;\"", 5, 9, "e", ""},
        {"5;9;e;Plain;P;Y", 5, 9, "e", "lai"},
    };
    for (const Case& c : cases) {
        // A new comic for each row, so that a value left from the row before cannot pass for one
        // that was read.
        TComic* comic = root.AddComic();
        comic->GetFieldsFromIDString(QString::fromUtf8(c.text));
        EXPECT_EQ(comic->RawID(), c.id) << c.text;
        EXPECT_EQ(comic->IssueNr(), c.issueNr) << c.text;
        EXPECT_EQ(comic->IssueExt(), QString::fromUtf8(c.ext)) << c.text;
        EXPECT_EQ(TLookupItem::SafeName(comic->MainSection()->Series()), QString::fromUtf8(c.series)) << c.text;
    }
}

TEST_F(ComicStringsTest, StringListGivesSeriesIssueExtensionAndPublisher)
{
    TComic* comic = root.AddComic();
    // The order is fixed: series, issue number, extension, publisher.
    comic->LoadFromStringList({QStringLiteral("Spider ✓"), QStringLiteral("12"), QStringLiteral("b"),
                               QStringLiteral("Pübl")});
    EXPECT_EQ(comic->MainSection()->Series(), Series(QStringLiteral("Spider ✓")));
    EXPECT_EQ(comic->IssueNr(), 12);
    EXPECT_EQ(comic->IssueExt(), "b");
    EXPECT_EQ(TLookupItem::SafeName(comic->Publisher()), "Pübl");

    // Not a number gives issue 0; an empty extension keeps the old one; an
    // empty publisher clears it.
    comic->LoadFromStringList({QStringLiteral("Other"), QStringLiteral("x"), QString(), QString()});
    EXPECT_EQ(comic->MainSection()->Series(), Series(QStringLiteral("Other")));
    // This reader gives 0 for a text that is no number, where the identity reader gives
    // kNoIssueNr.
    EXPECT_EQ(comic->IssueNr(), 0);
    EXPECT_EQ(comic->IssueExt(), "b");
    EXPECT_EQ(comic->Publisher(), nullptr);

    // A short list sets what it has and leaves the rest.
    comic->SetIssueNr(4);
    // The number was set to 4 just before, so that a value left alone can be told from the 0 a
    // failed conversion would give.
    comic->LoadFromStringList({QStringLiteral("Third")});
    EXPECT_EQ(comic->MainSection()->Series(), Series(QStringLiteral("Third")));
    EXPECT_EQ(comic->IssueNr(), 4);
    // An empty list is accepted and changes nothing, not even the series.
    comic->LoadFromStringList({});
    EXPECT_EQ(comic->MainSection()->Series(), Series(QStringLiteral("Third")));
}

TEST_F(ComicStringsTest, HashIsMadeOnceAndKept)
{
    TComic* comic = root.AddComic();
    // StoredTesselHash only shows what is there. TesselHash makes the value on its first call and
    // stores it, so reading the hash of a new comic changes the comic.
    EXPECT_TRUE(comic->StoredTesselHash().isEmpty());
    const QString hash = comic->TesselHash();
    // The length is that of a GUID in text form: 32 hexadecimal digits, four hyphens and two
    // braces.
    EXPECT_EQ(hash.size(), 38);
    EXPECT_TRUE(hash.startsWith(QLatin1Char('{')) && hash.endsWith(QLatin1Char('}')));
    EXPECT_EQ(hash, hash.toUpper());
    EXPECT_EQ(comic->StoredTesselHash(), hash);
    EXPECT_EQ(comic->TesselHash(), hash);
    EXPECT_NE(root.AddComic()->TesselHash(), hash);
}

TEST_F(ComicStringsTest, CoverSearchKeywordsAndRequestParameters)
{
    TComic* comic = root.AddComic();
    comic->MainSection()->SetSeries(Series(QStringLiteral("Spider")));
    comic->SetIssueNr(12);
    comic->SetIssueExt(QStringLiteral("b"));
    comic->PublicationDate().SetYear(root.YearList()->GetLookupItemByName(QStringLiteral("1999")));
    comic->MainSection()->SetTitle(QStringLiteral("Origins"));
    comic->SetISBN(QStringLiteral("75960608"));
    comic->SetQZComicID(55);
    comic->SetQZSeriesID(66);

    std::vector<TKeyword> keywords;
    comic->getKeywords(keywords);
    // Must stop the test on a mismatch, because the loop below runs over the keywords found and
    // would read past the four expected ones.
    ASSERT_EQ(keywords.size(), 4u);
    const std::pair<QString, QString> expectedKeywords[] = {
        {"series", "Spider"}, {"issue", "12"}, {"publicationyear", "1999"}, {"title", "Origins"}};
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        EXPECT_EQ(keywords[i].KeywordType, expectedKeywords[i].first);
        EXPECT_EQ(keywords[i].KeywordValue, expectedKeywords[i].second);
        // The first three, series, issue and year, start ticked. The extension "b" is not among
        // the keywords at all.
        EXPECT_EQ(keywords[i].DefaultChecked, i < 3) << "only the title is unticked";
    }

    std::vector<TImageParam> params;
    comic->getNotificationParams(params);
    // Order counts as well as content, since the loop compares by position. The ISBN travels as
    // "barcode", and the extension has a parameter apart from the number.
    const std::pair<QString, QString> expectedParams[] = {{"kvxcomicid", "55"},   {"kvxseriesid", "66"},
                                                          {"barcode", "75960608"}, {"seriestitle", "Spider"},
                                                          {"issuenr", "12"},       {"issueext", "b"}};
    ASSERT_EQ(params.size(), 6u);
    for (std::size_t i = 0; i < params.size(); ++i) {
        EXPECT_EQ(params[i].ParamName, expectedParams[i].first);
        EXPECT_EQ(params[i].ParamValue, expectedParams[i].second);
    }
    std::vector<TImageParam> searchParams;
    comic->getImageSearchParams(searchParams);
    ASSERT_EQ(searchParams.size(), 2u);
    EXPECT_EQ(searchParams[1].ParamValue, "66");

    // Without an issue number neither list names one.
    comic->SetIssueNr(kNoIssueNr);
    // Both vectors are used again, so they are emptied to count only what the next calls put in.
    keywords.clear();
    params.clear();
    comic->getKeywords(keywords);
    comic->getNotificationParams(params);
    EXPECT_EQ(keywords.size(), 3u);
    ASSERT_EQ(params.size(), 5u);
    // With the number gone the extension is still sent and moves up from index 5 to 4.
    EXPECT_EQ(params[4].ParamName, "issueext");
}

TEST_F(ComicStringsTest, BackdropFrontCoverImagePathsAndThumbnails)
{
    TComic* comic = root.AddComic();
    TSeriesLookupItem* series = Series(QStringLiteral("Spider"));
    series->SetBackdrop(QStringLiteral("/series/backdrop.jpg"));
    comic->MainSection()->SetSeries(series);
    comic->SetPreviewArtFile(QStringLiteral("/art/preview.jpg"));

    // The backdrop is chosen in steps: the comic's own if it has one, then the preview art if this
    // setting is on, then that of the series. The test sets the sources from the last to the
    // first, so each step overrides the one before.
    ComicPrefs->SetShowPreviewArtAsBackdrop(false);
    EXPECT_EQ(comic->GetBackdropUrl(), "/series/backdrop.jpg");
    ComicPrefs->SetShowPreviewArtAsBackdrop(true);
    EXPECT_EQ(comic->GetBackdropUrl(), "/art/preview.jpg");
    comic->SetBackdrop(QStringLiteral("/own/backdrop.jpg"));
    EXPECT_EQ(comic->GetBackdropUrl(), "/own/backdrop.jpg");
    // A comic without any of these sources gives an empty text.
    EXPECT_EQ(root.AddComic()->GetBackdropUrl(), "");

    // Until a front cover is set, the preview art stands in for it.
    EXPECT_EQ(comic->FrontCover(), "/art/preview.jpg");
    comic->SetCoverFront(QStringLiteral("/covers/front.jpg"));
    EXPECT_EQ(comic->FrontCover(), "/covers/front.jpg");

    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->SetFrontCover(QStringLiteral("/covers/story.jpg"));
    QStringList paths;
    comic->GetImagePaths({dfCoverFront}, paths);
    // The comic's own cover comes first and those of its stories follow.
    EXPECT_EQ(paths, QStringList({"/covers/front.jpg", "/covers/story.jpg"}));

    const TThumbParams thumb = comic->GetThumbParams();
    EXPECT_EQ(thumb.Method, TThumbMethod::tmHighQualityFilter);
    EXPECT_TRUE(thumb.Watermark.isEmpty());
    EXPECT_EQ(thumb.Size, 150);
    EXPECT_EQ(thumb.Height, 210);
    EXPECT_EQ(thumb.JpegQuality, 80);
    EXPECT_TRUE(thumb.keepAspectRatio);
    EXPECT_TRUE(thumb.dropShadow);

    // Without a format of its own picture a comic shows the comic picture.
    EXPECT_EQ(comic->ImageIndexNormal(), 7);
    EXPECT_EQ(comic->ImageIndexSelected(), 8);
    // With a format set, the selected picture changes from 8 to 7, the same as the normal one.
    comic->SetFormat(Lookup(root.FormatList(), QStringLiteral("Plain")));
    EXPECT_EQ(comic->ImageIndexNormal(), 7);
    EXPECT_EQ(comic->ImageIndexSelected(), 7);
}

} // namespace

TEST_F(ComicStringsTest, QuickSearchIndexAnswersAsTheComicsThemselves)
{
    // A comic whose stories are searched joined to its text, one without
    // stories, and texts with accents, ligatures, letters that fold alike
    // only one way (the capital sharp s) and letters without a plain form.
    auto story = [](TComic* comic, const QString& title) {
        // Stories are added without a call to Modify. That is enough here because the index is
        // built only after the comics are complete.
        static_cast<TComicSection*>(comic->SectionList()->AddNew())->SetTitle(title);
    };
    TComic* batman = root.AddComic();
    batman->MainComicSection()->SetSeries(Series(QStringLiteral("Batman")));
    batman->MainComicSection()->SetTitle(QStringLiteral("Dark Night"));
    batman->MainComicSection()->SetPlot(QString::fromUtf8("Gotham, Ærø and the straße ﬁne"));
    story(batman, QStringLiteral("The Dark Knight Returns"));
    story(batman, QString::fromUtf8("ΣΊΣΥΦΟΣ"));
    TComic* emile = root.AddComic();
    emile->MainComicSection()->SetSeries(Series(QString::fromUtf8("Émile")));
    emile->MainComicSection()->SetTitle(QString::fromUtf8("GROẞE Nacht 日本"));
    TComic* nightwing = root.AddComic();
    nightwing->MainComicSection()->SetSeries(Series(QStringLiteral("Nightwing")));
    // The Kelvin sign and the long s are written as escapes because they look almost like K and s.
    // They fold to the plain letters k and s, so a query typed normally has to find them.
    story(nightwing, QString::fromUtf8("Kelvin \u212A and the long \u017F"));
    const std::vector<TComic*> comics{batman, emile, nightwing};

    // Pieces of every text the comics search (a story's is joined to its
    // comic's), as written and in capitals, and a few chosen queries.
    QStringList texts;
    // Asking for the texts also builds them. A story's text is listed apart from its comic's,
    // which gives its words a better chance of being drawn below.
    for (TComic* comic : comics) {
        texts << comic->getSearchString();
        for (TDataItem* item : *comic->SectionList())
            texts << item->getSearchString();
    }
    QStringList queries{QStringLiteral("n"), QStringLiteral("nbat"), QString::fromUtf8("ß"), QStringLiteral("ss"),
                        QString::fromUtf8("straße"), QStringLiteral("STRASSE"), QString::fromUtf8("σίσυφος"),
                        QStringLiteral("fi"), QStringLiteral("k"), QStringLiteral("dark night")};
    // The fixed seed makes the same build draw the same queries on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    while (queries.size() < 3000) {
        // The start lies inside the text and the length is 1 to 8, cut off at the end of the text,
        // so the query has at least one character and front and back below are valid.
        const QString& text = texts[static_cast<qsizetype>(random() % texts.size())];
        QString query = text.mid(static_cast<qsizetype>(random() % text.size()), 1 + random() % 8);
        // A cut can fall in the middle of a surrogate pair. Such a piece is no valid text, so it
        // is dropped and another one drawn.
        if (query.front().isLowSurrogate() || query.back().isHighSurrogate())
            continue;
        // Upper case can change the length as well as the letters: "ß" becomes "SS", which the
        // folding has to match again.
        queries << (random() % 2 ? query.toUpper() : query);
    }

    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    int answered = 0;
    for (const QString& query : queries) {
        const TFoldedTextMatcher matcher(query, false);
        // Some queries cannot be settled on the folded text alone, or cannot be searched in the
        // index. For those the index gives no answer to compare, so they are passed over.
        if (!matcher.FoldedTestDecides() || !TQuickSearchIndex::CanSearch(matcher.FoldedQuery()))
            continue;
        ++answered;
        TQuickSearchHits hits;
        // One search collects the hits for the whole index. Answer then reads them for each comic:
        // 1 for a match, 0 for none.
        index->Search(matcher.FoldedQuery(), hits);
        for (TComic* comic : comics)
            ASSERT_EQ(index->Answer(*comic, hits), comic->ContainsQuickSearchText(query, false) ? 1 : 0)
                << query.toStdString() << " in " << comic->getSearchString().toStdString();
    }
    // Guards against a test that passes because nearly all of the 3000 queries were skipped.
    EXPECT_GT(answered, 1000);
}

TEST_F(ComicStringsTest, QuickSearchIndexKeepsOnlyTheFoldedTextsAndOutlivesTheirRebuilding)
{
    TComic* comic = root.AddComic();
    comic->MainComicSection()->SetTitle(QStringLiteral("Dark Night"));
    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->SetTitle(QStringLiteral("Returns"));

    // Texts built for the index alone are let go again.
    std::shared_ptr<const TQuickSearchIndex> index = root.QuickSearchIndex();
    EXPECT_TRUE(comic->SearchString().isEmpty());
    EXPECT_TRUE(story->SearchString().isEmpty());
    // Kept to show below that an unchanged comic adds nothing to the index.
    const std::size_t size = index->TextSize();

    // Built again with the same texts, they leave the record current.
    comic->getSearchString();
    story->getSearchString();
    // Modify makes the index look at the comic again. The text is the same, so the old record
    // stays: no dead bytes and the same size.
    comic->Modify();
    index = root.QuickSearchIndex();
    EXPECT_EQ(index->DeadBytes(), 0u);
    EXPECT_EQ(index->TextSize(), size);
    TQuickSearchHits hits;
    index->Search("returns", hits);
    EXPECT_EQ(index->Answer(*comic, hits), 1);

    // A changed story does not.
    story->SetTitle(QStringLiteral("Rises"));
    story->Modify();
    // The index and hits are still those from before the edit. Changing only the story is enough
    // to make the comic's record out of date, and the answer is then -1, not known, instead of the
    // old 1.
    EXPECT_EQ(index->Answer(*comic, hits), -1);
    // A new index needs a new search, since hits belong to the index that filled them.
    index = root.QuickSearchIndex();
    index->Search("returns", hits);
    // Compared with the comic's own answer, so that both ways of searching agree on the old word
    // once the story's title has changed.
    EXPECT_EQ(index->Answer(*comic, hits), comic->ContainsQuickSearchText(QStringLiteral("returns"), false) ? 1 : 0);
    index->Search("rises", hits);
    EXPECT_EQ(index->Answer(*comic, hits), 1);
}
