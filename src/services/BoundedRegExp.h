#pragma once
// A regular expression (PCRE2 for UTF-16 through QRegularExpression) whose
// matching work is bounded, so that a pattern typed by the user can never
// hang the program.
//
// The bound has two parts. Each match carries PCRE2's match limit, set at the
// start of the pattern ("(*LIMIT_MATCH=n)"; a pattern can only lower it): a
// backtracking explosion stops after kMatchLimit steps and counts as no
// match. And one expression object spends at most kTimeBudgetMs of matching
// processor time in slow matches per walk over the items (ResetBudget starts a walk;
// the filters' Prepare calls it): a pattern that hits the limit on item after
// item is
// given up with a message once the budget is spent, so a walk over 100,000
// items stays bounded too. Ordinary patterns take microseconds per item and
// never come near either bound.
#include <QRegularExpression>
#include <QString>

class TBoundedRegExp {
public:
    static constexpr int kMatchLimit = 200000;
    static constexpr qint64 kTimeBudgetMs = 1000;
    // A match taking at least this long counts against the budget.
    static constexpr qint64 kSlowMatchNs = 200000;

    TBoundedRegExp() = default;
    // notEmpty: an empty match does not count.
    TBoundedRegExp(const QString& pattern, bool ignoreCase, bool notEmpty);

    const QString& Pattern() const { return mPattern; }
    bool IgnoreCase() const { return mIgnoreCase; }
    bool NotEmpty() const { return mNotEmpty; }
    bool IsValid() const { return mRegExp.isValid(); }
    // Why the expression matches nothing: an invalid pattern or a spent
    // budget; empty otherwise.
    const QString& ErrorText() const { return mError; }
    // Whether the expression matches anywhere in the subject; false for an
    // invalid pattern and once the budget is spent.
    bool Matches(const QString& subject) const;
    // A fresh budget, for a new walk over the items.
    void ResetBudget() const;

private:
    QString mPattern;
    bool mIgnoreCase = false;
    bool mNotEmpty = false;
    QRegularExpression mRegExp;
    mutable QString mError;
    mutable qint64 mSpentNs = 0;
    mutable bool mExhausted = false;
};

// Whether a search-string pattern matches anywhere in a subject: the first
// "/i" is removed and makes the match ignore case; an empty match counts.
// The last pattern is kept compiled, since the items of a walk are tested one
// after another with the same pattern.
bool SearchStringMatches(const QString& subject, const QString& pattern);
// A fresh matching budget for the next walk over the items, and the last
// pattern's complaint (invalid, too slow).
void ResetSearchStringBudget();
QString SearchStringPatternError();
