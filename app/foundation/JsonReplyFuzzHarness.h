#pragma once
// The app's JSON reply parsing (with its nesting cap) driven by untrusted bytes, shared by the libFuzzer
// target (JsonReplyFuzz.cpp) and the test that replays its corpus. What parses is written out again, as
// replies are when they are cached or logged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/foundation/MWUtilityClass.h"

inline bool parseHostileJsonReply(const uint8_t* data, size_t size) {
    auto reply = MWUtilityClass::jsonParser(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) return false;
    (void)reply->dump(-1, ' ', false, core::Json::error_handler_t::replace);
    return true;
}
