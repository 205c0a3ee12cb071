#include "services/BoundedRegExp.h"

#include <memory>

#include "services/Logger.h"

namespace {

QString LimitPrefix()
{
    return QStringLiteral("(*LIMIT_MATCH=%1)").arg(TBoundedRegExp::kMatchLimit);
}

} // namespace

TBoundedRegExp::TBoundedRegExp(const QString& pattern, bool ignoreCase, bool notEmpty)
    : mPattern(pattern), mIgnoreCase(ignoreCase), mNotEmpty(notEmpty)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    mRegExp = QRegularExpression(LimitPrefix() + pattern, options);
    if (!mRegExp.isValid()) {
        const qsizetype offset = std::max<qsizetype>(0, mRegExp.patternErrorOffset() - LimitPrefix().size());
        mError = QStringLiteral("Invalid regular expression \"%1\": %2 at position %3")
                     .arg(pattern, mRegExp.errorString())
                     .arg(offset);
        LogMessage(mError, false, kLogError, CurrentLogLevel());
    } else {
        mRegExp.optimize();
    }
}

bool TBoundedRegExp::Matches(const QString& subject) const
{
    if (!mRegExp.isValid() || mExhausted)
        return false;
    QElapsedTimer timer;
    timer.start();
    bool found = false;
    if (mNotEmpty) {
        // The first non-empty match anywhere.
        QRegularExpressionMatchIterator it = mRegExp.globalMatch(subject);
        while (it.hasNext() && !found)
            found = it.next().capturedLength() > 0;
    } else {
        found = mRegExp.match(subject).hasMatch();
    }
    // Only slow matches spend the budget: an ordinary pattern takes
    // microseconds per item, and a long walk over a large collection must
    // not stop matching half-way because its total time adds up.
    const qint64 spent = timer.nsecsElapsed();
    if (spent >= kSlowMatchNs)
        mSpentNs += spent;
    if (mSpentNs > kTimeBudgetMs * 1000000) {
        mExhausted = true;
        mError = QStringLiteral("The regular expression \"%1\" takes too long to match; matching stopped").arg(mPattern);
        LogMessage(mError, false, kLogError, CurrentLogLevel());
    }
    return found;
}

void TBoundedRegExp::ResetBudget() const
{
    mSpentNs = 0;
    if (mExhausted) {
        mExhausted = false;
        mError.clear();
    }
}

namespace {

thread_local std::unique_ptr<TBoundedRegExp> gLastSearchPattern;

} // namespace

bool SearchStringMatches(const QString& subject, const QString& pattern)
{
    QString body = pattern;
    const qsizetype flag = body.indexOf(QLatin1String("/i"));
    const bool ignoreCase = flag >= 0;
    if (ignoreCase)
        body.remove(flag, 2);
    auto& last = gLastSearchPattern;
    if (!last || last->Pattern() != body || last->IgnoreCase() != ignoreCase)
        last = std::make_unique<TBoundedRegExp>(body, ignoreCase, false);
    return last->Matches(subject);
}

void ResetSearchStringBudget()
{
    if (gLastSearchPattern)
        gLastSearchPattern->ResetBudget();
}

QString SearchStringPatternError()
{
    return gLastSearchPattern ? gLastSearchPattern->ErrorText() : QString();
}
