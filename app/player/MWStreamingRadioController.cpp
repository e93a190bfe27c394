/*
 * Runs a radio screen with two sources: a live stream and a story-list radio, of which the
 * story-list one is driven by its own action object. A live start is a chain: the list answer
 * gives id and address, the column answer then decides whether the stream plays, and the listener
 * count is fetched alongside. Player notices, clicks, calls and timers end in updatePlayButton,
 * which derives the shown face from the shared state and posts it. stopMoviePlayerController is
 * the common way to end a stream. Much of this expects the main thread. A shared holder at the end
 * creates the screen and retires it.
 */
#include "app/player/MWStreamingRadioController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "app/player/radio/MWRadioColumnRefresh.h"
#include "app/player/radio/MWRadioColumnsAction.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radio/MWRadioListenPersonsAction.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/player/radioui/MWRadioEyeBlink.h"
#include "app/player/radioui/MWRadioListenPersonsLabel.h"
#include "app/player/radioui/MWStreamingRadioHelper.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Dates.h"
#include "platform/core/Numbers.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* kLiveDefaultTitle = "儿童电台";
constexpr const char* kLiveTextLive = "正在直播";
constexpr const char* kLiveTextPlaying = "正在播放";
constexpr const char* kLiveTextPaused = "暂停播放";
constexpr const char* kLiveListenTimesEvent = "MWStat_4_5_New_Radio_Times";
// Marks that no radio is chosen; while it stands, no start or stop is reported. A signed id of -1
// turns into this same value when cast to uint32_t.
constexpr uint32_t kLiveNoRadio = UINT32_MAX;
constexpr int32_t kLiveLiveRadioServerType = 2;
constexpr int32_t kLiveRadioOptStart = 1;
constexpr int32_t kLiveRadioOptStop = 2;
constexpr int kLiveRemotePlay = 100;
constexpr int kLiveRemotePause = 101;

// Load states as the radio reads them (the movie player's bit mask as a number).
constexpr uint32_t kLiveLoadPlayable = media::kMovieLoadStatePlayable;
// These masks are compared for equality, not tested bit by bit, so a load state with one further
// bit set matches none of them and counts as stopped.
constexpr uint32_t kLiveLoadPlayThrough =
    media::kMovieLoadStatePlayable | media::kMovieLoadStatePlaythroughOK;
constexpr uint32_t kLiveLoadStalled = media::kMovieLoadStatePlayable | media::kMovieLoadStateStalled;

// The pictures that stand for "loading" and "error" in the programme picture's place.

ui::Color liveRadioDefaultBarColor() {
    return ui::Color::rgb(85, 176, 248);
}

} // namespace

// ---- Creation ----

MWStreamingRadioController::MWStreamingRadioController()
    : MWStreamingRadioController(-1, kLiveDefaultTitle, std::nullopt) {}

MWStreamingRadioController::MWStreamingRadioController(int32_t homeID, std::string title,
                                                       std::optional<ui::Color> color)
    : homeID_(homeID), theTitle_(std::move(title)), bgColor_(color.value_or(liveRadioDefaultBarColor())) {
    // The title is hung in the bar with the back arrow when the screen appears (setNewNavBarTitle), not
    // given to the bar's own title label as well (the two would be drawn over each other).
    setHidesBottomBarWhenPushed(true);
}

// The steps work on the members directly, because self() throws once the last owner is gone.
// Observers go first, so that stopping the player cannot send a notice into an object being
// destroyed, and each delegate is cleared before its cancel for the same reason.
MWStreamingRadioController::~MWStreamingRadioController() {
    // The radio ends with its holder: nothing of it may run or stay registered afterwards.
    playerObservations_.clear();
    loadObservations_.clear();
    appearanceObservations_.clear();
    if (moviePlayer_) moviePlayer_->stop();
    if (radioAction_) {
        radioAction_->setDelegate({});
        radioAction_->cancel();
    }
    for (auto* slot : {&getRadioURLAction_, &getColumnsAction_, &getListenAction_}) {
        if (*slot) {
            (*slot)->setActionDelegate({});
            (*slot)->cancel();
        }
    }
    MWPlayerHelper::otherPlayerEnd();
}

