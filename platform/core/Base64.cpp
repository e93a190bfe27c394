/*
 * Converts between raw bytes and padded Base64 by handing the work to libsodium, with both
 * directions using the same variant so that one undoes the other.
 */
#include "platform/core/Base64.h"

#include <sodium.h>

namespace core::base64 {

std::string encode(std::string_view bytes) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    // The encoded length counts the NUL: one byte needs 4 characters, so 5 here.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          "\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    // Given an end pointer, libsodium reports success even when it stopped early.
    if (end != text.data() + text.size()) return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace core::base64
