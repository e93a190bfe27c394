/*
 * Checks the views that screens show instead of content: error, loading and empty. Error texts are
 * compared in full, and taps are sent through the window so that they travel the real touch path
 * to a target or delegate. Timers and animations move only when a test calls advance(), which
 * makes tick counts exact. Several tests drop an object half way and then tap or send an app event
 * again, because these views must cope with a target or delegate that no longer exists.
 */
#include <gtest/gtest.h>

#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWLoadingView.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/protocol/transport/MWBaseService.h"
#include "platform/ui/Animation.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

// The full texts, line breaks and leading spaces included; the checks compare them exactly, so a
// change of wording in the view has to be made here too.
const char* kNoNetwork = "当前无网络\n请点击屏幕刷新\n  或者去听听本地故事吧！";
const char* kNoInformation = "抱歉\n没有相关信息\n\n";
const char* kReadFailure = "网络信息读取失败\n请点击屏幕重试\n  或者去听听本地故事吧！";

class StateViewsTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
    }
    // One tick of the older loading view, with a margin for the clock's rounding.
    void oneTick() { advance(MWLoadingView::kTickInterval + 1e-4); }
};

// Counts retries. It has no base class, so the error view must be able to call a method of an
// arbitrary type.
struct Retrier {
    int retries = 0;
    void retry() { ++retries; }
};

// The domain and the code decide the text together: -4 and -7 have their own messages only as
// service errors, and all other cases here, a missing error included, get the general one.
TEST_F(StateViewsTest, ErrorTextFollowsTheServiceErrorCode) {
    struct Case {
        std::optional<core::Error> error;
        const char* text;
    };
    const Case cases[] = {
        {MWServiceError(-4), kNoNetwork},
        {MWServiceError(-7), kNoInformation},
        {MWServiceError(-3), kReadFailure},
        {MWServiceError(5), kReadFailure}, // the raw return code is not the mapped error
        {MWServiceError(-200), kReadFailure},
        {core::Error{"net.http", -4, "connection"}, kReadFailure}, // another domain's -4
        {core::Error{"net.http", -7, ""}, kReadFailure},
        {std::nullopt, kReadFailure},
    };
    for (const auto& c : cases) {
        // An empty callback is enough, as these views are never tapped.
        auto view = MWNewErrorView::create(c.error, std::function<void()>());
        EXPECT_EQ(view->label()->text(), c.text) << (c.error ? c.error->describe() : "no error");
        EXPECT_FALSE(view->label()->isEditable());
    }
}

// Taps on the text and on the bare area must both reach the retry method of the target.
TEST_F(StateViewsTest, TappingTheErrorViewRetriesThroughItsTarget) {
    auto target = std::make_shared<Retrier>();
    auto view = MWNewErrorView::create(MWServiceError(-4), target, &Retrier::retry);
    window->addSubview(view);
    // A tap on the message itself goes through the text (not touchable) to the view.
    ASSERT_TRUE(TestDriver::tapText(kNoNetwork));
    EXPECT_EQ(target->retries, 1);
    ASSERT_TRUE(TestDriver::tapAt({20, 20}));
    EXPECT_EQ(target->retries, 2);

    // A target that has gone is not called, and the tap is harmless.
    target.reset();
    // The test held the only lasting reference, so the view must not own its target; the tap is
    // still handled, but calls nothing.
    EXPECT_TRUE(TestDriver::tapAt({20, 20}));
}

