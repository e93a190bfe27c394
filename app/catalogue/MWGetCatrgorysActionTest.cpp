// The categories of an age: the request, the reply's conversion and "new" marks, the stored list, and the
// wait for the age plans on a fresh installation.
#include "app/catalogue/MWGetCatrgorysAction.h"

#include "app/catalogue/CategoryTestSupport.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWListInfo.h"

namespace category_test {
namespace {

class MWGetCatrgorysActionTest : public CategoryServerTest {
protected:
    MWCategoryArray lastCategories() const {
        if (delegate->datas.empty()) return {};
        auto list = delegate->datas.back().as<MWCategoryArray>();
        return list ? *list : MWCategoryArray{};
    }
    static std::vector<int32_t> storedIDs(uint32_t ageID) {
        drainWorkQueue();
        std::vector<int32_t> ids;
        auto stored = MWTab1AndTab2DBHelper::getCategorysByAgeID(ageID);
        if (!stored) return {-1};
        for (const auto& entry : stored->result())
            ids.push_back(entry.as<MWCategoryData>()->categoryID);
        return ids;
    }
};

TEST_F(MWGetCatrgorysActionTest, RequestCarriesTheAgeAndTheCatalogueHeader) {
    registerDevice(77);
    replies.set(2, {wireCategory(101, "童话")});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));

    auto request = replies.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uAgeID, 2u);
    EXPECT_EQ(request->sComm.uLC, 141u);
    EXPECT_EQ(request->sComm.uDevice, 77u);
    EXPECT_EQ(request->sComm.uStamp, 0u);
    EXPECT_EQ(request->sComm.uCount, 99u);
    EXPECT_EQ(request->sComm.uLastID, 0u);
    EXPECT_EQ(request->sComm.uAgeplanID, 2u);
    EXPECT_EQ(request->sComm.ePic, 0);
}

TEST_F(MWGetCatrgorysActionTest, ConvertsTheReplyInOrderAndStoresItForTheAge) {
    const std::string logo = server().baseUrl() + "/images/lib/c/0";
    replies.set(2, {wireCategory(102, "儿歌", 5, 7), wireCategory(101, "童话", 6, 1, logo),
                    wireCategory(4000000000u, "huge id", 7)});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));

    ASSERT_TRUE(delegate->errors.empty());
    auto got = lastCategories();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->categoryID, 102);
    EXPECT_EQ(got[0]->isVideo, 0) << "a type other than 1 is audio";
    EXPECT_EQ(got[0]->iconURL, "") << "no logo, no icon address";
    EXPECT_EQ(got[1]->title, "童话");
    EXPECT_EQ(got[1]->isVideo, 1);
    EXPECT_EQ(got[1]->iconURL, MWImagePiexHelper::picURLWithType(3, logo));
    EXPECT_EQ(got[1]->picVersion, 12);
    EXPECT_EQ(got[1]->updateTime, 6u);
    EXPECT_GE(got[2]->categoryID, 0) << "an id past the signed range must not turn negative";
    EXPECT_EQ(storedIDs(2), (std::vector<int32_t>{102, 101, got[2]->categoryID}));
}

TEST_F(MWGetCatrgorysActionTest, NewMarksFollowTheStampAndTheLaunchTime) {
    struct Case {
        const char* what;
        std::optional<std::pair<std::string, bool>> stored; // plistBookUpdateTime, plistBookShowNew
        uint32_t stamp;
        bool isNew;
    };
    const int64_t launch = 1000;
    const std::vector<Case> cases = {
        {"first seen, later than the launch", std::nullopt, 1001, true},
        {"first seen, earlier than the launch", std::nullopt, 999, false},
        {"first seen, at the launch", std::nullopt, 1000, false},
        {"unchanged stamp keeps a set mark", std::pair{std::string("500"), true}, 500, true},
        {"unchanged stamp keeps a cleared mark", std::pair{std::string("2000"), false}, 2000, false},
        {"changed stamp not later than the launch clears", std::pair{std::string("10"), true}, 900, false},
        {"changed stamp later than the launch marks", std::pair{std::string("10"), false}, 1500, true},
        {"a stamp past the signed 32-bit range is later", std::nullopt, 4000000000u, true},
    };
    MWUserDefaults::setInteger(launch, "LanchTime2");
    core::Json book = {{"other_key", {{"plistBookShowNew", true}}}};
    std::vector<SCategory> wire;
    for (size_t i = 0; i < cases.size(); ++i) {
        const uint32_t id = 300 + static_cast<uint32_t>(i);
        if (cases[i].stored) {
            book[std::to_string(id) + "_cagegory"] = {{"plistBookUpdateTime", cases[i].stored->first},
                                                      {"plistBookShowNew", cases[i].stored->second}};
        }
        wire.push_back(wireCategory(id, cases[i].what, cases[i].stamp));
    }
    writeBookFile(book);
    replies.set(2, wire);
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));

    auto got = lastCategories();
    ASSERT_EQ(got.size(), cases.size());
    const core::Json after = bookFile();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got[i]->isNew, cases[i].isNew);
        const auto& entry = after[std::to_string(300 + i) + "_cagegory"];
        EXPECT_EQ(entry["plistBookUpdateTime"], std::to_string(cases[i].stamp));
        EXPECT_EQ(entry["plistBookShowNew"], cases[i].isNew);
    }
    EXPECT_TRUE(after.contains("other_key")) << "other features' entries stay";
}

