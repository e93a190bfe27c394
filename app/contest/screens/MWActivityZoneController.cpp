/*
 * Fetches the list of activities, keeps a copy of it in a local plist file and shows it as a table
 * of cards. The screen fills its table from the stored copy when it loads, and its action then
 * asks the server. An answer whose stamp equals the stored one is reported only as unchanged; a
 * new one is written to the file and then reported with its data. An action sends one request in
 * its life, so the screen drops it after a failure or an unchanged answer and builds another when
 * it next needs one.
 */
#include "app/contest/screens/MWActivityZoneController.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {

// A missing key and a value of the wrong type give the same nullopt, so a damaged entry in the
// file reads like an absent field instead of throwing.
std::optional<std::string> activityZoneString(const core::Json& dict, const char* key) {
    if (dict.contains(key) && dict[key].is_string()) {
        return dict[key].get<std::string>();
    }
    return std::nullopt;
}

// Falls back to 0 where the text reader gives nullopt, so an absent number and a stored 0 look
// alike to the caller.
double activityZoneNumber(const core::Json& dict, const char* key) {
    return dict.contains(key) && dict[key].is_number() ? dict[key].get<double>() : 0;
}

} // namespace

// ---- Action ----

void MWActivityZoneAction::start() {
    // started_ is not cleared when the request ends or is cancelled, so a second start() returns
    // without sending or telling anyone. To ask again, a caller needs a new action.
    if (business_ || started_) {
        return;
    }
    started_ = true;
    business_ = std::make_shared<MWBusinessAction>(kActivityType);
    // The action is the delegate of its own inner request, so it must already be owned by a
    // shared_ptr when start() is called.
    business_->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(
        std::dynamic_pointer_cast<MWActivityZoneAction>(shared_from_this())));
    business_->start();
}

void MWActivityZoneAction::cancel() {
    if (business_) {
        business_->cancel();
        business_.reset();
    }
}

void MWActivityZoneAction::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    // The delegate may drop its reference to this action during the callback, as the screen does
    // with setBaseAction(nullptr). This local reference keeps the object alive until the method
    // returns.
    auto keep = shared_from_this();
    business_.reset();
    auto info = data.as<MWListInfo>();
    if (!info) {
        return;
    }
    if (judgeIsActivitySame(info->stamp())) {
        if (auto d = delegate_.lock()) {
            d->didReceiveSameActivity();
        }
        return;
    }
    // The file is written before the data is reported, and the result of the write is not looked
    // at, so a full disk does not keep the new list from the screen.
    saveActivityDataToLocal(*info);
    reportData(data);
}

void MWActivityZoneAction::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    auto keep = shared_from_this();
    // The inner request is released before the delegate hears of the error, so a cancel() made
    // from the callback finds nothing left to cancel.
    business_.reset();
    if (auto d = delegate_.lock()) {
        d->didReceiveActivityFailed(error);
    }
}

// Writes the list and its stamp into one file, so the two are replaced together. Values that are
// not MWBusinessData are skipped, and an empty result still stores its stamp with an empty array.
bool MWActivityZoneAction::saveActivityDataToLocal(const MWListInfo& info) {
    core::Json activities = core::Json::array();
    for (const auto& value : info.result()) {
        auto item = value.as<MWBusinessData>();
        if (!item) {
            continue;
        }
        core::Json dict = {{"objectID", item->ID},
                           {"beginTime", item->beginTime},
                           {"endTime", item->endTime},
                           {"hot", item->hot}};
        // An unset text is left out instead of being stored as an empty string, so it is unset
        // again when the file is read.
        if (item->title) dict["title"] = *item->title;
        if (item->picUrl) dict["picUrl"] = *item->picUrl;
        if (item->desc) dict["desc"] = *item->desc;
        activities.push_back(std::move(dict));
    }
    core::Json file = {{"activities", std::move(activities)}, {"stamp", static_cast<double>(info.stamp())}};
    // The story folder is made at launch; a zone opened before that must not lose its list.
    std::error_code ec;
    // The error_code overload does not throw for file system errors. If the folder could not be
    // made, the write below decides what is returned.
    std::filesystem::create_directories(MWUtilityClass::getDaduZudodFolderPath(), ec);
    return MWUtilityClass::writeDataToPlistFile(file, kFileName);
}

// The stamps are compared for exact equality, not for order, so an older stamp also counts as a
// new list. A stored value of 0 or less matches nothing, not even an equal stamp.
bool MWActivityZoneAction::judgeIsActivitySame(double stamp) {
    const double stored = MWBusinessService::getActivtiyStampFromLocalPlist();
    return stored > 0 && stored == stamp;
}

