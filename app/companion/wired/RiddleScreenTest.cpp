// The riddle screen with a seeded shuffle: right and wrong picks with their sounds, the solved record, the
// riddle starting as the screen shows, the previous and next buttons at both ends of the list, the play
// button's faces, and the riddle values' derived fields.
#include <gtest/gtest.h>

#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/riddles/MWRiddleData.h"
#include "app/companion/riddles/MWRiddleMMView.h"
#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/stream/AudioModel.h"
#include "app/player/stream/SoundPipe.h"
#include "app/protocol/MWNetImageView.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"
#include "platform/media/AudioSink.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Player.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using ui::TestDriver;

// Plays three made-up riddles on the real riddle screen, taken from the player manager as the app
// would take it. A test opens the screen on one riddle, finds answers by their text because their
// places are shuffled, and then reads the marks, the record or the player's state. The random
// source is seeded and the clock is moved by hand, so the order of answers and the timers repeat
// from run to run. Showing the screen already starts its riddle, so list, index and set id have to
// be in place before it appears.
class RiddleScreenTest : public MWFoundationTestHome {
protected:
    void SetUp() override {
        installPlayPageHooks(); // the player registry makes the riddle screen
        core::Random::setShared(std::make_shared<core::SeededRandom>(26));
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        ui::Application::reset();
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // A test that stopped before opening the screen leaves this null. Otherwise the story is
        // stopped and running requests are cancelled while the screen still exists.
        if (screen_) {
            screen_->stopStory();
            screen_->cancel();
        }
        screen_.reset();
        nav_.reset();
        window_.reset();
        // The manager hands out the screen, so it is destroyed as well; the next test then gets a
        // new screen instead of this one with its old list.
        MWPlayerManager::destroySharedInstance();
        ui::Application::reset();
        // Work still queued runs now, while the seeded random source is in place, and does not
        // spill into the next test.
        core::RunLoop::main()->runUntilIdle();
        core::Random::setShared(nullptr);
    }

