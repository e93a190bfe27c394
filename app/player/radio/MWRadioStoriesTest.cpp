// Story-list radio pieces: the forward Fisher–Yates shuffle on a scripted random source, and the radio
// stories request and its answer.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/player/radio/MWGetRadioStorysAction.h"
#include "app/player/radio/MWRadioShuffle.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/HomeStructures.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "testing/support/RandomTestSupport.h"

namespace {

class MWRadioShuffleTest : public ::testing::Test {
protected:
    // The random source is shared by the whole process, so a scripted or seeded one left in place
    // would also feed later tests.
    void TearDown() override { core::Random::setShared(nullptr); }
};

TEST_F(MWRadioShuffleTest, EachPositionTakesTheChosenElementOfTheRest) {
    struct Case {
        std::vector<std::string> list;
        std::deque<uint64_t> randoms;
        std::vector<std::string> expected;
    };
    // The shuffle draws one number per position, including the last, where the remainder is always
    // 0, so each non-empty list needs as many numbers as elements. Tracing {2, 1, 9} on a, b, c: 2
    // mod 3 picks index 2 and gives c, b, a; 1 mod 2 picks index 1 + 1 and gives c, a, b; 9 mod 1
    // leaves the last in place. In the 2^32 + 2 case, an untruncated remainder would be 0 and
    // would keep a in front.
    const std::vector<Case> cases = {
        {{}, {7}, {}},
        {{"a"}, {12345}, {"a"}},
        {{"a", "b", "c"}, {1, 0, 5}, {"b", "a", "c"}},
        {{"a", "b", "c"}, {2, 1, 9}, {"c", "a", "b"}},
        // Only the low 32 bits count: 2^32 + 2 picks like 2.
        {{"a", "b", "c"}, {(uint64_t{1} << 32) + 2, 0, 0}, {"c", "b", "a"}},
        // 2^32 - 1 mod 4 = 3, mod 3 = 0, mod 2 = 1.
        {{"a", "b", "c", "d"}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {"d", "b", "a", "c"}},
    };
    for (const Case& c : cases) {
        // Each case installs its own source, so numbers left over from one case, such as the 7 of
        // the empty list, cannot shift the next.
        core::Random::setShared(std::make_shared<testing_support::ScriptedRandom>(c.randoms));
        auto list = c.list;
        mwradio::shuffle(list);
        EXPECT_EQ(list, c.expected) << c.list.size() << " elements";
    }
}

TEST_F(MWRadioShuffleTest, TwoElementsTakeEitherOrderAboutEquallyOften) {
    // The fixed seed makes the count below the same on each run.
    core::Random::setShared(std::make_shared<core::SeededRandom>(20261213));
    int swapped = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<int> list = {0, 1};
        mwradio::shuffle(list);
        ASSERT_TRUE((list == std::vector<int>{0, 1}) || (list == std::vector<int>{1, 0}));
        // The first element is 1 exactly when the pair was exchanged, so the sum counts the swaps.
        swapped += list[0];
    }
    // A fair shuffle swaps about 1000 of 2000 rounds with a standard deviation of about 22, so a
    // margin of 150 is wide enough for chance but still catches a clear bias.
    EXPECT_GT(swapped, 850);
    EXPECT_LT(swapped, 1150);
}

TEST(MWGetRadioStorysTest, RequestAlwaysAsksForNinetyNineAfterTheLastID) {
    MWDataManager::shareInstance()->setAllAgeID(4);
    // The 50 is the count the caller wants, yet the request below must still carry 99; only the 17
    // reaches the wire, as the last id.
    MWGetRadioStorysService service(-2, 50, 17);
    auto req = std::dynamic_pointer_cast<SGetStoryxsReq>(service.getJceObj());
    ASSERT_TRUE(req);
    EXPECT_EQ(req->uID, 0xFFFFFFFEu); // the same bits on the wire
    EXPECT_EQ(req->sComm.uLastID, 17u);
    EXPECT_EQ(req->sComm.uCount, 99u);
    EXPECT_EQ(req->sComm.uLC, 141u);
    EXPECT_EQ(req->sComm.uAgeplanID, 4u);
    EXPECT_EQ(req->sComm.ePic, 0);
    EXPECT_EQ(service.wupFunction(), "getRadioStorys");
    EXPECT_EQ(service.wupResponseClass(), "SGetStoryxsResp");
    EXPECT_EQ(service.wupRespond(), "resp");
    // Drops the shared manager so that the age plan set here does not reach later tests.
    MWDataManager::destroyInstance();
}

