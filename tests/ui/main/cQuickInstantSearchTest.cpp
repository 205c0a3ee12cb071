// The main window's type-ahead: the word-prefix test, and the controller on
// the window's quick-search box over a small collection: five cards at
// most, most-used values first, unused values never, and narrowing.
#include "MainWindowFixtures.h"

#include "model/cLookupListEdit.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "services/cVellorPrefs.h"
#include "support/EventWait.h"
#include "ui/main/cQuickInstantSearch.h"
#include "ui/main/cQuickSearchEdit.h"

#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <QLabel>
#include <QListView>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

using ik::test::TComicWindow;

// Words are split at blanks only; a piece must begin a word, as typed or
// with accents folded away; an empty piece (two blanks) matches everything.
TEST(QuickInstantSearchQuery, PiecesMustBeginWords)
{
    struct TCase {
        const char* query;
        const char* text;
        bool matches;
    };
    const std::vector<TCase> cases = {
        {"man", "Spider-Man", false},
        {"spider", "Spider-Man", true},
        {"man", "Man-Thing", true},
        {"man", "Batman", false},
        {"MAN", "the man who laughs", true},
        {"spider man", "Spider Man", true},
        {"spider  man", "Spider Man", true},
        {"spider  man", "Spider-Man", false},
        {"man spider", "Spider Man", true},
        {"the amaz", "The Amazing Spider-Man", true},
        {"amaz thing", "The Amazing Spider-Man", false},
        {"elan", "Élan Vital", true},
        {"élan", "Elan Vital", true},
        {"ELAN", "élan", true},
        {"vit", "Élan  Vital", true},
        {"", "anything", true},
        {"  ", "anything", true},
        {"東", "東京", true},
        // Characters without a plain form do not stand for one another.
        {"東", "中国", false},
        {"?", "? Mark", true},
        {"x", "", false},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TQuickInstantSearchQuery query(QString::fromUtf8(c.query));
        EXPECT_EQ(query.Matches(text, TQuickInstantSearchQuery::Fold(text)), c.matches)
            << "'" << c.query << "' in '" << c.text << "'";
    }
}

void Key(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void Type(QWidget* box, const QString& text)
{
    for (const QChar c : text)
        Key(box, c == QLatin1Char(' ') ? Qt::Key_Space : QKeySequence(c.toUpper())[0].key(), QString(c));
}

QStringList CardTitles(TQuickInstantSearch& typeAhead)
{
    QStringList titles;
    const TcxInstantSearchDataSourceBase* source = typeAhead.DataSource();
    for (int i = 0; source && i < source->RecordCount(); ++i)
        titles << source->RecordValue(i, InstantSearchTag::kTitle).toString();
    return titles;
}

// Seven series begin with "bat": five cards, the most used first; Down from
// the fifth card selects the label strip. A series no comic uses is never
// offered.
TEST(QuickInstantSearch, FiveCardsOfTheMostUsedValues)
{
    std::vector<ik::test::TComicRow> comics;
    const QStringList series = {QStringLiteral("Batgirl"),     QStringLiteral("Batman"),
                                QStringLiteral("Batwing"),     QStringLiteral("Batwoman"),
                                QStringLiteral("Bat Lash"),    QStringLiteral("Bat-Mite"),
                                QStringLiteral("Batman Beyond"), QStringLiteral("Superman")};
    for (int s = 0; s < series.size(); ++s)
        for (int issue = 1; issue <= (s == 5 ? 4 : (s == 2 ? 3 : 1)); ++issue)
            comics.push_back({series[s], issue, QStringLiteral("Story")});
    TComicWindow form(comics);
    auto& root = static_cast<TComicRoot&>(*form->Root());
    root.SeriesList()->GetLookupItemByName(QStringLiteral("Bat Unused"));
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    ASSERT_TRUE(typeAhead->Active());

    Type(form->beQuickSearch, QStringLiteral("bat"));
    ASSERT_TRUE(typeAhead->PopupVisible());
    const QStringList cards = CardTitles(*typeAhead);
    ASSERT_EQ(cards.size(), 5);
    EXPECT_EQ(cards[0], QStringLiteral("Bat-Mite")) << "four comics";
    EXPECT_EQ(cards[1], QStringLiteral("Batwing")) << "three comics";
    EXPECT_FALSE(cards.contains(QStringLiteral("Bat Unused")));
    EXPECT_FALSE(cards.contains(QStringLiteral("Superman")));
    ASSERT_NE(typeAhead->MatchList(), nullptr);
    EXPECT_EQ(typeAhead->MatchList()->size(), 7u) << "the candidates keep all seven";

    for (int step = 0; step < 5; ++step)
        Key(form->beQuickSearch, Qt::Key_Down);
    EXPECT_EQ(typeAhead->SelectedCardIdx(), 4);
    EXPECT_EQ(form->beQuickSearch->text(), QStringLiteral("bat")) << "walking keeps the typed text";
    Key(form->beQuickSearch, Qt::Key_Down);
    EXPECT_EQ(typeAhead->SelectedCardIdx(), 5);
    EXPECT_EQ(typeAhead->getSelectedResult(), nullptr);
}

// The pop-up is as wide as its texts need: a long series name and the
// "Show all results" link read whole, and it stays inside the window.
TEST(QuickInstantSearch, ThePopupIsAsWideAsItsTexts)
{
    const QString longName = QStringLiteral("Talespinner Chronicles of the Far Reaches Annual");
    TComicWindow form({{longName, 1, QStringLiteral("Story")}, {QStringLiteral("Tales"), 2, QStringLiteral("Other")}});
    form->resize(1200, 800);
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    ASSERT_TRUE(typeAhead->Active());
    Type(form->beQuickSearch, QStringLiteral("tal"));
    ASSERT_TRUE(typeAhead->PopupVisible());
    QListView* grid = typeAhead->Grid();
    ASSERT_NE(grid, nullptr);
    QFont bold = grid->font();
    bold.setBold(true);
    EXPECT_GT(grid->width(), QFontMetrics(bold).horizontalAdvance(longName)) << "the long title reads whole";
    auto* link = grid->parentWidget()->findChild<QLabel*>(QStringLiteral("laSearchString"));
    ASSERT_NE(link, nullptr);
    EXPECT_GE(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text())) << link->text().toStdString();
    QWidget* popup = grid->parentWidget();
    EXPECT_GE(popup->x(), 0);
    EXPECT_LE(popup->geometry().right(), popup->parentWidget()->width());
}

