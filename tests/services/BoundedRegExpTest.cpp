#include "services/BoundedRegExp.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(BoundedRegExpTest, MatchesCaseAndEmptyMatches)
{
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("spi.er"), false, false).Matches(QStringLiteral("The spider")));
    EXPECT_FALSE(TBoundedRegExp(QStringLiteral("SPIDER"), false, false).Matches(QStringLiteral("spider")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("SPIDER"), true, false).Matches(QStringLiteral("spider")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("x*"), false, false).Matches(QStringLiteral("abc")));
    EXPECT_FALSE(TBoundedRegExp(QStringLiteral("x*"), false, true).Matches(QStringLiteral("abc")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("b*"), false, true).Matches(QStringLiteral("abc")));
}

TEST(BoundedRegExpTest, InvalidPatternMatchesNothingAndSaysWhy)
{
    TBoundedRegExp expression(QStringLiteral("(unclosed"), false, false);
    EXPECT_FALSE(expression.IsValid());
    EXPECT_FALSE(expression.Matches(QStringLiteral("(unclosed")));
    EXPECT_TRUE(expression.ErrorText().contains(QStringLiteral("(unclosed")));
    EXPECT_TRUE(expression.ErrorText().contains(QStringLiteral("position 9")));
}

TEST(BoundedRegExpTest, CatastrophicBacktrackingStaysBounded)
{
    // Exponential in the subject's length without a bound.
    TBoundedRegExp expression(QStringLiteral("^(a+)+$"), false, false);
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100000 && timer.elapsed() < 30000; ++i)
        EXPECT_FALSE(expression.Matches(subject));
    // The budget ends the matching long before the items do.
    EXPECT_LT(timer.elapsed(), 10 * TBoundedRegExp::kTimeBudgetMs);
    EXPECT_FALSE(expression.ErrorText().isEmpty());
    expression.ResetBudget();
    EXPECT_TRUE(expression.ErrorText().isEmpty());
    EXPECT_TRUE(expression.Matches(QStringLiteral("aaa")));
}

TEST(BoundedRegExpTest, AWalkOfOrdinaryMatchesNeverSpendsTheBudget)
{
    // Far more ordinary matching time in one walk than the budget: every
    // item is still tested.
    TBoundedRegExp expression(QStringLiteral("k.ight"), true, false);
    const QString subject = QString(20000, QLatin1Char('x')) + QStringLiteral("Knight");
    QElapsedTimer timer;
    timer.start();
    int matched = 0;
    int walked = 0;
    while (timer.elapsed() < 3 * TBoundedRegExp::kTimeBudgetMs / 2) {
        matched += expression.Matches(subject) ? 1 : 0;
        ++walked;
    }
    EXPECT_EQ(matched, walked);
    EXPECT_TRUE(expression.ErrorText().isEmpty());
}

} // namespace
