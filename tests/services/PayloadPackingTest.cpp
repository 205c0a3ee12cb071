/*
 * Checks both directions of the payload format. A request is raw deflate data with random capital
 * letters in front, encoded as Base64 and then rotated; a reply is only deflated and encoded. The
 * results are undone by hand with zlib as well as by the library's own unpackers, so a mistake
 * shared by packer and unpacker still shows. Further tests feed in damaged and oversized data, and
 * the last ones compare the streaming packer and unpacker with the versions that work on the whole
 * document.
 */
#include "services/PayloadPacking.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// Inflates with zlib itself, so a packer that wrote a zlib header or
// checksum would fail here even if its own unpacker agreed with it.
QByteArray InflateRawWithZlib(const QByteArray& data)
{
    z_stream zs{};
    // Negative window bits tell zlib to expect raw deflate data without header or checksum; 15 is
    // the largest window, 32 KB.
    EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char buffer[4096];
    int status = Z_OK;
    // Ends on the end of the stream or on an error. Data that was cut off ends it too, since zlib
    // reports a buffer error once it can make no progress.
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        // zlib counts avail_out down as it writes, so the difference is what this round produced.
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    EXPECT_EQ(status, Z_STREAM_END);
    return out;
}

// Undoes the packing step by step as the receiving service does.
QByteArray UnpackByHand(const QString& packed)
{
    // The packer moves the first n characters to the end, so the last n go back to the front: with
    // n = 2, "CDEAB" becomes "ABCDE". The text must not be empty, as its size is the divisor.
    const qsizetype n = kPayloadRotation % packed.size();
    const QString unrotated = packed.right(n) + packed.left(packed.size() - n);
    const QByteArray whole = QByteArray::fromBase64(unrotated.toLatin1());
    // The letters alone are not enough: even an empty document deflates to at least one byte.
    EXPECT_GT(whole.size(), kPayloadRandomLetters);
    for (int i = 0; i < kPayloadRandomLetters; ++i)
        EXPECT_TRUE(whole.at(i) >= 'A' && whole.at(i) <= 'Z');
    return InflateRawWithZlib(whole.mid(kPayloadRandomLetters));
}

// The bytes differ from run to run, so tests may rely on their size and on their being hard to
// compress, but not on their values.
QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

TEST(Base64, EncodeAndDecode)
{
    struct Case { QByteArray bytes; QString text; };
    // Lengths of three, two, one and no bytes cover each kind of padding. The bytes FB FF split
    // into the six-bit values 62, 63 and 60, which shows that the standard alphabet with + and /
    // is in use.
    const std::vector<Case> cases = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""},
                                     {QByteArray("\xFB\xFF", 2), "+/8="}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeBase64(c.bytes), c.text);
        EXPECT_EQ(DecodeBase64(c.text), c.bytes);
    }
    EXPECT_TRUE(DecodeBase64("").isEmpty());
    // Some encoders wrap long output into lines; 1000 bytes are enough to show that this one does
    // not.
    EXPECT_FALSE(EncodeBase64(RandomBytes(1000)).contains('\n'));
}

TEST(Packing, RequestsDifferButUnpackToTheSameBytes)
{
    const QByteArray doc = QString::fromUtf8("<?xml version=\"1.0\"?><request><title>Café 😀</title></request>").toUtf8();
    const QString first = ScramblePayload(doc);
    const QString second = ScramblePayload(doc);
    // The document is the same, so the difference comes from the random letters in front.
    EXPECT_NE(first, second);
    for (const QString& packed : {first, second}) {
        for (const QChar c : packed)
            ASSERT_TRUE(c.isLetterOrNumber() || c == '+' || c == '/' || c == '=') << packed.toStdString();
        EXPECT_EQ(UnpackByHand(packed), doc);
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(UnscramblePayload(packed, bytes, error)) << error.toStdString();
        EXPECT_EQ(bytes, doc);
    }
}