// A longer text narrows the candidates; a shorter one, or one changed
// before its end, starts over from the whole list.
TEST(QuickInstantSearch, LongerTextsNarrowOtherTextsStartOver)
{
    TComicWindow form({{"Batman", 1, "A"}, {"Batgirl", 1, "B"}, {"Bane", 1, "C"}, {"Superman", 1, "D"}});
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    QLineEdit* box = form->beQuickSearch;
    Type(box, QStringLiteral("ba"));
    EXPECT_EQ(typeAhead->FullPasses(), 1);
    EXPECT_EQ(CardTitles(*typeAhead).size(), 3);
    Type(box, QStringLiteral("t"));
    EXPECT_EQ(typeAhead->FullPasses(), 1) << "narrowed";
    EXPECT_EQ(CardTitles(*typeAhead).size(), 2);
    Key(box, Qt::Key_Backspace);
    EXPECT_EQ(typeAhead->FullPasses(), 2) << "shorter: the whole list again";
    EXPECT_EQ(CardTitles(*typeAhead).size(), 3);

    // The text replaced at once by a longer one that does not go on from it.
    box->setText(QStringLiteral("sup"));
    EXPECT_EQ(typeAhead->FullPasses(), 3);
    EXPECT_EQ(CardTitles(*typeAhead), QStringList{QStringLiteral("Superman")});

    // Emptied: the popup goes, the candidates with it.
    box->clear();
    EXPECT_FALSE(typeAhead->PopupVisible());
    EXPECT_EQ(typeAhead->MatchList(), nullptr);
}

TEST(QuickInstantSearch, NothingFoundHidesThePopup)
{
    TComicWindow form({{"Batman", 1, "A"}, {"Superman", 1, "D"}});
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    Type(form->beQuickSearch, QStringLiteral("bat"));
    ASSERT_TRUE(typeAhead->PopupVisible());
    Type(form->beQuickSearch, QStringLiteral("x"));
    EXPECT_FALSE(typeAhead->PopupVisible());
    EXPECT_TRUE(CardTitles(*typeAhead).isEmpty());
}

} // namespace

namespace {

// The cards come at once; their covers start when typing paused, once per
// card, and a finished cover repaints the cards.
TEST(QuickInstantSearch, CoversStartWhenTypingPauses)
{
    TComicWindow form({{"Batman", 1, "A"}, {"Batgirl", 1, "B"}});
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    Type(form->beQuickSearch, QStringLiteral("ba"));
    auto* source = dynamic_cast<TcxQuickInstantSearchDataSource*>(typeAhead->DataSource());
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->CoversPending());
    int repaints = 0;
    QObject::connect(source, &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
    ASSERT_TRUE(ik::test::WaitFor([&] { return !source->CoversPending() && repaints > 0; }));
    Type(form->beQuickSearch, QStringLiteral("t"));
    EXPECT_TRUE(source->CoversPending()) << "the timer runs again";
    ASSERT_TRUE(ik::test::WaitFor([&] { return !source->CoversPending(); }));
}

} // namespace