TEST_F(MWGetCatrgorysActionTest, AnEmptyListIsASuccessThatReplacesTheStoredList) {
    replies.set(2, {wireCategory(101, "童话")});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));
    ASSERT_EQ(storedIDs(2), std::vector<int32_t>{101});

    replies.set(2, {});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));
    ASSERT_TRUE(delegate->errors.empty());
    EXPECT_TRUE(lastCategories().empty());
    EXPECT_EQ(storedIDs(2), std::vector<int32_t>{});
}

TEST_F(MWGetCatrgorysActionTest, AServerErrorReachesTheDelegateAndKeepsTheStoredList) {
    replies.set(2, {wireCategory(101, "童话")});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));
    replies.setFailing(true);
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(storedIDs(2), std::vector<int32_t>{101});
}

TEST_F(MWGetCatrgorysActionTest, WithoutAgePlansItWaitsForThemOnceThenAsks) {
    std::filesystem::remove(agePlanPath());
    int started = 0;
    bool active = false;
    MWCatalogueHandOffs::agePlansActionIsActive() = [&] { return active; };
    MWCatalogueHandOffs::startAgePlansAction() = [&] { ++started; };
    replies.set(2, {wireCategory(101, "童话")});

    auto action = std::make_shared<MWGetCatrgorysAction>(2, 0);
    action->setActionDelegate(delegate);
    action->start();
    action->start(); // a second start while waiting registers nothing more
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(action->isWaitingForAgePlans());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(replies.calls(), 0u) << "no age plan to ask for yet";

    // Another waiting action finds the age-plan request running and does not start it again.
    active = true;
    auto second = std::make_shared<MWGetCatrgorysAction>(2, 0);
    second->start();
    EXPECT_EQ(started, 1);

    writeAgePlans();
    core::NotificationCenter::defaultCenter().post(kMWGetAgeFinishNotification);
    ASSERT_TRUE(waitForAnswers(*delegate, 1));
    ASSERT_EQ(delegate->datas.size(), 1u) << "exactly one answer";
    EXPECT_EQ(lastCategories().size(), 1u);
    core::NotificationCenter::defaultCenter().post(kMWGetAgeFinishNotification);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate->answers(), 1u) << "a later notice does not ask again";
}

TEST_F(MWGetCatrgorysActionTest, PlansHeldInMemoryNeedNoWaitEvenWithoutThePlanFile) {
    // The age-plan request answers from memory without a notice: waiting for one would never end.
    std::filesystem::remove(agePlanPath());
    MWDataManager::shareInstance()->setAgePlans({MWCacheValue(std::make_shared<MWCategoryData>())});
    int started = 0;
    MWCatalogueHandOffs::startAgePlansAction() = [&] { ++started; };
    replies.set(2, {wireCategory(101, "童话")});
    run(std::make_shared<MWGetCatrgorysAction>(2, 0));
    EXPECT_EQ(started, 0);
    EXPECT_EQ(lastCategories().size(), 1u);
}

TEST_F(MWGetCatrgorysActionTest, AnAgePlanFailureIsTheActionsFailure) {
    std::filesystem::remove(agePlanPath());
    MWCatalogueHandOffs::startAgePlansAction() = [] {};
    auto action = std::make_shared<MWGetCatrgorysAction>(2, 0);
    action->setActionDelegate(delegate);
    action->start();
    core::NotificationCenter::defaultCenter().post(
        kMWGetAgeFinishNotification, nullptr,
        core::Json{{"kError", {{"domain", "com.garrow.service"}, {"code", -7}, {"message", "no plans"}}}});
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, -7);
    EXPECT_EQ(replies.calls(), 0u);
}

} // namespace
} // namespace category_test
