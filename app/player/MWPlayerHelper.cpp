/*
 * Gives screens one place to start, pause and query the audio and video players. A video story
 * pauses the others and opens a ClipDeck; other stories go to the shared playing page, under a
 * short guard against repeated starts. Pages on higher floors are reached through hooks set at
 * launch, and an unset hook turns the call into nothing. Players registered through the setters
 * are held by the shared instance and scanned by pauseAllPlayer and isCurrentPlaying. That
 * instance also remembers the story or radio name, so the now-playing entry can be published again
 * when artwork arrives.
 */
#include "app/player/MWPlayerHelper.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/video/ClipDeck.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/NowPlaying.h"

namespace {

// The class lock: guards the other-player flag.
std::mutex& facadeClassLock() {
    // Allocated once and not deleted, so the lock can still be taken while the program exits.
    static auto* m = new std::mutex();
    return *m;
}

bool gIsOtherPlayerWorking = false; // under facadeClassLock()
bool gPlayGuard = false;            // main thread

// The flags belong with the facade's run: they go down with it.
void lowerFacadeFlags() {
    {
        // Held for the other-player flag alone; the play guard below belongs to the main thread
        // and needs no lock.
        std::lock_guard lock(facadeClassLock());
        gIsOtherPlayerWorking = false;
    }
    gPlayGuard = false;
}

// The shared facade; its timer and image view go with it when the last holder lets it go.
core::SharedSlot<MWPlayerHelper>& playerHelperSlot() {
    // The flags are globals and would outlive the facade. A guard left raised after its timer is
    // gone would make playStories ignore later starts, so the retire callback lowers it.
    static auto* slot = new core::SharedSlot<MWPlayerHelper>(
        {.retire = [](const std::shared_ptr<MWPlayerHelper>&) { lowerFacadeFlags(); }});
    return *slot;
}

bool storyPlayerPlaysOrLoads(const std::shared_ptr<MWStoryPlayerAction>& player) {
    // Loading counts as active: a player still fetching would otherwise escape a pause and start
    // sounding afterwards. A null player answers false.
    return player && (player->state() == MWStoryPlayerAction::StatePlaying ||
                      player->state() == MWStoryPlayerAction::StateLoading);
}

// The good-sound page's own record player (the page and its player live on the floors above).
bool goodSoundRecordPlaysOrLoads(const std::shared_ptr<MWNewGoodSoundPlayView>& page) {
    const auto& playing = MWPlayerManager::playPages().goodSoundRecordPlaying;
    // The page and the hook are tested before the call, as either may be missing.
    return page && playing && playing(*page);
}

// The index of `story` in `list`: the same object, else the first story with its id; 0 when absent (the
// list then starts at its head rather than at an index past its end).
uint32_t indexOfStoryInList(const MWPlayerHelper::Stories& list, const std::shared_ptr<MWAStory>& story) {
    // The object is tried first so that a repeated id keeps its exact position. With ids 5, 8, 8,
    // another object with id 8 answers 1 and one with id 9 answers 0. An empty list also answers
    // 0.
    auto it = std::find(list.begin(), list.end(), story);
    if (it == list.end() && story) {
        it = std::find_if(list.begin(), list.end(),
                          [&](const auto& s) { return s && s->storyID() == story->storyID(); });
    }
    return it == list.end() ? 0 : static_cast<uint32_t>(it - list.begin());
}

// The three start paths end with this notice; calls turned away early do not send it.
void postNewRadioStop() {
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
}

} // namespace

std::shared_ptr<MWPlayerHelper> MWPlayerHelper::shared() {
    return playerHelperSlot().get();
}

void MWPlayerHelper::resetForTesting() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Lowered directly as well as through the retire callback, so the flags are down even if there
    // was no facade to retire.
    lowerFacadeFlags();
    playerHelperSlot().reset();
}

