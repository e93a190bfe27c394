// The share panels driven as a person would: the bottom panel's items, layout and slides, the delegate
// contract (told once, cleared on close), the application-share card, the QR card and the upload panel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/community/MWQuickMarkView.h"
#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

class RecordingShareDelegate : public MWShareViewDelegate {
public:
    void shareItemClick(int tag) override { tags.push_back(tag); }
    std::vector<int> tags;
};

// Also answers the optional cancel.
class CancellingShareDelegate : public RecordingShareDelegate {
public:
    void shareItemCancel() override { ++cancels; }
    int cancels = 0;
};

class MWShareViewTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
        MWShareView::destroyInstance();
    }
    void TearDown() override {
        MWShareView::destroyInstance();
        MWSharePreparingView::destroyInstance();
        UiTest::TearDown();
    }
    static std::vector<int> tagsOf(const MWShareView& panel) {
        std::vector<int> tags;
        for (const auto& b : panel.itemButtons())
            tags.push_back(b->tag());
        return tags;
    }
    static std::shared_ptr<ui::Button> button(const MWShareView& panel, int tag) {
        for (const auto& b : panel.itemButtons())
            if (b->tag() == tag) return b;
        return nullptr;
    }
};

TEST_F(MWShareViewTest, EightTargetsInTwoRowsSlideUpFromBelowTheScreen) {
    auto panel = MWShareView::sharedInstance();
    EXPECT_EQ(panel, MWShareView::sharedInstance());
    panel->show();
    EXPECT_EQ(panel->viewHeight(), 240);
    EXPECT_EQ(tagsOf(*panel), (std::vector<int>{889, 890, 891, 892, 893, 894, 895, 896}));
    EXPECT_EQ(button(*panel, 889)->frame(), ui::Rect(18, 50, 57, 57));
    EXPECT_EQ(button(*panel, 892)->frame(), ui::Rect(243, 50, 57, 57));
    EXPECT_EQ(button(*panel, 893)->frame(), ui::Rect(18, 142, 57, 57));
    EXPECT_EQ(button(*panel, 896)->currentImageName(), "icon_8.png");
    // Each target's picture button answers to its name, as the label under it reads.
    EXPECT_EQ(button(*panel, 889)->accessibilityLabel(), "微信好友");
    EXPECT_EQ(button(*panel, 896)->accessibilityLabel(), "二维码");
    for (const char* title :
         {"分享到", "微信好友", "朋友圈", "QQ好友", "QQ空间", "新浪微博", "腾讯微博", "短信", "二维码"}) {
        EXPECT_TRUE(TestDriver::findView(title, panel)) << title;
    }

    advance(0.3);
    EXPECT_EQ(panel->shareView()->frame(), ui::Rect(0, 240, 320, 240));
    EXPECT_DOUBLE_EQ(panel->maskView()->alpha(), 0.5);
    EXPECT_EQ(panel->superview(), window);
}

TEST_F(MWShareViewTest, SevenTargetsForOneShowingThenTheDelegateIsForgotten) {
    auto delegate = std::make_shared<RecordingShareDelegate>();
    auto panel = MWShareView::sharedInstance();
    panel->modifyItems();
    panel->setShareDelegate(delegate);
    panel->show();
    advance(0.3);
    EXPECT_EQ(tagsOf(*panel), (std::vector<int>{889, 890, 891, 892, 893, 894, 895}));
    EXPECT_EQ(panel->viewHeight(), 240); // seven items still take two rows
    EXPECT_EQ(button(*panel, 895)->frame(), ui::Rect(168, 142, 57, 57));

    ASSERT_TRUE(TestDriver::tap(button(*panel, 893)));
    EXPECT_EQ(delegate->tags, std::vector<int>{893});
    advance(0.3);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(panel->shareDelegate());
    EXPECT_EQ(panel->shares().size(), 8u);

    // The next showing without a delegate reports the tap to nobody, and shows all eight again.
    panel->show();
    advance(0.3);
    EXPECT_EQ(tagsOf(*panel).size(), 8u);
    ASSERT_TRUE(TestDriver::tap(button(*panel, 896)));
    EXPECT_EQ(delegate->tags, std::vector<int>{893});
    advance(0.3);
    EXPECT_FALSE(panel->superview());
}

