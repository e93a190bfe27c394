/*
 * Lists one specialist's lessons in a table and runs the share card, side pages and banner around
 * it. baseAction() builds the request, tableViewArrayWithObj() and tableViewCountWithObj() unpack
 * its answer, and the table callbacks turn section and row into a place in itemArray(). Section
 * count, row count, row height, cells and recordAt() depend on the same next-lesson flag, so a
 * change to the mapping in one must be made in the others. MWNewDetailController keeps the table
 * and replaces the title, header, right button and back step. Several methods call
 * shared_from_this(), so a shared_ptr must own the screen.
 */
#include "app/courses/MWEducationController.h"
#include "app/kit/common/MWMessageComposeController.h"

#include <algorithm>

#include "app/community/MWApplicationShare.h"
#include "app/community/MWRecordSharer.h"
#include "app/community/MWWebViewController.h"
#include "app/courses/MWCourseMarks.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationCell.h"
#include "app/courses/MWGetSpecialistCourseAction.h"
#include "app/courses/MWNewEducationController.h"
#include "app/courses/MWSectionHeaderView.h"
#include "app/courses/MWTeacherInfoController.h"
#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Screen.h"

namespace {
const ui::Color kSpecialistBackground = ui::Color::rgb(247, 247, 245);
const ui::Color kSpecialistBar = ui::Color::rgb(85, 176, 248);
const ui::Rect kSpecialistRightButton(250, 7, 65, 31);
constexpr double kBannerHeight = 50;
constexpr double kBannerSeconds = 0.3;
constexpr const char* kEducationCellIdentifier = "MWEducationCell";
// Used for the header height, the header views' frames and the inset in scrollViewDidScroll();
// with a different inset the headers would stop partway or leave too early.
constexpr double kEducationSectionHeaderHeight = 27;
} // namespace

MWEducationController::MWEducationController() {
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWEducationController>
MWEducationController::initWithHomeDataColor(int64_t homeId, std::string title,
                                             std::optional<ui::Color> color) {
    auto screen = std::make_shared<MWEducationController>();
    screen->homeId_ = homeId;
    screen->theTitle_ = std::move(title);
    // An absent colour stays nullopt, and setBarBackground() then falls back to kSpecialistBar.
    screen->bgColor_ = std::move(color);
    return screen;
}

MWEducationController::~MWEducationController() {
    // The card may outlive the screen on the window: it must not call back into it.
    if (shareView_) shareView_->setShareDelegate({});
    // A virtual call in a destructor runs this class's own version, so an override of
    // destroyBanner() in a subclass is not reached from here.
    destroyBanner();
}

std::function<bool()>& MWEducationController::courseBannerAllowed() {
    // Allocated once and not deleted, so the reference stays valid during program exit too. It
    // starts as an empty function, which callers must test before calling.
    static auto* provider = new std::function<bool()>();
    return *provider;
}

void MWEducationController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    view()->setBackgroundColor(kSpecialistBackground);
    tableView()->setBackgroundColor(kSpecialistBackground);
    // The screen owns the observer token, so the callback holds the screen weakly and does nothing
    // once it is gone.
    std::weak_ptr<MWEducationController> weak =
        std::static_pointer_cast<MWEducationController>(shared_from_this());
    playObserver_ =
        core::NotificationCenter::defaultCenter().addObserver(kPlayNotification, [weak](const auto&) {
            if (auto self = weak.lock()) self->playCount();
        });
    // While the share prompt is due it takes the place of the review prompt for this opening. The review
    // check is asked every time.
    const bool shareDue = MWUtilityClass::checkIsNeedToShowShare();
    if (shareDue) {
        shareView_ = std::make_shared<MWApplicationShareView>(ui::Screen::main().bounds());
        shareView_->setShareDelegate(std::static_pointer_cast<MWEducationController>(shared_from_this()));
        shareView_->show();
    }
    const bool reviewDue = MWUtilityClass::checkIsNeedToShowReviewInParental();
    if (!shareDue && reviewDue) {
        core::NotificationCenter::defaultCenter().post("showReviewAlert");
    }
}

void MWEducationController::shareItemClick(int tag) {
    // Text messages need this screen as the composer's delegate, so they are started and reported
    // here; the other tags go to MWApplicationShare.
    if (tag == kMWShareTagSms) {
        shareApplicationToSMS();
        MWStatHelper::reportEvent(MWApplicationShare::kEvent, MWApplicationShare::labelForTag(tag));
    } else {
        MWApplicationShare::shareItemClick(tag, shared_from_this());
    }
    // Runs after either branch and does not wait for the composer's result, so the prompt counts
    // as answered even if the message is cancelled or the alert was shown.
    MWUtilityClass::setShowShare(false);
}

