// The home page request against the content server, the stored list, the marks, the switch list and the
// re-request rule.
#include "app/home/MWNewHomeAction.h"

#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Files.h"

namespace {

using home_test::HomeServerTest;
using home_test::HomeTest;

// Records the answers of an action.
class Recorder : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        lists.push_back(data.as<MWListInfo>());
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& e) override {
        errors.push_back(e);
    }
    size_t answers() const { return lists.size() + errors.size(); }
    std::vector<std::shared_ptr<MWListInfo>> lists;
    std::vector<core::Error> errors;
};

std::vector<std::string> idsOf(const MWListInfo& info) {
    std::vector<std::string> ids;
    for (const auto& v : info.result())
        ids.push_back(v.as<MWHomeData>()->homeID);
    return ids;
}

class MWNewHomeActionTest : public HomeServerTest {
protected:
    void SetUp() override {
        HomeServerTest::SetUp();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWUserDefaults::setInteger(static_cast<int64_t>(kNoon), "LanchTime2");
        recorder = std::make_shared<Recorder>();
    }
    void run() {
        const size_t before = recorder->answers();
        auto action = std::make_shared<MWNewHomeAction>();
        action->setActionDelegate(recorder);
        action->start();
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return recorder->answers() > before; },
                                                    std::chrono::seconds(10)));
        drainWorkQueue();
    }
    static core::Json bookFile() {
        return MWUtilityClass::readPlistFileWithPath("bookFile", 0).value_or(core::Json::object());
    }
    std::shared_ptr<Recorder> recorder;
};

TEST_F(MWNewHomeActionTest, AnAnswerKeepsTheAcceptedEntriesAndWritesStoreMarksAndSwitches) {
    storeAgePlans();
    run();
    ASSERT_EQ(recorder->lists.size(), 1u);
    const auto& info = *recorder->lists[0];
    // Types 4 and 42 (entries 109 and 110) are skipped.
    const std::vector<std::string> accepted = {"101", "102", "103", "104", "301", "106", "107", "108", "111"};
    EXPECT_EQ(idsOf(info), accepted);
    EXPECT_TRUE(info.isUseFilter());
    EXPECT_EQ(info.countInNet(), 0);
    auto first = info.result()[0].as<MWHomeData>();
    EXPECT_EQ(first->category, "最新故事");
    EXPECT_EQ(first->type, "1");
    EXPECT_TRUE(first->iconURL.ends_with("images/home/entry_101/302")) << first->iconURL;
    EXPECT_TRUE(first->isNew); // its stamp is after "LanchTime2"

    // The store holds the same list; the marks are written for every entry, skipped ones included.
    EXPECT_EQ(idsOf(*MWTab1AndTab2DBHelper::getHomeDatas()), accepted);
    auto book = bookFile();
    for (const char* id : {"101", "109", "110", "111"}) {
        ASSERT_TRUE(book.contains(std::string(id) + "_home")) << id;
        EXPECT_EQ(book[std::string(id) + "_home"]["plistBookShowNew"], true) << id;
    }

    // Switch records for the switchable entries only, by their position in the accepted list.
    auto switches = MWUserDefaults::valueForKey("ConfigureSwitchList");
    ASSERT_TRUE(switches.is_object());
    EXPECT_EQ(switches.size(), 3u);
    EXPECT_EQ(switches["103"]["ConfigureSwitchSeq"], 2);
    EXPECT_EQ(switches["107"]["ConfigureSwitchSeq"], 6);
    EXPECT_EQ(switches["108"]["ConfigureSwitchStatus"], true);
    EXPECT_EQ(switches["107"]["ConfigureSwitchTitle"], "妈妈圈");
    EXPECT_NE(switches["103"]["ConfigureSwitchEnum"], switches["107"]["ConfigureSwitchEnum"]);
}

