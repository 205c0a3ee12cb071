// The value stream: encodings the writer chooses, round trips of every value
// kind, the versioned string forms and damaged streams.
#include "model/cCryptStream.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace {

// Runs the callback on a live writer and returns what came out. A test can write several values in
// one call and compare the whole run of bytes.
QByteArray Written(const std::function<void(TCryptWriter&)>& write)
{
    return ik::test::WrittenBytes(write);
}

// A reader over bytes for a current comic file.
struct TReaderOver : ik::test::TRecordReader {
    explicit TReaderOver(const QByteArray& bytes, int base = 340, int app = 2341) : TRecordReader(bytes, base, app) {}
};

// The values are ints so that bytes from 0x80 to 0xFF can be listed without a narrowing error. The
// cast keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// A read over bytes that must fail with a read error.
struct TRefusedRead {
    const char* name;
    QByteArray bytes;
    std::function<void(TCryptReader&)> read;
};

// Each case gets a reader of its own, so a read that failed halfway leaves no position behind for
// the next. A different exception, or none, fails the case under its name, and the cases after it
// still run.
void ExpectReadErrors(std::span<const TRefusedRead> cases)
{
    for (const TRefusedRead& c : cases) {
        TReaderOver in(c.bytes);
        EXPECT_THROW(c.read(*in.reader), EReadError) << c.name;
    }
}

// A value starts with its type tag. The bytes must not be empty, and the cast keeps a tag above
// 127 from coming out negative where char is signed.
quint8 Tag(const QByteArray& bytes)
{
    return static_cast<quint8>(bytes.at(0));
}

} // namespace

TEST(CryptStreamTest, IntegerEncodingsBySize)
{
    struct Case {
        std::int64_t value;
        quint8 tag;
        int size;
    };
    // The values sit on both sides of each limit, and size counts the tag. So 127 is tag 2 and one
    // byte, 128 is tag 3 and two bytes, 32768 is tag 4 and four bytes, and the first value past 32
    // bits is tag 19 and eight bytes.
    const Case cases[] = {
        {127, 2, 2},   {-128, 2, 2},        {128, 3, 3},          {-129, 3, 3},
        {32767, 3, 3}, {32768, 4, 5},       {-32769, 4, 5},       {2147483647, 4, 5},
        {2147483648LL, 19, 9}, {-2147483649LL, 19, 9},
    };
    for (const Case& c : cases) {
        // The value is passed as a 64-bit integer, yet the writer still picks the smallest form
        // that holds it. ReadInt64 below must therefore accept all four forms.
        const QByteArray bytes = Written([&](TCryptWriter& w) { w.WriteInteger(c.value); });
        EXPECT_EQ(Tag(bytes), c.tag) << c.value;
        EXPECT_EQ(bytes.size(), c.size) << c.value;
        TReaderOver in(bytes);
        EXPECT_EQ(in.reader->ReadInt64(), c.value);
    }
}

