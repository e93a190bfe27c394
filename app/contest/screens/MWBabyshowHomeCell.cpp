/*
 * Builds the views of a scrolling home page: a header of picture buttons with a count badge, and
 * rows whose entries become tappable tiles. Data flows down from a row's class object through
 * reloadData() into one tile per entry, and each tile fills its own picture and line. Taps flow
 * the other way, through handlers that hold the views weakly, to a delegate that may be gone; the
 * tap then does nothing. The handlers need a view that a shared_ptr already owns, so header and
 * rows must be made with their create() functions.
 */
#include "app/contest/screens/MWBabyshowHomeCell.h"

#include <algorithm>

#include "app/kit/common/MWBadgeImageView.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"

// ---- Tile ----

MWGVRankClassStoryMetaCell::MWGVRankClassStoryMetaCell(ui::Rect frame) : MWGVBaseCellView(frame) {
    setDefaultImageName("gv_rank_cell_default");
}

void MWGVRankClassStoryMetaCell::setData(std::shared_ptr<MWParticipatedData> data) {
    // Always rebuilt: the picture of a reused tile must never show the previous entry meanwhile.
    data_ = std::move(data);
    refresh();
}

// Replaces the picture view on each call but makes the name label only once. The old view is told
// to stop first, as nothing will show its result any more. The 72-point picture leaves 5 points at
// either side of the 82-point tile and ends at y = 77, above the label at 80, so adding it again
// on top covers no text.
void MWGVRankClassStoryMetaCell::refresh() {
    if (imageView_) {
        imageView_->stopLoading();
        imageView_->removeFromSuperview();
    }
    imageView_ = ui::make<MWActivityNetImageView>(ui::Rect(5, 5, 72, 72));
    imageView_->setUserInteractionEnabled(false);
    imageView_->layer().setBorderWidth(1);
    imageView_->layer().setBorderColor(ui::Color::rgb(220, 220, 220));
    imageView_->layer().setCornerRadius(6);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    if (!nameLabel_) {
        nameLabel_ = ui::make<ui::Label>(ui::Rect(0, 80, kWidth, 16));
        nameLabel_->setFont(ui::Font::boldSystem(12));
        nameLabel_->setTextAlignment(ui::TextAlignment::Center);
        nameLabel_->setBackgroundColor(ui::Color::clear());
        addSubview(nameLabel_);
    }
    if (!data_) {
        showPicture(defaultImageName(), std::nullopt);
        nameLabel_->setText("");
        return;
    }
    showPicture(defaultImageName(), data_->iconPicUrl);
    // setCtype() does not refresh, so the type must be set before the entry is. A missing text
    // gives an empty line.
    nameLabel_->setText(ctype_ == 2 ? data_->author.value_or("") : data_->recordName.value_or(""));
}

// ---- Header ----

std::shared_ptr<MWBabyShowPlayView> MWBabyShowPlayView::create() {
    // The handlers are attached here because a weak pointer to the view exists only once a
    // shared_ptr owns it. A strong one would make a cycle: view, button, handler, view.
    auto view = std::make_shared<MWBabyShowPlayView>();
    std::weak_ptr<MWBabyShowPlayView> weak = view;
    for (const auto& b : view->buttons_) {
        b->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = weak.lock()) {
                self->buttonClicked(static_cast<ui::Button&>(c));
            }
        });
    }
    return view;
}

MWBabyShowPlayView::MWBabyShowPlayView() : ui::View(ui::Rect(0, 0, 320, kHeight)) {
    struct Face {
        const char* picture;
        const char* name; // the picture's own words, for tools that tap by text
        ui::Rect frame;
    };
    // The order is binding: it gives the tags 9800, 9801 and 9802 and the positions in buttons_
    // that button() and addUpdateTagWithCount() use.
    const Face faces[] = {{"babyshow_play", kRecordButtonName, ui::Rect(5, 5, 150, 120)},
                          {"babyshow_match", kContestButtonName, ui::Rect(165, 5, 150, 57)},
                          {"babyshow_myself", kMyShowButtonName, ui::Rect(165, 68, 150, 57)}};
    int tag = kFirstButtonTag;
    for (const auto& f : faces) {
        auto b = ui::make<ui::Button>(f.frame);
        b->setImageNamed(f.picture);
        b->setAccessibilityLabel(f.name);
        b->setTag(tag++);
        addSubview(b);
        buttons_.push_back(b);
    }
}

std::shared_ptr<ui::Button> MWBabyShowPlayView::button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)]
                                                                   : nullptr;
}

void MWBabyShowPlayView::buttonClicked(ui::Button& sender) {
    if (auto d = delegate_.lock()) {
        d->clickButton(sender.tag() - kFirstButtonTag);
    }
}

void MWBabyShowPlayView::addUpdateTagWithCount(int64_t count) {
    auto myPage = buttons_[2];
    // A badge already shown is made again with the new count, so it never reads a stale number.
    removeUpdateTag();
    badge_ = MWBadgeImageView::initWithText(std::to_string(count), ui::Font::boldSystem(9));
    // Centre near the button's right edge (4 points in), middle 3 points below its top.
    const ui::Rect f = badge_->frame();
    // With the 150-point button and a 20 x 14 badge the origin is (150 - 4 - 10, 3 - 7) = (136,
    // -4), so the badge sticks out above the button.
    badge_->setFrame(
        ui::Rect(myPage->bounds().width() - 4 - f.width() / 2, 3 - f.height() / 2, f.width(), f.height()));
    myPage->addSubview(badge_);
}

