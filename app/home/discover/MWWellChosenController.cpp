#include "app/home/discover/MWWellChosenController.h"

#include "app/catalogue/MWCategoryCell.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/discover/MWGetCollectionAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {
const ui::Color kChosenBackground = ui::Color::rgb(247, 247, 245);
const ui::Color kChosenBarColor = ui::Color::rgb(85, 176, 248);
} // namespace

MWWellChosenController::MWWellChosenController(int64_t listID, std::string title,
                                               std::optional<ui::Color> color)
    : listID_(listID), theTitle_(std::move(title)), bgColor_(color) {
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWWellChosenController> MWWellChosenController::initWithHomeData(int64_t listID,
                                                                                 std::string title) {
    return std::make_shared<MWWellChosenController>(listID, std::move(title), std::nullopt);
}

std::shared_ptr<MWWellChosenController>
MWWellChosenController::initWithHomeDataColor(int64_t listID, std::string title,
                                              std::optional<ui::Color> color) {
    return std::make_shared<MWWellChosenController>(listID, std::move(title), color);
}

void MWWellChosenController::setTheTitle(std::string title) {
    theTitle_ = std::move(title);
    setNewNavBarTitle(theTitle_);
}

void MWWellChosenController::viewDidLoad() {
    MWVideoContainBaseActionController::viewDidLoad();
    view()->setBackgroundColor(kChosenBackground);
    tableView()->setBackgroundColor(kChosenBackground);
}

void MWWellChosenController::viewWillAppear(bool animated) {
    MWVideoContainBaseActionController::viewWillAppear(animated);
    setNewNavBarTitle(theTitle_);
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(kChosenBarColor), ui::Size{320, 44}));
}

std::shared_ptr<MWBaseAction> MWWellChosenController::baseAction() {
    if (!currentAction()) {
        // The page after the last collection received (hidden video collections included), so pages
        // never repeat.
        int64_t lastID = 0;
        if (!receivedItems().empty()) {
            if (auto last = receivedItems().back().as<MWBook>()) lastID = std::atoll(last->bookID().c_str());
        }
        auto action = std::make_shared<MWGetCollectionAction>(
            listID_, static_cast<int64_t>(itemArray().size()), lastID);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWWellChosenController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

const MWBaseTableViewController::Items& MWWellChosenController::itemArray() const {
    return MWUserDefaults::boolForKey("videoEnable") ? receivedItems() : withoutVideo_;
}

void MWWellChosenController::setItemArray(SharedItems items) {
    withoutVideo_.clear();
    for (const auto& item : *items) {
        auto book = item.as<MWBook>();
        if (!book || !book->isVideo()) withoutVideo_.push_back(item);
    }
    MWVideoContainBaseActionController::setItemArray(std::move(items));
}

MWBaseTableViewController::SharedItems
MWWellChosenController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWWellChosenController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

std::shared_ptr<ui::TableViewCell>
MWWellChosenController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                       const std::string& cellIdentifier) {
    return std::make_shared<MWCategoryCell>(cellIdentifier);
}

void MWWellChosenController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    if (auto row = dynamic_cast<MWCategoryCell*>(&cell)) {
        row->setBookData(object.as<MWBook>());
        row->drawCategoryCell();
    }
}

void MWWellChosenController::didSelectedAtObject(const MWCacheValue& object) {
    auto book = object.as<MWBook>();
    if (!book) return;
    if (book->isNew()) {
        MWUtilityClass::setBookIsOld(MWGetCollectionAction::newMarkKey(book->bookID()));
        book->setIsNew(false);
        tableView()->reloadData();
    }
    book->setIsCollect(true);
    if (auto navigation = navigationController())
        navigation->pushViewController(MWOneCollectionStorysController::initWithBook(book), true);
    MWStatHelper::reportEvent("MWStat_4_3_album", "故事专辑ID:<" + book->bookID() + ">");
    if (!book->bookID().empty()) MWStatHelper::reportEvent("MWStat_4_3_album_Vezavi", book->bookID());
}

std::shared_ptr<MWOneCollectionStorysController>
MWOneCollectionStorysController::initWithBook(const std::shared_ptr<MWBook>& book) {
    auto screen = MWOneBookStorysController::initWithBook<MWOneCollectionStorysController>(book);
    screen->setIsCollect(true);
    return screen;
}

std::shared_ptr<MWOneCollectionStorysController>
MWOneCollectionStorysController::initWithAlbumidID(const std::string& albumid, bool isVideo,
                                                   const std::string& title) {
    auto screen = MWOneBookStorysController::initWithAlbumidID<MWOneCollectionStorysController>(
        albumid, isVideo, title);
    screen->setIsCollect(true);
    return screen;
}

std::shared_ptr<MWBaseAction> MWOneCollectionStorysController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWOneCollectionInfoAndStorysAction>(
            albumNumber(), ageID(), lastStoryID(), isVideo(), picURL(), static_cast<int32_t>(picVer()),
            intro());
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

std::optional<MWOneBookStorysController::HeaderFields>
MWOneCollectionStorysController::headerFieldsWithObj(const MWCacheValue& header) {
    auto chosen = header.as<MWOneChosenHeaderData>();
    if (!chosen) return MWOneBookStorysController::headerFieldsWithObj(header);
    return HeaderFields{chosen->picurl, static_cast<uint32_t>(std::max(chosen->picVersion, 0)), chosen->name,
                        chosen->intro};
}

std::shared_ptr<ui::TableViewCell>
MWOneCollectionStorysController::tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                                                const std::string& cellIdentifier) {
    auto cell = MWOneBookStorysController::tableViewCellForRowAtIndexPath(indexPath, cellIdentifier);
    if (auto row = std::dynamic_pointer_cast<MWOneBookStorysCell>(cell)) {
        row->setShowCategoryName(true);
        row->setShowAge(false);
    }
    return cell;
}
