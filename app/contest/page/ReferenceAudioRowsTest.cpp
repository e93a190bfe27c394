// The reference recordings' rows without a server: the play button's pictures and taps by state, the row's
// texts, button and playing marker by the player's state, the loading ring after a return from the
// background, and which address of a recording the player gets on each network.
#include <gtest/gtest.h>

#include "app/contest/page/MWReferenceAudioView.h"
#include "app/foundation/MWAStory.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// The picture names are compared as plain strings with what the views report. kRing belongs to the
// playing and paused states, kLoadingRing only to loading.
constexpr const char* kRing = "reference_audio_finish_loding_btn.png";
constexpr const char* kLoadingRing = "reference_audio_loading_btn.png";
constexpr const char* kPlayButton = "reference_audio_play_btn.png";
constexpr const char* kPauseButton = "reference_audio_pause_btn.png";

// Counts the button's calls, so a test can compare the numbers before and after a tap.
struct ButtonTaps : MWHotAudioViewDelegate {
    int plays = 0, pauses = 0;
    void audioPlayClick() override { ++plays; }
    void audioPauseClick() override { ++pauses; }
};

// Keeps the taps in the order they came, 'p' for play and 's' for pause, each with its row, so
// that one comparison checks kind, order and row together.
struct RowTaps : MWHotRecommendCellDelegate {
    std::vector<std::pair<char, int>> taps;
    void hotAudioPlay(int row) override { taps.emplace_back('p', row); }
    void hotAudioPause(int row) override { taps.emplace_back('s', row); }
};

class ReferenceAudioRowsTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        // The network status is static state shared by the tests of this process, so the value
        // found here is kept for TearDown.
        savedNetwork_ = net::Reachability::networkStatus();
    }
    void TearDown() override {
        // Without this, a status set by the network test would still hold in whichever test runs
        // next.
        net::Reachability::setNetworkStatus(savedNetwork_);
        ui::UiTest::TearDown();
    }
    // Tells whether the loading animation hangs on the ring's layer, looked up by its key. It says
    // nothing about how far the ring has turned.
    static bool rotating(MWHotAudioView& view) {
        return view.bgIamgeView()->layer().animationForKey(MWHotAudioView::kLoadingAnimationKey) != nullptr;
    }
    // No category name is set, so the speaker line starts without an album. The length is a string
    // of seconds, and 65 gives both a minute and a padded second part: 65 = 1 * 60 + 5, shown as
    // 01:05. The two addresses differ only in high and low, which is how the network test tells
    // them apart.
    static std::shared_ptr<MWAStory> recording() {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(12);
        story->setName("Spring");
        story->setSpeakerName("Teacher Lan");
        story->setTimeLength("65");
        story->setDomain("res.example");
        story->setHstory("http://res.example/high/12.mp3");
        story->setLstory("http://res.example/low/12.mp3");
        return story;
    }

    net::NetworkStatus savedNetwork_{};
};

TEST_F(ReferenceAudioRowsTest, ButtonPicturesAndTapsFollowItsState) {
    auto button = MWHotAudioView::create(ui::Rect(0, 0, 40, 40));
    window->addSubview(button);
    auto taps = std::make_shared<ButtonTaps>();
    button->setAudioDelegate(taps);

    // Idle: a tap asks to play.
    EXPECT_EQ(button->state(), 0);
    button->tap();
    EXPECT_EQ(taps->plays, 1);

    struct Case {
        // A pointer to the member function that brings the button into the state, so the table can
        // hold the call beside its expected results.
        void (MWHotAudioView::*call)();
        int state;
        const char* ring;
        const char* button;
        bool rotates;
        bool tapPauses;
    };
    // One button goes through all cases, so their order counts. Loading comes twice, to check that
    // the ring stops turning both when play() and when pause() follows it.
    for (const Case& c : {Case{&MWHotAudioView::loading, 2, kLoadingRing, kPauseButton, true, true},
                          Case{&MWHotAudioView::play, 1, kRing, kPauseButton, false, true},
                          Case{&MWHotAudioView::loading, 2, kLoadingRing, kPauseButton, true, true},
                          Case{&MWHotAudioView::pause, 3, kRing, kPlayButton, false, false}}) {
        (button.get()->*c.call)();
        SCOPED_TRACE(c.state);
        EXPECT_EQ(button->state(), c.state);
        EXPECT_EQ(button->bgIamgeView()->imageName(), c.ring);
        EXPECT_EQ(button->playItem()->imageName(), c.button);
        EXPECT_EQ(rotating(*button), c.rotates);
        // The counts run on through the whole test; plays is already 1 from the idle tap. Taking
        // them just before the tap makes the differences below stand for this tap alone.
        const int plays = taps->plays, pauses = taps->pauses;
        button->tap();
        EXPECT_EQ(taps->plays - plays, c.tapPauses ? 0 : 1);
        EXPECT_EQ(taps->pauses - pauses, c.tapPauses ? 1 : 0);
    }

    // The ring turns once a second, without end.
    button->loading();
    // The loop ended with pause(), hence the new loading() call before this lookup. The cast gives
    // access to the duration, and the ASSERT below ends the test before a null pointer would be
    // read.
    auto rotation = std::dynamic_pointer_cast<const ui::BasicAnimation>(
        button->bgIamgeView()->layer().animationForKey(MWHotAudioView::kLoadingAnimationKey));
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->duration(), 1.0);
    EXPECT_FALSE(rotation->totalDuration().has_value());
}

