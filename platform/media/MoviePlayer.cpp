#include "platform/media/MoviePlayer.h"

#include <cctype>
#include <mutex>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"

namespace media {

namespace {

struct Registry {
    std::mutex mutex;
    std::weak_ptr<MoviePlayer> last;
    std::optional<core::Error> failure;
};

Registry& registry() {
    static Registry r;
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

MoviePlayer::MoviePlayer(std::string contentURL) : contentURL_(std::move(contentURL)) {}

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
}

void MoviePlayer::pause() {
    calls_.emplace_back("pause");
    if (playbackState_ == MoviePlaybackState::Playing) setPlaybackState(MoviePlaybackState::Paused);
}

void MoviePlayer::stop() {
    calls_.emplace_back("stop");
    ++generation_;
    prepared_ = false;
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

void MoviePlayer::postLater(const char* name, std::optional<core::Error> error) {
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    std::string notificationName = name;
    core::RunLoop::current()->post([weak, notificationName, error] {
        auto self = weak.lock();
        if (!self) return;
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

} // namespace media
