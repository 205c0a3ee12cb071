/*
 * Talks to a scanner through function pointers resolved from a device library at run time. Init()
 * loads and binds it, Open() starts a TFlicOpenThread that makes the connection and stores its
 * handle in mHandle, and DownloadBarcodes() appends what the scanner holds to the caller's list. A
 * handle of 0 means not open. mIgnoreEvents marks a waiting open or a download in progress,
 * because both let the window handle events that could call back in here. Close() has to come
 * before the library is unloaded.
 */
#include "scanners/cFlicScannerLayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstring>

namespace {
const char kApplicationName[] = "Morvane";
constexpr int kTextBufferSize = 251;
// The library keeps its connection settings under a root it is given; this
// build's library keeps them in its own place.
void* const kSettingsRoot = nullptr;
} // namespace

TFlicOpenThread::TFlicOpenThread(TFlicScannerLayer& layer, bool forceConfigure, bool sync)
    : mForceConfigure(forceConfigure), mSync(sync), mFlicScanner(layer)
{
}

// Works outside the graphical thread. Without mForceConfigure it tries ConnectionOpen and turns to
// ConnectionConfigure when that fails; with it, it goes straight to ConnectionConfigure. The
// result is left in mHandle: nonzero for a usable connection, 0 for none.
void TFlicOpenThread::run()
{
    TFlicScannerLayer& layer = mFlicScanner;
    const TFlicScannerLayer::TApi& api = layer.mApi;
    TFlicScannerLayer::THandle handle = 0;
    std::uint32_t result = 1;
    if (!mForceConfigure) {
        result = api.ConnectionOpen(&handle, kApplicationName, kSettingsRoot);
        layer.mHandle = result == 0 ? handle : 0;
    }
    // mHandle is already stored, so Close(), which waits for this thread, can still close a
    // connection made before the interruption.
    if (isInterruptionRequested())
        return;
    if (mForceConfigure || result != 0) {
        handle = 0;
        const std::uint16_t mode = layer.mMode == BATCH_TIMESTAMP ? 2 : 0;
        result = api.ConnectionConfigure(&handle, kApplicationName, mode, 0, kSettingsRoot);
        layer.mHandle = handle;
        if (result == 0 && !isInterruptionRequested()) {
            api.SetAutoDownloadEnabled(handle, layer.mAutoDownload ? -1 : 0);
            api.SetSupplementalMode(handle, 2);
            char text[kTextBufferSize] = {};
            api.GetDevIDStr(handle, text, kTextBufferSize);
            // This answer replaces the one from ConnectionConfigure: a device that cannot give its
            // firmware version counts as not open.
            result = api.GetFwVerStr(handle, text, kTextBufferSize);
        }
    }
    if (result != 0) {
        layer.mHandle = 0;
    } else {
        api.RequestDownload(handle);
        layer.mLogError = false;
    }
    // The callbacks belong to the graphical thread.
    if (!mSync)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&layer] { layer.DoCallbacks(); }, Qt::QueuedConnection);
}

TFlicScannerLayer::TFlicScannerLayer(QStringList& barcodes) : mBarcodes(barcodes)
{
}

TFlicScannerLayer::~TFlicScannerLayer()
{
    Close();
    mLibrary.Unload();
}

