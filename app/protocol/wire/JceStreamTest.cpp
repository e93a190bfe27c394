/*
 * Pins the exact bytes JceOutputStream writes and how JceInputStream reads them back or refuses
 * them. A field opens with a head byte whose high four bits are the tag and low four the type
 * code, so 0x3C is tag 3 with type 12. Writer tests fill a fresh stream through a callback; reader
 * tests spell the bytes out by hand. Failure shows in two ways: stream calls and jce::Traits throw
 * JceException, while JceObject::fromData returns an empty result.
 */
#include "app/protocol/wire/JceStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/protocol/wire/JceObject.h"
#include "app/protocol/wire/StoryServantCommon.h"

namespace {

JceBytes bytes(std::initializer_list<int> list) {
    JceBytes out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

template <typename Write> JceBytes written(Write write) {
    JceOutputStream os;
    write(os);
    return os.data();
}

// A structure that nests itself through a list, to build arbitrarily deep input.
struct Nest : JceObjectV2 {
    // A vector keeps its elements in separate storage, which is what lets Nest hold a list of
    // itself.
    std::optional<std::vector<Nest>> children;
    uint32_t value = 0;
    JCE_STRUCT(Nest, JCE_O(0, children), JCE_O(1, value))
};
JCE_DEFINE(Nest)

// Declares tags 0 and 2 only, to show how undeclared fields are treated.
struct Sparse : JceObjectV2 {
    uint32_t first = 0;
    std::optional<std::string> third;
    JCE_STRUCT(Sparse, JCE_R(0, first), JCE_O(2, third))
};
JCE_DEFINE(Sparse)

struct Holder : JceObjectV2 {
    Sparse inner;
    // Comes after the nested structure, so a right value here shows that the reader stopped
    // exactly at inner's end.
    uint32_t after = 0;
    JCE_STRUCT(Holder, JCE_R(0, inner), JCE_O(1, after))
};
JCE_DEFINE(Holder)

} // namespace

TEST(JceStream, IntegersTakeTheNarrowestForm) {
    struct Case {
        int tag;
        int64_t value;
        JceBytes expected;
    };
    // Values sit on both sides of each width limit: 127 fits one byte (type 0), 128 needs two
    // (type 1), 32768 four (type 2) and 2147483648 eight (type 3). Zero is type 12 with no value
    // bytes. From tag 15 up the high half of the head is 0xF and the tag moves to a second byte,
    // so value 0 at tag 200 is 0xFC 0xC8.
    const Case cases[] = {
        {3, 0, bytes({0x3C})},
        {0, 127, bytes({0x00, 0x7F})},
        {0, 128, bytes({0x01, 0x00, 0x80})},
        {0, -1, bytes({0x00, 0xFF})},
        {0, -128, bytes({0x00, 0x80})},
        {0, -129, bytes({0x01, 0xFF, 0x7F})},
        {0, 32767, bytes({0x01, 0x7F, 0xFF})},
        {0, 32768, bytes({0x02, 0x00, 0x00, 0x80, 0x00})},
        {0, -32769, bytes({0x02, 0xFF, 0xFF, 0x7F, 0xFF})},
        {0, 2147483647, bytes({0x02, 0x7F, 0xFF, 0xFF, 0xFF})},
        {0, 2147483648LL, bytes({0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00})},
        {1, INT64_MIN, bytes({0x13, 0x80, 0, 0, 0, 0, 0, 0, 0})},
        {14, 1, bytes({0xE0, 0x01})},
        {15, 1, bytes({0xF0, 0x0F, 0x01})},
        {200, 0, bytes({0xFC, 0xC8})},
        {255, 5, bytes({0xF0, 0xFF, 0x05})},
    };
    for (const auto& c : cases) {
        JceBytes out = written([&](JceOutputStream& os) { os.writeInt(c.value, c.tag); });
        EXPECT_EQ(out, c.expected) << c.value << " at tag " << c.tag;
        JceInputStream is = JceInputStream::streamWithData(out);
        auto number = is.readNumber(c.tag, true);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->as<int64_t>(), c.value);
        EXPECT_EQ(is.remaining(), 0u);
    }
    JceOutputStream os;
    // The second head byte holds tags up to 255, so 256 is refused.
    EXPECT_THROW(os.writeInt(1, 256), JceException);
}