// The counterpart of saveActivityDataToLocal, using the same keys. A file that is missing or has
// no activities array gives an empty list, and one bad entry is skipped without losing the others.
std::vector<std::shared_ptr<MWBusinessData>> MWActivityZoneAction::readActivityDataFromLocalPlist() {
    std::vector<std::shared_ptr<MWBusinessData>> items;
    auto file = MWUtilityClass::readPlistFileWithPath(kFileName, 0);
    if (!file || !file->contains("activities") || !(*file)["activities"].is_array()) {
        return items;
    }
    for (const auto& dict : (*file)["activities"]) {
        if (!dict.is_object()) {
            continue;
        }
        auto item = std::make_shared<MWBusinessData>();
        // Numbers are read as doubles and converted back. One that does not convert to int32_t
        // becomes 0.
        item->ID = core::Numbers::fromDouble<int32_t>(activityZoneNumber(dict, "objectID")).value_or(0);
        item->title = activityZoneString(dict, "title");
        item->picUrl = activityZoneString(dict, "picUrl");
        item->desc = activityZoneString(dict, "desc");
        item->beginTime = activityZoneNumber(dict, "beginTime");
        item->endTime = activityZoneNumber(dict, "endTime");
        item->hot = core::Numbers::fromDouble<int32_t>(activityZoneNumber(dict, "hot")).value_or(0);
        items.push_back(item);
    }
    return items;
}

// ---- Row ----

std::shared_ptr<MWActivityZoneCell> MWActivityZoneCell::create(const std::string& reuseID) {
    // The subviews are built after the constructor has finished, so a cell made with make_shared
    // alone has none, and drawCell would use null labels.
    auto cell = std::make_shared<MWActivityZoneCell>(reuseID);
    cell->build();
    return cell;
}

MWActivityZoneCell::MWActivityZoneCell(const std::string& reuseID)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseID) {
    // The built-in selection look is turned off because setHighlighted draws its own.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// Lays the row out in fixed points for a table 320 wide: a card of 304 with a margin of 8 on
// either side. The card ends at 6 + 238 = 244, so the row height has to leave room for that.
void MWActivityZoneCell::build() {
    card_ = ui::make<ui::View>(ui::Rect(8, 6, 304, 238));
    card_->setBackgroundColor(ui::Color::whiteColor());
    card_->layer().setBorderWidth(0.5);
    card_->layer().setBorderColor(ui::Color::rgb(210, 210, 210));
    contentView()->addSubview(card_);
    title_ = ui::make<ui::Label>(ui::Rect(6, 6, 260, 20));
    title_->setFont(ui::Font::boldSystem(15));
    title_->setTextColor(ui::Color::rgb(0, 0, 0));
    card_->addSubview(title_);
    date_ = ui::make<ui::Label>(ui::Rect(6, 27, 200, 14));
    date_->setFont(ui::Font::system(11));
    date_->setTextColor(ui::Color::rgb(140, 140, 140));
    card_->addSubview(date_);
    picture_ = ui::make<MWNetImageView>(ui::Rect(5, 45, 293, 117));
    card_->addSubview(picture_);
    desc_ = ui::make<ui::Label>(ui::Rect(6, 165, 293, 36));
    desc_->setFont(ui::Font::system(12));
    desc_->setTextColor(ui::Color::rgb(120, 120, 120));
    desc_->setNumberOfLines(2);
    card_->addSubview(desc_);
    auto line = ui::make<ui::View>(ui::Rect(0, 205, 304, 0.5));
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    card_->addSubview(line);
    detail_ = ui::make<ui::Label>(ui::Rect(180, 210, 100, 22));
    detail_->setFont(ui::Font::system(13));
    detail_->setTextAlignment(ui::TextAlignment::Right);
    detail_->setText("查看详情");
    card_->addSubview(detail_);
    arrow_ = ui::make<ui::ImageView>(ui::Rect(284, 215, 12, 12));
    arrow_->setImageNamed("cell_rightward.png");
    card_->addSubview(arrow_);
    // The mark sits flush in the card's top right corner (270 + 34 = 304). The title ends at 6 +
    // 260 = 266, so a long one does not run under it.
    hot_ = ui::make<ui::ImageView>(ui::Rect(270, 0, 34, 34));
    hot_->setImageNamed("az_hot_icon.png");
    card_->addSubview(hot_);
}

// Sets each part that depends on the item, also when a text is unset, so a cell that is drawn
// again keeps nothing of the item before it.
void MWActivityZoneCell::drawCell(const MWBusinessData& data) {
    title_->setText(data.title.value_or(""));
    date_->setText(MWDateCategories::stringValue(data.beginTime));
    picture_->setDefaultImage(ui::Image::named("activity_zone_cell_default.png"));
    picture_->setUrlPath(data.picUrl.value_or(""));
    desc_->setText(data.desc.value_or(""));
    hot_->setHidden(data.hot == 0);
}

void MWActivityZoneCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // The card, the detail arrow and the hot mark highlight together; the picture dims.
    card_->setBackgroundColor(highlighted ? ui::Color::rgb(235, 235, 235) : ui::Color::whiteColor());
    arrow_->setHighlighted(highlighted);
    hot_->setHighlighted(highlighted);
    picture_->setAlpha(highlighted ? 0.5 : 1.0);
}

