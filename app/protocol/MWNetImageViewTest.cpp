/*
 * Drives network picture views against a local test server and the real shared cache, and checks
 * the address helpers on their own. The view tests share a fixture that makes views and a recorder
 * counting the delegate's calls. A test sets an address, runs the main run loop until a picture is
 * shown or a load has failed, then looks at the view, the counts and the cache folder. Where a
 * cross-fade is expected, the clock is moved on by hand before the end of the fade is checked.
 * Stopping the server or dropping the memory cache shows which source gave a picture.
 */
#include "app/protocol/MWNetImageView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/NetImageTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"

namespace {

struct Case {
    int type;
    std::string base;
    std::string expected;
};

// The rows cover the rules for the base in turn: a final "0" after a slash is dropped, so
// ".../b/0" becomes ".../b/" and then ".../b/580"; a base ending in "12.png" gives nothing; "ab"
// is under three characters and comes back as it is. Type 7 has no suffix, yet its base still
// loses the "0".
TEST(MWImagePiexHelperTest, SizeSuffixedAddresses) {
    const Case cases[] = {
        {0, "http://pic.example.com/a/b/0", "http://pic.example.com/a/b/580"},
        {1, "http://pic.example.com/a/", "http://pic.example.com/a/110"},
        {2, "http://pic.example.com/a/", "http://pic.example.com/a/302"},
        {3, "http://pic.example.com/a/", "http://pic.example.com/a/180"},
        {4, "http://pic.example.com/a/", "http://pic.example.com/a/640"},
        {0, "http://pic.example.com/a/12.png", ""},
        {1, "ab", "ab"},
        {7, "http://pic.example.com/a/0", "http://pic.example.com/a/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWImagePiexHelper::picURLWithType(c.type, c.base), c.expected) << c.type << " " << c.base;
    }
}

TEST(MWNxConstantTest, PictureIdsOfAddresses) {
    EXPECT_EQ(MWNxConstant::getIdFromURL("http://h/pics/12345.png").value_or("?"), "12345");
    // The cut is at the first dot, not the last, so "12345.tar.gz" gives "12345" and not
    // "12345.tar".
    EXPECT_EQ(MWNxConstant::getIdFromURL("http://h/pics/12345.tar.gz").value_or("?"), "12345");
    // An address whose last component has no dot has no id, even if that component looks like one.
    EXPECT_FALSE(MWNxConstant::getIdFromURL("http://h/pics/12345"));
    EXPECT_FALSE(MWNxConstant::getIdFromURL("http://h/pics/"));
    // With no id the result is the bare suffix, the same for every such address. Disk copies must
    // not be named this way, which is why the request falls back to the digest.
    EXPECT_EQ(MWNxConstant::stringByURL("http://h/pics/12345", "_storyIcon"), "_storyIcon");
    EXPECT_EQ(MWNxConstant::stringByURL("http://h/pics/9.jpg", "_V12_home"), "9_V12_home");
}

// Records what a network picture view tells its delegate.
struct Recorder : MWNetImageViewDelegate {
    int started = 0, loaded = 0, failed = 0, willSend = 0, shown = 0;
    // Holds no error both before a failure and after a stopped load, so it has to be read together
    // with the failure count.
    std::optional<core::Error> lastError;
    ui::ImagePtr lastShown;
    void netImageViewDidStartLoad(MWNetImageView&) override { ++started; }
    void netImageViewDidLoadImage(MWNetImageView&, const ui::ImagePtr&) override { ++loaded; }
    void netImageViewDidFailLoadWithError(MWNetImageView&, const std::optional<core::Error>& e) override {
        ++failed;
        lastError = e;
    }
    void netImageViewWillSendARequest(MWNetImageView&, const std::shared_ptr<MWMowloImageRequest>&) override {
        ++willSend;
    }
    void netImageViewFinishShowImage(MWNetImageView&, const ui::ImagePtr& image) override {
        ++shown;
        lastShown = image;
    }
};

class MWNetImageViewTest : public NetImageUiTest {
protected:
    // The base set-up runs first. The recorder is made anew for each test, and a test may replace
    // it midway to count from zero again.
    void SetUp() override {
        NetImageUiTest::SetUp();
        recorder = std::make_shared<Recorder>();
    }
    // The view gets whichever recorder is current at this call and holds it weakly, so replacing
    // the recorder cuts off the views made before. Only a view in the window has the superview
    // that a cross-fade needs; pass false to have downloads shown at once.
    std::shared_ptr<MWNetImageView> makeView(bool inWindow = true) {
        auto view = std::make_shared<MWNetImageView>(ui::Rect(10, 10, 60, 60));
        view->setDelegate(recorder);
        if (inWindow) {
            window->addSubview(view);
        }
        return view;
    }
    // Returns on a failure as well as on enough pictures, so callers check the failure count
    // afterwards. The number is compared with the shown count since the recorder was made, and a
    // picture counts as shown when its fade starts, before it is told as loaded.
    bool waitForEnd(int loadedOrShown = 1) {
        return core::RunLoop::main()->runUntil(
            [&] { return recorder->failed > 0 || recorder->shown >= loadedOrShown; });
    }
    // Path of the copy named by the address's digest. It applies to views without a suffix and to
    // addresses without a picture id; other copies are named by id and suffix.
    std::string diskPath(const std::string& address) const {
        return MWUtilityClass::getImageCacheFolderPath() + "/" + core::digest::md5Hex(address);
    }

    std::shared_ptr<Recorder> recorder;
};

TEST_F(MWNetImageViewTest, DownloadCrossFadesThenTheCacheAnswersAtOnce) {
    auto view = makeView();
    const std::string address = url("/images/category_11.png");
    view->setUrlPath(address);
    EXPECT_TRUE(view->isLoading());
    // The request is announced inside setUrlPath, before the run loop has turned.
    EXPECT_EQ(recorder->willSend, 1);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(recorder->failed, 0) << (recorder->lastError ? recorder->lastError->describe() : "");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 120);
    EXPECT_TRUE(view->isFinish());
    EXPECT_FALSE(view->isLoading());
    // Made in code and in a window: the new picture fades in under a cover with the old one.
    EXPECT_EQ(view->alpha(), 1.0); // the model value; the animation runs on the clock
    // The two subviews are the view itself and the cover holding the old picture.
    EXPECT_EQ(window->subviews().size(), 2u);
    // "Shown" is told when the fade starts and "loaded" only when it ends, so this count stays at
    // zero until the clock moves.
    EXPECT_EQ(recorder->loaded, 0);
    // Moves the clock past the end of the fade, which removes the cover and sends the delayed
    // "loaded" call.
    advance(0.6);
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(recorder->loaded, 1);
    EXPECT_TRUE(core::files::isRegularFile(diskPath(address)));

    // A second view of the same address: shown from memory inside setUrlPath, no request at all.
    auto second = makeView();
    second->setUrlPath(address);
    EXPECT_EQ(second->image(), view->image());
    EXPECT_FALSE(second->isLoading());
    // Both views share one recorder, so a count still at one means the second view sent nothing,
    // while the shown count rises to two.
    EXPECT_EQ(recorder->willSend, 1);
    EXPECT_EQ(recorder->shown, 2);
    EXPECT_EQ(recorder->lastShown, view->image()) << "the delegate is told the picture shown";
}

TEST_F(MWNetImageViewTest, DiskCopyAnswersWithoutTheNetworkAndWithoutAnimation) {
    const std::string address = url("/images/album_101.png");
    {
        auto view = makeView(false);
        view->setUrlPath(address);
        ASSERT_TRUE(waitForEnd());
        ASSERT_TRUE(view->image());
    }
    net::ImageCache::shared()->removeAll(false); // memory only
    // With the memory emptied and the server stopped, the disk copy is the only source left that
    // can answer.
    server.stop();
    recorder = std::make_shared<Recorder>();
    auto view = makeView();
    view->setUrlPath(address);
    ASSERT_TRUE(view->image()) << "answered from disk before setUrlPath returned";
    EXPECT_EQ(view->image()->pixelWidth(), 200);
    // Unlike an answer from memory, a disk answer goes through a request, so the delegate hears of
    // one even though nothing is downloaded.
    EXPECT_EQ(recorder->willSend, 1);
    EXPECT_EQ(recorder->loaded, 1);
    EXPECT_EQ(window->subviews().size(), 1u) << "no cross-fade cover for a cached picture";
}

// A view's suffix names the disk copy "<picture id><suffix>" (what the cache's size and clean, the
// download engine and the version migration look for); without a suffix, or without an id in the
// address, the copy keeps the address's digest (never a bare suffix that every picture would share).
TEST_F(MWNetImageViewTest, TheSuffixNamesTheDiskCopyAfterThePictureId) {
    // For the first row the id "album_101" and the suffix "_V12_bookIcon" join into the stored
    // name. The third address ends in "110", which has no dot and so no id, and the digest is used
    // despite the suffix.
    struct Case {
        const char* path;
        const char* suffix;
        const char* stored; // the disk copy's name; "" for the digest of the address
    };
    const Case cases[] = {
        {"/images/album_101.png", "_V12_bookIcon", "album_101_V12_bookIcon"},
        {"/images/home/banner_1.png", "_banner", "banner_1_banner"},
        {"/images/lib/topic_1/110", "_storyIcon", ""},
        {"/images/category_11.png", "", ""},
    };
    const std::string folder = MWUtilityClass::getImageCacheFolderPath();
    // An empty stored name selects the digest path; any other is taken as a file name in the cache
    // folder.
    auto storedPath = [&](const Case& c) {
        return *c.stored ? folder + "/" + c.stored : diskPath(url(c.path));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh recorder for each row is needed: with the earlier counts kept, the wait below
        // would end at once on the previous row's picture.
        recorder = std::make_shared<Recorder>();
        auto view = makeView(false);
        view->setSuffix(c.suffix);
        view->setUrlPath(url(c.path));
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(recorder->failed, 0) << (recorder->lastError ? recorder->lastError->describe() : "");
        EXPECT_TRUE(core::files::isRegularFile(storedPath(c)));
        if (*c.stored) {
            // Checked only for rows with a stored name, since for the others the digest file is
            // the expected copy.
            EXPECT_FALSE(core::files::exists(diskPath(url(c.path)))) << "one copy, under its name";
        }
        if (*c.suffix) {
            EXPECT_FALSE(core::files::exists(folder + "/" + c.suffix)) << "never the bare suffix";
        }
    }
    // Each named copy answers on its own: the memory is dropped and the server gone.
    net::ImageCache::shared()->removeAll(false);
    server.stop();
    // No waiting in this pass: each view must have its picture by the time setUrlPath returns,
    // found under the same name the first pass stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto view = makeView(false);
        view->setSuffix(c.suffix);
        view->setUrlPath(url(c.path));
        EXPECT_TRUE(view->isLoaded()) << "answered from disk before setUrlPath returned";
    }
}

