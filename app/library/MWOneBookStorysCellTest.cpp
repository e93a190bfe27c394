// The shared story row: what a drawn row shows for the switches and the story's fields, and that a reused
// row reports the story it was last drawn with.
#include <gtest/gtest.h>

#include <set>

#include "app/foundation/MWAStory.h"
#include "app/library/MWOneBookStorysCell.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// A row whose local answer the test sets (the engine's answer is covered by the album actions' tests).
class Row : public MWOneBookStorysCell {
public:
    Row() : MWOneBookStorysCell(ui::TableViewCellStyle::Default, "storyCell") {}
    std::set<int64_t> listed;

protected:
    bool isStoryListed(const std::shared_ptr<MWAStory>& story) const override {
        return listed.count(story->storyID()) > 0;
    }
};

class Pressed : public MWOneBookStoryDelete {
public:
    void onePress(const std::shared_ptr<MWAStory>& story) override { stories.push_back(story); }
    std::vector<std::shared_ptr<MWAStory>> stories;
};

std::shared_ptr<MWAStory> makeStory(int64_t id) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("story " + std::to_string(id));
    s->setSpeakerName("S");
    s->setTimeLength("185");
    return s;
}

class StoryCellTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::reset(); }
    void TearDown() override { ui::Application::reset(); }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    core::ManualClockScope clock{1.5e9};
    std::shared_ptr<Row> row = std::make_shared<Row>();
};

TEST_F(StoryCellTest, AgeTextByRange) {
    struct Case {
        std::optional<int64_t> begin, end;
        std::string text;
    } cases[] = {
        {3, 6, "3-6岁"},     {3, 98, "3-98岁"},     {3, 99, "3岁以上"},
        {0, 120, "0岁以上"}, {3, std::nullopt, ""}, {std::nullopt, 6, ""},
    };
    for (const auto& c : cases) {
        MWAStory story;
        story.setAgeBegin(c.begin);
        story.setAgeEnd(c.end);
        EXPECT_EQ(MWOneBookStorysCell::ageRangeWithStory(story), c.text)
            << c.begin.value_or(-1) << " " << c.end.value_or(-1);
    }
}

TEST_F(StoryCellTest, NameDurationAndSpeakerLine) {
    struct Case {
        bool showCategory;
        std::optional<std::string> album;
        std::string line;
    } cases[] = {
        {false, "A", "S"},
        {true, "A", "《A》 S"},
        {true, "", "S"},
        {true, std::nullopt, "S"},
    };
    for (const auto& c : cases) {
        auto story = makeStory(1);
        story->setCategoryName(c.album);
        row->setShowCategoryName(c.showCategory);
        row->drawCell(story);
        EXPECT_EQ(row->oneTitle()->text(), "story 1");
        EXPECT_EQ(row->timeLabel()->text(), "03:05");
        EXPECT_EQ(row->infoLable()->text(), c.line) << c.showCategory << " " << c.album.value_or("<none>");
    }
}

TEST_F(StoryCellTest, LocalMarkShiftsTheDurationAndShortensTheSpeakerLine) {
    struct Case {
        bool showLocalFlag;
        bool listed;
        double markAlpha, timeX, infoX, infoWidth;
    } cases[] = {
        // The speaker line stops 4 points before the menu picture (x 270): 124 and 144 points, in place
        // of 130 and 150 that would reach 2 points under it.
        {true, true, 1, 102, 142, 124},
        {true, false, 0, 82, 122, 144},
        {false, true, 0, 82, 122, 144},
    };
    // One reused row for every case: each drawing sets the layout again.
    for (const auto& c : cases) {
        row->listed = c.listed ? std::set<int64_t>{7} : std::set<int64_t>{};
        row->setShowLocalFlag(c.showLocalFlag);
        row->drawCell(makeStory(7));
        SCOPED_TRACE(testing::Message() << c.showLocalFlag << c.listed);
        EXPECT_EQ(row->localImageView()->alpha(), c.markAlpha);
        EXPECT_EQ(row->timeLabel()->frame(), ui::Rect(c.timeX, 40, 35, 12));
        EXPECT_EQ(row->infoLable()->frame(), ui::Rect(c.infoX, 40, c.infoWidth, 12));
    }
    // Wherever it starts, the line ends before the menu button's dots begin.
    auto menu = row->downloadBtn();
    menu->layoutIfNeeded();
    ASSERT_TRUE(menu->imageView());
    EXPECT_LT(row->infoLable()->frame().maxX(), menu->frame().x() + menu->imageView()->frame().x());
}

