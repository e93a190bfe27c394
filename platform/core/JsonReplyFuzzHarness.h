#pragma once
// The JSON reply parsing of the app (core::parseJson with its nesting cap) driven by untrusted bytes, shared
// by the libFuzzer target (JsonReplyFuzz.cpp) and the test that replays its corpus. What parses is written
// out again, as replies are when they are cached or logged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/JsonParse.h"

inline bool parseHostileJsonReply(const uint8_t* data, size_t size) {
    auto reply = core::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply || !reply->is_object()) return false; // replies are objects
    (void)reply->dump(-1, ' ', false, core::Json::error_handler_t::replace);
    return true;
}
