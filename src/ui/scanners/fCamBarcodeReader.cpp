/*
 * Shows a webcam's picture in a modeless window and reports a product barcode after three matching
 * readings. Each drawn frame goes from the camera to DrawFrame and on to ScanStep, which gives it
 * to the decode thread if no scan is pending. The result returns through the event loop to
 * ScanDone, which counts equal readings, applies the chosen types and calls the callback.
 * mGeneration ties results to one camera session, so late ones are dropped. The camera is
 * connected on show and released on hide, and PrepareToCleanup ends callback, camera and thread in
 * that order.
 */
#include "ui/scanners/fCamBarcodeReader.h"

#include "global/dGlobalBase.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cFormPlacement.h"
#include "ui/scanners/fWebCamSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kResetScanMs = 1500;
constexpr int kDebugPanelHeight = 350;

// Holds the replaceable source of cameras as a function-local static, built on first use. While it
// is empty, CreateInstance passes null and the constructor makes a plain TIEWebCam.
TfmCamBarcodeReader::TCaptureFactory& CaptureFactory()
{
    static TfmCamBarcodeReader::TCaptureFactory factory;
    return factory;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double x)
{
    return int(std::nearbyint(x));
}

// Falls back to the English text when the localisation has no entry for the key, so labels and
// messages are not left blank.
QString Text(const char* key, const char* english)
{
    const QString text = dmLocalisation().siLangGeneric.GetText(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

QString TypeText(TCamBarcodeType type)
{
    switch (type) {
    case TCamBarcodeType::btEAN13: return Text("strEAN13", "EAN-13");
    case TCamBarcodeType::btUA5: return Text("strUPC5", "UPC + 5 digits");
    case TCamBarcodeType::btUPC12: return Text("strUPC", "UPC");
    case TCamBarcodeType::btISBN: return Text("strISBN", "ISBN");
    default: return Text("strAll", "All");
    }
}

QString YesNo(bool value)
{
    return dmLocalisation().BooleanText(value ? 1 : 0);
}

// The reader as the webcam layer sees it; the window itself belongs to its
// owner, so the handle lets go when the owner freed it.
class TReaderHandle : public TCamBarcodeReaderHandle {
public:
    explicit TReaderHandle(TfmCamBarcodeReader* reader) : mReader(reader) {}
    // The handle ends the scanning but does not delete the window, which belongs to its owner.
    // Afterwards the window may live on without a decoder, and ScanStep then returns at once.
    ~TReaderHandle() override
    {
        if (mReader)
            mReader->PrepareToCleanup();
    }
    void SetBarcodeCallBack(TCamBarcodeCallback callback) override
    {
        if (mReader)
            mReader->SetBarcodeCallBack(std::move(callback));
    }
    void RefreshWebCamList() override
    {
        if (mReader)
            mReader->RefreshWebCamList();
    }
    int GetWebCamCount() override { return mReader ? mReader->GetWebCamCount() : 0; }
    void ShowReader() override
    {
        if (!mReader)
            return;
        // show alone would leave an already open reader behind other windows, so it is also raised
        // and activated.
        mReader->show();
        mReader->raise();
        mReader->activateWindow();
    }
    void HideReader() override
    {
        if (mReader)
            mReader->hide();
    }
    bool IsReaderActive() const override { return mReader && mReader->isActiveWindow(); }
    void ShowError(const QString& text) override { ShowErrorMessage(text); }

private:
    QPointer<TfmCamBarcodeReader> mReader;
};

} // namespace

TCamBarcodeReaderFactory CamBarcodeReaderFactory(QWidget* owner, std::function<TCamBarcodeTypes()> offeredTypes)
{
    // The factory may be kept longer than the window, so the lambda holds it through a QPointer
    // and not as a bare pointer.
    QPointer<QWidget> window(owner);
    return [window, offeredTypes]() -> std::unique_ptr<TCamBarcodeReaderHandle> {
        TfmCamBarcodeReader* reader = TfmCamBarcodeReader::CreateInstance(window);
        // The types are asked for at each creation, so a later reader gets the current choice.
        // They have to be set before the window is shown, because FormShow builds the list from
        // them.
        if (offeredTypes)
            reader->SetOfferedTypes(offeredTypes());
        return std::make_unique<TReaderHandle>(reader);
    };
}

// Affects readers created from now on; existing ones keep the camera object they were built with.
void TfmCamBarcodeReader::SetCaptureFactory(TCaptureFactory factory)
{
    CaptureFactory() = std::move(factory);
}

TfmCamBarcodeReader* TfmCamBarcodeReader::CreateInstance(QWidget* owner)
{
    return new TfmCamBarcodeReader(owner, CaptureFactory() ? CaptureFactory()() : nullptr);
}

TfmCamBarcodeReader::TfmCamBarcodeReader(QWidget* owner, std::unique_ptr<TIEWebCam> capture,
                                         std::unique_ptr<TMWBarcodeScanner> decoder)
    : QDialog(owner), mWebCam(capture ? std::move(capture) : std::make_unique<TIEWebCam>())
{
    setObjectName(QStringLiteral("fmCamBarcodeReader"));
    setWindowTitle(QStringLiteral("Webcam Barcode Reader"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* pnCam = new QWidget(this);
    auto* cam = new QVBoxLayout(pnCam);
    cam->setContentsMargins(0, 0, 0, 0);
    cam->addWidget(new QLabel(QStringLiteral("Select your webcam:"), pnCam));
    cbWebCamList = new QComboBox(pnCam);
    cbWebCamList->setObjectName(QStringLiteral("cbWebCamList"));
    cam->addWidget(cbWebCamList);
    auto* laBarcodeType = new QLabel(QStringLiteral("Barcode Type:"), pnCam);
    laBarcodeType->setObjectName(QStringLiteral("laBarcodeType"));
    cam->addWidget(laBarcodeType);
    cbBarcodeType = new QListWidget(pnCam);
    cbBarcodeType->setObjectName(QStringLiteral("cbBarcodeType"));
    cbBarcodeType->setMaximumHeight(60);
    cam->addWidget(cbBarcodeType);
    imCamOutput = new QLabel(pnCam);
    imCamOutput->setObjectName(QStringLiteral("imCamOutput"));
    imCamOutput->setFixedSize(320, 240);
    cam->addWidget(imCamOutput);
    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(new QLabel(QStringLiteral("Scanned barcode:"), pnCam));
    edBarcode = new QLineEdit(pnCam);
    edBarcode->setObjectName(QStringLiteral("edBarcode"));
    edBarcode->setReadOnly(true);
    barcodeRow->addWidget(edBarcode);
    cam->addLayout(barcodeRow);
    layout->addWidget(pnCam);
    auto* pnButtons = new QHBoxLayout;
    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btClose = new QPushButton(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btVideoSettings = new QPushButton(QStringLiteral("Video Settings..."), this);
    btVideoSettings->setObjectName(QStringLiteral("btVideoSettings"));
    // Stays disabled until CamConnected, since the settings dialog needs a running camera.
    btVideoSettings->setEnabled(false);
    pnButtons->addWidget(btHelp);
    pnButtons->addWidget(btVideoSettings);
    pnButtons->addStretch();
    pnButtons->addWidget(btClose);
    layout->addLayout(pnButtons);
    pnDebug = new QWidget(this);
    pnDebug->setObjectName(QStringLiteral("pnDebug"));
    auto* debug = new QVBoxLayout(pnDebug);
    btSnap = new QPushButton(QStringLiteral("Snap!"), pnDebug);
    btSnap->setObjectName(QStringLiteral("btSnap"));
    imScannedImage = new QLabel(pnDebug);
    imScannedImage->setFixedSize(319, 36);
    meDebug = new QPlainTextEdit(pnDebug);
    meDebug->setObjectName(QStringLiteral("meDebug"));
    meDebug->setReadOnly(true);
    debug->addWidget(btSnap);
    debug->addWidget(imScannedImage);
    debug->addWidget(meDebug);
    pnDebug->hide();
    layout->addWidget(pnDebug);
    tiResetScan = new QTimer(this);
    tiResetScan->setObjectName(QStringLiteral("tiResetScan"));
    // The timer repeats and is not started here; ScanDone starts it with the first decoded text.
    tiResetScan->setInterval(kResetScanMs);

    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(btHelp, &QPushButton::clicked, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("webcam"), QString());
    });
    connect(btSnap, &QPushButton::clicked, this, &TfmCamBarcodeReader::btSnapClick);
    connect(btVideoSettings, &QPushButton::clicked, this, &TfmCamBarcodeReader::btVideoSettingsClick);
    connect(tiResetScan, &QTimer::timeout, this, &TfmCamBarcodeReader::tiResetScanTimer);
    // activated comes from the user's choice only, so filling the box in FormShow does not connect
    // a camera by itself.
    connect(cbWebCamList, &QComboBox::activated, this, [this](int index) { SelectWebCam(index); });
    // itemChanged also fires for changes made in code. mIgnoreEvents keeps those from re-entering
    // the handler.
    connect(cbBarcodeType, &QListWidget::itemChanged, this, [this] {
        if (!mIgnoreEvents)
            cbBarcodeTypePropertiesChange();
    });
    // The reader's keys, whichever of its controls has the focus.
    qApp->installEventFilter(this);
    // The thread has to exist before FormCreate, which connects its Decoded signal.
    mBarcodeScanner = std::make_unique<TWebCamDecodeThread>(std::move(decoder));
    FormCreate();
}

// The filter goes first so no key event reaches a half-destroyed window. If the handle has already
// called PrepareToCleanup, the second call finds the camera stopped and the thread gone.
TfmCamBarcodeReader::~TfmCamBarcodeReader()
{
    qApp->removeEventFilter(this);
    PrepareToCleanup();
}

bool TfmCamBarcodeReader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible()) {
        // The filter sees the keys of the whole application. Qt delivers a key to the native
        // window first and then to the focused widget, so both are recognised; keys of other
        // windows pass through untouched.
        const bool mine = watched == windowHandle() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (mine && (modifiers & Qt::ControlModifier)) {
            const bool shift = modifiers & Qt::ShiftModifier;
            if (key->key() == Qt::Key_S) {
                btSnapClick();
                return true;
            }
            // Shift is required here and for C, so plain Ctrl+C still copies text from the
            // reader's edits.
            if (shift && key->key() == Qt::Key_D) {
                ToggleDebugPanel();
                return true;
            }
            if (shift && key->key() == Qt::Key_C) {
                // With the callback off, codes are still decoded and shown in the edit but not
                // reported.
                mCallBackEnabled = !mCallBackEnabled;
                FillDebugText();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmCamBarcodeReader::AttachLogger(TLogger logger)
{
    // The logger is copied before it is moved on; in the other order mLogger would be left without
    // a target.
    mLogger = logger;
    mWebCam->AttachLogger(std::move(logger));
}

void TfmCamBarcodeReader::Log(const QString& text, TQZLogLevel level) const
{
    if (mLogger)
        mLogger(text, level);
}

void TfmCamBarcodeReader::FormCreate()
{
    // Until FormShow reads the list, every code is accepted.
    mBarcodeTypes = {TCamBarcodeType::btAll};
    connect(mWebCam.get(), &TIEWebCam::FrameDrawn, this, &TfmCamBarcodeReader::DrawFrame);
    connect(mWebCam.get(), &TIEWebCam::CamConnected, this, &TfmCamBarcodeReader::CamConnected);
    connect(mWebCam.get(), &TIEWebCam::CamDisconnected, this, &TfmCamBarcodeReader::CamDisconnected);
    mWebCam->SetVideoSettingsDialog([this](const TWebCamControls& controls, const TWebCamVideoSettings& current) {
        return TfmWebCamSettings::Execute(this, controls, current);
    });
    // The worker's results come back through the event loop.
    connect(mBarcodeScanner.get(), &TWebCamDecodeThread::Decoded, this, &TfmCamBarcodeReader::ScanDone,
            Qt::QueuedConnection);
    FillDebugText();
}

void TfmCamBarcodeReader::PrepareToCleanup()
{
    // The callback is dropped before anything is shut down, so the listener hears nothing more
    // while the camera and the thread are ending.
    mCamBarcodeCallback = nullptr;
    mCallBackEnabled = false;
    mScanning = false;
    Log(QStringLiteral("TfmCamBarcodeReader - PrepareToCleanup - free barcode scanner"), kLogTrace);
    if (mWebCam && mWebCam->IsRunning())
        mWebCam->Disconnect();
    // Waits for a frame being decoded; its result is never delivered.
    mBarcodeScanner.reset();
}

void TfmCamBarcodeReader::RefreshWebCamList()
{
    mWebCam->RefreshWebCamList();
}

int TfmCamBarcodeReader::GetWebCamCount() const
{
    return mWebCam->getWebCamCount();
}

// Asks for the panel's own state. isVisible would also be false while the whole window is hidden,
// even with the panel switched on.
bool TfmCamBarcodeReader::DebugPanelVisible() const
{
    return !pnDebug->isHidden();
}

void TfmCamBarcodeReader::showEvent(QShowEvent* event)
{
    // Every show rebuilds both lists and connects again, because hiding released the camera.
    QDialog::showEvent(event);
    FormShow();
}

void TfmCamBarcodeReader::FormShow()
{
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    mWebCam->RefreshWebCamList();
    cbWebCamList->clear();
    for (int i = 0; i < mWebCam->getWebCamCount(); ++i)
        cbWebCamList->addItem(mWebCam->getWebCamName(i));
    cbWebCamList->setCurrentIndex(cbWebCamList->count() > 0 ? 0 : -1);
    // Setting data, flags and check state each emit itemChanged. They are muted while the list is
    // half built, and the handler is called once below.
    mIgnoreEvents = true;
    cbBarcodeType->clear();
    for (const TCamBarcodeType type : std::as_const(mOfferedTypes)) {
        auto* item = new QListWidgetItem(TypeText(type), cbBarcodeType);
        item->setData(Qt::UserRole, int(type));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // With "All" as the single offered type there is nothing to choose, so list and label are
    // hidden. The item still exists and is checked, so the handler reads btAll from it as usual.
    const bool choice = !(mOfferedTypes.size() == 1 && mOfferedTypes.first() == TCamBarcodeType::btAll);
    cbBarcodeType->setVisible(choice);
    findChild<QLabel*>(QStringLiteral("laBarcodeType"))->setVisible(choice);
    if (cbBarcodeType->count() > 0)
        cbBarcodeType->item(0)->setCheckState(Qt::Checked);
    mIgnoreEvents = false;
    cbBarcodeTypePropertiesChange();
    const int saved = Prefs ? Prefs->WebCamIdx() : -1;
    // A stored index counts only if such a camera is present now: 2 is kept with three cameras,
    // but with two it falls back to 0.
    SelectWebCam(saved >= 0 && saved < mWebCam->getWebCamCount() ? saved : 0);
    FillDebugText();
}

void TfmCamBarcodeReader::SelectWebCam(int index)
{
    Log(QStringLiteral("Select webcam %1 (%2)").arg(mWebCam->getWebCamName(index)).arg(index), kLogStep);
    if (mWebCam->getWebCamCount() > 0) {
        // When the user picks an entry, the box already shows the new index while mWebCamIdx still
        // names the connected camera. Going from 0 to 1 therefore disconnects first; picking 0
        // again leaves the camera connected.
        if (cbWebCamList->currentIndex() != mWebCamIdx)
            mWebCam->Disconnect();
        if (mWebCam->Connect(index)) {
            mWebCamIdx = index;
            // Stored only after a successful connection, so a camera that fails to start does not
            // replace the remembered one.
            if (Prefs) {
                Prefs->SetWebCamIdx(index);
                Prefs->SetWebCamName(mWebCam->getWebCamName(index));
            }
            cbWebCamList->setCurrentIndex(index);
        } else {
            // -1 marks that no camera is selected; FillDebugText tests it before asking for a
            // name.
            mWebCamIdx = -1;
            Log(QStringLiteral("Error connecting to webcam %1 (%2)").arg(mWebCam->getWebCamName(index)).arg(index),
                kLogError);
            ShowErrorMessage(Text("strWebcamConnectError", "The webcam could not be started."));
        }
    }
    FillDebugText();
}

void TfmCamBarcodeReader::cbBarcodeTypePropertiesChange()
{
    // Changing an item's flags emits itemChanged, which would call this method again from inside
    // its own loop.
    mIgnoreEvents = true;
    mBarcodeTypes.clear();
    for (int i = 0; i < cbBarcodeType->count(); ++i)
        if (cbBarcodeType->item(i)->checkState() == Qt::Checked)
            mBarcodeTypes << TCamBarcodeType(cbBarcodeType->item(i)->data(Qt::UserRole).toInt());
    const bool all = mBarcodeTypes.contains(TCamBarcodeType::btAll);
    for (int i = 0; i < cbBarcodeType->count(); ++i) {
        QListWidgetItem* item = cbBarcodeType->item(i);
        const bool isAll = item->data(Qt::UserRole).toInt() == int(TCamBarcodeType::btAll);
        // While "All" is checked the other entries are disabled but keep their check marks, and
        // they stay in mBarcodeTypes. Unchecking "All" makes them selectable again with their
        // earlier state.
        item->setFlags(all && !isAll ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    }
    mIgnoreEvents = false;
}

namespace {

// The main symbol's length of a decoded product code, its add-on (2 or 5
// digits, read without a gap) following it: 12 for a UPC-A, 13 for an
// EAN-13 (ISBN and ISSN included); 0 for another length.
int MainSymbolLength(const QString& barcode)
{
    // The lengths do not overlap, so the size alone decides: 14 is 12+2, 17 is 12+5, 15 is 13+2
    // and 18 is 13+5. A ten-digit ISBN gives 0 and is handled by the filter itself.
    switch (barcode.size()) {
    case 12:
    case 14:
    case 17: return 12;
    case 13:
    case 15:
    case 18: return 13;
    default: return 0;
    }
}

} // namespace

// The types are tried in list order and the first one that accepts the code decides its form. For
// the 17 digits 01234567890512345, btUPC12 gives 012345678905, while btUA5 keeps all 17. An empty
// result means no chosen type fits, which is also the result for an empty list.
QString TfmCamBarcodeReader::ApplyTypeFilter(const QString& barcode, const TCamBarcodeTypes& types)
{
    const int main = MainSymbolLength(barcode);
    for (const TCamBarcodeType type : types) {
        switch (type) {
        case TCamBarcodeType::btAll: return barcode;
        case TCamBarcodeType::btUA5:
            // The comic code: a UPC-A or an EAN-13 with or without its add-on,
            // whole, so the online search looks up the very issue.
            if (main > 0)
                return barcode;
            break;
        case TCamBarcodeType::btEAN13:
            if (main == 13)
                return barcode.left(13);
            break;
        case TCamBarcodeType::btUPC12:
            if (main == 12)
                return barcode.left(12);
            break;
        case TCamBarcodeType::btISBN:
            // 978 and 979 are the EAN prefixes used for books. Another 13-digit code is not taken
            // here but may still match a later type in the list.
            if (main == 13 && (barcode.startsWith(QLatin1String("978")) || barcode.startsWith(QLatin1String("979"))))
                return barcode.left(13);
            // The older ten-character ISBN has no main symbol length, so apart from btAll this is
            // the only case that accepts it.
            if (barcode.size() == 10)
                return barcode;
            break;
        }
    }
    return QString();
}

void TfmCamBarcodeReader::CamConnected()
{
    // Frames of the new session only; a decode still running for the old
    // one ends unheard.
    ++mGeneration;
    mScanning = false;
    btVideoSettings->setEnabled(true);
}

void TfmCamBarcodeReader::CamDisconnected()
{
    // A result still on its way now carries an old number and will be ignored. mScanning has to be
    // reset here, because that ignored result no longer does it.
    ++mGeneration;
    mScanning = false;
    btVideoSettings->setEnabled(false);
}

void TfmCamBarcodeReader::btVideoSettingsClick()
{
    Log(QStringLiteral("TfmCamBarcodeReader.btVideoSettingsClick"), kLogStep);
    mWebCam->VideoSettings();
    FillDebugText();
}

void TfmCamBarcodeReader::ScanStep()
{
    // One frame is decoded at a time; frames that arrive meanwhile are shown but not scanned, so
    // no queue builds up behind a slow decode. The scanner is null after PrepareToCleanup.
    if (mScanning || !mBarcodeScanner || !mWebCam->IsRunning())
        return;
    const QImage frame = mWebCam->SnapShot();
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    Log(QStringLiteral("Start webcam scan"), kLogStep);
    // The flag takes Decode's answer, so if the thread refuses the frame, the next one can be
    // tried.
    mScanning = mBarcodeScanner->Decode(frame, DebugPanelVisible(), mGeneration);
}

void TfmCamBarcodeReader::ScanDone(const TWebCamDecodeResult& result)
{
    // An old result leaves before mScanning is touched, because the flag may already belong to a
    // scan of the new session. The second test catches results still queued when the thread was
    // freed.
    if (result.generation != mGeneration || !mBarcodeScanner)
        return;
    mScanning = false;
    const QString& text = result.barcode;
    const QImage& strip = result.strip;
    // Kept for the next DrawFrame, which draws the beam at this place.
    mScannedLine = result.scannedLine;
    mScanTime += result.milliseconds;
    ++mNrScans;
    // Sum and count are reset together, so the average shown in the debug panel starts afresh and
    // stays consistent.
    if (mScanTime > 2147473647) {
        mScanTime = 0;
        mNrScans = 0;
    }
    if (DebugPanelVisible() && !strip.isNull())
        imScannedImage->setPixmap(QPixmap::fromImage(strip.scaled(imScannedImage->size())));
    if (!text.isEmpty()) {
        Log(QStringLiteral("Barcode detected: %1").arg(text), kLogStep);
        // The first code read becomes the candidate. A different code does not replace it and does
        // not count; the candidate goes only when the timer runs out.
        if (mLastBarcode.isEmpty())
            mLastBarcode = text;
        if (mLastBarcode == text) {
            ++mNrAttempts;
            // A matching reading stops the timer and the next step starts it again, so the full
            // 1500 ms run from the last match. For other codes it keeps running, which lets a
            // candidate that is out of view expire.
            tiResetScan->stop();
        }
        if (!tiResetScan->isActive())
            tiResetScan->start();
    }
    // The third matching reading confirms the code; one or two could be misreadings of a blurred
    // frame.
    if (mNrAttempts > 2) {
        mLastBarcode = ApplyTypeFilter(mLastBarcode, mBarcodeTypes);
        // The edit holds the code already reported, so a barcode held in front of the camera calls
        // the callback once and not with every scan. After the timer has cleared the edit, the
        // same code can be reported again.
        if (mLastBarcode != edBarcode->text()) {
            Log(QStringLiteral("Barcode scan confirmed: %1").arg(mLastBarcode), kLogStep);
            edBarcode->setText(mLastBarcode);
            // A code of a type that was not chosen is filtered to an empty string: it clears the
            // edit but is not reported.
            if (!mLastBarcode.isEmpty() && mCamBarcodeCallback && mCallBackEnabled)
                mCamBarcodeCallback(mLastBarcode);
        }
    }
    FillDebugText(text);
}

void TfmCamBarcodeReader::tiResetScanTimer()
{
    // Candidate and count go together, so the next code needs three readings of its own.
    mLastBarcode.clear();
    mNrAttempts = 0;
    tiResetScan->start();
    edBarcode->clear();
}

void TfmCamBarcodeReader::DrawFrame()
{
    const QImage frame = mWebCam->SnapShot();
    const int w = imCamOutput->width();
    const int h = imCamOutput->height();
    QPixmap picture(w, h);
    // The black ground is what shows when the camera has no picture yet.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    if (!frame.isNull())
        painter.drawImage(QRect(0, 0, w, h), frame);
    painter.setPen(QPen(Qt::white, 2));
    // The guide box for aiming the barcode spans the middle 60 percent of the width. At 320 x 240
    // its corners are (64, 115) and (256, 125).
    painter.drawRect(QRect(QPoint(Nearest(0.2 * w), Nearest(h / 2.0) - 5), QPoint(Nearest(0.8 * w), Nearest(h / 2.0) + 5)));
    if (!mLastBarcode.isEmpty() && frame.width() > 0 && frame.height() > 0) {
        mScanbeamDraw = true;
        // Scales the decoded line from frame to label pixels. QRect's right is left + width - 1,
        // so 1 is added to get the true edge: in a frame 640 wide, a line from 64 to 575 becomes
        // 32 to 288 on a label 320 wide.
        const QRect line(QPoint(Nearest(mScannedLine.left() * double(w) / frame.width()),
                                Nearest(mScannedLine.top() * double(h) / frame.height())),
                         QPoint(Nearest((mScannedLine.right() + 1) * double(w) / frame.width()),
                                Nearest((mScannedLine.bottom() + 1) * double(h) / frame.height())));
        if (!mScannedLine.isEmpty() && line.width() > 0 && line.height() > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath beam;
            // The beam is a triangle from both ends of the line down to the middle of the bottom
            // edge.
            beam.moveTo(line.left(), line.top());
            beam.lineTo(line.right(), line.top());
            beam.lineTo(Nearest(w / 2.0), h);
            beam.closeSubpath();
            painter.fillPath(beam, QColor(255, 0, 0, 50));
            painter.setPen(QPen(QColor(255, 0, 0, 100), 2));
            painter.drawPath(beam);
        }
    }
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    imCamOutput->setPixmap(picture);
    // Forgotten after one drawing, so the beam appears once per result and does not stay at an old
    // place.
    mScannedLine = QRect();
    // The newest frame goes to the worker when it is free; others are only shown.
    ScanStep();
}

void TfmCamBarcodeReader::ToggleDebugPanel()
{
    if (pnDebug->isHidden()) {
        pnDebug->show();
        resize(width(), height() + kDebugPanelHeight);
    } else {
        // The height is read before hiding, since the layout may have given the panel another
        // height than the one added when it was opened.
        const int panel = pnDebug->height();
        pnDebug->hide();
        resize(width(), height() - panel);
    }
    FillDebugText();
}

QString TfmCamBarcodeReader::MakeSnapshotFile()
{
    // The temporary file serves only to get an unused name and is deleted on return. A name of
    // aB3dE9 leads to kvxcamaB3dE9.jpg in the target folder.
    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return QString();
    const QString name = QFileInfo(temporary.fileName()).fileName();
    temporary.close();
    // The folder is joined without a separator, so it has to end in one; the fallback adds it
    // itself.
    const QString folder = Prefs ? Prefs->UserFilesFolder() : QDir::tempPath() + QLatin1Char('/');
    QString target = folder + QStringLiteral("kvxcam") + name + QStringLiteral(".jpg");
    return target;
}

void TfmCamBarcodeReader::btSnapClick()
{
    const QString target = MakeSnapshotFile();
    if (target.isEmpty())
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Both checks are needed: a null image means there was no frame, and a missing file means the
    // frame could not be written.
    if (mWebCam->SnapShot(target).isNull() || !QFile::exists(target))
        ShowErrorMessage(QStringLiteral("The snapshot could not be saved to %1.").arg(target));
}

void TfmCamBarcodeReader::FillDebugText(const QString& scanned)
{
    // Called after nearly every event, so it leaves early while nobody can see the text.
    if (!DebugPanelVisible())
        return;
    QString text = QStringLiteral("Webcams: \r\n");
    for (int i = 0; i < mWebCam->getWebCamCount(); ++i)
        text += QStringLiteral("%1) %2\r\n").arg(i).arg(mWebCam->getWebCamName(i));
    text += QStringLiteral("Selected Webcam: ") +
            (mWebCamIdx >= 0 ? mWebCam->getWebCamName(mWebCamIdx) + QStringLiteral("\r\n") : QStringLiteral("None\r\n"));
    text += QStringLiteral("\r\n");
    text += QStringLiteral("Video size %1 x %2\r\n").arg(mWebCam->GetVideoWidth()).arg(mWebCam->GetVideoHeight());
    text += QStringLiteral("FPS: %1 \r\n").arg(mWebCam->GetFPS(), 0, 'f', 2);
    text += QStringLiteral("\r\n");
    text += QStringLiteral("Scanned Barcode: %1 \r\n").arg(scanned);
    text += QStringLiteral("Attempts: %1 \r\n").arg(mNrAttempts);
    text += QStringLiteral("Scan Beam draw: %1 \r\n").arg(YesNo(mScanbeamDraw));
    text += QStringLiteral("Last Barcode: %1 \r\n").arg(mLastBarcode);
    // Before the first scan the count is 0 and the division is skipped. Three scans of 100 ms in
    // total show 33.
    text += QStringLiteral("Avg scantime: %1 ms \r\n").arg(mNrScans > 0 ? Nearest(double(mScanTime) / mNrScans) : 0);
    text += QStringLiteral("\r\n");
    text += QStringLiteral("Callback: %1 \r\n").arg(YesNo(mCallBackEnabled));
    // The decoder belongs to the thread object, which is gone after PrepareToCleanup, so it is
    // asked only while that exists.
    text += mBarcodeScanner ? QStringLiteral("Reader initialized: %1 \r\n").arg(YesNo(mBarcodeScanner->Decoder().Initialized()))
                            : QStringLiteral("Reader not created\r\n");
    text += QStringLiteral("\r\n");
    text += QStringLiteral("CTRL+SHIFT+S: make snapshot|CTRL+SHIFT+C: callback on/off|CTRL+SHIFT+D: show/hide debug panel\r\n");
    meDebug->setPlainText(text);
}

void TfmCamBarcodeReader::hideEvent(QHideEvent* event)
{
    // The camera is released whenever the window is not shown.
    mWebCam->Disconnect();
    mWebCamIdx = -1;
    QDialog::hideEvent(event);
}

void TfmCamBarcodeReader::closeEvent(QCloseEvent* event)
{
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    // The close is refused and turned into a hide, so the same window, with its callback and
    // settings, can be shown again.
    event->ignore();
    hide();
}

void TfmCamBarcodeReader::changeEvent(QEvent* event)
{
    // Enabling is put off until the running event is finished. It raises another EnabledChange,
    // but isEnabled is then true, so this does not loop.
    QDialog::changeEvent(event);
    // A modal dialog of another window must not stop the reading.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        QTimer::singleShot(0, this, [this] { setEnabled(true); });
}
