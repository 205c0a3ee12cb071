// The picture program of scripts/main-screenshot.sh shows a collection file
// without ever writing it.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// The window's close saves the collection it opened; the program gives it a
// copy, so neither the file nor its folder changes.
TEST(MainScreen, ThePictureIsTakenWithoutWritingTheCollection)
{
    QTemporaryDir dir;
    const QString collection = dir.filePath(QStringLiteral("shown.ikv"));
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("20"), collection, QStringLiteral("--seed"),
                                                QStringLiteral("3")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    const QByteArray before = FileHash(collection);
    const QDateTime modified = QFileInfo(collection).lastModified();
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("main.png"));

    QProcess program;
    program.start(QStringLiteral(IK_MAIN_SCREEN), {collection, picture});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(picture).size() > 0);
    EXPECT_EQ(FileHash(collection), before);
    EXPECT_EQ(QFileInfo(collection).lastModified(), modified);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shown.ikv")})
        << "no lock file, no temporary file beside it";
}

} // namespace