// Needs a shared_ptr that already owns the object. Neither the constructor nor the destructor may
// call code that uses self(), such as playStreamRadio or observePlayer.
std::shared_ptr<MWStreamingRadioController> MWStreamingRadioController::self() {
    return std::static_pointer_cast<MWStreamingRadioController>(shared_from_this());
}

void MWStreamingRadioController::setTheTitle(std::string title) {
    theTitle_ = std::move(title);
    // The title lives in the bar only while this screen is the one on top; viewWillAppear hangs it again.
    if (isViewLoaded() && isCurrentController()) setNewNavBarTitle(theTitle_);
}

// ---- Play state ----

int MWStreamingRadioController::getRadioPlayState() const {
    if (moviePlayer_) {
        const uint32_t load = moviePlayer_->loadState();
        if (load == kLiveLoadPlayable || load == kLiveLoadPlayThrough) return RadioPlaying;
        if (load == kLiveLoadStalled) return RadioLoading;
        return RadioStopped;
    }
    if (radioAction_) return radioAction_->state();
    return isWaiting_ ? RadioLoading : RadioStopped;
}

// Broader than RadioPlaying: updatePlayButton also sets this flag while a stream is stalled or
// still waited for, when getRadioPlayState answers RadioLoading.
bool MWStreamingRadioController::isPlaying() const {
    return isStreamingPlayerPlaying_;
}

std::shared_ptr<MWColumnInfo> MWStreamingRadioController::getCurrentColumn() const {
    return MWRadioColumManager::instance()->getCurrentColumn();
}

void MWStreamingRadioController::postPlayState() {
    core::NotificationCenter::defaultCenter().post(kMWRadioPlayStateNotification);
}

// ---- Start ----

void MWStreamingRadioController::playStreamRadio() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWPlayerHelper::pause();
    MWPlayerHelper::otherPlayerBegin();
    // Gives up the story-list radio. It also resets currentRadioID_, which the next list answer
    // fills again.
    stopNormalPlayer();
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayback);
    (void)session->setActive(true);
    isWaiting_ = true;
    // A player already there is kept and just has its listener count shown again. Without one the
    // list is requested, and a request still under way is not doubled, so repeated clicks are
    // harmless to the chain.
    if (moviePlayer_) {
        updateListenNum(listenCount_);
    } else if (!getRadioURLAction_) {
        auto action = std::make_shared<MWnewRadioListAction>(homeID_, 0, 0, kLiveLiveRadioServerType);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self()));
        getRadioURLAction_ = action;
        action->start();
    }
    type_ = KindLive;
    streamType_ = StreamStarted;
    // A running timer is left alone, so a second start does not push back its next report. The
    // weak pointer keeps the timer from holding the screen alive.
    if (!refreshTimer_.isValid()) {
        std::weak_ptr<MWStreamingRadioController> weak = self();
        refreshTimer_.start(kStatisticsInterval, true, [weak] {
            if (auto s = weak.lock()) s->listenUmeng();
        });
    }
    // Counts the current hour at once; the timer adds its further reports through listenUmeng.
    reportListenHour();
}

void MWStreamingRadioController::playMovieStream(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (currentRadioID_ != kLiveNoRadio) {
        MWRozAdazServantHelper::sendRadioOpt(static_cast<int64_t>(currentRadioID_), kLiveRadioOptStart);
    }
    isWaiting_ = true;
    streamType_ = StreamStarted;
    if (moviePlayer_) moviePlayer_->stop();
    auto player = media::MoviePlayer::create();
    // The member is set before observePlayer, which takes the player to listen to from it.
    // Observing comes before setContentURL and play, so that the first load notices are not
    // missed.
    moviePlayer_ = player;
    observePlayer();
    player->setMovieSourceType(isStreamingAddress(url) ? media::MovieSourceType::Streaming
                                                       : media::MovieSourceType::Unknown);
    player->setContentURL(url);
    player->play();
    MWStatHelper::beginEvent(kLiveListenTimesEvent, std::to_string(listenCount_));
    MWPlayerHelper::playNewRadioWithID();
    // The column may be missing here; the facade is then given two empty optionals in place of a
    // name and a picture.
    if (auto column = getCurrentColumn()) {
        MWPlayerHelper::setRadioWithStory(column->columnName(), column->columnPicURL());
    } else {
        MWPlayerHelper::setRadioWithStory(std::nullopt, std::nullopt);
    }
}

