#pragma once
// Collection-file value streams built by hand, value by value, so that a
// test hands a reader exactly the record an older file holds. Strings take
// the form a reader of the fixture's versions expects (UTF-16 in current
// comic files, ANSI bytes in old ones).
#include "model/cCryptStream.h"

#include <QBuffer>
#include <initializer_list>
#include <memory>

namespace ik::test {

class TStreamFixture {
public:
    explicit TStreamFixture(int baseVersion = 340, int appVersion = 2341) : mBase(baseVersion), mApp(appVersion)
    {
        mBuffer.open(QIODevice::ReadWrite);
        mWriter = std::make_unique<TCryptWriter>(mBuffer);
    }

    int BaseVersion() const { return mBase; }
    int AppVersion() const { return mApp; }

    TStreamFixture& Int(std::int32_t value)
    {
        mWriter->WriteInteger(value);
        return *this;
    }
    TStreamFixture& Bool(bool value)
    {
        mWriter->WriteBoolean(value);
        return *this;
    }
    // A string through the file's string codec for the fixture's versions.
    TStreamFixture& Str(const QString& value)
    {
        if (Wide()) {
            mWriter->WriteStringCryptedLeaveGremlins(value);
        } else {
            const QByteArray bytes = EncodeAnsi(value);
            if (mBase < 160) {
                // The oldest files: a bare four-byte length without a tag.
                const auto n = static_cast<std::uint32_t>(bytes.size());
                Raw({int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF), int(n >> 24)});
            } else {
                mWriter->WriteInteger(static_cast<std::int32_t>(bytes.size()));
            }
            Raw(bytes);
        }
        return *this;
    }
    TStreamFixture& ListBegin()
    {
        mWriter->WriteListBegin();
        return *this;
    }
    TStreamFixture& ListEnd()
    {
        mWriter->WriteListEnd();
        return *this;
    }
    TStreamFixture& Raw(std::initializer_list<int> bytes)
    {
        QByteArray data;
        for (int b : bytes)
            data.append(static_cast<char>(b));
        return Raw(data);
    }
    TStreamFixture& Raw(const QByteArray& bytes)
    {
        mWriter->FlushBuffer();
        mBuffer.write(bytes);
        return *this;
    }

    QByteArray Bytes()
    {
        mWriter->FlushBuffer();
        return mBuffer.data();
    }

private:
    bool Wide() const { return mBase >= 220 && mApp >= 1200; }

    int mBase;
    int mApp;
    QBuffer mBuffer;
    std::unique_ptr<TCryptWriter> mWriter;
};

// A reader over bytes, set up as for a comic file of the given versions.
class TFixtureReader {
public:
    TFixtureReader(const QByteArray& bytes, int baseVersion, int appVersion)
    {
        mBuffer.setData(bytes);
        mBuffer.open(QIODevice::ReadOnly);
        mReader = std::make_unique<TCryptReader>(mBuffer);
        mReader->DbVersionBase = baseVersion;
        mReader->DbVersionApp = appVersion;
        mReader->AppName = QStringLiteral("Comic");
    }
    explicit TFixtureReader(TStreamFixture& fixture)
        : TFixtureReader(fixture.Bytes(), fixture.BaseVersion(), fixture.AppVersion())
    {
    }

    TCryptReader& operator*() { return *mReader; }
    TCryptReader* operator->() { return mReader.get(); }
    // True when every byte was read.
    bool AtEnd() const { return mReader->BytesRemaining() == 0; }

private:
    QBuffer mBuffer;
    std::unique_ptr<TCryptReader> mReader;
};

// What a writer produces, as bytes.
template <typename TWrite> QByteArray WrittenBytes(TWrite&& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TCryptWriter writer(buffer);
        write(writer);
        writer.FlushBuffer();
    }
    return buffer.data();
}

} // namespace ik::test
