#pragma once
// The JCE structure base. A structure is a plain struct deriving from JceObjectV2 that lists its fields once,
// in a static table (JCE_STRUCT); templates generate packing, unpacking, the JSON description and the field
// declarations ("jcev2_p_<tag>_<r|o>_<name>[__x_<element types>]") from that table.
//
//     struct SListenStory : JceObjectV2 {
//         uint32_t uID = 0;
//         uint32_t uCount = 0;
//         JCE_STRUCT(SListenStory, JCE_R(0, uID), JCE_R(1, uCount))
//     };
//     JCE_DEFINE(SListenStory)   // once, in the .cpp of the group
//
// Member types and how they travel: integers (not uint64_t) and bool as integer fields, float and double,
// std::string as text, JceBytes as a byte list, std::vector<T> as a list, std::map<K, V> as a map, another
// structure as a nested structure, std::optional<T> for a field that may be absent (not written while empty,
// left as is when the reply lacks it). Numbers and bools are always written, optional or not.
//
// Failure contract: toData() and fromData() answer nothing when an encode or decode check fails; the
// exception raised inside (JceException) never leaves them. The same holds for the archive's entry points.
//
// Keyed archiving keeps a structure as its encoded fields, one data object under the key "data":
//
//     auto bytes = story.archivedData();                 // a binary property list
//     auto back = JceObject::unarchive<SStory>(*bytes);  // nothing unless it is an archive of an SStory
//
// Unarchiving does not give the structure its defaults first (every field starts plain: 0, empty text and
// containers, absent optionals), so what comes back is what was archived, an optional field left out
// included.
// Thread contract: a structure is plain data, used by one thread at a time; the registry is immutable after
// its first (thread-safe) use.
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/protocol/wire/JceStream.h"
#include "platform/core/Json.h"

class JceObject {
public:
    virtual ~JceObject() = default;

    // "GW." + class name for the generated structures; empty in the root.
    virtual std::string jceType() const { return {}; }
    virtual void pack(JceOutputStream& os) const;
    virtual void unpack(JceInputStream& is);
    // A readable form of the fields, keyed by their declarations.
    virtual core::Json toJson() const { return core::Json::object(); }

    // The encoded fields, or nothing when a check fails (for example a required field left empty).
    std::optional<JceBytes> toData() const;
    // Fills this object from data; false when decoding fails (the object may then hold part of the data:
    // use the class form below to get all or nothing).
    bool fromData(JceByteView data);
    // Class form: nothing for empty data or a failed decode, never a half-filled object.
    template <typename T> static std::optional<T> fromData(JceByteView data) {
        if (data.empty()) return std::nullopt;
        T object;
        if (!static_cast<JceObject&>(object).fromData(data)) return std::nullopt;
        return object;
    }
    std::string description() const;

    // ---- Keyed archiving ----
    static constexpr const char* kArchiveDataKey = "data";
    static constexpr const char* kArchiveClassKey = "$class";
    // The keyed archive: the toData() bytes as one data object (core::PropertyList::makeData) under
    // kArchiveDataKey; nothing when the object does not encode.
    std::optional<core::Json> encodeWithCoder() const;
    // Gives every field its plain value (jceClear(): not the structure's defaults), then fills the object
    // from the archive's data object. False when the archive holds no data object or its bytes do not
    // decode (the object may then hold part of them: use unarchive() to get all or nothing).
    bool initWithCoder(const core::Json& coder);
    // The keyed archive with the class name under kArchiveClassKey, as a binary property list; nothing
    // when the object does not encode.
    std::optional<std::string> archivedData() const;
    // Reads an archive of this object's class into it (see initWithCoder); false for bytes that are not
    // an archive of this class, or whose data does not decode.
    bool initWithArchivedData(std::string_view bytes);
    // Class form: nothing unless the bytes are an archive of a T whose data decodes.
    template <typename T> static std::optional<T> unarchive(std::string_view bytes) {
        T object;
        if (!static_cast<JceObject&>(object).initWithArchivedData(bytes)) return std::nullopt;
        return object;
    }
    // Sets every field to its plain value: 0, empty text and containers, absent optionals, and nested
    // structures themselves plain. Generated for each structure; the root has no fields.
    virtual void jceClear() {}
    // The class name the archive records: jceType() without its "GW." prefix ("SStory").
    std::string archiveClassName() const;

