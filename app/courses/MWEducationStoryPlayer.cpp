/*
 * Runs the single story player of a course page and carries out what the page's menu and share
 * panel choose. clickPlay() either toggles the player it holds or tears that one down through
 * stopOtherPlayer() and builds another; audioState() then reads whatever player is held. The menu
 * path starts in onePress(), which stores the story in the menu, and ends in selectEvent(), which
 * takes it out again. Sharing is static and touches neither the player nor the row.
 */
#include "app/courses/MWEducationStoryPlayer.h"

#include <string>

#include "app/community/MWRecordSharer.h"
#include "app/courses/MWSharePanelTargets.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace education_stories {

// Replaces the first "%@" alone: "《%@》" with the name "A" gives "《A》". A missing name leaves the
// brackets empty, and a text without the mark comes back unchanged.
std::string withName(const char* format, const MWAStory& story) {
    std::string text = format;
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, story.name().value_or(""));
    return text;
}

// One second at the centre of the screen.
void showToast(const std::string& text) {
    auto toast = ui::Toast::show(text, 1.0);
    const ui::Rect screen = ui::Screen::main().bounds();
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

std::string idLabel(const MWAStory& story) {
    return std::to_string(story.storyID());
}

} // namespace education_stories

using education_stories::idLabel;
using education_stories::showToast;
using education_stories::withName;

// Ends playback with the page, so the facade does not keep this player registered after its owner
// is gone. The owner must therefore be destroyed on the main thread too.
MWEducationStoryPlayer::~MWEducationStoryPlayer() {
    stopOtherPlayer();
}

// playIndex_ is left alone, so a later click on the same row finds no player and starts the story
// afresh. A second call returns at once.
void MWEducationStoryPlayer::stopOtherPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!player_) return;
    // Another course page further up the stack may have registered its own story player since.
    if (MWPlayerHelper::shared()->larkOtherPlayer() == player_) MWPlayerHelper::setLarkOtherPlayer(nullptr);
    // Stopped while still held: its stop notice gives the story's row the play picture again.
    auto player = player_;
    player->stop();
    // The local copy keeps the player alive for cancel() after the member is let go; from here
    // audioState() answers nothing.
    player_.reset();
    player->cancel();
}

bool MWEducationStoryPlayer::clickPlay(int32_t index, const Stories& stories) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Both extra tests matter: setPlayIndex(-1) can leave a player without a row, and
    // stopOtherPlayer() leaves a row without a player. Neither may count as a second click on the
    // playing row.
    if (index == playIndex_ && index >= 0 && player_) {
        player_->playPause();
        return false;
    }
    for (const auto& story : stories) {
        if (story) story->setIsPlaying(false);
    }
    stopOtherPlayer();
    // Set after the old player has stopped, so playIndex() still names the old row while that
    // player stops.
    playIndex_ = index;
    // The bounds are tested before stories[index] is read. With three stories, index 3 ends here:
    // the old player is gone, playIndex_ is 3 and the page is still told to reset its rows.
    if (index < 0 || static_cast<size_t>(index) >= stories.size() || !stories[index]) return true;

    const auto& story = stories[index];
    player_ = MWStoryPlayerAction::create();
    player_->setFlag(MWStoryPlayerAction::FlagCourseItems);
    player_->setShouldSaveCacheWhenPlaying(true);
    // The list holds this one story, so 0 is its place there and not its row in the course.
    player_->setPlaylist({story}, 0, true);
    MWPlayerHelper::setLarkOtherPlayer(player_);
    MWStatHelper::reportEvent("MWStat_4_4_education_tuijian_play", idLabel(*story));
    return true;
}

std::optional<int32_t> MWEducationStoryPlayer::audioState() const {
    if (!player_) return std::nullopt;
    switch (player_->state()) {
    case MWStoryPlayerAction::StatePlaying:
        return 1;
    case MWStoryPlayerAction::StateLoading:
        return 2;
    // Paused, stopped and whatever other state the player has share one answer; only a missing
    // player gives no answer.
    default:
        return 3;
    }
}

void MWEducationStoryPlayer::remoteControl(const std::shared_ptr<MWStoryPlayerAction>& target,
                                           const ui::Event& event) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!target || event.type != ui::kEventTypeRemoteControl) return;
    switch (event.subtype) {
    case 100:
        // Only a paused player is resumed; in any other state, loading included, the event calls
        // play().
        if (target->state() == MWStoryPlayerAction::StatePaused) {
            target->resume();
        } else {
            target->play();
        }
        break;
    case 101:
        target->pause();
        break;
    case 102:
        target->stop();
        break;
    case 103:
        target->playPause();
        break;
    case 104:
        target->next();
        target->play();
        break;
    case 105:
        target->previous();
        target->play();
        break;
    default:
        break;
    }
}

// A missing video flag counts as audio, and a video never asks about favourites. The audio numbers
// do not run in parallel: a favourite is 23 when held but 26 when not, so a stored story that is
// no favourite gets 24.
int32_t MWEducationStoryPlayer::menuTypeForStory(const MWAStory& story) {
    const bool held = MWLocalStoryHandler::hasStoryInLocal(story.storyID()) ||
                      MWLocalStoryHandler::hasStoryInDownload(story.storyID());
    if (story.isVideo().value_or(false)) return held ? 27 : 28;
    const bool favorite = MWLocalStoryHandler::hasStoryInMylove(story.storyID());
    if (held) return favorite ? 23 : 24;
    return favorite ? 26 : 25;
}

