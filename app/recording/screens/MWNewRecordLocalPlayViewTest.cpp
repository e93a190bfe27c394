// The local record play page and the play page base under it: previous and next over the list with their
// 1.0 s guard, the bars hiding after a recording starts, the bottom buttons' states, and the hand-offs
// gated on a complete MP3, a sign-in and photos on the wall.
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/community/MWSharePreparingView.h"
#include "app/foundation/CDPhoto.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWPlayerFuctionView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "app/recording/upload/MWShareUploadManager.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/net/Reachability.h"

namespace {

// The page under test is pushed on the base fixture's nav_. Hooks, network status, defaults and
// managers are shared by the whole process, so whatever a test changes there must be put back in
// TearDown.
class MWNewRecordLocalPlayViewTest : public RecordingScreensTest {
protected:
    void TearDown() override {
        // Tests install lambdas that capture their own locals by reference. Those locals are gone
        // by now, so the hooks are emptied before anything could call them.
        MWNewRecordLocalPlayView::setJoinHandler({});
        MWRecordingHooks::uploadedRecordJoiner() = {};
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        MWShareUploadManager::destoryInstance();
        MWSharePreparingView::destroyInstance();
        MWUploadManager::destorySharedInstance();
        MWNewRecordLocalPlayView::setOpenContestTest({});
        MWUserDefaults::setBool(false, "needShowDetail");
        upload_test::signIn(false);
        // page_ is null if a test stopped before openPage made it. The story is stopped while the
        // page still exists, and the base fixture is taken down last.
        if (page_) page_->stopStory();
        page_.reset();
        RecordingScreensTest::TearDown();
    }
    static void signInOnly() {
        upload_test::signIn(true);
        upload_test::setBabyName("小明");
    }
    // Signed in with one photo on the wall: what entering a contest asks for.
    static void signInWithAWallPhoto() {
        signInOnly();
        auto photo = CDPhoto::createNewObject();
        photo->setPhotoID(int64_t{1});
        photo->setIndex(int64_t{0});
        ASSERT_TRUE(CDPhoto::saveCurrentContext());
    }
    static bool signInShown() { return GWSignUpManager::sharedInstance()->page() != nullptr; }
    // A page over three stored recordings (no files: each play ends at once with an error), at `index`.
    void openPage(int32_t index) {
        std::vector<std::shared_ptr<CDRecord>> list;
        for (const char* name : {"一", "二", "三"}) {
            auto record = CDRecord::createNewObject();
            ASSERT_TRUE(record->setDisplay_name(name));
            ASSERT_TRUE(record->setAudio_fileName(std::string(name) + "20140501120000.mp3"));
            record->setAudio_duration(12);
            list.push_back(record);
        }
        ASSERT_TRUE(CDRecord::saveCurrentContext());
        page_ = std::make_shared<MWNewRecordLocalPlayView>();
        // List and index are set before the push, because viewDidLoad reads the current recording
        // for the title.
        page_->setPlayList(list);
        page_->setRecordIndex(index);
        nav_->pushViewController(page_, false);
        // Lets the push finish, so the page's views exist when the test goes on.
        core::RunLoop::main()->runUntilIdle();
    }
    std::string title() const { return page_->navView()->text(); }

