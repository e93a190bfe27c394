#include "app/catalogue/MWOneBookStorysController.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/catalogue/MWAlbumActions.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Timer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr const char* kStartDownloadingNotification = "MWStoryStartDownloadingNotification";
constexpr const char* kCellIdentifierAlbum = "MWOneBookStorysCell";

std::shared_ptr<MWAlbumStoryActions>& installedActions() {
    static auto* actions = new std::shared_ptr<MWAlbumStoryActions>(std::make_shared<MWAlbumStoryActions>());
    return *actions;
}

std::shared_ptr<MWCacheDictionary> answerDictionary(const MWActionData& data) {
    return data.as<MWCacheDictionary>();
}

std::shared_ptr<MWListInfo> answerList(const MWActionData& data) {
    auto dictionary = answerDictionary(data);
    if (!dictionary) {
        return nullptr;
    }
    auto found = dictionary->find("list");
    return found == dictionary->end() ? nullptr : found->second.as<MWListInfo>();
}

} // namespace

// ---- MWOneBookRootView ----

void MWOneBookRootView::didAddSubview(ui::View& subview) {
    ui::View::didAddSubview(subview);
    if (subview.tag() == MWOneBookStorysController::kNavBarTag) {
        return;
    }
    // The bar is one of this view's own subviews: looked for there, not through the whole tree (the
    // table's rows included).
    for (const auto& bar : subviews()) {
        if (bar->tag() == MWOneBookStorysController::kNavBarTag) {
            if (bar != subviews().back()) {
                bringSubviewToFront(ui::ViewPtr(bar));
            }
            return;
        }
    }
}

// ---- MWOneBookStorysController ----

void MWOneBookStorysController::setAlbumStoryActions(std::shared_ptr<MWAlbumStoryActions> actions) {
    installedActions() = actions ? std::move(actions) : std::make_shared<MWAlbumStoryActions>();
}

std::shared_ptr<MWAlbumStoryActions> MWOneBookStorysController::albumStoryActions() {
    return installedActions();
}

MWOneBookStorysController::MWOneBookStorysController() : ageID_(MWDataManager::shareInstance()->allAgeID()) {}

MWOneBookStorysController::~MWOneBookStorysController() {
    if (menuView_) {
        menuView_->setDelegate({});
    }
}

void MWOneBookStorysController::setUpWithAlbumidID(const std::string& albumid, bool isVideo,
                                                   const std::string& title) {
    albumid_ = albumid;
    isVideo_ = isVideo;
    bookTitle_ = title;
    setHideNavigationBarWhenPush(true);
    if (isVideo) {
        setHidesBottomBarWhenPushed(true);
    }
}

void MWOneBookStorysController::setUpWithBook(MWBook& book) {
    setUpWithAlbumidID(book.bookID(), book.isVideo(), book.title());
    ageID_ = book.ageID();
    picURL_ = book.picURL();
    picVer_ = book.picVer();
    intro_ = book.strInfo();
    isCollect_ = book.isCollect();
    isNewest_ = book.isNewest();
}

void MWOneBookStorysController::setUpWithStory(const MWAStory& story) {
    setUpWithAlbumidID(std::to_string(story.albumid().value_or(0)), story.isVideo().value_or(false),
                       story.categoryName().value_or(std::string()));
    ageID_ = story.ageID();
    storyID_ = static_cast<uint32_t>(story.storyID());
}

