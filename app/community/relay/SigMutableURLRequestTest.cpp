// OAuth 1.0 signing: the published vector of the default rule, the Tencent sign-in steps with a fixed
// nonce and timestamp (values computed independently), the nonce rules, and what each host gets.
#include <gtest/gtest.h>

#include <regex>

#include "app/community/relay/SigMutableURLRequest.h"
#include "platform/core/Config.h"

namespace {

const RelayOAuthConsumer kTencent{"801372645", "9a1c3e5f7b2d4f6a8c0e1b3d5f7a9c2e"};

class SigMutableURLRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Config::shared().reload();
        core::Config::shared().set("weibo.tencent.api", "http://open.t.qq.com");
        core::Config::shared().set("url.app_store", "https://itunes.apple.com/app/id0");
    }
    void TearDown() override { core::Config::shared().reload(); }
};

TEST_F(SigMutableURLRequestTest, SignsByTheRuleOfEachStepWithFixedNonceAndTimestamp) {
    struct Case {
        const char* name;
        std::string url;
        RelayOAuthConsumer consumer;
        std::optional<RelayOAuthToken> token;
        std::string nonce, timestamp;
        std::string base, signature;
    };
    const Case cases[] = {
        {"default rule, own query parameters signed",
         "http://photos.example.net/photos?file=vacation.jpg&size=original",
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44"},
         RelayOAuthToken{"nnch734d00sl2jdk", "pfkkdhi9sl3r4s00", "", ""},
         "kllo9940pd9333jh",
         "1191242096",
         "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
         "3Ddpf43f3p2l4k3l03%"
         "26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%"
         "3D1191242096%"
         "26oauth_token%3Dnnch734d00sl2jdk%26oauth_version%3D1.0%26size%3Doriginal",
         "tR3+Ty81lMeYAr/Fid0kMTYa/WM="},
        {"Tencent request token: callback, no token", "https://open.t.qq.com/cgi-bin/request_token", kTencent,
         std::nullopt, "4567890", "1700000000",
         "GET&https%3A%2F%2Fopen.t.qq.com%2Fcgi-bin%2Frequest_token&oauth_callback%3Dhttps%253A%252F%"
         "252Fitunes."
         "apple.com%252Fapp%252Fid0%26oauth_consumer_key%3D801372645%26oauth_nonce%3D4567890%26oauth_"
         "signature_"
         "method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_version%3D1.0",
         "FMnzLZJDOR0rXmd3ZIQiEfBw0KQ="},
        {"Tencent access token: request token and verifier", "https://open.t.qq.com/cgi-bin/access_token",
         kTencent, RelayOAuthToken{"rt7", "rts7", "", "100007"}, "4567890", "1700000000",
         "GET&https%3A%2F%2Fopen.t.qq.com%2Fcgi-bin%2Faccess_token&oauth_consumer_key%3D801372645%26oauth_"
         "nonce%"
         "3D4567890%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_token%3Drt7%"
         "26oauth_"
         "verifier%3D100007%26oauth_version%3D1.0",
         "Qz2Au9UFN1J0KLeLVyyB+bUExhI="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto signer = SigMutableURLRequest::withNonce(c.url, c.consumer, c.token, "", c.nonce, c.timestamp);
        EXPECT_EQ(signer.signatureBaseString(), c.base);
        signer.prepare();
        EXPECT_EQ(signer.signature(), c.signature);
        // The fragment repeats the same signature (same nonce and timestamp).
        const std::string fragment = signer.getURLParmas();
        EXPECT_EQ(signer.signature(), c.signature);
        EXPECT_NE(fragment.find("oauth_signature=" + relay_oauth::encode(c.signature)), std::string::npos);
    }
}

TEST_F(SigMutableURLRequestTest, FragmentsCarryTheCallbackOrTheTokenAndVerifier) {
    auto request = SigMutableURLRequest::withNonce("https://open.t.qq.com/cgi-bin/request_token", kTencent,
                                                   std::nullopt, "", "4567890", "1700000000");
    EXPECT_EQ(
        request.getURLParmas(),
        "oauth_callback=https%3A%2F%2Fitunes.apple.com%2Fapp%2Fid0&oauth_consumer_key=801372645&oauth_nonce="
        "4567890&oauth_signature_method=HMAC-SHA1&oauth_timestamp=1700000000&oauth_version=1.0&oauth_"
        "signature=FMnzLZJDOR0rXmd3ZIQiEfBw0KQ%3D");
    auto access = SigMutableURLRequest::withNonce("https://open.t.qq.com/cgi-bin/access_token", kTencent,
                                                  RelayOAuthToken{"rt7", "rts7", "", "100007"}, "", "4567890",
                                                  "1700000000");
    EXPECT_EQ(
        access.getURLParmas(),
        "oauth_consumer_key=801372645&oauth_nonce=4567890&oauth_signature_method=HMAC-SHA1&oauth_timestamp="
        "1700000000&oauth_token=rt7&oauth_version=1.0&oauth_signature=Qz2Au9UFN1J0KLeLVyyB%2BbUExhI%3D&oauth_"
        "verifier=100007");
    EXPECT_EQ(access.getURLParmas().find("oauth_callback"), std::string::npos);
}

TEST_F(SigMutableURLRequestTest, NonceAndHeaderDependOnTheHost) {
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (int i = 0; i < 200; ++i) {
        auto tencent =
            SigMutableURLRequest::withURL("http://open.t.qq.com/api/t/add", kTencent, std::nullopt, "");
        ASSERT_TRUE(std::all_of(tencent.nonce().begin(), tencent.nonce().end(), ::isdigit))
            << tencent.nonce();
        const long value = std::stol(tencent.nonce());
        EXPECT_GE(value, 123400);
        EXPECT_LT(value, 123400 + 9876599);
    }
    auto tencent =
        SigMutableURLRequest::withURL("http://open.t.qq.com/api/t/add", kTencent, std::nullopt, "");
    tencent.prepare();
    EXPECT_FALSE(tencent.valueForHTTPHeaderField("Authorization"));

    auto other = SigMutableURLRequest::withURL("http://example.org/x", kTencent,
                                               RelayOAuthToken{"tk", "ts", "", ""}, "");
    EXPECT_TRUE(std::regex_match(other.nonce(), uuid)) << other.nonce();
    other.prepare();
    auto header = other.valueForHTTPHeaderField("Authorization");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->rfind("OAuth realm=\"\", oauth_consumer_key=\"801372645\", oauth_token=\"tk\", "
                            "oauth_signature_method=\"HMAC-SHA1\", oauth_signature=\"",
                            0),
              0u)
        << *header;
}

