// Missing issues per linked series, recounted from one reply as often as
// the options change.
#include "online/cMissingUpdate.h"

#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "online/ChunkedUpdateRun.h"
#include "online/UpdateTexts.h"
#include "platform/http/HttpClient.h"
#include "storage/cBookLookups.h"

#include <QSet>
#include <algorithm>

namespace {
// The whole text has to parse: "12" gives 12, while "12A" or "5*" is rejected. On failure value is
// still overwritten, so callers must go by the result.
bool WholeNumber(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && !text.trimmed().isEmpty();
}


} // namespace

// Returns an empty map when there is no root item or item list. Without an active collection, the
// comics of all collections are grouped. The map holds plain pointers, so it is valid only as long
// as the comics are.
TComicsBySeries GroupComicsBySeries()
{
    TComicsBySeries groups;
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return groups;
    TCollectionObject* active = root->ActiveCollection();
    const TDataListBase& items = *root->ItemList();
    // From the last to the first, as the comparison walks them.
    for (int i = items.Count() - 1; i >= 0; --i) {
        auto* comic = dynamic_cast<TComic*>(items.getItem(i));
        if (!comic || (active && comic->Collection() != active))
            continue;
        groups[comic->QZSeriesID()].push_back(comic);
    }
    return groups;
}

namespace {
// The entries' whole numbers (or kNoNumber), in step with the entries.
std::vector<qint64> EntryNumbers(const QStringList& entries)
{
    std::vector<qint64> numbers;
    numbers.reserve(std::size_t(entries.size()));
    for (const QString& entry : entries) {
        qint64 value = 0;
        numbers.push_back(WholeNumber(entry, value) ? value : TIssueNumberField::kNoNumber);
    }
    return numbers;
}

// Declared ahead of its definition because MissingIssuesText calls it first.
QString MissingText(const QStringList& entries, const std::vector<qint64>& numbers, bool shorten, int order);
} // namespace

// For callers that have only the texts; ProcessMissing already knows most of the numbers and calls
// MissingText directly.
QString MissingIssuesText(const QStringList& entries, bool shorten, int order)
{
    return MissingText(entries, EntryNumbers(entries), shorten, order);
}

namespace {
// The numbers must have one value per entry, at the same index. Example with shorten: 1, 2, 3, 5,
// 7, 8 gives "1-3, 5, 7, 8" in order 1 and "8, 7, 5, 3-1" in order -1. A run of two stays two
// entries, as a dash would save nothing.
QString MissingText(const QStringList& entries, const std::vector<qint64>& numbers, bool shorten, int order)
{
    QString text;
    const int count = int(entries.size());
    // Maps a step of the walk to an entry: with three entries and order -1, step 0 reads index 2.
    // The numbers below are indexed the same way, and the two must stay in step.
    const auto at = [&](int k) -> const QString& { return entries[order == -1 ? count - 1 - k : k]; };
    text.reserve(count * 6);
    if (!shorten) {
        for (int k = 0; k < count; ++k) {
            text += at(k);
            text += QLatin1String(", ");
        }
    } else {
        int runStart = 0;
        // Writes the entries from runStart up to end as one piece, followed by a separator;
        // runStart is moved on by the caller.
        const auto closeRun = [&](int end) { // end exclusive
            const int length = end - runStart;
            if (length <= 0)
                return;
            text += at(runStart);
            if (length == 2) {
                text += QLatin1String(", ");
                text += at(runStart + 1);
            } else if (length > 2) {
                text += QLatin1Char('-');
                text += at(end - 1);
            }
            text += QLatin1String(", ");
        };
        qint64 previous = 0;
        bool previousNumber = false;
        for (int k = 0; k < count; ++k) {
            const qint64 value = numbers[std::size_t(order == -1 ? count - 1 - k : k)];
            const bool number = value != TIssueNumberField::kNoNumber;
            // Order doubles as the expected step, so it must be 1 or -1. An entry that is no whole
            // number ends the run on both sides: 4, 5*, 6 stays three entries. Testing
            // previousNumber first also keeps kNoNumber, the smallest qint64, out of the addition.
            const bool continues = k > 0 && number && previousNumber && value == previous + order;
            if (k > 0 && !continues) {
                closeRun(k);
                runStart = k;
            }
            previous = value;
            previousNumber = number;
        }
        // The loop closes a run only when the next one starts, so the last run is still open here.
        if (count > 0)
            closeRun(count);
    }
    // Each piece ends with a comma and a space, so the final two characters go; an empty list
    // leaves nothing to cut.
    if (!text.isEmpty())
        text.chop(2);
    return text;
}
} // namespace

