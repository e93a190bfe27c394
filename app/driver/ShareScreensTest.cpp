// The command mode's Weibo shares against the content server: a story goes to Sina Weibo through the
// sign-in page and the compose form, and comes out as the service's status; bad arguments are refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/community/relay/RelaySharer.h"
#include "app/driver/CommandServerTestSupport.h"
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

TEST_F(ShareCommandTest, RefusesBadArgumentsAndMissingScreens) {
    auto lines = run("share sina\nshare sina x\nshare send\nshare approve\nshare elsewhere\n");
    ASSERT_GE(lines.size(), 6u);
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(lines[i].rfind("failed: share", 0), 0u) << lines[i];
}

} // namespace share_screens_test
