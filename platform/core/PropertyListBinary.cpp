// Binary property lists ("bplist00"): a header, the objects, a table of object offsets, and a 32-byte
// trailer giving the table's place and the widths of offsets and object references.
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/core/Base64.h"
#include "platform/core/PropertyListFormats.h"
#include "platform/core/Text.h"

namespace core::plist_detail {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;

// The first byte is the most significant: 01 02 gives 258. The width must be at most 8, or leading
// bytes are shifted out, and the caller checks that the bytes exist.
uint64_t readBigEndian(const unsigned char* p, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Decodes one list held in borrowed bytes, which must outlive the reader. read() checks the
// trailer and sets the limits, then object() follows references from the top object, recursing
// through array() and dictionary(). A failure anywhere returns nothing through all the levels, so
// no partial tree comes out.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    std::optional<Json> read() {
        // At least 40 bytes, so that header and trailer cannot overlap and the subtractions of
        // kTrailerSize below cannot wrap.
        if (size_ < kMagic.size() + kTrailerSize) return std::nullopt;
        if (std::memcmp(data_, kMagic.data(), kMagic.size()) != 0) return std::nullopt;
        const unsigned char* trailer = data_ + size_ - kTrailerSize;
        offsetWidth_ = trailer[6];
        refWidth_ = trailer[7];
        uint64_t count = readBigEndian(trailer + 8, 8);
        uint64_t top = readBigEndian(trailer + 16, 8);
        uint64_t table = readBigEndian(trailer + 24, 8);
        // A width of 0 would divide by zero below, and one above 8 would not fit the 64-bit result
        // of readBigEndian().
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) return std::nullopt;
        uint64_t tableLimit = size_ - kTrailerSize;
        // The table has to start between the header and the trailer, which also keeps tableLimit -
        // table from wrapping.
        if (count == 0 || top >= count || table < kMagic.size() || table > tableLimit) return std::nullopt;
        // Dividing avoids the overflow that count * offsetWidth_ could have. It also bounds count
        // by the file size before active_ is allocated.
        if (count > (tableLimit - table) / offsetWidth_) return std::nullopt;
        // One-byte references can name 256 objects, 0 to 255. Width 8 is left out because shifting
        // a 64-bit value by 64 is undefined.
        if (refWidth_ < 8 && count > (uint64_t{1} << (8 * refWidth_))) return std::nullopt;
        objectCount_ = count;
        table_ = table;
        // Every value produced stands for at least one reference or object in the file, and a text grows
        // at most threefold (Latin-1 and UTF-16 to UTF-8, data to Base64): a file whose objects are shared
        // so as to expand beyond that is refused.
        nodeBudget_ = 2 * size_ + 64;
        // A file of 1000 bytes may thus produce 2064 values and 5024 bytes of text.
        byteBudget_ = 4 * size_ + 1024;
        active_.assign(count, false);
        return object(top, 0);
    }

