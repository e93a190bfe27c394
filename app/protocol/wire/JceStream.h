#pragma once
// The JCE wire format: a head (field tag and type code) before every value, integers in their narrowest
// two's-complement form, big-endian payloads. JceOutputStream writes it into a growable buffer,
// JceInputStream reads it in place from a buffer it does not own.
//
// Failure contract: a failed check raises JceException carrying the condition text. The exception never
// leaves the codec: the whole-object entry points (JceObject::toData/fromData, the attribute getters) catch
// it, and std::bad_alloc, and answer an empty value. Code that calls the streams directly must do the same.
//
// Hostile input: every read checks the bytes it needs against what remains; lengths and counts are checked
// against the remaining bytes before anything is allocated, negative ones are refused, containers and
// structures nest at most kMaxDepth deep, and the memory of the values one reader creates (list and map
// slots, text and byte payloads that live on the heap) is charged to an allocation budget that grows with
// the input and has a fixed ceiling. A failed allocation is a decode failure like any other: the
// whole-object entry points catch std::bad_alloc as well.
//
// Thread contract: a stream belongs to one thread for the single encode or decode it serves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using JceBytes = std::vector<uint8_t>;
using JceByteView = std::span<const uint8_t>;

enum JceType : int32_t {
    JCE_TYPE_INT1 = 0,
    JCE_TYPE_INT2 = 1,
    JCE_TYPE_INT4 = 2,
    JCE_TYPE_INT8 = 3,
    JCE_TYPE_FLOAT = 4,
    JCE_TYPE_DOUBLE = 5,
    JCE_TYPE_STRING1 = 6,
    JCE_TYPE_STRING4 = 7,
    JCE_TYPE_MAP = 8,
    JCE_TYPE_LIST = 9,
    JCE_TYPE_STRUCT_S = 10,
    JCE_TYPE_STRUCT_E = 11,
    JCE_TYPE_ZERO = 12,
    JCE_TYPE_SIMPLE_LIST = 13,
    JCE_TYPE_NO_HEAD = 14, // a reader that has not seen a head yet
};

// A failed encode or decode check; what() is the condition text ("required == NO", "0", ...).
class JceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number that remembers its scalar kind, as the wire's number fields do.
struct JceNumber {
    enum class Kind { Int8, Int16, Int32, Int64, Float, Double };
    Kind kind = Kind::Int32;
    int64_t integer = 0; // valid for the integer kinds
    double real = 0;     // valid for Float and Double

    static JceNumber int8(int8_t v) { return {Kind::Int8, v, 0}; }
    static JceNumber int16(int16_t v) { return {Kind::Int16, v, 0}; }
    static JceNumber int32(int32_t v) { return {Kind::Int32, v, 0}; }
    static JceNumber int64(int64_t v) { return {Kind::Int64, v, 0}; }
    static JceNumber ofFloat(float v) { return {Kind::Float, 0, v}; }
    static JceNumber ofDouble(double v) { return {Kind::Double, 0, v}; }

    bool isReal() const { return kind == Kind::Float || kind == Kind::Double; }
    // The value converted to T the way a scalar setter converts it (integers wrap, reals truncate).
    template <typename T> T as() const {
        if (isReal()) {
            if constexpr (std::is_floating_point_v<T>) {
                return static_cast<T>(real);
            } else {
                return realToInteger<T>(real);
            }
        }
        return static_cast<T>(integer);
    }
    // The type letter of the kind: "c", "s", "i", "q", "f" or "d".
    std::string letter() const;
    bool operator==(const JceNumber&) const = default;

private:
    template <typename T> static T realToInteger(double v) {
        // Out-of-range conversions are undefined in C++; saturate to int64 first, then wrap.
        if (!(v == v)) return 0;
        if (v >= 9.2e18) return static_cast<T>(INT64_MAX);
        if (v <= -9.2e18) return static_cast<T>(INT64_MIN);
        return static_cast<T>(static_cast<int64_t>(v));
    }
};

class JceStream {
public:
    virtual ~JceStream() = default;
    // Capacity (writer) or readable length (reader).
    int32_t streamSize() const { return static_cast<int32_t>(streamSize_); }
    int32_t cursor() const { return static_cast<int32_t>(cursor_); }
    virtual JceBytes data() const = 0;
    // "<bytes before the cursor> ^cursor <bytes from the cursor>", in hex.
    std::string description() const;

protected:
    size_t streamSize_ = 0;
    size_t cursor_ = 0;
};

class JceOutputStream : public JceStream {
public:
    JceOutputStream() : JceOutputStream(4096) {}
    explicit JceOutputStream(int32_t bufferSize);
    static JceOutputStream stream() { return JceOutputStream(); }
    static JceOutputStream streamWithCapability(int32_t n) { return JceOutputStream(n + 64); }