void MWEducationController::shareApplicationToSMS() {
    // The alert covers three cases: no composer service, a device that cannot send text, and
    // create() giving null. The return after present() keeps a started composer from reaching it.
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        if (auto composer = sdk::MessageComposer::create()) {
            composer->setDelegate(std::static_pointer_cast<MWEducationController>(shared_from_this()));
            composer->setBody(MWRecordSharer::recommendationText() + MWRecordSharer::applicationLink());
            composer->present();
            return;
        }
    }
    MWMessageComposeController::showCannotSendAlert();
}

void MWEducationController::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                    sdk::MessageComposeResult) {
    composer.setDelegate({});
}

void MWEducationController::shareItemCancel() {
    MWUtilityClass::setShowShare(false);
}

void MWEducationController::setBarBackground() {
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(kSpecialistBar), ui::Size{320, 44}));
}

void MWEducationController::setRightButtonToFeedback() {
    auto self = std::static_pointer_cast<MWEducationController>(shared_from_this());
    setRightItemFeedButtonWithImgName("", kSpecialistRightButton, self,
                                      &MWEducationController::backItemClicked);
}

void MWEducationController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    // Saved before registerBanner() may run, because showBannerView() and hideBannerView() both
    // take the list's frame from it.
    if (tableView()) isHasBannerTableRect_ = tableView()->frame();
    setNewNavBarTitle(theTitle_);
    setBarBackground();
    setRightButtonToFeedback();
    // The provider is tested before it is called, since calling an empty std::function throws
    // std::bad_function_call.
    if (courseBannerAllowed() && courseBannerAllowed()()) registerBanner();
}

void MWNewDetailController::viewWillAppear(bool animated) {
    // The base version sets theTitle_ and the feedback button, and the lines below replace both.
    // Called last, it would overwrite the specialist's name.
    MWEducationController::viewWillAppear(animated);
    setNewNavBarTitle(course() ? course()->speciaName().value_or("") : "");
    setBarBackground();
    auto self = std::static_pointer_cast<MWEducationController>(shared_from_this());
    // backItemClicked is virtual, so a call through this pointer to the base class member still
    // reaches the version in MWNewDetailController.
    setRightItemOtherButtonWithImgName("", "专家简介", kSpecialistRightButton, self,
                                       &MWEducationController::backItemClicked);
}

void MWEducationController::backItemClicked() {
    MWStatHelper::reportEvent("MWStat_4_4_education_report_info");
    // The course feedback page, which shows its own close button: presented modally, a page without one
    // could not be left.
    const auto& maker = MWNewEducationController::feedbackPageMaker();
    // An unset maker and a maker that returns null both end without a page, though the tap has
    // already been reported.
    if (!maker) return;
    if (auto page = maker()) presentViewController(page, true);
}

void MWNewDetailController::backItemClicked() {
    // Without a course nothing opens. A course that lacks speciaPage or speciaName still opens the
    // page, with an empty string in that place.
    if (!course()) return;
    auto page = MWWebViewController::initWithUrlAndColorEducation(course()->speciaPage().value_or(""),
                                                                  std::nullopt, true);
    page->setTheTitle(course()->speciaName().value_or(""));
    page->setShowToolBar(true);
    page->setShowLeftBack(true);
    page->setIsEducation(true);
    presentViewController(MWShareNavigationController::create(page), true);
}

void MWEducationController::backDidClicked(ui::Button&) {
    if (auto nav = navigationController()) nav->popToRootViewController(true);
}

void MWNewDetailController::backDidClicked(ui::Button&) {
    if (auto nav = navigationController()) nav->popViewController(true);
}

ui::ViewPtr MWEducationController::headerViewWithObj(const MWActionData&) {
    auto header =
        std::make_shared<MWEducationHeaderView>(ui::Rect(0, 0, 320, MWEducationHeaderView::kHeight));
    header->setHeaderDelegate(std::static_pointer_cast<MWEducationController>(shared_from_this()));
    header->drawView();
    return header;
}

ui::ViewPtr MWNewDetailController::headerViewWithObj(const MWActionData&) {
    return nullptr;
}

