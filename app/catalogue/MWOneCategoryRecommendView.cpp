#include "app/catalogue/MWOneCategoryRecommendView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/foundation/MWAStory.h"
#include "platform/ui/Image.h"

// ---- MWRecommendCell ----

MWRecommendCell::MWRecommendCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // Sized as the strip's row before turning: once turned, the table moves the cell but keeps its size.
    setFrame(ui::Rect(0, 0, MWOneCategoryRecommendView::kHeight, MWOneCategoryRecommendView::kColumnWidth));
    setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
    setBackgroundColor(ui::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    borderImgView_ = std::make_shared<ui::ImageView>();
    contentView()->addSubview(borderImgView_);
    netImageView_ = std::make_shared<MWNetImageView>();
    netImageView_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    contentView()->addSubview(netImageView_);
    selectView_ = std::make_shared<ui::View>();
    selectView_->setBackgroundColor(ui::Color::white(0, 0.2));
    selectView_->setHidden(true);
    contentView()->addSubview(selectView_);

    title_ = std::make_shared<ui::Label>();
    title_->setNumberOfLines(2);
    title_->setTextAlignment(ui::TextAlignment::Center);
    title_->setLineBreakMode(ui::LineBreakMode::TailTruncation);
    title_->setFont(ui::Font::system(14));
    title_->setTextColor(ui::Color::rgb(246, 251, 254));
    title_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(title_);
}

void MWRecommendCell::drawWithStory(const std::shared_ptr<MWAStory>& story) {
    const bool video = story && story->isVideo().value_or(false);
    ui::Rect frame;
    ui::Rect picture;
    if (video) {
        frame = ui::Rect(7, 33, 77, 67);
        borderImgView_->setImageNamed("cell_single_video.png");
        picture = ui::Rect(frame.x() + 7, frame.y() + 2, 63, 63);
    } else {
        frame = ui::Rect(9, 31, 72, 72);
        borderImgView_->setImageNamed("cell_single_edge_audio.png");
        picture = ui::Rect(frame.x() + 5, frame.y() + 5, 62, 62);
    }
    borderImgView_->setFrame(frame);
    netImageView_->setFrame(picture);
    selectView_->setFrame(picture);
    std::optional<std::string> icon = story ? story->iconURL() : std::nullopt;
    netImageView_->setUrlPath(icon && !icon->empty() ? *icon : "bundle://storyDefaultIcon.png");

    title_->setText(story ? story->name().value_or("") : "");
    // Top-aligned by sizing the label to its lines (at most the two that fit in 34 points) rather than by
    // padding the text with blank lines, so the title reads (and is read out) as the story's name alone.
    const double fitted = title_->sizeThatFits(ui::Size{72, 34}).height;
    title_->setFrame(ui::Rect(9, picture.y() + picture.height() + 6, 72, std::min(34.0, std::ceil(fitted))));
}

void MWRecommendCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = bounds();
    const double w = b.height(); // the column: the row's length across, the table's width down
    const double h = b.width();
    contentView()->setFrame(ui::Rect(b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h));
}

void MWRecommendCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    selectView_->setHidden(!highlighted);
}

// ---- MWOneCategoryRecommendView ----

std::shared_ptr<MWOneCategoryRecommendView>
MWOneCategoryRecommendView::initWithRecommendStorys(std::vector<std::shared_ptr<MWAStory>> stories,
                                                    std::optional<ui::Color> color) {
    auto view = std::make_shared<MWOneCategoryRecommendView>(ui::Rect(0, 0, 320, kHeight));
    view->storys_ = std::move(stories);
    view->initUI(color);
    return view;
}

void MWOneCategoryRecommendView::initUI(const std::optional<ui::Color>& color) {
    setBackgroundColor(color.value_or(ui::Color::rgb(95, 172, 235)));
    auto flag = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 68, 20));
    flag->setImageNamed("one_category_recommend_title_flag");

    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, kHeight, 320));
    tableView_->setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
    tableView_->setCenter(ui::Point{160, 74});
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setScrollsToTop(false);
    auto self = std::static_pointer_cast<MWOneCategoryRecommendView>(shared_from_this());
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    addSubview(tableView_);
    addSubview(flag);
}

int MWOneCategoryRecommendView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(storys_.size());
}

std::shared_ptr<ui::TableViewCell>
MWOneCategoryRecommendView::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWRecommendCell>(table.dequeueReusableCell("cell"));
    if (!cell) {
        cell = std::make_shared<MWRecommendCell>("cell");
    }
    if (ip.row >= 0 && static_cast<size_t>(ip.row) < storys_.size()) {
        cell->drawWithStory(storys_[static_cast<size_t>(ip.row)]);
    }
    return cell;
}

void MWOneCategoryRecommendView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= storys_.size()) {
        return;
    }
    // Copies: the delegate may replace this strip while it handles the tap.
    auto stories = storys_;
    auto chosen = stories[static_cast<size_t>(ip.row)];
    if (auto d = functionDelegate_.lock()) {
        d->clickStory(stories, chosen);
    }
}
