// The riddle screen opened by the command mode after a launch against the local content server: the
// riddles are the host's, and each answer shows the riddle's own picture from the host (three distinct
// drawings), not the bundle's default picture.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "app/companion/MWCompanionLaunch.h"
#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/riddles/MWRiddleData.h"
#include "app/companion/riddles/MWRiddleView.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/CompanionCommandTestSupport.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/RiddleServant.h"

namespace {

using content_server::RiddleServant;

class RiddleAnswerPicturesTest : public companion_command_test::CompanionCommandTest {
public:
    using CommandServerTest::run;
    std::string serverBaseUrl() const { return server_->baseUrl(); }
    // A picture's pixels sampled on a grid, to tell pictures apart.
    static std::string fingerprint(const ui::Image& image) {
        std::string out;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                out += std::to_string(image.pixel(x * image.pixelWidth() / 8, y * image.pixelHeight() / 8)) +
                       ",";
        return out;
    }
};

// Checks riddles 0 .. count-1 in turn, stepping forward as the screen's next button does; stops the
// riddle's audio at the end so that no request outlives the case.
void expectEachAnswersOwnPicture(RiddleAnswerPicturesTest& test, size_t count);

TEST_F(RiddleAnswerPicturesTest, TheFirstRiddlesAnswersShowTheirOwnPicturesFromTheHost) {
    expectEachAnswersOwnPicture(*this, 1);
}

// Stepping on to the next riddle while the first one's audio streams: the next riddle's pictures load under
// the bandwidth cap that a loading stream puts on every download, and arrive as the clock gives the cap its
// allowance back.
TEST_F(RiddleAnswerPicturesTest, EveryRiddlesAnswersShowTheirOwnPicturesFromTheHost) {
    expectEachAnswersOwnPicture(*this, RiddleServant::riddles().size());
}

void expectEachAnswersOwnPicture(RiddleAnswerPicturesTest& test, size_t count) {
    ASSERT_EQ(test.run("open riddles\n"), (std::vector<std::string>{"ready", "ok"}));
    auto screen = MWPlayerManager::sharedInstance()->riddlePlayerIfExists();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->playList().size(), RiddleServant::riddles().size());
    EXPECT_EQ(screen->guessID(), RiddleServant::kGuessID);

    std::set<std::string> seen;
    for (size_t n = 0; n < count && n < screen->playList().size(); ++n) {
        if (n > 0) {
            screen->changeButtonPressFlag(); // what the screen's own delayed call does a second after a press
            screen->forWardItemPressed();
        }
        ASSERT_EQ(screen->playingRiddleIndex(), static_cast<int32_t>(n));
        const auto& riddle = screen->playList()[screen->playingRiddleIndex()];
        EXPECT_EQ(riddle->riddleName, RiddleServant::riddles()[n].name);
        const auto& answers = screen->photoView()->answerViews();
        ASSERT_EQ(answers.size(), 3u);
        // The riddle's audio streams meanwhile, and while a stream loads every download shares a capped
        // bandwidth whose allowance comes back only as the clock moves (a user's seconds pass). The command
        // mode's waits do not move a manual clock: with them alone the cap, once spent, stays spent and the
        // pictures never arrive.
        const auto allLoaded = [&] {
            for (const auto& a : answers)
                if (!a->pictureView()->isLoaded()) return false;
            return true;
        };
        bool loaded = allLoaded();
        for (int i = 0; i < 40 && !loaded; ++i) {
            ui::TestDriver::advance(0.5);
            loaded = core::RunLoop::main()->runUntil(allLoaded, std::chrono::milliseconds(250));
        }
        ASSERT_TRUE(loaded) << "riddle " << riddle->riddleID << ": the answer pictures did not arrive";
        for (const auto& a : answers) {
            const auto& picture = a->pictureView();
            EXPECT_EQ(
                picture->urlPath().rfind(test.serverBaseUrl() + "/riddles/pics/" + riddle->riddleID + "_", 0),
                0u)
                << picture->urlPath();
            EXPECT_NE(picture->image(), picture->defaultImage());
            EXPECT_TRUE(seen.insert(RiddleAnswerPicturesTest::fingerprint(*picture->image())).second)
                << a->answer << ": the same picture as another answer";
        }
    }
    EXPECT_EQ(seen.size(), 3 * count) << "three answers a riddle, each its own picture";
    screen->stopStory();
}

} // namespace