// Copies stored under the address's digest before the suffix named them still answer a view with a suffix.
TEST_F(MWNetImageViewTest, ACopyUnderTheOlderDigestNameStillAnswers) {
    const std::string address = url("/images/album_102.png");
    // The copy is written by hand under the digest, while a view with this suffix would look for
    // "album_102_bookIcon" first. That name does not exist, so the picture can only come from the
    // older one.
    const std::string older = diskPath(address);
    auto png = core::files::readAll((server.dataDir() / "images/album_102.png").string()).value();
    // The folder is created first because no view has stored anything in this test yet.
    ASSERT_TRUE(core::files::createFolders(MWUtilityClass::getImageCacheFolderPath()));
    ASSERT_TRUE(core::files::writeAtomically(older, png));
    server.stop();
    auto view = makeView(false);
    view->setSuffix("_bookIcon");
    view->setUrlPath(address);
    ASSERT_TRUE(view->isLoaded()) << "answered from the older copy, without the network";
    EXPECT_EQ(view->image()->pixelWidth(), 200);
    EXPECT_TRUE(core::files::isRegularFile(older)) << "the older copy stays where the cache clean finds it";
}

TEST_F(MWNetImageViewTest, BadPicturesFailAndKeepTheDefaultPicture) {
    // A truncated PNG, a file that is not a picture, and a missing file.
    auto data = server.dataDir();
    auto png = core::files::readAll((data / "images/category_12.png").string()).value();
    // Half of a real PNG keeps a valid start, so it must be rejected by decoding the whole picture
    // and not by a look at its first bytes.
    ASSERT_TRUE(core::files::writeAtomically((data / "images/truncated.png").string(),
                                             png.substr(0, png.size() / 2)));
    ASSERT_TRUE(core::files::writeAtomically((data / "images/text.png").string(), "hello, not a picture"));
    struct Bad {
        std::string path;
        std::string domain;
        int64_t code;
    };
    // The first two replies arrive and fail in decoding, with the queue's own error domain; the
    // missing file fails in the transfer and keeps the network error.
    const Bad cases[] = {{"/images/truncated.png", net::kImageErrorDomain, net::kInvalidImageError},
                         {"/images/text.png", net::kImageErrorDomain, net::kInvalidImageError},
                         {"/images/missing.png", "net.http", 12}};
    auto placeholder = ui::Image::named("defaultStoryIcon.png");
    ASSERT_TRUE(placeholder);
    for (const auto& c : cases) {
        recorder = std::make_shared<Recorder>();
        auto view = makeView();
        view->setDefaultImage(placeholder);
        view->setUrlPath(url(c.path));
        EXPECT_EQ(view->image(), placeholder) << "default shown while loading";
        ASSERT_TRUE(waitForEnd()) << c.path;
        ASSERT_EQ(recorder->failed, 1) << c.path;
        ASSERT_TRUE(recorder->lastError);
        EXPECT_EQ(recorder->lastError->domain, c.domain) << c.path;
        EXPECT_EQ(recorder->lastError->code, c.code) << c.path;
        // After the failure the view holds the very same default picture object, which is also why
        // isLoaded below is false: it compares the picture with the default one.
        EXPECT_EQ(view->image(), placeholder) << c.path;
        EXPECT_FALSE(view->isLoading());
        EXPECT_FALSE(view->isLoaded());
        // A stored bad reply would be found on disk by the next load of the address, so nothing
        // may be left behind.
        EXPECT_FALSE(core::files::exists(diskPath(url(c.path)))) << "nothing stored for " << c.path;
        view->removeFromSuperview();
    }
}

