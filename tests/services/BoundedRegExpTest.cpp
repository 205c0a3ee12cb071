/*
 * Checks a regular expression whose matching is bounded twice: by a match limit for one subject
 * and by a time budget shared by the matches of one walk. An expression is built from a pattern
 * and two switches, then asked about one subject after another. A bad pattern or a spent budget
 * makes Matches() return false and leaves a reason in ErrorText(); ResetBudget() clears the latter
 * for the next walk. A limit written in the pattern may lower the bound but not raise it.
 */
#include "services/BoundedRegExp.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(BoundedRegExpTest, MatchesCaseAndEmptyMatches)
{
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("spi.er"), false, false).Matches(QStringLiteral("The spider")));
    EXPECT_FALSE(TBoundedRegExp(QStringLiteral("SPIDER"), false, false).Matches(QStringLiteral("spider")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("SPIDER"), true, false).Matches(QStringLiteral("spider")));
    // The switches are ignoring case and refusing empty matches. x* finds only empty matches in
    // abc, so the second switch turns true into false; b* is empty at the a, but the search goes
    // on to the b and succeeds.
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
    // The pattern has nine characters, and the missing bracket is noticed at its end, hence
    // position 9.
    EXPECT_TRUE(expression.ErrorText().contains(QStringLiteral("position 9")));
}

TEST(BoundedRegExpTest, CatastrophicBacktrackingStaysBounded)
{
    // Exponential in the subject's length without a bound.
    TBoundedRegExp expression(QStringLiteral("^(a+)+$"), false, false);
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    // The item count and the 30 seconds only keep the test from running on should the budget not
    // stop the matching.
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

namespace {

// Matches only after about 2^22 steps of backtracking in its first branch.
const QString kSlowlyMatching = QStringLiteral("^(?:(a+)+$|.*b)");
QString SlowSubject()
{
    // The first branch tries about 2^22 groupings of the 22 letters before the ! defeats it; only
    // then would .*b match. A false result thus means that the limit ended the match, not that the
    // pattern does not fit.
    return QString(22, QLatin1Char('a')) + QStringLiteral("!b");
}

TEST(BoundedRegExpTest, APatternCannotRaiseTheMatchLimit)
{
    EXPECT_TRUE(TBoundedRegExp(kSlowlyMatching, false, false).Matches(QStringLiteral("aa!b")));
    EXPECT_FALSE(TBoundedRegExp(kSlowlyMatching, false, false).Matches(SlowSubject()));
    for (const QString& own : {QStringLiteral("(*LIMIT_MATCH=1000000000)"),
                               QStringLiteral("(*UCP)(*LIMIT_MATCH=1000000000)(*LIMIT_MATCH=999999999)"),
                               QStringLiteral("(*LIMIT_MATCH=99999999999999999999999)")}) {
        TBoundedRegExp expression(own + kSlowlyMatching, false, false);
        EXPECT_TRUE(expression.IsValid()) << own.toStdString();
        EXPECT_FALSE(expression.Matches(SlowSubject())) << own.toStdString();
    }
    // A lower limit of its own still holds.
    TBoundedRegExp lowered(QStringLiteral("(*LIMIT_MATCH=5)") + kSlowlyMatching, false, false);
    // Six letters are few enough for the default limit, as the next check shows, so this false
    // comes from the limit of 5.
    EXPECT_FALSE(lowered.Matches(QStringLiteral("aaaaaa!b")));
    EXPECT_TRUE(TBoundedRegExp(kSlowlyMatching, false, false).Matches(QStringLiteral("aaaaaa!b")));
}

TEST(BoundedRegExpTest, LeadingOptionsAndVerbsOfThePatternKeepTheirMeaning)
{
    EXPECT_FALSE(TBoundedRegExp(QStringLiteral("(*FAIL)|x"), false, false).Matches(QStringLiteral("abc")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("(*FAIL)|b"), false, false).Matches(QStringLiteral("abc")));
    EXPECT_TRUE(TBoundedRegExp(QStringLiteral("(*UCP)\\w+"), false, false).Matches(QStringLiteral("\u00e9")));
    // The error position counts in the pattern as the user wrote it.
    TBoundedRegExp broken(QStringLiteral("(*LIMIT_MATCH=5)(*UCP)(unclosed"), false, false);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_TRUE(broken.ErrorText().contains(QStringLiteral("position 31"))) << broken.ErrorText().toStdString();
}

} // namespace