TEST(CryptStreamTest, StringEncodingsByContent)
{
    struct Case {
        QString text;
        quint8 tag;
    };
    const Case cases[] = {
        {QString(), 18},
        {QStringLiteral("abc"), 6},
        {QString(300, QLatin1Char('x')), 12},
        {QStringLiteral("\u00E9"), 18},
        {QStringLiteral("a\u00E9"), 20},
        {QStringLiteral("\u65E5\u672C\u8A9E"), 18},
        {QStringLiteral("abcde") + QChar(0xD800), 18}, // a lone surrogate must survive
    };
    for (const Case& c : cases) {
        const QByteArray bytes = Written([&](TCryptWriter& w) { w.WriteString(c.text); });
        EXPECT_EQ(Tag(bytes), c.tag) << c.text.size();
        TReaderOver in(bytes);
        EXPECT_EQ(in.reader->ReadString(), c.text);
    }
    // The exact layouts: a short string is its tag, a one-byte length and the characters. An empty
    // one is tag 18 with a four-byte count of zero.
    EXPECT_EQ(Written([](TCryptWriter& w) { w.WriteString(QStringLiteral("abc")); }), Bytes({6, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(Written([](TCryptWriter& w) { w.WriteString(QString()); }), Bytes({18, 0, 0, 0, 0}));
}

TEST(CryptStreamTest, RoundTripOfEveryValueKind)
{
    // The lone 0xDC00 makes this invalid UTF-16, and the character after it is a proper surrogate
    // pair. A string form that went through UTF-8 would lose the lone unit.
    const QString wide = QStringLiteral("Caf\u00E9 \u2603 ") + QChar(0xDC00) + QStringLiteral("\U0001F600");
    const double dates[] = {0.0, 45123.5, -693593.0};
    // An extended value holds a double exactly, so the read back is compared with no tolerance,
    // from the smallest denormal to the largest finite value and infinity.
    const double floats[] = {0.0, -0.0, 1.5, -3.75, 1e-300, 1.7976931348623157e308, 4.9406564584124654e-324,
                             std::numeric_limits<double>::infinity(), 19.99};
    const QByteArray bytes = Written([&](TCryptWriter& w) {
        w.WriteListBegin();
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        w.WriteInteger(std::int32_t(-70000));
        w.WriteInteger(std::int64_t(1) << 40);
        for (double f : floats)
            w.WriteFloat(f);
        for (double d : dates)
            w.WriteDate(d);
        w.WriteString(wide);
        // The literal is split after \x07 because a hex escape would take the following c as one
        // more digit. This write turns the 0x07 into a space, while the LeaveGremlins form below
        // stores it as it is.
        w.WriteStringCrypted(QStringLiteral("a\tb\x07" "c\r\n"));
        w.WriteStringCryptedLeaveGremlins(QStringLiteral("a\x07" "b"));
        w.WriteStringCryptedLeaveGremlins(wide);
        w.WriteListEnd();
    });
    TReaderOver in(bytes);
    // The reads must follow the writes in order and kind, since a value carries a type tag but
    // nothing that says which field it was.
    TCryptReader& r = *in.reader;
    r.ReadListBegin();
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.ReadInteger(), -70000);
    EXPECT_EQ(r.ReadInt64(), std::int64_t(1) << 40);
    for (double f : floats) {
        const double back = r.ReadFloat();
        EXPECT_EQ(back, f);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(back), std::signbit(f));
    }
    for (double d : dates)
        EXPECT_EQ(r.ReadDate(), d);
    EXPECT_EQ(r.ReadString(), wide);
    EXPECT_EQ(r.ReadStringCrypted(), QStringLiteral("a\tb c\r\n"));
    EXPECT_EQ(r.ReadStringCryptedLeaveGremlins(), QStringLiteral("a\x07" "b"));
    EXPECT_EQ(r.ReadStringCryptedLeaveGremlins(), wide);
    // EndOfList only looks at the next tag. The marker is still there for ReadListEnd to take, and
    // after that no byte may be left over.
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_EQ(r.BytesRemaining(), 0);
}

TEST(CryptStreamTest, FloatsAreExtendedAndNotANumberSurvives)
{
    // Tag 5 is followed by ten bytes, low byte first: eight of significand, the last being 0x80
    // for the top bit, then the exponent 0x3FFF as FF 3F.
    const QByteArray one = Written([](TCryptWriter& w) { w.WriteFloat(1.0); });
    // 1.0: significand with only the integer bit, exponent 16383.
    EXPECT_EQ(one, Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    const QByteArray nan = Written([](TCryptWriter& w) { w.WriteFloat(std::numeric_limits<double>::quiet_NaN()); });
    TReaderOver in(nan);
    // A NaN is unequal even to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(in.reader->ReadFloat()));
}

TEST(CryptStreamTest, ExtendedValuesWithMoreBitsThanADoubleRoundToNearestEven)
{
    // Files written elsewhere carry all 64 bits of an extended value: a read
    // rounds them to the nearest double, ties to even, and scales exactly;
    // values beyond the range of normal doubles become denormals, zero or
    // infinity as scaling the rounded integer gives.
    const auto reference = [](std::uint64_t significand, int exponent) {
        // The cast rounds 64 bits to the 53 of a double, and ldexp then scales. The 63 puts the
        // binary point behind the top bit: 1 << 63 with exponent 16383 gives 2^63 * 2^-63 = 1.0.
        // Exponent 0 has the same scale as exponent 1.
        return std::ldexp(static_cast<double>(significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    };
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator random(69);
    std::vector<std::pair<std::uint64_t, int>> values;
    const std::uint64_t top = std::uint64_t(1) << 63;
    // Ties, just below and above them, carries into the next power of two.
    const std::uint64_t lows[] = {0x400, 0x3FF, 0x401, 0xC00, 0x7FF, 0};
    // A double drops the low 11 bits, which makes 0x400 an exact half. After top the last kept bit
    // is even and the half rounds down; after top | 0x800 it is odd and rounds up. With all kept
    // bits set, rounding up carries into 2^64.
    const std::uint64_t highs[] = {top, top | 0x800, ~std::uint64_t(0) & ~std::uint64_t(0x7FF)};
    // The exponents surround the limits of a double: 15361 - 16383 = -1022 is the smallest normal
    // exponent and 17406 - 16383 = 1023 the largest. At 17406 a carry already gives infinity, and
    // 17407 is beyond the range without one.
    for (std::uint64_t low : lows)
        for (std::uint64_t high : highs)
            for (int exponent : {1, 15360, 15361, 16382, 16383, 16384, 17406, 17407, 17408, 32766})
                values.emplace_back(high | low, exponent);
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t significand = random.generate64() | (i % 8 ? top : 0); // some unnormalised
        // bounded(32766) gives 0 to 32765, so the exponents run from 1 to 32766. The two special
        // ones, 0 and 32767, stay out.
        values.emplace_back(significand, 1 + static_cast<int>(random.bounded(32766)));
    }
    QByteArray bytes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [significand, exponent] = values[i];
        // The bytes are put together by hand because WriteFloat takes a double and could not
        // produce significands with all 64 bits in use.
        bytes.append(char(5));
        for (int b = 0; b < 8; ++b)
            bytes.append(static_cast<char>(significand >> (8 * b)));
        const int raw = exponent | (i % 2 ? 0x8000 : 0); // every other one negative
        bytes.append(static_cast<char>(raw & 0xFF));
        bytes.append(static_cast<char>(raw >> 8));
    }
    TReaderOver in(bytes);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [significand, exponent] = values[i];
        const double magnitude = reference(significand, exponent);
        // The sign follows the same odd and even rule as the bytes built above. The two must
        // change together.
        const double expected = i % 2 ? -magnitude : magnitude;
        const double read = in.reader->ReadFloat();
        // Bits are compared rather than values, because many results are zero and a wrong sign on
        // zero would pass a plain comparison.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected))
            << std::hex << significand << " " << std::dec << exponent;
    }
}

TEST(CryptStreamTest, ReadersAcceptTheOtherNumberForms)
{
    // ReadFloat takes a double or any integer form; ReadDate an integer day
    // in any form, the 64-bit one included.
    QByteArray bytes = Bytes({21});
    const double value = 2.25;
    bytes.append(reinterpret_cast<const char*>(&value), 8);
    // The first two bytes are the integer 7. The other three are a two-byte integer, low byte
    // first: 0x2710, which is day 10000.
    bytes.append(Bytes({2, 7, 3, 0x10, 0x27}));
    TReaderOver in(bytes);
    EXPECT_EQ(in.reader->ReadFloat(), 2.25);
    EXPECT_EQ(in.reader->ReadFloat(), 7.0);
    EXPECT_EQ(in.reader->ReadDate(), 10000.0);

    const std::int64_t big = 5000000000LL;
    // The four values take the four integer forms, of one, two, four and eight bytes. They are
    // written twice because the first set is read with ReadFloat and the second with ReadDate.
    const QByteArray integers = Written([&](TCryptWriter& w) {
        for (int i = 0; i < 2; ++i) {
            w.WriteInteger(std::int32_t(-5));
            w.WriteInteger(std::int32_t(300));
            w.WriteInteger(std::int32_t(70000));
            w.WriteInteger(big);
        }
    });
    TReaderOver numbers(integers);
    for (double expected : {-5.0, 300.0, 70000.0, double(big)})
        EXPECT_EQ(numbers.reader->ReadFloat(), expected);
    for (double expected : {-5.0, 300.0, 70000.0, double(big)})
        EXPECT_EQ(numbers.reader->ReadDate(), expected);
}

TEST(CryptStreamTest, TagsTheReadDoesNotAccept)
{
    // The tag decides, not the number behind it. A 1 is no Boolean, since true and false have tags
    // of their own, and a 64-bit 1 is refused by ReadInteger although it would fit in 32 bits.
    const TRefusedRead refused[] = {
        {"integer for a Boolean", Bytes({2, 1}), [](TCryptReader& r) { r.ReadBoolean(); }},
        {"64-bit value for a 32-bit integer", Bytes({19, 1, 0, 0, 0, 0, 0, 0, 0}),
         [](TCryptReader& r) { r.ReadInteger(); }},
        {"unknown tag for a string", Bytes({9}), [](TCryptReader& r) { r.ReadString(); }},
        {"list marker for nil", Bytes({1}), [](TCryptReader& r) { r.CheckValue(TValueType::vaNull); }},
    };
    ExpectReadErrors(refused);
    // A small integer is a fine 64-bit value.
    TReaderOver in(Bytes({2, 9}));
    EXPECT_EQ(in.reader->ReadInt64(), 9);
}

TEST(CryptStreamTest, DamagedStreamsGiveReadErrorsNotAllocations)
{
    const auto readString = [](TCryptReader& r) { r.ReadString(); };
    // The length of a crypted string is itself a tagged integer, so the tag, the number and the
    // text after it can each be wrong.
    const auto readCrypted = [](TCryptReader& r) { r.ReadStringCryptedLeaveGremlins(); };
    // A length must be checked against the bytes that are left before it is used. The wide count
    // 0x40000000 doubles to 2^31 bytes, too much for a signed 32-bit size, and a count of 2 needs
    // four bytes where only three follow. The crypted length 0xFFFFFFFE is -2.
    const TRefusedRead cases[] = {
        {"empty stream", QByteArray(), [](TCryptReader& r) { r.ReadInteger(); }},
        {"cut integer", Bytes({4, 1, 2}), [](TCryptReader& r) { r.ReadInteger(); }},
        {"cut int64", Bytes({19, 1, 2, 3}), [](TCryptReader& r) { r.ReadInt64(); }},
        {"cut extended", Bytes({5, 0, 0, 0}), [](TCryptReader& r) { r.ReadFloat(); }},
        {"cut date", Bytes({17, 0, 0}), [](TCryptReader& r) { r.ReadDate(); }},
        {"short string too long", Bytes({6, 200, 'a'}), readString},
        {"long string 2 GB", Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), readString},
        {"long string negative", Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF}), readString},
        {"wide string huge count", Bytes({18, 0x00, 0x00, 0x00, 0x40, 'a', 0}), readString},
        {"wide string odd bytes", Bytes({18, 2, 0, 0, 0, 'a', 0, 'b'}), readString},
        {"utf-8 string too long", Bytes({20, 10, 0, 0, 0, 'a'}), readString},
        {"crypted length huge", Bytes({4, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), readCrypted},
        {"crypted length negative", Bytes({4, 0xFE, 0xFF, 0xFF, 0xFF}), readCrypted},
        {"crypted length untagged", Bytes({9, 'a', 0}), readCrypted},
        {"crypted text cut", Bytes({2, 3, 'a', 0, 'b'}), readCrypted},
        {"list marker missing", Bytes({2, 1}), [](TCryptReader& r) { r.ReadListBegin(); }},
        {"end of list past the end", QByteArray(), [](TCryptReader& r) { r.EndOfList(); }},
    };
    ExpectReadErrors(cases);
}

