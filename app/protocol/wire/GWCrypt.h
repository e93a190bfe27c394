#pragma once
// TEA (16 rounds) in the padding and chaining mode of the content server: a random header byte whose low
// three bits give the padding length, random padding and salt, the body, and seven zero bytes that the
// receiver verifies; each 8-byte block is chained to the one before.
//
// Failure contract: decipherment answers nothing when the message does not verify (wrong length, bad
// padding length, non-zero tail): a forged or damaged body is reported, never handed on as zero bytes.
// Key texts: the first 16 bytes are the key; a shorter text is padded with zero bytes.
// Thread contract: pure functions, any thread (random bytes come from libsodium's generator).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/JceStream.h"

// Fills the buffer with random bytes; tests may pass a fixed source to the mode functions.
using TeaRandomSource = std::function<void(uint8_t* buffer, size_t size)>;

// One block; out may be in.
void TeaEncryptECB(const uint8_t* in, const uint8_t* key, uint8_t* out);
void TeaDecryptECB(const uint8_t* in, const uint8_t* key, uint8_t* out);

// The enciphered length of an n-byte message: n + 10 rounded up to a multiple of 8.
size_t teaEncipheredLength(size_t n);
// Writes teaEncipheredLength(inLength) bytes to out and sets *outLength to that count. A null random source
// draws from the cryptographic generator.
void oi_symmetry_encrypt2(const uint8_t* in, size_t inLength, const uint8_t* key, uint8_t* out,
                          size_t* outLength, const TeaRandomSource& random = {});
// *outLength holds the room in out on entry and the plaintext length on success. False when the message does
// not verify; out and *outLength are then unspecified.
bool oi_symmetry_decrypt2(const uint8_t* in, size_t inLength, const uint8_t* key, uint8_t* out,
                          size_t* outLength);

JceBytes TeaEncrypt2(const std::string& key, const uint8_t* data, size_t length);
std::optional<JceBytes> TeaDecrypt2(const std::string& key, const uint8_t* data, size_t length);

class GWCrypt {
public:
    static JceBytes encrypt(JceByteView data, const std::string& key);
    // Nothing when the message does not verify with this key.
    static std::optional<JceBytes> decrypt(JceByteView data, const std::string& key);
};

// The system's three key texts, read from the configuration ("tea.key.stat", "tea.key.cid",
// "tea.key.upload_image"); never logged. A missing or malformed key is logged by name (not value) and
// answered as configured (padding applies), so a misconfiguration shows up as replies that fail to verify.
class GWTeaKeyGenerator {
public:
    static std::string teaKeyOfStat();
    static std::string teaKeyOfCID();
    static std::string teaKeyOfUploadImage();

    // Spells four 32-bit values into up to 16 characters, most significant byte first; a zero byte ends it.
    static std::string getKey(const uint32_t values[4]);
    static std::string getTeaKey(const std::vector<uint32_t>& values);
};
