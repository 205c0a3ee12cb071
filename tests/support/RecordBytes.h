#pragma once
// Hand-built bytes of collection-file records, value by value, in the forms
// a file of a given base version holds: tagged integers, the version's
// string form (plain strings for files the string codec does not read,
// 32-bit raw lengths before 160, UTF-16 from 220 in comic files) and the
// base record with its version gates. A reader over such bytes comes with it.
#include "model/cCryptStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ik::test {

class TRecordBytes {
public:
    explicit TRecordBytes(int baseVersion, int appVersion = 2341) : mBase(baseVersion), mApp(appVersion) {}

    int Base() const { return mBase; }
    int App() const { return mApp; }
    // Files the string codec cannot read are read with it switched off.
    bool Decrypt() const { return mBase >= kOldestReadableBaseVersion; }

    TRecordBytes& Int(std::int32_t value)
    {
        Tag(TValueType::vaInt32);
        return Raw32(value);
    }
    TRecordBytes& Bool(bool value)
    {
        return Tag(value ? TValueType::vaTrue : TValueType::vaFalse);
    }
    // A date-time value (days since 30 December 1899) as an IEEE double.
    TRecordBytes& Date(double value)
    {
        Tag(TValueType::vaDate);
        std::uint64_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        char bytes[8];
        qToLittleEndian(raw, bytes);
        mBytes.append(bytes, 8);
        return *this;
    }
    TRecordBytes& ListBegin() { return Tag(TValueType::vaList); }
    // A Float value as the writer stores it (80-bit extended).
    TRecordBytes& Float(double value) { return Written([value](TCryptWriter& w) { w.WriteFloat(value); }); }
    TRecordBytes& ListEnd() { return Tag(TValueType::vaNull); }
    // A plain (unencoded) string value.
    TRecordBytes& Plain(const QString& text)
    {
        const QByteArray bytes = text.toLatin1();
        Tag(TValueType::vaString);
        mBytes.append(static_cast<char>(bytes.size()));
        mBytes.append(bytes);
        return *this;
    }
    // A string in the form the file's string codec holds it.
    TRecordBytes& Str(const QString& text)
    {
        if (!Decrypt())
            return Plain(text);
        const bool wide = mBase >= 220 && mApp >= 1200;
        const QByteArray bytes = wide ? QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                      : text.toLatin1();
        const auto length = static_cast<std::int32_t>(text.size());
        if (mBase < 160)
            Raw32(length);
        else
            Int(length);
        mBytes.append(bytes);
        return *this;
    }
    // The base record by the version gates: id, index, hash (200), scaled
    // cover size and dirty flag (280), user-defined values blob (240).
    TRecordBytes& BaseRecord(std::int32_t id, std::int32_t index = 0, const QString& hash = QString(),
                             const QString& blob = QString())
    {
        Int(id).Int(index);
        if (mBase >= 200)
            Str(hash);
        if (mBase >= 280)
            Int(0).Bool(true);
        if (mBase >= 240)
            Str(blob);
        return *this;
    }

    const QByteArray& Bytes() const { return mBytes; }

private:
    template <typename TWrite> TRecordBytes& Written(TWrite&& write)
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        {
            TCryptWriter writer(buffer);
            write(writer);
            writer.FlushBuffer();
        }
        mBytes.append(buffer.data());
        return *this;
    }
    TRecordBytes& Tag(TValueType tag)
    {
        mBytes.append(static_cast<char>(tag));
        return *this;
    }
    TRecordBytes& Raw32(std::int32_t value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        mBytes.append(raw, 4);
        return *this;
    }

    int mBase;
    int mApp;
    QByteArray mBytes;
};

// A reader over the bytes, set up as for a comic file of their versions.
struct TRecordReader {
    explicit TRecordReader(const TRecordBytes& record) : TRecordReader(record.Bytes(), record.Base(), record.App())
    {
        reader->Decrypt = record.Decrypt();
    }
    TRecordReader(const QByteArray& bytes, int base, int app)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader = std::make_unique<TCryptReader>(buffer);
        reader->DbVersionBase = base;
        reader->DbVersionApp = app;
        reader->AppName = QStringLiteral("Comic");
    }
    QBuffer buffer;
    std::unique_ptr<TCryptReader> reader;
};

// The bytes a writer produces.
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
