/*
 * Plays one story at a time from a list. playStory takes the entry at playingStoryIndex_, settles
 * its cache files and source, drops the previous loader and sets up a fresh AudioModel. The
 * loader's status notifications end up in isFinishPlaying_, which playButtonPressed reads to
 * choose between starting the loader and replaying the story. Replacing a loader goes through
 * destroyStreamer, which hands fetched bytes to the play cache before stopping. Sharing builds its
 * text and picture from the same current story. Instances should come from create(), because the
 * observers are attached there and the callbacks need a shared owner to lock.
 */
#include "app/player/MWPlayerAction.h"

#include <algorithm>
#include <filesystem>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/stream/AudioModel.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"
#include "platform/sdk/WeChat.h"

namespace {

constexpr double kRetryInterval = 1.0;
constexpr double kBytesPerMegabyte = 1048576.0;

// The error_code overload keeps a missing or unreadable path from throwing; such a path, like a
// directory, answers false.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace

MWPlayerAction::MWPlayerAction() = default;

MWPlayerAction::~MWPlayerAction() {
    // A loader must be stopped before it goes: its feeding thread would otherwise run on.
    if (player_) {
        // The token goes first so that a status posted by stop() is not delivered during
        // destruction. Nothing is written to the play cache on this path, unlike in
        // destroyStreamer.
        statusObserver_.reset();
        player_->stop();
    }
}

std::shared_ptr<MWPlayerAction> MWPlayerAction::create() {
    auto p = std::make_shared<MWPlayerAction>();
    p->isRightPlay_ = true;
    // The callbacks hold a weak reference because the object owns their tokens; a strong one would
    // form a cycle and keep the player alive for good.
    std::weak_ptr<MWPlayerAction> weak = p;
    p->finishLoadingObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kAudioStreamPlayerAudioDidFinishLoadingNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->CMAudioPlayerAudioDidFinishLoading(n);
            }
        });
    p->weiboShareObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayerActionWeiboShareSuccessNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->weiboShareSuc(n);
            }
        });
    return p;
}

std::shared_ptr<MWAStory> MWPlayerAction::currentStory() const {
    // With three stories, indexes 0 to 2 answer an entry, while -1 and 3 answer null. The entry
    // itself may also be null, so callers test the result.
    if (playingStoryIndex_ < 0 || static_cast<size_t>(playingStoryIndex_) >= playList_.size()) {
        return nullptr;
    }
    return playList_[static_cast<size_t>(playingStoryIndex_)];
}

void MWPlayerAction::playStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isRightPlay_) {
        std::weak_ptr<MWPlayerAction> weak = weak_from_this();
        // The timer is one-shot: playStory runs again from the top and arms it anew while the flag
        // is still clear. Index and story type are read on that later run, so a change made during
        // the wait takes effect.
        retryTimer_.start(kRetryInterval, false, [weak] {
            if (auto self = weak.lock()) {
                self->playStory();
            }
        });
        return;
    }
    // A retry armed by an earlier call is cancelled; otherwise it would fire after this start and
    // begin the story over.
    retryTimer_.invalidate();
    auto story = currentStory();
    // This return comes before the old loader is dropped, so a bad index leaves the current
    // playback alone. A story without a source, further down, does stop it.
    if (!story) {
        return;
    }
    const std::string storyId = story->storyIDText();
    // Not a pure query: on Wi-Fi it can delete a low-quality copy, even when no source is found
    // afterwards.
    const SavingPaths paths = tmpSavingPath(*story);
    const std::optional<std::string> url = playUrlPath(*story);

    if (player_) {
        // Read before destroyStreamer empties player_. As an example, 2621440 bytes are added as
        // 2.5 megabytes.
        addSavedFlow(static_cast<double>(player_->getTmpDataLength()) / kBytesPerMegabyte);
        destroyStreamer();
    }
    if (!url || url->empty()) {
        LOG_INFO("player", "simple list player: no source for story " << storyId);
        return;
    }

    auto loader = std::make_shared<AudioModel>();
    // playUrlPath answers a source for types 1, 3 and 4, so type 1 is the one that arrives here
    // with caching on.
    loader->setAllowCache(storyType_ != 3 && storyType_ != 4);
    // A story without an encrypt value counts as 0 and plays undecoded.
    if (story->encrypt().value_or(0) != 0) {
        loader->setDecryptMethod([](std::string_view data, const core::Json& settings) {
            return MWStoryEncryAndDec::decryptData(data, settings);
        });
    }
    loader->setSavingPath(paths.savingPath.value_or(""));
    std::weak_ptr<MWPlayerAction> weak = weak_from_this();
    // Bound to this loader, so status changes of other sound pipes do not touch this player's
    // state.
    statusObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kSPStatusChangedNotification, std::static_pointer_cast<SoundPipe>(loader),
        [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->playerStatusChanged();
            }
        });
    player_ = loader;
    // Cleared here, not just on StatePlaying, so a button press while the new loader is getting
    // going does not restart the story.
    isFinishPlaying_ = false;
    // The source is handed over last, when the saving path, decryption and observer are in place,
    // so nothing that follows from this call misses them.
    loader->setURLString(*url, paths.cachePath.value_or(""));

    updateCacheStoryOrder(storyId);
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayback);
    (void)session->setActive(true);
    core::NotificationCenter::defaultCenter().post(kPlayStoryNotification, storyId);
    MWPlayerManager::sharedInstance()->setPlayingStoryId(storyId);
    MWUtilityClass::setStoryIsOld(storyId);
}

