#include "app/contest/screens/MWMatchViewController.h"

#include "app/contest/BGVCacheHelper.h"
#include "app/foundation/MWDateCategories.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/protocol/MWNetImageView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

// ---- Introduction button ----

MWMatchAudioView::MWMatchAudioView(ui::Rect frame) : ui::View(frame) {
    double w = frame.width(), h = frame.height();
    background_ = ui::make<ui::ImageView>(ui::Rect(0, 0, w, h));
    background_->setImageNamed("match_audio_btn_bg.png");
    addSubview(background_);
    playImage_ = ui::make<ui::ImageView>(ui::Rect(6, (h - 16) / 2, 16, 16));
    playImage_->setImageNamed("match_audio_btn_play.png");
    addSubview(playImage_);
    lengthLabel_ = ui::make<ui::Label>(ui::Rect(24, 0, w - 26, h));
    lengthLabel_->setBackgroundColor(ui::Color::clear());
    lengthLabel_->setTextColor(ui::Color::whiteColor());
    lengthLabel_->setFont(ui::Font::system(12));
    addSubview(lengthLabel_);
    indicator_ = ui::make<ui::ActivityIndicatorView>();
    indicator_->setFrame(ui::Rect(6, (h - 16) / 2, 16, 16));
    indicator_->setHidesWhenStopped(true);
    addSubview(indicator_);
    setExclusiveTouch(true);
}

std::shared_ptr<MWMatchAudioView> MWMatchAudioView::create(ui::Rect frame) {
    auto view = std::make_shared<MWMatchAudioView>(frame);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(view, &MWMatchAudioView::tap);
    view->addGestureRecognizer(tap);
    return view;
}

void MWMatchAudioView::updateView() {
    lengthLabel_->setText(std::to_string(audioLength_) + "\"");
}

void MWMatchAudioView::tap() {
    if (auto d = delegate_.lock()) {
        if (isPlaying_) {
            d->audioPlayBtnPause();
        } else {
            d->audioPlayBtnPlay();
        }
    }
    isPlaying_ = !isPlaying_;
}

void MWMatchAudioView::runWatingAnimation() {
    playImage_->setHidden(true);
    indicator_->setHidden(false);
    indicator_->startAnimating();
}

void MWMatchAudioView::runPlayingAnimation() {
    indicator_->stopAnimating();
    playImage_->setHidden(false);
    playImage_->setImageNamed("match_audio_wave_bg.png");
    std::vector<ui::ImagePtr> frames;
    for (int i = 1; i <= 3; ++i) {
        if (auto picture = ui::Image::named("match_audio_wave" + std::to_string(i) + ".png")) {
            frames.push_back(picture);
        }
    }
    playImage_->setAnimationImages(frames);
    playImage_->setAnimationDuration(1.0);
    playImage_->setAnimationRepeatCount(0);
    playImage_->startAnimating();
}

void MWMatchAudioView::stopPlayingAnimation() {
    playImage_->stopAnimating();
    playImage_->setHidden(false);
    playImage_->setImageNamed("match_audio_btn_play.png");
    indicator_->stopAnimating();
}

// ---- Contest row ----

MWGVMatchCell::MWGVMatchCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    banner_ = ui::make<MWNetImageView>(ui::Rect(0, 0, 320, kHeight - 5));
    banner_->setDefaultImage(ui::Image::named("match_default_bg.png"));
    contentView()->addSubview(banner_);
    band_ = ui::make<ui::View>(ui::Rect(0, kHeight - 5 - 30, 320, 30));
    band_->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    introduce_ = ui::make<ui::Label>(ui::Rect(8, 0, 240, 30));
    introduce_->setBackgroundColor(ui::Color::clear());
    introduce_->setTextColor(ui::Color::whiteColor());
    introduce_->setFont(ui::Font::system(13));
    band_->addSubview(introduce_);
    contentView()->addSubview(band_);
}

std::shared_ptr<MWGVMatchCell> MWGVMatchCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWGVMatchCell>(reuseIdentifier);
    cell->audioView_ = MWMatchAudioView::create(ui::Rect(252, 4, 62, 22));
    cell->audioView_->setDelegate(std::static_pointer_cast<MWGVMatchCell>(cell));
    cell->band_->addSubview(cell->audioView_);
    return cell;
}

bool MWGVMatchCell::canOpenURL(const std::optional<std::string>& url) {
    if (!url) {
        return false;
    }
    return url->rfind("http://", 0) == 0 || url->rfind("https://", 0) == 0;
}

void MWGVMatchCell::updateCell() {
    if (!cellData_) {
        return;
    }
    banner_->setUrlPath(cellData_->picUrl.value_or(""));
    if (!banner_->image()) {
        // Keeps the default picture's name, so a bundle without it still draws a placeholder.
        banner_->setImageNamed("match_default_bg.png");
    }
    introduce_->setText(cellData_->introduce.value_or(""));
    audioView_->setAudioLength(cellData_->audioLength);
    audioView_->updateView();
    audioView_->setHidden(!canOpenURL(cellData_->audioInfoUrl));
    // Every row's button shows the same kind of length ("45\""): its name says whose introduction it plays,
    // so that tools that tap by text reach each row's own.
    audioView_->setAccessibilityLabel(kIntroductionButtonName + cellData_->introduce.value_or(""));
    updateAudioState();
}

