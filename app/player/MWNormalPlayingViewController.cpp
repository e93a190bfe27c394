// The normal playing screen: structure, pages, page memory, and the refreshes that follow the player, the
// sleep timer and the library. The user's actions are in MWNormalPlayingViewController+Actions.cpp.
#include "app/player/MWNormalPlayingViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWPageView.h"
#include "app/player/MWNormalPlaylistCell.h"
#include "app/player/MWSleepBadge.h"
#include "app/player/MWSpotMaskView.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/lrc/MWLrcView.h"
#include "app/protocol/MWNetImageView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace normal_playing_screen {

constexpr const char* kPlayerDefaultPicture = "bundle://playerDefault.png";
constexpr const char* kPlayingModeDurationEvent = "MWTimeStat_4_3_PlayingModeDuration";
constexpr const char* kPlayingModeDurationLabel = "普通";
constexpr const char* kPlayTimeUnderNormalModeEvent = "MWStat_4_3_play_time_under_normal_mode";
constexpr const char* kPlayerErrorNotification = "MWPlayerErrorNotification";
constexpr const char* kZiruDaziSwitchOffNotification = "MWZiruDaziSwitchOffNotification";
constexpr const char* kZiruDaziSwitchOnNotification = "MWZiruDaziSwitchOnNotification";
// The content area fills the screen between the top strip of 60 and this bar of 120.
// createContentView writes the sum as 180, so a change of either height has to be made there too.
constexpr double kControlBarHeight = 120;
constexpr double kContentTop = 60;
constexpr double kFunctionBarHeight = 50;
// With the gap below, three dots take 3 * 8 + 2 * 4 = 32; updatePageView centres that width on the
// page.
const ui::Size kPageDotSize{8, 8};
constexpr double kPageDotGap = 4;
// Used for the current page's dot and for the text of the current playlist row, so the two stay
// alike.
ui::Color playingGreen() {
    return ui::Color::rgb(90, 165, 23);
}

// The playlist page's table. It lies inside the horizontally paged content area and only scrolls up and
// down, so a stroke that runs more across than along it is left to the pages: otherwise the playlist page,
// which the table fills, would keep every swipe and the other pages could never be reached from it.
class PlaylistTableView : public ui::TableView {
public:
    using ui::TableView::TableView;
    // A tie goes to the table: a stroke of (30, 40) or (30, 30) scrolls the list, while (40, 30)
    // is left to the pages.
    bool claimsDrag(ui::Point translation) const override {
        return std::fabs(translation.y) >= std::fabs(translation.x);
    }
    // Reports the plain table's name, so code that goes by class names sees no difference between
    // this table and an ordinary one.
    std::string className() const override { return "TableView"; }
};

double screenHeight() {
    return ui::Screen::main().bounds().height();
}

// An empty text is treated like a missing one, so callers need a single test to learn whether a
// story really has an address or a name.
std::string textOr(const std::optional<std::string>& text, const std::string& fallback = {}) {
    return text && !text->empty() ? *text : fallback;
}

// "%02d:%02d" of the whole seconds in a story's length text; minutes are not capped.
std::string playlistDurationText(const std::optional<std::string>& timeLength) {
    int64_t seconds = timeLength ? core::Numbers::leadingInteger(*timeLength) : 0;
    // The upper bound makes both casts to int below fit, and a negative length reads as zero. 125
    // seconds gives "02:05", a missing text "00:00".
    seconds = std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max());
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    return text;
}

// The callers place these buttons 40 apart, at x 160, 200, 240 and 280. As each is 40 wide, the
// row closes exactly at the right edge of the 320 wide page.
std::shared_ptr<ui::Button> functionButton(double x, const std::string& image) {
    auto b = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, 0, 40, 40));
    b->setImageEdgeInsets(ui::EdgeInsets{3, 3, 4, 4});
    b->setImageNamed(image);
    return b;
}

} // namespace normal_playing_screen

using namespace normal_playing_screen;

MWNormalPlayingViewController::StoryLibrary& MWNormalPlayingViewController::storyLibrary() {
    // One object shared by the whole program. It is not deleted, so it can still be used while
    // other static objects are destroyed at exit. Its functions may be unset, so the callers test
    // them before a call.
    static auto* library = new StoryLibrary();
    return *library;
}

MWNormalPlayingViewController::MWNormalPlayingViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWNormalPlayingViewController::~MWNormalPlayingViewController() {
    // The observers go first, so no notification arrives while the rest is taken apart.
    observers_.clear();
    // The sleep panel's view hangs in the window and would stay on the display without this call.
    clearAlarmSettingVC();
    if (progressView_) {
        // Others may still hold the bar, so its pending release is dropped and its link to this
        // screen is cut, not left to its destructor.
        progressView_->cancel();
        progressView_->setDelegate({});
    }
    if (pictureImageView_) {
        pictureImageView_->setDelegate({});
    }
    player_.reset();
}

