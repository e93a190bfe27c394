#include "app/driver/CrawlerSettle.h"

#include <atomic>

#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/stream/AudioModel.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

using SettleSteadyClock = std::chrono::steady_clock;

void settleLayoutWindows() {
    for (auto& w : ui::Application::shared().windows()) {
        w->layoutIfNeeded();
    }
}

bool settleAnimating(const ui::View& view) {
    for (int p = 0; p <= 4; ++p) {
        if (ui::Animator::shared().presentation(view, static_cast<ui::ViewProperty>(p))) {
            return true;
        }
    }
    for (const auto& key : view.layer().animationKeys()) {
        // Keyed animations that repeat for ever, or stay when done, never end by themselves.
        auto animation = view.layer().animationForKey(key);
        if (animation && animation->isRemovedOnCompletion() && animation->totalDuration()) {
            return true;
        }
    }
    return false;
}

bool settleStoryPlaysOrLoads() {
    const auto state = MWStoryPlayerAction::sharedPlayer()->state();
    return state == MWStoryPlayerAction::StatePlaying || state == MWStoryPlayerAction::StateLoading;
}

// The first busy thing found in the tree: an animated view, or a navigation controller in a transition.
std::string settleBusyIn(const ui::View& view, bool withAnimations) {
    if (withAnimations && settleAnimating(view)) {
        return "animation of " + view.className();
    }
    if (auto controller = view.viewController()) {
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller);
            nav && nav->isTransitioning()) {
            return "navigation transition";
        }
    }
    for (const auto& sub : view.subviews()) {
        if (auto busy = settleBusyIn(*sub, withAnimations); !busy.empty()) {
            return busy;
        }
    }
    return {};
}

// Work that goes on in real time, outside the main loop: HTTP requests (another process answers them).
bool settleWaitingOutside() {
    return net::HttpClient::shared().activeCount() > 0;
}

} // namespace

bool CrawlSettler::storyFeederSettled() {
    const auto& model = MWStoryPlayerAction::sharedPlayer()->audioModel();
    return !model || model->isFeederSettled();
}

bool CrawlSettler::waitForStoryFeeder(SettleSteadyClock::time_point deadline) {
    // The story player's feeding thread and output run on their own threads, paced by the clock: after
    // each move of the clock they are waited for, the clock standing still, and what they posted to the
    // main loop runs, before the app is looked at. Whether the app looks busy then depends on the clock
    // alone, not on how soon those threads ran.
    if (!keepStoryPlaying_) {
        return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SettleSteadyClock::now());
    return core::RunLoop::main()->runUntil([] { return storyFeederSettled(); },
                                           std::max(left, std::chrono::milliseconds(1)));
}

CrawlSettler::CrawlSettler(double clockBudget, double wallBudget)
    : clock_(std::dynamic_pointer_cast<core::ManualClock>(core::Clock::shared())), clockBudget_(clockBudget),
      wallBudget_(wallBudget) {}

std::string CrawlSettler::busyNow(bool withAnimations) {
    if (size_t active = net::HttpClient::shared().activeCount(); active > 0) {
        return std::to_string(active) + " HTTP request(s)";
    }
    if (MWStoryPlayerAction::sharedPlayer()->state() == MWStoryPlayerAction::StateLoading) {
        return "the story player loading";
    }
    if (ui::Application::shared().isIgnoringInteractionEvents()) {
        return "interaction events ignored";
    }
    for (const auto& window : ui::Application::shared().windows()) {
        if (auto busy = settleBusyIn(*window, withAnimations); !busy.empty()) {
            return busy;
        }
    }
    return {};
}

bool CrawlSettler::drainWorkQueue(SettleSteadyClock::time_point deadline) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SettleSteadyClock::now());
    return core::RunLoop::main()->runUntil([done] { return done->load(); },
                                           std::max(left, std::chrono::milliseconds(1)));
}

void CrawlSettler::advance() {
    if (clock_) {
        clock_->advance(kStep);
    }
}

