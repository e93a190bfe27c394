#include "app/catalogue/MWStoryBookViewController.h"

#include <charconv>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWCatalogueNewMarks.h"
#include "app/catalogue/MWCategoryCell.h"
#include "app/catalogue/MWOneCategoryAction.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<MWStoryBookViewController>
MWStoryBookViewController::initWithCategoryID(int32_t categoryID, uint32_t ageID, const std::string& title,
                                              bool isVideo) {
    auto screen = std::make_shared<MWStoryBookViewController>();
    screen->categoryID_ = categoryID;
    screen->ageID_ = ageID;
    screen->navTitle_ = title;
    screen->isVideo_ = isVideo;
    return screen;
}

std::shared_ptr<MWStoryBookViewController>
MWStoryBookViewController::initWithCategoryData(const std::shared_ptr<MWCategoryData>& data, uint32_t ageID) {
    auto screen = std::make_shared<MWStoryBookViewController>();
    if (data) {
        screen->navTitle_ = data->title;
        screen->classifyID_ = data->classifyID;
        screen->categoryID_ = data->categoryID;
        screen->type_ = data->type;
        screen->isVideo_ = data->isVideo == 1;
        screen->bgColor_ = data->bgColor;
    }
    screen->ageID_ = ageID;
    return screen;
}

void MWStoryBookViewController::viewWillAppear(bool animated) {
    MWVideoContainBaseActionController::viewWillAppear(animated);
    setNavBarTitle(navTitle_);
}

void MWStoryBookViewController::viewDidLoad() {
    MWVideoContainBaseActionController::viewDidLoad();
    if (auto table = tableView()) {
        table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    }
}

uint32_t MWStoryBookViewController::lastReceivedBookID() const {
    const auto& received = receivedItems();
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (auto book = it->as<MWBook>()) {
            // Ids the server gave are decimal; anything else cannot be a cursor.
            const std::string& id = book->bookID();
            uint32_t value = 0;
            auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
            return ec == std::errc() && end == id.data() + id.size() ? value : 0;
        }
    }
    return 0;
}

std::shared_ptr<MWBaseAction> MWStoryBookViewController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWOneCategoryAction>(static_cast<uint32_t>(categoryID_),
                                                            lastReceivedBookID(), ageID_, isVideo_);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWStoryBookViewController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

namespace {
MWCacheValue answerPart(const MWActionData& data, const char* key) {
    auto dictionary = data.as<MWCacheDictionary>();
    if (!dictionary) {
        return {};
    }
    auto found = dictionary->find(key);
    return found == dictionary->end() ? MWCacheValue() : found->second;
}
} // namespace

MWBaseTableViewController::SharedItems
MWStoryBookViewController::tableViewArrayWithObj(const MWActionData& data) {
    auto list = answerPart(data, MWOneCategoryAction::kListKey).as<MWListInfo>();
    return list ? list->sharedResult() : nullptr;
}

uint32_t MWStoryBookViewController::tableViewCountWithObj(const MWActionData& data) {
    auto list = answerPart(data, MWOneCategoryAction::kListKey).as<MWListInfo>();
    return list && list->countInNet() > 0 ? static_cast<uint32_t>(list->countInNet()) : 0;
}

ui::ViewPtr MWStoryBookViewController::headerViewWithObj(const MWActionData& data) {
    auto stories = answerPart(data, MWOneCategoryAction::kHeaderKey).as<MWStoryArray>();
    auto strip =
        MWOneCategoryRecommendView::initWithRecommendStorys(stories ? *stories : MWStoryArray{}, bgColor_);
    strip->setFunctionDelegate(std::weak_ptr<MWOneCategoryRecommendDelegate>(
        std::static_pointer_cast<MWStoryBookViewController>(shared_from_this())));
    return strip;
}

const MWBaseTableViewController::Items& MWStoryBookViewController::itemArray() const {
    return MWUserDefaults::boolForKey("videoEnable") ? receivedItems() : itemExceptVideo_;
}

void MWStoryBookViewController::setItemArray(SharedItems items) {
    Items withoutVideo;
    for (const auto& item : *items) {
        auto book = item.as<MWBook>();
        if (!(book && book->isVideo())) {
            withoutVideo.push_back(item);
        }
    }
    itemExceptVideo_ = std::move(withoutVideo);
    MWVideoContainBaseActionController::setItemArray(std::move(items));
}

std::shared_ptr<ui::TableViewCell>
MWStoryBookViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                          const std::string& cellIdentifier) {
    return std::make_shared<MWCategoryCell>(cellIdentifier);
}

void MWStoryBookViewController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    if (auto* row = dynamic_cast<MWCategoryCell*>(&cell)) {
        row->setBookData(object.as<MWBook>());
        row->drawCategoryCell();
    }
}

void MWStoryBookViewController::didSelectedAtObject(const MWCacheValue& object) {
    auto book = object.as<MWBook>();
    if (!book) {
        return;
    }
    if (book->isNew()) {
        MWUtilityClass::setBookIsOld(MWCatalogueNewMarks::albumKey(book->bookID()));
        book->setIsNew(false);
        if (auto table = tableView()) {
            table->reloadData();
        }
    }
    if (auto screen = MWCatalogueHandOffs::albumScreen()(book)) {
        if (auto nav = navigationController()) {
            nav->pushViewController(screen, true);
        }
    }
    MWStatHelper::reportEvent("MWStat_4_3_album", "故事专辑ID:<" + book->bookID() + ">");
    if (!book->bookID().empty()) {
        MWStatHelper::reportEvent("MWStat_4_3_album_Vezavi", book->bookID());
    }
}

void MWStoryBookViewController::clickStory(const std::vector<std::shared_ptr<MWAStory>>& stories,
                                           const std::shared_ptr<MWAStory>& selectStory) {
    if (!selectStory) {
        return;
    }
    MWCatalogueHandOffs::playStories()(stories, selectStory, 1, shared_from_this());
    MWStatHelper::reportEvent("MWStat_4_3_CategoryHotListClicked", std::to_string(selectStory->storyID()));
}
