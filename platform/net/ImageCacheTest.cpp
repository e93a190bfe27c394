#include "platform/net/ImageCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/AppFolders.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace net {
namespace {

// Pictures here are texts: a decoder that accepts bytes starting with "IMG" stands in for the UI layer's.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache.setDiskFolderProvider([this] { return (dir / "cache").string(); });
        cache.setDecoder(
            [this](const std::string& bytes, double scale) -> std::optional<ImageCache::Decoded> {
                ++decodes;
                if (bytes.rfind("IMG", 0) != 0) {
                    return std::nullopt;
                }
                return ImageCache::Decoded{
                    std::any(std::make_shared<const std::string>(bytes + "@" + std::to_string(int(scale)))),
                    bytes.size()};
            });
    }
    testing_support::TempDir dir;
    core::AppHomeScope home{(dir / "home").string()};
    ImageCache cache;
    int decodes = 0;
};

TEST_F(ImageCacheTest, MemoryKeepsRecentPicturesWithinBudget) {
    cache.setMemoryBudget(10);
    cache.storeImage(std::make_shared<const std::string>("a"), "http://h/a.png", 4);
    cache.storeImage(std::make_shared<const std::string>("b"), "http://h/b.png", 4);
    ASSERT_TRUE(cache.imageForURL<std::string>("http://h/a.png")); // a is now the most recent
    cache.storeImage(std::make_shared<const std::string>("c"), "http://h/c.png", 4);
    EXPECT_TRUE(cache.imageForURL<std::string>("http://h/a.png"));
    EXPECT_FALSE(cache.imageForURL<std::string>("http://h/b.png")) << "least recently used goes first";
    EXPECT_TRUE(cache.imageForURL<std::string>("http://h/c.png"));
    EXPECT_EQ(cache.memoryCost(), 8u);
    // Asked as another type, a stored picture is not there.
    EXPECT_FALSE(cache.imageForURL<int>("http://h/a.png"));
}

TEST_F(ImageCacheTest, DiskFilesAreNamedByDigestAndDecodeIntoMemory) {
    const std::string url = "http://example.com/pics/../../etc/x.png?a=b";
    ASSERT_TRUE(cache.storeData("IMGdata", url));
    const std::string path = cache.cachePathForURL(url);
    EXPECT_EQ(path, (dir / "cache").string() + "/" + core::digest::md5Hex(url));
    EXPECT_EQ(core::files::readAll(path).value_or(""), "IMGdata");
    EXPECT_FALSE(cache.hasImageForURL(url, false));
    EXPECT_TRUE(cache.hasImageForURL(url, true));
    auto image = cache.imageForURL<std::string>(url);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, "IMGdata@1");
    cache.removeURL(url, true);
    EXPECT_FALSE(core::files::exists(path));
    EXPECT_FALSE(cache.hasImageForURL(url, true));
}

TEST_F(ImageCacheTest, BadStoredBytesGiveNoPicture) {
    const std::string url = "https://example.com/broken.png";
    ASSERT_TRUE(cache.storeData("not a picture", url));
    EXPECT_FALSE(cache.hasImageForURL(url, true));
    EXPECT_FALSE(cache.imageForURL<std::string>(url));
    // Only downloads are stored on disk.
    EXPECT_FALSE(cache.storeData("IMG", "ftp://example.com/a.png"));
    EXPECT_FALSE(cache.storeData("IMG", "bundle://a.png"));
}

TEST_F(ImageCacheTest, BundleAndDocumentsAddressesReadTheirFilesAndStayInside) {
    core::files::createFolders(core::AppFolders::documents() + "/daduZudod/userInfo");
    ASSERT_TRUE(core::files::writeAtomically(core::AppFolders::documents() + "/daduZudod/userInfo/user.png",
                                             "IMGuser"));
    double scale = 0;
    EXPECT_EQ(cache.dataForURL("documents://daduZudod/userInfo/user.png", &scale).value_or(""), "IMGuser");
    EXPECT_EQ(scale, 1.0);
    ASSERT_TRUE(core::files::writeAtomically(core::AppFolders::documents() + "/secret", "IMGsecret"));
    for (const char* hostile :
         {"documents://../Documents/secret", "documents:///etc/passwd", "documents://daduZudod/../secret",
          "bundle://../config.json", "bundle://a\\b.png"}) {
        EXPECT_FALSE(cache.hasDataForURL(hostile)) << hostile;
    }
}

} // namespace
} // namespace net
