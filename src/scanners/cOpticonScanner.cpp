/*
 * Drives the scanner through function pointers bound from a library loaded at run time. init fills
 * mApi and has to succeed before connect or activate will try a port; both go through CheckPort,
 * which sets mConnected on the first port that answers. From then on each tick moves waiting
 * packets into the barcode list, which belongs to the caller and is held by reference. The port
 * that answered is remembered by its index, so activate can try it without a full search.
 */
#include "scanners/cOpticonScanner.h"

#include "services/cVellorPrefs.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace {
constexpr int kPacketSize = 50;
constexpr std::int32_t kParamPolling = 15;
} // namespace

TOpticonScanner::TOpticonScanner(QStringList& barcodes)
    : mBarcodes(barcodes), mPortSource(&TOpticonScanner::SystemPorts)
{
}

// The order matters: disconnect still calls through mApi, which unload clears.
TOpticonScanner::~TOpticonScanner()
{
    disconnect();
    unload();
}

TComPorts TOpticonScanner::SystemPorts()
{
    // Sorted because a port's index is its place in this list; the same set of ports then gets the
    // same numbers on the next call, which the saved index relies on. The order is that of text,
    // so ttyUSB10 comes before ttyUSB2.
    QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    std::sort(infos.begin(), infos.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    TComPorts ports;
    for (const QSerialPortInfo& info : infos)
        ports.append({int(ports.size()), info.systemLocation()});
    return ports;
}

bool TOpticonScanner::init()
{
    Log(QStringLiteral("<<< OPTICON INIT>>>"), kLogHeader);
    // Loaded once per run: every detection used to load it again.
    if (mLoadTried)
        return mInitialized;
    // Set before the attempt, so a failed load is not repeated: later calls return mInitialized,
    // still false.
    mLoadTried = true;
    QString error;
    if (!mLibrary.Load(mLibraryPath, error)) {
        Log(QStringLiteral("!!!Csp2.dll load failed!!! (%1)").arg(error), kLogError);
        return false;
    }
    mApi.InitEx = mLibrary.Resolve<TInitEx>("csp2InitEx");
    mApi.Interrogate = mLibrary.Resolve<TIntCall>("csp2Interrogate");
    mApi.Restore = mLibrary.Resolve<TIntCall>("csp2Restore");
    mApi.SetParam = mLibrary.Resolve<TSetParam>("csp2SetParam");
    mApi.DataAvailable = mLibrary.Resolve<TIntCall>("csp2DataAvailable");
    mApi.ReadData = mLibrary.Resolve<TIntCall>("csp2ReadData");
    mApi.GetPacket = mLibrary.Resolve<TGetPacket>("csp2GetPacket");
    mApi.DisablePolling = mLibrary.Resolve<TIntCall>("csp2DisablePolling");
    mApi.StopPolling = mLibrary.Resolve<TIntCall>("csp2StopPolling");
    // Left out of the check below, as CheckPort tests this pointer before using it.
    mApi.SetPortName = mLibrary.Resolve<TSetPortName>("csp2SetPortName");
    // A library without the calls the layer makes would crash on the first.
    if (!mApi.InitEx || !mApi.Interrogate || !mApi.Restore || !mApi.SetParam || !mApi.DataAvailable ||
        !mApi.ReadData || !mApi.GetPacket || !mApi.DisablePolling || !mApi.StopPolling) {
        Log(QStringLiteral("!!!Csp2.dll load failed!!! (missing entry points)"), kLogError);
        mApi = {};
        mLibrary.Unload();
        return false;
    }
    mInitialized = true;
    Log(QStringLiteral("Csp2.dll loaded..."), kLogStep);
    return true;
}

int TOpticonScanner::SavedPort() const
{
    return Prefs ? Prefs->OpticonComPort() : mLocalPort;
}

void TOpticonScanner::SavePort(int index)
{
    if (Prefs)
        Prefs->SetOpticonComPort(index);
    mLocalPort = index;
}

bool TOpticonScanner::connect()
{
    Log(QStringLiteral("<<< OPTICON CONNECT>>>"), kLogHeader);
    if (!mInitialized)
        return false;
    // Forgets the old port first, so a search that finds nothing leaves -1 and activate skips its
    // shortcut next time.
    SavePort(-1);
    mPorts = mPortSource ? mPortSource() : TComPorts();
    if (mPorts.isEmpty()) {
        Log(QStringLiteral("!!!Comport detection failed!!!"), kLogError);
        return false;
    }
    for (const TComPort& port : std::as_const(mPorts))
        if (CheckPort(port)) {
            SavePort(port.index);
            return true;
        }
    return false;
}

bool TOpticonScanner::activate(bool forceConfigure)
{
    const int saved = SavedPort();
    if (mInitialized && saved >= 0) {
        // The ports are listed afresh, since the saved index may no longer exist; if it does, the
        // port must still answer in CheckPort.
        mPorts = mPortSource ? mPortSource() : TComPorts();
        const auto port = std::find_if(mPorts.cbegin(), mPorts.cend(), [saved](const TComPort& p) { return p.index == saved; });
        if (port != mPorts.cend() && CheckPort(*port))
            return true;
    }
    return forceConfigure ? connect() : false;
}

// Needs a bound mApi, which both callers make sure of by testing mInitialized. Zero means success
// for InitEx and Interrogate; after any other answer Restore is called before the next port is
// tried. Index 2 is passed to the library as number 3.
bool TOpticonScanner::CheckPort(const TComPort& port)
{
    const int number = port.index + 1;
    Log(QStringLiteral("checkScanner: COM%1").arg(number), kLogStep);
    if (mApi.SetPortName)
        mApi.SetPortName(number, port.location.toLocal8Bit().constData());
    const std::int32_t init = mApi.InitEx(number);
    Log(QStringLiteral("csp2Init: %1").arg(init), kLogStep);
    if (init != 0) {
        Log(QStringLiteral("!!!init status NOT OK!!!"), kLogError);
        mApi.Restore();
        return false;
    }
    Log(QStringLiteral("init status OK"), kLogStep);
    const std::int32_t answer = mApi.Interrogate();
    Log(QStringLiteral("csp2Interrogate: %1").arg(answer), kLogStep);
    if (answer != 0) {
        Log(QStringLiteral("!!!Interrogate status NOT OK!!!"), kLogError);
        mApi.Restore();
        return false;
    }
    Log(QStringLiteral("interrogate status OK"), kLogStep);
    Log(QStringLiteral("Opticon connected to COM%1").arg(number), kLogStep);
    mConnected = true;
    unsigned char on = 1;
    mApi.SetParam(kParamPolling, &on, 1);
    return true;
}

// True means a poll was made, not that a barcode arrived.
bool TOpticonScanner::tick()
{
    if (!mConnected || !mInitialized)
        return false;
    ReadBarcodes();
    return true;
}

void TOpticonScanner::ReadBarcodes()
{
    if (mApi.DataAvailable() <= 0)
        return;
    const std::int32_t count = mApi.ReadData();
    for (std::int32_t i = 0; i < count; ++i) {
        // Zeroed for each packet, so a short one ends at a zero byte and keeps nothing of the one
        // before.
        char packet[kPacketSize] = {};
        mApi.GetPacket(packet, i, kPacketSize);
        mBarcodes.append(QString::fromLatin1(BarcodeFromPacket(packet, kPacketSize)));
    }
}

QByteArray TOpticonScanner::BarcodeFromPacket(const char* packet, int size)
{
    const QByteArray bytes(packet, int(std::find(packet, packet + size, '\0') - packet));
    if (bytes.isEmpty())
        return QByteArray();
    // The length byte counts 5 more than the barcode: 18 means 13 characters, taken from bytes 2
    // to 14, and 5 or less gives an empty result. quint8 keeps values above 127 from turning
    // negative where char is signed.
    const int length = quint8(bytes.at(0)) - 5;
    // A length beyond what the packet holds takes what there is.
    return length > 0 ? bytes.mid(2, length) : QByteArray();
}

bool TOpticonScanner::disconnect()
{
    // Without a bound library and a port that answered, the pointers may be null and there is
    // nothing to stop, so the calls are skipped and the result is still true.
    if (mInitialized && mConnected) {
        unsigned char off = 0;
        mApi.SetParam(kParamPolling, &off, 1);
        mApi.DisablePolling();
        mApi.StopPolling();
        mApi.Restore();
    }
    return true;
}

bool TOpticonScanner::unload()
{
    // Cleared before the library goes, so no pointer into unloaded code remains.
    mApi = {};
    mInitialized = false;
    mLibrary.Unload();
    return true;
}
