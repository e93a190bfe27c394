#pragma once
// MWMCCommon: file digests, file sizes and query addresses for the upload paths.
// Thread contract: class methods without state; any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWMCCommon {
public:
    MWMCCommon() = delete;

    // MD5 / SHA-1 of the file's bytes as 32 / 40 lower-case hexadecimal digits; nothing when the file
    // cannot be read (a failure is never answered as if it were a digest).
    static std::optional<std::string> md5WithFilePath(const std::string& path);
    static std::optional<std::string> SHA1WithFilePath(const std::string& path);
    // The file's size; 0 when it does not exist.
    static uint64_t fileSizeWithFilePath(const std::string& path);
    // The base address, then "?" and "key=value" pairs joined with "&" in the object's member order, each
    // value percent-escaped as UTF-8 (besides what may not stand in an address, "!*'();:@&=+$,/?%#[]");
    // keys are not escaped. A null params gives the base unchanged; an empty object the base and "?".
    // Values that are not strings are written as their JSON text.
    static std::string generateURL(const std::string& base, const core::Json& params);
};