    // The answers are named after the id and their place, so for riddle("r2", 1) the right one is
    // "r2-1" wherever the shuffle puts it.
    static std::shared_ptr<MWRiddleData> riddle(const std::string& id, uint32_t right) {
        auto r = std::make_shared<MWRiddleData>();
        r->riddleID = id;
        r->riddleName = "谜语" + id;
        r->domain = "127.0.0.1:9";
        // A port nothing listens on: the audio stays loading, which these tests do not need.
        r->lstory = r->hstory = "http://127.0.0.1:9/" + id + ".mp3";
        r->picDownLoadURLs = {"a", "b", "c"};
        r->riddleAnswerStrs = {id + "-0", id + "-1", id + "-2"};
        // This has to come after the id, the domain and the pictures: the index is checked against
        // the picture list, and without pictures it would fall back to 0.
        r->setCorrectAnswerIndex(right);
        return r;
    }
    // Opens the screen on riddle `index` of three, as the player manager hands it out.
    void open(int32_t index) {
        screen_ = MWPlayerManager::sharedInstance()->riddlePlayer();
        // The right answers sit at 0, 1 and 2, so a mix-up between riddles shows as a wrong right
        // answer.
        screen_->setPlayList({riddle("r1", 0), riddle("r2", 1), riddle("r3", 2)});
        screen_->setPlayingRiddleIndex(index);
        // The set id is the key under which solved riddles are recorded, here "7".
        screen_->setGuessID(7);
        nav_ = ui::NavigationController::create(screen_);
        // This shows the screen and so starts the riddle, which is why it follows the setters
        // above.
        window_->setRootViewController(nav_);
        TestDriver::runDue();
    }
    // Gives null when no shown answer has this text, which the tests also use to see which riddle
    // is on screen.
    std::shared_ptr<MWRiddleAnswerView> answerWithText(const std::string& text) const {
        for (const auto& a : screen_->photoView()->answerViews())
            if (a->answer == text) return a;
        return nullptr;
    }
    // False for a missing answer and also when the tap does not get through, so the tests can
    // assert on it directly.
    static bool pick(const std::shared_ptr<MWRiddleAnswerView>& answer) {
        return answer && TestDriver::tap(answer->pictureView());
    }
    static bool wrongMarked(MWRiddleAnswerView& a) {
        return a.viewWithTag(MWRiddleAnswerView::kErrorMarkTag) != nullptr;
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<MWRiddlePlayerController> screen_;
};

TEST_F(RiddleScreenTest, TheSeededShuffleIsAPermutationAndPlacesTheRightAnswerOnce) {
    core::Random::setShared(std::make_shared<core::SeededRandom>(3));
    const auto first = MWRiddleView::arrayRandomIndexByCount(5);
    // The same seed is set again because the first call has used up part of the sequence; only
    // from an equal start can the two orders be compared.
    core::Random::setShared(std::make_shared<core::SeededRandom>(3));
    EXPECT_EQ(MWRiddleView::arrayRandomIndexByCount(5), first);
    auto sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // A count of 0 gives an empty order.
    EXPECT_TRUE(MWRiddleView::arrayRandomIndexByCount(0).empty());

    open(1);
    const auto& answers = screen_->photoView()->answerViews();
    ASSERT_EQ(answers.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& a : answers) {
        texts.push_back(a->answer);
        // The flag has to travel with its text: for the second riddle "r2-1" is right, in whatever
        // place it was drawn.
        EXPECT_EQ(a->isTrueAnswer, a->answer == "r2-1") << a->answer;
    }
    // Sorting removes the effect of the shuffle, so the comparison proves that each of the three
    // texts appears exactly once.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"r2-0", "r2-1", "r2-2"}));
}

TEST_F(RiddleScreenTest, WrongPicksCanBeRetriedAndARightPickIsRecordedOnce) {
    open(0);
    auto right = answerWithText("r1-0");
    auto wrongA = answerWithText("r1-1");
    auto wrongB = answerWithText("r1-2");
    ASSERT_TRUE(right && wrongA && wrongB);

    ASSERT_TRUE(pick(wrongA));
    EXPECT_TRUE(wrongMarked(*wrongA));
    // A picture marked wrong takes no touches until another pick removes its mark.
    EXPECT_FALSE(wrongA->isUserInteractionEnabled());
    // Both sound names are 15 characters long, so the last 15 characters of the path are the file
    // name.
    EXPECT_EQ(screen_->photoView()->lastSoundPath().substr(screen_->photoView()->lastSoundPath().size() - 15),
              "answerWrong.mp3");

    // The next pick takes the earlier wrong mark away and lets that picture be picked again.
    ASSERT_TRUE(pick(wrongB));
    EXPECT_FALSE(wrongMarked(*wrongA));
    EXPECT_TRUE(wrongA->isUserInteractionEnabled());
    EXPECT_TRUE(wrongMarked(*wrongB));
    ASSERT_TRUE(pick(wrongA));
    EXPECT_TRUE(wrongMarked(*wrongA));
    EXPECT_FALSE(wrongMarked(*wrongB));
    // Wrong picks write nothing, so the record file does not exist before the first right pick.
    EXPECT_FALSE(
        std::filesystem::exists(MWUtilityClass::fileWithPath(MWRiddlePlayerController::kRecordFileName)));

    ASSERT_TRUE(pick(right));
    EXPECT_TRUE(right->viewWithTag(MWRiddleAnswerView::kCorrectTag));
    EXPECT_TRUE(right->viewWithTag(MWRiddleAnswerView::kLanternTag));
    EXPECT_EQ(screen_->photoView()->lastSoundPath().substr(screen_->photoView()->lastSoundPath().size() - 15),
              "answerRight.mp3");
    for (const auto& a : screen_->photoView()->answerViews())
        EXPECT_FALSE(a->isUserInteractionEnabled());
    // Either result is accepted here: the tap does not get through, or it does and leaves no mark.
    EXPECT_FALSE(pick(wrongB) && wrongMarked(*wrongB)) << "no picture takes touches after the right pick";
    // The record maps the set id, written as text, to the list of riddle ids solved in that set.
    EXPECT_EQ(MWRiddlePlayerController::readRecord(), (core::Json{{"7", {"r1"}}}));

    // The same riddle solved again (shown afresh) stays one entry; another set gets its own key.
    screen_->photoView()->resetUI();
    ASSERT_TRUE(pick(answerWithText("r1-0")));
    screen_->setGuessID(8);
    screen_->photoView()->resetUI();
    ASSERT_TRUE(pick(answerWithText("r1-0")));
    EXPECT_EQ(MWRiddlePlayerController::readRecord(), (core::Json{{"7", {"r1"}}, {"8", {"r1"}}}));
}

// Pushed onto a tab's stack, the screen lies below the bar: the tilted answers, the figure and the three
// buttons all inside the window, the answer texts inside their strips, the riddle's name over the bar's
// back arrow, which goes back.
TEST_F(RiddleScreenTest, EverythingLiesInTheWindowAndTheBarLeadsBack) {
    // A screen has to lie below the riddle screen on the stack, or there would be nothing for the
    // back arrow to lead to.
    auto root = std::make_shared<MWBaseViewController>();
    nav_ = ui::NavigationController::create(root);
    window_->setRootViewController(nav_);
    TestDriver::runDue();
    screen_ = MWPlayerManager::sharedInstance()->riddlePlayer();
    screen_->setPlayList({riddle("r1", 0), riddle("r2", 1), riddle("r3", 2)});
    screen_->setPlayingRiddleIndex(1);
    screen_->setGuessID(7);
    nav_->pushViewController(screen_, false);
    TestDriver::advance(0.5);

    // Comparing with an empty list instead of a count makes a failure print the findings
    // themselves.
    EXPECT_EQ(ui::ScreenAudit().findingsUnder({ui::AuditRule::NoWayBack, ui::AuditRule::OffWindowControl,
                                               ui::AuditRule::TextOutsideView, ui::AuditRule::ClippedText,
                                               ui::AuditRule::CoveredControl}),
              std::vector<std::string>{});
    // Bar, answers and buttons lie in different views, so their rectangles are converted to the
    // same outer coordinates before they are compared.
    const ui::Rect bar = nav_->navigationBar()->convertRect(nav_->navigationBar()->bounds(), nullptr);
    for (const auto& answer : screen_->photoView()->answerViews()) {
        const ui::Rect r = answer->convertRect(answer->bounds(), nullptr);
        EXPECT_GE(r.minY(), bar.maxY()) << answer->answer;
    }
    // The casts give the list one element type, so that the three buttons can share a loop.
    for (const ui::View* button : {static_cast<ui::View*>(screen_->prevButton().get()),
                                   static_cast<ui::View*>(screen_->playButton().get()),
                                   static_cast<ui::View*>(screen_->nextButton().get())}) {
        EXPECT_LE(button->convertRect(button->bounds(), nullptr).maxY(), window_->bounds().maxY());
    }
    EXPECT_TRUE(TestDriver::findView("谜语r2"));

    // The figure is reached by its text; a tap plays its squint once (1.0 s), and it blinks again later.
    ASSERT_TRUE(TestDriver::tapText(MWRiddleMMView::kAccessibilityLabel));
    EXPECT_TRUE(screen_->mmView()->isAnimatingFigure());
    // The number of pictures tells the animations apart: the squint has 4, a blink has 1 or 3.
    EXPECT_EQ(screen_->mmView()->imageView()->animationImages().size(), 4u);
    TestDriver::advance(1.05);
    EXPECT_FALSE(screen_->mmView()->isAnimatingFigure());
    // The wait for a blink is random but at most 7 s, so 7.05 s is past the longest one. The
    // images must by then be those of a blink and no longer the squint's 4.
    TestDriver::advance(7.05);
    EXPECT_TRUE(screen_->mmView()->imageView()->animationImages().size() == 1 ||
                screen_->mmView()->imageView()->animationImages().size() == 3)
        << "a blink within 3 to 7 s";

    // The answers still take taps where they are drawn, also on their names.
    ASSERT_TRUE(TestDriver::tapText("r2-1"));
    EXPECT_TRUE(answerWithText("r2-1")->viewWithTag(MWRiddleAnswerView::kCorrectTag) != nullptr);

    ASSERT_TRUE(screen_->leftItemButton());
    ASSERT_TRUE(TestDriver::tap(screen_->leftItemButton()));
    TestDriver::advance(0.5);
    EXPECT_EQ(nav_->topViewController(), root);
}

// The bundle's answer sounds are short MP3s that mpg123 decodes, and a pick plays its sound into the
// platform's output: the decoded samples reach the sink as the clock runs.
TEST_F(RiddleScreenTest, EachPickPlaysItsBundleSoundIntoTheOutput) {
    // The bounds leave room around the length of each sound, and the lower ones also catch a file
    // that was cut short.
    struct Sound {
        const char* file;
        double minSeconds, maxSeconds;
    };
    for (const auto& sound : {Sound{"answerWrong.mp3", 0.4, 0.8}, Sound{"answerRight.mp3", 0.6, 1.0}}) {
        SCOPED_TRACE(sound.file);
        auto pcm = media::Mp3Decoder::decodeFile(core::AppFolders::bundleResource(sound.file));
        ASSERT_TRUE(pcm) << pcm.error().describe();
        EXPECT_EQ(pcm->channels, 1);
        EXPECT_GE(pcm->duration(), sound.minSeconds);
        EXPECT_LE(pcm->duration(), sound.maxSeconds);
        // The samples are compared by size without their sign, because the loudest point may lie
        // below zero. The limit of 8000 is about a quarter of the 16-bit range.
        const auto peak = std::max_element(pcm->samples.begin(), pcm->samples.end(),
                                           [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*peak), 8000) << "audible, not silence";
    }

    // Set before the screen opens, so that the players made from then on write to a sink that
    // counts frames and needs no sound device.
    media::setDefaultSinkFactory([] { return std::make_shared<media::NullSink>(); });
    // The destructor takes the factory away again even when an assertion leaves the test early;
    // otherwise later tests would play into this sink.
    struct RestoreSink {
        ~RestoreSink() { media::setDefaultSinkFactory(nullptr); }
    } restore;
    open(0);
    // Plays the sound of one pick until some of it reached the output; answers the samples written.
    auto heard = [this](const std::shared_ptr<MWRiddleAnswerView>& answer, const char* file) -> uint64_t {
        EXPECT_TRUE(pick(answer));
        auto player = screen_->photoView()->soundPlayer();
        if (!player) return 0;
        EXPECT_TRUE(player->currentItem()->url().ends_with(file)) << player->currentItem()->url();
        auto sink = std::dynamic_pointer_cast<media::NullSink>(player->audioSink());
        if (!sink) return 0;
        // Loading and decoding take real time, so these waits have a limit of 20 s and do not
        // depend on the clock moved by hand.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return player->currentItem()->status() != media::ItemStatus::Unknown; },
            std::chrono::seconds(20)));
        EXPECT_EQ(player->currentItem()->status(), media::ItemStatus::ReadyToPlay);
        EXPECT_TRUE(player->currentItem()->waitForAudio(0.3, std::chrono::seconds(20)));
        // The clock moves by 0.25 s, less than the 0.3 s of audio waited for above, so the output
        // does not run past what is decoded. Even the shorter sound lasts at least 0.4 s.
        TestDriver::advance(0.25);
        EXPECT_EQ(sink->channels(), 1);
        return sink->framesWritten();
    };
    // The wrong pick has to come first, because after the right one no picture takes touches.
    EXPECT_GT(heard(answerWithText("r1-1"), "answerWrong.mp3"), 0u);
    EXPECT_GT(heard(answerWithText("r1-0"), "answerRight.mp3"), 0u);
}

