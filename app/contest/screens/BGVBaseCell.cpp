/*
 * Builds the three tiles of a tower row, names their placeholder pictures and passes their taps on
 * to the click delegate. initCellViews places the tiles and addTile hangs a tap recogniser on
 * them; resetCellViews works on those tiles and so has to come second. A tap runs from the
 * recogniser to tapImageView, where tower cells drop tiles without an entry before the base calls
 * onClickCellView. In the common rows one flag decides how the two none pictures alternate.
 */
#include "app/contest/screens/BGVBaseCell.h"

#include "platform/ui/GestureRecognizer.h"

namespace {

// The large tile ends at 2 + 210 = 212, and so does the lower small one at 108 + 104. That equals
// the top cell's kHeight, so the gap to the next row comes from that row's own 2-point top margin.
const ui::Rect kTopLeft{2, 2, 210, 210};
const ui::Rect kTopMid{214, 2, 104, 104};
const ui::Rect kTopRight{214, 108, 104, 104};
// Each tile starts 104 + 2 points after the one before: 2, 108, 214. The last ends at 318, which
// leaves the right margin of 2 in a 320-point cell.
const ui::Rect kRowLeft{2, 2, 104, 104};
const ui::Rect kRowMid{108, 2, 104, 104};
const ui::Rect kRowRight{214, 2, 104, 104};

constexpr const char* kTopDefault = "gv_tower_top_cell_default";
constexpr const char* kCommonDefault = "gv_tower_common_cell_default";
constexpr const char* kCommonNone0 = "gv_tower_common_cell_none0";
constexpr const char* kCommonNone1 = "gv_tower_common_cell_none1";

void setPictures(MWGVBaseCellView& tile, const std::string& defaultName, const std::string& noneName) {
    tile.setDefaultImageName(defaultName);
    tile.setNoneImageName(noneName);
}

// The common rows: left and right take the first none picture, the middle the other, swapped by the flag.
void setCommonRowPictures(BGVBaseCell& cell, bool whiteFirst) {
    // With true the row reads none0, none1, none0, with false none1, none0, none1. Rows with
    // alternating flags therefore form a chequered pattern.
    std::string first = whiteFirst ? kCommonNone0 : kCommonNone1;
    std::string other = whiteFirst ? kCommonNone1 : kCommonNone0;
    setPictures(*cell.leftCellView(), kCommonDefault, first);
    setPictures(*cell.midCellView(), kCommonDefault, other);
    setPictures(*cell.rightCellView(), kCommonDefault, first);
}

// After the none pictures of a row changed: tiles at an empty position show the new one at once. Tiles
// with an entry show its picture, which the none pictures do not change; they are not filled again (the
// list hands them their next entry right after, which fills them anyway).
void refreshEmptyPositions(BGVBaseCell& cell) {
    for (const auto& tile : {cell.leftCellView(), cell.midCellView(), cell.rightCellView()}) {
        // An empty position has data whose recordID is 0. A tile that has no data yet is passed
        // over as well as one with an entry.
        if (tile && tile->data() && tile->data()->recordID == 0) {
            tile->refresh();
        }
    }
}

} // namespace

// Builds no tiles: a virtual call from here would not reach the subclass, and addTile needs a cell
// that a shared_ptr already owns. create() does both steps afterwards.
BGVBaseCell::BGVBaseCell(std::weak_ptr<BGVCellClickedDelegate> delegate, const std::string& reuseID, int type)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseID), delegate_(std::move(delegate)),
      type_(type) {
    setExclusiveTouch(true);
    setBackgroundColor(ui::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void BGVBaseCell::addTile(const std::shared_ptr<MWGVBaseCellView>& tile) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The handler must not own the cell: the cell holds the tile, the tile its recogniser and the
    // recogniser this handler, so a strong pointer would keep them all alive.
    std::weak_ptr<BGVBaseCell> weakCell = std::static_pointer_cast<BGVBaseCell>(shared_from_this());
    tap->addHandler([weakCell](ui::GestureRecognizer& recognizer) {
        if (auto cell = weakCell.lock()) {
            cell->tapImageView(recognizer.view());
        }
    });
    tile->addGestureRecognizer(tap);
    contentView()->addSubview(tile);
}

// Does nothing when the delegate is gone or the tapped view is not a tile.
void BGVBaseCell::tapImageView(const std::shared_ptr<ui::View>& tapped) {
    auto tile = std::dynamic_pointer_cast<MWGVBaseCellView>(tapped);
    if (auto d = delegate(); d && tile) {
        d->onClickCellView(tile);
    }
}

void BGVTowerTopCell::tapImageView(const std::shared_ptr<ui::View>& tapped) {
    auto tile = std::dynamic_pointer_cast<MWGVBaseCellView>(tapped);
    if (!tile || !tile->data() || tile->data()->recordID == 0) {
        return;
    }
    BGVBaseCell::tapImageView(tapped);
}

void BGVBaseCell::stopLoading() {
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_, lastCellView_}) {
        // Slots may be null: the tower cells never fill lastCellView_, and the base class fills
        // none.
        if (tile) {
            tile->imageView()->stopLoading();
        }
    }
}