TEST_F(MWNetImageViewTest, ReplyWithoutContentLengthIsTakenAsItIs) {
    auto png = core::files::readAll((server.dataDir() / "images/category_11.png").string()).value();
    // The bytes are captured by value here and again in the provider, because the provider runs
    // after the handler has returned.
    server.handle("GET", "/chunked.png", [png](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/png", [png](size_t offset, httplib::DataSink& sink) {
            if (offset < png.size()) {
                // Sends at most 1000 bytes a call from the given offset. A 2500-byte picture would
                // go out as 1000, 1000 and 500; the call at offset 2500 then ends the reply.
                size_t n = std::min<size_t>(1000, png.size() - offset);
                sink.write(png.data() + offset, n);
            } else {
                sink.done();
            }
            return true;
        });
    });
    auto view = makeView(false);
    view->setUrlPath(url("/chunked.png"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->failed, 0) << (recorder->lastError ? recorder->lastError->describe() : "");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 120);
}

TEST_F(MWNetImageViewTest, SamePathKeepsThePictureAndTapLoadingWaitsForATap) {
    auto view = makeView();
    const std::string address = url("/images/category_11.png");
    view->setUrlPath(address);
    ASSERT_TRUE(waitForEnd());
    auto shown = view->image();
    view->setUrlPath(address);
    EXPECT_EQ(view->image(), shown);
    // A temporary is moved into the view, and the path must still read correctly afterwards even
    // though an unchanged address loads nothing.
    view->setUrlPath(std::string(address)); // a path handed over
    EXPECT_EQ(view->image(), shown);
    EXPECT_EQ(view->urlPath(), address);
    view->setUrlPath(url("/images/category_12.png"));
    EXPECT_EQ(view->urlPath(), url("/images/category_12.png"));
    EXPECT_FALSE(view->image()) << "a new address clears the picture first";
    EXPECT_TRUE(view->isLoading());
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());

    recorder = std::make_shared<Recorder>();
    auto tapView = makeView();
    auto placeholder = ui::Image::named("defaultStoryIcon.png");
    tapView->setDefaultImage(placeholder);
    // Set before the address, because setUrlPath would otherwise start the download itself and the
    // tap would have nothing left to show.
    tapView->setSendRequestOnClick(true);
    tapView->setUrlPath(url("/images/album_102.png"));
    EXPECT_EQ(tapView->image(), placeholder);
    EXPECT_EQ(recorder->willSend, 0);
    ASSERT_TRUE(ui::TestDriver::tap(tapView));
    EXPECT_EQ(recorder->willSend, 1);
    ASSERT_TRUE(waitForEnd());
    advance(0.6);
    EXPECT_TRUE(tapView->isLoaded());
}

