#include <gtest/gtest.h>

#include "app/kit/common/MWNewStoryMenuView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

struct Chooser : MWNewStoryMenuViewSelectDelegate {
    std::vector<int32_t> chosen;
    std::string userInfo;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override {
        chosen.push_back(functionType);
        if (auto p = std::any_cast<std::string>(&menu.userInfo())) {
            userInfo = *p;
        }
    }
};

class StoryMenuTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        chooser = std::make_shared<Chooser>();
    }
    std::shared_ptr<MWNewStoryMenuView> open(int type, const std::string& title = "小熊过河") {
        auto menu = MWNewStoryMenuView::initWithType(type, title);
        menu->setDelegate(chooser);
        menu->setUserInfo(std::string("story-42"));
        menu->showMenuView();
        window->layoutIfNeeded();
        return menu;
    }
    bool onScreen(const std::shared_ptr<MWNewStoryMenuView>& menu) const {
        return menu->superview() == window;
    }
    std::shared_ptr<Chooser> chooser;
};

TEST(StoryMenuTypesTest, EachMenuTypeListsItsRowsAndSizesItsSheet) {
    const std::vector<std::vector<int32_t>> rows = {
        {1, 2, 5},
        {2, 5},
        {10, 2, 5},
        {10, 18, 5},
        {0, 2, 4, 12, 5},
        {14, 2, 13, 12, 5},
        {16, 2, 15, 12, 5},
        {2, 4, 12, 5},
        {2, 13, 12, 5},
        {6, 8, 9, 5},
        {11, 8, 9, 5},
        {9, 5, 7},
        {7, 6, 8, 9, 5},
        {7, 11, 8, 9, 5},
        {6, 8, 9, 5},
        {11, 8, 9, 5},
        {12, 5},
        {7, 8, 9, 5},
        {8, 9, 5},
        {17, 11, 8, 9},
        {17, 6, 8, 9},
        {7, 6, 8, 9},
        {7, 11, 8, 9},
        {17, 11, 8},
        {17, 6, 8},
        {7, 6, 8},
        {7, 11, 8},
        {17},
        {7},
        {17, 9},
        {7, 9},
        {9, 5, 17},
    };
    ASSERT_EQ(rows.size(), static_cast<size_t>(MWNewStoryMenuView::kMenuTypeCount));
    for (int type = 0; type < MWNewStoryMenuView::kMenuTypeCount; ++type) {
        auto menu = MWNewStoryMenuView::initWithType(type);
        const auto& expected = rows[static_cast<size_t>(type)];
        EXPECT_EQ(menu->rowFunctionTypes(), expected) << "type " << type;
        double height = 88 + 52.0 * static_cast<double>(expected.size());
        EXPECT_EQ(menu->animationView()->frame(), ui::Rect(0, 480 - height, 320, height)) << "type " << type;
        EXPECT_EQ(menu->tableView()->numberOfRowsInSection(0), static_cast<int>(expected.size()));
        EXPECT_EQ(menu->items().size(), 18u);
    }
    EXPECT_EQ(MWNewStoryMenuView::initWithType(16)->animationView()->frame().height(), 192);
    EXPECT_EQ(MWNewStoryMenuView::initWithType(12)->animationView()->frame().height(), 348);
    for (int bad : {-1, 32, 1000}) {
        auto menu = MWNewStoryMenuView::initWithType(bad);
        EXPECT_TRUE(menu->typeItems().empty());
        EXPECT_EQ(menu->animationView()->frame(), ui::Rect(0, 392, 320, 88));
    }
    auto plain = MWNewStoryMenuView::init();
    EXPECT_EQ(plain->frame(), ui::Rect(0, 0, 320, 480));
    EXPECT_TRUE(plain->typeItems().empty());
}

