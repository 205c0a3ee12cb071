// A person's photo on the person dialog: read from its web address on a
// worker while the dialog stays usable, shown upright and fitted into its
// panel, a failure logged and left empty, an address dropped on the photo
// taken, the address stored as given.
#include "PickListFixtures.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "support/EventWait.h"
#include "support/FakeHttpServer.h"
#include "ui/edit/fLookupItemBase.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ik::test;

namespace {

// A JPEG 40 wide and 20 high whose camera tag says: turn it a quarter.
QByteArray SidewaysJpeg()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    // APP1 Exif segment with one IFD entry: orientation (0x0112) = 6.
    jpeg.insert(2, QByteArray::fromHex("FFE10022457869660000" // marker, length 34, "Exif\0\0"
                                       "4D4D002A00000008"     // big-endian TIFF header
                                       "0001"                 // one entry
                                       "011200030000000100060000"
                                       "00000000"));
    return jpeg;
}

QString ReadLog()
{
    QFile file(LogFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class PersonPhotoTest : public PickListTest {};

TEST_F(PersonPhotoTest, ThePhotoComesFromTheWebUprightWithoutHoldingTheDialog)
{
    const QByteArray jpeg = SidewaysJpeg();
    std::atomic<bool> release{false};
    FakeHttpServer server;
    server.server().Get("/small/photo.jpg", [&](const httplib::Request&, httplib::Response& response) {
        // The reply waits until the test has seen the dialog working.
        for (int i = 0; i < 500 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.set_content(jpeg.toStdString(), "image/jpeg");
    });
    server.server().Get("/page.jpg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>not a picture</html>", "text/html");
    });
    const QString base = server.Start();
    QDir().mkpath(GetDocumentsProductFolder());
    SetCurrentLogLevel(99);

    auto* person = dynamic_cast<TPersonLookupItem*>(Person(QStringLiteral("Jane Doe")));
    ASSERT_NE(person, nullptr);
    const QString photo = base + QStringLiteral("/small/photo.jpg");
    person->SetImageURL(photo);
    const QString broken = base + QStringLiteral("/page.jpg");

    bool sawLoading = false;
    QSize shown;
    bool brokenLeftEmpty = false;
    QSize droppedShown;
    WhenModal<TfmLookupItemBase>([&](TfmLookupItemBase* dialog) {
        auto* form = qobject_cast<TfmImagePersonLookupItem*>(dialog);
        ASSERT_NE(form, nullptr);
        // The dialog is up and answers while the photo is on its way.
        sawLoading = form->PhotoLoading() && form->imURLImage->pixmap().isNull();
        release = true;
        EXPECT_TRUE(WaitFor([form] { return !form->PhotoLoading(); }));
        shown = form->imURLImage->pixmap().size();

        // Not a picture: logged, and the view stays empty.
        form->edImageURL->setText(broken);
        emit form->edImageURL->editingFinished();
        EXPECT_TRUE(WaitFor([form] { return !form->PhotoLoading(); }));
        brokenLeftEmpty = form->imURLImage->pixmap().isNull();

        // The address dropped on the photo takes the edit's place.
        QMimeData data;
        data.setText(photo);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form->pnURLImage, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form->pnURLImage, &drop);
        EXPECT_EQ(form->edImageURL->text(), photo);
        EXPECT_TRUE(WaitFor([form] { return !form->PhotoLoading(); }));
        droppedShown = form->imURLImage->pixmap().size();
        form->btOK->click();
    });
    EXPECT_TRUE(TfmLookupItemBase::OpenForm(&TfmImagePersonLookupItem::CreateInstance, nullptr, person,
                                            root.CreditList(), QString(), false));
    SetCurrentLogLevel(-1);

    EXPECT_TRUE(sawLoading) << "the photo is read off the graphical thread";
    EXPECT_EQ(shown, QSize(20, 40)) << "shown upright by its camera tag";
    EXPECT_TRUE(brokenLeftEmpty);
    EXPECT_EQ(droppedShown, QSize(20, 40));
    EXPECT_TRUE(ReadLog().contains(QStringLiteral("TfmImagePersonLookupItem.ShowURLImage Error occurred: ") + broken));
    EXPECT_EQ(person->ImageURL(), photo) << "the address is stored as typed";
    // Only the maker's image host is asked for the full-size photo.
    bool askedAsTyped = false;
    for (const FakeHttpServer::Request& request : server.Requests())
        askedAsTyped = askedAsTyped || request.path == "/small/photo.jpg";
    EXPECT_TRUE(askedAsTyped);
}

TEST(PersonPhoto, TheMakersImageHostGivesTheFullSizePhoto)
{
    const struct {
        const char* address;
        const char* full;
    } cases[] = {
        {"https://images.kvx-software.example/people/small/7.jpg",
         "https://images.kvx-software.example/people/original/7.jpg"},
        {"https://cdn.images.kvx-software.example/small/7.jpg", "https://cdn.images.kvx-software.example/original/7.jpg"},
        {"https://example.org/small/7.jpg", "https://example.org/small/7.jpg"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfmImagePersonLookupItem::FullSizePhotoAddress(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.full))
            << c.address;
}

TEST(PersonPhoto, APhotoFitsItsPanelByItsLongerSide)
{
    const struct {
        QSize photo;
        QSize fitted;
    } cases[] = {
        {{400, 200}, {160, 80}},  // wide: the panel's width
        {{200, 400}, {80, 160}},  // tall: the panel's height
        {{100, 100}, {100, 100}}, // square and small: as it is
        {{40, 20}, {40, 20}},     // never enlarged
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfmImagePersonLookupItem::FittedPhotoSize(c.photo, {160, 160}), c.fitted)
            << c.photo.width() << "x" << c.photo.height();
}

} // namespace
