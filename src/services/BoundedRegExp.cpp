#include "services/BoundedRegExp.h"

#include <ctime>

#include <QStringList>
#include <algorithm>
#include <memory>

#include "services/Logger.h"

namespace {

// The pattern as compiled: its own leading options, then our match limit,
// then the rest. PCRE2 takes the last "(*LIMIT_MATCH=n)" of the leading
// options, so a pattern's own setting is taken out and can only lower ours.
struct TLimitedPattern {
    QString compiled;
    // Characters before the rest of the pattern, in the pattern as compiled
    // and as given, to map an error position back.
    qsizetype compiledLead = 0;
    qsizetype givenLead = 0;
};

// A verb like "(*FAIL)" is part of the pattern proper: the options end there.
bool IsBacktrackingVerb(const QString& name)
{
    static const QStringList verbs = {QStringLiteral("ACCEPT"), QStringLiteral("FAIL"),  QStringLiteral("F"),
                                      QStringLiteral("COMMIT"), QStringLiteral("PRUNE"), QStringLiteral("SKIP"),
                                      QStringLiteral("THEN")};
    return verbs.contains(name);
}

TLimitedPattern LimitedPattern(const QString& pattern)
{
    static const QRegularExpression startOption(QStringLiteral("\\(\\*([A-Z_]+)(?:=(\\d+))?\\)"));
    QString kept;
    qint64 limit = TBoundedRegExp::kMatchLimit;
    qsizetype position = 0;
    for (;;) {
        const QRegularExpressionMatch option =
            startOption.match(pattern, position, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption);
        if (!option.hasMatch() || IsBacktrackingVerb(option.captured(1)))
            break;
        if (option.captured(1) == QLatin1String("LIMIT_MATCH") && option.hasCaptured(2)) {
            bool ok = false;
            const qint64 own = option.captured(2).toLongLong(&ok);
            if (ok)
                limit = std::min(limit, own);
        } else {
            kept += option.captured(0);
        }
        position = option.capturedEnd(0);
    }
    TLimitedPattern result;
    result.compiled = kept + QStringLiteral("(*LIMIT_MATCH=%1)").arg(limit);
    result.compiledLead = result.compiled.size();
    result.givenLead = position;
    result.compiled += pattern.mid(position);
    return result;
}

} // namespace

TBoundedRegExp::TBoundedRegExp(const QString& pattern, bool ignoreCase, bool notEmpty)
    : mPattern(pattern), mIgnoreCase(ignoreCase), mNotEmpty(notEmpty)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    const TLimitedPattern limited = LimitedPattern(pattern);
    mRegExp = QRegularExpression(limited.compiled, options);
    if (!mRegExp.isValid()) {
        const qsizetype offset =
            std::max<qsizetype>(0, mRegExp.patternErrorOffset() - limited.compiledLead + limited.givenLead);
        mError = QStringLiteral("Invalid regular expression \"%1\": %2 at position %3")
                     .arg(pattern, mRegExp.errorString())
                     .arg(offset);
        LogMessage(mError, false, kLogError, CurrentLogLevel());
    } else {
        mRegExp.optimize();
    }
}

namespace {

// The matching thread's own processor time: a busy machine that preempts the
// thread in the middle of an ordinary match must not make it look slow.
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

bool TBoundedRegExp::Matches(const QString& subject) const
{
    if (!mRegExp.isValid() || mExhausted)
        return false;
    const qint64 startNs = ThreadCpuNs();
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
    const qint64 spent = ThreadCpuNs() - startNs;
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
