#pragma once
// The fake's cover-image search, version file and update installer: the
// image search and its notification as envelope GETs, thumbnails and full
// pictures in JPEG, PNG and GIF (one PNG behind an address ending in
// ".PNG"), a full picture slower than the preview's time-out, empty replies
// of the custom-label and currency lists, the version file, a small test
// installer that leaves a marker when it runs, and its good and bad
// signatures by a key pair made for the tests.
#include "support/ImageBytes.h"
#include "support/FakeOnlineServices.h"
#include "storage/VipsInclude.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QString>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string>

namespace ik::test {

namespace cover {
inline constexpr const char* kSearchPath = "/findcover_v2.php";
inline constexpr const char* kNotifyPath = "/find-cover-notify.php";
inline constexpr const char* kVersionPath = "/update/inkvault-version.txt";
inline constexpr const char* kInstallerPath = "/update/inkvault-setup.run";
inline constexpr const char* kSlowFullPath = "/covers/slow-full.jpg";
// A keyword value that makes the search answer with the error "Limit", 101.
inline const QString kLimitKeyword = QStringLiteral("LimitReached");
// A keyword value that makes the search find nothing.
inline const QString kNothingKeyword = QStringLiteral("NothingAtAll");
// A keyword value that makes the search answer with the slow picture first.
inline const QString kSlowKeyword = QStringLiteral("SlowPicture");
} // namespace cover

// Qt writes no GIF: the image library does.
inline QByteArray GifPicture(int width, int height)
{
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + 90;
    image = image.cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".gif", &buffer, &size);
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return bytes;
}

// An Ed25519 key pair made for the tests, standing in for the maker's.
class TestSigningKey {
public:
    TestSigningKey() : mKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray PublicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), mKey.get());
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, length);
    }
    QByteArray Sign(const QByteArray& bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, mKey.get());
        size_t length = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        EVP_DigestSign(context.get(), nullptr, &length, data, size_t(bytes.size()));
        QByteArray signature(qsizetype(length), '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       size_t(bytes.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> mKey;
};

// A shell script that writes its arguments into the marker file.
inline QByteArray TestInstaller(const QString& markerFile)
{
    return QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(markerFile).toUtf8();
}
// One that cannot be started: its interpreter does not exist.
inline QByteArray BrokenInstaller()
{
    return QByteArrayLiteral("#!/nonexistent/interpreter\nexit 0\n");
}

// The version file as the maker's site serves it.
inline void ServeVersionFile(FakeOnlineServices& fake, const QString& version, const QString& build,
                             const QString& status, const QString& installerUrl)
{
    fake.ServeBytes(cover::kVersionPath,
                    QStringLiteral("# latest release\nversion=%1\nbuild=%2\nstatus=%3\ninstaller=%4\n")
                        .arg(version, build, status, installerUrl)
                        .toUtf8(),
                    "text/plain");
}

// What the maker signs for an installer: its SHA-256 with the version and
// build it is released as, one "key=value" a line under a heading line.
inline QByteArray SignedInstallerStatement(const QByteArray& installer, const QString& version, const QString& build)
{
    QByteArray statement("inkvault installer\n");
    statement += "version=" + version.toUtf8() + "\n";
    statement += "build=" + build.toUtf8() + "\n";
    statement += "sha256=" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n";
    return statement;
}

// The installer and its detached signature: signed by the key for the
// version and build, or, with goodSignature false, for other bytes.
inline void ServeInstaller(FakeOnlineServices& fake, const TestSigningKey& key, const QByteArray& installer,
                           bool goodSignature, const QString& version = QStringLiteral("9.0.0"),
                           const QString& build = QStringLiteral("1"))
{
    fake.ServeBytes(cover::kInstallerPath, installer, "application/octet-stream");
    const QByteArray signature =
        key.Sign(SignedInstallerStatement(goodSignature ? installer : installer + "tampered", version, build));
    fake.ServeBytes(std::string(cover::kInstallerPath) + ".sig", signature, "application/octet-stream");
}

inline QString ImageElement(const QString& id, const QString& description, const QString& thumb, const QString& url,
                            int width, int height)
{
    QString element = QStringLiteral("<image>");
    if (!id.isEmpty())
        element += QStringLiteral("<id>%1</id>").arg(id);
    // The description and the thumbnail's address come HTML-escaped.
    element += QStringLiteral("<description>%1</description><selected>0</selected><thumb>%2</thumb><url>%3</url>")
                   .arg(description.toHtmlEscaped().toHtmlEscaped(), thumb.toHtmlEscaped().toHtmlEscaped(),
                        url.toHtmlEscaped());
    if (width > 0)
        element += QStringLiteral("<width>%1</width><height>%2</height>").arg(width).arg(height);
    return element + QStringLiteral("</image>");
}