std::shared_ptr<MWNormalPlayingViewController> MWNormalPlayingViewController::self() {
    // Works only while a shared_ptr owns the screen, so not in the constructor or the destructor.
    // That is why delegates, targets and observers are connected from viewDidLoad on.
    return std::static_pointer_cast<MWNormalPlayingViewController>(shared_from_this());
}

std::shared_ptr<MWAStory> MWNormalPlayingViewController::currentData() const {
    // Null without a player, and the player may have no current story either, so the callers test
    // the result.
    return player_ ? player_->currentStory() : nullptr;
}

double MWNormalPlayingViewController::pageWidth() const {
    // Zero until the content area exists. The page arithmetic takes a width below 1 as "no pages"
    // and so avoids dividing by zero.
    return contentView_ ? contentView_->bounds().width() : 0;
}

// ---- Life cycle ----

void MWNormalPlayingViewController::loadView() {
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWNormalPlayingViewController::viewDidLoad() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    // If the view is loaded a second time, the former registrations must go first, or each
    // notification would be handled twice.
    observers_.clear();
    if (player_) {
        // The stored mode reaches the player before initUI, because createFunctionView asks the
        // player for its mode to choose the button's picture.
        player_->setMode(static_cast<int32_t>(MWUserDefaults::normalPlayMode()));
    }
    initUI();
    // Registered after the views are built: handlers such as handleFinishedNotification and
    // updateBackgroundView use their views without testing them for null.
    observerNotifications();
    // Needs the playlist table, which updateContentView has made during initUI when the player has
    // stories.
    scrollToPlaylistMiddle();
}

void MWNormalPlayingViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // The names and the label must match those in viewWillDisappear, or the timed events started
    // here would not be ended there.
    MWStatHelper::beginEvent(kPlayingModeDurationEvent, kPlayingModeDurationLabel);
    MWStatHelper::beginEvent(kPlayTimeUnderNormalModeEvent);
}

void MWNormalPlayingViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    MWStatHelper::endEvent(kPlayingModeDurationEvent, kPlayingModeDurationLabel);
    MWStatHelper::endEvent(kPlayTimeUnderNormalModeEvent);
}

void MWNormalPlayingViewController::cancel() {
    // Stops the five timers that lower the tap guards and the one that enables the mode button.
    // The guard flags themselves are not changed here.
    resetPlayButtonFlag_.invalidate();
    resetPreviousButtonFlag_.invalidate();
    resetNextButtonFlag_.invalidate();
    resetPlaylistCellFlag_.invalidate();
    resetModeButtonFlag_.invalidate();
    enableButtonTimer_.invalidate();
}

// ---- Building ----

void MWNormalPlayingViewController::initUI() {
    // The order matters: the function bar is placed from the content area's frame, and the page
    // dots count the content area's pages, so createContentView has to run before both.
    createBackgroundView();
    createContentView();
    createFunctionView();
    createControlView();
    createNavigationView();
    // The order of the list is the stacking order, later views on top, so the function bar lies
    // over the lower end of the content area. The cast gives the list one element type, which the
    // loop needs.
    for (const ui::ViewPtr& v : {backgroundView_, std::static_pointer_cast<ui::View>(contentView_),
                                 functionView_, controlView_, navigationView_}) {
        view()->addSubview(v);
    }
    // Run again because the calls during building came before the progress bar existed; now its
    // two time labels are shown or hidden together with the function bar.
    updateFunctionView();
    updateZiruDazi();
    updatePlayButton();
}

void MWNormalPlayingViewController::createBackgroundView() {
    backgroundView_ = ui::make<ui::View>(view()->bounds());
    backgroundView_->setBackgroundColor(ui::Color::clear());
    backgroundImageView_ = ui::make<MWNetImageView>(ui::Rect(0, 0, 928, 608));
    backgroundImageView_->setBlur(false);
    backgroundImageView_->setAlpha(0.3);
    // At creation the picture comes only from the story; the bundle's default comes with the first
    // updateBackgroundView.
    if (auto story = currentData()) {
        backgroundImageView_->setUrlPath(textOr(story->picDownLoadURL()));
    }
    backgroundView_->addSubview(backgroundImageView_);
    backgroundView_->addSubview(ui::make<MWSpotMaskView>(view()->bounds()));
}

void MWNormalPlayingViewController::createContentView() {
    const double h = screenHeight();
    // On a screen 568 high the area is 388 high and reaches from 60 to 448, which is where the
    // control bar begins.
    contentView_ = ui::make<ui::ScrollView>(ui::Rect(0, kContentTop, 320, h - 180));
    contentView_->setPagingEnabled(true);
    contentView_->setBounces(false);
    contentView_->setShowsHorizontalScrollIndicator(false);
    contentView_->setShowsVerticalScrollIndicator(false);
    contentView_->setBackgroundColor(ui::Color::clear());
    // Connected before the pages are filled, so scroll callbacks can come while the other views
    // are not built yet. updateFunctionView and updatePageView therefore test what they use.
    contentView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self()));
    updateContentView();
}

