/*
 * Chooses between the binary and XML codecs and guards both ends of them. Reading a file goes from
 * a size check through readAll() to parse(), which picks the codec by prefix; writing goes through
 * validate(), the binary encoder and an atomic file write. The binary encoder relies on that
 * validation, so toBinary() is the way to reach it. Dates and data travel as one-member objects,
 * which have to be recognised before a value is treated as a dictionary.
 */
#include "platform/core/PropertyList.h"

#include "platform/core/Base64.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyListFormats.h"
#include "platform/core/Text.h"

namespace core {

using namespace plist_detail;

namespace {

// Walks the tree depth first and returns the first error met. The root has depth 0 and depth
// kMaxDepth still passes, the same bound the binary reader applies, so nesting accepted here can
// be read back.
Status validateValue(const Json& v, int depth) {
    if (depth > kMaxDepth) return Error{kDomain, 2, "nested too deeply"};
    if (PropertyList::isDate(v)) return Status::success();
    // An object with the data key but a value that is not text does not count as data: it goes on
    // to the switch and is checked as a plain dictionary.
    if (PropertyList::isData(v)) {
        if (!PropertyList::dataValue(v)) return Error{kDomain, 4, "data is not Base64"};
        return Status::success();
    }
    switch (v.type()) {
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return Status::success();
    case Json::value_t::string:
        if (!isValidUtf8(v.get_ref<const std::string&>())) return Error{kDomain, 7, "a string is not UTF-8"};
        return Status::success();
    case Json::value_t::array:
        for (const auto& item : v) {
            if (Status s = validateValue(item, depth + 1); !s) return s;
        }
        return Status::success();
    case Json::value_t::object:
        for (const auto& [key, item] : v.items()) {
            if (!isValidUtf8(key)) return Error{kDomain, 7, "a key is not UTF-8"};
            if (Status s = validateValue(item, depth + 1); !s) return s;
        }
        return Status::success();
    default:
        return Error{kDomain, 1, "no property-list form for null or binary JSON values"};
    }
}

} // namespace

std::optional<Json> PropertyList::parse(std::string_view bytes) {
    // The size is tested here too, which covers files whose size oversized() could not tell.
    if (bytes.empty() || bytes.size() > kMaxFileBytes) return std::nullopt;
    // Six bytes decide: a list starting with bplist01 goes to the binary reader, which refuses it,
    // and is not tried as XML.
    if (bytes.substr(0, 6) == "bplist") return readBinary(bytes);
    return readXml(bytes);
}

Status PropertyList::validate(const Json& value) {
    return validateValue(value, 0);
}

Result<std::string> PropertyList::toXml(const Json& value) {
    if (Status s = validate(value); !s) return s.error();
    return writeXml(value);
}

Result<std::string> PropertyList::toBinary(const Json& value) {
    if (Status s = validate(value); !s) return s.error();
    return writeBinary(value);
}

namespace {

// Whether the file is too large to be read (logged); a file whose size cannot be told is left to the read.
bool oversized(const std::string& path) {
    auto size = files::fileSize(path);
    if (!size || *size <= PropertyList::kMaxFileBytes) return false;
    LOG_WARN("plist", "property list of " << *size << " bytes is over the limit, not read: " << path);
    return true;
}

} // namespace

std::optional<Json> PropertyList::read(const std::string& path) {
    if (oversized(path)) return std::nullopt;
    auto bytes = files::readAll(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    return parse(*bytes);
}

std::optional<Json> PropertyList::readForUpdate(const std::string& path) {
    if (oversized(path)) {
        files::moveAside(path);
        return std::nullopt;
    }
    auto bytes = files::readAll(path);
    // A missing, unreadable or empty file leaves here and so is not moved aside.
    if (!bytes || bytes->empty()) return std::nullopt;
    auto parsed = parse(*bytes);
    if (!parsed) {
        LOG_WARN("plist", "unreadable property list, keeping a copy aside: " << path);
        files::moveAside(path);
    }
    return parsed;
}

Status PropertyList::write(const std::string& path, const Json& value) {
    // Encoding is complete before the file is touched, so a refused value leaves the old file as
    // it was.
    auto binary = toBinary(value);
    if (!binary) return binary.error();
    return files::writeAtomically(path, binary.value());
}

Json PropertyList::makeDate(double secondsSince1970) {
    return Json{{kDateKey, secondsSince1970}};
}

bool PropertyList::isDate(const Json& value) {
    // The size test has to precede begin(), which refers to no member in an empty object.
    return value.is_object() && value.size() == 1 && value.begin().key() == kDateKey &&
           value.begin()->is_number();
}

std::optional<double> PropertyList::dateValue(const Json& value) {
    if (!isDate(value)) return std::nullopt;
    return value.begin()->get<double>();
}

Json PropertyList::makeData(std::string_view bytes) {
    return Json{{kDataKey, base64::encode(bytes)}};
}

bool PropertyList::isData(const Json& value) {
    return value.is_object() && value.size() == 1 && value.begin().key() == kDataKey &&
           value.begin()->is_string();
}

std::optional<std::string> PropertyList::dataValue(const Json& value) {
    if (!isData(value)) return std::nullopt;
    // isData() looks at the shape alone. Text that is not Base64 fails here, which is how
    // validateValue() finds it.
    return base64::decode(value.begin()->get_ref<const std::string&>());
}

} // namespace core
