#pragma once
// An update run against the online database as the main window drives it:
// the window puts one update per linked item into it, runs it under its
// progress window and reads back what it did. The online layer supplies the
// lists; a window without it has none to run.
#include <QString>

class TDataItem;

enum class TUpdateListKind { Comic, Batch, Key, Value };

class TTesselUpdateList {
public:
    explicit TTesselUpdateList(TUpdateListKind kind) : mKind(kind) {}
    virtual ~TTesselUpdateList() = default;
    TTesselUpdateList(const TTesselUpdateList&) = delete;
    TTesselUpdateList& operator=(const TTesselUpdateList&) = delete;

    TUpdateListKind Kind() const { return mKind; }
    // One update of the item from the online entry of that id.
    virtual void AddUpdate(TDataItem* item, int onlineId) = 0;
    // A value update with the grade's name and the slabbed state (tri-state).
    virtual void AddValueUpdate(TDataItem* item, int onlineId, const QString& gradeName, int slabbed) = 0;
    virtual int UpdateCount() const = 0;
    virtual void SetShowProgress(bool show, const QString& caption) = 0;
    // Runs every update against the collection.
    virtual void UpdateCollection() = 0;
    virtual int UpdatedItems() const = 0;
    virtual bool Cancelled() const = 0;
    // 0 when the run had no error.
    virtual int LastError() const = 0;
    // Value lists: how many values changed.
    virtual int UpdatedValueCount() const { return 0; }
    // A line for the progress window while the run is on.
    virtual void SetMessage(const QString& /*text*/) {}

    // Value lists: the report is shown after the run.
    bool mUseUpdateValuesReport = false;

private:
    TUpdateListKind mKind;
};
