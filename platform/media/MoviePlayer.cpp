#include "platform/media/MoviePlayer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"

namespace media {

namespace {

std::atomic<MoviePlayer::Loading>& defaultMovieLoading() {
    static std::atomic<MoviePlayer::Loading> loading{MoviePlayer::Loading::Decode};
    return loading;
}

struct Registry {
    std::mutex mutex;
    std::weak_ptr<MoviePlayer> last;
    std::optional<core::Error> failure;
};

Registry& registry() {
    static auto& r = *new Registry; // never destroyed: players reach it until the process ends
    return r;
}

bool hasPlayableScheme(const std::string& url) {
    std::string scheme;
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    for (char c : url.substr(0, colon))
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "file";
}

} // namespace

void MoviePlayer::setDefaultLoading(Loading loading) {
    defaultMovieLoading().store(loading);
}

MoviePlayer::Loading MoviePlayer::defaultLoading() {
    return defaultMovieLoading().load();
}

std::shared_ptr<MoviePlayer> MoviePlayer::create(std::string contentURL) {
    auto player = std::shared_ptr<MoviePlayer>(new MoviePlayer(std::move(contentURL)));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    player->injectedFailure_ = r.failure;
    r.last = player;
    return player;
}

std::shared_ptr<MoviePlayer> MoviePlayer::lastCreated() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.last.lock();
}

void MoviePlayer::setFailureForNewPlayers(std::optional<core::Error> error) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.failure = std::move(error);
}

MoviePlayer::MoviePlayer(std::string contentURL)
    : contentURL_(std::move(contentURL)), loading_(defaultLoading()) {}

void MoviePlayer::setContentURL(std::string url) {
    calls_.emplace_back("setContentURL");
    contentURL_ = std::move(url);
}

void MoviePlayer::setMovieSourceType(MovieSourceType type) {
    calls_.emplace_back("setMovieSourceType");
    sourceType_ = type;
}

void MoviePlayer::prepareToPlay() {
    calls_.emplace_back("prepareToPlay");
    if (prepared_) return;
    prepared_ = true;
    const uint64_t generation = generation_;
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    // The stream answers a turn later, after the notices of the calls made with this one (a play()).
    auto loop = core::RunLoop::current();
    loop->post([loop, weak, generation] {
        loop->post([weak, generation] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation || !self->prepared_) return;
            if (self->injectedFailure_) {
                self->fail(*self->injectedFailure_);
            } else if (!hasPlayableScheme(self->contentURL_)) {
                self->fail(
                    {kDomain, kErrorUnsupportedFormat, "cannot play the address " + self->contentURL_});
            } else if (self->loading_ == Loading::Decode) {
                self->startDecoding(generation);
            } else if (self->loadState_ == kMovieLoadStateUnknown) {
                self->setLoadState(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
            }
        });
    });
}

void MoviePlayer::play() {
    calls_.emplace_back("play");
    error_.reset();
    if (!prepared_) {
        prepareToPlay();
        calls_.pop_back(); // the implicit preparation is not the app's call
    }
    setPlaybackState(MoviePlaybackState::Playing);
    resettle();
}

void MoviePlayer::pause() {
    calls_.emplace_back("pause");
    if (playbackState_ == MoviePlaybackState::Playing) setPlaybackState(MoviePlaybackState::Paused);
    resettle();
}

void MoviePlayer::stop() {
    calls_.emplace_back("stop");
    ++generation_;
    prepared_ = false;
    unload();
    setPlaybackState(MoviePlaybackState::Stopped);
    setLoadState(kMovieLoadStateUnknown);
}

void MoviePlayer::simulateLoadState(uint32_t state) {
    if (!prepared_) return;
    setLoadState(state);
}

void MoviePlayer::simulateFailure(core::Error error) {
    if (!prepared_) return;
    fail(std::move(error));
}