TEST(CryptStreamTest, OlderStringForms)
{
    // Base version, application version and application name together choose the form. The same
    // bytes 2, 2, 'o', 'k' are one byte per character for application 1100 and also for 1200 under
    // another name. Bytes above 127 go through the ANSI code page, so 0x80 becomes the euro sign.
    const struct {
        const char* name;
        QByteArray bytes;
        int base;
        int app;
        QString appName;
        QString text;
    } cases[] = {
        {"base 150: a raw four-byte length, one byte per character", Bytes({3, 0, 0, 0, 'a', 'b', 0xE9}), 150, 1300,
         QStringLiteral("Comic"), QStringLiteral("ab\u00E9")},
        {"base 200: a tagged length, still one byte per character", Bytes({2, 2, 0x80, 'x'}), 200, 1300,
         QStringLiteral("Comic"), QStringLiteral("\u20ACx")},
        {"comic file of application 1100: bytes", Bytes({2, 2, 'o', 'k'}), 300, 1100, QStringLiteral("Comic"),
         QStringLiteral("ok")},
        {"comic file of application 1200: wide", Bytes({2, 2, 'o', 0, 'k', 0}), 300, 1200, QStringLiteral("Comic"),
         QStringLiteral("ok")},
        {"another product's file stays one byte per character", Bytes({2, 2, 'o', 'k'}), 300, 1200,
         QStringLiteral("Movie"), QStringLiteral("ok")},
    };
    for (const auto& c : cases) {
        TReaderOver in(c.bytes, c.base, c.app);
        // The name has to be set before the read, as it helps to decide the width of a character.
        in.reader->AppName = c.appName;
        EXPECT_EQ(in.reader->ReadStringCryptedLeaveGremlins(), c.text) << c.name;
    }
    // The current empty string is the integer 0 and nothing else.
    EXPECT_EQ(Written([](TCryptWriter& w) { w.WriteStringCrypted(QString()); }), Bytes({2, 0}));
}

