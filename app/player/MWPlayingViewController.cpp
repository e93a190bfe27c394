#include "app/player/MWPlayingViewController.h"

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "platform/ui/Screen.h"

MWPlayingViewController::MWPlayingViewController() : player_(MWStoryPlayerAction::sharedPlayer()) {
    setHidesBottomBarWhenPushed(true);
}

void MWPlayingViewController::loadView() {
    auto v = ui::make<ui::View>(ui::Screen::main().bounds());
    v->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    contentView_ = ui::make<ui::View>(v->bounds());
    contentView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    v->addSubview(contentView_);
    setView(v);
}

void MWPlayingViewController::showPlayingView() {
    hidePlayingView();
    view(); // the content view exists from here on
    switch (playingType_) {
    case PlayingLiveRadio:
        subScreen_ = SubScreen::LiveRadio;
        break;
    case PlayingStoryList:
    case PlayingRecentLocal:
        subScreen_ = MWUserDefaults::isCurrentPlayingModeNormal() ? SubScreen::Normal : SubScreen::Companion;
        break;
    default:
        subScreen_ = SubScreen::Empty;
        break;
    }
    if (subScreen_ == SubScreen::LiveRadio) {
        subScreenView_ = MWRadioManager::shareInstance()->streamingRadioController()->view();
    } else {
        subScreenView_ = ui::make<ui::View>(contentView_->bounds());
    }
    subScreenView_->setFrame(contentView_->bounds());
    subScreenView_->setTag(kSubScreenTag);
    contentView_->addSubview(subScreenView_);
}

void MWPlayingViewController::hidePlayingView() {
    if (subScreenView_) {
        subScreenView_->removeFromSuperview();
        subScreenView_.reset();
    }
    subScreen_ = SubScreen::None;
}

void MWPlayingViewController::onClickPlayButton() {
    auto radio = MWRadioManager::shareInstance()->streamingRadioController();
    if (playingType_ == PlayingLiveRadio) {
        radio->playButtonAction();
        return;
    }
    player_->playOrPause();
}

void MWPlayingViewController::onClickNextButton() {
    player_->playNext();
}

void MWPlayingViewController::loadLocalStoriesToPlaylist() {
    auto stories = MWHelper::storiesPlayedRecently();
    if (stories.empty()) {
        return;
    }
    playingType_ = PlayingRecentLocal;
    player_->setPlaylist(std::move(stories), 0);
}

void MWPlayingViewController::setViewFrame(const ui::Rect& frame) {
    view()->setFrame(frame);
    if (frameObserver_) {
        frameObserver_(frame);
    }
}
