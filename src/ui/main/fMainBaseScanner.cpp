// Barcodes reaching the main window: keyboard-wedge scans announced by
// Alt+F10 and ended by Enter, the scanner facade's barcodes and the phone
// app's. A barcode of the collection is searched with the quick search,
// any other goes to the add screen.
#include "ui/main/fMainBase.h"

#include "model/cRootItem.h"
#include "platform/input/AppInput.h"
#include "scanners/cScanner.h"
#include "services/Logger.h"
#include "services/ScannerFacade.h"
#include "services/cVellorPrefs.h"
#include "ui/scanners/fCamBarcodeReader.h"
#include "online/cKVXScanner.h"
#include "ui/online/fKVXScannerQR.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int kHotKeyId = 123;
constexpr int kScannerPollMs = 2000;

QString strFindScanner()
{
    return QStringLiteral("Find Scanner");
}

QString strScannerActive()
{
    return QStringLiteral(" Scanner Active");
}

// The keys a wedge sends between the characters of a barcode (tabs,
// arrows, Escape and the like): they must not move the focus or act on
// the window while a scan runs. Space and Enter are part of the scan.
bool IsScanControlKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Print:
    case Qt::Key_Execute:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

void TfmMainBase::CreateScannerControls()
{
    // The program's one facade: the edit screens and the add screen take
    // their scans from it too (unless a test installed its own).
    auto scanner = std::make_unique<TScanner>(CamBarcodeReaderFactory(this, [this] {
        TCamBarcodeTypes types;
        if (Root())
            for (const TCamBarcodeType type : Root()->GetWebCamReaderBarcodeTypes())
                types << type;
        return types.isEmpty() ? TCamBarcodeTypes{TCamBarcodeType::btAll} : types;
    }));
    scanner->AttachLogger([](const QString& text, TQZLogLevel level) {
        LogMessage(text, false, level, CurrentLogLevel());
    });
    mOwnScanner = std::move(scanner);
    mScanner = mOwnScanner.get();
    if (!GlobalScannerFacade())
        SetGlobalScannerFacade(mScanner);
    // The phone app's client, one for the program: made with the first
    // main window, shared by the windows that take its barcodes.
    if (!GlobalPhoneScanner()) {
        mOwnPhoneScanner = std::make_unique<TKVXScanner>();
        SetGlobalPhoneScanner(mOwnPhoneScanner.get());
    }
    mPhoneScanner = GlobalPhoneScanner();
    btKVXScanner = new QAction(QStringLiteral("KVX Scanner"), this);
    btKVXScanner->setObjectName(QStringLiteral("btKVXScanner"));
    btKVXScanner->setToolTip(QStringLiteral("Scan barcodes with the KVX Scanner app"));
    btKVXScanner->setProperty("ImageIndex", 248);
    if (QToolBar* bar = Bar(QStringLiteral("Main")))
        bar->addAction(btKVXScanner);
    connect(btKVXScanner, &QAction::triggered, this, [this] { btKVXScannerClick(); });
    cmdFindScanner = new QAction(strFindScanner(), this);
    cmdFindScanner->setObjectName(QStringLiteral("cmdFindScanner"));
    connect(cmdFindScanner, &QAction::triggered, this, [this] {
        if (AskFindScanner())
            DetectScanner(true);
    });
    auto* webcam = new QAction(QStringLiteral("Activate Webcam"), this);
    webcam->setObjectName(QStringLiteral("cmdActivateWebcam"));
    connect(webcam, &QAction::triggered, this, [this] {
        if (mScanner)
            mScanner->ConnectScanner(stWebcam);
        UpdateScannerCommand();
    });
    tiScanner = new QTimer(this);
    tiScanner->setObjectName(QStringLiteral("tiScanner"));
    tiScanner->setInterval(kScannerPollMs);
    connect(tiScanner, &QTimer::timeout, this, [this] {
        // The webcam reader's window counts as this one: its scans come here.
        if (!mScanner || (QApplication::activeWindow() != this && !mScanner->WebcamReaderActive()))
            return;
        // A slow poll never overlaps itself.
        tiScanner->stop();
        mScanner->Tick();
        tiScanner->start();
    });
}

