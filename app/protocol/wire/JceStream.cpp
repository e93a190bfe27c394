/*
 * Turns values into tagged bytes and back through one moving cursor. On the writing side each
 * field goes through writeTag and then the fixed-size or raw byte writers, which make room before
 * they store and advance cursor_. On the reading side peekAt decodes a head into headType_ and
 * headTag_, and the payload readers check that shared state, so a head has to be consumed before
 * its payload. Optional fields are peeked first, which leaves the cursor in place when the field
 * is absent. Broken checks end in fail, and decoded payloads draw on a budget set when the reader
 * is built.
 */
#include "app/protocol/wire/JceStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Two digits per byte, high half first, so 0x2D becomes "2d".
std::string hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

// Being noreturn lets value-returning readers end a switch or branch here without a dummy return.
[[noreturn]] void fail(const char* condition) {
    throw JceException(condition);
}

// A reader may create at most this many bytes of values per input byte, with a floor for small inputs and
// a ceiling for large ones. Real replies take a few bytes of memory per input byte; a list of minimal
// structures (a dozen bytes on the wire, hundreds in memory) is what the ratio stops, and the ceiling keeps
// even the largest reply the codec accepts from growing past a fixed amount.
constexpr size_t kBudgetPerInputByte = 32;
constexpr size_t kBudgetFloor = size_t{1} << 20;
constexpr size_t kBudgetCeiling = size_t{64} << 20;

} // namespace

std::string JceNumber::letter() const {
    switch (kind) {
    case Kind::Int8:
        return "c";
    case Kind::Int16:
        return "s";
    case Kind::Int32:
        return "i";
    case Kind::Int64:
        return "q";
    case Kind::Float:
        return "f";
    case Kind::Double:
        return "d";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "i";
}

// For a reader over 10 05 with the cursor at 1 this gives "10 ^cursor 05". A writer's data() stops
// at its cursor, so its right-hand part is empty.
std::string JceStream::description() const {
    JceBytes all = data();
    size_t cut = std::min(cursor_, all.size());
    return hex(all.data(), cut) + " ^cursor " + hex(all.data() + cut, all.size() - cut);
}

// ---------------------------------------------------------------------------------------------- writer

JceOutputStream::JceOutputStream(int32_t bufferSize) {
    // At least one byte of capacity is kept because grow works by doubling, and doubling zero
    // would never get anywhere.
    streamSize_ = static_cast<size_t>(std::max<int32_t>(bufferSize, 1));
    buffer_.resize(streamSize_);
}

// Copies only the first cursor_ bytes; the rest of buffer_ is spare capacity that has not been
// written.
JceBytes JceOutputStream::data() const {
    return JceBytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(cursor_));
}

JceBytes JceOutputStream::takeData() {
    // Shrinking to the cursor first drops the spare capacity from the bytes handed over.
    buffer_.resize(cursor_);
    JceBytes out = std::move(buffer_);
    // The stream stays usable after the move: a one-byte buffer satisfies grow's non-zero check,
    // and streamSize_ must keep matching the vector's size.
    buffer_ = JceBytes(1);
    streamSize_ = 1;
    cursor_ = 0;
    return out;
}

void JceOutputStream::grow(size_t n) {
    if (streamSize_ == 0) fail("_streamSize != 0");
    // Testing n alone first keeps cursor_ + n from wrapping. The 2 GiB limit also bounds the
    // doubling below.
    if (n > (size_t{1} << 31) || cursor_ + n > (size_t{1} << 31)) fail("_streamSize != 0");
    // Doubles until the free part holds n: with capacity 4096, cursor 4090 and n = 10, only 6
    // bytes are free, so it becomes 8192. Resizing may move the storage, so a pointer from bytes()
    // must not be kept across writes.
    size_t capacity = streamSize_;
    while (capacity - cursor_ < n)
        capacity *= 2;
    buffer_.resize(capacity);
    streamSize_ = capacity;
}

