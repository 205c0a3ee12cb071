#pragma once
// What the windows need of the barcode scanners: the facade over the
// scanner devices (keyboard-wedge, serial, Bluetooth, webcam) with its
// shared list of scanned barcodes, and the client of the phone app that
// acts as a scanner. The keyboard-wedge facade here serves until the
// device layers exist: it decodes plain wedge keystrokes.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// The scanner kinds a facade reports.
enum TScannerType : int {
    stNone = 0,
    stFlic = 1,
    stOpticon = 2,
    stCueCat = 3,
    stOPR3201 = 4,
    stWebcam = 5,
    stMultiple = 6,
};

class TScannerFacade {
public:
    using TBarcodeCallback = std::function<void()>;

    virtual ~TScannerFacade() = default;

    // A device layer is connected (it delivers through the callback).
    virtual bool Connected() const = 0;
    // The barcodes scanned and not yet taken; the caller may clear it.
    virtual QStringList& Barcodes() = 0;
    // A keyboard-wedge scan runs for that window (Alt+F10 up to Enter).
    virtual void SetScanning(const void* form, bool on) = 0;
    virtual bool IsScanning(const void* form) const = 0;
    // Makes the keyboard-wedge scanner the known scanner.
    virtual void ActivateCueCat() = 0;
    // The hot key's scan for that window: with no device layer connected,
    // the keyboard-wedge scanner is the one that will type it.
    void StartWedgeScan(const void* form);
    // One character the wedge typed.
    virtual void AddCatPoop(char character) = 0;
    // Decodes the characters of the scan into the barcode list; false with
    // the text to show.
    virtual bool GoCat(QString& errorText) = 0;
    // Polls the device layers; the callback runs when barcodes wait.
    virtual void Tick() = 0;
    virtual void SetCallBack(TBarcodeCallback callback) = 0;
    virtual int ScannerType() const = 0;
    virtual void Init() = 0;
    // Tries the enabled device layers; true when one connected.
    virtual bool Connect() = 0;
    virtual void ConnectScanner(int type) = 0;
    virtual void DisconnectScanner(int type) = 0;
    // Quick re-activation of the layers found before (start-up, the add
    // screen's Find Scanner); true when one is connected.
    virtual bool Activate(bool /*forceConfigure*/) { return Connected(); }
    // No callback is called any more (a window that goes).
    virtual void ClearCallBack() { SetCallBack({}); }
    // While on, scans only show in the scanner's test window (the Options
    // dialog's webcam test); turning it off clears the barcode list.
    virtual void SetTestMode(bool on) { if (!on) Barcodes().clear(); }
    // The webcam reader window is the active window.
    virtual bool WebcamReaderActive() const { return false; }

    // Barcode forms the device layers read besides the plain ones, by the
    // devices' names ("UA5", "UA2": UPC with a 5- or 2-digit add-on).
    void SetExtraBarcodeTypes(QStringList types) { mExtraBarcodeTypes = std::move(types); }
    const QStringList& ExtraBarcodeTypes() const { return mExtraBarcodeTypes; }

private:
    QStringList mExtraBarcodeTypes;
};

// The phone app as a scanner: its barcodes reach the callback while
// connected (direct mode); disconnected, the app queues them.
class TPhoneScannerClient {
public:
    virtual ~TPhoneScannerClient() = default;
    virtual void Connect(std::function<void()> barcodeReceived, std::function<void()> buddiesChanged) = 0;
    virtual void Disconnect() = 0;
    // The last barcode the app sent.
    virtual QString ScannedBarcode() const = 0;
    // Phone apps connected now.
    virtual int BuddyCount() const = 0;

    // Forgets the last barcode once a window has taken it.
    virtual void ClearBarcode() {}

    // The number of the Connect whose callbacks are in force: a window that
    // loses its turn leaves alone a connection another window took since.
    int Connection() const { return mConnection; }

protected:
    // Each Connect counts itself.
    void CountConnection() { ++mConnection; }

private:
    int mConnection = 0;
};

// The scanners installed for the whole program (the edit screens poll
// them); nil when there are none. Graphical thread only.
TScannerFacade* GlobalScannerFacade();
void SetGlobalScannerFacade(TScannerFacade* scanner);
TPhoneScannerClient* GlobalPhoneScanner();
void SetGlobalPhoneScanner(TPhoneScannerClient* scanner);

// Keyboard-wedge scans only: no device layer ever connects.
class TKeyboardWedgeScanner : public TScannerFacade {
public:
    bool Connected() const override { return false; }
    QStringList& Barcodes() override { return mBarcodes; }
    void SetScanning(const void* form, bool on) override;
    bool IsScanning(const void* form) const override { return form && mScanningForm == form; }
    void ActivateCueCat() override { mType = stCueCat; }
    void AddCatPoop(char character) override { mKeys += character; }
    bool GoCat(QString& errorText) override;
    void Tick() override {}
    void SetCallBack(TBarcodeCallback callback) override { mCallback = std::move(callback); }
    int ScannerType() const override { return mType; }
    void Init() override {}
    bool Connect() override { return false; }
    void ConnectScanner(int /*type*/) override {}
    void DisconnectScanner(int /*type*/) override {}

    // The characters of the scan running now.
    const QByteArray& Keys() const { return mKeys; }

private:
    QStringList mBarcodes;
    QByteArray mKeys;
    const void* mScanningForm = nullptr;
    int mType = stNone;
    TBarcodeCallback mCallback;
};