QString TfmMainBase::ScannerTypeName(int type)
{
    static const char* const kNames[] = {"None", "Flic", "Opticon OPN", "CueCat", "HID Barcode", "Webcam", "Multiple"};
    return type >= 0 && type < int(std::size(kNames)) ? QString::fromLatin1(kNames[type]) : QString::fromLatin1(kNames[0]);
}

void TfmMainBase::HotKeyPressed(int /*id*/)
{
    StartWedgeScan();
}

void TfmMainBase::StartWedgeScan()
{
    if (!mScanner || QApplication::activeWindow() != this)
        return;
    mScanner->SetScanning(this, true);
    if (!mScanner->Connected())
        mScanner->ActivateCueCat();
    UpdateScannerCommand();
}

bool TfmMainBase::ScannerKey(const THookedKey& key)
{
    return WedgeScanKey(key);
}

bool TfmMainBase::WedgeScanKey(const THookedKey& key)
{
    bool swallow = false;
    // Another window in front (an edit screen, the add screen) takes Alt+F10
    // through its own key.
    if (mLastHookKey == Qt::Key_Alt && key.key == Qt::Key_F10 && QApplication::activeWindow() == this) {
        if (key.pressed)
            QTimer::singleShot(0, this, [this] { HotKeyPressed(kHotKeyId); });
        // F10 would otherwise open the menu.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        swallow = true;
    } else if (mScanner && mScanner->IsScanning(this) && QApplication::activeWindow() == this) {
        if (IsEnter(key.key)) {
            swallow = true;
            if (key.pressed) {
                mScanner->SetScanning(this, false);
                QString error;
                if (mScanner->GoCat(error)) {
                    // A connected facade delivers at its next poll.
                    if (!mScanner->Connected())
                        ScannerBarcodesReceived();
                } else {
                    ShowScannerError(error);
                }
            }
        } else if (IsScanControlKey(key.key)) {
            swallow = true;
        } else if (!key.text.isEmpty() && key.text.at(0).isPrint()) {
            swallow = true;
            if (key.pressed) {
                const char character = char(key.text.at(0).unicode() & 0xFF);
                LogStep(QStringLiteral("AddCatPoop Main: %1").arg(QLatin1Char(character)));
                mScanner->AddCatPoop(character);
            }
        }
    }
    mLastHookKey = key.key;
    return swallow;
}

void TfmMainBase::ScannerBarcodesReceived()
{
    if (!mScanner)
        return;
    QStringList& barcodes = mScanner->Barcodes();
    const bool sound = Prefs && Prefs->BarcodeSound();
    if (barcodes.size() == 1) {
        const QString barcode = NormalizeBarcode(QString(barcodes.first()).remove(QLatin1Char(' ')));
        if (Root() && !barcode.isEmpty() && Root()->FindByBarcode(barcode)) {
            SearchScannedBarcode(barcode);
            barcodes.clear();
            if (sound)
                Beep();
        } else {
            if (sound)
                Beep();
            // The add screen takes the barcode from the facade's list.
            SearchBarcodeOnline();
        }
    } else if (barcodes.size() > 1) {
        // A batch always goes to the add screen, as a list.
        if (Prefs)
            Prefs->SetUseAddWizard(false);
        if (sound)
            Beep();
        SearchBarcodeOnline();
    }
}

void TfmMainBase::PhoneScannerBarcodeReceived()
{
    if (!mPhoneScanner)
        return;
    QString barcode = mPhoneScanner->ScannedBarcode();
    if (barcode.isEmpty())
        return;
    barcode = NormalizeBarcode(barcode.remove(QLatin1Char(' ')));
    if (Root() && !barcode.isEmpty() && Root()->FindByBarcode(barcode)) {
        SearchScannedBarcode(barcode);
        return;
    }
    QPointer<TfmMainBase> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->SearchBarcodeOnline();
    });
}

