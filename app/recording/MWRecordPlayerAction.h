#pragma once
// MWRecordPlayerAction: the player of a record page. It wraps one story loader (AudioModel) at a time and
// turns the stream player's states into five simple states and five optional messages for the page.
//
//     auto player = std::make_shared<MWRecordPlayerAction>();
//     player->setDelegate(page);
//     player->setRecordData(record);            // own recordings: the local MP3 first, else its address
//     player->setRecordUrl(*record->audio_path());
//     player->playRecord();
//     ...  page buttons: playButtonPressed(); other players: pauseStory() / resumeStory()
//
// MWActivityRecordPlayerAction plays a network address only, never caching it.
//
// Simple states: 0 ready, 1 playing, 2 paused, 3 loading, 4 stopped. Without a stream player (none made
// yet, or it went), pausing or stopping reports stopped: nothing is playing.
//
// The listening time runs as the timed event "MWTimeStat_4_4_RecordPlayedTime" while the stream plays.
//
// Thread contract: main thread only (the stream player posts its changes there).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/NotificationCenter.h"

class AudioModel;
class CDRecord;

// All optional.
class MWRecordPlayActionDelegate {
public:
    virtual ~MWRecordPlayActionDelegate() = default;
    virtual void recordLoading() {}
    virtual void recordPlay() {}
    virtual void recordPause() {}
    virtual void recordStop() {}
    // The stream player's stop reason: 1 end of file, 2 user, 3 error.
    virtual void recordStop(int32_t reason) { (void)reason; }
};

class MWRecordPlayerAction : public std::enable_shared_from_this<MWRecordPlayerAction> {
public:
    enum State : int32_t {
        StateReady = 0,
        StatePlaying = 1,
        StatePaused = 2,
        StateLoading = 3,
        StateStopped = 4
    };
    static constexpr const char* kPlayedTimeEvent = "MWTimeStat_4_4_RecordPlayedTime";

    MWRecordPlayerAction() = default;
    virtual ~MWRecordPlayerAction();
    MWRecordPlayerAction(const MWRecordPlayerAction&) = delete;
    MWRecordPlayerAction& operator=(const MWRecordPlayerAction&) = delete;

    // Makes a fresh stream player and starts it (see the class comment for the source).
    void playRecord();
    // The page's play/pause button.
    void playButtonPressed();
    // Another player wants silence: pauses, or while still loading defers the start until resumeStory().
    virtual void pauseStory();
    virtual void resumeStory();
    virtual void stopStory();
    // Stops and releases the stream player.
    void destroyStreamer();

    int32_t state() const { return state_; }
    // The player's own moves report through here (pages and tests that stand in for a stream).
    void setState(int32_t state) { state_ = state; }
    bool isPlaying() const { return isPlaying_; }
    const std::shared_ptr<AudioModel>& player() const { return player_; }
    std::weak_ptr<MWRecordPlayActionDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWRecordPlayActionDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<CDRecord>& recordData() const { return recordData_; }
    void setRecordData(std::shared_ptr<CDRecord> record) { recordData_ = std::move(record); }
    const std::string& recordUrl() const { return recordUrl_; }
    void setRecordUrl(std::string url) { recordUrl_ = std::move(url); }

protected:
    // The stream player of a new play (tests give one they can watch).
    virtual std::shared_ptr<AudioModel> makePlayer();
    // Own recordings: shared playback category, caching allowed, the local file first.
    virtual void configureAndStart(AudioModel& player);
    // State stopped, and the page told with the stream player's stop reason.
    void reportStop(int32_t reason);

private:
    void playerStatusChange();

    std::shared_ptr<AudioModel> player_;
    core::ObserverToken statusToken_;
    bool isPlaying_ = false;
    int32_t state_ = StateReady;
    std::weak_ptr<MWRecordPlayActionDelegate> delegate_;
    std::shared_ptr<CDRecord> recordData_;
    std::string recordUrl_;
    bool isFinishPlaying_ = false;
    int32_t lastStreamState_ = -1;
};

class MWActivityRecordPlayerAction : public MWRecordPlayerAction {
public:
    bool storyHasRecorder() const { return storyHasRecorder_; }
    void setStoryHasRecorder(bool v) { storyHasRecorder_ = v; }

protected:
    // Streams recordUrl without caching.
    void configureAndStart(AudioModel& player) override;

private:
    bool storyHasRecorder_ = false;
};
