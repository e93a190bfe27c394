/*
 * Enciphers byte strings with 16-round TEA in a chained mode and fetches or builds the keys for
 * it. GWCrypt and the TeaEncrypt2 and TeaDecrypt2 functions fit the key to 16 bytes and size the
 * buffers, the oi_symmetry functions add or strip the padding and chain the blocks, and the ECB
 * functions transform one block of 8 bytes. The two directions must agree on layout, byte order
 * and chaining, so a change to one needs its mirror in the other.
 */
#include "app/protocol/wire/GWCrypt.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <mutex>

#include "platform/core/Config.h"
#include "platform/core/Log.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kRounds = 16;

// Big-endian whatever the host's byte order: 01 02 03 04 reads as 0x01020304. store32 is its
// inverse.
uint32_t load32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void secureRandom(uint8_t* buffer, size_t size) {
    static std::once_flag once;
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    std::call_once(once, [] {
        if (sodium_init() < 0) LOG_ERROR("GWCrypt", "libsodium failed to initialise");
    });
    randombytes_buf(buffer, size);
}

// Exactly 16 bytes come out: a shorter key is filled up with zeros and a longer one is cut, so
// bytes after the sixteenth have no effect.
std::array<uint8_t, 16> keyBytes(const std::string& key) {
    std::array<uint8_t, 16> k{};
    std::memcpy(k.data(), key.data(), std::min<size_t>(key.size(), 16));
    return k;
}

void xor8(uint8_t* out, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 8; ++i)
        out[i] = a[i] ^ b[i];
}

} // namespace

void TeaEncryptECB(const uint8_t* in, const uint8_t* key, uint8_t* out) {
    uint32_t y = load32(in), z = load32(in + 4);
    uint32_t k0 = load32(key), k1 = load32(key + 4), k2 = load32(key + 8), k3 = load32(key + 12);
    uint32_t sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        sum += kDelta;
        y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
        z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    store32(out, y);
    store32(out + 4, z);
}

// Runs the rounds of TeaEncryptECB backwards: z is undone before y because it was changed last,
// and sum is lowered only after both have used it.
void TeaDecryptECB(const uint8_t* in, const uint8_t* key, uint8_t* out) {
    uint32_t y = load32(in), z = load32(in + 4);
    uint32_t k0 = load32(key), k1 = load32(key + 4), k2 = load32(key + 8), k3 = load32(key + 12);
    uint32_t sum = kDelta * kRounds; // 0xE3779B90
    for (int i = 0; i < kRounds; ++i) {
        z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
        y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
        sum -= kDelta;
    }
    store32(out, y);
    store32(out + 4, z);
}

// One head byte, two salt bytes and seven zeros make 10, and p fills up to a multiple of 8. For n
// = 0, p is 6 and the result 16; n = 6 needs no padding and also gives 16; n = 7 needs p = 7 and
// gives 24.
size_t teaEncipheredLength(size_t n) {
    size_t p = (8 - (n + 10) % 8) % 8;
    return n + 10 + p;
}

// The caller must provide teaEncipheredLength(inLength) bytes in out, since outLength is only
// written here. Random bytes at the front make equal inputs encipher differently; passing a random
// source makes the result repeatable.
void oi_symmetry_encrypt2(const uint8_t* in, size_t inLength, const uint8_t* key, uint8_t* out,
                          size_t* outLength, const TeaRandomSource& random) {
    size_t p = (8 - (inLength + 10) % 8) % 8;
    size_t total = inLength + 10 + p;
    std::vector<uint8_t> plain(total, 0);
    auto fill = [&](uint8_t* buffer, size_t size) {
        if (random) {
            random(buffer, size);
        } else {
            secureRandom(buffer, size);
        }
    };
    fill(plain.data(), 1 + p + 2);
    // The low three bits tell the receiver how much padding to skip; the upper five stay random.
    plain[0] = static_cast<uint8_t>((plain[0] & 0xF8) | p);
    if (inLength) std::memcpy(plain.data() + 1 + p + 2, in, inLength);
    // The last seven bytes stay zero: the receiver's verification.

    uint8_t prevPlain[8] = {0};  // X(i-1)
    uint8_t prevCipher[8] = {0}; // O(i-1)
    for (size_t off = 0; off < total; off += 8) {
        uint8_t x[8], e[8];
        // Each block is mixed with the previous output before TEA and with the previous TEA input
        // after it, so X(i) = P(i) ^ O(i-1) and O(i) = E(X(i)) ^ X(i-1). Both start as zeros.
        xor8(x, plain.data() + off, prevCipher);
        TeaEncryptECB(x, key, e);
        xor8(out + off, e, prevPlain);
        std::memcpy(prevPlain, x, 8);
        std::memcpy(prevCipher, out + off, 8);
    }
    *outLength = total;
}

