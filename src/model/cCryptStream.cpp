#include "model/cCryptStream.h"

#include "services/FileUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString kInvalidValue = QStringLiteral("Invalid property value");
const QString kReadError = QStringLiteral("Stream read error");
const QString kWriteError = QStringLiteral("Stream write error");
// What an empty text reads as: empty, not null, with no block of its own.
const QString kEmptyText(0, Qt::Uninitialized);

// Windows-1252 in its 0x80..0x9F block; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// A double as the 80-bit x87 extended value: significand with explicit
// integer bit, then exponent (bias 16383) and sign.
std::array<std::uint8_t, 10> ToExtended(double value)
{
    std::uint64_t significand = 0;
    std::uint16_t exponent = 0;
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        significand = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        significand = 0x8000000000000000ULL;
    } else if (value != 0.0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e); // m in [0.5, 1)
        significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
        exponent = static_cast<std::uint16_t>(e - 1 + 16383);
    }
    if (negative)
        exponent |= 0x8000;
    std::array<std::uint8_t, 10> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(significand >> (8 * i));
    bytes[8] = static_cast<std::uint8_t>(exponent & 0xFF);
    bytes[9] = static_cast<std::uint8_t>(exponent >> 8);
    return bytes;
}

// A normalised extended value whose rounded value is a normal double, bit
// for bit as the general conversion in FromExtended gives it: the 64 bits
// rounded to 53 to nearest, ties to even, as the integer conversion rounds.
// False for any other value. Prices and numbers of every record take this
// path, without the scaling call.
bool NormalExtendedToDouble(std::uint64_t significand, int exponent, double& value)
{
    if ((significand >> 63) == 0)
        return false;
    std::uint64_t mantissa = significand >> 11;
    const std::uint64_t rest = significand & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (mantissa & 1) != 0))
        ++mantissa;
    int unbiased = exponent - 16383;
    if ((mantissa >> 53) != 0) {
        mantissa >>= 1;
        ++unbiased;
    }
    if (unbiased < -1022 || unbiased > 1023)
        return false;
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(unbiased + 1023) << 52) | (mantissa & ((std::uint64_t(1) << 52) - 1));
    value = std::bit_cast<double>(bits);
    return true;
}

double FromExtended(const std::array<std::uint8_t, 10>& bytes)
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[i];
    const std::uint16_t raw = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool negative = (raw & 0x8000) != 0;
    const int exponent = raw & 0x7FFF;
    double value;
    if (exponent == 0x7FFF) {
        value = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::quiet_NaN();
    } else if (exponent == 0 && significand == 0) {
        value = 0.0;
    } else if (NormalExtendedToDouble(significand, exponent, value)) {
    } else {
        // Denormals of the extended format have the exponent of 1.
        const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        value = std::ldexp(static_cast<double>(significand), e);
    }
    return negative ? -value : value;
}

} // namespace

namespace {

constexpr bool IsGremlin(char16_t u)
{
    return u < 32 && u != 9 && u != 10 && u != 13;
}

} // namespace

bool HasGremlins(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    // Every text read or written is scanned and nearly all hold no unit
    // below 32: a block of eight is ruled out at once, and only a block with
    // a unit below 32 is looked at for one that is not a TAB, LF or CR.
    constexpr qsizetype kBlock = 8;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i below32 = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    for (; i + kBlock <= size; i += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // A unit below 32 is what saturates to zero when 31 is taken off.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(block, below32), zero);
        if (_mm_movemask_epi8(low) == 0)
            continue;
        const __m128i kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(9)),
                                                       _mm_cmpeq_epi16(block, _mm_set1_epi16(10))),
                                          _mm_cmpeq_epi16(block, _mm_set1_epi16(13)));
        if (_mm_movemask_epi8(_mm_andnot_si128(kept, low)) != 0)
            return true;
    }
#else
    for (; i + kBlock <= size; i += kBlock) {
        char16_t lowest = units[i];
        for (qsizetype j = 1; j < kBlock; ++j)
            lowest = std::min(lowest, units[i + j]);
        if (lowest >= 32)
            continue;
        for (qsizetype j = 0; j < kBlock; ++j)
            if (IsGremlin(units[i + j]))
                return true;
    }
#endif
    for (; i < size; ++i)
        if (IsGremlin(units[i]))
            return true;
    return false;
}

