// The webcam reader window on a fake camera that is shown generated
// barcode pictures: confirmation by three equal reads, the type filter,
// the camera chosen, the callback switch, and the webcam layer on top.
#include "ui/scanners/fCamBarcodeReader.h"

#include "platform/registry/Registry.h"
#include "scanners/cWebCamScanner.h"
#include "ui/scanners/fWebCamSettings.h"
#include "services/cVellorPrefs.h"
#include "support/BarcodeImages.h"
#include "support/EventWait.h"
#include "support/FakeCamera.h"
#include "support/GlobalPrefsScope.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QCamera>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVideoFrameFormat>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWindow>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ik::test;

namespace {

const QString kUpc = WithEanCheckDigit(QStringLiteral("76194134189"));
const QString kComic = kUpc + QStringLiteral("01211");

class CamReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prefs->SetWebCamIdx(-1);
        // No camera's video settings from an earlier test.
        TRegistryIniFile(Prefs->RegistryRoot()).EraseSection(QStringLiteral("Webcam Video"));
        reader = std::make_unique<TfmCamBarcodeReader>(nullptr, std::make_unique<TFakeCamera>(names), MakeDecoder());
        camera = static_cast<TFakeCamera*>(&reader->Capture());
        reader->SetOfferedTypes({TCamBarcodeType::btUA5, TCamBarcodeType::btISBN, TCamBarcodeType::btUPC12,
                                 TCamBarcodeType::btAll});
        reader->SetBarcodeCallBack([this](const QString& barcode) { delivered << barcode; });
        reader->show();
        ASSERT_TRUE(camera->IsRunning());
    }
    virtual std::unique_ptr<TMWBarcodeScanner> MakeDecoder() { return nullptr; }
    // The camera sees the picture; the reader reads it once (decoded on the
    // reader's worker, the result handed back through the event loop).
    void See(const QImage& frame) { camera->ShowAndRead(frame, *reader); }
    void SeeBarcode(const QString& main, const QString& addOn = QString()) { See(BarcodeFrame(main, addOn)); }

    GlobalPrefsScope prefs;
    QStringList names{QStringLiteral("front camera"), QStringLiteral("usb camera")};
    std::unique_ptr<TfmCamBarcodeReader> reader;
    TFakeCamera* camera = nullptr;
    QStringList delivered;
};

TEST_F(CamReader, ABarcodeIsAcceptedAfterThreeEqualReads)
{
    // The comic collection's first type: UPC with its 5-digit add-on.
    EXPECT_EQ(reader->BarcodeTypes(), TCamBarcodeTypes{TCamBarcodeType::btUA5});
    SeeBarcode(kUpc, QStringLiteral("01211"));
    SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_TRUE(delivered.isEmpty());
    // Another code in between does not count, nor does it start over.
    SeeBarcode(WithEanCheckDigit(QStringLiteral("978030640615")));
    See(BarcodeFrame(QString()));
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(reader->edBarcode->text().isEmpty());
    SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_EQ(delivered, QStringList{kComic});
    EXPECT_EQ(reader->edBarcode->text(), kComic);
    // Still in view: delivered once.
    SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_EQ(delivered.size(), 1);
    // Out of view for 1.5 seconds: the reader starts afresh and the same
    // code can be delivered again.
    ASSERT_TRUE(WaitFor([this] { return reader->edBarcode->text().isEmpty(); }, 5000));
    EXPECT_EQ(reader->Attempts(), 0);
    for (int i = 0; i < 3; ++i)
        SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_EQ(delivered, (QStringList{kComic, kComic}));
}