MWPlayerHelper::~MWPlayerHelper() {
    // Detached so that a view outliving the facade has no delegate left to report to.
    if (imageView_) {
        imageView_->setDelegate({});
    }
}

// ---- Story-list entry ----

void MWPlayerHelper::playStories(const Stories& list, const std::shared_ptr<MWAStory>& currentStory,
                                 int32_t storyType, const std::shared_ptr<ui::ViewController>& controller) {
    playStories(list, currentStory, storyType, controller, true);
}

void MWPlayerHelper::playStories(const Stories& list, const std::shared_ptr<MWAStory>& currentStory,
                                 int32_t storyType, const std::shared_ptr<ui::ViewController>& controller,
                                 bool fullScreen) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The current story alone decides the route, not the rest of the list. A null story, or one
    // with no video flag, goes to audio, where storyType, controller and fullScreen play no part.
    if (!(currentStory && currentStory->isVideo().value_or(false))) {
        playStories(list, indexOfStoryInList(list, currentStory));
        return;
    }
    auto videoURL = currentStory->highVideoDownLoadUrl();
    if (!videoURL || videoURL->empty()) {
        return;
    }
    // Like the address test above, this refusal comes before pause(), so whatever is playing
    // carries on behind the alert.
    if (MWUtilityClass::eyeCarePlayCount()) {
        MWUtilityClass::showEyeCareAlert();
        return;
    }
    // Sent before the deck is set up and started, so the broadcast does not pause the video it
    // makes room for.
    pause();
    auto deck = ClipDeck::videoPlayerWithContainingViewController(controller, nullptr, true);
    deck->setStoryType(storyType);
    deck->setAllowPortraitFullscreen(false);
    deck->setAllowCacheData(true);
    deck->setPlayList(list);
    deck->setPlayingStoryIndex(static_cast<int32_t>(indexOfStoryInList(list, currentStory)));
    deck->setPlayInFullScreen(fullScreen);
    deck->setIsEducation(false);
    deck->setAllowCyclePlay(true);
    deck->setIsNeedPlay(true);
    // A controller that is not a VideoPlayerDelegate is accepted; the deck's delegate is then left
    // untouched.
    if (auto d = std::dynamic_pointer_cast<VideoPlayerDelegate>(controller)) {
        deck->setDelegate(d);
    }
    deck->playVideoWithTitle(currentStory->name(), currentStory->getVideoURL(),
                             std::to_string(currentStory->storyID()), std::nullopt, false, true);
    postNewRadioStop();
}

void MWPlayerHelper::playEducationVideo(const std::shared_ptr<void>&, const std::shared_ptr<MWCourse>& course,
                                        int32_t storyType,
                                        const std::shared_ptr<ui::ViewController>& controller,
                                        const std::shared_ptr<VideoPlayerDelegate>& eduController,
                                        bool fullScreen, const std::optional<std::string>& strUrl) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An audio course is turned away before anything is paused.
    if (!course || course->isAudio()) {
        return;
    }
    pause();
    auto deck = ClipDeck::videoPlayerWithContainingViewController(controller, nullptr, true);
    deck->setStoryType(storyType);
    deck->setAllowPortraitFullscreen(false);
    deck->setAllowCacheData(true);
    // A course plays by itself: there is no list to move through and cycling is turned off below,
    // unlike for a video story.
    deck->setPlayList(std::nullopt);
    deck->setPlayingStoryIndex(0);
    deck->setPlayInFullScreen(fullScreen);
    deck->setDelegate(eduController);
    deck->setIsEducation(true);
    deck->setAllowCyclePlay(false);
    deck->setStrUrl(strUrl);
    deck->setIsNeedPlay(false);
    // The course id is negated to keep it apart from story ids, which are passed unchanged: course
    // 42 becomes "-42" while story 42 stays "42".
    deck->playVideoWithTitle(course->strName(), getVideoURL(*course), std::to_string(-course->courseID()),
                             std::nullopt, false, false);
    postNewRadioStop();
}