void MWNormalPlayingViewController::createFunctionView() {
    // The bar covers the last 50 of the content area, for example 398 to 448 on a screen 568 high,
    // and takes no room away from the pages.
    const double contentBottom = contentView_->frame().maxY();
    functionView_ =
        ui::make<ui::View>(ui::Rect(0, contentBottom - kFunctionBarHeight, 320, kFunctionBarHeight));
    functionView_->setBackgroundColor(ui::Color::clear());
    // Starts hidden; updateFunctionView shows it when the content area is near the picture page.
    functionView_->setHidden(true);

    titleLabel_ = ui::make<ui::Label>(ui::Rect(10, 10, 150, 20));
    titleLabel_->setFont(ui::Font::boldSystem(15));
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setShadowColor(ui::Color::black());
    titleLabel_->setShadowOffset(ui::Size{1, 1});
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    functionView_->addSubview(titleLabel_);
    updateTitleLabel();

    auto me = self();
    // Without a player, or in any mode other than list cycle, the button shows the single-story
    // picture.
    const bool listCycle = player_ && player_->mode() == MWStoryPlayerAction::ModeListCycle;
    playbackModeButton_ = functionButton(160, listCycle ? "p_mode_list_cycle" : "p_mode_single_cycle");
    playbackModeButton_->addTarget(me, &MWNormalPlayingViewController::onClickPlaybackModeButton,
                                   ui::ControlEventTouchUpInside);
    sleepButton_ = functionButton(200, "p_alarm");
    sleepButton_->addTarget(me, &MWNormalPlayingViewController::onClickSleepButton,
                            ui::ControlEventTouchUpInside);
    favoriteButton_ = functionButton(240, "p_favorite");
    favoriteButton_->addTarget(me, &MWNormalPlayingViewController::onClickFavoriteButton,
                               ui::ControlEventTouchUpInside);
    downloadButton_ = functionButton(280, "p_download_button");
    downloadButton_->addTarget(me, &MWNormalPlayingViewController::onClickDownloadButton,
                               ui::ControlEventTouchUpInside);
    // Pictures alone show what these do: each answers to its word as well.
    playbackModeButton_->setAccessibilityLabel("播放模式");
    sleepButton_->setAccessibilityLabel("睡眠定时");
    favoriteButton_->setAccessibilityLabel("喜欢");
    downloadButton_->setAccessibilityLabel("下载");
    for (const auto& b : {playbackModeButton_, sleepButton_, favoriteButton_, downloadButton_}) {
        functionView_->addSubview(b);
    }

    // The badge reaches from y -19 to 2, so most of it stands above the bar, over the sleep button
    // at x 200. The bar must not clip its subviews, or the badge would be cut off.
    sleepImageView_ = ui::make<ui::ImageView>(ui::Rect(199.5, -19, 40, 21));
    sleepImageView_->setImageNamed("p_alarm_bg");
    sleepImageView_->setHidden(true);
    sleepTextLabel_ = ui::make<ui::Label>(ui::Rect(3, 2, 34, 12));
    sleepTextLabel_->setFont(ui::Font::system(12));
    sleepTextLabel_->setTextAlignment(ui::TextAlignment::Center);
    sleepTextLabel_->setTextColor(ui::Color{0.958, 0.741, 0.063, 1});
    sleepTextLabel_->setBackgroundColor(ui::Color::clear());
    sleepImageView_->addSubview(sleepTextLabel_);
    functionView_->addSubview(sleepImageView_);

    updateSleepButton();
    updateFavoriteButton();
    updateDownloadButton();
}

