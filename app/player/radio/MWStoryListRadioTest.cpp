// The story-list radios against the local content server: the radio list with its live-radio record,
// cache, paging and "new" marks, and MWNewRadioAction's order, random start, 1 s retry and the filter on
// its own player's notices.
#include <gtest/gtest.h>

#include <deque>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/radio/MWGetRadioStorysAction.h"
#include "app/player/radio/MWNewRadioAction.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Random.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/RadioServant.h"
#include "testing/support/RandomTestSupport.h"

namespace {

using content_server::RadioServant;
// The list action takes its home id as a signed 32-bit number, so the server's constant is
// converted once here.
constexpr int32_t kHome = static_cast<int32_t>(content_server::HomeServant::kRadioID);

// Draws 1 every time: a step in random mode moves by the draw, so every step moves exactly one story on,
// however many steps the player took before (a story that fails to load on a busy machine moves on by
// itself).
class ListRadioOneStepRandom : public core::Random {
public:
    uint64_t next() override { return 1; }
};

// The radio lists are cached in the shared MWDataManager, which outlives a single action.
// Destroying that instance before and after each test keeps one test's lists from answering
// another test's request, which would upset the request counts checked below.
class MWStoryListRadioTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        player_testing::resetFloorPlayers();
        MWDataManager::destroyInstance();
    }
    // The tests install their own random sources, so both are taken out again before the players
    // and the data manager are reset and the base fixture closes down.
    void TearDown() override {
        core::Random::setShared(nullptr);
        MWStoryPlayerAction::setRandomSource(nullptr);
        player_testing::resetFloorPlayers();
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }
    // Each call builds a new action, so whatever a second fetch remembers of the first comes from
    // the shared cache and not from the action.
    std::shared_ptr<RecordingActionDelegate> fetchList(int32_t len, int32_t lastID, int32_t type) {
        return startAndWait(std::make_shared<MWnewRadioListAction>(kHome, len, lastID, type));
    }
    // Keeps the order of the list and skips entries of another type. Data that holds no MWListInfo
    // gives an empty vector, so a wrong answer shows up as a failed comparison.
    static std::vector<std::string> ids(const MWActionData& data) {
        std::vector<std::string> out;
        if (auto list = data.as<MWListInfo>()) {
            for (const auto& v : list->result()) {
                if (auto radio = v.as<MWRadioData>()) out.push_back(radio->radioID());
            }
        }
        return out;
    }
    // Turns the main run loop until the condition holds, for at most 10000 ms. Server answers
    // arrive through this loop, so a plain wait would not let them in.
    bool pumpUntil(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(10000));
    }
};

TEST_F(MWStoryListRadioTest, StoryListRadiosComeAfterTheLiveRecordAndTheCacheAnswersWithoutAsking) {
    // With nothing cached, the type 1 request goes out first. Its answer then starts a nested type
    // 2 request before the delegate hears anything, which makes two requests for one fetch.
    auto first = fetchList(0, 0, MWRadioData::kStoryListRadios);
    ASSERT_EQ(first->datas.size(), 1u);
    EXPECT_EQ(ids(first->datas[0]), (std::vector<std::string>{"901", "902", "903", "904"}));
    EXPECT_EQ(RadioServant::shared().radioListRequests(), 2) << "the live record was fetched too";
    auto live = MWnewRadioListAction::cachedList(kHome, MWRadioData::kLiveRadio);
    ASSERT_TRUE(live);
    ASSERT_EQ(live->result().size(), 1u);
    EXPECT_FALSE(live->result()[0].as<MWRadioData>()->radioPlayURL().empty());

    // The length is 0 and the list is cached by now, so start() reports it directly and the
    // request count stays at 2.
    auto again = fetchList(0, 0, MWRadioData::kStoryListRadios);
    EXPECT_EQ(ids(again->datas[0]), ids(first->datas[0]));
    EXPECT_EQ(RadioServant::shared().radioListRequests(), 2);

    // Paging always asks and appends to the cached list.
    auto page = fetchList(4, 902, MWRadioData::kStoryListRadios);
    EXPECT_EQ(RadioServant::shared().radioListRequests(), 3);
    // The server answers the entries after 902, and the action appends them without looking for
    // duplicates: four cached entries plus 903 and 904 make six. One request was enough because
    // the live record was already cached.
    EXPECT_EQ(ids(page->datas[0]), (std::vector<std::string>{"901", "902", "903", "904", "903", "904"}));
    // The total is replaced by the one in the latest reply and not summed, so it stays 4 although
    // the list now holds six entries.
    EXPECT_EQ(page->datas[0].as<MWListInfo>()->countInNet(), 4);
}

