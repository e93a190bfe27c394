#pragma once
// MWZireViewController: the companion's scene engine. It shows the objects of the current background suit
// and of every animation suit, each as a view tagged with its object id (added in ascending id, so a higher
// id lies above a lower one), and runs their events: by themselves when the scene is built (auto_run) and
// when the child touches a touch object.
//
//     auto scene = std::make_shared<MWZireViewController>();
//     parent->addSubview(scene->view());          // viewDidLoad builds the scene for the current suit
//     ...
//     scene->changeBackgroundByBackgroundSuitID(3, true);   // the cloud transition, then a rebuild
//     scene->cancel();                            // before letting it go: stops every run and sound
//
// Every run of an event lives in its MWMEventInfo, in delayed calls on the main run loop and in the
// completion steps of its animations; a rebuild and cancel() end all of them (delayed calls cancelled,
// animations removed, running counts dropped), and a completion of an animation that did not finish does
// nothing. Objects with ids from 10001 to 19999 take one run at a time (their running count must be 0).
//
// Time is the shared core::Clock: tests advance a manual clock and run the main loop. The engine writes a
// line to its log handler (when one is set) at every step a test or a developer wants to follow: "run E",
// "pass E", "sound PATH", "touch O", "ignored O".
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/scene/MWMEventInfo.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace media {
class Player;
class PlayerItem;
} // namespace media

class MWMButton;

inline constexpr const char* kZiruDaziNeedReloadNotification = "ZiruDaziNeedReload";

class MWZireViewController : public MWBaseViewController {
public:
    static constexpr int32_t kExclusiveObjectMin = 10001;
    static constexpr int32_t kExclusiveObjectMax = 19999;
    static constexpr double kCloudSize = 500;
    static constexpr double kCloudDuration = 1.0;
    // A touch object shows no picture of its own: it answers to this word and its object id ("互动 13"), so a
    // tool that taps by text can reach it.
    static constexpr const char* kTouchObjectWord = "互动";

    MWZireViewController();
    ~MWZireViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Building the scene ----
    // Rebuilds the scene for background suit `suitID` and every animation suit.
    void changeBackgroundByBackgroundSuitID(int32_t suitID);
    // Without animation the same; with it, the cloud transition, after which the scene is built for the
    // current suit id stored at that moment (`suitID` is then not used).
    void changeBackgroundByBackgroundSuitID(int32_t suitID, bool animating);
    // Rebuilds for the stored current suit id.
    void reloadActions();
    // Stops everything: observation, runs, sound, animations, delayed calls; removes the scene's views.
    void cancel();

    // ---- The event machinery ----
    void runEvent(const std::shared_ptr<MWMEventInfo>& info);
    void runNextEvent(const std::shared_ptr<MWMEventInfo>& info);
    void runMoveEvent(const std::shared_ptr<MWMEventInfo>& info);
    void runMove12Event(const std::shared_ptr<MWMEventInfo>& info);
    void runMove23Event(const std::shared_ptr<MWMEventInfo>& info);
    void runMove31Event(const std::shared_ptr<MWMEventInfo>& info);
    void runSwingEvent(const std::shared_ptr<MWMEventInfo>& info);
    void runCycleEvent(const std::shared_ptr<MWMEventInfo>& info);
    // Touch up inside of every touch object.
    void onClickButton(MWMButton& button);

    // ---- Running counts, keyed by the object id in decimal; a missing key counts 0 ----
    void increaseCount(const std::string& key);
    void decreaseCount(const std::string& key);
    int32_t getCount(const std::string& key);

    // ---- Sound: one at a time, a newer one cuts the older off; nothing for no path ----
    void playAudio(const std::optional<std::string>& path);
    void audioPlayerDidFinishPlaying(bool successfully);
    const std::shared_ptr<media::Player>& audioPlayer() const { return audioPlayer_; }

    void startObservering();
    void stopObservering();
    bool isObserving() const { return !observers_.empty(); }

    // A view of `frame` holding the bundle's cloud picture over its bounds, turned by `angle` radians.
    static ui::ViewPtr cloudViewWithFrame(const ui::Rect& frame, double angle);

    // ---- State, for the playing screen and tests ----
    const std::map<int32_t, std::shared_ptr<CDMObject>>& allObjects() const { return allObjects_; }
    const std::map<int32_t, std::shared_ptr<CDMEvent>>& allEvents() const { return allEvents_; }
    const std::map<std::string, int32_t>& animatingObjectInfo() const { return animatingObjectInfo_; }
    int32_t angle() const { return angle_; }
    bool isFirstLoad() const { return isFirstLoad_; }
    // The clouds of a running transition (empty otherwise).
    const std::vector<ui::ViewPtr>& clouds() const { return clouds_; }
    // Delayed calls aimed at the engine that are still pending.
    size_t pendingCallCount() const { return pending_.size(); }

    // Where the engine's step lines go (see the file comment); none by default.
    void setLogHandler(std::function<void(const std::string&)> handler) { log_ = std::move(handler); }

private:
    std::shared_ptr<MWZireViewController> self();
    void log(const std::string& line) const;
    // A delayed call on the main loop that cancel() drops.
    void performAfterDelay(double seconds, std::function<void(MWZireViewController&)> call);
    // The view tagged `objectID` among the scene's views.
    ui::ViewPtr sceneView(int32_t objectID);
    void addObjectView(int32_t objectID);
    // Runs `animations` as a block animation and `then` when it finished. A block that changes nothing
    // (`changes` is false) still takes its time: `then` runs after delay + duration.
    void animateView(double duration, double delay, unsigned options, bool changes,
                     const std::function<void()>& animations,
                     std::function<void(MWZireViewController&)> then);
    void startCloudTransition();
    void onCloudsClosed(bool finished);
    static std::string keyOf(int32_t objectID) { return std::to_string(objectID); }

    std::map<int32_t, std::shared_ptr<CDMObject>> allObjects_;
    std::map<int32_t, std::shared_ptr<CDMEvent>> allEvents_;
    std::map<std::string, int32_t> animatingObjectInfo_;
    std::mutex countLock_;
    std::shared_ptr<media::Player> audioPlayer_;
    std::shared_ptr<media::PlayerItem> audioItem_;
    core::ObserverToken audioEndToken_;
    int32_t angle_ = 0;
    bool isFirstLoad_ = false;
    // Bumped by every rebuild and cancel: completion steps of an older generation do nothing.
    uint64_t generation_ = 0;
    // Bumped by every cloud transition: only the latest one goes on.
    uint64_t cloudTransition_ = 0;
    std::set<core::RunLoop::TimerId> pending_;
    std::vector<core::ObserverToken> observers_;
    std::vector<ui::ViewPtr> clouds_;
    std::function<void(const std::string&)> log_;
};
