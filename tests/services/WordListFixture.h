#pragma once
// Settings on a private registry file, made the program's settings object,
// with the user files folder in a temporary folder: what the word lists'
// load and save routines read.
#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Whole files, as a test lays them out and reads them back.
inline void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WordListSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mHive = std::make_unique<TRegistryHive>(mDir.filePath(QStringLiteral("registry.ini")));
        mPrefs = std::make_unique<TComicPrefs>(*mHive);
        mPrefs->SetUserFilesFolder(UserFolder());
        Prefs = mPrefs.get();
    }

    void TearDown() override
    {
        Prefs = nullptr;
        mPrefs.reset();
        mHive.reset();
    }

    QString UserFolder() const { return mDir.filePath(QStringLiteral("user")) + QLatin1Char('/'); }
    QString OtherFolder() const { return mDir.filePath(QStringLiteral("other")) + QLatin1Char('/'); }

    QTemporaryDir mDir;
    std::unique_ptr<TRegistryHive> mHive;
    std::unique_ptr<TComicPrefs> mPrefs;
};