TEST_F(StoryCellTest, FrameAndPictureByKindAndPictureAddress) {
    struct Case {
        std::optional<bool> video;
        std::string frameName;
        ui::Rect frame, picture;
    } cases[] = {
        {true, MWOneBookStorysCell::kVideoFrameName, ui::Rect(8, 7, 65, 55), ui::Rect(15, 9, 51, 51)},
        {false, MWOneBookStorysCell::kAudioFrameName, ui::Rect(10, 5, 60, 60), ui::Rect(15, 10, 50, 50)},
        {std::nullopt, MWOneBookStorysCell::kAudioFrameName, ui::Rect(10, 5, 60, 60),
         ui::Rect(15, 10, 50, 50)},
    };
    for (const auto& c : cases) {
        auto story = makeStory(2);
        story->setIsVideo(c.video);
        row->drawCell(story);
        EXPECT_EQ(row->borderImgView()->image()->name(), c.frameName);
        EXPECT_EQ(row->borderImgView()->frame(), c.frame);
        EXPECT_EQ(row->iconView()->frame(), c.picture);
    }
    // No picture: the default icon's address.
    row->drawCell(makeStory(3));
    EXPECT_EQ(row->iconView()->urlPath(), MWOneBookStorysCell::kNoIconAddress);
}

TEST_F(StoryCellTest, AgeStripAndPlayingMarkAreMadeOnceAndFollowTheStory) {
    auto story = makeStory(4);
    story->setAgeBegin(3);
    story->setAgeEnd(6);
    row->drawCell(story);
    EXPECT_FALSE(row->ageLabel()) << "no strip while showAge is off";
    EXPECT_FALSE(row->isPlayingIcon()) << "no mark before a playing story";

    row->setShowAge(true);
    story->setIsPlaying(true);
    row->drawCell(story);
    ASSERT_TRUE(row->ageLabel());
    EXPECT_EQ(row->ageLabel()->text(), "3-6岁");
    EXPECT_EQ(row->ageLabel()->superview(), row->iconView());
    EXPECT_EQ(row->ageStrip()->frame(), ui::Rect(0, 37, 51, 15));
    ASSERT_TRUE(row->isPlayingIcon());
    EXPECT_FALSE(row->isPlayingIcon()->isHidden());
    EXPECT_EQ(row->isPlayingIcon()->frame(), ui::Rect(50, 45, 16, 16));
    // Below the frame picture (drawn by the face), so the frame's edge covers the mark's corner.
    const auto& views = row->contentView()->subviews();
    const auto at = [&](const ui::ViewPtr& v) {
        return std::find(views.begin(), views.end(), v) - views.begin();
    };
    EXPECT_LT(at(row->isPlayingIcon()), at(row->face()));

    auto label = row->ageLabel();
    auto other = makeStory(5);
    other->setAgeBegin(5);
    other->setAgeEnd(99);
    row->drawCell(other);
    EXPECT_EQ(row->ageLabel(), label) << "the strip is made once";
    EXPECT_EQ(row->ageLabel()->text(), "5岁以上");
    EXPECT_TRUE(row->isPlayingIcon()->isHidden());
}

