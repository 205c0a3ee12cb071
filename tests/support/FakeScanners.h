#pragma once
// Scanners for the edit screens' tests: a hardware scanner facade whose
// device layer is open or not and which hands out queued barcodes on its
// next poll, and a phone-app scanner that delivers a barcode to whoever is
// connected. Installed for the length of the object.
#include "ui/edit/fComicScanners.h"

#include <QStringList>
#include <functional>

namespace ik::test {

class TFakeScannerFacade : public TScannerFacade {
public:
    TFakeScannerFacade() { SetGlobalScannerFacade(this); }
    ~TFakeScannerFacade() override { SetGlobalScannerFacade(nullptr); }

    bool IsOnline() const override { return online; }
    void Tick() override
    {
        ++ticks;
        read += queued;
        queued.clear();
    }
    QStringList TakeBarcodes() override
    {
        QStringList taken = read;
        read.clear();
        return taken;
    }
    void ConnectScanner(int mode) override
    {
        connectedMode = mode;
        online = true;
    }

    bool online = false;
    int ticks = 0;
    int connectedMode = -1;
    // Read by the device on its next poll.
    QStringList queued;

private:
    QStringList read;
};

class TFakePhoneScanner : public TPhoneScanner {
public:
    TFakePhoneScanner() { SetGlobalPhoneScanner(this); }
    ~TFakePhoneScanner() override { SetGlobalPhoneScanner(nullptr); }

    void Connect(std::function<void(const QString&)> onBarcode) override
    {
        ++connects;
        mCallback = std::move(onBarcode);
    }
    void Disconnect() override
    {
        ++disconnects;
        mCallback = nullptr;
    }
    bool IsConnected() const { return static_cast<bool>(mCallback); }
    // A barcode scanned on the phone; false when nobody listens.
    bool Deliver(const QString& barcode)
    {
        if (!mCallback)
            return false;
        mCallback(barcode);
        return true;
    }

    int connects = 0;
    int disconnects = 0;

private:
    std::function<void(const QString&)> mCallback;
};

} // namespace ik::test