void MWEducationController::pressButton() {
    MWStatHelper::reportEvent("MWStat_4_4_education_teacher_info");
    auto page = std::make_shared<MWTeacherInfoController>();
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MWEducationController::showBannerView() {
    if (!bannerView_ || !tableView()) return;
    auto close = std::make_shared<ui::Button>(ui::Rect(5, 12, 26, 26));
    std::weak_ptr<MWEducationController> weak =
        std::static_pointer_cast<MWEducationController>(shared_from_this());
    close->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->bannerCloseClicked();
    });
    bannerView_->addSubview(close);
    // Measured from the saved frame, not the current one, so a second call in the same appearance
    // does not take another 50 points: a height of 416 becomes 366 both times.
    ui::Rect shrunk = isHasBannerTableRect_;
    shrunk.size.height -= kBannerHeight;
    tableView()->setFrame(shrunk);
    // The animation holds the banner and the root view themselves, so it can finish without
    // keeping the screen alive.
    auto banner = bannerView_;
    auto root = view();
    ui::View::animate(
        kBannerSeconds, [root, banner] { root->addSubview(banner); },
        [weak](bool) {
            if (auto self = weak.lock(); self && self->tableView()) self->tableView()->reloadData();
        });
}

void MWEducationController::hideBannerView() {
    if (!bannerView_) return;
    if (tableView()) tableView()->setFrame(isHasBannerTableRect_);
    auto banner = bannerView_;
    std::weak_ptr<MWEducationController> weak =
        std::static_pointer_cast<MWEducationController>(shared_from_this());
    ui::View::animate(
        kBannerSeconds, [banner] { banner->setAlpha(0); },
        [weak, banner](bool) {
            // The banner is held strongly and leaves its parent even if the screen has gone
            // meanwhile. bannerView_ stays set until the fade has ended.
            banner->removeFromSuperview();
            if (auto self = weak.lock()) {
                if (self->tableView()) self->tableView()->reloadData();
                self->bannerView_.reset();
                self->destroyBanner();
            }
        });
}

void MWEducationController::playCount() {
    if (tableView()) tableView()->reloadData();
}

std::shared_ptr<MWBaseAction> MWEducationController::baseAction() {
    // Builds the action once and returns the same one while currentAction() is set. The request
    // carries the number of items received so far; without a course the specialist id is 0.
    if (!currentAction()) {
        auto action = std::make_shared<MWGetSpecialistCourseAction>(
            course_ ? course_->speciaID() : 0, static_cast<int64_t>(receivedItems().size()), 0);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWEducationController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

MWBaseTableViewController::SharedItems
MWEducationController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWEducationController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    // Zero and negative counts both give 0. Without the test, -1 cast to uint32_t would become
    // 4294967295.
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

bool MWEducationController::nextLessonFlag() const {
    // Any non-zero mark gives the announcement a section of its own; viewForHeaderInSection()
    // reads the mark itself.
    return MWCourseMarks::nextLessonFlag(course_ ? course_->speciaID() : 0) != 0;
}

int MWEducationController::numberOfSectionsInTableView(ui::TableView&) {
    // Up to two items, each has its own section. With five items a set flag gives three sections
    // of 1, 1 and 3 rows, and a clear flag gives two of 1 and 4 rows.
    const size_t n = itemArray().size();
    if (n <= 2) return static_cast<int>(n);
    return nextLessonFlag() ? 3 : 2;
}

int MWEducationController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto n = static_cast<int>(itemArray().size());
    switch (section) {
    case 0:
        return n > 0 ? 1 : 0;
    case 1:
        // max() keeps an empty list from giving -1 rows.
        return nextLessonFlag() ? 1 : std::max(0, n - 1);
    case 2:
        return std::max(0, n - 2);
    default:
        return 0;
    }
}

double MWEducationController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) return 115;
    // Section 1 holds either the announcement or past lessons, so its height depends on the flag
    // just as its rows do.
    if (indexPath.section == 1 && nextLessonFlag()) return 54;
    return 67;
}

double MWEducationController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 || section == 2 ? kEducationSectionHeaderHeight : 0;
}

ui::ViewPtr MWEducationController::viewForHeaderInSection(ui::TableView&, int section) {
    if (section != 1 && section != 2) return nullptr;
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kEducationSectionHeaderHeight));
    holder->setBackgroundColor(ui::Color::clear());
    auto header = std::make_shared<MWSectionHeaderView>(ui::Rect(0, 0, 320, kEducationSectionHeaderHeight));
    header->drawEducationView();
    // Compared with 1, not merely tested for non-zero: with another non-zero mark the section
    // still holds the announcement, but its header keeps the title drawEducationView() left.
    if (section == 1 && MWCourseMarks::nextLessonFlag(course_ ? course_->speciaID() : 0) == 1) {
        header->title()->setText("下期预告");
    }
    holder->addSubview(header);
    return holder;
}

