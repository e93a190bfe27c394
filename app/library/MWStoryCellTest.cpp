// The legacy story rows (MWStoryCell and its circular-picture variant MWNewStoryCell): what a drawn row
// shows for its story and switches, over the real download engine (local marks) and the player's playing
// id as the root reports it.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/GWLabel.h"
#include "app/library/MWNewStoryCell.h"
#include "app/library/MWStoryCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace download_test {
namespace {

using ui::TestDriver;

// Entry i of both vectors belongs to the same press, because they grow together in one call. The
// cells are held strongly, so a test can still compare them after the row has left the screen.
class PressRecorder : public MWStoryCellDownLoadPressDelegate {
public:
    void storyCell(const std::shared_ptr<MWStoryCell>& cell, const ui::ImagePtr& image) override {
        cells.push_back(cell);
        images.push_back(image);
    }
    std::vector<std::shared_ptr<MWStoryCell>> cells;
    std::vector<ui::ImagePtr> images;
};

// Counts the variant hook.
class CountingCell : public MWStoryCell {
public:
    using MWStoryCell::MWStoryCell;
    // Overriding without calling the base is enough here, as the tests ask only how often the
    // drawing reaches the hook and not what it does there.
    void subClassUpdateUI() override { ++updates; }
    int updates = 0;
};

// Fixture that puts its own function in the place where rows look up the playing story. That place
// is static and outlives the test, so SetUp keeps the earlier function and TearDown puts it back.
class LegacyStoryCellTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        ui::Application::reset();
        // The function itself is kept, not the id it returns, and it must be read before
        // setPlaying overwrites it in the next step.
        keptPlaying_ = MWUtilityClass::playingIds().storyId;
        setPlaying(std::nullopt);
    }
    void TearDown() override {
        MWUtilityClass::playingIds().storyId = keptPlaying_;
        // Queued work is run out while the window and the base fixture's setup still exist; the
        // teardown below takes them away one after the other.
        EXPECT_TRUE(drainWorkQueue());
        window.reset();
        ui::Application::reset();
        DownloadTest::TearDown();
    }
    // The lambda holds its own copy of the id, so it stays valid after the call returns. Passing
    // nullopt stands for a player with no story.
    static void setPlaying(std::optional<std::string> id) {
        MWUtilityClass::playingIds().storyId = [id] { return id; };
    }
    // A story with just the texts a row needs. The length is in seconds: 185 is 3 * 60 + 5, which
    // the rows show as "03:05". No domain, picture path or category is set, so a test adds those
    // it wants to see.
    static std::shared_ptr<MWAStory> story(int64_t id) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("大熊和小熊");
        s->setSpeakerName("王老师");
        s->setTimeLength("185");
        return s;
    }
    // The cell on screen, so that its buttons take taps.
    void show(const std::shared_ptr<MWStoryCell>& cell) {
        // The window is a fixture member because it has to outlive this helper; a local one would
        // be gone before the test taps anything.
        window = std::make_shared<ui::Window>();
        cell->setFrame(ui::Rect(0, 100, 320, 70));
        window->addSubview(cell);
        window->makeKeyAndVisible();
        TestDriver::runDue();
    }
    // Looks at the direct children of root and does not go deeper, so a view nested inside another
    // one is not counted.
    static size_t countIn(const ui::ViewPtr& root, const std::function<bool(const ui::View&)>& match) {
        size_t n = 0;
        for (const auto& v : root->subviews()) {
            n += match(*v) ? 1 : 0;
        }
        return n;
    }

    std::shared_ptr<ui::Window> window;

private:
    std::function<std::optional<std::string>()> keptPlaying_;
};

