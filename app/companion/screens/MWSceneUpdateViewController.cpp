#include "app/companion/screens/MWSceneUpdateViewController.h"

#include "app/companion/MWSceneData.h"
#include "app/companion/MWSceneUpdateAction.h"
#include "app/companion/screens/MWSceneManagerViewController.h"
#include "app/companion/screens/MWSceneUpdateCell.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"

namespace {

// The layout margin of the scene screens: 44 points below system version 7.0, which this platform is
// not.
constexpr double kSceneUpdateMargin = 0;
constexpr double kSceneUpdateTabHeight = 50;

} // namespace

MWSceneUpdateViewController::MWSceneUpdateViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWSceneUpdateViewController::~MWSceneUpdateViewController() = default;

std::shared_ptr<MWSceneUpdateViewController> MWSceneUpdateViewController::sceneSelf() {
    return std::static_pointer_cast<MWSceneUpdateViewController>(shared_from_this());
}

std::shared_ptr<ui::NavigationController>
MWSceneUpdateViewController::showOver(const ui::ViewPtr& host,
                                      std::shared_ptr<ui::NavigationController> nav) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!nav) {
        nav = ui::NavigationController::create(std::make_shared<MWSceneUpdateViewController>());
    }
    if (!host) return nav;
    auto navView = nav->view();
    navView->setFrame(host->bounds());
    nav->beginAppearanceTransition(true, false);
    host->addSubview(navView);
    nav->endAppearanceTransition();
    return nav;
}

void MWSceneUpdateViewController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::whiteColor());
    tabView_ = MWSceneTab::initWithFrame(ui::Rect(0, kSceneUpdateMargin, 320, kSceneUpdateTabHeight));
    tabView_->setTabDelegate(std::weak_ptr<MWSceneTabDelegate>(sceneSelf()));
    view()->addSubview(tabView_);
    const ui::Rect b = view()->bounds();
    if (tableView()) {
        tableView()->setFrame(ui::Rect(0, kSceneUpdateMargin + kSceneUpdateTabHeight, b.width(),
                                       b.height() - kSceneUpdateMargin - kSceneUpdateTabHeight));
    }
}

void MWSceneUpdateViewController::viewWillAppear(bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The list's own request rule replaces the list screen's request on appearing.
    MWBaseTableViewController::viewWillAppear(animated);
    cancelAction();
    removeEmptyView();
    if (tabView_ && tabView_->tabType() == 2) {
        secondTab();
    } else {
        firstTab();
    }
    setNavBarTitle("动画及背景");
    auto self = sceneSelf();
    setRightItemButtonWithNormalImgName("skin_setting.png", "skin_setting_press.png",
                                        ui::Rect(279, 9, 27, 27), self,
                                        &MWSceneUpdateViewController::goToSceneManagerView);
    setLeftItemButtonWithImgName("p_back_button", ui::EdgeInsets{5, 3, 2, 4}, ui::Rect(4, 0, 40, 40), self,
                                 &MWSceneUpdateViewController::onClickBackButton);
    // Both are pictures alone: their names let a tool that taps by text reach them.
    if (rightItemButton()) rightItemButton()->setAccessibilityLabel(kManageLabel);
    if (leftItemButton()) leftItemButton()->setAccessibilityLabel(kBackLabel);
    if (tableView()) {
        const ui::Rect b = view()->bounds();
        tableView()->setFrame(ui::Rect(0, kSceneUpdateMargin + kSceneUpdateTabHeight, b.width(),
                                       b.height() - kSceneUpdateMargin - kSceneUpdateTabHeight));
        tableView()->setHidden(shownItems_.empty());
    }
    MWAnimationDownloadManager::shared()->setDelegate(std::weak_ptr<MWAnimationDownloadManagerDelegate>(
        std::static_pointer_cast<MWAnimationDownloadManagerDelegate>(self)));
}

