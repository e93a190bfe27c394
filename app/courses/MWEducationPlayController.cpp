/*
 * Runs the audio course's screen: a header with the course picture, play button and progress bar,
 * above a table of stories. Two players take turns, larkPlayer_ for the course's own audio and the
 * one inside stories_ for a tapped story; starting either stops the other. State and time changes
 * arrive as notifications subscribed in observe(), and updatePlayButton and updateProgressView
 * turn them into the button's face, the bar and the row states. The page must be owned by a
 * shared_ptr before its view loads, because it hands out weak pointers to itself.
 */
#include "app/courses/MWEducationPlayController.h"

#include <string>

#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareView.h"
#include "app/courses/MWCoursePageCommon.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationNewInfoController.h"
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
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace education_audio_page {

constexpr int32_t kListIdleState = 4;
constexpr const char* kCoursePicture = "education_play_new_bg.png";

} // namespace education_audio_page

MWEducationPlayController::MWEducationPlayController() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
    isNeedPlaying_ = false;
}

MWEducationPlayController::~MWEducationPlayController() {
    // Ends only what observe() began: a page whose view was never loaded holds no remote controls,
    // so it must not end them for another player.
    if (holdsRemoteControls_) MWPlayerHelper::otherPlayerEnd();
    // Weak pointers to the page have already expired when the destructor runs, so a notice sent
    // while stopping finds no page to lock.
    stopLarkPlayer();
    stopOtherPlayer();
    observers_.clear();
    if (menuView_) menuView_->setDelegate({});
    menuView_.reset();
    if (educationView_) {
        educationView_->setDelegate({});
        educationView_->removeFromSuperview();
    }
}

void MWEducationPlayController::registerPageMakers() {
    MWCoursePageRouter::setAudioPageMaker([](const std::shared_ptr<MWCourse>& course) {
        auto page = std::make_shared<MWEducationPlayController>();
        page->setCourse(course);
        // These two flags work together: isNeedPlaying makes the first viewWillAppear call
        // playRecord, and isfirstPlay makes that call end after quieting the other players,
        // rebuilding the picture and zeroing the bar. The course audio starts with the next
        // playRecord, for example from a tap on the picture.
        page->setIsNeedPlaying(true);
        page->setIsfirstPlay(true);
        return std::static_pointer_cast<ui::ViewController>(page);
    });
    MWCoursePageRouter::setVideoPageMaker([](const std::shared_ptr<MWCourse>& course) {
        auto page = std::make_shared<MWEducationNewInfoController>();
        page->setCourse(course);
        return std::static_pointer_cast<ui::ViewController>(page);
    });
}

// ---- Screen ----

void MWEducationPlayController::viewDidLoad() {
    MWNewRecordBaseController::viewDidLoad();
    initMyUI();
    actionState_ = education_audio_page::kListIdleState;
    setPlayingViewType(0);

    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    functionView_ = MWEducationFuctionView::initWithFrame(ui::Rect(220, 88, 320, 100));
    functionView_->setFunctionDelegate(std::weak_ptr<MWPlayerFunctionDelegate>(self));
    headerView_->addSubview(functionView_);
    progressView_ = std::make_shared<MWNormalPlayingProgressView>(ui::Rect(0, 172, 320, 9));
    progressView_->setDelegate(std::weak_ptr<MWNormalPlayingProgressViewDelegate>(self));
    progressView_->setTimeShadow();
    headerView_->addSubview(progressView_);
    // The picture was built before the bar existed: keep it below the bar.
    if (educationView_) headerView_->sendSubviewToBack(educationView_);
    stories_.setPlayIndex(-1);
    observe();
}

void MWEducationPlayController::observe() {
    // The handlers hold the page weakly, because the page itself keeps the observers until its
    // destructor; a strong pointer in a handler would keep the page from being destroyed.
    std::weak_ptr<MWEducationPlayController> weak =
        std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    auto on = [weak](void (MWEducationPlayController::*method)()) {
        return weakNotificationHandler(weak, method);
    };
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kMWOtherPlayerStateChangedNotification,
                                            on(&MWEducationPlayController::updatePlayButton)));
    observers_.push_back(center.addObserver(kMWOtherPlayerTimeChangedNotification,
                                            on(&MWEducationPlayController::updateProgressView)));
    observers_.push_back(
        center.addObserver(kMWEducationPlayNotification, on(&MWEducationPlayController::playCount)));
    observers_.push_back(center.addObserver(kMWShareCountReportNotification,
                                            on(&MWEducationPlayController::sendShareCountAction)));
    // While the page exists the remote controls are its own, not the main player's.
    MWPlayerHelper::otherPlayerBegin();
    holdsRemoteControls_ = true;
    observers_.push_back(
        center.addObserver(kRemoteControlChangedNotification, [weak](const core::Notification& n) {
            auto self = weak.lock();
            if (auto event = n.userObjectAs<ui::Event>(); self && event)
                self->remoteControlNotification(*event);
        }));
}