// Most views of a list have no delegate: they load all the same, and one let go while loading stops its
// request (which then tells no one).
TEST_F(MWNetImageViewTest, AViewWithoutADelegateLoadsAndOneLetGoWhileLoadingStopsItsRequest) {
    auto view = std::make_shared<MWNetImageView>(ui::Rect(10, 10, 60, 60));
    // Without the fade the picture is in place as soon as the request ends, so the end of loading
    // is enough to wait for.
    view->setNeedAnimation(false);
    window->addSubview(view);
    // An empty delegate on a plain view creates none of its optional state; the getters below must
    // then answer from nothing, with an expired delegate and a null request.
    view->setDelegate({});
    EXPECT_TRUE(view->delegate().expired());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->request(), nullptr);
    view->setUrlPath(url("/images/category_11.png"));
    ASSERT_TRUE(view->isLoading());
    EXPECT_EQ(view->request()->urlPath(), url("/images/category_11.png"));
    // There is no recorder to wait on here, so the view's own loading state is watched.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->request(), nullptr);
    ASSERT_TRUE(view->image());
    EXPECT_TRUE(view->isFinish());
    // Another one of the same address: the picture the cache holds, at once.
    auto fromMemory = std::make_shared<MWNetImageView>(ui::Rect(10, 10, 60, 60));
    fromMemory->setUrlPath(url("/images/category_11.png"));
    EXPECT_FALSE(fromMemory->isLoading());
    EXPECT_EQ(fromMemory->image(), view->image());

    auto leaving = std::make_shared<MWNetImageView>(ui::Rect(10, 10, 60, 60));
    window->addSubview(leaving);
    leaving->setUrlPath(url("/images/album_101.png"));
    ASSERT_TRUE(leaving->isLoading());
    EXPECT_EQ(net::ImageRequestQueue::shared()->loaderCount(), 1u);
    // Held weakly, so that the test itself does not keep the request alive and spoil the check
    // below.
    std::weak_ptr<MWMowloImageRequest> request = leaving->request();
    // The window owns the view too, so it must be taken out as well as released before its
    // destructor can run and stop the download.
    leaving->removeFromSuperview();
    leaving.reset();
    EXPECT_EQ(net::ImageRequestQueue::shared()->loaderCount(), 0u) << "the download stopped";
    EXPECT_TRUE(request.expired()) << "no one holds the request";
    // Runs whatever is still queued on the main loop, so that a late delivery to the destroyed
    // view would show up within this test.
    core::RunLoop::main()->runUntilIdle();
}

