// Tower cells: tile geometry, the pictures each position gets, the alternating none pictures of common
// rows, and taps that only entries answer.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>

#include "app/contest/screens/BGVBaseCell.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/contest/wired/ContestScreenTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayoutCache.h"

namespace {

class RecordingClicks : public BGVCellClickedDelegate {
public:
    void onClickCellView(const std::shared_ptr<MWGVBaseCellView>& tile) override { clicked.push_back(tile); }
    std::vector<std::shared_ptr<MWGVBaseCellView>> clicked;
};

class TowerCellsTest : public contest_test::SuspendedPicturesTest {
protected:
    static std::shared_ptr<MWGVMetaData> entry(int32_t id) {
        auto e = std::make_shared<MWGVMetaData>();
        e->recordID = id;
        e->iconPicUrl = "http://127.0.0.1:9/i" + std::to_string(id);
        return e;
    }
    static std::vector<ui::Rect> frames(const BGVBaseCell& cell) {
        return {cell.leftCellView()->frame(), cell.midCellView()->frame(), cell.rightCellView()->frame()};
    }
    // The rank list's hottest tower of `count` entries without picture addresses (the tiles show their
    // bundle pictures), 320 x 480 in the window, its rows loaded.
    std::shared_ptr<MWRankListController> hottestTower(int count) {
        auto page = std::make_shared<MWGVData>();
        for (int i = 0; i < count; ++i) {
            auto e = std::make_shared<MWGVMetaData>();
            e->recordID = i + 1;
            e->recordName = "小兔子乖乖 " + std::to_string(i + 1);
            e->author = "宝贝" + std::to_string(i % 7);
            e->babyAge = 31536000 * (3 + i % 5);
            page->itemList.push_back(e);
        }
        page->total = static_cast<uint32_t>(count);
        auto screen = std::make_shared<MWRankListController>();
        screen->view()->setFrame(ui::Rect(0, 0, 320, 480));
        window->addSubview(screen->view());
        screen->onAction(nullptr, MWActionData(page));
        auto hottest = std::make_shared<MWRankClassMetaData>();
        hottest->baseID = 2;
        hottest->type = 2;
        hottest->ctype = 1;
        screen->setRankClass(hottest);
        screen->listView()->tableView()->reloadData();
        return screen;
    }
};

TEST_F(TowerCellsTest, TopAndCommonCellGeometry) {
    auto clicks = std::make_shared<RecordingClicks>();
    std::vector<ui::Rect> top{{2, 2, 210, 210}, {214, 2, 104, 104}, {214, 108, 104, 104}};
    std::vector<ui::Rect> row{{2, 2, 104, 104}, {108, 2, 104, 104}, {214, 2, 104, 104}};
    EXPECT_EQ(frames(*BGVBaseCell::create<BGVRecoTowerTopCell>(clicks, "a")), top);
    EXPECT_EQ(frames(*BGVBaseCell::create<BGVHotTowerTopCell>(clicks, "b")), top);
    EXPECT_EQ(frames(*BGVBaseCell::create<BGVRecoTowerCommonCell>(clicks, "c")), row);
    EXPECT_EQ(frames(*BGVBaseCell::create<BGVHotTowerCommonCell>(clicks, "d")), row);
    auto hot = BGVBaseCell::create<BGVHotTowerTopCell>(clicks, "b");
    EXPECT_TRUE(std::dynamic_pointer_cast<BGVHotBigCellView>(hot->leftCellView()));
    EXPECT_TRUE(std::dynamic_pointer_cast<BGVHotSmallCellView>(hot->midCellView()));
    EXPECT_EQ(hot->leftCellView()->rankIcon()->imageName(), "gv_rank1");
    EXPECT_EQ(hot->rightCellView()->rankIcon()->imageName(), "gv_rank3");
}

TEST_F(TowerCellsTest, EmptyPositionsShowTheirNonePictures) {
    auto clicks = std::make_shared<RecordingClicks>();
    auto hotTop = BGVBaseCell::create<BGVHotTowerTopCell>(clicks, "hotTop");
    auto recoTop = BGVBaseCell::create<BGVRecoTowerTopCell>(clicks, "recoTop");
    for (auto cell :
         {std::static_pointer_cast<BGVBaseCell>(hotTop), std::static_pointer_cast<BGVBaseCell>(recoTop)}) {
        cell->leftCellView()->setData(entry(0));
        cell->midCellView()->setData(entry(0));
        cell->rightCellView()->setData(entry(0));
    }
    EXPECT_EQ(hotTop->leftCellView()->shownPictureName(), "gv_tower_top_cell_none0");
    EXPECT_EQ(hotTop->midCellView()->shownPictureName(), "gv_tower_top_cell_none1");
    EXPECT_EQ(hotTop->rightCellView()->shownPictureName(), "gv_tower_top_cell_none2");
    EXPECT_EQ(recoTop->midCellView()->shownPictureName(), "gv_tower_top_cell_default");

    // Common rows alternate the two none pictures; setting the flag refreshes the shown tiles.
    auto row = BGVBaseCell::create<BGVHotTowerCommonCell>(clicks, "hotCommon");
    row->leftCellView()->setData(entry(0));
    row->midCellView()->setData(entry(0));
    row->rightCellView()->setData(entry(5));
    EXPECT_EQ(row->leftCellView()->shownPictureName(), "gv_tower_common_cell_none1");
    EXPECT_EQ(row->midCellView()->shownPictureName(), "gv_tower_common_cell_none0");
    row->setIsWhiteNoneImageFirst(true);
    EXPECT_EQ(row->leftCellView()->shownPictureName(), "gv_tower_common_cell_none0");
    EXPECT_EQ(row->midCellView()->shownPictureName(), "gv_tower_common_cell_none1");
    EXPECT_EQ(row->rightCellView()->shownPictureName(), "gv_tower_common_cell_default");
}

TEST_F(TowerCellsTest, OnlyTilesWithAnEntryAnswerTaps) {
    auto clicks = std::make_shared<RecordingClicks>();
    auto row = BGVBaseCell::create<BGVRecoTowerCommonCell>(clicks, "recoCommon");
    row->setFrame(ui::Rect(0, 0, 320, BGVRecoTowerCommonCell::kHeight));
    window->makeKeyAndVisible();
    window->addSubview(row);
    row->leftCellView()->setData(entry(0));
    row->midCellView()->setData(entry(8));
    row->rightCellView()->setData(nullptr);

    ui::TestDriver::tapAt(ui::Point{50, 50});  // empty position
    ui::TestDriver::tapAt(ui::Point{160, 50}); // entry 8
    ui::TestDriver::tapAt(ui::Point{260, 50}); // no entry at all
    ASSERT_EQ(clicks->clicked.size(), 1u);
    EXPECT_EQ(clicks->clicked[0], row->midCellView());
}

// Rows of tiles may be kept as layers: a row that stays as it is is drawn into its layer once and composed
// from it, pixel for pixel the row drawn from scratch, and a new entry in a tile marks it again. Drawn from
// scratch, the rows are the same with every view saving the whole drawing state round it.
TEST_F(TowerCellsTest, UnchangedRowsAreComposedFromTheirLayersAsDrawn) {
    auto clicks = std::make_shared<RecordingClicks>();
    auto top = BGVBaseCell::create<BGVHotTowerTopCell>(clicks, "hotTop");
    auto row = BGVBaseCell::create<BGVHotTowerCommonCell>(clicks, "hotCommon");
    top->setFrame(ui::Rect(0, 0, 320, BGVHotTowerTopCell::kHeight));
    row->setFrame(ui::Rect(0, BGVHotTowerTopCell::kHeight, 320, BGVHotTowerCommonCell::kHeight));
    int id = 1;
    for (const auto& cell :
         {std::static_pointer_cast<BGVBaseCell>(top), std::static_pointer_cast<BGVBaseCell>(row)}) {
        cell->setKeepsLayer(true);
        window->addSubview(cell);
        for (const auto& tile : {cell->leftCellView(), cell->midCellView(), cell->rightCellView()}) {
            auto e = entry(id == 5 ? 0 : id); // one empty position
            e->iconPicUrl.reset();
            e->recordName = "小兔子乖乖 " + std::to_string(id);
            e->author = "宝贝";
            e->babyAge = 31536000 * 4;
            tile->setData(e);
            ++id;
        }
    }
    auto expectComposedAsDrawn = [&](const std::string& what) {
        window->layoutIfNeeded();
        auto composed = ui::Renderer::render(*window, 2.0);
        ui::Renderer::setKeepsLayers(false);
        auto drawn = ui::Renderer::render(*window, 2.0);
        ui::Renderer::setLightViews(false);
        auto saving = ui::Renderer::render(*window, 2.0);
        ui::Renderer::setLightViews(true);
        ui::Renderer::setKeepsLayers(true);
        EXPECT_TRUE(ui::TestDriver::samePixels(*composed, *drawn)) << what;
        EXPECT_TRUE(ui::TestDriver::samePixels(*saving, *drawn)) << what << ", every view saving the state";
    };
    expectComposedAsDrawn("first frame");
    expectComposedAsDrawn("layers drawn");
    const auto before = ui::Renderer::keptLayerCounts();
    expectComposedAsDrawn("composed");
    EXPECT_EQ(ui::Renderer::keptLayerCounts().composed - before.composed, 2);

    auto next = entry(40);
    next->iconPicUrl.reset();
    next->recordName = "狼来了";
    row->midCellView()->setData(next);
    const auto changed = ui::Renderer::keptLayerCounts();
    expectComposedAsDrawn("a new entry in a tile");
    EXPECT_EQ(ui::Renderer::keptLayerCounts().composed - changed.composed, 1); // the top row only
    expectComposedAsDrawn("after the new entry");
}

// The strip at a tile's foot is copied already laid over the tile's picture where the pixels under it are
// the picture's, and laid over the frame otherwise: the frames come out the same either way. Rows of three
// tiles sharing the stand-in picture, drawn twice (the composed strip is made on the second ask; on the
// next frame the picture's copy leaves the pixels under the strip out).
TEST_F(TowerCellsTest, StripsComposedOverTheirPicturesComeOutAsLaidOver) {
    struct Case {
        const char* name;
        std::function<void(BGVBaseCell& row)> change;
        bool composes;
    };
    auto firstTile = [](BGVBaseCell& row) {
        return std::static_pointer_cast<BGVHotBigCellView>(row.leftCellView());
    };
    auto seeThrough = ui::Image::draw(ui::Size{104, 104}, 2.0, [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0.2, 0.6, 0.3, 0.5);
        cairo_paint(cr);
    });
    auto otherPicture = ui::Image::draw(ui::Size{104, 104}, 2.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.9, 0.4, 0.1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
        cairo_rectangle(cr, 0, 60, 104, 30);
        cairo_fill(cr);
    });
    const std::vector<Case> cases = {
        {"stand-in pictures", [](BGVBaseCell&) {}, true},
        {"a picture of its own",
         [&](BGVBaseCell& row) { firstTile(row)->imageView()->setImage(otherPicture); }, true},
        {"cut by the window's edge", [](BGVBaseCell& row) { row.setFrame(ui::Rect(0, 400, 320, 106)); },
         true},
        {"a see-through picture",
         [&](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 tile->imageView()->setImage(seeThrough);
             }
         },
         false},
        {"a bordered picture",
         [](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 tile->imageView()->setBorderWidth(2);
                 tile->imageView()->setBorderColor(ui::Color::rgb(255, 0, 0));
             }
         },
         false},
        {"a strip at half alpha",
         [](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 tile->coverView()->setAlpha(0.5);
             }
         },
         false},
        {"a view between picture and strip",
         [](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 auto between = ui::make<ui::View>(ui::Rect(0, 50, 104, 30));
                 between->setBackgroundColor(ui::Color::rgb(0, 200, 0));
                 tile->insertSubviewAbove(between, tile->imageView());
             }
         },
         false},
        {"a view on the picture",
         [](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 auto mark = ui::make<ui::View>(ui::Rect(0, 70, 50, 30));
                 mark->setBackgroundColor(ui::Color::rgb(0, 0, 200));
                 tile->imageView()->addSubview(mark);
             }
         },
         false},
        {"a picture stretched to its view",
         [&](BGVBaseCell& row) {
             for (auto tile : {row.leftCellView(), row.midCellView(), row.rightCellView()}) {
                 tile->imageView()->setImage(ui::Image::draw(ui::Size{52, 52}, 2.0, [](cairo_t* cr) {
                     cairo_set_source_rgb(cr, 0.3, 0.3, 0.9);
                     cairo_paint(cr);
                 }));
             }
         },
         false},
        {"between pixels", [](BGVBaseCell& row) { row.setFrame(ui::Rect(0.25, 0, 320, 106)); }, false},
    };
    auto clicks = std::make_shared<RecordingClicks>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = BGVBaseCell::create<BGVHotTowerCommonCell>(clicks, "hotCommon");
        row->setFrame(ui::Rect(0, 0, 320, 106));
        row->resetCellViews();
        int id = 1;
        for (const auto& tile : {row->leftCellView(), row->midCellView(), row->rightCellView()}) {
            auto e = entry(id++);
            e->iconPicUrl.reset();
            e->recordName = "小兔子乖乖";
            e->author = "宝贝";
            tile->setData(e);
        }
        window->addSubview(row);
        c.change(*row);
        window->layoutIfNeeded();
        ui::Renderer::setKeepsLayers(false);
        MWGVStripShadowView::setComposesOverPicture(false);
        auto laidOver = ui::Renderer::render(*window, 2.0);
        MWGVStripShadowView::setComposesOverPicture(true);
        const auto before = MWGVStripShadowView::counts();
        ui::Renderer::render(*window, 2.0);
        auto composed = ui::Renderer::render(*window, 2.0);
        ui::Renderer::setKeepsLayers(true);
        EXPECT_EQ(MWGVStripShadowView::counts().copied > before.copied, c.composes);
        // On the second frame the pictures leave the pixels under their strips out.
        EXPECT_EQ(MWGVStripShadowView::counts().overLeftOut > before.overLeftOut, c.composes);
        EXPECT_TRUE(ui::TestDriver::samePixels(*composed, *laidOver));
        row->removeFromSuperview();
    }
}