TEST(CryptStreamTest, FilesBelowVersion140AreRefusedWithAClearMessage)
{
    // Their strings were scrambled with keys this program does not have.
    const QByteArray bytes = Written([](TCryptWriter& w) { w.WriteString(QStringLiteral("Amazing Fantasy")); });
    // 139 is the last version refused and 140, read further down, the first accepted. The value in
    // the stream is well formed, so the refusal comes from the version alone.
    for (int base : {100, 139}) {
        TReaderOver in(bytes, base, 100);
        // A plain EXPECT_THROW could not look at the message, which has to say "too old" and give
        // the version found. ADD_FAILURE is reached only when nothing was thrown.
        try {
            in.reader->ReadStringCrypted();
            ADD_FAILURE() << base;
        } catch (const EFileTooOld& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("too old"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(base)));
        }
    }
    EXPECT_THROW(CheckReadableBaseVersion(139), EFileTooOld);
    EXPECT_NO_THROW(CheckReadableBaseVersion(140));
    // At 140 the length is four raw bytes without a tag, followed by one byte per character.
    TReaderOver oldest(Bytes({1, 0, 0, 0, 'x'}), 140, 100);
    EXPECT_EQ(oldest.reader->ReadStringCrypted(), QStringLiteral("x"));
}

TEST(CryptStreamTest, BuffersLargerThanOneBlockAndPositions)
{
    const int count = 60000; // several write and read buffers
    // Between them, texts larger than a whole buffer, and one that ends
    // where a buffer does.
    const QString huge = QString(kCryptBufferSize, QChar(0x263A)) + QStringLiteral("end");
    // A character takes two bytes here, so the text itself is kCryptBufferSize - 6 bytes, with its
    // tagged length in front of it.
    const QString fill = QString(kCryptBufferSize / 2 - 3, QLatin1Char('f'));
    // The text depends on the index alone, so the writing and the checking loop get the same one
    // without a stored list.
    const auto text = [&](int i) {
        return i == 5 || i == count / 2 ? huge : i == 7 ? fill : QStringLiteral("item %1").arg(i);
    };
    const QByteArray bytes = Written([&](TCryptWriter& w) {
        for (int i = 0; i < count; ++i)
            w.WriteStringCrypted(text(i));
    });
    TReaderOver in(bytes);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(in.reader->ReadStringCrypted(), text(i)) << i;
    // Position counts the bytes handed out, not those fetched ahead into the buffer, so it ends
    // exactly at the size.
    EXPECT_EQ(in.reader->Position(), bytes.size());

    // Item 1 is read, the reader goes back to where it began, and the second read must give it
    // again.
    TReaderOver again(bytes);
    again.reader->ReadStringCrypted();
    const qint64 second = again.reader->Position();
    again.reader->ReadStringCrypted();
    again.reader->SetPosition(second);
    EXPECT_EQ(again.reader->ReadStringCrypted(), text(1));
    // The reader fetches ahead, so the device may stand further on than Position says. FlushBuffer
    // brings the device back to it, which is needed before anything else uses the device.
    again.reader->FlushBuffer();
    EXPECT_EQ(again.buffer.pos(), again.reader->Position());
}

