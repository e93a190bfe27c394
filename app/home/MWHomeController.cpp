#include "app/home/MWHomeController.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/MWWebAddress.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerViewController.h"
#include "app/home/MWNewHomeAction.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr const char* kHomeLogTag = "home";
const ui::Color kHomeTableGrey = ui::Color::rgb(254, 254, 254);
constexpr double kHomeCarouselHeight = 130;

// What an entry type opens: the first row whose name or number matches wins.
struct EntryKind {
    const char* name; // "" when the row has no name
    const char* number;
    const char* report; // "" when the row reports nothing
    const char* screen; // registry name; "" for the system browser
};
constexpr EntryKind kEntryKinds[] = {
    {"radio", "3", "MWStat_4_3_RadioListButtonClicked", kMWScreenRadio},
    {"newstory", "1", "MWStat_4_3_NewestListClicked", kMWScreenNewest},
    {"rankstory", "2", "MWStat_4_3_HotListClicked", kMWScreenRanks},
    {"collection", "9", "MWStat_4_3_CollectListClicked", kMWScreenCollections},
    {"activity", "7", "MWStat_4_3_ActivityZoneListButtonClicked", kMWScreenActivityZone},
    {"history", "8", "MWStat_4_3_NewestListClicked", kMWScreenNewest},
    {"web_view", "6", "MWStat_4_3_MaMaQuanButtonClicked", kMWScreenWebPage},
    {"", "5", "MWStat_4_3_MaMaQuanButtonClicked", ""},
    {"parentsClassroom", "10", "MWStat_4_4_education_home", kMWScreenCourses},
    {"", "11", "", kMWScreenApps},
};

} // namespace

MWHomeController::MWHomeController() {
    setTabBarStyle(TabBarStyleTabButtons);
    setNeedPullAndrefresh(false);
}

MWHomeController::~MWHomeController() = default;

void MWHomeController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    setForceRequestWhenAppear(false);
    if (tableView()) tableView()->setBackgroundColor(kHomeTableGrey);
    std::weak_ptr<MWHomeController> weak = std::static_pointer_cast<MWHomeController>(shared_from_this());
    foregroundObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->enterActivity();
        });
}

void MWHomeController::enterActivity() {
    if (tableView()) tableView()->reloadData();
}

const std::shared_ptr<MWHomeBannerViewController>& MWHomeController::bannerController() {
    if (!bannerController_) {
        bannerController_ =
            std::make_shared<MWHomeBannerViewController>(ui::Rect{0, 0, 320, kHomeCarouselHeight});
        addChildViewController(bannerController_);
        (void)bannerController_->view();
        bannerController_->didMoveToParentViewController(this);
    }
    return bannerController_;
}

void MWHomeController::viewWillAppear(bool animated) {
    // Read only: the rows share its entries.
    std::shared_ptr<const MWListInfo> stored = MWTab1AndTab2DBHelper::getHomeDatas();
    setItemArray(stored ? stored->sharedResult() : nullptr);
    bool request = false;
    if (stored && !stored->result().empty()) {
        if (tableView()) {
            tableView()->setTableHeaderView(bannerController()->view());
            tableView()->reloadData();
        }
        request = MWNewHomeAction::shouldRequest(*stored);
    }
    MWBaseActionViewController::viewWillAppear(animated); // an empty list: waiting view and the request
    if (request && !currentAction()) reloadTableViewDataSource();

    navigationItem()->setHidesBackButton(true);
    // The home's bar has no background picture (the system's plain bar under the logo).
    if (auto bar = navigationBar()) bar->setBackgroundImage(nullptr);
    setNavBarTitleWithImage(ui::Image::named("homepage_title_logo.png"), "homepage_title_logo.png");
    auto self = std::static_pointer_cast<MWHomeController>(shared_from_this());
    setLeftItemButtonWithImgName("searchIcon.png", ui::Rect{8, 8, 27, 27}, self,
                                 &MWHomeController::searchItemClicked);
    setRightItemButtonWithImgName("home_recently_play_btn.png", ui::Rect{281, 6, 31, 31}, self,
                                  &MWHomeController::recentStoriesPlaylistClicked);
    // The two pictures alone: named by what they open, for tools that tap by text.
    if (leftItemButton()) leftItemButton()->setAccessibilityLabel(kSearchLabel);
    if (rightItemButton()) rightItemButton()->setAccessibilityLabel(kRecentLabel);
    core::NotificationCenter::defaultCenter().post(kMWHomeControllerWillAppearNotification);
}

