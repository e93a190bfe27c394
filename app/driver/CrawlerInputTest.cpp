// The window crawl's input check: through the desktop window (SDL's dummy driver), every field is typed
// into and every slider and picker wheel dragged, each put back; what takes nothing is a finding.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/driver/CrawlerInput.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// A field whose delegate turns every change away.
class RefusingDelegate : public ui::TextFieldDelegate {
public:
    bool textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange, const std::string&) override {
        return false;
    }
};

// A picker of the app's kind: a view named a picker holding a wheel of rows (a plain scroll view here).
class TestPicker : public ui::View {
public:
    using ui::View::View;
    std::string className() const override { return "TestPicker"; }
};

class CrawlerInputTest : public ui::UiTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void SetUp() override {
        UiTest::SetUp();
        auto opened = ui::SdlWindowHost::open("input");
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        host = std::move(*opened);
        SDL_SetWindowSize(host->sdlWindow(), 640, 960);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ui::TestDriver::setWindowHost(host.get());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::TestDriver::setWindowHost(nullptr);
        host.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<ui::SdlWindowHost> host;
};

TEST_F(CrawlerInputTest, EveryFieldSliderAndWheelIsTriedAndPutBackAndWhatTakesNothingIsAFinding) {
    auto name = std::make_shared<ui::TextField>(ui::Rect(20, 40, 280, 40));
    name->setText("小");
    window->addSubview(name);
    auto code = std::make_shared<ui::TextField>(ui::Rect(20, 90, 280, 40));
    code->setKeyboardType(ui::KeyboardType::NumberPad);
    window->addSubview(code);
    auto locked = std::make_shared<ui::TextField>(ui::Rect(20, 140, 280, 40));
    auto refusing = std::make_shared<RefusingDelegate>();
    locked->setDelegate(refusing);
    window->addSubview(locked);
    auto slider = std::make_shared<ui::Slider>(ui::Rect(20, 200, 200, 30));
    slider->setMaximumValue(100);
    slider->setValue(10);
    window->addSubview(slider);
    auto picker = std::make_shared<TestPicker>(ui::Rect(20, 250, 100, 150));
    auto wheel = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 100, 150));
    wheel->setContentSize({100, 600});
    picker->addSubview(wheel);
    window->addSubview(picker);
    // A list outside any picker is no wheel: it is left alone.
    auto list = std::make_shared<ui::ScrollView>(ui::Rect(150, 250, 150, 150));
    list->setContentSize({150, 600});
    window->addSubview(list);
    window->layoutIfNeeded();

    const auto trials = crawler::tryInputs(window);
    ASSERT_EQ(trials.size(), 5u);
    EXPECT_EQ(trials[0].what, "typed 「小熊」");
    EXPECT_TRUE(trials[0].taken) << trials[0].why;
    EXPECT_EQ(trials[1].what, "typed 「12」");
    EXPECT_TRUE(trials[1].taken) << trials[1].why;
    EXPECT_EQ(trials[2].what, "typed 「小熊」");
    EXPECT_FALSE(trials[2].taken);
    EXPECT_EQ(trials[2].why, "the field took no text");
    EXPECT_EQ(trials[3].what, "dragged the thumb 50 points");
    EXPECT_TRUE(trials[3].taken) << trials[3].why;
    EXPECT_EQ(trials[4].what, "dragged the wheel -60 points");
    EXPECT_TRUE(trials[4].taken) << trials[4].why;

    // Each put back: the texts as they were, nothing left focused, the thumb and the wheel back.
    EXPECT_EQ(name->text(), "小");
    EXPECT_EQ(code->text(), "");
    EXPECT_FALSE(name->isFirstResponder() || code->isFirstResponder() || locked->isFirstResponder());
    EXPECT_NEAR(slider->value(), 10, 0.5);
    EXPECT_NEAR(wheel->contentOffset().y, 0, 1);
    EXPECT_EQ(list->contentOffset().y, 0);

    const auto findings = crawler::inputFindings(trials);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].rule, ui::AuditRule::TakesNoInput);
    EXPECT_EQ(findings[0].viewPath, "Window/TextField[2]");
    EXPECT_EQ(findings[0].reason, "typed 「小熊」 through the window: the field took no text");
}

TEST_F(CrawlerInputTest, ASliderThatIgnoresTheFingerIsAFinding) {
    // A slider whose value is pinned by its screen (set back at every change): the thumb does not move.
    auto slider = std::make_shared<ui::Slider>(ui::Rect(20, 200, 200, 30));
    slider->setMaximumValue(100);
    slider->setValue(80);
    slider->addHandler(ui::ControlEventValueChanged,
                       [](ui::Control& c) { static_cast<ui::Slider&>(c).setValue(80); });
    window->addSubview(slider);
    window->layoutIfNeeded();
    const auto trials = crawler::tryInputs(window);
    ASSERT_EQ(trials.size(), 1u);
    EXPECT_EQ(trials[0].what, "dragged the thumb -50 points");
    EXPECT_FALSE(trials[0].taken);
    EXPECT_EQ(trials[0].why, "the value stayed where it was");
    EXPECT_EQ(crawler::inputFindings(trials).size(), 1u);
}

} // namespace
