/*
 * Checks where MWUtilityClass places its folders and how it reads and writes property lists and
 * the log there, and then the digest, size and query helpers of MWMCCommon. The folder cases use a
 * fixture with its own home directory, so expected paths are built from dir_ or from the path
 * functions themselves. The MWMCCommon cases need no such home and use a temporary folder or plain
 * strings.
 */
#include <gtest/gtest.h>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/PropertyList.h"

namespace {

using core::Json;

class MWUtilityClassFoldersTest : public MWFoundationTestHome {};

TEST_F(MWUtilityClassFoldersTest, PathsLieUnderTheHome) {
    std::string docs = dir_.str() + "/Documents";
    EXPECT_EQ(MWUtilityClass::getDaduZudodFolderPath(), docs + "/daduZudod");
    EXPECT_EQ(MWUtilityClass::fileWithPath("recorders/a.mp3"), docs + "/daduZudod/recorders/a.mp3");
    EXPECT_EQ(MWUtilityClass::fileWithCacheFolderPath("cache_0_1.mp3"), docs + "/cacheFolder/cache_0_1.mp3");
    EXPECT_EQ(MWUtilityClass::getRecordsCacheFolderPath(), dir_.str() + "/Library/Caches/records_cache");
    // Asking for this path does not create the folder, whereas the zip folder on the next line
    // exists once its path has been asked for.
    EXPECT_FALSE(core::files::exists(MWUtilityClass::ziruDaziFolderPath()));
    EXPECT_TRUE(core::files::isDirectory(MWUtilityClass::zireZipFolderPath()));
    EXPECT_EQ(MWUtilityClass::zireConfigFolderPath(), docs + "/daduZudod/zire/cfg");
}

TEST_F(MWUtilityClassFoldersTest, RecordPathsAreReRootedOntoTheCurrentStoryFolder) {
    // The part up to and including the old daduZudod folder is exchanged for the present one, and
    // recorders/x.mp3 is kept. A path without that folder comes back unchanged.
    EXPECT_EQ(
        MWUtilityClass::getNewRecordPathFrom("/var/mobile/Apps/OLD/Documents/daduZudod/recorders/x.mp3"),
        MWUtilityClass::fileWithPath("recorders/x.mp3"));
    EXPECT_EQ(MWUtilityClass::getNewRecordPathFrom("/somewhere/else.mp3"), "/somewhere/else.mp3");
}

TEST_F(MWUtilityClassFoldersTest, PropertyListFilesByNameAndType) {
    core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    // Null is not a document that can be stored, so the write reports failure.
    EXPECT_FALSE(MWUtilityClass::writeDataToPlistFile(nullptr, "banner"));
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(Json{{"a", 1}}, "banner"));
    // The second argument picks the expected form: 0 a dictionary, 1 an array, 2 the raw bytes of
    // the file. Another number, such as 3, yields nothing, as does content of the wrong kind.
    EXPECT_EQ(MWUtilityClass::readPlistFileWithPath("banner", 0), (Json{{"a", 1}}));
    EXPECT_FALSE(MWUtilityClass::readPlistFileWithPath("banner", 1).has_value()) << "not an array";
    EXPECT_FALSE(MWUtilityClass::readPlistFileWithPath("banner", 3).has_value());
    auto data = MWUtilityClass::readPlistFileWithPath("banner", 2);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(core::PropertyList::dataValue(*data),
              core::files::readAll(MWUtilityClass::fileWithPath("banner.plist")));
    EXPECT_FALSE(MWUtilityClass::readPlistFileWithPath("missing", 0).has_value());
    ASSERT_TRUE(core::files::writeAtomically(MWUtilityClass::fileWithPath("bad.plist"), "oops").ok());
    // Content that cannot be parsed gives the same answer as a missing file.
    EXPECT_FALSE(MWUtilityClass::readPlistFileWithPath("bad", 0).has_value());
}

TEST_F(MWUtilityClassFoldersTest, AgePlistIsLookedForInDocumentsAgeDate) {
    EXPECT_FALSE(MWUtilityClass::isExistsAgePlist());
    core::files::createFolders(MWUtilityClass::fileWithPath("ageDate"));
    // A decoy with the right name in the story folder, which must not be taken for the one
    // directly under Documents.
    ASSERT_TRUE(
        MWUtilityClass::writeToFile(MWUtilityClass::fileWithPath("ageDate/ageDate.plist"), Json::object()));
    EXPECT_FALSE(MWUtilityClass::isExistsAgePlist()) << "not in the story folder";
    core::files::createFolders(core::AppFolders::documents() + "/ageDate");
    ASSERT_TRUE(MWUtilityClass::writeToFile(core::AppFolders::documents() + "/ageDate/ageDate.plist",
                                            Json::object()));
    EXPECT_TRUE(MWUtilityClass::isExistsAgePlist());
}

TEST_F(MWUtilityClassFoldersTest, LogLinesAreGluedInOrder) {
    MWUtilityClass::writeLogString("one", "f");
    MWUtilityClass::writeLogString("two", "g");
    // Each entry is the second argument, " : " and the first argument, with no line break after
    // it, so the next entry starts right behind.
    EXPECT_EQ(core::files::readAll(core::AppFolders::documents() + "/log.txt"), "f : oneg : two");
}

TEST(MWMCCommonTest, DigestsAndSizesOfFiles) {
    testing_support::TempDir dir;
    std::string empty = (dir / "empty").string();
    ASSERT_TRUE(core::files::writeAtomically(empty, "").ok());
    // These are the well-known digests of empty input. An empty file therefore has a digest, while
    // a missing one has none.
    EXPECT_EQ(MWMCCommon::md5WithFilePath(empty), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MWMCCommon::SHA1WithFilePath(empty), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    std::string missing = (dir / "missing").string();
    EXPECT_FALSE(MWMCCommon::md5WithFilePath(missing).has_value()) << "no error text posing as a digest";
    EXPECT_FALSE(MWMCCommon::SHA1WithFilePath(missing).has_value());
    // A size of 0 does not tell a missing file from an empty one; the digest functions do.
    EXPECT_EQ(MWMCCommon::fileSizeWithFilePath(missing), 0u);
    ASSERT_TRUE(core::files::writeAtomically((dir / "abc").string(), "abc").ok());
    EXPECT_EQ(MWMCCommon::fileSizeWithFilePath((dir / "abc").string()), 3u);
    EXPECT_EQ(MWMCCommon::md5WithFilePath((dir / "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MWMCCommonTest, QueryAddresses) {
    const std::string base = "http://up.example.com/upload";
    // Null parameters leave the address alone, but an empty object still adds the question mark.
    EXPECT_EQ(MWMCCommon::generateURL(base, nullptr), base);
    EXPECT_EQ(MWMCCommon::generateURL(base, Json::object()), base + "?");
    // Values are escaped byte by byte as UTF-8: the space becomes %20, the ampersand %26, and each
    // of the two Chinese characters three escaped bytes.
    EXPECT_EQ(MWMCCommon::generateURL(base, Json{{"name", "a b&c"}, {"t", "故事"}}),
              base + "?name=a%20b%26c&t=%E6%95%85%E4%BA%8B");
    EXPECT_EQ(MWMCCommon::generateURL(base + "?x=1", Json{{"k", "v/1"}}), base + "?x=1?k=v%2F1");
}

} // namespace
