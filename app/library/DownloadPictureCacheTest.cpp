// The picture cache's disk copies as the rest of the app finds them: a story icon that a list row has
// shown is copied by the download road instead of fetched again, banner pictures are left out of the
// caches' size and survive a cleaning, and copies stored under the older digest names still count, go in
// a cleaning and answer the download road.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Digest.h"
#include "platform/net/ImageCache.h"
#include "platform/net/ImageRequestQueue.h"

namespace download_test {
namespace {

using content_server::FileFault;
using Engine = MWDownLoadManager;

class DownloadPictureCacheTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
    }
    void TearDown() override {
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
        DownloadTest::TearDown();
    }

    // A real picture served at `path` (under the server's data folder); answers its bytes.
    static std::string servePicture(const std::string& path) {
        std::string png = readFile((server().dataDir() / "images/category_11.png").string());
        EXPECT_FALSE(png.empty());
        writeFile((server().dataDir() / path.substr(1)).string(), png);
        return png;
    }
    // Shows the address in a network picture view with the suffix, as a list row does, until it is loaded.
    static bool showInView(const std::string& address, const std::string& suffix) {
        auto view = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 60, 60));
        view->setSuffix(suffix);
        view->setUrlPath(address);
        return waitUntil([&] { return view->isLoaded() || !view->isLoading(); }) && view->isLoaded();
    }
    static std::string imageCache(const std::string& name) {
        return MWUtilityClass::getImageCacheFolderPath() + "/" + name;
    }
    static std::string digestName(const std::string& address) { return core::digest::md5Hex(address); }
};

TEST_F(DownloadPictureCacheTest, AStoryIconAListRowShowedIsCopiedAndNotFetchedAgain) {
    struct Case {
        const char* name;
        const char* iconPath; // "{id}" replaced by the story id
        int64_t picversion;
        bool olderDigestCopy; // stored before suffixes named the copies, not shown by a view
        const char* stored;   // the copy's name in the picture cache ("" for the address's digest)
    };
    const Case cases[] = {
        {"an icon address ending in the story id", "/pics/{id}.png", 0, false, "{id}_storyIcon"},
        {"a versioned icon", "/pics/{id}.png", 12, false, "{id}_V12_storyIcon"},
        {"a sized address without an id", "/pics/{id}/110", 0, false, ""},
        {"a copy under the older digest name", "/pics/{id}.png", 0, true, ""},
    };
    int64_t id = 8410;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const std::string name = std::to_string(id);
        auto fill = [&](std::string text) {
            if (auto at = text.find("{id}"); at != std::string::npos) text.replace(at, 4, name);
            return text;
        };
        auto story = serveStory(id, patternBytes(30000, static_cast<uint32_t>(id)), false);
        const std::string iconPath = fill(c.iconPath);
        const std::string icon = servePicture(iconPath);
        story->setSpic(server().baseUrl() + iconPath);
        story->setPicversion(c.picversion);
        const std::string address = story->iconURL().value_or("");
        ASSERT_EQ(address, server().baseUrl() + iconPath);
        if (c.olderDigestCopy) {
            writeFile(imageCache(digestName(address)), icon);
        } else {
            ASSERT_TRUE(showInView(address, MWUtilityClass::getPicSuffix(8, static_cast<int>(c.picversion))));
        }
        const std::string stored = *c.stored ? fill(c.stored) : digestName(address);
        EXPECT_EQ(readFile(imageCache(stored)), icon);
        const size_t fetched = server().filesRequested(iconPath).size();

        Engine::sharedInstance()->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id));
        EXPECT_EQ(server().filesRequested(iconPath).size(), fetched) << "not fetched again";
        EXPECT_EQ(readFile(MWUtilityClass::fileWithPath(name + "_storyIcon")), icon);
        EXPECT_TRUE(exists(imageCache(stored))) << "the cache keeps its copy";
    }
}

