#pragma once
// Text helpers. Text is UTF-8; the platform's string length and ranges count UTF-16 code units, which is
// what the app's length limits and cuts mean. Pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Whether `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// The length in UTF-16 code units (a character outside the Basic Multilingual Plane counts 2). Ill-formed
// bytes count one unit each (as the replacement character would).
size_t utf16Length(std::string_view text);

// The longest prefix of at most `maxUnits` UTF-16 code units that does not split a character (a surrogate
// pair is never cut in half).
std::string utf16Prefix(std::string_view text, size_t maxUnits);

// The part starting at UTF-16 unit `start` of at most `length` units, widened or narrowed so as not to split
// a character: a start inside a pair moves past it, an end inside a pair moves before it.
std::string utf16Substring(std::string_view text, size_t start, size_t length);

std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);
// Appends one code point (at most U+10FFFF, not a surrogate: the caller checks) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Removes leading and trailing ASCII white space and newlines (space, \t, \n, \v, \f, \r).
std::string trimWhitespace(std::string_view text);

// Text made safe inside an HTML element or a double-quoted attribute: & < > " as entities.
std::string htmlEscape(std::string_view text);

// Text kept on one line of a line-based answer: the ASCII control characters (U+0000..U+001F and U+007F)
// written as \n, \r, \t or \xNN, and each byte of an ill-formed UTF-8 sequence as \xNN; everything else,
// well-formed UTF-8 included, as it stands.
std::string escapeControlCharacters(std::string_view text);
// The text as UTF-8 whatever it held: each byte of an ill-formed sequence written as \xNN, everything else
// (line breaks included) as it stands.
std::string escapeIllFormedUtf8(std::string_view text);

} // namespace core