uint32_t MWOneBookStorysController::albumNumber() const {
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(albumid_.c_str(), &end, 10);
    if (end == albumid_.c_str() || errno == ERANGE || value > UINT32_MAX) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

void MWOneBookStorysController::loadView() {
    setView(std::make_shared<MWOneBookRootView>(ui::Screen::main().bounds()));
}

void MWOneBookStorysController::viewDidLoad() {
    MWVideoContainBaseActionController::viewDidLoad();
    std::weak_ptr<MWOneBookStorysController> weak =
        std::static_pointer_cast<MWOneBookStorysController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kMWPlayerPlaylistIndexChangedNotification, [weak](const auto&) {
        if (auto self = weak.lock()) {
            self->checkAndUpdateIsPlayingStatus();
        }
    }));
    observers_.push_back(center.addObserver(kStartDownloadingNotification, [weak](const auto&) {
        if (auto self = weak.lock(); self && self->tableView()) {
            self->tableView()->reloadData();
        }
    }));
    view()->setBackgroundColor(ui::Color(0.9686, 0.9686, 0.9608, 1.0));
    oneBookNavBarView_ = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), bookTitle_);
    oneBookNavBarView_->setDelegate(std::weak_ptr<MWOneBookNavBarDelegate>(
        std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
    oneBookNavBarView_->setTag(kNavBarTag);
    view()->addSubview(oneBookNavBarView_);
    if (tableView()) {
        tableView()->setBackgroundColor(ui::Color::clear());
    }
}

void MWOneBookStorysController::placeBelowBar(const ui::ViewPtr& view) {
    if (view) {
        const ui::Rect b = this->view()->bounds();
        view->setFrame(ui::Rect(0, kWaitingTop, b.width(), b.height()));
    }
}

void MWOneBookStorysController::viewWillAppear(bool animated) {
    MWVideoContainBaseActionController::viewWillAppear(animated);
    placeBelowBar(waitingView());
}

void MWOneBookStorysController::retryAction() {
    MWVideoContainBaseActionController::retryAction();
    placeBelowBar(waitingView());
}

void MWOneBookStorysController::showError(const core::Error& error) {
    removeError();
    if (!receivedItems().empty()) {
        return; // a failed page keeps the list; the next scroll may try again
    }
    showItemError(error);
    placeBelowBar(errorView());
}

uint32_t MWOneBookStorysController::lastStoryID() const {
    // The full list, videos included: the shown list may end earlier while videos are hidden, and a
    // page asked after a shown story would bring back stories already held.
    const Items& items = receivedItems();
    if (items.empty()) {
        return 0;
    }
    auto story = items.back().as<MWAStory>();
    return story ? static_cast<uint32_t>(story->storyID()) : 0;
}

std::shared_ptr<MWBaseAction> MWOneBookStorysController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWOneAlbumStoryAction>(albumNumber(), lastStoryID(), bookTitle_,
                                                              ageID_, isVideo_);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

std::shared_ptr<MWBaseAction> MWOneCategoryController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWGetAlbumInfoAndStorysAction>(
            albumNumber(), ageID(), lastStoryID(), isVideo(), picURL(), picVer(), bookTitle());
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

void MWOneBookStorysController::didSelectedAtObject(const MWCacheValue& object) {
    auto story = object.as<MWAStory>();
    if (!story) {
        return;
    }
    MWPlayerHelper::Stories stories;
    for (const auto& item : itemArray()) {
        if (auto s = item.as<MWAStory>()) {
            stories.push_back(s);
        }
    }
    MWPlayerHelper::playStories(stories, story, 1, shared_from_this());
    const std::string label = std::to_string(story->storyID());
    if (isCollect_) {
        MWStatHelper::reportEvent("MWStat_4_3_CollectOneListClicked", label);
    } else if (isNewest_) {
        MWStatHelper::reportEvent("MWStat_4_3_new_story_playClicked", label);
    } else {
        MWStatHelper::reportEvent("MWStat_4_4_album_story_play");
    }
}

void MWOneBookStorysController::doPlayCurrentList() {
    MWStatHelper::reportEvent("MWStat_4_4_album_story_play_all");
    MWPlayerHelper::Stories stories;
    for (const auto& item : itemArray()) {
        if (auto s = item.as<MWAStory>()) {
            stories.push_back(s);
        }
    }
    if (!stories.empty()) {
        MWPlayerHelper::playStories(stories, stories.front(), 1, shared_from_this());
    }
}

std::shared_ptr<ui::TableViewCell>
MWOneBookStorysController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                          const std::string& cellIdentifier) {
    if (rowDelegate_.expired()) {
        rowDelegate_ = std::static_pointer_cast<MWOneBookStorysController>(shared_from_this());
    }
    if (!rowDefaultIcon_) {
        rowDefaultIcon_ = MWOneBookStorysCell::defaultIcon();
    }
    auto cell = std::make_shared<MWOneBookStorysCell>(
        ui::TableViewCellStyle::Default,
        cellIdentifier.empty() ? std::string(kCellIdentifierAlbum) : cellIdentifier, rowDefaultIcon_);
    cell->setOneDelegate(rowDelegate_);
    return cell;
}

void MWOneBookStorysController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    if (auto storyCell = dynamic_cast<MWOneBookStorysCell*>(&cell)) {
        storyCell->drawCell(object.as<MWAStory>());
    }
}

MWBaseTableViewController::SharedItems
MWOneBookStorysController::tableViewArrayWithObj(const MWActionData& data) {
    auto list = answerList(data);
    return list ? list->sharedResult() : nullptr;
}

uint32_t MWOneBookStorysController::tableViewCountWithObj(const MWActionData& data) {
    auto list = answerList(data);
    return list && list->countInNet() > 0 ? static_cast<uint32_t>(list->countInNet()) : 0;
}

std::optional<MWOneBookStorysController::HeaderFields>
MWOneBookStorysController::headerFieldsWithObj(const MWCacheValue& header) {
    auto album = header.as<MWOneBookStoryListHeaderData>();
    if (!album) {
        return std::nullopt;
    }
    return HeaderFields{album->picurl, static_cast<uint32_t>(std::max(album->picVersion, 0)), album->name,
                        ""};
}

