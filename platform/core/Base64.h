#pragma once
// Standard Base64 (RFC 4648 alphabet, with '=' padding). Thread contract: pure functions, any thread.
#include <optional>
#include <string>
#include <string_view>

namespace core::base64 {

std::string encode(std::string_view bytes);
// Nothing when the text is not valid padded Base64. Line breaks (CR, LF) in the text are ignored.
std::optional<std::string> decode(std::string_view text);

} // namespace core::base64
