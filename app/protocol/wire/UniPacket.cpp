/*
 * Turns a call's named values into one length-prefixed binary packet and back. Each value is
 * encoded on its own as a field of tag 0 and filed under its name and a type label, so it can be
 * decoded later by a fresh stream. When a packet is packed, the whole attribute map becomes the
 * buffer field of the request envelope; unpacking reads the envelope first and then the map out of
 * that buffer. The attribute methods turn codec exceptions into an empty result, false or zero,
 * while the pack and unpack methods of the packets let them pass to the caller.
 */
#include "app/protocol/wire/UniPacket.h"

#include <cmath>

#include "platform/core/Clock.h"

JCE_DEFINE(UniAttribute)

namespace {

// Encodes one value as a field of tag 0 into a fresh writer.
template <typename Write> std::optional<JceBytes> encodeField(int32_t capacity, Write write) {
    // takeData stays inside the try so that a failure at any step, including the caller's lambda,
    // gives nothing instead of half a field.
    try {
        JceOutputStream os(capacity);
        write(os);
        return os.takeData();
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

} // namespace

std::optional<UniAttribute> UniAttribute::fromAttributeData(JceByteView bytes) {
    return JceObject::fromData<UniAttribute>(bytes);
}

JceBytes UniAttribute::attributeData() const {
    // A failed encoding shows up as an empty array, not as an exception.
    return toData().value_or(JceBytes{});
}

// The second parameter is unnamed because the type plays no part in the lookup. The bytes are
// returned as a copy, which the readers below keep in a local that outlives the stream reading
// from it.
std::optional<JceBytes> UniAttribute::attrValueWithName(const std::string& name, const std::string&) const {
    auto it = uniAttributes.find(name);
    if (it == uniAttributes.end() || it->second.empty()) return std::nullopt;
    // setAttrValue leaves one entry per name, so taking the last one matters only for received
    // attributes that carry several types under the same name.
    return it->second.rbegin()->second;
}

void UniAttribute::setAttrValue(JceBytes bytes, const std::string& name, const std::string& type) {
    // Replaces everything stored under the name, whatever its type. After an "int32" and then a
    // "string" under one name, only the string remains.
    uniAttributes[name] = {{type, std::move(bytes)}};
}

bool UniAttribute::setObject(const JceObject& value, const std::string& name, const std::string& type) {
    auto bytes = encodeField(4096, [&](JceOutputStream& os) {
        // The begin and end marks make the object a field of tag 0, which readObjectInto expects.
        // toData writes the bare fields without these marks, so its output cannot be stored here
        // in place of this encoding.
        os.beginStruct(0);
        value.pack(os);
        os.endStruct();
    });
    // Leaves before the map is touched, so a failed encoding keeps the value stored earlier under
    // this name.
    if (!bytes) return false;
    setAttrValue(std::move(*bytes), name, type);
    return true;
}

// On false the object may already hold some of the fields, because unpack fills it in place.
// Callers should discard it then, as objectWithName does.
bool UniAttribute::readObjectInto(JceObject& value, const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return false;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        if (!is.beginField(0, true, JCE_TYPE_STRUCT_S, "_headType == JCE_TYPE_STRUCT_S")) return false;
        // Lives until the function returns, so the nesting level stays counted while unpack reads
        // inner structures.
        JceInputStream::DepthGuard guard(is);
        value.unpack(is);
        // Passes over fields that unpack did not consume, such as those with tags this class does
        // not know, up to the structure's end mark.
        is.skipToStructEnd();
        return true;
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return false;
    }
}

std::shared_ptr<JceObject> UniAttribute::objectWithName(const std::string& name,
                                                        const std::string& className) const {
    // Creates a default object from the class name, so the class must have been registered. An
    // unknown name and undecodable bytes both end in a null pointer.
    auto object = JceRegistry::shared().create(className);
    if (!object || !readObjectInto(*object, name)) return nullptr;
    return object;
}

std::shared_ptr<JceObject> UniAttribute::objectWithAttributeData(JceByteView bytes,
                                                                 const std::string& className) {
    // A temporary holder lets single attribute bytes go through the same decoding as a full map.
    // The name matters only in being the same for storing and reading.
    UniAttribute holder;
    holder.setAttrValue(JceBytes(bytes.begin(), bytes.end()), "", "");
    return holder.objectWithName("", className);
}

void UniAttribute::setData(const JceBytes& value, const std::string& name) {
    // Asks for the payload size plus 64 bytes for header and length, so 100 bytes give a capacity
    // of 164. The size is capped first because adding 64 to a value near INT32_MAX would overflow.
    auto bytes = encodeField(static_cast<int32_t>(std::min<size_t>(value.size(), INT32_MAX - 64)) + 64,
                             [&](JceOutputStream& os) { os.writeData(value, 0); });
    // Nothing is reported on failure; the attribute simply keeps its former state.
    if (bytes) setAttrValue(std::move(*bytes), name, "list<char>");
}

std::optional<JceBytes> UniAttribute::dataWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return std::nullopt;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readData(0, true);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

void UniAttribute::setString(const std::string& value, const std::string& name) {
    auto bytes = encodeField(static_cast<int32_t>(std::min<size_t>(value.size(), INT32_MAX - 64)) + 64,
                             [&](JceOutputStream& os) { os.writeString(value, 0); });
    if (bytes) setAttrValue(std::move(*bytes), name, "string");
}

std::optional<std::string> UniAttribute::stringWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return std::nullopt;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readString(0, true);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

namespace {
// A number at tag 0 needs one header byte and at most eight payload bytes, so this capacity is
// ample for the setters below.
constexpr int32_t kNumberCapacity = 16 + 64;
}

// Travels as the number 1 or 0; only the type label tells it from an integer.
void UniAttribute::setBool(bool value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeInt(value ? 1 : 0, 0); }),
                 name, "bool");
}
void UniAttribute::setChar(int8_t value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeInt(value, 0); }), name,
                 "char");
}
void UniAttribute::setShort(int16_t value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeInt(value, 0); }), name,
                 "short");
}
// The label names the C++ type, not the width sent. A 5 is encoded as 0x00 0x05 here and in
// setLonglong alike, since the stream picks the shortest form.
void UniAttribute::setInt(int32_t value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeInt(value, 0); }), name,
                 "int32");
}
void UniAttribute::setLonglong(int64_t value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeInt(value, 0); }), name,
                 "int64");
}
void UniAttribute::setFloat(float value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeFloat(value, 0); }), name,
                 "float");
}
void UniAttribute::setDouble(double value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeDouble(value, 0); }), name,
                 "double");
}
// The label comes from the number itself, so it follows the kind of value the JceNumber holds.
void UniAttribute::setNumber(const JceNumber& value, const std::string& name) {
    setAttrValue(*encodeField(kNumberCapacity, [&](JceOutputStream& os) { os.writeNumber(value, 0); }), name,
                 value.letter());
}