void MWGVMatchCell::updateAudioState() {
    switch (audioState_) {
    case 1:
        audioView_->runWatingAnimation();
        break;
    case 2:
        audioView_->runPlayingAnimation();
        break;
    case 0:
    case 3:
    case 4:
        audioView_->stopPlayingAnimation();
        break;
    default:
        break;
    }
}

void MWGVMatchCell::audioPlayBtnPlay() {
    if (auto d = cellDelegate_.lock()) {
        d->audioPlay(tag());
    }
}

void MWGVMatchCell::audioPlayBtnPause() {
    if (auto d = cellDelegate_.lock()) {
        d->audioPause(tag());
    }
}

// ---- List view ----

MWGVMatchView::MWGVMatchView(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<MWGVMatchView> MWGVMatchView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<MWGVMatchView>(frame);
    if (auto cached = BGVCacheHelper::getMatchList()) {
        view->matches_ = cached->matchList;
    }
    view->tableView_ = ui::make<ui::TableView>(ui::Rect(0, 0, frame.width(), frame.height()));
    view->tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    view->tableView_->setBackgroundColor(ui::Color::clear());
    // The list view is made before the screen's view takes its final size; the table follows it, so that
    // its last rows can be scrolled into the window.
    view->tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view->addSubview(view->tableView_);
    view->tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(view));
    view->tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(view));
    view->playerManager_ = std::make_shared<MWGVMatchPlayerManager>();
    view->playerManager_->setPlayerDelegate(std::static_pointer_cast<MatchPlayerManagerDelegate>(view));
    std::weak_ptr<MWGVMatchView> weak = view;
    view->updateTimer_.start(kRefreshInterval, true, [weak] {
        if (auto v = weak.lock()) {
            v->sendMatchListRequest();
        }
    });
    return view;
}

bool MWGVMatchView::isWaiting() const {
    return waitingView_ && waitingView_->superview();
}

std::shared_ptr<MWEmptyView> MWGVMatchView::emptyView() {
    return std::dynamic_pointer_cast<MWEmptyView>(viewWithTag(kEmptyViewTag));
}

void MWGVMatchView::sendMatchListRequest() {
    if (matches_.empty()) {
        showWaiting();
    }
    sendMatchListRequestWithoutLoadingView();
}

void MWGVMatchView::sendMatchListRequestWithoutLoadingView() {
    if (matchListAction_) {
        return;
    }
    matchListAction_ = MWGVMatchListAction::initActionWith(0, 100);
    matchListAction_->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(
        std::static_pointer_cast<MWGVMatchView>(shared_from_this())));
    matchListAction_->start();
}

void MWGVMatchView::clearActionRequest() {
    if (matchListAction_) {
        matchListAction_->cancel();
        matchListAction_->setActionDelegate({});
        matchListAction_.reset();
    }
}

void MWGVMatchView::mpmStop() {
    if (playerManager_) {
        playerManager_->dealWithStop();
    }
    if (playerIndex_ >= 0) {
        setRowState(playerIndex_, 4);
    }
}

void MWGVMatchView::stopTimer() {
    updateTimer_.invalidate();
}

void MWGVMatchView::setMatchData(std::vector<std::shared_ptr<MWMatchData>> matches) {
    matches_ = std::move(matches);
    tableView_->reloadData();
}

void MWGVMatchView::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    matchListAction_.reset();
    removeWaiting();
    if (auto list = data.as<MWMatchDataList>()) {
        mpmStop();
        setMatchData(*list);
    }
    showMessageForEmptyList();
}

void MWGVMatchView::showMessageForEmptyList() {
    if (matches_.empty()) {
        showErrorView(kNoMatchText, false);
    } else {
        removeEmptyView();
    }
}

void MWGVMatchView::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    matchListAction_.reset();
    removeWaiting();
    if (!matches_.empty()) {
        return;
    }
    bool offline = error.domain == "com.garrow.service" && error.code == -4;
    showErrorView(offline ? kNoNetworkText : kLoadFailedText, true);
}

void MWGVMatchView::touchEmptyView() {
    removeEmptyView();
    sendMatchListRequest();
}

void MWGVMatchView::showWaiting() {
    removeEmptyView();
    removeWaiting();
    waitingView_ = MWNewLoadingView::create();
    waitingView_->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
    addSubview(waitingView_);
}

void MWGVMatchView::removeWaiting() {
    if (waitingView_) {
        waitingView_->removeFromSuperview();
        waitingView_.reset();
    }
}

