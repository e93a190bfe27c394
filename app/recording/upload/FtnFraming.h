#pragma once
// The cloud store's chunk framing ("FTN"): every chunk goes out as a 16-byte header and a 340-byte upload
// block, all integers big-endian, then the chunk's bytes:
//
//     0   magic 0xABCD9876 | 4 command 1000 | 8 reserved 0 | 12 length = 340 + chunk length
//     16  check-sum length 304 | 18 check-sum (304 bytes, zero-filled) | 322 SHA-1 length 20 | 324 SHA-1
//     344 file size (low 32 bits) | 348 offset | 352 chunk length | 356 chunk
//
// The reply is a header (magic, and 0 in the command position), a status byte (0 send the chunk at the
// offset that follows, 1 complete, 2 refused) and, with status 0, a 4-byte offset.
//
// The record functions keep the C shapes their callers know (serialize_* convert the record in place);
// buildChunkBody() and parseReply() are the whole-message forms the services use. Pure functions, any
// thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint32_t kFtnMagic = 0xABCD9876u;
inline constexpr uint32_t kFtnUploadCommand = 1000;
inline constexpr size_t kFtnHeaderSize = 16;
inline constexpr size_t kFtnUploadBlockSize = 340;
inline constexpr size_t kFtnCheckSumSize = 304;
inline constexpr size_t kFtnChunkBytes = 131072;

struct ftn_http_header {
    uint32_t magic = 0;
    uint32_t cmd = 0;
    uint32_t reserved = 0;
    uint32_t length = 0;
};

struct ftn_http_upload {
    uint16_t csum_len = 0;
    uint8_t csum[kFtnCheckSumSize] = {};
    uint16_t sha_len = 0;
    uint8_t sha[20] = {};
    uint32_t file_size = 0;
    uint32_t offset = 0;
    uint32_t data_len = 0;
};

// Writes the magic into the record, converts the other words to big-endian in place, copies 16 bytes.
void serialize_header(ftn_http_header& header, uint8_t* dest, size_t& length);
// Converts the lengths and words to big-endian in place and copies the 340 packed bytes.
void serialize_upload(ftn_http_upload& upload, uint8_t* dest, size_t& length);
// -1 with fewer than 16 bytes; -2 when the magic is wrong; else 0 (the words in host order).
int parse_header(const uint8_t* src, size_t count, ftn_http_header& header);
// Decodes hex pairs (either case) until a NUL, a non-hex character or `maxBytes` bytes (0: no limit).
size_t str2hex(const char* text, uint8_t* dest, size_t maxBytes);

// The 356 bytes before a chunk of `chunkLength` bytes: header and upload block (check-sum and SHA-1 decoded
// from hex), written at `dest`.
void writeChunkHead(uint8_t* dest, const std::string& csumHex, const std::string& sha1Hex, uint64_t fileSize,
                    uint32_t offset, uint32_t chunkLength);
// One whole chunk request: the head above, then the chunk.
std::string buildChunkBody(const std::string& csumHex, const std::string& sha1Hex, uint64_t fileSize,
                           uint32_t offset, std::string_view chunk);

// A reply as read by the client.
struct FtnReply {
    enum class Kind {
        BadHeader,  // fewer than 16 bytes, or the wrong magic
        BadCommand, // the command word is not 0
        Truncated,  // no status byte, or status 0 without its 4-byte offset
        Next,       // status 0: send the chunk at `offset`
        Complete,   // status 1
        Refused,    // status 2
        Unknown,    // any other status
    };
    Kind kind = Kind::BadHeader;
    uint32_t offset = 0;
};
FtnReply parseReply(std::string_view bytes);
