/*
 * Turns field values into the texts and choices the comic screen shows, and back again, and opens
 * links for it. Apart from the program's format settings the conversions depend only on their
 * arguments, so they can be called in any order. The one piece of state is the replaceable opener:
 * both link functions build a target URL and pass it through OpenChecked, which uses that opener
 * or else the desktop.
 */
#include "ui/edit/fComicRules.h"

#include "model/cData.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "storage/cBookItem.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <climits>

// --- Caption ---

QString ComicCaptionIssueText(int issueNr, const QString& issueExt, int issueDisplay)
{
    if (issueNr == kNoIssueNr)
        return issueExt;
    const QString number = QString::number(issueNr);
    if (issueExt.isEmpty())
        return number;
    switch (issueDisplay) {
    case 1: return number + QLatin1Char(' ') + issueExt;
    case 2: return number + QLatin1Char('-') + issueExt;
    case 3: return number + QLatin1Char('/') + issueExt;
    default: return number + issueExt;
    }
}

QString ComicCaptionBody(const TComicCaptionParts& parts, int issueDisplay)
{
    QString body;
    if (!parts.series.isEmpty()) {
        // For example, series "X", issue 12, variant "A", display 2, title "T" and quantity 3
        // build up as "X #12-A", "X #12-A - T" and "X #12-A - T (3)". The issue is dropped when
        // there is no series.
        const QString issue = ComicCaptionIssueText(parts.issueNr, parts.issueExt, issueDisplay);
        body = issue.isEmpty() ? parts.series : QStringLiteral("%1 #%2").arg(parts.series, issue);
    }
    if (!parts.title.isEmpty())
        body = body.isEmpty() ? parts.title : QStringLiteral("%1 - %2").arg(body, parts.title);
    if (parts.quantity > 1)
        body = QStringLiteral("%1 (%2)").arg(body).arg(parts.quantity);
    return body;
}

QString ComicFormCaption(int entryMode, const TComicCaptionParts& parts, int issueDisplay)
{
    QString prefix;
    switch (entryMode) {
    case 0: prefix = QStringLiteral("Add Comic"); break;
    case 2: return QStringLiteral("Edit Multiple Comics");
    default: prefix = QStringLiteral("Edit Comic:"); break;
    }
    // A comic with nothing typed yet is captioned by the command alone.
    const QString body = ComicCaptionBody(parts, issueDisplay);
    return body.isEmpty() ? prefix : QStringLiteral("%1 %2").arg(prefix, body);
}

// --- Three-state flags ---

int RadioIndexOfState(TCheckBoxState state, TRadioOrder order)
{
    // This and StateOfRadioIndex undo each other and must change together. With NoFirst,
    // cbUnchecked gives button 0, and button 0 gives cbUnchecked again.
    if (state != cbChecked && state != cbUnchecked)
        return -1;
    const bool yes = state == cbChecked;
    return order == TRadioOrder::YesFirst ? (yes ? 0 : 1) : (yes ? 1 : 0);
}

TCheckBoxState StateOfRadioIndex(int index, TRadioOrder order)
{
    if (index != 0 && index != 1)
        return cbGrayed;
    const bool first = index == 0;
    const bool yes = order == TRadioOrder::YesFirst ? first : !first;
    return yes ? cbChecked : cbUnchecked;
}

// --- Texts of the edits ---

QString MoneyEditText(TMoney value)
{
    if (value == kNoPrice)
        return {};
    // Whole cents, rounded half away from zero, without going through a float.
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit into TMoney.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    // Money is held in ten-thousandths: 12350 becomes 12400 / 100 = 124 cents, shown as 1.24,
    // while 12349 gives 123 cents, shown as 1.23.
    const std::uint64_t cents = (magnitude + 50) / 100;
    QString text = QString::number(cents / 100) + AppFormatSettings().decimalSeparator
                   + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

TMoney MoneyOfEditText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return kNoPrice;
    double amount = 0;
    if (!TryTextToFloat(trimmed, AppFormatSettings().decimalSeparator, amount))
        return kNoPrice;
    return AmountToMoney(amount).value_or(kNoPrice);
}

int SteppedIssueNr(int value)
{
    return value == kNoIssueNr + 1 || value == INT_MIN ? 0 : value;
}

// --- Read state ---

bool ReadItOfTimesRead(int timesRead)
{
    return timesRead > 0;
}

int TimesReadOfReadIt(bool readIt)
{
    return readIt ? 1 : 0;
}

bool StampReadingDateOnReadIt(bool readIt, bool settingOn, bool readingDateEmpty)
{
    return readIt && settingOn && readingDateEmpty;
}

bool ReadItOfRating(int rating, bool settingOn)
{
    return rating > 0 && settingOn;
}

// --- Opening addresses ---

namespace {

TUrlOpener& UrlOpener()
{
    static TUrlOpener opener;
    return opener;
}

bool OpenChecked(const QUrl& target)
{
    if (!target.isValid() || target.isEmpty())
        return false;
    // An empty std::function tests false, so installing one brings the desktop back.
    if (const TUrlOpener& opener = UrlOpener())
        return opener(target);
    return QDesktopServices::openUrl(target);
}

} // namespace

void SetComicUrlOpener(TUrlOpener opener)
{
    UrlOpener() = std::move(opener);
}

bool OpenWebLink(const QString& address)
{
    return OpenChecked(WebLinkTarget(address));
}

bool OpenMediaLink(const QString& path)
{
    return OpenChecked(MediaLinkTarget(path));
}
