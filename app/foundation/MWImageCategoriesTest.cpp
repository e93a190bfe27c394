/*
 * Checks the picture helpers and, beside them, the label, colour and geometry helpers and the
 * small views that draw borders, gradients and spaced text. Views are rendered onto a canvas at
 * two pixels a point and single pixels are then read back, so the coordinates in those checks are
 * double the ones in the frames. The fixture puts the shared screen height back after each of its
 * tests.
 */
#include "app/foundation/MWImageCategories.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/foundation/LBorderView.h"
#include "app/foundation/MWCustomLabel.h"
#include "app/foundation/MWImageView.h"
#include "app/foundation/MWViewCategories.h"
#include "app/foundation/ZZGradientView.h"
#include "platform/core/Files.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Pictures of the small views go to the test output folder so that they can be looked at.
std::string picturePath(const std::string& name) {
    return (testing_support::outputFolder("pictures") / name).string();
}

// One renaming case; height is the screen's height in points, and the width stays at 320
// throughout.
struct HdCase {
    std::string path;
    double scale;
    double height;
    std::string expected;
};

TEST(MWImageCategoriesTest, RetinaFileNames) {
    const HdCase cases[] = {
        {"bg.png", 2, 480, "bg@2x.png"},        {"bg.png", 2, 568, "bg-568h@2x.png"},
        {"bg@2x.png", 2, 480, "bg@2x.png"},     {"dir.v2/bg.png", 2, 480, "dir.v2/bg@2x.png"},
        {"noextension", 2, 480, "noextension"}, {"bg.png", 1, 480, "bg.png"},
        {"bg.png", 3, 568, "bg.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWImageCategories::filePathHDWithScale(c.path, c.scale, {320, c.height}), c.expected)
            << c.path;
    }
}

class MWImageCategoriesUiTest : public ui::UiTest {
protected:
    // The main screen outlives a test, so a height of 568 left behind would turn off the cutting
    // that the next test may expect.
    void TearDown() override {
        ui::Screen::main().setHeight(480);
        ui::UiTest::TearDown();
    }
};

TEST_F(MWImageCategoriesUiTest, CutsDoubleTheRectangleExceptOnTheTallScreen) {
    auto whole = ui::Image::named("playerDefault.png"); // 580 x 380 points at scale 2
    ASSERT_TRUE(whole);
    auto cut = MWImageCategories::imageNamed2("playerDefault.png", ui::Rect(10, 20, 100, 50));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pixelWidth(), 200);
    EXPECT_EQ(cut->pixelHeight(), 100);
    EXPECT_EQ(cut->size(), (ui::Size{100, 50}));
    // The point (10, 20) lies at pixel (20, 40) of the whole picture, so that pixel must be the
    // first one of the cut.
    EXPECT_EQ(cut->pixel(0, 0), whole->pixel(20, 40));
    // This compares pointers: the uncut answer is the very picture that named returned before, so
    // the check also needs named to give the same object for the same name.
    EXPECT_EQ(MWImageCategories::imageNamed2("playerDefault.png", ui::Rect()), whole) << "empty rectangle";
    ui::Screen::main().setHeight(568);
    EXPECT_EQ(MWImageCategories::imageNamed2("playerDefault.png", ui::Rect(10, 20, 100, 50)), whole);
    // The plain cut ignores the screen.
    EXPECT_EQ(MWImageCategories::imageNamed("playerDefault.png", ui::Rect(0, 0, 10, 10))->pixelWidth(), 20);
    // The picture ends at 580 points, pixel 1160, and this rectangle starts at pixel 1200.
    EXPECT_FALSE(MWImageCategories::imageNamed("playerDefault.png", ui::Rect(600, 0, 10, 10))) << "outside";
    EXPECT_FALSE(MWImageCategories::imageNamed("noSuchPicture.png", ui::Rect(0, 0, 10, 10)));
}

