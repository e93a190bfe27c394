#pragma once
// Property lists (XML or binary) as core::Json, read and written by our own bounded encoders.
//
//     auto prefs = core::PropertyList::read(path);          // nothing when missing or unreadable
//     core::PropertyList::write(path, Json{{"count", 3}});  // binary, atomically
//
// Mapping: dictionary <-> object (member order kept on write, file order on read), array <-> array (a
// set reads as an array), string <-> string (UTF-8; NUL and CR kept), boolean <-> boolean, integer <->
// integer (signed 64-bit, or unsigned above INT64_MAX up to 2^64-1), real <-> floating number.
// Dates and data have no JSON type of their own and are one-member objects:
//   date  {"$date": seconds since 1970 (number)}   the file counts from 2001-01-01 00:00:00 UTC
//   data  {"$data": "<Base64 text>"}
// Use makeDate()/dateValue() and makeData()/dataValue() rather than spelling these. JSON null has no
// property-list form, nor do strings that are not UTF-8: writing a value that holds one fails.
//
// Reading never trusts the bytes: every offset, count, reference and length is checked, nesting is
// limited (256 levels), references that loop are refused, and what a file may expand to is bounded by
// its size; such a file reads as nothing. Binary files keep every value exactly (any date, any 64-bit
// integer, any string), so files are written binary; toXml() is for people and peers that want text (it
// refuses strings holding control characters other than tab, line feed and carriage return, which XML
// cannot carry, and writes a carriage return as a character reference so that it reads back as one).
//
// Files are read whole and written atomically (temporary file, flush, rename), so a reader never sees
// half a file. A missing, empty or unparsable file reads as nothing; readForUpdate() additionally moves
// an unparsable file aside before the caller overwrites it, so that its bytes are never lost. A file over
// kMaxFileBytes counts as unparsable and is never loaded: its size is looked at before any byte is read,
// so a runaway file (a preferences file grown to a gigabyte) costs neither the memory nor the time.
//
// Thread contract: every function may be called from any thread; they keep no state. Callers that
// read-modify-write one file from several threads hold their own lock around the whole sequence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace core {

class PropertyList {
public:
    PropertyList() = delete;

    // The largest file (and byte string) that is read; the app's own lists are a few kilobytes.
    static constexpr uint64_t kMaxFileBytes = 8u * 1024 * 1024;

    // Binary ("bplist00") or XML, told apart by the first bytes. The entry for untrusted bytes; more than
    // kMaxFileBytes read as nothing.
    static std::optional<Json> parse(std::string_view bytes);
    // Whether the value has a property-list form (see above); the error says what has none.
    static Status validate(const Json& value);
    static Result<std::string> toXml(const Json& value);
    static Result<std::string> toBinary(const Json& value);

    // Nothing when the file is missing, empty, over kMaxFileBytes or not a property list.
    static std::optional<Json> read(const std::string& path);
    // As read(); a file that exists with content but does not parse is first moved aside (timestamped).
    static std::optional<Json> readForUpdate(const std::string& path);
    // Writes a binary property list atomically; the old file stays whole when this fails.
    static Status write(const std::string& path, const Json& value);

    static Json makeDate(double secondsSince1970);
    static bool isDate(const Json& value);
    static std::optional<double> dateValue(const Json& value);

    static Json makeData(std::string_view bytes);
    static bool isData(const Json& value);
    static std::optional<std::string> dataValue(const Json& value);
};

} // namespace core
