/*
 * Compares the local comics with the service's and takes the service's values over.
 * DetermineUpdates walks both lists in hash order and passes each pair, or a comic without a
 * partner, to ClassifyItem. FirstDifference is the single definition of "in step": InStep only
 * asks it, CompareItems also logs what it found. ApplyUpdate finds the local comic through the
 * hash index or its online id and updates it with the fields named by ClearSetOf. CreateUpdateList
 * and AddUpdate prepare the online lookups of inserted comics.
 */
#include "sync/cComicTesselXmlProcess.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cLookupItems.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cRootItem.h"
#include "online/cComicIssueUpdate.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <algorithm>

namespace {
using namespace BookFieldID;
using ComicFieldID::dfIssue;
using ComicFieldID::dfIssueExt;
using ComicFieldID::dfReadingDate;
using ComicFieldID::dfReadIt;
using ComicFieldID::dfReadTimes;
using ComicFieldID::dfSeriesGroup;
constexpr int kIndexField = 2;
const QString kIgnoreValue = QStringLiteral("[<<ignorevalue>>]");

QString Text(TComic* comic, int fieldID)
{
    return comic->getValueAsStringByID(fieldID, true);
}

QString Pair(const char* what, const QString& local, const QString& service)
{
    // The three texts go in with one call to arg, so a title that itself contains "%1" or "%2" is
    // not taken for a placeholder.
    return QStringLiteral("%1 do not match [local:\"%2\" <=> KVX Cloud: \"%3\"]")
        .arg(QString::fromLatin1(what), local, service);
}

QString NumberPair(const char* what, qlonglong local, qlonglong service)
{
    return QStringLiteral("%1 do not match [local:%2 <=> KVX Cloud: %3]")
        .arg(QString::fromLatin1(what))
        .arg(local)
        .arg(service);
}

QString DatePair(const char* what, const QString& local, const QString& service)
{
    return Pair(what, local, service) + QStringLiteral(" - Maybe one of the dates is invalid.");
}

// The same pick-list value, or the local one set and equivalent to the service's.
bool SameValue(TDataItem* local, TDataItem* service)
{
    // Two unset values are the same; one set and one unset are not.
    return local == service || (local && service && local->IsEquivalent(service, 50));
}

bool SameDate(const TPartialDate& local, const TPartialDate& service)
{
    return local.GetExactDate() == service.GetExactDate();
}

// For numbers where 0 and negatives both mean "not set": -1 and 0 are the same, 0 and 5 differ.
bool SameOrBothUnset(qlonglong local, qlonglong service)
{
    return local == service || (local <= 0 && service <= 0);
}

// Keeps the internal number for "no issue" out of the log and shows an empty text instead.
QString IssueNumberText(int number)
{
    return number == kNoIssueNr ? QString() : QString::number(number);
}

// Brings both notes to one form before they are compared, so that differing line breaks, outer
// blanks or HTML-encoded characters alone do not cause an update.
QString NotesKey(const QString& notes)
{
    return HTMLDecode(NormalizeLineBreaks(notes.trimmed()));
}

// Same count, and every local tag's whole name among the service's tags.
// Names only: the service does not keep a tag's sort name.
bool SameTags(const TDataRefList& local, const TDataRefList& service)
{
    // With equal counts a search in one direction is enough, as long as no list holds a name
    // twice. The order of the tags does not matter.
    if (local.Count() != service.Count())
        return false;
    for (TDataItem* mine : local) {
        const QString name = mine->DisplayString();
        const bool found = std::any_of(service.begin(), service.end(), [&name](TDataItem* theirs) {
            return SameTextTrimmed(name, theirs->DisplayString(), 0);
        });
        if (!found)
            return false;
    }
    return true;
}

TSection* Main(TComic* comic)
{
    return comic->MainSection();
}
} // namespace

// The root has to be the comic one: ApplyUpdate casts to TComic and the comparison refuses items
// of another type.
std::unique_ptr<TRootItem> TComicTesselExportProcess::CreateTesselRoot()
{
    return std::make_unique<TComicRoot>();
}

TDataItem* TComicTesselExportProcess::FindByTesselHash(TDataItem* service, const TDataListBase& items)
{
    if (!service)
        return nullptr;
    const QString hash = service->StoredTesselHash();
    for (TDataItem* item : items)
        if (item->StoredTesselHash() == hash)
            return item;
    return nullptr;
}

