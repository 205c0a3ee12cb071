/*
 * Carries one comic from the cloud over into its local counterpart. ApplyCloudItem asks ClearSetOf
 * which fields the cloud leaves empty, settles flags and links, lets Update copy and clear, and
 * merges collection and loans last. TakeOverItemIDs and CreateItemUpdate both work on the comic's
 * online id, the second to prepare an online lookup. RegisterComicCloudSync has to run before a
 * factory is asked for a process.
 */
#include "sync/cComicCloudSync.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "global/dGlobal.h"
#include "model/cCheckField.h"
#include "model/cCredits.h"
#include "model/cURLItem.h"
#include "online/cComicIssueUpdate.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

namespace {

// Field ids whose empty cloud value clears the local one.
constexpr int kClearedWhenEmpty[] = {3,   38,  111, 39,  51,  10,  11,  13,  2,   29,  57,  25,  155, 21,  22,
                                     24,  143, 30,  65,  145, 109, 110, 133, 134, 135, 108, 23,  141, 151, 154,
                                     18,  20,  6,   31,  26,  160, 161, 162, 163, 19,  166, 167, 172, 173, 171};
// Credit roles cleared only when the cloud's credits are the user's own.
constexpr int kCreditRoles[] = {15,  47,  42,  43,  44,  45,  46,  106, 114, 116,
                                117, 118, 119, 124, 125, 126, 127, 128, 136, 48};
// Numbers whose 0 means "no value".
constexpr int kZeroIsEmpty[] = {155, 145, 26, 173, 171};
// Numbers whose negative means "no value".
constexpr int kNegativeIsEmpty[] = {2, 21, 22, 23, 160};
const QString kUrlType = QStringLiteral("URL");

// Judges emptiness by the trimmed text. "0" in field 26 and "-1" in field 21 count as empty, while
// "0" in field 3 is a value. A field belongs in one of the two number lists at most, since the
// first list that holds it decides.
bool IsEmptyValue(TDataItem* item, int fieldID)
{
    const QString text = item->getValueAsStringByID(fieldID, true).trimmed();
    if (text.isEmpty())
        return true;
    if (fieldID == 38 && text == QLatin1String("-2147483647"))
        return true;
    for (int id : kZeroIsEmpty)
        if (id == fieldID)
            return text == QLatin1String("0");
    for (int id : kNegativeIsEmpty)
        if (id == fieldID)
            return text.startsWith(QLatin1Char('-'));
    return false;
}

} // namespace

TIDSet TComicCloudSyncProcess::ClearSetOf(TDataItem* cloudItem)
{
    TIDSet clear;
    auto* comic = dynamic_cast<TComic*>(cloudItem);
    if (!comic)
        return clear;
    for (int id : kClearedWhenEmpty)
        if (IsEmptyValue(comic, id))
            clear.Include(id);
    if (TComicSection* main = comic->MainComicSection()) {
        // An empty role clears the local one only if the cloud's credits are custom; otherwise the
        // local credits stay. Field 49 follows the same rule with the characters.
        if (main->Credits().IsCustom())
            for (int id : kCreditRoles)
                if (comic->getValueAsStringByID(id, true).isEmpty())
                    clear.Include(id);
        if (main->Characters().IsCustom() && comic->getValueAsStringByID(49, true).isEmpty())
            clear.Include(49);
    }
    return clear;
}

// Alters the cloud comic on the way: its flags are grayed and its links emptied, so it no longer
// holds what the cloud sent.
void TComicCloudSyncProcess::ApplyCloudItem(TDataItem* localItem, TDataItem* cloudItem)
{
    auto* local = dynamic_cast<TComic*>(localItem);
    auto* cloud = dynamic_cast<TComic*>(cloudItem);
    if (!local || !cloud)
        return;
    // Taken before the cloud comic is altered below, so the set reflects the values as they
    // arrived.
    const TIDSet clear = ClearSetOf(cloud);
    // The local comic keeps its own two flags.
    cloud->SetWraparoundCover(cbGrayed);
    cloud->SetTPB(cbGrayed);
    // Only links of type "URL" travel through the cloud.
    if (TTypedURLList* cloudLinks = cloud->GetLinks()) {
        if (TTypedURLList* localLinks = local->GetLinks()) {
            if (cloudLinks->CountForType(kUrlType) > 0)
                localLinks->ReplaceForType(kUrlType, cloudLinks);
            else
                localLinks->ClearURLType(kUrlType);
        }
        // Emptied only after ReplaceForType has read it, and before Update, so that Update finds
        // no cloud links to bring over.
        cloudLinks->ClearAndFree();
    }
    local->Update(cloud, clear);
    if (TComicSection* main = local->MainComicSection()) {
        main->Credits().SortBySequenceNumbers();
        main->Characters().SortBySequenceNumbers();
    }
    MergeCollection(local, cloud);
    MergeLoans(local, cloud);
}

void TComicCloudSyncProcess::TakeOverItemIDs(TDataItem* localItem, TDataItem* cloudItem)
{
    auto* local = dynamic_cast<TComic*>(localItem);
    auto* cloud = dynamic_cast<TComic*>(cloudItem);
    // An id of 0 means the cloud has none, and the local id stays.
    if (local && cloud && cloud->QZComicID() != 0)
        local->SetQZComicID(cloud->QZComicID());
}

// Returns an update even for an item without a positive id, but then with no update item set;
// callers check UpdateItem() before using it. The message callback holds this process, which must
// outlive the update.
std::unique_ptr<TTesselUpdate> TComicCloudSyncProcess::CreateItemUpdate(TDataItem* item)
{
    auto update = std::make_unique<TComicIssueUpdate>(
        [this](const QString& message, bool, int) { DoProgressMessageSub(message); });
    auto* comic = dynamic_cast<TComic*>(item);
    if (comic && comic->QZComicID() > 0) {
        update->SetUpdateItem(comic);
        update->SetQZComicID(comic->QZComicID());
    }
    return update;
}

void RegisterComicCloudSync()
{
    SetCloudSyncEngineFactory([](bool silent) { return std::make_unique<TComicCloudSyncProcess>(silent); });
    TdmGlobal::SetCloudSyncFactory(
        [](bool silent) -> std::unique_ptr<TCloudSyncProcess> { return std::make_unique<TComicCloudSyncProcess>(silent); });
}
