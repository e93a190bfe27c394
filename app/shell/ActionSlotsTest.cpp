// The start-up engine's bookkeeping of the actions whose delegate it is: every one of the eight slots is
// emptied by its action's answer or error, the action is cancelled and hears nothing more, and a new
// action of a slot first releases the one it replaces.
#include <gtest/gtest.h>

#include "app/shell/ShellTestSupport.h"

namespace {

class CountingAction : public MWBaseAction {
public:
    void cancel() override { ++cancels; }
    int cancels = 0;
};

using Slot = MWIPhoneStartEngine::ActionSlot;
const Slot kAllSlots[] = {
    Slot::checkin,      Slot::localCount, Slot::storyDowned,  Slot::configurationRequest,
    Slot::bannerReport, Slot::matchList,  Slot::getPhotoList, Slot::shareCount};

TEST_F(ShellTest, EveryActionSlotIsReleasedByItsAnswerOrError) {
    auto engine = launchLater();
    for (bool byError : {false, true}) {
        SCOPED_TRACE(byError ? "error" : "answer");
        std::vector<std::shared_ptr<CountingAction>> actions;
        for (Slot slot : kAllSlots) {
            actions.push_back(std::make_shared<CountingAction>());
            engine->keepAction(slot, actions.back());
            EXPECT_EQ(actions.back()->actionDelegate().lock(), engine);
        }
        auto stranger = std::make_shared<CountingAction>();
        engine->onAction(stranger, core::Error{"test", 1, ""});
        EXPECT_EQ(stranger->cancels, 0); // not the engine's: left alone

        for (size_t i = 0; i < actions.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(engine->actionInSlot(kAllSlots[i]), actions[i]);
            if (byError) {
                engine->onAction(actions[i], core::Error{"test", 1, ""});
            } else {
                engine->onAction(actions[i], MWActionData{});
            }
            EXPECT_EQ(engine->actionInSlot(kAllSlots[i]), nullptr);
            EXPECT_EQ(actions[i]->cancels, 1);
            EXPECT_EQ(actions[i]->actionDelegate().lock(), nullptr);
            for (size_t j = i + 1; j < actions.size(); ++j) {
                EXPECT_EQ(engine->actionInSlot(kAllSlots[j]), actions[j]); // the others stay
            }
        }
    }
}

TEST_F(ShellTest, ANewActionOfASlotReleasesTheOneItReplaces) {
    auto engine = launchLater();
    auto first = std::make_shared<CountingAction>();
    auto second = std::make_shared<CountingAction>();
    engine->keepAction(Slot::shareCount, first);
    engine->keepAction(Slot::shareCount, second);
    EXPECT_EQ(first->cancels, 1);
    EXPECT_EQ(first->actionDelegate().lock(), nullptr);
    EXPECT_EQ(engine->shareCountAction(), second);
    EXPECT_EQ(second->cancels, 0);
}

} // namespace
