#pragma once
// The webcam reader: a small window that shows the chosen camera with an
// aiming frame, decodes a strip of every new frame and accepts a barcode
// once it has read the same text three times in a row, each read within
// 1.5 seconds of the one before. An accepted barcode goes to the callback.
#include "model/cRootItem.h"
#include "scanners/cImageEnWebCam.h"
#include "scanners/cManateeBarcodeScanner.h"
#include "scanners/cWebCamDecodeThread.h"
#include "scanners/cWebCamScanner.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

using TCamBarcodeTypes = QList<TCamBarcodeType>;

class TfmCamBarcodeReader : public QDialog {
    Q_OBJECT
public:
    using TCaptureFactory = std::function<std::unique_ptr<TIEWebCam>()>;
    using TCamBarcodeCallback = TCamBarcodeReaderHandle::TCamBarcodeCallback;

    // A test may give its own camera and decoder.
    explicit TfmCamBarcodeReader(QWidget* owner, std::unique_ptr<TIEWebCam> capture = nullptr,
                                 std::unique_ptr<TMWBarcodeScanner> decoder = nullptr);
    ~TfmCamBarcodeReader() override;

    static TfmCamBarcodeReader* CreateInstance(QWidget* owner);
    // The cameras readers use; the program's by default, a test's own.
    static void SetCaptureFactory(TCaptureFactory factory);

    void SetBarcodeCallBack(TCamBarcodeCallback callback) { mCamBarcodeCallback = std::move(callback); }
    void RefreshWebCamList();
    int GetWebCamCount() const;
    void PrepareToCleanup();
    void AttachLogger(TLogger logger);

    // The barcode after the type filter: what the first type that reads it
    // keeps (the comic code type a UPC-A or EAN-13 whole with its add-on,
    // UPC and EAN their main digits); empty when no type reads it.
    static QString ApplyTypeFilter(const QString& barcode, const TCamBarcodeTypes& types);
    // The types the collection offers, in order (comics: UPC with add-on,
    // ISBN, UPC, all); all alone by default.
    void SetOfferedTypes(const TCamBarcodeTypes& types) { mOfferedTypes = types; }
    const TCamBarcodeTypes& BarcodeTypes() const { return mBarcodeTypes; }

    // Hands the current frame to the decoding worker unless it is busy.
    void ScanStep();
    // A frame is being decoded.
    bool Scanning() const { return mScanning; }
    // Decoded frames since the timing restarted.
    qint64 ScanCount() const { return mNrScans; }
    // Opens the camera's video settings.
    void btVideoSettingsClick();
    int WebCamIdx() const { return mWebCamIdx; }
    int Attempts() const { return mNrAttempts; }
    QString LastBarcode() const { return mLastBarcode; }
    bool CallBackEnabled() const { return mCallBackEnabled; }
    bool DebugPanelVisible() const;
    TIEWebCam& Capture() const { return *mWebCam; }
    // The snapshot file's name: "kvxcam" and a unique part in the user files folder.
    QString MakeSnapshotFile();

    QComboBox* cbWebCamList = nullptr;
    QListWidget* cbBarcodeType = nullptr;
    QLabel* imCamOutput = nullptr;
    QLineEdit* edBarcode = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btVideoSettings = nullptr;
    QPushButton* btClose = nullptr;
    QWidget* pnDebug = nullptr;
    QPushButton* btSnap = nullptr;
    QLabel* imScannedImage = nullptr;
    QPlainTextEdit* meDebug = nullptr;
    QTimer* tiResetScan = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void SelectWebCam(int index);
    void cbBarcodeTypePropertiesChange();
    void tiResetScanTimer();
    void DrawFrame();
    void CamConnected();
    void CamDisconnected();
    void ScanDone(const TWebCamDecodeResult& result);
    void ToggleDebugPanel();
    void btSnapClick();
    void FillDebugText(const QString& scanned = QString());
    void Log(const QString& text, TQZLogLevel level) const;

    std::unique_ptr<TIEWebCam> mWebCam;
    // The decoder lives on its worker; none after PrepareToCleanup.
    std::unique_ptr<TWebCamDecodeThread> mBarcodeScanner;
    // Bumped whenever the camera starts or stops: a result of an older
    // frame is let go.
    quint64 mGeneration = 0;
    QString mLastBarcode;
    int mNrAttempts = 0;
    int mWebCamIdx = -1;
    bool mCallBackEnabled = true;
    TCamBarcodeCallback mCamBarcodeCallback;
    bool mIgnoreEvents = false;
    bool mScanbeamDraw = false;
    QRect mScannedLine;
    bool mScanning = false;
    qint64 mScanTime = 0;
    qint64 mNrScans = 0;
    TCamBarcodeTypes mBarcodeTypes{TCamBarcodeType::btAll};
    TCamBarcodeTypes mOfferedTypes{TCamBarcodeType::btAll};
    TLogger mLogger;
};

// The webcam layer's handle on readers made for the owner window, offering
// the types the function gives (the collection's).
TCamBarcodeReaderFactory CamBarcodeReaderFactory(QWidget* owner, std::function<TCamBarcodeTypes()> offeredTypes = {});
