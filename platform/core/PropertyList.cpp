#include "platform/core/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/core/Base64.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace core {

namespace {

constexpr const char* kDomain = "core.plist";
constexpr const char* kDateKey = "$date";
constexpr const char* kDataKey = "$data";

struct PlistFree {
    void operator()(void* p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Json> toJson(plist_t node, int depth) {
    if (node == nullptr || depth > 256) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return Json(v != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer in 64 bits; negative numbers come back as their two's complement.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return Json(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return Json(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return Json(std::string(p != nullptr ? p : "", p != nullptr ? length : 0));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return PropertyList::makeDate(fromSecondsSince2001(sec + usec / 1e6));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return PropertyList::makeData(std::string_view(p != nullptr ? p : "", p != nullptr ? length : 0));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return Json(v);
    }
    case PLIST_ARRAY: {
        Json out = Json::array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = toJson(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        return out;
    }
    case PLIST_DICT: {
        Json out = Json::object();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (value == nullptr) {
                std::free(key);
                break;
            }
            auto item = toJson(value, depth + 1);
            std::string k = key != nullptr ? key : "";
            std::free(key);
            if (!item) {
                std::free(it);
                return std::nullopt;
            }
            out[k] = std::move(*item);
        }
        std::free(it);
        return out;
    }
    default:
        return std::nullopt;
    }
}

Result<PlistPtr> fromJson(const Json& v, int depth) {
    if (depth > 256) return Error{kDomain, 2, "nested too deeply"};
    if (PropertyList::isDate(v)) {
        double s = secondsSince2001(*PropertyList::dateValue(v));
        double whole = std::floor(s);
        if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
            return Error{kDomain, 3, "date out of range"};
        }
        return PlistPtr(plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((s - whole) * 1e6)));
    }
    if (PropertyList::isData(v)) {
        auto bytes = PropertyList::dataValue(v);
        if (!bytes) return Error{kDomain, 4, "data is not Base64"};
        return PlistPtr(plist_new_data(bytes->data(), bytes->size()));
    }
    switch (v.type()) {
    case Json::value_t::boolean:
        return PlistPtr(plist_new_bool(v.get<bool>() ? 1 : 0));
    case Json::value_t::number_integer:
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(v.get<int64_t>())));
    case Json::value_t::number_unsigned:
        return PlistPtr(plist_new_uint(v.get<uint64_t>()));
    case Json::value_t::number_float:
        return PlistPtr(plist_new_real(v.get<double>()));
    case Json::value_t::string:
        return PlistPtr(plist_new_string(v.get_ref<const std::string&>().c_str()));
    case Json::value_t::array: {
        PlistPtr out(plist_new_array());
        for (const auto& item : v) {
            auto child = fromJson(item, depth + 1);
            if (!child) return child.error();
            plist_array_append_item(out.get(), child.value().release());
        }
        return out;
    }
    case Json::value_t::object: {
        PlistPtr out(plist_new_dict());
        for (const auto& [key, item] : v.items()) {
            auto child = fromJson(item, depth + 1);
            if (!child) return child.error();
            plist_dict_set_item(out.get(), key.c_str(), child.value().release());
        }
        return out;
    }
    default:
        return Error{kDomain, 1, "no property-list form for null or binary JSON values"};
    }
}

} // namespace

std::optional<Json> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr holder(root);
    return toJson(root, 0);
}

Result<std::string> PropertyList::toXml(const Json& value) {
    auto node = fromJson(value, 0);
    if (!node) return node.error();
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.value().get(), &xml, &length);
    if (xml == nullptr) return Error{kDomain, 5, "cannot serialise"};
    std::string out(xml, length);
    plist_to_xml_free(xml);
    return out;
}

Result<std::string> PropertyList::toBinary(const Json& value) {
    auto node = fromJson(value, 0);
    if (!node) return node.error();
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.value().get(), &bin, &length);
    if (bin == nullptr) return Error{kDomain, 5, "cannot serialise"};
    std::string out(bin, length);
    plist_to_bin_free(bin);
    return out;
}

std::optional<Json> PropertyList::read(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    return parse(*bytes);
}

std::optional<Json> PropertyList::readForUpdate(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    auto parsed = parse(*bytes);
    if (!parsed) {
        LOG_WARN("plist", "unreadable property list, keeping a copy aside: " << path);
        files::moveAside(path);
    }
    return parsed;
}

Status PropertyList::write(const std::string& path, const Json& value) {
    auto xml = toXml(value);
    if (!xml) return xml.error();
    return files::writeAtomically(path, xml.value());
}

Json PropertyList::makeDate(double secondsSince1970) {
    return Json{{kDateKey, secondsSince1970}};
}

bool PropertyList::isDate(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDateKey) && value[kDateKey].is_number();
}

std::optional<double> PropertyList::dateValue(const Json& value) {
    if (!isDate(value)) return std::nullopt;
    return value[kDateKey].get<double>();
}

Json PropertyList::makeData(std::string_view bytes) {
    return Json{{kDataKey, base64::encode(bytes)}};
}

bool PropertyList::isData(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDataKey) && value[kDataKey].is_string();
}

std::optional<std::string> PropertyList::dataValue(const Json& value) {
    if (!isData(value)) return std::nullopt;
    return base64::decode(value[kDataKey].get_ref<const std::string&>());
}

} // namespace core