// Comic codes as the decoder gives them, the add-on after the main digits:
// a UPC-A, an EAN-13 (an ISBN and an ISSN among them), each without and with
// a 2- or 5-digit add-on. The comic code type, ticked by default, delivers
// each whole; UPC and EAN keep their main digits; ISBN only its own.
TEST(CamReaderTypes, TheTypeFilterKeepsWhatEachTypeReads)
{
    using T = TCamBarcodeType;
    const QString upc = QStringLiteral("761941341898");
    const QString ean = QStringLiteral("4006381333931");
    const QString isbn = QStringLiteral("9780306406157");
    const QString issn = QStringLiteral("9770317847001");
    const TCamBarcodeTypes comicDefault{T::btUA5};
    const TCamBarcodeTypes offered{T::btUA5, T::btISBN, T::btUPC12, T::btAll};
    struct TCase {
        TCamBarcodeTypes types;
        QString barcode;
        QString expected;
    };
    std::vector<TCase> cases;
    for (const QString& main : {upc, ean, isbn, issn})
        for (const QString& addOn : {QString(), QStringLiteral("12"), QStringLiteral("01211")}) {
            cases.push_back({comicDefault, main + addOn, main + addOn});
            cases.push_back({offered, main + addOn, main + addOn});
            cases.push_back({{T::btAll}, main + addOn, main + addOn});
            cases.push_back({{T::btEAN13}, main + addOn, main.size() == 13 ? main : QString()});
            cases.push_back({{T::btUPC12}, main + addOn, main.size() == 12 ? main : QString()});
            cases.push_back({{T::btISBN}, main + addOn, main == isbn ? main : QString()});
        }
    cases.push_back({{T::btISBN}, QStringLiteral("030640615X"), QStringLiteral("030640615X")});
    cases.push_back({{T::btUA5}, QStringLiteral("030640615X"), QString()});
    cases.push_back({{T::btUPC12, T::btUA5}, upc + "01211", upc});
    cases.push_back({{}, upc, QString()});
    for (const TCase& c : cases) {
        QStringList names;
        for (T type : c.types)
            names << QString::number(int(type));
        SCOPED_TRACE((c.barcode + " with types " + names.join(u',')).toStdString());
        EXPECT_EQ(TfmCamBarcodeReader::ApplyTypeFilter(c.barcode, c.types), c.expected);
    }
}

TEST_F(CamReader, NoTypeTickedReadsButNeverDelivers)
{
    reader->cbBarcodeType->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(reader->BarcodeTypes().isEmpty());
    for (int i = 0; i < 3; ++i)
        SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_EQ(reader->Attempts(), 3);
    EXPECT_TRUE(delivered.isEmpty());
    // Ticking All greys out the others.
    reader->cbBarcodeType->item(3)->setCheckState(Qt::Checked);
    EXPECT_FALSE(reader->cbBarcodeType->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(reader->cbBarcodeType->item(3)->flags() & Qt::ItemIsEnabled);
}

TEST_F(CamReader, CtrlShiftCStopsDeliveringButStillShowsTheBarcode)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(reader->windowHandle(), &press);
    QApplication::sendEvent(reader->windowHandle(), &release);
    ASSERT_FALSE(reader->CallBackEnabled());
    for (int i = 0; i < 3; ++i)
        SeeBarcode(kUpc, QStringLiteral("01211"));
    EXPECT_EQ(reader->edBarcode->text(), kComic);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(CamReader, TheSavedCameraIsUsedWhenItStillExists)
{
    // Shown with no saved camera: the first, and it is remembered.
    EXPECT_EQ(reader->WebCamIdx(), 0);
    EXPECT_EQ(Prefs->WebCamIdx(), 0);
    EXPECT_EQ(Prefs->WebCamName(), QStringLiteral("front camera"));
    // Choosing the second in the list.
    reader->cbWebCamList->setCurrentIndex(1);
    emit reader->cbWebCamList->activated(1);
    EXPECT_EQ(camera->CamIndex(), 1);
    EXPECT_EQ(Prefs->WebCamIdx(), 1);
    // Hidden: the camera is released; shown again: the same camera.
    reader->hide();
    EXPECT_FALSE(camera->IsRunning());
    EXPECT_EQ(reader->WebCamIdx(), -1);
    reader->show();
    EXPECT_EQ(reader->WebCamIdx(), 1);
    EXPECT_EQ(reader->cbWebCamList->currentIndex(), 1);
    // Camera 3 of two: the first is taken and becomes the setting.
    reader->hide();
    Prefs->SetWebCamIdx(3);
    reader->show();
    EXPECT_EQ(reader->WebCamIdx(), 0);
    EXPECT_EQ(Prefs->WebCamIdx(), 0);
}

TEST_F(CamReader, ACameraThatDoesNotStartIsReported)
{
    reader->hide();
    camera->refuse = true;
    QString message;
    WhenModal<QMessageBox>([&message](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    reader->show();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(reader->WebCamIdx(), -1);
}

TEST_F(CamReader, TheDebugPanelShowsTheStripAndTheReadersState)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(reader->windowHandle(), &press);
    ASSERT_TRUE(reader->DebugPanelVisible());
    SeeBarcode(kUpc, QStringLiteral("01211"));
    const QString text = reader->meDebug->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Selected Webcam: front camera"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Scanned Barcode: ") + kComic));
    EXPECT_TRUE(text.contains(QStringLiteral("Video size 640 x 480")));
    EXPECT_TRUE(text.contains(QStringLiteral("Attempts: 1")));
}