// Shown afresh, the screen starts its riddle; back through the now-playing button it finds the riddle it
// left, held back as the user left it, and a later showing starts afresh again.
TEST_F(RiddleScreenTest, ShowingTheScreenStartsItsRiddleAndAReturnLeavesIt) {
    open(1);
    auto action = screen_->playerAction();
    ASSERT_TRUE(action->player()) << "the first showing starts the riddle";
    EXPECT_EQ(action->riddleData()->riddleID, "r2");
    EXPECT_EQ(action->player()->url(), "http://127.0.0.1:9/r2.mp3");
    EXPECT_TRUE(action->isPlaying());
    // The button's types are 1 for playing, 2 for paused or stopped, and 3 for loading. Nothing
    // answers at the riddle's address, so it stays at 3.
    EXPECT_EQ(screen_->buttonType(), 3);

    screen_->playItemPressed(); // held back while loading
    // Remembered to tell a kept player from a new one: after the flagged return it must be the
    // same, and after the new list a different one.
    const auto held = action->player();
    ASSERT_TRUE(held->startPause());
    auto cover = std::make_shared<MWBaseViewController>();
    // Set before leaving, because the screen reads the flag when it next appears.
    screen_->setBIsBackToCurrentPlayingLayer(true);
    nav_->pushViewController(cover, false);
    nav_->popViewController(false);
    TestDriver::runDue();
    EXPECT_EQ(action->player(), held) << "a return keeps the riddle";
    EXPECT_TRUE(held->startPause());
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(screen_->buttonType(), 2);
    EXPECT_FALSE(screen_->bIsBackToCurrentPlayingLayer()) << "the flag counts for one showing";

    // A new list, shown without the flag: its riddle starts.
    screen_->setPlayList({riddle("r4", 0)});
    screen_->setPlayingRiddleIndex(0);
    // The same push and pop as above, but the flag was used up by the first return, so this
    // showing starts the new riddle.
    nav_->pushViewController(cover, false);
    nav_->popViewController(false);
    TestDriver::runDue();
    ASSERT_NE(action->player(), held);
    EXPECT_EQ(action->riddleData()->riddleID, "r4");
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(screen_->buttonType(), 3);
    // The pictures have to follow the new list as well, not just the player.
    EXPECT_NE(answerWithText("r4-0"), nullptr);
}