// The four cases are ordered so that a reused row has to undo what it drew before: the new flag
// and the local mark go off, on, off, on, and the playing mark comes on in the third case. The
// category is tried switched off, filled, empty and missing, and just the filled one with the
// switch on gets the 《》 prefix.
TEST_F(LegacyStoryCellTest, DrawingLaysOutTheTextsAndShowsTheMarksOnEveryReuse) {
    struct Case {
        bool showCategory;
        std::optional<std::string> category;
        bool isNew, playing, listed;
        std::string line;
    } cases[] = {
        {false, "睡前故事", false, false, false, "王老师"},
        {true, "睡前故事", true, false, true, "《睡前故事》王老师"},
        {true, "", false, true, false, "王老师"},
        {true, std::nullopt, true, true, true, "王老师"},
    };
    // One reused row for every case: each drawing sets every part again.
    auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
    // The id is raised before use, so the cases get 701 to 704. Fresh ids matter because the
    // engine keeps what it was given: 702 stays listed while 703 must still count as not local.
    int64_t id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + (c.isNew ? " new" : "") + (c.playing ? " playing" : "") +
                     (c.listed ? " listed" : ""));
        auto s = story(++id);
        s->setCategoryName(c.category);
        s->setIsNew(c.isNew);
        if (c.listed) {
            MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({s});
        }
        // When the row's story is not the playing one, the player reports story "1" instead of
        // nothing. The mark must therefore come from comparing ids, not from the mere presence of
        // a playing id.
        setPlaying(c.playing ? std::optional<std::string>(std::to_string(id))
                             : std::optional<std::string>("1"));
        // The switch and the story are inputs of the drawing, so both are set before setCellData.
        cell->setIsShowCategory(c.showCategory);
        cell->setStoryData(s);
        cell->setCellData();

        ASSERT_TRUE(cell->titleLabel());
        EXPECT_EQ(cell->titleLabel()->frame(), ui::Rect(70, 10, 165, 22));
        EXPECT_EQ(cell->titleLabel()->text(), "大熊和小熊");
        ASSERT_TRUE(cell->categoryLabel());
        EXPECT_EQ(cell->categoryLabel()->frame(), ui::Rect(70, 25, 142, 30));
        EXPECT_EQ(cell->categoryLabel()->text(), c.line);
        EXPECT_EQ(cell->timeLabel()->text(), "03:05");
        EXPECT_EQ(cell->downloadBtn()->currentImageName(), "pop_menu_expand.png");

        auto newFlag = cell->newFlagPic();
        ASSERT_TRUE(newFlag);
        EXPECT_EQ(newFlag->frame(), ui::Rect(18, 1, 22, 21));
        EXPECT_EQ(newFlag->imageName(), "newFlag.png");
        // The new and playing flags stay in the row and are hidden or shown, whereas the local
        // mark is checked by whether it is attached to the content view at all.
        EXPECT_EQ(newFlag->isHidden(), !c.isNew);
        auto playing = cell->playingFlagPic();
        ASSERT_TRUE(playing);
        EXPECT_EQ(playing->frame(), ui::Rect(22, 22, 18, 18));
        EXPECT_EQ(playing->imageName(), "Story_playing_mark.png");
        EXPECT_EQ(playing->isHidden(), !c.playing);
        EXPECT_EQ(cell->localFlag()->superview() == cell->contentView(), c.listed);

        // The labels of earlier drawings are gone, and the marks are made once.
        const auto& content = cell->contentView();
        // Two stands for the name and the second line. If a drawing left its predecessor's labels
        // behind, the second case would already count four.
        EXPECT_EQ(
            countIn(content, [](const ui::View& v) { return dynamic_cast<const ui::AttributedLabel*>(&v); }),
            2u);
        EXPECT_EQ(countIn(content, [](const ui::View& v) { return v.tag() == MWStoryCell::kNewFlagTag; }),
                  1u);
        EXPECT_EQ(countIn(content, [](const ui::View& v) { return v.tag() == MWStoryCell::kPlayingFlagTag; }),
                  1u);
    }

    // The playing mark follows the player without a redraw.
    setPlaying(std::nullopt);
    // The last case left the playing mark visible, so finding it hidden now proves that
    // updatePlayingState asked for the id again.
    cell->updatePlayingState();
    EXPECT_TRUE(cell->playingFlagPic()->isHidden());
}

