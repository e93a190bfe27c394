/*
 * Accepts a link by checking its scheme, the first character of its host and then every byte,
 * without parsing the rest.
 */
#include "app/foundation/MWWebAddress.h"

#include <cctype>

namespace {

std::string lowerPrefix(const std::string& text, size_t n) {
    std::string out = text.substr(0, n);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool MWIsWebAddress(const std::string& text) {
    size_t hostStart;
    if (lowerPrefix(text, 7) == "http://") {
        hostStart = 7;
    } else if (lowerPrefix(text, 8) == "https://") {
        hostStart = 8;
    } else {
        return false;
    }
    if (text.size() <= hostStart || text[hostStart] == '/') return false;
    // Read as unsigned, UTF-8 bytes from 0x80 up pass instead of counting as negative.
    for (unsigned char c : text) {
        if (c < 0x21 || c == 0x7f) return false; // no spaces or control characters in a link
    }
    return true;
}