// Checks that a new frame puts the 200-point block in the middle of the height.
TEST_F(StateViewsTest, WaitingAndErrorViewsCentreTheirBlockOnNewFrames) {
    auto loading = MWNewLoadingView::create();
    auto error = MWNewErrorView::create(std::nullopt, std::function<void()>());
    EXPECT_EQ(loading->frame(), ui::Rect(0, 0, 320, 480));
    EXPECT_EQ(loading->aboveView()->frame(), ui::Rect(0, 150, 320, 200)); // as built
    EXPECT_EQ(loading->label()->text(), "正在加载中...");

    loading->setFrame(ui::Rect(0, 64, 320, 367));
    error->setFrame(ui::Rect(0, 64, 320, 367));
    // (367 - 200) / 2 = 83.5.
    EXPECT_EQ(loading->aboveView()->frame(), ui::Rect(0, 83.5, 320, 200));
    EXPECT_EQ(error->aboveView()->frame(), ui::Rect(0, 83.5, 320, 200));
    // A frame of the same size still centres (the platform's setFrame always does).
    loading->aboveView()->setFrame(ui::Rect(0, 0, 320, 200));
    loading->setFrame(ui::Rect(0, 0, 320, 367));
    EXPECT_EQ(loading->aboveView()->frame().y(), 83.5);
}

// Covers the endless rotation, its restart on return to the foreground, and the end of observing
// when the view is released.
TEST_F(StateViewsTest, LoadingRingKeepsRotatingAfterTheAppReturns) {
    auto loading = MWNewLoadingView::create();
    window->addSubview(loading);
    // A reference into the view, so it is valid only until `loading` is released below.
    auto& layer = loading->greenView()->layer();
    auto rotation = std::dynamic_pointer_cast<const ui::BasicAnimation>(
        layer.animationForKey(MWNewLoadingView::kLoadingAnimationKey));
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->keyPath(), "transform.rotation.z");
    EXPECT_EQ(rotation->duration(), 1.0);
    EXPECT_FALSE(rotation->totalDuration().has_value()); // repeats without end
    advance(30);
    EXPECT_TRUE(layer.animationForKey(MWNewLoadingView::kLoadingAnimationKey));

    // The background drops layer animations; returning to the foreground starts the ring again.
    ui::Application::shared().enterBackground();
    // Removes the animation explicitly, so finding it again afterwards proves a restart and not a
    // leftover.
    layer.removeAllAnimations();
    ui::Application::shared().enterForeground();
    EXPECT_TRUE(layer.animationForKey(MWNewLoadingView::kLoadingAnimationKey));
    auto angle = layer.presentationScalar("transform.rotation.z");
    // A quarter of the one-second turn: long enough to see movement, too short for the angle to
    // wrap round and compare smaller.
    advance(0.25);
    auto later = layer.presentationScalar("transform.rotation.z");
    ASSERT_TRUE(angle && later);
    EXPECT_GT(*later, *angle);

    // A released view stops observing.
    std::weak_ptr<MWNewLoadingView> weak = loading;
    loading->removeFromSuperview();
    loading.reset();
    EXPECT_TRUE(weak.expired());
    // Would reach an observer left behind by the view that is now gone.
    ui::Application::shared().enterForeground();
}

struct HiddenCounter : MWLoadingDelegate {
    int hidden = 0;
    void loadingHidden() override { ++hidden; }
};

// Follows the dots over six ticks, then checks that hiding stops the timer and that a new start
// begins afresh.
TEST_F(StateViewsTest, OlderLoadingViewShowsTheDotsOneByOne) {
    auto view = MWLoadingView::create(ui::Rect(0, 0, 320, 400));
    window->addSubview(view);
    EXPECT_EQ(view->loadingbackView()->frame(), ui::Rect(110, 155, 150, 83.25));
    EXPECT_EQ(view->firstPoint()->frame().x(), 82.5);
    EXPECT_EQ(view->secondPoint()->frame().x(), 97.5);
    EXPECT_EQ(view->thirdPoint()->frame().x(), 112.5);
    EXPECT_EQ(view->firstPoint()->frame().y(), 60.75);

    view->startAnimation(); // already running: no second timer, count not reset
    auto shown = [&] {
        return std::vector<bool>{!view->firstPoint()->isHidden(), !view->secondPoint()->isHidden(),
                                 !view->thirdPoint()->isHidden()};
    };
    // The pattern repeats after four ticks: (count - 1) % 4 dots are visible, so tick 4 shows
    // three and tick 5 none.
    const std::vector<std::vector<bool>> expected = {{false, false, false}, {true, false, false},
                                                     {true, true, false},   {true, true, true},
                                                     {false, false, false}, {true, false, false}};
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        oneTick();
        EXPECT_EQ(view->count(), static_cast<int>(tick + 1));
        EXPECT_EQ(shown(), expected[tick]) << "tick " << tick + 1;
    }

    auto delegate = std::make_shared<HiddenCounter>();
    view->setDelegate(delegate);
    view->hidden();
    EXPECT_EQ(delegate->hidden, 1);
    advance(3);
    // Three seconds later the count is still 6, so hidden() stopped the timer as well as telling
    // the delegate.
    EXPECT_EQ(view->count(), 6);

    // Starting again counts from 0.
    view->startAnimation();
    oneTick();
    EXPECT_EQ(view->count(), 1);
    view->stopAnimation();
}