void TFlicScannerLayer::Init()
{
    Log(QStringLiteral("<<< FLIC INIT >>>"), kLogHeader);
    // Loaded once per run and freed at the end.
    if (mLoaded || mLoadTried)
        return;
    // Stops a second attempt after a failure too, so SetLibraryPath() has an effect only before
    // the first Init().
    mLoadTried = true;
    QString error;
    if (mLibrary.Load(mLibraryPath, error)) {
        mApi.GetVersion = mLibrary.Resolve<decltype(mApi.GetVersion)>("FlicAPIGetVersion");
        mApi.ConnectionOpen = mLibrary.Resolve<decltype(mApi.ConnectionOpen)>("FlicConnectionOpen");
        mApi.ConnectionConfigure = mLibrary.Resolve<decltype(mApi.ConnectionConfigure)>("FlicConnectionConfigure");
        mApi.SetAutoDownloadEnabled = mLibrary.Resolve<decltype(mApi.SetAutoDownloadEnabled)>("FlicSetAutoDownloadEnabled");
        mApi.SetSupplementalMode = mLibrary.Resolve<decltype(mApi.SetSupplementalMode)>("FlicSetSupplementalMode");
        mApi.GetDevIDStr = mLibrary.Resolve<decltype(mApi.GetDevIDStr)>("FlicGetDevIDStr");
        mApi.GetFwVerStr = mLibrary.Resolve<decltype(mApi.GetFwVerStr)>("FlicGetFwVerStr");
        mApi.RequestDownload = mLibrary.Resolve<decltype(mApi.RequestDownload)>("FlicRequestDownload");
        mApi.GetBarCodeCount = mLibrary.Resolve<decltype(mApi.GetBarCodeCount)>("FlicGetBarCodeCount");
        mApi.GetBarCode = mLibrary.Resolve<decltype(mApi.GetBarCode)>("FlicGetBarCode");
        mApi.ClearBarCodes = mLibrary.Resolve<decltype(mApi.ClearBarCodes)>("FlicClearBarCodes");
        mApi.SetTimeReference = mLibrary.Resolve<decltype(mApi.SetTimeReference)>("FlicSetTimeReference");
        mApi.Close = mLibrary.Resolve<decltype(mApi.Close)>("FlicClose");
        mApi.GetLastError = mLibrary.Resolve<decltype(mApi.GetLastError)>("FlicGetLastError");
        mApi.GetErrorMsg = mLibrary.Resolve<decltype(mApi.GetErrorMsg)>("FlicGetErrorMsg");
        const TApi& a = mApi;
        // Other methods call these pointers without a null check, so one missing name or a version
        // below kMinimumVersion rejects the whole library.
        const bool complete = a.GetVersion && a.ConnectionOpen && a.ConnectionConfigure && a.SetAutoDownloadEnabled &&
                              a.SetSupplementalMode && a.GetDevIDStr && a.GetFwVerStr && a.RequestDownload &&
                              a.GetBarCodeCount && a.GetBarCode && a.ClearBarCodes && a.SetTimeReference && a.Close &&
                              a.GetLastError && a.GetErrorMsg;
        if (complete && mApi.GetVersion() >= kMinimumVersion) {
            mLoaded = true;
        } else {
            // Cleared so that no pointer into unloaded code is left behind.
            mApi = {};
            mLibrary.Unload();
            mLogError = true;
        }
    } else {
        mLogError = true;
    }
    if (mLoaded)
        Log(QStringLiteral("FlicAPI.dll loaded..."), kLogStep);
    else
        Log(QStringLiteral("!!!FlicAPI.dll load failed!!!"), kLogError);
}

// False means not loaded, busy, failed or, without waitForCompletion, merely started; the
// callbacks then tell that the attempt has ended, unless it was interrupted. They run after a
// failed attempt too, so a callback has to ask IsOpen().
bool TFlicScannerLayer::Open(FLIC_MODE mode, bool autoDownload, bool forceConfigure, bool waitForCompletion)
{
    Log(QStringLiteral("Open Flic"), kLogStep);
    if (!mLoaded || mIgnoreEvents)
        return false;
    if (IsOpen())
        return true;
    mIgnoreEvents = true;
    // The thread reads both members, so they are set before it starts.
    mMode = mode;
    mAutoDownload = autoDownload;
    mThread.reset();
    mThread = std::make_unique<TFlicOpenThread>(*this, forceConfigure, waitForCompletion);
    mThread->start();
    Log(QStringLiteral("Open thread"), kLogStep);
    bool result = false;
    if (waitForCompletion) {
        Log(QStringLiteral("Waiting for completion"), kLogStep);
        // Short steps: the window keeps painting and taking input meanwhile.
        while (!mThread->wait(QDeadlineTimer(50)))
            QCoreApplication::processEvents();
        // A synchronous thread leaves the callbacks to this one. mIgnoreEvents is still set, so a
        // callback that tries to open or download is turned away.
        DoCallbacks();
        mThread.reset();
        result = mHandle != 0;
    }
    mIgnoreEvents = false;
    Log(QStringLiteral("Flic open"), kLogStep);
    return result;
}

bool TFlicScannerLayer::IsOpen() const
{
    Log(QStringLiteral("Flic Open?"), kLogStep);
    return mHandle != 0;
}

bool TFlicScannerLayer::IsOpening() const
{
    return mThread && !mThread->isFinished();
}

void TFlicScannerLayer::Close()
{
    Log(QStringLiteral("Close Flic"), kLogStep);
    if (mThread) {
        // An interruption is noticed only between library calls, so this wait lasts as long as the
        // call under way. Once the thread is gone, it can no longer change mHandle.
        mThread->requestInterruption();
        mThread->wait();
        mThread.reset();
    }
    if (const THandle handle = mHandle; handle != 0) {
        if (mApi.Close && mApi.Close(handle) != 0) {
            RecordError();
            Log(QString::fromLatin1(mLogMsg), kLogStep);
        }
        mHandle = 0;
    }
}

// Starts a new connection even when one is open, where activate() keeps the open one. The second
// attempt skips ConnectionOpen and configures the connection anew.
bool TFlicScannerLayer::connect()
{
    Log(QStringLiteral("<<< Flic CONNECT >>>"), kLogHeader);
    if (IsOpen())
        Close();
    Init();
    Open(TETHERED, true, false, true);
    if (!IsOpen()) {
        Log(QStringLiteral("!!!Flic not open - force configure!!!"), kLogStep);
        Open(TETHERED, true, true, true);
    }
    return IsOpen();
}