void MWEducationPlayController::initMyUI() {
    const ui::Rect bounds = view()->bounds();
    auto background = std::make_shared<ui::ImageView>(bounds);
    background->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    view()->addSubview(background);
    view()->sendSubviewToBack(background);

    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, bounds.height()));
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // A clear spacer as tall as the header card. The table starts at the top of the page, and the
    // spacer makes its rows begin below the card, which is a separate view lying over the table.
    auto tableHeader = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    tableHeader->setBackgroundColor(ui::Color::clear());
    tableView_->setTableHeaderView(tableHeader);
    view()->addSubview(tableView_);
    adoptTableView(tableView_);

    headerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    view()->addSubview(headerView_);
    buildCoursePicture();

    // The page's own bar (the system bar stays hidden on this page), without its backgrounds: the course
    // picture shows through it.
    navView_ = MWNewRecordNavView::create(ui::Rect(0, 0, 320, 64));
    navView_->setDelegate(std::weak_ptr<MWNewRecordNavViewDelegate>(self));
    navView_->hideNavShawdowView();
    view()->addSubview(navView_);
}

void MWEducationPlayController::buildCoursePicture() {
    if (educationView_) {
        // The old view is detached and loses its delegate before it is let go, so a picture still
        // loading for it cannot report to the page.
        educationView_->removeFromSuperview();
        educationView_->setDelegate({});
        educationView_.reset();
    }
    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    educationView_ = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 320, kHeaderHeight));
    // On the first build the function view does not exist yet and the picture goes to the bottom
    // of the header. On a rebuild it has to go under the function view, or it would cover the play
    // button and take its taps.
    if (functionView_ && functionView_->superview() == headerView_) {
        headerView_->insertSubviewBelow(educationView_, functionView_);
    } else {
        headerView_->insertSubview(educationView_, 0);
    }
    educationView_->setClipsToBounds(true);
    educationView_->setUserInteractionEnabled(true);
    educationView_->setDefaultImage(ui::Image::named(education_audio_page::kCoursePicture));
    if (course_) educationView_->setUrlPath(course_->strPic().value_or(""));
    // Whatever shows now (the default picture, or one already loaded) is cut once here; a picture that
    // arrives later is cut when it is shown.
    educationView_->setDelegate(std::weak_ptr<MWNetImageViewDelegate>(self));
    showCoursePictureCut(educationView_->image());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The page owns the picture view, which holds the recognizer and its handler, so a strong
    // pointer here would form a cycle and keep the page alive.
    std::weak_ptr<MWEducationPlayController> weak = self;
    tap->addHandler([weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock()) page->playButtonPress();
    });
    educationView_->addGestureRecognizer(tap);
}

// Replaces the shown picture by its band. A picture of 640 by 470 pixels at scale 2 gives the 640
// by 360 pixels from row 110 down, which is 320 by 180 points. When the crop gives nothing, the
// view keeps the picture it has.
void MWEducationPlayController::showCoursePictureCut(const ui::ImagePtr& picture) {
    if (!educationView_ || !picture) return;
    if (auto cut = picture->cropped(kCoursePictureCut)) educationView_->setImage(cut);
}

void MWEducationPlayController::netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) {
    // playRecord has the view built anew, so a report can come from a view that is no longer
    // shown; its picture must not be put on the current one.
    if (&view != educationView_.get()) return;
    // A picture from the bundle's cache is reported without itself: the view shows it already.
    showCoursePictureCut(image ? image : view.image());
}

void MWEducationPlayController::viewWillAppear(bool animated) {
    MWNewRecordBaseController::viewWillAppear(animated);
    if (functionView_ && functionView_->buttonType() == MWEducationFuctionView::kButtonLoading) {
        functionView_->resetPlayButton();
    }
    if (isNeedPlaying_) {
        MWPlayerHelper::pause();
        playRecord();
        // Cleared so that coming back from a pushed page does not call playRecord again.
        isNeedPlaying_ = false;
    }
    mwcourse_page::quietMainPlayers();
}

void MWEducationPlayController::navViewBackPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
}

// ---- Course audio ----

MWEducationPlayController::Stories MWEducationPlayController::courseStories() const {
    return course_ ? course_->courseArray() : Stories{};
}

