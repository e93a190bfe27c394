// WeChat and QQ stand-ins: registration, callback addresses and recorded share requests.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"

namespace {

// Keeps the error codes in order of arrival and counts requests apart from them, so a test can
// tell which of the two callbacks an address led to.
struct WeChatListener : sdk::WXApiDelegate {
    std::vector<int> responses;
    int requests = 0;
    void onReq(const sdk::BaseReq&) override { ++requests; }
    void onResp(const sdk::BaseResp& r) override { responses.push_back(r.errCode); }
};

class WeChatTest : public ::testing::Test {
protected:
    // The WXApi state is static. Resetting it here rather than at the end of a test also covers
    // one that stops at a failed ASSERT.
    void TearDown() override { sdk::WXApi::reset(); }
};

// Takes away one condition at a time, so each refusal has a single cause.
TEST_F(WeChatTest, SendsOnlyWhenRegisteredInstalledAndNotEmpty) {
    sdk::SendMessageToWXReq req;
    req.message.title = "小红帽";
    req.message.mediaObject = sdk::WXMusicObject{"http://a/page", "", "http://a/s.mp3", ""};
    req.scene = sdk::WXSceneTimeline;
    EXPECT_FALSE(sdk::WXApi::sendReq(req)); // not registered

    EXPECT_FALSE(sdk::WXApi::registerApp(""));
    ASSERT_TRUE(sdk::WXApi::registerApp("wx1234abcd"));
    EXPECT_TRUE(sdk::WXApi::sendReq(req));

    // Marked as text but with no text in it: refused even though the app is registered by now.
    sdk::SendMessageToWXReq empty;
    empty.bText = true;
    EXPECT_FALSE(sdk::WXApi::sendReq(empty));

    // The first switch stays on; turning off the second is enough to refuse the request that was
    // accepted before.
    sdk::WXApi::setInstalled(true, false);
    EXPECT_FALSE(sdk::WXApi::sendReq(req));

    auto sent = sdk::WXApi::sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].scene, sdk::WXSceneTimeline);
    EXPECT_EQ(std::get<sdk::WXMusicObject>(sent[0].message.mediaObject).musicDataUrl, "http://a/s.mp3");
    // All four attempts are logged, while sentRequests holds just the accepted one.
    EXPECT_EQ(sdk::WXApi::log().count("sendReq"), 4u);
}

// The return value says whether the address is ours; the listener shows what was made of it.
TEST_F(WeChatTest, CallbackAddressesOfTheRegisteredAppReachTheDelegate) {
    auto listener = std::make_shared<WeChatListener>();
    EXPECT_FALSE(sdk::WXApi::handleOpenURL("wx1234abcd://x?errCode=0", listener)); // not registered yet
    sdk::WXApi::registerApp("wx1234abcd");

    // The code is taken from the query after "?", not from the "platformId=wechat" in front of it.
    EXPECT_TRUE(sdk::WXApi::handleOpenURL("wx1234abcd://platformId=wechat?errCode=0", listener));
    EXPECT_TRUE(sdk::WXApi::handleOpenURL("wx1234abcd://x?lang=zh&errCode=-2", listener));
    // A code that is not a number still gives a response, reported as WXErrCodeCommon.
    EXPECT_TRUE(sdk::WXApi::handleOpenURL("wx1234abcd://x?errCode=bad", listener));
    // This address counts as a request from WeChat, so it adds to requests and not to responses.
    EXPECT_TRUE(sdk::WXApi::handleOpenURL("wx1234abcd://showreq", listener));
    EXPECT_FALSE(sdk::WXApi::handleOpenURL("wx9999://x?errCode=0", listener));
    EXPECT_FALSE(sdk::WXApi::handleOpenURL("tencent1234://x", listener));

    // Three responses only: the address handled before registering and the two foreign ones never
    // reached the listener.
    EXPECT_EQ(listener->responses, (std::vector<int>{0, -2, sdk::WXErrCodeCommon}));
    EXPECT_EQ(listener->requests, 1);
    // A gone delegate is not called, the address is still ours.
    std::weak_ptr<WeChatListener> gone;
    EXPECT_TRUE(sdk::WXApi::handleOpenURL("wx1234abcd://x?errCode=0", gone));
}

struct QQListener : sdk::TencentSessionDelegate {
    int logins = 0;
    std::vector<bool> failures;
    void tencentDidLogin() override { ++logins; }
    void tencentDidNotLogin(bool cancelled) override { failures.push_back(cancelled); }
};

