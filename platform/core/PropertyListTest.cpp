/*
 * Exercises PropertyList through its public calls only, mostly by making a value or raw bytes,
 * passing them through a write or a read, and comparing what comes back. sample() supplies one
 * document with many kinds of value for the round trips, while bplist() assembles binary lists by
 * hand so that a single field can be made wrong. Tests that touch the disk work inside their own
 * TempDir. Reads return an optional, and comparing it directly with a Json also fails when nothing
 * was read.
 */
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <limits>
#include <optional>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using core::Json;
using core::PropertyList;
using testing_support::TempDir;

// Integers of several sizes, a real, both booleans, a date, data and nested and empty containers
// sit in one object, so one comparison covers them together. There is no null, since a null makes
// a write fail.
Json sample() {
    Json j = Json::object();
    j["name"] = "故事 <&>";
    j["count"] = 42;
    j["negative"] = -7;
    j["big"] = int64_t{1} << 40;
    j["ratio"] = 0.25;
    j["on"] = true;
    j["off"] = false;
    j["when"] = PropertyList::makeDate(1400000000.0);
    // The explicit length of 3 is needed because the bytes start with NUL, which would otherwise
    // end the literal at once and leave the blob empty.
    j["blob"] = PropertyList::makeData(std::string("\x00\x01\xff", 3));
    j["list"] = Json::array({1, "two", Json::object({{"three", 3}})});
    j["empty"] = Json::object();
    return j;
}

