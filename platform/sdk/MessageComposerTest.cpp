// The composer with a screen set, as the app sets one: the screen puts it up and takes it down once, before
// the delegate hears the result; nothing holds a finished composer; a screen that cannot show one makes the
// device unable to send text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/MessageComposer.h"

namespace {

// The delegate and the fixture's screen functions write to this one list, so the order between
// them can be compared. "ended" stands for both Cancelled and Failed.
struct Events : sdk::MessageComposeDelegate {
    std::vector<std::string> seen;
    void messageComposeDidFinish(sdk::MessageComposer&, sdk::MessageComposeResult r) override {
        seen.push_back(r == sdk::MessageComposeResult::Sent ? "sent" : "ended");
    }
};

class MessageComposerScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk::MessageComposer::reset();
        auto& screen = sdk::MessageComposer::screen();
        screen.canShow = [this] { return canShow_; };
        screen.show = [this](const std::shared_ptr<sdk::MessageComposer>& c) {
            events_->seen.push_back("show");
            shown_ = c; // a screen holds its composer
        };
        screen.hide = [this](const std::shared_ptr<sdk::MessageComposer>& c) {
            // Comparing with the composer that was shown makes a mix-up visible in the list as
            // "hide another".
            events_->seen.push_back(c == shown_ ? "hide" : "hide another");
            // Without this release the fixture would keep the composer alive and the expiry check
            // would fail.
            shown_.reset();
        };
    }
    // The screen functions capture this fixture but are kept in process-wide state, so they must
    // be dropped before the fixture is destroyed.
    void TearDown() override { sdk::MessageComposer::reset(); }

    bool canShow_ = true;
    std::shared_ptr<Events> events_ = std::make_shared<Events>();
    std::shared_ptr<sdk::MessageComposer> shown_;
};

TEST_F(MessageComposerScreenTest, TheScreenShowsItOnceAndTakesItDownBeforeTheDelegateHears) {
    ASSERT_TRUE(sdk::MessageComposer::canSendText());
    std::weak_ptr<sdk::MessageComposer> weak;
    {
        // The local pointer ends with this block; from then on only the on-screen reference and
        // the screen's own keep the composer alive.
        auto composer = sdk::MessageComposer::create();
        weak = composer;
        composer->setDelegate(events_);
        composer->present();
        composer->present();
        EXPECT_EQ(sdk::MessageComposer::presentedComposer(), composer);
    }
    ASSERT_FALSE(weak.expired()) << "held while on screen";
    if (auto composer = weak.lock()) {
        composer->finish(sdk::MessageComposeResult::Sent);
        composer->finish(sdk::MessageComposeResult::Cancelled); // a second end changes nothing
    }
    // Two calls to present give one "show", and the second finish adds no "ended".
    EXPECT_EQ(events_->seen, (std::vector<std::string>{"show", "hide", "sent"}));
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    EXPECT_TRUE(weak.expired()) << "nothing holds a finished composer";
}

TEST_F(MessageComposerScreenTest, NoScreenToShowItOnMeansNoTextMessages) {
    // The screen function reads this member at each call, so a change after SetUp takes effect.
    // isAvailable does not ask the screen and stays true.
    canShow_ = false;
    EXPECT_TRUE(sdk::MessageComposer::isAvailable());
    EXPECT_FALSE(sdk::MessageComposer::canSendText());
    // Lets the screen agree again, so that the refusal below can only come from the device
    // setting.
    canShow_ = true;
    sdk::MessageComposer::setAvailable(true, false);
    EXPECT_FALSE(sdk::MessageComposer::canSendText()) << "the device's own answer still counts";
}

TEST_F(MessageComposerScreenTest, AResetForgetsTheScreen) {
    sdk::MessageComposer::reset();
    auto composer = sdk::MessageComposer::create();
    composer->setDelegate(events_);
    composer->present();
    composer->finish(sdk::MessageComposeResult::Cancelled);
    // With no screen set, neither "show" nor "hide" is written, yet the delegate still hears the
    // end.
    EXPECT_EQ(events_->seen, std::vector<std::string>{"ended"}) << "recorded only, as in a fresh process";
}

} // namespace
