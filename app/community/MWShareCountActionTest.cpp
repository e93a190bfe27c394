// The share count against the local content server: command 519 with the item's id, and how its answers
// reach the delegate.
#include <gtest/gtest.h>

#include "app/community/MWShareCountAction.h"
#include "app/protocol/transport/TransportTestSupport.h"

namespace {

class MWShareCountActionTest : public ServerCallTest {
protected:
    // A second start while the first is in flight sends nothing more.
    std::shared_ptr<RecordingActionDelegate> run(uint64_t id) {
        return startAndWait(std::make_shared<MWShareCountAction>(id), 2);
    }
};

TEST_F(MWShareCountActionTest, SendsTheIdAsAnUnsignedNumberAndAnswersWithNoData) {
    std::vector<core::Json> requests;
    protocol().handleCommand(519, [&requests](const core::Json& envelope) {
        requests.push_back(envelope);
        return core::Json{{"ret", 0}};
    });
    for (uint64_t id : {uint64_t{123}, (uint64_t{1} << 32) + 5}) {
        auto delegate = run(id);
        ASSERT_EQ(delegate->datas.size(), 1u);
        EXPECT_FALSE(delegate->datas[0]);
        EXPECT_TRUE(delegate->errors.empty());
    }
    ASSERT_EQ(requests.size(), 2u);
    auto received = protocol().lastReceived("/micro_cloud/");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->envelope["cid"], 519);
    EXPECT_TRUE(received->envelope["request"]["id"].is_number_unsigned());
    EXPECT_EQ(received->envelope["request"]["id"].get<uint64_t>(), (uint64_t{1} << 32) + 5);
}

TEST_F(MWShareCountActionTest, AFailedCountReachesTheDelegateAsAnError) {
    protocol().handleCommand(519, [](const core::Json&) { return core::Json{{"ret", 11}}; });
    auto delegate = run(9);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, 11);
    EXPECT_TRUE(delegate->datas.empty());
}

TEST_F(MWShareCountActionTest, TheContentServerCountsAShareWithoutAnyRouteOfTheTest) {
    auto delegate = run(42);
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_TRUE(delegate->errors.empty());
}

} // namespace
