/*
 * Turns request documents into packed text and back, and reply bodies into XML text, using zlib
 * and Qt's Base64. A request passes through deflate, random letters, Base64 and rotation, and
 * unpacking undoes these in reverse order; a reply has neither letters nor rotation. The
 * whole-buffer functions inflate through RawInflatePrefix and its per-thread stream, while
 * TPayloadPacker and TReplyUnpacker own a zlib stream each, because theirs stays open from call to
 * call. UnpackReply and TReplyUnpacker word their errors alike, so a text changed in one needs the
 * same change in the other.
 */
#include "services/PayloadPacking.h"

#include "services/XmlUtils.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The negative sign tells zlib to write and expect bare deflate data without header or checksum;
// 15 gives a 32 KB window. Packing and unpacking must agree on this.
constexpr int kRawWindowBits = -15;
// The largest slice of input handed to deflate at once, the size of the output buffers, and the
// number of Base64 characters TReplyUnpacker decodes at a time.
constexpr uInt kChunk = 1u << 16;

// Moves the first characters to the end: "ABCDEFGH" rotated by 5 becomes "FGHABCDE". The modulo
// lets a text shorter than count wrap round, and the empty check keeps it from dividing by zero.
QString RotateLeft(const QString& text, int count)
{
    if (text.isEmpty())
        return text;
    const qsizetype n = count % text.size();
    return text.mid(n) + text.left(n);
}

// The inverse of RotateLeft for the same count: "FGHABCDE" rotated by 5 takes the last five
// characters to the front and gives "ABCDEFGH" again.
QString RotateRight(const QString& text, int count)
{
    if (text.isEmpty())
        return text;
    const qsizetype n = count % text.size();
    return text.right(n) + text.left(text.size() - n);
}

// Base64 characters only, white space ignored; false for anything else.
bool DecodeBase64Strict(const QByteArray& text, QByteArray& bytes)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        compact += c;
    }
    if (compact.isEmpty())
        return false;
    // White space is taken out beforehand because this option makes Qt refuse any character
    // outside the Base64 alphabet instead of skipping it. On failure the caller's bytes stay
    // untouched.
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = *result;
    return true;
}

} // namespace

QString EncodeBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray DecodeBase64(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}