void MoviePlayer::fail(core::Error error) {
    ++generation_;
    prepared_ = false;
    unload();
    error_ = error;
    setPlaybackState(MoviePlaybackState::Stopped);
    setLoadState(kMovieLoadStateUnknown);
    postLater(kMoviePlayerPlaybackDidFinishNotification, std::move(error));
}

void MoviePlayer::setLoadState(uint32_t state) {
    if (state == loadState_) return;
    loadState_ = state;
    postLater(kMoviePlayerLoadStateDidChangeNotification);
}

void MoviePlayer::setPlaybackState(MoviePlaybackState state) {
    if (state == playbackState_) return;
    playbackState_ = state;
    postLater(kMoviePlayerPlaybackStateDidChangeNotification);
}

void MoviePlayer::postLater(const char* name, std::optional<core::Error> error,
                            std::optional<MovieFinishReason> reason) {
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    std::string notificationName = name;
    core::RunLoop::current()->post([weak, notificationName, error, reason] {
        auto self = weak.lock();
        if (!self) return;
        if (!error && reason) {
            core::Json info = {{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, int(*reason)}};
            core::NotificationCenter::defaultCenter().post(notificationName, core::NotificationObject(self),
                                                           std::move(info));
            return;
        }
        if (!error) {
            core::NotificationCenter::defaultCenter().post(notificationName, core::NotificationObject(self));
            return;
        }
        core::Json info = {
            {kMoviePlayerPlaybackDidFinishReasonUserInfoKey, int(MovieFinishReason::PlaybackError)},
            {"error", error->message}};
        core::NotificationCenter::defaultCenter().post(notificationName, core::NotificationObject(self),
                                                       std::move(info), *error);
    });
}

// ---- decoded streams ----

void MoviePlayer::startDecoding(uint64_t generation) {
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    auto loop = core::RunLoop::current();
    // Each answer of the worker is dropped when the stream it belongs to was stopped meanwhile.
    auto onMain = [weak, loop, generation](std::function<void(MoviePlayer&)> task) {
        loop->post([weak, generation, task = std::move(task)] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation || !self->prepared_) return;
            task(*self);
        });
    };
    FfmpegSource::Listener listener;
    listener.opened = [onMain](const SourceInfo& info) {
        onMain([info](MoviePlayer& self) {
            self.info_ = info;
            self.opened_ = true;
            self.setLoadState(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
            self.updateFeeder();
            self.resettle();
        });
    };
    unload();
    auto progress = std::make_shared<Progress>();
    // Every piece read moves the shared end; the player's thread hears of it only when it waits for it.
    listener.loaded = [onMain, progress](double, double end) {
        {
            std::lock_guard lock(progress->mutex);
            if (end > progress->end.load()) progress->end.store(end);
        }
        progress->changed.notify_all();
        if (progress->waiting.exchange(false)) onMain([](MoviePlayer& self) { self.resettle(); });
    };
    listener.ended = [onMain] {
        onMain([](MoviePlayer& self) {
            self.sourceEnded_ = true;
            self.resettle();
        });
    };
    listener.failed = [onMain](core::Error error) {
        onMain([error](MoviePlayer& self) { self.fail(error); });
    };
    progress_ = progress;
    source_ = FfmpegSource::start(contentURL_, std::move(listener));
    source_->setAudioEnabled(true);
}

void MoviePlayer::setAudioSink(std::shared_ptr<AudioSink> sink) {
    if (sink == audioSink_) return;
    audioSink_ = std::move(sink);
    updateFeeder();
    resettle();
}

void MoviePlayer::updateFeeder() {
    feeder_.reset();
    if (!source_ || !opened_ || !info_.hasAudio || info_.sampleRate <= 0) return;
    if (!audioSink_ && !defaultSink_) defaultSink_ = makeDefaultSink();
    feeder_ = std::make_unique<MovieAudioFeeder>(
        *source_, audioSink_ ? audioSink_ : defaultSink_, info_.sampleRate, info_.channels,
        std::shared_ptr<const std::atomic<double>>(progress_, &progress_->end));
}

