#pragma once
// Packing of web-service requests and unpacking of replies. A request is
// raw-deflated, prefixed with random letters, Base64-encoded and rotated; a
// reply is Base64 text of raw-deflated UTF-8 XML. Safe from any thread.
#include "services/PayloadConstants.h"

#include <QByteArray>
#include <QString>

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