// Composed strips follow the picture under them: a new picture in the tile gets its own, and the frames stay
// those of the strip laid over the frame.
TEST_F(TowerCellsTest, ComposedStripsFollowTheirPictures) {
    auto clicks = std::make_shared<RecordingClicks>();
    auto row = BGVBaseCell::create<BGVHotTowerCommonCell>(clicks, "hotCommon");
    row->setFrame(ui::Rect(0, 0, 320, 106));
    row->resetCellViews();
    for (const auto& tile : {row->leftCellView(), row->midCellView(), row->rightCellView()}) {
        auto e = entry(7);
        e->iconPicUrl.reset();
        e->recordName = "狼来了";
        tile->setData(e);
    }
    window->addSubview(row);
    auto frame = [&](bool composes) {
        MWGVStripShadowView::setComposesOverPicture(composes);
        window->layoutIfNeeded();
        auto out = ui::Renderer::render(*window, 2.0);
        MWGVStripShadowView::setComposesOverPicture(true);
        return out;
    };
    ui::Renderer::setKeepsLayers(false);
    for (int shade = 0; shade < 3; ++shade) {
        SCOPED_TRACE(shade);
        auto picture = ui::Image::draw(ui::Size{104, 104}, 2.0, [shade](cairo_t* cr) {
            cairo_set_source_rgb(cr, 0.2 + 0.3 * shade, 0.5, 0.9 - 0.3 * shade);
            cairo_paint(cr);
        });
        for (const auto& tile : {row->leftCellView(), row->midCellView(), row->rightCellView()}) {
            tile->imageView()->setImage(picture);
        }
        const auto before = MWGVStripShadowView::counts();
        frame(true);
        EXPECT_TRUE(ui::TestDriver::samePixels(*frame(true), *frame(false)));
        EXPECT_EQ(MWGVStripShadowView::counts().made - before.made, 1); // one for the three tiles
        EXPECT_GT(MWGVStripShadowView::counts().copied, before.copied);
    }
    ui::Renderer::setKeepsLayers(true);
}