// The checks run in a fixed order and the first mismatch returns, so a pair with several
// differences reports just one. A field added here affects both the decision to update and the log
// text.
QString TComicTesselExportProcess::FirstDifference(TComic* L, TComic* S)
{
    if (!L || !S)
        return (L || S) ? QStringLiteral("One of the comics is missing") : QString();
    TSection* lm = Main(L);
    TSection* sm = Main(S);
    // A negative local id matches whatever the service has. A local 0 against a service 12 does
    // count as a difference.
    if (!(L->QZComicID() < 0 || L->QZComicID() == S->QZComicID()))
        return NumberPair("Kvx ComicIDs", L->QZComicID(), S->QZComicID());
    // Compared without case and outer blanks, while the message shows both values as they are
    // stored.
    if (L->ISBN().trimmed().toLower() != S->ISBN().trimmed().toLower())
        return QStringLiteral("Barcodes do not match [local:\"%1\" <=> KVX Cloud: \"%2\"]").arg(L->ISBN(), S->ISBN());
    if (!SameTextTrimmed(lm->Title(), sm->Title(), 255))
        return QStringLiteral("Titles do not match [local:\"%1\" <=> KVX Cloud: \"%2\"]").arg(lm->Title(), sm->Title());
    // Only an empty local sort title against a service one counts.
    // The local sort title as the comic sends it: the title when none is typed.
    const QString localSort = lm->TitleSort().isEmpty() ? lm->Title() : lm->TitleSort();
    // A local sort text that is not blank passes whatever the service holds. With title "Saga", no
    // sort title typed and "Saga, The" at the service, localSort is "Saga" and the pair is in
    // step. The ignore value on either side passes too.
    const bool sortSame = SameTextTrimmed(localSort, sm->TitleSort(), 255) || !localSort.trimmed().isEmpty()
        || localSort == kIgnoreValue || sm->TitleSort() == kIgnoreValue;
    if (!sortSame)
        return Pair("Sort Titles", localSort, sm->TitleSort());
    if (L->IssueNr() != S->IssueNr())
        return Pair("Issue Numbers", IssueNumberText(L->IssueNr()), IssueNumberText(S->IssueNr()));
    if (L->IssueExt().trimmed().toLower() != S->IssueExt().trimmed().toLower())
        return Pair("Issue Extensions", L->IssueExt(), S->IssueExt());
    if (!SameDate(L->PublicationDate(), S->PublicationDate()))
        return DatePair("Cover Dates", L->PublicationDate().DisplayString(), S->PublicationDate().DisplayString());
    if (!SameValue(L->Publisher(), S->Publisher()))
        return Pair("Publishers", Text(L, dfPublisher), Text(S, dfPublisher));
    TSeriesLookupItem* ls = lm->Series();
    TSeriesLookupItem* ss = sm->Series();
    // The name or the series id is enough. A series renamed on one side but with the same id is no
    // difference; a series set on one side only is.
    const bool seriesSame = ls == ss
        || (ls && ss
            && (SameTextTrimmed(ls->DisplayString(), ss->DisplayString(), 255) || ls->KvxSeriesID() == ss->KvxSeriesID()));
    if (!seriesSame)
        return Pair("Series", ls ? ls->DisplayString() : QString(), ss ? ss->DisplayString() : QString());
    if (!SameOrBothUnset(lm->MyRating(), sm->MyRating()))
        return NumberPair("Ratings", lm->MyRating(), sm->MyRating());
    if (L->index() != S->index())
        return NumberPair("Indexes", L->index(), S->index());
    if (!SameValue(L->Location(), S->Location()))
        return Pair("Locations", Text(L, dfLocation), Text(S, dfLocation));
    if (L->CollectionStatus() != S->CollectionStatus())
        return Pair("Collection Statuses", Text(L, dfCollectionStatus), Text(S, dfCollectionStatus));
    if (!SameValue(L->_Owner(), S->_Owner()))
        return Pair("Owners", Text(L, dfOwner), Text(S, dfOwner));
    if (!SameValue(L->Store(), S->Store()))
        return Pair("Stores", Text(L, dfStore), Text(S, dfStore));
    if (!SameValue(L->Format(), S->Format()))
        return Pair("Formats", Text(L, dfFormat), Text(S, dfFormat));
    // A price of 0 and a negative one are the same here, although ClearSetOf treats only the
    // negative one as missing.
    if (!SameOrBothUnset(L->CurrentPrice(), S->CurrentPrice()))
        return Pair("Current Prices", Text(L, dfCurrentPrice), Text(S, dfCurrentPrice));
    if (!SameOrBothUnset(L->PurchasePrice(), S->PurchasePrice()))
        return Pair("Purchase Prices", Text(L, dfPurchasePrice), Text(S, dfPurchasePrice));
    if (!SameDate(L->PurchaseDate(), S->PurchaseDate()))
        return DatePair("Purchase Dates", L->PurchaseDate().DisplayString(), S->PurchaseDate().DisplayString());
    // Only read or unread counts: 1 reading against 3 is in step, 0 against 1 is not.
    if ((L->ReadTimes() > 0) != (S->ReadTimes() > 0))
        return QStringLiteral("Read It values do not match [local:\"%1\" <=> KVX Cloud: \"%2\"]")
            .arg(Text(L, dfReadIt), Text(S, dfReadIt));
    if (!SameDate(L->ReadingDate(), S->ReadingDate()))
        return DatePair("Reading Dates", L->ReadingDate().DisplayString(), S->ReadingDate().DisplayString());
    // The message leaves the texts out, so notes do not end up in the sync log.
    if (NotesKey(lm->Notes()) != NotesKey(sm->Notes()))
        return QStringLiteral("Notes fields do not match - Check for special characters in the notes.");
    if (!SameTags(L->Tag(), S->Tag()))
        return Pair("Tags", Text(L, dfTag), Text(S, dfTag));
    if (L->Quantity() != S->Quantity())
        return NumberPair("Quantities", L->Quantity(), S->Quantity());
    if (!SameValue(L->SeriesGroup(), S->SeriesGroup()))
        return Pair("Series Groups", Text(L, dfSeriesGroup), Text(S, dfSeriesGroup));
    return QString();
}