void MWSceneUpdateViewController::viewWillDisappear(bool animated) {
    MWBaseActionViewController::viewWillDisappear(animated);
    auto manager = MWAnimationDownloadManager::shared();
    if (manager->delegate().lock().get() == static_cast<MWAnimationDownloadManagerDelegate*>(this)) {
        manager->setDelegate({});
    }
}

void MWSceneUpdateViewController::firstTab() {
    produceList(2);
}

void MWSceneUpdateViewController::secondTab() {
    produceList(1);
}

void MWSceneUpdateViewController::produceList(uint32_t kind) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tabView_) tabView_->setTabType(kind == 2 ? 1 : 2);
    auto manager = MWAnimationDownloadManager::shared();
    const SceneItems& stored = kind == 2 ? manager->animations() : manager->backgrounds();
    if (checkIfNeedRefreshListDataWithType(kind) || stored.empty()) {
        sendDataRequestWithType(kind, 0, 0);
        return;
    }
    showList(stored);
    if (tableView()) tableView()->reloadData();
    resumeDownload();
}

bool MWSceneUpdateViewController::checkIfNeedRefreshListDataWithType(uint32_t type) {
    if (type != 1 && type != 2) return true;
    const core::Json info = MWUserDefaults::ziruDaziSkinInfo();
    uint32_t time = 0;
    if (info.is_object()) {
        auto it = info.find(MWSceneUpdateAction::kindKey(type));
        if (it != info.end())
            time = static_cast<uint32_t>(static_cast<uint64_t>(core::Numbers::integerValue(*it)));
    }
    if (time == 0) return true;
    const auto interval =
        static_cast<uint32_t>(static_cast<uint64_t>(MWUserDefaults::integerForKey("next_change_res")));
    const double clock = core::Clock::current();
    const uint32_t now = clock <= 0 ? 0u : static_cast<uint32_t>(static_cast<uint64_t>(clock));
    // Both sums wrap at 2^32, as the stored times are 32-bit.
    return now > static_cast<uint32_t>(time + interval) || time > static_cast<uint32_t>(now + interval);
}

void MWSceneUpdateViewController::sendDataRequestWithType(uint32_t type, int32_t lastId, uint32_t stamp) {
    STORYAPP_DCHECK_MAIN_THREAD();
    cancelAction();
    auto action = std::make_shared<MWSceneUpdateAction>(lastId, static_cast<int32_t>(type), stamp);
    action->setActionDelegate(
        std::weak_ptr<MWBaseActionDelegate>(std::static_pointer_cast<MWBaseActionDelegate>(sceneSelf())));
    setBaseAction(action);
    requestedKind_ = type;
    showWaiting();
    action->start();
}

void MWSceneUpdateViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                           const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (action != currentAction()) return;
    cancelAction();
    if (auto list = data.as<SceneItems>()) {
        if (tableView()) tableView()->setHidden(false);
        showList(*list);
        if (tableView()) tableView()->reloadData();
    }
    showErrorViewLogic();
}

void MWSceneUpdateViewController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (action != currentAction()) return;
    cancelAction();
    showErrorViewLogic();
}

void MWSceneUpdateViewController::showList(const SceneItems& items) {
    shownItems_ = items;
    Items rows;
    rows.reserve(items.size());
    for (const auto& item : items)
        rows.emplace_back(item);
    setItemArray(std::move(rows));
}

void MWSceneUpdateViewController::showErrorViewLogic() {
    if (!shownItems_.empty()) {
        removeEmptyView();
    } else {
        showErrorView(kEmptyText, false);
    }
}

void MWSceneUpdateViewController::showErrorView(const std::string& text, bool canTap) {
    if (view()->viewWithTag(kSceneEmptyViewTag)) return;
    const ui::Rect frame = tableView() ? tableView()->frame() : view()->bounds();
    auto empty = MWEmptyView::initWithContent(text, canTap);
    empty->setImageName("zirudazijianying_brown.png");
    empty->setChangeTextColor(ui::Color::rgb(146, 119, 85));
    empty->update();
    empty->setFrame(frame);
    empty->setTag(kSceneEmptyViewTag);
    if (auto group = empty->emptyBackgroundView()) {
        ui::Rect f = group->frame();
        group->setFrame(ui::Rect(f.x(), frame.height() / 2 - f.height() / 2 - 30, f.width(), f.height()));
    }
    view()->addSubview(empty);
}

