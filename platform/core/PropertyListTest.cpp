#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using core::Json;
using core::PropertyList;
using testing_support::TempDir;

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
    j["blob"] = PropertyList::makeData(std::string("\x00\x01\xff", 3));
    j["list"] = Json::array({1, "two", Json::object({{"three", 3}})});
    j["empty"] = Json::object();
    return j;
}

TEST(PropertyListTest, XmlFileRoundTripKeepsEveryType) {
    TempDir dir;
    std::string path = (dir / "a.plist").string();
    ASSERT_TRUE(PropertyList::write(path, sample()).ok());
    auto back = PropertyList::read(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
    EXPECT_EQ(PropertyList::dataValue((*back)["blob"]), std::string("\x00\x01\xff", 3));
    EXPECT_EQ(PropertyList::dateValue((*back)["when"]), 1400000000.0);
    EXPECT_NE(core::files::readAll(path)->find("<?xml"), std::string::npos);
}

TEST(PropertyListTest, ReadsBinaryMadeByLibplist) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "id", plist_new_uint(123));
    plist_dict_set_item(root, "title", plist_new_string("Sun"));
    plist_dict_set_item(root, "stamp", plist_new_date(0, 0)); // the reference date, 2001-01-01
    plist_t ids = plist_new_array();
    plist_array_append_item(ids, plist_new_uint(7));
    plist_dict_set_item(root, "ids", ids);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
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
}

TEST(PropertyListTest, DatesCountFromTheReferenceDateInTheFile) {
    auto xml = PropertyList::toXml(PropertyList::makeDate(978307200.0 + 86400.0));
    ASSERT_TRUE(xml.ok());
    EXPECT_NE(xml.value().find("<date>2001-01-02T00:00:00Z</date>"), std::string::npos);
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
    EXPECT_EQ(core::files::readAll((dir / names[1]).string()), "<plist><dict><key>a");
}

TEST(PropertyListTest, AValueWithoutAPropertyListFormIsRefusedAndTheOldFileKept) {
    TempDir dir;
    std::string path = (dir / "a.plist").string();
    ASSERT_TRUE(PropertyList::write(path, Json::array({1})).ok());
    EXPECT_FALSE(PropertyList::write(path, Json::object({{"x", nullptr}})).ok());
    EXPECT_FALSE(PropertyList::write(path, PropertyList::makeDate(1e12)).ok()); // beyond the file's range
    EXPECT_EQ(PropertyList::read(path), Json::array({1}));
}

} // namespace