TEST(CryptStreamTest, WriteFailureIsReported)
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    TCryptWriter writer(readOnly);
    // This call succeeds because the value only goes into the writer's buffer. The device refuses
    // it when FlushBuffer passes it on, so a caller that does not flush does not learn of the
    // failure here.
    writer.WriteInteger(std::int32_t(1));
    EXPECT_THROW(writer.FlushBuffer(), EWriteError);
}

TEST(CryptStreamTest, GremlinsBecomeSpaces)
{
    // Each control character becomes one space, so the length stays the same. TAB, LF and CR are
    // kept.
    EXPECT_EQ(ReplaceGremlins(QStringLiteral("a\tb\x07" "c\r\n\x01")), QStringLiteral("a\tb c\r\n "));
    const QString clean = QStringLiteral("a\tb\r\n");
    EXPECT_EQ(ReplaceGremlins(clean), clean);
    // 0x1F is the highest unit that is replaced; the next one, 0x20, is the space itself.
    const QString dirty = QStringLiteral("\x1F");
    EXPECT_EQ(ReplaceGremlins(dirty), QStringLiteral(" "));
    EXPECT_EQ(dirty, QStringLiteral("\x1F")) << "the text given is left as it was";
    // The ANSI bytes 0x80 and 0x9F map to characters far from their own number, while 0xA0 and
    // 0xFF keep theirs.
    EXPECT_EQ(DecodeAnsi(QByteArray("\x80\x9F\xA0\xFF", 4)), QStringLiteral("\u20AC\u0178\u00A0\u00FF"));
}

