#include "app/shell/tabbar/MWTabControlView.h"

#include "app/foundation/MWAStory.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/shell/tabbar/MWTabPlayStateImage.h"
#include "platform/ui/Font.h"

MWTabMiddleButton::MWTabMiddleButton(const ui::Rect& frame) : ui::Button(frame) {
    setBackgroundColor(ui::Color::clear());
    pictureImageView_ = std::make_shared<MWNetImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    pictureImageView_->setImageNamed("t_middle_default");
    pictureImageView_->setDefaultImage(ui::Image::named("t_middle_default"));
    pictureImageView_->setUserInteractionEnabled(false);
    addSubview(pictureImageView_);
}

void MWTabMiddleButton::setPicture(const std::string& defaultImageName, const std::string& url) {
    // The bundle picks the "@2x" file itself: a name that spells it out is looked up without it.
    std::string name = defaultImageName;
    if (auto at = name.find("@2x"); at != std::string::npos) {
        name.erase(at, 3);
    }
    pictureImageView_->setImageNamed(name);
    pictureImageView_->setDefaultImage(ui::Image::named(name));
    pictureImageView_->setUrlPath(url);
}

MWTabControlView::MWTabControlView() : ui::View(ui::Rect(0, 0, 320, 49)) {
    setBackgroundColor(ui::Color::clear());
    initUI();
}

std::shared_ptr<MWTabControlView> MWTabControlView::create() {
    auto v = std::make_shared<MWTabControlView>();
    std::weak_ptr<MWTabControlView> weak = v;
    auto on = [weak](void (MWTabControlView::*method)()) {
        return [weak, method](const core::Notification&) {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    auto& c = core::NotificationCenter::defaultCenter();
    v->observers_.push_back(
        c.addObserver(kMWPlayerStateChangedNotification, on(&MWTabControlView::updatePlayStateView)));
    v->observers_.push_back(
        c.addObserver(kMWPlayerPlaylistIndexChangedNotification, on(&MWTabControlView::updateStoryInfo)));
    v->observers_.push_back(c.addObserver(kUIApplicationWillEnterForegroundNotification,
                                          on(&MWTabControlView::updatePlayStateView)));
    v->observers_.push_back(
        c.addObserver(kMWRadioPlaylistChangedNotification, on(&MWTabControlView::updateRadioInfo)));
    v->observers_.push_back(
        c.addObserver(kMWRadioPlayStateNotification, on(&MWTabControlView::updateRadioPlayState)));
    return v;
}

void MWTabControlView::initUI() {
    const ui::EdgeInsets insets{2, 8, 2, 7};
    playButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(200, 0, 60, 49));
    playButton_->setImageEdgeInsets(insets);
    playButton_->setImageNamed("t_play_bg");
    playButton_->setAccessibilityLabel("播放/暂停");
    playButton_->setExclusiveTouch(true);
    playStateView_ = ui::make<ui::ImageView>(ui::Rect(8, 2, 45, 45));
    playStateView_->setImageNamed("t_paused");
    playStateView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playStateView_);

    nextButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(254, 0, 60, 49));
    nextButton_->setImageEdgeInsets(insets);
    nextButton_->setAccessibilityLabel("下一首");
    nextButton_->setImageNamed("t_next");
    nextButton_->setExclusiveTouch(true);

    storyInfoView_ = ui::make<ui::View>(ui::Rect(0, 0, 200, 49));
    storyInfoView_->setBackgroundColor(ui::Color::clear());
    iconButton_ = std::make_shared<MWTabMiddleButton>(ui::Rect(4, 2, 45, 45));
    iconButton_->setAccessibilityLabel("正在播放");
    iconButton_->layer().setCornerRadius(4);
    iconButton_->setClipsToBounds(true);
    iconButton_->setExclusiveTouch(true);
    storyInfoView_->addSubview(iconButton_);
    auto mask = ui::make<ui::ImageView>(ui::Rect(4, 2, 45, 45));
    mask->setImageNamed("t_icon_mask");
    mask->setUserInteractionEnabled(false);
    storyInfoView_->addSubview(mask);

    titleLabel_ = ui::make<ui::Label>(ui::Rect(55, 8, 145, 16));
    titleLabel_->setTextColor(ui::Color::rgb(93, 93, 93));
    titleLabel_->setFont(ui::Font::boldSystem(16));
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    titleLabel_->setText("没有正在播放的故事");
    titleLabel_->setBackgroundColor(ui::Color::clear());
    storyInfoView_->addSubview(titleLabel_);
    authorLabel_ = ui::make<ui::Label>(ui::Rect(55, 28, 120, 12));
    authorLabel_->setTextColor(ui::Color::rgb(147, 147, 147));
    authorLabel_->setFont(ui::Font::boldSystem(12));
    authorLabel_->setTextAlignment(ui::TextAlignment::Left);
    authorLabel_->setText("未知");
    authorLabel_->setBackgroundColor(ui::Color::clear());
    storyInfoView_->addSubview(authorLabel_);

    addSubview(storyInfoView_);
    addSubview(playButton_);
    addSubview(nextButton_);
}

void MWTabControlView::updatePlayStateView() {
    MWTabPlayStateImage::show(*playStateView_, MWStoryPlayerAction::sharedPlayer()->state());
}

// The face only reads the live radio: asking the manager for its controller would make one, and the home
// entry must find none on its first visit so that it makes the radio with its own id, title and colour.
namespace {
std::shared_ptr<MWStreamingRadioController> liveRadio() {
    return MWRadioManager::shareInstance()->existingController();
}
} // namespace

void MWTabControlView::updateRadioPlayState() {
    auto radio = liveRadio();
    MWTabPlayStateImage::show(*playStateView_,
                              radio ? radio->getRadioPlayState() : MWStreamingRadioController::RadioStopped);
}

void MWTabControlView::loadingView() {
    if (auto radio = liveRadio(); radio && radio->loadingState()) {
        MWTabPlayStateImage::startLoading(*playStateView_);
    }
}

void MWTabControlView::updateStoryInfo() {
    if (auto story = MWStoryPlayerAction::sharedPlayer()->currentStory()) {
        std::string url = story->iconURL().value_or("");
        iconButton_->setPicture("cell_onestory_default@2x.png",
                                url.empty() ? "bundle://storyDefaultIcon.png" : url);
        titleLabel_->setText(story->name().value_or(""));
        authorLabel_->setText(story->speakerName().value_or(""));
    }
    nextButton_->setImageNamed("t_next");
    nextButton_->setUserInteractionEnabled(true);
    isRadio_ = false;
}

void MWTabControlView::updateRadioInfo() {
    auto radio = liveRadio();
    std::optional<std::pair<std::string, std::string>> item;
    if (!radio) {
        // Nothing is on air without a radio.
    } else if (radio->type() != 0) {
        if (auto column = radio->getCurrentColumn()) {
            item.emplace(column->columnName(), column->columnInfo());
        }
    } else if (auto story = radio->currentStory()) {
        item.emplace(story->name().value_or(""), story->speakerName().value_or(""));
    }
    isRadio_ = true;
    if (!item) {
        return;
    }
    iconButton_->setPicture("t_playing_radio.png", "");
    titleLabel_->setText(item->first);
    authorLabel_->setText(item->second);
    nextButton_->setUserInteractionEnabled(false);
    nextButton_->setImageNamed("t_playing_new_next");
}

void MWTabControlView::updateAll() {
    updatePlayStateView();
    updateStoryInfo();
}