TEST_F(RiddleScreenTest, PreviousAndNextWrapAndIgnoreASecondPressWithinASecond) {
    // Opens on the last of three riddles, so that the next press has to wrap from 2 to 0.
    open(2);
    screen_->forWardItemPressed(); // the buttons accept presses 1.0 s after the screen shows
    EXPECT_EQ(screen_->playingRiddleIndex(), 2);
    // Goes just past the 1.0 s during which presses are ignored.
    TestDriver::advance(1.05);

    screen_->forWardItemPressed();
    EXPECT_EQ(screen_->playingRiddleIndex(), 0) << "next on the last shows the first";
    EXPECT_EQ(screen_->title(), "谜语r1");
    // The player has to change together with the title and the index, or the sound would belong to
    // another riddle than the pictures.
    EXPECT_EQ(screen_->playerAction()->riddleData()->riddleID, "r1");
    screen_->forWardItemPressed();
    EXPECT_EQ(screen_->playingRiddleIndex(), 0) << "a second press within 1.0 s";
    TestDriver::advance(1.05);
    screen_->backWardItemPressed();
    EXPECT_EQ(screen_->playingRiddleIndex(), 2) << "previous on the first shows the last";
    // Riddle r3 has its right answer at 2, so both the new texts and the new right answer are
    // shown.
    EXPECT_NE(answerWithText("r3-2"), nullptr);
    EXPECT_TRUE(answerWithText("r3-2")->isTrueAnswer);
}

