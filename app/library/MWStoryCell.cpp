/*
 * Fills a reusable list row from the story set on it. The fixed views are made once in the
 * constructor, while the two text labels are replaced at each drawing and the tagged marks are
 * made on first need and then only shown or hidden. Both entry points choose a picture address and
 * then share configurateCell, which ends with the playing and local marks; those two can also be
 * refreshed alone. Without a story, the drawing calls leave the row as it was.
 */
#include "app/library/MWStoryCell.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/GWLabel.h"
#include "app/library/MWDownLoadManager.h"
#include "platform/core/Files.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

namespace {

// Limits a 64-bit number to the 32-bit range instead of letting it wrap: 3000000000 becomes
// 2147483647, where a plain cast would give a negative number.
int32_t storyCellInt(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

MWStoryCell::MWStoryCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    makeViews();
}

MWStoryCell::MWStoryCell(FromLayoutFile, std::string reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    makeViews();
    // A plain button filling the row, behind the content: the layout file's rows take their touches on it.
    backButton_ = ui::Button::create(ui::ButtonType::Custom, bounds());
    backButton_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    insertSubviewBelow(backButton_, contentView());
}

std::shared_ptr<MWStoryCell> MWStoryCell::createFromNib(std::string reuseIdentifier) {
    return std::make_shared<MWStoryCell>(FromLayoutFile{}, std::move(reuseIdentifier));
}

void MWStoryCell::makeViews() {
    storyImg_ = std::make_shared<MWNetImageView>(ui::Rect(10, 6, 45, 45));
    storyImg_->setTag(kPictureTag);
    contentView()->addSubview(storyImg_);

    timeLabel_ = ui::make<ui::Label>(ui::Rect(232, 12, 38, 18));
    timeLabel_->setBackgroundColor(ui::Color::clear());
    timeLabel_->setFont(ui::Font::system(12));
    timeLabel_->setTextColor(ui::Color::rgb(120, 120, 120));
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(timeLabel_);

    downloadBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 6, 45, 45));
    downloadBtn_->setImageNamed(kMenuButtonImage);
    downloadBtn_->setAccessibilityLabel("更多"); // the row's menu: its picture alone shows it
    // The button is this cell's own subview and goes with it, so the handler may reach the cell directly.
    downloadBtn_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { downloadPress(); });
    contentView()->addSubview(downloadBtn_);

    // Made here but not added to the row; updateLocalFlag attaches and detaches it.
    localFlag_ = ui::make<ui::ImageView>(ui::Rect(0, 0, 23, 23));
    localFlag_->setImageNamed(kLocalFlagImage);
}

std::shared_ptr<ui::ImageView> MWStoryCell::newFlagPic() const {
    return std::dynamic_pointer_cast<ui::ImageView>(contentView()->viewWithTag(kNewFlagTag));
}

std::shared_ptr<ui::ImageView> MWStoryCell::playingFlagPic() const {
    return std::dynamic_pointer_cast<ui::ImageView>(contentView()->viewWithTag(kPlayingFlagTag));
}

std::shared_ptr<ui::ImageView> MWStoryCell::markWithTag(int tag, ui::Rect frame, const char* picture) {
    // The frame and picture count only when the mark is first made; a later call with the same tag
    // returns the existing view unchanged.
    auto mark = std::dynamic_pointer_cast<ui::ImageView>(contentView()->viewWithTag(tag));
    if (!mark) {
        mark = ui::make<ui::ImageView>(frame);
        mark->setImageNamed(picture);
        mark->setTag(tag);
        contentView()->addSubview(mark);
    }
    return mark;
}

// Reads storyData_ unchecked, so callers must have made sure there is a story. An empty address
// means the story's own icon, and if that is missing or empty too, the bundled one.
void MWStoryCell::showPicture(std::string address) {
    storyImg_->setDefaultImage(MWNetImageView::sharedBundleImage(kDefaultPictureAddress));
    storyImg_->setSuffix(
        MWUtilityClass::getPicSuffix(kIconPictureType, storyCellInt(storyData_->picversion().value_or(0))));
    if (address.empty()) {
        address = storyData_->iconURL().value_or("");
    }
    storyImg_->setUrlPath(address.empty() ? std::string(kNoIconAddress) : std::move(address));
}