    std::shared_ptr<MWNewRecordLocalPlayView> page_;
};

TEST_F(MWNewRecordLocalPlayViewTest, PreviousAndNextWrapAroundTheListAndWaitASecondBetweenUses) {
    // Index 2 is the last of three, so one step forward must wrap to 0.
    openPage(2);
    page_->playRecord();
    EXPECT_EQ(title(), "三");
    ui::TestDriver::tap(page_->functionView()->playButton()); // a stopped player plays again: no move
    EXPECT_EQ(page_->recordIndex(), 2);

    page_->functionView()->nextPress();
    EXPECT_EQ(page_->recordIndex(), 0) << "next on the last plays the first";
    EXPECT_EQ(title(), "一");
    // No time has been advanced since the first press, so this one falls inside the guard.
    page_->functionView()->nextPress();
    EXPECT_EQ(page_->recordIndex(), 0) << "a second tap within 1.0 s is ignored";
    // Just past the 1.0 s guard, so the next press counts.
    advance(1.05);
    page_->functionView()->prePress();
    EXPECT_EQ(page_->recordIndex(), 2) << "previous on the first plays the last";
    EXPECT_EQ(title(), "三");
}

TEST_F(MWNewRecordLocalPlayViewTest, TheBarsHideThreeSecondsAfterAStartAndComeBackWithATap) {
    openPage(0);
    page_->playRecord();
    EXPECT_FALSE(page_->barsHidden());
    // 2.9 s and then 3.1 s in total lie on either side of the limit, which pins it near 3 s
    // without depending on the exact tick.
    advance(2.9);
    EXPECT_FALSE(page_->barsHidden());
    advance(0.2);
    EXPECT_TRUE(page_->barsHidden());
    // The timer has already fired and does not repeat, so the bars stay after this tap.
    page_->recordImageViewPress(); // the photo view tells the page of a tap outside its buttons
    EXPECT_FALSE(page_->barsHidden());
}

TEST_F(MWNewRecordLocalPlayViewTest, TheBottomButtonsFollowTheRecordingsServerState) {
    bool open = false;
    // Captured by reference, so each case can open or close the contest without installing a new
    // test.
    MWNewRecordLocalPlayView::setOpenContestTest([&] { return open; });
    openPage(0);
    struct Case {
        const char* what;
        bool contestOpen;
        std::string audioUrl; // an address: the server holds the recording (local-only cases come first)
        int32_t storedGameID;
        bool joinHidden;
        bool uploadEnabled;
        const char* uploadTitle;
        bool joinEnabled;
        const char* joinTitle;
    };
    const Case cases[] = {
        {"local only, no contest open", false, "", 0, true, true, "上传", true, "参赛"},
        {"local only, a contest open", true, "", 0, false, true, "上传", true, "参赛"},
        {"uploaded, in no contest yet", true, "http://x/1.mp3", 0, false, false, "已上传", false, "参赛"},
        {"uploaded and entered", true, "http://x/1.mp3", 3, false, false, "已上传", false, "已参赛"},
        {"uploaded, no contest open", false, "http://x/1.mp3", 0, true, false, "已上传", false, "参赛"},
    };
    // All cases share this one recording, so its state carries over from one to the next.
    auto record = page_->currentRecord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open = c.contestOpen;
        // An empty address is skipped, not written. An address once set therefore stays, which is
        // why the local-only cases have to run before the uploaded ones.
        if (!c.audioUrl.empty()) record->setAudioUrl(c.audioUrl);
        record->setStoredGameID(c.storedGameID);
        // Changing the recording does not refresh the page by itself, so the test asks for it.
        page_->setActivityState();
        EXPECT_EQ(page_->joinButton()->isHidden(), c.joinHidden);
        EXPECT_EQ(page_->uploadButton()->isEnabled(), c.uploadEnabled);
        EXPECT_EQ(page_->uploadButton()->currentTitle(), c.uploadTitle);
        EXPECT_EQ(page_->joinButton()->isEnabled(), c.joinEnabled);
        EXPECT_EQ(page_->joinButton()->currentTitle(), c.joinTitle);
    }
}