    bool operator==(const JceObject&) const = default;
};

class JceObjectV2 : public JceObject {
public:
    bool operator==(const JceObjectV2&) const = default;
};

template <typename T>
concept JceStructure = std::derived_from<T, JceObject> && requires {
    T::jceClassName();
};

// ---------------------------------------------------------------------------------------- descriptors

// An element descriptor parsed from a declaration's extension: a class ("NSNumber", "NSString", "NSData" or
// a structure class), a list of one descriptor, or a map of a key and a value descriptor.
struct JcePair {
    enum class Kind { Class, List, Map };
    Kind kind = Kind::Class;
    std::string className;          // Class
    std::shared_ptr<JcePair> key;   // Map
    std::shared_ptr<JcePair> value; // List (element) and Map

    // Parses one descriptor ("ONSNumber", "VOSStory", "M09ONSStringONSData"); raises JceException("0").
    static JcePair analyzeExtStr(const std::string& ext);
    // A whole field extension: under 128 characters and a list or map; raises JceException otherwise.
    static JcePair pairFromExtStr(const std::string& ext);
    // A class: its name. A list or map: "<key, value>" with the class names of its two parts, "(null)"
    // for a list's missing key and "JcePair" for a part that is itself a list or map.
    std::string description() const;
};

// One parsed field declaration.
struct JcePropertyInfo {
    int32_t tag = 0;
    uint8_t flag = 0; // 1 when required
    std::string name; // the getter name, "jce_" + field name
    // The field's type text: a scalar letter ("c" "C" "B" "s" "S" "i" "I" "q" "f" "d"), or "@" and the
    // quoted class name of an object field ("@\"NSString\"", "@\"NSArray\"", "@\"SStory\"").
    std::string type;
    std::optional<JcePair> ext;

    // Parses "jcev2_p_<tag>_<r|o>_<name>[__x_<ext>]" of a field of type `type`; nothing when the text does
    // not follow the grammar.
    static std::optional<JcePropertyInfo> parse(const std::string& declaration, std::string type = {});
    int compareWithTag(const JcePropertyInfo& other) const {
        return tag < other.tag ? -1 : (tag > other.tag ? 1 : 0);
    }
    // The field as a block of five lines: tag, required, name, type, ext ("(null)" when there is none).
    std::string description() const;
};

// ---------------------------------------------------------------------------------------- field traits