std::optional<std::string> MWPlayerHelper::getVideoURL(const MWCourse& course) {
    std::string path = MWUtilityClass::fileWithPath(std::to_string(-course.courseID()) + ".mp4");
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        return "file://" + path;
    }
    return course.strAudio();
}

// ---- Audio hand-over ----

void MWPlayerHelper::playStories(const Stories& list, uint32_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A start made while the guard is up is dropped, not queued, so its list and index are lost.
    if (gPlayGuard) {
        return;
    }
    // Raised before the page is called, so a nested start from inside that call is dropped too.
    gPlayGuard = true;
    if (auto pc = sharedPlayingController()) {
        pc->playStories(list, index);
    }
    // Showing the page is separate from starting the audio: with this hook unset the stories still
    // play.
    if (const auto& show = playingScreenOpener().showPlayingView) {
        show();
    }
    auto self = shared();
    std::weak_ptr<MWPlayerHelper> weak = self;
    // The facade owns this timer, so the callback holds it weakly. If the facade goes first, its
    // retire callback lowers the guard instead.
    self->releaseForceTimer_.start(kPlayGuardSeconds, false, [weak] {
        if (auto s = weak.lock()) {
            s->releaseForce();
        }
    });
    postNewRadioStop();
}

void MWPlayerHelper::releaseForce() {
    STORYAPP_DCHECK_MAIN_THREAD();
    gPlayGuard = false;
}

bool MWPlayerHelper::isPlayGuardRaised() {
    return gPlayGuard;
}

// ---- The playing page ----

void MWPlayerHelper::playNewRadioWithID() {
    if (auto pc = sharedPlayingController()) {
        pc->playNewRadioWithID();
    }
}

void MWPlayerHelper::playRadioWithID(const std::string&, const std::string&) {}

void MWPlayerHelper::setBackButtonHidden(bool hidden) {
    if (auto pc = sharedPlayingController()) {
        pc->setBackButtonHidden(hidden);
    }
}

void MWPlayerHelper::closePlayingView() {
    if (const auto& hide = playingScreenOpener().hidePlayingView) {
        hide();
    }
}

// This and the next and previous calls use the page's own button handlers, so they act like a
// press on the page. Without a page they do nothing.
void MWPlayerHelper::playPause() {
    if (auto pc = sharedPlayingController()) {
        pc->onClickPlayButton();
    }
}

void MWPlayerHelper::next() {
    if (auto pc = sharedPlayingController()) {
        pc->onClickNextButton();
    }
}

void MWPlayerHelper::previous() {
    if (auto pc = sharedPlayingController()) {
        pc->onClickPreviousButton();
    }
}

// ---- All players ----

void MWPlayerHelper::pause() {
    // A broadcast: each listener decides how to react, and nothing is reported back.
    // pauseAllPlayer instead walks the players it knows and tests their state.
    STORYAPP_DCHECK_MAIN_THREAD();
    core::NotificationCenter::defaultCenter().post(kMWAllPlayersShouldPauseNotification);
}

void MWPlayerHelper::pauseAllPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto player = MWStoryPlayerAction::sharedPlayer();
    if (storyPlayerPlaysOrLoads(player)) {
        player->pause();
    }
    // The video is quit, not paused, and its state is not asked first.
    if (auto deck = ClipDeck::shared()) {
        deck->quitVideoClicked(nullptr);
    }
    // Taking the good-sound page also stops the riddle and the local-record pages, which are in no other
    // row: pausing everything needs that.
    if (auto page = MWPlayerManager::sharedInstance()->goodSoundPlayer(); goodSoundRecordPlaysOrLoads(page)) {
        if (const auto& pauseRecord = MWPlayerManager::playPages().pauseGoodSoundRecord) {
            pauseRecord(*page);
        }
    }
    auto self = shared();
    // The braces copy the shared pointers, so each player stays alive through the loop even if a
    // pause leads to a setter replacing it. Unregistered entries are null and are skipped by the
    // state test.
    for (const auto& p : {self->larkPlayer_, self->larkOtherPlayer_, self->radioPlayer_}) {
        if (storyPlayerPlaysOrLoads(p)) {
            p->pause();
        }
    }
    // The live radio screen: a playing or loading stream stops.
    if (auto radio = self->streamerRadioController_; radio && radio->isPlaying()) {
        radio->stopMoviePlayerController();
    }
}

