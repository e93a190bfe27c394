/*
 * Drives net::ImageCache through its memory store, its disk folder, its bundle and documents
 * addresses and its replaceable decoder, alone and from several threads. The fixture gives each
 * test its own temporary folder and cache, with a decoder whose output shows the bytes and the
 * scale it was given. Tests that store bytes follow them from the disk file through the decoder to
 * a picture; tests that store a finished picture with a cost exercise the memory budget alone.
 */
#include "platform/net/ImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
        // The folder is worked out from dir each time the cache asks, so the lambda needs the
        // fixture alive.
        cache.setDiskFolderProvider([this] { return (dir / "cache").string(); });
        cache.setDecoder(
            [this](const std::string& bytes, double scale) -> std::optional<ImageCache::Decoded> {
                ++decodes;
                if (bytes.rfind("IMG", 0) != 0) {
                    return std::nullopt;
                }
                // "IMGdata" at scale 1 becomes "IMGdata@1". The any holds a shared_ptr to a const
                // string, the form the tests also hand to storeImage and ask back as std::string.
                return ImageCache::Decoded{
                    std::any(std::make_shared<const std::string>(bytes + "@" + std::to_string(int(scale)))),
                    bytes.size()};
            });
    }
    // Declared first because home's initializer reads it. Members are destroyed in reverse, so the
    // cache and the home scope go before the folder they use.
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
    // The third argument is the cost, whatever the text's length: 4 + 4 + 4 = 12 would pass the
    // budget of 10, so one entry has to go and 8 remains. Without the read of a just before, a
    // would be the oldest.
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
    // The digest covers the whole address, query included, so the "../" parts in it never become
    // steps in the path.
    EXPECT_EQ(path, (dir / "cache").string() + "/" + core::digest::md5Hex(url));
    EXPECT_EQ(core::files::readAll(path).value_or(""), "IMGdata");
    // With false only memory is asked, and storeData has written just the file; true lets the disk
    // copy count as well.
    EXPECT_FALSE(cache.hasImageForURL(url, false));
    EXPECT_TRUE(cache.hasImageForURL(url, true));
    auto image = cache.imageForURL<std::string>(url);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, "IMGdata@1");
    // The flag removes the disk file too. The last check would still find a picture if either the
    // memory entry or the file were left.
    cache.removeURL(url, true);
    EXPECT_FALSE(core::files::exists(path));
    EXPECT_FALSE(cache.hasImageForURL(url, true));
}

TEST_F(ImageCacheTest, ANamedCopyIsFoundFirstThenTheDigestCopyAndUnsafeNamesAreNotUsed) {
    const std::string url = "http://example.com/pics/12.png";
    const std::string folder = (dir / "cache").string();
    const std::string digest = folder + "/" + core::digest::md5Hex(url);
    struct Case {
        std::string name;
        std::string path; // where the copy goes
    };
    // Only the first name is taken as given. The empty name, the one of 256 characters and those
    // with "..", a slash, a backslash or a line break all lead to the digest path instead of an
    // error.
    const Case cases[] = {
        {"12_storyIcon", folder + "/12_storyIcon"},
        {"", digest},
        {"..", digest},
        {"../12_storyIcon", digest},
        {"a\\b", digest},
        {"12\n_banner", digest},
        {std::string(256, 'n'), digest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache.cachePathForURL(url, c.name), c.path);
        ASSERT_TRUE(cache.storeData("IMGnamed", url, c.name));
        EXPECT_EQ(core::files::readAll(c.path).value_or(""), "IMGnamed");
        // A count of one holds only because each pass ends with the folder empty again.
        EXPECT_EQ(core::files::list(folder).size(), 1u) << "nothing stored outside its name";
        cache.removeURL(url, true, c.name);
        EXPECT_TRUE(core::files::list(folder).empty());
    }
    // A copy stored under the digest before the name was given still answers the named request, and goes
    // with it; the named copy is read before it.
    ASSERT_TRUE(cache.storeData("IMGolder", url));
    EXPECT_EQ(cache.dataForURL(url, nullptr, "12_storyIcon").value_or(""), "IMGolder");
    ASSERT_TRUE(cache.storeData("IMGnewer", url, "12_storyIcon"));
    EXPECT_EQ(cache.dataForURL(url, nullptr, "12_storyIcon").value_or(""), "IMGnewer");
    EXPECT_EQ(cache.dataForURL(url).value_or(""), "IMGolder") << "a request without a name reads the digest";
    // One call has to delete two files here, the named copy and the digest copy, or the folder
    // would not be empty.
    cache.removeURL(url, true, "12_storyIcon");
    EXPECT_FALSE(cache.hasDataForURL(url, "12_storyIcon"));
    EXPECT_TRUE(core::files::list(folder).empty());
}