TEST_F(MWStoryListRadioTest, NewMarksFollowTheStampAndTheLaunchTimeAndAreWrittenOnlyToAnExistingFile) {
    // receiveData() reads this default as the launch time and passes it to makeRadio(), so a fixed
    // value makes the marks repeatable.
    MWUserDefaults::setInteger(1500000000, "LanchTime2");
    const std::string bookPath = MWUtilityClass::fileWithPath("bookFile.plist");

    // No file: marks from the launch stamp alone, nothing written.
    auto noFile = fetchList(0, 0, MWRadioData::kStoryListRadios);
    auto marks = [](const MWActionData& data) {
        std::vector<bool> out;
        for (const auto& v : data.as<MWListInfo>()->result())
            out.push_back(v.as<MWRadioData>()->isNew());
        return out;
    };
    EXPECT_EQ(marks(noFile->datas[0]), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(std::filesystem::exists(bookPath));

    // With a file: an unchanged stamp keeps the stored mark, a changed one is recomputed and stored.
    core::Json book = {{"901_radio", {{"plistBookUpdateTime", "1000"}, {"plistBookShowNew", true}}},
                       {"902_radio", {{"plistBookUpdateTime", "5"}, {"plistBookShowNew", false}}},
                       {"other_album", {{"plistBookUpdateTime", "1"}, {"plistBookShowNew", true}}}};
    std::filesystem::create_directories(std::filesystem::path(bookPath).parent_path());
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(book, "bookFile"));
    // Drops the cached lists. Otherwise the next fetch, with length 0, would be answered from the
    // cache and the file just written would not be read.
    MWDataManager::destroyInstance();
    auto withFile = fetchList(0, 0, MWRadioData::kStoryListRadios);
    // The stored stamp of 901 still matches, so its stored true wins over the false computed
    // without a file. The stored "5" of 902 differs from the server's stamp, so its false is
    // recomputed to true.
    EXPECT_EQ(marks(withFile->datas[0]), (std::vector<bool>{true, true, false, false}));
    auto stored = MWUtilityClass::readPlistFileWithPath("bookFile", 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["902_radio"]["plistBookUpdateTime"], std::to_string(RadioServant::kFreshRadioStamp));
    EXPECT_EQ((*stored)["902_radio"]["plistBookShowNew"], true);
    EXPECT_EQ((*stored)["other_album"]["plistBookShowNew"], true) << "other keys are kept";
    // The nested live-radio request goes through the same file handling and writes the file again,
    // so this checks the result of both passes.
    EXPECT_FALSE(stored->contains("900_radio")) << "the live radio never gets a mark";
}

class MWNewRadioActionTest : public MWStoryListRadioTest {
protected:
    // Records both kinds of notice in order of arrival, so a test can check the first one or
    // compare the count with an earlier one.
    struct Delegate : MWNewRadioActionDelegate {
        void onAction(const std::shared_ptr<MWNewRadioAction>&, int32_t state) override {
            states.push_back(state);
        }
        void onAction(const std::shared_ptr<MWNewRadioAction>&,
                      const std::shared_ptr<MWAStory>& story) override {
            stories.push_back(story);
        }
        std::vector<int32_t> states;
        std::vector<std::shared_ptr<MWAStory>> stories;
    };
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(MWNewRadioActionTest, StoriesPlayInServerOrderFromARandomIndexOnItsOwnRandomPlayer) {
    // Has to be installed before create(), so that the radio's draw comes from the script. The
    // draw is 4294967303, whose low 32 bits are 7. For ten stories the full number would give
    // index 3, the low bits give 7.
    core::Random::setShared(
        std::make_shared<testing_support::ScriptedRandom>(std::deque<uint64_t>{(uint64_t{1} << 32) + 7}));
    auto radio = MWNewRadioAction::create(RadioServant::kFirstListRadioID, delegate);
    EXPECT_EQ(radio->state(), 2);
    // The delegate hears of state 2 during create() itself, before the run loop has turned.
    EXPECT_EQ(delegate->states, std::vector<int32_t>{2});
    auto player = radio->radioPlayer();
    ASSERT_TRUE(player);
    EXPECT_NE(player, MWStoryPlayerAction::sharedPlayer());
    EXPECT_EQ(player->flag(), 4);
    EXPECT_EQ(player->mode(), 2);
    EXPECT_TRUE(player->shouldSaveCacheWhenPlaying());
    EXPECT_EQ(MWPlayerHelper::shared()->radioPlayer(), player);
    radio->playPause(); // nothing while the stories are fetched
    EXPECT_EQ(player->state(), 0);

    // The list action is dropped once the stories have arrived, so a null pointer here means that
    // loading is over.
    ASSERT_TRUE(pumpUntil([&] { return !radio->getListAction(); }));
    const auto& stories = radio->stories();
    // With more than seven stories, 7 % size is 7, which lets the checks below use stories[7]
    // directly.
    ASSERT_GT(stories.size(), 7u);
    ASSERT_EQ(player->playlist().size(), stories.size());
    for (size_t i = 1; i < stories.size(); ++i) {
        EXPECT_LT(stories[i - 1]->storyID(), stories[i]->storyID()) << "the server's order is kept";
    }
    EXPECT_EQ(player->currentIndex(), 7u % stories.size()) << "only the low 32 bits of the draw count";
    EXPECT_EQ(radio->currentStory(), stories[7]);
    // The story notice is waited for separately, as the list being loaded does not yet mean that
    // the delegate was told of a story.
    ASSERT_TRUE(pumpUntil([&] { return !delegate->stories.empty(); }));
    EXPECT_EQ(delegate->stories.front(), stories[7]);

    radio->cancel();
    EXPECT_FALSE(MWPlayerHelper::shared()->radioPlayer());
    EXPECT_FALSE(radio->radioPlayer());
}

TEST_F(MWNewRadioActionTest, FailedStoriesRequestIsSentAgainEverySecondUntilItAnswers) {
    // Two failures make the third request the first one with an answer, so the test passes through
    // two retry intervals.
    RadioServant::shared().failStories(2);
    auto radio = MWNewRadioAction::create(RadioServant::kFirstListRadioID, delegate);
    // The request count alone says that the server was asked. The released service shows that the
    // failure has also reached the client, so the clock is not moved too early. The list action
    // itself stays while a retry is pending.
    ASSERT_TRUE(pumpUntil(
        [&] { return RadioServant::shared().storiesRequests() == 1 && !radio->getListAction()->service(); }));
    core::RunLoop::main()->runUntilIdle();
    // No second request until a second has passed.
    clock_.advance(0.9);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(RadioServant::shared().storiesRequests(), 1);
    EXPECT_EQ(radio->state(), 2);
    // Completes the second: 0.9 + 0.1. The retry missing at 0.9 is now due.
    clock_.advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return RadioServant::shared().storiesRequests() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return !radio->getListAction()->service(); }));
    clock_.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return RadioServant::shared().storiesRequests() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return !radio->getListAction(); }));
    EXPECT_FALSE(radio->stories().empty());

    // After cancel no retry runs.
    RadioServant::shared().failStories(1);
    auto other = MWNewRadioAction::create(RadioServant::kFirstListRadioID + 1, delegate);
    // The server's count runs on from the three requests above, so the first request of this radio
    // is number 4.
    ASSERT_TRUE(pumpUntil([&] { return RadioServant::shared().storiesRequests() == 4; }));
    ASSERT_TRUE(pumpUntil([&] { return !other->getListAction()->service(); }));
    other->cancel();
    // Five seconds would be enough for a retry, so an unchanged count shows that cancel() stopped
    // it.
    clock_.advance(5);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(RadioServant::shared().storiesRequests(), 4);
}