QString ReplaceGremlins(const QString& text)
{
    // Most texts hold none: they are shared, not copied.
    if (!HasGremlins(text))
        return text;
    QString result = text;
    for (QChar& c : result)
        if (IsGremlin(c.unicode()))
            c = QLatin1Char(' ');
    return result;
}

QString FileTooOldMessage(int baseVersion)
{
    return QStringLiteral("This collection file is too old for this program (file version %1). Files older than "
                          "version %2 cannot be read; the file was left unchanged.")
        .arg(baseVersion)
        .arg(kOldestReadableBaseVersion);
}

void CheckReadableBaseVersion(int baseVersion)
{
    if (baseVersion < kOldestReadableBaseVersion)
        throw EFileTooOld(FileTooOldMessage(baseVersion));
}

QString DecodeAnsi(QByteArrayView bytes)
{
    QString result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes.at(i));
        result[i] = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return result;
}

QByteArray EncodeAnsi(const QString& text)
{
    QByteArray result(text.size(), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            result[i] = static_cast<char>(c);
            continue;
        }
        const auto* hit = std::find(kCp1252High.begin(), kCp1252High.end(), c);
        if (hit != kCp1252High.end())
            result[i] = static_cast<char>(0x80 + (hit - kCp1252High.begin()));
    }
    return result;
}

// --- TCryptWriter ---

TCryptWriter::TCryptWriter(QIODevice& stream)
    : mStream(stream), mBuffer(std::make_unique_for_overwrite<char[]>(kCryptBufferSize))
{
}

TCryptWriter::~TCryptWriter()
{
    // Callers flush on purpose so that they see a failure; this only keeps
    // bytes from being dropped when they forget.
    try {
        FlushBuffer();
    } catch (...) {
    }
}

void TCryptWriter::AppendSlow(const void* data, qsizetype size)
{
    if (mUsed + size > kCryptBufferSize)
        FlushBuffer();
    if (size >= kCryptBufferSize) {
        WriteThrough(static_cast<const char*>(data), size);
        return;
    }
    std::memcpy(mBuffer.get() + mUsed, data, static_cast<std::size_t>(size));
    mUsed += size;
    if (mUsed >= kCryptBufferSize)
        FlushBuffer();
}

void TCryptWriter::WriteThrough(const char* data, qsizetype size)
{
    errno = 0;
    if (mStream.write(data, size) != size) {
        // The system's reason ("No space left on device") goes with the error.
        const QString reason = DeviceErrorReason(mStream, errno);
        throw EWriteError(reason.isEmpty() ? kWriteError : kWriteError + QStringLiteral(": ") + reason);
    }
}

template <typename T> void TCryptWriter::AppendLE(T value)
{
    std::uint8_t bytes[sizeof(T)];
    auto raw = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    Append(bytes, sizeof(T));
}

void TCryptWriter::FlushBuffer()
{
    if (mUsed == 0)
        return;
    const qsizetype used = mUsed;
    mUsed = 0;
    WriteThrough(mBuffer.get(), used);
}

void TCryptWriter::WriteInteger(std::int64_t value)
{
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        WriteInteger(static_cast<std::int32_t>(value));
        return;
    }
    WriteValue(TValueType::vaInt64);
    AppendLE<std::int64_t>(value);
}

void TCryptWriter::WriteString(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // UTF-8 cannot carry a lone surrogate; such text goes as UTF-16 so that
    // every code unit comes back.
    if (utf8.size() >= 2 * value.size() || HasLoneSurrogate(value)) {
        WriteValue(TValueType::vaWString);
        AppendLE<std::int32_t>(static_cast<std::int32_t>(value.size()));
        AppendUtf16LE(value);
        return;
    }
    const bool ascii = std::none_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<std::uint8_t>(c) > 127; });
    if (!ascii) {
        WriteValue(TValueType::vaUTF8String);
        AppendLE<std::int32_t>(static_cast<std::int32_t>(utf8.size()));
    } else if (utf8.size() <= 255) {
        WriteValue(TValueType::vaString);
        AppendLE<std::uint8_t>(static_cast<std::uint8_t>(utf8.size()));
    } else {
        WriteValue(TValueType::vaLString);
        AppendLE<std::int32_t>(static_cast<std::int32_t>(utf8.size()));
    }
    Append(utf8.constData(), utf8.size());
}