// Signed out, the photo panel's add button starts the QQ sign-in: its item carries the registered app id
// and callback, and so does the page's address (without them the page answers only "参数错误").
TEST_F(MWNewRecordLocalPlayViewTest, AddPhotosSignedOutOpensTheQQSignInWithTheAppsIdAndCallback) {
    openPage(0);
    // Makes sure the page checked below was opened by the press and is not left from an earlier
    // test.
    ASSERT_FALSE(signInShown());
    page_->addPhotosPress();
    ASSERT_TRUE(signInShown());
    auto manager = GWSignUpManager::sharedInstance();
    EXPECT_EQ(manager->item().platform, 1);
    EXPECT_EQ(manager->item().appID, "100371282");
    EXPECT_EQ(manager->item().callBackURL, "http://www.garrow-mowlo.com/qqlogin/");
    const std::string address = manager->authorizeURL();
    // The surrounding ? and & make sure the whole value is matched, not just its beginning.
    EXPECT_NE(address.find("?client_id=100371282&"), std::string::npos) << address;
    // The callback must be percent-encoded inside the query: a colon becomes %3A and a slash %2F.
    EXPECT_NE(address.find("&redirect_uri=http%3A%2F%2Fwww.garrow-mowlo.com%2Fqqlogin%2F&"),
              std::string::npos)
        << address;
    // The manager is a shared instance, so its page would otherwise stay open after this test.
    manager->closePage();
}

TEST_F(MWNewRecordLocalPlayViewTest, AContestChosenForAnUploadedRecordingGoesToTheJoinerNotTheUploadQueue) {
    std::vector<std::pair<std::string, int32_t>> joined;
    // Stands in for the join coordinator and records what it is handed, so both the recording and
    // the contest id can be compared.
    MWRecordingHooks::uploadedRecordJoiner() = [&](const std::shared_ptr<CDRecord>& record, int32_t gameID) {
        joined.emplace_back(record->display_name().value_or(""), gameID);
    };
    signInOnly();
    openPage(1);
    auto uploaded = page_->currentRecord();
    // The address makes serverExist true, which is what turns joinChosenContest away from the
    // queue. The MP3 flag is not needed, since that method does not ask completeRecord.
    uploaded->setAudioUrl("http://x/2.mp3");
    page_->joinChosenContest(uploaded, 57);
    // Comparing the whole list also proves that the joiner was called exactly once.
    EXPECT_EQ(joined, (std::vector<std::pair<std::string, int32_t>>{{"二", 57}}));
    EXPECT_EQ(uploaded->gameID(), 57);
    EXPECT_TRUE(MWUploadManager::sharedInstance()->uploadActions().empty()) << "no second upload";
    EXPECT_FALSE(page_->uploadAlert() && page_->uploadAlert()->isShowing());
}

TEST_F(MWNewRecordLocalPlayViewTest, UploadJoinAndShareWaitForACompleteMp3) {
    // Network, sign-in, a wall photo, an open contest and 12 seconds are all in place, so the MP3
    // flag alone can hold the join back.
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    signInWithAWallPhoto();
    std::vector<std::string> joined;
    MWNewRecordLocalPlayView::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>& r, MWNewRecordLocalPlayView&) {
            joined.push_back(r->display_name().value_or(""));
        });
    MWNewRecordLocalPlayView::setOpenContestTest([] { return true; });
    openPage(1);
    // Fetched before the taps; having no superview means that it is not on screen.
    auto preparing = MWSharePreparingView::sharedInstance();
    ui::TestDriver::tap(page_->joinButton());
    ui::TestDriver::tap(page_->shareButton());
    EXPECT_TRUE(joined.empty()) << "the MP3 is not made yet";
    EXPECT_FALSE(preparing->superview()) << "nothing goes to the share endpoint before the MP3 is made";
    // The single change between the two rounds, so the different outcome must come from it.
    page_->currentRecord()->setHasConvertMp3(true);
    ui::TestDriver::tap(page_->joinButton());
    EXPECT_EQ(joined, std::vector<std::string>{"二"});
    ui::TestDriver::tap(page_->shareButton());
    EXPECT_TRUE(preparing->superview()) << "a recording without share addresses is uploaded first";
    // Ends the preparing step begun by the tap, so it does not run on into the next test.
    preparing->cancelPressed();
}

