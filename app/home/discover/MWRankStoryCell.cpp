#include "app/home/discover/MWRankStoryCell.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {
constexpr double kDigitWidth = 17;
constexpr double kDigitHeight = 25;
constexpr double kCountX = 113;
} // namespace

std::vector<std::string> MWGetRankNumView::digitNames(int num) {
    if (num > 99 || num < 0) return {};
    const int units = num % 10;
    std::string unitsName = (num >= 1 && num <= 3 ? "ranklist_white_" : "ranklist_") + std::to_string(units);
    if (num < 10) return {unitsName};
    return {"ranklist_" + std::to_string(num / 10), unitsName};
}

std::shared_ptr<ui::View> MWGetRankNumView::rankViewFrame(const ui::Rect& frame, int num) {
    const auto names = digitNames(num);
    if (names.empty()) return nullptr;
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(ui::Color::clear());
    const double top = frame.height() / 2 - kDigitHeight / 2;
    if (names.size() == 1) {
        auto digit = std::make_shared<ui::ImageView>(
            ui::Rect(frame.width() / 2 - kDigitWidth / 2, top, kDigitWidth, kDigitHeight));
        digit->setImage(ui::Image::named(names[0]));
        view->addSubview(digit);
        return view;
    }
    const double xs[] = {8, 24};
    for (size_t i = 0; i < 2; ++i) {
        auto digit = std::make_shared<ui::ImageView>(ui::Rect(xs[i], top, kDigitWidth, kDigitHeight));
        digit->setImage(ui::Image::named(names[i]));
        view->addSubview(digit);
    }
    return view;
}

MWRankStoryCell::MWRankStoryCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MWBaseCell(style, reuseIdentifier) {
    setBackgroundColor(ui::Color::rgb(250, 250, 248));
    auto frame = std::make_shared<ui::ImageView>(ui::Rect(50, 7, 56, 56));
    frame->setImage(ui::Image::named("cell_single_edge_audio.png"));
    contentView()->addSubview(frame);
    cover_ = ui::make<MWNetImageView>(ui::Rect(52, 9, 51, 51));
    cover_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    contentView()->addSubview(cover_);
    playingIcon_ = std::make_shared<ui::ImageView>(ui::Rect(89, 46, 16, 16));
    playingIcon_->setImage(ui::Image::named("cell_isplaying_icon.png"));
    contentView()->addSubview(playingIcon_);
    titleLabel_ = ui::make<ui::Label>(ui::Rect(kCountX, 12, 140, 24));
    titleLabel_->setFont(ui::Font::system(17));
    contentView()->addSubview(titleLabel_);
    localMark_ = std::make_shared<ui::ImageView>(ui::Rect(kCountX, 42, 16, 16));
    localMark_->setImage(ui::Image::named("cell_hasInlocal.png"));
    contentView()->addSubview(localMark_);
    countLabel_ = ui::make<ui::Label>(ui::Rect(kCountX, 40, 120, 20));
    countLabel_->setFont(ui::Font::system(12));
    countLabel_->setTextColor(ui::Color::rgb(103, 103, 103));
    contentView()->addSubview(countLabel_);
    menuButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(254, 2, 66, 66));
    menuButton_->setImageNamed("get_more.png");
    menuButton_->setAccessibilityLabel("更多"); // the dots alone: named for tools that tap by text
    contentView()->addSubview(menuButton_);
    auto separator = std::make_shared<ui::View>(ui::Rect(0, 69, 320, 1));
    separator->setBackgroundColor(ui::Color::rgb(221, 221, 221));
    contentView()->addSubview(separator);
    auto selected = std::make_shared<ui::View>();
    selected->setBackgroundColor(ui::Color(0, 0, 0, 0.2));
    setSelectedBackgroundView(selected);
}

void MWRankStoryCell::setCellStory(const std::shared_ptr<MWAStory>& story) {
    story_ = story;
    if (!menuButtonWired_) {
        menuButtonWired_ = true;
        std::weak_ptr<MWRankStoryCell> weak = std::static_pointer_cast<MWRankStoryCell>(shared_from_this());
        menuButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            auto self = weak.lock();
            if (!self || !self->story_) return;
            if (auto d = self->oneDelegate_.lock()) d->onePress(self->story_);
        });
    }
    if (rankView_) rankView_->removeFromSuperview();
    rankView_.reset();
    if (!story) return;
    rankView_ = MWGetRankNumView::rankViewFrame(ui::Rect(0, 0, 50, 70), story->rankNum());
    if (rankView_) contentView()->addSubview(rankView_);
    cover_->setSuffix(MWUtilityClass::getPicSuffix(8, static_cast<int>(story->picversion().value_or(0))));
    const std::string icon = story->iconURL().value_or("");
    cover_->setUrlPath(icon.empty() ? std::string("bundle://storyDefaultIcon.png") : icon);
    titleLabel_->setText(story->name().value_or(""));
    countLabel_->setText("播放" + std::to_string(story->pressTime()) + "次");
    const bool local = MWDownLoadManager::sharedInstance()->isInMyStoryList(story);
    localMark_->setHidden(!local);
    ui::Rect count = countLabel_->frame();
    count.origin.x = kCountX + (local ? 20 : 0);
    countLabel_->setFrame(count);
    playingIcon_->setHidden(!story->isPlaying());
}
