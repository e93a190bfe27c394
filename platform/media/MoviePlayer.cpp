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
            self.resettle();
        });
    };
    listener.loaded = [onMain](double, double end) {
        onMain([end](MoviePlayer& self) {
            self.loadedEnd_ = std::max(self.loadedEnd_, end);
            self.resettle();
        });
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
    unload();
    source_ = FfmpegSource::start(contentURL_, std::move(listener));
    source_->setAudioEnabled(true);
    std::weak_ptr<MoviePlayer> self = weak_from_this();
    audioTimer_.start(kAudioInterval, true, [self] {
        if (auto p = self.lock()) p->pumpAudio();
    });
}

void MoviePlayer::unload() {
    source_.reset(); // interrupts reading and joins the worker
    edgeTimer_.invalidate();
    audioTimer_.invalidate();
    info_ = {};
    opened_ = false;
    sourceEnded_ = false;
    loadedEnd_ = 0;
    base_ = 0;
    since_ = core::Clock::current();
    running_ = false;
    sinkRate_ = 0;
    sinkChannels_ = 0;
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
    base_ = positionNow();
    since_ = core::Clock::current();
    edgeTimer_.invalidate();
    const bool playing = playbackState_ == MoviePlaybackState::Playing;
    running_ = opened_ && playing && base_ < loadedEnd_;
    if (!opened_ || !playing) return;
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
    }
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    edgeTimer_.start(loadedEnd_ - base_, false, [weak] {
        if (auto self = weak.lock()) self->resettle();
    });
}

void MoviePlayer::pumpAudio() {
    if (!source_ || !running_) return;
    const double now = positionNow();
    audioBuffer_.clear();
    const size_t frames = source_->takeAudio(now - kAudioInterval, now + 2 * kAudioInterval, audioBuffer_);
    if (frames == 0 || !audioSink_ || info_.sampleRate <= 0) return;
    if (sinkRate_ != info_.sampleRate || sinkChannels_ != info_.channels) {
        if (!audioSink_->open(info_.sampleRate, info_.channels)) return;
        sinkRate_ = info_.sampleRate;
        sinkChannels_ = info_.channels;
    }
    (void)audioSink_->write(audioBuffer_.data(), frames);
}

} // namespace media
