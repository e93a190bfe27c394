#pragma once
// MWNewEducationController: the course list of one home entry, as picture cards with the specialist's
// portrait and name, the play count and a "new" badge. Pull down to refresh, scroll to the end to load the
// next 20, tap a card to open the course page, tap the portrait to open the specialist's screen
// (MWNewDetailController), right button for the feedback page.
//
//   auto screen = std::make_shared<MWNewEducationController>(homeId, "课程", std::nullopt);
//   nav->pushViewController(screen, true);
//
// The list lives in the course list cache (MWGetCoursesAction), so reopening shows it without a request.
// A failed load hides the table behind the network-error view (also over shown courses); its tap retries.
//
// Thread contract: main thread only. Create with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/courses/MWGetCoursesCell.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/ui/Color.h"

class MWCourse;
class MWRefreshHeaderView;

class MWNewEducationController : public MWBaseActionViewController, public MWGetCoursesDelegate {
public:
    static constexpr double kRowHeight = 117;

    // The home entry's id, the screen's title, and the entry's colour (none when opened from a banner).
    MWNewEducationController(int64_t homeId, std::string title, std::optional<ui::Color> color);
    ~MWNewEducationController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<MWBaseAction> baseAction() override;
    void reloadTableViewDataSource() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void actionDidFail(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void showError(const core::Error& error) override;
    void didSelectedAtObject(const MWCacheValue& object) override;

    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void loadMoreTableFooterDidTriggerRefresh() override;

    // MWGetCoursesDelegate: a card's portrait was tapped.
    void clickIcon(const std::shared_ptr<MWCourse>& course) override;
    // The navigation bar's right button: the feedback page, made by feedbackPageMaker() (registered by
    // the feedback subsystem at start-up; without one only the event is reported), presented modally.
    void backItemClicked();
    static std::function<std::shared_ptr<ui::ViewController>()>& feedbackPageMaker();

    // Pull to refresh: the first page from the server, replacing the cached list.
    void refreshTriggered();
    bool headerReloading() const { return headerReloading_; }
    int refreshType() const { return refreshType_; }
    int64_t homeId() const { return homeId_; }
    const std::string& theTitle() const { return theTitle_; }
    const std::shared_ptr<MWRefreshHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }

private:
    int64_t homeId_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    std::shared_ptr<MWRefreshHeaderView> refreshHeaderView_;
    bool headerReloading_ = false;
    int refreshType_ = 1;
};