// The silent form of CompareItems: no log line and no match text on the comics. The test of both
// pointers is needed because FirstDifference also returns an empty text when both are null.
bool TComicTesselExportProcess::InStep(TDataItem* local, TDataItem* service)
{
    auto* L = dynamic_cast<TComic*>(local);
    auto* S = dynamic_cast<TComic*>(service);
    return L && S && FirstDifference(L, S).isEmpty();
}

// True means no change is needed. A pair with one side missing, or with an item that is not a
// comic, returns false without a log line, as there are no fields to name.
bool TComicTesselExportProcess::CompareItems(TDataItem* local, TDataItem* service, bool up)
{
    if (!local || !service)
        return !local && !service;
    auto* L = dynamic_cast<TComic*>(local);
    auto* S = dynamic_cast<TComic*>(service);
    if (!L || !S)
        return false;
    const QString difference = FirstDifference(L, S);
    if (difference.isEmpty())
        return true;
    TSeriesLookupItem* series = Main(L)->Series();
    const QString seriesText = series ? series->DisplayString() : QString();
    const QString tabs = QStringLiteral("\t\t");
    const QString line = up ? QStringLiteral("Synching Up To KVX Cloud: [%1]").arg(difference) + tabs
                                  + QStringLiteral("[Series: %1]").arg(seriesText) + tabs
                                  + QStringLiteral("[Issue: %1]").arg(Text(L, dfIssue))
                            : QStringLiteral("Synching Down From KVX Cloud: [%1]").arg(difference) + tabs
                                  + QStringLiteral("[Series:%1]").arg(seriesText) + tabs
                                  + QStringLiteral("[Issue: %1]").arg(Text(L, dfIssue));
    // Both comics carry the reason and the direction, so it can be read from either side of the
    // pair later.
    const QString failText = (up ? QStringLiteral("Up: %1") : QStringLiteral("Down: %1")).arg(difference);
    L->SetMatchFail(failText);
    S->SetMatchFail(failText);
    Log(line);
    return false;
}

// Merges two lists that must be sorted by the same hash order as CompareTextLocale gives;
// otherwise partners are passed by. With locals B, D and service A, B, E the calls are (none, A),
// (B, B), (D, none) and (none, E), where D is left out if PairedInStep accepts it.
void TComicTesselExportProcess::DetermineUpdates(bool up)
{
    if (!mList)
        return;
    // The pairing walks sorted copies: the collection's list keeps its order.
    const TDataRefList& locals = SortedLocals();
    TDataList& service = TesselList();
    service.SortOnTesselHash();
    int s = 0;
    const int serviceCount = service.Count();
    const int localCount = locals.Count();
    SetSubBarVisible(true);
    SetMaxValueSub(localCount - 1);
    for (int l = 0; l < localCount; ++l) {
        // A stop also skips the leftover service comics below, so the classification is then
        // incomplete.
        if (Stopped())
            return;
        TDataItem* local = locals.getItem(l);
        const QString hash = local->TesselHash();
        // Service comics whose hash sorts before this local one can have no partner further on,
        // because the locals only ascend.
        while (s < serviceCount && CompareTextLocale(service.getItem(s)->TesselHash(), hash) < 0)
            ClassifyItem(up, nullptr, service.getItem(s++));
        if (s < serviceCount && CompareTextLocale(service.getItem(s)->TesselHash(), hash) == 0) {
            // The first local of a hash takes every service comic with that hash. A second local
            // with the same hash finds none left and goes to PairedInStep.
            while (s < serviceCount && CompareTextLocale(service.getItem(s)->TesselHash(), hash) == 0)
                ClassifyItem(up, local, service.getItem(s++));
        } else if (!PairedInStep(local)) {
            ClassifyItem(up, local, nullptr);
        }
        // Updates the bar at items 0, 256, 512 and so on, to keep its cost out of the loop.
        if ((l & 255) == 0)
            UpdateProgressBarSub(l);
    }
    // What remains sorts after the last local comic and has no partner.
    for (; s < serviceCount; ++s)
        ClassifyItem(up, nullptr, service.getItem(s));
}

