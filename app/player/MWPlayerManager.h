#pragma once
// MWPlayerManager: the registry of the three special play pages (the riddle screen, the good-sound page that
// plays an online recording or a contest entry, the local-recording page). Only one of them may sound: the
// registry creates them on demand and keeps them, remembers which one is active (controler_play_mode),
// stops the other two when one is taken, pauses the active one before a story or a course plays, opens it
// from the now-playing buttons, and keeps the id of whatever plays so that lists can mark it
// (MWUtilityClass::isPlayingStory / isPlayingRecord).
//
//   auto manager = MWPlayerManager::sharedInstance();
//   manager->pauseBtPlayer();                      // before any other audio starts
//   auto page = manager->goodSoundPlayer();        // takes the page: riddle and local record stop, mode 6
//   if (auto page = manager->goodSoundPlayerIfExists()) { ... }   // only looks: no page made, nothing stops
//
// The one rule: the page getters (riddlePlayer, goodSoundPlayer, newRecordPlayer) TAKE the page, with side
// effects, every time; code that only wants to look uses the ...IfExists accessors.
//
// Thread contract: main thread only, except sharedInstance and the id accessors (playingStoryId,
// playingRecordId and their setters), which any thread may call: lists read the ids while they lay out.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"

class CDRecord;
class MWAStory;
class MWNewGoodSoundPlayView;
class MWNewRecordLocalPlayView;
class MWRiddlePlayerController;
namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

// Posted by the account pages at the start of a logout; the registry then stops its network recording.
inline constexpr const char* kMWAccountWillLogoutNotification = "MWAccountWillLogoutNotification";

class MWPlayerManager {
public:
    // The active special page.
    enum PlayMode : int32_t {
        PlayModeNone = 0,
        PlayModeRiddle = 3,
        PlayModeContestEntry = 6,
        PlayModeRecord = 7
    };

    // Created on first use, in mode 0, observing the will-logout notification. Any thread.
    static std::shared_ptr<MWPlayerManager> sharedInstance();
    // Releases the registry and its pages (tests, between cases); the next use makes a new one.
    static void destroySharedInstance();

    // ---- The pages, taken: each call makes the page the active one ----
    // Creates the riddle screen when missing, stops the good-sound and local-recording pages; mode 3.
    std::shared_ptr<MWRiddlePlayerController> riddlePlayer();
    // Stops the riddle screen, creates the good-sound page when missing, stops the local-recording page;
    // mode 6.
    std::shared_ptr<MWNewGoodSoundPlayView> goodSoundPlayer();
    // Stops the riddle screen, creates the local-recording page when missing, stops the good-sound page;
    // mode 7.
    std::shared_ptr<MWNewRecordLocalPlayView> newRecordPlayer();
    void setRiddlePlayer(std::shared_ptr<MWRiddlePlayerController> page);
    void setGoodSoundPlayer(std::shared_ptr<MWNewGoodSoundPlayView> page);
    void setNewRecordPlayer(std::shared_ptr<MWNewRecordLocalPlayView> page);

    // ---- The pages, looked at: no page is made, nothing stops, the mode stays ----
    const std::shared_ptr<MWRiddlePlayerController>& riddlePlayerIfExists() const { return riddlePlayer_; }
    const std::shared_ptr<MWNewGoodSoundPlayView>& goodSoundPlayerIfExists() const {
        return goodSoundPlayer_;
    }
    const std::shared_ptr<MWNewRecordLocalPlayView>& newRecordPlayerIfExists() const {
        return newRecordPlayer_;
    }

