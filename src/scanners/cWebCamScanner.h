#pragma once
// The facade's webcam layer: it makes the webcam reader window on first
// use, shows and hides it, and appends each barcode the reader accepts to
// the facade's list. The window belongs to the user interface, which hands
// the layer a way to make one.
#include "scanners/cScannerBaseLayer.h"

#include <functional>
#include <memory>

// What the layer needs of the reader window.
class TCamBarcodeReaderHandle {
public:
    using TCamBarcodeCallback = std::function<void(const QString& barcode)>;
    virtual ~TCamBarcodeReaderHandle() = default;
    virtual void SetBarcodeCallBack(TCamBarcodeCallback callback) = 0;
    virtual void RefreshWebCamList() = 0;
    virtual int GetWebCamCount() = 0;
    // Shows the window and brings it to the front.
    virtual void ShowReader() = 0;
    virtual void HideReader() = 0;
    virtual bool IsReaderActive() const = 0;
    virtual void ShowError(const QString& text) = 0;
};
using TCamBarcodeReaderFactory = std::function<std::unique_ptr<TCamBarcodeReaderHandle>()>;

class TWebCamScanner : public TScannerBaseLayer {
public:
    TWebCamScanner(QStringList& barcodes, TCamBarcodeReaderFactory factory);
    ~TWebCamScanner() override;

    virtual bool Connect();
    bool Disconnect();
    void Activate();
    void Deactivate();
    void BarcodeCallback(const QString& barcode);
    int GetWebCamCount();
    bool GetConnected();
    // The reader window is the active window (the main window keeps polling).
    bool ReaderActive() const { return mCamBarcodeReader && mCamBarcodeReader->IsReaderActive(); }
    TCamBarcodeReaderHandle* Reader() const { return mCamBarcodeReader.get(); }

private:
    bool InitReader();

    std::unique_ptr<TCamBarcodeReaderHandle> mCamBarcodeReader;
    TCamBarcodeReaderFactory mFactory;
    QStringList& mBarcodes;
};
