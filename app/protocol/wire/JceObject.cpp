/*
 * Carries the parts of the structure base that need no templates. Encoding and decoding wrap the
 * generated pack and unpack and turn exceptions into an empty or false answer; archiving builds on
 * them by storing the encoded bytes beside the class name in a property list. The descriptor
 * parsers read back the declarations that the templates write, and the registry uses the parsed
 * form when it is filled. Once built, the registry makes objects by name and hands them to the
 * same decoding and archive functions.
 */
#include "app/protocol/wire/JceObject.h"

#include <algorithm>
#include <cstdio>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "app/protocol/wire/UniPacket.h"
#include "platform/core/PropertyList.h"

// The root has no fields, so encoding it writes nothing; JCE_STRUCT overrides both functions.
void JceObject::pack(JceOutputStream&) const {}
void JceObject::unpack(JceInputStream&) {}

namespace {

// The size the last encoding of each structure type came to, on this thread: the next one of that type starts
// with a buffer of about that size, so a large reply is written without growing (and copying) its buffer
// several times over.
size_t& sizeHint(const std::type_info& type) {
    thread_local std::unordered_map<std::type_index, size_t> hints;
    // A type seen for the first time gets 0, which toData raises to the default capacity. The
    // reference stays valid when the table grows, so toData can hold it across pack.
    return hints[std::type_index(type)];
}

constexpr size_t kDefaultCapacity = 4096;
// Keeps one huge message from making later ones of its type reserve as much, and keeps the hint
// within the int32_t that toData casts it to.
constexpr size_t kMaxHint = size_t{64} << 20;

} // namespace

