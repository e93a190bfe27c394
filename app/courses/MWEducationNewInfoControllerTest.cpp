// The video course page: every appearance hands the course to the video player except a return from its
// full screen or a Weibo share; a starting video stops the story player, a starting story pauses the video;
// the counted plays and the shares; quitting the video leaves the page.
#include "app/courses/MWEducationNewInfoController.h"

#include <gtest/gtest.h>

#include "app/courses/CoursePageTestSupport.h"
#include "app/courses/MWEducationPlayCell.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/video/ClipDeck.h"
#include "app/statistics/MWrozAdazServantService.h"
#include "platform/ui/Device.h"

namespace {

using course_page_test::CoursePageTest;
using course_page_test::Event;
using Player = MWStoryPlayerAction;

class VideoCoursePageTest : public CoursePageTest {
protected:
    std::shared_ptr<MWEducationNewInfoController> open(const std::shared_ptr<MWCourse>& c) {
        auto page = std::make_shared<MWEducationNewInfoController>();
        page->setCourse(c);
        push(page);
        return page;
    }
};

TEST_F(VideoCoursePageTest, EachAppearancePlaysTheCourseVideoButNotAfterFullScreen) {
    auto c = course(9, false);
    auto page = open(c);
    auto deck = ClipDeck::shared();
    ASSERT_TRUE(deck);
    ASSERT_TRUE(deck->lastRequest());
    EXPECT_EQ(deck->lastRequest()->url, c->strAudio());
    EXPECT_EQ(deck->lastRequest()->videoID, "-9");
    EXPECT_TRUE(deck->isEducation());
    EXPECT_EQ(deck->containingViewController(), page->videoPlayer());
    EXPECT_EQ(deck->delegate().get(), static_cast<VideoPlayerDelegate*>(page.get()));
    EXPECT_EQ(page->videoPlayer()->view()->frame(), ui::Rect(0, 0, 320, 180));
    EXPECT_EQ(deck->playCount(), 1);

    // Back from another page: the video starts again.
    push(std::make_shared<ui::ViewController>());
    navigation->popViewController(false);
    ui::TestDriver::runDue();
    EXPECT_EQ(deck->playCount(), 2);

    // Turning the device to landscape with the home button right goes full screen (the other landscape
    // does not); turning back to portrait returns the video to the page, which does not restart it.
    ASSERT_TRUE(ui::Device::current().setOrientation(ui::Device::kLandscapeHomeLeft));
    EXPECT_FALSE(deck->isFullScreen());
    ASSERT_TRUE(ui::Device::current().setOrientation(ui::Device::kLandscapeHomeRight));
    EXPECT_TRUE(deck->isFullScreen());
    ui::TestDriver::advance(1.0);
    ASSERT_TRUE(ui::Device::current().setOrientation(ui::Device::kPortrait));
    ui::TestDriver::advance(1.0);
    EXPECT_FALSE(deck->isFullScreen());
    EXPECT_FALSE(deck->isClickBigButton());
    EXPECT_EQ(deck->playCount(), 2);
    // ... but the next return from another page does.
    push(std::make_shared<ui::ViewController>());
    navigation->popViewController(false);
    ui::TestDriver::runDue();
    EXPECT_EQ(deck->playCount(), 3);

    // A Weibo share covers the page: coming back from it does not restart the video either.
    page->shareItemClick(893);
    EXPECT_TRUE(page->isStopPlay());
    EXPECT_EQ(eventsStarting("MWStat_4_6_EducationShare"),
              (std::vector<Event>{{"MWStat_4_6_EducationShareVideoClicked", "SinaWB"}}));
    push(std::make_shared<ui::ViewController>());
    navigation->popViewController(false);
    ui::TestDriver::runDue();
    EXPECT_EQ(deck->playCount(), 3);
    EXPECT_FALSE(page->isStopPlay());

    // Quitting the video in the player leaves the page.
    deck->quitVideoClicked(nullptr);
    ui::TestDriver::advance(1.0);
    EXPECT_EQ(top(), root);
    std::weak_ptr<MWEducationNewInfoController> gone = page;
    page.reset();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(gone.expired()) << "the page left is released";
}

TEST_F(VideoCoursePageTest, AStoryPausesTheVideoAndAStartingVideoStopsTheStory) {
    // The video items are told by the test when they are ready (nothing is decoded).
    struct StandInItems {
        StandInItems() { media::PlayerItem::setDefaultLoading(media::PlayerItem::Loading::StandIn); }
        ~StandInItems() { media::PlayerItem::setDefaultLoading(media::PlayerItem::Loading::Decode); }
    } standIn;
    auto c = course(9, false);
    auto page = open(c);
    auto deck = ClipDeck::shared();
    ASSERT_TRUE(deck && deck->videoPlayer() && deck->videoPlayer()->currentItem());
    // The course video becomes ready (it waits on its first frame) and its play button starts it.
    deck->videoPlayer()->currentItem()->deliverReady(media::Time::seconds(30));
    deck->videoPlayer()->currentItem()->deliverLoaded(30);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(deck->isPlaying());
    deck->playBtnClicked();
    ASSERT_TRUE(deck->isPlaying());

    page->clickPlay(0);
    EXPECT_FALSE(deck->isPlaying()) << "a story pauses the video";
    auto story = page->player();
    ASSERT_TRUE(story);
    EXPECT_EQ(story->flag(), Player::FlagCourseItems);
    EXPECT_EQ(MWPlayerHelper::shared()->larkOtherPlayer(), story);
    EXPECT_EQ(eventsStarting("MWStat_4_4_education_tuijian"),
              (std::vector<Event>{{"MWStat_4_4_education_tuijian_play", "601"}}));

    // A story with sound (the second row) plays; the stories are below the card: scrolled into view.
    auto stories = c->courseArray();
    stories[1] = MWAStory::storyWithAudioURL(server_->baseUrl() + "/audio/1001.mp3", "有声故事", 602, "");
    ASSERT_TRUE(stories[1]);
    c->setCourseArray(stories);
    page->clickPlay(1);
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return page->player() && page->player()->state() != Player::StateStopped; },
        std::chrono::milliseconds(10000)));
    page->tableView()->scrollToRowAtIndexPath(ui::IndexPath{1, 1}, ui::TableViewScrollPosition::Bottom,
                                              false);
    page->tableView()->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<MWEducationPlayCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath{1, 1}));
    ASSERT_TRUE(row);
    row->setAudioState(1);

    deck->playVideoWithTitle(c->strName(), c->strAudio(), "-9", std::nullopt, false, false);
    deck->videoPlayer()->currentItem()->deliverReady(media::Time::seconds(30));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(page->player()) << "a starting video stops the story";
    EXPECT_EQ(row->audioState(), 3) << "the stopped story's row shows the play picture again";
    EXPECT_EQ(page->playIndex(), -1);
    EXPECT_FALSE(MWPlayerHelper::shared()->larkOtherPlayer());

    // While another page covers this one, a video start elsewhere leaves its story alone.
    page->clickPlay(1);
    ASSERT_TRUE(page->player());
    push(std::make_shared<ui::ViewController>());
    deck->playVideoWithTitle(std::string("别的"), std::string("x"), "1", std::nullopt, false, false);
    EXPECT_TRUE(page->player());
}