// Tells whether the path ends in m3u8, whatever its case. For "a/live.M3U8?v=1.2" the query is cut
// first, the last piece is "live.M3U8" and its extension becomes "m3u8", so the answer is true.
bool MWStreamingRadioController::isStreamingAddress(const std::string& url) {
    // The path extension: the part after the last dot of the last path piece, before any query.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    // Without this cut a dot in a folder name would count: "radio.v2/live" would give the
    // extension "v2/live". Cut to "live", it has no dot and the answer is false.
    if (slash != std::string::npos) path = path.substr(slash + 1);
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // a plain char can hold in non-ASCII text.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "m3u8";
}

void MWStreamingRadioController::observePlayer() {
    // Drops the observers of the former player first; otherwise each new stream would add another
    // pair.
    playerObservations_.clear();
    std::weak_ptr<MWStreamingRadioController> weak = self();
    auto& center = core::NotificationCenter::defaultCenter();
    // Only the current player's notices count: an old player's late notice must not drive the radio.
    const void* object = moviePlayer_.get();
    playerObservations_.push_back(center.addObserver(
        media::kMoviePlayerLoadStateDidChangeNotification,
        [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->moviePlayerLoadStateChanged();
        },
        object));
    playerObservations_.push_back(center.addObserver(
        media::kMoviePlayerPlaybackStateDidChangeNotification,
        [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->moviePlayerPlaybackStateChanged();
        },
        object));
}

void MWStreamingRadioController::moviePlayerLoadStateChanged() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (MWUtilityClass::networkStatus() == 0) stopMoviePlayerController();
    // This call may itself drop the player, as may the stop above it, so moviePlayer_ has to be
    // tested again before its load state is read below.
    updatePlayButton();
    // Each load notice ends the earlier check, so checkLoadState runs only when a stall has lasted
    // kStallCheckDelay without a further notice.
    stallCheckTimer_.invalidate();
    if (moviePlayer_ && moviePlayer_->loadState() == kLiveLoadStalled) {
        std::weak_ptr<MWStreamingRadioController> weak = self();
        stallCheckTimer_.start(kStallCheckDelay, false, [weak] {
            if (auto s = weak.lock()) s->checkLoadState();
        });
    }
}

void MWStreamingRadioController::checkLoadState() {
    if (moviePlayer_ && moviePlayer_->loadState() == kLiveLoadStalled) playStreamRadio();
}

// Brings back a stream whose player reports Stopped. A stop through stopMoviePlayerController does
// not arrive here, since it removes the observers before it stops the player.
void MWStreamingRadioController::moviePlayerPlaybackStateChanged() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!moviePlayer_ || moviePlayer_->playbackState() != media::MoviePlaybackState::Stopped) return;
    if (!radioURL_) return;
    std::weak_ptr<MWStreamingRadioController> weak = self();
    // The restart waits for kRestartDelay, and stopMoviePlayerController cancels it, so a user who
    // stops the radio meanwhile is not overruled. The address is read when the timer fires, not
    // when it is set.
    restartTimer_.start(kRestartDelay, false, [weak] {
        auto s = weak.lock();
        if (s && s->radioURL_) s->playMovieStream(*s->radioURL_);
    });
}

// ---- Presentation ----

