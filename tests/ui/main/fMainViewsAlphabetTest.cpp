// The alphabet bar after edits: the letters it lights always match a fresh
// reading of every comic's letter text, whatever changed since the last
// update (the count finds each series' letter once per update).
#include "MainWindowFixtures.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cDataFields.h"
#include "model/cFirstLetters.h"
#include "model/cLookupItems.h"
#include "model/cLookupListEdit.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/main/cAlphabetBar.h"
#include "ui/main/cMainViews.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace {

using ik::test::TComicWindow;
using namespace BookFieldID;

// Compares the letters lit in the alphabet bar with two answers: FreshLetters, which works them
// out again from the comics, and a list written by hand for each step. LitLetters takes the bar's
// side from the labels' "clickable" property, in label order. The first test applies a chain of
// edits to one collection, each building on the last, and updates the bar after each. The second
// leaves the bar aside and checks that a comic's letter field gives the same value read alone and
// inside a TFirstLetterLookupScope.
QStringList LitLetters(TfmMainBase& form)
{
    QStringList lit;
    for (QLabel* label : form.pnAlphabetBar->Labels())
        if (label->property("clickable").toBool())
            lit << label->text();
    return lit;
}

// The text a comic's letter comes from, read the long way for each comic:
// the series' sort field of the comic, or the publisher's sort text.
QString LetterSourceText(TComic& comic, int fieldID)
{
    // The series sort text is asked of the comic itself, while another letter field goes through
    // its lookup item. A comic without a value there gives an empty text and so lights nothing.
    if (fieldID == dfSeries)
        return comic.getValueAsStringByID(dfSortFieldForSeries, true);
    TLookupItem* value = comic.getValueAsLookupItemByID(fieldID, true);
    return value ? value->getValueAsStringByID(MetaFieldID::lfSortField, false) : QString();
}

// What the bar must light: "All", then "#" and the letters of the comics
// whose collection status the view shows.
QStringList FreshLetters(TfmMain& form)
{
    TRootItem& root = *form.Root();
    const quint8 mask = form.Views()->mCollectionStatusFilter;
    std::set<int> codes;
    for (TDataItem* item : *root.ItemList()) {
        auto* comic = static_cast<TComic*>(item);
        // The filter holds one bit per collection status: a comic with status 2 is counted only if
        // the bit worth 4 is set.
        if (!(mask & (1u << comic->CollectionStatus())))
            continue;
        const QString letter = GroupedFirstLetter(FirstLetterCharacter(LetterSourceText(*comic, root.FirstLetterFieldID())));
        const int code = TAlphabetBar::FirstLetterCode(letter.trimmed());
        // Codes of zero or less stand for no letter and are dropped.
        if (code > 0)
            codes.insert(code);
    }
    // The set has already removed duplicates and sorted the codes, so the letters come out in
    // alphabetical order. "All" is listed even when no comic passes the filter.
    QStringList lit{QStringLiteral("All")};
    if (codes.count('#'))
        lit << QStringLiteral("#");
    for (const int code : codes)
        if (code >= 'A' && code <= 'Z')
            lit << QString(QChar(code));
    return lit;
}

// Returns the first match in list order, or null. The steps below use the result directly, so the
// series they name must exist at that point in the chain.
TComic* ComicOfSeries(TRootItem& root, const QString& series)
{
    for (TDataItem* item : *root.ItemList()) {
        auto* comic = static_cast<TComic*>(item);
        if (TLookupItem::SafeName(comic->MainSection()->Series()) == series)
            return comic;
    }
    return nullptr;
}

