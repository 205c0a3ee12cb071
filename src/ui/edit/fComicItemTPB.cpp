// The comic screen's trade-paperback command and the switch between online
// and custom credits and characters.
#include "ui/edit/fComic.h"
#include "ui/edit/fLookupGrid.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "ui/edit/fComicItemServices.h"
#include "ui/edit/fComicPages.h"

#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

TComicFormServices& ComicFormServices()
{
    static TComicFormServices services;
    return services;
}

void TfmComic::cmdAddTPBIssuesClick()
{
    const auto& addIssues = ComicFormServices().AddTPBIssues;
    TComic* comic = Comic();
    if (!addIssues || !comic)
        return;
    // The add screen takes scans of its own while it is open.
    if (HotkeyRegistered())
        ReleaseHotKey();
    tiScanner->stop();
    TComicSection* main = comic->MainComicSection();
    std::vector<TComic*> added;
    const bool ok = addIssues(this, main ? main->Series() : nullptr, added);
    // Only comics the screen reports as added and that are still in the
    // collection are merged; an id walk would miss them in an empty one.
    TDataListBase* items = Root().ItemList();
    added.erase(std::remove_if(added.begin(), added.end(),
                               [items, comic](TComic* each) {
                                   return !each || each == comic || items->IndexOf(each) < 0;
                               }),
                added.end());
    if (ok && !added.empty()) {
        // What the screen shows goes into the comic first, so that showing
        // it again loses nothing the user typed.
        UpdateItem(mItem, true);
        TDataRefList merged(nullptr, nullptr);
        for (TComic* each : added)
            merged.Add(each);
        comic->MergeAsTPB(merged, true);
        // They leave the collection only when this screen is OKed.
        for (TComic* each : added)
            if (std::find(mTPBMerged.begin(), mTPBMerged.end(), each) == mTPBMerged.end())
                mTPBMerged.push_back(each);
        const bool wasIgnoring = mIgnoreEvents;
        ShowItem(mItem);
        mIgnoreEvents = wasIgnoring;
    }
    AttachBarcodeScanner();
    RegisterHotKeyAgain();
    UpdateInterface();
}

void TfmComic::CommitTPBMerge(bool accepted)
{
    // Taken first: removing may reach this screen again.
    const std::vector<TComic*> merged = std::exchange(mTPBMerged, {});
    if (!accepted)
        return;
    TDataList* items = Root().ItemList();
    const auto& remove = DataItemFormServices().RemoveFromCollection;
    for (TComic* each : merged) {
        // A comic already gone from the collection is skipped.
        if (items->IndexOf(each) < 0)
            continue;
        if (remove) {
            remove(each);
        } else {
            Root().FilteredItemList().Remove(each);
            // Extract hands the comic over; it is freed here.
            std::unique_ptr<TDataItem> gone = items->Extract(each);
        }
    }
}

void TfmComic::SettleBeforeStep()
{
    // The caller keeps the comic with its new sections: the issues merged
    // into it leave the collection now, as OK would take them.
    CommitTPBMerge(true);
}

void TfmComic::CreditsCustomToggled(int grid, bool custom)
{
    TfrmLookupGrid* list = grid == 0 ? mCreditsPage->frmCreditsGrid : mCreditsPage->frmCharactersGrid;
    // Online: the online list is used and the grid is read-only.
    if (custom)
        list->Enable();
    else
        list->Disable();
    if (custom && list->Custom() == cbChecked)
        EnsureCreatorsCharacterIds();
}

void TfmComic::EnsureCreatorsCharacterIds()
{
    TComic* comic = Comic();
    if (mCreatorsCharactersUpdated || !comic || !comic->HasCustomLookupItems())
        return;
    const auto& update = ComicFormServices().UpdateCreatorsCharacterIds;
    if (comic->QZComicID() > 0 && update && update(*comic))
        mCreatorsCharactersUpdated = true;
}
