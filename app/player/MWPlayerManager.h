#pragma once
// MWPlayerManager: the registry of the special play pages (riddle, contest entry, local recording). It
// remembers which one is active and the id of the story or record now playing, which lists compare with
// through MWUtilityClass::isPlayingStory / isPlayingRecord.
//
// Thread contract: the singleton may be reached from any thread; the ids are guarded by a lock so that
// lists on other threads may read them while the player sets them on the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class MWPlayerManager {
public:
    // The active special page.
    enum PlayMode : int32_t {
        PlayModeNone = 0,
        PlayModeRiddle = 3,
        PlayModeContestEntry = 6,
        PlayModeRecord = 7
    };

    // Created on first use.
    static std::shared_ptr<MWPlayerManager> sharedInstance();

    int32_t controler_play_mode() const;
    void setControler_play_mode(int32_t mode);
    // The id of the story, record or entry now playing in any player; nothing when none.
    std::optional<std::string> playingStoryId() const;
    void setPlayingStoryId(std::optional<std::string> id);
    // The id of the record now playing; nothing when none.
    std::optional<std::string> playingRecordId() const;
    void setPlayingRecordId(std::optional<std::string> id);

    MWPlayerManager() = default;

private:
    mutable std::mutex mutex_;
    int32_t playMode_ = PlayModeNone;
    std::optional<std::string> playingStoryId_;
    std::optional<std::string> playingRecordId_;
};
