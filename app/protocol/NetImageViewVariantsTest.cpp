#include "app/protocol/MWActivityImageView.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "app/protocol/NetImageTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/Renderer.h"

namespace {

// Every delegate call in order, as "start", "send", "shown", "loaded" or "failed".
struct CallLog : MWActivityImageViewDelegate {
    std::vector<std::string> calls;
    ui::ImagePtr lastShown;
    std::optional<core::Error> lastError;
    void netImageViewDidStartLoad(MWNetImageView&) override { calls.push_back("start"); }
    void netImageViewDidLoadImage(MWNetImageView&, const ui::ImagePtr&) override {
        calls.push_back("loaded");
    }
    void netImageViewDidFailLoadWithError(MWNetImageView&, const std::optional<core::Error>& e) override {
        calls.push_back("failed");
        lastError = e;
    }
    void netImageViewWillSendARequest(MWNetImageView&, const std::shared_ptr<MWMowloImageRequest>&) override {
        calls.push_back("send");
    }
    void netImageViewFinishShowImage(MWNetImageView&, const ui::ImagePtr& image) override {
        calls.push_back("shown");
        lastShown = image;
    }
    bool has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

class ActivityImageViewTest : public NetImageUiTest {
protected:
    void SetUp() override {
        NetImageUiTest::SetUp();
        log = std::make_shared<CallLog>();
    }
    template <typename View> std::shared_ptr<View> make(int animationType) {
        auto view = std::make_shared<View>(ui::Rect(20, 20, 80, 80));
        view->setActivityDelegate(log);
        view->setAnimationType(animationType);
        window->addSubview(view);
        return view;
    }
    // Until the request is over, one way or another: shown (at once or before a cross-fade), loaded
    // (after a flip) or failed.
    bool waitForAnswer(const std::shared_ptr<MWNetImageView>& view) {
        return core::RunLoop::main()->runUntil([&] { return !view->isLoading(); });
    }

    std::shared_ptr<CallLog> log;
};

TEST_F(ActivityImageViewTest, CrossFadeTakesOneAndAHalfSecondsAndTheMemoryCacheAnswersAtOnce) {
    auto view = make<MWActivityImageView>(1);
    auto placeholder = ui::Image::named("defaultStoryIcon.png");
    view->setDefaultImage(placeholder);
    // A border the caller set on the layer survives the load (the plain network view clears it).
    view->layer().setBorderWidth(2);
    view->layer().setBorderColor(ui::Color::rgb(200, 0, 0));
    view->setUrlPath(url("/images/category_11.png"));
    EXPECT_EQ(view->image(), placeholder) << "the default shows while loading";
    ASSERT_TRUE(waitForAnswer(view));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"send", "start", "shown"}));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 120);
    // The old picture on a cover above the view until the fade ends.
    ASSERT_EQ(window->subviews().size(), 2u);
    auto cover = std::dynamic_pointer_cast<ui::ImageView>(window->subviews()[1]);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->image(), placeholder);
    advance(1.2);
    EXPECT_FALSE(log->has("loaded")) << "still fading";
    advance(0.4);
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(log->calls.back(), "loaded");
    EXPECT_EQ(view->layer().borderWidth(), 2);

    // A second view of the same address: from memory, inside setUrlPath, without a request or a fade.
    log->calls.clear();
    auto second = make<MWActivityImageView>(1);
    second->setUrlPath(url("/images/category_11.png"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"shown"}));
    EXPECT_EQ(second->image(), view->image());
    EXPECT_EQ(log->lastShown, view->image());
    EXPECT_EQ(window->subviews().size(), 2u);
}