TEST_F(MWNewRadioActionTest, EmptyListStartsNothingAndUnknownRadiosStayQuiet) {
    auto radio = MWNewRadioAction::create(12345, delegate); // the server has no stories for it
    // An empty list still counts as an answer: the list action is dropped as after a full one, and
    // no retry has to be waited for.
    ASSERT_TRUE(pumpUntil([&] { return !radio->getListAction(); }));
    EXPECT_TRUE(radio->stories().empty());
    EXPECT_TRUE(radio->radioPlayer()->playlist().empty());
    EXPECT_EQ(radio->radioPlayer()->state(), 0);
    EXPECT_EQ(radio->state(), 2);
    radio->playPause(); // an empty player: nothing to play, no crash
}

// Every private story player posts the same notices: only the radio's own count.
TEST_F(MWNewRadioActionTest, OnlyItsOwnPlayersNoticesMoveTheRadio) {
    core::Random::setShared(std::make_shared<ListRadioOneStepRandom>());
    // The radio's player moves at random: one step, so that its own story end always moves it.
    MWStoryPlayerAction::setRandomSource([] { return 1u; });
    auto radio = MWNewRadioAction::create(RadioServant::kFirstListRadioID, delegate);
    ASSERT_TRUE(pumpUntil([&] { return !radio->getListAction(); }));
    auto own = radio->radioPlayer();
    // A step of one reaches a different index only when there are at least two stories. With one
    // it would wrap to the same place.
    ASSERT_GT(own->playlist().size(), 1u);
    auto stranger = MWStoryPlayerAction::create();
    auto& center = core::NotificationCenter::defaultCenter();
    const uint32_t index = own->currentIndex();
    // Noted and not assumed to be 0, because the radio's own player may have reported a story by
    // now.
    const size_t storiesTold = delegate->stories.size();

    // Both notices carry the other player as their last argument, which is what sets them apart
    // from the radio's own.
    center.post(kMWOtherPlayingEOFNotification, {}, nullptr, stranger);
    center.post(kMWOtherPlayerStartPlayingOneStoryNotification, {}, nullptr, stranger);
    EXPECT_EQ(own->currentIndex(), index) << "another player's story end must not skip the radio";
    EXPECT_EQ(delegate->stories.size(), storiesTold);

    center.post(kMWOtherPlayingEOFNotification, {}, nullptr, own);
    // Checked without turning the run loop, so the radio has to move on while the notice is being
    // posted.
    EXPECT_NE(own->currentIndex(), index) << "its own story end moves on";
    stranger->cancel();
}

} // namespace
