#pragma once
// The collection file's value stream: typed values, each behind a one-byte
// tag, and the versioned string form of user text. TCryptWriter always
// writes the current forms; TCryptReader accepts every form that older files
// carry and checks each length against the bytes that remain before it
// allocates, so a damaged file gives a read error, never a huge allocation.
#include "model/DataErrors.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>

// Value tags of the stream.
enum class TValueType : std::uint8_t {
    vaNull = 0, // end of list
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Read failures: a tag the read does not accept ("Invalid property value"),
// or the end of the stream ("Stream read error").
class EReadError : public EAppError {
public:
    using EAppError::EAppError;
};

// A failure of the underlying stream while writing ("Stream write error").
class EWriteError : public EAppError {
public:
    using EAppError::EAppError;
};

inline constexpr int kCryptBufferSize = 128000;

// Every character below 32 other than TAB, LF and CR becomes a space.
QString ReplaceGremlins(const QString& text);
// Whether text holds a character that ReplaceGremlins changes.
bool HasGremlins(QStringView text);
// The oldest base version whose strings this program can read. Older files
// scrambled their strings with keys this program does not have; reading them
// would turn every text into garbage that a conversion then saves.
inline constexpr int kOldestReadableBaseVersion = 140;
// The message of a file below that version.
QString FileTooOldMessage(int baseVersion);
// Raises EFileTooOld for a base version below the oldest readable one.
void CheckReadableBaseVersion(int baseVersion);
// Bytes in the ANSI code page of old files (Windows-1252 here).
QString DecodeAnsi(QByteArrayView bytes);
// The reverse: characters outside the code page become "?".
QByteArray EncodeAnsi(const QString& text);

class TCryptWriter {
public:
    explicit TCryptWriter(QIODevice& stream);
    ~TCryptWriter();
    TCryptWriter(const TCryptWriter&) = delete;
    TCryptWriter& operator=(const TCryptWriter&) = delete;

    // Tags, integers and booleans are most of what a file holds: they are
    // inline and go into the buffer in one copy with their tag.
    void WriteValue(TValueType tag)
    {
        const auto byte = static_cast<std::uint8_t>(tag);
        Append(&byte, 1);
    }
    void WriteInteger(std::int32_t value)
    {
        std::uint8_t bytes[kShortValueMax] = {};
        const auto raw = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[i + 1] = static_cast<std::uint8_t>(raw >> (8 * i));
        qsizetype size = 5;
        if (value >= -128 && value <= 127) {
            bytes[0] = static_cast<std::uint8_t>(TValueType::vaInt8);
            size = 2;
        } else if (value >= -32768 && value <= 32767) {
            bytes[0] = static_cast<std::uint8_t>(TValueType::vaInt16);
            size = 3;
        } else {
            bytes[0] = static_cast<std::uint8_t>(TValueType::vaInt32);
        }
        AppendShort(bytes, size);
    }
    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse); }
    void WriteString(const QString& value);
    void WriteFloat(double value);
    void WriteDate(double value);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }

    void WriteStringCrypted(const QString& value);
    void WriteStringCryptedLeaveGremlins(const QString& value);

    // Hands the buffered bytes to the stream. Raises EWriteError when the
    // stream takes fewer bytes than it was given.
    void FlushBuffer();

    QIODevice& Stream() { return mStream; }

private:
    // Most writes are a few bytes into a buffer with room: that path is
    // inline, the rest (a full buffer, a large block) goes through AppendSlow.
    void Append(const void* data, qsizetype size)
    {
        if (mUsed + size < kCryptBufferSize) {
            std::memcpy(mBuffer.get() + mUsed, data, static_cast<std::size_t>(size));
            mUsed += size;
            return;
        }
        AppendSlow(data, size);
    }
    // A tag with its value: size bytes of a block of kShortValueMax. The
    // whole block is copied while the buffer has room for it (a fixed-size
    // copy is a few moves, not a call); bytes past size are overwritten by
    // the next write and never handed on.
    static constexpr qsizetype kShortValueMax = 8;
    void AppendShort(const std::uint8_t (&block)[kShortValueMax], qsizetype size)
    {
        if (mUsed + kShortValueMax < kCryptBufferSize) {
            std::memcpy(mBuffer.get() + mUsed, block, kShortValueMax);
            mUsed += size;
            return;
        }
        AppendSlow(block, size);
    }
    void AppendSlow(const void* data, qsizetype size);
    template <typename T> void AppendLE(T value);
    void AppendUtf16LE(const QString& value);
    void WriteThrough(const char* data, qsizetype size);

    QIODevice& mStream;
    // A fixed block, filled and handed on whole: the stream sees the same
    // bytes in fewer writes.
    std::unique_ptr<char[]> mBuffer;
    qsizetype mUsed = 0;
};

class TCryptReader {
public:
    explicit TCryptReader(QIODevice& stream);
    TCryptReader(const TCryptReader&) = delete;
    TCryptReader& operator=(const TCryptReader&) = delete;

    bool Decrypt = true;
    int DbVersionBase = -1;
    int DbVersionApp = -1;
    QString AppName;

