// Submissions against the fake services: one item without a group, several
// sharing one, error replies that submit nothing, and the cover uploads
// (scaled to fit, sent as they are, or not sent) read by a standard
// multipart parser.
#include "ComicSearchFixtures.h"
#include "model/cPartialDate.h"
#include "online/cSubmit.h"
#include "services/DateUtils.h"
#include "support/FakeComicReleases.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QImage>

using namespace ik::test;

namespace {

// Each test hands comics to the submitter and then reads from the shared store what the fake
// services received. The store is cumulative within a test, so later checks count on from earlier
// submissions and uploads, and each test starts with an empty one of its own.
class SubmitTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        // The routes share ownership of the store, so what they record is what the tests read. The
        // base set-up has to come first.
        InstallSubmissionRoutes(fake, store);
    }
    TComic* Comic(const QString& title)
    {
        TComic* comic = AddComic(title, 1);
        return comic;
    }
    // Writes a one-colour picture and returns its path. The format argument selects the encoder,
    // so it has to agree with the extension in the name.
    QString Picture(const QString& name, int width, int height, const char* format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(QColor(120, 30, 60));
        const QString path = folder.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // A file that can't be opened gives an empty array, which would then differ from any upload
    // with content.
    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::shared_ptr<TFakeSubmissions> store = std::make_shared<TFakeSubmissions>();
};

