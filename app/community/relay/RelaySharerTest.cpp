// The share item and the sharer base: the offline form of an item, which kinds pass, and the completion
// hook that announces a finished Weibo share once per sharer.
#include <gtest/gtest.h>

#include "app/community/relay/RelayWeiboSharers.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

TEST(RelayItemTest, TheOfflineFormKeepsTextFieldsAndCustomValuesOnly) {
    RelayItem item = RelayItem::itemWithMusicURL("http://a.example.com/1.mp3", "标题", "作者", "正文");
    item.tags = "t1";
    item.setCustomValue("改过的", "status");
    item.setCustomValue("1", "followMe");
    item.data = "bytes";
    const RelayItem back = RelayItem::itemFromDictionary(item.dictionaryRepresentation());
    EXPECT_EQ(back.shareType, RelayItem::kMusic);
    EXPECT_EQ(back.URL, "http://a.example.com/1.mp3");
    EXPECT_EQ(back.title, "标题");
    EXPECT_EQ(back.text, "正文");
    EXPECT_EQ(back.tags, "t1");
    EXPECT_EQ(back.customValueForKey("status"), "改过的");
    EXPECT_TRUE(back.customBoolForSwitchKey("followMe"));
    EXPECT_TRUE(back.author.empty());
    EXPECT_TRUE(back.data.empty());
    // An empty value removes the key.
    item.setCustomValue("", "status");
    EXPECT_FALSE(item.hasCustomValue("status"));
    // Damaged dictionaries give an undefined item, never a crash.
    EXPECT_EQ(RelayItem::itemFromDictionary(core::Json::array()).shareType, 0);
    EXPECT_EQ(RelayItem::itemFromDictionary({{"shareType", 99}, {"URL", 5}}).shareType, 0);
}

TEST(RelayItemTest, EachKindNeedsItsField) {
    auto picture = ui::Image::draw(ui::Size{4, 4}, 1, [](cairo_t*) {});
    struct Case {
        const char* name;
        RelayItem item;
        bool valid;
        bool sinaCanShare;
    };
    RelayItem undefined;
    undefined.shareType = 0;
    const Case cases[] = {
        {"link", RelayItem::itemWithURL("http://a.example.com"), true, true},
        {"link without address", RelayItem::itemWithURL(""), false, true},
        {"text", RelayItem::itemWithText("x"), true, true},
        {"image", RelayItem::itemWithImage(picture, "t"), true, true},
        {"image without picture", RelayItem::itemWithImage("missing-picture.png", "t"), false, true},
        {"file", RelayItem::itemWithFile("d", "f.txt", "text/plain", "t"), true, false},
        {"music", RelayItem::itemWithMusicURL("http://a.example.com/1.mp3", "t", "a", "x"), false, false},
        {"undefined", undefined, false, false},
    };
    auto sina = RelaySina::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.validateItem(), c.valid);
        EXPECT_EQ(sina->canShareType(c.item.shareType), c.sinaCanShare);
    }
}

class RelayCompletionTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RelayActivityIndicator::resetHistory();
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kWeiboShareSuccessNotification,
            [this](const core::Notification& n) { announced.push_back(n.userInfo.value("weiboType", "")); }));
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kShareCountReportNotification, [this](const core::Notification&) { ++countReports; }));
    }
    void TearDown() override {
        tokens.clear();
        RelayActivityIndicator::resetHistory();
        UiTest::TearDown();
    }
    std::vector<core::ObserverToken> tokens;
    std::vector<std::string> announced;
    int countReports = 0;
};

TEST_F(RelayCompletionTest, EachSharerAnnouncesItsFirstCompletionOnly) {
    auto sharer = RelaySina::create();
    sharer->sendDidFinish();
    sharer->sendDidFinish(); // the follow request completes too
    EXPECT_EQ(announced, std::vector<std::string>{"新浪微博"});
    EXPECT_EQ(countReports, 1);
    EXPECT_EQ(RelayActivityIndicator::history(), (std::vector<std::string>{"Saved!", "Saved!"}));

    // A sharer made for a later share announces its own first completion.
    auto later = RelayTencent::create();
    later->sendDidFinish();
    EXPECT_EQ(announced, (std::vector<std::string>{"新浪微博", "腾讯微博"}));
    EXPECT_EQ(countReports, 2);
}

TEST_F(RelayCompletionTest, TheCampaignPopUpSilencesLaterCompletions) {
    // The campaign's owner answers the announcement at once, as the player's share handler does.
    auto answer = core::NotificationCenter::defaultCenter().addObserver(
        kWeiboShareSuccessNotification, [](const core::Notification&) {
            core::NotificationCenter::defaultCenter().post(kWeiboShareAlertSuccessNotification);
        });
    auto sharer = RelaySina::create();
    sharer->sendDidFinish();
    EXPECT_TRUE(sharer->showAlert());
    sharer->sendDidFinish();
    EXPECT_EQ(RelayActivityIndicator::history(), std::vector<std::string>{"Saved!"});
    EXPECT_EQ(countReports, 1);
}

} // namespace
