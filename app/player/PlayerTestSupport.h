#pragma once
// Helpers shared by the player's tests that play real stories on a manual clock and reset the
// process-wide players between cases. Tests that also stand on the root's tab bar reset it with them
// through app/player/wired/PlayerTestSupport.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/video/ClipDeck.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/media/NowPlaying.h"

namespace player_testing {

// A story named `name` whose information is fresh, so the player does not ask the server for it again; it
// has no files and no addresses until the caller gives it some.
inline std::shared_ptr<MWAStory> freshStory(int64_t id, const std::string& name) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName(name);
    s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
    return s;
}

// Advances the manual clock in small steps, running the main loop, until pred() holds (bounded by real
// time; false when it did not happen).
// `clock` is a core::ManualClock or a scope that installs one (anything with advance(seconds)).
template <typename Clock> bool playUntil(Clock& clock, const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto loop = core::RunLoop::main();
    while (std::chrono::steady_clock::now() < deadline) {
        if (loop->runUntil(pred, std::chrono::milliseconds(5))) {
            return true;
        }
        clock.advance(0.05);
    }
    return pred();
}

// Forgets every process-wide player object of the player's floor (facade, video player, shared story
// player, registry, sleep timer, radio, container guards, now-playing centre).
inline void resetFloorPlayers() {
    MWPlayerHelper::resetForTesting();
    ClipDeck::destroyForTesting();
    MWStoryPlayerAction::clearPlayer();
    MWPlayerManager::destroySharedInstance();
    MWAlarm::destorySharedInstance();
    MWRadioManager::destroyInstance();
    MWPlayingViewController::resetProcessState();
    media::NowPlayingInfoCenter::destroyInstance();
}

} // namespace player_testing