// On entry outLength holds the room in out, on success the length of the plain data. On failure
// neither is changed, because the copy comes after every check.
bool oi_symmetry_decrypt2(const uint8_t* in, size_t inLength, const uint8_t* key, uint8_t* out,
                          size_t* outLength) {
    if (inLength % 8 != 0 || inLength < 16) return false;
    std::vector<uint8_t> plain(inLength);
    uint8_t prevX[8] = {0};
    uint8_t prevCipher[8] = {0};
    for (size_t off = 0; off < inLength; off += 8) {
        uint8_t t[8], x[8];
        xor8(t, in + off, prevX);
        TeaDecryptECB(t, key, x);
        xor8(plain.data() + off, x, prevCipher);
        std::memcpy(prevX, x, 8);
        std::memcpy(prevCipher, in + off, 8);
    }
    size_t p = plain[0] & 0x07;
    // Matters for the shortest input: 16 bytes with p = 7 would need 17, and the subtraction below
    // would wrap around.
    if (inLength < p + 10) return false;
    size_t m = inLength - p - 10;
    if (m > *outLength) return false;
    // A wrong key or altered data normally shows up here, as non-zero bytes where the sender put
    // seven zeros.
    for (size_t i = inLength - 7; i < inLength; ++i) {
        if (plain[i] != 0) return false;
    }
    if (m) std::memcpy(out, plain.data() + 1 + p + 2, m);
    *outLength = m;
    return true;
}

JceBytes TeaEncrypt2(const std::string& key, const uint8_t* data, size_t length) {
    auto k = keyBytes(key);
    JceBytes out(teaEncipheredLength(length));
    size_t written = out.size();
    oi_symmetry_encrypt2(data, length, k.data(), out.data(), &written);
    out.resize(written);
    return out;
}

std::optional<JceBytes> TeaDecrypt2(const std::string& key, const uint8_t* data, size_t length) {
    auto k = keyBytes(key);
    // The plain data is at least 10 bytes shorter than the input, so this is always room enough.
    // Empty plain data gives an empty vector, not nullopt.
    JceBytes out(length);
    size_t room = length;
    if (!oi_symmetry_decrypt2(data, length, k.data(), out.data(), &room)) return std::nullopt;
    out.resize(room);
    return out;
}

JceBytes GWCrypt::encrypt(JceByteView data, const std::string& key) {
    return TeaEncrypt2(key, data.data(), data.size());
}

std::optional<JceBytes> GWCrypt::decrypt(JceByteView data, const std::string& key) {
    return TeaDecrypt2(key, data.data(), data.size());
}

namespace {

std::string configuredKey(const char* name) {
    // A key of the wrong length is logged but still returned as configured.
    std::string key = core::Config::shared().string(name);
    if (key.size() != 16)
        LOG_ERROR("GWCrypt", "the key \"" << name << "\" is missing or not 16 characters long");
    return key;
}

} // namespace

std::string GWTeaKeyGenerator::teaKeyOfStat() {
    return configuredKey("tea.key.stat");
}
std::string GWTeaKeyGenerator::teaKeyOfCID() {
    return configuredKey("tea.key.cid");
}
std::string GWTeaKeyGenerator::teaKeyOfUploadImage() {
    return configuredKey("tea.key.upload_image");
}

// Reads the four words as 16 bytes, highest byte first, and stops at the first zero byte. A first
// word of 0x41424300 gives "ABC", whatever the other words hold.
std::string GWTeaKeyGenerator::getKey(const uint32_t values[4]) {
    std::string key;
    for (int i = 0; i < 16; ++i) {
        char c = static_cast<char>((values[i / 4] >> (8 * (3 - i % 4))) & 0xFF);
        if (c == 0) break;
        key.push_back(c);
    }
    return key;
}

// Values after the fourth are ignored and missing ones count as zero, which ends the key there:
// two values give at most 8 characters.
std::string GWTeaKeyGenerator::getTeaKey(const std::vector<uint32_t>& values) {
    uint32_t v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < values.size(); ++i)
        v[i] = values[i];
    return getKey(v);
}