void MWStoryCell::setCellData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!storyData_) {
        return;
    }
    showPicture({});
    configurateCell();
    // Runs last, so a subclass can change what the shared drawing has just set.
    subClassUpdateUI();
}

void MWStoryCell::setPlayListCellData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!storyData_) {
        return;
    }
    // Story id 123 looks for 123_storyIcon. When there is no such file, the address stays empty
    // and showPicture falls back to the story's icon.
    const std::string iconName = storyData_->storyIDText() + "_storyIcon";
    std::string stored;
    if (core::files::isRegularFile(MWUtilityClass::fileWithPath(iconName))) {
        stored = "documents://daduZudod/" + iconName;
    }
    showPicture(std::move(stored));
    configurateCell();
}

void MWStoryCell::configurateCell() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!storyData_) {
        return;
    }
    const MWAStory& story = *storyData_;
    timeLabel_->setText(MWUtilityClass::changToTimeFormatWithString(
        storyCellInt(core::Numbers::leadingInteger(story.timeLength().value_or("")))));

    // New labels with the keyword of this drawing, in place of the last drawing's.
    if (titleLabel_) {
        // The content view still holds the old label, so dropping only the member would leave the
        // previous story's text showing under the new one.
        titleLabel_->removeFromSuperview();
    }
    titleLabel_ = GWLabel::labelWithFrame(titleFrame(), story.name().value_or(""), keyword_);
    contentView()->addSubview(titleLabel_);

    const std::string speaker = story.speakerName().value_or("");
    const std::string category = story.categoryName().value_or("");
    // With category A and speaker B the line reads 《A》B. An empty category leaves out the brackets
    // as well, so the speaker stands alone.
    const std::string line =
        isShowCategory_ && !category.empty() ? "《" + category + "》" + speaker : speaker;
    if (categoryLabel_) {
        categoryLabel_->removeFromSuperview();
    }
    categoryLabel_ = GWLabel::categoryLabelWithFrame(categoryFrame(), line, keyword_);
    contentView()->addSubview(categoryLabel_);

    downloadBtn_->setImageNamed(kMenuButtonImage);
    // Set on every drawing, in both directions, because the mark outlives the story it was made
    // for when the row is reused.
    markWithTag(kNewFlagTag, newFlagFrame(), kNewFlagImage)->setHidden(!story.isNew());
    updatePlayingState();
    updateLocalFlag();
}

void MWStoryCell::updatePlayingState() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // No story counts as not playing, so the mark is hidden. It is created here if missing, which
    // allows this call before any drawing.
    const bool playing = storyData_ && MWUtilityClass::isPlayingStory(storyData_->storyIDText());
    markWithTag(kPlayingFlagTag, playingFlagFrame(), kPlayingFlagImage)->setHidden(!playing);
}

void MWStoryCell::updateLocalFlag() {
    // Leaves the mark exactly as it is, so set the option before the first drawing for a row that
    // should never show one.
    if (notNeedToShowLocalFlag_) {
        return;
    }
    const bool local = storyData_ && MWDownLoadManager::sharedInstance()->isInMyStoryList(storyData_);
    if (local) {
        // Repeated calls while the story stays local add the mark only once.
        if (localFlag_->superview() != contentView()) {
            contentView()->addSubview(localFlag_);
        }
    } else {
        // Detached rather than hidden; the member keeps the view alive to be attached again later.
        localFlag_->removeFromSuperview();
    }
}

void MWStoryCell::downloadPress() {
    // The delegate is held weakly, so a press after it has gone does nothing. Passing the cell
    // itself requires that a shared pointer owns it.
    if (auto d = storyDelegate()) {
        d->storyCell(std::static_pointer_cast<MWStoryCell>(shared_from_this()), storyImg_->image());
    }
}