void MWNormalPlayingViewController::createControlView() {
    const double h = screenHeight();
    controlView_ = ui::make<ui::View>(ui::Rect(0, h - kControlBarHeight, 320, kControlBarHeight));
    controlView_->setBackgroundColor(ui::Color::rgb(244, 240, 239));
    auto bg = ui::make<ui::ImageView>(controlView_->bounds());
    bg->setImageNamed("p_control_bg");
    controlView_->addSubview(bg);

    // The bar runs along the control view's top edge. Its time labels start at y -12, above that
    // edge and so over the content area, which is why updateFunctionView fades them with the
    // function bar.
    progressView_ = MWNormalPlayingProgressView::create(ui::Rect(0, 0, 320, 9));
    progressView_->setDelegate(std::weak_ptr<MWNormalPlayingProgressViewDelegate>(self()));
    controlView_->addSubview(progressView_);

    auto me = self();
    // The previous button spans 26 to 106 and the next button 214 to 294, mirrored about the
    // page's middle at 160. The play button, 108 to 212, is centred there. Move one side and the
    // other has to follow.
    previousButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(26, 40, 80, 80));
    previousButton_->setImageEdgeInsets(ui::EdgeInsets{4, 30, 26, 0});
    previousButton_->setImageNamed("p_previous");
    previousButton_->setAccessibilityLabel("上一首");
    previousButton_->addTarget(me, &MWNormalPlayingViewController::onClickPreviousButton,
                               ui::ControlEventTouchUpInside);
    nextButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(214, 40, 80, 80));
    nextButton_->setImageEdgeInsets(ui::EdgeInsets{4, 0, 26, 30});
    nextButton_->setImageNamed("p_next");
    nextButton_->setAccessibilityLabel("下一首");
    nextButton_->addTarget(me, &MWNormalPlayingViewController::onClickNextButton,
                           ui::ControlEventTouchUpInside);
    playButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(108, 20, 104, 100));
    playButton_->setImageNamed("p_play_bg");
    playButton_->setAccessibilityLabel("播放"); // updatePlayButton makes it "暂停" while a story plays
    playButton_->addTarget(me, &MWNormalPlayingViewController::onClickPlayButton,
                           ui::ControlEventTouchUpInside);
    playImageView_ = ui::make<ui::ImageView>(ui::Rect(31, 23, 42, 42));
    playImageView_->setImageNamed("p_paused");
    // The picture lies over the middle of the play button and must let touches through, so that a
    // tap on it counts as a tap on the button.
    playImageView_->setUserInteractionEnabled(false);
    playButton_->addSubview(playImageView_);

    controlView_->addSubview(previousButton_);
    controlView_->addSubview(nextButton_);
    controlView_->addSubview(playButton_);
}

void MWNormalPlayingViewController::createNavigationView() {
    // The strip starts at x 100 of the screen's view, so positions worked out for the whole 320
    // wide page have 100 taken off in updatePageView.
    navigationView_ = ui::make<ui::View>(ui::Rect(100, 20, 220, 40));
    navigationView_->setBackgroundColor(ui::Color::clear());

    // Made without a width: updatePageView gives it its real frame and count once the number of
    // pages is known.
    pageView_ = ui::make<MWPageView>(ui::Rect(0, 0, 0, kPageDotSize.height));
    pageView_->setUnitSize(kPageDotSize);
    pageView_->setNormalColor(ui::Color::gray());
    pageView_->setSelectedColor(playingGreen());
    navigationView_->addSubview(pageView_);
    updatePageView();

    zirudaziButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(144, 0, 72, 40));
    zirudaziButton_->setImageEdgeInsets(ui::EdgeInsets{5, 0, 6, 0});
    zirudaziButton_->setImageNamed("p_playback_mode_bg");
    zirudaziButton_->setImageNamed("p_playback_mode_bg", ui::ControlStateDisabled);
    auto label = ui::make<ui::Label>(ui::Rect(6, 12, 60, 14));
    label->setText("互动模式");
    label->setFont(ui::Font::system(14));
    label->setTextColor(ui::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    // The text covers part of the button and must not take the taps meant for it.
    label->setUserInteractionEnabled(false);
    zirudaziButton_->addSubview(label);
    zirudaziButton_->addTarget(self(), &MWNormalPlayingViewController::onClickZiruDaziButton,
                               ui::ControlEventTouchUpInside);
    // The button stays off for the first second after it is built. The timer holds the screen
    // weakly, so it neither keeps the screen alive nor calls into one that is gone.
    zirudaziButton_->setEnabled(false);
    std::weak_ptr<MWNormalPlayingViewController> weak = self();
    enableButtonTimer_.start(1.0, false, [weak] {
        if (auto s = weak.lock()) {
            s->enableButton();
        }
    });
    navigationView_->addSubview(zirudaziButton_);
}

void MWNormalPlayingViewController::enableButton() {
    if (zirudaziButton_) {
        zirudaziButton_->setEnabled(true);
    }
}

void MWNormalPlayingViewController::observerNotifications() {
    std::weak_ptr<MWNormalPlayingViewController> weak = self();
    // Turns a method without arguments into a notification handler that holds the screen weakly. A
    // strong pointer would make a ring, since the screen itself owns the observers.
    auto on = [weak](void (MWNormalPlayingViewController::*method)()) {
        return weakNotificationHandler(weak, method);
    };
    using S = MWNormalPlayingViewController;
    auto& center = core::NotificationCenter::defaultCenter();
    sleep_badge::observeAlarm(observers_, weak, &S::updateSleepButton, &S::handleFinishedNotification,
                              &S::handleStopedNotification);
    observers_.push_back(center.addObserver(kMWPlayerStateChangedNotification, on(&S::updatePlayButton)));
    observers_.push_back(
        center.addObserver(kMWPlayerTimeChangedNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) {
                s->updateProgressView();
                s->updateLrcView();
            }
        }));
    observers_.push_back(
        center.addObserver(kMWPlayerPlaylistIndexChangedNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) {
                s->scrollToPlaylistMiddle();
                // The former story's times are emptied before updateAll fills in what the player
                // reports for the new one.
                s->resetProgressView();
                s->updateAll();
            }
        }));
    // Favourites and downloads share one handler: whichever of the four is announced, both buttons
    // are read afresh from the library.
    for (const char* name : {kStoryIsFavoriteNotification, kStoryIsNotFavoriteNotification,
                             kStoryStartDownloadingNotification, kStoryNoMoreLocalNotification}) {
        observers_.push_back(center.addObserver(name, on(&S::refreshLibraryButtons)));
    }
    // Every return to the active state lowers the guards: from the background, and after an interruption
    // (a call, an alert of the system) that never left the foreground.
    observers_.push_back(center.addObserver(ui::kApplicationDidBecomeActiveNotification,
                                            on(&S::updateWhenAppWillEnterForeground)));
    observers_.push_back(center.addObserver(kZiruDaziSwitchOffNotification, on(&S::updateZiruDazi)));
    observers_.push_back(center.addObserver(kZiruDaziSwitchOnNotification, on(&S::updateZiruDazi)));
    // Nothing posts player errors; the play-state image follows the state notifications instead.
    observers_.push_back(center.addObserver(kPlayerErrorNotification, [](const core::Notification&) {}));
}

