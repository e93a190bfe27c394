// The audio course page over the real play engine and the local content server: the first appearance only
// prepares; play starts the course audio, whose 0.2 s ticks move the bar; a play past half reaches the
// statistics servant and its answer adds one play on the card; the daily course count and its day
// roll-over; stories and the course audio stop each other; shares count.
#include "app/courses/MWEducationPlayController.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/community/MWRecordSharer.h"
#include "app/courses/CoursePageTestSupport.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationNewInfoController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/statistics/MWrozAdazServantService.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"

namespace {

using course_page_test::CoursePageTest;
using course_page_test::Event;
using Player = MWStoryPlayerAction;

class AudioCoursePageTest : public CoursePageTest {
protected:
    std::shared_ptr<MWEducationPlayController> open(const std::shared_ptr<MWCourse>& c) {
        for (auto& s : c->courseArray())
            s->setIsPlaying(false);
        return pushAudioCoursePage(c);
    }
    static std::string educationFile() {
        return MWUtilityClass::fileWithPath(MWEducationPlayController::kEducationFileName);
    }
    static core::Json entries(const std::string& key, core::Json value) {
        auto list = core::Json::object();
        list[key] = std::move(value);
        return list;
    }
    static core::Json educationList() {
        return MWEducationPlayController::getEducationList().value_or(core::Json());
    }
};

TEST_F(AudioCoursePageTest, PlayStartsTheCourseItsTicksMoveTheBarAndAPlayPastHalfCountsOnTheCard) {
    auto c = course(5, true);
    auto page = open(c);
    EXPECT_FALSE(page->larkPlayer()) << "the first appearance only prepares the page";
    EXPECT_FALSE(hasEvent("MWStat_4_4_education_play"));
    EXPECT_FALSE(core::files::exists(educationFile()));
    ASSERT_TRUE(page->personView());
    EXPECT_EQ(page->personView()->playLabel()->text(), "播放次数 : 7");

    page->eductionFunctionView()->playPress();
    auto lark = page->larkPlayer();
    ASSERT_TRUE(lark);
    EXPECT_EQ(lark->flag(), Player::FlagCourseAudio);
    EXPECT_TRUE(lark->shouldSaveCacheWhenPlaying());
    ASSERT_EQ(lark->playlist().size(), 1u);
    EXPECT_EQ(lark->playlist()[0]->storyID(), -5);
    EXPECT_EQ(MWPlayerHelper::shared()->larkPlayer(), lark);
    EXPECT_TRUE(hasEvent("MWStat_4_4_education_play"));
    // The start is recorded for the day: course 5's story id -5 as an unsigned 32-bit number.
    const auto list = educationList();
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list["0"]["courseid"], 4294967291u);
    EXPECT_EQ(list["0"]["utime"], static_cast<uint32_t>(kNoon));

    // The ticks carry the player's times to the bar while it plays.
    const auto& bar = page->normalProgressView();
    ASSERT_TRUE(playUntil([&] { return lark->state() == Player::StatePlaying && bar->playedTime() > 0.2; }));
    EXPECT_EQ(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPlaying);
    EXPECT_GT(bar->duration(), bar->playedTime());
    EXPECT_GT(bar->playedView()->frame().width(), 0);
    const double shown = bar->playedTime();
    ASSERT_TRUE(playUntil([&] { return bar->playedTime() > shown + 0.3; })) << "the bar follows the ticks";

    // Play again pauses (the play picture); once more resumes the same player.
    page->eductionFunctionView()->playPress();
    ASSERT_TRUE(playUntil([&] { return lark->state() == Player::StatePaused; }));
    EXPECT_EQ(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPaused);
    page->eductionFunctionView()->playPress();
    EXPECT_EQ(page->larkPlayer(), lark) << "a paused course resumes, it is not rebuilt";

    // Past half: "listenCourse" with the course id reaches the servant; its answer counts one play.
    ASSERT_TRUE(playUntil([&] { return c->uPlays() == 8; }));
    const auto listens = calls("listenCourse");
    ASSERT_EQ(listens.size(), 1u);
    EXPECT_EQ(listens[0].request["vecListens"][0]["uID"], 5);
    ui::TestDriver::runDue();
    EXPECT_EQ(page->personView()->playLabel()->text(), "播放次数 : 8");

    // The end: the player stops, the bar empties and shows play again.
    ASSERT_TRUE(playUntil([&] { return lark->state() == Player::StateStopped; }));
    EXPECT_LT(bar->duration(), 0) << "no duration";
    EXPECT_EQ(bar->playedTime(), 0);
    EXPECT_EQ(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPaused);
}

