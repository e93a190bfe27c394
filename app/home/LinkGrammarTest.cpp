// The link grammar: every form gives its type and fields; every malformed link gives 0.
#include <gtest/gtest.h>

#include "app/home/MWHomeBannerData.h"

namespace {

struct Case {
    const char* link;
    int type;
    int32_t mainID = 0;
    const char* name = "";
    int32_t typeID = 0;
    int32_t ageID = 0;
    int32_t subID = 0;
    const char* desc = "";
    const char* begin = "";
    const char* end = "";
    const char* realURL = "";
};

TEST(LinkGrammar, EachFormGivesItsTypeAndFields) {
    const Case cases[] = {
        {"self://mainlist/12/Radio/radio", 1, 12, "Radio"},
        {"self://mainlist/3/New/newstory", 2, 3, "New"},
        {"self://mainlist/4/Top/rankstory", 3, 4, "Top"},
        {"self://mainlist/5/Best/collection", 4, 5, "Best"},
        {"self://mainlist/6/Learn/course", 18, 6, "Learn"},
        {"self://mainlist/7/Other/unknown", 0, 7, "Other"}, // unknown kind: fields kept, opens nothing
        {"SELF://mainlist/8/Caps/newstory", 2, 8, "Caps"},  // the head is compared in lower case
        {"self://radio/9/Live", 5, 9, "Live"},
        {"self://radio/9", 5},
        {"self://radio", 5},
        {"self://album/0/21/Album/2", 6, 21, "Album", 0, 2},
        {"self://album/2/22/Video album/3", 6, 22, "Video album", 2, 3},
        {"self://collection/0/31/Set", 7, 31, "Set"},
        {"self://albumlist/1/3/41/Category", 8, 41, "Category", 1, 3},
        {"self://babyshow/rank/51/Rank/2/7", 9, 51, "Rank", 2, 0, 7},
        {"self://babyshow/game/61/Game/About/2014-01-02 03:04:05/2014-02-01 00:00:00/8", 10, 61, "Game", 0, 0,
         8, "About", "2014-01-02 03:04:05", "2014-02-01 00:00:00"},
        {"self://babyshow/game/detail/71", 11, 71},
        {"self://babyshow/page/81", 12, 81},
        {"self://operation/91/Event", 13, 91, "Event"},
        {"self://operation/otherapp", 16},
        {"self://course/Parents", 17, 0, "Parents"},
        {"self://album/0/12abc/Leading digits/1", 6, 12, "Leading digits", 0, 1}, // leading digits count
        {"webview://https://example.com/a", 14, 0, "", 0, 0, 0, "", "", "", "https://example.com/a"},
        {"WebView://http://example.com/b", 14, 0, "", 0, 0, 0, "", "", "", "http://example.com/b"},
        {"webbrowser://https://example.com/c", 15, 0, "", 0, 0, 0, "", "", "", "https://example.com/c"},
    };
    for (const auto& c : cases) {
        MWHomeBannerData d;
        d.openURL = c.link;
        EXPECT_EQ(d.type(), c.type) << c.link;
        EXPECT_EQ(d.mainID, c.mainID) << c.link;
        EXPECT_EQ(d.name, c.name) << c.link;
        EXPECT_EQ(d.typeID, c.typeID) << c.link;
        EXPECT_EQ(d.ageID, c.ageID) << c.link;
        EXPECT_EQ(d.subID, c.subID) << c.link;
        EXPECT_EQ(d.desc, c.desc) << c.link;
        EXPECT_EQ(d.subBeginTime, c.begin) << c.link;
        EXPECT_EQ(d.subEndTime, c.end) << c.link;
        EXPECT_EQ(d.realURL, c.realURL) << c.link;
    }
}

TEST(LinkGrammar, MalformedLinksGiveZeroAndNoFields) {
    const std::string longName(MWHomeBannerData::kMaxOpenURLLength, 'x');
    const std::string cases[] = {
        "",
        "self:",
        "self://",
        "self://mainlist/1/Name",                // too few segments
        "self://mainlist/1/Name/newstory/extra", // too many
        "self://MAINLIST/1/Name/newstory",       // path words are compared exactly
        "self://mainlist/abc/Name/newstory",     // non-numeric id
        "self://mainlist//Name/newstory",        // missing id
        "self://album/0/21/Album",               // album without age
        "self://album/x/21/Album/2",             // non-numeric type
        "self://collection/0/31",                // collection without name
        "self://albumlist/1/3/41",               // category without name
        "self://babyshow",                       // babyshow alone
        "self://babyshow/rank/51/Rank/2",        // rank without kind
        "self://babyshow/game/61/Game",          // game with four segments but no "detail"
        "self://babyshow/game/detail",           // game detail with three segments
        "self://babyshow/game/info/71",          // four segments, third not "detail"
        "self://babyshow/page",                  // page without user
        "self://babyshow/other/1",               // unknown babyshow form
        "self://operation/otherapps",            // two segments, not "otherapp"
        "self://operation/91/Event/more",        // too many
        "self://course",                         // course without name
        "self://course/a/b",                     // too many
        "self://unknown/1",                      // unknown form
        "self://mainlist/1/Name//newstory",      // a second "//" in the path
        "self:/mainlist/1/Name/newstory",        // no "//"
        "webview://ftp://example.com/",          // other schemes
        "webview://javascript:alert(1)",
        "webview://file:///etc/passwd",
        "webview://",
        "webbrowser://mailto:someone@example.com",
        "webbrowser://",
        "http://example.com/", // a bare address is no link
        "ftp://example.com/",
        "self://mainlist/1/Line\nbreak/newstory", // control characters
        "self://course/" + longName,              // over-long
    };
    for (const auto& link : cases) {
        MWHomeBannerData d;
        d.openURL = link;
        EXPECT_EQ(d.type(), 0) << link;
        EXPECT_EQ(d.mainID, 0) << link;
        EXPECT_EQ(d.name, "") << link;
        EXPECT_EQ(d.realURL, "") << link;
    }
}

TEST(LinkGrammar, FieldsAreParsedAnewAtEveryCall) {
    MWHomeBannerData d;
    d.openURL = "self://album/2/22/First/3";
    ASSERT_EQ(d.type(), 6);
    d.openURL = "self://babyshow/page/5";
    EXPECT_EQ(d.type(), 12);
    EXPECT_EQ(d.mainID, 5);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.typeID, 0);
    EXPECT_EQ(d.ageID, 0);
}

TEST(LinkGrammar, TemporaryRecords) {
    EXPECT_EQ(MWHomeBannerData::dataWithPushNotificationUserInfo({{"cmd", 5}}), nullptr);
    EXPECT_EQ(MWHomeBannerData::dataWithPushNotificationUserInfo({{"other", "self://course/a"}}), nullptr);
    EXPECT_EQ(MWHomeBannerData::dataWithPushNotificationUserInfo(core::Json::array()), nullptr);
    auto push = MWHomeBannerData::dataWithPushNotificationUserInfo({{"cmd", "self://course/a"}});
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->bannerType(), MWHomeBannerData::OriginPush);
    EXPECT_EQ(push->type(), 17);

    auto activity = MWHomeBannerData::dataWithMWActivityUrlData({"webview://https://example.com", "Page"});
    EXPECT_EQ(activity->bannerType(), MWHomeBannerData::OriginActivity);
    EXPECT_EQ(activity->webTitle, "Page");
    EXPECT_EQ(activity->type(), 14);
    EXPECT_NE(activity->description().find("<type:14>"), std::string::npos);
    EXPECT_NE(activity->description().find("<realURL:https://example.com>"), std::string::npos);
}

} // namespace
