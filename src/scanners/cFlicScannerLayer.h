#pragma once
// The Flic: a pocket batch scanner that stores barcodes and hands them over
// through a serial or Bluetooth connection, all through the maker's device
// library. Opening can take long (discovery, pairing), so it runs on a
// thread of its own while the caller keeps the window responsive.
#include "platform/devices/DeviceLibrary.h"
#include "scanners/cScannerBaseLayer.h"

#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum FLIC_MODE : std::uint8_t {
    TETHERED, BATCH, BATCH_TIMESTAMP, BATCH_SECURE_TIMESTAMP, SERIAL_TETHERED, SERIAL_BATCH,
    SERIAL_BATCH_TIMESTAMP, SERIAL_BATCH_SECURE_TIMESTAMP, BLUETOOTH, BLUETOOTH_TETHERED, BLUETOOTH_BATCH,
    BLUETOOTH_BATCH_TIMESTAMP, BLUETOOTH_BATCH_SECURE_TIMESTAMP, SERIAL_BATCH_AUTO_DELETE,
    SERIAL_BATCH_TIMESTAMP_AUTO_DELETE, SERIAL_BATCH_SECURE_TIMESTAMP_AUTO_DELETE, BLUETOOTH_BATCH_AUTO_DELETE,
    BLUETOOTH_BATCH_TIMESTAMP_AUTO_DELETE, BLUETOOTH_BATCH_SECURE_TIMESTAMP_AUTO_DELETE, SERIAL_TETHERED_PLUS,
    SERIAL_BATCH_AUTO_DELETE_PLUS, SERIAL_BATCH_TIMESTAMP_AUTO_DELETE_PLUS,
    SERIAL_BATCH_SECURE_TIMESTAMP_AUTO_DELETE_PLUS, BLUETOOTH_TETHERED_PLUS, BLUETOOTH_BATCH_AUTO_DELETE_PLUS,
    BLUETOOTH_BATCH_TIMESTAMP_AUTO_DELETE_PLUS, BLUETOOTH_BATCH_SECURE_TIMESTAMP_AUTO_DELETE_PLUS, SERIAL_MIXED,
    BLUETOOTH_MIXED, DISABLED,
};

using TFlicOpenFunction = std::function<void()>;

class TFlicScannerLayer;

class TFlicOpenThread : public QThread {
public:
    TFlicOpenThread(TFlicScannerLayer& layer, bool forceConfigure, bool sync);

protected:
    void run() override;

private:
    bool mForceConfigure;
    bool mSync;
    TFlicScannerLayer& mFlicScanner;
};

class TFlicScannerLayer : public TScannerBaseLayer {
public:
    // The library's answers the layer tells apart.
    static constexpr std::uint32_t kBusy = 0x20010016;
    static constexpr std::uint32_t kNoMoreBarcodes = 0x20010004;
    static constexpr int kMinimumVersion = 32;

    explicit TFlicScannerLayer(QStringList& barcodes);
    ~TFlicScannerLayer() override;

    // Loads and binds the library once per run.
    void Init();
    bool Open(FLIC_MODE mode, bool autoDownload, bool forceConfigure, bool waitForCompletion);
    bool IsOpen() const;
    bool IsOpening() const;
    void Close();
    virtual bool connect();
    virtual bool activate(bool forceConfigure);
    virtual bool tick();
    void DownloadBarcodes();
    void RequestDownload();

    void RegisterCallback(TFlicOpenFunction callback, const void* tag = nullptr);
    void UnRegisterCallback(const void* tag);
    void PopCallback();
    void DoCallbacks();

    bool IsLoaded() const { return mLoaded; }
    bool IsBusy() const { return mIgnoreEvents; }
    QByteArray LastError() const { return mLogMsg; }
    void SetLibraryPath(const QString& path) { mLibraryPath = path; }
    // The wait between two busy answers, and how many busy answers (or
    // barcodes) a download takes at most: a library that keeps answering
    // busy must not hold the window for ever.
    void SetBusyWait(int milliseconds) { mBusyWaitMs = milliseconds; }
    void SetDownloadLimits(int busyAnswers, int barcodes)
    {
        mMaxBusyAnswers = busyAnswers;
        mMaxBarcodes = barcodes;
    }

private:
    friend class TFlicOpenThread;
    using THandle = std::uint64_t;
    struct TApi {
        std::int32_t (*GetVersion)() = nullptr;
        std::uint32_t (*ConnectionOpen)(THandle*, const char*, void*) = nullptr;
        std::uint32_t (*ConnectionConfigure)(THandle*, const char*, std::uint16_t, std::int32_t, void*) = nullptr;
        std::uint32_t (*SetAutoDownloadEnabled)(THandle, std::int32_t) = nullptr;
        std::uint32_t (*SetSupplementalMode)(THandle, std::int32_t) = nullptr;
        std::uint32_t (*GetDevIDStr)(THandle, char*, std::uint16_t) = nullptr;
        std::uint32_t (*GetFwVerStr)(THandle, char*, std::uint16_t) = nullptr;
        std::uint32_t (*RequestDownload)(THandle) = nullptr;
        std::uint32_t (*GetBarCodeCount)(THandle, std::uint16_t*) = nullptr;
        std::uint32_t (*GetBarCode)(THandle, char*, std::uint16_t*, std::uint64_t*) = nullptr;
        std::uint32_t (*ClearBarCodes)(THandle) = nullptr;
        std::uint32_t (*SetTimeReference)(THandle) = nullptr;
        std::uint32_t (*Close)(THandle) = nullptr;
        std::uint32_t (*GetLastError)() = nullptr;
        std::uint32_t (*GetErrorMsg)(std::uint32_t, char*, std::uint16_t*) = nullptr;
    };

    void RecordError();
    // Asks for the count until the library stops answering busy; false when
    // it never did within the bound.
    bool WaitForCount(std::uint16_t& count);
    // Lets the window work while waiting.
    void Pause(int milliseconds) const;

    TDeviceLibrary mLibrary;
    TApi mApi;
    std::atomic<THandle> mHandle{0};
    FLIC_MODE mMode = TETHERED;
    bool mAutoDownload = true;
    QByteArray mLogMsg;
    std::atomic<bool> mLogError{false};
    bool mIgnoreEvents = false;
    bool mLoaded = false;
    bool mLoadTried = false;
    QStringList& mBarcodes;
    struct TCallback {
        TFlicOpenFunction function;
        const void* tag;
    };
    std::vector<TCallback> mOnOpen;
    std::unique_ptr<TFlicOpenThread> mThread;
    QString mLibraryPath;
    int mBusyWaitMs = 250;
    int mMaxBusyAnswers = 120;
    int mMaxBarcodes = 10000;
};