// Asks the audio sources one after another and stops at the first active one. The video deck is
// not consulted, so the answer says nothing about a running video.
bool MWPlayerHelper::isCurrentPlaying() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (storyPlayerPlaysOrLoads(MWStoryPlayerAction::sharedPlayer())) {
        return true;
    }
    // Only a good-sound page that already exists is asked: asking through the registry's goodSoundPlayer
    // would create the page and stop a playing riddle or local record.
    if (goodSoundRecordPlaysOrLoads(MWPlayerManager::sharedInstance()->goodSoundPlayerIfExists())) {
        return true;
    }
    auto self = shared();
    for (const auto& p : {self->larkPlayer_, self->larkOtherPlayer_, self->radioPlayer_}) {
        if (storyPlayerPlaysOrLoads(p)) {
            return true;
        }
    }
    return self->streamerRadioController_ && self->streamerRadioController_->isPlaying();
}

void MWPlayerHelper::pauseRadioPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Covers the registered radio player; the live stream held by streamerRadioController_ is left
    // running.
    auto radio = shared()->radioPlayer_;
    if (storyPlayerPlaysOrLoads(radio)) {
        radio->pause();
    }
}

std::shared_ptr<MWAStory> MWPlayerHelper::currentStoryData() {
    return MWStoryPlayerAction::sharedPlayer()->currentStory();
}

MWPlayerHelper::PlayingScreenOpener& MWPlayerHelper::playingScreenOpener() {
    // Set once at launch and kept for the whole run.
    static auto* opener = new PlayingScreenOpener();
    return *opener;
}

MWPlayerHelper::PlayHistory& MWPlayerHelper::playHistory() {
    // Set once at launch and kept for the whole run.
    static auto* history = new PlayHistory();
    return *history;
}

std::shared_ptr<MWTabBarController> MWPlayerHelper::sharedTabBarController() {
    const auto& tabs = playingScreenOpener().tabBarController;
    return tabs ? tabs() : nullptr;
}

std::shared_ptr<MWPlayingViewController> MWPlayerHelper::sharedPlayingController() {
    const auto& playing = playingScreenOpener().playingController;
    // Null stands for two cases, an unset hook and a hook with no page to give, so callers test
    // the pointer before using it.
    return playing ? playing() : nullptr;
}

// ---- Remote controls ----

void MWPlayerHelper::otherPlayerBegin() {
    // A plain flag, not a count: after two begins, a single end lowers it.
    std::lock_guard lock(facadeClassLock());
    gIsOtherPlayerWorking = true;
}

void MWPlayerHelper::otherPlayerEnd() {
    std::lock_guard lock(facadeClassLock());
    gIsOtherPlayerWorking = false;
}

bool MWPlayerHelper::isOtherPlayerWorking() {
    // The lock covers the read alone; another thread may change the flag as soon as this returns.
    std::lock_guard lock(facadeClassLock());
    return gIsOtherPlayerWorking;
}

// ---- Registered players ----

void MWPlayerHelper::setLarkPlayer(std::shared_ptr<MWStoryPlayerAction> player) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The four setters keep a strong reference, so a registered object lives until it is replaced,
    // cleared with null or the facade goes. Replacing one does not pause it.
    shared()->larkPlayer_ = std::move(player);
}