// Colours are looked up by byte, and every character in these texts takes three bytes in UTF-8, so
// character n starts at byte 3n. In the second line 《 is character 0, 小 is 1 and 熊 is 2, which
// gives byte 6.
TEST_F(LegacyStoryCellTest, TheKeywordLightsItsCharactersInBothLines) {
    auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
    auto s = story(31);
    s->setCategoryName("小熊专辑");
    cell->setIsShowCategory(true);
    cell->setKeyword("熊");
    cell->setStoryData(s);
    cell->setCellData();
    // "大熊和小熊": bytes 3-5 and 12-14; "《小熊专辑》王老师": the 熊 at bytes 6-8.
    EXPECT_EQ(cell->titleLabel()->colorAtIndex(3), ui::Color::redColor());
    EXPECT_EQ(cell->titleLabel()->colorAtIndex(12), ui::Color::redColor());
    // Byte 0 belongs to 大, which does not match, so it keeps the normal text colour. This rules
    // out a row that paints the whole line red.
    EXPECT_EQ(cell->titleLabel()->colorAtIndex(0), GWLabel::textColor());
    EXPECT_EQ(cell->categoryLabel()->colorAtIndex(6), ui::Color::redColor());
    EXPECT_EQ(cell->categoryLabel()->colorAtIndex(3), GWLabel::textColor());
    EXPECT_EQ(cell->titleLabel()->font(), ui::Font::boldSystem(17));
    EXPECT_EQ(cell->categoryLabel()->font(), ui::Font::boldSystem(12));

    // A later drawing without a keyword makes plain labels.
    cell->setKeyword("");
    // The story is unchanged since the drawing above, so the cleared keyword alone accounts for
    // the missing colour runs.
    cell->configurateCell();
    EXPECT_TRUE(cell->titleLabel()->colorRuns().empty());
    EXPECT_TRUE(cell->categoryLabel()->colorRuns().empty());
}

// Follows one row through its picture sources: an address built from the story's fields, the
// bundled default for a story without them, and the icon file stored on disk, which the play list
// prefers.
TEST_F(LegacyStoryCellTest, PictureAddressDefaultSuffixAndTheStoredIconOfThePlayList) {
    // The port belongs to the fixture's own server, so the picture address points at the test
    // process and not at a real host.
    const std::string domain = "127.0.0.1:" + std::to_string(server().port());
    auto withIcon = story(41);
    withIcon->setDomain(domain);
    // The path is stored scrambled, and the expected address holds it in plain form followed by
    // the story id: "pic/2014" and 41 become "/pic/2014/41.png".
    withIcon->setSpic(MWResourcePathScramble("pic/2014"));
    withIcon->setPicversion(12);
    // Without a domain, path or picture version this story must fall back to the default picture,
    // and its suffix is built with version 0.
    auto without = story(42);

    auto cell = std::make_shared<CountingCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setStoryData(withIcon);
    cell->setCellData();
    EXPECT_EQ(cell->storyImg()->urlPath(), "http://" + domain + "/pic/2014/41.png");
    EXPECT_EQ(cell->storyImg()->suffix(), MWUtilityClass::getPicSuffix(8, 12));
    // Checked before the comparison below, which two null pictures would also satisfy.
    ASSERT_TRUE(cell->storyImg()->defaultImage()) << "the bundle has the default picture";
    EXPECT_EQ(cell->storyImg()->defaultImage(),
              MWNetImageView::sharedBundleImage(MWStoryCell::kDefaultPictureAddress));
    EXPECT_EQ(cell->updates, 1) << "setCellData ends with the variant's hook";

    cell->setStoryData(without);
    cell->setCellData();
    EXPECT_EQ(cell->storyImg()->urlPath(), "bundle://storyDefaultIcon.png");
    EXPECT_EQ(cell->storyImg()->suffix(), MWUtilityClass::getPicSuffix(8, 0));

    // The play list shows the downloaded icon when the file is there, else what setCellData shows.
    cell->setPlayListCellData();
    // No icon file for story 42 has been written yet, so the play list falls back to the same
    // address as the normal drawing.
    EXPECT_EQ(cell->storyImg()->urlPath(), "bundle://storyDefaultIcon.png");
    // An empty 10 by 10 drawing is encoded so that the file holds real PNG data. Its name starts
    // with the story id, which is how the row finds it.
    const auto png = ui::Image::draw(ui::Size{10, 10}, 1, [](cairo_t*) {})->pngData();
    writeFile(MWUtilityClass::fileWithPath("42_storyIcon"), std::string(png.begin(), png.end()));
    cell->setPlayListCellData();
    EXPECT_EQ(cell->storyImg()->urlPath(), "documents://daduZudod/42_storyIcon");
    // The stored icon belongs to story 42. Going back to story 41 must give the network address
    // again, not the icon of the story shown before.
    cell->setStoryData(withIcon);
    cell->setPlayListCellData();
    EXPECT_EQ(cell->storyImg()->urlPath(), "http://" + domain + "/pic/2014/41.png");
    // Two setCellData calls make two; the three play list drawings in between and after added
    // nothing.
    EXPECT_EQ(cell->updates, 2) << "the play list's drawing has no variant hook";
}