void MWEducationPlayController::playRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopLarkPlayer();
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
    auto manager = MWPlayerManager::sharedInstance();
    manager->goodSoundPlayer();
    manager->pauseBtPlayer();
    if (headerView_) buildCoursePicture();
    if (progressView_) {
        progressView_->setDuration(0);
        progressView_->setPlayedTime(0);
        progressView_->setCachedTime(0);
    }
    // Skipped on the first pass of a page made by the router, which stays silent until the user
    // starts it. On later passes the story player is stopped, the rows are cleared and a new
    // course player is made.
    if (!isfirstPlay_) {
        stopOtherPlayer();
        for (const auto& story : courseStories()) {
            if (story) story->setIsPlaying(false);
        }
        stories_.setPlayIndex(-1);
        std::shared_ptr<MWAStory> story;
        // Ids 1 to 9999 become a playable story. For 0 or 10000 the player is created but gets no
        // playlist, is not registered with MWPlayerHelper, and nothing is reported or counted.
        if (course_ && course_->courseID() >= 1 && course_->courseID() <= 9999) {
            story = MWAStory::storyWithAudioURL(
                course_->strAudio().value_or(""), course_->strName().value_or(""),
                static_cast<int>(course_->courseID()), course_->strPic().value_or(""));
        }
        larkPlayer_ = MWStoryPlayerAction::create();
        larkPlayer_->setFlag(MWStoryPlayerAction::FlagCourseAudio);
        larkPlayer_->setShouldSaveCacheWhenPlaying(true);
        if (story) {
            larkPlayer_->setPlaylist({story}, 0, true);
            MWPlayerHelper::setLarkPlayer(larkPlayer_);
            MWStatHelper::reportEvent("MWStat_4_4_education_play");
            // startAction keeps one entry per course and day, so a replay on the same day is
            // reported above but adds nothing to the daily count.
            startAction(story->storyID());
        }
        if (tableView_) tableView_->reloadData();
    }
    isfirstPlay_ = false;
}

void MWEducationPlayController::playButtonPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A course player in any state but stopped is toggled. A missing or stopped one leads to
    // playRecord, which replaces it with a new player; this is also the way back to the course
    // audio after a story was tapped.
    if (larkPlayer_ && larkPlayer_->state() != MWStoryPlayerAction::StateStopped) {
        larkPlayer_->playPause();
    } else {
        playRecord();
    }
}

void MWEducationPlayController::stopLarkPlayer() {
    if (!larkPlayer_) return;
    // Another course page further up the stack may have registered its own course player since.
    if (MWPlayerHelper::shared()->larkPlayer() == larkPlayer_) MWPlayerHelper::setLarkPlayer(nullptr);
    // Stopped while still held: its stop notice shows the play picture and empties the bar, which would
    // otherwise keep the face of a course that no longer plays.
    auto player = larkPlayer_;
    player->stop();
    larkPlayer_.reset();
    // Cancelled only once larkPlayer_ is empty, so a notice sent from here leaves the header's
    // button and bar alone; the local pointer keeps the player alive until then.
    player->cancel();
}

void MWEducationPlayController::stopOtherPlayer() {
    stories_.stopOtherPlayer();
}

void MWEducationPlayController::updatePlayButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Without a course player, as while a story plays, the header button keeps the face it has and
    // only the rows are brought up to date.
    if (larkPlayer_ && functionView_) {
        switch (larkPlayer_->state()) {
        case MWStoryPlayerAction::StateStopped:
            if (progressView_) {
                progressView_->setPlayedTime(0);
                progressView_->setDuration(0);
                progressView_->setCachedTime(0);
            }
            functionView_->setButton(MWEducationFuctionView::kButtonPaused);
            break;
        case MWStoryPlayerAction::StatePaused:
            functionView_->setButton(MWEducationFuctionView::kButtonPaused);
            break;
        case MWStoryPlayerAction::StatePlaying:
            functionView_->setButton(MWEducationFuctionView::kButtonPlaying);
            break;
        case MWStoryPlayerAction::StateLoading:
            functionView_->setButton(MWEducationFuctionView::kButtonLoading);
            break;
        default:
            break;
        }
    }
    mwcourse_page::showPlayingRowState(tableView_.get(), stories_);
}

void MWEducationPlayController::updateProgressView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // While a story plays there is no course player, so the bar stays at the zero that clickPlay
    // gave it.
    if (!larkPlayer_ || !progressView_) return;
    progressView_->setPlayedTime(larkPlayer_->playedTime());
    progressView_->setDuration(larkPlayer_->duration());
    progressView_->setCachedTime(larkPlayer_->cachedTime());
}

void MWEducationPlayController::onProgressView(MWNormalPlayingProgressView&, double seconds) {
    if (larkPlayer_) larkPlayer_->seek(seconds);
}

