/*
 * Holds the rules for comic data that passes to or from XML: id and path conversion, which
 * downloaded values to accept, and the short texts that list issue numbers. The free functions
 * keep no state; the back cover rule also reads ComicPrefs. TSeriesIssueRuns keeps entries per
 * series and turns them into texts through MakeIssueRunTexts, which sorts them first because
 * IssueRunText relies on that order.
 */
#include "comic/ComicXml.h"

#include "model/cLookupItems.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItem.h"

#include <algorithm>
#include <utility>

// Swaps 13 and 14 and leaves other values alone, so the mapping is its own inverse and
// LabelTypeOfListId can reuse it.
int LabelTypeListId(int labelType)
{
    if (labelType == 13)
        return 14;
    if (labelType == 14)
        return 13;
    return labelType;
}

int LabelTypeOfListId(int listId)
{
    if (listId < 0 || listId > 14)
        return -1;
    return LabelTypeListId(listId);
}

void AddLookupElement(TXmlElement& parent, const QString& tag, TLookupItem* item, int level)
{
    if (!item)
        return;
    TXmlElement child = parent.AppendChild(tag);
    item->AddToXMLNode(child, level);
}

int XmlIntegerOr(const QString& text, int fallback)
{
    bool ok = false;
    // Text such as "12a", an empty text or a number too big for int clears ok and gives the
    // fallback.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

TXmlElement FindOwnElement(const TXmlElement& element, const QString& tag)
{
    const TXmlElement direct = element.FindElement(tag, true);
    return direct.isNull() ? element.FindElement(tag, false) : direct;
}

namespace {

bool IsInternetAddress(const QString& text)
{
    return text.contains(QLatin1String("://")) && !text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

bool StartsWithDriveLetter(const QString& path)
{
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == QLatin1Char(':');
}

} // namespace

QString NormalizeXmlPathForm(const QString& path)
{
    if (path.isEmpty() || IsInternetAddress(path))
        return path;
    QString result = path;
    const bool wasFileURL = result.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive);
    if (wasFileURL)
        result.remove(0, 8);
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (wasFileURL && !StartsWithDriveLetter(result) && !result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));
    return result;
}

QString NormalizeXmlImagePath(const QString& path)
{
    if (path.isEmpty() || IsInternetAddress(path))
        return path;
    QString result = NormalizeXmlPathForm(path);
    // The writer escapes "%" first, then "#"; undone in the opposite order.
    result.replace(QLatin1String("%23"), QLatin1String("#"));
    // A name a%23b is written as a%2523b, and this order restores it; undoing %25 first would
    // leave a%23b to be turned into a#b.
    result.replace(QLatin1String("%25"), QLatin1String("%"));
    return result;
}

bool ShouldUpdateBackCoverValue(bool overwrite, bool updating, int updateMode, const QString& currentBackCover,
                                bool isWraparound)
{
    if (overwrite)
        return true;
    const int addSetting = ComicPrefs ? ComicPrefs->DownloadBackCoverPref() : 0;
    if (updating) {
        if (updateMode == kUpdateLeave)
            return false;
        if (addSetting == dbWrapAround && !isWraparound)
            return false;
        // dbNever is not consulted on an update, only when adding. kUpdateEmptyFields takes the
        // value only while the current back cover is empty.
        return (updateMode == kUpdateEmptyFields && currentBackCover.isEmpty()) || updateMode == kUpdateReplace;
    }
    if (addSetting == dbNever)
        return false;
    return addSetting != dbWrapAround || isWraparound;
}

bool TakeKeyInfo(const TXmlElement& record, int keyRule, bool updating)
{
    if (updating)
        return false;
    switch (keyRule) {
    case kKeyDownloadMajorMinor:
        return true;
    case kKeyDownloadMajor:
        return record.FindElement(QStringLiteral("iskeycomic"), true).Attribute(QStringLiteral("listid")) ==
               QLatin1String("2");
    default:
        return false;
    }
}