TEST(MainAlphabetBarEdits, LettersMatchAFreshReadingAfterEveryChange)
{
    TComicWindow form({{"Batman", 1, ""}, {"Superman", 1, ""}, {"Wonder Woman", 1, ""}, {"123 Go", 1, ""}});
    auto& root = static_cast<TComicRoot&>(*form->Root());
    ASSERT_EQ(root.FirstLetterFieldID(), dfSeries);
    // These settings are put back at the end. An ASSERT failing inside a step's lambda leaves only
    // that lambda, so the restoring lines still run.
    const bool doNotSort = Prefs->DoNotSortOnTitleSort();
    const bool sortNamesShown = Prefs->ShowSeriesSortNamesInTree();
    const bool confirm = Prefs->ConfirmItemRemoval();
    Prefs->SetDoNotSortOnTitleSort(false);
    Prefs->SetShowSeriesSortNamesInTree(false);
    Prefs->SetConfirmItemRemoval(false);
    TSeriesLookupList& series = *root.SeriesList();
    // The "Zatanna" step asks for a name no comic has used yet and relies on the lookup to supply
    // an item for it.
    const auto seriesNamed = [&series](const char* name) {
        return static_cast<TSeriesLookupItem*>(series.GetLookupItemByName(QString::fromUtf8(name)));
    };
    const auto seriesInfo = [&root]() -> TLookupListInfo* {
        TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
        for (int i = 0; i < infos.Count(); ++i)
            if (infos.getItem(i)->Id() == BookListID::Series)
                return infos.getItem(i);
        return nullptr;
    };

    // The order of the steps matters, because each expected list includes the effects of the
    // earlier ones. When "123 Go" moves to Zatanna, for example, "#" goes dark because it was the
    // only series starting with a digit, and Z lights up.
    const struct {
        const char* change;
        std::function<void()> apply;
        QStringList lit;
    } steps[] = {
        {"nothing yet", [] {}, {"All", "#", "B", "S", "W"}},
        {"a series renamed", [&] { seriesNamed("Batman")->SetDisplayName(QStringLiteral("Catwoman")); },
         {"All", "#", "C", "S", "W"}},
        {"sort names given",
         [&] {
             // Superman now sorts under K and Wonder Woman under D, so S and W go dark although
             // the names are unchanged.
             seriesNamed("Superman")->SetSortName(QStringLiteral("Kal-El"));
             seriesNamed("Wonder Woman")->SetSortName(QStringLiteral("Diana"));
         },
         {"All", "#", "C", "D", "K"}},
        {"a comic's series changed",
         [&] { ComicOfSeries(root, QStringLiteral("123 Go"))->MainSection()->SetSeries(seriesNamed("Zatanna")); },
         {"All", "C", "D", "K", "Z"}},
        {"a comic added", [&] { form.AddComic({QString::fromUtf8("\u00C9lan"), 1, ""}); },
         {"All", "C", "D", "E", "K", "Z"}},
        {"a comic removed",
         [&] {
             // Zatanna had one comic, so its removal takes Z away.
             TDataRefList doomed(nullptr, nullptr);
             doomed.Add(ComicOfSeries(root, QStringLiteral("Zatanna")));
             form->RemoveItems(doomed);
         },
         {"All", "C", "D", "E", "K"}},
        {"a series merged into another",
         [&] {
             // The merged series' comic now counts under Catwoman, so K disappears and C stays.
             TLookupItem* gone = seriesNamed("Superman");
             ASSERT_EQ(MergeLookupValuesInto(root, *seriesInfo(), seriesNamed("Catwoman"), {gone}, nullptr), 1);
         },
         {"All", "C", "D", "E"}},
        {"series sorted by their names", [&] { Prefs->SetDoNotSortOnTitleSort(true); }, {"All", "C", "E", "W"}},
        {"sort names shown again", [&] { Prefs->SetShowSeriesSortNamesInTree(true); }, {"All", "C", "D", "E"}},
        {"the language set again", [&] { form->SetLanguage(1); }, {"All", "C", "D", "E"}},
        {"the letter field is the publisher",
         [&] {
             // Only this comic gets a publisher. The others have none and light nothing, which
             // leaves M alone.
             ComicOfSeries(root, QStringLiteral("Catwoman"))
                 ->SetPublisher(static_cast<TURLLookupItem*>(root.PublisherList()->GetLookupItemByName(QStringLiteral("Marvel"))));
             root.SetFirstLetterFieldID(dfPublisher);
         },
         {"All", "M"}},
        {"the series again, a status left out",
         [&] {
             root.SetFirstLetterFieldID(dfSeries);
             // Élan's comic gets the one status whose bit the filter clears, so E goes dark while
             // C and D stay.
             ComicOfSeries(root, QString::fromUtf8("\u00C9lan"))->SetCollectionStatus(csWanted);
             form->Views()->mCollectionStatusFilter = quint8(0xFF & ~(1u << csWanted));
         },
         {"All", "C", "D"}},
    };
    form->SetAlphabetBarVisible(true);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        form->UpdateAlphabetBar();
        // FreshLetters shows whether the bar is stale. It uses the grouping functions itself, so
        // the fixed list is needed to notice a change in those.
        EXPECT_EQ(LitLetters(*form), FreshLetters(*form));
        EXPECT_EQ(LitLetters(*form), step.lit);
    }
    Prefs->SetDoNotSortOnTitleSort(doNotSort);
    Prefs->SetShowSeriesSortNamesInTree(sortNamesShown);
    Prefs->SetConfirmItemRemoval(confirm);
}

