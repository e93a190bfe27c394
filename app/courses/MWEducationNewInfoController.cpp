/*
 * Runs a page with a fixed video area above a scrolling story table and keeps the two kinds of
 * playback apart: starting a story first pauses the video, and the audio-stop notification stops
 * the story. viewDidLoad builds the views and registers observers kept until destruction, while
 * the audio-stop observer is renewed on each appearance and dropped on disappearance. Table
 * contents, sharing and story playback are delegated to the mwcourse_page functions and to
 * stories_, which work on the stories read from course_ at each call.
 */
#include "app/courses/MWEducationNewInfoController.h"

#include <algorithm>
#include <string>

#include "app/community/MWRecordSharer.h"
#include "app/courses/MWCoursePageCommon.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWRemoteControlNotifications.h"
#include "app/foundation/MWWeakNotificationHandler.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWrozAdazServantService.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace education_video_page {

// The course video plays as the facade's story type 1.
constexpr int32_t kCourseStoryType = 1;

} // namespace education_video_page

MWEducationNewInfoController::MWEducationNewInfoController() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWEducationNewInfoController::~MWEducationNewInfoController() {
    // Stops the story before the members go away. self() cannot be used in here, because
    // shared_from_this no longer works once the last owner is gone.
    stopOtherPlayer();
    // The deck's weak reference to this page has expired by now; one to another page stays.
    if (auto deck = ClipDeck::shared(); deck && !deck->delegate()) deck->setDelegate({});
    // menuView() hands out shared ownership, so the menu may outlive the page; it must not keep
    // the page as its delegate.
    if (menuView_) menuView_->setDelegate({});
    menuView_.reset();
    observers_.clear();
    audioStopObserver_.reset();
}

// Valid only while a shared_ptr owns the page, so not from the constructor or the destructor.
std::shared_ptr<MWEducationNewInfoController> MWEducationNewInfoController::self() {
    return std::static_pointer_cast<MWEducationNewInfoController>(shared_from_this());
}

// Gives an empty list when no course is set, so the table methods and clickPlay need no null check
// of their own.
MWEducationNewInfoController::Stories MWEducationNewInfoController::courseStories() const {
    return course_ ? course_->courseArray() : Stories{};
}

// ---- Screen ----

void MWEducationNewInfoController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    initMyUI();
    // An index of -1 means that no row is the current one; stopAudio returns to the same value.
    stories_.setPlayIndex(-1);

    // The page owns the observer tokens, so handlers holding it strongly could keep it alive for
    // good. With a weak pointer, a notification that arrives after the page is gone does nothing.
    std::weak_ptr<MWEducationNewInfoController> weak = self();
    auto on = [weak](void (MWEducationNewInfoController::*method)()) {
        return weakNotificationHandler(weak, method);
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
            // The orientation is read from the device when the notification is handled, not taken
            // from the notification itself.
            if (auto page = weak.lock()) page->deviceOrientationChange(ui::Device::current().orientation());
        }));
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto page = weak.lock();
            // Both checks are needed: the page may be gone, and the notification may carry no
            // ui::Event.
            if (auto event = n.userObjectAs<ui::Event>(); page && event)
                page->remoteControlNotification(*event);
        }));
}

void MWEducationNewInfoController::initMyUI() {
    const ui::Rect bounds = view()->bounds();
    auto background = std::make_shared<ui::ImageView>(bounds);
    background->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    view()->addSubview(background);
    // The background is added after the base class has set up its views and would cover them if it
    // stayed in front.
    view()->sendSubviewToBack(background);

    headerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    headerView_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(headerView_);

    if (auto table = tableView()) {
        // This empty table header is as high as the video area (180), so the first row starts just
        // below the video. The video's view is not part of the table and stays in place while the
        // rows scroll.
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
    // Added last, which puts the video above the table, so rows scrolled upwards pass beneath it.
    view()->addSubview(videoPlayer_->view());
}

void MWEducationNewInfoController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    mwcourse_page::quietMainPlayers();
    auto deck = ClipDeck::shared();
    // Read before the flag is cleared further down; otherwise a return from full screen would look
    // like an ordinary appearance and restart the video.
    const bool backFromFullScreen = deck && deck->isClickBigButton();
    if (!backFromFullScreen && !isStopPlay_) {
        MWPlayerHelper::playEducationVideo(nullptr, course_, education_video_page::kCourseStoryType,
                                           videoPlayer_, self(), false,
                                           course_ ? course_->strPic() : std::nullopt);
    }
    // Both flags hold for one appearance only. After a share with tag 893, for example,
    // isStopPlay_ is true, the next appearance skips the video and clears it, and the one after
    // that plays the video again.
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
    // The root screen of a stack cannot be popped, so with a single screen nothing happens.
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
    // Without this reset the stopped row would still count as the current one.
    stories_.setPlayIndex(-1);
}

void MWEducationNewInfoController::deviceOrientationChange(int32_t orientation) {
    auto deck = ClipDeck::shared();
    // Only this one orientation is acted on; turning the device back is not handled here. A deck
    // that is always full screen is left alone, since the button action has nothing to switch
    // there.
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
    mwcourse_page::showPlayingRowState(tableView().get(), stories_);
}