std::shared_ptr<MWNewStoryMenuView>
MWEducationStoryPlayer::onePress(const std::shared_ptr<MWAStory>& story,
                                 const std::weak_ptr<MWNewStoryMenuViewSelectDelegate>& delegate,
                                 const std::shared_ptr<MWNewStoryMenuView>& previous) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The caller gets its old menu back untouched and can store the answer without a check.
    if (!story) return previous;
    // Cuts the old menu off first, so a late choice in it cannot reach the page beside the new
    // one.
    if (previous) previous->setDelegate({});
    auto menu = MWNewStoryMenuView::initWithType(menuTypeForStory(*story), story->name().value_or(""));
    menu->setDelegate(delegate);
    menu->setUserInfo(story);
    menu->showMenuView();
    return menu;
}

void MWEducationStoryPlayer::selectEvent(MWNewStoryMenuView& menu, int32_t functionType,
                                         const std::shared_ptr<ui::NavigationController>& navigation,
                                         const std::weak_ptr<ui::TableView>& table) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The cast needs exactly the pointer type onePress() stored. Any other content gives null here
    // instead of an exception, and the choice is ignored.
    const auto* held = std::any_cast<std::shared_ptr<MWAStory>>(&menu.userInfo());
    if (!held || !*held) return;
    // A copy, so the story outlives the menu or a change of its userInfo while the choice is
    // carried out.
    const auto story = *held;
    switch (functionType) {
    case FunctionFavorite:
    case FunctionRemoveFavorite:
        toggleFavorite(story, functionType);
        break;
    case FunctionDownload:
        download(story, table);
        break;
    case FunctionAddToList: {
        auto chooser = std::make_shared<MWEducationCustomListController>();
        chooser->setStory(story);
        chooser->setHidesBottomBarWhenPushed(true);
        if (navigation) navigation->pushViewController(chooser, true);
        MWStatHelper::reportEvent("MWStat_4_4_education_add_self", idLabel(*story));
        break;
    }
    default:
        break;
    }
}

void MWEducationStoryPlayer::toggleFavorite(const std::shared_ptr<MWAStory>& story, int32_t functionType) {
    auto manager = MWMyStoriesManager::sharedInstance();
    // The library's own list decides between removing and adding, not the mark on the story.
    if (MWLocalStoryHandler::hasStoryInMylove(story->storyID())) {
        manager->removeFavorite(story);
    } else if (!manager->addStoryFavorite(story)) {
        // Refused at the favourites limit; the library has shown its alert. The story is no favourite, so
        // its mark stays and nothing claims otherwise.
        return;
    }
    story->setBIsInFavorite(!story->bIsInFavorite());
    if (functionType == FunctionFavorite) {
        showToast(withName(kToastFavoriteAdded, *story));
        MWStatHelper::reportEvent("MWStat_4_4_education_love", idLabel(*story));
    } else {
        showToast(withName(kToastFavoriteRemoved, *story));
    }
}

void MWEducationStoryPlayer::download(const std::shared_ptr<MWAStory>& story,
                                      const std::weak_ptr<ui::TableView>& table) {
    auto engine = MWDownLoadManager::sharedInstance();
    // Either answer ends the request before anything is marked, so a story already in the list
    // gets no second task, badge or toast.
    if (engine->showDownloadAlert() || engine->isInMyStoryList(story)) return;
    // Marked when queued, not when the file has arrived, so the delayed reload already draws the
    // row with the new mark.
    story->setBIsInLocal(true);
    engine->addNewDownLoadTask(story);
    MWUtilityClass::setTabBarBadgeNumber(1);
    MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
    // A video counts twice: once among all downloads above and once among the videos.
    if (story->isVideo().value_or(false)) MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
    core::RunLoop::main()->postDelayed(0.1, [table] {
        if (auto t = table.lock()) t->reloadData();
    });
    showToast(withName(kToastDownloadQueued, *story));
    MWStatHelper::reportEvent("MWStat_4_4_education_download", idLabel(*story));
}

bool MWEducationStoryPlayer::shareCourse(int tag, const MWCourse& course,
                                         const std::shared_ptr<ui::ViewController>& screen,
                                         const char* eventName,
                                         const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const MWShareData data = MWRecordSharer::localEducationConvertData(course);
    const std::string smsBody =
        "我正在听蓝豆豆呀里的【“" + data.recordName + "”】,受益匪浅!" + data.webShareUrl;
    // The label answers two questions: null means the target did not go ahead and nothing is
    // reported, otherwise it is the value of the report.
    const char* label = MWSharePanelTargets::share(tag, data, screen, smsBody, composeDelegate);
    if (!label) return false;
    MWStatHelper::reportEvent(eventName, label);
    return true;
}

void MWEducationStoryPlayer::messageComposeFinished(sdk::MessageComposer& composer,
                                                    sdk::MessageComposeResult result) {
    (void)composer;
    // A cancelled or failed message posts nothing, so opening the composer alone does not raise
    // the share count.
    if (result == sdk::MessageComposeResult::Sent) {
        core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    }
}
