#pragma once
// Small conversions the app's code uses on data, text and the device. Stateless; any thread.
#include <optional>
#include <string>
#include <vector>

class MWObjectCategories {
public:
    MWObjectCategories() = delete;

    // Appends the UTF-8 bytes of `text` followed by "\r\n" (multipart bodies).
    static void appendStringAndNewLineChar(std::string& data, const std::string& text);
    static void appendStringAndNewLineChar(std::vector<uint8_t>& data, const std::string& text);
    // The bytes as text, nothing when they are not valid UTF-8.
    static std::optional<std::string> UTF8String(const std::string& bytes);
    // The system version every version test compares with (the fixed 7.0 of this platform).
    static float floatVersion();
};