void MWStreamingRadioController::updatePlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWPlayerVolumemanager::modifyVolumeByStep();
    if (moviePlayer_) {
        const uint32_t load = moviePlayer_->loadState();
        if (load == kLiveLoadPlayable || load == kLiveLoadPlayThrough) {
            isStreamingPlayerPlaying_ = true;
            showFace(Face::Play);
            isWaiting_ = false;
        } else if (load == kLiveLoadStalled) {
            // A stall still counts as playing, so that stopStreamRadio can end a stream that is
            // merely buffering.
            isStreamingPlayerPlaying_ = true;
            showFace(Face::Loading);
        } else {
            isStreamingPlayerPlaying_ = false;
            // stopMoviePlayerController ends with updatePlayButton: with the player gone that call
            // shows the resting face and posts the state.
            stopMoviePlayerController();
            showFace(Face::Pause);
            showErrorPicture();
            // The nested call has already updated the list button and posted the state; going on
            // would post it twice.
            return;
        }
    } else if (radioAction_) {
        switch (radioAction_->state()) {
        case 1:
            showFace(Face::Play);
            break;
        case 3:
            showFace(Face::Pause);
            break;
        default:
            showFace(Face::Loading);
            break;
        }
    } else if (isWaiting_) {
        showFace(Face::Loading);
        isStreamingPlayerPlaying_ = true;
    } else {
        showFace(Face::Pause);
        isStreamingPlayerPlaying_ = false;
    }
    updateStoryListPictureButton();
    postPlayState();
}

void MWStreamingRadioController::showErrorPicture() {
    if (!pictureImageView_) return;
    pictureImageView_->setDefaultImage(MWStreamingRadioHelper::errorImage());
    pictureImageView_->setUrlPath("");
}

// ---- Play and stop ----

void MWStreamingRadioController::onClickPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (moviePlayer_) {
        stopMoviePlayerController();
        // Set after the stop and kept, because the next column answer passes it to
        // dealDataWithColumInfo as the sign that the stream was stopped.
        streamType_ = StreamStopped;
    } else if (radioAction_) {
        radioAction_->playPause();
    } else if (type_ == KindLive) {
        isWaiting_ = true;
        playStreamRadio();
        streamType_ = StreamStarted;
    }
    updatePlayButton();
}

void MWStreamingRadioController::onOtherClickPlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // onClickPlayButton is a toggle, so a radio that already plays must not reach it, or this call
    // would silence it.
    if (getRadioPlayState() == RadioPlaying) return;
    // A story-list radio resumes through playPause, which does not take over the sound from the
    // other player in this class. A live start needs no such step, since playStreamRadio does it.
    if (!moviePlayer_ && radioAction_) {
        MWPlayerHelper::pause();
        MWPlayerHelper::otherPlayerBegin();
        MWPlayerHelper::playNewRadioWithID();
    }
    onClickPlayButton();
}

// Ends the stream and everything that could bring it back: requests, column refresh, stall check
// and restart. It is also called without a player, to drop a start still in progress and to show
// the resting face.
void MWStreamingRadioController::stopMoviePlayerController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (currentRadioID_ != kLiveNoRadio) {
        MWRozAdazServantHelper::sendRadioOpt(static_cast<int64_t>(currentRadioID_), kLiveRadioOptStop);
    }
    releaseRequests();
    if (type_ == KindLive) refreshTimer_.invalidate();
    if (columnRefresh_) columnRefresh_->cancel();
    stallCheckTimer_.invalidate();
    restartTimer_.invalidate();
    // The active notice is observed again on the next appearance; the phone notices stay.
    if (!appearanceObservations_.empty()) appearanceObservations_.front().reset();
    // Observers go before the stop; otherwise its Stopped notice would start the restart timer
    // just cancelled. The player is moved out of the member first, so code called during the stop
    // already sees no player.
    playerObservations_.clear();
    auto player = std::move(moviePlayer_);
    moviePlayer_.reset();
    if (player) player->stop();
    // Must be cleared before updatePlayButton, which would show the loading face for a radio
    // without a player that still waits.
    isWaiting_ = false;
    updatePlayButton();
    MWStatHelper::endEvent(kLiveListenTimesEvent, std::to_string(listenCount_));
}

void MWStreamingRadioController::releaseRequests() {
    for (auto* slot : {&getRadioURLAction_, &getColumnsAction_, &getListenAction_}) {
        // The local pointer keeps the action alive until cancel returns. With the slot emptied and
        // the delegate removed first, a late answer finds no receiver and a new request can be
        // started at once.
        if (auto action = std::move(*slot)) {
            slot->reset();
            action->setActionDelegate({});
            action->cancel();
        }
    }
}

