#pragma once
// MWRiddlePlayerAction: plays one riddle's audio at a time through the story loader (AudioModel) and turns
// the loader's states into four delegate calls: loading, playing, paused, stopped. The play button holds a
// loading riddle back (it will not start when data arrives) and releases it again.
//
// States: 0 starting, 1 playing, 2 paused, 3 loading, 4 stopped. isPlaying is what the user last asked
// for; isFinishPlaying says the audio ended by itself (then play starts it again from the beginning).
//
// Ownership: owns its loader; the delegate is not retained. Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "platform/core/NotificationCenter.h"

class AudioModel;
class MWRiddleData;

class MWRiddlePlayActionDelegate {
public:
    virtual ~MWRiddlePlayActionDelegate() = default;
    virtual void riddleLoading() = 0;
    virtual void riddlePlay() = 0;
    virtual void riddlePause() = 0;
    virtual void riddleStop() = 0;
};

class MWRiddlePlayerAction : public std::enable_shared_from_this<MWRiddlePlayerAction> {
public:
    // The values of state().
    static constexpr int32_t kStateStarting = 0;
    static constexpr int32_t kStatePlaying = 1;
    static constexpr int32_t kStatePaused = 2;
    static constexpr int32_t kStateLoading = 3;
    static constexpr int32_t kStateStopped = 4;

    MWRiddlePlayerAction() = default;
    ~MWRiddlePlayerAction();

    void playStory();
    void playButtonPressed();
    void pauseStory();
    void resumeStory();
    void stopStory();
    void destroyStreamer();
    void playerStatusChange(const core::Notification& notification);
    // The reaction to a loader state (with its pause and stop reasons).
    void handlePlayerState(int32_t playerState, int32_t pauseReason, int32_t stopReason);

    const std::shared_ptr<AudioModel>& player() const { return player_; }
    const std::shared_ptr<MWRiddleData>& riddleData() const { return riddleData_; }
    void setRiddleData(std::shared_ptr<MWRiddleData> d) { riddleData_ = std::move(d); }
    void setDelegate(std::weak_ptr<MWRiddlePlayActionDelegate> d) { delegate_ = std::move(d); }
    int32_t state() const { return state_; }
    bool isPlaying() const { return isPlaying_; }
    bool isFinishPlaying() const { return isFinishPlaying_; }

private:
    // Starting or loading, and released or held back.
    void releaseHold();

    std::shared_ptr<AudioModel> player_;
    std::shared_ptr<MWRiddleData> riddleData_;
    std::weak_ptr<MWRiddlePlayActionDelegate> delegate_;
    core::ObserverToken statusToken_;
    int32_t state_ = 0;
    bool isPlaying_ = false;
    bool isFinishPlaying_ = false;
};
