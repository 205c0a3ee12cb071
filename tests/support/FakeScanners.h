#pragma once
// A scanner facade and a phone-app client the test drives by hand: the
// facade holds what the test puts in its barcode list and runs its callback
// on Tick; the phone client "sends" a barcode while connected.
#include "services/ScannerFacade.h"

namespace ik::test {

class TFakeScannerFacade : public TKeyboardWedgeScanner {
public:
    bool Connected() const override { return connected; }
    void Tick() override
    {
        ++ticks;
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
    void DisconnectScanner(int kind) override { disconnected.push_back(kind); }

    bool connected = false;
    bool findsDevice = false;
    int type = stOpticon;
    int ticks = 0;
    std::vector<int> disconnected;

private:
    TBarcodeCallback mCallback;
};

class TFakePhoneScanner : public TPhoneScannerClient {
public:
    void Connect(std::function<void()> barcodeReceived, std::function<void()> buddiesChanged) override
    {
        mBarcodeReceived = std::move(barcodeReceived);
        mBuddiesChanged = std::move(buddiesChanged);
        connected = true;
    }
    void Disconnect() override
    {
        connected = false;
        mBarcodeReceived = nullptr;
        mBuddiesChanged = nullptr;
    }
    QString ScannedBarcode() const override { return lastBarcode; }
    int BuddyCount() const override { return buddies; }

    // The phone app scans: only a connected client hears of it.
    void Scan(const QString& barcode)
    {
        lastBarcode = barcode;
        if (connected && mBarcodeReceived)
            mBarcodeReceived();
    }

    bool connected = false;
    QString lastBarcode;
    int buddies = 0;

private:
    std::function<void()> mBarcodeReceived;
    std::function<void()> mBuddiesChanged;
};

} // namespace ik::test