void MWNormalPlayingViewController::refreshLibraryButtons() {
    updateFavoriteButton();
    updateDownloadButton();
}

void MWNormalPlayingViewController::handleFinishedNotification() {
    // Beyond the badge, which a stop clears too, a finished timer also empties the progress bar.
    sleep_badge::clear(*sleepImageView_, *sleepButton_, "p_alarm");
    resetProgressView();
}

void MWNormalPlayingViewController::handleStopedNotification() {
    sleep_badge::clear(*sleepImageView_, *sleepButton_, "p_alarm");
}

// ---- Refreshes ----

void MWNormalPlayingViewController::updateAll() {
    updateZiruDazi();
    updateBackgroundView();
    updatePlayButton();
    updateTitleLabel();
    updateFavoriteButton();
    updateDownloadButton();
    // Rebuilds the pages, so it has to come before updatePageView, which counts them. The lyric
    // view is new after it as well, which is why updateLrcView comes later and hands it the played
    // time.
    updateContentView();
    updatePageView();
    updateSleepButton();
    updateProgressView();
    updateLrcView();
}

void MWNormalPlayingViewController::updateZiruDazi() {
    if (zirudaziButton_) {
        zirudaziButton_->setHidden(MWUserDefaults::isZiruDaziSwitchOff());
    }
}

void MWNormalPlayingViewController::updateBackgroundView() {
    auto story = currentData();
    const std::string address = story ? textOr(story->picDownLoadURL()) : std::string();
    // An address that is missing or empty falls back to the default picture, so the former story's
    // background does not stay.
    backgroundImageView_->setUrlPath(address.empty() ? kPlayerDefaultPicture : address);
}

void MWNormalPlayingViewController::updatePlayButton() {
    // Covers a state notification before the picture is built as well as a screen without a
    // player.
    if (!playImageView_ || !player_) {
        return;
    }
    auto& layer = playImageView_->layer();
    switch (player_->state()) {
    case MWStoryPlayerAction::StateStopped:
    case MWStoryPlayerAction::StatePaused:
        // Ends the turning of the loading state, or the next picture would go on turning.
        layer.removeAllAnimations();
        playImageView_->setImageNamed("p_paused");
        playButton_->setAccessibilityLabel("播放");
        break;
    case MWStoryPlayerAction::StatePlaying:
        layer.removeAllAnimations();
        playImageView_->setImageNamed("p_playing");
        playButton_->setAccessibilityLabel("暂停");
        break;
    case MWStoryPlayerAction::StateLoading: {
        playImageView_->setImageNamed("p_loading");
        playButton_->setAccessibilityLabel("暂停");
        // An eighth of a turn every 0.2 s, on and on.
        ui::BasicAnimation turn("transform.rotation.z");
        turn.setFromValue(0.0);
        turn.setToValue(std::numbers::pi / 4);
        turn.setDuration(0.2);
        // Each repeat goes on from where the last one ended. Without this the picture would jump
        // back every 0.2 s; with it eight repeats, 1.6 s, make a full turn.
        turn.setCumulative(true);
        turn.setRepeatCount(999999);
        turn.setTimingFunction(ui::TimingFunction::Linear);
        layer.addAnimation(turn, "animation");
        break;
    }
    default:
        break;
    }
}

void MWNormalPlayingViewController::updateTitleLabel() {
    if (!titleLabel_) {
        return;
    }
    auto story = currentData();
    // No story, a story without a name and one with an empty name read alike.
    titleLabel_->setText(story ? textOr(story->name(), "未知故事") : "未知故事");
}

bool MWNormalPlayingViewController::isCurrentStoryFavorite() const {
    auto story = currentData();
    // Asks the local story store by the story's number and not the mark kept in the story object,
    // so the answer does not depend on which object stands for the story.
    return story && MWLocalStoryHandler::hasStoryInMylove(story->storyID());
}