void MWStreamingRadioController::stopStreamRadio() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isStreamingPlayerPlaying_) {
        if (moviePlayer_) {
            stopMoviePlayerController();
            streamType_ = StreamStopped;
        } else if (radioAction_ && radioAction_->radioPlayer() && radioAction_->radioPlayer()->state() == 1) {
            // playPause toggles, so it is called only while the inner player's state is 1; in
            // another state it could start the sound instead of stopping it.
            radioAction_->playPause();
        }
        updatePlayButton();
        MWPlayerHelper::otherPlayerEnd();
        core::NotificationCenter::defaultCenter().post(kMWPlayerPlaylistIndexChangedNotification);
    }
    MWPlayerHelper::pauseRadioPlayer();
}

// Halts the timers, the column refresh and the blinking, but leaves the player and open requests
// as they are. tearDown handles those.
void MWStreamingRadioController::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (columnRefresh_) columnRefresh_->cancel();
    stallCheckTimer_.invalidate();
    restartTimer_.invalidate();
    if (eyeBlink_) eyeBlink_->cancel();
}

void MWStreamingRadioController::tearDown() {
    STORYAPP_DCHECK_MAIN_THREAD();
    cancel();
    if (moviePlayer_) stopMoviePlayerController();
    if (radioAction_) stopNormalPlayer();
    // Needed although stopMoviePlayerController does the same, because that runs only when a
    // player exists; a start may still be waiting for its answers.
    releaseRequests();
    refreshTimer_.invalidate();
    // Unregisters this screen only if it is the registered one, so that a controller set later is
    // not removed by an older one's end.
    if (MWPlayerHelper::shared()->streamerRadioController().get() == this) {
        MWPlayerHelper::setStreamerRadioController(nullptr);
    }
}

// ---- Requests ----

void MWStreamingRadioController::startListenAction(uint32_t radioID) {
    // One count request at a time. A live start asks both after the list answer and when the
    // stream begins, and the second is dropped while the first is open.
    if (getListenAction_) return;
    // The id travels in the signed 32 bits of the request (same bits).
    auto action = std::make_shared<MWRadioListenPersonsAction>(static_cast<int32_t>(radioID));
    action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self()));
    getListenAction_ = action;
    action->start();
}

void MWStreamingRadioController::sendColumnAction() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (getColumnsAction_) return;
    auto action = std::make_shared<MWRadioColumnsAction>(static_cast<int32_t>(currentRadioID_));
    action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self()));
    getColumnsAction_ = action;
    action->start();
}

// Answers are told apart by comparing the action with the three slots; one that matches no slot,
// such as a released request, has no effect. Each slot is emptied first, since sendColumnAction
// and startListenAction return early while theirs is filled.
void MWStreamingRadioController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                          const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!action) return;
    // Holds the screen alive to the end of the method, as the calls below may lead to its last
    // owner letting go.
    auto keep = self();
    if (action == getRadioURLAction_) {
        getRadioURLAction_.reset();
        auto list = data.as<MWListInfo>();
        std::shared_ptr<MWRadioData> first;
        if (list && !list->result().empty()) first = list->result().front().as<MWRadioData>();
        if (!first) {
            if (pictureImageView_) {
                pictureImageView_->setDefaultImage(MWStreamingRadioHelper::errorImage());
                pictureImageView_->setUrlPath("");
            }
            return;
        }
        radioData_ = first;
        currentRadioID_ = static_cast<uint32_t>(core::Numbers::leadingInteger(first->radioID()));
        // The address is stored but not played yet; the column answer below decides that.
        radioURL_ = first->radioPlayURL();
        sendColumnAction();
        startListenAction(currentRadioID_);
        return;
    }
    if (action == getColumnsAction_) {
        getColumnsAction_.reset();
        action->setActionDelegate({});
        action->cancel();
        if (!columnRefresh_) {
            std::weak_ptr<MWStreamingRadioController> weak = self();
            columnRefresh_ = std::make_unique<MWRadioColumnRefresh>(
                [weak] {
                    if (auto s = weak.lock()) s->sendColumnAction();
                },
                [weak] {
                    if (auto s = weak.lock()) s->checkAndUpdateUI();
                });
        }
        // A false result ends the stream. A true one starts it only when there is no player, so
        // the periodic column updates do not interrupt a stream that runs.
        if (!columnRefresh_->dealDataWithColumInfo(streamType_ == StreamStopped)) {
            stopMoviePlayerController();
        } else if (!moviePlayer_) {
            // Without an address the waiting ends here; with one, playMovieStream sets the flag
            // again.
            isWaiting_ = false;
            if (radioURL_) playMovieStream(*radioURL_);
            startListenAction(currentRadioID_);
        }
        return;
    }
    if (action == getListenAction_) {
        getListenAction_.reset();
        auto count = data.as<int64_t>();
        const int64_t n = count ? *count : 0;
        // Limits the 64-bit count to what updateListenNum takes: 3000000000 becomes 2147483647
        // instead of wrapping to a negative number. A missing count has become 0 and shows as
        // empty text.
        updateListenNum(static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)));
    }
}

