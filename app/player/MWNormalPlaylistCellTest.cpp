// The playlist row's two looks (positions, colours, icon), its label widths, and the dotted veil of the
// playing screen's background.
#include "app/player/MWNormalPlaylistCell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWSpotMaskView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Gives each test a fresh cell and an app home in a temporary folder, so icon files written by one
// test are not found by another.
class MWNormalPlaylistCellTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        // The home must be in place before the cell is made, because the cell's constructor
        // already looks for a local icon file.
        home_.emplace(dir_.str());
        cell = std::make_shared<MWNormalPlaylistCell>("CELL_ID");
        // The two text colours differ from each other and from the cell's black default, so a
        // label that was not recoloured shows up.
        cell->setSelectedTextColor(ui::Color::rgb(90, 165, 23));
        cell->setNormalTextColor(ui::Color::whiteColor());
        cell->setSelectedBackgroundColor(ui::Color::whiteColor());
        cell->setNormalBackgroundColor(ui::Color::clear());
    }
    void TearDown() override {
        // Reverse order of SetUp: the cell goes while its home still exists.
        cell.reset();
        home_.reset();
        ui::UiTest::TearDown();
    }
    testing_support::TempDir dir_;
    std::optional<core::AppHomeScope> home_;
    std::shared_ptr<MWNormalPlaylistCell> cell;
};

TEST_F(MWNormalPlaylistCellTest, SelectedAndNormalLooksMoveTheTextsAndShowTheIconOnlyWhenSelected) {
    struct Case {
        bool selected;
        ui::Point detail;
        double durationY;
        double separatorY;
        ui::Color text;
        ui::Color tint;
    };
    for (const Case& c :
         {Case{true, {100, 23}, 42, 74.5, ui::Color::rgb(90, 165, 23), ui::Color::whiteColor()},
          Case{false, {20, 10}, 30, 49.5, ui::Color::whiteColor(), ui::Color::clear()}}) {
        SCOPED_TRACE(c.selected);
        // Applies the opposite look first, so that every expected value has to come from a real
        // change and not from what the constructor or the previous case left behind.
        cell->setIsCellSelected(!c.selected);
        cell->setIsCellSelected(c.selected);
        EXPECT_EQ(cell->isCellSelected(), c.selected);
        EXPECT_EQ(cell->storyIconView()->isHidden(), !c.selected);
        // The size is part of the comparison: switching looks may move the texts but must keep 220
        // x 30.
        EXPECT_EQ(cell->storyDetailView()->frame(), ui::Rect(c.detail.x, c.detail.y, 220, 30));
        EXPECT_EQ(cell->storyDurationLabel()->frame(), ui::Rect(280, c.durationY, 40, 10));
        EXPECT_EQ(cell->separatorLineView()->frame(), ui::Rect(0, c.separatorY, 320, 0.5));
        for (const auto& label : {cell->storyNameLabel(), cell->storyAlbumLabel(), cell->storyAuthorLabel(),
                                  cell->storyDurationLabel()}) {
            EXPECT_EQ(label->textColor(), c.text);
        }
        EXPECT_EQ(cell->cellBackgroundView()->backgroundColor(), c.tint);
        // Setting a new background colour must leave the view's own alpha alone, so the tint stays
        // faint in both looks.
        EXPECT_DOUBLE_EQ(cell->cellBackgroundView()->alpha(), 0.1);
    }
}

TEST_F(MWNormalPlaylistCellTest, LabelWidthsFollowTheCharacterCountWithTheirCaps) {
    struct Case {
        std::string album;
        std::string author;
        double albumWidth;
        double authorX;
        double authorWidth;
    };
    for (const Case& c : {
             // Four characters are 12 bytes in UTF-8 but 40 points here; the author then starts at
             // 40 + 15 = 55 and its three characters take 30.
             Case{"四个字符", "讲述人", 40, 55, 30}, // characters, not bytes
             Case{"", "Anna", 0, 0, 40},             // no album: the author starts at 0
             Case{"An album with a long name", "twelve chars", 100, 115, 60}, // both capped
         }) {
        SCOPED_TRACE(c.album);
        cell->storyAlbumLabel()->setText(c.album);
        cell->storyAuthorLabel()->setText(c.author);
        // Called directly, since setting a text does not resize its label. The cases share one
        // cell, so each also shows that widths are worked out afresh: the third grows the album
        // from 0 to 100.
        cell->adjustLabels();
        EXPECT_DOUBLE_EQ(cell->storyAlbumLabel()->frame().width(), c.albumWidth);
        EXPECT_DOUBLE_EQ(cell->storyAuthorLabel()->frame().x(), c.authorX);
        EXPECT_DOUBLE_EQ(cell->storyAuthorLabel()->frame().width(), c.authorWidth);
    }
}