// The hottest tower scrolled so that the list's edges cut rows through their strips' texts: the texts'
// kept coverage is cut as the list's clip cuts their glyphs, giving the frames that drawing the glyphs
// one by one gives.
TEST_F(TowerCellsTest, TextsCutByTheListsEdgesDrawWhatTheirGlyphsDraw) {
    auto screen = hottestTower(30);
    auto& table = *screen->listView()->tableView();
    ui::Renderer::setKeepsLayers(false);
    uint64_t cuts = 0;
    // Offsets that put the edges through the titles, the names and ages, and between rows.
    for (double offset : {0.0, 90.0, 230.5, 247.0, 251.0, 300.0, 330.0}) {
        SCOPED_TRACE(offset);
        table.setContentOffset(ui::Point{0, offset});
        window->layoutIfNeeded();
        ui::TextLayoutCache::setKeepsCoverage(false);
        const auto glyphs = ui::Renderer::render(*window, 2.0);
        ui::TextLayoutCache::setKeepsCoverage(true);
        ui::Renderer::render(*window, 2.0); // makes the coverage
        const uint64_t before = ui::TextLayoutCache::counters().coverageCuts;
        EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*window, 2.0), *glyphs));
        cuts += ui::TextLayoutCache::counters().coverageCuts - before;
    }
    EXPECT_GT(cuts, 0u);
    ui::Renderer::setKeepsLayers(true);
    screen->view()->removeFromSuperview();
}