TEST_F(MWNewRecordLocalPlayViewTest, JoiningNeedsANetworkAndTenSecondsAShorterOneMayUploadInstead) {
    std::vector<std::string> joined;
    MWNewRecordLocalPlayView::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>& r, MWNewRecordLocalPlayView&) {
            joined.push_back(r->display_name().value_or(""));
        });
    MWNewRecordLocalPlayView::setOpenContestTest([] { return true; });
    openPage(0);
    auto record = page_->currentRecord();
    // Opens the first gate, so the alerts below come from the later checks.
    record->setHasConvertMp3(true);

    // The recording is still 12 seconds long here, so the alert can only be about the network.
    net::Reachability::setNetworkStatus(net::NotReachable);
    ui::TestDriver::tap(page_->joinButton());
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "网络读取失败");
    // Closed so that the next topAlert is a new one and not this one again.
    topAlert()->clickButtonAtIndex(0);

    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    // 9 is the longest whole second that is refused; 10, used further down, is the shortest
    // accepted.
    record->setAudio_duration(9);
    ui::TestDriver::tap(page_->joinButton());
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "无法参加比赛");
    EXPECT_EQ(topAlert()->buttonTitleAtIndex(1), "上传");
    EXPECT_TRUE(joined.empty());
    // The alert's handler calls uploadRecord, which passes the MP3 and network checks and stops at
    // the sign-in.
    topAlert()->clickButtonAtIndex(1); // signed out: the upload starts the sign-in instead of queueing
    EXPECT_TRUE(MWUploadManager::sharedInstance()->uploadActions().empty());

    record->setAudio_duration(10);
    signInWithAWallPhoto();
    // Called directly, because a tap would land on the sign-in page instead of the button.
    page_->joinOneActivity(); // the sign-in page is over the window now
    EXPECT_EQ(joined, std::vector<std::string>{"一"});
}

// Walks through the last two gates one by one; the MP3 flag and the 12 seconds already satisfy the
// earlier ones.
TEST_F(MWNewRecordLocalPlayViewTest, JoiningAsksForASignInThenForPhotosOnTheWallBeforeTheContestList) {
    int joined = 0;
    MWNewRecordLocalPlayView::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>&, MWNewRecordLocalPlayView&) { ++joined; });
    MWNewRecordLocalPlayView::setOpenContestTest([] { return true; });
    openPage(0);
    page_->currentRecord()->setHasConvertMp3(true);

    ui::TestDriver::tap(page_->joinButton());
    EXPECT_TRUE(signInShown()) << "signed out: the sign-in";
    EXPECT_FALSE(topAlert());
    EXPECT_EQ(joined, 0);

    // Signed in but with no photo stored, so the check moves on by exactly one step.
    signInOnly();
    page_->joinOneActivity(); // the sign-in page is over the window now
    ASSERT_TRUE(topAlert()) << "signed in without photos on the wall";
    EXPECT_EQ(topAlert()->title(), "参加活动需要您设置照片墙");
    EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(joined, 0);
    topAlert()->clickButtonAtIndex(0);

    // Adds the photo, the last condition, and the handler is reached for the first time.
    signInWithAWallPhoto();
    page_->joinOneActivity();
    EXPECT_FALSE(topAlert());
    EXPECT_EQ(joined, 1);
}

TEST_F(MWNewRecordLocalPlayViewTest, ComingBackFromAContestsDetailPageOpensTheContestListAgainOnce) {
    std::vector<std::string> opened;
    MWNewRecordLocalPlayView::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>& r, MWNewRecordLocalPlayView&) {
            opened.push_back(r->display_name().value_or(""));
        });
    MWNewRecordLocalPlayView::setOpenContestTest([] { return true; });
    signInWithAWallPhoto();
    openPage(1);
    page_->currentRecord()->setHasConvertMp3(true);
    // The page has appeared once already, but with the flag down, so no list was opened.
    EXPECT_TRUE(opened.empty());

    // The popup's detail button sets the flag and the detail page goes over the page.
    MWUserDefaults::setBool(true, "needShowDetail");
    // Covering the page makes it disappear, not appear, so the raised flag is not read yet.
    nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(opened.empty());
    // Uncovering it runs viewWillAppear, which reads the flag, lowers it and opens the list for
    // the recording at index 1.
    nav_->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"二"});
    EXPECT_FALSE(MWUserDefaults::boolForKey("needShowDetail"));

    // A second round trip with the flag down must add nothing, so the count stays at 1.
    nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
    nav_->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(opened.size(), 1u) << "once";
}

