#pragma once
// Images fetched on worker threads while the user keeps working: one image
// per thread, up to three tries on failures, the bytes handed to the
// graphical thread. The creator keeps and frees the thread; destroying it
// interrupts the transfer and waits for the thread.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class THttpClient;

// The image's bytes and the thread that fetched them.
using TImageLoadedMethod = std::function<void(const QByteArray& bytes, QObject* sender)>;
using TThumbImageLoadedMethod = std::function<void(const QByteArray& bytes, int listIndex)>;
using TThumbImageLoadAbortedMethod = std::function<void()>;

class TImageDownloadThread : public QThread {
public:
    static constexpr int kTries = 3;
    static constexpr int kTimeOutSeconds = 30;

    ~TImageDownloadThread() override;

    // Interrupts the transfer of the current try; does not wait.
    virtual void Abort();
    const QString& CoverURL() const { return mCoverURL; }
    int Tries() const { return mTries.load(); }
    bool Success() const { return mSuccess.load(); }

protected:
    // Starts at once (from the constructor of the most derived class).
    explicit TImageDownloadThread(const QString& address);
    void StartDownload() { start(); }
    // Interrupts and waits; derived destructors call it first, so the
    // thread never calls into a half-destroyed object.
    void StopAndWait();
    // On the graphical thread once the run ended.
    virtual void DeliverImage(const QByteArray& bytes) = 0;
    // False stops further tries.
    virtual bool WantsImage() const { return true; }
    void run() override;

private:
    QByteArray OneTry();

    QString mCoverURL;
    std::mutex mClientLock;
    std::unique_ptr<THttpClient> mTipwClient;
    std::atomic<int> mTries{0};
    std::atomic<bool> mSuccess{false};
};

// One cover, for the type-ahead suggestions and the cloud sync's covers.
class TCoverDownloadThread : public TImageDownloadThread {
public:
    TCoverDownloadThread(const QString& address, TImageLoadedMethod callback);
    ~TCoverDownloadThread() override;
    void Abort() override;

protected:
    void DeliverImage(const QByteArray& bytes) override;
    bool WantsImage() const override { return mWanted.load(); }
    virtual void ProcessImage(const QByteArray& bytes);

private:
    TImageLoadedMethod mProcessMethod;
    std::atomic<bool> mWanted{true};
};

// The thumbnail of a search result.
class TThumbDownloadThread : public TImageDownloadThread {
public:
    TThumbDownloadThread(const QString& address, TImageLoadedMethod callback, TThumbImageLoadAbortedMethod aborted);
    ~TThumbDownloadThread() override;
    // Forgets the image callback, tells the abort callback at once (on the
    // calling thread), then interrupts.
    void Abort() override;
    bool Downloading() const { return isRunning(); }

protected:
    void DeliverImage(const QByteArray& bytes) override;
    bool WantsImage() const override { return mWanted.load(); }

private:
    TImageLoadedMethod mThumbProcessMethod;
    TThumbImageLoadAbortedMethod mThumbAbortedMethod;
    std::atomic<bool> mWanted{true};
};

// The folder of the online features' local files (saved lists and the
// like), ending with "/"; created when missing.
QString GetLocalDataFolder();
