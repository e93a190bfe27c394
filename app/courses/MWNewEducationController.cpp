/*
 * Two kinds of request feed one table: baseAction() builds the paging request from the rows
 * already received, and a pull on the refresh header builds one that starts from nothing.
 * refreshType_ chooses between them in reloadTableViewDataSource(). Both outcomes return through
 * actionDidSuccess() or actionDidFail(), which clear headerReloading_ and close the header; the
 * header reads that flag to refuse a second pull while one is running. The header is made in
 * viewDidLoad(), so the methods that use it elsewhere test it for null first.
 */
#include "app/courses/MWNewEducationController.h"

#include "app/courses/MWCourseMarks.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWGetCoursesAction.h"
#include "app/courses/MWRefreshHeaderView.h"
#include "app/foundation/MWImageEffects.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"

namespace {
const ui::Color kCourseBackground = ui::Color::rgb(247, 247, 245);
const ui::Color kCourseBarColor = ui::Color::rgb(85, 176, 248);
} // namespace

MWNewEducationController::MWNewEducationController(int64_t homeId, std::string title,
                                                   std::optional<ui::Color> color)
    : homeId_(homeId), theTitle_(std::move(title)), bgColor_(color) {
    setHidesBottomBarWhenPushed(true);
}

// The header is also a subview of the table, so dropping this class's pointer alone would not
// detach it.
MWNewEducationController::~MWNewEducationController() {
    if (refreshHeaderView_) {
        refreshHeaderView_->removeFromSuperview();
    }
}

void MWNewEducationController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    view()->setBackgroundColor(kCourseBackground);
    tableView()->setBackgroundColor(kCourseBackground);
    if (!refreshHeaderView_) {
        const ui::Rect table = tableView()->bounds();
        // The frame sits one table height above the content, so its bottom edge meets the first
        // row. With a table 480 high it runs from -480 to 0, and a pull uncovers it from the
        // bottom up.
        refreshHeaderView_ = std::make_shared<MWRefreshHeaderView>(
            ui::Rect(0, -table.height(), view()->bounds().width(), table.height()));
        // The screen owns the header and the header owns these callbacks, so a strong pointer here
        // would form a cycle and the screen would never be destroyed. Once the screen is gone, the
        // trigger does nothing and the loading test answers false.
        std::weak_ptr<MWNewEducationController> weak =
            std::static_pointer_cast<MWNewEducationController>(shared_from_this());
        refreshHeaderView_->setDelegate({[weak] {
                                             if (auto self = weak.lock()) self->refreshTriggered();
                                         },
                                         [weak] {
                                             auto self = weak.lock();
                                             return self && self->headerReloading_;
                                         }});
        tableView()->addSubview(refreshHeaderView_);
    }
    refreshHeaderView_->refreshLastUpdatedDate();
}

void MWNewEducationController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setNewNavBarTitle(theTitle_);
    // A screen opened without a colour gets the default blue bar.
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(kCourseBarColor), ui::Size{320, 44}));
    auto self = std::static_pointer_cast<MWNewEducationController>(shared_from_this());
    setRightItemFeedButtonWithImgName("", ui::Rect(250, 7, 65, 31), self,
                                      &MWNewEducationController::backItemClicked);
    // Opening a course clears its "new" flag on the object itself, so the cards are redrawn on
    // each return to this screen.
    tableView()->reloadData();
    if (refreshHeaderView_) {
        // Undoes the hiding done when a course or the feedback page was opened.
        refreshHeaderView_->setHidden(false);
    }
}

// Makes a request only when none is current; otherwise the existing one is handed back. The
// request continues after the rows held: with 20 rows it carries 20 and the id of the twentieth,
// with an empty list 0 and 0. A last row that is not an MWCourse leaves the id at 0.
std::shared_ptr<MWBaseAction> MWNewEducationController::baseAction() {
    if (!currentAction()) {
        const auto& items = receivedItems();
        int64_t lastID = 0;
        if (!items.empty()) {
            if (auto last = items.back().as<MWCourse>()) lastID = last->courseID();
        }
        auto action =
            std::make_shared<MWGetCoursesAction>(homeId_, static_cast<int64_t>(items.size()), lastID);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWNewEducationController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

void MWNewEducationController::loadMoreTableFooterDidTriggerRefresh() {
    refreshType_ = 1;
    reloadTableViewDataSource();
}

void MWNewEducationController::refreshTriggered() {
    refreshType_ = 0;
    reloadTableViewDataSource();
}

// The current request is cancelled first on both paths. Type 1 then leaves the work to the base
// class, while a pull puts its own request in place as the current one.
void MWNewEducationController::reloadTableViewDataSource() {
    cancelAction();
    if (refreshType_ == 1) {
        MWBaseActionViewController::reloadTableViewDataSource();
        return;
    }
    // Zero rows and id 0 ask for the list from its top, however many rows the table shows.
    auto action = std::make_shared<MWGetCoursesAction>(homeId_, 0, 0);
    action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
        std::static_pointer_cast<MWNewEducationController>(shared_from_this())));
    setBaseAction(action);
    // Set before the start: a reply delivered during that call clears the flag, and setting it
    // afterwards would leave it true with nothing running.
    headerReloading_ = true;
    action->startHeaderAction();
}