TEST_F(MWNewRecordLocalPlayViewTest, UploadNoticesOfTheShownRecordingRefreshTheButtonsAtOnce) {
    openPage(0);
    auto shown = page_->currentRecord();
    auto other = page_->playList()[1];
    auto& center = core::NotificationCenter::defaultCenter();
    // The recording travels as the user object, the place noticeRecord reads it from. The same
    // error body goes with success and failure notices, as the page does not look at it.
    const auto post = [&](const char* name, const std::shared_ptr<CDRecord>& record) {
        center.post(name, {}, core::Json{{"error", {{"code", 42}}}}, record);
    };
    ASSERT_TRUE(page_->uploadButton()->isEnabled());

    // What the upload queue writes before it tells: the server has the recording.
    other->setAudio_hasShared(int64_t{1});
    // Both recordings are marked before any notice is posted. If the page wrongly refreshed on the
    // other one's notice, the shown button would be disabled and the next check would fail.
    shown->setAudio_hasShared(int64_t{1});
    post(kMWRecordUploadActionSuccess, other);
    EXPECT_TRUE(page_->uploadButton()->isEnabled()) << "another recording's notice";
    post(kMWRecordUploadActionSuccess, shown);
    EXPECT_FALSE(page_->uploadButton()->isEnabled());
    EXPECT_EQ(page_->uploadButton()->currentTitle(), "已上传");

    // Clearing the mark makes the recording local again, so the refresh after the failure notice
    // must enable the button.
    shown->setAudio_hasShared(std::nullopt);
    post(kMWRecordUploadActionFailed, shown);
    EXPECT_TRUE(page_->uploadButton()->isEnabled());
}

TEST_F(MWNewRecordLocalPlayViewTest, TheElapsedTimeFollowsTheThumbWhileItIsDragged) {
    openPage(1);
    page_->playRecord();
    advance(0.5); // the page's time ticks run (the recording has no file: nothing plays)
    auto strip = page_->progressView();
    auto slider = strip->slider();
    // The total comes from the stored 12 seconds, the base for the times expected below.
    ASSERT_EQ(strip->totalTimeLabel()->text(), "00:12");
    strip->setCacheProgress(1.0f); // all of it held, so the thumb can be dragged

    // A finger on the slider, at x points from the slider's left edge.
    auto touch = [&](double x, ui::TouchPhase phase) {
        ui::Touch t;
        t.locationInWindow = slider->convertPoint(ui::Point{x, 20}, nullptr);
        t.phase = phase;
        return t;
    };
    const double width = slider->frame().size.width;
    const double thumb = slider->playingThumbView()->frame().size.width;
    // The thumb's centre at a fraction of the track.
    auto at = [&](double fraction) { return fraction * (width - thumb) + thumb / 2; };
    // Begins on the thumb's own centre, so the touch takes hold of it and the drag starts.
    slider->touchesBegan(touch(slider->playingThumbView()->center().x, ui::TouchPhase::Began));
    ASSERT_TRUE(strip->isDrug());
    slider->touchesMoved(touch(at(0.75), ui::TouchPhase::Moved));
    // 0.75 of 12 seconds is 9.
    EXPECT_EQ(strip->currentTimeLabel()->text(), "00:09");
    advance(1.0);
    strip->setCurrentTime(0); // what a tick writes while a paused recording's thumb is dragged
    EXPECT_EQ(strip->currentTimeLabel()->text(), "00:09") << "the finger's time stays";
    slider->touchesMoved(touch(at(0.25), ui::TouchPhase::Moved));
    // 0.25 of 12 seconds is 3, so the label follows the finger backwards as well.
    EXPECT_EQ(strip->currentTimeLabel()->text(), "00:03");
    EXPECT_EQ(strip->totalTimeLabel()->text(), "00:12");
    slider->touchesEnded(touch(at(0.25), ui::TouchPhase::Ended));
    EXPECT_FALSE(strip->isDrug());
    EXPECT_EQ(strip->currentTimeLabel()->text(), "00:03") << "released: the time let go at";
    // With the drag over, a time written from outside must reach the label again.
    strip->setCurrentTime(5);
    EXPECT_EQ(strip->currentTimeLabel()->text(), "00:05") << "after the drag the player's time shows";
}