TEST_F(ImageCacheTest, BadStoredBytesGiveNoPicture) {
    const std::string url = "https://example.com/broken.png";
    // Storing does not decode, so bad bytes are accepted here and refused only when a picture is
    // asked for.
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
    // Starts at 0 so that the 1.0 below proves the call wrote it.
    double scale = 0;
    EXPECT_EQ(cache.dataForURL("documents://daduZudod/userInfo/user.png", &scale).value_or(""), "IMGuser");
    EXPECT_EQ(scale, 1.0);
    // This file really exists, so "daduZudod/../secret" would reach it if the path were followed;
    // a miss below means the address was refused, not that the file was absent.
    ASSERT_TRUE(core::files::writeAtomically(core::AppFolders::documents() + "/secret", "IMGsecret"));
    for (const char* hostile :
         {"documents://../Documents/secret", "documents:///etc/passwd", "documents://daduZudod/../secret",
          "bundle://../config.json", "bundle://a\\b.png"}) {
        EXPECT_FALSE(cache.hasDataForURL(hostile)) << hostile;
    }
}

TEST_F(ImageCacheTest, HasDecoderFollowsTheInstalledDecoder) {
    // The fixture's cache already has a decoder, so a new one is needed to see the state before
    // any is set.
    ImageCache fresh;
    EXPECT_FALSE(fresh.hasDecoder());
    EXPECT_FALSE(fresh.decode("IMGx", 1));
    fresh.setDecoder([](const std::string& bytes, double) -> std::optional<ImageCache::Decoded> {
        return ImageCache::Decoded{std::any(std::make_shared<const std::string>(bytes)), bytes.size()};
    });
    EXPECT_TRUE(fresh.hasDecoder());
    EXPECT_TRUE(fresh.decode("IMGx", 1));
    // Null brings back the starting state: decode gives an empty result and does not throw.
    fresh.setDecoder(nullptr);
    EXPECT_FALSE(fresh.hasDecoder());
    EXPECT_FALSE(fresh.decode("IMGx", 1));
}

// Pictures are read on some threads while others store, evict and remove them, and the decoder is set
// again: every picture read is whole and the one stored under its address (address sanitizer builds see a
// picture read after its entry went).
TEST_F(ImageCacheTest, PicturesReadWhileOtherThreadsChangeTheCacheAreWhole) {
    cache.setMemoryBudget(6); // three of the eight addresses at a time
    auto address = [](int n) { return "http://h/" + std::to_string(n % 8) + ".png"; };
    // Address and letter both follow n % 8, so a store over an old entry writes the same text and
    // any difference means a wrong or broken picture. Forty characters do not fit the usual
    // small-string buffer, so the text lies on the heap.
    auto picture = [](int n) { return std::string(40, static_cast<char>('a' + n % 8)); };
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            // One thread takes the even numbers and the other the odd ones. At i = 7 the second
            // stores 7.png and then removes 2.png, since (7 + 3) % 8 is 2.
            for (int i = t; i < 3000; i += 2) {
                cache.storeImage(std::make_shared<const std::string>(picture(i)), address(i), 2);
                if (i % 7 == 0) cache.removeURL(address(i + 3), false);
            }
        });
    }
    threads.emplace_back([&] {
        const ImageCache::Decoder refusing = [](const std::string&, double) {
            return std::optional<ImageCache::Decoded>();
        };
        for (int i = 0; i < 500; ++i) {
            cache.setDecoder(i % 2 ? ImageCache::Decoder() : refusing);
        }
    });
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                for (int n = 0; n < 8; ++n) {
                    (void)cache.hasDecoder();
                    // A miss is normal, as most addresses are evicted at any moment; only hits are
                    // compared.
                    if (auto p = cache.imageForURL<std::string>(address(n))) {
                        if (*p != picture(n)) ++wrong;
                    }
                }
            }
        });
    }
    // The first three threads end by themselves. The readers loop until stop is set, so joining
    // them earlier would wait for ever, and setting stop earlier would end the overlap being
    // tested.
    for (size_t i = 0; i < 3; ++i)
        threads[i].join();
    stop = true;
    for (size_t i = 3; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.memoryCost(), 6u);
}

} // namespace
} // namespace net
