// The profile record's conversions, the profile commands and the avatar upload against the local content
// server.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "app/account/GWLoginGetAction.h"
#include "app/account/GWLoginProfileService.h"
#include "app/account/GWLoginSetAction.h"
#include "app/account/GWLoginUploadFigure.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/wired/SignedInServerTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "platform/core/PropertyList.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

using content_server::AccountServant;

// The reply gives "name" as a number and "birthday" as text, so both count as absent, while the
// numeric "gender" and "district" are taken. The good members must survive the bad ones beside
// them.
TEST(ProfileConversionTest, ReplyMembersOfTheWrongTypeReadAsAbsentAndTheFigureGetsItsSize) {
    const core::Json reply{
        {"figure", "http://f/1.png"}, {"name", 7}, {"birthday", "12"}, {"gender", 2}, {"district", 440300}};
    auto twice = GWLoginGetAction::profileFromResponse(reply, 2.0);
    // The size is 87 times the scale and is joined to the address with nothing between: 2.0 gives
    // 174, 1.0 gives 87.
    EXPECT_EQ(twice->figureURL, "http://f/1.png174");
    EXPECT_EQ(GWLoginGetAction::profileFromResponse(reply, 1.0)->figureURL, "http://f/1.png87");
    EXPECT_EQ(twice->userName, std::nullopt);
    // An absent birthday reads as 0, where an absent name reads as nullopt.
    EXPECT_EQ(twice->birthday, 0);
    EXPECT_EQ(twice->gender, 2);
    ASSERT_TRUE(twice->district);
    EXPECT_EQ(twice->district->code(), "440300");
    // The reply carries the code alone, as a number; the city's name is looked up from it.
    EXPECT_EQ(twice->district->city(), "深圳市");
    auto bare = GWLoginGetAction::profileFromResponse(core::Json{{"name", "宝"}}, 2.0);
    EXPECT_EQ(bare->figureURL, std::nullopt) << "no figure gives no address, not a bare size";
    EXPECT_FALSE(bare->district);
}

// Each case compares the whole request object, so a member sent by mistake fails it just as a
// missing one does.
TEST(ProfileConversionTest, SaveRequestLeavesOutUnsetMembers) {
    struct Case {
        const char* what;
        MWGetActionUserInfo profile;
        core::Json expected;
    };
    MWGetActionUserInfo full;
    full.userName = "豆豆";
    full.gender = 1;
    full.birthday = 1300000000;
    MWRegion region;
    // The region holds its code as text, yet the request sends it as the number 110101.
    region.setCode("110101");
    full.district = region;
    MWGetActionUserInfo unset;
    // -1 marks gender and birthday as unset here.
    unset.gender = -1;
    unset.birthday = -1;
    MWGetActionUserInfo noCode = unset;
    // A region object is present but has no code, which must count the same as no region at all.
    noCode.district = MWRegion();
    const std::vector<Case> cases = {
        {"everything",
         full,
         {{"name", "豆豆"}, {"gender", 1}, {"birthday", 1300000000}, {"district", 110101}}},
        {"gender and birthday -1", unset, core::Json::object()},
        {"a region without code", noCode, core::Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GWLoginSetService::requestObject(c.profile), c.expected);
    }
}

TEST(ProfileConversionTest, UploadQueryIsEscapedAndOnlyHttpAddressesCount) {
    const std::string query = GWLoginUploadFigure::queryText("4096", "TK+/=ticket");
    // The ticket holds all three characters on purpose. None may stay raw anywhere in the text, so
    // the query cannot contain name=value pairs either.
    EXPECT_EQ(query.find_first_of("+/="), std::string::npos) << query;
    // The refused texts are another scheme, an error page, a scheme with no host, and a line break
    // inside the address. A break at the very end of an upload answer is a different matter: the
    // test of upload answers below expects it to be accepted.
    for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{{"http://a/1.png", true},
                                                                            {"https://a/1.png", true},
                                                                            {"ftp://a/1.png", false},
                                                                            {"<html>error</html>", false},
                                                                            {"http://", false},
                                                                            {"http://a/\n1", false}}) {
        EXPECT_EQ(GWLoginUploadFigure::isAvatarAddress(text), ok) << text;
    }
}