QByteArray RawDeflate(const QByteArray& bytes)
{
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, kRawWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    const char* next = bytes.constData();
    qsizetype remaining = bytes.size();
    char buffer[kChunk];
    int status = Z_OK;
    // Runs at least once, so empty input still yields a valid, finished deflate stream. An input
    // of 100000 bytes goes in as 65536 bytes with Z_NO_FLUSH and then 34464 with Z_FINISH.
    do {
        const uInt take = static_cast<uInt>(std::min<qsizetype>(remaining, kChunk));
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
        zs.avail_in = take;
        next += take;
        remaining -= take;
        const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = kChunk;
            status = deflate(&zs, flush);
            out.append(buffer, static_cast<qsizetype>(kChunk - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (remaining > 0);
    deflateEnd(&zs);
    return status == Z_STREAM_END ? out : QByteArray();
}

bool RawInflate(const QByteArray& compressed, QByteArray& bytes, QString& errorText)
{
    qsizetype consumed = 0;
    return RawInflatePrefix(compressed, bytes, consumed, errorText, kMaxInflatedPayload);
}

namespace {

// One decompressor per thread, reset between inputs: starting one costs two
// allocations (its state and a 32 KB window), and the collection file's
// reader inflates one small stream per item.
class TThreadInflater {
public:
    ~TThreadInflater()
    {
        if (mReady)
            inflateEnd(&mStream);
    }
    // The stream ready for a new input; nil when it could not start.
    z_stream* Fresh()
    {
        // A reset keeps the allocated state and window. Since the thread has just this one stream,
        // a caller must finish with it before asking for it again.
        if (mReady)
            return inflateReset(&mStream) == Z_OK ? &mStream : nullptr;
        mStream = z_stream{};
        // After a failed start mReady stays false, so the next call tries to start again and the
        // destructor has nothing to release.
        mReady = inflateInit2(&mStream, kRawWindowBits) == Z_OK;
        return mReady ? &mStream : nullptr;
    }

private:
    z_stream mStream{};
    bool mReady = false;
};

} // namespace

// Inflates through a fixed buffer until the stream ends, the cap is passed or the input gives out.
// On failure bytes is left empty, so no partial output reaches the caller; consumed is set either
// way once inflating has begun.
bool RawInflatePrefix(const QByteArray& compressed, QByteArray& bytes, qsizetype& consumed, QString& errorText,
                      qsizetype maxBytes)
{
    bytes.clear();
    consumed = 0;
    if (compressed.isEmpty()) {
        errorText = QStringLiteral("No compressed data.");
        return false;
    }
    thread_local TThreadInflater inflater;
    z_stream* stream = inflater.Fresh();
    if (!stream) {
        errorText = QStringLiteral("The decompressor could not start.");
        return false;
    }
    z_stream& zs = *stream;
    // Whole input at once is fine: a QByteArray never exceeds uInt's range here.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    char buffer[kChunk];
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = kChunk;
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const qsizetype produced = static_cast<qsizetype>(kChunk - zs.avail_out);
        // Checked before the append, so bytes never grows past maxBytes. Z_MEM_ERROR serves here
        // as the marker that selects the size message below.
        if (bytes.size() + produced > maxBytes) {
            status = Z_MEM_ERROR;
            break;
        }
        bytes.append(buffer, produced);
        // Input used up with room left in the buffer means nothing more can come. If the buffer is
        // exactly full, inflate may still hold output, so the loop goes round once more.
        if (status == Z_OK && zs.avail_in == 0 && produced < static_cast<qsizetype>(kChunk)) {
            status = Z_BUF_ERROR; // input ended before the end of the stream
            break;
        }
    }
    // Whatever inflate left unread follows the deflate data: with 104 bytes in and 4 still
    // available, consumed is 100.
    consumed = static_cast<qsizetype>(compressed.size() - zs.avail_in);
    if (status == Z_STREAM_END)
        return true;
    bytes.clear();
    if (status == Z_MEM_ERROR)
        errorText = QStringLiteral("The decompressed data is larger than %1 bytes.").arg(maxBytes);
    else if (status == Z_BUF_ERROR)
        errorText = QStringLiteral("The compressed data is incomplete.");
    else
        errorText = QStringLiteral("The compressed data is damaged.");
    return false;
}

QString ScramblePayload(const QByteArray& bytes)
{
    QByteArray whole;
    QRandomGenerator* generator = QRandomGenerator::global();
    for (int i = 0; i < kPayloadRandomLetters; ++i)
        whole += static_cast<char>('A' + generator->bounded(26));
    // The letters go in before the Base64 step, so they shift and change the start of the encoded
    // text and not just add to it.
    whole += RawDeflate(bytes);
    return RotateLeft(EncodeBase64(whole), kPayloadRotation);
}

bool UnscramblePayload(const QString& packed, QByteArray& bytes, QString& errorText)
{
    bytes.clear();
    // Trimming has to come before the rotation, which counts characters: a trailing line break
    // would otherwise be moved towards the front and displace the rest.
    const QString text = packed.trimmed();
    QByteArray whole;
    if (!DecodeBase64Strict(RotateRight(text, kPayloadRotation).toLatin1(), whole)) {
        errorText = QStringLiteral("The request is not valid Base64.");
        return false;
    }
    // Exactly four bytes would be the letters alone with no deflate data behind them, so that is
    // refused too.
    if (whole.size() <= kPayloadRandomLetters) {
        errorText = QStringLiteral("The request is too short.");
        return false;
    }
    for (int i = 0; i < kPayloadRandomLetters; ++i) {
        if (whole.at(i) < 'A' || whole.at(i) > 'Z') {
            errorText = QStringLiteral("The request does not start with its letters.");
            return false;
        }
    }
    return RawInflate(whole.mid(kPayloadRandomLetters), bytes, errorText);
}

QString PackReply(const QByteArray& bytes)
{
    return EncodeBase64(RawDeflate(bytes));
}

namespace {
const QString kOversizedReply = QStringLiteral("The reply is larger than the %1 MB it may hold.");
} // namespace

bool IsOversizedReplyError(const QString& errorText)
{
    // Compares only the fixed words before "%1", so the check holds whatever cap was filled in.
    // The placeholder must stay in the template, with telling words in front of it.
    return errorText.startsWith(kOversizedReply.left(kOversizedReply.indexOf(QLatin1String("%1"))));
}

bool UnpackReply(const QByteArray& body, QString& xmlText, QString& errorText, qsizetype maxBytes)
{
    xmlText.clear();
    const QByteArray text = body.trimmed();
    if (text.isEmpty()) {
        errorText = QStringLiteral("The reply is empty.");
        return false;
    }
    QByteArray compressed;
    if (!DecodeBase64Strict(text, compressed)) {
        errorText = QStringLiteral("The reply is not valid Base64.");
        return false;
    }
    QByteArray bytes;
    QString inflateError;
    qsizetype consumed = 0;
    const bool inflated = RawInflatePrefix(compressed, bytes, consumed, inflateError, maxBytes);
    // Releases the compressed bytes before the text is built, which lowers the peak memory for a
    // large reply.
    compressed = QByteArray();
    if (!inflated) {
        errorText = inflateError.contains(QLatin1String("larger than"))
            ? kOversizedReply.arg(maxBytes / (1024 * 1024))
            : QStringLiteral("The reply could not be unpacked: %1").arg(inflateError);
        return false;
    }
    QString decoded = QString::fromUtf8(bytes);
    bytes = QByteArray(); // the bytes go before the text is cleaned in place
    xmlText = StripInvalidXMLChars(std::move(decoded));
    return true;
}

// --- Streams ---

struct TPayloadPacker::TState {
    z_stream zs{};
    bool ready = false;
    QByteArray out;
    // Bytes not yet Base64-encoded (fewer than three between appends).
    QByteArray pending;
    // The text's first characters, which the rotation moves to its end.
    QByteArray head;
    char buffer[kChunk];

    // Encodes only whole groups of three bytes until the last call, so that no padding lands in
    // the middle of the text. With 7 bytes pending, 6 become 8 characters and 1 waits; the last
    // call turns that one into 4 characters with padding.
    void Encode(bool last)
    {
        const qsizetype whole = last ? pending.size() : pending.size() - pending.size() % 3;
        if (whole == 0)
            return;
        // fromRawData borrows the bytes of pending without copying, so the encoding must be done
        // before the remove below.
        QByteArray text = QByteArray::fromRawData(pending.constData(), whole).toBase64();
        pending.remove(0, whole);
        qsizetype from = 0;
        if (head.size() < kPayloadRotation) {
            // Holds back the first five characters of the whole text, over several calls if need
            // be. If the first text has 8 characters, 5 go to head and 3 to out.
            from = std::min<qsizetype>(kPayloadRotation - head.size(), text.size());
            head.append(text.constData(), from);
        }
        out.append(text.constData() + from, text.size() - from);
    }

    void Deflate(const char* data, qsizetype size, int flush)
    {
        do {
            const uInt take = static_cast<uInt>(std::min<qsizetype>(size, kChunk));
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            zs.avail_in = take;
            data += take;
            size -= take;
            // The caller's flush mode applies to the last slice only; finishing earlier would end
            // the stream with input still to come. With size 0 the loop still runs once, which is
            // how Finish closes the stream.
            const int mode = size == 0 ? flush : Z_NO_FLUSH;
            do {
                zs.next_out = reinterpret_cast<Bytef*>(buffer);
                zs.avail_out = kChunk;
                deflate(&zs, mode);
                pending.append(buffer, static_cast<qsizetype>(kChunk - zs.avail_out));
            } while (zs.avail_out == 0);
        } while (size > 0);
        Encode(false);
    }
};

TPayloadPacker::TPayloadPacker(const QByteArray& prefix) : d(std::make_unique<TState>())
{
    d->ready = deflateInit2(&d->zs, 9, Z_DEFLATED, kRawWindowBits, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    // The prefix goes straight into out and past head, so it takes no part in the rotation.
    d->out = prefix;
    QRandomGenerator* generator = QRandomGenerator::global();
    // The letters wait in pending ahead of any deflate output, so they are Base64-encoded together
    // with it, as in ScramblePayload.
    for (int i = 0; i < kPayloadRandomLetters; ++i)
        d->pending += static_cast<char>('A' + generator->bounded(26));
}

TPayloadPacker::~TPayloadPacker()
{
    if (d->ready)
        deflateEnd(&d->zs);
}

void TPayloadPacker::Append(QByteArrayView bytes)
{
    if (d->ready && !bytes.isEmpty())
        d->Deflate(bytes.data(), bytes.size(), Z_NO_FLUSH);
}

QByteArray TPayloadPacker::Finish()
{
    if (d->ready) {
        d->Deflate(nullptr, 0, Z_FINISH);
        deflateEnd(&d->zs);
        // Keeps the destructor from ending the stream a second time and makes a later Append do
        // nothing.
        d->ready = false;
    }
    // The order matters: the remaining bytes must be encoded before head is added, because the
    // held-back characters form the very end of the rotated text.
    d->Encode(true);
    d->out += d->head;
    d->head.clear();
    return std::exchange(d->out, QByteArray());
}

// Holds the stages of one reply on their way to the reader: at and end bound the unread Base64 in
// body, compressed holds the decoded piece that zlib reads from, and text holds the cleaned output
// up to textAt. Since zs points into compressed, a new piece may be decoded only when avail_in is
// 0.
struct TReplyUnpacker::TState {
    // Spelled out: not every compiler makes an aggregate from parentheses.
    explicit TState(const QByteArray& bytes) : body(bytes) {}
    const QByteArray body;
    qsizetype at = 0;
    qsizetype end = 0;
    qsizetype maxBytes = 0;
    qsizetype inflated = 0;
    z_stream zs{};
    bool ready = false;
    bool streamEnded = false;
    QByteArray compressed;
    QByteArray text; // cleaned UTF-8 waiting to be read
    qsizetype textAt = 0;
    QStringDecoder decoder{QStringDecoder::Utf8};
    QString error;
    QString start;
    char buffer[kChunk];

    // Keeps the first error, and returns false so that callers can return its result directly.
    bool Fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }

    // The next piece of the Base64 text, decoded; false at its end or on an error.
    bool Decode()
    {
        QByteArray piece;
        piece.reserve(kChunk);
        while (at < end && piece.size() < qsizetype(kChunk)) {
            const char c = body.at(at++);
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                piece += c;
        }
        // Whole groups of four, but at the text's end.
        while (at < end && piece.size() % 4 != 0) {
            const char c = body.at(at++);
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                piece += c;
        }
        if (piece.isEmpty())
            return false;
        const auto result = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return Fail(QStringLiteral("The reply is not valid Base64."));
        // A full piece of 65536 characters decodes to 49152 bytes. They are kept in a member
        // because inflate goes on reading them after this method has returned.
        compressed = *result;
        zs.next_in = reinterpret_cast<Bytef*>(compressed.data());
        zs.avail_in = static_cast<uInt>(compressed.size());
        return true;
    }

    void Take(const char* bytes, qsizetype size)
    {
        // The decoder remembers a UTF-8 character cut off at the end of a buffer and completes it
        // with the next one, so the pieces must come in order and through this one decoder.
        QString piece = StripInvalidXMLChars(decoder.decode(QByteArrayView(bytes, size)));
        // Keeps at most the first 200 characters of the reply for Start.
        if (start.size() < 200)
            start += piece.left(200 - start.size());
        text += piece.toUtf8();
    }

    // More text; false at the end or on an error.
    bool Fill()
    {
        text.clear();
        textAt = 0;
        // One round may give no text, for instance when inflate only read input or when every
        // character was removed. The loop goes on then, because Read must not take an empty piece
        // for the end.
        while (text.isEmpty()) {
            if (!error.isEmpty() || streamEnded)
                return false;
            if (zs.avail_in == 0 && !Decode()) {
                if (error.isEmpty())
                    return Fail(QStringLiteral("The reply could not be unpacked: %1")
                                    .arg(QStringLiteral("The compressed data is incomplete.")));
                return false;
            }
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = kChunk;
            const int status = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that this call could make no progress, so it is not treated as
            // damage.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return Fail(QStringLiteral("The reply could not be unpacked: %1")
                                .arg(QStringLiteral("The compressed data is damaged.")));
            const qsizetype produced = static_cast<qsizetype>(kChunk - zs.avail_out);
            inflated += produced;
            // Counts inflated bytes over the whole reply, not this buffer alone. Earlier pieces
            // may already have been read by then, so the caller can meet this error after
            // receiving text.
            if (inflated > maxBytes)
                return Fail(kOversizedReply.arg(maxBytes / (1024 * 1024)));
            Take(buffer, produced);
            if (status == Z_STREAM_END)
                streamEnded = true;
        }
        return true;
    }
};

TReplyUnpacker::TReplyUnpacker(const QByteArray& body, qsizetype maxBytes) : d(std::make_unique<TState>(body))
{
    d->maxBytes = maxBytes;
    d->end = body.size();
    // Includes form feed and vertical tab so that the ends are cut as trimmed() cuts them in
    // UnpackReply. Trimming by position avoids copying the body.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (d->at < d->end && space(body.at(d->at)))
        ++d->at;
    while (d->end > d->at && space(body.at(d->end - 1)))
        --d->end;
    if (d->at == d->end)
        d->Fail(QStringLiteral("The reply is empty."));
    else if (!(d->ready = inflateInit2(&d->zs, kRawWindowBits) == Z_OK))
        d->Fail(QStringLiteral("The reply could not be unpacked: %1")
                    .arg(QStringLiteral("The decompressor could not start.")));
}

TReplyUnpacker::~TReplyUnpacker()
{
    if (d->ready)
        inflateEnd(&d->zs);
}

// Serves what is left of the current text before asking Fill for more, so a call may return fewer
// bytes than size without being at the end. size must be above 0, since a result of 0 means the
// end. A piece can also stop in the middle of a UTF-8 character when the buffer is small.
int TReplyUnpacker::Read(char* buffer, int size)
{
    if (!d->error.isEmpty())
        return -1;
    if (d->textAt >= d->text.size() && !d->Fill())
        return d->error.isEmpty() ? 0 : -1;
    const int n = int(std::min<qsizetype>(size, d->text.size() - d->textAt));
    std::memcpy(buffer, d->text.constData() + d->textAt, std::size_t(n));
    d->textAt += n;
    return n;
}

const QString& TReplyUnpacker::ErrorText() const
{
    return d->error;
}

const QString& TReplyUnpacker::Start() const
{
    return d->start;
}
