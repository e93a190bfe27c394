#include "app/account/MWSomebodyHomePageController.h"

#include "app/account/MWOtherPersonalHeaderCell.h"
#include "app/account/MWSomebodyHomePageActions.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/NavigationController.h"

namespace {

const ui::Color kListColor = ui::Color::rgb(247, 247, 245);
constexpr double kHeaderHeight = 167;
constexpr double kNavBarHeight = 64;
constexpr double kNavBarShowOffset = 102;

} // namespace

MWSomebodyHomePageController::PlayWorks& MWSomebodyHomePageController::playWorks() {
    static auto* hook = new PlayWorks();
    return *hook;
}

MWSomebodyHomePageController::PhotoWallMaker& MWSomebodyHomePageController::photoWallMaker() {
    static auto* hook = new PhotoWallMaker();
    return *hook;
}

MWSomebodyHomePageController::MWSomebodyHomePageController(uint32_t userId)
    : userId_(userId), userData_(std::make_shared<MWHomePageData>()) {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWSomebodyHomePageController::~MWSomebodyHomePageController() {
    if (getListAction_) {
        getListAction_->setActionDelegate({});
        getListAction_->cancel();
    }
    if (getInfoAction_) {
        getInfoAction_->setActionDelegate({});
        getInfoAction_->cancel();
    }
}

std::shared_ptr<MWSomebodyHomePageController> MWSomebodyHomePageController::initWithUserId(uint32_t userId) {
    return std::make_shared<MWSomebodyHomePageController>(userId);
}

std::shared_ptr<MWSomebodyHomePageController> MWSomebodyHomePageController::self() {
    return std::static_pointer_cast<MWSomebodyHomePageController>(shared_from_this());
}

void MWSomebodyHomePageController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    setTitle("个人主页");
    view()->setBackgroundColor(ui::Color::whiteColor());
    const ui::Rect bounds = view()->bounds();
    tableView_ = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setBackgroundColor(kListColor);
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    header_ = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, kHeaderHeight});
    header_->setHeaderDelegate(self());
    header_->setIsSelf(false);
    header_->setBackgroundColor(ui::Color::whiteColor());
    tableView_->setTableHeaderView(header_);
    view()->addSubview(tableView_);
    customNavBarView_ = MWOneBookNavBarView::initWithFrame(ui::Rect{0, 0, 320, kNavBarHeight}, "个人主页");
    customNavBarView_->setDelegate(self());
    view()->addSubview(customNavBarView_);
}

void MWSomebodyHomePageController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    if (userData_->uploads.empty()) {
        createFooterAction();
        getUserInfo();
        if (!waitingView_) {
            waitingView_ = MWNewLoadingView::create();
            const ui::Rect bounds = view()->bounds();
            waitingView_->setFrame(ui::Rect{0, 100, bounds.size.width, bounds.size.height - 100});
            view()->addSubview(waitingView_);
        }
    }
    header_->setHidden(false);
}

void MWSomebodyHomePageController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    dropListAction();
    dropInfoAction();
    showEmptyView(false);
    header_->setHidden(true);
}

void MWSomebodyHomePageController::dropListAction() {
    if (!getListAction_) return;
    footerFinishedLoading();
    getListAction_->setActionDelegate({});
    getListAction_->cancel();
    getListAction_.reset();
}

void MWSomebodyHomePageController::dropInfoAction() {
    if (!getInfoAction_) return;
    getInfoAction_->setActionDelegate({});
    getInfoAction_->cancel();
    getInfoAction_.reset();
}

void MWSomebodyHomePageController::getUserInfo() {
    if (getInfoAction_) return;
    getInfoAction_ = std::make_shared<MWGetSomebodyInfoAction>(userId_);
    getInfoAction_->setActionDelegate(self());
    getInfoAction_->start();
}