TEST(Packing, RoundTripsEmptyAndLargeDocuments)
{
    QString large;
    // The running size in each record keeps the records from being identical.
    while (large.size() < 1024 * 1024)
        large += QString::fromUtf8("<comic><series>Ünïcode ") + QString::number(large.size()) + "</series></comic>\r\n";
    struct Doc { QByteArray bytes; bool isText; };
    // Random bytes are not valid UTF-8, so their reply can only be checked for success; the text
    // cannot equal the original bytes.
    const std::vector<Doc> docs = {{QByteArray(), true}, {QByteArray("x"), true}, {large.toUtf8(), true},
                                   {RandomBytes(1024 * 1024), false}};
    for (const auto& [doc, isText] : docs) {
        const QString packed = ScramblePayload(doc);
        EXPECT_FALSE(packed.isEmpty());
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(UnscramblePayload(packed, bytes, error)) << error.toStdString();
        EXPECT_EQ(bytes, doc) << doc.size();

        QString xml;
        ASSERT_TRUE(UnpackReply(PackReply(doc).toLatin1(), xml, error)) << error.toStdString();
        if (isText) {
            EXPECT_EQ(xml, QString::fromUtf8(doc));
        }
    }
}

TEST(Packing, ReplyIsTrimmedAndCleanedOfCharactersXmlCannotHold)
{
    const QByteArray doc = QByteArray("<a>x\x01y</a>");
    QString body = PackReply(doc);
    // The line break falls between two Base64 groups and must be skipped in decoding.
    body.insert(4, "\r\n");
    QString xml;
    QString error;
    ASSERT_TRUE(UnpackReply(("  \r\n" + body + "\n").toLatin1(), xml, error)) << error.toStdString();
    EXPECT_EQ(xml, "<a>xy</a>");
}

TEST(Packing, MalformedRepliesGiveClearErrors)
{
    // The run of z shrinks to almost nothing while the random part hardly shrinks, so cutting the
    // result in half below ends inside the random part.
    QByteArray compressed = RawDeflate(QByteArray(5000, 'z') + RandomBytes(5000));
    struct Case { QByteArray body; QString errorStart; };
    // The order of the checks shows in the messages: empty after trimming, then Base64, then
    // inflating. "YQ" lacks its padding but still passes as Base64 and fails only at the last
    // step.
    const std::vector<Case> cases = {
        {"", "The reply is empty."},
        {" \r\n\t", "The reply is empty."},
        {"<html>500 Internal Server Error</html>", "The reply is not valid Base64."},
        {"YWJj", "The reply could not be unpacked"},                        // Base64, not deflate data
        {EncodeBase64(compressed.left(compressed.size() / 2)).toLatin1(), "The reply could not be unpacked"},
        {"YQ", "The reply could not be unpacked"},
    };
    for (const Case& c : cases) {
        // The old value proves that a failed call clears its output instead of leaving what was
        // there.
        QString xml = "stale";
        QString error;
        EXPECT_FALSE(UnpackReply(c.body, xml, error)) << c.body.left(40).toStdString();
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
        EXPECT_TRUE(xml.isEmpty());
    }
    // Garbage of every length never crashes.
    for (int size = 0; size < 300; ++size) {
        QString xml;
        QString error;
        // Encoded noise passes the Base64 check and reaches the inflater, while raw noise tests
        // the decoder. The results are ignored, as random bytes may happen to be valid.
        UnpackReply(EncodeBase64(RandomBytes(size)).toLatin1(), xml, error);
        UnpackReply(RandomBytes(size), xml, error);
    }
}