TEST(CryptStreamTest, GremlinScanFindsEveryControlCharacterAtEveryPlace)
{
    // The scan works in blocks of units: a control character first, last or
    // alone in a block, in the tail after the blocks, or a block whose only
    // low units are TAB, LF and CR.
    const auto reference = [](QString text) {
        // A plain scan, unit by unit, to hold the block scan against. The text comes by value, so
        // the loop changes its own copy.
        for (QChar& c : text)
            if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
                c = QLatin1Char(' ');
        return text;
    };
    // Units whose low or high byte alone looks like a control character are none.
    const QList<char16_t> inserts = {0, 1, 7, 9, 10, 13, 31, 32, u'x', 0x00E9, 0x0107, 0x0A00, 0x8000, 0xFFFF};
    // Lengths up to 19 allow for two blocks of eight units and a tail of three, and the unit is
    // tried at each place in them.
    for (int length = 0; length <= 19; ++length) {
        const QString base(length, QLatin1Char('a'));
        QList<QString> texts = {base};
        for (int at = 0; at < length; ++at)
            for (char16_t unit : inserts) {
                // One unit is changed per text. 0x8000 and 0xFFFF are negative as signed 16-bit
                // numbers, so a scan that compared signed values with 32 would wrongly take them
                // for control characters.
                QString text = base;
                text[at] = QChar(unit);
                texts.append(text);
            }
        // Eight allowed control characters in a row, filled up with letters to the same total
        // length. A scan that stops at low units without looking at which they are would report
        // this text.
        if (length >= 8)
            texts.append(QStringLiteral("\t\n\r\t\n\r\t\n") + base.left(length - 8));
        for (const QString& text : texts) {
            const QString expected = reference(text);
            // A replaced unit differs from the space put in its place, so the text has a gremlin
            // exactly when the reference changed it.
            EXPECT_EQ(HasGremlins(text), expected != text) << text.toStdString();
            EXPECT_EQ(ReplaceGremlins(text), expected) << text.toStdString();
            EXPECT_EQ(Written([&](TCryptWriter& w) { w.WriteStringCrypted(text); }),
                      Written([&](TCryptWriter& w) { w.WriteStringCryptedLeaveGremlins(expected); }))
                << text.toStdString();
            // A read replaces them as it copies the text out of the buffer.
            TReaderOver in(Written([&](TCryptWriter& w) {
                w.WriteStringCryptedLeaveGremlins(text);
                w.WriteStringCryptedLeaveGremlins(text);
            }));
            // The text was stored twice with its gremlins. The first read replaces them in its
            // result; the second shows that the stored form still had them and that the first read
            // ended at the right byte.
            EXPECT_EQ(in.reader->ReadStringCrypted(), expected) << text.toStdString();
            EXPECT_EQ(in.reader->ReadStringCryptedLeaveGremlins(), text) << text.toStdString();
        }
    }
    const QString clean = QStringLiteral("no control characters here\t");
    EXPECT_EQ(ReplaceGremlins(clean).constData(), clean.constData()) << "a clean text is shared, not copied";
}

