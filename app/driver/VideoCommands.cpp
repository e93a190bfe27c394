#include "app/driver/VideoCommands.h"

#include <sstream>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/VideoPlayerView.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

// The story list kind the command mode hands the facade (a plain list, not the local library's).
constexpr int32_t kCommandStoryType = 2;

std::shared_ptr<ui::ViewController> hostPage() {
    auto nav = MWHelper::selectedNavigationController();
    return nav ? nav->topViewController() : nullptr;
}

CommandMode::Reply playVideoStory(const std::shared_ptr<MWAStory>& story) {
    if (!story->isVideoItem() || story->highVideoDownLoadUrl().value_or("").empty()) {
        return {false, "story " + story->storyIDText() + " has no video"};
    }
    const int before = ClipDeck::shared() ? ClipDeck::shared()->playCount() : 0;
    MWPlayerHelper::playStories({story}, story, kCommandStoryType, hostPage(), true);
    auto deck = ClipDeck::shared();
    if (!deck || deck->playCount() == before) {
        return {false, "the video player did not start (the day's eye-care limit?)"};
    }
    CommandMode::layoutAll();
    return {};
}

} // namespace

std::string describeVideoPlayer() {
    auto deck = ClipDeck::shared();
    if (!deck || !deck->lastRequest()) {
        return "video: none";
    }
    std::ostringstream out;
    const char* state = deck->videoHasQuit() ? "quit"
                        : deck->isPlaying()  ? "playing"
                        : deck->loadFailed() ? "failed"
                        : deck->videoPlayer() && deck->videoPlayer()->currentItem() &&
                                deck->videoPlayer()->currentItem()->status() == media::ItemStatus::ReadyToPlay
                            ? "paused"
                            : "loading";
    out << "video " << deck->videoID() << " \"" << core::escapeControlCharacters(deck->title()) << "\" "
        << state;
    if (auto view = deck->videoPlayerView()) {
        out << " " << view->currentPositionLabel()->text();
        out << (deck->isFullScreen() ? " fullscreen" : " embedded");
        out << (view->playerControlBar()->alpha() > 0 ? " controls-shown" : " controls-hidden");
    }
    if (deck->playList()) {
        out << " entry " << deck->playingStoryIndex() + 1 << "/" << deck->playList()->size();
    }
    return out.str();
}

CommandMode::Reply openVideoCommand(const std::string& arg) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto id = CommandMode::parseIndex(arg, UINT32_MAX);
    if (!id) {
        return {false, "open video: " + id.error().message};
    }
    auto stories = CommandMode::fetchStories({*id});
    if (!stories) {
        return {false, "open video: " + stories.error().message};
    }
    if (stories->empty()) {
        return {false, "open video: no story " + arg};
    }
    return playVideoStory(stories->front());
}

CommandMode::Reply videoCommand(const std::string& args, std::ostream& out) {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::istringstream in(args);
    std::string sub;
    in >> sub;
    if (sub.empty()) {
        out << describeVideoPlayer() << "\n";
        return {};
    }
    if (sub == "url") {
        std::string address;
        in >> address;
        std::string title;
        std::getline(in >> std::ws, title);
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0 &&
            address.rfind("file://", 0) != 0) {
            return {false, "video url: an http, https or file address is needed"};
        }
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(0);
        story->setName(title.empty() ? std::string("video") : title);
        story->setIsVideo(true);
        story->setHstory(address);
        return playVideoStory(story);
    }
    auto deck = ClipDeck::shared();
    if (!deck || !deck->lastRequest() || deck->videoHasQuit()) {
        return {false, "video " + sub + ": no video is on"};
    }
    if (sub == "full") {
        if (deck->isEducation()) {
            deck->bigBtnClicked();
        } else {
            deck->fullScreenButtonHandler();
        }
    } else if (sub == "controls") {
        std::string how;
        in >> how;
        if (how.empty() || how == "show") {
            deck->showControls();
        } else if (how == "hide") {
            deck->hideControlsAnimated(true);
        } else {
            return {false, "video controls: show or hide"};
        }
    } else if (sub == "next") {
        deck->playNext();
    } else if (sub == "prev" || sub == "previous") {
        deck->playPrevious();
    } else if (sub == "pause") {
        deck->pauseEducationButton();
    } else if (sub == "play") {
        if (!deck->isPlaying()) deck->playBtnClicked();
    } else if (sub == "quit") {
        deck->quitVideoClicked();
    } else {
        return {false, "video: unknown \"" + sub + "\" (help lists them)"};
    }
    CommandMode::layoutAll();
    return {};
}