TEST_F(MWImageCategoriesUiTest, BadFilesGiveNoPicture) {
    testing_support::TempDir dir;
    auto png = ui::Image::named("myHomePageHeadIcon.png")->pngData();
    const std::string whole = (dir / "whole.png").string(), truncated = (dir / "truncated.png").string(),
                      text = (dir / "text.png").string();
    ASSERT_TRUE(core::files::writeAtomically(whole, std::string(png.begin(), png.end())));
    // The first third of a real PNG starts like a picture and then breaks off, so the failure
    // comes from the missing data and not from an unknown file type.
    ASSERT_TRUE(
        core::files::writeAtomically(truncated, std::string(png.begin(), png.begin() + png.size() / 3)));
    ASSERT_TRUE(core::files::writeAtomically(text, "GIF89a? no"));
    EXPECT_TRUE(MWImageCategories::imageWithContentsOfFile(whole, 2.0));
    for (const auto& path : {truncated, text, (dir / "missing.png").string()}) {
        // The overload with a scale decodes bytes it has read itself, while the two with a
        // rectangle decode from the path, so both routes meet each bad file.
        EXPECT_FALSE(MWImageCategories::imageWithContentsOfFile(path, 2.0)) << path;
        EXPECT_FALSE(MWImageCategories::imageWithContentsOfFile2(path, ui::Rect(0, 0, 5, 5))) << path;
        EXPECT_FALSE(MWImageCategories::imageWithContentsOfFile(path, ui::Rect(0, 0, 5, 5))) << path;
    }
    auto scaled = MWImageCategories::imageWithContentsOfFile(whole, 2.0);
    EXPECT_EQ(scaled->size().width, scaled->pixelWidth() / 2.0);
    // 30 x 7 is far from the icon's own shape on purpose: the result must have exactly these
    // pixels, stretched if need be.
    auto stretched = MWImageCategories::transformWidth(scaled, 30, 7);
    EXPECT_EQ(stretched->pixelWidth(), 30);
    EXPECT_EQ(stretched->pixelHeight(), 7);
}

TEST_F(MWImageCategoriesUiTest, AlignTopAndBottomPadWithEmptyLines) {
    ui::Label label(ui::Rect(0, 0, 200, 100));
    label.setNumberOfLines(4);
    label.setText("one line");
    // Four lines are allowed and the text takes one, which leaves three to pad.
    EXPECT_EQ(MWViewCategories::alignmentPadCount(label), 3);
    MWViewCategories::alignTop(label);
    // Each padding line is a line break and a single space, put after the text here and before it
    // in the bottom case below.
    EXPECT_EQ(label.text(), "one line\n \n \n ");
    ui::Label bottom(ui::Rect(0, 0, 200, 100));
    bottom.setNumberOfLines(4);
    bottom.setText("one line");
    MWViewCategories::alignBottom(bottom);
    EXPECT_EQ(bottom.text(), " \n \n \none line");
    ui::Label unlimited(ui::Rect(0, 0, 200, 100));
    // Zero means no line limit, so there is no number of lines to fill up to and the text must
    // stay as it is.
    unlimited.setNumberOfLines(0);
    unlimited.setText("x");
    MWViewCategories::alignTop(unlimited);
    EXPECT_EQ(unlimited.text(), "x");
}

TEST_F(MWImageCategoriesUiTest, ColourRectangleAndScreenTexts) {
    // 0.5 of 255 is 127.5, and the expected 7f is 127: the fraction is dropped, not rounded up.
    // Alpha comes last.
    EXPECT_EQ(MWViewCategories::stringValue(ui::Color(1, 0.5, 0, 1)), "0xff7f00ff");
    EXPECT_EQ(MWViewCategories::colorFromHexString("#0a141e").value(), ui::Color::rgb(10, 20, 30));
    // With eight digits the last pair is the alpha: 80 is 128 of 255.
    EXPECT_EQ(MWViewCategories::colorFromHexString("0x0A141E80").value().alpha(), 128 / 255.0);
    // Five digits are refused for their length, and the next case for letters that are not
    // hexadecimal.
    EXPECT_FALSE(MWViewCategories::colorFromHexString("#12345"));
    EXPECT_FALSE(MWViewCategories::colorFromHexString("zzzzzz"));
    EXPECT_EQ(MWViewCategories::rectValue("{{1, 2.5}, {30, -4}}"), ui::Rect(1, 2.5, 30, -4));
    EXPECT_EQ(MWViewCategories::rectValue(MWViewCategories::stringFromRect(ui::Rect(3, 4, 5, 6))),
              ui::Rect(3, 4, 5, 6));
    EXPECT_EQ(MWViewCategories::pointValue("{7, 8}"), (ui::Point{7, 8}));
    EXPECT_EQ(MWViewCategories::rectValue("nonsense"), ui::Rect());
    // 320 x 480 points at scale 2, so this holds just while the screen has its shorter height.
    EXPECT_EQ(MWViewCategories::pixel(), (ui::Size{640, 960}));
    EXPECT_EQ(MWViewCategories::URLWithStringFormat("http://%s/%d", "h", 5).value(), "http://h/5");
    auto c = MWViewCategories::randomColor();
    EXPECT_EQ(c.alpha(), 1.0);
    EXPECT_LT(c.red(), 1.0);
}