// A stop for a reason other than the end of the data leaves isFinishPlaying_ as it was, so the
// next button press goes to start() and not to a replay.
void MWPlayerAction::playerStatusChanged() {
    if (!player_) {
        return;
    }
    // The end of the story is what playButtonPressed plays again from.
    if (player_->state() == SoundPipe::StateStopped && player_->stopReason() == SoundPipe::StopReasonEOF) {
        isFinishPlaying_ = true;
    } else if (player_->state() == SoundPipe::StatePlaying) {
        isFinishPlaying_ = false;
    }
}

void MWPlayerAction::playButtonPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (player_) {
        const int32_t state = player_->state();
        // A loader waiting for data counts as playing, so the press pauses it. Other pauses fall
        // through to the replay or start below.
        if (state == SoundPipe::StatePlaying ||
            (state == SoundPipe::StatePaused && player_->pauseReason() == SoundPipe::PauseReasonNoData)) {
            player_->pause();
            return;
        }
        if (state == SoundPipe::StateStopping) {
            return;
        }
    }
    if (isFinishPlaying_) {
        playStory();
        return;
    }
    if (player_) {
        player_->start();
    }
}

void MWPlayerAction::destroyStreamer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!player_) {
        return;
    }
    // Released before pause() and stop(), so the status changes they cause do not reach
    // playerStatusChanged.
    statusObserver_.reset();
    // The member is emptied at once while this local keeps the loader alive, so code reached from
    // the calls below finds no current player.
    auto loader = std::move(player_);
    player_.reset();
    if (loader->dataReceive()) {
        // Dropped mid-fetch: the play cache keeps the bytes only when they continue a held prefix (a ranged
        // answer), which the loader's response headers tell.
        const std::string data = loader->cacheData();
        const auto headers = loader->httpHeaders();
        MWPlayCache::LoaderState state;
        state.allowCache = loader->allowCache();
        state.savingPath = loader->savingPath();
        // Borrowed by address: data has to stay alive until saveDataToFile returns.
        state.cacheData = &data;
        state.isBrokenDownloads = headers.find("Content-Range") != headers.end();
        state.isFinishLoading = loader->isFinishLoading();
        state.fileLength = loader->fileLength();
        MWPlayCache::saveDataToFile(state, true);
    }
    loader->pause();
    loader->stop();
}

// Off Wi-Fi and mobile data both paths stay empty, which playStory passes on as empty strings.
MWPlayerAction::SavingPaths MWPlayerAction::tmpSavingPath(const MWAStory& story) {
    const std::string file0 = story.highCompleteCachePath();
    const std::string file1 = story.highIncompleteCachePath();
    const std::string file2 = story.lowCompleteCachePath();
    const std::string file3 = story.lowIncompleteCachePath();
    SavingPaths paths;
    if (MWUtilityClass::isNetWifi()) {
        if (fileExists(file0)) {
            paths.savingPath = file0;
            paths.cachePath = file0;
            return paths;
        }
        // On Wi-Fi the story is taken in high quality: a low-quality copy is dropped.
        if (fileExists(file2)) {
            // One low-quality file goes per call: the complete one when present, otherwise the
            // partial one.
            removeFile(file2);
        } else if (fileExists(file3)) {
            removeFile(file3);
        }
        paths.savingPath = file1;
        // On a first fetch there is no partial file yet, so the loader gets a file to write but
        // none to read.
        if (fileExists(file1)) {
            paths.cachePath = file1;
        }
    } else if (MWUtilityClass::isNet3G()) {
        // A complete high-quality file is preferred on mobile data too, as it is already on disk.
        if (fileExists(file0)) {
            paths.savingPath = file0;
            paths.cachePath = file0;
        } else if (fileExists(file2)) {
            paths.savingPath = file2;
            paths.cachePath = file2;
        } else {
            paths.savingPath = file3;
        }
    }
    return paths;
}

