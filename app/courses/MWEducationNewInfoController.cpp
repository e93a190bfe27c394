#include "app/courses/MWEducationNewInfoController.h"

#include <algorithm>
#include <string>

#include "app/courses/MWCourse.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/courses/MWSectionHeaderView.h"
#include "app/foundation/MWAStory.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/recording/MWRecordSharer.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWrozAdazServantService.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace education_video_page {

constexpr const char* kCardCellIdentifier = "firstCell";
// The course video plays as the facade's story type 1.
constexpr int32_t kCourseStoryType = 1;

} // namespace education_video_page

MWEducationNewInfoController::MWEducationNewInfoController() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWEducationNewInfoController::~MWEducationNewInfoController() {
    stopOtherPlayer();
    // The deck's weak reference to this page has expired by now; one to another page stays.
    if (auto deck = ClipDeck::shared(); deck && !deck->delegate()) deck->setDelegate({});
    if (menuView_) menuView_->setDelegate({});
    menuView_.reset();
    observers_.clear();
    audioStopObserver_.reset();
}

std::shared_ptr<MWEducationNewInfoController> MWEducationNewInfoController::self() {
    return std::static_pointer_cast<MWEducationNewInfoController>(shared_from_this());
}

MWEducationNewInfoController::Stories MWEducationNewInfoController::courseStories() const {
    return course_ ? course_->courseArray() : Stories{};
}

// ---- Screen ----

void MWEducationNewInfoController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    initMyUI();
    stories_.setPlayIndex(-1);

    std::weak_ptr<MWEducationNewInfoController> weak = self();
    auto on = [weak](void (MWEducationNewInfoController::*method)()) {
        return [weak, method](const core::Notification&) {
            if (auto page = weak.lock()) ((*page).*method)();
        };
    };
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kMWOtherPlayerStateChangedNotification,
                                            on(&MWEducationNewInfoController::updatePlayButton)));
    observers_.push_back(
        center.addObserver(kMWEducationPlayNotification, on(&MWEducationNewInfoController::playCount)));
    observers_.push_back(center.addObserver(kMWShareCountReportNotification,
                                            on(&MWEducationNewInfoController::sendShareCountAction)));
    observers_.push_back(
        center.addObserver(ui::Device::kOrientationDidChangeNotification, [weak](const core::Notification&) {
            if (auto page = weak.lock()) page->deviceOrientationChange(ui::Device::current().orientation());
        }));
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto page = weak.lock();
            if (auto event = n.userObjectAs<ui::Event>(); page && event)
                page->remoteControlNotification(*event);
        }));
}

void MWEducationNewInfoController::initMyUI() {
    const ui::Rect bounds = view()->bounds();
    auto background = std::make_shared<ui::ImageView>(bounds);
    background->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    view()->addSubview(background);
    view()->sendSubviewToBack(background);

    headerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    headerView_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(headerView_);

    if (auto table = tableView()) {
        auto tableHeader = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
        tableHeader->setBackgroundColor(ui::Color::clear());
        table->setTableHeaderView(tableHeader);
        table->setFrame(ui::Rect(0, 0, 320, table->frame().height()));
        table->setBackgroundColor(ui::Color::clear());
        table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    }

    // The page's own bar exists but stays hidden: the video player's quit is the way back.
    navView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 64));
    navView_->setHidden(true);
    view()->addSubview(navView_);

    videoPlayer_ = std::make_shared<ui::ViewController>();
    videoPlayer_->view()->setFrame(ui::Rect(0, 0, 320, kHeaderHeight));
    videoPlayer_->view()->setBackgroundColor(ui::Color::clear());
    view()->addSubview(videoPlayer_->view());
}

void MWEducationNewInfoController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    auto manager = MWPlayerManager::sharedInstance();
    if (manager->controler_play_mode() != MWPlayerManager::PlayModeContestEntry) {
        manager->pauseBtPlayer();
        manager->goodSoundPlayer();
        manager->setPlayingStoryId(std::string("0"));
    }
    auto deck = ClipDeck::shared();
    const bool backFromFullScreen = deck && deck->isClickBigButton();
    if (!backFromFullScreen && !isStopPlay_) {
        MWPlayerHelper::playEducationVideo(nullptr, course_, education_video_page::kCourseStoryType,
                                           videoPlayer_, self(), false,
                                           course_ ? course_->strPic() : std::nullopt);
    }
    if (deck) deck->setIsClickBigButton(false);
    isStopPlay_ = false;
    // Only while the page is shown: a video started elsewhere leaves this page's story alone.
    std::weak_ptr<MWEducationNewInfoController> weak = self();
    audioStopObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kEducationAudioStopNotification, [weak](const core::Notification&) {
            if (auto page = weak.lock()) page->stopAudio();
        });
}

void MWEducationNewInfoController::viewWillDisappear(bool animated) {
    MWBaseTableViewController::viewWillDisappear(animated);
    audioStopObserver_.reset();
}

void MWEducationNewInfoController::backButtonPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
}

void MWEducationNewInfoController::navViewBackPress() {
    backButtonPress();
}

// ---- Video ----

void MWEducationNewInfoController::videoQuit() {
    backButtonPress();
}

void MWEducationNewInfoController::stopAudio() {
    stopOtherPlayer();
    stories_.setPlayIndex(-1);
}

void MWEducationNewInfoController::deviceOrientationChange(int32_t orientation) {
    auto deck = ClipDeck::shared();
    if (orientation == kOrientationLandscapeRight && deck && !deck->isAlwaysFullscreen())
        deck->bigBtnClicked();
}

// ---- Stories and the header card ----

