// What the user does on the normal playing screen: play and pause, previous and next, a playlist row, the
// progress bar, the play mode, the sleep-timer panel, favourite, download and the companion mode. The
// screen's own refreshes show the results when the player, the timer and the library announce them.
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWButtonGuard.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Screen.h"

void MWNormalPlayingViewController::showToast(const std::string& text) {
    auto toast = ui::Toast::show(text, kToastDuration);
    ui::Rect area =
        isViewLoaded() ? view()->convertRect(view()->bounds(), nullptr) : ui::Screen::main().bounds();
    // A view without size gives no middle to aim at, so the screen's is used, as it is for a view
    // not loaded yet.
    if (area.width() <= 0 || area.height() <= 0) {
        area = ui::Screen::main().bounds();
    }
    toast->setCenter(ui::Point{area.midX(), area.midY()});
}

void MWNormalPlayingViewController::onClickPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The player is tested first, so a tap without one does not take the guard.
    if (!player_ || !takeButtonGuard(hasClickedPlayButtonFlag_, resetPlayButtonFlag_, kButtonGuard)) {
        return;
    }
    player_->playPause();
}

void MWNormalPlayingViewController::onClickPreviousButton() {
    if (!player_ || !takeButtonGuard(hasClickedPreviousButtonFlag_, resetPreviousButtonFlag_, kButtonGuard)) {
        return;
    }
    // The bar empties at once, before the player moves to the other story.
    resetProgressView();
    player_->previous();
    player_->play();
}

void MWNormalPlayingViewController::onClickNextButton() {
    if (!player_ || !takeButtonGuard(hasClickedNextButtonFlag_, resetNextButtonFlag_, kButtonGuard)) {
        return;
    }
    resetProgressView();
    player_->next();
    player_->play();
}

void MWNormalPlayingViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) {
    // The row is tested before its cast below: -1 would turn into the index 4294967295.
    if (&tableView != playlistView_.get() || !player_ || indexPath.row < 0) {
        return;
    }
    if (!takeButtonGuard(hasClickedPlaylistCellFlag_, resetPlaylistCellFlag_, kButtonGuard)) {
        return;
    }
    player_->setCurrentIndex(static_cast<uint32_t>(indexPath.row));
    player_->play();
}

void MWNormalPlayingViewController::onProgressView(MWNormalPlayingProgressView&, double seconds) {
    if (player_) {
        player_->seek(seconds);
    }
}

void MWNormalPlayingViewController::onClickPlaybackModeButton(ui::Button&) {
    if (!player_) {
        return;
    }
    const int32_t oldMode = player_->mode();
    // List cycle goes to single repeat and any other mode goes to list cycle, so the button
    // settles on these two whatever the player was set to.
    const int32_t newMode = oldMode == MWStoryPlayerAction::ModeListCycle
                                ? MWStoryPlayerAction::ModeSingleRepeat
                                : MWStoryPlayerAction::ModeListCycle;
    player_->setMode(newMode);
    // Stored so that viewDidLoad gives the same mode to the player the next time the screen is
    // built.
    MWUserDefaults::setNormalPlayMode(newMode);
    const bool single = newMode == MWStoryPlayerAction::ModeSingleRepeat;
    showToast(single ? "单首循环" : "列表循环");
    playbackModeButton_->setImageNamed(single ? "p_mode_single_cycle" : "p_mode_list_cycle");
}

void MWNormalPlayingViewController::onClickSleepButton(ui::Button&) {
    // A panel still held here counts as open; clearAlarmSettingVC is what lets go of it.
    if (alarmSettingVC_) {
        return;
    }
    // Off until the slide has ended. The completion holds the screen weakly and does nothing when
    // it is gone.
    sleepButton_->setEnabled(false);
    auto panel = std::make_shared<MWNormalAlarmSettingViewController>();
    panel->setDelegate(self());
    alarmSettingVC_ = panel;
    // The panel's view lies in the window and not in this screen's view, so it does not go away
    // with the screen; clearAlarmSettingVC has to remove it.
    MWHelper::addSubviewToWindowFront(panel->view());
    const double h = ui::Screen::main().bounds().height();
    std::weak_ptr<MWNormalPlayingViewController> weak = self();
    ui::View::animate(
        MWNormalAlarmSettingViewController::kSlideDuration,
        [panel, h] {
            panel->contentView()->setFrame(ui::Rect(0, h - MWNormalAlarmSettingViewController::kBodyHeight,
                                                    320, MWNormalAlarmSettingViewController::kBodyHeight));
        },
        [weak](bool) {
            if (auto s = weak.lock()) {
                s->sleepButton_->setEnabled(true);
            }
        });
}

