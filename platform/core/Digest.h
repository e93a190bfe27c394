#pragma once
// MD5, SHA-1 and HMAC-SHA1 over OpenSSL's EVP interface. Raw digests are byte strings; *Hex variants give
// lower-case hexadecimal text. File digests read in small chunks (memory stays flat for large files) and
// answer nothing when the file cannot be read: a failure is never returned as if it were a digest.
//
// Thread contract: pure functions, any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core::digest {

std::string md5(std::string_view bytes);
std::string sha1(std::string_view bytes);
std::string hmacSha1(std::string_view key, std::string_view bytes);

std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);
std::string hmacSha1Hex(std::string_view key, std::string_view bytes);

std::optional<std::string> md5HexOfFile(const std::string& path);
std::optional<std::string> sha1HexOfFile(const std::string& path);

// Lower-case hexadecimal text of bytes ("%02x" each, first to last).
std::string toHex(std::string_view bytes);

// A SHA-1 fed piece by piece, for data that arrives over time: hexSoFar() tells the digest of everything
// added since it was made (or restarted) and adding goes on after it. One object belongs to one thread at
// a time.
class Sha1Stream {
public:
    Sha1Stream();
    void add(std::string_view bytes);
    void restart();
    std::string hexSoFar() const;

private:
    struct Free {
        void operator()(void* context) const;
    };
    std::unique_ptr<void, Free> context_; // EVP_MD_CTX
};

} // namespace core::digest
