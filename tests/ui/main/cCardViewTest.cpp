// The card view: the card texts and one row of cards per wheel notch.
#include "MainViewsFixtures.h"

#include "ui/main/cCardView.h"

#include <QListView>
#include <QTabBar>

namespace ik::test {
namespace {

// Checks the texts on the cards by calling the text functions directly, then scrolling, first as
// plain arithmetic and then on a view filled with books. The text tests take their settings from
// Dollars(), which fixes the currency sign and month names that the expected strings contain. The
// grade lines are built in two steps, CardValueText and then ComposeGradeLine, so a wrong line can
// come from either.
TFormatSettings Dollars()
{
    TFormatSettings settings;
    settings.currencyString = QStringLiteral("$");
    settings.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                                QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                                QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return settings;
}

TEST(CardTexts, ReleaseDatesIssuesAndQuantities)
{
    const TFormatSettings settings = Dollars();
    // The day is padded to two digits, a day of 0 leaves month and year, and a month of 0 empties
    // the text even when the year is known.
    EXPECT_EQ(CardReleaseDateText(4, 3, 2001, settings), QStringLiteral("Mar 04, 2001"));
    EXPECT_EQ(CardReleaseDateText(0, 11, 1986, settings), QStringLiteral("Nov 1986"));
    EXPECT_EQ(CardReleaseDateText(0, 0, 1986, settings), QString()) << "a year alone shows nothing";
    EXPECT_EQ(CardReleaseDateText(0, 0, 0, settings), QString());
    EXPECT_EQ(CardIssueText(QStringLiteral("12")), QStringLiteral("#12"));
    EXPECT_EQ(CardIssueText(QString()), QString());
    EXPECT_EQ(CardQuantityText(0), QStringLiteral("Qty: 0"));
    EXPECT_EQ(CardQuantityText(1), QString());
    EXPECT_EQ(CardQuantityText(2), QStringLiteral("Qty: 2"));
    EXPECT_EQ(CardQuantityText(-1), QString()) << "not set";
}

TEST(CardTexts, GradeLines)
{
    const TFormatSettings settings = Dollars();
    const auto value = [&](TCardValueInput input) { return CardValueText(input, settings); };
    TCardValueInput own;
    // Amounts are whole ten-thousandths: 125000 / 10000 is $12.50, and the 500000 below is $50,
    // printed without decimals.
    own.ownValue = 125000;
    own.grade = 25;
    TCardValueInput highGrade;
    highGrade.grade = 28;
    // Set although it must not appear: without a value here the case would pass even if the grade
    // limit were gone.
    highGrade.marketValue = 500000;
    TCardValueInput otherGrade;
    otherGrade.grade = 20;
    otherGrade.marketValue = 500000;
    otherGrade.marketMatchesGrade = false;
    otherGrade.marketGradeText = QStringLiteral("9.4");
    TCardValueInput stale;
    stale.grade = 20;
    stale.marketValue = 500000;
    stale.marketStale = true;
    // Differs from the stale input in one flag, so the star in the expected line comes from that
    // flag alone.
    TCardValueInput matching = stale;
    matching.marketStale = false;
    TCardValueInput idOnly;
    idOnly.hasMarketId = true;

    const struct {
        const char* what;
        QString grade;
        QString value;
        // Matters here where the grade is empty: a raw comic gets a dash in its place ("- | $50"),
        // a slabbed one does not ("| $50").
        bool slabbed;
        QString line;
    } cases[] = {
        {"own value", QStringLiteral("9.8"), value(own), false, QStringLiteral("9.8 | $12.50 [P]")},
        {"grade 28 or above has no market value", QStringLiteral("NG"), value(highGrade), false, QStringLiteral("NG")},
        {"a value of another grade", QStringLiteral("8.0"), value(otherGrade), false, QStringLiteral("8.0 | 9.4 $50*")},
        {"a stale value", QStringLiteral("8.0"), value(stale), false, QStringLiteral("8.0 | $50*")},
        {"a matching value", QStringLiteral("8.0"), value(matching), false, QStringLiteral("8.0 | $50")},
        {"value only, slabbed", QString(), value(matching), true, QStringLiteral("| $50")},
        {"value only, raw", QString(), value(matching), false, QStringLiteral("- | $50")},
        {"a market id without value stands alone", QString(), value(idOnly), false, QStringLiteral("-")},
        {"a raw comic of grade 0 without values", QString(), value({}), true, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeGradeLine(c.grade, c.value, c.slabbed), c.line) << c.what;
}

TEST(CardTexts, OneWheelNotchIsOneRowOfCards)
{
    EXPECT_EQ(CardTopAfterWheel(0, -120, 3, 100), 3);
    EXPECT_EQ(CardTopAfterWheel(9, 120, 3, 100), 6);
    // A negative delta moves down the list: two notches of 120 are two rows of three cards, 9 + 2
    // * 3 = 15.
    EXPECT_EQ(CardTopAfterWheel(9, -240, 3, 100), 15);
    EXPECT_EQ(CardTopAfterWheel(0, 120, 3, 100), 0) << "never above the first card";
}

TEST_F(MainViewsTest, TheCardViewScrollsOneRowPerNotch)
{
    for (int i = 0; i < 60; ++i)
        AddBook({QStringLiteral("Book %1").arg(i, 2, 10, QLatin1Char('0')), "DC", "TPB"});
    ShowCollection({}, false);
    mViews->tcMain->setCurrentIndex(TMainViews::vCards);
    mViews->resize(1000, 500);
    QApplication::processEvents();
    TCardViewEvents* cards = mViews->CardEvents();
    int perRow = 0, rows = 0;
    cards->GetCardGridMetrics(perRow, rows);
    // With 0 cards per row the check after the wheel turn would pass without any scrolling, as top
    // + 0 is top.
    ASSERT_GE(perRow, 1);
    const int top = cards->TopRecordIndex();
    cards->cxMainCardViewMouseWheel(-120);
    QApplication::processEvents();
    EXPECT_EQ(cards->TopRecordIndex(), top + perRow);
    ASSERT_NE(cards->DataSource(), nullptr);
    EXPECT_EQ(cards->DataSource()->GetRecordCount(), 60);
}

} // namespace
} // namespace ik::test