void TfmMainBase::PhoneScannerBuddiesChanged()
{
    // The toolbar button shows whether a phone app is connected.
    if (!mPhoneScanner || !btKVXScanner)
        return;
    const bool connected = mPhoneScanner->BuddyCount() > 0;
    btKVXScanner->setProperty("ImageIndex", connected ? 249 : 248);
    btKVXScanner->setToolTip(connected ? QStringLiteral("%1 phone app(s) connected").arg(mPhoneScanner->BuddyCount())
                                       : QStringLiteral("No phone app connected"));
}

void TfmMainBase::btKVXScannerClick()
{
    const QString application = Root() ? Root()->GetAppStr().toLower() : QStringLiteral("comic");
    TfmKVXScannerQR::OpenForm(this, application);
}

void TfmMainBase::BarcodeDirectMode(bool quickSearchFocused)
{
    if (!mPhoneScanner)
        return;
    if (quickSearchFocused) {
        mPhoneScanner->Connect([this] { PhoneScannerBarcodeReceived(); }, [this] { PhoneScannerBuddiesChanged(); });
        mPhoneConnection = mPhoneScanner->Connection();
        return;
    }
    // The focus may have gone to a window that took the phone's scans (the
    // loan manager): only the window's own connection ends here.
    if (mPhoneConnection >= 0 && mPhoneConnection == mPhoneScanner->Connection())
        mPhoneScanner->Disconnect();
    mPhoneConnection = -1;
}

void TfmMainBase::ActivateScannerInput()
{
    if (mScanner && mScanner->Connected())
        mScanner->SetCallBack([this] { ScannerBarcodesReceived(); });
    // A key combination another program holds is no reason to complain:
    // the keyboard hook still sees Alt+F10.
    if (mHotKey)
        mHotKey->Register(this, kHotKeyId, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int id) { HotKeyPressed(id); });
    UpdateScannerCommand();
}

void TfmMainBase::DeactivateScannerInput()
{
    if (mHotKey)
        mHotKey->Unregister();
    if (tiScanner)
        tiScanner->stop();
    if (mScanner)
        mScanner->DisconnectScanner(stWebcam);
}

void TfmMainBase::UpdateScannerCommand()
{
    if (!cmdFindScanner || !tiScanner)
        return;
    if (mScanner && mScanner->Connected()) {
        cmdFindScanner->setText(ScannerTypeName(mScanner->ScannerType()) + strScannerActive());
        mScanner->SetCallBack([this] { ScannerBarcodesReceived(); });
        tiScanner->start();
    } else {
        cmdFindScanner->setText(strFindScanner());
        tiScanner->stop();
    }
}

bool TfmMainBase::DetectScanner(bool report)
{
    if (!mScanner)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tiScanner->stop();
    mScanner->Init();
    mScanner->Connect();
    ActivateScannerInput();
    const bool connected = mScanner->Connected();
    if (!connected) {
        tiScanner->stop();
        if (report)
            ShowScannerInfo(QStringLiteral("No barcode scanner was found."));
    } else if (report && Prefs) {
        const QString name = ScannerTypeName(mScanner->ScannerType());
        if (Prefs->ScannerDetected())
            ShowScannerInfo(QStringLiteral("A %1 scanner was found and is active.").arg(name));
        else if (AskAutoActivateScanner(
                     QStringLiteral("A %1 scanner was found.%2Activate it automatically when the program starts?")
                         .arg(name, QStringLiteral("\n"))))
            Prefs->SetAutoActivateScanner(true);
        Prefs->SetScannerDetected(true);
    }
    UpdateScannerCommand();
    QApplication::restoreOverrideCursor();
    return connected;
}

void TfmMainBase::Beep()
{
    QApplication::beep();
}

void TfmMainBase::ShowScannerError(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), text);
}

bool TfmMainBase::AskFindScanner()
{
    return QMessageBox::question(this, windowTitle(),
                                 QStringLiteral("Connect your barcode scanner, then click OK to look for it."),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void TfmMainBase::ShowScannerInfo(const QString& text)
{
    QMessageBox::information(this, windowTitle(), text);
}

bool TfmMainBase::AskAutoActivateScanner(const QString& text)
{
    return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