TEST_F(CamReader, ASnapshotIsSavedInTheUserFilesFolder)
{
    SeeBarcode(kUpc);
    const QString file = reader->MakeSnapshotFile();
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("kvxcam")));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(file.startsWith(Prefs->UserFilesFolder()));
    QDir().mkpath(Prefs->UserFilesFolder());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(reader->windowHandle(), &press);
    const QStringList saved = QDir(Prefs->UserFilesFolder()).entryList({QStringLiteral("kvxcam*.jpg")});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(QImage(QDir(Prefs->UserFilesFolder()).filePath(saved.first())).size(), QSize(640, 480));
}

// The facade's webcam layer with a reader window made on demand.
TEST(WebCamLayer, AcceptedBarcodesReachTheSharedListAndNoCameraIsReported)
{
    GlobalPrefsScope prefs;
    QWidget owner;
    QStringList barcodes;
    {
        TFakeCameras cameras({QStringLiteral("only camera")});
        TWebCamScanner layer(barcodes, CamBarcodeReaderFactory(&owner, [] {
                                 return TCamBarcodeTypes{TCamBarcodeType::btAll};
                             }));
        EXPECT_EQ(layer.GetWebCamCount(), 1);
        ASSERT_TRUE(layer.Connect());
        auto* reader = owner.findChild<TfmCamBarcodeReader*>();
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->isVisible());
        ASSERT_NE(cameras.Last(), nullptr);
        for (int i = 0; i < 3; ++i)
            cameras.Last()->ShowAndRead(BarcodeFrame(kUpc), *reader);
        EXPECT_EQ(barcodes, QStringList{kUpc});
        layer.Disconnect();
        EXPECT_FALSE(reader->isVisible());
        EXPECT_FALSE(cameras.Last()->IsRunning());
        Prefs->SetDetectWebCam(false);
        EXPECT_EQ(layer.GetWebCamCount(), 0);
        Prefs->SetDetectWebCam(true);
    }
    TFakeCameras none(QStringList{});
    QWidget other;
    TWebCamScanner layer(barcodes, CamBarcodeReaderFactory(&other));
    QString message;
    WhenModal<QMessageBox>([&message](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    EXPECT_FALSE(layer.Connect());
    EXPECT_FALSE(message.isEmpty());
}

// A camera offering two formats and a few controls, as the settings
// dialog lists them.
TWebCamControls OfferedControls()
{
    TWebCamControls controls;
    controls.formats = {{QSize(640, 480), int(QVideoFrameFormat::Format_YUYV), 30},
                        {QSize(1280, 720), int(QVideoFrameFormat::Format_Jpeg), 15}};
    controls.focusModes = {QCamera::FocusModeAuto, QCamera::FocusModeManual};
    controls.exposureModes = {QCamera::ExposureAuto, QCamera::ExposureBarcode};
    controls.whiteBalanceModes = {QCamera::WhiteBalanceAuto, QCamera::WhiteBalanceManual};
    controls.maxZoomPercent = 400;
    controls.exposureCompensation = true;
    controls.colorTemperature = true;
    return controls;
}

void ClickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(CamReader, VideoSettingsChosenInTheDialogRestartTheCameraAndStayForItsNextStart)
{
    camera->controls = OfferedControls();
    ASSERT_TRUE(reader->btVideoSettings->isEnabled());
    ASSERT_EQ(camera->started.size(), 1);
    EXPECT_EQ(camera->started.last(), TWebCamVideoSettings{});

    // Cancelled: nothing changes.
    WhenModal<TfmWebCamSettings>([](TfmWebCamSettings* dialog) {
        QTest::keyClick(dialog->cbFormat, Qt::Key_Down);
        ClickButton(dialog->findChild<QPushButton*>(QStringLiteral("btCancel")));
    });
    ClickButton(reader->btVideoSettings);
    EXPECT_EQ(camera->started.size(), 1);

    QStringList formats;
    bool temperatureWithAutoBalance = true;
    WhenModal<TfmWebCamSettings>([&](TfmWebCamSettings* dialog) {
        for (int i = 0; i < dialog->cbFormat->count(); ++i)
            formats << dialog->cbFormat->itemText(i);
        temperatureWithAutoBalance = dialog->spColorTemperature->isEnabled();
        // The second format, manual focus, 250 % zoom, barcode exposure,
        // +0.5 EV, manual white balance at 4500 K.
        QTest::keyClick(dialog->cbFormat, Qt::Key_Down);
        QTest::keyClick(dialog->cbFormat, Qt::Key_Down);
        QTest::keyClick(dialog->cbFocusMode, Qt::Key_End);
        dialog->spZoom->selectAll();
        QTest::keyClicks(dialog->spZoom, QStringLiteral("250"));
        QTest::keyClick(dialog->cbExposureMode, Qt::Key_End);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(dialog->spExposureCompensation, Qt::Key_Up);
        QTest::keyClick(dialog->cbWhiteBalance, Qt::Key_End);
        dialog->spColorTemperature->selectAll();
        QTest::keyClicks(dialog->spColorTemperature, QStringLiteral("4500"));
        ClickButton(dialog->findChild<QPushButton*>(QStringLiteral("btOK")));
    });
    ClickButton(reader->btVideoSettings);
    EXPECT_EQ(formats, (QStringList{QStringLiteral("Camera default"), QStringLiteral("YUYV (640 x 480), 30 fps"),
                                    QStringLiteral("Jpeg (1280 x 720), 15 fps")}));
    EXPECT_FALSE(temperatureWithAutoBalance);

    TWebCamVideoSettings chosen;
    chosen.resolution = QSize(1280, 720);
    chosen.pixelFormat = int(QVideoFrameFormat::Format_Jpeg);
    chosen.frameRate = 15;
    chosen.focusMode = QCamera::FocusModeManual;
    chosen.zoomPercent = 250;
    chosen.exposureMode = QCamera::ExposureBarcode;
    chosen.exposureCompensation = 5;
    chosen.whiteBalanceMode = QCamera::WhiteBalanceManual;
    chosen.colorTemperature = 4500;
    // Applied at once (the camera restarted with them) and stored for it.
    ASSERT_EQ(camera->started.size(), 2);
    EXPECT_EQ(camera->started.last(), chosen);
    EXPECT_TRUE(camera->IsRunning());
    EXPECT_EQ(TIEWebCam::LoadSettings(QStringLiteral("front camera")), chosen);

    // The next start of this camera uses them; the other camera keeps its own.
    reader->hide();
    reader->show();
    EXPECT_EQ(camera->started.last(), chosen);
    reader->cbWebCamList->setCurrentIndex(1);
    emit reader->cbWebCamList->activated(1);
    EXPECT_EQ(camera->started.last(), TWebCamVideoSettings{});

    // Defaults in the dialog give the camera back its own settings.
    reader->cbWebCamList->setCurrentIndex(0);
    emit reader->cbWebCamList->activated(0);
    WhenModal<TfmWebCamSettings>([](TfmWebCamSettings* dialog) {
        ClickButton(dialog->btDefaults);
        ClickButton(dialog->findChild<QPushButton*>(QStringLiteral("btOK")));
    });
    ClickButton(reader->btVideoSettings);
    EXPECT_EQ(camera->started.last(), TWebCamVideoSettings{});
    EXPECT_EQ(TIEWebCam::LoadSettings(QStringLiteral("front camera")), TWebCamVideoSettings{});

    // Without a camera the button is off.
    reader->hide();
    EXPECT_FALSE(reader->btVideoSettings->isEnabled());
}

TEST_F(CamReader, StoredVideoSettingsOutOfRangeLeaveThatSettingToTheCamera)
{
    TWebCamVideoSettings stored;
    stored.resolution = QSize(1280, 720);
    stored.zoomPercent = 150;
    TIEWebCam::StoreSettings(QStringLiteral("usb camera"), stored);
    {
        TRegistryIniFile registry(Prefs->RegistryRoot());
        registry.WriteInteger(QStringLiteral("Webcam Video\\usb camera"), QStringLiteral("Focus Mode"), 77);
        registry.WriteString(QStringLiteral("Webcam Video\\usb camera"), QStringLiteral("Zoom"), QStringLiteral("big"));
    }
    const TWebCamVideoSettings loaded = TIEWebCam::LoadSettings(QStringLiteral("usb camera"));
    EXPECT_EQ(loaded.resolution, QSize(1280, 720));
    EXPECT_EQ(loaded.focusMode, -1);
    EXPECT_EQ(loaded.zoomPercent, 100);
    // A name with a backslash is one camera, not a nested section.
    stored.frameRate = 25;
    TIEWebCam::StoreSettings(QStringLiteral("cam\\one"), stored);
    EXPECT_EQ(TIEWebCam::LoadSettings(QStringLiteral("cam\\one")), stored);
    EXPECT_EQ(TIEWebCam::LoadSettings(QStringLiteral("cam")), TWebCamVideoSettings{});
}

// A decoder that holds each frame until the test lets it go.
class TGateDecoder : public TMWBarcodeScanner {
public:
    bool Scan(const QImage& frame, QString& barcode, QRect& scannedLine, QImage* strip) const override
    {
        ++calls;
        {
            std::unique_lock lock(mLock);
            mOpened.wait(lock, [this] { return mOpen; });
        }
        const bool ran = TMWBarcodeScanner::Scan(frame, barcode, scannedLine, strip);
        ++finished;
        return ran;
    }
    // Notifies under the lock: the decoder may be freed as soon as the
    // worker wakes.
    void Open(bool open)
    {
        const std::lock_guard guard(mLock);
        mOpen = open;
        mOpened.notify_all();
    }

    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> finished{0};

private:
    mutable std::mutex mLock;
    mutable std::condition_variable mOpened;
    bool mOpen = false;
};

class SlowCamReader : public CamReader {
protected:
    std::unique_ptr<TMWBarcodeScanner> MakeDecoder() override
    {
        auto decoder = std::make_unique<TGateDecoder>();
        gate = decoder.get();
        return decoder;
    }
    void TearDown() override
    {
        if (gate)
            gate->Open(true);
    }
    TGateDecoder* gate = nullptr;
};

TEST_F(SlowCamReader, TheWindowKeepsWorkingWhileAFrameIsDecoded)
{
    camera->Show(BarcodeFrame(kUpc, QStringLiteral("01211")));
    ASSERT_TRUE(WaitFor([this] { return gate->calls == 1; }));
    EXPECT_TRUE(reader->Scanning());
    // New frames are painted but dropped while the worker is busy.
    const qint64 painted = reader->imCamOutput->pixmap().cacheKey();
    for (int i = 0; i < 5; ++i)
        camera->Show(BarcodeFrame(kUpc, QStringLiteral("01211")));
    EXPECT_NE(reader->imCamOutput->pixmap().cacheKey(), painted);
    // Keys and timers are handled meanwhile.
    QTest::keyClick(reader.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(reader->DebugPanelVisible());
    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });
    EXPECT_TRUE(WaitFor([&fired] { return fired; }, 2000));
    EXPECT_EQ(gate->calls, 1);
    EXPECT_EQ(reader->Attempts(), 0);
    // Let go: the result comes back to the window and the next frame is taken.
    gate->Open(true);
    ASSERT_TRUE(WaitFor([this] { return reader->ScanCount() == 1 && !reader->Scanning(); }));
    EXPECT_EQ(reader->Attempts(), 1);
    EXPECT_TRUE(reader->meDebug->toPlainText().contains(QStringLiteral("Scanned Barcode: ") + kComic));
    See(BarcodeFrame(kUpc, QStringLiteral("01211")));
    EXPECT_EQ(gate->calls, 2);
    EXPECT_EQ(reader->Attempts(), 2);
}