MWBaseTableViewController::SharedItems
MWNewEducationController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWNewEducationController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    // The count is tested before the cast because a negative value would wrap: -1 would turn into
    // 4294967295 rows. Data of another type also counts as 0.
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

// Runs for paging replies as well as for pulls, so either one resets the header. The table is
// shown again here because an earlier failure may have hidden it.
void MWNewEducationController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {
    headerReloading_ = false;
    if (refreshHeaderView_) refreshHeaderView_->dataSourceDidFinishedLoading(*tableView());
    tableView()->setHidden(false);
}

void MWNewEducationController::actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error&) {
    headerReloading_ = false;
    if (refreshHeaderView_) refreshHeaderView_->dataSourceDidFinishedLoading(*tableView());
    tableView()->setHidden(true);
}

void MWNewEducationController::showError(const core::Error& error) {
    // Also over courses already shown: a failed load hides the table behind the error view.
    showItemError(error);
}

void MWNewEducationController::didSelectedAtObject(const MWCacheValue& object) {
    auto course = object.as<MWCourse>();
    if (!course) return;
    // The flag is cleared on the course before the page is made from it. The stored mark is
    // cleared at the end, even when the router makes no page.
    course->setIsNew(false);
    if (refreshHeaderView_) refreshHeaderView_->setHidden(true);
    MWStatHelper::reportEvent("MWStat_4_6_Education_Courses", std::to_string(course->courseID()));
    if (auto page = MWCoursePageRouter::makePage(course)) {
        if (auto nav = navigationController()) nav->pushViewController(page, true);
    }
    MWCourseMarks::clearNewMark(*course);
}

// Reached through the cell's delegate, not through row selection, so a portrait tap neither
// reports the course event nor clears the "new" mark.
void MWNewEducationController::clickIcon(const std::shared_ptr<MWCourse>& course) {
    if (!course) return;
    auto screen = std::make_shared<MWNewDetailController>();
    screen->setCourse(course);
    screen->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void MWNewEducationController::backItemClicked() {
    if (refreshHeaderView_) refreshHeaderView_->setHidden(true);
    MWStatHelper::reportEvent("MWStat_4_4_education_report_info");
    // Calling an empty std::function throws, so it is tested first. A maker that returns null
    // presents nothing.
    if (feedbackPageMaker()) {
        if (auto page = feedbackPageMaker()()) presentViewController(page, true);
    }
}

std::function<std::shared_ptr<ui::ViewController>()>& MWNewEducationController::feedbackPageMaker() {
    // Built on first use and never deleted, so it can be assigned during start-up in any order and
    // stays valid until the process ends. The reference returned is how a maker gets registered.
    static auto* maker = new std::function<std::shared_ptr<ui::ViewController>()>();
    return *maker;
}

std::shared_ptr<ui::TableViewCell>
MWNewEducationController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& id) {
    // The cast gives null both when no cell is waiting for reuse and when the cell is of another
    // class; a new one is made in either case. The content is filled in by updateTableViewCell().
    auto cell = std::dynamic_pointer_cast<MWGetCoursesCell>(tableView()->dequeueReusableCell(id));
    if (!cell) {
        cell = std::make_shared<MWGetCoursesCell>(id);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    return cell;
}

void MWNewEducationController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto* card = dynamic_cast<MWGetCoursesCell*>(&cell);
    if (!card) return;
    // Set on every update, since a cell may be new or reused. The pointer is weak so that a cell
    // does not keep the screen alive.
    card->setFunctionDelegate(std::weak_ptr<MWGetCoursesDelegate>(
        std::static_pointer_cast<MWNewEducationController>(shared_from_this())));
    card->setCourseData(object.as<MWCourse>());
    card->drawCourseCell();
}

void MWNewEducationController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWBaseActionViewController::scrollViewDidScroll(scrollView);
    // The header is not the table's delegate and learns of scrolling only through this call and
    // the one in scrollViewDidEndDragging(). Without them it would neither change its text nor
    // trigger.
    if (refreshHeaderView_) refreshHeaderView_->scrollViewDidScroll(scrollView);
}

void MWNewEducationController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) {
    MWBaseActionViewController::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (refreshHeaderView_) refreshHeaderView_->scrollViewDidEndDragging(scrollView);
}
