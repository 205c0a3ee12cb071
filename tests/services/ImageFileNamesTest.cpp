/*
 * Checks how names for image files are built: readable ones from a title and a number, and hashed
 * ones from a file's path. The hashed names are compared with an MD5 digest worked out here
 * separately, so a change to the key, its encoding or the case of the hex digits breaks these
 * tests.
 */
#include "services/ImageFileNames.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Md5Hex(const QByteArray& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().toUpper());
}

TEST(ImageFileNames, BuildImageFileNamePieces)
{
    // Only ASCII letters and digits of the title survive, and the number follows without a
    // separator: "Vol. 2" and 1234 meet as "Vol21234". The accented letter is dropped, not turned
    // into a plain "e".
    struct TCase {
        const char* title;
        const char* expected;
    };
    const TCase cases[] = {
        {"Mighty Moth-Girl #1 (Vol. 2)", "/img/MightyMothGirl1Vol21234_f.jpg"},
        {"#!? -- ()", "/img/1234_f.jpg"},                                   // only punctuation
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "/img/ABCDEFGHIJKLMNOPQRSTUVWXYZabcd1234_f.jpg"}, // 40 letters: 30
        {"Caf\xc3\xa9 Noir", "/img/CafNoir1234_f.jpg"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildImageFileName("/img/", 1234, QString::fromUtf8(c.title), "f", ".jpg", false), c.expected) << c.title;
    EXPECT_EQ(BuildImageFileName("/img/", -5, "X", "b", ".png", false), "/img/X-5_b.png");

    // With the last argument true, four capitals or digits stand between the number and "_f". The
    // test fixes their place and alphabet, not their value.
    const QString tagged = BuildImageFileName("/img/", 1234, "Mighty Moth-Girl #1 (Vol. 2)", "f", ".jpg", true);
    EXPECT_TRUE(QRegularExpression("^/img/MightyMothGirl1Vol21234[A-Z0-9]{4}_f\\.jpg$").match(tagged).hasMatch())
        << tagged.toStdString();
}

TEST(ImageFileNames, HashedNameIsDigestOfVolumeAndPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Cover.jpg"); // need not exist: its folder's volume counts
    const auto serial = VolumeSerialOf(path);
    ASSERT_TRUE(serial.has_value());
    EXPECT_EQ(VolumeSerialOf(dir.path()), serial) << "the same for every path on one volume";
    // A serial of 0 adds nothing to the key; another value is written in decimal directly before
    // the path.
    const QString key = (*serial != 0 ? QString::number(*serial) : QString()) + path;

    const QString name = MakeHashedFileName(path, "/thumbs/", ".png");
    EXPECT_EQ(name, "/thumbs/" + Md5Hex(key.toUtf8()) + ".png");
    EXPECT_TRUE(QRegularExpression("^/thumbs/[0-9A-F]{32}\\.png$").match(name).hasMatch());
    EXPECT_EQ(MakeHashedFileName(path, "/thumbs/", ".png"), name) << "stable";
    EXPECT_NE(MakeHashedFileName(dir.filePath("cover.jpg"), "/thumbs/", ".png"), name) << "case counts";

    // Paths of another system name no volume here: the path alone is hashed.
    EXPECT_EQ(MakeHashedFileName("C:\\Covers\\a.jpg", "", ""), Md5Hex("C:\\Covers\\a.jpg"));
    EXPECT_EQ(MakeHashedFileName("\\\\server\\share\\a.jpg", "p", "s"), "p" + Md5Hex("\\\\server\\share\\a.jpg") + "s");
}

TEST(ImageFileNames, AccentedPathsGetTheirOwnNames)
{
    // Hashed as UTF-8: paths that differ only in letters above code 127 must
    // not share one thumbnail.
    const QString a = MakeHashedFileName(QString::fromUtf8("/covers/caf\xc3\xa9.jpg"), "", "");
    const QString b = MakeHashedFileName(QString::fromUtf8("/covers/caf\xc3\xbc.jpg"), "", "");
    EXPECT_NE(a, b);
}

} // namespace