// The face stands for the frame picture, the local mark, the separator and the three text lines: it must
// give the pixels that those views gave, for each frame and mark state (the lines move with the mark) and
// for a speaker line too long for its width.
TEST_F(StoryCellTest, FaceDrawsTheFrameMarkSeparatorAndLinesAsTheirOwnViewsDid) {
    struct Case {
        bool video;
        bool listed;
        std::string speaker;
    } cases[] = {
        {false, false, "S"},
        {false, true, "王老师"},
        {true, true, "《一个很长很长很长的专辑名字》 王老师讲故事给小朋友听"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "video " << c.video << ", listed " << c.listed);
        auto story = makeStory(8);
        story->setIsVideo(c.video);
        story->setName("小兔子乖乖 8");
        story->setSpeakerName(c.speaker);
        row->listed = c.listed ? std::set<int64_t>{8} : std::set<int64_t>{};
        row->drawCell(story);

        auto reference = ui::make<ui::View>(ui::Rect(0, 0, 320, MWOneBookStorysCell::kRowHeight));
        auto border = ui::make<ui::ImageView>(row->borderImgView()->frame());
        border->setImageNamed(c.video ? MWOneBookStorysCell::kVideoFrameName
                                      : MWOneBookStorysCell::kAudioFrameName);
        reference->addSubview(border);
        auto mark = ui::make<ui::ImageView>(ui::Rect(82, 40.5, 14, 10));
        mark->setContentMode(ui::ContentMode::ScaleAspectFill);
        mark->setImageNamed(MWOneBookStorysCell::kLocalMarkName);
        mark->setAlpha(c.listed ? 1 : 0);
        reference->addSubview(mark);
        auto line = ui::make<ui::View>(ui::Rect(0, 69, 320, 1));
        line->setBackgroundColor(ui::Color{0.8627, 0.8627, 0.8627, 1.0});
        reference->addSubview(line);
        const ui::Color grey{0.4039, 0.4039, 0.4039, 1.0};
        const double timeX = c.listed ? 102 : 82;
        struct Text {
            std::string text;
            ui::Rect frame;
            double size;
            ui::Color color;
            ui::TextAlignment alignment;
        } const texts[] = {
            {"小兔子乖乖 8", ui::Rect(82, 18, 180, 18), 17, ui::Color::black(), ui::TextAlignment::Left},
            {"03:05", ui::Rect(timeX, 40, 35, 12), 12, grey, ui::TextAlignment::Center},
            {c.speaker, ui::Rect(timeX + 40, 40, c.listed ? 124 : 144, 12), 12, grey,
             ui::TextAlignment::Left},
        };
        for (const auto& t : texts) {
            auto label = ui::make<ui::Label>(t.frame);
            label->setBackgroundColor(ui::Color::clear());
            label->setText(t.text);
            label->setFont(ui::Font::system(t.size));
            label->setTextColor(t.color);
            label->setTextAlignment(t.alignment);
            reference->addSubview(label);
        }

        ASSERT_TRUE(row->borderImgView()->image() && row->localImageView()->image()) << "bundle pictures";
        EXPECT_EQ(row->localImageView()->alpha(), c.listed ? 1 : 0);

        // A row whose button is made draws its picture there (in every state of the button): the face
        // leaves it out.
        auto made = std::make_shared<Row>();
        made->listed = row->listed;
        ASSERT_TRUE(made->downloadBtn());
        made->drawCell(story);
        EXPECT_FALSE(made->face()->menuShown());
        EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*made->face()),
                                               *ui::Renderer::render(*reference)));

        // Without its button, the face also draws the menu picture, as the button did over it.
        ASSERT_FALSE(row->hasMenuButton());
        auto menu = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 5, 50, 60));
        menu->setImageNamed(MWOneBookStorysCell::kMenuButtonName);
        menu->setImageEdgeInsets(ui::EdgeInsets{0, -22, 0, 0});
        reference->addSubview(menu);
        ASSERT_TRUE(row->face()->menu().image()) << "bundle picture";
        EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*row->face()),
                                               *ui::Renderer::render(*reference)));
    }
}

