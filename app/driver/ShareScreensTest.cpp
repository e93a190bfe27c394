// The command mode's Weibo shares against the content server: a story goes to Sina Weibo through the
// sign-in page and the compose form, and comes out as the service's status; bad arguments are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/community/Relay.h"
#include "app/community/relay/RelayOAuthView.h"
#include "app/community/relay/RelaySharer.h"
#include "app/community/relay/RelayWeiboSharers.h"
#include "app/driver/CommandServerTestSupport.h"
#include "platform/core/RunLoop.h"
#include "testing/content-server/WeiboApiServer.h"

namespace share_screens_test {

class ShareCommandTest : public CommandServerTest {
protected:
    void TearDown() override {
        RelaySharer::resetLiveSharers();
        CommandServerTest::TearDown();
    }
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ShareCommandTest, AStoryReachesSinaWeiboThroughSignInAndComposeForm) {
    content_server::WeiboApiServer::shared().reset();
    launchLater();
    auto lines = run("share sina 1001\nshare approve\nshare send\n");
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    EXPECT_TRUE(has(lines, "sign-in page: 微博登录")) << all;
    EXPECT_TRUE(has(lines, "compose form: ")) << all;
    EXPECT_TRUE(has(lines, "indicator: 分享成功")) << all;
    const auto statuses = content_server::WeiboApiServer::shared().statuses();
    ASSERT_EQ(statuses.size(), 1u) << all;
    EXPECT_NE(statuses[0].find("真是太棒了!快来赞一下吧!"), std::string::npos) << statuses[0];
}

// The settings' recommendation reaches Tencent Weibo by taps alone: the share row, the panel's target, the
// sign-in page's button; the compose form follows in the Tencent sharer, its follow box answers a tap by its
// text, and "发送" uploads the picture with the text.
TEST_F(ShareCommandTest, TheSettingsShareReachesTheTencentFormByTaps) {
    content_server::WeiboApiServer::shared().reset();
    launchLater();
    advance(5); // the splash goes
    auto lines = run("open settings\nwait 1\ntap 分享蓝豆豆呀\nwait 1\ntap 腾讯微博\n");
    // The request token comes from the server; then the sign-in page loads.
    auto presented = [] {
        auto root = Relay::rootViewController();
        return root ? root->presentedViewController() : nullptr;
    };
    auto signInPage = [&] {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presented());
        auto page = nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
        return page && !page->isLoading() ? page : nullptr;
    };
    EXPECT_TRUE(
        core::RunLoop::main()->runUntil([&] { return signInPage() != nullptr; }, std::chrono::seconds(10)));
    auto more = run("tap 授权\n");
    lines.insert(lines.end(), more.begin(), more.end());
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    std::shared_ptr<RelayTencent> sharer;
    EXPECT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return (sharer = std::dynamic_pointer_cast<RelayTencent>(presented())) != nullptr; },
        std::chrono::seconds(10)));
    ASSERT_TRUE(sharer) << "the Tencent sharer is presented after the sign-in\n" << all;
    auto form = std::dynamic_pointer_cast<RelayTencentForm>(sharer->topViewController());
    ASSERT_TRUE(form) << all;
    EXPECT_NE(form->textView()->text().find("蓝豆豆呀"), std::string::npos) << form->textView()->text();

    lines = run("tap 关注\ntap 发送\n");
    EXPECT_FALSE(form->ifFollowUs()) << "the follow box is reached by its text";
    // The sharer lets go once its upload has answered.
    EXPECT_TRUE(core::RunLoop::main()->runUntil([] { return RelaySharer::liveSharers().empty(); },
                                                std::chrono::seconds(10)));
    bool uploaded = false, followed = false;
    for (const auto& request : content_server::WeiboApiServer::shared().requests()) {
        uploaded = uploaded || (request.path == "/api/t/add_pic" && request.status < 400);
        followed = followed || request.path == "/api/friends/add";
    }
    EXPECT_TRUE(uploaded);
    EXPECT_FALSE(followed);
}

TEST_F(ShareCommandTest, RefusesBadArgumentsAndMissingScreens) {
    auto lines = run("share sina\nshare sina x\nshare send\nshare approve\nshare elsewhere\n");
    ASSERT_GE(lines.size(), 6u);
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(lines[i].rfind("failed: share", 0), 0u) << lines[i];
}

} // namespace share_screens_test