TEST_F(SubmitTest, OneItemHasNoGroupAndSeveralShareOne)
{
    TComic* single = Comic(QStringLiteral("Lantern Street"));
    TSubmitComic submit(nullptr);
    QString url;
    QString error;
    // The second argument asks for the covers to be sent too; with false the store sees no upload.
    EXPECT_TRUE(submit.SubmitItem(single, false, url, error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(store->Submissions().size(), 1u);
    EXPECT_TRUE(store->Submissions()[0].group.isEmpty());
    // A single item leaves the group element out altogether instead of sending it empty.
    EXPECT_FALSE(store->Submissions()[0].text.contains(QLatin1String("<group>")));
    EXPECT_TRUE(store->Submissions()[0].text.contains(QLatin1String("<data>\r\n  <comiclist>\r\n    <comic>")));
    EXPECT_TRUE(store->Submissions()[0].text.contains(QLatin1String("Lantern Street")));
    // One item answers with the address of its submission, several with the address of their
    // group.
    EXPECT_EQ(url, fake.BaseUrl() + QStringLiteral("/submissions/S1"));
    EXPECT_TRUE(single->SubmissionDate().IsExact());
    EXPECT_EQ(DateOf(single->SubmissionDate().GetExactDate()), QDate::currentDate());
    EXPECT_TRUE(store->Uploads().empty());

    std::vector<TDataItem*> three = {Comic(QStringLiteral("A")), Comic(QStringLiteral("B")), Comic(QStringLiteral("C"))};
    EXPECT_TRUE(submit.SubmitItems(three, false, url, error));
    const auto submissions = store->Submissions();
    ASSERT_EQ(submissions.size(), 4u);
    // The single item above is entry 0, so the three new ones are 1 to 3. The group's value isn't
    // fixed, so the test only requires that it is filled and the same for all three.
    const QString group = submissions[1].group;
    EXPECT_FALSE(group.isEmpty());
    EXPECT_EQ(submissions[2].group, group);
    EXPECT_EQ(submissions[3].group, group);
    EXPECT_EQ(url, fake.BaseUrl() + QStringLiteral("/groups/") + group);
}

TEST_F(SubmitTest, AnErrorReplyIsNoSubmission)
{
    store->refuse = QStringLiteral("Refused Title");
    TComic* comic = Comic(QStringLiteral("Refused Title"));
    TSubmitComic submit(nullptr);
    QString url;
    QString error;
    EXPECT_FALSE(submit.SubmitItem(comic, true, url, error));
    EXPECT_EQ(error, QStringLiteral("Submission refused"));
    EXPECT_TRUE(url.isEmpty());
    // The date is the comic's mark of having been submitted, so a refused item must not get one.
    EXPECT_TRUE(comic->SubmissionDate().IsEmpty());
    EXPECT_TRUE(store->Uploads().empty());

    // Nothing answers at all: the same, with the upload-failed text.
    fake.Stop();
    TComic* other = Comic(QStringLiteral("Another"));
    // The url and error variables still come from the refused call, so this also shows that the
    // error text is replaced.
    EXPECT_FALSE(submit.SubmitItem(other, false, url, error));
    EXPECT_EQ(error, QStringLiteral("Upload Failed"));
    EXPECT_TRUE(url.isEmpty());
    EXPECT_TRUE(other->SubmissionDate().IsEmpty());
}

TEST_F(SubmitTest, CoversAreScaledToFitOrSentAsTheyAre)
{
    TComic* comic = Comic(QStringLiteral("Covered"));
    comic->SetFrontImageFile(Picture(QStringLiteral("front.jpg"), 1500, 1000, "JPEG"));
    const QString back = Picture(QStringLiteral("back.png"), 700, 700, "PNG");
    comic->SetBackImageFile(back);
    TSubmitComic submit(nullptr);
    QString url;
    QString error;
    EXPECT_TRUE(submit.SubmitItem(comic, true, url, error)) << error.toStdString();
    const auto uploads = store->Uploads();
    ASSERT_EQ(uploads.size(), 2u);

    EXPECT_EQ(uploads[0].fileName, "front.jpg");
    EXPECT_EQ(uploads[0].contentType, "image/jpeg");
    EXPECT_TRUE(uploads[0].request.contains(QLatin1String("<covertype>front</covertype>")));
    // The cover request names the id given to the submission, so the text must be submitted before
    // its covers.
    EXPECT_TRUE(uploads[0].request.contains(QLatin1String("<id>S1</id>")));
    EXPECT_TRUE(uploads[0].request.contains(QLatin1String("<action>upload</action>")));
    // 1500 x 1000 is halved to 750 x 500, which keeps the 3:2 shape. The 700 x 700 back cover is
    // left at its size.
    EXPECT_EQ(QImage::fromData(uploads[0].image).size(), QSize(750, 500));

    // Small enough: the file's own bytes, not one byte more.
    EXPECT_EQ(uploads[1].fileName, "back.png");
    EXPECT_EQ(uploads[1].contentType, "image/png");
    EXPECT_TRUE(uploads[1].request.contains(QLatin1String("<covertype>back</covertype>")));
    // Comparing bytes rather than pixels catches both a picture encoded anew and a stray line end
    // at its tail.
    EXPECT_EQ(uploads[1].image, FileBytes(back));

    // Another image type is not sent, and that cover fails without a text.
    TComic* bitmap = Comic(QStringLiteral("Bitmap"));
    bitmap->SetFrontImageFile(Picture(QStringLiteral("front.bmp"), 300, 300, "BMP"));
    bitmap->SetBackImageFile(back);
    // The front cover's failure makes the whole answer false, yet the back cover is still sent.
    EXPECT_FALSE(submit.SubmitItem(bitmap, true, url, error));
    EXPECT_TRUE(error.isEmpty());
    // Two uploads are left from the first comic, so the third is the bitmap comic's back cover.
    ASSERT_EQ(store->Uploads().size(), 3u);
    EXPECT_EQ(store->Uploads()[2].fileName, "back.png");
}

TEST_F(SubmitTest, CancelStopsBeforeTheNextItem)
{
    std::vector<TDataItem*> items = {Comic(QStringLiteral("First")), Comic(QStringLiteral("Second")),
                                     Comic(QStringLiteral("Third"))};
    TSubmitComic submit(nullptr);
    submit.SetUseProgressForm(false);
    int messages = 0;
    // The first message passes and the second cancels, by which time one item has been submitted
    // and the next has not.
    submit.OnMessageChange = [&messages](TProcess* sender, const QString&) {
        if (++messages == 2)
            sender->CancelProcess();
    };
    QString url;
    QString error;
    // A cancelled run still answers true, so the result alone does not tell that all items were
    // sent.
    EXPECT_TRUE(submit.SubmitItems(items, false, url, error));
    EXPECT_EQ(store->Submissions().size(), 1u);
    EXPECT_FALSE(submit.Running());
    EXPECT_TRUE(static_cast<TComic*>(items[1])->SubmissionDate().IsEmpty());
}

TEST(SubmitUploadBodyTest, ImagePartEndsWithOneLineEndBeforeTheBoundary)
{
    // The path only supplies the file name "cover.png"; the image bytes are passed in separately,
    // so no such file is needed.
    const QByteArray body = TSubmit::BuildUploadBody("PACKED", QStringLiteral("/tmp/x/cover.png"),
                                                     QStringLiteral("image/png"), "IMG");
    EXPECT_TRUE(body.startsWith("\r\n-----------------------------7cf29e12c04\r\n"
                                "Content-Disposition: form-data; name=\"q\"\r\n\r\nPACKED\r\n"));
    EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"image\"; filename=\"cover.png\"\r\n"
                              "Content-Type: image/png\r\n\r\n"));
    // The line end before the closing boundary belongs to the boundary, not to the picture. A
    // second one would become part of the image data. The two dashes at the end mark the last
    // part.
    EXPECT_TRUE(body.endsWith("\r\n\r\nIMG\r\n-----------------------------7cf29e12c04--\r\n"));
}

} // namespace