TEST_F(ReferenceAudioRowsTest, RowShowsThePlayersStateAndHandsTapsOnWithItsRow) {
    auto cell = MWHotRecommendCell::create("MWHotRecommendCell");
    window->addSubview(cell);
    cell->setStoryData(recording());
    cell->setTag(3);
    auto rows = std::make_shared<RowTaps>();
    cell->setCellDelegate(rows);

    // The player and the button number their states differently: player state 1 gives button state
    // 2, and player state 2 gives button state 1. State 7 comes right after 1 on purpose: after
    // state 0 the button would already be at 3, and a wrong reset to paused would go unnoticed.
    struct Case {
        int audioState;
        int buttonState; // the button's own states: 1 playing, 2 loading, 3 paused
        // A paused recording (3) keeps its marker, while 0 and 4 show the same paused button
        // without one.
        bool markerShown;
    };
    // 7 is no player state: the button keeps what it showed before (loading, from state 1).
    for (const Case& c : {Case{0, 3, false}, Case{1, 2, true}, Case{7, 2, true}, Case{2, 1, true},
                          Case{3, 3, true}, Case{4, 3, false}}) {
        SCOPED_TRACE(c.audioState);
        cell->setAudioState(c.audioState);
        cell->updateCell();
        EXPECT_EQ(cell->audioView()->state(), c.buttonState);
        EXPECT_EQ(cell->playingMarker()->isHidden(), !c.markerShown);
    }

    // Texts: without an album the second line is the speaker alone; the length as minutes and seconds.
    EXPECT_EQ(cell->nameLabel()->text(), "Spring");
    EXPECT_EQ(cell->speakerLabel()->text(), "Teacher Lan");
    EXPECT_EQ(cell->timeLabel()->text(), "01:05");
    // Changes the story the cell already holds; the label is checked only after the updateCell
    // that follows.
    cell->storyData()->setCategoryName("Seasons");
    cell->updateCell();
    EXPECT_EQ(cell->speakerLabel()->text(), "《Seasons》Teacher Lan");

    // The button's taps reach the page with the row's tag: idle plays, playing pauses.
    cell->audioView()->pause();
    cell->audioView()->tap();
    cell->audioView()->play();
    cell->audioView()->tap();
    EXPECT_EQ(rows->taps, (std::vector<std::pair<char, int>>{{'p', 3}, {'s', 3}}));
}

// The background drops layer animations: a row that waits for its recording turns its ring again when the
// application becomes active.
TEST_F(ReferenceAudioRowsTest, LoadingRowTurnsItsRingAgainAfterTheAppReturns) {
    auto cell = MWHotRecommendCell::create("MWHotRecommendCell");
    window->addSubview(cell);
    cell->setStoryData(recording());
    cell->setAudioState(MWGVMatchPlayerManager::Waiting);
    cell->updateCell();
    // Without a ring that turns beforehand, the check at the end would prove nothing about the
    // return.
    ASSERT_TRUE(rotating(*cell->audioView()));

    ui::Application::shared().resignActive();
    ui::Application::shared().enterBackground();
    // Removed by hand while the application is in the background, so a ring that turns afterwards
    // must have been given a new animation.
    cell->audioView()->bgIamgeView()->layer().removeAllAnimations();
    ui::Application::shared().enterForeground();
    ui::Application::shared().becomeActive();
    // Lets work queued on the main loop finish before the ring is looked at.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(rotating(*cell->audioView()));
    EXPECT_EQ(cell->audioView()->state(), 2);
}

TEST_F(ReferenceAudioRowsTest, MobileNetworksPlayTheLowQualityAddress) {
    struct Case {
        net::NetworkStatus network;
        const char* address;
    };
    // Only the mobile network selects the low address; with no network at all the high one is
    // chosen, as on WiFi.
    for (const Case& c : {Case{net::ReachableViaWWAN, "http://res.example/low/12.mp3"},
                          Case{net::ReachableViaWiFi, "http://res.example/high/12.mp3"},
                          Case{net::NotReachable, "http://res.example/high/12.mp3"}}) {
        SCOPED_TRACE(c.network);
        // Must come before converData, whose result already carries the chosen address.
        net::Reachability::setNetworkStatus(c.network);
        const MWNetAudioData audio = MWReferenceAudioView::converData(recording());
        EXPECT_EQ(audio.audioUrl, c.address);
        EXPECT_EQ(audio.audioId, 12);
        EXPECT_EQ(audio.audioType, MWNetAudioData::kTypeReference);
    }
}

TEST_F(ReferenceAudioRowsTest, ContestWithoutReferenceAudioNeverAsks) {
    auto match = std::make_shared<MWMatchData>();
    match->ID = 101;
    match->hasHot = false;
    auto page = MWReferenceAudioView::initWithFrame(ui::Rect(0, 0, 320, 300), match);
    window->addSubview(page);
    // The checks come after the page has appeared, so they cover a page on show and not merely one
    // that was built.
    page->didAppear();
    EXPECT_FALSE(page->hasOutstandingRequest());
    EXPECT_FALSE(page->showLoadingOrErrorView());
    EXPECT_EQ(page->numberOfRowsInSection(*page->tableView(), 0), 0);
    page->didDisappear();
}

} // namespace