void MWNormalPlayingViewController::updateFavoriteButton() {
    if (favoriteButton_) {
        favoriteButton_->setImageNamed(isCurrentStoryFavorite() ? "p_favorited" : "p_favorite");
    }
}

void MWNormalPlayingViewController::updateDownloadButton() {
    if (!downloadButton_) {
        return;
    }
    auto story = currentData();
    const auto& inList = storyLibrary().isInMyStoryList;
    // On for a story that is not in the list yet and off without a story. If the library has no
    // list function, the story counts as not listed.
    enableDownloadButton(story && !(inList && inList(story)));
}

void MWNormalPlayingViewController::enableDownloadButton(bool enabled) {
    downloadButton_->setImageNamed("p_download_button");
    downloadButton_->setEnabled(enabled);
}

void MWNormalPlayingViewController::updateContentView() {
    if (!contentView_) {
        return;
    }
    // The lyric page is thrown away on each refresh and built again below if the current story has
    // lyrics, so the page of a former story cannot remain.
    if (lrcView_) {
        lrcView_->removeFromSuperview();
        lrcView_.reset();
    }
    const double w = pageWidth();
    const double areaHeight = contentView_->bounds().height();
    double contentWidth = 0;
    auto story = currentData();
    const bool hasStories = player_ && !player_->playlist().empty();
    if (hasStories) {
        // The table and the picture page are made once and kept; later refreshes just fill them
        // again.
        if (!playlistView_) {
            playlistView_ = ui::make<PlaylistTableView>(ui::Rect(0, 0, w, areaHeight));
            playlistView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
            playlistView_->setBackgroundColor(ui::Color::clear());
            playlistView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self()));
            playlistView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self()));
            contentView_->addSubview(playlistView_);
        }
        // The rows must be read again even if the list is the same, because the current row has
        // its own height and look and may have moved.
        playlistView_->reloadData();

        if (!pictureView_) {
            pictureView_ = ui::make<ui::View>(ui::Rect(w, 0, w, areaHeight));
            pictureView_->setBackgroundColor(ui::Color::clear());
            pictureView_->layer().setShadowColor(ui::Color::black());
            pictureView_->layer().setShadowOffset(ui::Size{-1, -1});
            pictureView_->layer().setShadowOpacity(0.7);
            contentView_->addSubview(pictureView_);
        }
        if (!pictureImageView_) {
            // Centres the picture in the area without its lowest 40, then lifts it by 10. For an
            // area 388 high: (388 - 40 - 190) / 2 - 10 = 69. Across, 15 + 290 + 15 fills the 320
            // page.
            const double y = (areaHeight - 40 - 190) / 2 - 10;
            pictureImageView_ = ui::make<MWNetImageView>(ui::Rect(15, y, 290, 190));
            pictureImageView_->setBlur(false);
            // The frame is wide and story pictures are square: the picture keeps its shape and fills
            // the frame, cut to it (the wide default pictures fit it exactly).
            pictureImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
            pictureImageView_->setClipsToBounds(true);
            pictureImageView_->layer().setShadowColor(ui::Color::black());
            pictureImageView_->layer().setShadowOffset(ui::Size{1, 1});
            pictureImageView_->layer().setShadowOpacity(0.7);
            pictureView_->addSubview(pictureImageView_);
        }
        ui::ImagePtr defaultImage = MWUtilityClass::storyDefaultPictureImage();
        if (story) {
            const std::string local = story->localPictureFilePath();
            // A story's own picture file replaces the general default, but a file that is missing
            // or cannot be read as a picture leaves the default in place.
            if (core::files::isRegularFile(local)) {
                if (auto picture = ui::Image::fromFile(local)) {
                    defaultImage = picture.value();
                }
            }
        }
        pictureImageView_->setDefaultImage(defaultImage);
        const std::string address = story ? textOr(story->picDownLoadURL()) : std::string();
        if (!address.empty()) {
            pictureImageView_->setUrlPath(address);
        } else {
            pictureImageView_->setUrlPath("");
            pictureImageView_->setDefaultImage(
                MWUtilityClass::storyDefaultImageWithName(story ? textOr(story->name()) : std::string()));
        }
        // The pages lie side by side: playlist at 0, picture at w, lyrics at 2 * w. This width is
        // also the page count's source: with w 320, 640 means two pages and 960 three.
        contentWidth = 2 * w;

        // The lyric page exists just for a story with a lyric address; the other stories end at
        // the picture page.
        if (story && !textOr(story->lrcShowAddress()).empty()) {
            lrcView_ = MWLrcView::create(ui::Rect(2 * w, 0, w, areaHeight));
            lrcView_->setData(story);
            contentView_->addSubview(lrcView_);
            contentWidth = 3 * w;
        }
    }
    // The size is set before resetCurrentPage, which works out the number of pages from it. An
    // empty playlist gives the width 0 and so no pages.
    contentView_->setContentSize(ui::Size{contentWidth, areaHeight});
    updateFunctionView();
    resetCurrentPage();
}