    TValueType NextValue();
    TValueType ReadValue();
    void CheckValue(TValueType expected);
    bool EndOfList() { return NextValue() == TValueType::vaNull; }
    void ReadListBegin() { CheckValue(TValueType::vaList); }
    void ReadListEnd() { CheckValue(TValueType::vaNull); }

    // Integers are most of what a record holds: one whole in the buffer is
    // read here, anything else (a short buffer, another tag) the long way.
    std::int32_t ReadInteger()
    {
        if (mBuffer.size() - mBufferPos >= 5) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(mBuffer.constData() + mBufferPos);
            switch (static_cast<TValueType>(bytes[0])) {
            case TValueType::vaInt8:
                mBufferPos += 2;
                return static_cast<std::int8_t>(bytes[1]);
            case TValueType::vaInt16:
                mBufferPos += 3;
                return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8)));
            case TValueType::vaInt32:
                mBufferPos += 5;
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[1]) |
                                                 (static_cast<std::uint32_t>(bytes[2]) << 8) |
                                                 (static_cast<std::uint32_t>(bytes[3]) << 16) |
                                                 (static_cast<std::uint32_t>(bytes[4]) << 24));
            default:
                break;
            }
        }
        return ReadIntegerSlow();
    }
    // Any integer form, the 64-bit one included.
    std::int64_t ReadInt64();
    bool ReadBoolean();
    QString ReadString();
    double ReadFloat();
    double ReadDate();

    QString ReadStringCrypted();
    QString ReadStringCryptedLeaveGremlins();
    // ReadStringCrypted for texts that many records repeat (a link's type or
    // description, a short title, an issue's extension): equal short texts
    // this reader reads share one copy. A copy changed later detaches as any
    // QString does, so no other record sees the change.
    QString ReadStringCryptedShared();
    // Texts up to this length are shared; longer ones are read plainly.
    static constexpr qsizetype kSharedTextMaxLength = 40;

    // Gives unread buffered bytes back to the stream, so that the stream's
    // position is the reader's logical position.
    void FlushBuffer();
    qint64 Position() const;
    void SetPosition(qint64 position);
    // Bytes left between the logical position and the end of the stream.
    qint64 BytesRemaining() const;

    QIODevice& Stream() { return mStream; }

private:
    void Fill(qint64 wanted);
    void ReadBytes(void* target, qint64 size);
    // The next size bytes, in the buffer until the next read; size was
    // checked against the remaining bytes by the caller.
    const char* TakeBytes(qint64 size);
    QString ReadAnsi(qint64 size);
    template <typename T> T ReadLE();
    // Eight little-endian bytes of an IEEE double, after its tag.
    double ReadRawDouble();
    // n UTF-16 code units, little-endian, every unit kept as it is.
    QString ReadUtf16LE(qint64 n);
    // The same with what ReplaceGremlins does done in place: the text is
    // scanned while it is still in the cache, and no second handle is made.
    QString ReadUtf16LEReplacingGremlins(qint64 n);
    // The length before an encrypted text, by the file's version.
    qint64 ReadCryptedLength();
    std::int32_t ReadIntegerOfType(TValueType tag);
    std::int32_t ReadIntegerSlow();
    // A length read from the stream, checked against what is left. Every
    // text asks: a length within the buffer is answered here.
    qint64 CheckedLength(qint64 length, qint64 unitSize)
    {
        if (length >= 0 && length <= (mBuffer.size() - mBufferPos) / unitSize)
            return length;
        return CheckedLengthSlow(length, unitSize);
    }
    qint64 CheckedLengthSlow(qint64 length, qint64 unitSize);
    // Every text asks too: the kept answer is given while the versions and
    // the name are those it was worked out for.
    bool UsesWideCharacters() const
    {
        if (mWideKnown && mWideBase == DbVersionBase && mWideApp == DbVersionApp &&
            AppName.constData() == mWideAppName.constData() && AppName.size() == mWideAppName.size())
            return mWide;
        return WorkOutWideCharacters();
    }
    bool WorkOutWideCharacters() const;

    // Asking a file for its size costs a system call: the size is kept and
    // asked again only before a read would fail.
    qint64 RemainingWith(qint64 streamSize) const;
    void RefreshStreamSize();
    // Whether the stream is sequential, asked with its size: every checked
    // read asks, and asking the file each time cost a virtual call chain.
    bool mSequential = false;

    // The texts ReadStringCryptedShared handed out, found by their content.
    struct TTextHash {
        using is_transparent = void;
        // Not noexcept: the set then keeps each text's hash, and a probe of a
        // bucket compares kept hashes instead of hashing every text again.
        std::size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct TTextEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    // A bound on what the table keeps: a file of all-different short texts
    // stops adding once it is full.
    static constexpr std::size_t kSharedTextsMax = 16384;
    std::unordered_set<QString, TTextHash, TTextEqual> mSharedTexts;
    // UsesWideCharacters compares the application name without case; its
    // answer is kept for the versions and name it was given.
    mutable bool mWideKnown = false;
    mutable bool mWide = false;
    mutable int mWideBase = 0;
    mutable int mWideApp = 0;
    mutable QString mWideAppName;

    QIODevice& mStream;
    QByteArray mBuffer;
    qsizetype mBufferPos = 0;
    qint64 mStreamSize = 0;
};