// --- TMissingUpdate ---

std::unique_ptr<TTesselObject> TMissingUpdate::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TMissingUpdate>(std::move(logCallback));
}

void TMissingUpdate::LoadFromXMLNode(const TXmlElement& element)
{
    bool ok = false;
    const int id = element.FirstChildElement(QStringLiteral("id")).Text().toInt(&ok);
    mSeriesId = ok ? id : 0;
    for (const TXmlElement& issue : element.ElementsByTagName(QStringLiteral("issue"))) {
        TIssueNumberField field;
        field.mIssueNr = issue.FirstChildElement(QStringLiteral("nr")).Text();
        field.mIssueExt = issue.FirstChildElement(QStringLiteral("ext")).Text();
        field.mReleased = issue.FirstChildElement(QStringLiteral("isreleased")).Attribute(QStringLiteral("boolvalue"))
            == QLatin1String("1");
        bool ok = false;
        const int number = field.mIssueNr.toInt(&ok);
        // The round trip rejects texts such as "007", which parses to 7 but is not written that
        // way. They keep kNoNumber and are not matched with comic number 7.
        if (ok && QString::number(number) == field.mIssueNr)
            field.mNumber = number;
        mIssueList.push_back(field);
    }
    // Whether two issues give the same text (without and with variants),
    // so a recount knows when it must drop repeats.
    QSet<QString> numbers;
    QSet<QString> texts;
    mDuplicateNumbers = false;
    mDuplicateTexts = false;
    for (const TIssueNumberField& issue : mIssueList) {
        const QString number = issue.mIssueNr.toCaseFolded();
        const QString text = (issue.mIssueNr + QLatin1Char('\n') + issue.mIssueExt).toCaseFolded();
        // Issues 5 A and 5 B share a number but not a text, so they set the first flag alone: a
        // recount must drop repeats when variants are hidden, but not when they are shown.
        mDuplicateNumbers = mDuplicateNumbers || numbers.contains(number);
        mDuplicateTexts = mDuplicateTexts || texts.contains(text);
        numbers.insert(number);
        texts.insert(text);
    }
}