// readInt does not extend the sign of the one-byte and two-byte forms: 0xFF gives 255 and 0xFF38
// gives 65336. readNumber reads the same bytes as -1 and -200 (65336 - 65536), so a negative value
// stored narrowly comes back right only through readNumber.
TEST(JceStream, ReadIntIsUnsignedForNarrowFormsButReadNumberIsSigned) {
    JceBytes out = bytes({0x00, 0xFF});
    EXPECT_EQ(JceInputStream::streamWithData(out).readInt(0), 255);
    EXPECT_EQ(JceInputStream::streamWithData(out).readNumber(0, true)->integer, -1);
    JceBytes two = bytes({0x01, 0xFF, 0x38});
    EXPECT_EQ(JceInputStream::streamWithData(two).readInt(0), 65336);
    EXPECT_EQ(JceInputStream::streamWithData(two).readNumber(0, true)->integer, -200);
    // readInt insists on its tag.
    auto is = JceInputStream::streamWithData(out);
    EXPECT_THROW(is.readInt(1), JceException);
}

TEST(JceStream, TextUsesOneByteLengthsBelow256Bytes) {
    struct Case {
        std::string text;
        int type;
        size_t headerBytes;
    };
    const Case cases[] = {
        {"", 6, 2},
        {std::string(255, 'a'), 6, 2},
        {std::string(256, 'a'), 7, 5},
        {std::string(128, '\xC3') /* fixed below */, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.type == 0) continue;
        JceBytes out = written([&](JceOutputStream& os) { os.writeString(c.text, 2); });
        EXPECT_EQ(out[0], 0x20 | c.type);
        // Type 6 has a head and one length byte, type 7 a head and four, so 256 characters take 5
        // + 256 = 261 bytes.
        EXPECT_EQ(out.size(), c.headerBytes + c.text.size());
        auto is = JceInputStream::streamWithData(out);
        EXPECT_EQ(is.readString(2, true), c.text);
    }
    // The length counts UTF-8 bytes: 128 two-byte characters are 256 bytes and need the long form.
    std::string accented;
    for (int i = 0; i < 128; ++i)
        accented += "\xC3\xA9";
    JceBytes out = written([&](JceOutputStream& os) { os.writeString(accented, 0); });
    EXPECT_EQ(out[0], 0x07);
    EXPECT_EQ(bytes({out[1], out[2], out[3], out[4]}), bytes({0, 0, 1, 0}));
}

// An empty container is still written, as its head and a count of zero in the short form 0x0C. A
// byte list has an extra element head 0x00 before the count; a structure has no count and closes
// with 0x0B.
TEST(JceStream, EmptyContainersAndStructuresHaveFixedBytes) {
    EXPECT_EQ(written([](JceOutputStream& os) { os.writeData({}, 7); }), bytes({0x7D, 0x00, 0x0C}));
    EXPECT_EQ(
        written([](JceOutputStream& os) { jce::Traits<std::vector<uint32_t>>::write(os, {}, 2, true); }),
        bytes({0x29, 0x0C}));
    EXPECT_EQ(written([](JceOutputStream& os) {
                  jce::Traits<std::map<std::string, std::string>>::write(os, {}, 9, true);
              }),
              bytes({0x98, 0x0C}));
    EXPECT_EQ(written([](JceOutputStream& os) { os.writeStructBytes({}, 1); }), bytes({0x1A, 0x0B}));
    JceBytes data = bytes({1, 2, 3});
    JceBytes out = written([&](JceOutputStream& os) { os.writeData(data, 0); });
    EXPECT_EQ(out, bytes({0x0D, 0x00, 0x00, 0x03, 1, 2, 3}));
    EXPECT_EQ(JceInputStream::streamWithData(out).readData(0, true), data);
}