TEST_F(StoryMenuTest, RowsShowIconTextAndGreyForInertTypes) {
    auto menu = open(5); // 14 (inert), 2, 13 (inert), 12, 5
    auto table = menu->tableView();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"menulist_match_negative.png", "参加比赛"},
        {"myPage_share.png", "分享"},
        {"menulist_upload_negative.png", "已上传"},
        {"myPage_rename.png", "重命名"},
        {"myPage_delete.png", "删除"}};
    for (int row = 0; row < 5; ++row) {
        auto cell = std::dynamic_pointer_cast<MWNewStoryMenuCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), 52);
        EXPECT_EQ(cell->functionImageView()->imageName(), expected[static_cast<size_t>(row)].first);
        EXPECT_EQ(cell->functionImageView()->frame(), ui::Rect(20, 11, 30, 30));
        EXPECT_EQ(cell->txtlabel()->text(), expected[static_cast<size_t>(row)].second);
        bool inert = row == 0 || row == 2;
        EXPECT_EQ(cell->txtlabel()->textColor(),
                  inert ? ui::Color::rgb(216, 216, 216) : ui::Color::rgb(53, 48, 47));
    }
}

TEST_F(StoryMenuTest, ChoosingARowTellsTheDelegateAfterTheSheetLeaves) {
    auto menu = open(12); // 7, 6, 8, 9, 5
    EXPECT_EQ(menu->functionType(), MWNewStoryMenuView::kNothingChosen);
    ASSERT_TRUE(TestDriver::tapText("添加到自定义列表"));
    EXPECT_TRUE(chooser->chosen.empty()); // not before the closing transition ends
    EXPECT_TRUE(onScreen(menu));
    menu->removeView(); // a second close while closing changes nothing
    advance(0.3);
    EXPECT_EQ(chooser->chosen, std::vector<int32_t>{8});
    EXPECT_EQ(chooser->userInfo, "story-42");
    EXPECT_FALSE(onScreen(menu));
    advance(1);
    EXPECT_EQ(chooser->chosen.size(), 1u);
}

TEST_F(StoryMenuTest, InertRowsKeepTheMenuOpenAndTapsOutsideCloseSilently) {
    auto menu = open(6); // 16 (inert) first
    ASSERT_TRUE(TestDriver::selectRow(menu->tableView(), {0, 0}));
    advance(1);
    EXPECT_TRUE(onScreen(menu));
    EXPECT_TRUE(chooser->chosen.empty());

    ASSERT_TRUE(TestDriver::tapAt({160, 40})); // the dimmed area
    advance(0.3);
    EXPECT_FALSE(onScreen(menu));
    EXPECT_TRUE(chooser->chosen.empty());

    // The header (icon and title bar) closes it the same way.
    auto again = open(6);
    ASSERT_TRUE(TestDriver::tapText("小熊过河"));
    advance(0.3);
    EXPECT_FALSE(onScreen(again));
    EXPECT_TRUE(chooser->chosen.empty());
}

TEST_F(StoryMenuTest, ADelegateClearedBeforeTheEndHearsNothing) {
    auto menu = open(16);
    ASSERT_TRUE(TestDriver::tapText("重命名"));
    menu->setDelegate({});
    advance(0.3);
    EXPECT_TRUE(chooser->chosen.empty());
    EXPECT_FALSE(onScreen(menu));
}

TEST_F(StoryMenuTest, TitleBarOrGreenLine) {
    auto untitled = MWNewStoryMenuView::initWithType(1, "");
    EXPECT_EQ(untitled->borderView()->frame(), ui::Rect(0, 86, 320, 2));
    EXPECT_TRUE(untitled->borderView()->subviews().empty());
    EXPECT_EQ(untitled->borderView()->backgroundColor(), ui::Color::rgb(108, 188, 69));

    auto titled = MWNewStoryMenuView::initWithType(1, "睡前故事");
    EXPECT_EQ(titled->borderView()->frame(), ui::Rect(0, 58, 320, 30));
    ASSERT_EQ(titled->borderView()->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<ui::Label>(titled->borderView()->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), ui::Rect(70, 0, 245, 30));
    EXPECT_EQ(label->text(), "睡前故事");
    EXPECT_EQ(label->textColor(), ui::Color::whiteColor());
    EXPECT_EQ(label->font(), ui::Font::boldSystem(18));
}

} // namespace
