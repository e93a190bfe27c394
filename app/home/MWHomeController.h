#pragma once
// MWHomeController: the root screen of the home tab. It shows the stored home entries at once, two to a
// row as picture tiles, with the banner carousel as the table header; it asks the server again by the
// re-request rule (MWNewHomeAction::shouldRequest) and opens an entry's screen when its tile is tapped.
// Its bar carries the search button and the recently-played button. It posts
// "MWHomeControllerWillAppearNotification" at the end of every appearance.
//
// Entries open their screens through the router's maker registry (MWBannerHelper); an entry whose screen
// has no maker in this build only loses its new mark (and a log line says why).
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "app/home/MWNewHomeCell.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/core/NotificationCenter.h"

class MWHomeData;
class MWHomeBannerViewController;

inline constexpr const char* kMWHomeControllerWillAppearNotification =
    "MWHomeControllerWillAppearNotification";

// The search screen's name in the router's registry (the home bar's search button opens it).
inline constexpr const char* kMWScreenSearch = "search";

class MWHomeController : public MWBaseActionViewController, public MWNewHomeCellDelegate {
public:
    // The accessible names of the bar's two picture buttons.
    static constexpr const char* kSearchLabel = "搜索";
    static constexpr const char* kRecentLabel = "最近播放";

    MWHomeController();
    ~MWHomeController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;

    // Rows hold two entries each.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    // The pair of entries of a row (an MWHomeRow).
    MWCacheValue objectAtIndexPath(const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {}

    void didSelectOneItem(const std::shared_ptr<MWHomeData>& entry) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    void searchItemClicked(ui::Button& sender);
    void recentStoriesPlaylistClicked();

    // The carousel, made at the first header request.
    const std::shared_ptr<MWHomeBannerViewController>& bannerController();
    // Refits the screen's content to the view (nothing to refit on current systems).
    void resetTableViewFrame() {}

private:
    void enterActivity();

    std::shared_ptr<MWHomeBannerViewController> bannerController_;
    core::ObserverToken foregroundObserver_;
};

// One row's entries.
struct MWHomeRow {
    std::shared_ptr<MWHomeData> left;
    std::shared_ptr<MWHomeData> right;
};
