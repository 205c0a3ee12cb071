#pragma once
// The fake services' own reading of the request packing and writing of the
// reply packing: Base64, raw deflate and the rotation done here with zlib
// and plain code, never with the client's routines, so that a misreading
// the client and a shared routine agree on cannot pass unseen. Only the two
// counts of the packing are shared, as they are with the real services.
#include "services/PayloadConstants.h"

#include <zlib.h>

#include <cstdint>
#include <string>

namespace ik::test::fakepack {

inline int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard padded Base64 only: any other character (a blank a form decoder
// made of "+", a "%" of percent-encoding) makes it fail.
inline bool DecodeBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.empty() || text.size() % 4 != 0)
        return false;
    const size_t fill = text.size() - text.find_last_not_of('=') - 1;
    if (fill > 2)
        return false;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size() - fill; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0)
            return false;
        buffer = (buffer << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((buffer >> bits) & 0xFF);
        }
    }
    return true;
}

inline std::string EncodeBase64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += kAlphabet[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += '=';
    }
    return text;
}

inline bool Inflate(const std::string& compressed, std::string& bytes)
{
    bytes.clear();
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = uInt(compressed.size());
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof(buffer);
        status = inflate(&zs, Z_NO_FLUSH);
        bytes.append(buffer, sizeof(buffer) - zs.avail_out);
        if (status == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            status = Z_BUF_ERROR;
    }
    inflateEnd(&zs);
    return status == Z_STREAM_END;
}

// level: zlib's, 9 unless a caller trades size for time (a whole list).
inline std::string Deflate(const std::string& bytes, int level = 9)
{
    z_stream zs{};
    std::string out;
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof(buffer);
        status = deflate(&zs, Z_FINISH);
        out.append(buffer, sizeof(buffer) - zs.avail_out);
    }
    deflateEnd(&zs);
    return out;
}

// The request document of a packed text exactly as it travels (no
// decoding of any kind first): the rotation undone, Base64, the random
// capital letters checked and dropped, raw inflate. False with a reason.
inline bool UnpackRequest(const std::string& packed, std::string& document, std::string& error)
{
    document.clear();
    if (packed.size() <= size_t(kPayloadRotation)) {
        error = "packed text too short";
        return false;
    }
    const size_t moved = packed.size() - size_t(kPayloadRotation);
    const std::string text = packed.substr(moved) + packed.substr(0, moved);
    std::string whole;
    if (!DecodeBase64(text, whole)) {
        error = "packed text is not Base64";
        return false;
    }
    if (whole.size() <= size_t(kPayloadRandomLetters)) {
        error = "packed request too short";
        return false;
    }
    for (int i = 0; i < kPayloadRandomLetters; ++i)
        if (whole[size_t(i)] < 'A' || whole[size_t(i)] > 'Z') {
            error = "packed request does not start with capital letters";
            return false;
        }
    if (!Inflate(whole.substr(size_t(kPayloadRandomLetters)), document)) {
        error = "packed request is not deflate data";
        return false;
    }
    return true;
}

// A reply body as the services send it.
inline std::string PackReply(const std::string& xmlUtf8, int level = 9)
{
    return EncodeBase64(Deflate(xmlUtf8, level));
}

// The text after "q=" of a body or query as written: the whole rest, not a
// form field (no "+" to blank, no percent-decoding, no "&" splitting).
inline bool RawQ(const std::string& text, std::string& q)
{
    if (text.rfind("q=", 0) != 0)
        return false;
    q = text.substr(2);
    return true;
}

} // namespace ik::test::fakepack
