// Money in the update reports: whole units in each currency format, the
// sign ahead of the currency, and a fall too small to show no sign at all.
#include "support/FormatSettingsScope.h"
#include "ui/add/UpdateReportTexts.h"

#include <gtest/gtest.h>

namespace {

struct TMoneyCase {
    int format;
    std::int64_t amount;
    const char* value;
    const char* delta;
};

TEST(UpdateReportMoney, ValuesAndChangesInEachCurrencyFormat)
{
    FormatSettingsScope scope;
    AppFormatSettings().currencyString = QStringLiteral("$");
    AppFormatSettings().thousandSeparator = QLatin1Char('.');
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    const TMoneyCase cases[] = {
        {0, 0, "$0", "$0"},
        {0, 125000, "$13", "+$13"},
        {0, 124999, "$12", "+$12"},
        {0, -125000, "-$13", "-$13"},
        {0, -4000, "$0", "-$0"},
        {0, 12345670000, "$1.234.567", "+$1.234.567"},
        {1, -20000, "-2$", "-2$"},
        {1, 20000, "2$", "+2$"},
        {2, -20000, "-$ 2", "-$ 2"},
        {2, 20000000, "$ 2.000", "+$ 2.000"},
        {3, -20000, "-2 $", "-2 $"},
        {3, 5000, "1 $", "+1 $"},
    };
    for (const TMoneyCase& c : cases) {
        AppFormatSettings().currencyFormat = c.format;
        EXPECT_EQ(FormatReportValue(c.amount), QString::fromUtf8(c.value)) << c.format << " " << c.amount;
        EXPECT_EQ(FormatReportDelta(c.amount), QString::fromUtf8(c.delta)) << c.format << " " << c.amount;
    }
}

} // namespace