TEST(JceStream, FloatsAndDoublesKeepTheirBits) {
    EXPECT_EQ(written([](JceOutputStream& os) { os.writeFloat(1.5f, 0); }),
              bytes({0x04, 0x3F, 0xC0, 0x00, 0x00}));
    for (float f : {1.5f, -0.0f, 3.4e38f, 1e-45f}) {
        JceBytes out = written([&](JceOutputStream& os) { os.writeFloat(f, 3); });
        auto is = JceInputStream::streamWithData(out);
        float back = is.readFloat(3);
        // Compared as bits because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
    }
    JceBytes out = written([](JceOutputStream& os) { os.writeDouble(-2.25, 1); });
    EXPECT_EQ(out, bytes({0x15, 0xC0, 0x02, 0x00, 0, 0, 0, 0, 0}));
    auto is = JceInputStream::streamWithData(out);
    EXPECT_EQ(is.readDouble(1), -2.25);
    auto wrong = JceInputStream::streamWithData(out);
    EXPECT_THROW(wrong.readFloat(1), JceException);
}

TEST(JceStream, AbsentFieldsAreNothingUnlessRequired) {
    JceInputStream empty(nullptr, 0);
    EXPECT_FALSE(empty.readNumber(0, false));
    EXPECT_FALSE(empty.readString(0, false));
    EXPECT_FALSE(empty.readData(0, true)); // a byte list is never required to be there
    try {
        (void)empty.readNumber(0, true);
        FAIL() << "a required field read from nothing must fail";
    } catch (const JceException& e) {
        EXPECT_STREQ(e.what(), "required == NO");
    }
    // A field is found only when it is the very next one.
    JceBytes out = bytes({0x10, 0x05, 0x20, 0x06});
    auto is = JceInputStream::streamWithData(out);
    // The next head is tag 1, so asking for tag 2 gives nothing although it lies further on. The
    // cursor stays put and leaves tag 1 for a later read, which is why fields must be read in the
    // order they were written.
    EXPECT_FALSE(is.readNumber(2, false));
    EXPECT_EQ(is.cursor(), 0);
}

// The reader must walk each undeclared value by its own type, since only heads, counts and lengths
// tell where it ends. Tag 7 holds another structure at its tag 1, so the first 0x0B closes that
// one and the second closes tag 7. Taking either for the end of inner would make "after" miss its
// value.
TEST(JceStream, UndeclaredFieldsOfANestedStructureAreSkippedToItsEnd) {
    // inner: tag 0 = 7, then undeclared tags 5..9 (text, list with entries, nested structure, byte list,
    // double), then its end; after it the holder's tag 1 = 9.
    JceBytes data = bytes({0x0A, 0x00, 0x07,                              //
                           0x56, 0x02, 'h',  'i',                         // tag 5 text
                           0x69, 0x00, 0x02, 0x00, 0x01, 0x06, 0x01, 'x', // tag 6 list of 2
                           0x7A, 0x0C, 0x1A, 0x0B, 0x0B,       // tag 7 structure holding a structure
                           0x8D, 0x00, 0x00, 0x02, 0xAA, 0xBB, // tag 8 byte list
                           0x95, 0,    0,    0,    0,    0,    0,    0,   0, // tag 9 double
                           0x0B, 0x10, 0x09});
    auto holder = JceObject::fromData<Holder>(data);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->inner.first, 7u);
    EXPECT_EQ(holder->after, 9u);

    // An undeclared tag 1 between the declared tags 0 and 2 hides tag 2.
    JceBytes between = bytes({0x0A, 0x00, 0x07, 0x10, 0x01, 0x26, 0x01, 'z', 0x0B, 0x10, 0x03});
    auto hidden = JceObject::fromData<Holder>(between);
    ASSERT_TRUE(hidden);
    // After tag 0 the next head is tag 1, so tag 2 counts as absent; everything left, the text "z"
    // included, is skipped up to inner's end.
    EXPECT_EQ(hidden->inner.third, std::nullopt);
    EXPECT_EQ(hidden->after, 3u);
}