// ---- Screen ----

MWActivityZoneController::MWActivityZoneController() = default;

std::shared_ptr<MWActivityZoneController> MWActivityZoneController::initWithColor(const ui::Color& color) {
    auto screen = std::make_shared<MWActivityZoneController>();
    screen->setBgColor(color);
    return screen;
}

// Stored rows are on show before any answer arrives. The request on appearing is forced only in
// that case, and an empty or missing file leaves the base class's behaviour as it is.
void MWActivityZoneController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    auto cached = MWActivityZoneAction::readActivityDataFromLocalPlist();
    if (!cached.empty()) {
        Items items;
        for (auto& item : cached) {
            items.push_back(MWCacheValue(item));
        }
        setItemArray(std::move(items));
        tableView()->reloadData();
        hasCachedData_ = true;
        setForceRequestWhenAppear(true);
    }
}

void MWActivityZoneController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setNavBarTitle(theTitle_);
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(ui::Color::rgb(120, 190, 235)), ui::Size{1, 1}));
    // With stored rows in the table the waiting view would only cover them, so it goes at once and
    // the request runs on behind the list.
    if (hasCachedData_) {
        removeWaiting();
    }
    removeEmptyView();
}

void MWActivityZoneController::viewWillDisappear(bool animated) {
    MWBaseActionViewController::viewWillDisappear(animated);
    removeEmptyView();
}

// Creates the action on first use and returns the same one until setBaseAction(nullptr) clears it.
// The screen registers twice: as the general action delegate, and as the one told about failures
// and unchanged lists.
std::shared_ptr<MWBaseAction> MWActivityZoneController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWActivityZoneAction>();
        auto self = std::dynamic_pointer_cast<MWActivityZoneController>(shared_from_this());
        action->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(self));
        action->setDelegate(std::static_pointer_cast<MWActivityZoneActionDelegate>(self));
        setBaseAction(action);
    }
    return currentAction();
}

std::shared_ptr<ui::TableViewCell>
MWActivityZoneController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                         const std::string& cellIdentifier) {
    return MWActivityZoneCell::create(cellIdentifier);
}

void MWActivityZoneController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto row = dynamic_cast<MWActivityZoneCell*>(&cell);
    auto item = object.as<MWBusinessData>();
    if (row && item) {
        row->drawCell(*item);
    }
}

MWBaseTableViewController::SharedItems
MWActivityZoneController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWActivityZoneController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    // A negative count is raised to 0 before the cast, since -1 would otherwise turn into
    // 4294967295 rows.
    return info ? static_cast<uint32_t>(std::max(info->countInNet(), 0)) : 0;
}

void MWActivityZoneController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {
    // A successful answer can still hold no activities, and then the empty text takes the place of
    // a blank table.
    if (itemArray().empty()) {
        showErrorView(kEmptyText, true);
    }
}

void MWActivityZoneController::didSelectedAtObject(const MWCacheValue& object) {
    auto item = object.as<MWBusinessData>();
    auto nav = navigationController();
    if (!item || !nav) {
        return;
    }
    // The hook may be unset. The tap then opens nothing but is still counted, while a tap without
    // an item or a navigation controller is not.
    if (auto& open = MWContestScreenHooks::shared().openActivityDetail) {
        open(*nav, item);
    }
    MWStatHelper::reportEvent("MWStat_4_3_operation_click");
}

void MWActivityZoneController::touchEmptyView() {
    // Only the retry view left by a failure or a repeated stamp asks again; an action spent on an
    // ignored answer is replaced so that the tap really sends.
    removeEmptyView();
    setBaseAction(nullptr);
    retryAction();
}

void MWActivityZoneController::didReceiveActivityFailed(const core::Error& error) {
    // The spent action is dropped even when rows are on show, because baseAction() would otherwise
    // hand it out again and its start() would do nothing.
    setBaseAction(nullptr);
    if (!itemArray().empty()) {
        return;
    }
    removeWaiting();
    // Both the domain and the code must match, so a -4 from another domain gets the general
    // failure text.
    const bool offline = error.domain == "com.garrow.service" && error.code == -4;
    showErrorView(offline ? kNoNetworkText : kLoadFailedText, true);
}

// An unchanged stamp can meet an empty table: if the last list had no activities, its stamp was
// stored all the same, and the next visit ends here with nothing to show.
void MWActivityZoneController::didReceiveSameActivity() {
    setBaseAction(nullptr);
    if (!itemArray().empty()) {
        return;
    }
    removeWaiting();
    showErrorView(kEmptyText, true);
}