void MWSceneUpdateViewController::removeEmptyView() {
    if (auto v = view()->viewWithTag(kSceneEmptyViewTag)) v->removeFromSuperview();
}

void MWSceneUpdateViewController::showWaiting() {
    MWBaseActionViewController::showWaiting();
    if (auto waiting = waitingView())
        waiting->setFrame(tableView() ? tableView()->frame() : view()->bounds());
    removeEmptyView();
}

void MWSceneUpdateViewController::retryAction() {
    removeError();
    showWaiting();
    produceList(tabView_ && tabView_->tabType() == 2 ? 1 : 2);
}

std::shared_ptr<ui::TableViewCell>
MWSceneUpdateViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                            const std::string& cellIdentifier) {
    return MWSceneUpdateCell::create(cellIdentifier);
}

void MWSceneUpdateViewController::updateTableViewCellAtIndexPath(ui::TableViewCell& cell,
                                                                 const ui::IndexPath& indexPath) {
    auto* row = dynamic_cast<MWSceneUpdateCell*>(&cell);
    if (!row || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= shownItems_.size()) return;
    row->setCellData(shownItems_[static_cast<size_t>(indexPath.row)]);
    row->setTag(indexPath.row);
    row->updateCell();
}

void MWSceneUpdateViewController::resumeDownload() {
    auto manager = MWAnimationDownloadManager::shared();
    for (const auto& item : shownItems_)
        if (item->isInDownloading) manager->addOneRequestToQueue(item);
}

void MWSceneUpdateViewController::downloadProgress(const std::shared_ptr<MWSceneData>& item) {
    updateDownloadUi(item);
}

void MWSceneUpdateViewController::downloadFinish(const std::shared_ptr<MWSceneData>& item) {
    updateDownloadUi(item);
}

void MWSceneUpdateViewController::downloadFailed(const std::shared_ptr<MWSceneData>& item) {
    ui::Toast::showCentred("下载失败", 1.0);
    updateDownloadUi(item);
}

int MWSceneUpdateViewController::findObject(const MWSceneData& item) const {
    for (size_t i = 0; i < shownItems_.size(); ++i)
        if (shownItems_[i]->fileId == item.fileId) return static_cast<int>(i);
    return -1;
}

void MWSceneUpdateViewController::updateDownloadUi(const std::shared_ptr<MWSceneData>& item) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!item) return;
    const int row = findObject(*item);
    if (row < 0) return;
    MWUtilityClass::setZiruDaziSkinHasRead(item->fileId);
    if (!tableView()) return;
    auto cell = std::dynamic_pointer_cast<MWSceneUpdateCell>(
        tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
    if (cell) cell->updateCell();
}

void MWSceneUpdateViewController::goToSceneManagerView() {
    MWStatHelper::reportEvent("MWStat_4_6_ManagerButtonClick");
    if (auto nav = navigationController()) {
        nav->pushViewController(std::make_shared<MWSceneManagerViewController>(), true);
    }
}

void MWSceneUpdateViewController::onClickBackButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto nav = navigationController()) {
        nav->beginAppearanceTransition(false, false);
        nav->view()->removeFromSuperview();
        nav->endAppearanceTransition();
    }
    reloadTimer_.invalidate();
    std::weak_ptr<MWSceneUpdateViewController> weak = sceneSelf();
    reloadTimer_.start(0.1, false, [weak] {
        if (auto screen = weak.lock()) screen->postZiruDaziNeedReloadNotification();
    });
    MWPlayerHelper::setBackButtonHidden(false);
}

void MWSceneUpdateViewController::postZiruDaziNeedReloadNotification() {
    core::NotificationCenter::defaultCenter().post("ZiruDaziNeedReload");
}
