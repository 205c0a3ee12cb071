#pragma once
// The background cloud sync's thread as the main window sees it: it runs the
// sync on its own thread and reaches the window only through its two
// callbacks, each a blocking call on the graphical thread, so the window's
// state never changes under the thread's feet.
#include <QByteArray>
#include <QThread>
#include <atomic>
#include <functional>

class TAutoSyncThread : public QThread {
    Q_OBJECT
public:
    using TStartedCallback = std::function<void()>;
    using TFinishedCallback = std::function<void(bool localDBChanged, int autoSyncTime)>;
    // True when the cover was stored with its item.
    using TCoverCallback = std::function<bool(const QByteArray& bytes, int itemId)>;

    // The callbacks run on the thread of the receiver (the window).
    TAutoSyncThread(QObject* receiver, bool syncChanges, bool fast, bool silent, TStartedCallback started,
                    TFinishedCallback finished);
    // Aborts and waits: a thread object never goes while its run is on.
    ~TAutoSyncThread() override;

    // Cancels the sync; the run ends at its next check.
    virtual void Abort();
    bool Aborted() const { return mAborted.load(); }
    bool SyncChanges() const { return mSyncChanges; }
    bool Fast() const { return mFast; }
    bool Silent() const { return mSilent; }
    // What the window hands the sync process for downloaded covers.
    void SetCoverCallbacks(TCoverCallback front, TCoverCallback back);
    const TCoverCallback& FrontCoverCallback() const { return mFront; }
    const TCoverCallback& BackCoverCallback() const { return mBack; }

protected:
    // From run(): the window's start and finish callbacks, each waited for.
    void NotifyStarted();
    void NotifyFinished(bool localDBChanged, int autoSyncTime);

private:
    QObject* mReceiver;
    bool mSyncChanges;
    bool mFast;
    bool mSilent;
    TStartedCallback mStarted;
    TFinishedCallback mFinished;
    TCoverCallback mFront;
    TCoverCallback mBack;
    std::atomic<bool> mAborted{false};
};