ui::ViewPtr MWOneBookStorysController::headerViewWithObj(const MWActionData& data) {
    std::string detail;
    if (auto dictionary = answerDictionary(data)) {
        if (auto found = dictionary->find("header"); found != dictionary->end()) {
            if (auto fields = headerFieldsWithObj(found->second)) {
                picURL_ = fields->picURL;
                picVer_ = fields->picVer;
                detail = fields->detail;
                if (bookTitle_.empty()) {
                    bookTitle_ = fields->name;
                }
            }
        }
    }
    auto self = std::static_pointer_cast<MWOneBookStorysController>(shared_from_this());
    auto op = MWOperationView::create();
    op->setIsVideo(isVideo_);
    op->addPlayBtnTarget(self, &MWOneBookStorysController::doPlayCurrentList);
    op->batchView()->downloadButton()->addTarget(self, &MWOneBookStorysController::getMoreStory,
                                                 ui::ControlEventTouchUpInside);
    op->batchView()->loveButton()->addTarget(self, &MWOneBookStorysController::allLove,
                                             ui::ControlEventTouchUpInside);
    op->setTitle(bookTitle_);
    op->setDetail(detail);
    btOpView_ = op;
    if (oneBookNavBarView_) {
        oneBookNavBarView_->titleLabel()->setText(bookTitle_);
    }

    const ui::Rect f = op->frame();
    op->setFrame(ui::Rect(f.x(), kHeaderClearHeight, f.width(), f.height()));
    auto container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderClearHeight + f.height()));
    container->setBackgroundColor(ui::Color::clear());
    container->addSubview(op);
    return container;
}

void MWOneBookStorysController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {
    auto picture = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 320, kPictureHeight));
    picture->setDefaultImage(ui::Image::named("default_albumPic.png"));
    picture->setSuffix(
        MWUtilityClass::getPicSuffix(19, static_cast<int>(std::min<uint32_t>(picVer_, INT32_MAX))));
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setUrlPath(picURL_.empty() ? kDefaultPictureAddress : picURL_);
    if (imgProfile_) {
        imgProfile_->removeFromSuperview();
    }
    imgProfile_ = picture;
    if (tableView()) {
        view()->insertSubviewBelow(picture, tableView());
    } else {
        view()->addSubview(picture);
    }
    updateImg();
    installedActions()->checkAllDownLoadButtonEnable(*this);
    checkAndUpdateIsPlayingStatus();
    // The rows on screen are made now, so their pictures are asked for with the page rather than at the
    // next layout pass (which a still screen may not have for a while).
    if (tableView()) {
        tableView()->layoutIfNeeded();
    }
}

void MWOneBookStorysController::updateImg() {
    if (!imgProfile_ || !tableView()) {
        return;
    }
    const double y = tableView()->contentOffset().y;
    if (y < 0) {
        const double h = kPictureHeight - y;
        const double w = h * 320.0 / kPictureHeight;
        imgProfile_->setFrame(ui::Rect(-(w - 320.0) / 2, 0, w, h));
    } else {
        const ui::Rect f = imgProfile_->frame();
        imgProfile_->setFrame(ui::Rect(f.x(), -y, f.width(), f.height()));
    }
}

void MWOneBookStorysController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWVideoContainBaseActionController::scrollViewDidScroll(scrollView);
    updateImg();
    if (oneBookNavBarView_) {
        oneBookNavBarView_->showNavBarBackground(scrollView.contentOffset().y >= kBarBackgroundOffset);
    }
}

void MWOneBookStorysController::checkAndUpdateIsPlayingStatus() {
    auto current = MWPlayerHelper::currentStoryData();
    if (!current) {
        return;
    }
    for (const auto& item : receivedItems()) {
        if (auto story = item.as<MWAStory>()) {
            story->setIsPlaying(story->storyID() == current->storyID());
        }
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}

void MWOneBookStorysController::reloadTableLater(double seconds) {
    if (!reloadTimer_) {
        reloadTimer_ = std::make_unique<core::Timer>();
    }
    std::weak_ptr<MWOneBookStorysController> weak =
        std::static_pointer_cast<MWOneBookStorysController>(shared_from_this());
    reloadTimer_->start(seconds, false, [weak] {
        if (auto self = weak.lock(); self && self->tableView()) {
            self->tableView()->reloadData();
        }
    });
}

void MWOneBookStorysController::cancel() {
    if (reloadTimer_) {
        reloadTimer_->invalidate();
    }
}

void MWOneBookStorysController::setMenuView(std::shared_ptr<MWNewStoryMenuView> v) {
    if (menuView_ && menuView_ != v) {
        menuView_->setDelegate({});
    }
    menuView_ = std::move(v);
}

void MWOneBookStorysController::oneBookBackDidClicked() {
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

void MWOneBookStorysController::onePress(const std::shared_ptr<MWAStory>& story) {
    installedActions()->onePress(*this, story);
}

void MWOneBookStorysController::getMoreStory() {
    installedActions()->getMoreStory(*this);
}

void MWOneBookStorysController::allLove() {
    installedActions()->allLove(*this);
}

void MWOneBookStorysController::hasGetAllInfo() {
    installedActions()->hasGetAllInfo(*this);
}

void MWOneBookStorysController::updateProgress() {
    installedActions()->updateProgress(*this);
}
