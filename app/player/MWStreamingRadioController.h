#pragma once
// MWStreamingRadioController: the live radio screen and its player in one object, held for the whole run by
// MWRadioManager so the stream goes on when the user leaves the screen. It also hosts a story-list radio
// (MWNewRadioAction) when the user picks one in the radio list.
//
//     auto radio = MWRadioManager::shareInstance()->streamingRadioController();
//     radio->playStreamRadio();      // address request → columns request → the movie player plays
//     radio->getRadioPlayState();    // 1 playing, 2 loading, 3 paused or stopped
//     radio->playNormalRadioWithRadioID(12);   // switches to a story-list radio
//
// Live start: the stream address (MWnewRadioListAction, type 2) answers first, then the day's columns
// (MWRadioColumnsAction); only when a column is on air and the user has not stopped the stream does a
// media::MoviePlayer start at the address. The live stream is never paused, only stopped; a start after a
// stop asks for the address again. A stall (load state playable | stalled) is checked 10 seconds later and
// the start runs again if it persists; a player that stops by itself is replaced 3 seconds later.
//
// The one rule: the end of a phone call restarts the live stream only when the call stopped it (the
// stream was playing or loading when the call came); a stream the user had stopped stays stopped.
//
// Posts "MWRadioPlayStateNotification" (no object) at the end of every updatePlayButton(), and
// "MWRadioPlaylistChangedNotification" when what is on air changes (the programme or the story).
//
// Thread contract: main thread only. The phone notifications are posted from the telephony thread; the
// controller moves their work to the main run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/player/radio/MWColumnInfo.h"
#include "app/player/radio/MWNewRadioAction.h"
#include "app/player/radioui/MWStreamColumnDelegate.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Color.h"

class MWAStory;
class MWRadioData;
class MWRadioColumnRefresh;
class MWRadioEyeBlink;
class MWRadioListenPersonsLabel;
class MWStoryPlayerAction;
class MWNetImageView;

namespace media {
class MoviePlayer;
}
namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

inline constexpr const char* kMWRadioPlayStateNotification = "MWRadioPlayStateNotification";
inline constexpr const char* kMWRadioPlaylistChangedNotification = "MWRadioPlaylistChangedNotification";

