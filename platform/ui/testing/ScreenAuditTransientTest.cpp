// The screen audit of a transient view while it is up (ScreenAudit::runFor): an alert's or a toast's own
// window judged with every rule, over the screen as it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/ScreenAuditTestSupport.h"

namespace ui {
namespace {

class ScreenAuditTransientTest : public ScreenAuditTest {
protected:
    void SetUp() override {
        ScreenAuditTest::SetUp();
        window->makeKeyAndVisible();
        // A label of the screen behind that is shortened: the screen's finding, never the transient's.
        auto behind = screenAuditLabel("小兔子乖乖把门开开", Rect(10, 60, 60, 20));
        window->addSubview(behind);
    }
    std::vector<AuditFinding> auditFor(const View& transient, std::optional<AuditRule> rule = {}) {
        std::vector<AuditFinding> out;
        for (auto& f : ScreenAudit().runFor(transient).findings) {
            if (f.severity == AuditSeverity::Error && (!rule || f.rule == *rule)) {
                out.push_back(f);
            }
        }
        return out;
    }
    std::shared_ptr<AlertView> showAlert(const std::string& message) {
        auto alert = std::make_shared<AlertView>("提示", message, std::weak_ptr<AlertViewDelegate>{}, "取消",
                                                 std::vector<std::string>{"确定"});
        alert->show();
        window->layoutIfNeeded();
        for (const auto& w : Application::shared().windows()) {
            w->layoutIfNeeded();
        }
        return alert;
    }
};

TEST_F(ScreenAuditTransientTest, AToastIsJudgedAloneAndShowsItsWholeText) {
    // Two things said, one long: the toast wraps them, none cut.
    auto toast = Toast::show("已加入下载列表\n故事《小兔子乖乖把门开开》下载完成后可以在我的故事里找到");
    auto found = auditFor(*toast);
    EXPECT_TRUE(found.empty()) << describe(found);
    // The screen behind has its own finding, which run() reports and runFor() leaves out.
    auto all = ScreenAudit().run().findings;
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [](const AuditFinding& f) { return f.rule == AuditRule::ShortenedText; }));
}

TEST_F(ScreenAuditTransientTest, ATextOfTheTransientHiddenInFrontIsAFinding) {
    struct Case {
        const char* name;
        bool windowOver; // an opaque window in front of the toast's
        bool alertUnder; // an alert shown after the toast (toasts stand above alerts)
    };
    for (const Case& c :
         {Case{"a centred toast under a window in front", true, false},
          Case{"a centred toast over an alert", false, true}, Case{"a centred toast alone", false, false}}) {
        SCOPED_TRACE(c.name);
        auto toast = Toast::showCentred("收藏成功");
        std::shared_ptr<AlertView> alert;
        if (c.alertUnder) {
            alert = showAlert("确定要删除这个故事吗？删除以后不能恢复");
        }
        std::shared_ptr<Window> front;
        if (c.windowOver) {
            front = std::make_shared<Window>(Rect(0, 150, 320, 180));
            front->setWindowLevel(static_cast<double>(WindowLevel::Alert) + 10);
            front->setBackgroundColor(Color::rgb(230, 230, 230));
            Application::shared().addWindow(front);
        }
        auto found = auditFor(*toast, AuditRule::TextOutsideView);
        ASSERT_EQ(found.size(), c.windowOver ? 1u : 0u) << describe(found);
        if (c.windowOver) {
            EXPECT_NE(found[0].reason.find("hidden under"), std::string::npos) << found[0].reason;
            Application::shared().removeWindow(front.get());
        }
        if (alert) alert->dismissWithClickedButtonIndex(0, false);
        toast->dismiss();
    }
}

TEST_F(ScreenAuditTransientTest, AnAlertButtonUnderAWindowInFrontIsCovered) {
    struct Case {
        const char* name;
        Rect frame;       // the window in front
        bool interactive; // whether it takes touches
        bool covered;
    };
    const Case cases[] = {
        {"a strip over the alert's middle", Rect(0, 150, 320, 180), true, true},
        {"the same strip, not taking touches", Rect(0, 150, 320, 180), false, false},
        {"a window over the whole screen (a layer: judged when on top)", Rect(0, 0, 320, 480), true, false},
        {"a strip at the top", Rect(0, 0, 320, 40), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = showAlert("确定要删除吗？");
        auto front = std::make_shared<Window>(c.frame);
        front->setWindowLevel(static_cast<double>(WindowLevel::Alert) + 1);
        front->setBackgroundColor(Color::rgb(230, 230, 230));
        front->setUserInteractionEnabled(c.interactive);
        Application::shared().addWindow(front);
        auto found = auditFor(*alert, AuditRule::CoveredControl);
        if (c.covered) {
            ASSERT_FALSE(found.empty());
            EXPECT_NE(found[0].reason.find("of a window in front"), std::string::npos) << found[0].reason;
            EXPECT_EQ(found[0].viewPath.rfind("Window/AlertView/", 0), 0u) << found[0].viewPath;
        } else {
            EXPECT_TRUE(found.empty()) << describe(found);
        }
        Application::shared().removeWindow(front.get());
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(ScreenAuditTransientTest, ATransientInNoShownWindowGivesNoFindings) {
    auto loose = screenAuditLabel("小兔子乖乖把门开开", Rect(0, 0, 30, 20));
    EXPECT_TRUE(ScreenAudit().runFor(*loose).findings.empty());
}

} // namespace
} // namespace ui