// The fixture is itself the upload's delegate: it counts the answers and keeps the last one for
// the tests to look at.
class ProfileRequestsTest : public SignedInServerTest, public GWLoginUploadFigureDelegate {
protected:
    void gwloginUploadFigureURL(const std::shared_ptr<GWLoginUploadFigure>&,
                                const std::optional<std::string>& url,
                                const std::optional<core::Error>& error) override {
        // The tests wait for this count to be exactly 1, so a test that uploads more than once
        // must set it back to 0 before each start.
        ++answers;
        lastURL = url;
        lastError = error;
    }
    int answers = 0;
    std::optional<std::string> lastURL;
    std::optional<core::Error> lastError;
};

// The length is given so that exactly the eight signature bytes of a PNG are taken. What follows
// is plain text, so the data only begins like a picture; the tests compare it byte for byte and do
// not draw it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "fake picture body";

TEST_F(ProfileRequestsTest, TheAvatarReachesTheServerAndItsAddressComesBack) {
    // The deleter does nothing because the test framework owns the fixture; an ordinary shared_ptr
    // would delete it a second time. The pointer stays in scope until the answer has come.
    auto self = std::shared_ptr<ProfileRequestsTest>(this, [](auto*) {});
    auto upload = GWLoginUploadFigure::initWithData(kPng);
    upload->setDelegate(self);
    upload->start();
    ASSERT_TRUE(wait([this] { return answers == 1; }));
    ASSERT_TRUE(lastURL) << (lastError ? lastError->message : "");
    EXPECT_EQ(AccountServant::shared().lastAvatar(), kPng);
    // rfind with position 0 finds a match only at the start, so this checks that the address
    // begins with the server's figure path.
    EXPECT_EQ(lastURL->rfind(server_->baseUrl() + "/figure/", 0), 0u);
}

// The user service answers the uploaded avatar's address as the profile's figure, to which the app appends
// its avatar size: the picture is served under the sized addresses too.
TEST_F(ProfileRequestsTest, TheUploadedAvatarIsServedUnderTheProfileFigureWithEachSize) {
    auto self = std::shared_ptr<ProfileRequestsTest>(this, [](auto*) {});
    auto upload = GWLoginUploadFigure::initWithData(kPng);
    upload->setDelegate(self);
    upload->start();
    ASSERT_TRUE(wait([this] { return answers == 1; }));
    ASSERT_TRUE(lastURL) << (lastError ? lastError->message : "");

    // Takes either outcome of the profile request. Recording the failure as well lets the wait
    // below end at once instead of running out.
    struct Reader : MWBaseActionDelegate {
        std::shared_ptr<MWGetActionUserInfo> profile;
        bool failed = false;
        void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
            profile = data.as<MWGetActionUserInfo>();
        }
        void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) override { failed = true; }
    };
    auto reader = std::make_shared<Reader>();
    auto action = std::make_shared<GWLoginGetAction>();
    action->setActionDelegate(reader);
    action->start();
    ASSERT_TRUE(wait([&] { return reader->profile || reader->failed; }));
    ASSERT_TRUE(reader->profile);
    EXPECT_EQ(reader->profile->figureURL, *lastURL + "174") << "the screen's scale is 2";

    const std::string base = server_->baseUrl();
    // The loop cuts the base off by its length to get the path, which is right only if the address
    // really starts with it.
    ASSERT_EQ(lastURL->rfind(base, 0), 0u);
    httplib::Client client(base);
    // The empty size asks for the address as uploaded; 174 and 87 are the sizes for scales 2 and
    // 1.
    for (const char* size : {"", "174", "87"}) {
        SCOPED_TRACE(size);
        auto reply = client.Get((lastURL->substr(base.size()) + size).c_str());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, kPng);
    }
}

TEST_F(ProfileRequestsTest, AnUploadAnswerThatIsNoAddressOrNoSuccessIsAnError) {
    auto self = std::shared_ptr<ProfileRequestsTest>(this, [](auto*) {});
    struct Case {
        int status;
        std::string body;
        bool ok;
    };
    // The first case has a good address but a failing status, the second a good status but no
    // address, so each condition is tested alone. The third shows that a line break after the
    // address does no harm.
    for (const auto& c : std::vector<Case>{{500, "http://a/1.png", false},
                                           {200, "<html>busy</html>", false},
                                           {200, "https://a/1.png\n", true}}) {
        SCOPED_TRACE(c.status);
        // The case is captured by value, so the handler does not depend on the loop's list still
        // being there.
        server_->handle("POST", AccountServant::kUploadPath,
                        [c](const httplib::Request&, httplib::Response& res) {
                            res.status = c.status;
                            res.set_content(c.body, "text/plain");
                        });
        // Without this the wait would be satisfied at once by the previous case's answer.
        answers = 0;
        auto upload = GWLoginUploadFigure::initWithData(kPng);
        upload->setDelegate(self);
        upload->start();
        ASSERT_TRUE(wait([this] { return answers == 1; }));
        // An answer carries either an address or an error, not both and not neither.
        EXPECT_EQ(lastURL.has_value(), c.ok);
        EXPECT_EQ(lastError.has_value(), !c.ok);
    }
}

