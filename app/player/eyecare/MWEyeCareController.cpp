/*
 * Shows the daily video limit as a five-row table and saves the parent's choice. The limit is read
 * from the user defaults each time the screen appears and kept in num_, from which every row is
 * drawn. Rows report taps and typed numbers back through the delegate methods; an accepted value
 * goes through storeLimit, which updates num_ and the defaults together, and the visible rows are
 * then reloaded to show it. Keyboard notices separately shift the whole view up and back.
 */
#include "app/player/eyecare/MWEyeCareController.h"

#include <cstdint>
#include <iterator>

#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWBadgeImageView.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace {

constexpr const char* kLimitKey = "eyeCareUserSetCount";
constexpr const char* kCountKey = "eyeCarePlayCount";
constexpr const char* kDateKey = "eyeCareRecordDate";

// A number from a notice's user information, or `fallback` when it is missing or not a number.
double numberIn(const core::Json& info, const char* key, double fallback) {
    // The checks run left to right, so the key is looked up only in an object that holds it. A
    // notice posted without user information ends up with the fallback.
    if (!info.is_object() || !info.contains(key) || !info[key].is_number()) {
        return fallback;
    }
    return info[key].get<double>();
}

} // namespace

MWEyeCareController::MWEyeCareController()
    : listData_{"无限量播放", "播放3个", "播放5个", "播放10个", "自定义播放(1-99个)"} {
    setHidesBottomBarWhenPushed(true);
}

MWEyeCareController::~MWEyeCareController() = default; // the observer tokens end the keyboard observation

void MWEyeCareController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MWEyeCareController>(shared_from_this());
    view()->setBackgroundColor(ui::Color::white(248.0 / 255.0));
    // The navigation bar overlaps the content on every system this runs on, so content starts at 0.
    const double y0 = 0;

    setLabel_ = std::make_shared<ui::Label>(ui::Rect(10, y0 + 15, 340, 20));
    setLabel_->setText("请设定每天播放视频的个数");
    setLabel_->setFont(ui::Font::boldSystem(16));
    setLabel_->setTextColor(ui::Color::black());
    setLabel_->setTextAlignment(ui::TextAlignment::Left);
    view()->addSubview(setLabel_);

    explainLabel_ = std::make_shared<ui::Label>(ui::Rect(10, y0 + 38, 300, 40));
    explainLabel_->setText("说明：每天播放完您设定的视频后，当日将不能播放视频");
    explainLabel_->setFont(ui::Font::boldSystem(14));
    explainLabel_->setTextColor(ui::Color::gray());
    explainLabel_->setTextAlignment(ui::TextAlignment::Left);
    explainLabel_->setLineBreakMode(ui::LineBreakMode::CharWrap);
    explainLabel_->setNumberOfLines(2);
    view()->addSubview(explainLabel_);

    tableView_ = std::make_shared<ui::TableView>(ui::Rect(10, y0 + 93, 300, 357), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setBackgroundColor(ui::Color::white(248.0 / 255.0));
    auto topLine = std::make_shared<ui::View>(ui::Rect(0, 0, 300, 1));
    topLine->setBackgroundColor(ui::Color::rgb(221, 218, 213));
    tableView_->setTableHeaderView(topLine);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    // Comes last, when the view exists, since both keyboard handlers move it.
    observeKeyboardNotifications();
}

void MWEyeCareController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    // Must come before reloadData, because the rows take the limit from num_ while they are being
    // built.
    num_ = static_cast<int>(core::UserDefaults::standard()->integer(kLimitKey));
    tableView_->reloadData();
}

void MWEyeCareController::didReceiveMemoryWarning() {
    MWBaseViewController::didReceiveMemoryWarning();
}

int MWEyeCareController::numberOfRowsInSection(ui::TableView& table, int section) {
    (void)table;
    (void)section;
    return kRowCount;
}

std::shared_ptr<ui::TableViewCell>
MWEyeCareController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // The preset table has four entries, so rows 0 to 3 are presets and row 4 is the custom one.
    // The same flag guards the array lookup further down.
    const bool custom = indexPath.row >= static_cast<int>(std::size(kPresetNums));
    // Button rows and field rows need separate reuse identifiers: a row's control is created once,
    // so a recycled button row could not serve as the custom row.
    const std::string identifier = custom ? "CellToTextField" : "CellToButton";
    auto cell = std::dynamic_pointer_cast<MWEyeCareCell>(table.dequeueReusableCell(identifier));
    if (!cell) {
        cell =
            MWEyeCareCell::create(ui::TableViewCellStyle::Default, identifier,
                                  custom ? MWEyeCareCell::CellTypeTextField : MWEyeCareCell::CellTypeButton);
    }
    cell->setCellDelegate(std::static_pointer_cast<MWEyeCareController>(shared_from_this()));
    // setListData can supply fewer titles than there are rows. A row past the end of the list
    // keeps whatever label it had.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(listData_.size())) {
        const std::string& title = listData_[static_cast<size_t>(indexPath.row)];
        cell->textLabel()->setText(title);
        if (const auto& button = cell->cellBtn()) {
            // The round button is only a picture: it answers to the choice it makes.
            button->setAccessibilityLabel(std::string(kChooseWord) + title);
        }
    }
    // The number has to be set before updateCellByNum, which compares against it. A recycled row
    // would otherwise light up for the preset it showed earlier. The custom row has no button, so
    // its 0 is never compared.
    cell->setCellNum(custom ? 0 : kPresetNums[indexPath.row]);
    cell->updateCellByNum(num_);
    return cell;
}