TEST_F(MWNetImageViewTest, SuspendedQueueStartsNothingUntilResumed) {
    auto queue = net::ImageRequestQueue::shared();
    // Suspended before any address is set, so both requests join the queue while nothing may
    // start.
    queue->setSuspended(true);
    auto a = makeView(false);
    auto b = makeView(false);
    a->setUrlPath(url("/images/category_11.png"));
    b->setUrlPath(url("/images/category_11.png"));
    EXPECT_EQ(queue->loaderCount(), 1u) << "one download for one address";
    EXPECT_EQ(queue->runningLoaderCount(), 0u);
    queue->setSuspended(false);
    EXPECT_EQ(queue->runningLoaderCount(), 1u);
    // Both views report to the same recorder, so two shown pictures mean that the one download
    // answered both.
    ASSERT_TRUE(waitForEnd(2));
    ASSERT_TRUE(a->image());
    ASSERT_TRUE(b->image());
    EXPECT_EQ(a->image()->pixelWidth(), b->image()->pixelWidth());
}

TEST_F(MWNetImageViewTest, BundleAddressAndScreenNotifications) {
    auto view = MWNetImageView::createFromNib(ui::Rect(0, 0, 60, 60));
    view->setDelegate(recorder);
    view->setUrlPath("bundle://myHomePageHeadIcon.png");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->scale(), 2.0);
    EXPECT_EQ(recorder->shown, 1);
    EXPECT_FALSE(recorder->lastShown) << "a disk answer is told without the picture";

    auto controller = std::make_shared<ui::ViewController>();
    // This view is in no window and has no superview chain to search, so its screen is set by
    // hand.
    view->setViewController(controller);
    view->setUrlPath(url("/images/category_12.png"));
    EXPECT_TRUE(view->isLoading());
    auto other = std::make_shared<ui::ViewController>();
    auto& center = core::NotificationCenter::defaultCenter();
    // The user object must hold exactly a shared pointer to ui::ViewController, the type the
    // notifications are defined to carry.
    center.post(kMWViewWillDisappearNotification, {}, nullptr, std::any(other));
    EXPECT_TRUE(view->isLoading()) << "another screen's notification is ignored";
    center.post(kMWViewWillDisappearNotification, {}, nullptr, std::any(controller));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(recorder->failed, 1) << "a stopped load is told as a failure without error";
    EXPECT_FALSE(recorder->lastError);
    // The stop was counted as a failure, and waitForEnd returns on any failure, so without this
    // reset it would not wait for the reload.
    recorder->failed = 0;
    center.post(kMWViewWillAppearNotification, {}, nullptr, std::any(controller));
    EXPECT_TRUE(view->isLoading());
    // Two, because the bundle picture has already been counted as shown once; the second is the
    // download started by the reappearing screen.
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_TRUE(view->isLoaded());
}

