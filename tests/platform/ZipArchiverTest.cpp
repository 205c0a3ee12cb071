/*
 * Writes archives into a temporary folder, reads them back entry by entry and as extracted files,
 * and checks which names and paths are refused. The writer closes its archive before a second
 * object opens it.
 */
#include "platform/zip/ZipArchiver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(ZipArchiver, RoundTrip)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("export.zip");
    // A run of 100000 equal bytes shrinks to a tiny fraction, so the 10000 bound below would fail
    // if the entry were merely stored.
    const QByteArray big(100000, 'k');
    {
        TZipArchiver zip;
        ASSERT_TRUE(zip.CreateArchive(archive));
        ASSERT_TRUE(zip.AddBuffer("<comics/>", "collection.xml"));
        ASSERT_TRUE(zip.AddBuffer(big, "images/cover.jpg"));
        ASSERT_TRUE(zip.CloseArchive());
    }
    EXPECT_LT(QFileInfo(archive).size(), 10000) << "entries are compressed";

    TZipArchiver zip;
    ASSERT_TRUE(zip.OpenArchive(archive));
    EXPECT_EQ(zip.EntryNames(), (QStringList{"collection.xml", "images/cover.jpg"}));
    QByteArray data;
    ASSERT_TRUE(zip.ReadEntry("images/cover.jpg", data));
    EXPECT_EQ(data, big);
    // The entry holds 100000 bytes and the limit passed is 100.
    EXPECT_FALSE(zip.ReadEntry("images/cover.jpg", data, 100)) << "larger than allowed";
    EXPECT_FALSE(zip.ReadEntry("missing", data));

    const QString out = dir.filePath("out");
    ASSERT_TRUE(zip.ExtractAll(out));
    QFile extracted(out + "/collection.xml");
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("<comics/>"));
}

TEST(ZipArchiver, EntryNamesCannotLeaveTheFolder)
{
    QTemporaryDir dir;
    TZipArchiver zip;
    ASSERT_TRUE(zip.CreateArchive(dir.filePath("a.zip")));
    EXPECT_FALSE(zip.AddBuffer("x", "../evil.txt"));
    EXPECT_FALSE(zip.AddBuffer("x", "/etc/evil"));
    // The first ".." only cancels "a"; the second one climbs above the root, so checking the start
    // of the name would not be enough.
    EXPECT_FALSE(zip.AddBuffer("x", "a/../../evil"));
    EXPECT_TRUE(zip.AddBuffer("x", "fine/name.txt"));
    EXPECT_FALSE(zip.OpenArchive(dir.filePath("missing.zip")));
}