double MWEyeCareController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    (void)table;
    (void)indexPath;
    return kRowHeight;
}

// num_ changes along with the defaults so that the reload that follows draws the new choice
// without reading them again. The count and the date are written even when the value is unchanged,
// which is what restarts the day's count.
void MWEyeCareController::storeLimit(int value) {
    num_ = value;
    auto defaults = core::UserDefaults::standard();
    (void)defaults->setInteger(kCountKey, 0);
    (void)defaults->setInteger(kLimitKey, value);
    (void)defaults->set(kDateKey, core::PropertyList::makeDate(core::Clock::current()));
}

void MWEyeCareController::buttonSelectDelegate(int value) {
    storeLimit(value);
    reloadVisibleCells();
}

// Empty text stores nothing and raises no alert. "07" is read as 7 and stored, while "0" and "100"
// fall outside the range and bring up the alert.
void MWEyeCareController::textFieldClickedDelegate(const std::string& text) {
    if (!text.empty()) {
        const int64_t v = MWBadgeIntValue(text); // saturates: a long run of digits stays out of range
        if (v >= kCustomMin && v <= kCustomMax) {
            storeLimit(static_cast<int>(v));
        } else {
            showAlert();
        }
    }
    // Runs for refused input too, so the field goes back to the limit in force: after "100" with
    // 10 stored, the field is cleared and the row for 10 is lit.
    reloadVisibleCells();
}

void MWEyeCareController::showAlert() {
    auto alert = std::make_shared<ui::AlertView>("设定失败", "自定义个数设定范围为1-99",
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "知道了");
    alert->show();
}

void MWEyeCareController::reloadVisibleCells() {
    if (!tableView_) {
        return;
    }
    // The index paths are gathered before the update starts, and only rows on screen are reloaded.
    // Others are drawn from num_ when the table next asks for them.
    std::vector<ui::IndexPath> paths;
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto ip = tableView_->indexPathForCell(*cell)) {
            paths.push_back(*ip);
        }
    }
    tableView_->beginUpdates();
    tableView_->reloadRowsAtIndexPaths(paths, ui::TableViewRowAnimation::None);
    tableView_->endUpdates();
}

void MWEyeCareController::observeKeyboardNotifications() {
    // The callbacks hold the screen weakly. A strong pointer would keep it alive through its own
    // observers, and the tokens that end the observation are released only when the screen is
    // destroyed.
    std::weak_ptr<MWEyeCareController> weak =
        std::static_pointer_cast<MWEyeCareController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    // Dropping the old tokens first means that calling this again replaces the observers, so each
    // notice still moves the view once.
    keyboardTokens_.clear();
    keyboardTokens_.push_back(
        center.addObserver(kKeyboardWillShowNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->keyboardWillShow(numberIn(n.userInfo, "height", 0),
                                       numberIn(n.userInfo, "duration", 0.25));
            }
        }));
    keyboardTokens_.push_back(
        center.addObserver(kKeyboardWillHideNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->keyboardWillHide(numberIn(n.userInfo, "duration", 0.25));
            }
        }));
}

void MWEyeCareController::keyboardWillShow(double keyboardHeight, double duration) {
    // A keyboard 216 points high gives 90 - 216 = -126. On an iPhone 5 the position is -10
    // whatever the height.
    const double y = MWUtilityClass::isIPhone5() ? -10 : 90 - keyboardHeight;
    auto v = view();
    // The view and the target are captured by value, so the block depends on neither this
    // controller nor the locals. Only y is changed; x and the size stay as they are.
    ui::View::animate(duration, [v, y] {
        auto f = v->frame();
        f.origin.y = y;
        v->setFrame(f);
    });
}

void MWEyeCareController::keyboardWillHide(double duration) {
    auto v = view();
    ui::View::animate(duration, [v] {
        auto f = v->frame();
        // Returns to a fixed position, not to one remembered from before the keyboard showed, so a
        // hide notice gives the same result however many show notices came before it.
        f.origin.y = 64;
        v->setFrame(f);
    });
}