std::optional<JceBytes> JceObject::toData() const {
    try {
        // typeid of the dereferenced object gives the derived class, so each structure type has
        // its own hint.
        size_t& hint = sizeHint(typeid(*this));
        JceOutputStream os(static_cast<int32_t>(std::max(kDefaultCapacity, hint)));
        pack(os);
        const size_t written = static_cast<size_t>(os.cursor());
        // An eighth is added for growth: 80000 bytes written give a hint of 90000. The hint also
        // shrinks after a small message, and a pack that throws leaves it as it was.
        hint = std::min(written + written / 8, kMaxHint);
        return os.takeData();
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

bool JceObject::fromData(JceByteView data) {
    try {
        JceInputStream is(data.data(), data.size());
        // Bytes that unpack leaves unread do not count as a failure.
        unpack(is);
        return true;
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return false;
    }
}

std::string JceObject::description() const {
    // One line a field: its declaration and its value (numbers as their text, text as it is, a nested
    // structure or container in its JSON form).
    const core::Json fields = toJson();
    std::string out = "{\n";
    for (const auto& item : fields.items()) {
        const core::Json& value = item.value();
        std::string text;
        if (value.is_string()) {
            text = value.get<std::string>();
        } else if (value.is_null()) {
            text = "(null)";
        } else {
            // The replace handler matters: by default dump throws on text that is not UTF-8, and
            // nothing here catches it.
            text = value.dump(-1, ' ', false, core::Json::error_handler_t::replace);
        }
        out += "\t" + item.key() + ": " + text + "\n";
    }
    return out + "}\n";
}

std::optional<core::Json> JceObject::encodeWithCoder() const {
    auto data = toData();
    if (!data) return std::nullopt;
    core::Json coder = core::Json::object();
    // Holds the fields only; archivedData adds the class name on top.
    coder[kArchiveDataKey] = core::PropertyList::makeData(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    return coder;
}

bool JceObject::initWithCoder(const core::Json& coder) {
    if (!coder.is_object()) return false;
    auto it = coder.find(kArchiveDataKey);
    if (it == coder.end()) return false;
    auto bytes = core::PropertyList::dataValue(*it);
    if (!bytes) return false;
    // Plain, not the structure's defaults: a field the archive left out comes back as it was archived.
    jceClear();
    return fromData(JceByteView(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

std::optional<std::string> JceObject::archivedData() const {
    auto coder = encodeWithCoder();
    if (!coder) return std::nullopt;
    (*coder)[kArchiveClassKey] = archiveClassName();
    auto bytes = core::PropertyList::toBinary(*coder);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool JceObject::initWithArchivedData(std::string_view bytes) {
    auto coder = core::PropertyList::parse(bytes);
    if (!coder || !coder->is_object()) return false;
    auto name = coder->find(kArchiveClassKey);
    // The name is compared before any field is touched, so an archive of another class leaves the
    // object unchanged. The match is exact: "GW.SStory" is refused where "SStory" is expected.
    if (name == coder->end() || !name->is_string() || name->get<std::string>() != archiveClassName())
        return false;
    return initWithCoder(*coder);
}

std::string JceObject::archiveClassName() const {
    std::string type = jceType();
    // rfind with position 0 tests only the start of the text, so a "GW." further on is kept.
    return type.rfind("GW.", 0) == 0 ? type.substr(3) : type;
}

core::Json jce::Traits<JceBytes>::toJson(const JceBytes& v) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : v) {
        // High half first: 0x4F becomes "4f".
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

std::string jce::mapDescriptor(const std::string& key, const std::string& value) {
    char length[8];
    // Two digits, zero-padded, because analyzeExtStr reads exactly two: a key "ONSString" of 9
    // characters is written as "M09ONSString", followed by the value.
    std::snprintf(length, sizeof length, "%02zu", key.size() % 100);
    return "M" + std::string(length) + key + value;
}

// ---------------------------------------------------------------------------------------- descriptors

JcePair JcePair::analyzeExtStr(const std::string& ext) {
    if (ext.empty()) throw JceException("0");
    JcePair pair;
    switch (ext[0]) {
    case 'M': {
        // The size test comes first so that the two digits exist when they are read. The casts are
        // needed because isdigit is undefined for negative char values.
        if (ext.size() < 3 || !isdigit(static_cast<unsigned char>(ext[1])) ||
            !isdigit(static_cast<unsigned char>(ext[2])))
            throw JceException("0");
        size_t n = static_cast<size_t>((ext[1] - '0') * 10 + (ext[2] - '0'));
        // Must come before the cuts below: substr throws std::out_of_range, not JceException, for
        // a start beyond the end. A text that ends right after the key passes here and fails in
        // the recursive call for the empty value.
        if (ext.size() < 3 + n) throw JceException("0");
        pair.kind = Kind::Map;
        // For "M09ONSStringONSData", n is 9: the key is the 9 characters from position 3, the
        // value is the rest from position 12.
        pair.key = std::make_shared<JcePair>(analyzeExtStr(ext.substr(3, n)));
        pair.value = std::make_shared<JcePair>(analyzeExtStr(ext.substr(3 + n)));
        return pair;
    }
    case 'V':
        pair.kind = Kind::List;
        // Each level drops at least one character, so the recursion ends; a bare "V" reaches the
        // empty text and throws.
        pair.value = std::make_shared<JcePair>(analyzeExtStr(ext.substr(1)));
        return pair;
    case 'O':
        if (ext.size() < 2) throw JceException("0");
        pair.kind = Kind::Class;
        // A class name has no end mark and takes the rest of the text, which is why a map must
        // state the length of its key.
        pair.className = ext.substr(1);
        return pair;
    default:
        throw JceException("0");
    }
}

JcePair JcePair::pairFromExtStr(const std::string& ext) {
    // Also bounds the recursion, since a run of "V" nests one level per character.
    if (ext.size() >= 128) throw JceException("[extStr length] < 128");
    JcePair pair = analyzeExtStr(ext);
    // Declarations carry an extension only for lists and maps, so a lone class is refused here
    // although analyzeExtStr accepts it as a part.
    if (pair.kind == Kind::Class) throw JceException("[pair isKindOfClass:[JcePair class]]");
    return pair;
}

std::string JcePair::description() const {
    // A part names its class; a part that is itself a list or map is a pair object.
    auto classOf = [](const std::shared_ptr<JcePair>& part) -> std::string {
        if (!part) return "(null)";
        // Nested parts are not spelled out: "VVOSStory" gives "<(null), JcePair>".
        return part->kind == Kind::Class ? part->className : "JcePair";
    };
    switch (kind) {
    case Kind::Class:
        return className;
    case Kind::List:
        return "<(null), " + classOf(value) + ">";
    case Kind::Map:
        return "<" + classOf(key) + ", " + classOf(value) + ">";
    }
    return {};
}

std::string JcePropertyInfo::description() const {
    return "{\n    tag      : " + std::to_string(tag) + "\n    required : " + std::to_string(flag) +
           "\n    name     : " + name + "\n    type     : " + (type.empty() ? "(null)" : type) +
           "\n    ext      : " + (ext ? ext->description() : "(null)") + "\n}\n";
}

// Cuts the declaration at each underscore and checks the pieces by position. propertyInfos calls
// value() on the answer, so a declaration refused here makes filling the registry throw.
std::optional<JcePropertyInfo> JcePropertyInfo::parse(const std::string& declaration, std::string type) {
    static const std::string prefix = "jcev2_p_";
    if (declaration.rfind(prefix, 0) != 0) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = declaration.find('_', start);
        parts.push_back(declaration.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    // "jcev2_p_0_r_vecWords__x_VONSString" gives 8 parts, the sixth empty because of the double
    // underscore; without an extension there are 5. A field name with an underscore of its own,
    // such as "a_b", gives 6 and is refused.
    if (parts.size() != 5 && parts.size() != 8) return std::nullopt;
    if (parts.size() == 8 && (!parts[5].empty() || parts[6] != "x")) return std::nullopt;
    const std::string& tagText = parts[2];
    // At most three digits, so stoi below can neither fail nor overflow; the limit of 255 is
    // checked after it.
    if (tagText.empty() || tagText.size() > 3 || tagText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    JcePropertyInfo info;
    info.tag = std::stoi(tagText);
    if (info.tag > 255 || parts[4].empty()) return std::nullopt;
    info.flag = parts[3] == "r" ? 1 : 0;
    info.name = "jce_" + parts[4];
    info.type = std::move(type);
    if (parts.size() == 8) {
        try {
            info.ext = JcePair::pairFromExtStr(parts[7]);
        } catch (const std::exception&) { // JceException, or an allocation that failed
            return std::nullopt;
        }
    }
    return info;
}

// ---------------------------------------------------------------------------------------- registry

JceRegistry::JceRegistry() {
    // Each group function calls add for its structures. Entries are keyed by class name, so a
    // second add under the same name replaces the first.
    registerStatServantStructures(*this);
    registerStoryServantCommonStructures(*this);
    registerLibraryStructures(*this);
    registerHomeStructures(*this);
    registerRadioCourseStructures(*this);
    registerConfigSceneStructures(*this);
    add<UniAttribute>();
}

const JceRegistry& JceRegistry::shared() {
    static const JceRegistry registry;
    return registry;
}

const JceRegistry::Entry* JceRegistry::find(const std::string& name) const {
    // Entries are stored under the bare class name, so "GW.SHAlbum" and "SHAlbum" find the same
    // one.
    std::string key = name.rfind("GW.", 0) == 0 ? name.substr(3) : name;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::shared_ptr<JceObject> JceRegistry::create(const std::string& name) const {
    const Entry* entry = find(name);
    return entry ? entry->make() : nullptr;
}

std::shared_ptr<JceObject> JceRegistry::decode(const std::string& name, JceByteView data) const {
    // Same rule as the class form of fromData: no bytes give no object, even for a structure
    // without required fields.
    if (data.empty()) return nullptr;
    auto object = create(name);
    if (!object || !object->fromData(data)) return nullptr;
    return object;
}

std::shared_ptr<JceObject> JceRegistry::unarchive(std::string_view bytes) const {
    auto coder = core::PropertyList::parse(bytes);
    if (!coder || !coder->is_object()) return nullptr;
    auto name = coder->find(JceObject::kArchiveClassKey);
    if (name == coder->end() || !name->is_string()) return nullptr;
    auto object = create(name->get<std::string>());
    // create also accepts the "GW." form, but archives record the bare name, so this comparison
    // refuses a prefixed one.
    if (!object || object->archiveClassName() != name->get<std::string>()) return nullptr;
    if (!object->initWithCoder(*coder)) return nullptr;
    return object;
}

// ---------------------------------------------------------------------------------------- enumerations

std::optional<std::string> JceEnumHelper::eto_s(int32_t value) const {
    auto name = etos(value);
    if (!name || name->empty()) return std::nullopt;
    // The six-letter suffix goes but the underscore counts, hence 5: "EColorHelper" has 12
    // characters, so 7 are cut and "EColor_Red" becomes "Red". A name shorter than the cut gives
    // empty text.
    size_t strip = className_.size() >= 5 ? className_.size() - 5 : 0;
    return strip <= name->size() ? name->substr(strip) : std::string();
}

int32_t JceEnumHelper::_stoe(const std::string& shortName) const {
    // The reverse of eto_s: "EColorHelper" without its last six letters is "EColor", so "Red" is
    // looked up as "EColor_Red". A class name under six letters leaves the prefix empty.
    std::string prefix = className_.size() >= 6 ? className_.substr(0, className_.size() - 6) : std::string();
    return stoe(prefix + "_" + shortName);
}
