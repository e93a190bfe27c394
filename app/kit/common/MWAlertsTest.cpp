/*
 * Drives the download message bar, the progress alert, the naming alert and the alert with user
 * information through a test window and a stepped clock, then checks the naming rules as plain
 * functions. The bar and the progress alert are shared instances that live beyond a single test,
 * so the fixture destroys both after each one. Times in the bar tests add up from the first
 * message, each advance continuing where the last one stopped. Clicks come back through small
 * recording delegates.
 */
#include <gtest/gtest.h>

#include "app/kit/common/MWCustomAlertView.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

class AlertsTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
    }
    // The shared views go first, while the window and the rest of the base fixture are still
    // there. Left alive, a bar or a delegate from one test would show up in the next.
    void TearDown() override {
        MWDownLoadAlertView::destroySharedAlertView();
        MWShowAllDownloaAlert::destroySharedInstance();
        ui::UiTest::TearDown();
    }
    // The three steps a screen takes to show a message.
    static void toast(const std::string& text) {
        MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(text);
        MWDownLoadAlertView::showAlert();
    }
    // Looks the bar up afresh on each call, since it is removed after sliding away and a later
    // message builds another. Null means that no bar is up.
    static std::shared_ptr<ui::View> bar() {
        return MWDownLoadAlertView::sharedAlertView()->viewWithTag(MWDownLoadAlertView::kBarTag);
    }
};

TEST_F(AlertsTest, TextBarSlidesDownStaysThreeSecondsAndLeaves) {
    toast("已加入下载列表");
    auto shared = MWDownLoadAlertView::sharedAlertView();
    EXPECT_EQ(shared->superview(), window);
    // The shared view covers just the top 20 points. The bar comes to rest at y 20 inside it,
    // which is directly below this frame.
    EXPECT_EQ(shared->frame(), ui::Rect(0, 0, 320, 20));
    ASSERT_TRUE(bar());
    EXPECT_TRUE(shared->tipShow());
    EXPECT_EQ(bar()->alpha(), 0.8);
    auto label = std::dynamic_pointer_cast<ui::Label>(bar()->viewWithTag(MWDownLoadAlertView::kLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "已加入下载列表");
    EXPECT_EQ(label->font(), ui::Font::system(13));

    advance(0.5);
    EXPECT_EQ(bar()->frame(), ui::Rect(0, 20, 320, 20)); // below the status bar
    // The three seconds count from the end of the slide down: 0.5 s down plus 3 s puts the
    // departure at 3.5 s, so at 3.4 s the bar has not moved.
    advance(2.9);
    EXPECT_TRUE(shared->tipShow()); // 3.4 s: not yet leaving
    EXPECT_EQ(bar()->frame().y(), 20);
    advance(0.9); // the driver runs due work in 0.05 s steps: allow a step per stage
    EXPECT_FALSE(bar());
    EXPECT_FALSE(shared->tipShow());
}

TEST_F(AlertsTest, ASecondMessageReplacesTheTextAndRestartsTheWait) {
    toast("第一条");
    advance(1.0);
    toast("第二条");
    auto shared = MWDownLoadAlertView::sharedAlertView();
    EXPECT_EQ(shared->subviews().size(), 1u); // the same bar, new text
    EXPECT_EQ(shared->currentText(), "第二条");
    EXPECT_EQ(window->subviews().size(), 1u); // adding again only brought it to the front

    // The first message alone would leave at 3.5 s. The second came at 1.0 s with the bar already
    // down, so its three seconds end at 4.0 s.
    advance(2.9); // 3.9 s: the first message would have left by now
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->frame().y(), 20);
    advance(0.2); // 4.1 s: 3 s after the second message it slides away
    ASSERT_TRUE(bar());
    EXPECT_LT(bar()->frame().y(), 20);
    advance(0.5);
    EXPECT_FALSE(bar());
}

TEST_F(AlertsTest, AMessageWhileTheBarSlidesAwayComesDownAgain) {
    toast("第一条");
    // At 3.7 s the old bar is partly out, and its end-of-slide step is still due. That step must
    // not remove the bar of the second message.
    advance(3.7); // sliding away since 3.5 s
    toast("第二条");
    ASSERT_TRUE(bar());
    EXPECT_EQ(MWDownLoadAlertView::sharedAlertView()->currentText(), "第二条");
    advance(0.5); // the old bar's slide ends: the new bar stays
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->frame().y(), 20);
    // 3.4 s after the second message, which gets a full slide and wait of its own; the next 0.9 s
    // takes it past the end.
    advance(2.9);
    EXPECT_TRUE(bar());
    advance(0.9);
    EXPECT_FALSE(bar());
}

// Counts the calls instead of setting a flag, so that a cancel reported twice is noticed.
struct CancelCounter : allDownloadDelegate {
    int cancels = 0;
    void cancelAllDownloadRequest() override { ++cancels; }
};

