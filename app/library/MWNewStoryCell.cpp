/*
 * Lays out a 70-point story row once and refills it at each drawing. Both constructors end in
 * modifyUI, which takes out base views and adds this row's own, bottom to top; subClassUpdateUI
 * then copies the current story into them. The local mark and both playing marks start hidden and
 * are set both ways on each refill, so a reused row does not keep those of its previous story.
 */
#include "app/library/MWNewStoryCell.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

namespace {

int32_t newCellInt(int64_t v) {
    // Clamps instead of letting the cast wrap: 3000000000 becomes 2147483647, not a negative
    // number.
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::shared_ptr<ui::Label> newCellLineLabel(ui::Rect frame, const ui::Font& font, const ui::Color& color) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

} // namespace

MWNewStoryCell::MWNewStoryCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWStoryCell(style, std::move(reuseIdentifier)) {
    modifyUI();
}

MWNewStoryCell::MWNewStoryCell(FromLayoutFile, std::string reuseIdentifier)
    : MWStoryCell(FromLayoutFile{}, std::move(reuseIdentifier)) {
    modifyUI();
}

void MWNewStoryCell::modifyUI() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (backButton()) {
        backButton()->setHidden(true);
    }
    // This row's own picture, duration and menu button take the places of the base's.
    storyImg()->removeFromSuperview();
    // Unlike backButton, these three are used without a null check, so the base constructor must
    // have made them before modifyUI runs.
    timeLabel()->removeFromSuperview();
    downloadBtn()->removeFromSuperview();

    const ui::ViewPtr& content = contentView();
    circleView_ = ui::make<ui::ImageView>(ui::Rect(10, 7, 55, 55));
    circleView_->setImageNamed(kCircleImage);
    content->addSubview(circleView_);

    pictureView_ = std::make_shared<MWNetImageView>(ui::Rect(12.5, 9.5, 50, 50));
    pictureView_->setTag(kPictureTag);
    pictureView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half the 50-point side, which makes the square a circle; the clipping below is what cuts the
    // image to it. Ring and picture share the centre (37.5, 34.5), leaving 2.5 points of ring
    // visible all round.
    pictureView_->layer().setCornerRadius(kPictureRadius);
    pictureView_->setClipsToBounds(true);
    pictureView_->setDefaultImage(MWNetImageView::sharedBundleImage(kDefaultPictureAddress));
    content->addSubview(pictureView_);

    separatorView_ = ui::make<ui::ImageView>(ui::Rect(0, 69, 320, 1));
    separatorView_->setImageNamed(kSeparatorImage);
    content->addSubview(separatorView_);

    const ui::Color grey = ui::Color::rgb(120, 120, 120);
    titleView_ =
        newCellLineLabel(ui::Rect(75, 12, 190, 22), ui::Font::boldSystem(17), ui::Color::rgb(51, 51, 51));
    content->addSubview(titleView_);
    localView_ = ui::make<ui::ImageView>(ui::Rect(75, 41, 14, 10));
    localView_->setImageNamed(kLocalImage);
    localView_->setHidden(true);
    content->addSubview(localView_);
    // Starts 4 points after the local mark, which ends at 75 + 14 = 89, and stays there when the
    // mark is hidden.
    timeView_ = newCellLineLabel(ui::Rect(93, 38, 40, 16), ui::Font::system(12), grey);
    content->addSubview(timeView_);
    categoryView_ = newCellLineLabel(ui::Rect(135, 38, 130, 16), ui::Font::system(12), grey);
    content->addSubview(categoryView_);

    // Added after the picture and the lines, so it dims them when shown, while the playing marks
    // and the menu button, added later, stay above it.
    selectionView_ = ui::make<ui::View>(ui::Rect(0, 0, 320, 70));
    selectionView_->setBackgroundColor(ui::Color::black());
    selectionView_->setAlpha(0.3);
    selectionView_->setUserInteractionEnabled(false);
    selectionView_->setHidden(true);
    content->addSubview(selectionView_);

    // Centred on the picture: 28.5 + 9 = 37.5 across and 25.5 + 9 = 34.5 down. The smaller icon
    // sits at the picture's lower right.
    playingView_ = ui::make<ui::ImageView>(ui::Rect(28.5, 25.5, 18, 18));
    playingView_->setImageNamed(kPlayingImage);
    playingView_->setHidden(true);
    content->addSubview(playingView_);
    playingIcon_ = ui::make<ui::ImageView>(ui::Rect(48, 46, 16, 16));
    playingIcon_->setImageNamed(kPlayingIconImage);
    playingIcon_->setHidden(true);
    content->addSubview(playingIcon_);

    expand_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 5, 50, 60));
    expand_->setImageNamed(kMenuImage);
    expand_->setAccessibilityLabel("更多");
    // The button is this cell's own subview and goes with it, so the handler may reach the cell directly.
    expand_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { downloadPress(); });
    content->addSubview(expand_);
}

void MWNewStoryCell::subClassUpdateUI() {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const ui::ViewPtr& inherited :
         {ui::ViewPtr(titleLabel()), ui::ViewPtr(categoryLabel()), ui::ViewPtr(localFlag())}) {
        if (inherited) {
            inherited->setHidden(true);
        }
    }
    const auto& story = storyData();
    // Without a story the row's own views keep what they last showed; only the inherited ones have
    // been hidden by now.
    if (!story) {
        return;
    }
    titleView_->setText(story->name().value_or(""));
    // The length arrives as text, and only its leading number counts; a missing one is read as an
    // empty string.
    timeView_->setText(MWUtilityClass::changToTimeFormatWithString(
        newCellInt(core::Numbers::leadingInteger(story->timeLength().value_or("")))));
    const std::string speaker = story->speakerName().value_or("");
    const std::string category = story->categoryName().value_or("");
    // Category "A" with speaker "B" gives "《A》B"; with the category switched off or empty, the
    // line is just "B".
    categoryView_->setText(isShowCategory() && !category.empty() ? "《" + category + "》" + speaker
                                                                 : speaker);

    pictureView_->setSuffix(
        MWUtilityClass::getPicSuffix(kIconPictureType, newCellInt(story->picversion().value_or(0))));
    std::string address = story->iconURL().value_or("");
    pictureView_->setUrlPath(address.empty() ? std::string(kNoIconAddress) : std::move(address));

    // When the flag is not wanted the list is not consulted, so bLocal() is then false even for a
    // story that is in it.
    bLocal_ = !notNeedToShowLocalFlag() && MWDownLoadManager::sharedInstance()->isInMyStoryList(story);
    localView_->setHidden(!bLocal_);
    // Read only at drawing time, so a change in playback reaches these marks at the next refill.
    const bool playing = MWUtilityClass::isPlayingStory(story->storyIDText());
    playingView_->setHidden(!playing);
    playingIcon_->setHidden(!playing);
}