TEST_F(SigMutableURLRequestTest, MultipartBodiesAreNotSignedFormBodiesAre) {
    const auto baseWithBody = [](const char* contentType) {
        auto r =
            SigMutableURLRequest::withNonce("http://example.org/up", kTencent, std::nullopt, "", "n", "1");
        r.setHTTPMethod("POST");
        r.setValueForHTTPHeaderField(contentType, "Content-Type");
        r.setHTTPBody("status=a%20b");
        return r.signatureBaseString();
    };
    EXPECT_EQ(baseWithBody("multipart/form-data; boundary=x").find("status"), std::string::npos);
    EXPECT_NE(baseWithBody("application/x-www-form-urlencoded").find("status%3Da%2520b"), std::string::npos);
}

TEST(RelayOAuthTokenTest, ReadsOnlyCompleteUnambiguousReplies) {
    auto token =
        RelayOAuthToken::fromReplyBody("oauth_token=a&oauth_token_secret=b&oauth_callback_confirmed=true");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->key, "a");
    EXPECT_EQ(token->secret, "b");
    for (const char* bad :
         {"oauth_token=a", "oauth_token_secret=b", "oauth_token=a&oauth_token=c&oauth_token_secret=b", "",
          "oauth_problem=nonce_used"}) {
        EXPECT_FALSE(RelayOAuthToken::fromReplyBody(bad)) << bad;
    }
}

} // namespace