// The three failures weigh differently: without the list there is nothing to play, so the radio
// stops; a failed column request changes the picture but not the stream; a failed count just
// clears its label, while listenCount_ keeps its last value.
void MWStreamingRadioController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                          const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)error;
    if (!action) return;
    auto keep = self();
    if (action == getRadioURLAction_) {
        getRadioURLAction_.reset();
        showErrorPicture();
        stopMoviePlayerController();
    } else if (action == getColumnsAction_) {
        getColumnsAction_.reset();
        showErrorPicture();
    } else if (action == getListenAction_) {
        getListenAction_.reset();
        listenText_.clear();
        if (listenLabel_) listenLabel_->setText("");
    }
}

// ---- Columns display ----

void MWStreamingRadioController::checkAndUpdateUI() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto column = getCurrentColumn();
    if (column) {
        if (nameLabel_) nameLabel_->setText(column->columnName());
        if (newTimeLabel_) newTimeLabel_->setText(mwradio::columnTimeText(*column));
        if (pictureImageView_) {
            pictureImageView_->setDefaultImage(MWStreamingRadioHelper::loadImage());
            pictureImageView_->setUrlPath(column->columnPicURL());
        }
    } else {
        // Nothing on air: the stream stops (it would play on past the last programme) and the screen rests.
        stopMoviePlayerController();
        listenText_.clear();
        statusText_.clear();
        if (listenLabel_) listenLabel_->setText("");
        if (timeLabel_) timeLabel_->setText("");
        if (nameLabel_) nameLabel_->setText("");
        if (newTimeLabel_) newTimeLabel_->setText("");
        if (pictureImageView_) {
            pictureImageView_->setDefaultImage(MWStreamingRadioHelper::noColum());
            pictureImageView_->setUrlPath("");
        }
    }
    setTheTitle(kLiveDefaultTitle);
    if (lanmuButton_) lanmuButton_->setHidden(false);
    core::NotificationCenter::defaultCenter().post(kMWRadioPlaylistChangedNotification);
}

// ---- Listener count and statistics ----

std::string MWStreamingRadioController::listenCountText(int32_t count) {
    if (count < 1) return {};
    if (count <= 100000) return std::to_string(count);
    return std::to_string(count / 10000) + "万";
}

void MWStreamingRadioController::updateListenNum(int32_t count) {
    if (radioAction_ && radioAction_->radioPlayer()) {
        // The player takes an unsigned count, so a negative one is raised to 0 first; a plain cast
        // would turn -1 into 4294967295.
        radioAction_->radioPlayer()->setRadioListenCount(static_cast<uint32_t>(std::max(count, 0)));
    }
    listenCount_ = count;
    listenText_ = listenCountText(count);
    if (listenLabel_) listenLabel_->setText(listenText_);
}

std::pair<std::string, std::optional<std::string>>
MWStreamingRadioController::listenHourEvent(uint32_t serverTime) {
    const int hour = core::dateComponents(static_cast<core::TimePoint>(serverTime)).hour;
    if (hour >= 6 && hour <= 22) {
        return {"MWStat_4_5_New_Radio_Hour" + std::to_string(hour), std::to_string(hour)};
    }
    return {"MWStat_4_5_New_Radio_Time", std::nullopt};
}

