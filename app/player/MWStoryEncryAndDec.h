#pragma once
// The story-file container and its decipher.
//
// Story audio is stored and sent as an optional 20-byte header followed by the MP3 bytes, transformed byte
// by byte:
//
//     offset 0..15   the format tag (kFormatTag)
//     offset 16      algorithm: 0, 2 or 3
//     offset 17..19  parameters a, b, c
//     offset 20..    the body
//
// A file that does not begin with the tag has no header: the whole file is the body and the algorithm is 0.
// The app deciphers algorithms 0, 2 and 3 and only ever produces algorithm 0 (every byte complemented).
//
// Deciphering works on a whole file or on a stream chunk by chunk: every chunk is deciphered with the
// settings of the file's header plus "length", the raw bytes of the file received before the chunk (header
// included). The first chunk carries the header and loses it; a later chunk's bytes sit at body position
// "length" - 20 onwards. Algorithms 2 and 3 depend on the body position modulo 3, so chunks must follow
// each other without gaps.
//
// A header naming an algorithm other than 0, 2 and 3, or algorithm 2 with c = 0 (the transform takes a
// remainder by c), is rejected with an error instead of producing bytes no one can play.
//
// Thread contract: class methods only, no state; any thread may call them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

class MWStoryEncryAndDec {
public:
    MWStoryEncryAndDec() = delete;

    static constexpr const char* kErrorDomain = "MWStoryEncryAndDec";
    enum ErrorCode : int64_t {
        kErrorUnknownAlgorithm = 1, // the algorithm is not 0, 2 or 3
        kErrorZeroDivisor = 2,      // algorithm 2 with parameter c = 0
        kErrorTruncatedHeader = 3,  // the data begins with the tag but ends inside the header
        kErrorFile = 4,             // a file could not be read or written
    };

    static constexpr std::size_t kFormatTagLength = 16;
    static constexpr std::size_t kHeaderLength = 20;
    static constexpr unsigned char kFormatTag[kFormatTagLength] = {
        0x3f, 0x21, 0x29, 0xce, 0x22, 0xad, 0x47, 0x5c, 0xeb, 0x72, 0xac, 0x01, 0x30, 0x20, 0x19, 0xf6};

    // Keys of the settings dictionary (values are numbers; absent keys count as 0).
    static constexpr const char* kAlgorithmKey = "algorithm";
    static constexpr const char* kAKey = "a";
    static constexpr const char* kBKey = "b";
    static constexpr const char* kCKey = "c";
    static constexpr const char* kLengthKey = "length";

    // The settings of one file: its header's algorithm and parameters, and for a chunk the raw bytes of the
    // file that precede it.
    struct Settings {
        int64_t algorithm = 0;
        int64_t a = 0;
        int64_t b = 0;
        int64_t c = 0;
        int64_t length = 0;

        bool operator==(const Settings&) const = default;
        // From the dictionary form; keys that are absent or not numbers count as 0.
        static Settings fromJson(const core::Json& settings);
        core::Json toJson() const; // "algorithm", "a", "b", "c" and "length"
    };

    // Deciphers the data: the body (after the header when the data carries the tag) transformed with the
    // settings' algorithm. The output has as many bytes as the body. Fails for an unsupported algorithm,
    // algorithm 2 with c = 0, or tagged data that ends inside its header.
    static core::Result<std::string> decryptData(std::string_view data, const Settings& settings);
    static core::Result<std::string> decryptData(std::string_view data, const core::Json& settings);

    // Whether the settings name a transform this app can undo (algorithm 0, 3, or 2 with c != 0).
    static core::Status checkSettings(const Settings& settings);

    // True when the data holds at least 16 bytes and begins with the format tag.
    static bool isNewDesAlgorithm(std::string_view data);
    // Byte 16 when the data carries the tag (and holds that byte), else 0.
    static int algorithmChoose(std::string_view data);
    // The header's settings ("length" 0), all 0 for data without the tag. Fails when the tagged data ends
    // inside its header or the header names a transform that cannot be undone; a caller starting a stream
    // rejects the file then.
    static core::Result<Settings> headerSettings(std::string_view data);

    // How many raw bytes at the start of a file are header, told from its first bytes: 20 when they begin
    // with the tag, else 0.
    static std::size_t headerLength(std::string_view firstBytes);
    // The playable (body) length of a file of rawLength bytes whose first bytes are given: the header is
    // never counted. Never below 0.
    static uint64_t payloadLength(std::string_view firstBytes, uint64_t rawLength);

    // A copy of the data from byte 20 on, without testing for the tag; empty for data under 20 bytes.
    static std::string removeHeaderInfo(std::string_view data);
    // Every byte complemented (algorithm 0; no header is written).
    static std::string encryptData(std::string_view data);
    // Enciphers the data with encryptData and writes it to the path atomically.
    static core::Status writeDataToFile(std::string_view data, const std::string& path);
    // Read the source file, complement every byte and write the target atomically. The two are the same
    // operation, since complementing is its own inverse.
    static core::Status encryptionWithSourcePath(const std::string& sourcePath,
                                                 const std::string& targetPath);
    static core::Status decryptWithSourcePath(const std::string& sourcePath, const std::string& targetPath);
};
