/*
 * Turns each suggestion the service sends as a JSON object into a match and gives its fields back
 * by tag. AddResultFromJSON reads every value as text through JsonText, so an id or issue count
 * may arrive as a string or as a number, and then hands the filled match to the base's results.
 * GetValue serves those texts, taking the cover from the base's image data.
 */
#include "online/cComicInstantSearch.h"

#include <QJsonValue>

namespace {

// A pair's value as text: a number gives its decimal text; a missing pair,
// or one of another kind, nothing.
QString JsonText(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Only a number within qint64's range may be cast to it.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        if (number >= -kTwoTo63 && number < kTwoTo63) {
            const auto whole = static_cast<qint64>(number);
            // Whole numbers are printed in full. Fifteen digits would turn 1234567890123456 into
            // 1.23456789012346e+15, which is useless as an id. A fraction such as 12.5 fails this
            // test and is printed below.
            if (static_cast<double>(whole) == number)
                return QString::number(whole);
        }
        return QString::number(number, 'g', 15);
    }
    return QString();
}

} // namespace

std::unique_ptr<TTesselInstantSearchMatch> TComicInstantSearchMatch::CreateNew() const
{
    return std::make_unique<TComicInstantSearchMatch>();
}

std::unique_ptr<TTesselInstantSearchMatch> TComicInstantSearchMatch::Copy() const
{
    auto copy = std::make_unique<TComicInstantSearchMatch>();
    // The base's fields are copied by its own helper; a field added to this class needs its own
    // line here.
    CopyBaseTo(*copy);
    copy->mTitle = mTitle;
    copy->mPublisher = mPublisher;
    copy->mNrIssues = mNrIssues;
    copy->mDatePeriod = mDatePeriod;
    return copy;
}

QVariant TComicInstantSearchMatch::GetValue(int tag) const
{
    switch (tag) {
    case tgCover:
        return CoverImageDataString();
    case tgDescription:
        return Description();
    case tgPublisher:
        return mPublisher;
    case tgDatePeriod:
        return mDatePeriod;
    case tgNrIssues:
        return mNrIssues;
    default:
        return QVariant();
    }
}

void TComicInstantSearch::AddResultFromJSON(const QJsonObject& object)
{
    auto match = std::make_unique<TComicInstantSearchMatch>();
    match->SetQZID(JsonText(object, QStringLiteral("id")));
    match->mTitle = JsonText(object, QStringLiteral("title"));
    match->mPublisher = JsonText(object, QStringLiteral("publisher"));
    match->mNrIssues = JsonText(object, QStringLiteral("nrIssues"));
    match->mDatePeriod = JsonText(object, QStringLiteral("dateperiod"));
    match->SetCoverURL(JsonText(object, QStringLiteral("coverUrl")));
    AppendResult(std::move(match));
}
