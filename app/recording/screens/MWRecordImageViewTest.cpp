// The record pages' photo slideshow: local pictures at once, network pictures over HTTP from the content
// server, the first picture and the 5 s changes, and the transitions between two stacked picture views.
#include "app/recording/screens/MWRecordImageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/protocol/NetImageTestSupport.h"
#include "platform/core/Random.h"
#include "platform/ui/Animation.h"

namespace {

// Bundle pictures of three different widths (in pixels).
std::string picture(const char* name) {
    return std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/" + name;
}
const std::string kWide = picture("babyShow_bg@2x.png");     // 640
const std::string kSmall = picture("star_shining@2x.png");   // 60
const std::string kMiddle = picture("babyShow_Next@2x.png"); // 80
// One change period and a little: the manual clock at 1.5e9 s loses microseconds over many small steps.
constexpr double kChange = MWRecordImageView::kChangeSeconds + 0.05;

// Each test gets its own view inside the window and reads the shown picture by its pixel width.
class MWRecordImageViewTest : public NetImageUiTest {
protected:
    void SetUp() override {
        NetImageUiTest::SetUp();
        // The view draws its picks and transitions from this shared source, so a fixed seed gives
        // the same run each time.
        core::Random::setShared(std::make_shared<core::SeededRandom>(11));
        view = MWRecordImageView::create(ui::Rect(0, 0, 320, 320));
        window->addSubview(view);
    }
    void TearDown() override {
        // This ends the changes and drops the loads before the base fixture goes down. The seeded
        // random source is taken away too, so it does not reach another test.
        view->removeAllImages();
        view.reset();
        core::Random::setShared(nullptr);
        NetImageUiTest::TearDown();
    }
    // Gives 0 when no picture is shown. The three bundle pictures differ in width, so 640, 60 or
    // 80 is enough to tell which one is up.
    int shownWidth() const {
        auto image = view->shownImage();
        return image ? image->pixelWidth() : 0;
    }
    bool showsDefault() const {
        // Compares the picture objects, not their pixels, so it relies on the name lookup giving
        // the same object both times.
        return view->shownImage() == ui::Image::named(MWRecordImageView::kDefaultPicture);
    }
    // The transition both picture views run now, when they both run one.
    std::shared_ptr<const ui::Transition> runningTransition() const {
        std::shared_ptr<const ui::Transition> first;
        // Other subviews, such as an open overlay, are skipped. One picture view without the
        // transition makes the result null, so a non-null result means that both run one; it is
        // the first view's transition.
        for (const auto& sub : view->subviews()) {
            auto pictureView = std::dynamic_pointer_cast<ui::ImageView>(sub);
            if (!pictureView) continue;
            auto t = std::dynamic_pointer_cast<const ui::Transition>(
                pictureView->layer().animationForKey(MWRecordImageView::kTransitionKey));
            if (!t) return nullptr;
            if (!first) first = t;
        }
        return first;
    }

