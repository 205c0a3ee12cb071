#pragma once
// The scanner facade: the one entry through which windows receive barcodes
// from hardware scanners. It owns a layer per device family, detects which
// are present, polls the batch scanners and hands the barcodes to the
// window that registered its callback.
#include "scanners/cCueCatLayer.h"
#include "scanners/cFlicScannerLayer.h"
#include "scanners/cOPR3201Layer.h"
#include "scanners/cOpticonScanner.h"
#include "scanners/cWebCamScanner.h"
#include "services/ScannerFacade.h"

#include <memory>

using MORVANE_SCANNER_TYPE = TScannerType;

// The layers a facade is made with; missing ones are the real layers.
// Tests hand layers of their own.
struct TScannerLayers {
    std::unique_ptr<TCueCatLayer> cueCat;
    std::unique_ptr<TFlicScannerLayer> flic;
    std::unique_ptr<TOpticonScanner> opticon;
    std::unique_ptr<TOPR3201Layer> opr3201;
    std::unique_ptr<TWebCamScanner> webCam;
};

class TScanner : public TScannerFacade {
public:
    // The layers that need the shared list get it from the facade: a
    // factory of layers receives the list.
    using TLayerFactory = std::function<TScannerLayers(QStringList& barcodes)>;
    explicit TScanner(TCamBarcodeReaderFactory readerFactory = {}, const TLayerFactory& layers = {});
    ~TScanner() override;

    void AttachLogger(TLogger logger);
    static bool isReady() { return true; }

    // --- TScannerFacade ---
    bool Connected() const override { return mConnected; }
    QStringList& Barcodes() override { return mBarcodes; }
    void SetScanning(const void* form, bool on) override;
    bool IsScanning(const void* form) const override;
    void ActivateCueCat() override;
    void AddCatPoop(char character) override;
    bool GoCat(QString& errorText) override;
    void Tick() override;
    void SetCallBack(TBarcodeCallback callback) override;
    void ClearCallBack() override { mCallBackSet = false; }
    int ScannerType() const override { return mScannerType; }
    void Init() override;
    bool Connect() override;
    bool Activate(bool forceConfigure) override;
    void ConnectScanner(int type) override { connectScanner(type); }
    void DisconnectScanner(int type) override { disconnectScanner(type); }
    void SetTestMode(bool on) override;
    bool WebcamReaderActive() const override { return mWebCamScanner && mWebCamScanner->ReaderActive(); }

    // --- The rest of the facade ---
    bool connectScanner(int type);
    bool disconnectScanner(int type);
    bool activeScanner(int type) const;
    int updateScannerType();
    QString getScannerType() const { return ScannerTypeName(mScannerType); }
    static QString getStatusString(int /*type*/) { return QStringLiteral("Unknown"); }
    void AllowedType(const QString& codeType);
    TWebCamScanner* getWebCamScanner() const { return mWebCamScanner.get(); }
    bool TestMode() const { return mTestMode; }
    bool CallBackSet() const { return mCallBackSet; }
    int TypeBeforeCapture() const { return mScannerTypeTemp; }
    static QString ScannerTypeName(int type);

    // The device libraries' full paths (settings "Opticon Library" and
    // "Flic Library"); by default beside the program.
    static QString DefaultLibraryPath(const QString& fileName);

private:
    void Log(const QString& text, TQZLogLevel level) const;
    void Recompute();

    QStringList mBarcodes;
    std::unique_ptr<TCueCatLayer> mCueCat;
    std::unique_ptr<TFlicScannerLayer> mFlic;
    std::unique_ptr<TOpticonScanner> mOpticon;
    std::unique_ptr<TOPR3201Layer> mOPR3201;
    std::unique_ptr<TWebCamScanner> mWebCamScanner;
    bool mGotFlic = false;
    bool mGotOpticon = false;
    bool mGotCueCat = false;
    bool mGotOPR3201 = false;
    bool mGotWebCam = false;
    bool mConnected = false;
    int mScannerType = stNone;
    int mScannerTypeTemp = stNone;
    TBarcodeCallback mCallBackFunction;
    bool mCallBackSet = false;
    bool mScanning = false;
    const void* mScanHandler = nullptr;
    bool mTestMode = false;
    TLogger mLogger;
};