void MWSomebodyHomePageController::createFooterAction() {
    dropListAction();
    const auto& works = userData_->uploads;
    const uint32_t lastId = works.empty() ? 0 : uint32_t(works.back()->recordID);
    getListAction_ = std::make_shared<MWGetSomebodyUploadListAction>(userId_, lastId, kPageSize);
    getListAction_->setActionDelegate(self());
    getListAction_->start();
}

void MWSomebodyHomePageController::loadMoreTableFooterDidTriggerRefresh() {
    createFooterAction();
    refreshLoading_ = true;
}

void MWSomebodyHomePageController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                            const MWActionData& data) {
    if (action == getInfoAction_) {
        getInfoAction_.reset();
        auto profile = data.as<MWHomePageData>();
        if (!profile) return;
        userData_->userName = profile->userName;
        userData_->birthday = profile->birthday;
        userData_->gender = profile->gender;
        userData_->figureURL = profile->figureURL;
        userData_->districtCode = profile->districtCode;
        userData_->userId = profile->userId;
        userData_->photos = profile->photos;
        header_->updateUserInfo(*profile);
        return;
    }
    if (action != getListAction_) return;
    getListAction_.reset();
    auto page = data.as<MWHomePageData>();
    if (page) {
        userData_->totalCount = page->totalCount;
        userData_->totalpraise = page->totalpraise;
        userData_->totalComment = page->totalComment;
        userData_->totalShare = page->totalShare;
        userData_->total = page->total;
        userData_->uploads.insert(userData_->uploads.end(), page->uploads.begin(), page->uploads.end());
        totalCount_ = page->total;
    }
    tableView_->reloadData();
    if (int64_t(userData_->uploads.size()) < int64_t(totalCount_)) {
        canAddMore_ = true;
        placeFooter();
    } else {
        canAddMore_ = false;
        removeFooter();
    }
    footerFinishedLoading();
    showEmptyView(userData_->uploads.empty());
    removeWaitingView();
}

void MWSomebodyHomePageController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action == getInfoAction_) {
        getInfoAction_.reset();
        return;
    }
    if (action != getListAction_) return;
    getListAction_.reset();
    // A failed pull-up must leave the footer able to load again.
    footerFinishedLoading();
    removeWaitingView();
}

void MWSomebodyHomePageController::placeFooter() {
    tableView_->layoutIfNeeded();
    const ui::Rect bounds = tableView_->bounds();
    if (!refreshFooterView_) {
        refreshFooterView_ = std::make_shared<MWLoadMoreFooterView>(
            ui::Rect{0, tableView_->contentSize().height, bounds.size.width, bounds.size.height});
        refreshFooterView_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(self()));
        refreshFooterView_->setBackgroundColor(ui::Color::clear());
        tableView_->addSubview(refreshFooterView_);
    } else {
        refreshFooterView_->setFrame(
            ui::Rect{0, tableView_->contentSize().height, bounds.size.width, bounds.size.height});
    }
}

void MWSomebodyHomePageController::removeFooter() {
    if (!refreshFooterView_) return;
    refreshFooterView_->removeFromSuperview();
    refreshFooterView_.reset();
    tableView_->setContentInset(ui::EdgeInsets{});
}

void MWSomebodyHomePageController::footerFinishedLoading() {
    refreshLoading_ = false;
    if (refreshFooterView_) {
        refreshFooterView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
        placeFooter();
    }
}