// Works in two passes: the comics first set the missing flag and mark on the loaded issues, then
// the issues are sorted into an owned and a missing list from which the counts and text come. The
// issue list itself is kept, so other options need no new request.
void TMissingUpdate::ProcessMissing(const TMissingOptions& options, const std::vector<TComic*>* comics)
{
    // Flags and marks from an earlier recount would otherwise survive a change of options or
    // comics.
    for (TIssueNumberField& issue : mIssueList) {
        issue.mMissing = true;
        issue.mMark.clear();
    }
    // Declared outside the block because comics may point into this map until the end of the
    // method.
    TComicsBySeries all;
    if (!comics) {
        all = GroupComicsBySeries();
        const auto found = all.constFind(mSeriesId);
        static const std::vector<TComic*> kNone;
        comics = found == all.constEnd() ? &kNone : &*found;
    }
    // A comic on order counts as owned only when showOnOrderMissing is off.
    const auto owned = [&options](TCollectionStatus status) {
        return status == csInCollection || status == csForSale || (!options.showOnOrderMissing && status == csOnOrder);
    };
    // A comic without a number has an empty text, which matches an issue
    // whose number is empty.
    const auto apply = [&](int number, const QString& ext, TCollectionStatus status) {
        // The walk does not stop at the first match: with variants hidden, one comic numbered 5
        // covers each issue 5, whatever its extension. The missing flag is only ever cleared here,
        // so one owned copy is enough, whatever the status of further copies.
        for (TIssueNumberField& issue : mIssueList) {
            const bool same = number == kNoIssueNr ? issue.mIssueNr.isEmpty() : issue.mNumber == number;
            if (!same || (options.showVariant && ext != issue.mIssueExt))
                continue;
            if (owned(status))
                issue.mMissing = false;
            // The mark is independent of ownership, so an issue on order appears as "5*" in
            // whichever list it ends up in.
            if (status == csOnOrder)
                issue.mMark = QStringLiteral("*");
        }
    };
    for (TComic* comic : *comics) {
        if (comic->QZSeriesID() != mSeriesId)
            continue;
        // A TPB with a section list stands for the issues of its sections, each with the status of
        // the TPB; its own issue number is then not applied.
        if (comic->IsTPB() && comic->ComicSectionList()) {
            for (TDataItem* item : *comic->ComicSectionList())
                if (auto* section = dynamic_cast<TComicSection*>(item))
                    apply(section->IssueNr(), section->IssueExt(), comic->CollectionStatus());
        } else {
            apply(comic->IssueNr(), comic->IssueExt(), comic->CollectionStatus());
        }
    }
    QStringList ownedList;
    QStringList missingList;
    ownedList.reserve(qsizetype(mIssueList.size()));
    missingList.reserve(qsizetype(mIssueList.size()));
    // Case-folded texts already in each list: a set, not a walk of the list,
    // and none at all when no two issues can give the same text.
    const bool dedupe = options.showVariant ? mDuplicateTexts : mDuplicateNumbers;
    QSet<QString> ownedSeen;
    QSet<QString> missingSeen;
    std::vector<qint64> missingNumbers;
    missingNumbers.reserve(mIssueList.size());
    for (const TIssueNumberField& issue : mIssueList) {
        // Unreleased issues are left out of both lists, so they enter neither count.
        if (!options.showFuture && !issue.mReleased)
            continue;
        QString text = issue.mIssueNr;
        if (options.showVariant && !issue.mIssueExt.isEmpty())
            text += issue.mIssueExt;
        if (!issue.mMark.isEmpty())
            text += issue.mMark;
        QStringList& target = issue.mMissing ? missingList : ownedList;
        // Repeats are tracked per list, since a text may occur once among the owned and once among
        // the missing issues.
        QSet<QString>& seen = issue.mMissing ? missingSeen : ownedSeen;
        // Plain numbers (most issues) have no case to fold.
        if (dedupe) {
            const bool letters = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
            const QString folded = letters ? text.toCaseFolded() : text;
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
        }
        target << text;
        // Exactly one number is added per missing text, after repeats are dropped, which keeps
        // missingNumbers in step with missingList as MissingText requires.
        if (issue.mMissing) {
            // The parsed number serves when the text is the bare number.
            qint64 value = 0;
            // Equal length means no extension or mark was appended. Otherwise the text is parsed:
            // "5*" gives kNoNumber and breaks a run, while "007", which has no mNumber, still
            // joins one as 7.
            if (text.size() == issue.mIssueNr.size() && issue.mNumber != TIssueNumberField::kNoNumber)
                missingNumbers.push_back(issue.mNumber);
            else
                missingNumbers.push_back(WholeNumber(text, value) ? value : TIssueNumberField::kNoNumber);
        }
    }
    // The counts are the list sizes after filtering and dropping repeats, so they can be lower
    // than the number of loaded issues and change with the options.
    mHaveCount = int(ownedList.size());
    mMissingCount = int(missingList.size());
    mMissingString = MissingText(missingList, missingNumbers, options.shortenSequences, options.order);
}

// --- TMissingUpdateList ---

TMissingUpdateList::TMissingUpdateList(TLogCallback logCallback, QObject* ownerForm)
    : TTesselUpdateList(std::move(logCallback), ownerForm)
{
}

void TMissingUpdateList::CancelProcess()
{
    // Interrupts the HTTP client before the base class does its own cancelling, so a request in
    // progress is not waited for.
    SharedHttpClient().Interrupt();
    TTesselUpdateList::CancelProcess();
}

std::unique_ptr<TTesselUpdate> TMissingUpdateList::CreateNew() const
{
    return std::make_unique<TMissingUpdate>(mLogCallback);
}

// Returns null, and adds nothing, for an item that is not a series or has no positive online id;
// callers have to expect that.
TTesselUpdate* TMissingUpdateList::AddNewUpdate(TDataItem* item)
{
    auto* series = dynamic_cast<TSeriesLookupItem*>(item);
    if (!series || series->KvxSeriesID() <= 0)
        return nullptr;
    auto* update = static_cast<TMissingUpdate*>(AddNew());
    update->SetUpdateItem(series);
    update->SetSeriesId(series->KvxSeriesID());
    return update;
}