    // Pauses the active page. NO only when the riddle screen was playing and got paused (mode 3); in mode 3
    // the good-sound page is paused as well.
    bool pauseBtPlayer();
    // Resumes the active page.
    void startBtPlayer();
    // Shows the active page in `nav`: pushes it, or (good-sound page) pops back to it when it is in the
    // stack; nothing when it is already there (or on top, for the local-recording page), nor in mode 0.
    void enterPlayingViewButtonPressed(const std::shared_ptr<ui::NavigationController>& nav);
    // The active page, flagged as opened again; null in mode 0.
    std::shared_ptr<ui::ViewController> playingController();
    // Shows (YES) or hides (NO) the start-up engine's tab bar, through tabBarShower().
    void showTabView(bool show);
    // Shows or hides the root's tab bar (its custom bar view and the bar itself). The root sets it at
    // launch (installPlayerHooks in app/shell/wiring); unset, showTabView changes nothing. Main thread.
    static std::function<void(bool show)>& tabBarShower();
    // ---- The pages' classes: they live on the floors above (companion, contest, recording) ----
    // How the registry makes and drives one kind of page. The root fills these at launch (installPlayerHooks
    // in app/shell/wiring). Unset, `make` makes no page (the getter answers the page set by hand, or null),
    // `screen` has none to show, an operation does nothing and `isPlaying` answers NO. Main thread.
    template <class Page> struct PageHooks {
        std::function<std::shared_ptr<Page>()> make;
        // The page as the screen to push, to look for in a stack and to hand out.
        std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<Page>&)> screen;
        // Whether a screen is a page of this kind (the registry's or another).
        std::function<bool(const ui::ViewController&)> isOne;
        std::function<bool(Page&)> isPlaying;
        std::function<void(Page&)> stopStory;
        std::function<void(Page&)> pauseStory;
        std::function<void(Page&)> resumeStory;
        // Opened again from the now-playing buttons: the page goes back to the playing layer; the good-sound
        // page also shows its playing view (type 0) and, `asHomePage`, marks itself the contest's home page.
        std::function<void(Page&, bool asHomePage)> reopen;
    };
    struct PlayPages {
        PageHooks<MWRiddlePlayerController> riddle;
        PageHooks<MWNewGoodSoundPlayView> goodSound;
        PageHooks<MWNewRecordLocalPlayView> record;
        // The good-sound page's own record player, for the player facade's walk of every player: whether it
        // plays or loads, and pausing it.
        std::function<bool(MWNewGoodSoundPlayView&)> goodSoundRecordPlaying;
        std::function<void(MWNewGoodSoundPlayView&)> pauseGoodSoundRecord;
    };
    static PlayPages& playPages();

    // The will-logout handler: stopNetRecord on the shared registry.
    static void logout(const core::Notification& notification);
    // Nothing to stop: kept for the logout path.
    void stopNetRecord() {}

    // ---- Plain fields ----
    int32_t controler_play_mode() const;
    void setControler_play_mode(int32_t mode);
    // The id of the story, record or entry now playing in any player; nothing when none. Any thread.
    std::optional<std::string> playingStoryId() const;
    void setPlayingStoryId(std::optional<std::string> id);
    // The id of the record now playing; nothing when none. Any thread.
    std::optional<std::string> playingRecordId() const;
    void setPlayingRecordId(std::optional<std::string> id);

    // Kept for callers; no operation of the registry reads them.
    const std::vector<std::shared_ptr<MWAStory>>& playList() const { return playList_; }
    void setPlayList(std::vector<std::shared_ptr<MWAStory>> list) { playList_ = std::move(list); }
    const std::string& listName() const { return listName_; }
    void setListName(std::string name) { listName_ = std::move(name); }
    int32_t playingStoryIndex() const { return playingStoryIndex_; }
    void setPlayingStoryIndex(int32_t v) { playingStoryIndex_ = v; }
    // Read by the simple list player (MWPlayerAction).
    int32_t storyType() const { return storyType_; }
    void setStoryType(int32_t v) { storyType_ = v; }
    // The local record handed to the local-recording page.
    const std::shared_ptr<CDRecord>& recordData() const { return recordData_; }
    void setRecordData(std::shared_ptr<CDRecord> record) { recordData_ = std::move(record); }

    MWPlayerManager();
    ~MWPlayerManager();
    MWPlayerManager(const MWPlayerManager&) = delete;
    MWPlayerManager& operator=(const MWPlayerManager&) = delete;

private:
    core::ObserverToken logoutObserver_;

    std::shared_ptr<MWRiddlePlayerController> riddlePlayer_;
    std::shared_ptr<MWNewGoodSoundPlayView> goodSoundPlayer_;
    std::shared_ptr<MWNewRecordLocalPlayView> newRecordPlayer_;
    std::vector<std::shared_ptr<MWAStory>> playList_;
    std::string listName_;
    int32_t playingStoryIndex_ = 0;
    int32_t storyType_ = 0;
    std::shared_ptr<CDRecord> recordData_;

    // Guards what other threads may read.
    mutable std::mutex mutex_;
    int32_t playMode_ = PlayModeNone;
    std::optional<std::string> playingStoryId_;
    std::optional<std::string> playingRecordId_;
};