// seekTarget is a static function of three numbers, so this test needs no page and no fixture.
TEST(MWRecordPlayPageSeekTest, ReleasingTheSliderSeeksWithinWhatIsLoaded) {
    struct Case {
        // point is a fraction of the duration, while loaded and duration are in seconds; an empty
        // target means no seek.
        double point, loaded, duration;
        std::optional<double> target;
    };
    // In numbers: 0.92 of 60 is 55.2, which leaves 4.8 s and so goes to the end. 0.80 of 60 is 48,
    // past the 20 loaded, so it stops at 20. 0.98 of 60 is 58.8, past the 58 loaded, but with just
    // 2 s missing it goes to the end.
    const Case cases[] = {
        {0.97, 60, 60, 60.0}, // near the end of a loaded recording: the end
        {0.50, 60, 60, 30.0}, // within the loaded part: its place
        {0.92, 60, 60, 60.0}, // less than 6 s before the end
        {0.80, 20, 60, 20.0}, // beyond the loaded part: the loaded edge
        {0.98, 58, 60, 60.0}, // beyond it, nearly all loaded: the end
        {0.50, 0, 60, std::nullopt}, {0.50, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto target = MWRecordPlayPageController::seekTarget(c.point, c.loaded, c.duration);
        // Ends the test unless both targets are present or both are empty, so the expected one
        // holds a value when it is read below.
        ASSERT_EQ(target.has_value(), c.target.has_value()) << c.point << " " << c.loaded;
        if (target) {
            EXPECT_DOUBLE_EQ(*target, *c.target) << c.point << " " << c.loaded;
        }
    }
}

TEST_F(MWNewRecordLocalPlayViewTest, ASavedWallPhotoJoinsOnceAndSigningOutClearsThem) {
    openPage(0);
    ASSERT_TRUE(page_->imageView()->alertView()) << "signed out: the add-photo prompt";
    // An image file from the source tree, so the photo view has a real picture to load.
    const std::string photo = std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/star_shining@2x.png";
    auto& center = core::NotificationCenter::defaultCenter();
    // The same photo is posted twice with the same id, and the second notice must not add another
    // picture.
    for (int i = 0; i < 2; ++i) {
        center.post(MWPhotoWallDataUpdated, nullptr, core::Json{{"type", 1}, {"path", photo}, {"id", 5}});
    }
    // Another type, id and path; the count below shows that it adds nothing.
    center.post(MWPhotoWallDataUpdated, nullptr, core::Json{{"type", 2}, {"path", photo + "x"}, {"id", 6}});
    EXPECT_EQ(page_->imageView()->imageCount(), 1u);
    EXPECT_FALSE(page_->imageView()->alertView());
    // Signing out has to empty the photo view and bring the add-photo prompt back, the state the
    // page opened in.
    center.post(kMWAccountLogoutNotification);
    EXPECT_EQ(page_->imageView()->imageCount(), 0u);
    EXPECT_TRUE(page_->imageView()->alertView());
}

} // namespace
