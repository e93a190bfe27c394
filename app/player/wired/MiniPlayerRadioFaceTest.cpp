// The tab bar's mini player and playing button as the live radio drives them: the play state and the story
// of a story-list radio from the radio's own notifications, and, with no radio yet, reading the faces
// makes none (the home entry's first visit must make the radio with the entry's id, title and colour).
#include <gtest/gtest.h>

#include <memory>

#include "app/foundation/MWAStory.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/shell/tabbar/MWTabControlView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"

namespace mini_player_radio_test {

using content_server::WupReply;

class MiniPlayerRadioFaceTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        player_testing::resetSharedPlayers();
        savedNetwork_ = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
        // The radio's stories never arrive: the story-list radio stays loading.
        protocol().handleWup("story", "getRadioStorys", [](const UniPacket&) {
            return WupReply{5, "resp", nullptr};
        });
        face = MWTabControlView::create();
        button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    }
    void TearDown() override {
        face.reset();
        button.reset();
        if (auto radio = MWRadioManager::shareInstance()->existingController()) {
            // Its story-list radio ends with it.
            radio->stopMoviePlayerController();
            radio->cancel();
        }
        player_testing::resetSharedPlayers();
        core::RunLoop::main()->runUntilIdle();
        net::Reachability::setNetworkStatus(savedNetwork_);
        ui::Application::reset();
        ServerCallTest::TearDown();
    }

    std::shared_ptr<MWTabControlView> face;
    std::shared_ptr<MWTabPlayingButton> button;
    net::NetworkStatus savedNetwork_{};
};

TEST_F(MiniPlayerRadioFaceTest, ReadingTheFacesMakesNoRadio) {
    face->updateRadioPlayState();
    face->loadingView();
    face->updateRadioInfo();
    button->update();
    button->updateRadio();
    core::NotificationCenter::defaultCenter().post(kMWPlayerStateChangedNotification);
    EXPECT_EQ(MWRadioManager::shareInstance()->existingController(), nullptr);
    EXPECT_EQ(face->playStateView()->imageName(), "t_paused");
    EXPECT_EQ(face->titleLabel()->text(), "没有正在播放的故事") << "nothing on air: the story texts stay";
    EXPECT_FALSE(button->melodyView()->isAnimating());
}

TEST_F(MiniPlayerRadioFaceTest, AStoryListRadioShowsItsStateAndStory) {
    auto radio = std::make_shared<MWStreamingRadioController>(103, "儿童电台", std::nullopt);
    MWRadioManager::shareInstance()->setStreamingRadioController(radio);

    radio->playNormalRadioWithRadioID(31);
    radio->updatePlayButton();
    EXPECT_EQ(face->playStateView()->imageName(), "t_loading") << "fetching the radio's stories";
    EXPECT_NE(face->playStateView()->layer().animationForKey("animation"), nullptr);
    EXPECT_TRUE(button->melodyView()->isAnimating());

    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4242);
    story->setName("小兔子乖乖");
    story->setSpeakerName("讲故事的人");
    radio->onAction(radio->radioAction(), story);
    EXPECT_TRUE(face->isRadio());
    EXPECT_EQ(face->titleLabel()->text(), "小兔子乖乖");
    EXPECT_EQ(face->authorLabel()->text(), "讲故事的人");
    EXPECT_FALSE(face->nextButton()->isUserInteractionEnabled()) << "a radio has no next story to ask for";

    radio->stopMoviePlayerController();
    radio->playStreamRadio(); // the live stream instead: the story-list radio ends
    radio->stopMoviePlayerController();
    EXPECT_EQ(face->playStateView()->imageName(), "t_paused");
    EXPECT_FALSE(button->melodyView()->isAnimating());
}

} // namespace mini_player_radio_test