TEST(PropertyListTest, FileRoundTripKeepsEveryType) {
    TempDir dir;
    std::string path = (dir / "a.plist").string();
    ASSERT_TRUE(PropertyList::write(path, sample()).ok());
    auto back = PropertyList::read(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
    EXPECT_EQ(PropertyList::dataValue((*back)["blob"]), std::string("\x00\x01\xff", 3));
    EXPECT_EQ(PropertyList::dateValue((*back)["when"]), 1400000000.0);
    // Finding the magic at position 0 shows that write() chose the binary encoding. The XML form
    // therefore gets no cover from the file part of this test and is taken through its own round
    // trip below.
    EXPECT_EQ(core::files::readAll(path)->rfind("bplist00", 0), 0u);

    auto xml = PropertyList::toXml(sample());
    ASSERT_TRUE(xml.ok());
    EXPECT_EQ(PropertyList::parse(xml.value()), sample());
}

// Values that a stored file must give back exactly, in both encodings where XML can carry them.
TEST(PropertyListTest, HardValuesSurviveARoundTrip) {
    // Unix time of 2001-01-01 UTC, from which binary lists count their dates. Values just before
    // it become negative in the file, which is why a fraction below it is among the cases.
    const double referenceDate = 978307200.0;
    struct Case {
        const char* what;
        Json value;
        // False for a string or key holding NUL, which XML has no way to write, and for a date
        // past year 9999, which does not fit a four-digit year. The binary form must still carry
        // these.
        bool xmlCarriesIt;
    };
    const Case cases[] = {
        {"largest unsigned", Json(std::numeric_limits<uint64_t>::max()), true},
        {"above the signed range", Json(uint64_t{1} << 63), true},
        {"smallest signed", Json(std::numeric_limits<int64_t>::min()), true},
        {"negative", Json(-1), true},
        {"beyond 32 bits", Json(int64_t{1} << 35), true},
        {"one byte wide", Json(7), true},
        {"small real", Json(0.1), true},
        {"huge real", Json(1e300), true},
        {"NUL inside a string", Json(std::string("a\0b", 3)), false},
        {"carriage returns", Json("line\rnext\r\nend"), true},
        {"non-ASCII and beyond the BMP", Json("故事 \xF0\x9F\x98\x80 caf\xC3\xA9"), true},
        {"a key holding NUL", Json{{std::string("k\0ey", 4), 1}}, false},
        {"a long string", Json(std::string(70000, 'x')), true},
        {"the fraction before 2001", PropertyList::makeDate(referenceDate - 0.25), true},
        {"1900", PropertyList::makeDate(-2208988800.0), true},
        {"2100 and a half second", PropertyList::makeDate(4102444800.5), true},
        {"year 1", PropertyList::makeDate(-62135596800.0), true},
        {"beyond year 9999", PropertyList::makeDate(1e12), false},
    };
    for (const auto& c : cases) {
        // Each value is placed twice, directly in an array and as a member of an object, so both
        // container paths of the writers and readers handle it.
        Json doc = Json::array({c.value, Json{{"nested", c.value}}});
        auto binary = PropertyList::toBinary(doc);
        ASSERT_TRUE(binary.ok()) << c.what;
        auto back = PropertyList::parse(binary.value());
        ASSERT_TRUE(back.has_value()) << c.what;
        EXPECT_EQ(*back, doc) << c.what;
        // Json compares numbers by value across its number types, so the equality above would
        // accept a real that came back as an integer, or a signed number that came back unsigned.
        // Comparing the types catches that.
        EXPECT_EQ(back->at(0).type(), c.value.type()) << c.what;

        auto xml = PropertyList::toXml(doc);
        // The refusal is part of the expectation: a value XML cannot carry has to fail the write
        // instead of being stored altered.
        EXPECT_EQ(xml.ok(), c.xmlCarriesIt) << c.what;
        if (xml.ok()) {
            EXPECT_EQ(PropertyList::parse(xml.value()), doc) << c.what << "\n" << xml.value();
        }
    }
}

// A binary property list put together object by object, so that each case breaks exactly one rule.
std::string bplist(const std::vector<std::string>& objects, uint64_t top = 0, int refWidth = 1,
                   std::optional<uint64_t> countOverride = std::nullopt) {
    // The layout is the magic, the objects, a table of their offsets and a 32-byte trailer. For
    // bplist({t}) with a one-byte t, the object lies at 8, the table at 9 holds 00 08, and the
    // trailer fills bytes 11 to 42, giving 43 bytes in all.
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    uint64_t table = out.size();
    // Offsets are stored in two bytes, high byte first, so the objects must all start below 65536.
    // The lists built here stay far under that.
    for (uint64_t offset : offsets) {
        out.push_back(static_cast<char>(offset >> 8));
        out.push_back(static_cast<char>(offset & 0xFF));
    }
    // The trailer starts with six zero bytes, then the width of an offset (2, matching the table
    // above) and the width of a reference. Three 64-bit numbers follow: the object count, the
    // index of the top object and the position of the table.
    out.append(6, '\0');
    out.push_back(2);
    out.push_back(static_cast<char>(refWidth));
    auto be64 = [&](uint64_t v) {
        for (int i = 7; i >= 0; --i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // countOverride lets a case claim a number of objects that differs from the table actually
    // written, which leaves the rest of the file well formed.
    be64(countOverride.value_or(objects.size()));
    be64(top);
    be64(table);
    return out;
}

TEST(PropertyListTest, AUtf16KeyHoldingNulReadsAsItIs) {
    // {"a\0": true}: the key written as UTF-16, as some writers do.
    std::string bytes = bplist(
        {std::string("\xD1\x01\x02", 3), std::string("\x62\x00\x61\x00\x00", 5), std::string("\x09", 1)});
    // D1 01 02 is a dictionary of one pair whose key is object 1 and value is object 2. The marker
    // 62 announces two UTF-16 units, 0061 and 0000, so the NUL counts as part of the key and does
    // not end it.
    auto parsed = PropertyList::parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (Json{{std::string("a\0", 2), true}}));
}

TEST(PropertyListTest, HostileBinaryInputReadsAsNothing) {
    const std::string t("\x09", 1);
    // Two references to the next array, thirty levels deep: 2^30 values from a few hundred bytes.
    std::vector<std::string> doubling;
    for (int i = 0; i < 30; ++i)
        doubling.push_back(std::string{'\xA2', static_cast<char>(i + 1), static_cast<char>(i + 1)});
    // The shared leaf, at index 30, is what the last array refers to. Without it the case would
    // fail for a dangling reference and prove nothing about the sharing.
    doubling.push_back(t);
    std::vector<std::string> deep; // references two bytes wide
    // Three hundred nested arrays need indices up to 300, more than one byte holds, so each
    // reference is split into a high and a low byte and the list is built with a reference width
    // of 2.
    for (int i = 0; i < 300; ++i)
        deep.push_back(
            std::string{'\xA1', static_cast<char>((i + 1) >> 8), static_cast<char>((i + 1) & 0xFF)});
    deep.push_back(t);
    std::vector<std::string> deepEnough(deep.end() - 201, deep.end());
    // The copied tail consists of 200 arrays and the leaf, but its references still count from the
    // longer list, 101 to 300. They are renumbered 1 to 200 to match the new positions, or they
    // would point past the 201 objects.
    for (int i = 0; i < 200; ++i)
        deepEnough[i] =
            std::string{'\xA1', static_cast<char>((i + 1) >> 8), static_cast<char>((i + 1) & 0xFF)};
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In a marker the high half gives the kind and the low half the count, so A1 is an array of
    // one reference. A low half of F means the count follows as an integer, which lets a few bytes
    // claim a huge length.
    const Case cases[] = {
        {"an array holding itself", bplist({std::string("\xA1\x00", 2)})},
        {"two arrays holding each other", bplist({"\xA1\x01", std::string("\xA1\x00", 2)})},
        {"a reference past the objects", bplist({"\xA1\x05", t})},
        {"a top object past the objects", bplist({t}, 3)},
        {"an object count past the table", bplist({t}, 0, 1, uint64_t{1} << 60)},
        {"a zero reference width", bplist({t}, 0, 0)},
        {"a string longer than the file", bplist({"\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})},
        {"a UTF-16 string past the table", bplist({"\x6E\x00\x61"})},
        {"an array counting beyond the file", bplist({"\xAF\x12\x7F\xFF\xFF\xFF"})},
        {"a dictionary key that is not a string", bplist({"\xD1\x01\x01", t})},
        {"an integer wider than 64 bits",
         bplist({"\x14\x00\x00\x00\x00\x00\x00\x00\x01" + std::string(8, '\0')})},
        {"an unknown marker", bplist({"\x70"})},
        {"a null", bplist({std::string("\x00", 1)})},
        {"values shared so as to explode", bplist(doubling)},
        {"nesting deeper than 256", bplist(deep, 0, 2)},
        {"only the magic", "bplist00"},
        {"a trailer cut short", bplist({t}).substr(0, 20)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::parse(c.bytes).has_value()) << c.what;
    // The next checks are controls: valid lists from the same builder must read, so the failures
    // above come from the broken rule and not from the builder.
    EXPECT_TRUE(PropertyList::parse(bplist({"\xA1\x01", t})).has_value())
        << "the well-formed neighbour reads";
    EXPECT_TRUE(PropertyList::parse(bplist(deepEnough, 0, 2)).has_value()) << "200 levels read";
    // The first five arrays refer to objects 1 to 5, so with the leaf put back at index 5 no
    // renumbering is needed. They expand to 2^5 = 32 leaves, and the five subscripts below walk
    // down to one of them.
    doubling.resize(5);
    doubling.push_back(t);
    auto shared = PropertyList::parse(bplist(doubling));
    ASSERT_TRUE(shared.has_value()) << "a little sharing reads";
    EXPECT_EQ((*shared)[1][0][1][0][1], true);
}

TEST(PropertyListTest, HostileXmlReadsAsNothing) {
    // Deep enough that a reader recursing once per element without a limit would risk running out
    // of stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    // Each text has one fault. For example, C3 28 is a UTF-8 lead byte without its continuation,
    // D800 is half a surrogate pair, and the twenty nines exceed the largest unsigned 64-bit
    // number, 18446744073709551615.
    const std::string cases[] = {
        "<plist><array>" + deep,
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><string>\xC3\x28</string></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><date>2001-13-01T00:00:00Z</date></plist>",
        "<plist><data>***</data></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>",
        "<plist><string>a</string></plist>trailing",
        "<plist><unknown/></plist>",
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::parse(c).has_value()) << c.substr(0, 80);
    EXPECT_EQ(PropertyList::parse(
                  "<?xml version=\"1.0\"?><!-- c --><plist version=\"1.0\"><array><string>a&amp;"
                  "<![CDATA[<b>]]>&#x41;</string><true/><integer> -3 </integer><dict/></array></plist>"),
              Json::array({"a&<b>A", true, -3, Json::object()}));
}

TEST(PropertyListTest, ReadsFilesMadeByLibplist) {
    plist_t root = plist_new_dict();
    // Items handed to a dictionary or an array belong to it from then on, so freeing root below
    // releases the whole tree.
    plist_dict_set_item(root, "id", plist_new_uint(123));
    plist_dict_set_item(root, "title", plist_new_string("Sun"));
    plist_dict_set_item(root, "stamp", plist_new_date(0, 0)); // the reference date, 2001-01-01
    plist_t ids = plist_new_array();
    plist_array_append_item(ids, plist_new_uint(7));
    plist_dict_set_item(root, "ids", ids);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // The buffer belongs to libplist, so its bytes are copied out before it is freed. The length
    // is passed because binary data contains NUL bytes.
    std::string bytes(bin, length);
    plist_to_bin_free(bin);
    plist_free(root);

    TempDir dir;
    ASSERT_TRUE(core::files::writeAtomically((dir / "b.plist").string(), bytes).ok());
    auto parsed = PropertyList::read((dir / "b.plist").string());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["id"], 123);
    EXPECT_EQ((*parsed)["title"], "Sun");
    EXPECT_EQ((*parsed)["ids"], Json::array({7}));
    EXPECT_EQ(PropertyList::dateValue((*parsed)["stamp"]), 978307200.0);

    auto binary = PropertyList::toBinary(sample());
    ASSERT_TRUE(binary.ok());
    EXPECT_EQ(PropertyList::parse(binary.value()), sample());

    // The bundle's own files are XML as such tools write them.
    auto bundled = PropertyList::read(core::AppFolders::bundleResource("Info.plist"));
    ASSERT_TRUE(bundled.has_value());
    EXPECT_TRUE(bundled->is_object());
}

TEST(PropertyListTest, DatesCountFromTheReferenceDateInTheFile) {
    auto xml = PropertyList::toXml(PropertyList::makeDate(978307200.0 + 86400.0));
    ASSERT_TRUE(xml.ok());
    EXPECT_NE(xml.value().find("<date>2001-01-02T00:00:00Z</date>"), std::string::npos);
    auto binary = PropertyList::toBinary(PropertyList::makeDate(978307200.0 - 1.5));
    ASSERT_TRUE(binary.ok());
    EXPECT_NE(binary.value().find(std::string("\x33\xBF\xF8\0\0\0\0\0\0", 9)), std::string::npos)
        << "-1.5 seconds from the reference date, as a big-endian double";
}

TEST(PropertyListTest, MissingEmptyAndCorruptFilesReadAsNothing) {
    TempDir dir;
    std::string empty = (dir / "empty.plist").string();
    std::string corrupt = (dir / "corrupt.plist").string();
    std::string truncated = (dir / "truncated.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(empty, "").ok());
    ASSERT_TRUE(core::files::writeAtomically(corrupt, "this is not a plist").ok());
    auto xml = PropertyList::toXml(sample());
    ASSERT_TRUE(xml.ok());
    // Half of the text breaks off inside the document, before the closing tags that the XML reader
    // requires.
    ASSERT_TRUE(core::files::writeAtomically(truncated, xml.value().substr(0, xml.value().size() / 2)).ok());
    EXPECT_FALSE(PropertyList::read((dir / "missing.plist").string()).has_value());
    EXPECT_FALSE(PropertyList::read(empty).has_value());
    EXPECT_FALSE(PropertyList::read(corrupt).has_value());
    EXPECT_FALSE(PropertyList::read(truncated).has_value());
    EXPECT_TRUE(core::files::exists(corrupt)) << "a plain read leaves the file where it is";
}

TEST(PropertyListTest, ReadForUpdateMovesACorruptFileAsideBeforeItIsOverwritten) {
    TempDir dir;
    std::string path = (dir / "counts.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(path, "<plist><dict><key>a").ok());
    EXPECT_FALSE(PropertyList::readForUpdate(path).has_value());
    ASSERT_TRUE(PropertyList::write(path, Json::object({{"a", 1}})).ok());
    auto names = core::files::list(dir.str());
    ASSERT_EQ(names.size(), 2u);
    // The damaged bytes must survive under another name. Taking names[1] relies on counts.plist
    // being listed first, as it would be when sorted, being a prefix of the moved file's name.
    EXPECT_EQ(core::files::readAll((dir / names[1]).string()), "<plist><dict><key>a");
}

TEST(PropertyListTest, AValueWithoutAPropertyListFormIsRefusedAndTheOldFileKept) {
    TempDir dir;
    std::string path = (dir / "a.plist").string();
    // A good file has to exist first, so that the last check can show that neither refused write
    // touched it.
    ASSERT_TRUE(PropertyList::write(path, Json::array({1})).ok());
    EXPECT_FALSE(PropertyList::write(path, Json::object({{"x", nullptr}})).ok());
    EXPECT_FALSE(PropertyList::write(path, Json::object({{"bad", "\xFF\xFE"}})).ok()); // not UTF-8
    EXPECT_EQ(PropertyList::read(path), Json::array({1}));
}

// The same list, padded with trailing blanks (which the XML reader skips) to the limit and one byte past it.
TEST(PropertyListTest, AFileOverTheSizeLimitIsNotReadAndIsSetAsideForUpdate) {
    TempDir dir;
    auto xml = PropertyList::toXml(Json::object({{"kept", 1}}));
    ASSERT_TRUE(xml.ok());
    // Pads to exactly 8388608 bytes, the largest size still accepted. The blanks come after the
    // closing tag, so the value stays the same and only the size is tested.
    std::string atLimit = xml.value() + std::string(8 * 1024 * 1024 - xml.value().size(), ' ');
    ASSERT_EQ(atLimit.size(), 8u * 1024 * 1024);
    std::string path = (dir / "p.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(path, atLimit).ok());
    EXPECT_EQ(PropertyList::read(path), Json::object({{"kept", 1}}));
    EXPECT_EQ(PropertyList::readForUpdate(path), Json::object({{"kept", 1}}));
    EXPECT_EQ(PropertyList::parse(atLimit), Json::object({{"kept", 1}}));

    ASSERT_TRUE(core::files::writeAtomically(path, atLimit + " ").ok());
    EXPECT_FALSE(PropertyList::parse(atLimit + " ").has_value());
    EXPECT_FALSE(PropertyList::read(path).has_value());
    EXPECT_TRUE(core::files::exists(path)) << "a plain read leaves the file where it is";
    // This comes after the plain read because it moves the file away. The checks below expect one
    // file left, renamed and still 8388609 bytes long, so nothing is cut when it is set aside.
    EXPECT_FALSE(PropertyList::readForUpdate(path).has_value());
    EXPECT_FALSE(core::files::exists(path));
    auto names = core::files::list(dir.str());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("p.plist.corrupt-")) << names[0];
    EXPECT_EQ(core::files::fileSize((dir / names[0]).string()), 8u * 1024 * 1024 + 1);
}

} // namespace