void JceOutputStream::overwriteInt4(size_t offset, int32_t value) {
    // Checked against the cursor rather than the capacity, so only bytes already written can be
    // replaced; the cursor does not move.
    if (offset + 4 > cursor_) fail("0");
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer_[offset + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The low four bits hold the type and the high four the tag. Tag 2 with type 13 is the single byte
// 2D. A high half of 15 announces that the tag follows in its own byte, so tag 15 already needs
// the long form: tag 20 with type 1 is F1 14.
void JceOutputStream::writeTag(int tag, int type) {
    if (tag < 0 || tag > 255) fail("tag <= 255");
    if (tag < 15) {
        reserve(1);
        buffer_[cursor_++] = static_cast<uint8_t>((tag << 4) | type);
    } else {
        reserve(2);
        buffer_[cursor_++] = static_cast<uint8_t>(0xF0 | type);
        buffer_[cursor_++] = static_cast<uint8_t>(tag);
    }
}

void JceOutputStream::writeInt1(int8_t v) {
    reserve(1);
    buffer_[cursor_++] = static_cast<uint8_t>(v);
}

void JceOutputStream::writeInt2(int16_t v) {
    reserve(2);
    uint16_t u = static_cast<uint16_t>(v);
    buffer_[cursor_++] = static_cast<uint8_t>(u >> 8);
    buffer_[cursor_++] = static_cast<uint8_t>(u);
}

void JceOutputStream::writeInt4(int32_t v) {
    reserve(4);
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        buffer_[cursor_++] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

void JceOutputStream::writeInt8(int64_t v) {
    reserve(8);
    uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        buffer_[cursor_++] = static_cast<uint8_t>(u >> (56 - 8 * i));
}

void JceOutputStream::writeBytes(const uint8_t* bytes, size_t size) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (size == 0) return;
    reserve(size);
    std::memcpy(buffer_.data() + cursor_, bytes, size);
    cursor_ += size;
}

// Picks the smallest form that holds the value, and zero is a head with no payload. At tag 1, 5
// becomes 10 05, while 200 is past INT8_MAX and becomes 11 00 C8.
void JceOutputStream::writeInt(int64_t value, int tag) {
    if (value == 0) {
        writeTag(tag, JCE_TYPE_ZERO);
    } else if (value >= INT8_MIN && value <= INT8_MAX) {
        writeTag(tag, JCE_TYPE_INT1);
        writeInt1(static_cast<int8_t>(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        writeTag(tag, JCE_TYPE_INT2);
        writeInt2(static_cast<int16_t>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        writeTag(tag, JCE_TYPE_INT4);
        writeInt4(static_cast<int32_t>(value));
    } else {
        writeTag(tag, JCE_TYPE_INT8);
        writeInt8(value);
    }
}

void JceOutputStream::writeFloat(float value, int tag) {
    writeTag(tag, JCE_TYPE_FLOAT);
    // The IEEE bit pattern travels as a big-endian integer. There is no short form for zero here,
    // unlike in writeInt.
    writeInt4(std::bit_cast<int32_t>(value));
}

void JceOutputStream::writeDouble(double value, int tag) {
    writeTag(tag, JCE_TYPE_DOUBLE);
    writeInt8(std::bit_cast<int64_t>(value));
}

void JceOutputStream::writeNumber(const JceNumber& value, int tag) {
    switch (value.kind) {
    case JceNumber::Kind::Double:
        writeDouble(value.real, tag);
        break;
    case JceNumber::Kind::Float:
        writeFloat(static_cast<float>(value.real), tag);
        break;
    // Integer kinds are narrowed by value, so the kind is not preserved: an Int32 holding 5 is
    // written as one byte and readNumber gives it back as Int8.
    default:
        writeInt(value.integer, tag);
    }
}

void JceOutputStream::writeString(const std::string& value, int tag) {
    size_t n = value.size();
    if (n > INT32_MAX) fail("0");
    // One length byte covers 0 to 255 and is stored as a raw unsigned byte, so 255 goes out as FF.
    // A 256-byte text takes the four-byte length 00 00 01 00.
    if (n < 256) {
        writeTag(tag, JCE_TYPE_STRING1);
        writeInt1(static_cast<int8_t>(static_cast<uint8_t>(n)));
    } else {
        writeTag(tag, JCE_TYPE_STRING4);
        writeInt4(static_cast<int32_t>(n));
    }
    writeBytes(reinterpret_cast<const uint8_t*>(value.data()), n);
}

// Three parts precede the payload: the list head, a head giving the element type as one-byte
// integers, and the length as an integer field of tag 0. The bytes AA BB CC at tag 2 become 2D 00
// 00 03 AA BB CC; an empty list is 2D 00 0C.
void JceOutputStream::writeData(JceByteView value, int tag) {
    if (value.size() > INT32_MAX) fail("0");
    writeTag(tag, JCE_TYPE_SIMPLE_LIST);
    writeTag(0, JCE_TYPE_INT1);
    writeInt(static_cast<int64_t>(value.size()), 0);
    writeBytes(value.data(), value.size());
}

// The packed bytes go in unchanged, so they must already be complete fields without an end head of
// their own; the end head 0B is added here.
void JceOutputStream::writeStructBytes(const JceBytes& packed, int tag) {
    writeTag(tag, JCE_TYPE_STRUCT_S);
    writeBytes(packed.data(), packed.size());
    writeTag(0, JCE_TYPE_STRUCT_E);
}

// ---------------------------------------------------------------------------------------------- reader

JceInputStream::JceInputStream(const uint8_t* buffer, size_t length) : buffer_(buffer) {
    // A null buffer counts as empty whatever length was passed, so no read gets as far as
    // dereferencing it.
    streamSize_ = buffer ? length : 0;
    // Capping the size before multiplying keeps the product from overflowing. An input of 1,000
    // bytes gives 32,000 and is raised to the 1 MiB floor, 100,000 bytes give 3,200,000, and from
    // 2 MiB of input on the 64 MiB ceiling applies.
    size_t budget = std::min(streamSize_, kBudgetCeiling) * kBudgetPerInputByte;
    budget_ = std::clamp(budget, kBudgetFloor, kBudgetCeiling);
}

JceBytes JceInputStream::data() const {
    return JceBytes(buffer_, buffer_ + streamSize_);
}

void JceInputStream::need(size_t n) const {
    // Compares with what is left instead of adding to the cursor, since cursor_ + n could wrap.
    // The subtraction relies on cursor_ never passing streamSize_, so call this before every
    // advance that is not otherwise bounded.
    if (n > streamSize_ - cursor_) fail("cursor + length <= streamSize");
}

void JceInputStream::skip(size_t n) {
    need(n);
    cursor_ += n;
}

// The budget only goes down during the reader's life; nothing is returned when a decoded value is
// dropped. Charge before allocating, so that an oversized request fails first.
void JceInputStream::charge(size_t bytes) {
    if (bytes > budget_) fail("allocation budget");
    budget_ -= bytes;
}

JceInputStream::DepthGuard::DepthGuard(JceInputStream& s) : s_(s) {
    if (++s_.depth_ > kMaxDepth) {
        // A constructor that throws gets no destructor call, so the increment has to be undone
        // here or depth_ would stay one too high.
        --s_.depth_;
        fail("depth <= kMaxDepth");
    }
}

// Decodes the head at the cursor without moving it and reports its size in length. False means the
// input is used up, and headType_ and headTag_ then keep the values of the previous head.
bool JceInputStream::peekAt(size_t& length) {
    if (cursor_ >= streamSize_) return false;
    uint8_t first = buffer_[cursor_];
    int type = first & 0x0F;
    int tag = first >> 4;
    length = 1;
    if (tag == 15) {
        // A two-byte head cut off after its first byte is truncated data, not "no more fields".
        need(2);
        tag = buffer_[cursor_ + 1];
        length = 2;
    }
    headType_ = type;
    headTag_ = tag;
    return true;
}

// Keeps the head's size in headLength_ so that a field reader can step over it later without
// decoding it again.
bool JceInputStream::peakHead() {
    return peekAt(headLength_);
}

bool JceInputStream::readHead() {
    size_t length = 0;
    if (!peekAt(length)) return false;
    cursor_ += length;
    return true;
}

uint8_t JceInputStream::readInt1() {
    // The payload readers rely on the head consumed just before; calling one without the matching
    // readHead or beginField fails here instead of misreading bytes.
    if (headType_ != JCE_TYPE_INT1) fail("_headType == JCE_TYPE_INT1");
    need(1);
    return buffer_[cursor_++];
}

uint16_t JceInputStream::readInt2() {
    if (headType_ != JCE_TYPE_INT2) fail("_headType == JCE_TYPE_INT2");
    need(2);
    uint16_t v = static_cast<uint16_t>((buffer_[cursor_] << 8) | buffer_[cursor_ + 1]);
    cursor_ += 2;
    return v;
}

int32_t JceInputStream::readInt4() {
    if (headType_ != JCE_TYPE_INT4) fail("_headType == JCE_TYPE_INT4");
    need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | buffer_[cursor_ + i];
    cursor_ += 4;
    return static_cast<int32_t>(v);
}

int64_t JceInputStream::readInt8() {
    if (headType_ != JCE_TYPE_INT8) fail("_headType == JCE_TYPE_INT8");
    need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | buffer_[cursor_ + i];
    cursor_ += 8;
    return static_cast<int64_t>(v);
}

float JceInputStream::readFloat() {
    if (headType_ != JCE_TYPE_FLOAT) fail("_headType == JCE_TYPE_FLOAT");
    // readInt4 insists on its own type code, so the head type is switched for the call and then
    // put back.
    headType_ = JCE_TYPE_INT4;
    int32_t bits = readInt4();
    headType_ = JCE_TYPE_FLOAT;
    return std::bit_cast<float>(bits);
}

double JceInputStream::readDouble() {
    if (headType_ != JCE_TYPE_DOUBLE) fail("_headType == JCE_TYPE_DOUBLE");
    headType_ = JCE_TYPE_INT8;
    int64_t bits = readInt8();
    headType_ = JCE_TYPE_DOUBLE;
    return std::bit_cast<double>(bits);
}

// Strict read: a missing head or another tag is an error, with no optional outcome as in
// readNumber.
int64_t JceInputStream::readInt(int tag) {
    if (!readHead()) fail("_headTag == tag");
    if (headTag_ != tag) fail("_headTag == tag");
    switch (headType_) {
    case JCE_TYPE_INT1:
        return readInt1();
    case JCE_TYPE_INT2:
        return readInt2();
    case JCE_TYPE_INT4:
        return readInt4();
    case JCE_TYPE_INT8:
        return readInt8();
    case JCE_TYPE_ZERO:
        return 0;
    default:
        fail("0");
    }
}

float JceInputStream::readFloat(int tag) {
    if (!readHead() || headTag_ != tag) fail("_headTag == tag");
    return readFloat();
}

double JceInputStream::readDouble(int tag) {
    if (!readHead() || headTag_ != tag) fail("_headTag == tag");
    return readDouble();
}

bool JceInputStream::atField(int tag) {
    // The end of the enclosing structure (always tag 0) is never a field: a structure whose optional tag-0
    // field is absent must not read its own end head as that field.
    return peakHead() && headTag_ == tag && headType_ != JCE_TYPE_STRUCT_E;
}

// When the field is absent the cursor has not moved, so the caller can go on to try a later tag. A
// negative expectedType leaves the type check to the caller, which readNumber and readString use
// because they accept several types.
bool JceInputStream::beginField(int tag, bool required, int expectedType, const char* typeCondition) {
    if (!atField(tag)) {
        if (required) fail("required == NO");
        return false;
    }
    cursor_ += headLength_; // the head atField() just peeked
    if (expectedType >= 0 && headType_ != expectedType) fail(typeCondition);
    return true;
}

std::optional<JceNumber> JceInputStream::readNumber(int tag, bool required) {
    if (!beginField(tag, required, -1, "0")) return std::nullopt;
    switch (headType_) {
    case JCE_TYPE_INT1:
        // The cast restores the sign of the raw byte: FF becomes -1.
        return JceNumber::int8(static_cast<int8_t>(readInt1()));
    case JCE_TYPE_INT2:
        return JceNumber::int16(static_cast<int16_t>(readInt2()));
    case JCE_TYPE_INT4:
        return JceNumber::int32(readInt4());
    case JCE_TYPE_INT8:
        return JceNumber::int64(readInt8());
    case JCE_TYPE_FLOAT:
        return JceNumber::ofFloat(readFloat());
    case JCE_TYPE_DOUBLE:
        return JceNumber::ofDouble(readDouble());
    case JCE_TYPE_ZERO:
        // The zero form carries no width, so it comes back as the smallest kind.
        return JceNumber::int8(0);
    default:
        fail("0");
    }
}

std::optional<std::string> JceInputStream::readString(int tag, bool required) {
    if (!beginField(tag, required, -1, "0")) return std::nullopt;
    size_t length = 0;
    if (headType_ == JCE_TYPE_STRING1) {
        need(1);
        length = buffer_[cursor_++];
    } else if (headType_ == JCE_TYPE_STRING4) {
        need(4);
        int32_t n =
            static_cast<int32_t>((uint32_t{buffer_[cursor_]} << 24) | (uint32_t{buffer_[cursor_ + 1]} << 16) |
                                 (uint32_t{buffer_[cursor_ + 2]} << 8) | buffer_[cursor_ + 3]);
        cursor_ += 4;
        if (n < 0) fail("length >= 0");
        length = static_cast<size_t>(n);
    } else {
        fail("0");
    }
    need(length);
    const uint8_t* start = buffer_ + cursor_;
    // The cursor passes the text before it is validated, so after invalid UTF-8 the next field can
    // still be read. That case answers nothing even for a required field.
    cursor_ += length;
    if (!jceIsValidUtf8(start, length)) return std::nullopt;
    // The string object itself lives in its structure or container slot, charged there; only text past the
    // small-string buffer takes heap.
    if (length >= sizeof(std::string) / 2) charge(length + 1);
    return std::string(reinterpret_cast<const char*>(start), length);
}

std::optional<JceBytes> JceInputStream::readData(int tag, bool /*required*/) {
    // An absent byte list is never an error, whether or not the field is required.
    if (!atField(tag)) return std::nullopt;
    cursor_ += headLength_;
    if (headType_ != JCE_TYPE_SIMPLE_LIST) fail("_headType == JCE_TYPE_SIMPLE_LIST");
    // Reading the inner head overwrites headType_ and headTag_, so the outer type has to be
    // checked before this.
    if (!readHead() || headType_ != JCE_TYPE_INT1 || headTag_ != 0)
        fail("_headType == JCE_TYPE_INT1 && _headTag == 0");
    // readCount(1) has already proved that this many bytes remain, which is why the cursor can
    // advance without a need call.
    size_t length = readCount(1);
    const uint8_t* start = buffer_ + cursor_;
    cursor_ += length;
    charge(length);
    return JceBytes(start, start + length);
}

// Dividing the remaining bytes avoids the overflow that multiplying the count could cause. With 10
// bytes left and 2 per element, 5 passes and 6 is refused. Passing 0 for minBytesEach turns this
// bound off, leaving the caller to limit the count.
size_t JceInputStream::readCount(size_t minBytesEach) {
    int64_t n = readInt(0);
    if (n < 0) fail("count >= 0");
    if (minBytesEach > 0 && static_cast<uint64_t>(n) > remaining() / minBytesEach)
        fail("count fits the data");
    return static_cast<size_t>(n);
}

void JceInputStream::skipToStructEnd() {
    // Counts open structures, starting with the one the caller is already inside. The walk is a
    // loop, not recursion, so nested input uses no call stack. This count is separate from depth_.
    int depth = 1;
    while (depth > 0) {
        if (!readHead()) fail("_headType == JCE_TYPE_STRUCT_E");
        switch (headType_) {
        case JCE_TYPE_INT1:
            skip(1);
            break;
        case JCE_TYPE_INT2:
            skip(2);
            break;
        case JCE_TYPE_INT4:
        case JCE_TYPE_FLOAT:
            skip(4);
            break;
        case JCE_TYPE_INT8:
        case JCE_TYPE_DOUBLE:
            skip(8);
            break;
        case JCE_TYPE_STRING1: {
            need(1);
            size_t n = buffer_[cursor_++];
            skip(n);
            break;
        }
        case JCE_TYPE_STRING4: {
            need(4);
            int32_t n = static_cast<int32_t>((uint32_t{buffer_[cursor_]} << 24) |
                                             (uint32_t{buffer_[cursor_ + 1]} << 16) |
                                             (uint32_t{buffer_[cursor_ + 2]} << 8) | buffer_[cursor_ + 3]);
            cursor_ += 4;
            if (n < 0) fail("length >= 0");
            skip(static_cast<size_t>(n));
            break;
        }
        // The count is checked but not tracked: keys, values and elements are ordinary headed
        // values, so the outer loop consumes them.
        case JCE_TYPE_MAP:
        case JCE_TYPE_LIST:
            // The entries follow with heads of their own and are skipped one by one.
            readCount(1);
            break;
        case JCE_TYPE_STRUCT_S:
            // This limit applies to structures opened during the skip, in addition to whatever
            // depth_ already holds.
            if (depth >= kMaxDepth) fail("depth <= kMaxDepth");
            ++depth;
            break;
        case JCE_TYPE_STRUCT_E:
            --depth;
            break;
        case JCE_TYPE_ZERO:
            break;
        case JCE_TYPE_SIMPLE_LIST: {
            if (!readHead() || headType_ != JCE_TYPE_INT1 || headTag_ != 0)
                fail("_headType == JCE_TYPE_INT1 && _headTag == 0");
            skip(readCount(1));
            // The inner head and the length changed headType_, so the list's own type is put back.
            headType_ = JCE_TYPE_SIMPLE_LIST;
            break;
        }
        default:
            fail("0");
        }
    }
    if (headType_ != JCE_TYPE_STRUCT_E) fail("_headType == JCE_TYPE_STRUCT_E");
}

// Decodes each sequence and checks both its form and its value. Empty input is valid.
bool jceIsValidUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        // Most text is ASCII: eight bytes at a time while no byte has its high bit set.
        while (n - i >= 8) {
            uint64_t word;
            // Copied with memcpy because s + i may not be aligned for a 64-bit load. The mask is
            // the same for every byte, so byte order does not matter.
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // C0 and C1 are left out because they could only encode values below 0x80, which belong in
        // one byte. Leads above F4 would start past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this check also keeps the loop
        // below within the buffer.
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 is an overlong zero, ED A0 80
        // decodes to the surrogate D800, and F4 90 80 80 gives 0x110000.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}