void TCryptWriter::WriteFloat(double value)
{
    WriteValue(TValueType::vaExtended);
    const auto bytes = ToExtended(value);
    Append(bytes.data(), bytes.size());
}

void TCryptWriter::WriteDate(double value)
{
    WriteValue(TValueType::vaDate);
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    AppendLE<std::uint64_t>(raw);
}

void TCryptWriter::WriteStringCrypted(const QString& value)
{
    // The scan alone decides: a text without control characters is written
    // as it stands, without a copy of the string handle.
    if (HasGremlins(value))
        WriteStringCryptedLeaveGremlins(ReplaceGremlins(value));
    else
        WriteStringCryptedLeaveGremlins(value);
}

void TCryptWriter::WriteStringCryptedLeaveGremlins(const QString& value)
{
    WriteInteger(static_cast<std::int32_t>(value.size()));
    AppendUtf16LE(value);
}

void TCryptWriter::AppendUtf16LE(const QString& value)
{
    if constexpr (std::endian::native == std::endian::little) {
        // constData, not utf16: utf16 copies a literal's text into a new
        // block on every call to give it a terminating zero.
        Append(value.constData(), value.size() * 2);
    } else {
        for (QChar c : value)
            AppendLE<std::uint16_t>(c.unicode());
    }
}

// --- TCryptReader ---

TCryptReader::TCryptReader(QIODevice& stream) : mStream(stream)
{
    RefreshStreamSize();
}

void TCryptReader::RefreshStreamSize()
{
    mSequential = mStream.isSequential();
    mStreamSize = mSequential ? 0 : mStream.size();
}

qint64 TCryptReader::RemainingWith(qint64 streamSize) const
{
    const qint64 buffered = mBuffer.size() - mBufferPos;
    const qint64 inStream = mSequential ? mStream.bytesAvailable() : std::max<qint64>(0, streamSize - mStream.pos());
    return buffered + inStream;
}

qint64 TCryptReader::BytesRemaining() const
{
    return RemainingWith(mStream.isSequential() ? 0 : mStream.size());
}

qint64 TCryptReader::Position() const
{
    return mStream.pos() - (mBuffer.size() - mBufferPos);
}

void TCryptReader::FlushBuffer()
{
    const qint64 logical = Position();
    mBuffer.clear();
    mBufferPos = 0;
    if (!mStream.isSequential())
        mStream.seek(logical);
}

void TCryptReader::SetPosition(qint64 position)
{
    mBuffer.clear();
    mBufferPos = 0;
    RefreshStreamSize();
    if (!mStream.seek(position))
        throw EReadError(kReadError);
}

void TCryptReader::Fill(qint64 wanted)
{
    const qint64 available = mBuffer.size() - mBufferPos;
    if (available >= wanted)
        return;
    mBuffer.remove(0, mBufferPos);
    mBufferPos = 0;
    const qint64 chunk = std::max<qint64>(wanted - mBuffer.size(), kCryptBufferSize);
    // Read in place: a block read into a copy of its own costs an allocation
    // and a copy for every block of the file.
    const qsizetype kept = mBuffer.size();
    mBuffer.resize(kept + chunk);
    const qint64 read = mStream.read(mBuffer.data() + kept, chunk);
    mBuffer.resize(kept + std::max<qint64>(0, read));
    if (mBuffer.size() < wanted)
        throw EReadError(kReadError);
}

void TCryptReader::ReadBytes(void* target, qint64 size)
{
    if (size <= 0)
        return;
    if (mBuffer.size() - mBufferPos < size) {
        if (size > RemainingWith(mStreamSize))
            RefreshStreamSize();
        if (size > RemainingWith(mStreamSize))
            throw EReadError(kReadError);
        Fill(size);
    }
    std::memcpy(target, mBuffer.constData() + mBufferPos, static_cast<std::size_t>(size));
    mBufferPos += size;
}

const char* TCryptReader::TakeBytes(qint64 size)
{
    if (mBuffer.size() - mBufferPos < size)
        Fill(size);
    const char* bytes = mBuffer.constData() + mBufferPos;
    mBufferPos += size;
    return bytes;
}

QString TCryptReader::ReadAnsi(qint64 size)
{
    return DecodeAnsi(QByteArrayView(TakeBytes(size), size));
}