TEST_F(MWImageCategoriesUiTest, SmallViewsDrawBordersGradientsAndSpacedText) {
    auto canvas = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 200));
    canvas->setBackgroundColor(ui::Color::whiteColor());

    auto dashed = std::make_shared<LBorderView>(ui::Rect(10, 10, 120, 80));
    dashed->setBorderType(0);
    dashed->setCornerRadius(12);
    dashed->setBorderWidth(2);
    dashed->setDashPattern(4);
    dashed->setSpacePattern(6);
    dashed->setBorderColor(ui::Color::rgb(6, 59, 104));
    EXPECT_EQ(dashed->shapeLayer().dashPattern, (std::vector<double>{4, 6}));
    EXPECT_EQ(dashed->layer().cornerRadius(), 12);
    canvas->addSubview(dashed);
    auto solid = std::make_shared<LBorderView>(ui::Rect(150, 10, 60, 40));
    solid->setBorderType(1);
    solid->setBorderWidth(3);
    solid->setCornerRadius(8);
    EXPECT_TRUE(solid->shapeLayer().dashPattern.empty());
    EXPECT_EQ(solid->shapeLayer().strokeColor, ui::Color::black()) << "black without a colour";
    // The new frame is set after the border's own settings, so the layer has to follow by itself.
    // Its frame is in the view's coordinates and therefore starts at 0, 0.
    solid->setFrame(ui::Rect(150, 10, 100, 60));
    EXPECT_EQ(solid->shapeLayer().frame, ui::Rect(0, 0, 100, 60)) << "a new frame redraws the border";
    canvas->addSubview(solid);

    // The end point is given in the view's own points and lies at its middle, so the right half is
    // past the end of the gradient.
    auto gradient =
        std::make_shared<ZZGradientView>(ui::Rect(10, 110, 300, 30), ui::Color(1, 0, 0, 1),
                                         ui::Color(0, 0, 1, 1), ui::Point{0, 0}, ui::Point{150, 0});
    canvas->addSubview(gradient);

    auto label = std::make_shared<MWCustomLabel>(ui::Rect(10, 150, 300, 50));
    // The Windows line break must come out as a single line feed, and the Chinese text must pass
    // through unharmed.
    label->setText("小兔子乖乖\r\nline two");
    EXPECT_EQ(label->attributedText().value(), "小兔子乖乖\nline two");
    EXPECT_EQ(label->kern(), 2);
    label->setText("ignored: the styled text is built once");
    EXPECT_EQ(label->attributedText().value(), "小兔子乖乖\nline two");
    int height = label->getAttributedStringHeightWidthValue(300);
    EXPECT_GT(height, 2 * 17);
    EXPECT_GT(label->getAttributedStringHeightWidthValue(40), height) << "narrower wraps into more lines";
    MWCustomLabel empty;
    empty.setText("");
    EXPECT_EQ(empty.getAttributedStringHeightWidthValue(100), 0);
    canvas->addSubview(label);

    auto picture = ui::Renderer::render(*canvas);
    ASSERT_TRUE(picture->writePng(picturePath("small-views.png")));
    // Dashes leave gaps along the top edge of the dashed border (round caps eat 1 point of each 6-point
    // gap at each end); the solid one has none.
    int dashedInk = 0, solidInk = 0;
    // The top edge at 10 points is pixel row 20. Columns 60 to 199 keep clear of the rounded
    // corners, which end at pixel 44 on the left and begin at 236 on the right. A dash and a gap
    // take 10 points, 20 pixels, of which about 12 are inked with the caps, so some 84 of the 140
    // columns should be dark. The wide limits below leave room for soft edges.
    for (int x = 60; x < 200; ++x) {
        // The low byte is blue: 255 on the white canvas and 104 in the border colour, so below 200
        // means ink.
        dashedInk += (picture->pixel(x, 20) & 0xff) < 200 ? 1 : 0;
    }
    // This view spans pixels 300 to 500 and its corners take 16 at each end, so these 100 columns
    // lie on the straight part and each must be dark.
    for (int x = 340; x < 440; ++x) {
        solidInk += (picture->pixel(x, 20) & 0xff) < 200 ? 1 : 0;
    }
    EXPECT_GT(dashedInk, 40);
    EXPECT_LT(dashedInk, 120);
    EXPECT_EQ(solidInk, 100);
    // The gradient: red at its start, a mix halfway, blue from its end point on.
    auto rgb = [&](int x) { return picture->pixel(x, 250) & 0xffffff; };
    // The view starts at pixel 20 and the end point lies 300 pixels further, at 320. Pixel 22 is
    // thus almost pure red, 170 is exactly halfway, and 600 is past the end but still inside the
    // view. Row 250 runs through the middle of its height.
    EXPECT_GT((rgb(22) >> 16) & 0xff, 230);
    EXPECT_LT(rgb(22) & 0xff, 30);
    EXPECT_NEAR((rgb(170) >> 16) & 0xff, 128, 20);
    EXPECT_NEAR(rgb(170) & 0xff, 128, 20);
    EXPECT_EQ(rgb(600), 0x0000ffu);
}