// Blanks the key fields of the record when TakeKeyInfo refuses them, which it does on every
// update. The elements stay in place, without their text and listid.
void ApplyKeyInfoRule(TXmlElement record, int keyRule, bool updating)
{
    if (record.isNull() || TakeKeyInfo(record, keyRule, updating))
        return;
    if (TXmlElement categories = record.FindElement(QStringLiteral("keycategories"), true))
        categories.SetText(QString());
    if (TXmlElement key = record.FindElement(QStringLiteral("iskeycomic"), true)) {
        key.RemoveAttribute(QStringLiteral("listid"));
        key.SetText(QString());
    }
    if (TXmlElement reason = record.FindElement(QStringLiteral("keycomicreason"), true))
        reason.SetText(QString());
}

// Expects entries in ascending number order. Numbers 1, 2, 3, 5 give "1-3, 5". If 3 and 4 are on
// order and 1, 2 and 5 are not, the text is "1-2, 3-4*, 5": entering or leaving the on-order state
// closes a run even without a gap.
QString IssueRunText(const std::vector<TIssueRunEntry>& entries)
{
    QString result;
    // Wide enough that "none + 1" cannot overflow.
    const qint64 kNone = kNoIssueNr;
    qint64 runStart = kNone;
    qint64 previous = kNone;
    int previousStatus = 0;
    bool onOrder = false;
    const auto closeRun = [&](const TIssueRunEntry& entry, bool statusChanged) {
        QString piece;
        if (!entry.text.isEmpty() && entry.number == kNone)
            piece = entry.text;
        else if (runStart < previous)
            piece = QStringLiteral("%1-%2").arg(runStart).arg(previous);
        else
            piece = QString::number(runStart);
        result = result.isEmpty() ? piece : QStringLiteral("%1, %2").arg(result, piece);
        if (statusChanged)
            result += QLatin1Char('*');
    };
    for (const TIssueRunEntry& entry : entries) {
        bool onOrderStart = false;
        bool statusChanged = false;
        if (!onOrder && entry.status == csOnOrder) {
            onOrder = true;
            onOrderStart = true;
        } else if (onOrder && entry.status != previousStatus) {
            onOrder = false;
            statusChanged = true;
        }
        // A repeated number is not above previous + 1 and stays in the run, so 1, 1, 2 gives
        // "1-2".
        if (entry.number > previous + 1 || entry.number == kNone || onOrderStart || statusChanged) {
            if (runStart > kNone)
                closeRun(entry, statusChanged);
            runStart = entry.number;
        }
        previous = entry.number;
        previousStatus = entry.status;
    }
    // The loop closes a run only when the next one starts, so the last is still open here. Its
    // star is added separately, as no later entry reports a status change.
    if (runStart != kNone && !entries.empty()) {
        closeRun(entries.back(), false);
        if (entries.back().status == csOnOrder)
            result += QLatin1Char('*');
    }
    return result;
}

void MakeIssueRunTexts(std::vector<TIssueRunEntry> have, std::vector<TIssueRunEntry> want, QString& haveText,
                       QString& wantText)
{
    const auto byNumber = [](const TIssueRunEntry& a, const TIssueRunEntry& b) { return a.number < b.number; };
    std::stable_sort(have.begin(), have.end(), byNumber);
    std::stable_sort(want.begin(), want.end(), byNumber);
    haveText = IssueRunText(have);
    wantText = IssueRunText(want);
}

std::vector<TComic*> TSeriesIssueRuns::TakeComics(const void* series)
{
    const auto found = mSeries.find(series);
    // The list is handed out once: the series stays known, but its stored list is left empty.
    return found == mSeries.end() ? std::vector<TComic*>() : std::exchange(found->second.comics, {});
}

void TSeriesIssueRuns::RunsOf(const void* series, QString& have, QString& want)
{
    const auto found = mSeries.find(series);
    if (found == mSeries.end()) {
        have.clear();
        want.clear();
        return;
    }
    TRuns& runs = found->second;
    // The first request makes the texts and uses up the entries, so they must all be in by then;
    // later calls return the stored texts.
    if (!runs.made) {
        MakeIssueRunTexts(std::move(runs.have), std::move(runs.want), runs.haveText, runs.wantText);
        runs.have.clear();
        runs.want.clear();
        runs.made = true;
    }
    have = runs.haveText;
    want = runs.wantText;
}
