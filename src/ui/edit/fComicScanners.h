#pragma once
// The barcode scanners as the edit screens see them: the hardware scanner
// facade (keyboard-wedge, serial, web cam), polled on the screen's scanner
// timer while one of its device layers is open, and the phone-app scanner,
// which calls back with each barcode scanned on the phone. The scanner
// subsystem installs the real ones; tests install fakes that deliver
// barcodes. Graphical thread only.
#include <QString>
#include <QStringList>
#include <functional>

class TScannerFacade {
public:
    virtual ~TScannerFacade() = default;
    // A device layer is open.
    virtual bool IsOnline() const = 0;
    // Lets the open layer poll its devices.
    virtual void Tick() = 0;
    // The barcodes read since the last call, oldest first; the list is emptied.
    virtual QStringList TakeBarcodes() = 0;
    // Switches to the device layer of the mode (5: the web cam).
    virtual void ConnectScanner(int mode) = 0;
};

inline constexpr int kWebCamScannerMode = 5;

class TPhoneScanner {
public:
    virtual ~TPhoneScanner() = default;
    // Each barcode scanned on the phone from now on goes to the callback.
    virtual void Connect(std::function<void(const QString& barcode)> onBarcode) = 0;
    virtual void Disconnect() = 0;
};

// The installed scanners; nil when there are none.
TScannerFacade* GlobalScannerFacade();
void SetGlobalScannerFacade(TScannerFacade* scanner);
TPhoneScanner* GlobalPhoneScanner();
void SetGlobalPhoneScanner(TPhoneScanner* scanner);
