// The batch link command: the selection's unlinked comics go to the batch
// link dialog; the online ids it writes are saved whatever the user answers
// about fetching the details.
#include "ui/main/fMain.h"

#include "model/cData.h"

void TfmMain::cmdBatchLinkClick()
{
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, true);
    LinkItems(selected);
}

void TfmMain::cmdMatchSelectedIssuesClick()
{
    // The items for update: the selected main items, else the current item.
    TDataRefList items(nullptr, nullptr);
    GetItemsForUpdate(items);
    LinkItems(items);
}

void TfmMain::LinkItems(TDataRefList& selected)
{
    CheckDemoDatabase();
    if (selected.Count() == 0)
        return;
    TDataItem* selectItem = GetCurrentItem();
    SaveState();
    DeactivateScannerInput();
    MatchUnlinkedItems(selected, selectItem);
    ActivateScannerInput();
    SaveDatabase();
    RefreshCollectionTree();
    RefreshListTree();
    RestoreState(selectItem, true, false);
    UpdateInterface();
}