void MWStreamingRadioController::reportListenHour() {
    auto [name, label] = listenHourEvent(MWRadioColumManager::instance()->currentTime());
    if (label) {
        MWStatHelper::reportEvent(name, *label);
    } else {
        MWStatHelper::reportEvent(name);
    }
}

void MWStreamingRadioController::listenUmeng() {
    reportListenHour();
}

// ---- Story-list radio ----

void MWStreamingRadioController::playNormalRadioWithRadioID(int32_t radioID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto id = static_cast<uint32_t>(radioID); // the same bits as currentRadioID
    if (type_ == KindStoryList && id == currentRadioID_ && radioAction_) return;
    updateListenNum(0);
    stopMoviePlayerController();
    streamType_ = StreamStoryList;
    stopNormalPlayer();
    radioAction_ = MWNewRadioAction::create(radioID, std::weak_ptr<MWNewRadioActionDelegate>(self()));
    // Has to follow stopNormalPlayer, which reports the stop under the old id and then clears it.
    currentRadioID_ = id;
    // Changed only now, because stopMoviePlayerController above ends the statistics timer only
    // while the type is still KindLive.
    type_ = KindStoryList;
    if (currentRadioID_ != kLiveNoRadio) MWRozAdazServantHelper::sendRadioOpt(radioID, kLiveRadioOptStart);
    // The stop above released any count request for the former radio; otherwise the open slot
    // would block this one.
    startListenAction(currentRadioID_);
    updateStoryListPictureButton();
}

void MWStreamingRadioController::stopNormalPlayer() {
    if (currentRadioID_ != kLiveNoRadio) {
        MWRozAdazServantHelper::sendRadioOpt(static_cast<int64_t>(currentRadioID_), kLiveRadioOptStop);
    }
    if (auto action = std::move(radioAction_)) {
        // The member is empty before cancel, so a state change sent during cancel no longer
        // matches radioAction_ and does not touch the button.
        radioAction_.reset();
        action->cancel();
        action->setDelegate({});
    }
    currentRadioID_ = kLiveNoRadio;
    updateStoryListPictureButton();
}

void MWStreamingRadioController::onAction(const std::shared_ptr<MWNewRadioAction>& action,
                                          int32_t changedState) {
    if (action && action == radioAction_) updatePlayButton();
    statusText_ =
        changedState == 3 ? kLiveTextPaused : (type_ == KindLive ? kLiveTextLive : kLiveTextPlaying);
    if (timeLabel_) timeLabel_->setText(statusText_);
}

void MWStreamingRadioController::onAction(const std::shared_ptr<MWNewRadioAction>& action,
                                          const std::shared_ptr<MWAStory>& changedStory) {
    (void)action;
    // Stored before updateUI, which takes picture and name from it, and before the notification,
    // so that receivers find the new story in place.
    currentStory_ = changedStory;
    updateUI();
    MWPlayerHelper::playNewRadioWithID();
    core::NotificationCenter::defaultCenter().post(kMWRadioPlaylistChangedNotification);
}

void MWStreamingRadioController::updateUI() {
    if (nameLabel_) nameLabel_->setText("");
    if (newTimeLabel_) newTimeLabel_->setText("");
    // The column button belongs to the live radio; checkAndUpdateUI shows it again.
    if (lanmuButton_) lanmuButton_->setHidden(true);
    if (!pictureImageView_) return;
    // A missing story and a story without a picture address end alike, with a default image chosen
    // by name; without a story that name is empty.
    const std::string url = currentStory_ ? currentStory_->picDownLoadURL().value_or("") : "";
    if (!url.empty()) {
        pictureImageView_->setDefaultImage(MWStreamingRadioHelper::loadImage());
        pictureImageView_->setUrlPath(url);
    } else {
        const std::string name = currentStory_ ? currentStory_->name().value_or("") : "";
        pictureImageView_->setDefaultImage(MWUtilityClass::storyDefaultImageWithName(name));
        pictureImageView_->setUrlPath("");
    }
}

// ---- Interruptions ----

