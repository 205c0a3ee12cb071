#pragma once
// A scanner facade and a phone-app client the tests drive by hand. Each
// installs itself as the program's scanner for its lifetime (the edit
// screens poll that one); a main window may also be handed one directly.
// The facade reads what the test queues on its next poll, keeps what the
// test puts in its barcode list and runs its callback on Tick; the phone
// client "sends" a barcode while connected.
#include "services/ScannerFacade.h"

#include <vector>

namespace ik::test {

class TFakeScannerFacade : public TKeyboardWedgeScanner {
public:
    TFakeScannerFacade() { SetGlobalScannerFacade(this); }
    ~TFakeScannerFacade() override
    {
        if (GlobalScannerFacade() == this)
            SetGlobalScannerFacade(nullptr);
    }

    bool Connected() const override { return connected; }
    void Tick() override
    {
        ++ticks;
        Barcodes() += queued;
        queued.clear();
        if (!Barcodes().isEmpty() && mCallback)
            mCallback();
    }
    void SetCallBack(TBarcodeCallback callback) override { mCallback = std::move(callback); }
    int ScannerType() const override { return connected ? type : TKeyboardWedgeScanner::ScannerType(); }
    bool Connect() override
    {
        connected = findsDevice;
        return connected;
    }
    bool Activate(bool /*forceConfigure*/) override
    {
        if (!connected)
            connected = findsDevice;
        return connected;
    }
    void ConnectScanner(int kind) override
    {
        connectedMode = kind;
        connected = true;
    }
    void DisconnectScanner(int kind) override { disconnected.push_back(kind); }

    bool connected = false;
    bool findsDevice = false;
    int type = stOpticon;
    int ticks = 0;
    int connectedMode = -1;
    // Read by the device on its next poll.
    QStringList queued;
    std::vector<int> disconnected;

private:
    TBarcodeCallback mCallback;
};

class TFakePhoneScanner : public TPhoneScannerClient {
public:
    TFakePhoneScanner() { SetGlobalPhoneScanner(this); }
    ~TFakePhoneScanner() override
    {
        if (GlobalPhoneScanner() == this)
            SetGlobalPhoneScanner(nullptr);
    }

    void Connect(std::function<void()> barcodeReceived, std::function<void()> buddiesChanged) override
    {
        ++connects;
        CountConnection();
        mBarcodeReceived = std::move(barcodeReceived);
        mBuddiesChanged = std::move(buddiesChanged);
        connected = true;
    }
    void Disconnect() override
    {
        ++disconnects;
        connected = false;
        mBarcodeReceived = nullptr;
        mBuddiesChanged = nullptr;
    }
    QString ScannedBarcode() const override { return lastBarcode; }
    int BuddyCount() const override { return buddies; }
    bool IsConnected() const { return connected; }

    // The phone app scans: only a connected client hears of it.
    void Scan(const QString& barcode)
    {
        lastBarcode = barcode;
        if (connected && mBarcodeReceived)
            mBarcodeReceived();
    }
    // As Scan; false when nobody listens.
    bool Deliver(const QString& barcode)
    {
        if (!connected || !mBarcodeReceived)
            return false;
        Scan(barcode);
        return true;
    }

    // The service reports how many phone apps are connected.
    void ReportBuddies(int count)
    {
        buddies = count;
        if (connected && mBuddiesChanged)
            mBuddiesChanged();
    }
    void ClearBarcode() override { lastBarcode.clear(); }

    bool connected = false;
    QString lastBarcode;
    int buddies = 0;
    int connects = 0;
    int disconnects = 0;

private:
    std::function<void()> mBarcodeReceived;
    std::function<void()> mBuddiesChanged;
};

} // namespace ik::test