TEST(CryptStreamTest, EmptyTextsReadAsEmptyNotNullAndEachIsItsOwn)
{
    // A null text is written as the integer 0, the same as an empty one. The difference is lost in
    // the stream, and a plain read settles on empty.
    const QByteArray bytes = Written([](TCryptWriter& w) {
        for (int i = 0; i < 4; ++i)
            w.WriteStringCryptedLeaveGremlins(QString());
    });
    TReaderOver in(bytes);
    QString first = in.reader->ReadStringCrypted();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_FALSE(first.isNull()) << "an empty text read is empty, as it always was, not null";
    // Changing the first result would show up in the reads below if the reader handed out one
    // common empty text that could be altered.
    first.append(QStringLiteral("changed"));
    const QString second = in.reader->ReadStringCryptedLeaveGremlins();
    EXPECT_TRUE(second.isEmpty() && !second.isNull()) << "a change of one empty text read reaches no other";
    EXPECT_TRUE(in.reader->ReadStringCryptedShared().isEmpty());
    const QString last = in.reader->ReadStringCrypted();
    EXPECT_TRUE(last.isEmpty() && !last.isNull());
    EXPECT_EQ(in.reader->BytesRemaining(), 0);
}

TEST(CryptStreamTest, IntegersAcrossTheBufferEdgeKeepTheirBytes)
{
    // Integers go into the buffer as a fixed-size block; near a full buffer
    // they take the slow path. The bytes must not depend on where they fall.
    const std::array<std::int32_t, 4> values = {5, -300, 70000, std::numeric_limits<std::int32_t>::min()};
    // The expected form of each value comes from a writer of its own, where it lies at the start
    // of the buffer, far from the edge.
    std::array<QByteArray, values.size()> alone;
    for (std::size_t k = 0; k < values.size(); ++k)
        alone[k] = Written([&](TCryptWriter& w) { w.WriteInteger(values[k]); });
    QByteArray expected;
    const QByteArray bytes = Written([&](TCryptWriter& w) {
        // Four rounds write 2 + 3 + 5 + 5 bytes of integers and four Booleans, 19 bytes in all.
        // The loop thus writes about 1.3 times kCryptBufferSize, enough to cross the edge.
        for (int i = 0; i < 3 * kCryptBufferSize / 11; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) % values.size();
            w.WriteInteger(values[k]);
            expected += alone[k];
            w.WriteBoolean(i % 2 == 0);
            // A Boolean has no bytes after its tag; the tag is the value.
            expected += static_cast<char>(i % 2 == 0 ? TValueType::vaTrue : TValueType::vaFalse);
        }
    });
    EXPECT_EQ(bytes.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print both long byte arrays.
    EXPECT_TRUE(bytes == expected);
}

TEST(CryptStreamTest, SharedReadsGiveEqualShortTextsOneCopyThatDetachesOnChange)
{
    const QString shortText = QStringLiteral("Database");
    // One character over the limit, so this is the shortest text that is not shared.
    const QString longText = QString(TCryptReader::kSharedTextMaxLength + 1, QLatin1Char('x'));
    const QByteArray bytes = Written([&](TCryptWriter& w) {
        for (const QString& text : {shortText, shortText, longText, longText, QStringLiteral("a\x07z"), QString()})
            w.WriteStringCrypted(text);
    });
    TReaderOver in(bytes);
    QString first = in.reader->ReadStringCryptedShared();
    const QString second = in.reader->ReadStringCryptedShared();
    const QString firstLong = in.reader->ReadStringCryptedShared();
    const QString secondLong = in.reader->ReadStringCryptedShared();
    EXPECT_EQ(first, shortText);
    // isSharedWith looks at the storage, not the characters, so it tells one shared copy from two
    // equal ones.
    EXPECT_TRUE(first.isSharedWith(second)) << "an equal short text is the same copy";
    EXPECT_EQ(firstLong, longText);
    EXPECT_EQ(secondLong, longText);
    EXPECT_FALSE(firstLong.isSharedWith(secondLong)) << "a long text is read plainly";
    EXPECT_EQ(in.reader->ReadStringCryptedShared(), QStringLiteral("a z")) << "gremlins go as in a plain read";
    EXPECT_TRUE(in.reader->ReadStringCryptedShared().isEmpty());

    // A value changed after the load is the record's own: the other records
    // and the reader's table keep the text they read.
    first.append(QStringLiteral(" (edited)"));
    // QString copies on write: the append gave first its own storage, and second still has the old
    // text.
    EXPECT_EQ(second, shortText);
    EXPECT_EQ(first, QStringLiteral("Database (edited)"));

    // Files of other forms (one byte per character) read the same texts.
    TReaderOver ansi(Bytes({2, 2, 'o', 'k', 2, 2, 'o', 'k'}), 300, 1100);
    // Application 1100 stores one byte per character, so the shared read has to decode this form
    // too. Only the texts are compared here, not their storage.
    ansi.reader->AppName = QStringLiteral("Comic");
    EXPECT_EQ(ansi.reader->ReadStringCryptedShared(), QStringLiteral("ok"));
    EXPECT_EQ(ansi.reader->ReadStringCryptedShared(), QStringLiteral("ok"));
}