TEST_F(VideoCoursePageTest, ACountedPlayAddsOneOnTheCardAndSharesAreReportedAsVideoShares) {
    auto c = course(9, false);
    auto page = open(c);
    ASSERT_TRUE(page->personView());
    EXPECT_EQ(page->personView()->playLabel()->text(), "播放次数 : 7");
    core::NotificationCenter::defaultCenter().post(kMWEducationPlayNotification);
    ui::TestDriver::runDue();
    EXPECT_EQ(c->uPlays(), 8);
    EXPECT_EQ(page->personView()->playLabel()->text(), "播放次数 : 8");

    sdk::MessageComposer::setAvailable(true, true);
    page->shareItemClick(895);
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    composer->finish(sdk::MessageComposeResult::Sent);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(eventsStarting("MWStat_4_6_EducationShare"),
              (std::vector<Event>{{"MWStat_4_6_EducationShareVideoClicked", "SMS"}}));
    EXPECT_TRUE(eventsStarting("MWStat_4_5_EducationShare").empty());
    EXPECT_EQ(eventsStarting("MWStat_4_5_education_share"),
              (std::vector<Event>{{"MWStat_4_5_education_share_sucess", ""}}));
    page->shareItemClick(42); // no target
    EXPECT_EQ(eventsStarting("MWStat_4_6_EducationShare").size(), 1u);
}

} // namespace
