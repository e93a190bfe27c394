#pragma once
// The WUP packet: the envelope RequestPacket (version, servant, function, the attribute bytes, ...), the
// attribute map UniAttribute (name -> type name -> the value encoded as a JCE field of tag 0) with its typed
// put and get operations, and UniPacket, the envelope with attributes behind a 4-byte length prefix.
//
// Failure contract: an absent attribute, or one whose bytes do not decode, reads as nothing (objects, text,
// bytes, numberWithName) or 0 (the typed number getters). UniPacket::fromData answers nothing for a packet
// whose length prefix differs from its size or whose fields do not decode. Puts answer false and store
// nothing when the value cannot be encoded.
// Thread contract: a packet belongs to one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/wire/JceObject.h"

class UniAttribute : public JceObjectV2 {
public:
    // attribute name -> (type name -> value bytes)
    std::map<std::string, std::map<std::string, JceBytes>> uniAttributes;
    JCE_STRUCT(UniAttribute, JCE_R(0, uniAttributes))

    // Nothing when the bytes are not a map field of tag 0.
    static std::optional<UniAttribute> fromAttributeData(JceByteView bytes);
    JceBytes attributeData() const;

    // The last value stored under the name; the type name is not consulted.
    std::optional<JceBytes> attrValueWithName(const std::string& name, const std::string& type = {}) const;
    // Replaces whatever the name held with the single entry (type, bytes).
    void setAttrValue(JceBytes bytes, const std::string& name, const std::string& type);

    // Structures: under the given type name, or the structure's own jceType().
    [[nodiscard]] bool setObject(const JceObject& value, const std::string& name, const std::string& type);
    [[nodiscard]] bool setObject(const JceObject& value, const std::string& name) {
        return setObject(value, name, value.jceType());
    }
    template <JceStructure T> std::optional<T> objectWithName(const std::string& name) const {
        T value;
        if (!readObjectInto(value, name)) return std::nullopt;
        return value;
    }
    // By class name through the registry; null for an unknown class, an absent or undecodable attribute.
    std::shared_ptr<JceObject> objectWithName(const std::string& name, const std::string& className) const;
    static std::shared_ptr<JceObject> objectWithAttributeData(JceByteView bytes,
                                                              const std::string& className);

    void setData(const JceBytes& value, const std::string& name); // "list<char>"
    std::optional<JceBytes> dataWithName(const std::string& name) const;
    void setString(const std::string& value, const std::string& name); // "string"
    std::optional<std::string> stringWithName(const std::string& name) const;

    void setBool(bool value, const std::string& name);               // "bool"
    void setChar(int8_t value, const std::string& name);             // "char"
    void setShort(int16_t value, const std::string& name);           // "short"
    void setInt(int32_t value, const std::string& name);             // "int32"
    void setLonglong(int64_t value, const std::string& name);        // "int64"
    void setFloat(float value, const std::string& name);             // "float"
    void setDouble(double value, const std::string& name);           // "double"
    void setNumber(const JceNumber& value, const std::string& name); // the kind's letter
    // Each getter answers the full value at its type's width (the 32-bit getter carries the WUP return code:
    // 256 is not 0). Absent or undecodable: 0.
    bool boolValueWithName(const std::string& name) const;
    int8_t charValueWithName(const std::string& name) const;
    int16_t shortValueWithName(const std::string& name) const;
    int32_t intValueWithName(const std::string& name) const;
    int64_t longlongValueWithName(const std::string& name) const;
    float floatValueWithName(const std::string& name) const;
    double doubleValueWithName(const std::string& name) const;
    std::optional<JceNumber> numberWithName(const std::string& name) const;

private:
    bool readObjectInto(JceObject& value, const std::string& name) const;
    std::optional<int64_t> integerWithName(const std::string& name) const;
};

// The envelope; its fields are written at the top level of the stream, tags 1 to 10, all required.
class RequestPacket : public JceObject {
public:
    RequestPacket();

    int16_t iVersion = 2;
    int16_t cPacketType = 0;
    int32_t iMessageType = 0;
    int32_t iRequestId = 0; // whole seconds since 2001-01-01 UTC at creation
    std::string sServantName;
    std::string sFuncName;
    JceBytes sBuffer;
    int32_t iTimeout = 0;
    std::map<std::string, std::string> context;
    std::map<std::string, std::string> status;

    void pack(JceOutputStream& os) const override;
    void unpack(JceInputStream& is) override;
    core::Json toJson() const override;

protected:
    void packFields(JceOutputStream& os, const JceBytes& buffer) const;
};

class UniPacket : public RequestPacket {
public:
    static constexpr size_t kMaxPacketSize = 16 << 20;

    UniPacket() = default;
    static UniPacket packet() { return UniPacket(); }

    UniAttribute& attributes() { return attributes_; }
    const UniAttribute& attributes() const { return attributes_; }

    [[nodiscard]] bool putObjectAttr(const std::string& name, const JceObject& value) {
        return attributes_.setObject(value, name);
    }
    [[nodiscard]] bool putObjectAttr(const std::string& name, const std::string& type,
                                     const JceObject& value) {
        return attributes_.setObject(value, name, type);
    }
    void putDataAttr(const std::string& name, const std::string& value) {
        attributes_.setString(value, name);
    }
    void putDataAttr(const std::string& name, const JceBytes& value) { attributes_.setData(value, name); }
    void putDataAttr(const std::string& name, const JceNumber& value) { attributes_.setNumber(value, name); }

    template <JceStructure T> std::optional<T> getObjectAttr(const std::string& name) const {
        return attributes_.objectWithName<T>(name);
    }
    std::shared_ptr<JceObject> getObjectAttr(const std::string& name, const std::string& className) const {
        return attributes_.objectWithName(name, className);
    }

    // The length prefix, then the envelope with the attribute map in sBuffer.
    void pack(JceOutputStream& os) const override;
    void unpack(JceInputStream& is) override;
    core::Json toJson() const override;

    static std::optional<UniPacket> fromData(JceByteView data) {
        return JceObject::fromData<UniPacket>(data);
    }

    std::string packetDescription() const;

private:
    UniAttribute attributes_;
};
