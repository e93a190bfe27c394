// The share campaign: which entry of the table runs now for a service, and what the pop-up opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/community/relay/MWWeiboActivity.h"
#include "app/community/relay/RelaySharer.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerAction.h"
#include "app/shell/MWAppWiring.h"
#include "platform/core/AppFolders.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// These tests write a campaign table into a temporary home folder, ask the manager which entry
// runs now for a service, and drive the pop-up both directly and through notifications. Start and
// end times are set relative to the clock, so a test moves between entries by advancing that clock
// and not by rewriting the table. The last test joins the two halves: a posted share looks up the
// table and puts the pop-up on the window.
class MWWeiboActivityTest : public ui::UiTest {
protected:
    MWWeiboActivityTest() : home_(homeDir_.str()) {}
    void writeTable(const core::Json& table) {
        // The assertion returns from this helper only, so a failed write is reported while the
        // calling test carries on.
        const std::filesystem::path path = MWUtilityClass::fileWithPath("weiboInfo.plist");
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("weiboInfo.plist"), table).ok());
    }
    // The folder has to stay declared before the home scope: members are built in this order, so
    // the path exists when the scope takes it, and the scope ends before the folder goes.
    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
};

TEST_F(MWWeiboActivityTest, TheFirstEntryRunningNowForTheServiceWins) {
    // The cast drops any fraction of a second, so the table holds whole seconds.
    const int64_t now = static_cast<int64_t>(core::Clock::current());
    MWWeiboActivityManager manager;
    EXPECT_TRUE(manager.weiboActivityInfoWithWeiboType("新浪微博").empty()); // no table
    // The same manager was asked before this table existed, so an empty answer must not be
    // remembered. At +0 the second entry, whose start equals now, does not count as running yet;
    // the third and fourth both do, and file order picks the third.
    writeTable(core::Json::array({
        {{"type", 21},
         {"start_time", now - 10},
         {"end_time", now + 10},
         {"describe_msg", "腾讯"},
         {"download_url", "http://t.example.com"}},
        {{"type", 22},
         {"start_time", now},
         {"end_time", now + 10},
         {"describe_msg", "starts now"},
         {"download_url", "http://a.example.com"}},
        {{"type", 22},
         {"start_time", now - 10},
         {"end_time", now + 10},
         {"describe_msg", "first running"},
         {"download_url", "http://b.example.com"}},
        {{"type", 22}, {"start_time", now - 10}, {"end_time", now + 10}, {"describe_msg", "second running"}},
    }));
    struct Case {
        const char* title;
        double advance;
        core::Json expected;
    };
    // The advances add up from row to row, so the order of the rows matters: the last one is
    // checked at 1.5 + 20 = 21.5 seconds, beyond the end at +10.
    const Case cases[] = {
        {"新浪微博", 0, {{"message", "first running"}, {"download_url", "http://b.example.com"}}},
        {"腾讯微博", 0, {{"message", "腾讯"}, {"download_url", "http://t.example.com"}}},
        {"微信", 0, core::Json::object()},
        // One second later the entry that started "now" runs, and comes first in the file.
        {"新浪微博", 1.5, {{"message", "starts now"}, {"download_url", "http://a.example.com"}}},
        // Past every end.
        {"新浪微博", 20, core::Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " +" + std::to_string(c.advance));
        advance(c.advance);
        EXPECT_EQ(manager.weiboActivityInfoWithWeiboType(c.title), c.expected);
    }
}

TEST_F(MWWeiboActivityTest, ThePopUpOpensOnlyWebAndMailAddresses) {
    // The last address has an accepted scheme but contains a space, so the scheme alone does not
    // decide.
    for (const auto& [url, opened] :
         std::vector<std::pair<std::string, bool>>{{"http://a.example.com/x", true},
                                                   {"mailto:a@example.com", true},
                                                   {"javascript:alert(1)", false},
                                                   {"file:///etc/passwd", false},
                                                   {"http://a b", false}}) {
        SCOPED_TRACE(url);
        // The reset empties the list of opened addresses, which lets each row expect exactly one
        // or none.
        ui::Application::reset();
        auto alert = MWWeiboActivityAlert::create("      赢取好礼", url);
        window->addSubview(alert);
        EXPECT_EQ(alert->frame().size.width, 480);
        alert->alertActPress();
        // The pop-up leaves the window even when its address is refused.
        EXPECT_FALSE(alert->superview());
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened ? 1u : 0u);
    }
}

// A finished Weibo share with the app's own wiring: the story player's action answers it with the running
// campaign's pop-up (its message after six spaces) on the window, and tells the sharer that a pop-up took
// the share, once; a share with no campaign running shows and posts nothing.
TEST_F(MWWeiboActivityTest, AFinishedShareShowsTheRunningCampaignAndAnswersTheSharer) {
    MWAppWiring::installAll();
    window->makeKeyAndVisible();
    const int64_t now = static_cast<int64_t>(core::Clock::current());
    writeTable(core::Json::array({{{"type", 22},
                                   {"start_time", now - 10},
                                   {"end_time", now + 10},
                                   {"describe_msg", "分享赢好礼"},
                                   {"download_url", "http://a.example.com"}}}));
    int answered = 0;
    // The handler writes the counter by reference; the counter is declared first and so outlives
    // the token.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kWeiboShareAlertSuccessNotification, [&answered](const core::Notification&) { ++answered; });
    // The action is not used by name again; it is held so that it exists while the notifications
    // are posted.
    auto action = MWPlayerAction::create();
    // The window's direct subviews are read afresh on each call, so one helper serves before,
    // during and after the pop-up.
    auto popUps = [this] {
        std::vector<std::shared_ptr<MWWeiboActivityAlert>> found;
        for (const auto& v : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<MWWeiboActivityAlert>(v)) found.push_back(alert);
        return found;
    };

    // The only entry has type 22, which belongs to the other service, so this share finds no
    // campaign.
    core::NotificationCenter::defaultCenter().post(kWeiboShareSuccessNotification, {},
                                                   core::Json{{"weiboType", "腾讯微博"}});
    EXPECT_TRUE(popUps().empty());
    EXPECT_EQ(answered, 0);

    core::NotificationCenter::defaultCenter().post(kWeiboShareSuccessNotification, {},
                                                   core::Json{{"weiboType", "新浪微博"}});
    const auto shown = popUps();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->messageLabel()->text(), "      分享赢好礼");
    EXPECT_EQ(shown[0]->activityStr(), "http://a.example.com");
    EXPECT_EQ(answered, 1);
    shown[0]->alertbackPress();
    EXPECT_TRUE(popUps().empty());
}

} // namespace
