#pragma once
// The fixed character reordering with which the content server scrambles the path segment of resource
// addresses (at most 511 ASCII characters), and its inverse. The server side scrambles, the app
// unscrambles; both keep the length and the characters. Pure functions, any thread.
//
// The reordering: reverse the segment, then swap each pair of neighbours (0,1), (2,3), ... (a last odd
// character stays in place). Unscrambling swaps the pairs back and then reverses.
#include <string>

std::string MWResourcePathScramble(const std::string& plain);
std::string MWResourcePathUnscramble(const std::string& scrambled);
