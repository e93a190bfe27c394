/*
 * Runs the category grid from two sources that meet in itemArray(). Each appearance first fixes
 * selectAgeID_, then puts the stored list into the base class directly; a server answer comes
 * through the overridden setItemArray(), which also builds the video-free copy and tags it with
 * the age. Row counts, cells and the decision to show an error all read itemArray(), so they agree
 * on what counts as empty. Requests go through baseAction(), which keeps to one action at a time.
 */
#include "app/catalogue/MWStoryCategoryViewController.h"

#include <array>

#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWCatalogueNewMarks.h"
#include "app/catalogue/MWGetCatrgorysAction.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

namespace {

// Alpha 255 in the top byte, then red, green and blue.
constexpr std::array<uint32_t, 13> kPalette = {
    0xFFFFA453, 0xFF9498F1, 0xFFFF8F95, 0xFFD491F7, 0xFF5FACED, 0xFFF7B51E, 0xFF8ADAB5,
    0xFF61B4D7, 0xFFFFA184, 0xFF82D3F5, 0xFF89D764, 0xFFCE6BB1, 0xFFFF92C6,
};

} // namespace

MWStoryCategoryViewController::MWStoryCategoryViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
    setForceRequestWhenAppear(true); // switched off again when the view loads: the base rule applies
    setNeedPullAndrefresh(false);
}

void MWStoryCategoryViewController::viewDidLoad() {
    MWVideoContainBaseActionController::viewDidLoad();
    setForceRequestWhenAppear(false);
    if (auto table = tableView()) {
        table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    }
}

void MWStoryCategoryViewController::viewWillAppear(bool animated) {
    // Read first, because the stored list, the age check in itemArray(), a new action and the
    // title below all depend on it.
    selectAgeID_ = MWDataManager::shareInstance()->getCurrentAgeID();
    auto stored = MWTab1AndTab2DBHelper::getCategorysByAgeID(selectAgeID_);
    // The stored list becomes the full list as it is: the video-free copy is made from answers only.
    MWBaseTableViewController::setItemArray(stored ? stored->sharedResult() : nullptr);
    auto table = tableView();
    if (table) {
        table->setTableHeaderView(nullptr);
    }
    // Asks about the received list, not the shown one, so the table is also reloaded when video is
    // off. Unhiding matters after a failure over an empty grid, which hid the table.
    if (stored && !receivedItems().empty()) {
        if (table) {
            table->reloadData();
            table->setHidden(false);
        }
        const int64_t now = static_cast<int64_t>(MWUtilityClass::nowTimeDouble());
        // Whole seconds, compared with a strict "greater than": with a limit of 3600, a list aged
        // 3600 is still fresh and one aged 3601 is asked for again.
        const int64_t age = now - static_cast<int64_t>(stored->stamp());
        // A grid that shows nothing yet (video off before this run's first answer) is asked for by the
        // base rule below, with the waiting view: one request, not a background one as well.
        if (age > MWUserDefaults::integerForKey("next_clear_catch") && !currentAction() &&
            !itemArray().empty()) {
            // A background refresh: the stored grid stays while it runs and when it fails.
            auto action = baseAction();
            action->start();
        }
    }
    // The base rule: with an empty grid, the waiting view and the request.
    MWVideoContainBaseActionController::viewWillAppear(animated);

    // Set on each appearance, since the age may have changed while another screen was in front.
    setNavBarTitle(MWCatalogueHandOffs::ageTitleForAgeID()(selectAgeID_));
    setLeftButtonWithTitle("年龄",
                           std::static_pointer_cast<MWStoryCategoryViewController>(shared_from_this()),
                           &MWStoryCategoryViewController::selectAge);

    // The system is always "6.0 and later" here.
    if (MWCatalogueHandOffs::categoryBannerAllowed()()) {
        // Without an identifier adUUid_ keeps its earlier value; it is not cleared.
        if (auto identifier = MWCatalogueHandOffs::advertisingIdentifier()()) adUUid_ = *identifier;
        tryToShowGDTBannerView();
    }
}

// ---- Advertising banner ----

