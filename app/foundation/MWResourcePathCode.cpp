/*
 * Reorders a path segment and restores it; both directions share swapPairs, which undoes itself
 * when applied twice, so only the order of the steps differs.
 */
#include "app/foundation/MWResourcePathCode.h"

#include <algorithm>
#include <utility>

namespace {

void swapPairs(std::string& s) {
    // Comparing i + 1 avoids size() - 1, which would wrap around on an empty string.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        std::swap(s[i], s[i + 1]);
    }
}

} // namespace

std::string MWResourcePathScramble(const std::string& plain) {
    // "abcde" is reversed to "edcba" and then swapped to "debca", the last character staying put.
    std::string s(plain.rbegin(), plain.rend());
    swapPairs(s);
    return s;
}

std::string MWResourcePathUnscramble(const std::string& scrambled) {
    std::string s = scrambled;
    swapPairs(s);
    std::reverse(s.begin(), s.end());
    return s;
}
