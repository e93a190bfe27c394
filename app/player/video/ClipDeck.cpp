#include "app/player/video/ClipDeck.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"

namespace {
// Made by the first video and kept for the process (tests forget it between cases).
std::shared_ptr<ClipDeck>& clipDeckInstance() {
    static auto* held = new std::shared_ptr<ClipDeck>();
    return *held;
}
} // namespace

std::shared_ptr<ClipDeck> ClipDeck::videoPlayerWithContainingViewController(
    const std::shared_ptr<ui::ViewController>& containingViewController,
    const std::shared_ptr<ui::View>& optionalTopView, bool hideTopViewWithControls) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& deck = clipDeckInstance();
    if (!deck) {
        deck = std::make_shared<ClipDeck>();
    }
    deck->containingViewController_ = containingViewController;
    deck->topView_ = optionalTopView;
    deck->hideTopViewWithControls_ = hideTopViewWithControls;
    return deck;
}

std::shared_ptr<ClipDeck> ClipDeck::shared() {
    return clipDeckInstance();
}

void ClipDeck::destroyForTesting() {
    clipDeckInstance().reset();
}

void ClipDeck::playVideoWithTitle(const std::optional<std::string>& title,
                                  const std::optional<std::string>& url, const std::string& videoID,
                                  const std::optional<std::string>& shareURL, bool isStreaming,
                                  bool playInFullScreen) {
    lastRequest_ = VideoRequest{title, url, videoID, shareURL, isStreaming, playInFullScreen};
    isPlaying_ = true;
    isFullScreen_ = playInFullScreen;
    ++playCount_;
    core::NotificationCenter::defaultCenter().post(kEducationAudioStopNotification);
}

void ClipDeck::pauseEducationButton(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = false;
}

void ClipDeck::bigBtnClicked(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isClickBigButton_ = true;
    isFullScreen_ = true;
}

void ClipDeck::quitVideoClicked(const std::shared_ptr<void>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isPlaying_ = false;
    isFullScreen_ = false;
    if (auto d = delegate()) {
        d->videoQuit();
    }
}
