#pragma once
// MWGVMatchPlayerManager: one per list view (the contest list, a contest's reference tab). Decides what a
// tap on a row's play button does, keeps the row's state and tells the view; one row plays at a time.
//
//     manager->setAudioData(audioOfRow);     // right before each tap
//     manager->checkPlayWithIndex(row);
//     ...  the delegate hears waiting / playing / stopped for the row
//     manager->dealWithStop();               // when the view disappears or reloads (the delegate is not
//     told)
//
// Row states (playerState): 1 waiting, 2 playing, 3 paused, 4 stopped (initially). A tap on the playing row
// pauses it, the next tap resumes it; a tap on another row stops and drops the current player first. The
// player's status changes drive the rest: loading → waiting, playing → playing, a pause for want of data
// is ignored, a pause / stop / stopping → stopped (and at the end, or on an error, the player is dropped).
// Playing a row first pauses the story players (the pauseStoryPlayers hook, MWPlayerHelper::pause by
// default).
//
// Main thread only. Destroying the manager stops its player.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/contest/MWGVMatchPlayer.h"
#include "platform/core/NotificationCenter.h"

class MatchPlayerManagerDelegate {
public:
    virtual ~MatchPlayerManagerDelegate() = default;
    virtual void playerWaitingWithIndex(int32_t index) { (void)index; }
    virtual void playerPlayingWithIndex(int32_t index) { (void)index; }
    virtual void playerStoppedWithIndex(int32_t index) { (void)index; }
};

class MWGVMatchPlayerManager : public std::enable_shared_from_this<MWGVMatchPlayerManager> {
public:
    enum PlayerState : int32_t { Waiting = 1, Playing = 2, Paused = 3, Stopped = 4 };

    MWGVMatchPlayerManager();
    ~MWGVMatchPlayerManager();
    MWGVMatchPlayerManager(const MWGVMatchPlayerManager&) = delete;
    MWGVMatchPlayerManager& operator=(const MWGVMatchPlayerManager&) = delete;

    void checkPlayWithIndex(uint32_t index);
    void dealWithPlay();
    void dealWithStop();

    const std::shared_ptr<MWGVMatchPlayer>& matchPlayer() const { return player_; }
    const MWNetAudioData& audioData() const { return audioData_; }
    void setAudioData(MWNetAudioData audio) { audioData_ = std::move(audio); }
    int32_t playerIndex() const { return playerIndex_; }
    int32_t playerState() const { return playerState_; }
    void setPlayerDelegate(std::weak_ptr<MatchPlayerManagerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Tests and the program's start-up replace how story players are paused.
    void setPauseStoryPlayers(std::function<void()> hook) { pauseStoryPlayers_ = std::move(hook); }

private:
    void playbackStateChanged();
    void tellWaiting();
    void tellPlaying();
    void tellStopped();

    std::shared_ptr<MWGVMatchPlayer> player_;
    MWNetAudioData audioData_;
    int32_t playerIndex_ = -1;
    int32_t playerState_ = Stopped;
    std::weak_ptr<MatchPlayerManagerDelegate> delegate_;
    std::function<void()> pauseStoryPlayers_;
    core::ObserverToken statusObserver_;
};
