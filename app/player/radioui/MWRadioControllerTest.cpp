// The radio list screen against the local content server: the rows with their "new" marks and playing
// bar, the header with the live radio (with or without its record, marked while it plays), choosing a radio
// (the mark cleared at once and for good, the radio switched, the list closed), choosing the radio already
// playing, the header's start of the live stream, and the next page.
#include "app/player/radioui/MWRadioController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radioui/MWRadioCell.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace radio_list_test {

using content_server::WupReply;

constexpr int32_t kHome = 103;
// Lies outside the story-list ids 31 to 35, so no row can match while the live radio plays.
constexpr uint32_t kLiveID = 900;
// Stored as the launch time in SetUp. The stamps are set around it: radios 31 (+10) and 33 (+20)
// come up as new, radio 32 (-10) does not.
constexpr int64_t kLaunch = 1400000000;

struct Radio {
    uint32_t id;
    const char* name;
    uint32_t stamp;
};

// The introduction is derived from the name, so "直播电台" gets "直播电台的介绍", the text the header case
// expects.
SRadio wireRadio(const Radio& r) {
    SRadio s;
    s.uID = r.id;
    s.strName = r.name;
    s.uStamp = r.stamp;
    s.strIntro = std::string(r.name) + "的介绍";
    return s;
}