bool TFlicScannerLayer::activate(bool forceConfigure)
{
    if (!IsOpen()) {
        Init();
        Open(TETHERED, true, forceConfigure, true);
    }
    return IsOpen();
}

bool TFlicScannerLayer::tick()
{
    DownloadBarcodes();
    return true;
}

void TFlicScannerLayer::Pause(int milliseconds) const
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// False stands for busy alone: another error gives true with a count of 0 and its text in mLogMsg.
// With the default limits 120 waits of 250 ms pass, and the 121st busy answer gives up after about
// 30 seconds.
bool TFlicScannerLayer::WaitForCount(std::uint16_t& count)
{
    const THandle handle = mHandle;
    for (int busy = 0;; ++busy) {
        count = 0;
        const std::uint32_t result = mApi.GetBarCodeCount(handle, &count);
        if (result != kBusy) {
            if (result != 0) {
                count = 0;
                RecordError();
            }
            return true;
        }
        if (busy >= mMaxBusyAnswers) {
            Log(QStringLiteral("!!!Flic stays busy - download skipped!!!"), kLogError);
            count = 0;
            return false;
        }
        Pause(mBusyWaitMs);
    }
}

void TFlicScannerLayer::RequestDownload()
{
    if (!mLoaded || mHandle == 0)
        return;
    mApi.RequestDownload(mHandle);
    // The count itself is not needed here; asking for it waits until the library is no longer
    // busy.
    std::uint16_t count = 0;
    WaitForCount(count);
}

void TFlicScannerLayer::DownloadBarcodes()
{
    if (mIgnoreEvents)
        return;
    mLogMsg.clear();
    mLogError = false;
    // Opened before the busy mark: an open refuses to start while busy.
    if (!IsOpen()) {
        Init();
        Open(mMode, mAutoDownload, false, true);
    }
    if (!IsOpen() || mIgnoreEvents)
        return;
    mIgnoreEvents = true;
    const THandle handle = mHandle;
    if (!mAutoDownload && mApi.RequestDownload(handle) != 0)
        RecordError();
    std::uint16_t count = 0;
    if (WaitForCount(count) && count > 0) {
        // The count decides whether to read at all; the loop itself ends at kNoMoreBarcodes or
        // after mMaxBarcodes reads. A failed read uses up a turn as well, so lasting errors cannot
        // loop for ever.
        for (int read = 0; read < mMaxBarcodes; ++read) {
            // One byte more than the library is told of, so the text stays terminated even when it
            // fills the buffer.
            char text[kTextBufferSize + 1] = {};
            std::uint16_t length = kTextBufferSize;
            std::uint64_t stamp = 0;
            const std::uint32_t result = mApi.GetBarCode(handle, text, &length, &stamp);
            if (result == kNoMoreBarcodes)
                break;
            if (result == 0)
                mBarcodes.append(QString::fromLatin1(text, int(strnlen(text, kTextBufferSize))));
            else
                RecordError();
        }
    }
    if (!mAutoDownload) {
        mApi.ClearBarCodes(handle);
        mApi.SetTimeReference(handle);
        mLogError = false;
    }
    mIgnoreEvents = false;
}

void TFlicScannerLayer::RecordError()
{
    const std::uint32_t code = mApi.GetLastError();
    char text[kTextBufferSize + 1] = {};
    std::uint16_t length = kTextBufferSize;
    mApi.GetErrorMsg(code, text, &length);
    // Takes the shorter of the reported length and the distance to the first null, so a length of
    // 10 for "busy" keeps 4 characters.
    mLogMsg = QByteArray(text, int(std::min<std::size_t>(length, strnlen(text, kTextBufferSize))));
    mLogError = true;
}

void TFlicScannerLayer::RegisterCallback(TFlicOpenFunction callback, const void* tag)
{
    mOnOpen.push_back({std::move(callback), tag});
}

// Removes the oldest entry with this tag and leaves later ones. Callbacks registered without a tag
// share the null tag.
void TFlicScannerLayer::UnRegisterCallback(const void* tag)
{
    const auto found = std::find_if(mOnOpen.begin(), mOnOpen.end(), [tag](const TCallback& c) { return c.tag == tag; });
    if (found != mOnOpen.end())
        mOnOpen.erase(found);
}

void TFlicScannerLayer::PopCallback()
{
    if (!mOnOpen.empty())
        mOnOpen.pop_back();
}

// Runs the newest first and each one once. A callback leaves the list before it is called, so it
// may register another, which this loop then runs too.
void TFlicScannerLayer::DoCallbacks()
{
    while (!mOnOpen.empty()) {
        TFlicOpenFunction callback = std::move(mOnOpen.back().function);
        mOnOpen.pop_back();
        if (callback)
            callback();
    }
}