class MWStreamingRadioController : public MWBaseViewController,
                                   public MWBaseActionDelegate,
                                   public MWNewRadioActionDelegate,
                                   public MWStreamColumnDelegate {
public:
    enum PlayState : int { RadioPlaying = 1, RadioLoading = 2, RadioStopped = 3 };
    // Why the stream runs or not (streamType()).
    enum StreamType : int32_t { StreamStoryList = 0, StreamStarted = 1, StreamStopped = 2 };
    // The radio kind (type()).
    enum Kind : int32_t { KindStoryList = 0, KindLive = 1 };

    // Delays, seconds of core::Clock.
    static constexpr double kStallCheckDelay = 10.0;
    static constexpr double kRestartDelay = 3.0;
    // The first blink of the eyes after the view is built.
    static constexpr double kFirstBlinkDelay = 3.0;
    static constexpr double kStatisticsInterval = 600.0;

    // Plain creation: home id −1 (the radio entry is looked up), title "儿童电台", kind live.
    MWStreamingRadioController();
    // The home entry's id, title and bar colour (none: RGB 85, 176, 248).
    MWStreamingRadioController(int32_t homeID, std::string title, std::optional<ui::Color> color);
    ~MWStreamingRadioController() override;

    // ---- What other parts use ----
    // Starts the live stream (ends a story-list radio first).
    void playStreamRadio();
    // Play/stop from the entry points: nothing while playing; else like onClickPlayButton (a story-list
    // radio first takes the remote controls and the playing page).
    void onOtherClickPlayButton();
    // Play/stop: stops a live stream (streamType 2), toggles a story-list radio, or starts the live stream.
    void onClickPlayButton();
    // Stops the live stream: statistics, pending requests and delayed work dropped, the player released.
    void stopMoviePlayerController();
    // Switches to a story-list radio (nothing when it already plays that radio).
    void playNormalRadioWithRadioID(int32_t radioID);
    // 1 playing, 2 loading, 3 paused or stopped.
    int getRadioPlayState() const;
    // Whether the spinner shows in the play button's place.
    bool loadingState() const { return loadingFace_; }
    // 1 live, 0 story-list radio.
    int32_t type() const { return type_; }
    // The programme on air, or null.
    std::shared_ptr<MWColumnInfo> getCurrentColumn() const;
    std::shared_ptr<MWAStory> currentStory() const { return currentStory_; }
    bool isStreamingPlayerPlaying() const { return isStreamingPlayerPlaying_; }
    // The story player the playing page hands over; not used by the radio.
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> p) { player_ = std::move(p); }
    // Moves the character picture for the playing page's layout.
    void resetZirudaziBg();
    // Cancels every delayed operation (retries, column refresh, stall check, restart, blinking).
    void cancel();
    // The end of the radio (its holder goes): stops the live stream and ends the story-list radio, drops
    // the pending requests and delayed work, and unregisters from the player facade.
    void tearDown();
    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(std::string title);

    // ---- State, for the radio screens and tests ----
    int32_t homeID() const { return homeID_; }
    const ui::Color& bgColor() const { return bgColor_; }
    int32_t streamType() const { return streamType_; }
    bool isWaiting() const { return isWaiting_; }
    bool isConnected() const { return isConnected_; }
    uint32_t currentRadioID() const { return currentRadioID_; }
    int32_t listenCount() const { return listenCount_; }
    const std::optional<std::string>& radioURL() const { return radioURL_; }
    const std::shared_ptr<MWRadioData>& radioData() const { return radioData_; }
    const std::shared_ptr<media::MoviePlayer>& moviePlayerController() const { return moviePlayer_; }
    const std::shared_ptr<MWNewRadioAction>& radioAction() const { return radioAction_; }
    bool isStatisticsTimerRunning() const { return refreshTimer_.isValid(); }
    bool hasPendingAddressRequest() const { return getRadioURLAction_ != nullptr; }
    bool hasPendingColumnsRequest() const { return getColumnsAction_ != nullptr; }
    bool hasPendingListenRequest() const { return getListenAction_ != nullptr; }
    // When the stall check and the restart are due, if scheduled.
    std::optional<core::TimePoint> stallCheckDate() const { return stallCheckTimer_.fireDate(); }
    std::optional<core::TimePoint> restartDate() const { return restartTimer_.fireDate(); }
    // Views (null before the view is loaded).
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& newTimeLabel() const { return newTimeLabel_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<MWRadioListenPersonsLabel>& listenLabel() const { return listenLabel_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<ui::Button>& lanmuButton() const { return lanmuButton_; }
    // Over the programme picture; shown only while a story-list radio plays (openRadioPlayingScreen).
    const std::shared_ptr<ui::Button>& storyListPictureButton() const { return storyListPictureButton_; }
    // The empty strip inside the character picture.
    const std::shared_ptr<ui::View>& controlView() const { return controlView_; }
    // The character's eyes (a picture only while blinking) and the sound waves (always cycling).
    const std::shared_ptr<ui::ImageView>& eyeAnimation() const { return eyeAnimation_; }
    const std::shared_ptr<ui::ImageView>& waves() const { return waves_; }
    // The blinking chains (null before the view is loaded).
    MWRadioEyeBlink* eyeBlink() const { return eyeBlink_.get(); }
    const std::shared_ptr<MWNetImageView>& pictureImageView() const { return pictureImageView_; }
    // The character picture that holds the controls.
    const std::shared_ptr<ui::ImageView>& zirudaziBg() const { return zirudaziBg_; }
    // The listener-count text ("" under 1, the number up to 100000, then "<n / 10000>万").
    const std::string& listenText() const { return listenText_; }

    // ---- Steps the notifications and timers run (public so tests can drive them) ----
    void updatePlayButton();
    void updateListenNum(int32_t count);
    // The stall check: the start again when the player is still stalled.
    void checkLoadState();
    // The 600-second statistics tick.
    void listenUmeng();
    // Other playback begins ("MWNewRadioStopNotification").
    void stopStreamRadio();
    // The application became active.
    void becomeBack();
    // Telephony (main thread; the observers hop there).
    void phoneIncoming();
    void phoneDisconnected();
    // A remote-control event (type, subtype).
    void remoteControlChanged(int type, int subtype);
    // The columns: asks for today's columns unless a request is pending; shows what is on air.
    void sendColumnAction();
    void checkAndUpdateUI();
    // The right navigation button: the radio list screen, through radioListOpener().
    void moreRadio();
    // The column picker's button: through columnPickerOpener().
    void onClickColumnButton();
    // A tap on the story's picture while a story-list radio plays: the radio goes on in its own playing
    // screen (radioPlayingOpener()), and this radio ends its story-list radio and rests as the live radio,
    // stopped. Nothing without a story-list radio or an opener.
    void openRadioPlayingScreen();

    // The listener-count text of a count.
    static std::string listenCountText(int32_t count);
    // The statistics event of the listening hour at a server time (seconds since 1970, the device's
    // calendar): {"MWStat_4_5_New_Radio_Hour<h>", "<h>"} for hours 6 to 22, else
    // {"MWStat_4_5_New_Radio_Time", none}.
    static std::pair<std::string, std::optional<std::string>> listenHourEvent(uint32_t serverTime);
    // Whether an address is played as a live stream: its path extension is "m3u8", any case.
    static bool isStreamingAddress(const std::string& url);

    // Hand-offs to screens of the radio screens' owner, set at start-up. The list opener makes the radio
    // list screen for this radio (which it is given); the controller presents it modally in a share
    // navigation controller. The picker opener shows the column picker over this screen. Unset: nothing.
    using RadioListOpener = std::function<std::shared_ptr<ui::ViewController>(
        const std::shared_ptr<MWStreamingRadioController>&)>;
    static RadioListOpener& radioListOpener();
    using ColumnPickerOpener = std::function<void(const std::shared_ptr<MWStreamingRadioController>&)>;
    static ColumnPickerOpener& columnPickerOpener();
    // What a story-list radio hands to its playing screen: the radio, its title (the name the radio list
    // gave), the stories it received and the one it plays.
    struct StoryListHandOver {
        int32_t radioID = -1;
        std::string title;
        std::vector<std::shared_ptr<MWAStory>> stories;
        std::shared_ptr<MWAStory> current;
    };
    // Shows the radio playing screen over this radio's navigation stack and carries the radio on there.
    using RadioPlayingOpener =
        std::function<void(const std::shared_ptr<MWStreamingRadioController>&, const StoryListHandOver&)>;
    static RadioPlayingOpener& radioPlayingOpener();
    // The column picker last opened (kept by the opener); it stays after closing until the next opens.
    const std::shared_ptr<ui::View>& columnView() const { return columnView_; }
    void setColumnView(std::shared_ptr<ui::View> view) { columnView_ = std::move(view); }
    // The picker has closed: nothing to do.
    void removeColumnView() override {}

    // ---- Earlier surface, kept for its callers ----
    // The playing page's play button.
    void playButtonAction() { onClickPlayButton(); }
    // Whether the radio counts as playing for the player facade.
    bool isPlaying() const;

    // ---- Delegates ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWNewRadioAction>& action, int32_t changedState) override;
    void onAction(const std::shared_ptr<MWNewRadioAction>& action,
                  const std::shared_ptr<MWAStory>& changedStory) override;

    // ---- The screen ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    enum class Face { Loading, Play, Pause };

    void init();
    std::shared_ptr<MWStreamingRadioController> self();
    void playMovieStream(const std::string& url);
    void stopNormalPlayer();
    void startListenAction(uint32_t radioID);
    void reportListenHour();
    void releaseRequests();
    void observePlayer();
    void moviePlayerLoadStateChanged();
    void moviePlayerPlaybackStateChanged();
    void showFace(Face face);
    // The spinner's turn (key "animation"), unless one runs.
    void turnSpinner();
    void updateStoryListPictureButton();
    void showErrorPicture();
    void updateUI();
    void observeAppearance();
    void postPlayState();

    int32_t homeID_ = -1;
    int32_t streamType_ = StreamStarted;
    bool isConnected_ = false;
    // The stream was playing or loading when the current call came in.
    bool stoppedByCall_ = false;
    int32_t type_ = KindLive;
    uint32_t currentRadioID_ = UINT32_MAX;
    int32_t listenCount_ = 0;
    bool isWaiting_ = false;
    bool isStreamingPlayerPlaying_ = false;
    bool loadingFace_ = false;
    std::string theTitle_;
    ui::Color bgColor_;
    std::optional<std::string> radioURL_;
    std::string listenText_;
    std::string statusText_;

    std::shared_ptr<MWBaseAction> getRadioURLAction_;
    std::shared_ptr<MWBaseAction> getColumnsAction_;
    std::shared_ptr<MWBaseAction> getListenAction_;
    std::shared_ptr<MWRadioData> radioData_;
    std::shared_ptr<MWStoryPlayerAction> player_;
    std::shared_ptr<MWAStory> currentStory_;
    std::shared_ptr<media::MoviePlayer> moviePlayer_;
    std::shared_ptr<MWNewRadioAction> radioAction_;
    std::unique_ptr<MWRadioColumnRefresh> columnRefresh_;

    core::Timer refreshTimer_;
    core::Timer stallCheckTimer_;
    core::Timer restartTimer_;
    std::vector<core::ObserverToken> playerObservations_;
    std::vector<core::ObserverToken> loadObservations_;
    std::vector<core::ObserverToken> appearanceObservations_;

    std::shared_ptr<MWNetImageView> pictureImageView_;
    std::shared_ptr<ui::View> picBg_;
    std::shared_ptr<ui::ImageView> zirudaziBg_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> newTimeLabel_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<MWRadioListenPersonsLabel> listenLabel_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<ui::Button> lanmuButton_;
    std::shared_ptr<ui::Button> storyListPictureButton_;
    std::shared_ptr<ui::View> controlView_;
    std::shared_ptr<ui::View> columnView_;
    std::shared_ptr<ui::ImageView> eyeAnimation_;
    std::shared_ptr<ui::ImageView> waves_;
    std::unique_ptr<MWRadioEyeBlink> eyeBlink_;
};

// The live radio holder. The controller is made on first use (plain creation) unless an entry point set
// one; it lives until destroyInstance().
class MWRadioManager {
public:
    static std::shared_ptr<MWRadioManager> shareInstance();
    // Releases the holder: the controller's stream, story-list radio and delayed work end with it. The
    // next use makes a new one.
    static void destroyInstance();

    std::shared_ptr<MWStreamingRadioController> streamingRadioController();
    void setStreamingRadioController(std::shared_ptr<MWStreamingRadioController> controller);
    // The controller when one exists; never creates.
    const std::shared_ptr<MWStreamingRadioController>& existingController() const { return controller_; }

private:
    std::shared_ptr<MWStreamingRadioController> controller_;
};
