/*
 * Keeps one kind of work running behind a crawl, a playlist or a download queue, and separately
 * scans the app's windows for views that show an error. The shared player and the download engine
 * hold the live state; the object keeps just its phase and the stories it has fetched. So
 * running() asks those shared objects afresh on every call, and keepUp() acts when the answer is
 * no. The error scan is static and depends on neither the phase nor start().
 */
#include "app/driver/CrawlerBackground.h"

#include <algorithm>
#include <atomic>

#include "app/driver/CommandMode.h"
#include "app/driver/CrawlerViews.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// Album 20010's first stories: enough for hours of the crawl's clock, in one request.
constexpr uint32_t kStreamedFirst = 200000;
// With the first id above this gives 200000 to 200099.
constexpr uint32_t kStreamedCount = 100;
// Spoken stories of an album the crawl's start does not show.
constexpr uint32_t kDownloadedFirst = 200444;
constexpr uint32_t kDownloadedCount = 4;
// Real seconds the story servant's answer is waited for (the clock standing still).
constexpr double kFetchSeconds = 20;

// Loading counts as running, so a story still waiting for its data is not started a second time.
bool backgroundPlaysOrLoads(const MWStoryPlayerAction& player) {
    return player.state() == MWStoryPlayerAction::StatePlaying ||
           player.state() == MWStoryPlayerAction::StateLoading;
}

void backgroundCollectErrors(const ui::ViewPtr& view, std::vector<CrawlerBackground::ErrorView>& out) {
    // Returning here drops the whole subtree: a visible label inside a hidden or nearly
    // transparent parent is not reported.
    if (!view || view->isHidden() || view->alpha() < 0.01) {
        return;
    }
    if (auto error = std::dynamic_pointer_cast<MWNewErrorView>(view)) {
        out.push_back({error->label() ? error->label()->text() : std::string("MWNewErrorView"),
                       crawler::viewPath(*view)});
        // Its subviews are not visited, so the label's text is not reported again as a plain text.
        return;
    }
    for (const auto& text : ui::TestDriver::textsOf(*view)) {
        if (CrawlerBackground::isErrorText(text)) {
            out.push_back({text, crawler::viewPath(*view)});
            // One entry per view, however many of its texts match; its subviews are still searched
            // below.
            break;
        }
    }
    for (const auto& sub : view->subviews()) {
        backgroundCollectErrors(sub, out);
    }
}

} // namespace

std::vector<uint32_t> CrawlerBackground::streamedStories() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kStreamedCount; ++i) {
        ids.push_back(kStreamedFirst + i);
    }
    return ids;
}

std::vector<uint32_t> CrawlerBackground::downloadedStories() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kDownloadedCount; ++i) {
        ids.push_back(kDownloadedFirst + i);
    }
    return ids;
}

std::string CrawlerBackground::start() {
    std::string why;
    switch (phase_) {
    case CrawlPhase::Plain:
        return {};
    case CrawlPhase::Streaming:
        // The bool can be ignored: each failure writes a fixed prefix into why, so an empty string
        // means the work was started.
        startStreaming(why);
        return why;
    case CrawlPhase::Downloading:
        queueDownloads(why);
        return why;
    }
    return {};
}

bool CrawlerBackground::startStreaming(std::string& why) {
    // The list is fetched once and reused, so a later restart needs no request. A failed fetch
    // leaves it empty and the next call asks again.
    if (streamed_.empty()) {
        auto list = CommandMode::fetchStories(streamedStories(), kFetchSeconds);
        if (!list) {
            why = "the streamed stories: " + list.error().message;
            return false;
        }
        streamed_ = std::move(*list);
    }
    // As a person's tap on a row does, without raising the playing page: the playing page takes the list
    // (it shows what plays when the crawl opens it) and the shared player plays it.
    auto player = MWStoryPlayerAction::sharedPlayer();
    if (auto playing = MWPlayerHelper::sharedPlayingController()) {
        playing->playStories(streamed_, 0);
    } else {
        player->setPlaylist(streamed_, 0, false);
    }
    player->play();
    return true;
}

bool CrawlerBackground::queueDownloads(std::string& why) {
    auto reply = CommandMode::downloadStories(downloadedStories(), kFetchSeconds);
    if (!reply.ok) {
        why = "the downloaded stories: " + reply.reason;
        return false;
    }
    return true;
}

