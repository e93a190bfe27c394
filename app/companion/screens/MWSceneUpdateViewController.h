#pragma once
// MWSceneUpdateViewController: the scene catalogue of one kind at a time (animations or backgrounds), a
// row per item with its download or update button and its download bar. A kind's list is asked of the
// server (stamp 0) when it is empty or stale by that kind's own time in the settings; otherwise the
// download manager's stored list shows at once and downloads that were running are queued again.
//
//   auto nav = MWSceneUpdateViewController::showOver(playingView, nav);  // creates it on first use
//
// The screen is the root of a navigation controller of its own whose view is laid over the companion's
// playing screen; its back button takes that view away again and reloads the scene 0.1 s later.
//
// Ownership: the screen holds its running catalogue request; it is the download manager's delegate (not
// retained) while on screen. Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/screens/MWSceneTab.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/core/Timer.h"

struct MWSceneData;

class MWSceneUpdateViewController : public MWBaseActionViewController,
                                    public MWSceneTabDelegate,
                                    public MWAnimationDownloadManagerDelegate {
public:
    using SceneItems = std::vector<std::shared_ptr<MWSceneData>>;
    static constexpr int kSceneEmptyViewTag = 654;
    static constexpr const char* kEmptyText = "目前还没有内容哦~";
    // Accessible names of the bar's two picture buttons.
    static constexpr const char* kManageLabel = "管理";
    static constexpr const char* kBackLabel = "返回";

    MWSceneUpdateViewController();
    ~MWSceneUpdateViewController() override;

    // Shows the scene update screen over `host` (filling it): `nav` is the navigation controller made by
    // an earlier call, or null to make one with a new screen at its root. Answers the controller to keep.
    static std::shared_ptr<ui::NavigationController> showOver(const ui::ViewPtr& host,
                                                              std::shared_ptr<ui::NavigationController> nav);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // MWSceneTabDelegate
    void firstTab() override;
    void secondTab() override;

    // MWAnimationDownloadManagerDelegate
    void downloadProgress(const std::shared_ptr<MWSceneData>& item) override;
    void downloadFinish(const std::shared_ptr<MWSceneData>& item) override;
    void downloadFailed(const std::shared_ptr<MWSceneData>& item) override;

    // Whether a kind's stored list is stale: its request time is 0, more than "next_change_res" seconds
    // old, or that far in the future (unsigned 32-bit sums). Kinds other than 1 and 2 are always stale.
    static bool checkIfNeedRefreshListDataWithType(uint32_t type);
    void sendDataRequestWithType(uint32_t type, int32_t lastId, uint32_t stamp);
    void resumeDownload();
    void updateDownloadUi(const std::shared_ptr<MWSceneData>& item);
    // The row of the shown item with that item's id, or -1.
    int findObject(const MWSceneData& item) const;
    void goToSceneManagerView();
    void onClickBackButton();
    void postZiruDaziNeedReloadNotification();

    void showWaiting();
    void retryAction() override;
    void showErrorView(const std::string& text, bool canTap) override;
    void removeEmptyView() override;
    void showErrorViewLogic();

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    // Table hooks.
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 70; }
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCellAtIndexPath(ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didSelectedAtObject(const MWCacheValue&) override {}

    const std::shared_ptr<MWSceneTab>& tabView() const { return tabView_; }
    const SceneItems& shownItems() const { return shownItems_; }

private:
    void showList(const SceneItems& items);
    void produceList(uint32_t kind);
    std::shared_ptr<MWSceneUpdateViewController> sceneSelf();

    std::shared_ptr<MWSceneTab> tabView_;
    SceneItems shownItems_;
    uint32_t requestedKind_ = 0;
    core::Timer reloadTimer_;
};
