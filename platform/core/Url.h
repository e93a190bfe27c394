#pragma once
// Percent-escaping of text put into addresses. Thread contract: pure functions, any thread.
#include <optional>
#include <string>
#include <string_view>

namespace core::url {

// Escapes the UTF-8 bytes of the text as "%XX" (upper-case hexadecimal): every byte that may not appear in
// an address, and besides those every character of extraReserved (for a query value, typically
// "!*'();:@&=+$,/?%#[]"). Letters, digits and "-._~" are never escaped.
std::string percentEscape(std::string_view text, std::string_view extraReserved = "");
// Replaces every "%XX" by its byte. Nothing when a '%' is not followed by two hexadecimal digits or the
// result is not valid UTF-8.
std::optional<std::string> percentUnescape(std::string_view text);

} // namespace core::url
