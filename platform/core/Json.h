#pragma once
// Free-form data (JSON replies and envelopes, property-list contents, settings values).
#include <nlohmann/json.hpp>

namespace core {

// Ordered, so that members keep the order in which they were set (envelopes are written in a fixed order).
using Json = nlohmann::ordered_json;

} // namespace core
