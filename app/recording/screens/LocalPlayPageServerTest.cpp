// The local record play page against the content server: the upload panel follows its own recording's
// upload and ends on that upload's answer, and a recording streamed from its uploaded copy keeps the file
// the player saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "app/recording/upload/MWUploadAlertView.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/net/Reachability.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/UploadServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Runs the play page against a content server shared by the suite, with a temporary folder behind
// the app's files. The fixture listens to the upload notifications and keeps what they report in
// progress_ and successes_, and the tests turn the main run loop until these or the page reach the
// expected state. Holding uploads at the servant separates "all bytes sent" from "the server has
// answered", which is the difference the panel must respect. BabyShowPage stands for the screen
// pushed after an accepted upload and carries the user id it was made for, so that a test can
// recognise it on top of the navigation stack.
class BabyShowPage : public ui::ViewController {
public:
    explicit BabyShowPage(int64_t user) : user(user) {}
    int64_t user;
};

// The server and its folder live as long as the suite, while the manager, sign-in, hooks and
// observers are set up and taken down around each test. Anything a test changes on the shared
// servant therefore outlives that test unless it is put back.
class LocalPlayPageServerTest : public RecordingScreensTest {
protected:
    static void SetUpTestSuite() { upload_test::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { upload_test::stopSuiteServer(root_, server_); }
    void SetUp() override {
        RecordingScreensTest::SetUp();
        upload_test::pointAppAt(*server_);
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        upload_test::signIn();
        upload_test::setBabyName("小明");
        // Dropped here and again in TearDown, so that uploads queued in one test are not carried
        // into the next through the shared instance.
        MWUploadManager::destorySharedInstance();
        MWRecordingHooks::babyShowPageMaker() = [](int64_t user) {
            return std::make_shared<BabyShowPage>(user);
        };
        auto& center = core::NotificationCenter::defaultCenter();
        // The observer does not filter by recording, so progress_ mixes the uploads that run one
        // after another. A notification without "newProgress" is kept as -1, which cannot pass for
        // a finished upload.
        observers_.push_back(
            center.addObserver(kUploadProgressFromRequest, [this](const core::Notification& n) {
                progress_.push_back(n.userInfo.value("newProgress", -1.0));
            }));
        // Names are kept in the order the successes arrive. onSuccess_ runs inside the delivery of
        // the notification, after the name is added, so a test can change the servant's state
        // before the run loop goes on.
        observers_.push_back(
            center.addObserver(kMWRecordUploadActionSuccess, [this](const core::Notification& n) {
                auto record = n.userObjectAs<std::shared_ptr<CDRecord>>();
                if (!record) return;
                successes_.push_back((*record)->display_name().value_or(""));
                if (onSuccess_) onSuccess_(*record);
            }));
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with uploads still held, and the servant is shared:
        // without this the next test would start with a blocked server.
        uploads().holdUploads(false);
        // The handlers capture this fixture, so they go before the page and the base class are
        // torn down.
        observers_.clear();
        if (page_) page_->stopStory();
        page_.reset();
        RecordingScreensTest::TearDown();
        MWUploadManager::destorySharedInstance();
        MWRecordingHooks::babyShowPageMaker() = {};
        upload_test::signIn(false);
        core::Config::shared().reload();
    }

    // A saved recording with an MP3 of `bytes` bytes.
    static std::shared_ptr<CDRecord> makeRecord(const std::string& name, size_t bytes, unsigned seed) {
        auto record = CDRecord::createNewObject();
        EXPECT_TRUE(record->setDisplay_name(name));
        const std::string fileName = name + "20140501120000.mp3";
        EXPECT_TRUE(record->setAudio_fileName(fileName));
        const std::string path = MWUtilityClass::fileWithPath("recorders/" + fileName);
        core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
        EXPECT_TRUE(core::files::writeAtomically(path, upload_test::bytesOf(bytes, seed)));
        record->setAudio_path(path);
        record->setAudio_duration(int64_t{30});
        record->setCreate_ts(kNoon - 600);
        record->setUpdate_ts(kNoon - 60);
        record->setHasConvertMp3(true);
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }
    // The list and the index are set before the push, so the page appears with its recording
    // already chosen. Running the loop until idle finishes the work the push queued before a test
    // touches the page.
    void openPage(std::vector<std::shared_ptr<CDRecord>> list, int32_t index) {
        page_ = std::make_shared<MWNewRecordLocalPlayView>();
        page_->setPlayList(std::move(list));
        page_->setRecordIndex(index);
        nav_->pushViewController(page_, false);
        core::RunLoop::main()->runUntilIdle();
    }
    // Turns the main run loop until the predicate holds and returns false after 20 seconds, so
    // callers assert on the result instead of hanging.
    template <typename F> static bool waitFor(F done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::seconds(20));
    }
    // Looks at the last value alone: {0.4, 1.0} is true and an empty list is false. A test that
    // follows a second upload must clear progress_ first, or the first one's 1.0 answers for it.
    bool allBytesSent() const { return !progress_.empty() && progress_.back() >= 1.0; }
    static std::vector<std::string> toasts() { return ui::Application::shared().toastHistory(); }
    static content_server::UploadServant& uploads() { return content_server::UploadServant::shared(); }
    // Asked for anew on each call, because SetUp and TearDown destroy the instance and a stored
    // pointer would keep the old one.
    static std::shared_ptr<MWUploadManager> manager() { return MWUploadManager::sharedInstance(); }