// Appends to mIdList without emptying it, so UpdateCollection clears the list first. Repeated
// series are requested once.
void TMissingUpdateList::GenerateIdList()
{
    for (int i = 0; i < GetCount(); ++i)
        if (const int id = getMissing(i)->SeriesId(); id > 0)
            mIdList << QString::number(id);
    mIdList.sort();
    mIdList.removeDuplicates();
}

void TMissingUpdateList::SortBySeriesName()
{
    // An update without a lookup item compares as an empty name, and equal names keep their
    // previous order.
    std::stable_sort(mList.begin(), mList.end(), [](TTesselUpdate* a, TTesselUpdate* b) {
        auto* sa = dynamic_cast<TLookupItem*>(a->UpdateItem());
        auto* sb = dynamic_cast<TLookupItem*>(b->UpdateItem());
        const QString left = sa ? sa->GetSortName().toLower() : QString();
        const QString right = sb ? sb->GetSortName().toLower() : QString();
        return QString::localeAwareCompare(left, right) < 0;
    });
}

void TMissingUpdateList::ProcessAll(const TMissingOptions& options)
{
    const TComicsBySeries groups = GroupComicsBySeries();
    static const std::vector<TComic*> kNone;
    for (int i = 0; i < GetCount(); ++i) {
        TMissingUpdate* update = getMissing(i);
        const auto found = groups.constFind(update->SeriesId());
        // A series without comics gets the empty list instead of null, because null would make
        // ProcessMissing group the whole collection again for that series.
        update->ProcessMissing(options, found == groups.constEnd() ? &kNone : &*found);
    }
}

void TMissingUpdateList::BuildRequest(TKvxXmlStream& stream)
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caMissingIssues);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteLine(QStringLiteral("<serieslist>"));
    // Takes ids from the end of the list until 200 are written, none are left or the run is
    // stopped: 450 ids make requests of 200, 200 and 50. A stop ends the loop early, but the
    // closing tags are still written.
    for (int i = 0; i < kChunkSize && !mIdList.isEmpty() && !Stopped(); ++i)
        stream.WriteElement(QStringLiteral("seriesid"), mIdList.takeLast());
    stream.WriteLine(QStringLiteral("</serieslist>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
}

// Loads the issue lists only. Counts and missing text stay as they were until ProcessAll or
// ProcessMissing runs afterwards.
TDataItem* TMissingUpdateList::UpdateCollection(bool /*linkOnly*/)
{
    mUpdatedItems = 0;
    SetMaxValue(GetCount());
    InitProcess();
    mIdList.clear();
    GenerateIdList();
    TDataItem* result = nullptr;
    const TChunkedRunOutcome outcome = RunChunkedRequests(
        *this, [this] { return int(mIdList.size()); }, [this](TKvxXmlStream& stream) { BuildRequest(stream); },
        [this, &result](const TXmlDocument& document) {
            // Reset per reply, so the returned item comes from the last reply processed and is
            // null if that one matched no update.
            result = nullptr;
            for (const TXmlElement& element : document.DocumentElement().ElementsByTagName(QStringLiteral("series"))) {
                bool ok = false;
                int id = element.FirstChildElement(QStringLiteral("id")).Text().toInt(&ok);
                if (!ok)
                    id = 0;
                // No early exit after a match: the ids were sent without duplicates, but several
                // updates may share a series and each needs the issues.
                for (int i = 0; i < GetCount(); ++i)
                    if (TMissingUpdate* update = getMissing(i); update->SeriesId() == id) {
                        update->LoadFromXMLNode(element);
                        result = update->UpdateItem();
                    }
            }
            // Progress is the number of updates less the ids not yet requested: with 450 different
            // series, the first reply moves it to 200.
            UpdateProgressBar(GetCount() - int(mIdList.size()));
        });
    mRunError = outcome.errorText;
    // Called after a successful run too, with an empty text and false as the error flag.
    if (mLogCallback)
        mLogCallback(mRunError, !mRunError.isEmpty(), outcome.errorCode);
    mIdList.clear();
    ExitProcess();
    return result;
}
