#pragma once
// The online cover-image search: the request with its keywords and
// parameters, the reply's pictures as matches whose thumbnail and
// full-size files are downloaded on first use, the worker that downloads
// one thumbnail, and the notification of the picture the user took.
#include "model/ImageSearchParams.h"
#include "online/cTesselSearch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TKvxXmlStream;

class TImageMatch : public TTesselObject {
public:
    explicit TImageMatch(TLogCallback logCallback);
    // Deletes the downloaded files.
    ~TImageMatch() override;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    virtual void LoadExtraMatchFields(const TXmlElement& element);
    virtual QString GetDisplayText() const { return mDescription; }
    const QString& Description() const { return mDescription; }
    void SetDescription(const QString& value) { mDescription = value; }
    // Reports on the graphical thread: a worker's report is queued there.
    void Error(const QString& text, int code) override;

    // Reading either downloads the file the first time; empty when it
    // cannot be had (a later read tries again).
    QString ThumbFile();
    QString FullFile();
    // The files as far as they are known, without downloading.
    QString KnownThumbFile() const;
    QString KnownFullFile() const;
    const QString& ThumbUrl() const { return mThumbUrl; }
    const QString& FullUrl() const { return mFullUrl; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    bool Selected() const { return mSelected; }
    bool DownloadingImage() const { return mDownloadingImage.load(); }
    bool Cancelled() const { return mCancelled.load(); }
    // How many downloads this match started (for the once-only rule).
    int DownloadCount() const { return mDownloadCount.load(); }

    // Interrupts a running download; no download starts afterwards.
    void Cancel();
    // Allows downloads again after a cancel (a new preview of the match).
    void ResetCancel() { mCancelled.store(false); }

    // Where reports made on a worker are delivered (the dialog); the
    // application when unset.
    void SetReportContext(QObject* context) { mReportContext = context; }

    // The thumbnail's and full picture's time-out in seconds.
    static constexpr int kDownloadTimeOut = 100;

private:
    QString Download(const QString& address, QString& known);
    void Report(const QString& text, bool error, int code);

    QString mDescription;
    bool mSelected = false;
    QString mThumbUrl;
    QString mThumbFile;
    QString mFullUrl;
    QString mFullFile;
    int mWidth = 0;
    int mHeight = 0;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mDownloadingImage{false};
    std::atomic<int> mDownloadCount{0};
    mutable std::mutex mLock; // the files and the client of the running download
    std::unique_ptr<THttpClient> mHttpClient;
    QPointer<QObject> mReportContext;
};

class TImageSearch : public TTesselObject {
public:
    explicit TImageSearch(TLogCallback logCallback);
    ~TImageSearch() override;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;

    virtual QString GetDisplayText() const { return QString(); }
    virtual int GetMatchCount() const { return int(mMatchList.size()); }
    virtual int GetSelectedMatchCount() const;
    virtual TImageMatch* GetSelectedMatch() const;
    virtual int GetSelectedMatchIdx() const;
    virtual TImageMatch* getMatch(int index) const;
    virtual QString GetSearchUrl() const;
    virtual void LoadImageMatches();
    virtual bool ParseImageSearchReply(const QStringList& lines);
    // The query "q=" and the packed request, not URL-encoded; false with the
    // error text when the request cannot be written.
    virtual bool BuildSearchRequest(QByteArray& query, QString& errorText);
    virtual std::unique_ptr<TImageMatch> CreateMatch(TLogCallback logCallback) const;
    // Takes the match unless one with the same id is in the list (a
    // refused match is freed); true when appended.
    virtual bool AddMatch(std::unique_ptr<TImageMatch> match);
    // Takes the match out of the list; the caller owns it.
    virtual std::unique_ptr<TImageMatch> RemoveMatch(TImageMatch* match);
    virtual bool SearchOnline(bool showDialogs);
    virtual void ClearAndFree();

    void CancelSearch();
    // Sends the notification of the picture taken; the reply is only logged.
    void NotifyServer(int matchIndex, const TImageParamList& params);
    QString NotifyUrl() const;

    int MatchCount() const { return GetMatchCount(); }
    bool Searched() const { return mSearched; }
    const QString& SearchError() const { return mLastError; }
    TKeywordList& KeyWords() { return mKeyWords; }
    const TKeywordList& KeyWords() const { return mKeyWords; }
    TImageParamList& Params() { return mParams; }
    // Where the matches' worker reports go (see TImageMatch).
    void SetReportContext(QObject* context) { mReportContext = context; }

    // The request texts as they are packed (for the debug copies and tests).
    QString SearchRequestText() const;
    static QString NotificationRequestText(const TImageParamList& params);

protected:
    std::vector<std::unique_ptr<TImageMatch>> mMatchList;
    bool mSearched = false;
    TKeywordList mKeyWords;
    TImageParamList mParams;
    QPointer<QObject> mReportContext;
};

// Downloads one match's thumbnail on a worker and hands the match and its
// index to the graphical thread by a queued call, unless aborted by then.
class TThumbLoadThread : public QThread {
    Q_OBJECT
public:
    using TThumbLoadedMethod = std::function<void(TImageMatch* match, int index)>;

    // Starts at once; the context receives the queued call.
    TThumbLoadThread(TImageMatch* match, int index, TThumbLoadedMethod method, QObject* context);
    ~TThumbLoadThread() override;

    // Sets the aborted flag, forgets the method and cancels the download.
    void Abort();
    bool Aborted() const { return mAborted; }
    bool Processed() const { return mProcessed; }
    int ImageIndex() const { return mIndex; }

protected:
    void run() override;

private:
    TImageMatch* mImageMatch;
    int mIndex;
    TThumbLoadedMethod mProcessMethod;
    QPointer<QObject> mContext;
    bool mProcessed = false;
    bool mAborted = false;
};
