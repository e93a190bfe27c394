#pragma once
// The now-playing information centre (what the lock screen would show) and the remote-control events
// (headset and lock-screen buttons). Both record what the app does with them so that tests can check it;
// remote-control events are injected.
//
// Thread contract: any thread. Remote-control events reach the handler on the main run loop (at once when
// sent from the main thread, else posted to it), and only while the app receives them.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace media {

struct NowPlayingInfo {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> albumTitle;
    std::any artwork; // the app's picture object (a ui::Image), kept as given
    std::optional<double> elapsedPlaybackTime;
    std::optional<double> playbackDuration;
    std::optional<double> playbackRate;
};

class NowPlayingInfoCenter {
public:
    static std::shared_ptr<NowPlayingInfoCenter> defaultCenter();
    static void destroyInstance();

    // The values history() keeps: a long listening session sets one for every story played.
    static constexpr size_t kHistoryLimit = 16;

    // Nothing clears the information.
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    std::optional<NowPlayingInfo> nowPlayingInfo() const;
    // The last kHistoryLimit values set, oldest first (clearing included). Only the newest keeps its
    // artwork: a cover picture is large, and the ones before are no longer shown.
    std::vector<std::optional<NowPlayingInfo>> history() const;

private:
    mutable std::mutex mutex_;
    std::optional<NowPlayingInfo> info_;
    std::vector<std::optional<NowPlayingInfo>> history_;
};

// Event subtypes of remote control, as the platform numbers them.
enum class RemoteControlSubtype {
    Play = 100,
    Pause = 101,
    Stop = 102,
    TogglePlayPause = 103,
    NextTrack = 104,
    PreviousTrack = 105,
    BeginSeekingBackward = 106,
    EndSeekingBackward = 107,
    BeginSeekingForward = 108,
    EndSeekingForward = 109,
};

struct RemoteControlEvent {
    static constexpr int kTypeRemoteControl = 2;
    int type = kTypeRemoteControl;
    RemoteControlSubtype subtype = RemoteControlSubtype::Play;
    double timestamp = 0; // core::Clock time of the event
};

class RemoteControlCenter {
public:
    using Handler = std::function<void(const RemoteControlEvent&)>;

    static std::shared_ptr<RemoteControlCenter> shared();
    static void destroyInstance();

    void beginReceivingRemoteControlEvents();
    void endReceivingRemoteControlEvents();
    bool isReceiving() const;
    // The application's handler (its remote-control entry point).
    void setHandler(Handler handler);

    // Injection: a button was pressed. Answers whether the event is delivered (the app receives events).
    bool send(RemoteControlSubtype subtype);

private:
    mutable std::mutex mutex_;
    bool receiving_ = false;
    Handler handler_;
};

} // namespace media