namespace education_video_page {
void pauseVideo() {
    if (auto deck = ClipDeck::shared()) deck->pauseEducationButton();
}
} // namespace education_video_page

void MWEducationNewInfoController::stopOtherPlayer() {
    stories_.stopOtherPlayer();
}

void MWEducationNewInfoController::updatePlayButton() {
    const auto state = stories_.audioState();
    if (!state || !tableView() || stories_.playIndex() < 0) return;
    auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
        tableView()->cellForRowAtIndexPath(ui::IndexPath{1, stories_.playIndex()}));
    if (cell) {
        cell->setAudioState(*state);
        cell->updateAudioState();
    }
}

void MWEducationNewInfoController::clickPlay(int64_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    education_video_page::pauseVideo();
    const auto stories = courseStories();
    const auto row = static_cast<int32_t>(std::clamp<int64_t>(index, -1, INT32_MAX));
    if (!(row == stories_.playIndex() && row >= 0 && stories_.player()) && tableView()) {
        for (size_t i = 0; i < stories.size(); ++i) {
            auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
                tableView()->cellForRowAtIndexPath(ui::IndexPath{1, static_cast<int>(i)}));
            if (cell) {
                cell->setAudioState(0);
                cell->updateAudioState();
            }
        }
    }
    stories_.clickPlay(row, stories);
}

void MWEducationNewInfoController::onePress(const std::shared_ptr<MWAStory>& story) {
    menuView_ = stories_.onePress(story, std::weak_ptr<MWNewStoryMenuViewSelectDelegate>(self()), menuView_);
}

void MWEducationNewInfoController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    stories_.selectEvent(menu, functionType, navigationController(), tableView());
}

void MWEducationNewInfoController::clickButton() {
    MWStatHelper::reportEvent("MWStat_4_4_education_share");
    auto panel = MWShareView::sharedInstance();
    panel->modifyItems();
    panel->setShareDelegate(std::weak_ptr<MWShareViewDelegate>(self()));
    panel->show();
    education_video_page::pauseVideo();
}

void MWEducationNewInfoController::clickDetailInfo() {
    // The header card sends it only for audio courses; a video course has no detail page from here.
    MWStatHelper::reportEvent("MWStat_4_4_education_all_view");
    education_video_page::pauseVideo();
    auto screen = std::make_shared<MWEducationPlayInfoController>();
    screen->setCourse(course_);
    screen->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void MWEducationNewInfoController::clickInfo() {
    if (!course_) return;
    MWStatHelper::reportEvent("MWStat_4_6_Education_CourseList", std::to_string(course_->courseID()));
    education_video_page::pauseVideo();
    stopOtherPlayer();
    auto screen = std::make_shared<MWNewDetailController>();
    screen->setCourse(course_);
    screen->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void MWEducationNewInfoController::remoteControlNotification(const ui::Event& event) {
    MWEducationStoryPlayer::remoteControl(stories_.player(), event);
}

void MWEducationNewInfoController::shareItemClick(int tag) {
    if (!course_) return;
    // A Weibo share covers the page with its own screens: coming back must not restart the video.
    if (tag == 893 || tag == 894) isStopPlay_ = true;
    MWEducationStoryPlayer::shareCourse(tag, *course_, self(), "MWStat_4_6_EducationShareVideoClicked",
                                        std::weak_ptr<sdk::MessageComposeDelegate>(self()));
}

void MWEducationNewInfoController::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                           sdk::MessageComposeResult result) {
    MWEducationStoryPlayer::messageComposeFinished(composer, result);
}

// ---- Counting ----

void MWEducationNewInfoController::playCount() {
    if (!course_) return;
    course_->setUPlays(course_->uPlays() + 1);
    if (tableView()) tableView()->reloadData();
}

void MWEducationNewInfoController::sendShareCountAction() {
    MWStatHelper::reportEvent("MWStat_4_5_education_share_sucess");
}

// ---- Table ----

int MWEducationNewInfoController::numberOfSectionsInTableView(ui::TableView&) {
    return courseStories().empty() ? 1 : 2;
}

int MWEducationNewInfoController::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 1 : static_cast<int>(courseStories().size());
}

std::shared_ptr<ui::TableViewCell>
MWEducationNewInfoController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = table.dequeueReusableCell(education_video_page::kCardCellIdentifier);
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                       education_video_page::kCardCellIdentifier);
            cell->setBackgroundColor(ui::Color::clear());
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            personView_ = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, kCardRowHeight));
            personView_->setFunctionDelegate(std::weak_ptr<MWEducationClickDelegate>(self()));
            cell->contentView()->addSubview(personView_);
        }
        if (personView_) {
            personView_->setCourse(course_);
            personView_->refreshView();
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
        table.dequeueReusableCell(MWEducationPlayCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<MWEducationPlayCell>(ui::TableViewCellStyle::Default,
                                                     MWEducationPlayCell::kReuseIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setFunctionDelegate(std::weak_ptr<MWEducationPlayDelegate>(self()));
    }
    cell->drawRow(ip.row, courseStories());
    return cell;
}

double MWEducationNewInfoController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.section == 0 ? kCardRowHeight : kStoryRowHeight;
}

double MWEducationNewInfoController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? kSectionHeaderHeight : 0;
}

ui::ViewPtr MWEducationNewInfoController::viewForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? MWSectionHeaderView::storyListHeader(kSectionHeaderHeight) : nullptr;
}

MWVideoPersonView::MWVideoPersonView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::rgb(255, 255, 0));
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(17, 40, 300, 60));
    titleLabel_->setFont(ui::Font::boldSystem(14));
    titleLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setText("内容详情");
    addSubview(titleLabel_);
}