    std::shared_ptr<MWNewRecordLocalPlayView> page_;
    // GoogleTest builds a new fixture object for each test, so these lists and the callback start
    // empty without being cleared in SetUp.
    std::vector<double> progress_;
    std::vector<std::string> successes_;
    std::function<void(const std::shared_ptr<CDRecord>&)> onSuccess_;
    std::vector<core::ObserverToken> observers_;

    // Static because the suite-level set-up and tear-down are static functions; startSuiteServer
    // fills both before the first SetUp uses server_.
    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};

// The panel of the page's upload: another recording's upload (queued first by another screen) moves it
// not, all of its own bytes sent is not success, and the server's refusal that follows ends it without
// "上传成功" or the baby-show page.
TEST_F(LocalPlayPageServerTest, TheUploadPanelEndsOnlyOnItsOwnRecordingsAnswer) {
    auto other = makeRecord("甲", 60000, 1);
    auto mine = makeRecord("乙", 40000, 2);
    openPage({other, mine}, 1);

    // Held before anything is queued, so that the other upload cannot be answered before the panel
    // has been checked.
    uploads().holdUploads(true);
    manager()->addOneUploadActionToQueue(other); // another screen's upload runs first
    ui::TestDriver::tap(page_->uploadButton());
    auto panel = page_->uploadAlert();
    ASSERT_TRUE(panel && panel->isShowing());
    EXPECT_TRUE(manager()->isOneRecordUploading(mine));

    ASSERT_TRUE(waitFor([&] { return allBytesSent(); })) << "the other recording's bytes are all out";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->progressText(), "0%") << "another recording's progress";
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(nav_->topViewController(), page_);

    // The other upload's success: still not this panel's. Its own upload is held again as it starts.
    onSuccess_ = [&](const std::shared_ptr<CDRecord>&) {
        // Without the clear, the wait for "its own bytes" further down would pass at once on the
        // other upload's final 1.0.
        progress_.clear();
        uploads().holdUploads(true);
    };
    uploads().holdUploads(false);
    // The comparison is with the whole list, so a success reported for "乙" would fail here as
    // well.
    ASSERT_TRUE(waitFor([&] { return successes_ == std::vector<std::string>{"甲"}; }));
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(nav_->topViewController(), page_);

    ASSERT_TRUE(waitFor([&] { return allBytesSent(); })) << "now its own bytes";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(panel->isShowing()) << "every byte sent is not the server's answer";
    EXPECT_EQ(panel->progressText(), "100%");
    EXPECT_TRUE(toasts().empty());

    // Set while the answer is still held, so that the upload released on the next line is the one
    // refused.
    uploads().setUploadReturnCode(5);
    uploads().holdUploads(false);
    // The wait is on the panel, since a refusal adds nothing to successes_ that could be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return !panel->isShowing(); })) << "the refusal ends the panel";
    EXPECT_EQ(successes_, std::vector<std::string>{"甲"});
    EXPECT_EQ(std::count(toasts().begin(), toasts().end(), "上传成功"), 0);
    EXPECT_EQ(nav_->topViewController(), page_) << "no baby-show page after a refusal";
    EXPECT_TRUE(page_->uploadButton()->isEnabled()) << "the refused recording may be uploaded again";
}