class QQTest : public ::testing::Test {
protected:
    void TearDown() override { sdk::TencentOAuth::reset(); }
    // Fixes the time at 1.5e9, so expiry dates can be compared exactly and moved past without
    // waiting.
    core::ManualClockScope clock_{1.5e9};
};

// Runs the callback through each outcome: foreign address, nothing pending, login, expiry, cancel
// and failure.
TEST_F(QQTest, SignInAnswerInTheCallbackCompletesTheLogin) {
    auto listener = std::make_shared<QQListener>();
    auto oauth = sdk::TencentOAuth::create("100200300", listener);
    EXPECT_FALSE(sdk::TencentOAuth::HandleOpenURL("tencent999://qzapp?access_token=x&openid=y"));
    // An answer without a pending sign-in is ours but changes nothing.
    EXPECT_TRUE(sdk::TencentOAuth::HandleOpenURL("tencent100200300://qzapp?access_token=x&openid=y"));
    EXPECT_EQ(listener->logins, 0);

    ASSERT_TRUE(oauth->authorize({"get_user_info", "add_share"}));
    EXPECT_TRUE(sdk::TencentOAuth::HandleOpenURL(
        "tencent100200300://qzapp/mqzone/0?access_token=AB%2BCD&openid=F00D&expires_in=7776000"));
    EXPECT_EQ(listener->logins, 1);
    EXPECT_EQ(oauth->accessToken(), "AB+CD");
    EXPECT_EQ(oauth->openId(), "F00D");
    EXPECT_EQ(oauth->expirationDate(), 1.5e9 + 7776000);
    EXPECT_TRUE(oauth->isSessionValid());
    // One second beyond the expiry. The session already ends at the exact second, as the date must
    // be later than the clock.
    clock_.advance(7776001);
    EXPECT_FALSE(oauth->isSessionValid());

    // Each answer ends the pending sign-in, so without a new authorize the next address would be
    // ours but change nothing.
    oauth->authorize({});
    EXPECT_TRUE(sdk::TencentOAuth::HandleOpenURL("tencent100200300://qzapp?cancel=1"));
    oauth->authorize({});
    // Neither a token nor "cancel" in the query: reported as a failure that the user did not
    // cause, hence false.
    EXPECT_TRUE(sdk::TencentOAuth::HandleOpenURL("tencent100200300://qzapp?error=100"));
    EXPECT_EQ(listener->failures, (std::vector<bool>{true, false}));
    EXPECT_EQ(sdk::TencentOAuth::log().last("create").args["appId"], "100200300");
}

TEST_F(QQTest, ShareRequestsAreCheckedAndRecorded) {
    sdk::SendMessageToQQReq audio;
    audio.message.kind = sdk::QQApiObject::Audio;
    audio.message.title = "小红帽";
    audio.message.url = "http://a/page";
    audio.message.flashURL = "http://a/s.mp3";
    EXPECT_EQ(sdk::QQApiInterface::sendReq(audio), sdk::EQQAPIAPPNOTREGISTED);

    auto oauth = sdk::TencentOAuth::create("100200300", {});
    EXPECT_EQ(sdk::QQApiInterface::sendReq(audio), sdk::EQQAPISENDSUCESS);
    EXPECT_EQ(sdk::QQApiInterface::SendReqToQZone(audio), sdk::EQQAPISENDSUCESS);

    sdk::SendMessageToQQReq text;
    // The kind is left at its default, Text.
    text.message.text = "hello";
    EXPECT_EQ(sdk::QQApiInterface::SendReqToQZone(text), sdk::EQQAPIQZONENOTSUPPORTTEXT);
    text.message.text.clear();
    // Sent to QQ on purpose, since Qzone would refuse the kind before looking at the content.
    EXPECT_EQ(sdk::QQApiInterface::sendReq(text), sdk::EQQAPIMESSAGECONTENTNULL);
    sdk::TencentOAuth::setInstalled(false);
    EXPECT_EQ(sdk::QQApiInterface::sendReq(audio), sdk::EQQAPIQQNOTINSTALLED);
    EXPECT_FALSE(oauth->authorize({}));

    auto sent = sdk::QQApiInterface::sentRequests();
    // Six requests were made, but only the two accepted ones are kept, in the order sent.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].toQZone);
    EXPECT_TRUE(sent[1].toQZone);
    EXPECT_EQ(sent[1].request.message.flashURL, "http://a/s.mp3");
}

} // namespace