TEST_F(ProfileRequestsTest, SavedProfileIsReadBackAndABackgroundSaveSendsTheNewestProfile) {
    MWGetActionUserInfo first = *MWGetActionUserInfo::getInfoFromLocal();
    first.userName = "一";
    MWGetActionUserInfo second = first;
    second.userName = "二";
    second.birthday = 1300000000;
    GWLoginSetAction::sendInBackGround(first);
    // Sent without waiting for the first save. The current action must already report the second
    // profile, and the server must end up with it.
    GWLoginSetAction::sendInBackGround(second);
    ASSERT_TRUE(GWLoginSetAction::currentBackgroundAction());
    EXPECT_EQ(GWLoginSetAction::currentBackgroundAction()->userInfo().userName, "二");
    // There is no current action once nothing is left to send, which makes this the sign that the
    // server has the final profile.
    ASSERT_TRUE(wait([] { return !GWLoginSetAction::currentBackgroundAction(); }));
    const auto user = std::stoll(*MWAccountCommonMethod::tencentGarrowUser());
    EXPECT_EQ(AccountServant::shared().profileOf(user).name, "二");
    EXPECT_EQ(AccountServant::shared().profileOf(user).birthday, 1300000000);

    // The local file: a region without code is not written; birthday 0 leaves the age file alone.
    MWGetActionUserInfo local = second;
    local.district = MWRegion();
    local.birthday = 0;
    const std::string ageFile = core::AppFolders::documents() + "/ageDate/ageDate.plist";
    const auto ageBefore = core::files::readAll(ageFile);
    local.saveToLocal();
    auto back = MWGetActionUserInfo::getInfoFromLocal();
    EXPECT_FALSE(back->district);
    EXPECT_EQ(back->userName, "二");
    EXPECT_EQ(core::files::readAll(ageFile), ageBefore);
    auto stored = core::PropertyList::read(MWGetActionUserInfo::userInfoPath());
    ASSERT_TRUE(stored);
    // The file is read raw to tell the two apart: birthday 0 is written as a value, while a region
    // without code leaves no key at all.
    EXPECT_EQ((*stored)["userBirthday"], 0);
    EXPECT_FALSE(stored->contains("userRegionCode"));
}

TEST_F(ProfileRequestsTest, ANewerBackgroundSaveWaitsForTheAnswerToTheOneInFlight) {
    // The older save is slow on the server: a newer one must not overtake it there.
    std::mutex mutex;
    std::vector<std::string> applied;
    std::atomic<bool> firstArrived = false;
    // Takes the place of the server's own handling of the save. It runs on the server's thread,
    // hence the mutex around the list and the atomic flag.
    server_->protocol().handleCommand(701, [&](const core::Json& envelope) {
        const std::string name = envelope["request"].value("name", "");
        if (name == "一") {
            // Set before the sleep, so the test can send the newer saves while this one is still
            // unanswered.
            firstArrived = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // Locked only after the sleep: a newer save arriving meanwhile could then enter its name
        // first, and the order check would show it.
        std::lock_guard lock(mutex);
        applied.push_back(name);
        return core::Json{{"ret", 0}};
    });
    MWGetActionUserInfo profile = *MWGetActionUserInfo::getInfoFromLocal();
    profile.userName = "一";
    GWLoginSetAction::sendInBackGround(profile);
    ASSERT_TRUE(wait([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return firstArrived.load();
    }));
    // Both go out while "一" is held on the server. "三" replaces the waiting "二", which therefore
    // never reaches the server.
    for (const char* name : {"二", "三"}) {
        profile.userName = name;
        GWLoginSetAction::sendInBackGround(profile);
    }
    ASSERT_TRUE(wait([] { return !GWLoginSetAction::currentBackgroundAction(); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(applied, (std::vector<std::string>{"一", "三"}));
}

} // namespace
} // namespace account_test