TEST_F(MWNetImageViewTest, ANibViewShowsADownloadAtOnceEvenInAWindow) {
    auto view = MWNetImageView::createFromNib(ui::Rect(10, 10, 60, 60));
    view->setDelegate(recorder);
    window->addSubview(view);
    view->setUrlPath(url("/images/category_12.png"));
    ASSERT_TRUE(view->isLoading());
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(recorder->failed, 0);
    // No cover, no fade: the picture and both calls are there as soon as the reply is.
    EXPECT_TRUE(view->isLoaded());
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(view->alpha(), 1.0);
    // Reached without moving the clock, whereas a view made in code would still be fading and have
    // told only "shown".
    EXPECT_EQ(recorder->loaded, 1);
    EXPECT_EQ(recorder->shown, 1);
}

TEST_F(MWNetImageViewTest, ADefaultPictureIsLookedUpOncePerCache) {
    const std::string address = "bundle://myHomePageHeadIcon.png";
    const ui::ImagePtr first = MWNetImageView::sharedBundleImage(address);
    ASSERT_TRUE(first);
    // The same object and not just an equal picture: both lookups go through the one shared cache.
    EXPECT_EQ(first, MWNetImageView::cachedBundleImage(address));

    // Shared by every view: the memory cache letting go of it does not make the next view read it again.
    net::ImageCache::shared()->removeURL(address, false);
    EXPECT_EQ(MWNetImageView::sharedBundleImage(address), first);

    // A cache made anew is asked again, and its picture is the one shared from then on.
    net::ImageCache::resetShared();
    const ui::ImagePtr second = MWNetImageView::sharedBundleImage(address);
    ASSERT_TRUE(second);
    // The first picture is still held here, so the new one cannot have taken its address and the
    // pointers differ only if it was really made again.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, MWNetImageView::cachedBundleImage(address));
    EXPECT_EQ(MWNetImageView::sharedBundleImage(address), second);

    // A picture the bundle does not have is nothing, each time it is asked for.
    EXPECT_FALSE(MWNetImageView::sharedBundleImage("bundle://no_such_default_picture.png"));
    EXPECT_FALSE(MWNetImageView::sharedBundleImage("bundle://no_such_default_picture.png"));
}

