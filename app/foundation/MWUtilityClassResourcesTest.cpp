/*
 * Checks the static MWUtilityClass helpers for resource addresses, picture suffixes, default
 * pictures, ready-made controls and the now-playing entry. The address and suffix tests go both
 * ways, feeding what one helper built to the helper that takes it apart. The picture test runs on
 * the ui::UiTest fixture and also writes its two drawn pictures out as PNG files. The media test
 * works on the shared now-playing center, so it destroys that instance at its start and end to
 * keep entries from passing between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/media/NowPlaying.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"

namespace {

TEST(MWUtilityClassResourcesTest, AddressesBuildAndTakeApart) {
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain(std::nullopt, "a", "b"));
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain("d", std::nullopt, "b"));
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain("d", "a", std::nullopt));
    const std::string plain = "story/2013/v3";
    // The path goes in scrambled and must come out readable: the helper undoes
    // MWResourcePathScramble itself, then joins domain, path and file name with slashes.
    auto address =
        MWUtilityClass::getUrlWithDomain("res.example.com", MWResourcePathScramble(plain), "77.mp3");
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, "http://res.example.com/story/2013/v3/77.mp3");
    EXPECT_EQ(MWUtilityClass::urlDecryption(MWResourcePathScramble(plain)), plain);
    // Taking the known domain and file name off the address leaves "story/2013/v3", with no slash
    // at either end.
    EXPECT_EQ(MWUtilityClass::getEncryptStringFromDecryptString(*address, "res.example.com", "77.mp3"),
              plain);
}

struct SuffixCase {
    int type;
    int version;
    std::string suffix;
};

TEST(MWUtilityClassResourcesTest, PictureSuffixesBothWays) {
    // The rows pin the version rule: 0, 3 and 10 add nothing, while 11 and 12 put "_V11" or "_V12"
    // before the type's own suffix. Type 17 has no suffix of its own, so version 11 leaves just
    // "_V11".
    const SuffixCase cases[] = {
        {1, 0, "_home"},
        {2, 10, "_newStoryIntroIcon"},
        {3, 0, "_newStoryIcon"},
        {4, 0, "_collectionIcon"},
        {5, 0, "_age_categoryIcon"},
        {6, 0, "_content_categoryIcon"},
        {7, 0, "_bookIcon"},
        {8, 10, "_storyIcon"},
        {9, 0, "_storyPlayView"},
        {10, 0, "_chosenIntroIcon"},
        {11, 0, "_banner"},
        {12, 0, "_radioIcon"},
        {13, 0, "_categotyIcon"},
        {14, 0, "_riddle_header_icon"},
        {15, 0, "_riddle_icon"},
        {16, 0, "_riddle_answer_pic"},
        {8, 11, "_V11_storyIcon"},
        {1, 12, "_V12_home"},
        {17, 0, ""},
        {17, 11, "_V11"},
        {0, 3, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWUtilityClass::getPicSuffix(c.type, c.version), c.suffix) << c.type << " v" << c.version;
        // The way back is tried only where a type can be recovered: "_V11" alone names none. For
        // type 8 at version 11 the text is "123_V11_storyIcon", which must still give 8.
        if (!c.suffix.empty() && c.type <= 16) {
            EXPECT_EQ(MWUtilityClass::getTypeFromSuffix("123" + c.suffix), c.type) << c.suffix;
        }
    }
    EXPECT_EQ(MWUtilityClass::getTypeFromSuffix("99_storyPlayView"), 9);
    EXPECT_EQ(MWUtilityClass::getTypeFromSuffix("99_storyicon"), 0) << "case matters";
    // The suffix has to end the text, so a file extension after it gives 0, the same answer as for
    // an empty text.
    EXPECT_EQ(MWUtilityClass::getTypeFromSuffix("99_storyIcon.png"), 0);
    EXPECT_EQ(MWUtilityClass::getTypeFromSuffix(""), 0);
}

class MWUtilityClassPicturesTest : public ui::UiTest {};

TEST_F(MWUtilityClassPicturesTest, DefaultPicturesAndStandardControls) {
    // The expected sizes agree with 360 divided by the number of characters, truncated and held to
    // at most 36: 12 characters give 30, and 13 give 27 (27.7 before truncation).
    EXPECT_EQ(MWUtilityClass::storyDefaultNameFontSize("小兔子乖乖"), 36);
    EXPECT_EQ(MWUtilityClass::storyDefaultNameFontSize("一二三四五六七八九十"), 36);
    EXPECT_EQ(MWUtilityClass::storyDefaultNameFontSize("一二三四五六七八九十一二"), 30);
    EXPECT_EQ(MWUtilityClass::storyDefaultNameFontSize("一二三四五六七八九十一二三"), 27);

    auto named = MWUtilityClass::storyDefaultImageWithName("小兔子乖乖");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->pixelWidth(), 580);
    EXPECT_EQ(named->pixelHeight(), 380);
    auto waiting = MWUtilityClass::storyDefaultPictureImage();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->pixelWidth(), 580);
    // The light ground shows at the corner; the picture is drawn, not a placeholder.
    EXPECT_EQ(waiting->pixel(2, 2), 0xfff7f5f1u);
    auto pictures = testing_support::outputFolder("pictures");
    ASSERT_TRUE(named->writePng((pictures / "storyDefaultImageWithName.png").string()));
    ASSERT_TRUE(waiting->writePng((pictures / "storyDefaultPictureImage.png").string()));

    auto button = MWUtilityClass::creatImageSelectedButton(ui::Rect(0, 0, 40, 40), "playButton");
    EXPECT_EQ(button->frame(), ui::Rect(0, 0, 40, 40));
    auto label = MWUtilityClass::createLabel("标题", ui::Rect(0, 0, 100, 20));
    EXPECT_TRUE(label->font().isBold());
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_TRUE(label->backgroundColor().isClear());
    auto imageView = MWUtilityClass::createImageView("default_happy.png", ui::Rect(0, 0, 10, 10));
    EXPECT_TRUE(imageView->image());
    // A picture that cannot be found still yields a view; its image is null, but the requested
    // name can be read back.
    auto missing = MWUtilityClass::createImageView("no_such_picture.png", ui::Rect(0, 0, 10, 10));
    EXPECT_FALSE(missing->image());
    EXPECT_EQ(missing->imageName(), "no_such_picture.png");
}

} // namespace

namespace {

TEST(MWUtilityClassMediaInfoTest, ClearsThenSetsTheTitleAsAlbumWithTheArtwork) {
    // Starting from a destroyed instance makes the history empty, which the exact entry counts
    // below depend on.
    media::NowPlayingInfoCenter::destroyInstance();
    auto center = media::NowPlayingInfoCenter::defaultCenter();

    MWUtilityClass::setMediaInfo(nullptr, std::nullopt, "Narrator");
    EXPECT_TRUE(center->history().empty()); // no title: nothing happens

    auto artwork = MWUtilityClass::storyDefaultPictureImage();
    MWUtilityClass::setMediaInfo(artwork, "The Little Star", "Narrator");
    auto history = center->history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_FALSE(history[0].has_value()); // cleared first
    ASSERT_TRUE(history[1].has_value());
    EXPECT_EQ(history[1]->albumTitle, "The Little Star");
    EXPECT_FALSE(history[1]->title.has_value());
    EXPECT_FALSE(history[1]->artist.has_value()); // the artist is not shown
    ASSERT_TRUE(history[1]->artwork.has_value());
    // The any_cast throws unless the artwork was stored as exactly ui::ImagePtr; comparing the
    // pointers shows that it is the same picture object.
    EXPECT_EQ(std::any_cast<ui::ImagePtr>(history[1]->artwork), artwork);

    // A null picture must leave the artwork unset, because a std::any holding a null pointer would
    // still report a value.
    MWUtilityClass::setMediaInfo(nullptr, "Without Picture", std::nullopt);
    ASSERT_TRUE(center->nowPlayingInfo().has_value());
    EXPECT_FALSE(center->nowPlayingInfo()->artwork.has_value());
    media::NowPlayingInfoCenter::destroyInstance();
}

} // namespace
