#pragma once
// One file downloaded over HTTP into a local file, with progress events. The
// transfer runs on a worker while the graphical thread keeps its windows
// working, so a progress window's Cancel button (or Abort from an event
// handler) can stop it.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

class THttpClient;
class TProcess;

class TFileDownload {
public:
    // Direction 1 is receiving; bytes so far, percent done (0 while the size
    // is unknown), a text (empty).
    using TProgressEvent =
        std::function<void(TFileDownload* sender, int direction, qint64 bytes, int percent, const QString& text)>;
    using TNotifyEvent = std::function<void(TFileDownload* sender)>;
    // Shows an HTTP failure to the user (default: the error dialog).
    using TErrorBox = std::function<void(const QString& caption, const QString& text)>;

    // GETs the address into the file. Done: the reply is in the file and
    // OnDownloadDone fires. An HTTP failure other than a redirection (301)
    // is shown in a box; every failure fires OnDownloadError and leaves no
    // file behind. A transfer stopped by Abort or by the process fires
    // neither. The result is true unless the client was already busy.
    bool DownloadFile(THttpClient& client, const QString& url, const QString& fileName,
                      TProcess* process = nullptr);
    // The same into memory: on done the reply's bytes are in data (one copy,
    // nothing written to disk); on any failure or stop data is empty.
    bool DownloadData(THttpClient& client, const QString& url, QByteArray& data, TProcess* process = nullptr);
    // Interrupts the client's transfer; the failure that follows is ignored.
    static void Abort(THttpClient& client);

    const QString& FileName() const { return mFilename; }
    // The failure of the last download (0 when none), and its text.
    int LastErrorCode() const { return mLastErrorCode; }
    const QString& LastErrorText() const { return mLastErrorText; }

    static void SetErrorBox(TErrorBox box);

    TProgressEvent OnProgress;
    TNotifyEvent OnDownloadDone;
    TNotifyEvent OnDownloadError;

private:
    void Failed(int code, const QString& text, bool showBox);
    // The transfer with its progress events; false when the client was busy,
    // else true with ok telling whether the reply is the file's bytes.
    bool Fetch(THttpClient& client, const QString& url, TProcess* process, QByteArray& body, bool& ok);

    QString mFilename;
    int mLastErrorCode = 0;
    QString mLastErrorText;
};