private:
    // An accepted offset lies between the header and the table, so the marker byte there can be
    // read without another check.
    std::optional<uint64_t> offsetOf(uint64_t ref) const {
        if (ref >= objectCount_) return std::nullopt;
        uint64_t at = readBigEndian(data_ + table_ + ref * offsetWidth_, offsetWidth_);
        if (at < kMagic.size() || at >= table_) return std::nullopt;
        return at;
    }

    // Whether count items of unit bytes fit between at and the offset table. Testing at first
    // keeps the subtraction from wrapping, and dividing keeps a huge count from overflowing. With
    // the table at 100 and at = 90, five two-byte units fit. The unit must not be 0.
    bool available(uint64_t at, uint64_t count, uint64_t unit) const {
        return at <= table_ && count <= (table_ - at) / unit;
    }

    // The length that follows a marker whose low nibble is 0xF: an integer object.
    std::optional<uint64_t> lengthAt(uint64_t& at, unsigned nibble) const {
        // A smaller nibble is the length itself and leaves at alone. Otherwise at moves past the
        // integer, so that the caller finds the content there: after a marker 5F, the bytes 10 14
        // mean length 20.
        if (nibble != 0xF) return nibble;
        if (!available(at, 1, 1)) return std::nullopt;
        unsigned char marker = data_[at++];
        if ((marker >> 4) != 0x1) return std::nullopt;
        // The nibble is the power of two of the width: 0x11 announces two bytes. It can reach
        // 2^15, hence the test against 8.
        unsigned width = 1u << (marker & 0xF);
        if (width > 8 || !available(at, width, 1)) return std::nullopt;
        uint64_t v = readBigEndian(data_ + at, width);
        at += width;
        // Eight-byte integers are signed in this format, so a set top bit would be a negative
        // length.
        if (width == 8 && v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return v;
    }

    // Charges one value and its text bytes to the budgets. Both are compared before either is
    // reduced, so neither can wrap below zero.
    bool spend(uint64_t bytes) {
        if (nodeBudget_ == 0 || bytes > byteBudget_) return false;
        --nodeBudget_;
        byteBudget_ -= bytes;
        return true;
    }

    // Reads the object that ref names. An object shared by several containers is decoded again for
    // each reference, which is why the budgets are needed besides the depth limit and the loop
    // check.
    std::optional<Json> object(uint64_t ref, int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        auto offset = offsetOf(ref);
        // offsetOf() goes first because it also proves that ref is a valid index into active_.
        if (!offset || active_[ref]) return std::nullopt; // a reference back to an enclosing container
        uint64_t at = *offset;
        unsigned char marker = data_[at++];
        // The marker 0x5F, for example, splits into type 5 and nibble 15.
        unsigned type = marker >> 4, nibble = marker & 0xF;
        switch (type) {
        case 0x0:
            if (!spend(0)) return std::nullopt;
            if (marker == 0x08) return Json(false);
            if (marker == 0x09) return Json(true);
            return std::nullopt; // null and fill bytes have no value here
        case 0x1:
            return integer(at, nibble);
        case 0x2: {
            // Just the four-byte and eight-byte reals are accepted.
            if (nibble != 2 && nibble != 3) return std::nullopt;
            unsigned width = 1u << nibble;
            if (!available(at, width, 1) || !spend(0)) return std::nullopt;
            // The bits are assembled as an integer and then copied, which makes the result
            // independent of the machine's byte order.
            uint64_t bits = readBigEndian(data_ + at, width);
            if (width == 4) {
                float f;
                uint32_t b32 = static_cast<uint32_t>(bits);
                std::memcpy(&f, &b32, 4);
                return Json(static_cast<double>(f));
            }
            double d;
            std::memcpy(&d, &bits, 8);
            return Json(d);
        }
        case 0x3: {
            if (marker != 0x33 || !available(at, 8, 1) || !spend(0)) return std::nullopt;
            uint64_t bits = readBigEndian(data_ + at, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            // Moves the count of seconds from the file's starting point to 1970; encode()
            // subtracts the same constant.
            return Json{{kDateKey, d + kReferenceDate}};
        }
        case 0x4: {
            auto length = lengthAt(at, nibble);
            // Base64 turns three bytes into four characters and pads the rest: 10 bytes cost 3 * 4
            // + 4 = 16. available() runs first and bounds the length by the file, so the charge
            // cannot overflow.
            if (!length || !available(at, *length, 1) || !spend(*length / 3 * 4 + 4)) return std::nullopt;
            std::string_view bytes(reinterpret_cast<const char*>(data_ + at), *length);
            return Json{{kDataKey, base64::encode(bytes)}};
        }
        case 0x5: {
            auto length = lengthAt(at, nibble);
            if (!length || !available(at, *length, 1) || !spend(*length * 2)) return std::nullopt;
            // One byte a character: ASCII as written, any other byte as Latin-1.
            std::string out;
            out.reserve(*length);
            for (uint64_t i = 0; i < *length; ++i) {
                unsigned char c = data_[at + i];
                if (c < 0x80) {
                    out.push_back(static_cast<char>(c));
                } else {
                    // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives C3 A9. This is why the
                    // charge above is twice the length.
                    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
            return Json(std::move(out));
        }
        case 0x6: {
            auto length = lengthAt(at, nibble);
            // The length counts 16-bit units, not bytes. One unit needs at most three UTF-8 bytes,
            // and a surrogate pair needs four for its two.
            if (!length || !available(at, *length, 2) || !spend(*length * 3)) return std::nullopt;
            std::u16string units(*length, u'\0');
            for (uint64_t i = 0; i < *length; ++i)
                units[i] = static_cast<char16_t>(readBigEndian(data_ + at + 2 * i, 2));
            return Json(fromUtf16(units)); // a lone surrogate reads as U+FFFD
        }
        case 0x8: {
            // Here the nibble is the width minus one, so 0x81 is followed by two bytes. The value
            // becomes a plain unsigned number, and writing it again produces an ordinary integer
            // object.
            unsigned width = nibble + 1u;
            if (width > 8 || !available(at, width, 1) || !spend(0)) return std::nullopt;
            return Json(readBigEndian(data_ + at, width));
        }
        case 0xA:
        case 0xC: // a set reads as an array
            return array(ref, at, nibble, depth);
        case 0xD:
            return dictionary(ref, at, nibble, depth);
        default:
            return std::nullopt;
        }
    }

    // The nibble is the power of two of the width, from 1 byte up to 16.
    std::optional<Json> integer(uint64_t at, unsigned nibble) {
        if (nibble > 4) return std::nullopt;
        unsigned width = 1u << nibble;
        if (!available(at, width, 1) || !spend(0)) return std::nullopt;
        // Narrower widths hold unsigned values; like everything below 2^63 they read as signed integers.
        if (width < 8) return Json(static_cast<int64_t>(readBigEndian(data_ + at, width)));
        // The cast reads two's complement: eight bytes of FF are -1.
        if (width == 8) return Json(static_cast<int64_t>(readBigEndian(data_ + at, 8)));
        // 128 bits: kept when the value fits 64 bits, as unsigned or as a negative number.
        uint64_t high = readBigEndian(data_ + at, 8);
        uint64_t low = readBigEndian(data_ + at + 8, 8);
        if (high == 0 && low <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Json(static_cast<int64_t>(low));
        }
        if (high == 0) return Json(low);
        // A negative number that fits 64 bits has a high half of ones and the top bit of its low
        // half set. With FF...FE as the low half the result is -2.
        if (high == std::numeric_limits<uint64_t>::max() && (low >> 63) != 0) {
            return Json(static_cast<int64_t>(low));
        }
        return std::nullopt;
    }

    // Reads `count` references at `at`.
    std::optional<std::vector<uint64_t>> refs(uint64_t at, uint64_t count) {
        // Checked before the vector is allocated, so a false count cannot ask for more entries
        // than the file has bytes.
        if (!available(at, count, refWidth_)) return std::nullopt;
        std::vector<uint64_t> out(count);
        for (uint64_t i = 0; i < count; ++i)
            out[i] = readBigEndian(data_ + at + i * refWidth_, refWidth_);
        return out;
    }

    std::optional<Json> array(uint64_t ref, uint64_t at, unsigned nibble, int depth) {
        auto count = lengthAt(at, nibble);
        if (!count || !spend(0)) return std::nullopt;
        auto children = refs(at, *count);
        if (!children) return std::nullopt;
        // Marked just while the children are read, so that a loop is caught but siblings may share
        // an array. On failure the mark stays, which does not matter because the whole read is
        // given up.
        active_[ref] = true;
        Json out = Json::array();
        for (uint64_t child : *children) {
            auto item = object(child, depth + 1);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        active_[ref] = false;
        return out;
    }

    std::optional<Json> dictionary(uint64_t ref, uint64_t at, unsigned nibble, int depth) {
        auto count = lengthAt(at, nibble);
        // The limit on the count keeps the doubling below from wrapping.
        if (!count || *count > std::numeric_limits<uint64_t>::max() / 2 || !spend(0)) return std::nullopt;
        auto children = refs(at, *count * 2);
        if (!children) return std::nullopt;
        active_[ref] = true;
        Json out = Json::object();
        // Appended to the object's list of members directly, found again through an index: looking each key
        // up in the ordered object would make a dictionary of n keys cost n^2. A repeated key keeps its
        // first place and takes the last value, as an assignment by key does.
        auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
        // Maps a key to its position in members. A position stays valid when members grows and
        // moves its elements, where a pointer would not.
        std::unordered_map<std::string, size_t> placeOf;
        // The references hold all the keys first and then all the values: with three entries,
        // entry 1 has its key at 1 and its value at 4.
        for (uint64_t i = 0; i < *count; ++i) {
            auto key = object((*children)[i], depth + 1);
            if (!key || !key->is_string()) return std::nullopt;
            auto item = object((*children)[*count + i], depth + 1);
            if (!item) return std::nullopt;
            const std::string& name = key->get_ref<const std::string&>();
            if (auto found = placeOf.find(name); found != placeOf.end()) {
                members[found->second].second = std::move(*item);
                continue;
            }
            placeOf.emplace(name, members.size());
            members.emplace_back(name, std::move(*item));
        }
        active_[ref] = false;
        return out;
    }

    // Borrowed, not owned.
    const unsigned char* data_;
    uint64_t size_;
    unsigned offsetWidth_ = 0, refWidth_ = 0;
    uint64_t objectCount_ = 0, table_ = 0;
    // What may still be produced, in values and in bytes of text; spend() reduces both.
    uint64_t nodeBudget_ = 0, byteBudget_ = 0;
    // One flag for each object: set while that container is being read.
    std::vector<bool> active_;
};

// ---- Writing ----

unsigned widthFor(uint64_t maxValue) {
    if (maxValue <= 0xFF) return 1;
    if (maxValue <= 0xFFFF) return 2;
    if (maxValue <= 0xFFFFFFFFu) return 4;
    return 8;
}

// Most significant byte first, the reverse of readBigEndian(): 258 in two bytes is 01 02. Bits
// above the width are dropped, so the width must suit the value.
void putBigEndian(std::string& out, uint64_t v, unsigned width) {
    for (unsigned i = width; i-- > 0;)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Copies the bit pattern, so a double reads back unchanged, NaN and negative zero included.
void putDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    putBigEndian(out, bits, 8);
}

// Has to agree with PropertyList::isDate(), since validation sorts values by that one and the
// writer by this one; the same holds for isData() below.
bool isDate(const Json& v) {
    return v.is_object() && v.size() == 1 && v.begin().key() == kDateKey && v.begin()->is_number();
}
bool isData(const Json& v) {
    return v.is_object() && v.size() == 1 && v.begin().key() == kDataKey && v.begin()->is_string();
}

// Works in two passes: collect() numbers the values and keys of the tree, then encode() writes
// them in that order while their offsets are noted. It expects a validated value and keeps
// pointers into it, so the tree must not change meanwhile. One instance serves one write, because
// objects_ is not emptied.
class BinaryWriter {
public:
    std::string write(const Json& root) {
        collect(&root, nullptr);
        // Must follow collect(), which fixes the number of objects, and precede encode(), which
        // writes references. With 256 objects the highest reference is 255, so one byte is enough.
        refWidth_ = widthFor(objects_.size() - 1);
        std::string out(kMagic);
        std::vector<uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            encode(out, object);
        }
        uint64_t table = out.size();
        // The table lies after all the objects, so a width that holds its position holds each of
        // their offsets too.
        unsigned offsetWidth = widthFor(table);
        for (uint64_t offset : offsets)
            putBigEndian(out, offset, offsetWidth);
        // Six zero bytes, two widths and three eight-byte numbers make up the 32 bytes that the
        // reader expects.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetWidth));
        out.push_back(static_cast<char>(refWidth_));
        putBigEndian(out, objects_.size(), 8);
        putBigEndian(out, 0, 8); // the top object is written first
        putBigEndian(out, table, 8);
        return out;
    }

private:
    // A value of the tree, or a dictionary key (which is a string object of its own).
    struct Object {
        // Exactly one of value and key is set; encode() tells the two kinds apart by that.
        const Json* value = nullptr;
        const std::string* key = nullptr;
        std::vector<uint64_t> children; // containers: references (a dictionary's keys, then its values)
    };

    // Takes its number before descending, which gives the root 0 and puts a container ahead of its
    // children. Equal values are not merged: each occurrence becomes an object of its own.
    uint64_t collect(const Json* value, const std::string* key) {
        uint64_t id = objects_.size();
        objects_.push_back(Object{value, key, {}});
        if (value == nullptr || isLeaf(*value)) return id;
        std::vector<uint64_t> children;
        if (value->is_array()) {
            for (const auto& item : *value)
                children.push_back(collect(&item, nullptr));
        } else {
            std::vector<uint64_t> values;
            // All the keys are collected before the first value, the order in which dictionary()
            // reads the references.
            for (const auto& [k, item] : value->items())
                children.push_back(collect(nullptr, &k));
            for (const auto& [k, item] : value->items())
                values.push_back(collect(&item, nullptr));
            children.insert(children.end(), values.begin(), values.end());
        }
        // Reached by index because the recursive calls may have reallocated objects_; a reference
        // taken before them could dangle.
        objects_[id].children = std::move(children);
        return id;
    }
    // Dates and data are JSON objects with a member, yet become a single object in the file, so
    // collect() must not descend into them.
    static bool isLeaf(const Json& v) { return !v.is_structured() || isDate(v) || isData(v); }

    // Lengths up to 14 fit the marker. 15 already takes the long form, since that nibble announces
    // a separate integer: type 5 with length 20 is written as 5F 10 14.
    static void marker(std::string& out, unsigned type, uint64_t length) {
        if (length < 15) {
            out.push_back(static_cast<char>((type << 4) | length));
            return;
        }
        out.push_back(static_cast<char>((type << 4) | 0xF));
        unsigned width = widthFor(length);
        out.push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        putBigEndian(out, length, width);
    }

    // ASCII takes one byte a character and anything else UTF-16, whose length counts units: a lone
    // U+00E9 is two bytes in UTF-8 but is written as 61 00 E9.
    static void string(std::string& out, const std::string& s) {
        bool ascii = true;
        for (unsigned char c : s)
            ascii = ascii && c < 0x80;
        if (ascii) {
            marker(out, 0x5, s.size());
            out += s;
            return;
        }
        std::u16string units = toUtf16(s);
        marker(out, 0x6, units.size());
        for (char16_t u : units)
            putBigEndian(out, u, 2);
    }

    void encode(std::string& out, const Object& object) {
        // Keys go first, because value is null for them and is dereferenced on the next line.
        if (object.key != nullptr) return string(out, *object.key);
        const Json& v = *object.value;
        if (isDate(v)) {
            out.push_back(static_cast<char>(0x33));
            putDouble(out, v.begin()->get<double>() - kReferenceDate);
            return;
        }
        if (isData(v)) {
            // The file holds the raw bytes, so the length in the marker is that of the decoded
            // data and not of the Base64 text.
            std::string bytes = base64::decode(v.begin()->get_ref<const std::string&>()).value_or("");
            marker(out, 0x4, bytes.size());
            out += bytes;
            return;
        }
        switch (v.type()) {
        case Json::value_t::boolean:
            out.push_back(static_cast<char>(v.get<bool>() ? 0x09 : 0x08));
            return;
        case Json::value_t::number_integer: {
            int64_t i = v.get<int64_t>();
            // A negative number takes all eight bytes, because narrower integers read as unsigned:
            // -1 in one byte would come back as 255.
            if (i < 0) {
                out.push_back(static_cast<char>(0x13));
                putBigEndian(out, static_cast<uint64_t>(i), 8);
                return;
            }
            return unsignedInteger(out, static_cast<uint64_t>(i));
        }
        case Json::value_t::number_unsigned:
            return unsignedInteger(out, v.get<uint64_t>());
        case Json::value_t::number_float:
            // Floats are written with eight bytes whatever their value, so no precision is lost.
            out.push_back(static_cast<char>(0x23));
            putDouble(out, v.get<double>());
            return;
        case Json::value_t::string:
            return string(out, v.get_ref<const std::string&>());
        case Json::value_t::array:
            marker(out, 0xA, object.children.size());
            break;
        case Json::value_t::object:
            // children holds a key and a value for each entry, while the marker counts entries.
            marker(out, 0xD, object.children.size() / 2);
            break;
        default:
            return; // refused by validate()
        }
        // Arrays and dictionaries alone get here; the other cases have returned.
        for (uint64_t child : object.children)
            putBigEndian(out, child, refWidth_);
    }

    static void unsignedInteger(std::string& out, uint64_t u) {
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            // Eight bytes would read back as negative: sixteen, the high half zero.
            out.push_back(static_cast<char>(0x14));
            putBigEndian(out, 0, 8);
            putBigEndian(out, u, 8);
            return;
        }
        // 200 becomes 10 C8 and 300 becomes 11 01 2C. Values with the top bit of their width set
        // are fine below eight bytes, as those widths read as unsigned.
        unsigned width = widthFor(u);
        out.push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        putBigEndian(out, u, width);
    }

    // The position in this vector is the object's reference number in the file.
    std::vector<Object> objects_;
    unsigned refWidth_ = 1;
};

} // namespace

// Running out of memory while decoding counts as an unreadable list and does not reach the caller
// as an exception.
std::optional<Json> readBinary(std::string_view bytes) {
    try {
        return BinaryReader(bytes).read();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// A fresh writer for each call, so numbering starts at 0. The value must have passed
// PropertyList::validate().
std::string writeBinary(const Json& value) {
    return BinaryWriter().write(value);
}

} // namespace core::plist_detail
