#pragma once
// The comic layer of the older whole-list sync: a comic root for the
// service's comics, the pairing of both lists by hash, the field-by-field
// comparison of a pair (with its line in the sync log), the service's
// values taken into a local comic, and the online updates that complete
// comics a download added.
#include "model/cData.h"
#include "sync/cTesselXmlProcess.h"

#include <QHash>

class TComic;
class TDataListBase;

class TComicTesselExportProcess : public TTesselExportProcess {
public:
    using TTesselExportProcess::TTesselExportProcess;

    std::unique_ptr<TRootItem> CreateTesselRoot() override;
    bool CompareItems(TDataItem* local, TDataItem* service, bool up) override;
    bool InStep(TDataItem* local, TDataItem* service) override;
    void DetermineUpdates(bool up) override;
    void ApplyUpdate(TDataItem* service, ik::online::TTesselUpdateList* updates) override;
    std::unique_ptr<ik::online::TTesselUpdateList> CreateUpdateList() override;
    void AddUpdate(TDataItem* inserted, ik::online::TTesselUpdateList* updates) override;

    // The first item of the list with the service comic's hash (exact,
    // case-sensitive); nil for a nil comic or when none matches.
    static TDataItem* FindByTesselHash(TDataItem* service, const TDataListBase& items);
    // The first difference of the pair, as the log says it; empty when the
    // pair needs no change. Either nil: empty exactly when both are.
    static QString FirstDifference(TComic* local, TComic* service);
    // The fields a service comic lacks, which an update clears.
    static TIDSet ClearSetOf(TComic* service);

private:
    // The collection's first item of a hash (exact), through an index built
    // once per membership of the list, not a walk per service comic.
    TDataItem* LocalByHash(const QString& hash);

    QHash<QString, TDataItem*> mHashIndex;
    const TDataListBase* mIndexedList = nullptr;
    std::uint64_t mIndexedVersion = 0;
};
