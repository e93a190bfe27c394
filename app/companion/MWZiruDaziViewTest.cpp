// The older companion figure on the manual clock, over a real store and real pictures in the ZiruDazi
// folder: its touch zones, what a touch plays and reports, and the blinking until the figure is cancelled.
#include "app/companion/MWZiruDaziView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/companion/CDMMActionData.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Digest.h"
#include "platform/core/Random.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "tools/suitgen/SuitPackage.h"

namespace {

namespace fs = std::filesystem;
using ui::TestDriver;

// Answers one number until told another: a blink delay of 3.0 + n % 20 / 10 s.
class FigureFixedRandom : public core::Random {
public:
    uint64_t next() override { return value_.load(); }
    void set(uint64_t value) { value_ = value; }

private:
    std::atomic<uint64_t> value_{0};
};

class ZiruDaziFigureTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        MWStatHelper::resetForTesting();
        sdk::TapLog::reset();
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
        fs::create_directories(CDMMActionData::unzipPath());
    }
    void TearDown() override {
        if (figure_) figure_->cancel();
        figure_.reset();
        window_.reset();
        core::RunLoop::main()->runUntilIdle();
        ui::Application::reset();
        ui::Screen::main().setHeight(480);
        core::Random::setShared(nullptr);
        sdk::TapLog::reset();
        MWStatHelper::resetForTesting();
        MWStoreTestHome::TearDown();
    }

    void openFigure() {
        window_->setFrame(ui::Screen::main().bounds()); // the screen's height may have changed
        figure_ = MWZiruDaziView::initWithFrame(ui::Screen::main().bounds());
        window_->addSubview(figure_);
    }

    // A server action of a body part whose pictures are drawn into the ZiruDazi folder (only `drawn` of
    // them) and whose zip is on disk; its MD5 matches the zip unless `goodZip` is false.
    static std::shared_ptr<CDMMActionData> figureAction(int id, int position, std::vector<std::string> names,
                                                        int64_t duration, bool goodZip = true,
                                                        bool drawn = true) {
        const std::string folder = CDMMActionData::unzipPath();
        if (drawn)
            for (const auto& name : names)
                std::ofstream(folder + "/" + name, std::ios::binary)
                    << suitpack::drawPng(8, 8, static_cast<unsigned>(id), 1, true);
        auto action = CDMMActionData::createNewObject();
        action->setTheID(id);
        action->setType(1);
        action->setPosition(position);
        action->setDuration(duration);
        action->setImageNames(names);
        EXPECT_TRUE(suitpack::writeZip(action->zipPath(), {{"info.plist", "-"}}).ok());
        action->setMd5(goodZip ? core::digest::md5HexOfFile(action->zipPath()).value_or("")
                               : std::string("00000000000000000000000000000000"));
        return action;
    }

    // Moves the clock from one due timer to the next, so that timers fire at their exact times.
    void advance(double seconds) { advanceThroughTimers(clock_, seconds); }

    // The statistics events reported so far.
    static std::vector<std::string> touchEvents() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (const auto& call : sdk::TapLog::log().callsNamed("event"))
            out.push_back(call.args.value("event", ""));
        return out;
    }
    // The picture file on screen ("" for the resting picture), by name.
    std::string shown() const {
        const std::string& path = figure_->animationView()->shownPath();
        return path.empty() ? "" : fs::path(path).filename().string();
    }
    bool showsRestingPicture() const {
        const auto& view = figure_->animationView();
        return view->defaultImage() && view->imageView() &&
               view->imageView()->image() == view->defaultImage();
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<MWZiruDaziView> figure_;
};

TEST_F(ZiruDaziFigureTest, EachZoneReportsItsTouchAndPlaysAnActionOfItsBodyPart) {
    struct Zone {
        int tag;
        const char* event;
        ui::Rect tall, short_;
    };
    const Zone zones[] = {
        {1, "MWStat_4_3_zirudazi_touch_braid", {102, 130, 105, 115}, {102, 45, 105, 115}},
        {2, "MWStat_4_3_zirudazi_touch_head", {60, 245, 202, 130}, {60, 160, 202, 130}},
        {8, "MWStat_4_3_zirudazi_touch_bauch", {95, 375, 130, 80}, {95, 290, 130, 80}},
        {4, "MWStat_4_3_zirudazi_touch_leg", {110, 455, 100, 50}, {110, 370, 100, 50}},
    };
    for (const auto& z : zones)
        figureAction(100 + z.tag, z.tag, {"part" + std::to_string(z.tag) + ".png"}, 1000);

    for (double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        ui::Screen::main().setHeight(height);
        sdk::TapLog::reset();
        openFigure();
        // The resting picture is cut to the view: the whole tall picture, or its lower 480 points.
        ASSERT_TRUE(showsRestingPicture());
        EXPECT_EQ(figure_->animationView()->frame(), figure_->bounds());
        EXPECT_EQ(figure_->animationView()->defaultImage()->size().height, height);

        std::vector<std::string> expected;
        for (const auto& z : zones) {
            auto zone = figure_->touchZone(z.tag);
            ASSERT_TRUE(zone) << z.tag;
            EXPECT_EQ(zone->frame(), height == 568 ? z.tall : z.short_) << z.tag;
            ASSERT_TRUE(TestDriver::tap(zone)) << z.tag;
            expected.push_back(z.event);
            // One picture over 1 s: shown after 1 s, the resting picture back after 2 s.
            advance(1.2);
            EXPECT_EQ(shown(), "part" + std::to_string(z.tag) + ".png");
            advance(1.0);
            EXPECT_TRUE(showsRestingPicture()) << z.tag;
        }
        EXPECT_EQ(touchEvents(), expected);
        figure_->cancel();
        figure_->removeFromSuperview();
    }
}