namespace jce {

template <typename T> struct Traits;

template <typename T>
concept Integer = std::integral<T> && !std::same_as<T, uint64_t> && !std::same_as<T, unsigned long long>;

template <Integer T> struct Traits<T> {
    static constexpr bool container = false;
    static std::string descriptor() { return "ONSNumber"; }
    static std::string type() {
        if constexpr (std::same_as<T, bool>) {
            return "B";
        } else if constexpr (sizeof(T) == 1) {
            return std::is_signed_v<T> ? "c" : "C";
        } else if constexpr (sizeof(T) == 2) {
            return std::is_signed_v<T> ? "s" : "S";
        } else if constexpr (sizeof(T) == 4) {
            return std::is_signed_v<T> ? "i" : "I";
        } else {
            return "q";
        }
    }
    static bool present(const T&) { return true; }
    static void write(JceOutputStream& os, const T& v, int tag, bool) {
        os.writeInt(static_cast<int64_t>(v), tag);
    }
    static bool read(JceInputStream& is, T& out, int tag, bool required) {
        auto n = is.readNumber(tag, required);
        if (!n) return false;
        if constexpr (std::same_as<T, bool>) {
            out = n->isReal() ? n->real != 0 : n->integer != 0;
        } else {
            out = n->as<T>();
        }
        return true;
    }
    static core::Json toJson(const T& v) { return v; }
};

template <std::floating_point T> struct Traits<T> {
    static constexpr bool container = false;
    static std::string descriptor() { return "ONSNumber"; }
    static std::string type() { return std::same_as<T, float> ? "f" : "d"; }
    static bool present(const T&) { return true; }
    static void write(JceOutputStream& os, const T& v, int tag, bool) {
        if constexpr (std::same_as<T, float>) {
            os.writeFloat(v, tag);
        } else {
            os.writeDouble(static_cast<double>(v), tag);
        }
    }
    static bool read(JceInputStream& is, T& out, int tag, bool required) {
        auto n = is.readNumber(tag, required);
        if (!n) return false;
        out = n->as<T>();
        return true;
    }
    static core::Json toJson(const T& v) { return v; }
};

template <> struct Traits<JceNumber> {
    static constexpr bool container = false;
    static std::string descriptor() { return "ONSNumber"; }
    static std::string type() { return "@\"NSNumber\""; }
    static bool present(const JceNumber&) { return true; }
    static void write(JceOutputStream& os, const JceNumber& v, int tag, bool) { os.writeNumber(v, tag); }
    static bool read(JceInputStream& is, JceNumber& out, int tag, bool required) {
        auto n = is.readNumber(tag, required);
        if (!n) return false;
        out = *n;
        return true;
    }
    static core::Json toJson(const JceNumber& v) {
        return v.isReal() ? core::Json(v.real) : core::Json(v.integer);
    }
};

template <> struct Traits<std::string> {
    static constexpr bool container = false;
    static std::string descriptor() { return "ONSString"; }
    static std::string type() { return "@\"NSString\""; }
    static bool present(const std::string&) { return true; }
    static void write(JceOutputStream& os, const std::string& v, int tag, bool) { os.writeString(v, tag); }
    static bool read(JceInputStream& is, std::string& out, int tag, bool required) {
        auto s = is.readString(tag, required);
        if (!s) return false;
        out = std::move(*s);
        return true;
    }
    static core::Json toJson(const std::string& v) { return v; }
};

template <> struct Traits<JceBytes> {
    static constexpr bool container = false;
    static std::string descriptor() { return "ONSData"; }
    static std::string type() { return "@\"NSData\""; }
    static bool present(const JceBytes&) { return true; }
    static void write(JceOutputStream& os, const JceBytes& v, int tag, bool) { os.writeData(v, tag); }
    static bool read(JceInputStream& is, JceBytes& out, int tag, bool required) {
        auto d = is.readData(tag, required);
        if (!d) return false;
        out = std::move(*d);
        return true;
    }
    static core::Json toJson(const JceBytes& v);
};

template <JceStructure T> struct Traits<T> {
    static constexpr bool container = false;
    static std::string descriptor() { return std::string("O") + T::jceClassName(); }
    static std::string type() { return std::string("@\"") + T::jceClassName() + "\""; }
    static bool present(const T&) { return true; }
    static void write(JceOutputStream& os, const T& v, int tag, bool) {
        os.beginStruct(tag);
        v.pack(os);
        os.endStruct();
    }
    // The structure's own memory lies inside its parent (a field, or a list slot charged by the list).
    static bool read(JceInputStream& is, T& out, int tag, bool required) {
        if (!is.beginField(tag, required, JCE_TYPE_STRUCT_S, "_headType == JCE_TYPE_STRUCT_S")) return false;
        // Fields the reply lacks take their defaults, not what out held before.
        out = T{};
        unpackBody(is, out);
        return true;
    }
    // Into a freshly made value (a new list slot): no reset needed.
    static bool readFresh(JceInputStream& is, T& out, int tag, bool required) {
        if (!is.beginField(tag, required, JCE_TYPE_STRUCT_S, "_headType == JCE_TYPE_STRUCT_S")) return false;
        unpackBody(is, out);
        return true;
    }
    static void unpackBody(JceInputStream& is, T& out) {
        JceInputStream::DepthGuard guard(is);
        out.unpack(is);
        is.skipToStructEnd();
    }
    static core::Json toJson(const T& v) { return v.toJson(); }
};

template <typename T> struct Traits<std::vector<T>> {
    static constexpr bool container = true;
    static std::string descriptor() { return "V" + Traits<T>::descriptor(); }
    static std::string type() { return "@\"NSArray\""; }
    static bool present(const std::vector<T>&) { return true; }
    static void write(JceOutputStream& os, const std::vector<T>& v, int tag, bool) {
        os.writeTag(tag, JCE_TYPE_LIST);
        os.writeInt(static_cast<int64_t>(v.size()), 0);
        for (const T& e : v)
            Traits<T>::write(os, e, 0, true);
    }
    static bool read(JceInputStream& is, std::vector<T>& out, int tag, bool required) {
        if (!is.beginField(tag, required, JCE_TYPE_LIST, "_headType == JCE_TYPE_LIST")) return false;
        JceInputStream::DepthGuard guard(is);
        size_t count = is.readCount(1);
        // The whole storage is charged before it is allocated, once, at its final size.
        is.chargeSlots(count, sizeof(T));
        std::vector<T> list;
        list.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            T& element = list.emplace_back();
            bool read;
            if constexpr (JceStructure<T>) {
                read = Traits<T>::readFresh(is, element, 0, true);
            } else {
                read = Traits<T>::read(is, element, 0, true);
            }
            // An element that reads as nothing (text that is not UTF-8) cannot be held in a list.
            if (!read) throw JceException("0");
        }
        out = std::move(list);
        return true;
    }
    static core::Json toJson(const std::vector<T>& v) {
        core::Json a = core::Json::array();
        for (const T& e : v)
            a.push_back(Traits<T>::toJson(e));
        return a;
    }
};

