// The audio course page's own bar and course picture: the record pages' bar without its backgrounds, whose
// back button leaves the page, and the header's band of the course picture, cut from the default picture
// when the page is built and from the course's own picture when it arrives and again on each start.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "app/courses/CoursePageTestSupport.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "platform/ui/Image.h"

namespace {

using course_page_test::CoursePageTest;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class AudioCourseBarTest : public CoursePageTest {
protected:
    std::shared_ptr<MWEducationPlayController> open(const std::shared_ptr<MWCourse>& c) {
        return pushAudioCoursePage(c);
    }
    // A 640 by 470 picture on the server: red above row 110, blue from there down. Its address.
    static std::string servedPicture() {
        const auto dir = server_->dataDir() / "images";
        std::filesystem::create_directories(dir);
        const auto path = dir / "course_cut_test.png";
        if (!std::filesystem::exists(path)) {
            auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 470);
            auto* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_rectangle(cr, 0, 0, 640, 110);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 1);
            cairo_rectangle(cr, 0, 110, 640, 360);
            cairo_fill(cr);
            cairo_destroy(cr);
            EXPECT_EQ(cairo_surface_write_to_png(surface, path.string().c_str()), CAIRO_STATUS_SUCCESS);
            cairo_surface_destroy(surface);
        }
        return server_->baseUrl() + "/images/course_cut_test.png";
    }
    // Whether the page shows the blue band alone, 640 by 360 pixels.
    static bool showsTheBand(const MWEducationPlayController& page) {
        auto shown = page.educationView() ? page.educationView()->image() : nullptr;
        return shown && shown->pixelWidth() == 640 && shown->pixelHeight() == 360 &&
               shown->pixel(5, 0) == kBlue && shown->pixel(630, 359) == kBlue;
    }
};

TEST_F(AudioCourseBarTest, TheBarIsTheRecordPagesBarWithoutBackgroundsAndItsBackButtonLeaves) {
    auto page = open(course(5, true));
    auto bar = page->navView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), page->view());
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 320, 64));
    EXPECT_EQ(bar->delegate(), std::static_pointer_cast<MWNewRecordNavViewDelegate>(page));
    EXPECT_TRUE(bar->barImageView()->isHidden()) << "the course picture shows through the bar";
    EXPECT_TRUE(bar->whiteBarView()->isHidden());
    EXPECT_EQ(page->view()->subviews().back(), bar) << "above the header and the list";
    ASSERT_TRUE(bar->backButton());
    // The arrow alone, no title drawn; "返回" is only what it answers to.
    EXPECT_EQ(bar->backButton()->currentTitle(), "");
    EXPECT_EQ(ui::TestDriver::findView("返回", page->view()), bar->backButton());
    ASSERT_TRUE(ui::TestDriver::tap(bar->backButton()));
    ui::TestDriver::advance(1);
    EXPECT_EQ(top(), root);
}

TEST_F(AudioCourseBarTest, TheHeaderShowsTheBandOfTheDefaultPictureAndOfTheCoursePicture) {
    // No picture of its own: the default picture's band (640 by 470 pixels at scale 2).
    auto plain = open(course(5, true));
    auto shown = plain->educationView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 640);
    EXPECT_EQ(shown->pixelHeight(), 360);
    EXPECT_EQ(shown->size(), (ui::Size{320, 180})) << "the band fills the header";
    navigation->popToRootViewController(false);
    ui::TestDriver::runDue();

    // The course's picture arrives after the page was built, and is found in memory at the next start.
    auto c = course(6, true);
    c->setStrPic(servedPicture());
    auto page = open(c);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return showsTheBand(*page); }, std::chrono::seconds(10)));
    const auto first = page->educationView();
    page->eductionFunctionView()->playPress();
    EXPECT_NE(page->educationView(), first) << "each start builds the picture again";
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return showsTheBand(*page); }, std::chrono::seconds(10)));
    page->stopLarkPlayer();
}

} // namespace
