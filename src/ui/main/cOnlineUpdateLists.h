#pragma once
// The main window's update runs over the online layer's lists: comic
// details one by one or in batches, market values and key information. The
// items' own log lines go to the log; the run's error, or how far a stopped
// run got, reaches the window once at the end.
#include "ui/main/cUpdateList.h"

#include <QObject>
#include <functional>
#include <memory>

namespace ik::online {
class TTesselUpdateList;
}
class TValueUpdateList;
class TKeyUpdateList;

class TOnlineUpdateList final : public TTesselUpdateList {
public:
    using TRunLog = std::function<void(const QString& message, bool isError, int errorCode)>;

    TOnlineUpdateList(TUpdateListKind kind, QObject* owner, TRunLog runLog);
    ~TOnlineUpdateList() override;

    void AddUpdate(TDataItem* item, int onlineId) override;
    void AddValueUpdate(TDataItem* item, int onlineId, const QString& gradeName, int slabbed) override;
    int UpdateCount() const override;
    void SetShowProgress(bool show, const QString& caption) override;
    void UpdateCollection() override;
    int UpdatedItems() const override;
    bool Cancelled() const override;
    int LastError() const override { return mLastErrorCode; }
    int UpdatedValueCount() const override;
    void SetMessage(const QString& text) override;

    ik::online::TTesselUpdateList& Online() const { return *mList; }
    TValueUpdateList* Values() const;
    TKeyUpdateList* Keys() const;

private:
    std::unique_ptr<ik::online::TTesselUpdateList> mList;
    TRunLog mRunLog;
    QString mLastError;
    int mLastErrorCode = 0;
};

// The online requests the comic screen makes through its services (the
// creators' and characters' online ids, a market value refresh) and the
// missing-issues add-screen hook, installed once by the main window.
void InstallOnlineUpdateServices();
