// The batch link command: the selection's unlinked comics go to the batch
// link dialog; the online ids it writes are saved whatever the user answers
// about fetching the details.
#include "ui/main/fMain.h"

#include "model/cData.h"

void TfmMain::cmdBatchLinkClick()
{
    CheckDemoDatabase();
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, true);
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