void MWNormalPlayingViewController::onCloseNormalAlarmSettingViewController(
    MWNormalAlarmSettingViewController&) {
    clearAlarmSettingVC();
}

void MWNormalPlayingViewController::clearAlarmSettingVC() {
    // The member is emptied before anything else, so a nested call finds no panel, while the local
    // pointer keeps this one alive until it is detached.
    auto panel = std::move(alarmSettingVC_);
    alarmSettingVC_.reset();
    if (!panel) {
        return;
    }
    panel->setDelegate(nullptr);
    if (panel->isViewLoaded()) {
        panel->view()->removeFromSuperview();
    }
}

void MWNormalPlayingViewController::onClickFavoriteButton(ui::Button&) {
    auto story = currentData();
    if (!story) {
        return;
    }
    const bool wasFavorite = isCurrentStoryFavorite();
    const bool favorite = !wasFavorite;
    // The mark is set before the library is called, so the library gets the story in its new
    // state; a refusal puts the old mark back.
    story->setBIsInFavorite(favorite);
    const auto& library = storyLibrary();
    const auto& change = favorite ? library.addFavorite : library.removeFavorite;
    // A library function that is not set counts as a refusal.
    const bool accepted = change && change(story);
    if (!accepted) {
        // Refused (the favourites are full): the manager said why; this screen confirms nothing and the
        // story keeps its mark.
        story->setBIsInFavorite(wasFavorite);
        return;
    }
    showToast(favorite ? "   喜欢   " : "取消喜欢");
    favoriteButton_->setImageNamed(favorite ? "p_favorited" : "p_favorite");
    story->setBIsInFavorite(favorite);
}

void MWNormalPlayingViewController::onClickDownloadButton(ui::Button&) {
    auto story = currentData();
    if (!story) {
        return;
    }
    if (MWUtilityClass::isNetWorkNotAvailable()) {
        showToast("网络错误");
        return;
    }
    const auto& library = storyLibrary();
    // Both functions must be set before the alert one is called, so it is not asked when no task
    // could be added. Its answer true ends the action.
    if (!library.showDownloadAlert || !library.addDownloadTask || library.showDownloadAlert()) {
        return;
    }
    story->setBIsInLocal(true);
    // A story already in the list keeps the mark just set but gets no toast and no second task.
    if (library.isInMyStoryList && library.isInMyStoryList(story)) {
        return;
    }
    showToast("开始下载");
    library.addDownloadTask(story);
    // Turned off here without waiting for a notification of the library, so that a second tap does
    // not add the task again.
    enableDownloadButton(false);
}

void MWNormalPlayingViewController::onClickZiruDaziButton(ui::Button&) {
    if (!takeButtonGuard(hasClickedModeButtonFlag_, resetModeButtonFlag_, kModeButtonGuard)) {
        return;
    }
    core::NotificationCenter::defaultCenter().post(kMWPlayingViewShouldShowZiruDaziNotification);
}

void MWNormalPlayingViewController::updateWhenAppWillEnterForeground() {
    // A guard still up from before the pause would swallow the first tap after it, so the five are
    // lowered here; updateAll then catches up with the player and the library.
    hasClickedPlayButtonFlag_ = false;
    hasClickedPreviousButtonFlag_ = false;
    hasClickedNextButtonFlag_ = false;
    hasClickedPlaylistCellFlag_ = false;
    hasClickedModeButtonFlag_ = false;
    updateAll();
}
