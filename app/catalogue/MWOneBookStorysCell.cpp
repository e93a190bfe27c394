#include "app/catalogue/MWOneBookStorysCell.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

// The cell that holds a view of its own subtree (the menu button's handler finds its row this way, so
// that no handler keeps a pointer to a cell that may be gone).
MWOneBookStorysCell* enclosingCell(ui::View& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        if (auto* cell = dynamic_cast<MWOneBookStorysCell*>(v.get())) {
            return cell;
        }
    }
    return nullptr;
}

std::string ageRangeText(const MWAStory& story) {
    if (!story.ageBegin() || !story.ageEnd()) {
        return {};
    }
    return std::to_string(*story.ageBegin()) + "-" + std::to_string(*story.ageEnd()) + "岁";
}

} // namespace

MWOneBookStorysCell::MWOneBookStorysCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MWBaseCell(style, reuseIdentifier) {
    iconView_ = ui::make<MWNetImageView>(ui::Rect(8, 8, 50, 50));
    iconView_->setTag(kPictureTag);
    iconView_->setDefaultImage(ui::Image::named(kDefaultIconName));
    contentView()->addSubview(iconView_);

    titleLabel_ = ui::make<ui::Label>(ui::Rect(70, 10, 190, 22));
    titleLabel_->setFont(ui::Font::boldSystem(16));
    titleLabel_->setTextColor(ui::Color::rgb(40, 36, 36));
    titleLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(titleLabel_);

    categoryLabel_ = ui::make<ui::Label>(ui::Rect(70, 34, 190, 18));
    categoryLabel_->setFont(ui::Font::system(12));
    categoryLabel_->setTextColor(ui::Color::rgb(157, 129, 95));
    categoryLabel_->setBackgroundColor(ui::Color::clear());
    categoryLabel_->setHidden(true);
    contentView()->addSubview(categoryLabel_);

    ageLabel_ = ui::make<ui::Label>(ui::Rect(200, 34, 60, 18));
    ageLabel_->setFont(ui::Font::system(12));
    ageLabel_->setTextColor(ui::Color::rgb(157, 129, 95));
    ageLabel_->setBackgroundColor(ui::Color::clear());
    ageLabel_->setHidden(true);
    contentView()->addSubview(ageLabel_);

    playingMark_ = ui::make<ui::ImageView>(ui::Rect(46, 46, 14, 14));
    playingMark_->setImageNamed(kPlayingMarkName);
    playingMark_->setHidden(true);
    contentView()->addSubview(playingMark_);

    localMark_ = ui::make<ui::ImageView>(ui::Rect(0, 0, 20, 20));
    localMark_->setImageNamed(kLocalMarkName);
    localMark_->setHidden(true);
    contentView()->addSubview(localMark_);

    moreButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 13, 44, 44));
    moreButton_->setImageNamed(kMoreButtonName);
    moreButton_->addHandler(ui::ControlEventTouchUpInside, [](ui::Control& sender) {
        if (auto* cell = enclosingCell(sender)) {
            cell->moreButtonPressed();
        }
    });
    contentView()->addSubview(moreButton_);
}

void MWOneBookStorysCell::drawCell(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    story_ = story;
    if (!story) {
        return;
    }
    iconView_->setSuffix(MWUtilityClass::getPicSuffix(8, static_cast<int>(story->picversion().value_or(0))));
    iconView_->setUrlPath(story->iconURL().value_or(""));
    titleLabel_->setText(story->name().value_or(""));
    const std::string category = story->categoryName().value_or("");
    categoryLabel_->setText(category);
    categoryLabel_->setHidden(!showCategoryName_ || category.empty());
    ageLabel_->setText(ageRangeText(*story));
    ageLabel_->setHidden(!showAge_ || ageLabel_->text().empty());
    playingMark_->setHidden(!story->isPlaying());
    localMark_->setHidden(!showLocalFlag_);
}

void MWOneBookStorysCell::moreButtonPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = oneDelegate(); d && story_) {
        d->onePress(story_);
    }
}
