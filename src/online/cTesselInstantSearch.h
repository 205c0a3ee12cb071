#pragma once
// Type-ahead suggestions of the online reference database: one request
// (TTesselInstantSearch) GETs the suggest address with the typed text and
// reads the JSON reply into suggestions of the product's class
// (TTesselInstantSearchMatch), each of which can fetch its cover in the
// background. A request runs on a worker thread (TInstantSearchThread) and
// is cancelled from the graphical thread.
#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class THttpClient;
class TCoverDownloadThread;

// Posted to a suggestion's notice target when its cover arrived; the first
// parameter is the suggestion's index plus one (0 when it has none).
inline constexpr int WM_INSTANTSEARCHCOVERDOWNLOADFINISHED = 200;

class TTesselInstantSearchMatch {
public:
    TTesselInstantSearchMatch();
    // Stops a running cover download and waits for its thread.
    virtual ~TTesselInstantSearchMatch();
    TTesselInstantSearchMatch(const TTesselInstantSearchMatch&) = delete;
    TTesselInstantSearchMatch& operator=(const TTesselInstantSearchMatch&) = delete;

    virtual std::unique_ptr<TTesselInstantSearchMatch> CreateNew() const = 0;
    // Id, name, cover address, image data and index; no download.
    virtual std::unique_ptr<TTesselInstantSearchMatch> Copy() const;
    // The value shown in a card field, by the field's tag.
    virtual QVariant GetValue(int tag) const = 0;
    // Starts the cover download; the bytes arrive on the graphical thread.
    virtual void LoadImages();
    virtual QString Description() const = 0;
    // The text the suggestion stands for in the search box.
    virtual QString SearchString() const = 0;

    void ClearImageData() { mCoverImageDataString.clear(); }
    // Keeps the bytes and tells the notice target.
    void ProcessCoverImageDataString(const QByteArray& data, QObject* sender);

    const QString& QZID() const { return mQZID; }
    void SetQZID(const QString& value) { mQZID = value; }
    const QString& TesselName() const { return mTesselName; }
    void SetTesselName(const QString& value) { mTesselName = value; }
    const QString& CoverURL() const { return mCoverURL; }
    void SetCoverURL(const QString& value) { mCoverURL = value; }
    int MatchIndex() const { return mIndex; }
    void SetMatchIndex(int value) { mIndex = value; }
    const QByteArray& CoverImageDataString() const { return mCoverImageDataString; }
    // Where the cover notice is posted (a user-message event); none: no notice.
    void SetNoticeTarget(QObject* target);
    bool CoverLoading() const;

protected:
    void CopyBaseTo(TTesselInstantSearchMatch& copy) const;

private:
    QString mQZID;
    QString mTesselName;
    QString mCoverURL;
    std::unique_ptr<TCoverDownloadThread> mCoverThread;
    int mIndex = -1;
    QByteArray mCoverImageDataString;
    QPointer<QObject> mNoticeTarget;
};

class TTesselInstantSearch {
public:
    // Seconds one suggestion request may take.
    static constexpr int kTimeOutSeconds = 20;
    // The biggest reply read.
    static constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;

    TTesselInstantSearch();
    virtual ~TTesselInstantSearch();
    TTesselInstantSearch(const TTesselInstantSearch&) = delete;
    TTesselInstantSearch& operator=(const TTesselInstantSearch&) = delete;

    // Turns one object of the reply into a suggestion (AppendResult).
    virtual void AddResultFromJSON(const QJsonObject& object) = 0;
    // Blocks: GETs the suggest address with the typed text and the extra
    // text as query and reads the reply. True when the service answered
    // without error.
    virtual bool SearchOnline(const QString& url, const QString& searchString, const QString& additionalString);

    // From any thread: flags the request and interrupts its transfer (also
    // one that has not started yet).
    void CancelSearch();
    // Reads a reply; what is not readable ends the reading, keeping what
    // was read before it.
    void ProcessResults(const QByteArray& reply);

    TTesselInstantSearchMatch* getResult(int index) const;
    int GetResultCount() const { return static_cast<int>(mResultList.size()); }
    const QString& SearchString() const { return mSearchString; }
    bool Cancelled() const { return mCancelled.load(); }
    // Different for every request of the program's run (a counter).
    int InternalID() const { return mInternalID; }

    // The address of a request: the query value percent-encoded, so that
    // "&", "#", "+" and the like reach the service as typed.
    static QString RequestUrl(const QString& url, const QString& query);

protected:
    // Appends the suggestion and gives it its position as index.
    void AppendResult(std::unique_ptr<TTesselInstantSearchMatch> match);

private:
    std::vector<std::unique_ptr<TTesselInstantSearchMatch>> mResultList;
    QString mSearchString;
    std::mutex mClientLock;
    std::unique_ptr<THttpClient> mTipwClient;
    std::atomic<bool> mCancelled{false};
    int mInternalID = 0;
};

// The suggest service's address.
QString InstantSearchUrl();