void MWPlayerHelper::setLarkOtherPlayer(std::shared_ptr<MWStoryPlayerAction> player) {
    STORYAPP_DCHECK_MAIN_THREAD();
    shared()->larkOtherPlayer_ = std::move(player);
}

void MWPlayerHelper::setRadioPlayer(std::shared_ptr<MWStoryPlayerAction> player) {
    STORYAPP_DCHECK_MAIN_THREAD();
    shared()->radioPlayer_ = std::move(player);
}

void MWPlayerHelper::setStreamerRadioController(std::shared_ptr<MWStreamingRadioController> controller) {
    STORYAPP_DCHECK_MAIN_THREAD();
    shared()->streamerRadioController_ = std::move(controller);
}

// ---- Now-playing information ----

void MWPlayerHelper::replaceImageView(const std::optional<std::string>& url) {
    // The old view is detached first, so a late picture of the previous story or radio cannot
    // replace the new one.
    if (imageView_) {
        imageView_->setDelegate({});
    }
    auto view = std::make_shared<MWNetImageView>(ui::Rect());
    view->setDelegate(std::static_pointer_cast<MWNetImageViewDelegate>(shared_from_this()));
    // The view is stored and its delegate set before the address is given, so a picture delivered
    // during setUrlPath still arrives. With no address the view stays blank and the default
    // artwork remains.
    imageView_ = view;
    if (url && !url->empty()) {
        view->setUrlPath(*url);
    }
}

void MWPlayerHelper::setMediaWithStory(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = shared();
    // The radio's name is forgotten before the title is set, so a story without a name (or none) leaves
    // no stale radio name on the lock screen.
    self->radioTitle_.reset();
    std::optional<std::string> name = story ? story->name() : std::nullopt;
    // The default picture is published at once, so the entry has a title and artwork while the
    // real picture loads or if it fails.
    setMediaTitle(name, MWUtilityClass::storyDefaultImageWithName(name.value_or("")));
    // Set before the picture is requested, because the image callbacks take their title from
    // story_.
    self->story_ = story;
    self->replaceImageView(story ? story->picDownLoadURL() : std::nullopt);
}

void MWPlayerHelper::setRadioWithStory(const std::optional<std::string>& name,
                                       const std::optional<std::string>& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = shared();
    setMediaTitle(name, MWUtilityClass::storyDefaultImageWithName(name.value_or("")));
    // With no story, the image callbacks pass no title and setMediaTitle falls back on
    // radioTitle_. A radio named "Night Tales" therefore keeps that name when its picture arrives.
    self->story_.reset();
    self->radioTitle_ = name;
    self->replaceImageView(url);
}

void MWPlayerHelper::setMediaTitle(const std::optional<std::string>& title, const ui::ImagePtr& image) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto center = media::NowPlayingInfoCenter::defaultCenter();
    if (!center) {
        return;
    }
    media::NowPlayingInfo info;
    std::optional<std::string> t = title;
    // An empty title is treated like a missing one. If no radio name is held either, the entry
    // goes out without a title.
    if (!t || t->empty()) {
        t = shared()->radioTitle_;
    }
    info.albumTitle = t;
    if (image) {
        info.artwork = image;
    }
    // Cleared first so that nothing of the previous entry, such as its artwork when no new image
    // is given, carries over.
    center->setNowPlayingInfo(std::nullopt);
    center->setNowPlayingInfo(std::move(info));
}

void MWPlayerHelper::netImageViewDidLoadImage(MWNetImageView&, const ui::ImagePtr& image) {
    // The whole entry is published again, since setMediaTitle replaces it and does not patch the
    // artwork alone.
    setMediaTitle(story_ ? story_->name() : std::nullopt, image);
}

void MWPlayerHelper::netImageViewFinishShowImage(MWNetImageView&, const ui::ImagePtr& image) {
    // Handled exactly like the load callback; when both arrive, the entry ends up with the image
    // of the later one.
    setMediaTitle(story_ ? story_->name() : std::nullopt, image);
}
