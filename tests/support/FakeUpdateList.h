#pragma once
// An update list for tests: it records the updates the window puts in, and
// its run succeeds for the items it is told to, fails with an error code, or
// is cancelled after a number of updates.
#include "ui/main/cUpdateList.h"

#include <QString>
#include <functional>
#include <vector>

namespace ik::test {

class TFakeUpdateList : public TTesselUpdateList {
public:
    enum class TOutcome { Succeed, Fail, Cancel };
    struct TRecord {
        TDataItem* item = nullptr;
        int onlineId = 0;
        QString gradeName;
        int slabbed = -1;
    };

    explicit TFakeUpdateList(TUpdateListKind kind, std::vector<TRecord>* log = nullptr)
        : TTesselUpdateList(kind), mLog(log)
    {
    }

    void AddUpdate(TDataItem* item, int onlineId) override { Record({item, onlineId, {}, -1}); }
    void AddValueUpdate(TDataItem* item, int onlineId, const QString& gradeName, int slabbed) override
    {
        Record({item, onlineId, gradeName, slabbed});
    }
    int UpdateCount() const override { return int(updates.size()); }
    void SetShowProgress(bool show, const QString& caption) override
    {
        progress = show;
        progressCaption = caption;
    }
    void UpdateCollection() override
    {
        ++runs;
        const int total = int(updates.size());
        const int done = outcome == TOutcome::Cancel ? std::min(cancelAfter, total) : total;
        for (int i = 0; i < done; ++i)
            if (onUpdate)
                onUpdate(updates[std::size_t(i)]);
        updated = outcome == TOutcome::Fail ? 0 : done;
    }
    int UpdatedItems() const override { return updated; }
    bool Cancelled() const override { return outcome == TOutcome::Cancel; }
    int LastError() const override { return outcome == TOutcome::Fail ? errorCode : 0; }
    int UpdatedValueCount() const override { return updated; }

    std::vector<TRecord> updates;
    TOutcome outcome = TOutcome::Succeed;
    int cancelAfter = 0;
    int errorCode = 42;
    int updated = 0;
    int runs = 0;
    bool progress = false;
    QString progressCaption;
    // Applies one update to its item (the test's stand-in for the download).
    std::function<void(const TRecord&)> onUpdate;

private:
    void Record(const TRecord& record)
    {
        updates.push_back(record);
        if (mLog)
            mLog->push_back(record);
    }
    std::vector<TRecord>* mLog;
};

} // namespace ik::test