void MWEducationNewInfoController::clickPlay(int64_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The video is paused before the story player is touched, so the two do not play over each
    // other.
    education_video_page::pauseVideo();
    const auto stories = courseStories();
    // Clamps before narrowing to 32 bits, so that a large index cannot wrap round to some valid
    // row: 5000000000 becomes 2147483647, and -7 becomes -1.
    const auto row = static_cast<int32_t>(std::clamp<int64_t>(index, -1, INT32_MAX));
    // The rows keep their state only when the tapped row is the current one and still has a
    // player. With playIndex 2 and a live player, tapping 2 skips the reset, while tapping 0
    // resets the rows first. The reset comes before stories_.clickPlay so that it cannot undo a
    // state set by that call.
    if (!(row == stories_.playIndex() && row >= 0 && stories_.player()) && tableView()) {
        mwcourse_page::resetStoryRows(*tableView(), stories.size());
    }
    stories_.clickPlay(row, stories);
}

void MWEducationNewInfoController::onePress(const std::shared_ptr<MWAStory>& story) {
    // The present menu goes in and the returned one replaces it, so the page holds at most one.
    // The menu gets the page as a weak delegate and reports the choice through selectEvent.
    menuView_ = stories_.onePress(story, std::weak_ptr<MWNewStoryMenuViewSelectDelegate>(self()), menuView_);
}

void MWEducationNewInfoController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    stories_.selectEvent(menu, functionType, navigationController(), tableView());
}

void MWEducationNewInfoController::clickButton() {
    // The panel holds the page weakly; the chosen target comes back through shareItemClick. A
    // playing story is not stopped here, only the video is paused.
    mwcourse_page::showSharePanel(std::weak_ptr<MWShareViewDelegate>(self()));
    education_video_page::pauseVideo();
}

void MWEducationNewInfoController::clickDetailInfo() {
    // The header card sends it only for audio courses; a video course has no detail page from here.
    MWStatHelper::reportEvent("MWStat_4_4_education_all_view");
    education_video_page::pauseVideo();
    mwcourse_page::pushCourseScreen<MWEducationPlayInfoController>(navigationController(), course_);
}

void MWEducationNewInfoController::clickInfo() {
    // The course is needed for the ID in the report below.
    if (!course_) return;
    MWStatHelper::reportEvent("MWStat_4_6_Education_CourseList", std::to_string(course_->courseID()));
    education_video_page::pauseVideo();
    // Unlike clickDetailInfo, which only pauses the video, this also stops the story before the
    // next screen is pushed.
    stopOtherPlayer();
    mwcourse_page::pushCourseScreen<MWNewDetailController>(navigationController(), course_);
}

void MWEducationNewInfoController::remoteControlNotification(const ui::Event& event) {
    // Remote control events go to the story player; the video receives nothing from here.
    MWEducationStoryPlayer::remoteControl(stories_.player(), event);
}

void MWEducationNewInfoController::shareItemClick(int tag) {
    if (!course_) return;
    // A Weibo share covers the page with its own screens: coming back must not restart the video.
    if (tag == 893 || tag == 894) isStopPlay_ = true;
    // isStopPlay_ is set before this call, so it already holds if sharing brings up another screen
    // at once. Other tags leave it unchanged.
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
    // Changes the shared course object in memory, so its other holders see the new count too. The
    // reload then brings it to the card: 7 plays become 8.
    course_->setUPlays(course_->uPlays() + 1);
    if (tableView()) tableView()->reloadData();
}

void MWEducationNewInfoController::sendShareCountAction() {
    // Reports a completed share, driven by the notification; the choice of a target is reported
    // separately through shareCourse.
    MWStatHelper::reportEvent("MWStat_4_5_education_share_sucess");
}

// ---- Table ----

int MWEducationNewInfoController::numberOfSectionsInTableView(ui::TableView&) {
    return mwcourse_page::numberOfSections(courseStories());
}

int MWEducationNewInfoController::numberOfRowsInSection(ui::TableView&, int section) {
    return mwcourse_page::numberOfRows(section, courseStories());
}

std::shared_ptr<ui::TableViewCell>
MWEducationNewInfoController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // personView_ is passed along to be filled when the card's cell is made; no other method here
    // sets it, so it stays null until the table has asked for that cell.
    return mwcourse_page::cellForRow(table, ip, course_, courseStories(), personView_, self(), self());
}

double MWEducationNewInfoController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return mwcourse_page::heightForRow(ip);
}

double MWEducationNewInfoController::heightForHeaderInSection(ui::TableView&, int section) {
    return mwcourse_page::heightForHeader(section);
}

ui::ViewPtr MWEducationNewInfoController::viewForHeaderInSection(ui::TableView&, int section) {
    return mwcourse_page::headerView(section);
}

MWVideoPersonView::MWVideoPersonView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::rgb(255, 255, 0));
    // The coordinates are fixed and ignore the frame passed in: the label ends at x 317 and y 100,
    // so a smaller view does not contain it fully.
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(17, 40, 300, 60));
    titleLabel_->setFont(ui::Font::boldSystem(14));
    titleLabel_->setTextColor(ui::Color::rgb(159, 158, 158));
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setText("内容详情");
    addSubview(titleLabel_);
}