template <typename T> T TCryptReader::ReadLE()
{
    std::uint8_t bytes[sizeof(T)];
    // Tags and integers are most of what a file holds: read them straight
    // from the buffer while it has them.
    if (mBuffer.size() - mBufferPos >= static_cast<qsizetype>(sizeof(T))) {
        std::memcpy(bytes, mBuffer.constData() + mBufferPos, sizeof(T));
        mBufferPos += static_cast<qsizetype>(sizeof(T));
    } else {
        ReadBytes(bytes, sizeof(T));
    }
    std::make_unsigned_t<T> raw = 0;
    for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i)
        raw = static_cast<std::make_unsigned_t<T>>((raw << 8) | bytes[i]);
    return static_cast<T>(raw);
}

qint64 TCryptReader::CheckedLengthSlow(qint64 length, qint64 unitSize)
{
    if (length < 0)
        throw EReadError(kReadError);
    if (length > RemainingWith(mStreamSize) / unitSize)
        RefreshStreamSize();
    if (length > RemainingWith(mStreamSize) / unitSize)
        throw EReadError(kReadError);
    return length;
}

TValueType TCryptReader::NextValue()
{
    if (mBuffer.size() - mBufferPos < 1) {
        if (RemainingWith(mStreamSize) < 1)
            RefreshStreamSize();
        if (RemainingWith(mStreamSize) < 1)
            throw EReadError(kReadError);
        Fill(1);
    }
    return static_cast<TValueType>(static_cast<std::uint8_t>(mBuffer.at(mBufferPos)));
}

TValueType TCryptReader::ReadValue()
{
    return static_cast<TValueType>(ReadLE<std::uint8_t>());
}

void TCryptReader::CheckValue(TValueType expected)
{
    if (ReadValue() != expected)
        throw EReadError(kInvalidValue);
}

std::int32_t TCryptReader::ReadIntegerOfType(TValueType tag)
{
    switch (tag) {
    case TValueType::vaInt8:
        return ReadLE<std::int8_t>();
    case TValueType::vaInt16:
        return ReadLE<std::int16_t>();
    case TValueType::vaInt32:
        return ReadLE<std::int32_t>();
    default:
        throw EReadError(kInvalidValue);
    }
}

std::int32_t TCryptReader::ReadIntegerSlow()
{
    return ReadIntegerOfType(ReadValue());
}

std::int64_t TCryptReader::ReadInt64()
{
    if (NextValue() == TValueType::vaInt64) {
        ReadValue();
        return ReadLE<std::int64_t>();
    }
    return ReadInteger();
}

bool TCryptReader::ReadBoolean()
{
    const TValueType tag = ReadValue();
    if (tag == TValueType::vaTrue)
        return true;
    if (tag == TValueType::vaFalse)
        return false;
    throw EReadError(kInvalidValue);
}

QString TCryptReader::ReadString()
{
    const TValueType tag = ReadValue();
    switch (tag) {
    case TValueType::vaString: {
        const qint64 n = CheckedLength(ReadLE<std::uint8_t>(), 1);
        return ReadAnsi(n);
    }
    case TValueType::vaLString: {
        const qint64 n = CheckedLength(ReadLE<std::int32_t>(), 1);
        return ReadAnsi(n);
    }
    case TValueType::vaWString: {
        const qint64 n = CheckedLength(ReadLE<std::int32_t>(), 2);
        return ReadUtf16LE(n);
    }
    case TValueType::vaUTF8String: {
        const qint64 n = CheckedLength(ReadLE<std::int32_t>(), 1);
        return QString::fromUtf8(TakeBytes(n), n);
    }
    default:
        throw EReadError(kInvalidValue);
    }
}

double TCryptReader::ReadFloat()
{
    const TValueType tag = NextValue();
    if (tag == TValueType::vaExtended) {
        ReadValue();
        std::array<std::uint8_t, 10> bytes{};
        ReadBytes(bytes.data(), bytes.size());
        return FromExtended(bytes);
    }
    if (tag == TValueType::vaDouble) {
        ReadValue();
        return ReadRawDouble();
    }
    return static_cast<double>(ReadInt64());
}

QString TCryptReader::ReadUtf16LE(qint64 n)
{
    // Many texts are empty: a copy of the one empty text costs no call.
    if (n == 0)
        return kEmptyText;
    QString result(n, Qt::Uninitialized);
    const char* bytes = TakeBytes(2 * n);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(result.data(), bytes, static_cast<std::size_t>(2 * n));
    } else {
        for (qint64 i = 0; i < n; ++i)
            result[i] = QChar(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                    (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8)));
    }
    return result;
}

