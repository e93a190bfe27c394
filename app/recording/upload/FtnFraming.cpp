/*
 * Builds the framed chunk requests of the cloud store and reads its replies. writeChunkHead()
 * fills two records, has the serialize functions turn them into big-endian bytes and lays them
 * back to back at the destination; buildChunkBody() puts the chunk behind that head. In the other
 * direction parseReply() lets parse_header() check size and magic before it looks at the command,
 * the status byte and the offset. Nothing is kept between calls, so the caller's buffers and
 * records are the whole state.
 */
#include "app/recording/upload/FtnFraming.h"

#include <cstring>

namespace {

// Returns a word whose bytes in memory are big-endian on a host of either order: 1000 (0x3E8) is
// stored as 00 00 03 E8. The result is meant for memcpy, not for arithmetic.
uint32_t ftnBig32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    uint32_t out;
    std::memcpy(&out, b, 4);
    return out;
}
uint16_t ftnBig16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    uint16_t out;
    std::memcpy(&out, b, 2);
    return out;
}
uint32_t ftnReadBig32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain uint8_t would be promoted to int, and a first
    // byte of 0x80 or more would run into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
int ftnHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void serialize_header(ftn_http_header& header, uint8_t* dest, size_t& length) {
    // The magic is set afresh here, but the other words are swapped from whatever they hold, so on
    // a little-endian host a second call with the same record would swap them back.
    header.magic = ftnBig32(kFtnMagic);
    header.cmd = ftnBig32(header.cmd);
    header.reserved = ftnBig32(header.reserved);
    header.length = ftnBig32(header.length);
    std::memcpy(dest, &header.magic, 4);
    std::memcpy(dest + 4, &header.cmd, 4);
    std::memcpy(dest + 8, &header.reserved, 4);
    std::memcpy(dest + 12, &header.length, 4);
    length = kFtnHeaderSize;
}

void serialize_upload(ftn_http_upload& upload, uint8_t* dest, size_t& length) {
    upload.csum_len = ftnBig16(upload.csum_len);
    upload.sha_len = ftnBig16(upload.sha_len);
    upload.file_size = ftnBig32(upload.file_size);
    upload.offset = ftnBig32(upload.offset);
    upload.data_len = ftnBig32(upload.data_len);
    // Packed layout: no padding between the fields.
    uint8_t* p = dest;
    // Copied field by field because the struct may have padding that the wire lacks: 2 + 304 + 2 +
    // 20 + 12 = 340 bytes.
    std::memcpy(p, &upload.csum_len, 2);
    p += 2;
    std::memcpy(p, upload.csum, kFtnCheckSumSize);
    p += kFtnCheckSumSize;
    std::memcpy(p, &upload.sha_len, 2);
    p += 2;
    std::memcpy(p, upload.sha, 20);
    p += 20;
    std::memcpy(p, &upload.file_size, 4);
    std::memcpy(p + 4, &upload.offset, 4);
    std::memcpy(p + 8, &upload.data_len, 4);
    length = kFtnUploadBlockSize;
}

int parse_header(const uint8_t* src, size_t count, ftn_http_header& header) {
    // Must come before the reads, which touch all 16 bytes. It also covers an empty view, whose
    // pointer may be null.
    if (count < kFtnHeaderSize) return -1;
    header.magic = ftnReadBig32(src);
    header.cmd = ftnReadBig32(src + 4);
    header.reserved = ftnReadBig32(src + 8);
    header.length = ftnReadBig32(src + 12);
    return header.magic == kFtnMagic ? 0 : -2;
}

size_t str2hex(const char* text, uint8_t* dest, size_t maxBytes) {
    size_t written = 0;
    for (const char* p = text; *p != '\0'; p += 2) {
        if (maxBytes != 0 && written >= maxBytes) break;
        const int high = ftnHexValue(p[0]);
        if (high < 0) break;
        const int low = ftnHexValue(p[1]); // p[1] may be the terminating zero: not a hex digit
        if (low < 0) break;
        // "3F" gives 3 * 16 + 15 = 63. Stepping by two stays inside the text, since an odd last
        // digit has already ended the loop.
        dest[written++] = uint8_t(high * 16 + low);
    }
    return written;
}

void writeChunkHead(uint8_t* dest, const std::string& csumHex, const std::string& sha1Hex, uint64_t fileSize,
                    uint32_t offset, uint32_t chunkLength) {
    ftn_http_header header;
    header.cmd = kFtnUploadCommand;
    header.length = static_cast<uint32_t>(kFtnUploadBlockSize + chunkLength);
    ftn_http_upload upload;
    upload.csum_len = kFtnCheckSumSize;
    // The record starts zeroed, so hex that is short or breaks off leaves zeros in the remaining
    // bytes, while csum_len stays 304.
    str2hex(csumHex.c_str(), upload.csum, kFtnCheckSumSize);
    upload.sha_len = 20;
    str2hex(sha1Hex.c_str(), upload.sha, 20);
    upload.file_size = static_cast<uint32_t>(fileSize);
    upload.offset = offset;
    upload.data_len = chunkLength;
    size_t length = 0;
    serialize_header(header, dest, length);
    serialize_upload(upload, dest + kFtnHeaderSize, length);
}

std::string buildChunkBody(const std::string& csumHex, const std::string& sha1Hex, uint64_t fileSize,
                           uint32_t offset, std::string_view chunk) {
    std::string body(kFtnHeaderSize + kFtnUploadBlockSize, '\0');
    writeChunkHead(reinterpret_cast<uint8_t*>(body.data()), csumHex, sha1Hex, fileSize, offset,
                   static_cast<uint32_t>(chunk.size()));
    body.append(chunk);
    return body;
}

FtnReply parseReply(std::string_view bytes) {
    FtnReply reply;
    ftn_http_header header;
    if (parse_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header) != 0) {
        reply.kind = FtnReply::Kind::BadHeader;
        return reply;
    }
    if (header.cmd != 0) {
        reply.kind = FtnReply::Kind::BadCommand;
        return reply;
    }
    // Status alone needs 17 bytes; status 0 needs 21, because its offset occupies bytes 17 to 20.
    if (bytes.size() < kFtnHeaderSize + 1) {
        reply.kind = FtnReply::Kind::Truncated;
        return reply;
    }
    const uint8_t status = static_cast<uint8_t>(bytes[kFtnHeaderSize]);
    switch (status) {
    case 0:
        if (bytes.size() < kFtnHeaderSize + 5) {
            reply.kind = FtnReply::Kind::Truncated;
            return reply;
        }
        reply.kind = FtnReply::Kind::Next;
        reply.offset = ftnReadBig32(reinterpret_cast<const uint8_t*>(bytes.data()) + kFtnHeaderSize + 1);
        return reply;
    case 1:
        reply.kind = FtnReply::Kind::Complete;
        return reply;
    case 2:
        reply.kind = FtnReply::Kind::Refused;
        return reply;
    default:
        reply.kind = FtnReply::Kind::Unknown;
        return reply;
    }
}