void MWGVMatchView::showErrorView(const std::string& text, bool canTap) {
    removeEmptyView();
    auto view = MWEmptyView::initWithContent(text, canTap);
    view->setImageName("zirudazijianying_brown.png");
    view->update();
    view->setEmptyViewTouchDelegate(std::static_pointer_cast<MWEmptyViewTouchDelegate>(
        std::static_pointer_cast<MWGVMatchView>(shared_from_this())));
    view->setTag(kEmptyViewTag);
    view->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
    addSubview(view);
}

void MWGVMatchView::removeEmptyView() {
    while (auto view = viewWithTag(kEmptyViewTag)) {
        view->removeFromSuperview();
    }
}

std::shared_ptr<ui::TableViewCell> MWGVMatchView::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& ip) {
    static const std::string kIdentifier = "MWGVMatchCell";
    auto cell = std::dynamic_pointer_cast<MWGVMatchCell>(table.dequeueReusableCell(kIdentifier));
    if (!cell) {
        cell = MWGVMatchCell::create(kIdentifier);
    }
    cell->setCellData(matches_.at(static_cast<size_t>(ip.row)));
    cell->setTag(ip.row);
    cell->setCellDelegate(std::static_pointer_cast<gvMatchCellDelegate>(
        std::static_pointer_cast<MWGVMatchView>(shared_from_this())));
    cell->setAudioState(playerIndex_ == ip.row ? playerState_ : 4);
    cell->updateCell();
    return cell;
}

void MWGVMatchView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    auto d = matchClickDelegate_.lock();
    if (!d || ip.row < 0 || static_cast<size_t>(ip.row) >= matches_.size()) {
        return;
    }
    clearActionRequest();
    d->oneMatchClick(matches_[static_cast<size_t>(ip.row)]);
}

void MWGVMatchView::audioPlay(int row) {
    if (row < 0 || static_cast<size_t>(row) >= matches_.size()) {
        return;
    }
    playIntroduction(row);
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
}

void MWGVMatchView::audioPause(int row) {
    if (row < 0 || static_cast<size_t>(row) >= matches_.size()) {
        return;
    }
    playIntroduction(row);
}

void MWGVMatchView::playIntroduction(int row) {
    // The manager decides whether the tap plays, pauses or resumes the row.
    if (!playerManager_) return;
    const auto& match = matches_[static_cast<size_t>(row)];
    playerManager_->setAudioData({match->audioInfoUrl.value_or(""), match->ID, MWNetAudioData::kTypeContest});
    playerManager_->checkPlayWithIndex(static_cast<uint32_t>(row));
}

void MWGVMatchView::setRowState(int row, int state) {
    // Another row starting stops the previous one's animation.
    if (state != 4 && playerIndex_ >= 0 && playerIndex_ != row) {
        int previous = playerIndex_;
        playerIndex_ = -1;
        setRowState(previous, 4);
    }
    playerIndex_ = state == 4 && playerIndex_ == row ? -1 : row;
    playerState_ = state;
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row_cell = std::dynamic_pointer_cast<MWGVMatchCell>(cell);
            row_cell && row_cell->tag() == row) {
            row_cell->setAudioState(state);
            row_cell->updateCell();
        }
    }
}

// ---- Screen ----

MWMatchViewController::MWMatchViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWMatchViewController::~MWMatchViewController() {
    if (listView_) {
        listView_->setMatchClickDelegate({});
        listView_->clearActionRequest();
        listView_->stopTimer();
    }
}

MWMatchViewController::PageMaker& MWMatchViewController::openDetailPage() {
    static auto* maker = new PageMaker();
    return *maker;
}

MWMatchViewController::PageMaker& MWMatchViewController::openContestPage() {
    static auto* maker = new PageMaker();
    return *maker;
}

void MWMatchViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    listView_ = MWGVMatchView::initWithFrame(view()->bounds());
    listView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    listView_->setMatchClickDelegate(
        std::static_pointer_cast<BGVOneMatchClickDelegate>(std::static_pointer_cast<MWMatchViewController>(
            std::static_pointer_cast<ui::ViewController>(shared_from_this()))));
    view()->addSubview(listView_);
    // A list with nothing to show asks at once rather than waiting for the first timer tick.
    if (listView_->matches().empty()) {
        listView_->sendMatchListRequest();
    }
}

void MWMatchViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle("比赛"); // with the back arrow
}

void MWMatchViewController::viewDidDisappear(bool animated) {
    MWBaseViewController::viewDidDisappear(animated);
    if (listView_) {
        listView_->mpmStop();
    }
}

void MWMatchViewController::oneMatchClick(const std::shared_ptr<MWMatchData>& match) {
    if (!match) {
        return;
    }
    MWRozAdazServantHelper::sendCommReportWithType(1001, match->ID);
    auto nav = navigationController();
    bool notBegun = static_cast<double>(MWDateCategories::nowTimeStamp()) <= match->beginTime;
    auto& maker = notBegun ? openDetailPage() : openContestPage();
    if (!nav || !maker) {
        return;
    }
    if (auto page = maker(match)) {
        nav->pushViewController(page, true);
    }
}