TEST(CryptStreamTest, TheCharacterWidthFollowsTheVersionsAndNameSetBetweenReads)
{
    // The reader keeps its answer for the versions and name it was given; a
    // change of any of them is seen by the next read.
    TReaderOver in(Bytes({2, 2, 'o', 0, 'k', 0, 2, 2, 'o', 'k'}), 300, 1200);
    in.reader->AppName = QStringLiteral("Comic");
    EXPECT_EQ(in.reader->ReadStringCryptedLeaveGremlins(), QStringLiteral("ok"));
    // The second value has one byte per character. With the width kept from the first read, its
    // length 2 would ask for four bytes where two are left, and the read would fail.
    in.reader->AppName = QStringLiteral("Movie");
    EXPECT_EQ(in.reader->ReadStringCryptedLeaveGremlins(), QStringLiteral("ok"));
}

namespace {

// A pipe-like device: bytes arrive as they are fed, and there is no size or
// position to ask for.
class TFedPipe : public QIODevice {
public:
    TFedPipe() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // QIODevice may already have taken bytes into its own buffer. Those count as read in mRead, so
    // the base class has to add them back.
    qint64 bytesAvailable() const override { return mBytes.size() - mRead + QIODevice::bytesAvailable(); }
    void Feed(const QByteArray& bytes) { mBytes.append(bytes); }

protected:
    // With nothing left to give, this returns 0, which means no bytes now; -1 would mean an error.
    // Bytes fed later are then still read.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 size = std::min<qint64>(maxSize, mBytes.size() - mRead);
        std::memcpy(data, mBytes.constData() + mRead, static_cast<std::size_t>(size));
        mRead += size;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray mBytes;
    // The index of the next byte to hand out. Bytes that were read stay in mBytes, so Feed can
    // append at any time and mRead stays valid.
    qint64 mRead = 0;
};

} // namespace

// A stream without a size is read by what it has: values across several
// buffers come whole, bytes fed after the reader was made are read, and a
// value cut at the end is a read error, as for a file.
TEST(CryptStreamTest, SequentialStreamsAreReadByWhatTheyHave)
{
    const int count = 20000;
    const QByteArray bytes = Written([&](TCryptWriter& w) {
        for (int i = 0; i < count; ++i) {
            // The index is in both the text and the integer, so a byte lost or read twice at a
            // buffer edge shows at the pair where it happens.
            w.WriteStringCrypted(QStringLiteral("text %1").arg(i));
            w.WriteInteger(i);
        }
    });
    // The versions and the name are set by hand, as the record reader used elsewhere works over a
    // byte array. They choose the current two-byte string form.
    const auto reader = [](TFedPipe& pipe) {
        auto made = std::make_unique<TCryptReader>(pipe);
        made->DbVersionBase = 340;
        made->DbVersionApp = 2341;
        made->AppName = QStringLiteral("Comic");
        return made;
    };
    TFedPipe pipe;
    auto in = reader(pipe);
    const qsizetype half = bytes.size() / 2;
    pipe.Feed(bytes.left(half));
    int i = 0;
    // The first half is read, up to the value the half cuts.
    try {
        // The index lives outside the try, so after the exception it holds the number of whole
        // pairs read. A failed ASSERT returns from the test and does not end up in the catch
        // below.
        for (; i < count; ++i) {
            ASSERT_EQ(in->ReadStringCrypted(), QStringLiteral("text %1").arg(i)) << i;
            ASSERT_EQ(in->ReadInteger(), i) << i;
        }
        FAIL() << "a cut stream was read to its end";
    } catch (const EReadError&) {
    }
    EXPECT_GT(i, 0);

    // The whole stream fed before reading is read to its end.
    TFedPipe full;
    auto whole = reader(full);
    full.Feed(bytes);
    for (int k = 0; k < count; ++k) {
        ASSERT_EQ(whole->ReadStringCrypted(), QStringLiteral("text %1").arg(k)) << k;
        ASSERT_EQ(whole->ReadInteger(), k) << k;
    }
    // With all bytes used up, one more read must fail rather than return a value.
    EXPECT_THROW(whole->ReadInteger(), EReadError);
}