// ---- Stories and the header card ----

void MWEducationPlayController::clickPlay(int64_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopLarkPlayer();
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
    if (progressView_) {
        progressView_->setDuration(0);
        progressView_->setPlayedTime(0);
        progressView_->setCachedTime(0);
    }
    const auto stories = courseStories();
    // Clamped rather than cast: 4294967296 becomes 2147483647, where a plain cast would give row
    // 0, and an index below -1 becomes -1.
    const auto row = static_cast<int32_t>(std::clamp<int64_t>(index, -1, INT32_MAX));
    // A further tap on the current row goes straight to stories_ and leaves the other rows alone.
    // The test for row >= 0 keeps -1, the index that stands for no row, from matching. Any other
    // tap resets the rows first, so that the former story's row does not keep its playing face.
    if (row == stories_.playIndex() && row >= 0 && stories_.player()) {
        stories_.clickPlay(row, stories);
        return;
    }
    if (tableView_) mwcourse_page::resetStoryRows(*tableView_, stories.size());
    stories_.clickPlay(row, stories);
}

void MWEducationPlayController::onePress(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    menuView_ = stories_.onePress(story, std::weak_ptr<MWNewStoryMenuViewSelectDelegate>(self), menuView_);
}

void MWEducationPlayController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    stories_.selectEvent(menu, functionType, navigationController(), tableView_);
}

void MWEducationPlayController::clickButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    mwcourse_page::showSharePanel(std::weak_ptr<MWShareViewDelegate>(
        std::static_pointer_cast<MWEducationPlayController>(shared_from_this())));
}

void MWEducationPlayController::clickDetailInfo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent("MWStat_4_4_education_all_view");
    mwcourse_page::pushCourseScreen<MWEducationPlayInfoController>(navigationController(), course_);
}

void MWEducationPlayController::clickInfo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!course_) return;
    MWStatHelper::reportEvent("MWStat_4_6_Education_CourseList", std::to_string(course_->courseID()));
    // Both players are stopped before the push here, while clickDetailInfo pushes its page without
    // touching them.
    stopOtherPlayer();
    stopLarkPlayer();
    mwcourse_page::pushCourseScreen<MWNewDetailController>(navigationController(), course_);
}

void MWEducationPlayController::remoteControlNotification(const ui::Event& event) {
    // The course player takes the event for as long as it exists, even when paused; otherwise the
    // story player gets it. clickPlay empties larkPlayer_, and that is what hands the remote
    // controls over to a story.
    MWEducationStoryPlayer::remoteControl(larkPlayer_ ? larkPlayer_ : stories_.player(), event);
}

void MWEducationPlayController::shareItemClick(int tag) {
    if (!course_) return;
    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    MWEducationStoryPlayer::shareCourse(tag, *course_, self, "MWStat_4_5_EducationShareClicked",
                                        std::weak_ptr<sdk::MessageComposeDelegate>(self));
}

void MWEducationPlayController::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                        sdk::MessageComposeResult result) {
    MWEducationStoryPlayer::messageComposeFinished(composer, result);
}

// ---- Counting ----

void MWEducationPlayController::playCount() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!course_) return;
    // Raises the count in the course object held in memory and reloads the table, so that the rows
    // are built again from the new number.
    course_->setUPlays(course_->uPlays() + 1);
    if (tableView_) tableView_->reloadData();
}

void MWEducationPlayController::sendShareCountAction() {
    MWStatHelper::reportEvent("MWStat_4_5_education_share_sucess");
}

// ---- Table ----

int MWEducationPlayController::numberOfSectionsInTableView(ui::TableView&) {
    // Sections, rows and cells each ask courseStories() anew, so after the course or its list
    // changes the table needs a reloadData for its counts and cells to agree.
    return mwcourse_page::numberOfSections(courseStories());
}

int MWEducationPlayController::numberOfRowsInSection(ui::TableView&, int section) {
    return mwcourse_page::numberOfRows(section, courseStories());
}

std::shared_ptr<ui::TableViewCell> MWEducationPlayController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    auto self = std::static_pointer_cast<MWEducationPlayController>(shared_from_this());
    return mwcourse_page::cellForRow(table, ip, course_, courseStories(), personView_, self, self);
}

double MWEducationPlayController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return mwcourse_page::heightForRow(ip);
}

double MWEducationPlayController::heightForHeaderInSection(ui::TableView&, int section) {
    return mwcourse_page::heightForHeader(section);
}

ui::ViewPtr MWEducationPlayController::viewForHeaderInSection(ui::TableView&, int section) {
    return mwcourse_page::headerView(section);
}