std::optional<std::string> MWPlayerAction::playUrlPath(MWAStory& story) const {
    if (storyType_ != 1 && storyType_ != 3 && storyType_ != 4) {
        return std::nullopt;
    }
    const std::string downloaded = MWUtilityClass::fileWithPath(story.storyIDText() + ".mp3");
    // Tested before the network, so a downloaded story needs no connection. The answer is then a
    // bare file path, not an address.
    if (fileExists(downloaded)) {
        return downloaded;
    }
    if (storyType_ == 3 || MWUtilityClass::isNetWifi()) {
        return story.highAudioDownLoadUrl();
    }
    return story.lowAudioDownLoadUrl();
}

void MWPlayerAction::addSavedFlow(double megabytes) {
    const int32_t month = MWUtilityClass::getCurrentYearAndMonth();
    const core::Json record = MWUserDefaults::saveFlowAndDate();
    double total = 0;
    if (record.is_object()) {
        const auto date = record.find("saveFlowDate");
        const auto num = record.find("saveFlowNum");
        // The old total counts only when both fields exist and the month matches. With 300
        // recorded, adding 2.5 gives 302.5 in the same month and 2.5 in a new one.
        if (date != record.end() && num != record.end() && core::Numbers::integerValue(*date) == month) {
            total = core::Numbers::doubleValue(*num);
        }
    }
    // For example, 1023999 plus 5 is stored as 1024000.
    total = std::min(total + megabytes, kMaxSavedFlowMegabytes);
    MWUserDefaults::setSaveFlowAndDate(core::Json{{"saveFlowNum", total}, {"saveFlowDate", month}});
}

void MWPlayerAction::updateCacheStoryOrder(const std::string& storyId) {
    if (!fileExists(MWPlayCache::cacheListPath())) {
        return;
    }
    core::Json list = MWPlayCache::readCacheList();
    // Entries are compared as text. In ["7","9","12"], playing "7" gives ["9","12","7"]; an
    // unlisted id is not added.
    const auto it = std::find(list.begin(), list.end(), core::Json(storyId));
    if (it == list.end()) {
        return;
    }
    list.erase(it);
    list.push_back(storyId);
    MWPlayCache::writeCacheList(list);
}

std::string MWPlayerAction::shareText() const {
    auto story = currentStory();
    const std::string name = story && story->name() ? *story->name() : std::string();
    return "我在听《" + name + "》，宝宝超喜欢，快来一起听吧！";
}

// Returned by reference so that launch code can assign it. The object is not deleted, which keeps
// the reference valid through program exit.
MWPlayerAction::WeiboSharer& MWPlayerAction::weiboSharer() {
    static auto* hook = new WeiboSharer();
    return *hook;
}

MWPlayerAction::WeiboCampaignShower& MWPlayerAction::weiboCampaignShower() {
    static auto* hook = new WeiboCampaignShower();
    return *hook;
}

std::optional<MWPlayerAction::WeiboShare> MWPlayerAction::weiboShare() const {
    auto story = currentStory();
    if (!story) {
        return std::nullopt;
    }
    WeiboShare share;
    share.text = shareText();
    share.picture = sharePicImage_;
    // An address set on the player wins over the story's own picture address.
    share.pictureURL = !shareImageUrl_.empty() ? shareImageUrl_ : story->picDownLoadURL().value_or("");
    return share;
}

bool MWPlayerAction::clickTencentItem() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto share = weiboShare();
    const auto& sharer = weiboSharer();
    // The order matters: the share is dereferenced and the hook called only after both are known
    // to exist, since calling an empty std::function throws.
    return share && sharer && sharer(kTencentSharer, *share);
}

bool MWPlayerAction::clickSinaItem() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto share = weiboShare();
    const auto& sharer = weiboSharer();
    return share && sharer && sharer(kSinaSharer, *share);
}

void MWPlayerAction::weiboShareSuc(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A payload that is not an object becomes an empty type, and an empty type shows no campaign.
    const std::string type =
        notification.userInfo.is_object() ? notification.userInfo.value("weiboType", "") : "";
    if (const auto& shower = weiboCampaignShower(); shower && !type.empty()) {
        shower(type);
    }
}

bool MWPlayerAction::clickWeixinItem() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto story = currentStory();
    if (!story) {
        return false;
    }
    sdk::WXMediaMessage message;
    message.title = story->name().value_or("");
    message.description = shareText();
    if (sharePicImage_) {
        message.thumbData = sharePicImage_->pngData();
    }
    // Without an address the message goes out with title, description and any thumbnail, but no
    // media object.
    if (!shareImageUrl_.empty()) {
        message.mediaObject = sdk::WXWebpageObject{shareImageUrl_};
    }
    sdk::SendMessageToWXReq request;
    request.bText = false;
    request.message = message;
    request.scene = sdk::WXSceneSession;
    return sdk::WXApi::sendReq(request);
}