// A picture that reaches the picture cache while its request waits in the queue (a list row showed it
// meanwhile) is copied when the request starts, under either name the cache gives it, and the request goes
// no further (the server would never finish that reply).
TEST_F(DownloadPictureCacheTest, APictureCachedWhileItsRequestWaitsIsCopiedWhenItStarts) {
    struct Case {
        const char* name;
        int64_t id;
        bool digestName; // else "<id>_storyPlayView", the name a view with the story suffix gives it
    };
    for (const Case& c : {Case{"named by the story", 8431, false}, Case{"named by the digest", 8432, true}}) {
        SCOPED_TRACE(c.name);
        const std::string name = std::to_string(c.id);
        auto story = serveStory(c.id, patternBytes(30000, static_cast<uint32_t>(c.id)), false);
        const std::string viewPath = "/pics/" + name + "_view.png";
        servePicture(viewPath);
        server().setFileFault(viewPath, {.mode = FileFault::Mode::Stall});
        story->setBpic(server().baseUrl() + viewPath);
        const std::string address = story->picDownLoadURL().value_or("");
        ASSERT_EQ(address, server().baseUrl() + viewPath);
        auto engine = Engine::sharedInstance();
        engine->requestQueue()->setSuspended(true);
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(engine->hasQueuedRequests(c.id)) << "queued with nothing in the picture cache";

        const std::string cached = "the view a list row cached for " + name;
        writeFile(imageCache(c.digestName ? digestName(address) : name + "_storyPlayView"), cached);
        engine->requestQueue()->setSuspended(false);
        ASSERT_TRUE(waitUntilLocal(c.id));
        EXPECT_EQ(readFile(MWUtilityClass::fileWithPath(name + "_storyPlayView")), cached);
    }
    server().releaseStalls();
}

TEST_F(DownloadPictureCacheTest, BannersStayOutOfTheSizeAndTheCleanOlderDigestCopiesDoNot) {
    const std::string bannerPath = "/pics/banner_8.png";
    const std::string iconPath = "/pics/8420.png";
    const std::string banner = servePicture(bannerPath);
    const std::string icon = servePicture(iconPath);
    const std::string bannerAddress = server().baseUrl() + bannerPath;
    ASSERT_TRUE(showInView(bannerAddress, MWUtilityClass::getPicSuffix(11, 10)));
    ASSERT_TRUE(showInView(server().baseUrl() + iconPath, MWUtilityClass::getPicSuffix(8, 0)));
    ASSERT_TRUE(exists(imageCache("banner_8_banner")));
    ASSERT_TRUE(exists(imageCache("8420_storyIcon")));
    // What an earlier build stored: a banner and a story picture under their addresses' digests.
    const std::string olderBanner = imageCache(digestName(server().baseUrl() + "/pics/banner_9.png"));
    const std::string olderPicture = imageCache(digestName(server().baseUrl() + "/pics/8421.png"));
    writeFile(olderBanner, std::string(3000, 'b'));
    writeFile(olderPicture, std::string(5000, 'p'));

    EXPECT_EQ(MWUtilityClass::getCacheTotalCapacity(), static_cast<double>(icon.size() + 3000 + 5000))
        << "the icon and both older copies count; the named banner does not";

    MWCacheCleanController::cleanCache({});
    EXPECT_EQ(readFile(imageCache("banner_8_banner")), banner) << "a banner survives the clean";
    EXPECT_FALSE(exists(imageCache("8420_storyIcon")));
    EXPECT_FALSE(exists(olderBanner));
    EXPECT_FALSE(exists(olderPicture));
    EXPECT_EQ(MWUtilityClass::getCacheTotalCapacity(), 0.0);

    // The kept banner answers a new view without the network.
    net::ImageCache::shared()->removeAll(false);
    const size_t fetched = server().filesRequested(bannerPath).size();
    ASSERT_TRUE(showInView(bannerAddress, MWUtilityClass::getPicSuffix(11, 10)));
    EXPECT_EQ(server().filesRequested(bannerPath).size(), fetched);
}

} // namespace
} // namespace download_test