// The lines are drawn, not labels: the driver and the dump find them on the face as they found the labels,
// at the places the row gives them.
TEST_F(StoryCellTest, LinesAreFoundAndDumpedWhereTheyAreDrawn) {
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    row->setFrame(ui::Rect(0, 100, 320, MWOneBookStorysCell::kRowHeight));
    window->addSubview(row);
    window->makeKeyAndVisible();
    row->listed = {9};
    auto story = makeStory(9);
    story->setCategoryName("A");
    row->setShowCategoryName(true);
    row->drawCell(story);

    EXPECT_EQ(ui::TestDriver::findView("story 9"), row->face());
    EXPECT_EQ(ui::TestDriver::textsOf(*row->face()),
              (std::vector<std::string>{"story 9", "03:05", "《A》 S"}));
    const auto texts = row->face()->ownTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].box, row->timeLabel()->frame());
    EXPECT_EQ(texts[2].box, ui::Rect(142, 40, 124, 12));
    EXPECT_NE(ui::dumpView(*row).find("text(102,40,35,12)=\"03:05\""), std::string::npos)
        << ui::dumpView(*row);

    window.reset();
}

// A row copies no font: the lines of every row point at a few shared styles, which read back the font,
// colour and alignment each line was given; a style given by its parts is the shared one equal to it.
TEST_F(StoryCellTest, RowsShareTheirLineStyles) {
    using Face = MWOneBookStorysCellFace;
    using Line = Face::TextLine;
    auto other = std::make_shared<Row>();
    const ui::Color grey{0.4039, 0.4039, 0.4039, 1.0};
    struct Case {
        Line line;
        ui::Font font;
        ui::Color color;
        ui::TextAlignment alignment;
    } const cases[] = {
        {Line::Name, ui::Font::system(17), ui::Color::black(), ui::TextAlignment::Left},
        {Line::Duration, ui::Font::system(12), grey, ui::TextAlignment::Center},
        {Line::Speaker, ui::Font::system(12), grey, ui::TextAlignment::Left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.line));
        const Face::Text& mine = row->face()->text(c.line);
        EXPECT_EQ(mine.font(), c.font);
        EXPECT_EQ(mine.textColor(), c.color);
        EXPECT_EQ(mine.textAlignment(), c.alignment);
        EXPECT_EQ(&mine.font(), &other->face()->text(c.line).font());
        EXPECT_EQ(Face::sharedTextStyle(c.font, c.color, c.alignment),
                  Face::sharedTextStyle(c.font, c.color, c.alignment));
    }
    // The two lines in 12 points differ only by alignment: two styles.
    EXPECT_NE(&row->face()->text(Line::Duration).font(), &row->face()->text(Line::Speaker).font());

    // By parts: a new style, then back to the shared one; none gives a label's defaults.
    auto face = row->face();
    face->setTextStyle(Line::Name, ui::Font::boldSystem(15), ui::Color::whiteColor(),
                       ui::TextAlignment::Right);
    EXPECT_EQ(face->text(Line::Name).font(), ui::Font::boldSystem(15));
    EXPECT_EQ(face->text(Line::Name).textColor(), ui::Color::whiteColor());
    EXPECT_EQ(face->text(Line::Name).textAlignment(), ui::TextAlignment::Right);
    EXPECT_NE(&face->text(Line::Name).font(), &other->face()->text(Line::Name).font());
    face->setTextStyle(Line::Name, ui::Font::system(17), ui::Color::black(), ui::TextAlignment::Left);
    EXPECT_EQ(&face->text(Line::Name).font(), &other->face()->text(Line::Name).font());
    face->setTextStyle(Line::Name, nullptr);
    const ui::ViewText label;
    EXPECT_EQ(face->text(Line::Name).font(), label.font);
    EXPECT_EQ(face->text(Line::Name).textColor(), label.color);
    EXPECT_EQ(face->text(Line::Name).textAlignment(), label.alignment);
    const auto texts = face->ownTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].font, label.font);
    EXPECT_EQ(texts[1].font, ui::Font::system(12));
    EXPECT_EQ(texts[1].alignment, ui::TextAlignment::Center);
}