void MWNormalPlayingViewController::resetCurrentPage() {
    // The playlist is at offset 0 whatever the number of pages, so this case needs no page
    // arithmetic.
    if (MWUserDefaults::isNormalPlayingViewPlaylistPage()) {
        contentView_->setContentOffset(ui::Point{0, 0});
        return;
    }
    const int w = static_cast<int>(pageWidth());
    // Guards the division below while the area has no width.
    if (w < 1) {
        return;
    }
    const int pages = static_cast<int>(contentView_->contentSize().width) / w;
    // With three pages the remembered choice decides between picture and lyrics. With two there
    // are no lyrics, so a screen last left on the lyrics opens at the picture.
    if (pages == 3) {
        contentView_->setContentOffset(
            ui::Point{MWUserDefaults::isNormalPlayingViewPicturePage() ? 1.0 * w : 2.0 * w, 0});
    } else if (pages == 2) {
        contentView_->setContentOffset(ui::Point{1.0 * w, 0});
    }
}

uint32_t MWNormalPlayingViewController::pageCount() const {
    const int w = static_cast<int>(pageWidth());
    // The width is tested first: it is 0 while the content area does not exist, so the pointer is
    // not used then.
    return w < 1 ? 0 : static_cast<uint32_t>(static_cast<int>(contentView_->contentSize().width) / w);
}

uint32_t MWNormalPlayingViewController::currentPage() const {
    const int w = static_cast<int>(pageWidth());
    if (w < 1) {
        return 0;
    }
    // Half a page is added so that the cut-off below rounds to the nearest page. With w 320, an
    // offset of 150 gives 0.97 and page 0, an offset of 170 gives 1.03 and page 1.
    const double page = (contentView_->contentOffset().x + (w / 2)) / w;
    // A negative value is caught before the cast, because a double of -1 or less has no defined
    // value as an unsigned number.
    return page < 0 ? 0 : static_cast<uint32_t>(page);
}

void MWNormalPlayingViewController::showPage(uint32_t page) {
    // The page is not checked against pageCount here, and the content area must already exist.
    contentView_->setContentOffset(ui::Point{page * pageWidth(), 0});
}

void MWNormalPlayingViewController::updatePageView() {
    if (!contentView_) {
        return;
    }
    const uint32_t page = currentPage();
    const uint32_t pages = pageCount();
    // Until the dots exist their index reads 0.
    const uint32_t shown = pageView_ ? pageView_->index() : 0;
    // Scrolling calls this for each small movement, so the page is stored just when it differs
    // from the dot shown. The comparison has to come before setIndex below. The second argument
    // tells whether the lyric page exists.
    if (page != shown) {
        MWUserDefaults::setPageIndex(page, pages == 3);
    }
    if (!pageView_) {
        return;
    }
    pageView_->setIndex(page);
    // Without pages the width is set to 0 directly, since pages - 1 would wrap around in unsigned
    // arithmetic. Three pages give 8 * 3 + 4 * 2 = 32.
    const double width = pages == 0 ? 0 : kPageDotSize.width * pages + kPageDotGap * (pages - 1);
    const double stripHeight = navigationView_ ? navigationView_->bounds().height() : 40;
    // Centres the dots on the 320 page and then takes off the strip's own x of 100: for a width of
    // 32 that is 144 - 100 = 44. In a strip 40 high, y is 16.
    pageView_->setFrame(ui::Rect((320 - width) / 2 - 100, (stripHeight - kPageDotSize.height) / 2, width,
                                 kPageDotSize.height));
    pageView_->setCount(pages);
    // Called after the dots have their frame, because the tap targets are laid out from it.
    updatePageDotButtons(pageView_->frame(), pages);
}

void MWNormalPlayingViewController::updateFunctionView() {
    if (!functionView_ || !contentView_) {
        return;
    }
    const double x = contentView_->contentOffset().x;
    const double w = pageWidth();
    std::vector<ui::ViewPtr> parts{functionView_};
    if (progressView_) {
        parts.push_back(progressView_->playedLabel());
        parts.push_back(progressView_->durationLabel());
    }
    // The bar belongs to the picture page at offset w and disappears once the pages are more than
    // half a page away from it. The test of w also keeps the division below from dividing by zero.
    const bool hidden = x < w / 2 || x > 1.5 * w || w <= 0;
    // Measures the distance to the nearer edge of that range, as a share of half a page. With w
    // 320, offset 200 gives 1.2 * 40 / 160 = 0.3 and offset 320 gives 1.2, cut to 1. The factor
    // 1.2 keeps the bar fully opaque slightly around the page's resting place.
    const double alpha =
        hidden ? 0 : std::min(1.0, 1.2 * std::min(std::abs(x - w / 2), std::abs(x - 1.5 * w)) / (w / 2));
    for (const auto& v : parts) {
        if (!v) {
            continue;
        }
        v->setHidden(hidden);
        if (!hidden) {
            v->setAlpha(alpha);
        }
    }
}

