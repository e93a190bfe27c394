// OAuth 1.0 signing: the published vector of the default rule, the Tencent sign-in steps with a fixed
// nonce and timestamp (values computed independently), the nonce rules, and what each host gets.
#include <gtest/gtest.h>

#include <regex>

#include "app/community/relay/RelayOAuthSharer.h"
#include "app/community/relay/SigMutableURLRequest.h"
#include "platform/core/Config.h"
#include "platform/net/HttpRequest.h"

namespace {

// Holds the signer to exact strings: the base string, the signature, the query or body fragment
// and the header value, for a known nonce and timestamp. A test makes a signer through a factory,
// pins what would vary, and then compares signatureBaseString(), prepare() and getURLParmas() in
// turn. The host decides which rule applies, so the shared config has to name the Tencent host
// before a signer is made, which the fixture does. Where the nonce is left to chance, only its
// form or range is checked. Reading a token from a reply is tested without the fixture.
const RelayOAuthConsumer kTencent{"801372645", "9a1c3e5f7b2d4f6a8c0e1b3d5f7a9c2e"};

class SigMutableURLRequestTest : public ::testing::Test {
protected:
    // The values go in after the reload, and TearDown() reloads again, so that nothing set on the
    // shared config, here or inside a test, stays for the next one.
    void SetUp() override {
        core::Config::shared().reload();
        // The scheme does not matter for the choice of rule: the token steps below use https and
        // are still signed as Tencent requests.
        core::Config::shared().set("weibo.tencent.api", "http://open.t.qq.com");
        // Comes back as oauth_callback when a request token is asked for, encoded once in the
        // fragment (https%3A%2F%2F) and twice in the base string (https%253A%252F%252F).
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
    // Each base is the method, the encoded address without its query, and the encoded list of
    // sorted pairs, joined by two bare "&". In the first case file=vacation.jpg and size=original
    // leave the address and join the list, one before the oauth_ names and the other after them;
    // inside the list "=" becomes %3D and "&" becomes %26.
    const Case cases[] = {
        {"default rule, own query parameters signed",
         "http://photos.example.net/photos?file=vacation.jpg&size=original",
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44"},
         RelayOAuthToken{"nnpp935s01sl7vtp", "pfsferu6ol9j7j98", "", ""},
         "kllo9940pd9333jh",
         "1191242096",
         "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
         "3Ddpf43f3p2l4k3l03%"
         "26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%"
         "3D1191242096%"
         "26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%26size%3Doriginal",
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
        // No method is set, so the signer keeps its GET and each base begins with "GET&".
        auto signer = SigMutableURLRequest::withNonce(c.url, c.consumer, c.token, "", c.nonce, c.timestamp);
        EXPECT_EQ(signer.signatureBaseString(), c.base);
        signer.prepare();
        EXPECT_EQ(signer.signature(), c.signature);
        // The fragment repeats the same signature (same nonce and timestamp).
        const std::string fragment = signer.getURLParmas();
        EXPECT_EQ(signer.signature(), c.signature);
        // Base64 may hold "+", "/" and "=", which must be escaped in a query: a signature ending
        // in "bUExhI=" appears as "bUExhI%3D".
        EXPECT_NE(fragment.find("oauth_signature=" + relay_oauth::encode(c.signature)), std::string::npos);
    }
}

// The call rules of the Tencent host, each with its own fields, and the default rule with a status; base
// strings and signatures computed independently (Python's hmac, hashlib and urllib.parse.quote with only
// "-._~" left unescaped). The content holds the characters the OAuth encoding must escape.
TEST_F(SigMutableURLRequestTest, SignsEachCallRuleWithItsOwnFieldsInSortedOrder) {
    // The fourth field is a verifier. The access-token step signs it, the call rules do not: none
    // of the strings below has oauth_verifier.
    const RelayOAuthToken access{"at9", "ats9", "", "100007"};
    const std::string content = "宝贝讲故事 #1!(好听);a+b=c/d?";
    // Encoded twice, once as a value and once as part of the whole list: a space is %20 and then
    // %2520, a literal "+" is %2B and then %252B, and 宝 (bytes E5 AE 9D) is %25E5%25AE%259D.
    const std::string contentEncoded =
        "%25E5%25AE%259D%25E8%25B4%259D%25E8%25AE%25B2%25E6%2595%2585%25E4%25BA%"
        "258B%2520%25231%2521%2528%25E5%25A5%25BD%25E5%2590%25AC%2529%253Ba%"
        "252Bb%253Dc%252Fd%253F";
    // The OAuth pairs common to the call rules, already in order. A rule's own names sort around
    // them: clientip, content, format, the music_ names and name before, pic_url after.
    const std::string sixPairs = "oauth_consumer_key%3D801372645%26oauth_nonce%3D4567890%26oauth_signature_"
                                 "method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_token%3Dat9%"
                                 "26oauth_version%3D1.0";
    // The same pairs as they travel: encoded once, with the signature appended at the end instead
    // of sorted in.
    const std::string commonFragment = "oauth_consumer_key=801372645&oauth_nonce=4567890&oauth_signature_"
                                       "method=HMAC-SHA1&oauth_timestamp=1700000000&oauth_token=at9&oauth_"
                                       "version=1.0&oauth_signature=";
    struct Case {
        const char* rule;
        SigMutableURLRequest signer;
        std::string base, signature, fragment;
    };
    // The factory picks the rule. The music case passes an empty picture address, and its list has
    // no pic_url. Only the follow fragment brings the call's own fields (format and name) along;
    // for the others the caller must put content, clientip and the rest into the body itself, with
    // the very values that were signed.
    Case cases[] = {
        {"status",
         SigMutableURLRequest::withContent("http://open.t.qq.com/api/t/add", kTencent, access, "", content),
         "POST&http%3A%2F%2Fopen.t.qq.com%2Fapi%2Ft%2Fadd&clientip%3D127.0.0.1%26content%3D" +
             contentEncoded + "%26" + sixPairs,
         "cOuDwVicofOiiENSqMfUZH2FGJc=", commonFragment + "cOuDwVicofOiiENSqMfUZH2FGJc%3D"},
        {"picture address",
         SigMutableURLRequest::withContentImage("http://open.t.qq.com/api/t/add_pic_url", kTencent, access,
                                                "", content, "http://127.0.0.1:8080/p.png?a=1&b=2"),
         "POST&http%3A%2F%2Fopen.t.qq.com%2Fapi%2Ft%2Fadd_pic_url&clientip%3D127.0.0.1%26content%3D" +
             contentEncoded + "%26" + sixPairs +
             "%26pic_url%3Dhttp%253A%252F%252F127.0.0.1%253A8080%252Fp.png%253Fa%253D1%2526b%253D2",
         "Tz+uIUnPbmhHkj4w/1ySxVbUyrw=", commonFragment + "Tz%2BuIUnPbmhHkj4w%2F1ySxVbUyrw%3D"},
        {"music (whatever the picture address holds)",
         SigMutableURLRequest::withMusic("http://open.t.qq.com/api/t/add_multi", kTencent, access, "",
                                         content, "", "http://127.0.0.1/a.mp3", "小兔子乖乖", "小豆豆"),
         "POST&http%3A%2F%2Fopen.t.qq.com%2Fapi%2Ft%2Fadd_multi&clientip%3D127.0.0.1%26content%3D" +
             contentEncoded +
             "%26format%3Djson%26music_author%3D%25E5%25B0%258F%25E8%25B1%2586%25E8%25B1%2586%26music_title%"
             "3D%"
             "25E5%25B0%258F%25E5%2585%2594%25E5%25AD%2590%25E4%25B9%2596%25E4%25B9%2596%26music_url%3Dhttp%"
             "253A%252F%252F127.0.0.1%252Fa.mp3%26" +
             sixPairs,
         "VdS1D6H6oAo5GtOQRh3mhFk3SbE=", commonFragment + "VdS1D6H6oAo5GtOQRh3mhFk3SbE%3D"},
        {"follow",
         SigMutableURLRequest::withFriendName("http://open.t.qq.com/api/friends/add", kTencent, access, "",
                                              "mowlo_story"),
         "POST&http%3A%2F%2Fopen.t.qq.com%2Fapi%2Ffriends%2Fadd&format%3Djson%26name%3Dmowlo_story%26" +
             sixPairs,
         "IOdD0fCAYjMBG01rqTe2ctUgCa4=",
         "format=json&name=mowlo_story&" + commonFragment + "IOdD0fCAYjMBG01rqTe2ctUgCa4%3D"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // These factories make their own nonce and timestamp, so both are replaced before the
        // first signature is made.
        c.signer.setNonceAndTimestamp("4567890", "1700000000");
        c.signer.setHTTPMethod("POST");
        EXPECT_EQ(c.signer.signatureBaseString(), c.base);
        c.signer.prepare();
        EXPECT_EQ(c.signer.signature(), c.signature);
        EXPECT_FALSE(c.signer.valueForHTTPHeaderField("Authorization"));
        EXPECT_EQ(c.signer.getURLParmas(), c.fragment);
    }

    // The default rule with a status signs "source" (the Sina Weibo app key) and "status", and carries the
    // standard header.
    core::Config::shared().set("weibo.sina.app_key", "5550001");
    auto status = SigMutableURLRequest::withStatus("https://api.example.org/2/statuses/update.json", kTencent,
                                                   RelayOAuthToken{"tk", "ts", "", ""}, "", "hi there!");
    status.setNonceAndTimestamp("n-1", "1700000000");
    status.setHTTPMethod("POST");
    // source and status sort after the oauth_ names, and "hi there!" becomes hi%20there%21 as a
    // value and hi%2520there%2521 in the list.
    EXPECT_EQ(
        status.signatureBaseString(),
        "POST&https%3A%2F%2Fapi.example.org%2F2%2Fstatuses%2Fupdate.json&oauth_consumer_key%3D801372645%"
        "26oauth_nonce%3Dn-1%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_"
        "token%3Dtk%26oauth_version%3D1.0%26source%3D5550001%26status%3Dhi%2520there%2521");
    status.prepare();
    // The header keeps an order of its own, realm first, and is not sorted. An empty realm is
    // still written, the signature is percent-encoded, and source and status are absent, since
    // they belong to the call and not to OAuth.
    EXPECT_EQ(status.valueForHTTPHeaderField("Authorization"),
              "OAuth realm=\"\", oauth_consumer_key=\"801372645\", oauth_token=\"tk\", "
              "oauth_signature_method=\"HMAC-SHA1\", oauth_signature=\"fq6wc11jNo%2BEKeRx4k6og2sKSTw%3D\", "
              "oauth_timestamp=\"1700000000\", oauth_nonce=\"n-1\", oauth_version=\"1.0\"");
}

// A token step to another host than the Tencent host goes out as a POST, so it must be signed as one: a
// signature over "GET&..." would not verify at the service.
TEST_F(SigMutableURLRequestTest, ATokenStepIsSignedWithTheMethodItIsSentWith) {
    // The factory leaves the method at GET, so a POST in the checks below can only come from
    // signedRequest().
    auto other = SigMutableURLRequest::withNonce("https://api.example.org/oauth/request_token", kTencent,
                                                 std::nullopt, "", "n-2", "1700000000");
    // Works on the signer itself, not on a copy: it sets the method and signs, and the later
    // checks read the result from the same object.
    auto request = RelayOAuthSharer::signedRequest(other);
    EXPECT_EQ(request->requestMethod(), "POST");
    EXPECT_EQ(other.signatureBaseString().rfind("POST&", 0), 0u);
    // Computed independently over "POST&https%3A%2F%2Fapi.example.org%2Foauth%2Frequest_token&...".
    EXPECT_EQ(other.signature(), "PogoeJFmFTrU9EqdEo0L3w/T68U=");
    const auto headers = request->requestHeaders();
    const auto header = headers.find("Authorization");
    ASSERT_NE(header, headers.end());
    EXPECT_NE(header->second.find("oauth_signature=\"" + relay_oauth::encode(other.signature()) + "\""),
              std::string::npos);

    // The address brings a query of its own to show that it does not survive: in the URL checked
    // below, x=1 is replaced by the OAuth fragment.
    auto tencent = SigMutableURLRequest::withNonce("http://open.t.qq.com/cgi-bin/request_token?x=1", kTencent,
                                                   std::nullopt, "", "4567890", "1700000000");
    auto get = RelayOAuthSharer::signedRequest(tencent);
    EXPECT_EQ(get->requestMethod(), "GET");
    EXPECT_EQ(tencent.signatureBaseString().rfind("GET&", 0), 0u);
    EXPECT_EQ(get->url(), "http://open.t.qq.com/cgi-bin/request_token?" + tencent.getURLParmas());
}

TEST_F(SigMutableURLRequestTest, FragmentsCarryTheCallbackOrTheTokenAndVerifier) {
    auto request = SigMutableURLRequest::withNonce("https://open.t.qq.com/cgi-bin/request_token", kTencent,
                                                   std::nullopt, "", "4567890", "1700000000");
    EXPECT_EQ(
        request.getURLParmas(),
        "oauth_callback=https%3A%2F%2Fitunes.apple.com%2Fapp%2Fid0&oauth_consumer_key=801372645&oauth_nonce="
        "4567890&oauth_signature_method=HMAC-SHA1&oauth_timestamp=1700000000&oauth_version=1.0&oauth_"
        "signature=FMnzLZJDOR0rXmd3ZIQiEfBw0KQ%3D");
    // With a token the callback gives way to oauth_token. The verifier comes last, after the
    // signature, although it was signed in its sorted place between oauth_token and oauth_version.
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
    // A version 4 UUID in capitals: the third group starts with 4 and the fourth with 8, 9, A or
    // B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (int i = 0; i < 200; ++i) {
        auto tencent =
            SigMutableURLRequest::withURL("http://open.t.qq.com/api/t/add", kTencent, std::nullopt, "");
        ASSERT_TRUE(std::all_of(tencent.nonce().begin(), tencent.nonce().end(), ::isdigit))
            << tencent.nonce();
        const long value = std::stol(tencent.nonce());
        EXPECT_GE(value, 123400);
        // The bound is 9999999 and excluded, so the largest nonce is 9999998.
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
    // The comparison stops at the opening quote of the signature, because nonce and timestamp are
    // fresh here and what follows differs from run to run.
    EXPECT_EQ(header->rfind("OAuth realm=\"\", oauth_consumer_key=\"801372645\", oauth_token=\"tk\", "
                            "oauth_signature_method=\"HMAC-SHA1\", oauth_signature=\"",
                            0),
              0u)
        << *header;
}

TEST_F(SigMutableURLRequestTest, MultipartBodiesAreNotSignedFormBodiesAre) {
    // Makes a new signer for each content type, so the two calls differ in that header alone;
    // nothing needs to be signed.
    const auto baseWithBody = [](const char* contentType) {
        auto r =
            SigMutableURLRequest::withNonce("http://example.org/up", kTencent, std::nullopt, "", "n", "1");
        r.setHTTPMethod("POST");
        r.setValueForHTTPHeaderField(contentType, "Content-Type");
        r.setHTTPBody("status=a%20b");
        return r.signatureBaseString();
    };
    EXPECT_EQ(baseWithBody("multipart/form-data; boundary=x").find("status"), std::string::npos);
    // The body is decoded before it joins the list: a%20b is the value "a b", encoded as a%20b and
    // then a%2520b. Without the decoding it would read a%252520b.
    EXPECT_NE(baseWithBody("application/x-www-form-urlencoded").find("status%3Da%2520b"), std::string::npos);
}

TEST(RelayOAuthTokenTest, ReadsOnlyCompleteUnambiguousReplies) {
    auto token =
        RelayOAuthToken::fromReplyBody("oauth_token=a&oauth_token_secret=b&oauth_callback_confirmed=true");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->key, "a");
    EXPECT_EQ(token->secret, "b");
    // Refused are a reply with only one half of the pair, one that gives a key twice so that
    // neither value can be preferred, an empty body and an error reply.
    for (const char* bad :
         {"oauth_token=a", "oauth_token_secret=b", "oauth_token=a&oauth_token=c&oauth_token_secret=b", "",
          "oauth_problem=nonce_used"}) {
        EXPECT_FALSE(RelayOAuthToken::fromReplyBody(bad)) << bad;
    }
}

} // namespace
