/*
 * Plays one item at a time on a clock-driven timeline and reports its progress through run-loop
 * timers. An item becomes ready, grows its loaded range or fails, either from its own decoding
 * source or through the deliver calls, and posts the key of what changed. The player observes
 * those keys and works out again whether its time may move, up to where, and when to wake next.
 * The state here has no locks, so reports from the source are posted to the run loop on which
 * decoding was started. Items and players must be owned by a shared_ptr, since their callbacks
 * hold weak references.
 */
#include "platform/media/Player.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"
#include "platform/media/AudioFormat.h"

namespace media {

namespace {

// Only the text is lowered, so the prefix must be given in lower case. The cast matters because
// std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// The seconds written in a sidecar file: a plain finite, non-negative number and nothing else.
std::optional<double> readSidecarSeconds(const std::string& path) {
    auto text = core::files::readAll(path);
    if (!text) return std::nullopt;
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text->find_last_not_of(" \t\r\n");
    const std::string number = text->substr(first, last - first + 1);
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    // The number must reach the end of the trimmed text: "12.5" followed by a newline gives 12.5,
    // while "12.5s" is refused. strtod also reads "inf" and "nan", which the finite check turns
    // away.
    if (end != number.c_str() + number.size() || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

// Read once when an item is constructed, so a new default changes only the items made after it.
std::atomic<PlayerItem::Loading>& defaultItemLoading() {
    static std::atomic<PlayerItem::Loading> loading{PlayerItem::Loading::Decode};
    return loading;
}

} // namespace

// ---- PlayerItem ----

void PlayerItem::setDefaultLoading(Loading loading) {
    defaultItemLoading().store(loading);
}

PlayerItem::Loading PlayerItem::defaultLoading() {
    return defaultItemLoading().load();
}

std::shared_ptr<PlayerItem> PlayerItem::withUrl(const std::string& url) {
    return std::shared_ptr<PlayerItem>(new PlayerItem(url));
}

PlayerItem::PlayerItem(std::string url) : url_(std::move(url)), loading_(defaultLoading()) {
    if (startsWithNoCase(url_, "http://") || startsWithNoCase(url_, "https://")) {
        remote_ = true;
    } else if (startsWithNoCase(url_, "file://")) {
        path_ = core::url::percentUnescape(url_.substr(7)).value_or("");
    } else if (url_.find("://") == std::string::npos) {
        path_ = url_;
    }
}

// loaded_ is the end of the range on the item's timeline, not a length: a start of 10 and an end
// of 25 give one range at 10 lasting 15. Nothing is reported before the item is ready.
std::vector<TimeRange> PlayerItem::loadedTimeRanges() const {
    if (status_ != ItemStatus::ReadyToPlay || loaded_ <= loadedStart_) return {};
    return {TimeRange{loadedStart_, loaded_ - loadedStart_}};
}

core::ObserverToken PlayerItem::observe(const std::string& key, PropertyHandler handler) {
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    return changes_.addObserver(key, [weak, handler = std::move(handler)](const core::Notification& n) {
        if (auto self = weak.lock()) handler(*self, n.name);
    });
}

void PlayerItem::changed(const std::string& key) {
    changes_.post(key);
}

// Runs once per item, however many players attach it. Local loading waits for a later turn of the
// loop, so the caller can still add its observers before the status changes.
void PlayerItem::beginLoading() {
    if (loadingBegun_) return;
    loadingBegun_ = true;
    if (remote_) {
        if (loading_ == Loading::Decode) startDecoding(url_);
        return; // otherwise the server of the address reports
    }
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    core::RunLoop::current()->post([weak] {
        if (auto self = weak.lock()) self->loadLocal();
    });
}

void PlayerItem::loadLocal() {
    // The status may have been settled by a deliver call while this turn was waiting; that result
    // stands.
    if (status_ != ItemStatus::Unknown) return;
    if (path_.empty()) {
        fail({kDomain, kErrorUnsupportedFormat, "cannot play the address " + url_});
        return;
    }
    if (!core::files::isRegularFile(path_)) {
        fail({kDomain, kErrorIo, "no such file: " + path_});
        return;
    }
    std::optional<double> seconds = standInDuration_;
    if (!seconds) seconds = readSidecarSeconds(path_ + kDurationSidecarSuffix);
    if (!seconds && loading_ == Loading::Decode) {
        startDecoding(path_);
        return;
    }
    duration_ = seconds ? Time::seconds(*seconds) : Time::invalid();
    loaded_ = duration_.isNumeric() ? duration_.value : 0;
    // The fields are all set before the first notification, so that an observer of one key reads
    // consistent values for the others.
    status_ = ItemStatus::ReadyToPlay;
    likelyToKeepUp_ = true;
    changed(kItemKeyStatus);
    changed(kItemKeyLoadedTimeRanges);
    changed(kItemKeyPlaybackLikelyToKeepUp);
}

// The source's callbacks touch nothing of the item themselves: each posts to the loop current at
// this call and locks the weak reference there. An item released in the meantime is left alone.
void PlayerItem::startDecoding(const std::string& address) {
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    auto loop = core::RunLoop::current();
    FfmpegSource::Listener listener;
    listener.opened = [weak, loop](const SourceInfo& info) {
        loop->post([weak, info] {
            if (auto self = weak.lock()) self->onSourceOpened(info);
        });
    };
    // A local item is loaded whole once opened: only a download's progress is posted (a file's would wake
    // the loop four times a second of media for nothing).
    if (remote_) {
        listener.loaded = [weak, loop](double start, double end) {
            loop->post([weak, start, end] {
                if (auto self = weak.lock()) self->onSourceLoaded(start, end);
            });
        };
    }
    listener.failed = [weak, loop](core::Error error) {
        loop->post([weak, error = std::move(error)] {
            if (auto self = weak.lock()) self->fail(error);
        });
    };
    source_ = FfmpegSource::start(address, std::move(listener));
    // Audio may have been asked for before there was a source: attach() sets it right after
    // beginLoading(), while a local item starts decoding on a later turn.
    if (audioEnabled_) source_->setAudioEnabled(true);
}

void PlayerItem::onSourceOpened(const SourceInfo& info) {
    if (status_ != ItemStatus::Unknown) return;
    info_ = info;
    // A negative duration from the source means that the length is not known. The item is then
    // indefinite, and playback has no end to clamp to.
    duration_ = info.duration >= 0 ? Time::seconds(info.duration) : Time::indefinite();
    if (!remote_) {
        loadedStart_ = 0;
        loaded_ = duration_.isNumeric() ? duration_.value : 0;
    }
    status_ = ItemStatus::ReadyToPlay;
    changed(kItemKeyStatus);
    // A download may have reported its range before the source opened; onSourceLoaded() kept it
    // silently and it is announced here. A local item is likely to keep up even when its unknown
    // length leaves the range empty.
    if (loaded_ > loadedStart_ || !remote_) {
        if (loaded_ > loadedStart_) changed(kItemKeyLoadedTimeRanges);
        likelyToKeepUp_ = true;
        changed(kItemKeyPlaybackLikelyToKeepUp);
    }
}

// Takes the range as the source now has it, which may move as well as grow. The end is held to the
// duration and is never put before the start.
void PlayerItem::onSourceLoaded(double start, double end) {
    if (!remote_ || status_ == ItemStatus::Failed || !std::isfinite(start) || !std::isfinite(end)) return;
    if (duration_.isNumeric()) end = std::min(end, duration_.value);
    end = std::max(end, start);
    if (start == loadedStart_ && end == loaded_) return;
    // Only a longer range from the same start counts as growth: 0 to 10 becoming 0 to 12 does, a
    // jump to 40 to 41 does not. Growth is what lifts likelyToKeepUp_ again after a stall.
    const bool grew = start == loadedStart_ && end > loaded_;
    loadedStart_ = start;
    loaded_ = end;
    if (status_ != ItemStatus::ReadyToPlay) return; // reported once the item is ready
    changed(kItemKeyLoadedTimeRanges);
    if (grew && !likelyToKeepUp_) {
        likelyToKeepUp_ = true;
        changed(kItemKeyPlaybackLikelyToKeepUp);
    }
}

void PlayerItem::setAudioEnabled(bool enabled) {
    audioEnabled_ = enabled;
    if (source_) source_->setAudioEnabled(enabled);
}

bool PlayerItem::waitForFrame(double seconds, std::chrono::milliseconds timeout) {
    return source_ && source_->waitForFrame(seconds, timeout);
}

bool PlayerItem::waitForAudio(double seconds, std::chrono::milliseconds timeout) {
    return source_ && source_->waitForAudio(seconds, timeout);
}

// The first failure wins and later ones are dropped. An item that was already ready can still
// fail. The error is stored before the status is posted, so observers of the status can read it.
void PlayerItem::fail(core::Error error) {
    if (status_ == ItemStatus::Failed) return;
    error_ = std::move(error);
    status_ = ItemStatus::Failed;
    bufferEmpty_ = false;
    likelyToKeepUp_ = false;
    changed(kItemKeyStatus);
}

void PlayerItem::deliverReady(Time duration) {
    // An item with a source takes its state from that source alone, so the deliver calls have no
    // effect on it.
    if (status_ != ItemStatus::Unknown || source_) return;
    duration_ = duration;
    status_ = ItemStatus::ReadyToPlay;
    changed(kItemKeyStatus);
    if (loaded_ > 0) {
        changed(kItemKeyLoadedTimeRanges);
        likelyToKeepUp_ = true;
        changed(kItemKeyPlaybackLikelyToKeepUp);
    }
}

void PlayerItem::deliverLoaded(double seconds) {
    if (source_ || status_ == ItemStatus::Failed || !std::isfinite(seconds) || seconds <= loaded_) return;
    if (duration_.isNumeric()) seconds = std::min(seconds, duration_.value);
    // Checked again because the clamp may have undone the progress: with a duration of 60 and 60
    // loaded, a report of 61 becomes 60 and changes nothing.
    if (seconds <= loaded_) return;
    loaded_ = seconds;
    if (status_ != ItemStatus::ReadyToPlay) return; // reported once the item is ready
    changed(kItemKeyLoadedTimeRanges);
    // New data after a stall: the player can go on. The player learns it through the observation and
    // works out from its own time whether the buffer is still empty.
    if (!likelyToKeepUp_) {
        likelyToKeepUp_ = true;
        changed(kItemKeyPlaybackLikelyToKeepUp);
    }
}

void PlayerItem::deliverFailure(core::Error error) {
    if (source_) return;
    fail(std::move(error));
}

// Driven by Player::resettle() and posts only on a change. Running empty also withdraws
// likelyToKeepUp_, but filling up does not restore it: that is left to the arrival of new data.
void PlayerItem::setBuffer(bool empty) {
    if (empty == bufferEmpty_) return;
    bufferEmpty_ = empty;
    changed(kItemKeyPlaybackBufferEmpty);
    if (empty && likelyToKeepUp_) {
        likelyToKeepUp_ = false;
        changed(kItemKeyPlaybackLikelyToKeepUp);
    }
}

// ---- Player ----

std::shared_ptr<Player> Player::create(std::shared_ptr<PlayerItem> item) {
    auto player = std::shared_ptr<Player>(new Player());
    player->since_ = core::Clock::current();
    // Attached after construction, because weak_from_this() gives an empty reference until a
    // shared_ptr owns the player.
    if (item) player->attach(item);
    return player;
}

Player::~Player() = default;

void Player::attach(const std::shared_ptr<PlayerItem>& item) {
    item_ = item;
    base_ = 0;
    since_ = core::Clock::current();
    // Stopped before resettle(), so that positionNow() returns the fresh base_ of 0 instead of
    // running on with the previous item's time.
    running_ = false;
    itemToken_.reset();
    if (!item_) {
        resettle();
        return;
    }
    std::weak_ptr<Player> weak = weak_from_this();
    itemToken_ = item_->observe("", [weak](PlayerItem&, const std::string& key) {
        if (auto self = weak.lock()) self->onItemChanged(key);
    });
    // The observation is in place before loading begins, so no change of the item is missed.
    item_->beginLoading();
    item_->setAudioEnabled(audioSink_ != nullptr);
    resettle();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    // Setting the same item again keeps its position and any pending seek. Another item starts
    // from 0, and a pending seek completes as unfinished.
    if (item == item_) return;
    finishPendingSeek(false);
    if (item_) item_->setAudioEnabled(false);
    attach(item);
}

void Player::setRate(float rate) {
    if (!(rate > 0)) rate = 0; // also NaN
    if (rate == rate_) return;
    // The time run so far must be settled at the old rate before rate_ changes. From 10, four
    // seconds at rate 1 give 14; with the new rate of 2 applied to them it would jump to 18.
    base_ = positionNow();
    since_ = core::Clock::current();
    rate_ = rate;
    resettle();
}

// How far the time may run: the duration, or without limit if it is unknown. A remote item is also
// held to what has been loaded, and an item that is not ready allows nothing.
double Player::playableEnd() const {
    if (!item_ || item_->status() != ItemStatus::ReadyToPlay) return 0;
    const Time duration = item_->duration();
    double end = duration.isNumeric() ? duration.value : std::numeric_limits<double>::infinity();
    if (item_->isRemote()) end = std::min(end, item_->loaded_);
    return end;
}

// The time is computed, not counted: base_ is the position at clock time since_. With base_ 10,
// rate 1.5 and 4 seconds elapsed it is 16, or 15 if runningEnd_ is 15. A clock that steps back
// counts as no time elapsed.
double Player::positionNow() const {
    if (!running_) return base_;
    const double elapsed = std::max(0.0, core::Clock::current() - since_);
    return std::min(base_ + elapsed * rate_, runningEnd_);
}

double Player::currentTime() const {
    return item_ ? positionNow() : 0;
}

// Settles the position reached so far, then decides whether the time moves and sets the one timer
// for its next edge. It must run after each change to the item, rate, position or loaded range,
// since the timer was set from the old values.
void Player::resettle() {
    const core::TimePoint now = core::Clock::current();
    // Must come first: it uses the old running_ and runningEnd_, which are replaced below.
    base_ = positionNow();
    since_ = now;
    const double end = playableEnd();
    const bool ready = item_ && item_->status() == ItemStatus::ReadyToPlay;
    const bool wasRunning = running_;
    running_ = ready && rate_ > 0 && base_ < end;
    if (running_ && !wasRunning) {
        // The time starts to move: the observers' ticks fall on its whole multiples from here.
        for (auto& o : observers_)
            armPeriodicObserver(*o, o->interval);
    }
    runningEnd_ = end;
    edgeTimer_.invalidate();
    const bool atDuration = ready && item_->duration().isNumeric() && base_ >= item_->duration().value;
    // Being at the end of the loaded media is a stall only short of the duration; at the duration
    // the item is simply over.
    if (ready && item_->isRemote()) item_->setBuffer(base_ >= end && !atDuration);
    if (ready && rate_ > 0 && atDuration) {
        // Already at the end of what can be played: reach it on the next turn, not inside the caller.
        std::weak_ptr<Player> weak = weak_from_this();
        edgeTimer_.start(0, false, [weak] {
            if (auto self = weak.lock()) self->onEdge();
        });
    } else if (running_ && std::isfinite(end)) {
        std::weak_ptr<Player> weak = weak_from_this();
        // Media seconds divided by the rate give clock seconds: from 10 to an end of 40 at rate
        // 1.5 the timer waits 20 seconds. An unlimited end needs no timer.
        edgeTimer_.start((end - base_) / rate_, false, [weak] {
            if (auto self = weak.lock()) self->onEdge();
        });
    }
}

void Player::onEdge() {
    if (!item_ || item_->status() != ItemStatus::ReadyToPlay) return;
    base_ = positionNow();
    since_ = core::Clock::current();
    const Time duration = item_->duration();
    if (duration.isNumeric() && base_ >= duration.value) {
        base_ = duration.value;
        running_ = false;
        rate_ = 0; // the player pauses at the end of its item
        auto item = item_;
        // Posted last, with the state already settled, because a handler may seek, restart or
        // replace the item. The local copy keeps the item alive throughout. Setting a rate again
        // without seeking back leads here once more.
        core::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification,
                                                       core::NotificationObject(item));
        return;
    }
    // Out of loaded media: the time waits for more (the item reports its empty buffer).
    resettle();
}

void Player::onItemChanged(const std::string& key) {
    // The buffer keys must stay out: resettle() itself posts them through setBuffer(), and
    // answering them would call it from within itself.
    if (key == kItemKeyStatus || key == kItemKeyLoadedTimeRanges) {
        if (item_ && item_->status() == ItemStatus::Failed) finishPendingSeek(false);
        resettle();
    }
}

// An earlier seek still pending completes as unfinished within this call. The new one completes on
// a later turn, unless another seek, a new item or a failure ends it first. If the item is not
// ready the position stays and the completion gets false.
void Player::seekToTime(double seconds, SeekCompletion completion) {
    finishPendingSeek(false);
    const bool ready = item_ && item_->status() == ItemStatus::ReadyToPlay;
    const uint64_t id = nextSeekId_++;
    pendingSeek_ = PendingSeek{id, std::move(completion)};
    if (ready && std::isfinite(seconds)) {
        const Time duration = item_->duration();
        // Held within the item: with a duration of 60, a seek to 75 goes to 60 and one to -5 goes
        // to 0.
        double target = std::max(0.0, seconds);
        if (duration.isNumeric()) target = std::min(target, duration.value);
        base_ = target;
        since_ = core::Clock::current();
        // Stopping first makes resettle() see the time start anew, so it arms the periodic
        // observers again from the target.
        running_ = false;
        if (item_->source_) item_->source_->seek(target);
        resettle();
    }
    std::weak_ptr<Player> weak = weak_from_this();
    core::RunLoop::current()->post([weak, id, ready] {
        auto self = weak.lock();
        // The id tells this seek from a later one, so a turn posted for a superseded seek does not
        // complete its successor.
        if (!self || !self->pendingSeek_ || self->pendingSeek_->id != id) return;
        self->finishPendingSeek(ready);
        // A paused player has no ticks armed, so this is how its observers learn the new position.
        if (ready) self->notifyObservers();
    });
}

void Player::finishPendingSeek(bool finished) {
    if (!pendingSeek_) return;
    // Taken out and cleared before the call, so that a completion which seeks again finds nothing
    // pending and its new seek is not wiped.
    auto completion = std::move(pendingSeek_->completion);
    pendingSeek_.reset();
    if (completion) completion(finished);
}

Player::TimeObserverToken Player::addPeriodicTimeObserver(double interval, TimeObserver observer) {
    if (!(interval > 0)) interval = 0.001; // also NaN
    auto entry = std::make_unique<PeriodicObserver>();
    entry->token = nextToken_++;
    entry->callback = std::move(observer);
    entry->interval = interval;
    const TimeObserverToken token = entry->token;
    // While the time stands still this arms nothing, and the first tick waits until resettle()
    // starts the time.
    armPeriodicObserver(*entry, interval);
    observers_.push_back(std::move(entry));
    return token;
}

void Player::armPeriodicObserver(PeriodicObserver& entry, double interval) {
    // The ticks fall on the item's timeline, at each whole multiple of the interval that the time reaches
    // (a one-second clock reads 00:01 when the picture is one second in, not one second after the
    // observer was added). One tick at a time: a tick that comes late is not made up, so an observer with
    // a very short interval on a busy loop cannot hold back the loop's other work. While the time stands
    // still nothing is armed; resettle() arms every observer again when it starts to move.
    entry.timer.invalidate();
    if (!running_ || !(rate_ > 0)) return;
    const double now = currentTime();
    // At 2.3 with an interval of 1 the next tick is at 3; at rate 2 the timer below waits 0.35
    // seconds. At 2.9999999 the tick at 3 counts as made, and the next is at 4.
    double next = (std::floor(now / interval) + 1) * interval;
    if (next - now < interval * 1e-6) next += interval; // a tick just made, give or take rounding
    std::weak_ptr<Player> weak = weak_from_this();
    // The timer keeps the token, not a reference to the entry, which may have been removed by the
    // time it fires.
    const TimeObserverToken token = entry.token;
    entry.timer.start((next - now) / rate_, false, [weak, token, interval] {
        auto self = weak.lock();
        if (!self || !self->running_) return;
        const auto find = [&] {
            return std::find_if(self->observers_.begin(), self->observers_.end(),
                                [token](const auto& o) { return o->token == token; });
        };
        auto found = find();
        if (found == self->observers_.end()) return;
        auto callback = (*found)->callback; // the callback may remove its own observer
        callback(self->currentTime());
        // Looked up again, since the callback may have changed the list and made the old iterator
        // invalid.
        found = find();
        if (found != self->observers_.end()) self->armPeriodicObserver(**found, interval);
    });
}

void Player::removeTimeObserver(TimeObserverToken token) {
    std::erase_if(observers_, [token](const auto& o) { return o->token == token; });
}

std::shared_ptr<const VideoFrame> Player::currentFrame() const {
    if (!item_ || !item_->source_ || item_->status() != ItemStatus::ReadyToPlay) return nullptr;
    return item_->source_->frameAt(positionNow());
}

void Player::setAudioSink(std::shared_ptr<AudioSink> sink) {
    audioSink_ = std::move(sink);
    // Forgetting the old format makes pumpAudio() open the new sink before its first write, even
    // if the format is the same.
    sinkRate_ = 0;
    sinkChannels_ = 0;
    if (item_) item_->setAudioEnabled(audioSink_ != nullptr);
    audioTimer_.invalidate();
    if (!audioSink_) return;
    std::weak_ptr<Player> weak = weak_from_this();
    audioTimer_.start(kAudioInterval, true, [weak] {
        if (auto self = weak.lock()) self->pumpAudio();
    });
}

void Player::pumpAudio() {
    if (!audioSink_ || !running_ || !item_ || !item_->source_) return;
    const SourceInfo& info = item_->sourceInfo();
    if (!info.hasAudio || info.sampleRate <= 0) return;
    audioBuffer_.clear();
    // A little ahead of the time, so that a sink with a device does not run dry between two turns.
    const double now = positionNow();
    const size_t frames =
        item_->source_->takeAudio(now - kAudioInterval, now + kAudioInterval + kAudioLead, audioBuffer_);
    if (frames == 0) return;
    // The sink is opened only when the format differs from the one it was last opened with. A
    // refused open leaves the recorded format unchanged, so the next turn with audio tries again.
    if (sinkRate_ != info.sampleRate || sinkChannels_ != info.channels) {
        if (!audioSink_->open(info.sampleRate, info.channels)) return;
        sinkRate_ = info.sampleRate;
        sinkChannels_ = info.channels;
    }
    (void)audioSink_->write(audioBuffer_.data(), frames);
}

void Player::notifyObservers() {
    // Walks a copy of the tokens, because callbacks may add or remove observers. One added during
    // the round is not called in it.
    std::vector<TimeObserverToken> tokens;
    for (const auto& o : observers_)
        tokens.push_back(o->token);
    for (auto token : tokens) {
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [token](const auto& o) { return o->token == token; });
        if (it == observers_.end()) continue; // removed by an earlier callback
        auto callback = (*it)->callback;
        callback(currentTime());
    }
}

} // namespace media