// Meant for values whose sign does not matter: a single payload byte 0xFB comes back as 251. Use
// numberWithName where negative numbers must survive.
std::optional<int64_t> UniAttribute::integerWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return std::nullopt;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readInt(0);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

bool UniAttribute::boolValueWithName(const std::string& name) const {
    return integerWithName(name).value_or(0) != 0;
}
int8_t UniAttribute::charValueWithName(const std::string& name) const {
    // The cast restores the sign lost in readInt: -5 travels as 0xFB, is read as 251 and becomes
    // -5 again in eight bits.
    return static_cast<int8_t>(integerWithName(name).value_or(0));
}
int16_t UniAttribute::shortValueWithName(const std::string& name) const {
    return static_cast<int16_t>(integerWithName(name).value_or(0));
}
int32_t UniAttribute::intValueWithName(const std::string& name) const {
    // The whole 32-bit value: the return code travels here, and only 0 is success. readInt answers one- and
    // two-byte payloads without sign, so the value is read as a signed number of its narrow form
    // (-200 travels as the two bytes 0xFF 0x38).
    auto number = numberWithName(name);
    // Zero also stands for a missing, undecodable or floating-point value. A caller who must tell
    // these from a real 0 has to ask numberWithName.
    if (!number || number->isReal()) return 0;
    return static_cast<int32_t>(number->integer);
}
// Works like intValueWithName but keeps all 64 bits.
int64_t UniAttribute::longlongValueWithName(const std::string& name) const {
    auto number = numberWithName(name);
    if (!number || number->isReal()) return 0;
    return number->integer;
}
float UniAttribute::floatValueWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return 0;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readFloat(0);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return 0;
    }
}
double UniAttribute::doubleValueWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return 0;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readDouble(0);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return 0;
    }
}
// Keeps the sign of narrow payloads and the difference between integer and real, which is why the
// int and long long getters build on it.
std::optional<JceNumber> UniAttribute::numberWithName(const std::string& name) const {
    auto bytes = attrValueWithName(name);
    if (!bytes) return std::nullopt;
    try {
        JceInputStream is(bytes->data(), bytes->size());
        return is.readNumber(0, true);
    } catch (const std::exception&) { // JceException, or an allocation that failed
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------- envelope

RequestPacket::RequestPacket() {
    // The id is the creation time in whole seconds, so two packets made within the same second get
    // the same one. Past the signed range it wraps: 2147483648 becomes -2147483648.
    double seconds = std::trunc(core::secondsSince2001(core::Clock::current()));
    // Truncate to 32 bits the way a C conversion through a 64-bit integer does (wrapping, not saturating).
    iRequestId = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(seconds)));
}

// Takes the buffer as a parameter so that UniPacket can send freshly encoded attributes from a
// const method without storing them in sBuffer. Tags are written in ascending order, the order in
// which unpack asks for them.
void RequestPacket::packFields(JceOutputStream& os, const JceBytes& buffer) const {
    using MapTraits = jce::Traits<std::map<std::string, std::string>>;
    os.writeInt(iVersion, 1);
    os.writeInt(cPacketType, 2);
    os.writeInt(iMessageType, 3);
    os.writeInt(iRequestId, 4);
    os.writeString(sServantName, 5);
    os.writeString(sFuncName, 6);
    os.writeData(buffer, 7);
    os.writeInt(iTimeout, 8);
    MapTraits::write(os, context, 9, true);
    MapTraits::write(os, status, 10, true);
}