TEST_F(ActivityImageViewTest, AnimationTypesShowFlipOrNothing) {
    struct Case {
        int type;
        bool inWindow;
        bool shownAtOnce;
        bool flips;
    };
    const Case cases[] = {
        {0, true, true, false},  // at once
        {1, false, true, false}, // no superview: no cover to fade under
        {2, true, true, true},   // the picture is set at once, the flip runs 0.5 s
        {7, true, false, false}, // an unknown type shows nothing
    };
    int n = 0;
    for (const auto& c : cases) {
        log->calls.clear();
        auto view = std::make_shared<MWActivityImageView>(ui::Rect(0, 0, 60, 60));
        view->setActivityDelegate(log);
        view->setAnimationType(c.type);
        if (c.inWindow) {
            window->addSubview(view);
        }
        // A new address each time, so that the memory cache does not answer.
        ++n;
        view->setUrlPath(url(n % 2 ? "/images/album_101.png" : "/images/category_12.png") + "?" +
                         std::to_string(n));
        ASSERT_TRUE(waitForAnswer(view)) << c.type;
        EXPECT_FALSE(log->has("failed")) << c.type;
        EXPECT_EQ(view->image() != nullptr, c.shownAtOnce) << c.type;
        EXPECT_EQ(view->layer().animationForKey("transition") != nullptr, c.flips) << c.type;
        if (c.flips) {
            EXPECT_FALSE(log->has("loaded"));
            advance(0.6);
            EXPECT_EQ(log->calls.back(), "shown") << "loaded, then shown, at the end of the flip";
            EXPECT_EQ(log->calls[log->calls.size() - 2], "loaded");
        } else if (c.shownAtOnce) {
            EXPECT_EQ(log->calls, (std::vector<std::string>{"send", "start", "shown", "loaded"})) << c.type;
        } else {
            EXPECT_EQ(log->calls, (std::vector<std::string>{"send", "start"})) << c.type;
        }
        view->removeFromSuperview();
    }
}

TEST_F(ActivityImageViewTest, FailureKeepsTheDefaultAndTellsTheActivityDelegate) {
    auto view = make<MWActivityNetImageView>(1);
    auto placeholder = ui::Image::named("defaultStoryIcon.png");
    view->setDefaultImage(placeholder);
    view->setUrlPath(url("/images/missing.png"));
    ASSERT_TRUE(waitForAnswer(view));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"send", "start", "failed"}));
    ASSERT_TRUE(log->lastError);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_FALSE(view->isLoaded());
    EXPECT_TRUE(view->layer().masksToBounds()) << "the tile clips every picture it shows";

    // A nil address clears the tile back to its default picture.
    view->setUrlPath("");
    EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ActivityImageViewTest, TileBorderIsRebuiltOnEverySetterAndSizeAndDrawn) {
    auto tile = make<MWActivityNetImageView>(0);
    tile->setFrame(ui::Rect(20, 20, 100, 60));
    tile->setBorderColor(ui::Color::rgb(0, 0, 255));
    tile->setBorderWidth(4);
    tile->setCornerRadius(8);
    tile->setDashPattern(4);
    tile->setSpacePattern(2);
    EXPECT_EQ(tile->shapeLayer().dashPattern, (std::vector<double>{4, 2}));
    EXPECT_EQ(tile->shapeLayer().lineWidth, 4);
    EXPECT_EQ(tile->layer().cornerRadius(), 8);
    tile->setFrame(ui::Rect(20, 20, 120, 90));
    EXPECT_EQ(tile->shapeLayer().frame, ui::Rect(0, 0, 120, 90));
    tile->setBorderType(1);
    EXPECT_TRUE(tile->shapeLayer().dashPattern.empty()) << "solid";

    tile->setImage(ui::Image::draw({120, 90}, 2.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 0);
        cairo_paint(cr);
    }));
    auto shot = ui::Renderer::render(*window);
    ASSERT_TRUE(shot);
    // Scale 2: the solid blue line along the top edge (inside half of a 4-point line), yellow within.
    EXPECT_EQ(shot->pixel(2 * 80, 2 * 21), 0xFF0000FFu);
    EXPECT_EQ(shot->pixel(2 * 80, 2 * 60), 0xFFFFFF00u);
}

} // namespace
