#pragma once
// Thumbnails: the small copy of an item's cover in the thumbnail folder, the
// generator that makes one, a pool of worker threads that works through a
// list of them, and the regeneration of many items' thumbnails.
#include "model/ThumbParams.h"
#include "model/cItemServices.h"
#include "services/fProcess.h"

#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

class TDataItem;
class TRootItem;
class TDataRefList;
class TMTThumbNailLoader;

// The thumbnail folder of the settings (ends with "/").
QString ThumbnailFolder();
// The thumbnail file of a source image: folder + digest of the path + extension.
QString ThumbnailFileName(const QString& sourceImage, const QString& extension);

// The lock of every loader's job counters; exists for the whole run.
std::mutex& ThumbJobLock();

// Makes one thumbnail at a time; every worker thread owns its own.
class TThumbNailGenerator {
public:
    // Writes the thumbnail of one image. Never throws: false with the reason
    // in errorText (when given) when no file was written; an existing
    // thumbnail is then left as it was.
    bool GenerateThumb(const QString& pInputFilename, const QString& pThumbFilename, const TThumbParams& pThumbParams,
                       bool pAlwaysResample, QString* errorText = nullptr);
    // The item's thumbnail from its source image with the item's parameters
    // and the given filter. The item's thumbnail path is set only when the
    // file was written; an item without a source image has it cleared.
    bool GenerateThumbForItem(TDataItem* pItem, const QString& pExt, TThumbMethod pThumbMethod);
};

// One worker of a loader: takes jobs until none is left.
class TThreadedGenerator : public QThread {
public:
    TThreadedGenerator(TMTThumbNailLoader* pLoader, int pIndex);

protected:
    void run() override;

private:
    TThumbNailGenerator mNormalGenerator;
    int mIndex;
    TMTThumbNailLoader* mLoader;
};

// A pool of worker threads that writes the thumbnails of a list of images.
// Fill the two lists (same length) and the parameters, then Start and poll.
class TMTThumbNailLoader {
public:
    explicit TMTThumbNailLoader(int pThreadPoolSize);
    // Cancels the run and waits for every worker before anything is freed.
    ~TMTThumbNailLoader();
    TMTThumbNailLoader(const TMTThumbNailLoader&) = delete;
    TMTThumbNailLoader& operator=(const TMTThumbNailLoader&) = delete;

    QStringList& InputFilenames() { return mInputFilenames; }
    QStringList& ThumbFilenames() { return mThumbFilenames; }
    TThumbParams& ThumbParams() { return mThumbParams; }
    void SetThumbParams(const TThumbParams& params) { mThumbParams = params; }
    int ThreadPoolSize() const { return mThreadPoolSize; }

    void Start();
    // Hands out the next job (its list index in pJobIndex); counts the
    // caller's previous job as done when pIsJobDone is set.
    bool GetNextThumbJob(int pIndex, QString& pInputFilename, QString& pThumbFilename, TThumbParams& theThumbParams,
                         bool pIsJobDone, int* pJobIndex = nullptr);
    // Records that the job of that index wrote its file.
    void MarkJobWritten(int pJobIndex);
    bool JobWritten(int pJobIndex) const;
    int GetProgress() const;
    QString GetLastRequestedFilename() const;
    void IncreaseThreadFinished();
    void Cancel();
    bool HasLiveThreads() const;
    // Blocks until every worker of the current run has ended.
    void WaitForThreads();

private:
    int mThreadPoolSize;
    QStringList mInputFilenames;
    QStringList mThumbFilenames;
    int mNextToDoIndex = 0;
    int mCountDone = 0;
    std::vector<std::unique_ptr<TThreadedGenerator>> mThreadList;
    int mThreadFinished = 0;
    QString mLastInputFilename;
    TThumbParams mThumbParams;
    std::vector<bool> mWritten;
};

// Regenerates the thumbnails of many items under the progress window.
class TThumbProcess : public TProcess {
public:
    explicit TThumbProcess(QObject* ownerForm) : TProcess(ownerForm) {}

    // On a pool of five threads, polled every 100 ms. An item's thumbnail
    // path is set once its file was written; a job that failed or was
    // cancelled leaves the item's previous path. Items without an existing
    // source image have their path cleared.
    void DoProcess(TDataRefList* pList, const QString& pExt, TThumbMethod pThumbMethod);
    // The same work on the calling thread, item by item.
    void DoProcessSingleThreaded(TDataRefList* pList, const QString& pExt, TThumbMethod pThumbMethod);

    static constexpr int kPoolSize = 5;
    static constexpr int kPollMilliseconds = 100;
};

// The storage layer's image services for items: thumbnails from the
// generator above. Cover uploads need the global data module, which derives
// from this; here they report that they cannot run.
class TStorageImageServices : public TItemImageServices {
public:
    bool CreateThumbnail(TDataItem* item, const QString& extension, TThumbMethod method) override;
    bool UploadCover(TDataItem* item, QObject* form, QString& errorText) override;
};

// Installs the storage layer's image services on the collection root.
void InstallStorageImageServices(TRootItem& root);