TEST_F(MWNewHomeActionTest, SwitchedOffEntriesAreLeftOutAndMarksFollowTheStamp) {
    storeAgePlans();
    // The user switched the two neighbours 107 and 108 off; an old record of a non-switchable entry goes.
    MWUserDefaults::setValue({{"107", {{"ConfigureSwitchStatus", false}}},
                              {"108", {{"ConfigureSwitchStatus", false}}},
                              {"101", {{"ConfigureSwitchStatus", false}}}},
                             "ConfigureSwitchList");
    // An entry seen before with the same stamp keeps its mark state.
    MWUtilityClass::writeDataToPlistFile(
        {{"102_home", {{"plistBookUpdateTime", "1400000000"}, {"plistBookShowNew", false}}}}, "bookFile");
    run();
    ASSERT_EQ(recorder->lists.size(), 1u);
    const std::vector<std::string> shown = {"101", "102", "103", "104", "301", "106", "111"};
    EXPECT_EQ(idsOf(*recorder->lists[0]), shown);
    EXPECT_FALSE(recorder->lists[0]->result()[1].as<MWHomeData>()->isNew);
    auto switches = MWUserDefaults::valueForKey("ConfigureSwitchList");
    EXPECT_FALSE(switches.contains("101"));
    EXPECT_EQ(switches["107"]["ConfigureSwitchStatus"], false);
    EXPECT_EQ(idsOf(*MWTab1AndTab2DBHelper::getHomeDatas()), shown);
}

TEST_F(MWNewHomeActionTest, TheRequestWaitsForTheAgePlans) {
    {
        auto action = std::make_shared<MWNewHomeAction>();
        action->setActionDelegate(recorder);
        int starts = 0;
        MWNewHomeAction::ageRequestStarter() = [&] { ++starts; };
        action->start();
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(homePageCalls(), 0u);
        EXPECT_EQ(recorder->answers(), 0u);

        // A failed age-plan request is a failed answer; nothing is written.
        core::Notification failed;
        failed.name = MWNewHomeAction::kAgeFinishNotification;
        failed.userInfo = {{"kError", {{"domain", "test"}, {"code", 7}}}};
        core::NotificationCenter::defaultCenter().post(failed);
        ASSERT_EQ(recorder->errors.size(), 1u);
        EXPECT_EQ(recorder->errors[0].code, 7);
        EXPECT_FALSE(MWUserDefaults::valueForKey("ConfigureSwitchList").is_object());

        // The plans arrive: the request goes.
        storeAgePlans();
        core::NotificationCenter::defaultCenter().post(MWNewHomeAction::kAgeFinishNotification);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return recorder->lists.size() == 1; },
                                                    std::chrono::seconds(10)));
        EXPECT_EQ(homePageCalls(), 1u);
        drainWorkQueue(); // the store write of the answer
        MWNewHomeAction::ageRequestStarter() = nullptr;
    }
}

TEST(MWNewHomeActionRules, IsExist) {
    const core::Json list = {"1", "2", 3};
    EXPECT_TRUE(MWNewHomeAction::isExist(list, "2"));
    EXPECT_FALSE(MWNewHomeAction::isExist(list, "3")); // 3 is a number in the array
    EXPECT_FALSE(MWNewHomeAction::isExist(list, 1));   // the second argument must be a string
    EXPECT_FALSE(MWNewHomeAction::isExist("1", "1"));  // the first must be an array
}

class ReRequestRuleTest : public HomeTest {};

TEST_F(ReRequestRuleTest, TheStoredListIsAskedForAgainWhenOldOrForced) {
    auto stored = [&](double age) {
        MWListInfo info;
        info.setResult({MWCacheValue(std::make_shared<MWHomeData>())});
        info.setStamp(static_cast<uint32_t>(kNoon - age));
        return info;
    };
    struct Case {
        const char* what;
        std::optional<double> interval; // "next_clear_catch"
        bool force;
        double age;
        bool requests;
    } cases[] = {
        {"young list", 3600, false, 3600, false},
        {"one second older than the interval", 3600, false, 3601, true},
        {"forced", 3600, true, 10, true},
        {"no interval setting", std::nullopt, false, 1, true},
    };
    for (const auto& c : cases) {
        MWUserDefaults::deleteKey("next_clear_catch");
        if (c.interval) MWUserDefaults::setDouble(*c.interval, "next_clear_catch");
        MWUserDefaults::resetNeedForceUpdateHomeData();
        if (c.force) MWUserDefaults::setNeedForceUpdateHomeData();
        auto info = stored(c.age);
        EXPECT_EQ(MWNewHomeAction::shouldRequest(info), c.requests) << c.what;
        EXPECT_FALSE(c.requests && MWUserDefaults::needForceUpdateHomeData()) << c.what; // cleared
    }
    // The clock moves: the same list becomes old.
    MWUserDefaults::setDouble(3600, "next_clear_catch");
    auto info = stored(0);
    EXPECT_FALSE(MWNewHomeAction::shouldRequest(info));
    clock.advance(3601);
    EXPECT_TRUE(MWNewHomeAction::shouldRequest(info));
    // An empty list always asks.
    EXPECT_TRUE(MWNewHomeAction::shouldRequest(MWListInfo()));
}

} // namespace