QString TCryptReader::ReadUtf16LEReplacingGremlins(qint64 n)
{
    QString result = ReadUtf16LE(n);
    if (HasGremlins(result)) {
        // The text was just made: the change happens in its own block.
        for (QChar& c : result)
            if (IsGremlin(c.unicode()))
                c = QLatin1Char(' ');
    }
    return result;
}

double TCryptReader::ReadRawDouble()
{
    const std::uint64_t raw = ReadLE<std::uint64_t>();
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

double TCryptReader::ReadDate()
{
    if (NextValue() == TValueType::vaDate) {
        ReadValue();
        return ReadRawDouble();
    }
    return static_cast<double>(ReadInt64());
}

bool TCryptReader::WorkOutWideCharacters() const
{
    // The kept copy shares the name's characters (a change of the name
    // detaches them), so the same characters mean the same name.
    mWide = DbVersionBase >= 220 && AppName.compare(QLatin1String("Comic"), Qt::CaseInsensitive) == 0 &&
            DbVersionApp >= 1200;
    mWideBase = DbVersionBase;
    mWideApp = DbVersionApp;
    mWideAppName = AppName;
    mWideKnown = true;
    return mWide;
}

// Files from this version on give a text's length as a plain integer.
constexpr int kPlainCryptedLengthVersion = 160;
static_assert(kPlainCryptedLengthVersion >= kOldestReadableBaseVersion);

QString TCryptReader::ReadStringCrypted()
{
    // The form of every current file first, the empty text (most of them) first of all.
    if (Decrypt && DbVersionBase >= kPlainCryptedLengthVersion && UsesWideCharacters()) {
        const std::int32_t length = ReadInteger();
        return length == 0 ? kEmptyText : ReadUtf16LEReplacingGremlins(CheckedLength(length, 2));
    }
    if (!Decrypt)
        return ReplaceGremlins(ReadString());
    const qint64 length = ReadCryptedLength();
    if (UsesWideCharacters())
        return ReadUtf16LEReplacingGremlins(CheckedLength(length, 2));
    return ReplaceGremlins(ReadAnsi(CheckedLength(length, 1)));
}

qint64 TCryptReader::ReadCryptedLength()
{
    if (DbVersionBase < kOldestReadableBaseVersion)
        CheckReadableBaseVersion(DbVersionBase);
    return DbVersionBase < kPlainCryptedLengthVersion ? ReadLE<std::int32_t>() : ReadInteger();
}

QString TCryptReader::ReadStringCryptedShared()
{
    if (!Decrypt || !UsesWideCharacters())
        return ReadStringCrypted();
    const qint64 n = CheckedLength(ReadCryptedLength(), 2);
    if (n == 0 || n > kSharedTextMaxLength)
        return ReadUtf16LEReplacingGremlins(n);
    // A short text is looked up before anything is allocated for it: a
    // repeated one costs no copy at all.
    std::array<char16_t, kSharedTextMaxLength> units{};
    const char* bytes = TakeBytes(2 * n);
    for (qint64 i = 0; i < n; ++i) {
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
        // What ReplaceGremlins does to a text read plainly.
        units[static_cast<std::size_t>(i)] = unit < 32 && unit != 9 && unit != 10 && unit != 13 ? u' ' : unit;
    }
    const QStringView text(units.data(), n);
    if (const auto found = mSharedTexts.find(text); found != mSharedTexts.end())
        return *found;
    QString copy = text.toString();
    if (mSharedTexts.size() < kSharedTextsMax)
        mSharedTexts.insert(copy);
    return copy;
}

QString TCryptReader::ReadStringCryptedLeaveGremlins()
{
    if (Decrypt && DbVersionBase >= kPlainCryptedLengthVersion && UsesWideCharacters()) {
        const std::int32_t length = ReadInteger();
        return length == 0 ? kEmptyText : ReadUtf16LE(CheckedLength(length, 2));
    }
    if (!Decrypt)
        return ReadString();
    const qint64 length = ReadCryptedLength();
    if (UsesWideCharacters()) {
        const qint64 n = CheckedLength(length, 2);
        return ReadUtf16LE(n);
    }
    return ReadAnsi(CheckedLength(length, 1));
}