namespace {

// The series cards with their counts, as shown ("Batman 3").
QStringList CardsWithCounts(TQuickInstantSearch& typeAhead)
{
    QStringList cards;
    const TcxInstantSearchDataSourceBase* source = typeAhead.DataSource();
    for (int i = 0; source && i < source->RecordCount(); ++i)
        cards << source->RecordValue(i, InstantSearchTag::kTitle).toString() + QLatin1Char(' ') +
                     source->RecordValue(i, InstantSearchTag::kCount).toString();
    return cards;
}

// The cards a fresh count of the collection gives for a series prefix:
// series used by a comic, most used first, ties by the newer value first.
QStringList FreshSeriesCards(TComicRoot& root, const QString& prefix)
{
    std::vector<std::pair<TLookupItem*, int>> uses;
    for (TDataItem* entry : *root.SeriesList())
        if (auto* value = dynamic_cast<TLookupItem*>(entry); value && value->DisplayName().startsWith(prefix, Qt::CaseInsensitive)) {
            int count = 0;
            for (TDataItem* item : *root.ItemList())
                if (auto* comic = dynamic_cast<TComic*>(item); comic && comic->MainComicSection()->Series() == value)
                    ++count;
            if (count > 0)
                uses.emplace_back(value, count);
        }
    std::sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first->Id() > b.first->Id();
    });
    QStringList cards;
    for (std::size_t i = 0; i < uses.size() && i < 5; ++i)
        cards << uses[i].first->DisplayName() + QLatin1Char(' ') + QString::number(uses[i].second);
    return cards;
}

// Between two showings of the popup the collection changes: the cards of the
// next showing are always those of a fresh count, never the counts of the
// showing before.
TEST(QuickInstantSearch, CardsFollowTheCollectionBetweenShowings)
{
    TComicWindow form({{"Batman", 1, "A"},  {"Batman", 2, "B"}, {"Batgirl", 1, "C"}, {"Batwing", 1, "D"},
                       {"Batwing", 2, "E"}, {"Bat Lash", 1, "F"}, {"Batwoman", 1, "G"}, {"Bat-Mite", 1, "H"},
                       {"Superman", 1, "I"}});
    auto& root = static_cast<TComicRoot&>(*form->Root());
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    const auto comicOf = [&root](const QString& series) -> TComic* {
        for (TDataItem* item : *root.ItemList())
            if (auto* comic = dynamic_cast<TComic*>(item);
                comic && TLookupItem::SafeName(comic->MainComicSection()->Series()) == series)
                return comic;
        return nullptr;
    };
    Prefs->SetConfirmItemRemoval(false);
    const auto removeComicOf = [&](const QString& series) {
        TDataRefList doomed(nullptr, nullptr);
        doomed.Add(comicOf(series));
        form->RemoveItems(doomed);
    };
    struct TStep {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<TStep> steps = {
        {"as made", [] {}},
        {"comics added", [&] {
             form.AddComic({QStringLiteral("Bat-Mite"), 2, QStringLiteral("J")});
             form.AddComic({QStringLiteral("Bat-Mite"), 3, QStringLiteral("K")});
             form.AddComic({QStringLiteral("Batgirl"), 2, QStringLiteral("L")});
         }},
        {"a comic removed", [&] { removeComicOf(QStringLiteral("Batman")); }},
        {"a comic's series changed", [&] {
             comicOf(QStringLiteral("Batwing"))
                 ->MainComicSection()
                 ->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Batwoman")));
         }},
        {"a comic's status changed", [&] { comicOf(QStringLiteral("Batwoman"))->SetCollectionStatus(csWanted); }},
        {"the last comic of a series removed", [&] { removeComicOf(QStringLiteral("Bat Lash")); }},
        {"a series merged into another", [&] {
             TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
             for (int i = 0; i < infos.Count(); ++i)
                 if (infos.getItem(i)->Id() == BookListID::Series) {
                     TSeriesLookupList& series = *root.SeriesList();
                     ASSERT_EQ(MergeLookupValuesInto(root, *infos.getItem(i),
                                                     series.GetLookupItemByName(QStringLiteral("Batwing")),
                                                     {series.GetLookupItemByName(QStringLiteral("Batgirl"))}, nullptr),
                               1);
                 }
         }},
    };
    for (const TStep& step : steps) {
        step.apply();
        Type(form->beQuickSearch, QStringLiteral("bat"));
        EXPECT_EQ(CardsWithCounts(*typeAhead), FreshSeriesCards(root, QStringLiteral("bat"))) << step.change;
        form->beQuickSearch->clear();
        EXPECT_FALSE(typeAhead->PopupVisible()) << step.change;
    }
}

} // namespace
