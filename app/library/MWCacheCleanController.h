#pragma once
// MWCacheCleanController: the screen "本地缓存信息". It shows what the app's caches hold apart from the
// downloaded stories (the traffic the video cache saved this month, the caches' total size, the cached
// audio stories and videos) and empties them after a confirmation:
//
//     nav->pushViewController(std::make_shared<MWCacheCleanController>(), true);
//
// What cleaning deletes: the play cache's ".mp3" files (and their story ids from "storyCache.plist"; the
// video keys stay), the picture cache's files except the home banners ("_banner"), the lyrics cache's
// ".lrc" files and the video cache's files. It never touches the story folder (downloaded stories). The
// files of the story a player holds now (the shared story player's story, the playing video) are spared:
// a player may be writing or serving them.
//
// The deletion runs on a background thread behind a waiting alert without buttons; the labels change only
// on the main thread, when it is over. Thread contract: main thread only, except the static figures and
// cleanCache(), which any thread may call.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/kit/base/MWBaseTableViewController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {
class TabBarController;
}

class MWCacheCleanController : public MWBaseTableViewController, public ui::AlertViewDelegate {
public:
    static constexpr const char* kTitle = "本地缓存信息";
    static constexpr const char* kCleanButtonTitle = "清理本地缓存";
    static constexpr int kConfirmAlertTag = 7143;

    // Hides the bottom bar when pushed.
    MWCacheCleanController();
    ~MWCacheCleanController() override;

    void viewDidLoad() override;
    // Title, then the figures read afresh.
    void viewWillAppear(bool animated) override;

    // Fills the four labels from the figures.
    void updateLabelContent();

    // ---- The figures (any thread) ----
    // Entries of "storyCache.plist" that are not video keys (no "_save.mp4"); 0 without the file.
    static int32_t getCacheStoryNum();
    // Regular files of the video cache folder ending in ".mp4".
    static int32_t getCacheVideoNum();
    // The caches' size in megabytes.
    static double getCacheTotalCapacity();
    // The month's saved traffic in megabytes: 0 when the record is missing or of another month.
    static double getSaveFlow();

    // ---- Cleaning ----
    // The button: asks "确定要清除缓存吗？" ("取消" / "确定").
    void cleanBtnPress();
    // "确定" (index 1) of the confirmation starts the cleaning; "取消" changes nothing.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // What a cleaning leaves alone: story ids whose play-cache and lyric files stay, and file names in the
    // video cache that stay.
    struct Spared {
        std::set<std::string> storyIDs;
        std::set<std::string> videoFiles;
    };
    // The files of what plays now (main thread).
    static Spared sparedNow();
    // The deletion itself (any thread; no view is touched). A file that cannot be deleted stays, and so
    // does its key in "storyCache.plist"; with no "storyCache.plist" nothing is written.
    static void cleanCache(const Spared& spared);
    // The end of a cleaning (main thread): the waiting alert goes, the labels are read again.
    void cleanCacheOver();
    void showWaitingView();
    void removeWaitingView();

    // ---- Disk alert ----
    // Makes the disk-space guard's "clean the cache" answer open this screen: the "My" tab is selected,
    // its stack goes back to its root and a new cache-clean screen is pushed (main thread, at start-up).
    static void registerAsDiskAlertOpener();
    // What that answer does.
    static void jumpToSetUpController();
    // The root's tab bar. The root sets it at launch (installLibraryHooks in app/shell/wiring); unset, the
    // disk alert's answer opens nothing.
    static std::function<std::shared_ptr<ui::TabBarController>()>& rootTabBar();

    // The views (tests, the command mode).
    const std::shared_ptr<ui::Label>& saveFlowLabel() const { return saveFlowLabel_; }
    const std::shared_ptr<ui::Label>& totalSizeLabel() const { return totalSizeLabel_; }
    const std::shared_ptr<ui::Label>& audioCountLabel() const { return audioCountLabel_; }
    const std::shared_ptr<ui::Label>& videoCountLabel() const { return videoCountLabel_; }
    const std::shared_ptr<ui::AlertView>& waitingView() const { return waitingView_; }
    bool isCleaning() const { return cleaning_; }

private:
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> saveFlowLabel_;
    std::shared_ptr<ui::Label> totalSizeLabel_;
    std::shared_ptr<ui::Label> audioCountLabel_;
    std::shared_ptr<ui::Label> videoCountLabel_;
    std::shared_ptr<ui::Button> cleanButton_;
    std::shared_ptr<ui::AlertView> waitingView_;
    bool cleaning_ = false;
};
