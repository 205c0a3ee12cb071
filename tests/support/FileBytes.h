#pragma once
// Whole files as bytes, for tests that lay files down and compare them after.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace ik::test {

// Replaces the file's content; a file that cannot be written fails the test.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// The file's content; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ik::test