void MWNormalPlayingViewController::updateSleepButton() {
    if (!sleepImageView_) {
        return;
    }
    sleep_badge::update(*sleepImageView_, *sleepTextLabel_);
}

void MWNormalPlayingViewController::updateProgressView() {
    if (!progressView_ || !player_) {
        return;
    }
    // During a drag and the second after it the bar drops the first two values by itself, so
    // nothing has to be tested here. The cached time is taken even then, as it limits the drag.
    progressView_->setPlayedTime(static_cast<float>(player_->playedTime()));
    progressView_->setDuration(static_cast<float>(player_->duration()));
    progressView_->setCachedTime(static_cast<float>(player_->cachedTime()));
}

void MWNormalPlayingViewController::updateLrcView() {
    if (!lrcView_ || !player_) {
        return;
    }
    // The story is handed over before the inner view is asked for, so the time goes to the view
    // that belongs to it. That view may be null, hence the test.
    lrcView_->setData(currentData());
    if (const auto& show = lrcView_->showView()) {
        show->updateTime(static_cast<float>(player_->playedTime()));
    }
}

void MWNormalPlayingViewController::resetProgressView() {
    if (progressView_) {
        progressView_->reset();
    }
}

void MWNormalPlayingViewController::scrollToPlaylistMiddle() {
    if (!player_ || !playlistView_) {
        return;
    }
    const uint32_t index = player_->currentIndex();
    // Both counts are tested: the player's list may already have changed while the table still has
    // its former rows, and a row the table does not know must not be scrolled to.
    if (index < player_->playlist().size() &&
        static_cast<int64_t>(index) < playlistView_->numberOfRowsInSection(0)) {
        playlistView_->scrollToRowAtIndexPath(ui::IndexPath{0, static_cast<int>(index)},
                                              ui::TableViewScrollPosition::Middle, true);
    }
}

// ---- Playlist table and content area ----

void MWNormalPlayingViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // This screen is the playlist table's delegate too, and the list's up and down scrolling must
    // not count as a turn of the pages.
    if (&scrollView != contentView_.get()) {
        return;
    }
    updateFunctionView();
    updatePageView();
}

int MWNormalPlayingViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (&tableView != playlistView_.get() || !player_) {
        return 0;
    }
    // The size is cut to the largest int before the cast, so a huge list cannot turn into a
    // negative number of rows.
    return static_cast<int>(std::min<size_t>(player_->playlist().size(), std::numeric_limits<int>::max()));
}

double MWNormalPlayingViewController::heightForRowAtIndexPath(ui::TableView&,
                                                              const ui::IndexPath& indexPath) {
    // A negative row is ruled out before its cast to unsigned. The height depends on the player's
    // index, so the table has to be reloaded when the index changes, as updateContentView does.
    const bool current =
        player_ && indexPath.row >= 0 && static_cast<uint32_t>(indexPath.row) == player_->currentIndex();
    return current ? MWNormalPlaylistCell::kSelectedRowHeight : MWNormalPlaylistCell::kNormalRowHeight;
}

std::shared_ptr<ui::TableViewCell>
MWNormalPlayingViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                     const ui::IndexPath& indexPath) {
    if (&tableView != playlistView_.get()) {
        return nullptr;
    }
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; a new cell is made in either case.
    auto cell =
        std::dynamic_pointer_cast<MWNormalPlaylistCell>(tableView.dequeueReusableCell(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<MWNormalPlaylistCell>(kCellIdentifier);
    }
    std::shared_ptr<MWAStory> story;
    // The list may have become shorter than the table's rows, so the row is checked against it. A
    // row outside gets a blank cell in place of a read beyond the list's end.
    if (player_ && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < player_->playlist().size()) {
        story = player_->playlist()[indexPath.row];
    }
    // Cells are reused, so each text is written even when the story lacks it, or the row would
    // keep the words of the story it showed before.
    cell->storyNameLabel()->setText(story ? textOr(story->name()) : std::string());
    cell->storyAlbumLabel()->setText(story ? textOr(story->categoryName()) : std::string());
    cell->storyAuthorLabel()->setText(story ? textOr(story->speakerName()) : std::string());
    cell->setStoryIconURL(story ? textOr(story->iconURL()) : std::string());
    cell->setStoryID(story ? static_cast<uint32_t>(story->storyID()) : 0);
    cell->storyDurationLabel()->setText(playlistDurationText(story ? story->timeLength() : std::nullopt));
    cell->setNormalTextColor(ui::Color::whiteColor());
    cell->setSelectedTextColor(playingGreen());
    cell->setNormalBackgroundColor(ui::Color::clear());
    cell->setSelectedBackgroundColor(ui::Color::whiteColor());
    // Selected here means the row of the player's current story and not the row last touched,
    // which is why the table's own selection look is turned off below.
    cell->setIsCellSelected(player_ && static_cast<uint32_t>(indexPath.row) == player_->currentIndex());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}