void MWStoryCategoryViewController::showBannerView() {
    auto banner = bannerView();
    auto table = tableView();
    if (!banner || !table) return;
    auto close = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, 12, 26, 26});
    close->setImage(ui::Image::named("GDT_bannerClose.png"));
    close->setAccessibilityLabel("关闭"); // the cross alone: named for tools that tap by text
    banner->addSubview(close);
    std::weak_ptr<ui::TableView> weakTable = table;
    // The completion holds the table weakly and does nothing if the table has gone by the time the
    // animation ends.
    ui::View::animate(
        0.3, [table, banner] { table->setTableHeaderView(banner); },
        [weakTable](bool) {
            if (auto t = weakTable.lock()) t->reloadData();
        });
}

void MWStoryCategoryViewController::hideBannerView() {
    auto table = tableView();
    if (!table) return;
    std::weak_ptr<MWStoryCategoryViewController> weak =
        std::static_pointer_cast<MWStoryCategoryViewController>(shared_from_this());
    // The header is detached first and the banner destroyed last, after the reload. The completion
    // takes the screen weakly, so a screen closed during the animation is not kept alive by it.
    ui::View::animate(
        0.3, [table] { table->setTableHeaderView(nullptr); },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (auto t = self->tableView()) t->reloadData();
            self->destroyGDTBannerView();
        });
}

void MWStoryCategoryViewController::bannerViewDidReceived() {
    isBannerReady_ = true;
    showOrHideBannerView();
}

void MWStoryCategoryViewController::bannerViewFailToReceived(const core::Error& error) {
    (void)error;
    destroyGDTBannerView();
}

void MWStoryCategoryViewController::viewWillDisappear(bool animated) {
    MWVideoContainBaseActionController::viewWillDisappear(animated);
}

void MWStoryCategoryViewController::selectAge() {
    MWStatHelper::reportEvent("MWStat_4_3_SelectAgeButtonClicked");
    MWCatalogueHandOffs::presentAgeChooser()(shared_from_this());
}

// A second caller gets the action already in place, not a new one. The age is fixed when the
// action is created, so a later change of selectAgeID_ does not alter it. The action receives this
// screen as a weak delegate, which avoids the two owning each other.
std::shared_ptr<MWBaseAction> MWStoryCategoryViewController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWGetCatrgorysAction>(selectAgeID_, 0);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWStoryCategoryViewController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

MWBaseTableViewController::SharedItems
MWStoryCategoryViewController::tableViewArrayWithObj(const MWActionData& data) {
    // Server order is kept, because a tile's row, column and colour follow from its index. Data of
    // another type gives an empty list.
    Items items;
    if (auto categories = data.as<MWCategoryArray>()) {
        items.reserve(categories->size());
        for (const auto& category : *categories) {
            items.emplace_back(category);
        }
    }
    return items;
}

void MWStoryCategoryViewController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&,
                                                     const MWActionData&) {
    // Brings back a table that an earlier failure over an empty grid had hidden.
    if (auto table = tableView()) {
        table->setHidden(false);
    }
}

// An error view left by an earlier failure is removed even when the new error is not shown.
void MWStoryCategoryViewController::showError(const core::Error& error) {
    // Judged by the grid shown: with video off, a stored list without an answer of this run shows no tile.
    removeError();
    if (itemArray().empty()) {
        showItemError(error);
    }
}

void MWStoryCategoryViewController::actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error&) {
    // The error view is up only over an empty grid; a grid with tiles stays readable.
    if (itemArray().empty()) {
        if (auto table = tableView()) {
            table->setHidden(true);
        }
    }
}

const MWBaseTableViewController::Items& MWStoryCategoryViewController::itemArray() const {
    // Static because the function returns a reference, which must outlive the call. The video
    // switch is read on each call, so changing it needs no new request to take effect.
    static const Items kNone;
    if (MWUserDefaults::boolForKey("videoEnable")) return receivedItems();
    // Another age's answer is not this grid.
    return itemExceptVideoAgeID_ == selectAgeID_ ? itemExceptVideo_ : kNone;
}