TEST_F(SlowCamReader, ClosingOrFreeingTheWindowMidDecodeIsClean)
{
    // Two reads counted, the third still decoding when the window closes.
    gate->Open(true);
    See(BarcodeFrame(kUpc, QStringLiteral("01211")));
    See(BarcodeFrame(kUpc, QStringLiteral("01211")));
    ASSERT_EQ(reader->Attempts(), 2);
    gate->Open(false);
    camera->Show(BarcodeFrame(kUpc, QStringLiteral("01211")));
    ASSERT_TRUE(WaitFor([this] { return gate->calls == 3; }));
    ClickButton(reader->btClose);
    EXPECT_FALSE(reader->isVisible());
    EXPECT_FALSE(camera->IsRunning());
    // The late result belongs to a camera session that ended: not counted.
    gate->Open(true);
    ASSERT_TRUE(WaitFor([this] { return gate->finished == 3; }));
    QTest::qWait(50);
    EXPECT_FALSE(reader->Scanning());
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(reader->edBarcode->text().isEmpty());

    // Shown again, a frame decoding when the window is freed: freeing waits
    // for it and nothing is delivered afterwards.
    reader->show();
    gate->Open(false);
    for (int i = 0; i < 3; ++i)
        camera->Show(BarcodeFrame(kUpc, QStringLiteral("01211")));
    ASSERT_TRUE(WaitFor([this] { return gate->calls == 4; }));
    std::thread opener([gate = gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate->Open(true);
    });
    gate = nullptr; // freed with the window
    QElapsedTimer clock;
    clock.start();
    reader.reset();
    EXPECT_GE(clock.elapsed(), 90);
    opener.join();
    QTest::qWait(50);
    EXPECT_TRUE(delivered.isEmpty());
}

} // namespace