TEST_F(RiddleScreenTest, ThePlayButtonFollowsTheLoaderAndAHeldBackRiddleWaits) {
    open(0);
    TestDriver::advance(1.05);
    screen_->playStory();
    auto action = screen_->playerAction();
    EXPECT_EQ(screen_->buttonType(), 3);
    // The loading type is shown by an animation on the button's inner view, which has to end when
    // the type changes; the last check of this test looks for that.
    EXPECT_TRUE(screen_->playButtonSubView()->layer().animationForKey("loadingAnimation"));
    EXPECT_TRUE(action->isPlaying());

    // Pressed while loading: held back, shown paused; pressed again: released and loading.
    screen_->playItemPressed();
    EXPECT_EQ(screen_->buttonType(), 2);
    EXPECT_TRUE(action->player()->startPause());
    EXPECT_FALSE(action->isPlaying());
    // A late report from the loader must not turn the button back to loading while the user holds
    // the riddle back.
    action->handlePlayerState(SoundPipe::StateInitialized, 0, 0);
    EXPECT_EQ(screen_->buttonType(), 2) << "a held-back riddle does not report loading";
    screen_->playItemPressed();
    EXPECT_EQ(screen_->buttonType(), 3);
    EXPECT_FALSE(action->player()->startPause());
    EXPECT_TRUE(action->isPlaying());

    struct Case {
        const char* what;
        int32_t state, pauseReason, stopReason;
        int32_t buttonType;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"playing", SoundPipe::StatePlaying, 0, 0, 1, false},
        {"paused by the user", SoundPipe::StatePaused, SoundPipe::PauseReasonUser, 0, 2, false},
        {"waiting for data", SoundPipe::StatePaused, SoundPipe::PauseReasonNoData, 0, 3, false},
        {"stopped by an error", SoundPipe::StateStopped, 0, SoundPipe::StopReasonError, 2, false},
        {"ended by itself", SoundPipe::StateStopped, 0, SoundPipe::StopReasonEOF, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting each case from playing makes the result come from the reported state and not
        // from the case before it.
        action->handlePlayerState(SoundPipe::StatePlaying, 0, 0);
        action->handlePlayerState(c.state, c.pauseReason, c.stopReason);
        EXPECT_EQ(screen_->buttonType(), c.buttonType);
        // Only an end of the data counts as finished; a stop by an error shows the same button
        // type 2 but does not.
        EXPECT_EQ(action->isFinishPlaying(), c.finished);
    }
    EXPECT_FALSE(screen_->playButtonSubView()->layer().animationForKey("loadingAnimation"));
}

