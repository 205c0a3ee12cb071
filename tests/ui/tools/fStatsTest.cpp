// The statistics window's figures: copies counted by quantity, sold against
// for sale, creators and series, the key lines, release years in number
// order, and the value parts hidden when no comic has a price.
#include "ToolsFixtures.h"
#include "ui/tools/fStats.h"

#include "services/FormatSettings.h"
#include "services/cVellorPrefs.h"
#include "support/ChartLabels.h"
#include "ui/common/cAppSkins.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

using namespace ik::test;

namespace {

// Each test adds its comics first and then opens the window, because the figures are those of the
// moment Prepare runs. Comics added later need a new window.
class StatsTest : public ToolsTest {
protected:
    // Fixes the money format, so that the expected texts such as $3.00 do not depend on the locale
    // of the machine.
    void SetUp() override
    {
        ToolsTest::SetUp();
        AppFormatSettings().currencyString = QStringLiteral("$");
        AppFormatSettings().currencyFormat = 0;
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        AppFormatSettings().thousandSeparator = QLatin1Char(',');
    }
    // An empty selection measures the whole collection. The window is prepared but not shown, so
    // tests using it must ask isHidden or isVisibleTo; isVisible would be false for every part.
    std::unique_ptr<TfmStats> Open(const std::vector<TDataItem*>& selection = {})
    {
        ShowAll();
        auto form = std::make_unique<TfmStats>(nullptr, *root);
        form->Prepare(selection);
        return form;
    }
    // The person is looked up by name, so two credits with the same name count for one creator.
    void Credit(TComic* comic, const char* person, int role = ComicFieldID::dfWriter)
    {
        comic->MainComicSection()->Credits().AddCredit(
            role, root->CreditList()->GetLookupItemByName(QString::fromUtf8(person)));
    }
    // Money is held in whole numbers, 10000 to one currency unit: 3 * kOne is 30000 and is printed
    // as $3.00.
    static constexpr TMoney kOne = 10000;
};

TEST_F(StatsTest, CopiesStatusesAndMoney)
{
    // The quantity multiplies both sides: three copies at 1.00 add 3 to the number of prices and
    // 3.00 to their total.
    TComic* three = Add("Batman", 1, "", csInCollection, 3);
    three->SetCoverPrice(kOne);
    TComic* none = Add("Robin", 2, "", csInCollection, 0); // counted nowhere but in the recent list
    none->SetCoverPrice(5 * kOne);
    // The cover price of 9.00 must stay out of the total, which remains at 3.00. Only the sold and
    // the paid price of this comic are used.
    TComic* sold = Add("Spawn", 3, "", csSold, 1);
    sold->SetSoldPrice(7 * kOne);
    sold->SetPurchasePrice(2 * kOne);
    sold->SetCoverPrice(9 * kOne);
    // A comic for sale still counts as owned. It has no cover price, which is why there are 4
    // copies but only 3 cover prices.
    TComic* forSale = Add("Spawn", 4, "", csForSale, 1);
    forSale->SetPurchasePrice(4 * kOne);
    // A wanted comic is not owned; its 100.00 would stand out in the cover price total if it were
    // added.
    Add("Wanted", 5, "", csWanted, 1)->SetCoverPrice(100 * kOne);

    auto form = Open();
    const TComicStatsFigures& f = form->Figures();
    EXPECT_EQ(f.mComicCount, 4) << "3 + 0 + the one for sale";
    EXPECT_EQ(f.mTotalCoverPriceCount, 3);
    EXPECT_EQ(f.mTotalCoverPrice, 3 * kOne);
    EXPECT_EQ(f.mTotalSoldPriceCount, 1);
    EXPECT_EQ(f.mTotalSoldPrice, 7 * kOne);
    EXPECT_EQ(f.mTotalSoldPurchasePrice, 2 * kOne);
    EXPECT_EQ(f.mTotalPurchasePrice, 4 * kOne) << "the sold comic adds to the sold totals only";
    EXPECT_EQ(f.mSeriesCount, 2) << "Batman and Spawn; the comic of quantity 0 is not counted";
    // This list counts comics, not copies: Batman with its three copies is one entry.
    EXPECT_EQ(form->frmCardsListRecent->ItemCount(), 3) << "quantity 0 still among the recent additions";
    EXPECT_TRUE(form->ValueLines().join(QString()).contains(QStringLiteral("Cover price: <B>$3.00</B> based on <B>3</B>")))
        << form->ValueLines().join(u'\n').toStdString();
    EXPECT_TRUE(form->ValueLines().join(QString()).contains(QStringLiteral("Sold price: <B>$7.00</B> based on <B>1</B> comics (paid $2.00)")));
    EXPECT_TRUE(form->pnValueStats->isVisibleTo(form.get()));
}

// The count and money panels are as tall as their lines, at the default
// font and at a larger one, in a narrow and a wide window; the top-10
// ribbon's value is sized in points, not in the huge HTML font sizes.
TEST_F(StatsTest, ThePanelsHoldAllTheirLinesAtAnyFont)
{
    // The prices, the sale and the two kinds of key comic are there to fill both panels with at
    // least three lines each, as asserted below.
    TComic* first = Add("Batman", 1, "", csInCollection, 3);
    first->SetCoverPrice(kOne);
    first->SetPurchasePrice(2 * kOne);
    first->SetKeyComic(2);
    TComic* second = Add("Robin", 2);
    second->SetKeyComic(1);
    second->SetCoverPrice(kOne);
    TComic* sold = Add("Spawn", 3, "", csSold, 1);
    sold->SetSoldPrice(7 * kOne);
    sold->SetPurchasePrice(2 * kOne);
    ShowAll();
    // 0 stands for the font the labels already have; setPointSize is skipped then, as it needs a
    // value above 0.
    for (int points : {0, 22}) {
        for (int width : {620, 1100}) {
            SCOPED_TRACE(QStringLiteral("font %1, width %2").arg(points).arg(width).toStdString());
            TfmStats form(nullptr, *root);
            if (points > 0)
                for (QLabel* label : {form.laStats, form.laValueStats}) {
                    QFont font = label->font();
                    font.setPointSize(points);
                    label->setFont(font);
                }
            // Prepare comes after the fonts are set, so the panels are filled with the font under
            // test in place.
            form.Prepare({});
            form.resize(width, 700);
            form.show();
            // The layout settles while events are handled; heights read before that could be those
            // from before the resize.
            QCoreApplication::processEvents();
            ASSERT_GE(form.StatsLines().size(), 3);
            ASSERT_GE(form.ValueLines().size(), 3);
            for (QLabel* label : {form.laStats, form.laValueStats})
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
}

// The names under the bars as the window draws them, at the desktop's
// default font and at 12 and 16 points, in both looks: every name is drawn
// as the chart was given it (the chart cuts what it has no room for),
// below the plot, inside the chart, readable; series names of thirty
// characters are written whole, and a name's tool tip reads it whole.
TEST_F(StatsTest, TheNamesUnderTheBarsFitAtEveryFont)
{
    // The quantities fall from 14 to 1, so no two series or creators are equal and the order of
    // the bars is certain: number 0 comes first.
    for (int i = 0; i < 14; ++i) {
        TComic* comic = Add(QStringLiteral("The Amazing Harbor Lights %1").arg(i).toUtf8().constData(), i + 1, "",
                            csInCollection, 14 - i);
        Credit(comic, QStringLiteral("Winterbottom-Smythe %1, Alexandra Josephine").arg(i).toUtf8().constData());
        comic->ReleaseDate().SetYear(root->YearList()->GetLookupItemByName(QString::number(1980 + i)));
        // The ampersand and the angle brackets would be lost or changed if a name were taken for a
        // shortcut or for HTML. The remainder by 3 leaves three publishers for the fourteen
        // comics.
        const QString publisher = QStringLiteral("Harbor & <Lights> Press %1").arg(i % 3);
        comic->SetPublisher(root->PublisherList()->GetLookupItemByName(publisher));
    }
    ShowAll();
    // The font belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QFont desktop = QApplication::font();
    for (const int skin : {kSkinDark, kSkinLight}) {
        Prefs->SetSkinType(skin);
        for (const int points : {0, 12, 16}) {
            SCOPED_TRACE(QStringLiteral("skin %1, %2 pt").arg(skin).arg(points).toStdString());
            // Starting from the desktop font each time makes the pass with 0 points undo the 16
            // points of the skin before.
            QFont font = desktop;
            if (points > 0)
                font.setPointSize(points);
            QApplication::setFont(font);
            TfmStats form(nullptr, *root);
            form.Prepare({});
            form.show();
            QCoreApplication::processEvents();
            for (TfrmStatsChart* chart : form.findChildren<TfrmStatsChart*>()) {
                SCOPED_TRACE(chart->objectName().toStdString());
                QStringList faults;
                const std::vector<TDrawnChartName> names = DrawnChartNames(*chart->View(), faults);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
                // A chart without names has nothing to measure for contrast.
                if (names.empty())
                    continue;
                EXPECT_GE(LowestChartNameContrast(*chart->View(), names), 3.0);
                // Only the series chart must show its names uncut; U+2026 is the ellipsis that a
                // shortened name would carry.
                if (chart == form.frmStatsChartSeries)
                    for (const TDrawnChartName& name : names)
                        EXPECT_TRUE(name.given.startsWith(QStringLiteral("The Amazing Harbor Lights ")) &&
                                    !name.given.contains(QChar(0x2026)))
                            << "written whole: " << name.given.toStdString();
            }
            // The tool tip of the first name under the creators' bars.
            QChartView* view = form.frmStatsChartCreator->View();
            QStringList faults;
            const std::vector<TDrawnChartName> names = DrawnChartNames(*view, faults);
            ASSERT_FALSE(names.empty());
            // The name's rectangle is in scene coordinates. mapFromScene gives viewport
            // coordinates, so the help event goes to the viewport, with the same point in global
            // coordinates beside it.
            const QPoint at = view->mapFromScene(names.front().rect.center());
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            // sendEvent returns only after the event is handled, so the tool tip can be read on
            // the next line.
            QCoreApplication::sendEvent(view->viewport(), &help);
            EXPECT_EQ(QToolTip::text().toStdString(), form.frmStatsChartCreator->PointTip(0).toStdString());
            EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Winterbottom-Smythe 0, Alexand")))
                << QToolTip::text().toStdString();
            // Clears the tip, so that the next pass cannot read the text of this one.
            QToolTip::hideText();
        }
    }
    QApplication::setFont(desktop);
}

// Figures are weighted by copies. The series has 1 + 2 = 3. The creator has 1 + 1 from the two
// credits on the first comic and 2 from the second, 4 in all. Key comics are 1 + 2 = 3 major ones,
// 2 being the value for major and 1 for minor.
TEST_F(StatsTest, SeriesCreatorsAndKeys)
{
    TComic* first = Add("Batman", 1);
    Credit(first, "Ann Writer");
    Credit(first, "Ann Writer", ComicFieldID::dfArtist); // credited twice: twice the quantity
    TComic* second = Add("Batman", 2, "", csInCollection, 2);
    Credit(second, "Ann Writer");
    first->SetKeyComic(2);
    second->SetKeyComic(2);
    auto form = Open();
    EXPECT_EQ(form->Figures().mSeriesCount, 1);
    ASSERT_EQ(form->frmStatsChartSeries->PointCount(), 1);
    EXPECT_DOUBLE_EQ(form->frmStatsChartSeries->PointValue(0), 3);
    ASSERT_EQ(form->frmStatsChartCreator->PointCount(), 1);
    EXPECT_DOUBLE_EQ(form->frmStatsChartCreator->PointValue(0), 4);
    // Majors only: the short key line.
    EXPECT_TRUE(form->StatsLines().join(QString()).contains(QStringLiteral("<B>3</B> key comics (3 major)")))
        << form->StatsLines().join(u'\n').toStdString();
    EXPECT_TRUE(form->StatsLines().front().contains(QStringLiteral("<B>3</B> copies of <B>2</B> comics in <B>1</B> series")))
        << "copies and comics differ: both are said";

    // One minor copy makes 3 + 1 = 4, and the line changes to its long form with both kinds. A new
    // window is needed to see it.
    Add("Robin", 1)->SetKeyComic(1);
    form = Open();
    EXPECT_TRUE(form->StatsLines().join(QString()).contains(QStringLiteral("<B>4</B> key comics (3 major / 1 minor)")));

    // This deletes the comics, so first and second must not be used from here on.
    root->ItemList()->ClearAndFree();
    Add("Robin", 1);
    form = Open();
    EXPECT_FALSE(form->StatsLines().join(QString()).contains(QStringLiteral("key comics")));
}

// Sorted as text the order would be 1985, 2001, 999, with 999 last. As numbers 999 comes first,
// and the years are added in neither order.
TEST_F(StatsTest, ReleaseYearsSortAsNumbers)
{
    for (const char* year : {"2001", "999", "1985"}) {
        TComic* comic = Add("Batman", 1);
        comic->ReleaseDate().SetYear(root->YearList()->GetLookupItemByName(QString::fromLatin1(year)));
    }
    auto form = Open();
    ASSERT_EQ(form->frmStatsChartReleaseYear->PointCount(), 3);
    EXPECT_EQ(form->frmStatsChartReleaseYear->PointLabel(0), QStringLiteral("999"));
    EXPECT_EQ(form->frmStatsChartReleaseYear->PointLabel(2), QStringLiteral("2001"));
}

TEST_F(StatsTest, WithoutValuesTheValuePartsHide)
{
    Add("Batman", 1);
    Add("Robin", 1);
    auto form = Open();
    EXPECT_TRUE(form->ValueLines().isEmpty());
    EXPECT_TRUE(form->pnValueStats->isHidden());
    EXPECT_TRUE(form->frmStatsChartValueSeries->isHidden());
    EXPECT_TRUE(form->frStatsChartSlabbedValue->isHidden());
    EXPECT_TRUE(form->frmCardsListValueTop->isHidden());
    EXPECT_FALSE(form->frmStatsChartPublisher->isHidden()) << "other charts stay, even empty";
    // The money panel and three share rows leave the grid: the count panel and nine share rows.
    EXPECT_NEAR(form->GridScaleFactor() * form->pnGrid->width(), 105 + 9 * 540 + 5, 1);
}

// Without the restriction the count would be 2 + 5 = 7. The title is checked for 1, the number of
// comics chosen, which differs from their 2 copies.
TEST_F(StatsTest, ASelectionIsMeasuredAlone)
{
    TComic* chosen = Add("Batman", 1, "", csInCollection, 2);
    Add("Robin", 1, "", csInCollection, 5);
    auto form = Open({chosen});
    EXPECT_TRUE(form->MeasuresSelection());
    EXPECT_EQ(form->Figures().mComicCount, 2);
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("1"))) << form->windowTitle().toStdString();
}

} // namespace