// The end mark 0x0B has zero in its tag bits, so comparing tags alone would take it for a field at
// tag 0. The type code has to be looked at as well.
TEST(JceStream, AStructureEndIsNeverTakenForAnAbsentTagZeroField) {
    // One child whose optional tag-0 list is absent: its first head is its own end.
    auto nest = JceObject::fromData<Nest>(bytes({0x09, 0x00, 0x01, 0x0A, 0x0B, 0x10, 0x04}));
    ASSERT_TRUE(nest);
    ASSERT_TRUE(nest->children);
    ASSERT_EQ(nest->children->size(), 1u);
    EXPECT_FALSE((*nest->children)[0].children);
    EXPECT_EQ(nest->value, 4u);
}

TEST(JceStream, HostileInputFailsCleanly) {
    struct Case {
        const char* what;
        JceBytes data;
    };
    // Each level is four bytes: a list at tag 0, a count of 1 and the start of its one element.
    // Closing adds one 0x0B per level, so the closed form is refused for its depth alone.
    auto deep = [](int levels, bool closed) {
        JceBytes d;
        for (int i = 0; i < levels; ++i)
            d.insert(d.end(), {0x09, 0x00, 0x01, 0x0A});
        if (closed) d.insert(d.end(), levels, 0x0B);
        return d;
    };
    // Sparse does not declare tag 5, so it is the skipping code that meets the depth here. The one
    // extra end mark closes inner itself and keeps the input otherwise well formed.
    auto deepSkip = [](int levels) {
        JceBytes d = {0x0A, 0x00, 0x07};
        d.insert(d.end(), levels, 0x5A);
        d.insert(d.end(), levels + 1, 0x0B);
        return d;
    };
    // 0x0A opens inner and 0x00 0x07 fills its required tag 0, so entries starting with these
    // three bytes go wrong only in what follows. For instance, 0x26 0x09 announces nine bytes of
    // text where two remain, and the length 0xFFFFFFF0 is -16.
    const Case cases[] = {
        {"truncated integer", bytes({0x0A, 0x02, 0x00, 0x01})},
        {"two-byte head cut after its first byte", bytes({0x0A, 0x00, 0x07, 0xF6})},
        {"text longer than the data", bytes({0x0A, 0x00, 0x07, 0x26, 0x09, 'a', 0x0B})},
        {"long text with a negative length", bytes({0x0A, 0x00, 0x07, 0x27, 0xFF, 0xFF, 0xFF, 0xF0, 0x0B})},
        {"long text past the end", bytes({0x0A, 0x00, 0x07, 0x27, 0x7F, 0xFF, 0xFF, 0xFF, 0x0B})},
        {"unknown type code in a skipped field", bytes({0x0A, 0x00, 0x07, 0x5E, 0x0B})},
        {"type 15 in a skipped field", bytes({0x0A, 0x00, 0x07, 0x5F, 0x0B})},
        {"skipped byte list with a bad element head", bytes({0x0A, 0x00, 0x07, 0x5D, 0x10, 0x00, 0x0B})},
        {"skipped list with a negative count",
         bytes({0x0A, 0x00, 0x07, 0x59, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0B})},
        {"structure without its end", bytes({0x0A, 0x00, 0x07})},
        {"nested structures past the depth cap while skipping", deepSkip(10000)},
        {"wrong type for a structure field", bytes({0x00, 0x07})},
        {"required field missing", bytes({0x0A, 0x10, 0x07, 0x0B})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(JceObject::fromData<Holder>(c.data)) << c.what;
    }

    const Case nestCases[] = {
        {"list count far beyond the data", bytes({0x09, 0x02, 0x7F, 0xFF, 0xFF, 0xFF, 0x0A, 0x0B})},
        {"negative list count", bytes({0x09, 0x02, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"list count of 8 bytes", bytes({0x09, 0x03, 0x7F, 0, 0, 0, 0, 0, 0, 0})},
        {"nesting past the depth cap", deep(100000, true)},
        {"nesting past the depth cap, unterminated", deep(100000, false)},
        {"list element of the wrong type", bytes({0x09, 0x00, 0x01, 0x00, 0x01})},
    };
    for (const auto& c : nestCases) {
        EXPECT_FALSE(JceObject::fromData<Nest>(c.data)) << c.what;
    }
    // Shallow nesting within the cap still decodes.
    auto shallow = JceObject::fromData<Nest>(deep(JceInputStream::kMaxDepth / 2 - 1, true));
    EXPECT_TRUE(shallow);

    std::vector<std::pair<JceBytes, const char*>> maps = {
        {bytes({0x08, 0x02, 0x7F, 0xFF, 0xFF, 0xFF}), "map count beyond the data"},
        {bytes({0x08, 0x00, 0x01, 0x06, 0x01, 'k'}), "map entry without a value"},
    };
    for (const auto& [data, what] : maps) {
        auto is = JceInputStream::streamWithData(data);
        std::map<std::string, std::string> out;
        EXPECT_THROW((jce::Traits<std::map<std::string, std::string>>::read(is, out, 0, true)), JceException)
            << what;
    }
}

TEST(JceStream, InvalidUtf8ReadsAsNothing) {
    // In order: a lead byte without its continuation, an overlong slash, a surrogate half, a code
    // point above U+10FFFF and a byte UTF-8 never uses.
    const JceBytes invalid[] = {
        bytes({0xC3}), bytes({0xC0, 0xAF}), bytes({0xED, 0xA0, 0x80}), bytes({0xF4, 0x90, 0x80, 0x80}),
        bytes({0xFF}),
    };
    for (const auto& text : invalid) {
        JceBytes data = bytes({0x06, static_cast<int>(text.size())});
        data.insert(data.end(), text.begin(), text.end());
        auto is = JceInputStream::streamWithData(data);
        // Bad text gives nothing even though the field is required; it does not throw as a missing
        // one does.
        EXPECT_FALSE(is.readString(0, true));
        EXPECT_EQ(is.remaining(), 0u); // the bytes are consumed all the same
    }
    // A structure field keeps its default; a list element cannot be nothing, so the list fails.
    JceBytes story = bytes({0x00, 0x01, 0x16, 0x01, 0xFF, 0x2C, 0x36, 0x00, 0x4C, 0x5C, 0x6C, 0x7C});
    auto parsed = JceObject::fromData<SStory>(story);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->strName, "");
    JceBytes words = bytes({0x09, 0x00, 0x01, 0x06, 0x01, 0xFF});
    auto is = JceInputStream::streamWithData(words);
    std::vector<std::string> out;
    EXPECT_THROW((jce::Traits<std::vector<std::string>>::read(is, out, 0, true)), JceException);
}

TEST(JceStream, WriterGrowsFromTheSmallestBuffer) {
    JceOutputStream os(0); // at least one byte
    EXPECT_EQ(os.streamSize(), 1);
    std::string text(10000, 'q');
    os.writeString(text, 0);
    EXPECT_EQ(os.cursor(), 10005);
    // The stream size is capacity and may exceed what was written, so only a lower bound is
    // checked.
    EXPECT_GE(os.streamSize(), 10005);
    JceBytes out = os.data();
    auto is = JceInputStream::streamWithData(out);
    EXPECT_EQ(is.readString(0, true), text);
}