CrawlSettler::Result CrawlSettler::settle(double minimum) {
    using Millis = std::chrono::milliseconds;
    auto loop = core::RunLoop::main();
    auto started = SettleSteadyClock::now();
    auto deadline = started + Millis(static_cast<int64_t>(wallBudget_ * 1000));
    // Real time left for waiting on outside work with the clock standing still, in all, for this settle:
    // work that keeps coming back (a retry loop) must not hold the clock for ever.
    auto patience =
        std::chrono::duration_cast<SettleSteadyClock::duration>(std::chrono::duration<double>(kHttpPatience));
    Result result;
    int quietChecks = 0;
    double animationAlone = 0;
    bool queueDrained = false;
    for (;;) {
        if (result.clockSeconds >= clockBudget_ || SettleSteadyClock::now() > deadline) {
            if (result.busy.empty()) {
                result.busy = "nothing in particular (real-time bound)";
            }
            result.wallSeconds = std::chrono::duration<double>(SettleSteadyClock::now() - started).count();
            return result;
        }
        if (!waitForStoryFeeder(deadline)) {
            result.busy = "the story player's feeding thread";
            continue;
        }
        loop->runUntilIdle();
        settleLayoutWindows();
        if (watch_) {
            watch_();
        }
        // Playback limits the download queue's transfers to a trickle measured on the clock (its
        // streaming limit): with it, how far a download got would depend on how far the manual clock
        // moved while the network thread ran, and no two crawls would agree. The crawl lifts it.
        if (auto engine = MWDownLoadManager::existingInstance();
            engine && engine->isThrottledForStreaming()) {
            engine->setThrottledForStreaming(false);
        }
        // Stories do not play in the crawl: a story player's feeding thread runs in real time and would
        // fall behind a clock that jumps ahead (the story then loads for ever, and when it catches up
        // depends on the machine). A story that starts is paused as a person's tap on pause would. The
        // streaming crawl keeps the shared story player's story and waits for its feeder instead; other
        // players (a course's, the radio's) are paused all the same.
        if (MWPlayerHelper::isCurrentPlaying() && !(keepStoryPlaying_ && settleStoryPlaysOrLoads())) {
            MWPlayerHelper::pause();
        }
        if (settleWaitingOutside()) {
            quietChecks = 0;
            queueDrained = false;
            result.busy = busyNow(true);
            // Replies come from another process and decoding from another thread, in real time: they are
            // waited for with the clock standing still, so that what the app does meanwhile on the clock
            // does not depend on how fast they come. Once the patience is spent the clock moves on with
            // them (they may wait for the clock themselves: a retry, a shared bandwidth limit).
            if (patience.count() > 0) {
                auto waitStart = SettleSteadyClock::now();
                auto wait = std::min(patience, deadline - waitStart);
                bool cleared = loop->runUntil([] { return !settleWaitingOutside(); },
                                              std::max(std::chrono::duration_cast<Millis>(wait), Millis(1)));
                patience -= SettleSteadyClock::now() - waitStart;
                if (cleared) {
                    continue;
                }
            } else {
                loop->runUntil([] { return !settleWaitingOutside(); }, Millis(20));
            }
        } else if (auto busy = busyNow(animationAlone < kEndlessAnimation); !busy.empty()) {
            bool onlyAnimation = busyNow(false).empty();
            animationAlone = onlyAnimation ? animationAlone + kStep : 0;
            quietChecks = 0;
            queueDrained = false;
            result.busy = busy;
        } else {
            if (!queueDrained) {
                // The queue's completions run on the main loop and may start requests: look again after.
                if (!drainWorkQueue(deadline)) {
                    result.busy = "the serial work queue";
                    result.wallSeconds =
                        std::chrono::duration<double>(SettleSteadyClock::now() - started).count();
                    return result;
                }
                queueDrained = true;
                continue;
            }
            if (++quietChecks * kStep > kQuiet && result.clockSeconds >= minimum) {
                result.settled = true;
                result.wallSeconds =
                    std::chrono::duration<double>(SettleSteadyClock::now() - started).count();
                return result;
            }
        }
        advance();
        result.clockSeconds += kStep;
    }
}
