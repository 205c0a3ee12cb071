/*
 * A worker repeats OneTry until a reply succeeds, the image is no longer wanted or the tries run
 * out, then queues the bytes to the thread that owns this object. There the derived classes pass
 * non-empty bytes to their callback. The client pointer is shared by the worker and Abort under
 * mClientLock, while the flags and the try counter are atomic. Derived constructors start the
 * worker last, and derived destructors stop it before their own members go.
 */
#include "online/cImageDownloadThread.h"

#include "platform/http/HttpClient.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"

#include <QDir>
#include <QMetaObject>

TImageDownloadThread::TImageDownloadThread(const QString& address) : mCoverURL(address) {}

TImageDownloadThread::~TImageDownloadThread()
{
    StopAndWait();
}

void TImageDownloadThread::StopAndWait()
{
    // Named with its class to bypass the overrides, so destroying a thumbnail thread does not call
    // its abort callback.
    TImageDownloadThread::Abort();
    wait();
}

void TImageDownloadThread::Abort()
{
    // OneTry frees the client under the same lock, so it cannot vanish during Interrupt. Between
    // tries the pointer is null and nothing is interrupted.
    std::lock_guard<std::mutex> guard(mClientLock);
    if (mTipwClient)
        mTipwClient->Interrupt();
}

void TImageDownloadThread::run()
{
    // Without an address there is no delivery either, not even an empty one.
    if (mCoverURL.isEmpty())
        return;
    QByteArray bytes;
    // mSuccess ends the loop even with empty bytes, so an empty or refused picture is not fetched
    // again. Two failures followed by a good reply leave mTries at 3.
    while (bytes.isEmpty() && WantsImage() && !mSuccess.load() && mTries.load() < kTries) {
        bytes = OneTry();
        ++mTries;
    }
    // Handed over through the event loop: a creator that waits for this
    // thread on the graphical thread never waits for its own delivery. A
    // thread freed before that drops the delivery with itself.
    QMetaObject::invokeMethod(
        this, [this, bytes] { DeliverImage(bytes); }, Qt::QueuedConnection);
}

QByteArray TImageDownloadThread::OneTry()
{
    THttpClient* client = nullptr;
    {
        // The lock covers only the setup; held during Get, it would make Abort wait for the
        // transfer it should interrupt.
        std::lock_guard<std::mutex> guard(mClientLock);
        mTipwClient = std::make_unique<THttpClient>();
        mTipwClient->SetContentType(QStringLiteral("image/jpeg"));
        mTipwClient->SetAccept(QStringLiteral("image/jpeg"));
        mTipwClient->SetTimeOut(kTimeOutSeconds);
        client = mTipwClient.get();
    }
    QByteArray bytes;
    // A derived Abort that found no client yet has already cleared the wanted flag, so this check
    // skips the Get.
    if (WantsImage()) {
        const THttpResponse response = client->Get(mCoverURL);
        if (response.Ok()) {
            mSuccess.store(true);
            // Checked here, on the worker: a reply declaring a giant picture
            // never reaches a window that would decode it. (What is no
            // picture at all is the receiver's to refuse, as before.)
            if (const TImageCheckResult check = CheckImageBytes(response.mBody, true);
                check.verdict != TImageCheck::TooLarge)
                bytes = response.mBody;
            else
                LogMessage(QStringLiteral("Image download %1: refused, it declares %2 x %3 pixels")
                               .arg(mCoverURL)
                               .arg(check.size.width())
                               .arg(check.size.height()),
                           false, kLogError, CurrentLogLevel());
        } else {
            LogMessage(QStringLiteral("Image download %1: %2").arg(mCoverURL, response.mErrorMessage), false,
                       kLogError, CurrentLogLevel());
        }
    }
    std::lock_guard<std::mutex> guard(mClientLock);
    mTipwClient.reset();
    return bytes;
}

// --- Cover ---

TCoverDownloadThread::TCoverDownloadThread(const QString& address, TImageLoadedMethod callback)
    : TImageDownloadThread(address)
    , mProcessMethod(std::move(callback))
{
    // Started in the body, when the callback and mWanted exist, because the worker reads the flag
    // at once through WantsImage.
    StartDownload();
}

TCoverDownloadThread::~TCoverDownloadThread()
{
    // Cleared before the interrupt, or the worker could take the broken transfer for a failure and
    // try again.
    mWanted.store(false);
    StopAndWait();
}

void TCoverDownloadThread::Abort()
{
    mWanted.store(false);
    // Also silences a delivery already queued. The callback has no lock, so Abort belongs on the
    // thread that receives the image.
    mProcessMethod = nullptr;
    TImageDownloadThread::Abort();
}

void TCoverDownloadThread::DeliverImage(const QByteArray& bytes)
{
    // Empty bytes mean that every try failed or the reply was unusable; the callback is not told.
    if (!bytes.isEmpty())
        ProcessImage(bytes);
}

void TCoverDownloadThread::ProcessImage(const QByteArray& bytes)
{
    if (mProcessMethod)
        mProcessMethod(bytes, this);
}

// --- Thumbnail ---

TThumbDownloadThread::TThumbDownloadThread(const QString& address, TImageLoadedMethod callback,
                                           TThumbImageLoadAbortedMethod aborted)
    : TImageDownloadThread(address)
    , mThumbProcessMethod(std::move(callback))
    , mThumbAbortedMethod(std::move(aborted))
{
    StartDownload();
}

TThumbDownloadThread::~TThumbDownloadThread()
{
    mWanted.store(false);
    StopAndWait();
}

void TThumbDownloadThread::Abort()
{
    mWanted.store(false);
    mThumbProcessMethod = nullptr;
    // The callback must not free this thread, which is still used below. It runs on each Abort,
    // even after the image was delivered.
    if (mThumbAbortedMethod)
        mThumbAbortedMethod();
    TImageDownloadThread::Abort();
}

void TThumbDownloadThread::DeliverImage(const QByteArray& bytes)
{
    if (!bytes.isEmpty() && mThumbProcessMethod)
        mThumbProcessMethod(bytes, this);
}

QString GetLocalDataFolder()
{
    QString folder = GetLocalAppDataProductFolder();
    // "C:/data" becomes "C:/data/", so a file name can be appended directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}