TEST_F(AudioCoursePageTest, TheDailyCountKeepsOneEntryPerCourseAndReportsTheDayOnTheNextDay) {
    using Page = MWEducationPlayController;
    Page::startAction(-5);
    Page::startAction(-5); // the same course again that day
    Page::startAction(-6);
    EXPECT_EQ(educationList().size(), 2u) << educationList().dump();
    EXPECT_TRUE(eventsStarting("MWStat_4_4_education_course_play").empty());

    clock_.advance(24 * 3600);
    Page::startAction(-6);
    EXPECT_EQ(eventsStarting("MWStat_4_4_education_course_play"),
              (std::vector<Event>{{"MWStat_4_4_education_course_play", "2"}}));
    const auto list = educationList();
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list["0"]["courseid"], 4294967290u);
    EXPECT_EQ(list["0"]["utime"], static_cast<uint32_t>(kNoon + 24 * 3600));

    // Damaged files: unreadable bytes count as an empty day; an entry without a time ends the day.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Event> reported;
    };
    const std::vector<Case> cases = {
        {"garbage", "not a property list", {}},
        {"an entry without a time",
         core::PropertyList::toBinary(entries("0", core::Json{{"courseid", 1}})).value(),
         {{"MWStat_4_4_education_course_play", "1"}}},
        {"an entry that is no dictionary",
         core::PropertyList::toBinary(entries("0", "x")).value(),
         {{"MWStat_4_4_education_course_play", "1"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        sdk::TapLog::reset();
        std::ofstream(educationFile(), std::ios::binary | std::ios::trunc) << k.bytes;
        Page::startAction(-7);
        EXPECT_EQ(eventsStarting("MWStat_4_4_education_course_play"), k.reported);
        const auto after = educationList();
        ASSERT_EQ(after.size(), 1u) << after.dump();
        EXPECT_EQ(after["0"]["courseid"], 4294967289u);
    }
}

TEST_F(AudioCoursePageTest, AStoryStopsTheCourseAndTheCourseStopsTheStory) {
    auto c = course(5, true);
    auto page = open(c);
    page->playButtonPress();
    ASSERT_TRUE(page->larkPlayer());
    ASSERT_NE(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPaused)
        << "the course audio is on its way";

    page->clickPlay(1);
    EXPECT_FALSE(page->larkPlayer()) << "a story stops the course audio";
    EXPECT_EQ(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPaused)
        << "the stopped course shows the play picture again";
    EXPECT_FALSE(MWPlayerHelper::shared()->larkPlayer());
    EXPECT_LT(page->normalProgressView()->duration(), 0) << "the bar shows no duration";
    auto story = page->player();
    ASSERT_TRUE(story);
    EXPECT_EQ(story->flag(), Player::FlagCourseItems);
    EXPECT_EQ(story->currentStory()->storyID(), 602);
    EXPECT_EQ(MWPlayerHelper::shared()->larkOtherPlayer(), story);
    EXPECT_EQ(page->playIndex(), 1);
    EXPECT_EQ(eventsStarting("MWStat_4_4_education_tuijian"),
              (std::vector<Event>{{"MWStat_4_4_education_tuijian_play", "602"}}));

    // The rows show the story player: every row back to play, then the started row follows its state.
    auto row = [&](int r) {
        return std::dynamic_pointer_cast<MWEducationPlayCell>(
            page->tableView()->cellForRowAtIndexPath(ui::IndexPath{1, r}));
    };
    // The stories are below the card: scroll them into view.
    page->tableView()->scrollToRowAtIndexPath(ui::IndexPath{1, 1}, ui::TableViewScrollPosition::Bottom,
                                              false);
    page->tableView()->layoutIfNeeded();
    ASSERT_TRUE(row(0) && row(1));
    row(1)->setAudioState(1);
    page->clickPlay(0);
    EXPECT_EQ(row(1)->audioState(), 0) << "the other rows go back to the play picture";
    core::NotificationCenter::defaultCenter().post(kMWOtherPlayerStateChangedNotification, {}, nullptr,
                                                   page->player());
    const int32_t state = page->player()->state();
    const int32_t shown = state == Player::StatePlaying ? 1 : state == Player::StateLoading ? 2 : 3;
    EXPECT_EQ(row(0)->audioState(), shown) << "the started row follows its player";
    EXPECT_EQ(row(1)->audioState(), 0);
    page->clickPlay(1);

    c->courseArray()[1]->setIsPlaying(true);
    page->playButtonPress();
    EXPECT_FALSE(page->player()) << "the course audio stops the story";
    EXPECT_FALSE(MWPlayerHelper::shared()->larkOtherPlayer());
    EXPECT_EQ(page->playIndex(), -1);
    EXPECT_FALSE(c->courseArray()[1]->isPlaying());
    ASSERT_TRUE(page->larkPlayer());

    // The remote controls belong to the course player while it exists.
    EXPECT_TRUE(MWPlayerHelper::isOtherPlayerWorking());
    core::NotificationCenter::defaultCenter().post(kRemoteControlChangedNotification, {}, nullptr,
                                                   ui::Event{ui::kEventTypeRemoteControl, 102});
    EXPECT_EQ(page->larkPlayer()->state(), Player::StateStopped);
    EXPECT_EQ(page->eductionFunctionView()->buttonType(), MWEducationFuctionView::kButtonPaused);

    // A row outside the list stops the story and plays nothing.
    page->clickPlay(1);
    page->clickPlay(9);
    EXPECT_FALSE(page->player());
    EXPECT_EQ(page->playIndex(), 9);
}

TEST_F(AudioCoursePageTest, TheHeaderCardOpensTheDetailAndTheSpecialistPages) {
    auto c = course(5, true);
    auto page = open(c);
    page->playButtonPress();
    ASSERT_TRUE(page->larkPlayer());
    page->clickDetailInfo();
    ui::TestDriver::advance(1.0);
    auto detail = std::dynamic_pointer_cast<MWEducationPlayInfoController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->course(), c);
    EXPECT_TRUE(page->larkPlayer()) << "the detail page leaves the course playing";
    navigation->popViewController(false);
    ui::TestDriver::advance(1.0);

    page->clickPlay(0);
    page->clickInfo();
    ui::TestDriver::advance(1.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWNewDetailController>(top()));
    EXPECT_FALSE(page->larkPlayer());
    EXPECT_FALSE(page->player()) << "the specialist page stops both players";
    EXPECT_EQ(eventsStarting("MWStat_4_6_Education_CourseList"),
              (std::vector<Event>{{"MWStat_4_6_Education_CourseList", "5"}}));
    EXPECT_TRUE(hasEvent("MWStat_4_4_education_all_view"));
}

TEST_F(AudioCoursePageTest, TheCourseScreensOpenThePageOfTheCoursesKind) {
    MWEducationPlayController::registerPageMakers();
    auto audio = course(5, true);
    audio->courseArray()[0]->setIsPlaying(true);
    auto page = std::dynamic_pointer_cast<MWEducationPlayController>(MWCoursePageRouter::makePage(audio));
    MWCoursePageRouter::setAudioPageMaker(nullptr);
    auto video = std::dynamic_pointer_cast<MWEducationNewInfoController>(
        MWCoursePageRouter::makePage(course(9, false)));
    MWCoursePageRouter::setVideoPageMaker(nullptr);
    ASSERT_TRUE(page);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->course()->courseID(), 9);
    EXPECT_FALSE(audio->courseArray()[0]->isPlaying());
    push(page);
    EXPECT_FALSE(page->larkPlayer()) << "opened from a list, the page waits for play";
    page->playButtonPress();
    ASSERT_TRUE(page->larkPlayer());
    EXPECT_EQ(page->larkPlayer()->currentStory()->storyID(), -5);
}