// The list's rows keep their layers: rows that stay are composed from them, and the frames are those drawn
// from scratch after rows are reused for other entries (scrolled down a whole screen and back) and after a
// picture arrives in a tile of a row composed until then.
TEST_F(TowerCellsTest, KeptRowsOfTheListComeOutAsDrawnAfterReuseAndAPictureArriving) {
    auto screen = hottestTower(60);
    auto& table = *screen->listView()->tableView();
    long composed = 0;
    long copied = 0;
    long layersDrawn = 0;
    auto expectComposedAsDrawn = [&](const std::string& what) {
        window->layoutIfNeeded();
        const auto before = ui::Renderer::keptLayerCounts();
        auto kept = ui::Renderer::render(*window, 2.0);
        composed += ui::Renderer::keptLayerCounts().composed - before.composed;
        copied += ui::Renderer::keptLayerCounts().copied - before.copied;
        layersDrawn += ui::Renderer::keptLayerCounts().drawn - before.drawn;
        ui::Renderer::setKeepsLayers(false);
        auto drawn = ui::Renderer::render(*window, 2.0);
        ui::Renderer::setKeepsLayers(true);
        EXPECT_TRUE(ui::TestDriver::samePixels(*kept, *drawn)) << what;
    };
    auto threeFrames = [&](const std::string& what) {
        composed = 0;
        copied = 0;
        layersDrawn = 0;
        for (const char* frame : {", first frame", ", layers drawn", ", composed"}) {
            expectComposedAsDrawn(what + frame);
        }
        EXPECT_GT(composed, 0) << what << ": no row composed from its layer";
        // Each layer, as it is drawn and later, composed by copying its opaque pixels into the frame (the
        // gaps between the tiles left as filled).
        EXPECT_EQ(copied, layersDrawn + composed) << what;
    };
    threeFrames("at the top");
    // Rows on whole pixels: the top row and five common rows further down.
    table.setContentOffset(ui::Point{0, BGVHotTowerTopCell::kHeight + 5 * BGVHotTowerCommonCell::kHeight});
    threeFrames("a screen down");
    table.setContentOffset(ui::Point{0, 0});
    threeFrames("back at the top");

    auto row = std::dynamic_pointer_cast<BGVBaseCell>(table.cellForRowAtIndexPath(ui::IndexPath{0, 1}));
    ASSERT_TRUE(row);
    auto picture = ui::Image::draw(ui::Size{104, 104}, 2.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.9, 0.4, 0.1);
        cairo_paint(cr);
    });
    // As a picture found in the cache is shown.
    row->midCellView()->imageView()->setImage(picture);
    threeFrames("a picture arrived");
    screen->view()->removeFromSuperview();
}

} // namespace
