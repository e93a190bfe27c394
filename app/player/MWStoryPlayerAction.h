#pragma once
// MWStoryPlayerAction: the shared story player. It owns the playlist and the current index and reports its
// state to the rest of the application through notifications on the default centre:
// - "MWPlayerStateChangedNotification" whenever the state changes, user object the player
//   (std::shared_ptr<MWStoryPlayerAction>, the platform's {"player": player});
// - "MWPlayerPlaylistIndexChangedNotification" when the playlist or the current index changes.
//
// This is the player's control surface (state, playlist, play/pause/stop/next); the audio engine behind it
// drives setState() as loading and playback progress.
//
// Thread contract: main thread only; notifications are posted on the main thread.
#include <memory>
#include <vector>

class MWAStory;

inline constexpr const char* kMWPlayerStateChangedNotification = "MWPlayerStateChangedNotification";
inline constexpr const char* kMWPlayerPlaylistIndexChangedNotification =
    "MWPlayerPlaylistIndexChangedNotification";

class MWStoryPlayerAction : public std::enable_shared_from_this<MWStoryPlayerAction> {
public:
    enum State : int { StateStopped = 0, StatePlaying = 1, StateLoading = 2, StatePaused = 3 };

    // Created on first use.
    static std::shared_ptr<MWStoryPlayerAction> sharedPlayer();
    // Releases the shared player (tests, between cases).
    static void destroySharedPlayer();

    int state() const { return state_; }
    // Stores the state and posts the state notification when it changed.
    void setState(int state);

    const std::vector<std::shared_ptr<MWAStory>>& playlist() const { return playlist_; }
    size_t currentIndex() const { return index_; }
    // Replaces the playlist and the index (clamped); posts the index notification; does not play.
    void setPlaylist(std::vector<std::shared_ptr<MWAStory>> playlist, size_t index);
    // The playlist item at the current index, else null.
    std::shared_ptr<MWAStory> currentStory() const;

    // Starts the current story (nothing without one).
    void play();
    void pause();
    void resume();
    void stop();
    // The next story of the playlist (wrapping to the first), then plays it.
    void playNext();
    // stopped → play, playing → pause, loading → stop, paused → resume.
    void playOrPause();

    MWStoryPlayerAction() = default;

private:
    int state_ = StateStopped;
    std::vector<std::shared_ptr<MWAStory>> playlist_;
    size_t index_ = 0;
};