std::string mapDescriptor(const std::string& key, const std::string& value);

template <typename K, typename V> struct Traits<std::map<K, V>> {
    static constexpr bool container = true;
    static std::string descriptor() {
        return mapDescriptor(Traits<K>::descriptor(), Traits<V>::descriptor());
    }
    static std::string type() { return "@\"NSDictionary\""; }
    static bool present(const std::map<K, V>&) { return true; }
    static void write(JceOutputStream& os, const std::map<K, V>& m, int tag, bool) {
        os.writeTag(tag, JCE_TYPE_MAP);
        os.writeInt(static_cast<int64_t>(m.size()), 0);
        for (const auto& [k, v] : m) {
            Traits<K>::write(os, k, 0, true);
            Traits<V>::write(os, v, 1, true);
        }
    }
    static bool read(JceInputStream& is, std::map<K, V>& out, int tag, bool required) {
        if (!is.beginField(tag, required, JCE_TYPE_MAP, "_headType == JCE_TYPE_MAP")) return false;
        JceInputStream::DepthGuard guard(is);
        size_t count = is.readCount(2);
        std::map<K, V> map;
        for (size_t i = 0; i < count; ++i) {
            // A tree node: the pair and the node's links.
            is.charge(sizeof(std::pair<const K, V>) + 32);
            K key{};
            V value{};
            if (!Traits<K>::read(is, key, 0, true)) throw JceException("0");
            if (!Traits<V>::read(is, value, 1, true)) throw JceException("0");
            map.insert_or_assign(std::move(key), std::move(value));
        }
        out = std::move(map);
        return true;
    }
    static core::Json toJson(const std::map<K, V>& m) {
        core::Json o = core::Json::object();
        for (const auto& [k, v] : m)
            o[Traits<K>::toJson(k).dump()] = Traits<V>::toJson(v);
        return o;
    }
};

