#pragma once
// The Opticon OPN: a serial batch scanner that stores barcodes. The layer
// finds the serial port it answers on, keeps it in the settings and reads
// the stored barcodes into the facade's list on every poll. The device's
// communication library is loaded once per run from a full path.
#include "platform/devices/DeviceLibrary.h"
#include "scanners/cScannerBaseLayer.h"

#include <QList>
#include <cstdint>
#include <functional>

// A candidate serial port: its number minus one (as the settings keep it)
// and where the system has it ("/dev/ttyUSB0").
struct TComPort {
    int index = -1;
    QString location;
};
using TComPorts = QList<TComPort>;

class TOpticonScanner : public TScannerBaseLayer {
public:
    using TPortSource = std::function<TComPorts()>;

    explicit TOpticonScanner(QStringList& barcodes);
    ~TOpticonScanner() override;

    // Loads and binds the library the first time; later calls only say
    // whether it is there.
    virtual bool init();
    virtual bool connect();
    virtual bool activate(bool forceConfigure);
    virtual bool tick();
    bool disconnect();
    bool unload();
    bool IsConnected() const { return mConnected; }
    bool IsInitialized() const { return mInitialized; }

    // The library's full path (the setting "Opticon Library").
    void SetLibraryPath(const QString& path) { mLibraryPath = path; }
    // Where the candidate ports come from; the system's serial ports by
    // default, in the order of their names.
    void SetPortSource(TPortSource source) { mPortSource = std::move(source); }
    static TComPorts SystemPorts();

    // The barcode of one packet: its length byte, then the barcode from the
    // third byte on; cut at the first zero byte.
    static QByteArray BarcodeFromPacket(const char* packet, int size);

private:
    bool CheckPort(const TComPort& port);
    int SavedPort() const;
    void SavePort(int index);
    void ReadBarcodes();

    using TIntCall = std::int32_t (*)();
    using TInitEx = std::int32_t (*)(std::int32_t);
    using TSetParam = std::int32_t (*)(std::int32_t, unsigned char*, std::int32_t);
    using TGetPacket = std::int32_t (*)(char*, std::int32_t, std::int32_t);
    using TSetPortName = std::int32_t (*)(std::int32_t, const char*);
    struct TApi {
        TInitEx InitEx = nullptr;
        TIntCall Interrogate = nullptr;
        TIntCall Restore = nullptr;
        TSetParam SetParam = nullptr;
        TIntCall DataAvailable = nullptr;
        TIntCall ReadData = nullptr;
        TGetPacket GetPacket = nullptr;
        TIntCall DisablePolling = nullptr;
        TIntCall StopPolling = nullptr;
        // Tells the library which system port a number stands for; optional.
        TSetPortName SetPortName = nullptr;
    };

    TDeviceLibrary mLibrary;
    TApi mApi;
    QStringList& mBarcodes;
    bool mConnected = false;
    bool mInitialized = false;
    bool mLoadTried = false;
    QString mLibraryPath;
    TPortSource mPortSource;
    TComPorts mPorts;
    int mLocalPort = -1;
};