TEST_F(LocalPlayPageServerTest, AnAcceptedUploadShowsItsToastAndTheUsersBabyShowPage) {
    auto mine = makeRecord("丙", 30000, 3);
    openPage({mine}, 0);
    ui::TestDriver::tap(page_->uploadButton());
    ASSERT_TRUE(page_->uploadAlert() && page_->uploadAlert()->isShowing());
    ASSERT_TRUE(waitFor([&] { return !successes_.empty(); }));
    // The test's observer may be called before the page's own handling is done; the toast and the
    // push are checked only once the loop is idle.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(page_->uploadAlert()->isShowing());
    EXPECT_EQ(toasts(), std::vector<std::string>{"上传成功"});
    auto babyShow = std::dynamic_pointer_cast<BabyShowPage>(nav_->topViewController());
    ASSERT_TRUE(babyShow) << "the signed-in user's baby-show page";
    EXPECT_EQ(babyShow->user, 4096);
    EXPECT_FALSE(page_->uploadButton()->isEnabled());
    EXPECT_EQ(page_->uploadButton()->currentTitle(), "已上传");
}

TEST_F(LocalPlayPageServerTest, TheUploadPanelsCancelPausesItsRecordingsUpload) {
    auto shown = makeRecord("丁", 20000, 4);
    auto queued = makeRecord("戊", 20000, 5);
    openPage({shown, queued}, 0);
    uploads().holdUploads(true);
    manager()->addOneUploadActionToQueue(queued); // another screen's upload runs first
    ui::TestDriver::tap(page_->uploadButton());
    ASSERT_TRUE(page_->uploadAlert()->isShowing());
    // A recording that still waits behind another already counts as uploading, which is why
    // cancelling has something to pause.
    EXPECT_TRUE(manager()->isOneRecordUploading(shown));
    page_->uploadAlert()->cancelPressed();
    // No run loop turn lies between the cancel and these checks: the panel and the queue must
    // change within the call.
    EXPECT_FALSE(page_->uploadAlert()->isShowing());
    EXPECT_FALSE(manager()->isOneRecordUploading(shown));
    EXPECT_TRUE(manager()->isOneRecordUploading(queued)) << "only the panel's recording is paused";
}

// A recording kept only on the server plays from its address; the player saves the stream as the
// recording's file, and the recording takes it.
TEST_F(LocalPlayPageServerTest, AStreamedRecordingKeepsTheFileThePlayerSaved) {
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name("云"));
    ASSERT_TRUE(record->setAudio_fileName("云20140501120000.mp3"));
    // The record gets an address but no audio_path and no cached flag, which leaves the server's
    // copy as its only source.
    record->setAudioUrl(server_->baseUrl() + "/audio/1003.mp3");
    record->setAudio_duration(int64_t{20});
    record->setCreate_ts(kNoon - 600);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
    openPage({record}, 0);
    page_->playRecord();
    const std::string saved = MWUtilityClass::fileWithPath("recorders/云20140501120000.mp3");
    // The play action already names the local file, although the record is marked as cached only
    // later.
    EXPECT_EQ(page_->playAction()->recordUrl(), saved);
    // The cached flag is the sign that the stream has been saved and taken by the record; an unset
    // flag reads as 0 and keeps the wait going.
    ASSERT_TRUE(waitFor([&] { return record->localCached().value_or(0) == 1; }));
    EXPECT_EQ(record->audio_path(), saved);
    EXPECT_EQ(record->upload_audio_uploadState(), 1);
    EXPECT_EQ(record->audio_fileName(), "云20140501120000.mp3");
    EXPECT_GT(core::files::fileSize(saved).value_or(0), 0u);
    // Stored, not only in memory.
    auto again = CDRecord::getCurrentThreadRecordWithID(record->objectID());
    ASSERT_TRUE(again);
    EXPECT_FALSE(record->hasChanges());
}

} // namespace
