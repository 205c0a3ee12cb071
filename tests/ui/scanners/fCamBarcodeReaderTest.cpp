// The webcam reader window on a fake camera that is shown generated
// barcode pictures: confirmation by three equal reads, the type filter,
// the camera chosen, the callback switch, and the webcam layer on top.
#include "ui/scanners/fCamBarcodeReader.h"

#include "scanners/cWebCamScanner.h"
#include "services/cVellorPrefs.h"
#include "support/BarcodeImages.h"
#include "support/EventWait.h"
#include "support/FakeCamera.h"
#include "support/GlobalPrefsScope.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWindow>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

const QString kUpc = WithEanCheckDigit(QStringLiteral("76194134189"));
const QString kComic = kUpc + QStringLiteral("01211");

class CamReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prefs->SetWebCamIdx(-1);
        reader = std::make_unique<TfmCamBarcodeReader>(nullptr, std::make_unique<TFakeCamera>(names));
        camera = static_cast<TFakeCamera*>(&reader->Capture());
        reader->SetOfferedTypes({TCamBarcodeType::btUA5, TCamBarcodeType::btISBN, TCamBarcodeType::btUPC12,
                                 TCamBarcodeType::btAll});
        reader->SetBarcodeCallBack([this](const QString& barcode) { delivered << barcode; });
        reader->show();
        ASSERT_TRUE(camera->IsRunning());
    }
    // The camera sees the picture; the reader reads it once (the step runs
    // from the event loop after the frame is painted).
    void See(const QImage& frame)
    {
        camera->Show(frame);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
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

TEST(CamReaderTypes, TheTypeFilterKeepsWhatEachTypeReads)
{
    using T = TCamBarcodeType;
    const QString comic = QStringLiteral("76194134189801211");
    struct TCase {
        TCamBarcodeTypes types;
        QString barcode;
        QString expected;
    };
    const TCase cases[] = {
        {{T::btUA5}, comic, comic},
        {{T::btUPC12}, comic, comic.left(12)},
        {{T::btEAN13}, comic, comic.left(13)},
        {{T::btAll}, comic, comic},
        {{T::btISBN}, QStringLiteral("9780306406157"), QStringLiteral("9780306406157")},
        {{T::btISBN}, QStringLiteral("030640615X"), QStringLiteral("030640615X")},
        // A plain UPC is too short for the add-on type; the next type reads it.
        {{T::btUA5}, comic.left(12), QString()},
        {{T::btUA5, T::btUPC12}, comic.left(12), comic.left(12)},
        {{}, comic, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.barcode.toStdString());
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
        for (int i = 0; i < 3; ++i) {
            cameras.Last()->Show(BarcodeFrame(kUpc));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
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

} // namespace
