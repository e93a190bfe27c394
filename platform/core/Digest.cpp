/*
 * Computes MD5, SHA-1 and HMAC-SHA1 with OpenSSL, over bytes in memory, a whole file or a running
 * stream. Digests go through one context in a fixed order: initialise, update any number of times,
 * finish. In-memory digests come out as raw bytes, which the hexadecimal variants pass through
 * toHex; the file and stream paths answer hexadecimal text directly.
 */
#include "platform/core/Digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <memory>

namespace core::digest {

namespace {

using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Ends the digest in ctx, which takes no more updates until it is initialised again. The string is
// built with an explicit length because a raw digest may contain zero bytes.
std::string finish(EVP_MD_CTX* ctx) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string digestOf(const EVP_MD* md, std::string_view bytes) {
    MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), md, nullptr);
    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
    return finish(ctx.get());
}

std::optional<std::string> digestOfFile(const EVP_MD* md, const std::string& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), md, nullptr);
    char buffer[1024];
    size_t n = 0;
    // fread answers 0 both at the end and on an error, so ferror must be asked after the loop. An
    // empty file skips the loop and gives the digest of no bytes.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        EVP_DigestUpdate(ctx.get(), buffer, n);
    }
    // A folder opens but fails on read; a read error is not a digest either.
    if (std::ferror(file.get())) return std::nullopt;
    return toHex(finish(ctx.get()));
}

} // namespace

// The header holds the context as void* and so needs no OpenSSL include; the cast back to the real
// type happens here.
void Sha1Stream::Free::operator()(void* context) const {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context));
}

Sha1Stream::Sha1Stream() : context_(EVP_MD_CTX_new()) {
    restart();
}

void Sha1Stream::add(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size());
}

// Initialising the same context again drops everything added so far and reuses the allocation. The
// constructor relies on this to make a new stream ready for add.
void Sha1Stream::restart() {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha1(), nullptr);
}

std::string Sha1Stream::hexSoFar() const {
    // Finished on a copy: the running digest goes on.
    MdContext copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // A failed copy answers an empty string, which cannot be mistaken for the 40 characters of a
    // SHA-1.
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), static_cast<EVP_MD_CTX*>(context_.get())) != 1) return {};
    return toHex(finish(copy.get()));
}

std::string md5(std::string_view bytes) {
    return digestOf(EVP_md5(), bytes);
}
std::string sha1(std::string_view bytes) {
    return digestOf(EVP_sha1(), bytes);
}

std::string hmacSha1(std::string_view key, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string md5Hex(std::string_view bytes) {
    return toHex(md5(bytes));
}
std::string sha1Hex(std::string_view bytes) {
    return toHex(sha1(bytes));
}
std::string hmacSha1Hex(std::string_view key, std::string_view bytes) {
    return toHex(hmacSha1(key, bytes));
}

std::optional<std::string> md5HexOfFile(const std::string& path) {
    return digestOfFile(EVP_md5(), path);
}
std::optional<std::string> sha1HexOfFile(const std::string& path) {
    return digestOfFile(EVP_sha1(), path);
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes must be unsigned: 0xE6 gives 14 and 6, so "e6", while a negative char would index
    // before the table.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

} // namespace core::digest