// Each case drives a real live radio controller and a real list against canned answers. SetUp
// creates the radio but no list; a case first puts the radio in the state it needs and then calls
// openList, because the list copies the radio's state when it is created.
class MWRadioControllerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        sdk::TapLog::reset();
        ui::Application::reset();
        player_testing::resetFloorPlayers();
        MWDataManager::destroyInstance();
        // Reachability is shared by the whole process, so the value found here is put back in
        // TearDown.
        savedNetwork_ = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
        MWUserDefaults::setInteger(kLaunch, "LanchTime2");
        std::filesystem::create_directories(
            std::filesystem::path(MWUtilityClass::fileWithPath("bookFile.plist")).parent_path());
        // Starting from an empty book means that a mark found later was written during the case
        // itself.
        ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::object(), "bookFile"));
        // The answers read what the case set through a shared record: a request still in flight while the
        // case ends reads that record, never the case.
        protocol().handleWup("story", "getRadios", [answers = answers](const UniPacket& packet) {
            std::lock_guard lock(answers->mutex);
            auto req = packet.getObjectAttr<SGetRadiosReq>("req");
            auto rsp = std::make_shared<SGetRadiosResp>();
            rsp->vecRadios.emplace();
            // Type 2 asks for the live radio. It is answered before listRequests is touched, so
            // that record holds just the requests for the story-list radios.
            if (req && req->eType == 2) {
                if (answers->withLiveRecord) {
                    rsp->uTotal = 1;
                    SRadio live = wireRadio({kLiveID, "直播电台", 1});
                    live.strUrl = "http://127.0.0.1:9/live.m3u8";
                    rsp->vecRadios->push_back(live);
                }
                return WupReply{0, "resp", rsp};
            }
            // This is the last id that baseAction worked out from the rows shown: 0 for the first
            // page.
            if (req) answers->listRequests.push_back(req->sComm.uLastID);
            rsp->uTotal = answers->total;
            for (const Radio& r : answers->page)
                rsp->vecRadios->push_back(wireRadio(r));
            return WupReply{0, "resp", rsp};
        });
        // An empty story answer is enough here, since the cases check which radio is chosen and
        // not its stories.
        protocol().handleWup("story", "getRadioStorys", [](const UniPacket&) {
            return WupReply{0, "resp", std::make_shared<SGetStoryxsResp>()};
        });
        window = std::make_shared<ui::Window>();
        root = std::make_shared<MWBaseViewController>();
        window->setRootViewController(ui::NavigationController::create(root));
        window->makeKeyAndVisible();
        // Without a colour the list takes its default bar colour.
        radio = std::make_shared<MWStreamingRadioController>(kHome, "儿童电台", std::nullopt);
    }
    void TearDown() override {
        list.reset();
        if (radio) {
            // Its story-list radio ends with it.
            radio->stopMoviePlayerController();
            radio->cancel();
        }
        radio.reset();
        // Work still queued runs here, while the window and the data manager exist; the second run
        // below takes what the teardown itself has queued.
        core::RunLoop::main()->runUntilIdle();
        root.reset();
        window.reset();
        player_testing::resetFloorPlayers();
        MWDataManager::destroyInstance();
        net::Reachability::setNetworkStatus(savedNetwork_);
        ui::Application::reset();
        core::RunLoop::main()->runUntilIdle();
        ServerCallTest::TearDown();
    }

    // The labels of the radio-choice events the first analytics SDK received.
    static std::vector<std::string> clickEvents() {
        // The main loop is drained first, so that an event still queued there is in the log before
        // it is read.
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> labels;
        for (const auto& call : sdk::TapLog::log().calls()) {
            // value() needs a JSON object, so calls logged with other arguments are passed over
            // first.
            if (call.args.is_object() && call.args.value("event", "") == "MWSubStat_4_3_OneRadioClicked")
                labels.push_back(call.args.value("label", ""));
        }
        return labels;
    }

    // The list as the live radio opens it, presented over the root and answered.
    void openList() {
        list = MWRadioController::createForRadio(radio);
        auto nav = std::make_shared<MWShareNavigationController>();
        nav->pushViewController(list, false);
        root->presentViewController(nav, false);
        ASSERT_TRUE(settle());
    }
    // The list is settled once its current action is gone; the result is false if that takes more
    // than ten seconds. With no request started it returns true at once, so it belongs after the
    // call that starts one.
    bool settle() {
        return core::RunLoop::main()->runUntil([&] { return list->currentAction() == nullptr; },
                                               std::chrono::milliseconds(10000));
    }
    // The list closes with an animation, so the cases call finishAnimations before they expect
    // false here.
    bool listIsShown() const { return root->presentedViewController() != nullptr; }
    // Lets a dismissal's animation finish.
    static void finishAnimations() { ui::TestDriver::advance(1); }
    // Gives null both for a row without a cell and for a cell of another type.
    std::shared_ptr<MWRadioCell> row(int r) {
        return std::dynamic_pointer_cast<MWRadioCell>(list->tableView()->cellForRowAtIndexPath({0, r}));
    }
    // The texts of the header's labels, strips included, front to back.
    std::vector<std::string> headerTexts() {
        std::vector<std::string> texts;
        for (const auto& v : list->tableView()->tableHeaderView()->subviews()) {
            // The strips hold their labels one level down, while the live radio's title and
            // description are direct subviews, so both levels are read. The order follows the
            // order in which headerViewWithObj adds the views.
            for (const auto& inner : v->subviews())
                if (auto l = std::dynamic_pointer_cast<ui::Label>(inner)) texts.push_back(l->text());
            if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) texts.push_back(l->text());
        }
        return texts;
    }
    int headerPlayingBars() {
        int bars = 0;
        // The bar is recognised by its exact frame, so a change of that frame in headerViewWithObj
        // has to be made here too.
        for (const auto& v : list->tableView()->tableHeaderView()->subviews())
            bars += v->frame() == ui::Rect(0, 25, 4, 80) ? 1 : 0;
        return bars;
    }
    // Three results are told apart: no entry for the radio, true while it is new, and false once
    // the mark is cleared.
    static std::optional<bool> storedMark(uint32_t id) {
        auto book = MWUtilityClass::readPlistFileWithPath("bookFile", 0);
        const std::string key = MWRadioData::newMarkKey(std::to_string(id));
        if (!book || !book->contains(key)) return std::nullopt;
        return (*book)[key].value("plistBookShowNew", false);
    }

    struct Answers {
        std::mutex mutex;
        std::vector<Radio> page = {
            {31, "睡前电台", kLaunch + 10}, {32, "儿歌电台", kLaunch - 10}, {33, "英语电台", kLaunch + 20}};
        // Equal to the size of the default page, so nothing is left to fetch; the paging case
        // raises it to 5.
        uint32_t total = 3;
        bool withLiveRecord = true;
        std::vector<uint32_t> listRequests;
    };
    // What the server answers, set before the requests go out.
    void setPage(std::vector<Radio> page, uint32_t total) {
        std::lock_guard lock(answers->mutex);
        answers->page = std::move(page);
        answers->total = total;
    }
    std::vector<uint32_t> listRequests() {
        std::lock_guard lock(answers->mutex);
        return answers->listRequests;
    }

    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWBaseViewController> root;
    std::shared_ptr<MWStreamingRadioController> radio;
    std::shared_ptr<MWRadioController> list;
    net::NetworkStatus savedNetwork_{};
};

