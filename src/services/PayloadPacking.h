#pragma once
// Packing of web-service requests and unpacking of replies. A request is
// raw-deflated, prefixed with random letters, Base64-encoded and rotated; a
// reply is Base64 text of raw-deflated UTF-8 XML. Safe from any thread.
#include "services/PayloadConstants.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// Replies inflate to no more than this; a larger one is refused as damaged.
// Deflate packs up to about 1000:1, so without a cap a reply of a few
// hundred kilobytes could ask for gigabytes.
inline constexpr qsizetype kMaxInflatedPayload = 32 * 1024 * 1024;

// The packed text of a request document (UTF-8 bytes); never fails.
QString ScramblePayload(const QByteArray& bytes);
// Standard padded Base64 without line breaks; empty for empty input.
QString EncodeBase64(const QByteArray& bytes);
// What decodes of a Base64 text (invalid characters are skipped).
QByteArray DecodeBase64(const QString& text);

// Raw deflate (no header or checksum; level 9, memory level 9).
QByteArray RawDeflate(const QByteArray& bytes);
// False with errorText for damaged, truncated or oversized data.
bool RawInflate(const QByteArray& compressed, QByteArray& bytes, QString& errorText);
// The same for data that may be followed by other bytes (a checksum):
// consumed tells how many input bytes the deflate data took; the output may
// not grow past maxBytes.
bool RawInflatePrefix(const QByteArray& compressed, QByteArray& bytes, qsizetype& consumed, QString& errorText,
                      qsizetype maxBytes);

// The document bytes of a packed request; false with errorText when the
// text is not a packed request.
bool UnscramblePayload(const QString& packed, QByteArray& bytes, QString& errorText);
// A reply body as the services send it: Base64 of the raw-deflated bytes.
QString PackReply(const QByteArray& bytes);
// The XML text of a reply body: trimmed, Base64-decoded, inflated, read as
// UTF-8, characters XML cannot hold removed. False with errorText when any
// step fails (empty reply, not Base64, not deflate data).
// A reply that would inflate past maxBytes fails as well (IsOversizedReplyError).
bool UnpackReply(const QByteArray& body, QString& xmlText, QString& errorText,
                 qsizetype maxBytes = kMaxInflatedPayload);
// Whether UnpackReply's error text says the reply inflated past its cap.
bool IsOversizedReplyError(const QString& errorText);

// Packs a request as it is written, piece by piece, into the packed text
// that ScramblePayload gives for the whole document: a whole collection's
// upload is never held as text, only packed. prefix leads the output ("q="
// for an envelope body).
class TPayloadPacker {
public:
    explicit TPayloadPacker(const QByteArray& prefix = QByteArray());
    ~TPayloadPacker();
    TPayloadPacker(const TPayloadPacker&) = delete;
    TPayloadPacker& operator=(const TPayloadPacker&) = delete;

    // The next UTF-8 bytes of the document.
    void Append(QByteArrayView bytes);
    // The prefix and the packed text; the packer is spent afterwards.
    QByteArray Finish();

private:
    struct TState;
    std::unique_ptr<TState> d;
};

// Unpacks a reply body as it is read, into the same text UnpackReply gives,
// in UTF-8 pieces and never whole (characters XML cannot hold removed).
// maxBytes caps what the reply may inflate to.
class TReplyUnpacker {
public:
    TReplyUnpacker(const QByteArray& body, qsizetype maxBytes);
    ~TReplyUnpacker();
    TReplyUnpacker(const TReplyUnpacker&) = delete;
    TReplyUnpacker& operator=(const TReplyUnpacker&) = delete;

    // Up to size bytes of the text: 0 at its end, -1 on an error (ErrorText,
    // worded as UnpackReply words it).
    int Read(char* buffer, int size);
    const QString& ErrorText() const;
    // The text's first characters as far as read (for an error message).
    const QString& Start() const;

private:
    struct TState;
    std::unique_ptr<TState> d;
};