TEST_F(AlertsTest, ProgressAlertShowsTruncatedPercentAndClosesAtOne) {
    auto alert = MWShowAllDownloaAlert::sharedInstance();
    alert->showAlert();
    auto shown = ui::Application::shared().topAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "正在下载");
    EXPECT_EQ(shown->buttonTitleAtIndex(0), "取消");
    // The progress bar is hung in the alert itself, so its frame below can be compared directly
    // with those of the alert's buttons.
    EXPECT_EQ(alert->progressView()->superview(), shown);
    EXPECT_EQ(alert->percentLabel()->frame(), ui::Rect(220, 15, 40, 30));
    // The bar lies inside the alert, under its title and above "取消", which stays free to be tapped.
    const ui::Rect bar = alert->progressView()->frame();
    EXPECT_EQ(bar.x(), 30);
    EXPECT_EQ(bar.width(), 225);
    EXPECT_GT(bar.height(), 0);
    EXPECT_LE(bar.height(), 10);
    EXPECT_GE(bar.y(), 40);
    const ui::Rect cancel = shown->buttons()[0]->frame();
    EXPECT_LE(bar.maxY(), cancel.y());
    EXPECT_LE(cancel.maxY(), shown->bounds().height());
    EXPECT_EQ(alert->percentLabel()->textColor(), ui::Color::black());

    struct Step {
        float progress;
        const char* text;
        bool open;
    };
    // The steps run on one alert, so 1.0 has to come last: it closes the alert. 0.999 is 99.9
    // percent and is cut to "99%", so "100%" does not appear while the alert is still open.
    for (Step s : {Step{0.0f, "0%", true}, Step{0.5f, "50%", true}, Step{0.999f, "99%", true},
                   Step{1.0f, "100%", false}}) {
        alert->setDownloadProgress(s.progress);
        EXPECT_EQ(alert->percentLabel()->text(), s.text);
        EXPECT_EQ(alert->progressView()->progress(), s.progress);
        // The alert was fetched before the loop and is held here, so it can still be asked once it
        // has left the screen.
        EXPECT_EQ(shown->isVisible(), s.open) << s.progress;
    }
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
}

TEST_F(AlertsTest, CancellingTheProgressAlertTellsTheDelegateOnce) {
    auto delegate = std::make_shared<CancelCounter>();
    auto alert = MWShowAllDownloaAlert::sharedInstance();
    alert->setDelegate(delegate);
    alert->showAlert();
    alert->showAlert(); // a second build replaces the first on screen
    EXPECT_EQ(ui::Application::shared().visibleAlerts().size(), 1u);
    // Replacing the alert on screen takes the first one down without counting as a cancel by the
    // user.
    EXPECT_EQ(delegate->cancels, 0);

    alert->setDownloadProgress(0.3f);
    // A finger on "取消": the window hit-tests the tap to the button, not to the bar above it.
    auto shown = ui::Application::shared().topAlert();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(TestDriver::tap(shown->buttons()[0]));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
    alert->setDownloadProgress(1.0f); // late progress after the cancel: harmless, no second call
    EXPECT_EQ(delegate->cancels, 1);

    MWShowAllDownloaAlert::destroySharedInstance();
    // The old instance is still held by the local pointer, so its address cannot be reused and the
    // comparison really tells a new object from the old one.
    EXPECT_NE(MWShowAllDownloaAlert::sharedInstance(), alert);
}

// Copies what it needs during the click, while the alert is at hand. The typed text comes from the
// alert's last subview, so it is that of the field added last; when that view is not a text field,
// the text stays as it was.
struct ClickRecorder : ui::AlertViewDelegate {
    std::vector<int> clicks;
    std::string typed;
    core::Json info;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
        clicks.push_back(index);
        if (auto f = std::dynamic_pointer_cast<ui::TextField>(alert.subviews().back())) {
            typed = f->text();
        }
        info = alert.userInfo();
    }
};

