#pragma once
// Property lists (XML or binary) as core::Json, over libplist.
//
// Mapping: dictionary <-> object (member order kept on write, file order on read), array <-> array,
// string <-> string, boolean <-> boolean, integer <-> integer (signed 64-bit), real <-> floating number.
// Dates and data have no JSON type of their own and are one-member objects:
//   date  {"$date": seconds since 1970 (number)}   the file counts from 2001-01-01 00:00:00 UTC
//   data  {"$data": "<Base64 text>"}
// Use makeDate()/dateValue() and makeData()/dataValue() rather than spelling these. JSON null has no
// property-list form: writing a value that holds a null fails.
//
// Files are read whole and written as XML atomically (temporary file, flush, rename), so a reader never
// sees half a file. A missing, empty or unparsable file reads as nothing; readForUpdate() additionally moves
// an unparsable file aside before the caller overwrites it, so that its bytes are never lost.
//
// Thread contract: every function may be called from any thread; they keep no state. Callers that
// read-modify-write one file from several threads hold their own lock around the whole sequence.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace core {

class PropertyList {
public:
    PropertyList() = delete;

    static std::optional<Json> parse(std::string_view bytes);
    static Result<std::string> toXml(const Json& value);
    static Result<std::string> toBinary(const Json& value);

    // Nothing when the file is missing, empty or not a property list.
    static std::optional<Json> read(const std::string& path);
    // As read(); a file that exists with content but does not parse is first moved aside (timestamped).
    static std::optional<Json> readForUpdate(const std::string& path);
    // Writes XML atomically; the old file stays whole when this fails.
    static Status write(const std::string& path, const Json& value);

    static Json makeDate(double secondsSince1970);
    static bool isDate(const Json& value);
    static std::optional<double> dateValue(const Json& value);

    static Json makeData(std::string_view bytes);
    static bool isData(const Json& value);
    static std::optional<std::string> dataValue(const Json& value);
};

} // namespace core