template <typename T> struct Traits<std::optional<T>> {
    static constexpr bool container = Traits<T>::container;
    static std::string descriptor() { return Traits<T>::descriptor(); }
    static std::string type() { return Traits<T>::type(); }
    static bool present(const std::optional<T>& v) { return v.has_value(); }
    static void write(JceOutputStream& os, const std::optional<T>& v, int tag, bool required) {
        if (!v) {
            if (required) throw JceException("required == NO");
            return;
        }
        Traits<T>::write(os, *v, tag, required);
    }
    static bool read(JceInputStream& is, std::optional<T>& out, int tag, bool required) {
        T value{};
        if (!Traits<T>::read(is, value, tag, required)) return false;
        out = std::move(value);
        return true;
    }
    static core::Json toJson(const std::optional<T>& v) { return v ? Traits<T>::toJson(*v) : core::Json(); }
};

// One entry of a structure's field table.
template <typename C, typename M> struct Field {
    int tag;
    bool required;
    const char* name;
    M C::*member;
};

template <typename C, typename M>
constexpr Field<C, M> field(int tag, bool required, const char* name, M C::*member) {
    return {tag, required, name, member};
}

template <typename C, typename M> std::string declaration(const Field<C, M>& f) {
    std::string d = "jcev2_p_" + std::to_string(f.tag) + (f.required ? "_r_" : "_o_") + f.name;
    if (Traits<M>::container) d += "__x_" + Traits<M>::descriptor();
    return d;
}

template <typename C> constexpr bool tagsAscending() {
    constexpr auto fields = C::jceFields();
    return std::apply(
        [](const auto&... f) {
            int last = -1;
            bool ok = true;
            ((ok = ok && f.tag > last && f.tag <= 255, last = f.tag), ...);
            return ok;
        },
        fields);
}

template <typename C> void packFields(const C& object, JceOutputStream& os) {
    std::apply(
        [&](const auto&... f) {
            (Traits<std::remove_cvref_t<decltype(object.*(f.member))>>::write(os, object.*(f.member), f.tag,
                                                                              f.required),
             ...);
        },
        C::jceFields());
}

template <typename C> void unpackFields(C& object, JceInputStream& is) {
    std::apply(
        [&](const auto&... f) {
            (Traits<std::remove_cvref_t<decltype(object.*(f.member))>>::read(is, object.*(f.member), f.tag,
                                                                             f.required),
             ...);
        },
        C::jceFields());
}

template <typename C> core::Json fieldsToJson(const C& object) {
    core::Json o = core::Json::object();
    std::apply(
        [&](const auto&... f) {
            ((o[declaration(f)] =
                  Traits<std::remove_cvref_t<decltype(object.*(f.member))>>::toJson(object.*(f.member))),
             ...);
        },
        C::jceFields());
    return o;
}

template <typename C> std::vector<std::string> declarations() {
    return std::apply([](const auto&... f) { return std::vector<std::string>{declaration(f)...}; },
                      C::jceFields());
}

// The parsed declarations with their type texts, in tag order.
template <typename C> std::vector<JcePropertyInfo> propertyInfos() {
    return std::apply(
        [](const auto&... f) {
            return std::vector<JcePropertyInfo>{
                JcePropertyInfo::parse(
                    declaration(f),
                    Traits<std::remove_cvref_t<decltype(std::declval<C&>().*(f.member))>>::type())
                    .value()...};
        },
        C::jceFields());
}

template <typename M> void clearValue(M& value) {
    value = M{};
    if constexpr (JceStructure<M>) value.jceClear();
}

template <typename C> void clearFields(C& object) {
    std::apply([&](const auto&... f) { (clearValue(object.*(f.member)), ...); }, C::jceFields());
}

} // namespace jce

// ---------------------------------------------------------------------------------------- registry