std::shared_ptr<MWBaseAction> MWHomeController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWNewHomeAction>();
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWBaseActionViewController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

MWBaseTableViewController::SharedItems MWHomeController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWHomeController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

ui::ViewPtr MWHomeController::headerViewWithObj(const MWActionData&) {
    return bannerController()->view();
}

int MWHomeController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>((itemArray().size() + 1) / 2);
}

double MWHomeController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return ui::Screen::main().bounds().height() <= 480 ? 90 : 95;
}

std::shared_ptr<ui::TableViewCell> MWHomeController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                                                    const std::string&) {
    auto cell = MWNewHomeCell::create();
    cell->delegate = std::static_pointer_cast<MWHomeController>(shared_from_this());
    return cell;
}

MWCacheValue MWHomeController::objectAtIndexPath(const ui::IndexPath& indexPath) {
    const auto& items = itemArray();
    const size_t first = static_cast<size_t>(indexPath.row) * 2;
    if (indexPath.row < 0 || first >= items.size()) return {};
    auto row = std::make_shared<MWHomeRow>();
    row->left = items[first].as<MWHomeData>();
    if (first + 1 < items.size()) row->right = items[first + 1].as<MWHomeData>();
    return MWCacheValue(row);
}

void MWHomeController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto* home = dynamic_cast<MWNewHomeCell*>(&cell);
    auto row = object.as<MWHomeRow>();
    if (home && row) home->drawCell(row->left, row->right);
}

void MWHomeController::didSelectOneItem(const std::shared_ptr<MWHomeData>& entry) {
    didSelectedAtObject(MWCacheValue(entry));
}

void MWHomeController::didSelectedAtObject(const MWCacheValue& object) {
    auto entry = object.as<MWHomeData>();
    if (!entry) return;
    MWUtilityClass::setBookIsOld(entry->homeID + "_home");
    entry->isNew = false;

    const EntryKind* kind = nullptr;
    for (const auto& k : kEntryKinds) {
        if ((*k.name && entry->type == k.name) || entry->type == k.number) {
            kind = &k;
            break;
        }
    }
    if (!kind) {
        LOG_INFO(kHomeLogTag, "entry of type \"" << entry->type << "\" opens nothing");
        return;
    }
    if (*kind->report) MWStatHelper::reportEvent(kind->report);

    if (!*kind->screen) {
        // The system browser: only http and https addresses leave the app.
        if (MWIsWebAddress(entry->url)) {
            ui::Application::shared().openURL(entry->url);
        } else {
            LOG_INFO(kHomeLogTag, "refused to open an entry address that is not http or https");
        }
    } else {
        MWScreenRequest r;
        r.screen = kind->screen;
        r.listID = entry->homeID;
        r.mainID = static_cast<int32_t>(std::strtol(entry->homeID.c_str(), nullptr, 10));
        r.title = entry->category;
        r.url = entry->url;
        r.showToolBar = true;
        r.color = entry->titleColor;
        auto screen = MWBannerHelper::makeScreen(r);
        if (screen) {
            if (auto nav = navigationController()) nav->pushViewController(screen, true);
        }
    }
    // The tap on the entry counts as its use, whether or not its page could be shown.
    if (std::string(kind->number) != "11") {
        const int64_t id = std::strtoll(entry->homeID.c_str(), nullptr, 10);
        MWRozAdazServantHelper::sendHomeFun(static_cast<uint32_t>(id + 100000));
    }
}

void MWHomeController::searchItemClicked(ui::Button&) {
    MWStatHelper::reportEvent("MWStat_4_3_HomeSearchButtonClicked");
    MWScreenRequest r;
    r.screen = kMWScreenSearch;
    if (auto screen = MWBannerHelper::makeScreen(r))
        if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void MWHomeController::recentStoriesPlaylistClicked() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MWStoryHistoryController>(), true);
    MWStatHelper::reportEvent("MWStat_4_5_HomePage_recent_play");
}