// A comic's letter read on its own and within a count agree for every
// letter field the count keeps by value: the series and a plain pick list.
TEST(MainAlphabetBarEdits, ALetterReadAloneMatchesTheCountsLetter)
{
    // The four names cover lower case, an empty series, a leading digit and an accent. Here é
    // gives its own letter É, whereas the bar counts Élan under E.
    TComicWindow form({{"batman", 1, ""}, {"", 2, ""}, {"1602", 3, ""}, {QString::fromUtf8("\u00E9clair"), 4, ""}});
    auto& root = static_cast<TComicRoot&>(*form->Root());
    static_cast<TComic*>(root.ItemList()->getItem(0))
        ->SetPublisher(static_cast<TURLLookupItem*>(root.PublisherList()->GetLookupItemByName(QStringLiteral("dc"))));
    TDataField* letters = root.MetaInfo()->FieldList().getField(MetaFieldID::dfDynGenericFirstLetter);
    for (const int fieldID : {int(dfSeries), int(dfPublisher)}) {
        SCOPED_TRACE(fieldID);
        root.SetFirstLetterFieldID(fieldID);
        QStringList alone;
        for (TDataItem* item : *root.ItemList())
            alone << item->getValueAsString(letters, true);
        QStringList counted;
        {
            // The scope ends with this block, so counted is declared outside it to be compared
            // afterwards.
            const TFirstLetterLookupScope scope(root.DynLetterList());
            for (TDataItem* item : *root.ItemList())
                counted << item->getValueAsString(letters, true);
        }
        EXPECT_EQ(counted, alone);
        if (fieldID == dfSeries)
            EXPECT_EQ(alone, (QStringList{"B", "", "0-9", QString::fromUtf8("\u00C9")}));
        else
            EXPECT_EQ(alone, (QStringList{"D", "", "", ""}));
    }
    root.SetFirstLetterFieldID(dfSeries);

    // Hundreds of series, each kept once by the count.
    for (int i = 0; i < 700; ++i)
        form.AddComic({QStringLiteral("%1%2 series").arg(QChar(u'A' + i % 26)).arg(i), 1, ""});
    // The comics added above have changed the list, so the letters are read alone again before the
    // counts.
    QStringList alone;
    for (TDataItem* item : *root.ItemList())
        alone << item->getValueAsString(letters, true);
    // Each pass builds a new scope, so the second count starts after the first has ended.
    for (int pass = 0; pass < 2; ++pass) {
        QStringList counted;
        const TFirstLetterLookupScope scope(root.DynLetterList());
        for (TDataItem* item : *root.ItemList())
            counted << item->getValueAsString(letters, true);
        EXPECT_EQ(counted, alone);
    }
    // Four comics came before the added ones, so index 4 + 27 is the one made with i = 27: 27 % 26
    // is 1, which gives "B27 series".
    EXPECT_EQ(alone.at(4 + 27), QStringLiteral("B"));
}

} // namespace