void BGVBaseCell::reload() {
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_, lastCellView_}) {
        if (tile) {
            tile->imageView()->reload();
        }
    }
}

void BGVRecoTowerTopCell::initCellViews() {
    leftCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kTopLeft);
    midCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kTopMid);
    rightCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kTopRight);
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_}) {
        addTile(tile);
    }
}

void BGVRecoTowerTopCell::resetCellViews() {
    // The three tiles share one none picture, while the default picture follows the tile's size.
    setPictures(*leftCellView_, kTopDefault, kTopDefault);
    setPictures(*midCellView_, kCommonDefault, kTopDefault);
    setPictures(*rightCellView_, kCommonDefault, kTopDefault);
}

// Replaces the top cell's version without calling it; otherwise the row would hold the top cell's
// three tiles as well.
void BGVRecoTowerCommonCell::initCellViews() {
    leftCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kRowLeft);
    midCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kRowMid);
    rightCellView_ = MWGVBaseCellView::create<MWGVRecoRankBigCellView>(kRowRight);
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_}) {
        addTile(tile);
    }
}

void BGVRecoTowerCommonCell::resetCellViews() {
    // During create() the flag is still false, so a new row starts with none1, none0, none1.
    setCommonRowPictures(*this, isWhiteNoneImageFirst_);
}

void BGVRecoTowerCommonCell::setIsWhiteNoneImageFirst(bool first) {
    BGVBaseCell::setIsWhiteNoneImageFirst(first);
    // The new names must be in place before the refresh, which makes empty tiles show them. The
    // tiles are dereferenced, so initCellViews must have run.
    setCommonRowPictures(*this, first);
    refreshEmptyPositions(*this);
}

void BGVHotTowerTopCell::initCellViews() {
    leftCellView_ = MWGVBaseCellView::create<BGVHotBigCellView>(kTopLeft);
    midCellView_ = MWGVBaseCellView::create<BGVHotSmallCellView>(kTopMid);
    rightCellView_ = MWGVBaseCellView::create<BGVHotSmallCellView>(kTopRight);
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_}) {
        addTile(tile);
    }
}

void BGVHotTowerTopCell::resetCellViews() {
    setPictures(*leftCellView_, kTopDefault, "gv_tower_top_cell_none0");
    setPictures(*midCellView_, kCommonDefault, "gv_tower_top_cell_none1");
    setPictures(*rightCellView_, kCommonDefault, "gv_tower_top_cell_none2");
    // The rank badges belong to the positions, not to the entries: the large tile is first, the
    // upper small one second, the lower one third.
    leftCellView_->rankIcon()->setImageNamed("gv_rank1");
    midCellView_->rankIcon()->setImageNamed("gv_rank2");
    rightCellView_->rankIcon()->setImageNamed("gv_rank3");
}

void BGVHotTowerCommonCell::initCellViews() {
    leftCellView_ = MWGVBaseCellView::create<BGVHotCommonCellView>(kRowLeft);
    midCellView_ = MWGVBaseCellView::create<BGVHotCommonCellView>(kRowMid);
    rightCellView_ = MWGVBaseCellView::create<BGVHotCommonCellView>(kRowRight);
    for (const auto& tile : {leftCellView_, midCellView_, rightCellView_}) {
        addTile(tile);
    }
}

void BGVHotTowerCommonCell::resetCellViews() {
    setCommonRowPictures(*this, isWhiteNoneImageFirst_);
}

void BGVHotTowerCommonCell::setIsWhiteNoneImageFirst(bool first) {
    BGVBaseCell::setIsWhiteNoneImageFirst(first);
    setCommonRowPictures(*this, first);
    refreshEmptyPositions(*this);
}