TEST_F(MWRadioControllerTest, RowsShowTheRadiosWithTheirNewMarksAndTheHeaderTheLiveRadio) {
    // Started before the list opens, because createForRadio copies the id of the radio playing at
    // that moment.
    radio->playNormalRadioWithRadioID(32);
    openList();
    EXPECT_EQ(list->title(), "更多电台");
    EXPECT_EQ(listRequests(), std::vector<uint32_t>{0});
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    struct Expect {
        const char* title;
        bool isNew;
        bool playing;
    };
    // Radio 32 is the one stamped before the launch time and also the one playing, so the mark and
    // the bar are seen to be independent of each other.
    const Expect rows[] = {{"睡前电台", true, false}, {"儿歌电台", false, true}, {"英语电台", true, false}};
    for (int r = 0; r < 3; ++r) {
        auto cell = row(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->radioTitle()->text(), rows[r].title);
        EXPECT_EQ(!cell->updateFlag()->isHidden(), rows[r].isNew) << rows[r].title;
        EXPECT_EQ(!cell->playingView()->isHidden(), rows[r].playing) << rows[r].title;
        EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({0, r}).height(), 70);
    }

    // The header: the live radio's record from the cache, no playing bar while a story-list radio plays.
    ASSERT_NE(list->radioData(), nullptr);
    EXPECT_EQ(list->radioData()->radioID(), std::to_string(kLiveID));
    auto header = list->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_DOUBLE_EQ(header->frame().height(), 130);
    EXPECT_EQ(headerTexts(),
              (std::vector<std::string>{"新版直播电台", "旧版电台", "直播电台", "直播电台的介绍"}));
    EXPECT_EQ(headerPlayingBars(), 0);
}

TEST_F(MWRadioControllerTest, ChoosingANewRadioClearsItsMarkForGoodSwitchesTheRadioAndCloses) {
    openList();
    ASSERT_FALSE(row(0)->updateFlag()->isHidden());
    // The book was empty in SetUp, so this entry was written when the answer came in, before any
    // choice.
    ASSERT_EQ(storedMark(31), std::optional<bool>(true));

    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), {0, 0}));
    EXPECT_EQ(clickEvents(), std::vector<std::string>{"31"}) << "the choice is counted under its radio";
    // Checked before the closing animation is finished, while the list's table can still be asked
    // for its row.
    EXPECT_TRUE(row(0)->updateFlag()->isHidden()) << "the row shows the change at once";
    EXPECT_EQ(storedMark(31), std::optional<bool>(false));
    EXPECT_EQ(radio->type(), MWStreamingRadioController::KindStoryList);
    EXPECT_EQ(radio->currentRadioID(), 31u);
    EXPECT_EQ(radio->theTitle(), "睡前电台");
    finishAnimations();
    EXPECT_FALSE(listIsShown());

    // The next answer, with the same stamp, keeps the mark cleared; the other radio keeps its own.
    MWDataManager::destroyInstance();
    // The new list copies the id 31 from the radio, which is why row 0 now has the playing bar as
    // well as a cleared mark.
    openList();
    EXPECT_TRUE(row(0)->updateFlag()->isHidden());
    EXPECT_FALSE(row(2)->updateFlag()->isHidden());
    EXPECT_FALSE(row(0)->playingView()->isHidden()) << "the radio now playing";
}