// The first row starts unmarked and gains the mark once the engine lists its story. The switch is
// then tried from both sides, on a fresh row with a listed story and on a marked row with an
// unlisted one.
TEST_F(LegacyStoryCellTest, LocalMarkFollowsTheEngineUnlessTheRowIsToldNotToShowIt) {
    auto s = story(51);
    auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setStoryData(s);
    cell->setCellData();
    EXPECT_EQ(cell->localFlag()->superview(), nullptr);
    MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({s});
    // Brings the mark in without a new setCellData, which is how a list screen refreshes the rows
    // it already shows.
    cell->updateLocalFlag();
    EXPECT_EQ(cell->localFlag()->superview(), cell->contentView());
    EXPECT_EQ(cell->localFlag()->imageName(), "local_flag.png");

    // Told not to show it, the row leaves the mark as it is, in either direction.
    auto other = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
    other->setNotNeedToShowLocalFlag(true);
    other->setStoryData(s);
    other->setCellData();
    EXPECT_EQ(other->localFlag()->superview(), nullptr);
    cell->setNotNeedToShowLocalFlag(true);
    // Story 52 was never given to the engine, so a normal drawing would take the mark away. That
    // it stays shows the switch freezes the mark and does not hide it.
    cell->setStoryData(story(52));
    cell->setCellData();
    EXPECT_EQ(cell->localFlag()->superview(), cell->contentView());
}

// Covers the path from a tap on the menu button to the delegate, and the extra button that a row
// made from a layout file carries.
TEST_F(LegacyStoryCellTest, MenuButtonHandsTheCellAndItsPictureToTheDelegate) {
    auto recorder = std::make_shared<PressRecorder>();
    auto cell = MWStoryCell::createFromNib("Cell");
    cell->setStoryDelegate(recorder);
    cell->setStoryData(story(61));
    cell->setCellData();
    show(cell);
    ASSERT_TRUE(TestDriver::tap(cell->downloadBtn()));
    // The count is asserted before the entries are read, since indexing an empty vector would be
    // undefined.
    ASSERT_EQ(recorder->cells.size(), 1u);
    EXPECT_EQ(recorder->cells[0], cell);
    EXPECT_EQ(recorder->images[0], cell->storyImg()->image());

    // Made from a layout file, the row has a plain button behind its content, filling it.
    ASSERT_TRUE(cell->backButton());
    EXPECT_EQ(cell->backButton()->frame(), cell->bounds());
    const auto& subviews = cell->subviews();
    // The order of subviews is the drawing order, so a lower position means further back.
    const auto back = std::find(subviews.begin(), subviews.end(), cell->backButton());
    const auto content = std::find(subviews.begin(), subviews.end(), cell->contentView());
    ASSERT_NE(back, subviews.end());
    EXPECT_LT(back, content);
    EXPECT_FALSE(std::make_shared<MWStoryCell>()->backButton()) << "a row made in code has none";
}