TEST_F(ZiruDaziFigureTest, ATouchWithNothingToShowIsStillCounted) {
    // Belly: the only action's zip has a wrong MD5, so there is no usable action. Head: the action is usable
    // but none of its pictures exists.
    figureAction(11, CDMMActionData::kBelly, {"belly.png"}, 1000, false);
    figureAction(12, CDMMActionData::kHead, {"gone1.png", "gone2.png"}, 1000, true, false);
    EXPECT_FALSE(CDMMActionData::randomActionWithPosition(CDMMActionData::kBelly));
    openFigure();

    for (int tag : {CDMMActionData::kBelly, CDMMActionData::kHead}) {
        ASSERT_TRUE(TestDriver::tap(figure_->touchZone(tag))) << tag;
        EXPECT_FALSE(figure_->animationView()->isAnimating()) << tag;
        for (int i = 0; i < 3; ++i) {
            advance(0.5);
            EXPECT_EQ(shown(), "") << tag;
            EXPECT_TRUE(showsRestingPicture()) << tag;
        }
    }
    EXPECT_EQ(touchEvents(), (std::vector<std::string>{"MWStat_4_3_zirudazi_touch_bauch",
                                                       "MWStat_4_3_zirudazi_touch_head"}));
}

TEST_F(ZiruDaziFigureTest, TheEyesBlinkOnTheClockWhileIdleUntilCancelled) {
    CDMMActionData::init();
    auto eye = CDMMActionData::eyeAction();
    ASSERT_TRUE(eye);
    // The built-in eye action (500 ms), pointed at a picture of the ZiruDazi folder.
    eye->setType(1);
    eye->setImageNames({"eye.png"});
    std::ofstream(CDMMActionData::unzipPath() + "/eye.png", std::ios::binary)
        << suitpack::drawPng(8, 8, 3, 1, true);
    figureAction(40, CDMMActionData::kHead, {"h1.png", "h2.png"}, 2000);
    ASSERT_TRUE(CDMMActionData::saveCurrentContext().ok());
    // Blinks 4.9 s after opening, then 3.0 s after that blink.
    auto random = std::make_shared<FigureFixedRandom>();
    random->set(19);
    core::Random::setShared(random);
    const core::TimePoint start = clock_.now();
    openFigure();
    ASSERT_TRUE(figure_->nextBlinkDate());
    EXPECT_NEAR(*figure_->nextBlinkDate() - start, 4.9, 1e-6);

    random->set(0);
    advance(4.8);
    EXPECT_FALSE(figure_->animationView()->isAnimating());
    advance(0.3); // 5.1: blinking, its one picture due half a second in
    EXPECT_TRUE(figure_->animationView()->isAnimating());
    ASSERT_TRUE(figure_->nextBlinkDate());
    EXPECT_NEAR(*figure_->nextBlinkDate() - start, 7.9, 1e-6);
    advance(0.4); // 5.5
    EXPECT_EQ(shown(), "eye.png");
    advance(0.6); // 6.1
    EXPECT_TRUE(showsRestingPicture());

    // A touch at 7.0 plays the head for 2 s; the blink due at 7.9 leaves it alone and comes again at 11.6.
    random->set(7);
    advance(0.9);
    ASSERT_TRUE(TestDriver::tap(figure_->touchZone(CDMMActionData::kHead)));
    advance(1.2); // 8.2
    EXPECT_EQ(shown(), "h1.png");
    ASSERT_TRUE(figure_->nextBlinkDate());
    EXPECT_NEAR(*figure_->nextBlinkDate() - start, 11.6, 1e-6);
    advance(1.0); // 9.2
    EXPECT_EQ(shown(), "h2.png");
    advance(2.7); // 11.9: the head ended at 10.0, the next blink began at 11.6
    EXPECT_TRUE(figure_->animationView()->isAnimating());

    figure_->cancel();
    EXPECT_FALSE(figure_->nextBlinkDate());
    EXPECT_FALSE(figure_->animationView()->isAnimating());
    EXPECT_TRUE(showsRestingPicture());
    advance(10);
    EXPECT_TRUE(showsRestingPicture()) << "a cancelled figure blinks no more";
}

TEST_F(ZiruDaziFigureTest, ALiveFigureGoesWithItsOwner) {
    openFigure();
    std::weak_ptr<MWZiruDaziView> weak = figure_;
    figure_->removeFromSuperview();
    figure_.reset();
    EXPECT_TRUE(weak.expired()) << "the blink timer or a zone holds the figure";
    advance(6); // the dropped blink does not run
}

} // namespace