// Every new shared cache is set up by its first use here, with its folder by the time its decoder shows.
TEST_F(MWNetImageViewTest, EachNewSharedCacheGetsThePictureDecoderAndFolder) {
    const std::string bytes =
        net::ImageCache::shared()->dataForURL("bundle://myHomePageHeadIcon.png").value_or("");
    ASSERT_FALSE(bytes.empty());
    // Two rounds, because a set-up done once per process would pass the first and leave the second
    // cache without a decoder.
    for (int generation = 0; generation < 2; ++generation) {
        SCOPED_TRACE(generation);
        net::ImageCache::resetShared();
        ASSERT_FALSE(net::ImageCache::shared()->hasDecoder());
        auto cache = MWNetImageView::sharedImageCache();
        EXPECT_EQ(cache, net::ImageCache::shared());
        ASSERT_TRUE(cache->hasDecoder());
        EXPECT_EQ(cache->diskFolder(), MWUtilityClass::getImageCacheFolderPath());
        auto decoded = cache->decode(bytes, 2);
        ASSERT_TRUE(decoded);
        // The pointer form of any_cast gives null instead of throwing when the decoder stored
        // another type; the next line checks both that and the picture itself.
        auto image = std::any_cast<ui::ImagePtr>(&decoded->image);
        ASSERT_TRUE(image && *image);
        // The cost is width times height times 4, so a 100 by 50 picture costs 20000. The cast
        // comes first so that the whole product is worked out as size_t.
        EXPECT_EQ(decoded->cost, static_cast<size_t>((*image)->pixelWidth()) * (*image)->pixelHeight() * 4);
        EXPECT_FALSE(cache->decode("not a picture", 1));
        EXPECT_EQ(MWNetImageView::sharedImageCache(), cache) << "set up once, then handed out as it is";
    }
}

// Captures the request a view is about to send.
struct RequestCatcher : MWNetImageViewDelegate {
    // A strong reference, so the request can still be examined after the view has dropped it.
    std::shared_ptr<MWMowloImageRequest> request;
    bool shown = false;
    void netImageViewWillSendARequest(MWNetImageView&,
                                      const std::shared_ptr<MWMowloImageRequest>& r) override {
        request = r;
    }
    void netImageViewFinishShowImage(MWNetImageView&, const ui::ImagePtr&) override { shown = true; }
};

TEST_F(MWNetImageViewTest, TheSpinnerAndTheSuffixFollowTheLoad) {
    auto view = makeView();
    EXPECT_EQ(view->suffix(), "");
    view->setSuffix("_V3_story");
    view->setAutoDisplayActivityIndicator(true);
    auto spinner = view->activityIndicatorView();
    ASSERT_EQ(spinner->superview(), view);
    // Half of the view's 60 by 60 size, in the view's own coordinates; its position at 10, 10 in
    // the window plays no part.
    EXPECT_EQ(spinner->center(), (ui::Point{30, 30}));
    auto catcher = std::make_shared<RequestCatcher>();
    // Replaces the recorder set by makeView, so waitForEnd would see nothing and the test waits on
    // the catcher instead.
    view->setDelegate(catcher);

    view->setUrlPath(url("/images/category_11.png"));
    ASSERT_TRUE(catcher->request);
    EXPECT_EQ(catcher->request->suffix(), "_V3_story");
    EXPECT_TRUE(spinner->isAnimating());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return catcher->shown; }));
    // Past the end of the fade, when the load has been told as finished and the spinner must have
    // stopped.
    advance(0.6);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(view->activityIndicatorView(), spinner) << "one spinner for the view's life";

    view->setAutoDisplayActivityIndicator(false);
    EXPECT_FALSE(spinner->superview());
    // The old spinner is still held by this test, so a different pointer proves that the view let
    // go of it and made another.
    EXPECT_NE(view->activityIndicatorView(), spinner) << "switched off, it is made anew when asked for";
}

} // namespace