TDataItem* TComicTesselExportProcess::LocalByHash(const QString& hash)
{
    TRootItem* root = CollectionRoot();
    const TDataListBase* items = root ? root->ItemList() : nullptr;
    if (!items)
        return nullptr;
    // The index holds bare pointers into the list, so it is built anew when the list is another
    // one or its membership version has moved on.
    if (items != mIndexedList || items->MembersVersion() != mIndexedVersion) {
        mHashIndex.clear();
        mHashIndex.reserve(items->Count());
        for (TDataItem* item : *items)
            if (!item->StoredTesselHash().isEmpty() && !mHashIndex.contains(item->StoredTesselHash()))
                mHashIndex.insert(item->StoredTesselHash(), item);
        mIndexedList = items;
        mIndexedVersion = items->MembersVersion();
    }
    // An unknown hash gives null, the default value of the pointer type.
    return hash.isEmpty() ? nullptr : mHashIndex.value(hash);
}

// Each field is tested against its own mark for "no value": index and prices are missing below 0,
// so a price of 0 is kept as a value, while for the read count 0 itself is the missing value.
// Texts are not trimmed, so one made of blanks is not cleared.
TIDSet TComicTesselExportProcess::ClearSetOf(TComic* S)
{
    TIDSet clear;
    if (!S)
        return clear;
    TSection* main = Main(S);
    const auto clearWhen = [&clear](bool lacks, int fieldID) {
        if (lacks)
            clear.Include(fieldID);
    };
    clearWhen(main->Title().isEmpty(), dfTitle);
    clearWhen(S->IssueNr() == kNoIssueNr, dfIssueNr);
    clearWhen(S->IssueExt().isEmpty(), dfIssueExt);
    clearWhen(S->PublicationDate().IsEmpty(), dfPublicationDate);
    clearWhen(S->ISBN().isEmpty(), dfISBN);
    clearWhen(!main->Series(), dfSeries);
    clearWhen(!S->Format(), dfFormat);
    clearWhen(!S->Publisher(), dfPublisher);
    clearWhen(S->index() < 0, kIndexField);
    clearWhen(!S->_Owner(), dfOwner);
    clearWhen(!S->Location(), dfLocation);
    clearWhen(S->PurchaseDate().IsEmpty(), dfPurchaseDate);
    clearWhen(S->PurchasePrice() < 0, dfPurchasePrice);
    clearWhen(S->CurrentPrice() < 0, dfCurrentPrice);
    clearWhen(!S->Store(), dfStore);
    clearWhen(S->ReadingDate().IsEmpty(), dfReadingDate);
    clearWhen(main->Notes().isEmpty(), dfNotes);
    clearWhen(S->Tag().Count() == 0, dfTag);
    clearWhen(S->ReadTimes() == 0, dfReadTimes);
    clearWhen(!S->SeriesGroup(), dfSeriesGroup);
    return clear;
}

// Never inserts: a service comic without a local partner is passed over.
void TComicTesselExportProcess::ApplyUpdate(TDataItem* service, ik::online::TTesselUpdateList*)
{
    auto* S = dynamic_cast<TComic*>(service);
    TRootItem* root = CollectionRoot();
    if (!S || !root || !root->ItemList())
        return;
    TDataItem* local = LocalByHash(S->StoredTesselHash());
    // The fallback covers a local comic whose stored hash differs from the service's. Only a
    // positive id is looked up.
    if (!local)
        if (auto* comics = dynamic_cast<TComicRoot*>(root); comics && S->QZComicID() > 0)
            local = comics->FindByQZIDs(S->QZComicID());
    if (!local)
        return;
    local->Update(S, ClearSetOf(S));
}

// AddUpdate needs entries of type TComicIssueUpdate, so the list made here has to be one that
// creates them.
std::unique_ptr<ik::online::TTesselUpdateList> TComicTesselExportProcess::CreateUpdateList()
{
    // The run's own log lines are not wanted here.
    return std::make_unique<TComicUpdateList>([](const QString&, bool, int) {}, Owner());
}

void TComicTesselExportProcess::AddUpdate(TDataItem* inserted, ik::online::TTesselUpdateList* updates)
{
    auto* comic = dynamic_cast<TComic*>(inserted);
    // Checked before AddNew, so a comic that cannot be looked up leaves no blank entry in the
    // list.
    if (!comic || !updates || comic->QZComicID() <= 0)
        return;
    auto* update = dynamic_cast<TComicIssueUpdate*>(updates->AddNew());
    if (!update)
        return;
    update->SetUpdateItem(comic);
    update->SetQZComicID(comic->QZComicID());
}