// Both ways of making the row go through the same checks, as each constructor has to end with the
// same set of views. The layout-file form also brings a back button, which this variant keeps but
// hides.
TEST_F(LegacyStoryCellTest, CircularVariantBuildsItsOwnViewsInPlaceOfTheBases) {
    for (bool fromLayoutFile : {false, true}) {
        SCOPED_TRACE(fromLayoutFile);
        auto cell = fromLayoutFile
                        ? std::make_shared<MWNewStoryCell>(MWStoryCell::FromLayoutFile{}, "Cell")
                        : std::make_shared<MWNewStoryCell>(ui::TableViewCellStyle::Default, "Cell");
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        if (fromLayoutFile) {
            ASSERT_TRUE(cell->backButton());
            EXPECT_TRUE(cell->backButton()->isHidden());
        }
        const auto& picture = cell->pictureView();
        EXPECT_EQ(picture->layer().cornerRadius(), 25);
        EXPECT_TRUE(picture->clipsToBounds());
        EXPECT_EQ(picture->defaultImage(),
                  MWNetImageView::sharedBundleImage("bundle://cell_onestory_default.png"));
        // Rules out that the comparison before it passed with two missing pictures.
        EXPECT_TRUE(picture->defaultImage());
        // forEachPicture in the table screens reaches a row's picture through baseNetImageView, so
        // the variant must return its own view there and not the base's.
        EXPECT_EQ(cell->baseNetImageView(), picture) << "the lists pause and reload this row's picture";
        EXPECT_EQ(cell->circleView()->imageName(), "cell_circle_bg.png");
        EXPECT_TRUE(cell->circleView()->frame().contains(picture->frame()));
        EXPECT_EQ(cell->separatorView()->imageName(), "mystory_horizon_line.png");
        EXPECT_EQ(cell->expand()->currentImageName(), "get_more.png");
        EXPECT_EQ(cell->ownTitleLabel()->font(), ui::Font::boldSystem(17));
        EXPECT_EQ(cell->ownTimeLabel()->font(), ui::Font::system(12));
        EXPECT_EQ(cell->ownCategoryLabel()->font(), ui::Font::system(12));
        EXPECT_EQ(cell->localView()->imageName(), "cell_hasInlocal.png");
        EXPECT_EQ(cell->playingView()->imageName(), "Story_playing_mark.png");
        EXPECT_EQ(cell->playingIcon()->imageName(), "cell_isplaying_icon.png");
        const auto& dim = cell->selectionView();
        EXPECT_EQ(dim->alpha(), 0.3);
        // The dimming view must let touches through, or it could swallow taps meant for the views
        // below it.
        EXPECT_FALSE(dim->isUserInteractionEnabled());
        // The base's picture, duration and menu button are not in the row.
        EXPECT_EQ(cell->storyImg()->superview(), nullptr);
        // These base views still exist and can be asked for; they just have no parent.
        EXPECT_EQ(cell->timeLabel()->superview(), nullptr);
        EXPECT_EQ(cell->downloadBtn()->superview(), nullptr);
    }
}

// One row goes through all three cases: marks on, marks off, then a listed story with the local
// mark switched off. The tap at the end is made on the row after that reuse.
TEST_F(LegacyStoryCellTest, CircularVariantShowsTheStoryInItsOwnViewsAndItsMenuButtonWorks) {
    struct Case {
        bool listed, playing, notNeedLocal;
    } cases[] = {{true, true, false}, {false, false, false}, {true, false, true}};
    auto cell = std::make_shared<MWNewStoryCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setIsShowCategory(true);
    int64_t id = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listed << c.playing << c.notNeedLocal);
        auto s = story(++id);
        s->setCategoryName("睡前故事");
        if (c.listed) {
            MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({s});
        }
        setPlaying(c.playing ? std::optional<std::string>(std::to_string(id)) : std::nullopt);
        // Set in every case, since the row keeps the value from the previous one.
        cell->setNotNeedToShowLocalFlag(c.notNeedLocal);
        cell->setStoryData(s);
        cell->setCellData();

        EXPECT_EQ(cell->ownTitleLabel()->text(), "大熊和小熊");
        EXPECT_EQ(cell->ownTimeLabel()->text(), "03:05");
        EXPECT_EQ(cell->ownCategoryLabel()->text(), "《睡前故事》王老师");
        EXPECT_EQ(cell->pictureView()->urlPath(), "bundle://storyDefaultIcon.png");
        // Unlike the base row, which leaves its mark as it was, the variant hides the mark when
        // told not to show it. The cases therefore give true, false and false.
        const bool local = c.listed && !c.notNeedLocal;
        EXPECT_EQ(cell->bLocal(), local);
        EXPECT_EQ(cell->localView()->isHidden(), !local);
        EXPECT_EQ(cell->playingView()->isHidden(), !c.playing);
        EXPECT_EQ(cell->playingIcon()->isHidden(), !c.playing);
        // The base's name, second line and local mark are hidden.
        EXPECT_TRUE(cell->titleLabel()->isHidden());
        // The base still makes its labels, so the variant has to hide them or the texts would show
        // twice.
        EXPECT_TRUE(cell->categoryLabel()->isHidden());
        EXPECT_TRUE(cell->localFlag()->isHidden());
    }

    auto recorder = std::make_shared<PressRecorder>();
    cell->setStoryDelegate(recorder);
    show(cell);
    ASSERT_TRUE(TestDriver::tap(cell->expand()));
    ASSERT_EQ(recorder->cells.size(), 1u);
    EXPECT_EQ(recorder->cells[0], cell);
}

} // namespace
} // namespace download_test