inline QString ImageSearchReply(const QString& base, bool slowFirst)
{
    const QString covers = base + QStringLiteral("/covers/");
    QString images;
    if (slowFirst)
        images += ImageElement(QStringLiteral("slow"), QStringLiteral("Slow one"), covers + QStringLiteral("s-thumb.jpg"),
                               base + QString::fromLatin1(cover::kSlowFullPath), 400, 600);
    images += ImageElement(QStringLiteral("a1"), QStringLiteral("Alpha & Beta"), covers + QStringLiteral("a1-thumb.jpg?size=s"),
                           covers + QStringLiteral("a1.jpg"), 400, 600);
    // The same picture again: dropped.
    images += ImageElement(QStringLiteral("a1"), QStringLiteral("Alpha again"), covers + QStringLiteral("a1-thumb.jpg"),
                           covers + QStringLiteral("a1.jpg"), 400, 600);
    // Two without id: each gets one.
    images += ImageElement(QString(), QStringLiteral("No id one"), covers + QStringLiteral("p-thumb.png"),
                           covers + QStringLiteral("p.png"), 0, 0);
    images += ImageElement(QString(), QStringLiteral("No id two"), covers + QStringLiteral("g-thumb.gif"),
                           covers + QStringLiteral("g.gif"), 300, 300);
    images += ImageElement(QStringLiteral("upper"), QStringLiteral("Upper case"), covers + QStringLiteral("u-thumb.PNG"),
                           covers + QStringLiteral("u.PNG"), 200, 300);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<morvane><data><images>%1</images></data></morvane>")
        .arg(images);
}

// Installs the routes and files; slowMs is how long the slow picture takes.
inline void InstallCoverSearchRoutes(FakeOnlineServices& fake, int slowMs = 3000)
{
    const QString base = fake.BaseUrl();
    fake.RouteGetEnvelopes(cover::kSearchPath);
    fake.RouteGetEnvelopes(cover::kNotifyPath);
    fake.Route(cover::kSearchPath, QStringLiteral("searchimages"), [base](const TDecodedEnvelope& envelope) {
        if (envelope.text.contains(cover::kLimitKeyword))
            return QStringLiteral("<morvane><error><message>Limit</message><code>101</code></error></morvane>");
        if (envelope.text.contains(cover::kNothingKeyword))
            return QStringLiteral("<morvane><data><images/></data></morvane>");
        return ImageSearchReply(base, envelope.text.contains(cover::kSlowKeyword));
    });
    fake.Route(cover::kNotifyPath, QStringLiteral("imagelink"),
               [](const TDecodedEnvelope&) { return QStringLiteral("<morvane><data><ok>1</ok></data></morvane>"); });
    const QByteArray jpegThumb = QtPicture("JPEG", 60, 90, QColor(200, 40, 40));
    const QByteArray jpegFull = QtPicture("JPEG", 400, 600, QColor(40, 200, 40));
    const QByteArray pngThumb = QtPicture("PNG", 50, 70, QColor(40, 40, 200));
    const QByteArray pngFull = QtPicture("PNG", 200, 300, QColor(90, 90, 200));
    fake.ServeBytes("/covers/a1-thumb.jpg", jpegThumb, "image/jpeg");
    fake.ServeBytes("/covers/a1.jpg", jpegFull, "image/jpeg");
    fake.ServeBytes("/covers/s-thumb.jpg", jpegThumb, "image/jpeg");
    fake.ServeBytes(cover::kSlowFullPath, jpegFull, "image/jpeg");
    fake.Fault(cover::kSlowFullPath, QString(), {TFault::Slow, 0, QString(), slowMs});
    fake.ServeBytes("/covers/p-thumb.png", pngThumb, "image/png");
    fake.ServeBytes("/covers/p.png", pngFull, "image/png");
    fake.ServeBytes("/covers/g-thumb.gif", GifPicture(40, 60), "image/gif");
    fake.ServeBytes("/covers/g.gif", GifPicture(200, 300), "image/gif");
    fake.ServeBytes("/covers/u-thumb.PNG", pngThumb, "image/png");
    fake.ServeBytes("/covers/u.PNG", pngFull, "image/png");
    // The background lists answer with nothing: their requests are retried.
    fake.Fault("/customlabellist.php", QString(), {TFault::EmptyBody, 0, QString(), 0});
    fake.Fault("/currencylist.php", QString(), {TFault::EmptyBody, 0, QString(), 0});
}

} // namespace ik::test