void MWStoryCategoryViewController::setItemArray(SharedItems items) {
    // The copy is made even while video is on, so that it is ready if the switch is turned off
    // later: {a, video, b} becomes {a, b}. An entry that is not a category stays in it.
    Items withoutVideo;
    for (const auto& item : *items) {
        auto category = item.as<MWCategoryData>();
        if (!(category && category->isVideoItem())) {
            withoutVideo.push_back(item);
        }
    }
    itemExceptVideo_ = std::move(withoutVideo);
    itemExceptVideoAgeID_ = selectAgeID_;
    // Last, because the list is moved away here, and because whatever the base does with it then
    // already finds the new copy and its age.
    MWVideoContainBaseActionController::setItemArray(std::move(items));
}

std::vector<std::shared_ptr<MWCategoryData>> MWStoryCategoryViewController::categoriesAtRow(int row) const {
    std::vector<std::shared_ptr<MWCategoryData>> out;
    const auto& items = itemArray();
    // A negative row would wrap to a huge index in the cast; the row >= 0 test ends the loop
    // before it is used. With 7 items, row 2 starts at index 6 and yields one category.
    for (size_t i = static_cast<size_t>(row) * 3; row >= 0 && i < items.size() && out.size() < 3; ++i) {
        if (auto category = items[i].as<MWCategoryData>()) {
            out.push_back(category);
        }
    }
    return out;
}

ui::Color MWStoryCategoryViewController::tileColor(int row, int column) {
    // Row 1, column 1 is index 4, 0xFF5FACED, which gives (95, 172, 237); the alpha byte is not
    // read. Row 4, column 1 is index 13 and wraps to 0. Row and column must not be negative.
    const uint32_t v = kPalette[static_cast<size_t>(3 * row + column) % kPalette.size()];
    return ui::Color::rgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

int MWStoryCategoryViewController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t count = itemArray().size();
    // Rounds up, so a partly filled last row counts: 7 items give 2 + 1 = 3 rows, 6 give 2.
    return static_cast<int>(count / 3 + (count % 3 ? 1 : 0));
}

std::shared_ptr<ui::TableViewCell>
MWStoryCategoryViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                                              const std::string& cellIdentifier) {
    // Only builds the cell and connects its taps; the tiles stay hidden until
    // updateTableViewCellAtIndexPath() draws them.
    auto cell = std::make_shared<MWStoryCategoryCell>(indexPath.row, cellIdentifier);
    cell->setDelegate(std::weak_ptr<MWOneItemClickDelegate>(
        std::static_pointer_cast<MWStoryCategoryViewController>(shared_from_this())));
    return cell;
}

void MWStoryCategoryViewController::updateTableViewCellAtIndexPath(ui::TableViewCell& cell,
                                                                   const ui::IndexPath& indexPath) {
    auto* row = dynamic_cast<MWStoryCategoryCell*>(&cell);
    if (!row) {
        return;
    }
    std::vector<ui::Color> colors;
    // Three colours are passed even for a short row; drawCell() uses those that have a category.
    for (int c = 0; c < 3; ++c) {
        colors.push_back(tileColor(indexPath.row, c));
    }
    row->drawCell(categoriesAtRow(indexPath.row), colors);
}

MWCacheValue MWStoryCategoryViewController::objectAtIndexPath(const ui::IndexPath& indexPath) {
    auto row = categoriesAtRow(indexPath.row);
    // The row's first category stands for the whole row; a row without categories gives an empty
    // value.
    return row.empty() ? MWCacheValue() : MWCacheValue(row.front());
}

void MWStoryCategoryViewController::didSelectOneItem(const std::shared_ptr<MWCategoryData>& category) {
    if (!category) {
        return;
    }
    // Cleared in two places: the stored flag under the category's key, and the shared object, from
    // which the next drawCell() takes the hidden mark.
    if (category->isNew) {
        // The tile keeps its mark until the grid is drawn again.
        MWUtilityClass::setBookIsOld(MWCatalogueNewMarks::categoryKey(category->categoryID));
        category->isNew = false;
    }
    auto screen = MWStoryBookViewController::initWithCategoryData(category, selectAgeID_);
    if (auto nav = navigationController()) {
        nav->pushViewController(screen, true);
    }
    // The tap is reported even when there is no navigation controller to push onto.
    const std::string id = std::to_string(category->categoryID);
    MWStatHelper::reportEvent("MWStat_4_3_category_album", "分类合集ID:<" + id + ">");
    MWStatHelper::reportEvent("MWStat_4_4_category_album", id);
}