// Skips the items shown in earlier sections. With five items the last one, index 4, is section 1
// row 3 when the flag is clear and section 2 row 2 when it is set.
std::shared_ptr<MWCourse> MWEducationController::recordAt(const ui::IndexPath& indexPath) const {
    const auto& items = itemArray();
    size_t index = 0;
    if (indexPath.section == 0) {
        index = 0;
    } else if (indexPath.section == 1) {
        index = nextLessonFlag() ? 1 : static_cast<size_t>(indexPath.row) + 1;
    } else {
        index = static_cast<size_t>(indexPath.row) + 2;
    }
    // An index past the list gives null, which the cell and tap code test for.
    return index < items.size() ? items[index].as<MWCourse>() : nullptr;
}

std::shared_ptr<ui::TableViewCell>
MWEducationController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<MWEducationCell>(table.dequeueReusableCell(kEducationCellIdentifier));
    if (!cell) {
        cell = std::make_shared<MWEducationCell>(kEducationCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    const auto n = static_cast<int>(itemArray().size());
    const bool flag = nextLessonFlag();
    const int row = indexPath.row;
    // A dequeued cell still carries the values of the row it showed before, so they are reset
    // before the branches set those that apply.
    cell->setHideShowTopLine(false);
    cell->setIsLast(false);
    cell->setCurIndex(0);
    if (indexPath.section == 1 && flag) {
        cell->setIsLast(true);
    } else if (indexPath.section == 1) {
        cell->setCurIndex(row);
        // One item comes before this section: with five items the rows run from 0 to 3, and 3 + 2
        // is 5. Two items come before section 2, hence row + 3 there.
        cell->setIsLast(n == row + 2);
        cell->setHideShowTopLine(row > 0);
    } else if (indexPath.section == 2) {
        cell->setCurIndex(row);
        cell->setIsLast(n == row + 3);
        cell->setHideShowTopLine(row > 0);
    }
    auto record = recordAt(indexPath);
    cell->setCourseData(record);
    cell->setIsNext(record && record->isNext());
    cell->setIsCurrent(record && record->isCurrent());
    // Takes no arguments and draws from the values set above, so it has to come after them.
    cell->drawEducationCell();
    return cell;
}

void MWEducationController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto nav = navigationController();
    if (!nav || nav->topViewController().get() != this) {
        return; // another screen is being pushed on top
    }
    auto record = recordAt(indexPath);
    if (!record) return;
    const std::string label = std::to_string(record->courseID());
    // Returns before any event is sent, so taps on the announcement are not counted.
    if (indexPath.section == 1 && nextLessonFlag()) {
        return; // the announcement cannot be opened
    }
    if (indexPath.section == 0) {
        // A first item that is itself the announced lesson is not opened, but the tap still
        // reaches the general event at the end.
        if (!record->isNext()) openRecord(record);
        if (record->isCurrent()) MWStatHelper::reportEvent("MWStat_4_4_education_cur_course", label);
    } else {
        openRecord(record);
        // A tap on past lesson 42 sends this event and then the general one, both labelled "42".
        if (!record->isCurrent() && !record->isNext()) {
            MWStatHelper::reportEvent("MWStat_4_4_education_old_course", label);
        }
    }
    MWStatHelper::reportEvent("MWStat_4_4_education_sigle_course", label);
}

void MWEducationController::openRecord(const std::shared_ptr<MWCourse>& record) {
    // When the router makes no page for the record, the screen stays as it is.
    if (auto page = MWCoursePageRouter::makePage(record)) {
        if (auto nav = navigationController()) nav->pushViewController(page, true);
    }
}

void MWEducationController::actionDidSuccess(const std::shared_ptr<MWBaseAction>& action,
                                             const MWActionData& data) {
    // The base class takes the answer in first, so that the layout pass below works on the new
    // list.
    MWBaseActionViewController::actionDidSuccess(action, data);
    if (tableView()) tableView()->layoutIfNeeded();
}

void MWEducationController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWBaseActionViewController::scrollViewDidScroll(scrollView);
    // Section headers scroll away with the rows instead of sticking.
    const double y = scrollView.contentOffset().y;
    // The top inset follows the offset for one header's height: -10 at y = 10, and -27 from y = 27
    // on. At a negative y, when the list is pulled down, the inset is left as it was.
    if (y >= 0 && y < kEducationSectionHeaderHeight) {
        scrollView.setContentInset(ui::EdgeInsets{-y, 0, 0, 0});
    } else if (y >= kEducationSectionHeaderHeight) {
        scrollView.setContentInset(ui::EdgeInsets{-kEducationSectionHeaderHeight, 0, 0, 0});
    }
}