TEST(MWGetRadioStorysTest, AnswerKeepsTheServerOrderWithTheCurrentAgePlanAndFailuresAreReported) {
    MWDataManager::shareInstance()->setAllAgeID(6);
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<MWGetRadioStorysAction>(3, 50, 0);
    action->setActionDelegate(delegate);

    // Answers are handed in directly without start(), so no request is involved, and the same
    // action can take a failure first and a success afterwards.
    action->receiveData(MWServiceResponse::failure(MWServiceError(-200)));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(delegate->datas.empty());

    auto rsp = std::make_shared<SGetStoryxsResp>();
    // The story list is optional in the answer and must exist before anything is appended.
    rsp->vecStorys.emplace();
    // These ids are neither ascending nor descending, so sorting them either way would be noticed.
    for (uint32_t id : {30u, 10u, 20u}) {
        SStoryx story;
        story.sStory.uID = id;
        story.sStory.strName = "story " + std::to_string(id);
        rsp->vecStorys->push_back(story);
    }
    MWServiceResponse ok;
    ok.data = rsp;
    action->receiveData(ok);
    ASSERT_EQ(delegate->datas.size(), 1u);
    auto stories = delegate->datas[0].as<MWGetRadioStorysAction::Stories>();
    ASSERT_TRUE(stories);
    ASSERT_EQ(stories->size(), 3u);
    const int64_t order[] = {30, 10, 20};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*stories)[i]->storyID(), order[i]);
        // The records above set no age plan; the 6 comes from the shared manager.
        EXPECT_EQ((*stories)[i]->ageID(), 6u);
    }
    MWDataManager::destroyInstance();
}

} // namespace

namespace {

// The demonstration radio: the bundle's stories, one second later, shuffled and cut to the count asked,
// with nothing sent to the server.
TEST(MWGetRadioStorysTest, TheFakeRadioAnswersTheBundleStoriesASecondLater) {
    core::ManualClockScope clock;
    const auto bundle = core::PropertyList::read(core::AppFolders::bundleResource("story.plist"));
    // With more than 3 stories in the bundle, the case asking for 3 really has something to cut
    // off.
    ASSERT_TRUE(bundle && bundle->is_array() && bundle->size() > 3) << "the bundle holds the stories";
    std::set<int64_t> bundleIDs;
    for (const auto& entry : *bundle)
        bundleIDs.insert(std::stoll(entry.at("id").get<std::string>()));

    struct Case {
        int32_t uCount;
        size_t expected;
    };
    // A count of 0 is expected to give the whole bundle rather than nothing, and a count above the
    // bundle's size gives what there is.
    for (const Case& c : {Case{3, 3}, Case{500, bundleIDs.size()}, Case{0, bundleIDs.size()}}) {
        core::Random::setShared(std::make_shared<core::SeededRandom>(7));
        auto delegate = std::make_shared<RecordingActionDelegate>();
        auto action = std::make_shared<MWGetRadioStorysAction>(3, c.uCount, 0);
        action->setActionDelegate(delegate);
        action->setFake(true);
        action->start();
        EXPECT_FALSE(action->service()) << "nothing is sent";
        // The two steps add up to one second. The run loop is run after each, so an answer that
        // came too early would already show after the first.
        clock.advance(0.9);
        core::RunLoop::main()->runUntilIdle();
        EXPECT_TRUE(delegate->datas.empty()) << "not before a second has passed";
        clock.advance(0.1);
        core::RunLoop::main()->runUntilIdle();
        ASSERT_EQ(delegate->datas.size(), 1u) << c.uCount;
        auto stories = delegate->datas[0].as<MWGetRadioStorysAction::Stories>();
        ASSERT_TRUE(stories);
        EXPECT_EQ(stories->size(), c.expected) << c.uCount;
        std::set<int64_t> seen;
        for (const auto& story : *stories) {
            EXPECT_TRUE(bundleIDs.count(story->storyID())) << story->storyID();
            EXPECT_TRUE(story->name() && !story->name()->empty());
            seen.insert(story->storyID());
        }
        // The set drops repeated ids, so equal sizes mean that the shuffle and the cut repeated no
        // story.
        EXPECT_EQ(seen.size(), stories->size()) << "no story twice";
    }

    core::Random::setShared(nullptr);
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<MWGetRadioStorysAction>(3, 99, 0);
    action->setActionDelegate(delegate);
    action->setFake(true);
    action->start();
    // Cancelling comes before the clock moves, while the answer is still waiting; the 2 seconds
    // that follow go well past the moment it would have been due.
    action->cancel();
    clock.advance(2);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(delegate->datas.empty()) << "a cancelled fake answer never comes";
}

} // namespace