TEST(RiddleDataTest, DerivedAddressesAndTheRightAnswerIndex) {
    MWRiddleData r;
    r.riddleID = "42";
    r.domain = "res.example";
    r.lstory = "http://cdn.example/low.mp3";
    r.hstory = "abc";
    EXPECT_FALSE(r.iconURL().has_value());
    // A full address is used as it stands, while the bare "abc" is put together with the domain
    // and a file name made of the id, "42.mp3".
    EXPECT_EQ(r.lowAudioDownLoadUrl(), "http://cdn.example/low.mp3");
    EXPECT_EQ(r.highAudioDownLoadUrl(), MWUtilityClass::getUrlWithDomain("res.example", "abc", "42.mp3"));
    // Asking for the list builds it, and it is then kept with the value, copies included. The
    // pictures therefore have to be set before the first question.
    EXPECT_TRUE(r.riddleAnswerPics().empty());
    r.setCorrectAnswerIndex(2);
    EXPECT_EQ(r.correctAnswerIndex(), 0u) << "no pictures: the first answer is right";

    MWRiddleData withPics = r;
    withPics.picDownLoadURLs = {"p", "q"};
    withPics.setCorrectAnswerIndex(1);
    // The derived list was already built for r (and copied): a fresh value builds its own.
    MWRiddleData fresh;
    fresh.riddleID = "42";
    fresh.domain = "res.example";
    fresh.picDownLoadURLs = {"p", "q"};
    fresh.setCorrectAnswerIndex(1);
    EXPECT_EQ(fresh.correctAnswerIndex(), 1u);
    ASSERT_EQ(fresh.riddleAnswerPics().size(), 2u);
    // File names count from 0, so the second picture of riddle 42 is "42_1.png".
    EXPECT_EQ(fresh.riddleAnswerPics()[1], MWUtilityClass::getUrlWithDomain("res.example", "q", "42_1.png"));
    // With two pictures the valid indexes are 0 and 1, so 2 falls back to the first answer.
    fresh.setCorrectAnswerIndex(2);
    EXPECT_EQ(fresh.correctAnswerIndex(), 0u);

    struct Case {
        uint32_t size, correct;
        int32_t reward;
    };
    // With 9 riddles, 0 right gives reward 4, 2 right gives 1, both 3 and 8 right give 2, and all
    // 9 give 3.
    for (const auto& c :
         std::vector<Case>{{9, 0, 4}, {9, 2, 1}, {9, 3, 2}, {9, 8, 2}, {9, 9, 3}, {9, 20, 3}}) {
        MWRiddleHeaderData h;
        // The size is set before the count, which it limits: 20 right of 9 counts as no more than
        // 9 and earns the same reward, 3, as all 9.
        h.size = c.size;
        h.setCorrectNum(c.correct);
        EXPECT_EQ(h.rewardType(), c.reward) << c.correct << " of " << c.size;
        EXPECT_LE(h.correctNum(), c.size);
    }
}

} // namespace