TEST_F(MWShareViewTest, TapOnTheDarkAreaClosesAndTellsOnlyADelegateThatListens) {
    auto panel = MWShareView::sharedInstance();
    auto listening = std::make_shared<CancellingShareDelegate>();
    panel->setShareDelegate(listening);
    panel->show();
    advance(0.3);
    ASSERT_TRUE(TestDriver::tapAt(ui::Point{160, 100}));
    EXPECT_EQ(listening->cancels, 1);
    EXPECT_TRUE(listening->tags.empty());
    advance(0.3);
    EXPECT_FALSE(panel->superview());

    // A delegate without the optional operation: the panel still closes.
    auto plain = std::make_shared<RecordingShareDelegate>();
    panel->setShareDelegate(plain);
    panel->show();
    advance(0.3);
    ASSERT_TRUE(TestDriver::tapAt(ui::Point{160, 100}));
    advance(0.3);
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(plain->tags.empty());
}

TEST_F(MWShareViewTest, WithoutAWindowNothingIsShown) {
    window.reset();
    ui::Application::reset();
    auto panel = MWShareView::sharedInstance();
    panel->show();
    advance(0.3);
    EXPECT_FALSE(panel->superview());
}

TEST_F(MWShareViewTest, ApplicationCardFadesAndKeepsItsItemsWhenClosed) {
    auto card = std::make_shared<MWApplicationShareView>(ui::Rect(0, 0, 320, 480));
    auto delegate = std::make_shared<CancellingShareDelegate>();
    card->setShareDelegate(delegate);
    card->show();
    EXPECT_NEAR(card->presentationAlpha(), 0, 0.01);
    advance(0.6);
    EXPECT_DOUBLE_EQ(card->alpha(), 1);
    EXPECT_EQ(card->cardView()->frame(), ui::Rect(27.5, 116.5, 265, 247));
    EXPECT_EQ(card->closeButton()->frame(), ui::Rect(278.5, 102.5, 27, 27));
    EXPECT_EQ(button(*card, 889)->frame(), ui::Rect(24, 90, 45, 45));
    EXPECT_EQ(button(*card, 896)->frame(), ui::Rect(198, 165, 45, 45));
    EXPECT_TRUE(TestDriver::findView("喜欢我吗？快把我分享给好友吧！", card));

    ASSERT_TRUE(TestDriver::tap(button(*card, 896)));
    EXPECT_EQ(delegate->tags, std::vector<int>{896});
    advance(0.6);
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(card->shareDelegate());

    card->modifyItems();
    card->show();
    advance(0.6);
    ASSERT_TRUE(TestDriver::tap(card->closeButton()));
    advance(0.6);
    EXPECT_FALSE(card->superview());
    EXPECT_EQ(card->shares().size(), 7u); // the card does not restore its items
}

TEST_F(MWShareViewTest, QuickMarkCardClosesWithItsButton) {
    auto card = std::make_shared<MWQuickMarkView>(ui::Rect(0, 0, 320, 480));
    window->addSubview(card);
    EXPECT_EQ(card->cardView()->frame(), ui::Rect(28, 108, 264, 264));
    EXPECT_TRUE(TestDriver::findView("扫码分享给好友", card));
    EXPECT_TRUE(TestDriver::findView("建议使用微信扫描", card));
    ASSERT_TRUE(TestDriver::tap(card->closeButton()));
    EXPECT_FALSE(card->superview());
}

class RecordingCancel : public MWSharePreparingViewDelegate {
public:
    void cancelDidClick() override { ++cancels; }
    int cancels = 0;
};

TEST_F(MWShareViewTest, UploadPanelShowsProgressFailureAndCancel) {
    auto panel = MWSharePreparingView::sharedInstance();
    auto delegate = std::make_shared<RecordingCancel>();
    panel->setDelegate(delegate);
    panel->setUploadProgress(0.7);
    panel->showFail();
    panel->showView(); // a new upload starts from nothing
    EXPECT_EQ(panel->superview(), window);
    EXPECT_EQ(panel->waitLabel()->text(), "分享需要上传,请耐心等待~");
    EXPECT_FLOAT_EQ(panel->uploadProgress()->progress(), 0);

    struct Case {
        double given;
        float shown;
    };
    for (const Case& c : {Case{0.25, 0.25f}, Case{1.5, 1.0f}, Case{-3, 0.0f},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.0f}}) {
        panel->setUploadProgress(c.given);
        EXPECT_FLOAT_EQ(panel->uploadProgress()->progress(), c.shown) << c.given;
    }

    panel->showFail();
    EXPECT_EQ(panel->waitLabel()->text(), "分享上传遇到错误,请稍后重试~");
    EXPECT_EQ(panel->superview(), window);

    EXPECT_EQ(panel->cancelButton()->frame(), ui::Rect(123, 280, 74, 28));
    ASSERT_TRUE(TestDriver::tapButton("取  消"));
    EXPECT_EQ(delegate->cancels, 1);
    panel->hideView();
    EXPECT_FALSE(panel->superview());
}

} // namespace
