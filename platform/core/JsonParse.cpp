/*
 * Measures bracket nesting in one pass without recursion, and lets the parser see only text within
 * the cap.
 */
#include "platform/core/JsonParse.h"

#include <algorithm>
#include <string>

namespace core {

size_t jsonNestingDepth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so in "a\"[" the inner quote does not
            // end the string and the bracket is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // A stray closer at depth 0 is ignored, as the unsigned depth would wrap.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Result<Json> parseJson(std::string_view text, size_t maxDepth) {
    if (jsonNestingDepth(text) > maxDepth) {
        return Error{kJsonErrorDomain, kJsonTooDeep,
                     "nested deeper than " + std::to_string(maxDepth) + " levels"};
    }
    // The last argument turns exceptions off; bad text yields a discarded value instead.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        return Error{kJsonErrorDomain, kJsonMalformed, "not JSON"};
    }
    return value;
}

} // namespace core
