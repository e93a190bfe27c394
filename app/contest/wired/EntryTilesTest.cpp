// Entry tiles: the praise and age texts, the stand-in pictures of empty positions and of pictures the
// bundle lacks, and the hottest tiles' hidden praise bar.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/contest/page/MWGVBaseView.h"
#include "app/contest/screens/MWGVBaseCellView.h"
#include "app/contest/wired/ContestScreenTestSupport.h"

namespace {

class EntryTilesTest : public contest_test::SuspendedPicturesTest {
protected:
    static std::shared_ptr<MWGVMetaData> entry(int32_t id) {
        auto e = std::make_shared<MWGVMetaData>();
        e->recordID = id;
        e->recordName = "Moon song";
        e->author = "Lily";
        e->summary = "a song about the moon";
        e->iconPicUrl = "http://127.0.0.1:9/icon_" + std::to_string(id);
        e->basepicurl = "http://127.0.0.1:9/base_" + std::to_string(id);
        e->perPraiseCount = 12;
        e->babyAge = 5 * 31536000;
        return e;
    }
};

TEST_F(EntryTilesTest, PraiseAndAgeTexts) {
    struct Praise {
        int32_t count;
        const char* text;
    };
    for (auto c : {Praise{99999, "99999"}, Praise{100000, "99999+"}, Praise{-5, "0"}, Praise{0, "0"}}) {
        EXPECT_EQ(MWGVBaseCellView::praiseCountText(c.count), c.text) << c.count;
    }
    struct Age {
        int32_t seconds;
        const char* text;
    };
    for (auto c : {Age{0, ""}, Age{31535999, "0岁"}, Age{378432000, "12岁"}, Age{409967999, "12岁"},
                   Age{409968000, "12岁+"}, Age{-40000000, "0岁"}}) {
        EXPECT_EQ(MWGVBaseCellView::ageText(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(EntryTilesTest, RecommendedTileShowsNonePictureForEmptyPositionThenDefaultWhileLoading) {
    auto tile = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(ui::Rect(2, 2, 104, 104));
    tile->setDefaultImageName("gv_tower_common_cell_default");
    tile->setNoneImageName("gv_tower_top_cell_default");

    tile->setData(entry(0));
    EXPECT_EQ(tile->shownPictureName(), "gv_tower_top_cell_default");
    EXPECT_TRUE(tile->imageView()->urlPath().empty());
    EXPECT_TRUE(tile->coverView()->isHidden());
    // The picture is named on the view (drawn from the bundle, or as a placeholder when missing).
    EXPECT_EQ(tile->imageView()->imageName(), "gv_tower_top_cell_default");

    auto real = entry(7);
    tile->setData(real);
    EXPECT_EQ(tile->shownPictureName(), "gv_tower_common_cell_default");
    EXPECT_EQ(tile->imageView()->urlPath(), *real->iconPicUrl);
    EXPECT_FALSE(tile->coverView()->isHidden());
    EXPECT_EQ(tile->descriptionLabel()->text(), "a song about the moon");
    EXPECT_EQ(tile->imageView()->animationType(), 1);
}

TEST_F(EntryTilesTest, SameEntryTwiceDoesNotReload) {
    auto tile = MWGVBaseCellView::create<BGVHotCommonCellView>(ui::Rect(0, 0, 104, 104));
    auto e = entry(3);
    tile->setData(e);
    auto firstRequest = tile->imageView()->request();
    ASSERT_TRUE(firstRequest);
    e->recordName = "changed";
    tile->setData(e);
    EXPECT_EQ(tile->imageView()->request(), firstRequest);
    EXPECT_EQ(tile->titleLabel()->text(), "Moon song");
}

TEST_F(EntryTilesTest, HottestTilesLoadTheirOwnAddressAndNeverShowThePraiseBar) {
    auto big = MWGVBaseCellView::create<BGVHotBigCellView>(ui::Rect(2, 2, 210, 210));
    auto small = MWGVBaseCellView::create<BGVHotSmallCellView>(ui::Rect(0, 0, 104, 104));
    auto common = MWGVBaseCellView::create<BGVHotCommonCellView>(ui::Rect(0, 0, 104, 104));
    auto e = entry(9);
    e->babyAge = 0;
    big->setData(e);
    small->setData(e);
    EXPECT_EQ(big->imageView()->urlPath(), *e->basepicurl);
    EXPECT_EQ(small->imageView()->urlPath(), *e->iconPicUrl);
    EXPECT_EQ(big->titleLabel()->text(), "Moon song");
    EXPECT_EQ(big->authorLabel()->text(), "Lily");
    EXPECT_EQ(big->ageLabel()->text(), "");
    EXPECT_EQ(big->goodCountLabel()->text(), "12");
    EXPECT_FALSE(big->coverView()->isHidden());
    EXPECT_TRUE(big->goodView()->isHidden());

    common->setShowGoodView(true);
    EXPECT_FALSE(common->goodView()->isHidden());
    common->setData(e);
    EXPECT_TRUE(common->goodView()->isHidden());
    EXPECT_TRUE(common->rankIcon()->isHidden());

    // An empty position: none picture, no strip.
    common->setNoneImageName("gv_tower_common_cell_none1");
    common->setData(entry(0));
    EXPECT_EQ(common->shownPictureName(), "gv_tower_common_cell_none1");
    EXPECT_TRUE(common->coverView()->isHidden());
    EXPECT_TRUE(common->imageView()->urlPath().empty());
}

// The praise bar is laid out when it is shown: each entry in turn on the same tile (each refresh hides the
// bar), shown afterwards, sizes the counter to its own text (not the one before), right-aligned three points
// from the edge on the same centre line, with the icon just before it.
TEST_F(EntryTilesTest, PraiseCountIsRightAlignedThreePointsFromTheEdge) {
    auto tile = MWGVBaseCellView::create<BGVHotCommonCellView>(ui::Rect(0, 0, 104, 104));
    struct Case {
        int32_t count;
        const char* text;
        bool showTwice;
    };
    for (auto c : {Case{4, "4", false}, Case{100000, "99999+", false}, Case{777, "777", true},
                   Case{100000, "99999+", true}, Case{-1, "0", false}}) {
        SCOPED_TRACE(c.text);
        auto e = entry(4);
        e->perPraiseCount = c.count;
        tile->setData(e);
        EXPECT_TRUE(tile->goodView()->isHidden());
        tile->setShowGoodView(true);
        if (c.showTwice) {
            tile->setShowGoodView(false);
            tile->setShowGoodView(true);
        }
        EXPECT_FALSE(tile->goodView()->isHidden());
        const auto& label = *tile->goodCountLabel();
        EXPECT_EQ(label.text(), c.text);
        const ui::Size fit = label.sizeThatFits(ui::Size{66, 13});
        const ui::Rect f = label.frame();
        EXPECT_DOUBLE_EQ(f.maxX(), 104 - 3);
        EXPECT_DOUBLE_EQ(f.width(), std::min(fit.width, 66.0));
        EXPECT_DOUBLE_EQ(f.height(), std::min(fit.height, 13.0));
        EXPECT_DOUBLE_EQ(f.midY(), 4 + 13 / 2.0);
        // The icon is the bar's last view.
        EXPECT_DOUBLE_EQ(tile->goodView()->subviews().back()->frame().maxX(), f.x());
    }
    auto a = tile->ageLabel()->frame();
    EXPECT_DOUBLE_EQ(a.x() + a.width(), 104 - 3);
    EXPECT_LE(a.width(), 33);
}

// A contest row's count is a praise count and says so: the praise picture and word stand just before it,
// and an empty position shows none of them.
TEST_F(EntryTilesTest, AContestRowShowsThePraisePictureAndWordBeforeItsCount) {
    auto tile = MWGVBaseCellView::create<BGVAllListCellView>(ui::Rect(0, 0, 320, 70));
    for (int32_t count : {7, 100000}) {
        SCOPED_TRACE(count);
        auto e = entry(4);
        e->perPraiseCount = count;
        tile->setData(e);
        const auto& number = *tile->goodCountLabel();
        ASSERT_TRUE(tile->goodTextLabel() && tile->goodIcon());
        const auto& word = *tile->goodTextLabel();
        const auto& icon = *tile->goodIcon();
        EXPECT_EQ(number.text(), MWGVBaseCellView::praiseCountText(count));
        EXPECT_EQ(word.text(), MWGVBaseCellView::kPraiseWord);
        EXPECT_EQ(icon.imageName(), "gv_zan");
        EXPECT_DOUBLE_EQ(number.frame().maxX(), 320 - 3);
        EXPECT_DOUBLE_EQ(word.frame().maxX(), number.frame().x());
        EXPECT_DOUBLE_EQ(icon.frame().maxX(), word.frame().x());
        EXPECT_FALSE(word.isHidden() || icon.isHidden() || number.isHidden());
    }
    tile->setData(entry(0));
    EXPECT_TRUE(tile->goodTextLabel()->isHidden());
    EXPECT_TRUE(tile->goodIcon()->isHidden());
    EXPECT_TRUE(tile->goodCountLabel()->isHidden());
}

// A long author name on the narrow tiles stops before the age instead of running under it; a short one
// keeps its own width.
TEST_F(EntryTilesTest, TheAuthorEndsBeforeTheAgeOnEveryTowerTile) {
    struct Case {
        const char* author;
        bool cut;
    };
    const Case cases[] = {{"小星星的妈妈和爸爸", true}, {"Lily", false}};
    for (const auto& c : cases) {
        for (bool small : {true, false}) {
            SCOPED_TRACE(std::string(c.author) + (small ? " small" : " common"));
            std::shared_ptr<MWGVBaseCellView> tile;
            if (small) {
                tile = MWGVBaseCellView::create<BGVHotSmallCellView>(ui::Rect(0, 0, 104, 104));
            } else {
                tile = MWGVBaseCellView::create<BGVHotCommonCellView>(ui::Rect(0, 0, 104, 104));
            }
            auto e = entry(7);
            e->author = c.author;
            tile->setData(e);
            const auto author = tile->authorLabel()->frame();
            const auto age = tile->ageLabel()->frame();
            EXPECT_LE(author.x() + author.width(), age.x() - 2);
            if (!c.cut) {
                EXPECT_DOUBLE_EQ(author.width(), tile->authorLabel()->sizeThatFits(ui::Size{66, 11}).width);
            }
        }
    }
}

} // namespace