bool CrawlerBackground::running() const {
    switch (phase_) {
    case CrawlPhase::Plain:
        return true;
    case CrawlPhase::Streaming:
        return backgroundPlaysOrLoads(*MWStoryPlayerAction::sharedPlayer());
    case CrawlPhase::Downloading: {
        // No engine yet is taken as nothing running.
        auto engine = MWDownLoadManager::existingInstance();
        if (!engine) {
            return false;
        }
        const auto ids = downloadedStories();
        for (const auto& story : engine->downLoadingStorys()) {
            // The engine may list other downloads too; only ids 200444 to 200447 count.
            const bool ours =
                std::find(ids.begin(), ids.end(), static_cast<uint32_t>(story->storyID())) != ids.end();
            if (ours && (story->state() == MWDownLoadManager::kStateDownloading ||
                         story->state() == MWDownLoadManager::kStateWaiting)) {
                // One unfinished story is enough: with 200444 done and 200445 waiting, the phase
                // still runs.
                return true;
            }
        }
        return false;
    }
    }
    return true;
}

// False covers three cases: the work runs already, another player has the sound, or a request
// failed. The text in why is not passed on.
bool CrawlerBackground::keepUp() {
    if (running()) {
        return false;
    }
    std::string why;
    if (phase_ == CrawlPhase::Streaming) {
        // Another player has the sound (the live radio, a course's audio, a good-sound record): the story
        // waits for it, as it would for a person.
        if (MWPlayerHelper::isOtherPlayerWorking()) {
            return false;
        }
        auto player = MWStoryPlayerAction::sharedPlayer();
        // Paused is checked first because resume() goes on within the story; a stopped player with
        // a list gets play(), and an empty list is set up from its first story.
        if (player->state() == MWStoryPlayerAction::StatePaused) {
            player->resume();
        } else if (!player->playlist().empty()) {
            player->play();
        } else {
            return startStreaming(why);
        }
        return true;
    }
    // The queue ended: its stories are taken out of the local stories (on the work queue, as the local
    // stories screen deletes) and queued again.
    auto engine = MWDownLoadManager::sharedInstance();
    // Removal takes story objects, not ids, so they are fetched once and kept. A failed fetch
    // returns before anything is removed.
    if (downloaded_.empty()) {
        auto fetched = CommandMode::fetchStories(downloadedStories(), kFetchSeconds);
        if (!fetched) {
            return false;
        }
        downloaded_ = std::move(*fetched);
    }
    // Shared ownership matters because the wait below can time out: a completion that comes later
    // still writes to a living flag.
    auto removed = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [engine, ours = downloaded_] { engine->removeStoryArrayFromLocal(ours); },
        [removed] { *removed = true; }));
    // Waits at most 20 * 1000 = 20000 ms, turning the main loop meanwhile instead of blocking it.
    core::RunLoop::main()->runUntil([removed] { return removed->load(); },
                                    std::chrono::milliseconds(static_cast<int64_t>(kFetchSeconds * 1000)));
    return queueDownloads(why);
}

std::string CrawlerBackground::describe() {
    std::string library = CommandMode::describeLibrary();
    // Line breaks become semicolons to keep the report on one line: "a\nb" turns into "a;b".
    std::replace(library.begin(), library.end(), '\n', ';');
    return CommandMode::describePlayer() + "; " + library;
}

bool CrawlerBackground::isErrorText(const std::string& text) {
    static const char* const kPhrases[] = {"网络信息读取失败", "当前无网络",    "网络读取失败",
                                           "网络错误",         "列表拉取失败",  "网络不给力",
                                           "加载失败",         "请检查您的网络"};
    // A phrase may stand anywhere in the text: "视频加载失败，请检查网络后重试" matches through "加载失败", while
    // "当前是2G/3G网络" contains no whole phrase and does not.
    return std::any_of(std::begin(kPhrases), std::end(kPhrases),
                       [&text](const char* phrase) { return text.find(phrase) != std::string::npos; });
}

// Nothing is merged: two labels with the same text give two entries, each with its own path.
std::vector<CrawlerBackground::ErrorView> CrawlerBackground::errorViews() {
    std::vector<ErrorView> out;
    for (const auto& window : ui::Application::shared().windows()) {
        if (window && !window->isHidden()) {
            backgroundCollectErrors(window, out);
        }
    }
    return out;
}