TEST_F(AudioCoursePageTest, ACourseWithoutAUsableAudioStaysStoppedAndIsNotCounted) {
    auto outOfRange = course(10000, true);    // ids above 9999 give no course story
    auto bare = std::make_shared<MWCourse>(); // a reply with every field missing
    bare->setCourseID(5);
    bare->setIsAudio(true);
    for (const auto& c : {outOfRange, bare}) {
        SCOPED_TRACE(c->courseID());
        auto page = open(c);
        page->playButtonPress();
        ASSERT_TRUE(page->larkPlayer());
        EXPECT_TRUE(page->larkPlayer()->playlist().empty());
        EXPECT_EQ(page->larkPlayer()->state(), Player::StateStopped);
        EXPECT_FALSE(MWPlayerHelper::shared()->larkPlayer());
        EXPECT_FALSE(hasEvent("MWStat_4_4_education_play"));
        EXPECT_FALSE(core::files::exists(educationFile()));
        ASSERT_TRUE(page->personView());
        EXPECT_EQ(page->tableView()->numberOfSections(), c->courseArray().empty() ? 1 : 2);
        navigation->popViewController(false);
        ui::TestDriver::advance(1.0);
    }
    EXPECT_EQ(bare->uPlays(), 0);
}

TEST_F(AudioCoursePageTest, ASentShareIsReportedWhileThePageLives) {
    auto page = open(course(5, true));
    sdk::MessageComposer::setAvailable(true, true);
    page->shareItemClick(895);
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "我正在听蓝豆豆呀里的【“课程5”】,受益匪浅!");
    composer->finish(sdk::MessageComposeResult::Sent);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(eventsStarting("MWStat_4_5_Education"),
              (std::vector<Event>{{"MWStat_4_5_EducationShareClicked", "SMS"}}));
    EXPECT_EQ(eventsStarting("MWStat_4_5_education_share"),
              (std::vector<Event>{{"MWStat_4_5_education_share_sucess", ""}}));

    // A device that cannot send text: the alert, and still the click is reported.
    sdk::MessageComposer::setAvailable(true, false);
    page->shareItemClick(895);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "设备没有短信功能");

    // Gone: a later share is nobody's.
    navigation->popViewController(false);
    ui::TestDriver::runDue();
    std::weak_ptr<MWEducationPlayController> gone = page;
    page.reset();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(gone.expired()) << "the popped page is released";
    sdk::TapLog::reset();
    core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    EXPECT_TRUE(events().empty());
}

} // namespace
