/*
 * Both downloads go through Fetch, which runs the GET on a worker, reports progress on the calling
 * thread and tells a busy client, a stop, a failure and a complete body apart. The callers act
 * only on a complete body, handing it over in memory or writing it to disk. Failures of the
 * transfer and of the disk both end in Failed, which records and logs them before it tells the
 * user and the owner.
 */
#include "online/cFileDownload.h"

#include "platform/http/HttpClient.h"
#include "services/BackgroundTransfer.h"
#include "services/ErrorDialog.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"
#include "services/fProcess.h"

#include <QFile>
#include <QSaveFile>
#include <atomic>

namespace {
TFileDownload::TErrorBox& ErrorBox()
{
    static TFileDownload::TErrorBox box;
    return box;
}
} // namespace

void TFileDownload::SetErrorBox(TErrorBox box)
{
    ErrorBox() = std::move(box);
}

void TFileDownload::Abort(THttpClient& client)
{
    client.Interrupt();
}

void TFileDownload::Failed(int code, const QString& text, bool showBox)
{
    mLastErrorCode = code;
    mLastErrorText = text;
    LogMessage(QStringLiteral("Download failed (%1): %2").arg(code).arg(text), false, kLogError, CurrentLogLevel());
    if (showBox) {
        // An empty box selects the standard dialog, so SetErrorBox with an empty function restores
        // the default.
        if (ErrorBox())
            ErrorBox()(ProductInfo::kProductTitle, text);
        else
            ShowErrorDialog(text);
    }
    // Fired last, so the handler can already read the code and text of this failure.
    if (OnDownloadError)
        OnDownloadError(this);
}

bool TFileDownload::Fetch(THttpClient& client, const QString& url, TProcess* process, QByteArray& body, bool& ok)
{
    ok = false;
    mLastErrorCode = 0;
    mLastErrorText.clear();
    // The worker only counts; the events fire on the calling thread.
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{0};
    client.SetProgressHandler([&received, &total](qint64 now, qint64 expected) {
        received.store(now);
        total.store(expected);
    });
    // No byte count equals -1, so the first report goes out even at 0 bytes; later ones need a
    // changed count.
    qint64 reported = -1;
    auto report = [&] {
        const qint64 now = received.load();
        if (now == reported || !OnProgress)
            return;
        reported = now;
        const qint64 expected = total.load();
        // 50 of 200 bytes gives 25; an unknown size gives 0, and more bytes than announced stay at
        // 100.
        const int percent = expected > 0 ? int(qBound(qint64(0), now * 100 / expected, qint64(100))) : 0;
        OnProgress(this, 1, now, percent, QString());
    };
    THttpResponse response;
    bool interrupted = false;
    const bool ran = RunClientWorkInBackground(
        client,
        [&](THttpClient& worker) {
            response = worker.Get(url);
            interrupted = worker.Interrupted();
        },
        process, report);
    // The handler refers to two locals of this call, so it must be gone before any return below.
    client.SetProgressHandler({});
    if (!ran)
        return false;
    // Sends the last count if it changed after the worker's final report.
    report();
    // Tested before the response, so a stop is not reported as a failure: the result is true, ok
    // stays false and the error code stays 0.
    if (interrupted || (process && process->Stopped()))
        return true;
    if (!response.Ok()) {
        // A status of the server is the user's to see, except a move; a
        // failed connection is told by the caller.
        const bool httpStatus = response.mErrorCode == response.mStatusCode && response.mStatusCode >= 300;
        // A 404 that is also the error code opens the box; a 301, or an error code that differs
        // from the status, only logs and fires the event.
        Failed(response.mErrorCode, response.mErrorMessage, httpStatus && response.mStatusCode != 301);
        return true;
    }
    body = std::move(response.mBody);
    ok = true;
    return true;
}

bool TFileDownload::DownloadData(THttpClient& client, const QString& url, QByteArray& data, TProcess* process)
{
    mFilename.clear();
    data.clear();
    bool ok = false;
    if (!Fetch(client, url, process, data, ok))
        return false;
    if (!ok) {
        data.clear();
        return true;
    }
    if (OnDownloadDone)
        OnDownloadDone(this);
    return true;
}

bool TFileDownload::DownloadFile(THttpClient& client, const QString& url, const QString& fileName, TProcess* process)
{
    mFilename = fileName;
    QByteArray body;
    bool ok = false;
    if (!Fetch(client, url, process, body, ok))
        return false;
    if (!ok)
        return true;
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed open, a
    // short write or a failed commit leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        Failed(HttpError::kOtherBase, file.errorString(), true);
        return true;
    }
    if (OnDownloadDone)
        OnDownloadDone(this);
    return true;
}