void MWSomebodyHomePageController::showEmptyView(bool show) {
    auto present = tableView_ ? tableView_->viewWithTag(kEmptyViewTag) : nullptr;
    if (!show) {
        if (present) present->removeFromSuperview();
        return;
    }
    if (present) return;
    const ui::Rect bounds = tableView_->bounds();
    auto empty = std::make_shared<ui::View>(ui::Rect{0, 200, bounds.size.width, bounds.size.height});
    empty->setTag(kEmptyViewTag);
    empty->setBackgroundColor(ui::Color::whiteColor());
    // The picture at its own size, so it keeps its proportions; the text goes under it.
    auto picture = std::make_shared<ui::ImageView>(ui::Rect{});
    picture->setImageNamed("default_normal.png");
    const ui::Size pictureSize = picture->image() ? picture->image()->size() : ui::Size{80, 80};
    picture->setFrame(
        ui::Rect{(bounds.size.width - pictureSize.width) / 2, 45, pictureSize.width, pictureSize.height});
    empty->addSubview(picture);
    auto text = std::make_shared<ui::Label>(ui::Rect{0, 45 + pictureSize.height + 10, bounds.size.width, 24});
    text->setText(kEmptyText);
    text->setFont(ui::Font::boldSystem(20));
    text->setTextColor(ui::Color::darkGray());
    text->setTextAlignment(ui::TextAlignment::Center);
    empty->addSubview(text);
    tableView_->addSubview(empty);
}

void MWSomebodyHomePageController::removeWaitingView() {
    if (!waitingView_) return;
    waitingView_->removeFromSuperview();
    waitingView_.reset();
}

int MWSomebodyHomePageController::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == 0) return 1;
    return section == 1 ? int(userData_->uploads.size()) : 0;
}

double MWSomebodyHomePageController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.section == 0 ? MWOtherPersonalHeaderCell::kHeight : MWOtherPersonalCell::kHeight;
}

std::shared_ptr<ui::TableViewCell>
MWSomebodyHomePageController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = std::dynamic_pointer_cast<MWOtherPersonalHeaderCell>(
            table.dequeueReusableCell(MWOtherPersonalHeaderCell::kIdentifier));
        if (!cell) cell = MWOtherPersonalHeaderCell::create();
        cell->setUserInteractionEnabled(false);
        cell->setCellData(userData_);
        cell->update();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWOtherPersonalCell>(
        table.dequeueReusableCell(MWOtherPersonalCell::kIdentifier));
    if (!cell) cell = MWOtherPersonalCell::create();
    cell->setBackgroundColor(kListColor);
    const auto& works = userData_->uploads;
    const size_t row = size_t(ip.row);
    cell->setParticipatedData(row < works.size() ? works[row] : nullptr);
    cell->setPreivousPartData(row >= 1 && row - 1 < works.size() ? works[row - 1] : nullptr);
    cell->setCellDelegate(self());
    const bool last = row + 1 == works.size();
    cell->verticalView()->setFrame(
        ui::Rect{50, 0, 2, last ? tableView_->bounds().size.height : MWOtherPersonalCell::kHeight});
    cell->update();
    return cell;
}

void MWSomebodyHomePageController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.section != 1 || ip.row < 0 || size_t(ip.row) >= userData_->uploads.size()) return;
    if (auto& play = playWorks()) play(self(), userData_->uploads, ip.row);
    if (isStar_) {
        MWStatHelper::reportEvent("MWStat_4_3_babyvoice_baby_star_record_play", std::to_string(ip.row));
        MWStatHelper::reportEvent("MWStat_4_4_babyvoice_baby_star_record_play_Vezavi");
    }
}

void MWSomebodyHomePageController::oneBookBackDidClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void MWSomebodyHomePageController::photoWallClick() {
    auto& maker = photoWallMaker();
    if (maker) {
        if (auto nav = navigationController()) {
            if (auto wall = maker(userId_)) nav->pushViewController(wall, true);
        }
    }
    if (isStar_)
        MWStatHelper::reportEvent("MWStat_4_3_babyvoice_baby_star_photo_wall", std::to_string(userId_));
}

void MWSomebodyHomePageController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (refreshFooterView_) refreshFooterView_->loadMoreScrollViewDidScroll(scrollView);
    if (customNavBarView_)
        customNavBarView_->showNavBarBackground(scrollView.contentOffset().y > kNavBarShowOffset);
}

void MWSomebodyHomePageController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (refreshFooterView_) refreshFooterView_->loadMoreScrollViewDidEndDragging(scrollView);
}