// The picture view shows the default picture until the row is drawn: the shared one, or the one the
// maker of the row found for it.
TEST_F(StoryCellTest, DefaultPictureIsTheSharedOneOrTheMakersOwn) {
    const auto shared = MWOneBookStorysCell::defaultIcon();
    ASSERT_TRUE(shared) << "bundle picture";
    auto own = ui::Image::draw(ui::Size{10, 10}, 2.0, [](cairo_t*) {});
    struct Case {
        const char* name;
        std::shared_ptr<MWOneBookStorysCell> row;
        ui::ImagePtr expected;
    } const cases[] = {
        {"looked up", std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default, "looked up"),
         shared},
        {"handed over",
         std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default, "handed over", own), own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.row->iconView()->defaultImage(), c.expected);
        EXPECT_EQ(c.row->iconView()->image(), c.expected);
        EXPECT_EQ(c.row->reuseIdentifier(), c.name);
    }
}

TEST_F(StoryCellTest, SelectedBackgroundIsMadeAtTheFirstSelection) {
    EXPECT_FALSE(row->selectedBackgroundView()) << "a row that is never touched makes none";
    row->setSelected(false, false);
    EXPECT_FALSE(row->selectedBackgroundView());
    row->setHighlighted(true, false);
    auto made = row->selectedBackgroundView();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->backgroundColor(), (ui::Color{0, 0, 0, 0.2}));
    row->setHighlighted(false, false);
    row->setSelected(true, false);
    EXPECT_EQ(row->selectedBackgroundView(), made) << "made once";
    row->layoutIfNeeded();
    EXPECT_EQ(made->superview(), row) << "shown under the selected row";
}

TEST_F(StoryCellTest, MenuButtonReportsTheLastDrawnStory) {
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    row->setFrame(ui::Rect(0, 0, 320, MWOneBookStorysCell::kRowHeight));
    window->addSubview(row);
    window->makeKeyAndVisible();
    auto pressed = std::make_shared<Pressed>();
    row->setOneDelegate(pressed);

    EXPECT_TRUE(ui::TestDriver::tap(row->downloadBtn()));
    EXPECT_TRUE(pressed->stories.empty()) << "a row without a story reports nothing";

    auto first = makeStory(10);
    auto second = makeStory(11);
    row->drawCell(first);
    row->drawCell(second);
    EXPECT_TRUE(ui::TestDriver::tap(row->downloadBtn()));
    ASSERT_EQ(pressed->stories.size(), 1u);
    EXPECT_EQ(pressed->stories[0], second);

    // The delegate is not retained: gone, the press goes nowhere.
    pressed.reset();
    EXPECT_TRUE(ui::TestDriver::tap(row->downloadBtn()));
    window.reset();
}