    std::shared_ptr<MWRecordImageView> view;
};

// Only two pictures are used, so each random change has a single candidate and the expected widths
// hold for any seed.
TEST_F(MWRecordImageViewTest, ALocalListStartsOnItsLastPictureAndChangesEveryFiveSecondsThroughATransition) {
    EXPECT_TRUE(showsDefault());
    view->setImageURLs({kSmall, kWide});
    EXPECT_EQ(view->imageCount(), 2u);
    EXPECT_EQ(shownWidth(), 640) << "the last local picture is shown first";
    auto transition = runningTransition();
    ASSERT_TRUE(transition) << "both picture views run the transition";
    EXPECT_DOUBLE_EQ(transition->duration(), MWRecordImageView::kTransitionSeconds);
    const std::vector<std::string> types{"fade", "reveal", "moveIn", "push"};
    const std::vector<std::string> sides{"fromLeft", "fromBottom", "fromRight", "fromTop"};
    EXPECT_NE(std::find(types.begin(), types.end(), transition->type()), types.end()) << transition->type();
    EXPECT_NE(std::find(sides.begin(), sides.end(), transition->subtype()), sides.end())
        << transition->subtype();
    const auto firstVisible = view->visibleImageView();

    // The first transition ends at 0.7 s, so none runs at 4.9 s. The next step reaches 5.1 s, just
    // past the change at 5.0 s, whose own transition is then about 0.1 s old and still running.
    advance(4.9);
    EXPECT_FALSE(runningTransition()) << "0.7 s";
    EXPECT_EQ(shownWidth(), 640);
    advance(0.2);
    EXPECT_EQ(shownWidth(), 60) << "the other picture, 5.0 s after the first";
    EXPECT_NE(view->visibleImageView(), firstVisible) << "the picture views swapped";
    EXPECT_TRUE(runningTransition());
    advance(kChange);
    EXPECT_EQ(shownWidth(), 640) << "and the next change 5.0 s later";

    view->stopImageAnimation();
    advance(12);
    EXPECT_EQ(shownWidth(), 640) << "stopped: it stands still";
    // A restart waits a full period from this call, so 5.05 s later exactly one change has
    // happened.
    view->beganImageAnimation();
    advance(kChange);
    EXPECT_EQ(shownWidth(), 60);
}

TEST_F(MWRecordImageViewTest, OneLocalPictureNeverChangesAndAnEmptyEntryEndsTheList) {
    // The wide picture after the empty entry must not be read: the count stays 1 and the width is
    // 80, not 640.
    view->setImageURLs({kMiddle, "", kWide});
    EXPECT_EQ(view->imageCount(), 1u);
    EXPECT_EQ(shownWidth(), 80);
    // Four steps of 5.05 s make 20.2 s, enough for four changes if there were another picture to
    // change to.
    for (int i = 0; i < 4; ++i) {
        advance(kChange);
        EXPECT_EQ(shownWidth(), 80);
    }
    // An empty list shows the default picture and keeps what it had.
    view->setImageURLs({});
    EXPECT_TRUE(showsDefault());
    EXPECT_EQ(view->imageCount(), 1u);
}

TEST_F(MWRecordImageViewTest, AChangeWhileATransitionRunsIsSkipped) {
    view->setImageURLs({kSmall, kMiddle, kWide});
    ASSERT_EQ(shownWidth(), 640);
    // The list's first picture started a 0.7 s transition, of which 0.4 s is left here. Both the
    // direct call and the exchange must therefore leave the picture alone.
    advance(0.3);
    EXPECT_FALSE(view->animation(ui::Image::named(MWRecordImageView::kDefaultPicture)));
    view->exchangeImage();
    EXPECT_EQ(shownWidth(), 640) << "the first transition still runs";
    // Now 0.8 s have passed and the transition is over. The 5.0 s timer has not fired yet, so it
    // is the direct exchange that changes the picture.
    advance(0.5);
    view->exchangeImage();
    // Two other pictures can be picked here, so the test only asks that the wide one is gone.
    EXPECT_NE(shownWidth(), 640) << "a different picture once it is over";
}

TEST_F(MWRecordImageViewTest, AddingTheOnlyPhotoShowsItAndStartsTheChanges) {
    view->addOnePhoto(*ui::Image::fromFile(kSmall));
    EXPECT_EQ(shownWidth(), 60);
    EXPECT_TRUE(view->isAnimating());
    view->addOnePhoto(*ui::Image::fromFile(kMiddle));
    EXPECT_EQ(shownWidth(), 60) << "a second photo waits for the next change";
    // The period began with the first photo. The second is the only other candidate, so it must be
    // the one shown.
    advance(kChange);
    EXPECT_EQ(shownWidth(), 80);
    view->removeAllImages();
    EXPECT_TRUE(showsDefault());
    EXPECT_EQ(view->imageCount(), 0u);
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(MWRecordImageViewTest, NetworkPicturesLoadOverHttpAndTheFirstToArriveIsShown) {
    view->setImageURLs(
        {url("/images/album_101.png"), url("/images/no_such_picture.png"), url("/images/category_12.png")});
    EXPECT_TRUE(showsDefault()) << "nothing local: the default until a picture arrives";
    EXPECT_EQ(view->loadingCount(), 3u);
    // A failed load has to leave the loading list as well; otherwise the count would stay at 1
    // after the two good pictures arrive and this wait would not be met.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return view->loadingCount() == 0; }));
    EXPECT_EQ(view->imageCount(), 2u) << "the missing picture is left out";
    EXPECT_FALSE(showsDefault());
    EXPECT_TRUE(runningTransition());
    EXPECT_TRUE(view->isAnimating());
    // The order of arrival is not fixed, so the test remembers the first width and later asks only
    // for a different one.
    const int first = shownWidth();
    advance(kChange);
    EXPECT_NE(shownWidth(), first) << "the two arrived pictures take turns";
    // Changing between finished pictures must not ask the server again.
    EXPECT_EQ(server.filesRequested("/images/album_101.png").size(), 1u);
}

TEST_F(MWRecordImageViewTest, WithALocalPictureNetworkPicturesJoinTheTurnsAndANewListDropsTheOldLoads) {
    view->setImageURLs({url("/images/category_11.png"), kMiddle});
    EXPECT_EQ(shownWidth(), 80) << "a local picture is shown at once";
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return view->loadingCount() == 0; }));
    EXPECT_EQ(view->imageCount(), 2u);
    EXPECT_EQ(shownWidth(), 80) << "the arrival does not replace the shown picture";
    // The network picture is now the only other one, so the change must bring it up.
    advance(kChange);
    EXPECT_EQ(shownWidth(), 120);

    // A list whose load is still on its way, replaced at once: only the new list counts.
    view->setImageURLs({url("/images/album_101.png?late")});
    EXPECT_EQ(view->loadingCount(), 1u);
    // The run loop does not run between the two lists, so the old load cannot have finished. The
    // new list must drop it together with the two finished pictures of the first list.
    view->setImageURLs({kSmall});
    EXPECT_EQ(view->loadingCount(), 0u);
    EXPECT_EQ(view->imageCount(), 1u);
    // The clock has not moved since the last change, whose transition was only about 0.05 s old. A
    // new list must therefore show its first picture even when a transition was under way.
    EXPECT_EQ(shownWidth(), 60);
}

} // namespace