struct EmptyToucher : MWEmptyViewTouchDelegate {
    int touches = 0;
    void touchEmptyView() override { ++touches; }
};

// Checks the block's layout and that a new picture or colour shows after update().
TEST_F(StateViewsTest, EmptyViewPlacesItsBlockAndAppliesUpdates) {
    auto view = MWEmptyView::initWithContent("还没有下载的故事", false);
    // The view has no size of its own; the caller must give it a frame.
    EXPECT_EQ(view->frame(), ui::Rect());
    auto image = std::dynamic_pointer_cast<ui::ImageView>(view->viewWithTag(MWEmptyView::kImageTag));
    auto text = std::dynamic_pointer_cast<ui::Label>(view->viewWithTag(MWEmptyView::kTextTag));
    ASSERT_TRUE(image && text);
    EXPECT_EQ(image->frame(), ui::Rect(50, 0, 149, 97));
    // The text starts at y 97, right where the picture ends.
    EXPECT_EQ(text->frame(), ui::Rect(0, 97, 250, 100));
    EXPECT_EQ(text->text(), "还没有下载的故事");
    EXPECT_EQ(text->numberOfLines(), 0);
    EXPECT_EQ(view->emptyBackgroundView()->subviews().front(), image); // lowest

    view->setPosOffSetY(-20);
    view->setFrame(ui::Rect(0, 44, 320, 300));
    // The middle of a 320 x 300 view is (160, 150); the offset of -20 lifts the block to 130.
    EXPECT_EQ(view->emptyBackgroundView()->center(), (ui::Point{160, 130}));

    view->setImageName("no_such_empty_picture.png");
    view->update();
    // A picture name that cannot be found gives way to the fallback picture.
    EXPECT_EQ(image->imageName(), MWEmptyView::kFallbackImage);
    EXPECT_EQ(text->textColor(), ui::Color::rgb(6, 59, 104));
    view->setChangeTextColor(ui::Color::rgb(255, 0, 0));
    view->update();
    EXPECT_EQ(text->textColor(), ui::Color::rgb(255, 0, 0));
}

// Two views share one delegate, and only the one created as tappable may report touches to it.
TEST_F(StateViewsTest, EmptyViewTellsItsDelegateOnlyWhenTappable) {
    auto toucher = std::make_shared<EmptyToucher>();
    auto tappable = MWEmptyView::initWithContent("点击刷新", true);
    auto inert = MWEmptyView::initWithContent("没有内容", false);
    for (auto& v : {tappable, inert}) {
        v->setFrame(ui::Rect(0, 0, 320, 240));
        v->setEmptyViewTouchDelegate(toucher);
    }
    // Moved to the lower half so that the views do not overlap and each tap below hits just one of
    // them.
    inert->setFrame(ui::Rect(0, 240, 320, 240));
    window->addSubview(tappable);
    window->addSubview(inert);
    TestDriver::tapAt({160, 100});
    EXPECT_EQ(toucher->touches, 1);
    TestDriver::tapAt({160, 300});
    // Still 1: the second tap landed on the inert view.
    EXPECT_EQ(toucher->touches, 1);
    // A delegate that has gone is not called.
    toucher.reset();
    // The view holds no owning reference to the delegate; the tap is still handled.
    EXPECT_TRUE(TestDriver::tapAt({160, 100}));
}

} // namespace