// Structure classes by name, so that a response class named at run time ("SGetAgePlansResp", or its type
// name "GW.SGetAgePlansResp") can be made and decoded.
class JceRegistry {
public:
    struct Entry {
        std::string className;
        std::function<std::shared_ptr<JceObject>()> make;
        std::vector<std::string> declarations;
        std::vector<JcePropertyInfo> properties; // the declarations parsed, with their type texts
    };

    static const JceRegistry& shared();

    // Nothing when no class has that name.
    const Entry* find(const std::string& classOrTypeName) const;
    std::shared_ptr<JceObject> create(const std::string& classOrTypeName) const;
    // A new instance of the named class filled from data; null for an unknown class or a failed decode.
    std::shared_ptr<JceObject> decode(const std::string& classOrTypeName, JceByteView data) const;
    // The structure archived in `bytes` (JceObject::archivedData), of the class the archive names; null
    // for bytes that are no such archive, an unknown class, or data that does not decode.
    std::shared_ptr<JceObject> unarchive(std::string_view bytes) const;
    const std::map<std::string, Entry>& entries() const { return entries_; }

    template <JceStructure T> void add() {
        entries_[T::jceClassName()] = Entry{T::jceClassName(), [] { return std::make_shared<T>(); },
                                            jce::declarations<T>(), jce::propertyInfos<T>()};
    }

private:
    JceRegistry();
    std::map<std::string, Entry> entries_;
};

// ---------------------------------------------------------------------------------------- enumerations

// Base of the classes that name enumeration values. A class named E + a six-letter suffix ("Helper")
// qualifies each short name as "E_<short>".
class JceEnumHelper {
public:
    explicit JceEnumHelper(std::string className) : className_(std::move(className)) {}
    virtual ~JceEnumHelper() = default;
    // Value to qualified name; nothing in the base.
    virtual std::optional<std::string> etos(int32_t) const { return std::nullopt; }
    // Qualified name to value; INT32_MIN (no value) in the base.
    virtual int32_t stoe(const std::string&) const { return INT32_MIN; }
    std::optional<std::string> eto_s(int32_t value) const;
    int32_t _stoe(const std::string& shortName) const;

private:
    std::string className_;
};

// ---------------------------------------------------------------------------------------- macros

#define JCE_R(tag, name) ::jce::field(tag, true, #name, &Self::name)
#define JCE_O(tag, name) ::jce::field(tag, false, #name, &Self::name)

#define JCE_STRUCT(Name, ...)                                                                                \
    using Self = Name;                                                                                       \
    static constexpr const char* jceClassName() {                                                            \
        return #Name;                                                                                        \
    }                                                                                                        \
    static std::string jceTypeName() {                                                                       \
        return "GW." #Name;                                                                                  \
    }                                                                                                        \
    std::string jceType() const override {                                                                   \
        return jceTypeName();                                                                                \
    }                                                                                                        \
    static constexpr auto jceFields() {                                                                      \
        return std::make_tuple(__VA_ARGS__);                                                                 \
    }                                                                                                        \
    void pack(JceOutputStream& os) const override;                                                           \
    void unpack(JceInputStream& is) override;                                                                \
    void jceClear() override;                                                                                \
    core::Json toJson() const override;                                                                      \
    bool operator==(const Name&) const = default;

#define JCE_DEFINE(Name)                                                                                     \
    static_assert(::jce::tagsAscending<Name>(), #Name ": field tags must ascend and stay within 0..255");    \
    void Name::pack(JceOutputStream& os) const {                                                             \
        ::jce::packFields(*this, os);                                                                        \
    }                                                                                                        \
    void Name::unpack(JceInputStream& is) {                                                                  \
        ::jce::unpackFields(*this, is);                                                                      \
    }                                                                                                        \
    void Name::jceClear() {                                                                                  \
        ::jce::clearFields(*this);                                                                           \
    }                                                                                                        \
    core::Json Name::toJson() const {                                                                        \
        return ::jce::fieldsToJson(*this);                                                                   \
    }
