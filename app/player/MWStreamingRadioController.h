#pragma once
// MWStreamingRadioController: the live radio screen and its player, held for the whole process by
// MWRadioManager. Other screens read what is on air and its play state; the radio posts
// "MWRadioPlayStateNotification" when its play state changes and "MWRadioPlaylistChangedNotification"
// when a new channel is handed to it.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/player/radio/MWColumnInfo.h"
#include "app/shell/base/MWBaseViewController.h"

class MWAStory;

inline constexpr const char* kMWRadioPlayStateNotification = "MWRadioPlayStateNotification";
inline constexpr const char* kMWRadioPlaylistChangedNotification = "MWRadioPlaylistChangedNotification";

class MWStreamingRadioController : public MWBaseViewController {
public:
    enum PlayState : int { RadioPlaying = 1, RadioLoading = 2, RadioStopped = 3 };

    // 1 playing, 2 loading, 3 otherwise.
    int getRadioPlayState() const { return playState_; }
    // Stores the state and posts the play-state notification when it changed.
    void setRadioPlayState(int state);
    // YES while the stream is loading.
    bool loadingState() const { return playState_ == RadioLoading; }
    bool isPlaying() const { return playState_ == RadioPlaying || playState_ == RadioLoading; }

    // 0 a list of stories, non-zero a programme with columns.
    int type() const { return type_; }
    std::shared_ptr<MWColumnInfo> getCurrentColumn() const { return currentColumn_; }
    std::shared_ptr<MWAStory> currentStory() const { return currentStory_; }
    // Hands a channel to the radio: its kind and what is on air; posts the playlist notification.
    void setChannel(int type, std::shared_ptr<MWColumnInfo> column, std::shared_ptr<MWAStory> story);

    // The play button's action: playing or loading → stopped, otherwise → loading.
    void playButtonAction();

private:
    int playState_ = RadioStopped;
    int type_ = 0;
    std::shared_ptr<MWColumnInfo> currentColumn_;
    std::shared_ptr<MWAStory> currentStory_;
};

// The live radio holder.
class MWRadioManager {
public:
    static std::shared_ptr<MWRadioManager> shareInstance();
    // Releases the holder; the next use makes a new one.
    static void destroyInstance();

    std::shared_ptr<MWStreamingRadioController> streamingRadioController();

private:
    std::shared_ptr<MWStreamingRadioController> controller_;
};
