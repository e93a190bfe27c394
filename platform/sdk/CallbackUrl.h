#pragma once
// Reading the callback addresses that outside applications open us with. Pure functions, any thread.
#include <optional>
#include <string>

namespace sdk {

// The raw value of a query parameter ("a=1&b=2" after the first "?"); a key without "=" has the empty
// value; nothing when the key is absent. Values are not percent-decoded.
std::optional<std::string> callbackQueryValue(const std::string& url, const std::string& key);

} // namespace sdk
