#include "app/catalogue/MWCategoryCell.h"

#include "app/catalogue/MWBook.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Image.h"

MWCategoryCell::MWCategoryCell(std::string reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    initCategoryCellUI();
}

void MWCategoryCell::initCategoryCellUI() {
    categoryImg_ = std::make_shared<MWNetImageView>(ui::Rect(13, 12, 47, 47));
    diskBgImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 60, 51));
    diskBgImageView_->setImageNamed("cell_disk_bg.png");
    contentView()->addSubview(categoryImg_);
    contentView()->addSubview(diskBgImageView_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(80, 18, kTitleWidth, 16));
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    titleLabel_->setFont(ui::Font::system(17));
    titleLabel_->setTextColor(ui::Color::black());
    titleLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(titleLabel_);

    descLabel_ = std::make_shared<ui::Label>(ui::Rect(80, 40, 200, 12));
    descLabel_->setTextAlignment(ui::TextAlignment::Left);
    descLabel_->setFont(ui::Font::system(12));
    descLabel_->setTextColor(ui::Color::rgb(103, 103, 103));
    descLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(descLabel_);

    arrowView_ = std::make_shared<ui::ImageView>(arrowFrame());
    arrowView_->setImageNamed("cell_rightward.png");
    contentView()->addSubview(arrowView_);

    auto line = std::make_shared<ui::View>(ui::Rect(0, 69, 320, 1));
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(line);

    auto selected = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 70));
    selected->setBackgroundColor(ui::Color::white(0, 0.2));
    setSelectedBackgroundView(selected);
}

void MWCategoryCell::drawCategoryCell() {
    const auto& book = bookData_;
    descLabel_->setText("共" + std::to_string(book ? book->storyCount() : 0) + "个故事");
    titleLabel_->setText(book ? book->title() : "");

    categoryImg_->setTag(kPictureTag);
    categoryImg_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    categoryImg_->setSuffix(MWUtilityClass::getPicSuffix(7, book ? book->picVersion() : 0));
    const std::string icon = book ? book->iconURL() : "";
    categoryImg_->setUrlPath(icon.empty() ? "bundle://storyDefaultIcon.png" : icon);

    ui::Rect frame;
    ui::Rect picture;
    if (book && book->isVideo()) {
        frame = ui::Rect(8, 6, 65, 58);
        diskBgImageView_->setImageNamed("cell_video_album.png");
        picture = ui::Rect(frame.x() + 5, frame.y() + 5, 51, 51);
    } else {
        frame = ui::Rect(10, 9, 60, 51);
        diskBgImageView_->setImageNamed("cell_disk_bg.png");
        picture = ui::Rect(frame.x() + 2, frame.y() + 2, 47, 47);
    }
    diskBgImageView_->setFrame(frame);
    categoryImg_->setFrame(picture);

    if (!newFlagPic_) {
        newFlagPic_ = std::make_shared<ui::ImageView>(newFlagFrame());
        newFlagPic_->setImageNamed("myPage_new.png");
        contentView()->addSubview(newFlagPic_);
    }
    const bool isNew = book && book->isNew();
    newFlagPic_->setHidden(!isNew);
    // A long title ends before the mark instead of running under it; a reused row gets its width back.
    ui::Rect title = titleLabel_->frame();
    title.size.width = isNew ? newFlagFrame().x() - kTitleGap - title.x() : kTitleWidth;
    titleLabel_->setFrame(title);
}

void MWCategoryCell::setImageViewController(const std::shared_ptr<ui::ViewController>& controller) {
    categoryImg_->setViewController(controller);
}