bool MoviePlayer::waitUntilLoaded(double seconds, std::chrono::milliseconds timeout) const {
    auto progress = progress_;
    if (!progress) return false;
    std::unique_lock lock(progress->mutex);
    return progress->changed.wait_for(lock, timeout, [&] { return progress->end.load() >= seconds; });
}

bool MoviePlayer::waitUntilAudioFed(double seconds, std::chrono::milliseconds timeout) const {
    return feeder_ && feeder_->waitUntilFed(seconds, timeout);
}

bool MoviePlayer::waitUntilAudioDecoded(double seconds, std::chrono::milliseconds timeout) const {
    return source_ && source_->waitForAudio(seconds, timeout);
}

void MoviePlayer::unload() {
    feeder_.reset(); // before the source it reads
    source_.reset(); // interrupts reading and joins the worker
    progress_.reset();
    edgeTimer_.invalidate();
    info_ = {};
    opened_ = false;
    sourceEnded_ = false;
    loadedEnd_ = 0;
    base_ = 0;
    since_ = core::Clock::current();
    running_ = false;
}

double MoviePlayer::positionNow() const {
    if (!running_) return base_;
    const double elapsed = std::max(0.0, core::Clock::current() - since_);
    return std::min(base_ + elapsed, loadedEnd_);
}

double MoviePlayer::currentPlaybackTime() const {
    return positionNow();
}

void MoviePlayer::resettle() {
    if (!source_) return;
    // The time ran up to what the worker has read by now (a timer that fired late still sees it all).
    loadedEnd_ = std::max(loadedEnd_, progress_->end.load());
    base_ = positionNow();
    since_ = core::Clock::current();
    edgeTimer_.invalidate();
    const bool playing = playbackState_ == MoviePlaybackState::Playing;
    running_ = opened_ && playing && base_ < loadedEnd_;
    if (feeder_) feeder_->setTimeline({running_, base_, since_});
    if (!opened_ || !playing) return;
    if (base_ >= loadedEnd_ && !sourceEnded_) {
        // At the end of what was read: the worker posts when it reads more. Had it read more meanwhile, it
        // may have seen no one waiting: look again on the next turn, as its post would.
        progress_->waiting.store(true);
        if (progress_->end.load() > loadedEnd_ && progress_->waiting.exchange(false)) {
            std::weak_ptr<MoviePlayer> weak = weak_from_this();
            core::RunLoop::current()->post([weak, generation = generation_] {
                auto self = weak.lock();
                if (self && self->generation_ == generation && self->prepared_) self->resettle();
            });
        }
    }
    if (base_ >= loadedEnd_) {
        if (sourceEnded_) {
            // The whole stream was played.
            ++generation_;
            prepared_ = false;
            unload();
            setPlaybackState(MoviePlaybackState::Stopped);
            setLoadState(kMovieLoadStateUnknown);
            postLater(kMoviePlayerPlaybackDidFinishNotification, std::nullopt,
                      MovieFinishReason::PlaybackEnded);
            return;
        }
        // Before the first read is reported the stream only just opened: that is not a stall.
        if (loadedEnd_ > 0 && !(loadState_ & kMovieLoadStateStalled)) {
            setLoadState(kMovieLoadStatePlayable | kMovieLoadStateStalled);
        }
        return;
    }
    if ((loadState_ & kMovieLoadStateStalled) && (sourceEnded_ || loadedEnd_ >= base_ + kResumeAhead)) {
        setLoadState(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK);
    } else if (loadState_ & kMovieLoadStateStalled) {
        // Still short of the stretch that ends a stall: hear of each piece read until it is there.
        progress_->waiting.store(true);
    }
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    edgeTimer_.start(loadedEnd_ - base_, false, [weak] {
        if (auto self = weak.lock()) self->resettle();
    });
}

} // namespace media