TEST_F(MWRadioControllerTest, ChoosingTheRadioAlreadyPlayingKeepsItAndCloses) {
    radio->playNormalRadioWithRadioID(32);
    const auto playing = radio->radioAction();
    // Without this check the comparison below would also pass with two null actions.
    ASSERT_NE(playing, nullptr);
    openList();
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), {0, 1}));
    // The same action object, not just the same id, shows that the radio went on undisturbed.
    EXPECT_EQ(radio->radioAction(), playing) << "not restarted";
    EXPECT_EQ(radio->currentRadioID(), 32u);
    finishAnimations();
    EXPECT_FALSE(listIsShown());
}

TEST_F(MWRadioControllerTest, TheHeaderStartsTheLiveStreamAndCloses) {
    // A story-list radio is started first, so that the tap has something to end as well as a
    // stream to start.
    radio->playNormalRadioWithRadioID(33);
    openList();
    ASSERT_TRUE(ui::TestDriver::tap(list->tableView()->tableHeaderView()));
    EXPECT_EQ(radio->radioAction(), nullptr) << "the story-list radio ended";
    EXPECT_EQ(radio->type(), MWStreamingRadioController::KindLive);
    EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStarted);
    finishAnimations();
    EXPECT_FALSE(listIsShown());
}

TEST_F(MWRadioControllerTest, WithoutTheLiveRecordTheHeaderShowsItsStripsAndStillStartsTheStream) {
    answers->withLiveRecord = false; // no request is out yet
    openList();
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    // Neither the opener nor the cache had a record, so the header is built without title,
    // description and bar; the rows do not depend on it.
    EXPECT_EQ(list->radioData(), nullptr);
    EXPECT_EQ(headerTexts(), (std::vector<std::string>{"新版直播电台", "旧版电台"}));
    ASSERT_TRUE(ui::TestDriver::tap(list->tableView()->tableHeaderView()));
    EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStarted);
    finishAnimations();
    EXPECT_FALSE(listIsShown());
}

TEST_F(MWRadioControllerTest, TheLiveRadioPlayingMarksTheHeader) {
    openList();
    list->dismissController();
    finishAnimations();
    radio->playStreamRadio();
    // The live id arrives some time after the start, so the case waits for it; a list created
    // earlier would copy the previous id.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return radio->currentRadioID() == kLiveID; },
                                                std::chrono::milliseconds(10000)));
    // A second list is needed, since the first one keeps the id it copied when it was created.
    openList();
    EXPECT_EQ(headerPlayingBars(), 1);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(row(r)->playingView()->isHidden());
}

TEST_F(MWRadioControllerTest, TheNextPageAsksAfterTheLastRadioShownAndIsAppended) {
    // A total of 5 with three radios on the page leaves two for the next request.
    setPage(answers->page, 5);
    openList();
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    // Both stamps lie before the launch time, and the page holds only the radios that follow 33.
    setPage({{34, "故事电台", kLaunch - 1}, {35, "音乐电台", kLaunch - 1}}, 5);
    list->reloadTableViewDataSource();
    ASSERT_TRUE(settle());
    // The first request starts from 0, the second from 33, the last radio of the first page.
    EXPECT_EQ(listRequests(), (std::vector<uint32_t>{0, 33}));
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 5);
    // Row 4 is the second radio of the new page, which shows that the three earlier rows stayed in
    // front.
    EXPECT_EQ(row(4)->radioTitle()->text(), "音乐电台");
}

} // namespace radio_list_test