    JceBytes data() const override;
    // The written bytes, taken without a copy; the stream is empty afterwards.
    JceBytes takeData();
    const uint8_t* bytes() const { return buffer_.data(); }
    // Overwrites bytes already written (the packet's length prefix).
    void overwriteInt4(size_t offset, int32_t value);

    void writeTag(int tag, int type);
    void writeInt1(int8_t v);
    void writeInt2(int16_t v);
    void writeInt4(int32_t v);
    void writeInt8(int64_t v);
    void writeBytes(const uint8_t* bytes, size_t size);

    void writeInt(int64_t value, int tag);
    void writeFloat(float value, int tag);
    void writeDouble(double value, int tag);
    void writeNumber(const JceNumber& value, int tag);
    void writeString(const std::string& value, int tag);
    void writeData(JceByteView value, int tag);
    // Writes a structure head, the bytes the structure packed into a stream of its own, and the end head.
    void writeStructBytes(const JceBytes& packed, int tag);
    // A structure written in place: its head, then its fields written by the caller, then its end head.
    void beginStruct(int tag) { writeTag(tag, JCE_TYPE_STRUCT_S); }
    void endStruct() { writeTag(0, JCE_TYPE_STRUCT_E); }

private:
    void reserve(size_t n) {
        if (streamSize_ - cursor_ < n) grow(n);
    }
    void grow(size_t n);
    // Capacity streamSize_ (the vector's size), of which cursor_ bytes are written: the written bytes are
    // handed over as they lie (takeData) instead of copied out.
    JceBytes buffer_;
};

class JceInputStream : public JceStream {
public:
    static constexpr int kMaxDepth = 64;

    JceInputStream(const uint8_t* buffer, size_t length);
    static JceInputStream streamWithData(JceByteView data) { return {data.data(), data.size()}; }
    // The reader does not own its bytes: a temporary would be gone before the first read.
    static JceInputStream streamWithData(JceBytes&&) = delete;
    static JceInputStream streamWithBuffer(const uint8_t* buffer, size_t length) { return {buffer, length}; }

    // The whole buffer, not only the unread part.
    JceBytes data() const override;
    size_t remaining() const { return streamSize_ - cursor_; }

    int32_t headType() const { return headType_; }
    void setHeadType(int32_t type) { headType_ = type; }
    int32_t headTag() const { return headTag_; }

    bool peakHead();
    bool readHead();

    uint8_t readInt1();
    uint16_t readInt2();
    int32_t readInt4();
    int64_t readInt8();
    float readFloat();
    double readDouble();

    int64_t readInt(int tag);
    float readFloat(int tag);
    double readDouble(int tag);

    // Field reads: answer nothing when the next field carries another tag (or none is left) and the field is
    // optional; raise "required == NO" when it is required.
    std::optional<JceNumber> readNumber(int tag, bool required);
    // Text that is not valid UTF-8 reads as nothing.
    std::optional<std::string> readString(int tag, bool required);
    // Absent (another tag next) answers nothing even when required.
    std::optional<JceBytes> readData(int tag, bool required);

    // Container and structure helpers used by the generated readers (JceObject.h).
    // Answers false when the field is absent (after the required check); else reads the head, checks the
    // type.
    bool beginField(int tag, bool required, int expectedType, const char* typeCondition);
    // Reads a count or length (integer field of tag 0), refusing negatives and counts larger than the bytes
    // left could hold (each element takes at least minBytesEach).
    size_t readCount(size_t minBytesEach);
    // After a nested structure has read its own fields: skips what it did not declare up to its end head.
    void skipToStructEnd();
    // Charges bytes the decode allocates to the reader's budget; raises when it is spent.
    void charge(size_t bytes);
    // Charges count slots of the given size at once (a list's storage), without overflow.
    void chargeSlots(size_t count, size_t each) {
        if (each != 0 && count > budget_ / each) charge(SIZE_MAX);
        charge(count * each);
    }

    // Bounds nesting of structures and containers.
    class DepthGuard {
    public:
        explicit DepthGuard(JceInputStream& s);
        ~DepthGuard() { --s_.depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        JceInputStream& s_;
    };

private:
    bool atField(int tag);
    bool peekAt(size_t& length);
    void need(size_t n) const;
    void skip(size_t n);

    const uint8_t* buffer_;
    int32_t headType_ = JCE_TYPE_NO_HEAD;
    int32_t headTag_ = 0;
    int depth_ = 0;
    size_t headLength_ = 0; // bytes of the head last peeked
    size_t budget_;
};

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool jceIsValidUtf8(const uint8_t* bytes, size_t length);