TEST_F(MWImageCategoriesUiTest, ImageViewMasksAndForgetsItsNormalPicture) {
    MWImageView view(ui::Rect(0, 0, 10, 10));
    auto picture = MWImageCategories::imageWithColor(ui::Color(1, 0, 0, 1), {10, 10});
    view.setNormalImage(picture);
    view.setImage(picture);
    // Before the highlight flag is set, setting a picture drops the normal one.
    EXPECT_FALSE(view.normalImage());
    view.setB_isHighlight(true);
    view.setNormalImage(picture);
    view.setImage(nullptr);
    // With the flag set, the normal picture survives setImage(nullptr).
    EXPECT_EQ(view.normalImage(), picture);
    view.setImage(picture);
    auto masked = view.imageWithMask();
    ASSERT_TRUE(masked);
    // The top byte is alpha: the opaque red comes back about half transparent, 128 of 255.
    EXPECT_NEAR((masked->pixel(5, 5) >> 24) & 0xff, 128, 2);
    EXPECT_EQ(view.imageWithColor()->size(), (ui::Size{10, 10}));
}

TEST(MWImageCategoriesTest, SquareDataIsTheUprightCentredSquareAsJpeg) {
    // Stored 300 x 200 as three 100-pixel columns, red, green, blue; seen turned a quarter clockwise.
    auto stored = ui::Image::draw(ui::Size{300, 200}, 1.0, [](cairo_t* cr) {
        const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
            cairo_rectangle(cr, i * 100, 0, 100, 200);
            cairo_fill(cr);
        }
    });
    // Picks one channel by its shift: 16 for red, 8 for green, 0 for blue.
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };

    auto flat = MWImageCategories::generateSquareData(stored);
    ASSERT_TRUE(flat);
    auto square = ui::Image::fromData(*flat);
    ASSERT_TRUE(square.ok()) << "the bytes are a JPEG picture";
    // FF D8 is the marker that opens a JPEG file.
    EXPECT_EQ((*flat)[0], 0xFF);
    EXPECT_EQ((*flat)[1], 0xD8);
    // The shorter side, 200, sets the square, so 50 columns go from each side. Pixel 20 of the
    // result is then stored column 70, in the red, pixel 100 is column 150, in the green, and
    // pixel 180 is column 230, in the blue. The limit of 200 instead of 255 allows for JPEG loss.
    EXPECT_EQ((*square)->pixelWidth(), 200);
    EXPECT_EQ((*square)->pixelHeight(), 200);
    // The centred square keeps half of the red and blue columns and all of the green one.
    EXPECT_GT(channel((*square)->pixel(20, 100), 16), 200);
    EXPECT_GT(channel((*square)->pixel(100, 100), 8), 200);
    EXPECT_GT(channel((*square)->pixel(180, 100), 0), 200);

    // Turned upright first: the columns become rows (red on top), and the square is cut from those.
    auto turned = MWImageCategories::generateSquareData(stored, MWImageEffects::Orientation::Right);
    ASSERT_TRUE(turned);
    auto upright = ui::Image::fromData(*turned);
    ASSERT_TRUE(upright.ok());
    // Turned, the picture is 200 wide and 300 high, and the cut takes 50 rows from the top and the
    // bottom. Row 20 is then turned row 70, in the red, and row 180 is row 230, in the blue.
    // Without the turn, both pixels would be green.
    EXPECT_EQ((*upright)->pixelWidth(), 200);
    EXPECT_GT(channel((*upright)->pixel(100, 20), 16), 200);
    EXPECT_GT(channel((*upright)->pixel(100, 180), 0), 200);

    EXPECT_FALSE(MWImageCategories::generateSquareData(nullptr));
}

} // namespace