TEST_F(AlertsTest, NamingAlertStacksItsFieldsUnderTheMessage) {
    auto recorder = std::make_shared<ClickRecorder>();
    // A plain alert with the same texts, laid out but not shown, gives the height to measure the
    // fields against.
    auto plain = std::make_shared<ui::AlertView>("新建故事列表", "请输入名称", recorder, "取消",
                                                 std::vector<std::string>{"确定"});
    plain->layoutIfNeeded();
    auto naming = std::make_shared<MWCustomAlertView>("新建故事列表", "请输入名称", recorder, "取消",
                                                      std::vector<std::string>{"确定", "ignored"});
    // One cancel button and one other button: the second title in the list is dropped.
    EXPECT_EQ(naming->numberOfButtons(), 2);
    auto first = std::make_shared<ui::TextField>();
    auto second = std::make_shared<ui::TextField>();
    // A null field is skipped and not counted, which is why two fields are expected after three
    // calls.
    naming->addTextField(nullptr, "nothing");
    naming->addTextField(first, "列表名称");
    naming->addTextField(second, "描述");
    EXPECT_EQ(naming->textFieldCount(), 2);
    EXPECT_EQ(first->borderStyle(), ui::TextBorderStyle::RoundedRect);
    EXPECT_EQ(first->placeholder(), "列表名称");
    naming->show();

    double height = naming->bounds().height();
    // Each field adds 40 points, 30 for itself and 10 for the gap above it, so two fields add 80.
    EXPECT_EQ(height, plain->bounds().height() + 80);
    EXPECT_EQ(naming->center(), (ui::Point{160, 240}));
    auto message = TestDriver::findView("请输入名称", naming);
    ASSERT_TRUE(message);
    double labelBottom = message->frame().maxY();
    EXPECT_EQ(first->frame(), ui::Rect(10, labelBottom + 10, naming->bounds().width() - 20, 30));
    // The second field starts at 50 below the message: a gap of 10, the first field's 30 and
    // another gap of 10.
    EXPECT_EQ(second->frame(), ui::Rect(10, labelBottom + 50, naming->bounds().width() - 20, 30));
    for (auto& b : naming->buttons()) {
        // The buttons keep their distance from the alert's bottom edge, so they move down as the
        // fields make it taller.
        EXPECT_EQ(b->frame().y(), height - 65);
    }

    // Typed into the second field because the recorder reads the last one.
    ASSERT_TRUE(TestDriver::typeText(second, "睡前故事"));
    ASSERT_TRUE(TestDriver::clickAlertButton("确定"));
    // The cancel button has index 0, so the first other button reports 1.
    EXPECT_EQ(recorder->clicks, std::vector<int>{1});
    EXPECT_EQ(recorder->typed, "睡前故事");
}

TEST_F(AlertsTest, UserInfoAlertCarriesItsInformationToTheDelegate) {
    auto recorder = std::make_shared<ClickRecorder>();
    auto alert = std::make_shared<MWAlertView>("删除", "确定删除吗？", recorder, "取消",
                                               std::vector<std::string>{"删除"});
    // Text and number are both stored, to show that each comes back as its own type from inside
    // the click callback.
    alert->setUserInfo({{"folder", "睡前故事"}, {"row", 3}});
    alert->show();
    ASSERT_TRUE(TestDriver::clickAlertButton("删除"));
    EXPECT_EQ(recorder->clicks, std::vector<int>{1});
    EXPECT_EQ(recorder->info["folder"], "睡前故事");
    EXPECT_EQ(recorder->info["row"], 3);
}

TEST(NamingRulesTest, SaveNeedsANonBlankUniqueName) {
    struct Case {
        std::optional<std::string> name;
        bool repeat;
        bool special;
        bool save;        // without the special-character rule
        bool saveSpecial; // with it
    };
    // The repeat and special flags are inputs, not worked out from the name. "故事!" shows the
    // difference between the two forms: it can be saved without the special flag and is refused
    // with it. Blanks around a name do not matter as long as something else is there.
    const Case cases[] = {
        {std::nullopt, false, false, false, false}, {"", false, false, false, false},
        {"   ", false, false, false, false},        {" \t \t", false, false, false, false},
        {"  a", false, false, true, true},          {"故事 ", false, false, true, true},
        {"故事", true, false, false, false},        {"故事!", false, true, true, false},
        {"\n", false, false, true, true}, // only spaces and tabs count as blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("<none>"));
        EXPECT_EQ(MWCustomAlertView::saveBtnState(c.name, c.repeat), c.save);
        EXPECT_EQ(MWCustomAlertView::saveBtnState(c.name, c.repeat, c.special), c.saveSpecial);
    }
}

TEST(NamingRulesTest, WarningTitles) {
    EXPECT_EQ(MWCustomAlertView::alertTitleHasRepeat(true, true), "故事列表名称已经存在！");
    // A repeated name decides the title whatever the first argument is; that argument only chooses
    // between the new and rename titles when nothing repeats.
    EXPECT_EQ(MWCustomAlertView::alertTitleHasRepeat(false, true), "故事列表名称已经存在！");
    EXPECT_EQ(MWCustomAlertView::alertTitleHasRepeat(true, false), "新建故事列表");
    EXPECT_EQ(MWCustomAlertView::alertTitleHasRepeat(false, false), "修改列表名称");
    EXPECT_EQ(MWCustomAlertView::alertTitleIncludeSpecial(true, true), "故事名称已经存在");
    // The first argument outranks the second: the special-character warning appears only when the
    // name is not already taken.
    EXPECT_EQ(MWCustomAlertView::alertTitleIncludeSpecial(true, false), "故事名称已经存在");
    EXPECT_EQ(MWCustomAlertView::alertTitleIncludeSpecial(false, true), "名称只能设定中文、字母或数字");
    EXPECT_EQ(MWCustomAlertView::alertTitleIncludeSpecial(false, false), "故事命名");
}

} // namespace