void MWBabyShowPlayView::removeUpdateTag() {
    if (badge_) {
        badge_->removeFromSuperview();
        badge_.reset();
    }
}

std::string MWBabyShowPlayView::badgeText() const {
    return badge_ ? badge_->badgeText() : std::string();
}

// ---- Row ----

std::shared_ptr<MWBabyshowHomeCell> MWBabyshowHomeCell::create(const std::string& reuseID) {
    auto cell = std::make_shared<MWBabyshowHomeCell>(reuseID);
    // build() calls shared_from_this(), which fails while no shared_ptr owns the cell, so it
    // cannot move into the constructor.
    cell->build();
    return cell;
}

MWBabyshowHomeCell::MWBabyshowHomeCell(const std::string& reuseID)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseID) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void MWBabyshowHomeCell::build() {
    titleLabel_ = ui::make<ui::Label>(ui::Rect(10, 6, 220, 24));
    titleLabel_->setFont(ui::Font::boldSystem(16));
    titleLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(titleLabel_);
    moreButton_ = ui::make<ui::Button>(ui::Rect(260, 0, 60, 34));
    moreButton_->setImageNamed("babyshow_homecell_more");
    moreButton_->setAccessibilityLabel(kMoreButtonName);
    std::weak_ptr<MWBabyshowHomeCell> weak = std::static_pointer_cast<MWBabyshowHomeCell>(shared_from_this());
    moreButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto d = self->delegate_.lock()) {
            d->onClickMoreButton(*self);
        }
    });
    contentView()->addSubview(moreButton_);
    scrollView_ = ui::make<ui::ScrollView>(ui::Rect(0, 35, 320, 98));
    scrollView_->setBounces(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    contentView()->addSubview(scrollView_);
}

void MWBabyshowHomeCell::setCellData(std::shared_ptr<MWRankClassMetaData> data) {
    // Compares the object and not its content: after a change inside the same class object,
    // reloadData() must be called to show it.
    if (data == cellData_) {
        return;
    }
    cellData_ = std::move(data);
    reloadData();
}

void MWBabyshowHomeCell::reloadData() {
    for (const auto& tile : tiles_) {
        tile->imageView()->stopLoading();
        tile->removeFromSuperview();
    }
    tiles_.clear();
    if (!cellData_) {
        titleLabel_->setText("");
        scrollView_->setContentSize({320, 98});
        return;
    }
    titleLabel_->setText(cellData_->title.value_or(""));
    const auto& children = cellData_->storyChildren;
    const double n = static_cast<double>(children.size());
    // Tiles are 82 wide at steps of 88, and the last needs no 6-point gap behind it: 5 entries
    // give 88 * 5 - 6 = 434. Up to 3 entries (258) the width stays 320.
    scrollView_->setContentSize({std::max(320.0, kTileStep * n - 6), 98});
    std::weak_ptr<MWBabyshowHomeCell> weak = std::static_pointer_cast<MWBabyshowHomeCell>(shared_from_this());
    for (size_t i = 0; i < children.size(); ++i) {
        // A null entry keeps its empty place, because position and index come from i. tiles_ is
        // then shorter than the list of entries, so a tile's index() and not its place in tiles_
        // leads to its entry.
        if (!children[i]) {
            continue;
        }
        auto tile = MWGVBaseCellView::create<MWGVRankClassStoryMetaCell>(
            ui::Rect(kTileStep * static_cast<double>(i), 0, MWGVRankClassStoryMetaCell::kWidth,
                     MWGVRankClassStoryMetaCell::kHeight));
        tile->setExclusiveTouch(true);
        // Must precede setData(), which picks the line's text by this type.
        tile->setCtype(cellData_->ctype);
        tile->setIndex(static_cast<int>(i));
        tile->setData(children[i]);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        // Weak because the tile holds the recognizer and so the handler; a strong copy would keep
        // the tile alive after reloadData() drops it.
        std::weak_ptr<MWGVRankClassStoryMetaCell> weakTile = tile;
        tap->addHandler([weak, weakTile](ui::GestureRecognizer&) {
            auto self = weak.lock();
            auto t = weakTile.lock();
            if (self && t) {
                self->onTap(t);
            }
        });
        tile->addGestureRecognizer(tap);
        scrollView_->addSubview(tile);
        tiles_.push_back(tile);
    }
}

void MWBabyshowHomeCell::onTap(const std::shared_ptr<MWGVRankClassStoryMetaCell>& tile) {
    auto entry = std::dynamic_pointer_cast<MWGVMetaData>(tile->data());
    if (!entry) {
        return;
    }
    if (auto d = delegate_.lock()) {
        d->cell(*this, entry);
    }
}

void MWBabyshowHomeCell::stopLoading() {
    for (const auto& tile : tiles_) {
        tile->imageView()->stopLoading();
    }
}

void MWBabyshowHomeCell::reload() {
    for (const auto& tile : tiles_) {
        tile->imageView()->reload();
    }
}
