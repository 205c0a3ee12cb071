#pragma once
// The process every holder makes: the engine with the comic's own part,
// how a comic from the cloud replaces the local one, the conflict case and
// the completion of comics new from the cloud.
#include "sync/cCloudSync.h"

class TComicCloudSyncProcess : public TCloudSync {
public:
    explicit TComicCloudSyncProcess(bool silent) : TCloudSync(silent) {}

    void ApplyCloudItem(TDataItem* localItem, TDataItem* cloudItem) override;
    void TakeOverItemIDs(TDataItem* localItem, TDataItem* cloudItem) override;
    std::unique_ptr<TTesselUpdate> CreateItemUpdate(TDataItem* item) override;

    // The field ids a cloud comic clears in the local one (its empty values).
    static TIDSet ClearSetOf(TDataItem* cloudItem);
};

// Registers the comic process as every holder's factory (the global data
// module's cover upload included).
void RegisterComicCloudSync();