// Raw deflate of size zero bytes, made in steps so the test itself never
// holds the inflated size.
QByteArray DeflatedZeros(qint64 size)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    do {
        // The same block of zeros is fed again in each round, with the last round cut to what is
        // left. That round asks zlib to finish, and a size of 0 still gets one round, so the
        // stream is always closed.
        const qint64 take = std::min<qint64>(left, zeros.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = static_cast<uInt>(take);
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room; only then has it taken the whole input.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

TEST(Packing, InflationStopsAtTheCap)
{
    // A reply of some hundred kilobytes must not cost hundreds of megabytes.
    EXPECT_LE(kMaxInflatedPayload, 64 * 1024 * 1024);
    // The first two cases sit on either side of the limit: a result of exactly the cap is
    // accepted, one byte more is not.
    const struct {
        const char* name;
        qint64 size;
        bool accepted;
    } cases[] = {
        {"exactly the cap", kMaxInflatedPayload, true},
        {"one byte more", kMaxInflatedPayload + 1, false},
        {"a hundred megabytes", 100LL * 1024 * 1024, false},
    };
    for (const auto& c : cases) {
        const QByteArray compressed = DeflatedZeros(c.size);
        // Deflate shrinks zeros by about 1000 to 1, so even a hundred megabytes come to roughly
        // 100 KB.
        EXPECT_LT(compressed.size(), 200 * 1024) << c.name;
        QByteArray bytes = "stale";
        QString error;
        EXPECT_EQ(RawInflate(compressed, bytes, error), c.accepted) << c.name << ": " << error.toStdString();
        if (c.accepted) {
            EXPECT_EQ(bytes.size(), c.size) << c.name;
            EXPECT_EQ(bytes.count('\0'), c.size) << c.name;
        } else {
            // What was inflated before the limit was reached must not be handed out.
            EXPECT_TRUE(bytes.isEmpty()) << c.name;
            EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
            QString xml = "stale";
            EXPECT_FALSE(UnpackReply(EncodeBase64(compressed).toLatin1(), xml, error)) << c.name;
            EXPECT_TRUE(xml.isEmpty());
        }
    }
}

TEST(Packing, MalformedRequestsGiveClearErrors)
{
    struct Case { QString packed; QString error; };
    // In the last case only the letters are wrong: they are small, and the format wants A to Z.
    const std::vector<Case> cases = {
        {"", "The request is not valid Base64."},
        {"%%%%", "The request is not valid Base64."},
        {"QUJD", "The request is too short."},                          // "ABC"
        {EncodeBase64("abcd" + RawDeflate("x")), "The request does not start with its letters."},
    };
    for (const Case& c : cases) {
        QByteArray bytes = "stale";
        QString error;
        // Rotate so that the only fault is the one named.
        const qsizetype n = c.packed.isEmpty() ? 0 : kPayloadRotation % c.packed.size();
        EXPECT_FALSE(UnscramblePayload(c.packed.mid(n) + c.packed.left(n), bytes, error));
        EXPECT_EQ(error, c.error) << c.packed.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }
    QByteArray bytes;
    QString error;
    // Empty input is an error and not an empty document, since a deflated empty document still has
    // bytes.
    EXPECT_FALSE(RawInflate(QByteArray(), bytes, error));
    EXPECT_FALSE(error.isEmpty());
}


// The packer fed in pieces of every size gives a request the service unpacks
// by hand to the whole document, whatever the pieces' borders cut (a
// Base64 group, a multi-byte character, the rotated head).
TEST(PackingStreams, APackerFedInPiecesPacksTheWholeDocument)
{
    const QByteArray text = QStringLiteral("<comic>Ærø — “quoted” 漫画 & more</comic>\r\n").toUtf8();
    QByteArray large;
    // Random hex digits keep the text from compressing to a few bytes, so the packer has real
    // output to pass on between pieces.
    while (large.size() < 300000)
        large += text + RandomBytes(64).toHex();
    struct Case {
        QByteArray document;
        qsizetype piece;
    };
    // The empty document never reaches Append, so Finish alone must produce a complete request.
    const Case cases[] = {{QByteArray(), 1}, {"a", 1}, {"ab", 1}, {text, 1}, {text, 2}, {text, 3},
                          {text, 7},         {large, 1000}, {large, 65536}, {large, large.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.document.size() << " bytes in pieces of " << c.piece);
        // The prefix stands in front of the packed text and takes no part in the rotation, so it
        // is cut off before unpacking.
        TPayloadPacker packer("q=");
        for (qsizetype at = 0; at < c.document.size(); at += c.piece)
            packer.Append(QByteArrayView(c.document).sliced(at, std::min(c.piece, c.document.size() - at)));
        const QByteArray body = packer.Finish();
        ASSERT_TRUE(body.startsWith("q="));
        EXPECT_EQ(UnpackByHand(QString::fromLatin1(body.mid(2))), c.document);
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(UnscramblePayload(QString::fromLatin1(body.mid(2)), bytes, error)) << error.toStdString();
        EXPECT_EQ(bytes, c.document);
    }
}

// Everything the unpacker reads, in reads of any size.
QString ReadAll(TReplyUnpacker& unpacker, int readSize, bool& failed)
{
    QByteArray text;
    std::vector<char> buffer(static_cast<std::size_t>(readSize), 0);
    int n = 0;
    // Read gives the number of bytes written, 0 at the end and a negative number on failure.
    while ((n = unpacker.Read(buffer.data(), readSize)) > 0)
        text.append(buffer.data(), n);
    failed = n < 0;
    // Decoded only once all bytes are there, because a small read can end in the middle of a
    // character.
    return QString::fromUtf8(text);
}

// The streamed unpacking says what the whole unpacking says, for good and
// bad replies alike: the same text, or the same error.
TEST(PackingStreams, TheUnpackerGivesWhatUnpackReplyGives)
{
    // Holds control characters and U+FFFE, which XML does not allow, next to a four-byte character
    // that must survive the cleaning.
    const QByteArray xml = QStringLiteral("<?xml version=\"1.0\"?>\n<morvane>Ærø \u0001bell\u0008 漫画 \U0001F600 "
                                          "\uFFFE end</morvane>")
                               .toUtf8();
    QByteArray large;
    while (large.size() < 200000)
        large += "<comic><title>" + RandomBytes(40).toHex() + "</title></comic>\n";
    const QByteArray packed = PackReply(xml).toLatin1();
    const QByteArray packedLarge = PackReply(large).toLatin1();
    QByteArray wrapped = packed;
    // Steps of 62 are 60 characters of text plus the two just inserted, so each line is 60 long.
    for (qsizetype at = 60; at < wrapped.size(); at += 62)
        wrapped.insert(at, "\r\n");
    // C3 announces a second byte that 28 cannot be, and FF never occurs in UTF-8. The unpackers
    // must treat such bytes alike.
    QByteArray badUtf8 = "<a>" + QByteArray("\xC3\x28\xFF", 3) + "</a>";
    const QByteArray packedBadUtf8 = PackReply(badUtf8).toLatin1();
    const QByteArray compressed = QByteArray::fromBase64(packedLarge);
    struct Case {
        const char* name;
        QByteArray body;
        qsizetype cap;
    };
    // No outcome is written down for a case: UnpackReply sets it, and the streamed reading has to
    // match. The cap of 100000 is below the 200000 bytes of the large text and so forces a failure
    // partway.
    const Case cases[] = {
        {"plain", packed, kMaxInflatedPayload},
        {"wrapped in lines and blanks", "  \n" + wrapped + "\r\n ", kMaxInflatedPayload},
        {"large", packedLarge, kMaxInflatedPayload},
        {"invalid UTF-8", packedBadUtf8, kMaxInflatedPayload},
        {"past the cap", packedLarge, 100000},
        {"empty", " \r\n", kMaxInflatedPayload},
        {"not Base64", "<html><body>Service unavailable</body></html>", kMaxInflatedPayload},
        {"cut off", compressed.left(compressed.size() / 2).toBase64(), kMaxInflatedPayload},
        {"not deflate data", QByteArray("not deflate data at all, just text").toBase64(), kMaxInflatedPayload},
        {"followed by other bytes", (compressed + "trailing bytes").toBase64(), kMaxInflatedPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString whole;
        QString wholeError;
        const bool unpacked = UnpackReply(c.body, whole, wholeError, c.cap);
        // Reads of one byte split every multi-byte character, while the largest size can take each
        // of these texts in a single read.
        for (const int readSize : {1, 7, 4096, 1 << 20}) {
            SCOPED_TRACE(readSize);
            TReplyUnpacker unpacker(c.body, c.cap);
            bool failed = false;
            const QString streamed = ReadAll(unpacker, readSize, failed);
            EXPECT_EQ(failed, !unpacked);
            if (unpacked)
                EXPECT_EQ(streamed, whole);
            else
                EXPECT_EQ(unpacker.ErrorText(), wholeError);
            // Start may hold any length of the beginning, so it is compared with just as much of
            // the whole text, and only where unpacking succeeded.
            EXPECT_EQ(unpacker.Start(), unpacked ? whole.left(unpacker.Start().size()) : unpacker.Start());
        }
    }
}

} // namespace