void RequestPacket::pack(JceOutputStream& os) const {
    packFields(os, sBuffer);
}

// Assigns field by field, so an exception part way leaves the earlier fields already changed.
void RequestPacket::unpack(JceInputStream& is) {
    // Goes through readNumber because readInt would lose the sign of short negative values, for
    // instance a request id of -200.
    auto number = [&](int tag) { return is.readNumber(tag, true)->as<int64_t>(); };
    auto text = [&](int tag) {
        auto s = is.readString(tag, true);
        // A servant or function name that yields no text rejects the packet, whereas a buffer that
        // yields nothing is taken as empty below.
        if (!s) throw JceException("required == NO");
        return *s;
    };
    iVersion = static_cast<int16_t>(number(1));
    cPacketType = static_cast<int16_t>(number(2));
    iMessageType = static_cast<int32_t>(number(3));
    iRequestId = static_cast<int32_t>(number(4));
    sServantName = text(5);
    sFuncName = text(6);
    sBuffer = is.readData(7, true).value_or(JceBytes{});
    iTimeout = static_cast<int32_t>(number(8));
    using MapTraits = jce::Traits<std::map<std::string, std::string>>;
    MapTraits::read(is, context, 9, true);
    MapTraits::read(is, status, 10, true);
}

// packetDescription reads these keys by name, so renaming one here means changing it there too.
core::Json RequestPacket::toJson() const {
    return core::Json{{"version", iVersion},
                      {"packet-type", cPacketType},
                      {"message-type", iMessageType},
                      {"request-id", iRequestId},
                      {"servant-name", sServantName},
                      {"func-name", sFuncName},
                      {"buffer", jce::Traits<JceBytes>::toJson(sBuffer)},
                      {"timeout", iTimeout},
                      {"context", context},
                      {"status", status}};
}

void UniPacket::pack(JceOutputStream& os) const {
    // The content comes from the attributes and not from sBuffer, which packing leaves as it was.
    // The "buffer" shown by toJson can therefore differ from the bytes sent.
    JceBytes buffer = attributes_.attributeData();
    // Remembers where the packet begins, so the length is right even if the stream already holds
    // data.
    size_t start = static_cast<size_t>(os.cursor());
    // Reserves four bytes for the length, which is known only after the fields are written.
    os.writeInt4(0);
    packFields(os, buffer);
    // The length counts its own four bytes: 100 bytes of fields give 104. unpack compares it with
    // the size of the whole stream.
    os.overwriteInt4(start, static_cast<int32_t>(static_cast<size_t>(os.cursor()) - start));
}

void UniPacket::unpack(JceInputStream& is) {
    // The length has no header byte in front of it, so the stream must be told the type before
    // readInt4 is called.
    is.setHeadType(JCE_TYPE_INT4);
    int32_t size = is.readInt4();
    // Must match exactly: a truncated packet and one with extra bytes behind it are both refused.
    if (size != is.streamSize())
        throw JceException(
            "WupSerializableException: -[UniPacket __unpack:], 108: assert(stream.streamSize == size) fail!");
    // Has to run first, because it fills the sBuffer that the attributes are decoded from. The
    // explicit class name calls the base version instead of this method again.
    RequestPacket::unpack(is);
    auto attributes = UniAttribute::fromAttributeData(sBuffer);
    if (!attributes) throw JceException("attributes");
    // Replaces the old attributes only after decoding has succeeded, although the envelope fields
    // have changed by then.
    attributes_ = std::move(*attributes);
}

core::Json UniPacket::toJson() const {
    core::Json j = RequestPacket::toJson();
    core::Json attrs = core::Json::object();
    // Nests the output as name, then type label, then bytes, so several types under one name all
    // stay visible.
    for (const auto& [name, values] : attributes_.uniAttributes) {
        core::Json inner = core::Json::object();
        for (const auto& [type, bytes] : values)
            inner[type] = jce::Traits<JceBytes>::toJson(bytes);
        attrs[name] = inner;
    }
    j["attributes"] = attrs;
    return j;
}

std::string UniPacket::packetDescription() const {
    auto j = toJson();
    auto field = [&](const char* key) {
        // Prints compact JSON and keeps non-ASCII text readable. Received strings may hold invalid
        // UTF-8, on which dump would throw by default; the replace handler puts a substitute
        // character there instead.
        return j[key].dump(-1, ' ', false, core::Json::error_handler_t::replace);
    };
    return "\n--------------- UniPacket ---------------\nversion     : " + field("version") +
           "\npacket-type : " + field("packet-type") + "\nmessage-type: " + field("message-type") +
           "\nrequest-id  : " + field("request-id") + "\nservant-name: " + field("servant-name") +
           "\nfunc-name   : " + field("func-name") + "\nbuffer      : " + field("buffer") +
           "\ntimeout     : " + field("timeout") + "\ncontext     : " + field("context") +
           "\nstatus      : " + field("status") + "\n----------------- Attributes --------------\n" +
           field("attributes") + "\n";
}
