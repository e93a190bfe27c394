/*
 * Builds the views of a story row once, in the constructor, and leaves text and picture address to
 * be filled in later. The order of adding decides what covers what: the plain button goes in at
 * index 0, beneath everything, and the ring goes over the picture. The picture view gets its
 * screen through setimageViewController, and the destructor withdraws it and stops the loading.
 */
#include "app/library/MWMyStroyCell.h"

#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Font.h"

namespace {

constexpr const char* kDefaultImageURL = "bundle://cell_onestory_default.png";

} // namespace

MWMyStroyCell::MWMyStroyCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const ui::Color detailColor = ui::Color::rgb(157, 129, 95);

    bgButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, 320, 57));
    contentView()->insertSubview(bgButton_, 0);

    storyName_ = std::make_shared<ui::Label>(ui::Rect(70, 14, 165, 21));
    storyName_->setFont(ui::Font::boldSystem(17));
    storyName_->setTextColor(ui::Color::rgb(40, 36, 36));
    storyName_->setTextAlignment(ui::TextAlignment::Left);
    storyName_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(storyName_);

    storyImage_ = std::make_shared<MWNetImageView>(ui::Rect(8, 8, 50, 50));
    storyImage_->setTag(kPictureTag);
    storyImage_->setDefaultImage(MWNetImageView::cachedBundleImage(kDefaultImageURL));
    contentView()->addSubview(storyImage_);

    // The 55-point ring reaches 3 points past the 50-point picture at the left and top, and 2 at
    // the right and bottom.
    circleImageView_ = std::make_shared<ui::ImageView>(ui::Rect(5, 5, 55, 55));
    circleImageView_->setImage(ui::Image::named(kCircleImage));
    contentView()->addSubview(circleImageView_);

    storyAlbumName_ = MWUtilityClass::createLabel("", ui::Rect(70, 25, 180, 30));
    storyAlbumName_->setTextColor(detailColor);
    storyAlbumName_->setFont(ui::Font::boldSystem(12));
    contentView()->addSubview(storyAlbumName_);

    // No story yet: the length of 0 seconds.
    storyLength_ = MWUtilityClass::createLabel(MWUtilityClass::changToTimeFormatWithString(0),
                                               ui::Rect(265, 14, 50, 30));
    storyLength_->setTextColor(detailColor);
    storyLength_->setFont(ui::Font::boldSystem(12));
    contentView()->addSubview(storyLength_);

    cellBg_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 320, 66));
}

MWMyStroyCell::~MWMyStroyCell() {
    if (storyImage_) {
        // storyImage() shares the picture view, so it can outlive the cell; it is left with
        // neither a screen nor a load in progress.
        storyImage_->setViewController(nullptr);
        storyImage_->stopLoading();
    }
}

void MWMyStroyCell::setimageViewController(const std::shared_ptr<ui::ViewController>& controller) {
    storyImage_->setViewController(controller);
}