// A row that is drawn, laid out and shown makes no menu button (its face draws the picture), and looks the
// same once the button is made: in a window, in every state a row shows (kind, local mark, a speaker line
// reaching under the picture, selected, highlighted, playing mark, age strip, a kept layer as table rows
// have). The button then lies right above the content view, where a row used to make it.
TEST_F(StoryCellTest, ARowLooksTheSameBeforeAndAfterItsMenuButtonIsMade) {
    struct Case {
        const char* name;
        bool video, listed, album, selected, highlighted, playing, age, keepsLayer;
    } const cases[] = {
        {"plain audio", false, false, false, false, false, false, false, false},
        {"video, local", true, true, false, false, false, false, false, false},
        {"long speaker line", false, false, true, false, false, false, false, false},
        {"selected", false, true, true, true, false, false, false, false},
        {"highlighted", true, false, false, false, true, false, false, false},
        {"playing, age strip", false, false, false, false, false, true, true, false},
        {"kept layer", true, true, true, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
        auto r = std::make_shared<Row>();
        r->setFrame(ui::Rect(0, 100, 320, MWOneBookStorysCell::kRowHeight));
        r->setKeepsLayer(c.keepsLayer);
        window->addSubview(r);
        window->makeKeyAndVisible();
        auto story = makeStory(20);
        story->setIsVideo(c.video);
        story->setIsPlaying(c.playing);
        story->setAgeBegin(3);
        story->setAgeEnd(6);
        story->setCategoryName("一个很长很长很长很长的专辑名字");
        story->setSpeakerName("王老师讲故事给小朋友听，一个很长的名字");
        r->listed = c.listed ? std::set<int64_t>{20} : std::set<int64_t>{};
        r->setShowCategoryName(c.album);
        r->setShowAge(c.age);
        r->drawCell(story);
        r->setSelected(c.selected, false);
        r->setHighlighted(c.highlighted, false);
        window->layoutIfNeeded();
        const auto drawnByFace = ui::Renderer::renderScreen();
        EXPECT_FALSE(r->hasMenuButton());
        EXPECT_NE(ui::dumpView(*r).find("menu=get_more.png"), std::string::npos) << ui::dumpView(*r);

        const auto& button = r->downloadBtn();
        ASSERT_TRUE(button);
        window->layoutIfNeeded();
        EXPECT_TRUE(ui::TestDriver::samePixels(*drawnByFace, *ui::Renderer::renderScreen()));
        const auto& views = r->subviews();
        const auto content = std::find(views.begin(), views.end(), r->contentView());
        ASSERT_NE(content, views.end());
        ASSERT_NE(content + 1, views.end());
        EXPECT_EQ(*(content + 1), button);
        EXPECT_EQ(ui::dumpView(*r).find("menu="), std::string::npos);
        EXPECT_EQ(r->downloadBtn(), button) << "made once";
    }
}

// A touch on the menu's place makes the button, which takes it and presses the row's story; a touch
// anywhere else makes none. The edges are the button's frame (270, 5, 50, 60 in the row).
TEST_F(StoryCellTest, ATouchOnTheMenuPlaceMakesTheButtonAndPressesIt) {
    struct Case {
        ui::Point inRow;
        bool menu;
    } const cases[] = {
        {{295, 35}, true},   {{270, 5}, true},     {{319.5, 64.5}, true}, {{269.5, 35}, false},
        {{295, 4.5}, false}, {{295, 65.5}, false}, {{150, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRow.x << ", " << c.inRow.y);
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
        auto r = std::make_shared<Row>();
        r->setFrame(ui::Rect(0, 100, 320, MWOneBookStorysCell::kRowHeight));
        window->addSubview(r);
        window->makeKeyAndVisible();
        auto pressed = std::make_shared<Pressed>();
        r->setOneDelegate(pressed);
        auto story = makeStory(30);
        r->drawCell(story);
        window->layoutIfNeeded();

        ui::TestDriver::tapAt(ui::Point{c.inRow.x, c.inRow.y + 100});
        EXPECT_EQ(r->hasMenuButton(), c.menu);
        ASSERT_EQ(pressed->stories.size(), c.menu ? 1u : 0u);
        if (c.menu) {
            EXPECT_EQ(pressed->stories[0], story);
            EXPECT_TRUE(r->downloadBtn()->isExclusiveTouch());
            EXPECT_FALSE(r->face()->menuShown());
            // The next touch goes to the made button.
            ui::TestDriver::tapAt(ui::Point{c.inRow.x, c.inRow.y + 100});
            EXPECT_EQ(pressed->stories.size(), 2u);
        }
    }
}

} // namespace
