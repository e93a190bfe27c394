/*
 * Appends CRLF-ended text to string or byte buffers, lets only valid UTF-8 through as text, and
 * answers a fixed system version.
 */
#include "app/foundation/MWObjectCategories.h"

#include "platform/core/Text.h"

void MWObjectCategories::appendStringAndNewLineChar(std::string& data, const std::string& text) {
    data += text;
    data += "\r\n";
}

void MWObjectCategories::appendStringAndNewLineChar(std::vector<uint8_t>& data, const std::string& text) {
    // Copies the bytes without a terminating zero, so "ab" adds four bytes in all.
    data.insert(data.end(), text.begin(), text.end());
    data.push_back('\r');
    data.push_back('\n');
}

std::optional<std::string> MWObjectCategories::UTF8String(const std::string& bytes) {
    if (!core::isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return bytes;
}

float MWObjectCategories::floatVersion() {
    return 7.0f;
}