void MWStreamingRadioController::phoneIncoming() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isConnected_ = true;
    if (moviePlayer_) {
        // The call stops a stream that runs: its end may start it again.
        stoppedByCall_ = true;
        // The flag above is set only when a player was there, so a radio the user had stopped is
        // not started when the call ends.
        stopMoviePlayerController();
        streamType_ = StreamStopped;
    }
    updatePlayButton();
}

void MWStreamingRadioController::phoneDisconnected() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Only a stream the call stopped comes back; one the user had stopped stays stopped.
    if (type_ == KindLive && stoppedByCall_) {
        isWaiting_ = true;
        playStreamRadio();
        streamType_ = StreamStarted;
    }
    stoppedByCall_ = false;
    updatePlayButton();
}

void MWStreamingRadioController::becomeBack() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Skipped once after a call, because phoneDisconnected may just have restarted the radio.
    // Until its answers arrive there is no player, which would count as idle here, and the stop
    // would release those requests.
    if (!isConnected_) {
        const bool idle =
            !moviePlayer_ || (moviePlayer_->playbackState() == media::MoviePlaybackState::Stopped &&
                              moviePlayer_->loadState() == media::kMovieLoadStateUnknown);
        if (idle) stopMoviePlayerController();
    }
    isConnected_ = false;
}

void MWStreamingRadioController::remoteControlChanged(int type, int subtype) {
    if (!MWPlayerHelper::isOtherPlayerWorking()) return;
    if (type != ui::kEventTypeRemoteControl) return;
    // Play and pause lead to the same toggle; the radio's present state decides what happens.
    if (subtype == kLiveRemotePlay || subtype == kLiveRemotePause) onClickPlayButton();
}

// ---- Hand-offs ----

MWStreamingRadioController::RadioListOpener& MWStreamingRadioController::radioListOpener() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit. The reference lets callers install the opener; until then it is empty and
    // moreRadio opens nothing.
    static auto* opener = new RadioListOpener();
    return *opener;
}

MWStreamingRadioController::ColumnPickerOpener& MWStreamingRadioController::columnPickerOpener() {
    static auto* opener = new ColumnPickerOpener();
    return *opener;
}

void MWStreamingRadioController::moreRadio() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent("MWStat_4_5_Radio_More");
    auto& opener = radioListOpener();
    if (!opener) return;
    auto screen = opener(self());
    if (!screen) return;
    auto nav = std::make_shared<MWShareNavigationController>();
    // Pushed without animation, since presenting the navigation controller is already animated.
    nav->pushViewController(screen, false);
    presentViewController(nav, true);
}

void MWStreamingRadioController::onClickColumnButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent("MWStat_4_5_column_Radio");
    if (auto& opener = columnPickerOpener()) opener(self());
}

// ---- The holder ----

namespace {
core::SharedSlot<MWRadioManager>& radioManagerSlot() {
    static auto* slot =
        new core::SharedSlot<MWRadioManager>({.retire = [](const std::shared_ptr<MWRadioManager>& gone) {
            // Stops the stream and the story-list radio, and unregisters the screen from the facade, so
            // nothing of the old radio plays on or answers after the holder is gone.
            if (auto controller = gone->existingController()) {
                gone->setStreamingRadioController(nullptr);
                controller->tearDown();
            }
        }});
    return *slot;
}
} // namespace

std::shared_ptr<MWRadioManager> MWRadioManager::shareInstance() {
    return radioManagerSlot().get();
}

void MWRadioManager::destroyInstance() {
    radioManagerSlot().reset();
}

// Creates the screen on first request, with the default title and home id -1, and returns the same
// one until it is replaced or cleared.
std::shared_ptr<MWStreamingRadioController> MWRadioManager::streamingRadioController() {
    if (!controller_) controller_ = std::make_shared<MWStreamingRadioController>();
    return controller_;
}

// Does not tear down the controller it replaces. If the holder was its last owner, the destructor
// stops it; otherwise it goes on until its other owners end it.
void MWRadioManager::setStreamingRadioController(std::shared_ptr<MWStreamingRadioController> controller) {
    controller_ = std::move(controller);
}