TEST_F(MWNormalPlaylistCellTest, TheIconAddressIsTheStorysOnlyWhenSelectedAndALocalIconFileWins) {
    cell->setStoryID(42);
    // An empty address in the selected look falls back to the default icon.
    cell->setStoryIconURL("");
    cell->setIsCellSelected(true);
    EXPECT_EQ(cell->storyIconView()->urlPath(), MWNormalPlaylistCell::kDefaultIconAddress);

    cell->setStoryIconURL("http://127.0.0.1:9/icon.png");
    // The normal look ignores the story's own address, even though one is stored by now.
    cell->setIsCellSelected(false);
    EXPECT_EQ(cell->storyIconView()->urlPath(), MWNormalPlaylistCell::kDefaultIconAddress);

    // The downloaded story's icon file is shown instead of anything loading.
    auto icon = ui::Image::draw(ui::Size{4, 4}, 1, [](cairo_t*) {});
    // The name is the story id set above followed by "_storyIcon", the same name the cell builds.
    const std::string path = MWUtilityClass::fileWithPath("42_storyIcon");
    // The home is new and temporary, so the folder has to be made before the file can be written.
    ASSERT_TRUE(core::files::createFolders(std::filesystem::path(path).parent_path().string()));
    ASSERT_TRUE(icon->writePng(path).ok());
    // The story's address is still set, so this call hands it to the icon view before the local
    // file takes over.
    cell->setIsCellSelected(true);
    EXPECT_FALSE(cell->storyIconView()->isLoading());
    // ASSERT rather than EXPECT, because the next check dereferences the image.
    ASSERT_NE(cell->storyIconView()->image(), nullptr);
    // The file was drawn 4 pixels wide, which identifies it as the image on show.
    EXPECT_EQ(cell->storyIconView()->image()->pixelWidth(), 4);
}

TEST_F(MWNormalPlaylistCellTest, TheSpotViewDrawsOneDotEveryTwoPointsFromItsOrigin) {
    // 320 x 480 points at scale 2 make a picture of 640 x 960 pixels.
    MWSpotView spots(ui::Rect(0, 0, 320, 480));
    auto picture = ui::Renderer::render(spots, 2, ui::Color::clear());
    // At scale 2 a 0.5-point dot is one pixel: every fourth pixel in each direction, the last one at
    // (2 x 159, 2 x 239) points.
    auto dot = [&](int x, int y) { return (picture->pixel(x, y) >> 24) == 0xff; };
    EXPECT_TRUE(dot(0, 0));
    EXPECT_FALSE(dot(1, 0));
    // Pixel (2, 2) is point (1, 1), halfway between two dots.
    EXPECT_FALSE(dot(2, 2));
    EXPECT_TRUE(dot(4, 8));
    // 159 x 2 points x 2 pixels = 636, and 239 x 2 x 2 = 956.
    EXPECT_TRUE(dot(636, 956));
    EXPECT_FALSE(dot(638, 958));
    int dots = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            dots += dot(x, y) ? 1 : 0;
        }
    }
    // 640 / 4 = 160 columns and 960 / 4 = 240 rows. Counting every opaque pixel also catches stray
    // or oversized dots that the samples above would miss.
    EXPECT_EQ(dots, 160 * 240);

    MWSpotMaskView mask(ui::Rect(0, 0, 320, 480));
    EXPECT_DOUBLE_EQ(mask.darkView()->alpha(), 0.65);
    EXPECT_EQ(mask.darkView()->backgroundColor(), ui::Color::black());
    EXPECT_DOUBLE_EQ(mask.spotView()->alpha(), 0.3);
    // The last subview is drawn on top, so the dots lie over the dark layer.
    EXPECT_EQ(mask.subviews().back(), mask.spotView());
}

} // namespace
