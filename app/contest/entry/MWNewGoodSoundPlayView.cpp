// The online entry page: creation, appearance, playing, the counters, sharing and reports. The comment
// list and input are in MWNewGoodSoundPlayView+Comments.cpp.
#include "app/contest/MWNewGoodSoundPlayView.h"

#include <algorithm>
#include <cmath>

#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareCountAction.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/contest/MWActivityRecordActions.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/contest/entry/MWEntryShare.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/recording/MWRecordPlayerAction.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWPlayerFuctionView.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordPlayPageController.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"

// Forwards the record player's messages to the page (the page itself is no player delegate: the base
// page's own player keeps its delegate slot).
class MWEntryPlayerDelegate : public MWRecordPlayActionDelegate {
public:
    // The page owns this object through views_, so the way back to it is a weak pointer. Messages
    // that come after the page has gone are dropped.
    explicit MWEntryPlayerDelegate(std::weak_ptr<MWNewGoodSoundPlayView> page) : page_(std::move(page)) {}
    void recordLoading() override {
        // The numbers are the button bar's states: 3 loading, 1 playing, 2 at rest. Loading leaves
        // the photos as they are, while 1 and 2 start and stop their animation in
        // playerStateChanged.
        if (auto page = page_.lock()) page->playerStateChanged(3);
    }
    void recordPlay() override {
        if (auto page = page_.lock()) page->playerStateChanged(1);
    }
    void recordPause() override {
        if (auto page = page_.lock()) page->playerStateChanged(2);
    }
    void recordStop(int32_t reason) override {
        if (auto page = page_.lock()) page->playerStopped(reason);
    }

private:
    std::weak_ptr<MWNewGoodSoundPlayView> page_;
};

namespace {

std::shared_ptr<MWNewGoodSoundPlayView> entryPageSelf(MWNewGoodSoundPlayView& page) {
    // Needs a page already owned by a shared_ptr, so it can't be used in the constructor or the
    // destructor.
    return std::static_pointer_cast<MWNewGoodSoundPlayView>(page.shared_from_this());
}

} // namespace

MWNewGoodSoundPlayView::MWNewGoodSoundPlayView() {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

MWNewGoodSoundPlayView::~MWNewGoodSoundPlayView() {
    // Timers and delegates are detached before the members go, so nothing calls into a
    // half-destroyed page. The streamer is destroyed after its delegate is cleared for the same
    // reason.
    views_.hideTimer.invalidate();
    views_.buttonGuard.invalidate();
    views_.progressTimer.invalidate();
    if (entry_.action) entry_.action->setActionDelegate({});
    entry_.action.reset();
    if (views_.player) {
        views_.player->setDelegate({});
        views_.player->destroyStreamer();
    }
    // Gives back the remote controls only if viewWillAppear took them, so begin and end stay
    // paired even for a page that was never shown.
    if (views_.holdsRemoteControls) MWPlayerHelper::otherPlayerEnd();
}

std::shared_ptr<MWParticipatedData> MWNewGoodSoundPlayView::currentRecord() const {
    // Returns null for an empty list or an index outside it, and the callers test for that instead
    // of checking the index themselves. The sign is tested before the cast to size_t.
    const int32_t i = entry_.recordIndex;
    if (i < 0 || static_cast<size_t>(i) >= entry_.playList.size()) return nullptr;
    return entry_.playList[static_cast<size_t>(i)];
}

void MWNewGoodSoundPlayView::setIsShowReport(bool v) {
    // The value is stored as well as applied, because the card may not exist yet; the places that
    // build it later read the stored one.
    entry_.isShowReport = v;
    if (views_.personView) views_.personView->setIsShowReport(v);
}

// ---- Creation and appearance ----

void MWNewGoodSoundPlayView::viewDidLoad() {
    MWNewRecordBaseController::viewDidLoad();
    setHidesBottomBarWhenPushed(true);
    buildEntryViews();
    auto current = currentRecord();
    // verifyType 0 opens the comments, counters and praise of an entry. Any other value, or having
    // no entry at all, puts the social bar in its auditing state.
    if (current && current->verifyType == 0) {
        // An entry about to play loads its comments as it starts.
        if (!entry_.isNeedPlaying) loadComments(true);
        views_.socialView->setIsAuditing(false);
    } else {
        views_.socialView->setIsAuditing(true);
    }
    // The observers hold the page weakly, so a registration doesn't keep it alive. Their tokens
    // are kept in views_ with the page's other parts.
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.shareToken = core::NotificationCenter::defaultCenter().addObserver(
        kMWShareCountReportNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->shareCounted();
        });
    auto& center = core::NotificationCenter::defaultCenter();
    // A keyboard that shows or changes its frame carries the input on its top edge; one that goes takes
    // it back to the page's foot.
    auto follow = [weak](const core::Notification& n, bool hides) {
        auto self = weak.lock();
        if (!self) return;
        // Missing values fall back to an ease-in-out curve, no duration and height 0.
        // keyboardWillChange takes height 0 as a hidden keyboard.
        const unsigned curve =
            n.userInfo.value("curve", static_cast<unsigned>(ui::AnimationOptionCurveEaseInOut));
        self->keyboardWillChange(hides ? 0 : n.userInfo.value("height", 0.0),
                                 n.userInfo.value("duration", 0.0), curve);
    };
    views_.keyboardShowToken = center.addObserver(
        ui::kKeyboardWillShowNotification, [follow](const core::Notification& n) { follow(n, false); });
    views_.keyboardFrameToken =
        center.addObserver(ui::kKeyboardWillChangeFrameNotification,
                           [follow](const core::Notification& n) { follow(n, false); });
    views_.keyboardHideToken = center.addObserver(ui::kKeyboardWillHideNotification,
                                                  [follow](const core::Notification& n) { follow(n, true); });
}

void MWNewGoodSoundPlayView::buildEntryViews() {
    // Builds the whole view tree once, from viewDidLoad. Other methods use these views without a
    // null test, which is why playRecord forces the view to load first.
    auto self = entryPageSelf(*this);
    std::weak_ptr<MWNewGoodSoundPlayView> weak = self;
    const ui::Rect bounds = view()->bounds();
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));

    // Both bars are placed from the foot of the photos. The button bar runs from 104 to 44 points
    // above it and the time strip from 42 to 2, which leaves 2 points between them and 2 below.
    const double photoHeight = MWEntryPageState::kPhotoHeight;
    views_.headerView = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, photoHeight});
    views_.photoView = MWRecordImageView::create(ui::Rect{0, 0, bounds.size.width, photoHeight});
    views_.photoView->setDelegate(std::weak_ptr<MWRecordImageViewDelegate>(self));
    views_.headerView->addSubview(views_.photoView);

    // The button bar and the time strip over the foot of the photos.
    views_.functionView = MWPlayerFuctionView::create(ui::Rect{0, photoHeight - 104, bounds.size.width, 60});
    views_.functionView->setFunctionDelegate(std::weak_ptr<MWRecordFunctionDelegate>(self));
    views_.headerView->addSubview(views_.functionView);
    views_.progressView = MWRecordProgressView::create(ui::Rect{0, photoHeight - 42, bounds.size.width, 40});
    views_.progressView->setFunctionDelegate(std::weak_ptr<MWRecordFunctionDelegate>(self));
    views_.headerView->addSubview(views_.progressView);

    // The table ends where the bottom bar begins: on a page 568 points high it gets 519.
    const double bottomHeight = 49;
    // The page is built at the screen's size and fills it: the table takes any change of height, the title
    // bar lies over its top and the bottom bar stays at the foot.
    views_.tableView =
        std::make_shared<ui::TableView>(ui::Rect{0, 0, bounds.size.width, bounds.size.height - bottomHeight});
    views_.tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    views_.tableView->setTableHeaderView(views_.headerView);
    views_.tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    views_.tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(views_.tableView);
    adoptTableView(views_.tableView);

    auto bottom = std::make_shared<ui::ImageView>(
        ui::Rect{0, bounds.size.height - bottomHeight, bounds.size.width, bottomHeight});
    bottom->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    bottom->setImage(ui::Image::named("babyShow_Bottom"));
    bottom->setUserInteractionEnabled(true);
    // Centred by hand: at a width of 320 the button starts at x = 85. The two flexible margins
    // keep it centred when the width changes.
    views_.joinButton =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect{(bounds.size.width - 150) / 2, 5, 150, 39});
    views_.joinButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                           ui::AutoresizingFlexibleRightMargin);
    views_.joinButton->setImageNamed("newRecordPlay_join4.3.png");
    views_.joinButton->setTitle("我也要录");
    views_.joinButton->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto page = weak.lock();
        if (!page) return;
        MWStatHelper::reportEvent("MWStat_4_3_net_record_playview_record");
        // The page's sound, the other player and the radio are all told to stop before the
        // recorder is pushed, so none of them plays into a recording.
        page->stopStory();
        MWPlayerHelper::pause();
        core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
        auto recorder = std::make_shared<MWRecordController>();
        // The recorder takes a signed id, so larger unsigned values are held at INT32_MAX instead
        // of turning negative.
        recorder->setGameID(static_cast<int32_t>(std::min<uint32_t>(page->entry_.gameID, INT32_MAX)));
        if (auto nav = page->navigationController()) nav->pushViewController(recorder, true);
    });
    bottom->addSubview(views_.joinButton);
    view()->addSubview(bottom);

    views_.navView = MWNewRecordNavView::create(ui::Rect{0, 0, bounds.size.width, 64});
    views_.navView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    views_.navView->setDelegate(std::weak_ptr<MWNewRecordNavViewDelegate>(self));
    view()->addSubview(views_.navView);

    // The social bar isn't added to a parent here. The table takes it as its section header
    // through viewForHeaderInSection.
    views_.socialView =
        std::make_shared<MWSocialView>(ui::Rect{0, 0, bounds.size.width, MWSocialView::kHeight});
    views_.socialView->setSocialViewDelegate(std::weak_ptr<MWsocialViewDelegate>(self));
    views_.socialView->showSocialView();

    views_.player = std::make_shared<MWActivityRecordPlayerAction>();
    // Kept in views_ so that the forwarding object lives as long as the page; the destructor takes
    // it off the player.
    views_.playerDelegate = std::make_shared<MWEntryPlayerDelegate>(weak);
    views_.player->setDelegate(views_.playerDelegate);
}

void MWNewGoodSoundPlayView::viewWillAppear(bool animated) {
    MWNewRecordBaseController::viewWillAppear(animated);
    // The flag is cleared before playing, so coming back from a screen pushed over this page
    // doesn't start the entry again. playRecord also loads the view if needed, so the views used
    // below exist.
    if (entry_.isNeedPlaying) {
        entry_.isNeedPlaying = false;
        playRecord();
    }
    MWPlayerHelper::pause();
    // Begun once for the page's life: its release gives the remote controls back.
    if (!views_.holdsRemoteControls) {
        // Paired with otherPlayerEnd in the destructor. The flag keeps repeated appearances from
        // beginning a second time.
        MWPlayerHelper::otherPlayerBegin();
        views_.holdsRemoteControls = true;
    }
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
    if (auto current = currentRecord()) {
        setTitle(current->recordName.value_or(""));
        views_.navView->setText(current->recordName.value_or(""));
    }
    // Whatever ran while the page was away, the bars show the player's state again (a ring turns again).
    views_.functionView->setButton(views_.functionView->buttonType());
    views_.photoView->beganImageAnimation();
    if (views_.personView) views_.personView->setIsShowReport(entry_.isShowReport);
    auto manager = MWPlayerManager::sharedInstance();
    // Skipped when the registry is already in contest-entry mode with this very page. Otherwise
    // the old playback is paused first, and then this page takes the registry's place.
    if (manager->controler_play_mode() != MWPlayerManager::PlayModeContestEntry ||
        manager->goodSoundPlayerIfExists().get() != this) {
        manager->pauseBtPlayer();
        manager->setGoodSoundPlayer(entryPageSelf(*this));
        (void)manager->goodSoundPlayer();
        manager->setPlayingStoryId(std::string("0"));
    }
}

void MWNewGoodSoundPlayView::viewWillDisappear(bool animated) {
    MWNewRecordBaseController::viewWillDisappear(animated);
    views_.photoView->stopImageAnimation();
    // With the guard timer stopped, nothing else would set buttonPressFlag again. It is set by
    // hand here, or the next and previous buttons could stay dead after a quick step and leave.
    views_.hideTimer.invalidate();
    views_.buttonGuard.invalidate();
    entry_.buttonPressFlag = true;
    MWPlayerManager::sharedInstance()->pauseBtPlayer();
}

void MWNewGoodSoundPlayView::dropCounterActions() {
    // The list holds copies of the pointers, so the members still have to be reset below. Each
    // action loses its delegate before it is cancelled, so a cancel can't report back to the page.
    for (std::shared_ptr<MWBaseAction> a : std::initializer_list<std::shared_ptr<MWBaseAction>>{
             entry_.infoAction, entry_.praiseAction, entry_.playCountAction}) {
        if (!a) continue;
        a->setActionDelegate({});
        a->cancel();
    }
    entry_.infoAction.reset();
    entry_.praiseAction.reset();
    entry_.playCountAction.reset();
    // The praise answer that would have cleared this can no longer arrive.
    entry_.isPraising = false;
}

void MWNewGoodSoundPlayView::backDidClicked(ui::Button& sender) {
    // Leaving by the back button also drops the counter requests, which viewWillDisappear doesn't
    // do, since a screen pushed over the page makes it disappear as well. The base class does the
    // leaving last.
    views_.hideTimer.invalidate();
    views_.buttonGuard.invalidate();
    entry_.buttonPressFlag = true;
    dropCounterActions();
    MWNewRecordBaseController::backDidClicked(sender);
}

void MWNewGoodSoundPlayView::navViewBackPress() {
    // The title bar's back button takes the same way out as the base page's, so the clean-up in
    // backDidClicked runs for both.
    if (views_.navView) backDidClicked(*views_.navView->backButton());
}

void MWNewGoodSoundPlayView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWNewRecordBaseController::scrollViewDidScroll(scrollView);
    // The title bar follows the page's own table only; other scroll views that report here don't
    // change it.
    if (views_.navView && &scrollView == views_.tableView.get())
        views_.navView->showWhiteBg(scrollView.contentOffset().y >= MWEntryPageState::kWhiteBarOffset);
}

// ---- The page's player ----

bool MWNewGoodSoundPlayView::isPlaying() const {
    // The page has two players, the base page's and its own, and either counts. Loading counts as
    // playing too, so a stream that is still filling isn't taken for silence.
    if (MWNewRecordBaseController::isPlaying()) return true;
    if (!views_.player) return false;
    const int32_t s = views_.player->state();
    return s == MWRecordPlayerAction::StatePlaying || s == MWRecordPlayerAction::StateLoading;
}

void MWNewGoodSoundPlayView::stopStory() {
    MWNewRecordBaseController::stopStory();
    // The timer stops before the strip is zeroed, so a late tick can't write the old position
    // back.
    views_.progressTimer.invalidate();
    if (views_.player) views_.player->stopStory();
    if (views_.progressView) {
        views_.progressView->setTotalTime(0);
        views_.progressView->setCurrentTime(0);
        views_.progressView->setCacheProgress(0);
        views_.progressView->setPlayProgress(0);
    }
}

// ---- The button bar, the time strip and the player's messages ----

void MWNewGoodSoundPlayView::playButtonPress() {
    // A stream that exists and hasn't stopped gets the button press and handles it itself.
    // Otherwise the current entry is started anew through playRecord.
    if (!views_.player) return;
    if (views_.player->player() && views_.player->state() != MWRecordPlayerAction::StateStopped) {
        views_.player->playButtonPressed();
    } else {
        playRecord();
    }
}

void MWNewGoodSoundPlayView::stepEntry(int32_t delta) {
    // Moves by one entry, wraps at both ends and plays. With 5 entries, 4 + 1 = 5 becomes 0, and 0
    // - 1 = -1 becomes 4. The list must not be empty, which both callers check: with a count of 0
    // the index would end at -1.
    entry_.buttonPressFlag = false;
    const auto count = static_cast<int32_t>(entry_.playList.size());
    entry_.recordIndex += delta;
    if (entry_.recordIndex >= count) entry_.recordIndex = 0;
    if (entry_.recordIndex < 0) entry_.recordIndex = count - 1;
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    // A one-shot timer opens the buttons again. Until then further presses are ignored, so quick
    // tapping doesn't start a load for each entry passed.
    views_.buttonGuard.start(MWEntryPageState::kButtonGuardSeconds, false, [weak] {
        if (auto page = weak.lock()) page->entry_.buttonPressFlag = true;
    });
    playRecord();
}

void MWNewGoodSoundPlayView::nextButtonPress() {
    // Playback stops here even when the list is empty. preButtonPress tests the list first and
    // then leaves the playback alone.
    if (!entry_.buttonPressFlag) return;
    stopStory();
    if (entry_.playList.empty()) return;
    stepEntry(+1);
}

void MWNewGoodSoundPlayView::preButtonPress() {
    if (!entry_.buttonPressFlag || entry_.playList.empty()) return;
    stopStory();
    stepEntry(-1);
}

// The user let go of the time strip. Clearing the drag flag lets updateTimeStrip move it again,
// whether or not a seek follows.
void MWNewGoodSoundPlayView::drugStopAtPoint(float point) {
    if (!views_.progressView) return;
    const auto stream = views_.player ? views_.player->player() : nullptr;
    const double duration = stream ? stream->duration() : 0;
    views_.progressView->setIsDrug(false);
    // Also covers a missing stream, whose duration was set to 0 above, so stream isn't null from
    // here on.
    if (duration == 0) {
        views_.progressView->setCacheProgress(0);
        return;
    }
    // The target is worked out from the point, the loaded part and the duration. When there is
    // none, the sound stays where it is.
    if (auto target = MWRecordPlayPageController::seekTarget(point, stream->loadingProgress(), duration))
        stream->seekToTime(*target);
}

void MWNewGoodSoundPlayView::updateTimeStrip() {
    const auto stream = views_.player ? views_.player->player() : nullptr;
    auto& strip = views_.progressView;
    if (!stream || !strip) return;
    const int32_t state = stream->state();
    // While the user drags, the ticks leave the strip alone, except in the paused state, where the
    // time and the loaded part are still refreshed.
    if (strip->isDrug() && state != SoundPipe::StatePaused) return;
    const double progress = stream->progress();
    const double duration = stream->duration();
    // Whole seconds, rounded down and not below 0: 12.9 shows as 12.
    strip->setCurrentTime(static_cast<int>(std::floor(std::max(0.0, progress))));
    // No length is known yet, so no share of it can be computed. This return also keeps the
    // division below away from zero.
    if (duration <= 0) {
        strip->setPlayProgress(0);
        return;
    }
    // 30 seconds of 120 give 0.25. The knob moves only while the sound plays and nobody is
    // dragging it.
    if (state == SoundPipe::StatePlaying && !strip->isDrug())
        strip->setPlayProgress(static_cast<float>(progress / duration));
    // The loaded part is also a share of the whole: 60 of 120 gives 0.5. A duration under a
    // thousandth counts as none.
    strip->setCacheProgress(
        std::fabs(duration) < 0.001 ? 0.0f : static_cast<float>(stream->loadingProgress() / duration));
}

void MWNewGoodSoundPlayView::playerStateChanged(int32_t barState) {
    // Takes the bar states sent by MWEntryPlayerDelegate. Each message also ends a drag, so the
    // strip follows the player again. The views are tested because a message may come when they
    // don't exist.
    if (views_.functionView) views_.functionView->setButton(barState);
    // The photos change while the entry plays and rest while it does not.
    if (views_.photoView && barState == 1) views_.photoView->beganImageAnimation();
    if (views_.photoView && barState == 2) views_.photoView->stopImageAnimation();
    if (views_.progressView) views_.progressView->setIsDrug(false);
}

void MWNewGoodSoundPlayView::playerStopped(int32_t reason) {
    // Any stop puts the bar and photos at rest, but only the end of the sound moves on. playRecord
    // stops the player itself before each start, so advancing on other reasons could skip through
    // the list.
    playerStateChanged(2);
    if (reason != SoundPipe::StopReasonEOF || entry_.playList.empty()) return;
    // The end of an entry: the next one plays (after the last, the first).
    if (views_.progressView) {
        views_.progressView->setCurrentTime(0);
        views_.progressView->setPlayProgress(0);
    }
    const auto count = static_cast<int32_t>(entry_.playList.size());
    // With 5 entries index 4 goes to 0. A list of one entry repeats it.
    entry_.recordIndex = entry_.recordIndex + 1 >= count ? 0 : entry_.recordIndex + 1;
    playRecord();
}

void MWNewGoodSoundPlayView::hideFunBar(bool hide) {
    // The two bars are hidden and shown together; barsHidden relies on this and looks at the
    // button bar alone.
    if (views_.functionView) views_.functionView->setHidden(hide);
    if (views_.progressView) views_.progressView->setHidden(hide);
}

void MWNewGoodSoundPlayView::recordImageViewPress() {
    if (!views_.functionView) return;
    // A tap on the photos toggles the bars and cancels the pending hide. Bars brought back by a
    // tap therefore stay until the next tap or the next start of an entry.
    views_.hideTimer.invalidate();
    hideFunBar(!barsHidden());
}

bool MWNewGoodSoundPlayView::barsHidden() const {
    return views_.functionView && views_.functionView->isHidden();
}

void MWNewGoodSoundPlayView::pauseStory() {
    // The base page has a player of its own, so pausing and resuming go to both.
    MWNewRecordBaseController::pauseStory();
    if (views_.player) views_.player->pauseStory();
}

void MWNewGoodSoundPlayView::resumeStory() {
    MWNewRecordBaseController::resumeStory();
    if (views_.player) views_.player->resumeStory();
}

// ---- Playing ----

void MWNewGoodSoundPlayView::playRecord() {
    // The one way an entry starts, whether from the opener, an appearance, the play button, a step
    // or the end of the entry before. It fills every part of the page from the current entry,
    // drops what still belongs to the earlier one, and starts the sound last. With no current
    // entry the page stays as it is.
    STORYAPP_DCHECK_MAIN_THREAD();
    auto manager = MWPlayerManager::sharedInstance();
    if (manager->goodSoundPlayerIfExists().get() == this) {
        (void)manager->goodSoundPlayer();
        manager->pauseBtPlayer();
    }
    auto entry = currentRecord();
    if (!entry) return;
    // Loading the view runs viewDidLoad, which builds the views used without a test from here on.
    if (!isViewLoaded()) (void)view();

    // Photos: a slideshow of this entry's photos only (an earlier entry's pictures and loads go).
    views_.photoView->removeAllImages();
    views_.photoView->setImageURLs(entry->userPhotos);
    views_.progressView->setTotalTime(entry->duration);
    views_.progressView->setCurrentTime(0);
    views_.progressView->setCacheProgress(0);
    views_.progressView->setPlayProgress(0);
    // The card may not exist yet, as the table builds it only when it asks for row 0. Made here,
    // it is placed by cellForRowAtIndexPath later.
    if (!views_.personView) views_.personView = std::make_shared<MWPlayViewPersonInfoView>();
    views_.personView->setDelegate(std::weak_ptr<MWPersonReportDelegate>(entryPageSelf(*this)));
    views_.personView->setName(entry->author);
    views_.personView->setSex(entry->babyGender);
    views_.personView->setAge(entry->babyAge);
    views_.personView->setBabyIconURL(entry->userFigure);
    views_.personView->setDistrict(entry->userDistrict);
    views_.personView->setIsShowReport(entry_.isShowReport);
    views_.personView->refrshUI();
    views_.navView->setText(entry->recordName.value_or(""));
    setTitle(entry->recordName.value_or(""));

    // The bar shows what the entry carries until fresh counters arrive.
    const bool contest = showsContestCounters();
    // Starts from fresh values, so nothing of the earlier entry's bar, such as its praised mark,
    // remains. Listens and praises have a contest and a personal count, and contest picks the
    // pair; shares and comments have a single count each.
    entry_.bar = MWCounterBarValues{};
    entry_.bar.listen = contest ? entry->gameCount : entry->perPlayCount;
    entry_.bar.praise = contest ? entry->gamePraise : entry->perPraiseCount;
    entry_.bar.share = entry->sharecount;
    entry_.bar.comment = entry->commentNum;
    // A share or praise in progress belongs to the earlier entry, and its answer must not change
    // this entry's counters. The praise request itself isn't cancelled; only its answer no longer
    // reaches the page.
    entry_.shareInFlight = false;
    entry_.isPraising = false;
    if (entry_.praiseAction) {
        entry_.praiseAction->setActionDelegate({});
        entry_.praiseAction.reset();
    }
    applyBar();
    // Runs after applyBar, so the entry's own numbers are on screen while the fresh ones are
    // fetched.
    if (entry->verifyType == 0) requestCounters(*entry);

    hideFunBar(false);
    hideFunctionBarLater();

    // An earlier entry's label must be gone before updateFooter runs, in either branch below,
    // since it would be installed as the footer again.
    showNoCommentLabel(false);
    // loadComments returns at once for such an entry and would leave the earlier entry's comments
    // in the table. The load and the list are therefore cleared here.
    if (entry->verifyType != 0) {
        views_.socialView->setIsAuditing(true);
        views_.socialView->showSocialView();
        if (entry_.action) entry_.action->setActionDelegate({});
        entry_.action.reset();
        entry_.itemArray.clear();
        entry_.countInNet = 0;
        updateFooter();
        views_.tableView->reloadData();
    } else {
        views_.socialView->setIsAuditing(false);
        views_.socialView->showSocialView();
        views_.socialView->updataPraiseEnabled(entry_.bar.praised);
        loadComments(true);
    }

    // Arms progressTick to report this start as one play. Starting the same entry again arms it
    // anew.
    entry_.playCounted = false;
    entry_.playStarted = true;
    // Stops the player only, not the page: the page's own stopStory would set the strip's total
    // time, filled in above, back to 0.
    views_.player->stopStory();
    views_.player->setRecordUrl(entry->audioUrl.value_or(""));
    views_.player->playRecord();
    MWRozAdazServantHelper::sendBabyShowPlaying();
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    // A repeating tick drives both the time strip and the play count. Without a stream it passes
    // 0, which progressTick doesn't count.
    views_.progressTimer.start(MWEntryPageState::kProgressTick, true, [weak] {
        auto page = weak.lock();
        if (!page || !page->views_.player) return;
        const auto& stream = page->views_.player->player();
        page->updateTimeStrip();
        page->progressTick(stream ? stream->progress() : 0);
    });
}

void MWNewGoodSoundPlayView::progressTick(double progress) {
    auto entry = currentRecord();
    if (!entry) return;
    // A play counts once per start, as soon as the position has passed 0, so an entry that never
    // begins to sound isn't counted. Writing the test as a negated comparison also turns away NaN.
    if (!entry_.playStarted || entry_.playCounted || !(progress > 0) || entry->verifyType != 0) return;
    // Set before the request starts, not when it is answered, so the following ticks don't send it
    // again. A failed request isn't repeated either, until playRecord clears the flag.
    entry_.playCounted = true;
    if (entry_.playCountAction) entry_.playCountAction->setActionDelegate({});
    entry_.playCountAction =
        std::make_shared<MWARPlayCountAction>(static_cast<uint32_t>(entry->recordID), entry_.gameID);
    entry_.playCountAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.playCountAction->start();
}

void MWNewGoodSoundPlayView::hideFunctionBarLater() {
    // A one-shot timer, started with each entry. A tap on the photos or leaving the page cancels
    // it.
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.hideTimer.start(MWEntryPageState::kHideBarsSeconds, false, [weak] {
        if (auto page = weak.lock()) page->hideFunBar(true);
    });
}

// ---- Counters ----

void MWNewGoodSoundPlayView::requestCounters(const MWParticipatedData& entry) {
    // Only the newest request may answer. The one before loses its delegate first, so cancelling
    // it can't bring onAction into play.
    if (entry_.infoAction) {
        entry_.infoAction->setActionDelegate({});
        entry_.infoAction->cancel();
    }
    entry_.infoAction = std::make_shared<MWARGetInfoAction>(static_cast<uint32_t>(entry.recordID));
    entry_.infoAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.infoAction->start();
}

void MWNewGoodSoundPlayView::applyBar() {
    // This bar is the view, while entry_.bar holds the values. Changing entry_.bar shows nothing
    // until it is copied over here or the table asks for its header.
    auto& bar = *views_.socialView;
    bar.setListenCount(entry_.bar.listen);
    bar.setPraiseCount(entry_.bar.praise);
    bar.setShareCount(entry_.bar.share);
    bar.setCommentCount(entry_.bar.comment);
    bar.updateLabel();
}

void MWNewGoodSoundPlayView::praiseClicked(const ui::ViewPtr&) {
    auto entry = currentRecord();
    // isPraising allows one praise request at a time. The number isn't raised here but when the
    // answer comes; onAction, dropCounterActions and playRecord clear the flag.
    if (!entry || entry_.isPraising || entry->verifyType != 0) return;
    entry_.isPraising = true;
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyPraiseClicked");
    entry_.praiseAction =
        std::make_shared<MWARPraiseAction>(static_cast<uint32_t>(entry->recordID), entry_.gameID);
    entry_.praiseAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.praiseAction->start();
}

void MWNewGoodSoundPlayView::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    // Answers are matched by the identity of the action, not by its type. Each branch empties its
    // slot first, so a new request can start, and an answer to a replaced action matches no slot.
    // What matches none is taken for the comment poster's if it carries JSON.
    STORYAPP_DCHECK_MAIN_THREAD();
    auto entry = currentRecord();
    if (action && action == entry_.infoAction) {
        entry_.infoAction.reset();
        auto answer = data.as<MWActivityRecordData>();
        // The user may have stepped on since the request. Counters for another record are dropped,
        // so they don't end up on the current entry.
        if (!answer || !entry || answer->recordID != static_cast<uint32_t>(entry->recordID)) return;
        entry_.memory.merge(*answer, *entry, showsContestCounters(), entry_.bar);
        applyBar();
        // While a praise is in flight its own answer settles the button, so this older state must
        // not overwrite it.
        if (!entry_.isPraising) views_.socialView->updataPraiseEnabled(entry_.bar.praised);
        return;
    }
    if (action && action == entry_.praiseAction) {
        entry_.praiseAction.reset();
        entry_.isPraising = false;
        if (!entry) return;
        entry_.memory.praiseSucceeded(*entry, showsContestCounters(), entry_.bar);
        views_.socialView->setPraiseCount(entry_.bar.praise);
        views_.socialView->updataPraiseEnabled(true);
        return;
    }
    if (action && action == entry_.playCountAction) {
        entry_.playCountAction.reset();
        // The listen count changes on screen only when the memory reports that this play was
        // counted.
        if (entry && entry_.memory.playCounted(*entry, showsContestCounters(), entry_.bar)) {
            views_.socialView->setListenCount(entry_.bar.listen);
            views_.socialView->updateListen();
        }
        return;
    }
    // Picture and audio reports have separate slots, so one can be sent while the other is on its
    // way. Both end in the same thanks.
    if (action && (action == entry_.reportAudioAction || action == entry_.reportPhotoAction)) {
        if (action == entry_.reportAudioAction) entry_.reportAudioAction.reset();
        if (action == entry_.reportPhotoAction) entry_.reportPhotoAction.reset();
        auto alert = std::make_shared<ui::AlertView>(
            "", "感谢您的举报，我们会仔细处理，如果情况属实，我们将暂停他使用相关的功能",
            std::weak_ptr<ui::AlertViewDelegate>(), "我知道了");
        alert->show();
        return;
    }
    if (action && action == entry_.action) {
        entry_.action.reset();
        // An answer of another type changes nothing in the list, but the slot is already free, so
        // a tap on the footer can load again.
        if (auto info = data.as<MWListInfo>()) commentsArrived(*info);
        return;
    }
    if (auto answer = data.as<core::Json>()) postAnswered(answer.get(), nullptr);
}

void MWNewGoodSoundPlayView::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    // Failures are matched in the same way as the answers above. Only praise and comment posting
    // tell the user; counters, play counts, reports and comment pages fail without a message.
    STORYAPP_DCHECK_MAIN_THREAD();
    if (action && action == entry_.infoAction) {
        entry_.infoAction.reset();
        entry_.memory.infoFailed(error, entry_.bar);
        // As with a good answer, a praise in flight keeps control of the button.
        if (!entry_.isPraising) views_.socialView->updataPraiseEnabled(entry_.bar.praised);
        return;
    }
    if (action && action == entry_.praiseAction) {
        entry_.praiseAction.reset();
        entry_.isPraising = false;
        // The memory supplies the message for the error, and the bar it was given then sets the
        // button, which so becomes usable again or stays marked as praised.
        const std::string toast = entry_.memory.praiseFailed(error, entry_.bar);
        views_.socialView->updataPraiseEnabled(entry_.bar.praised);
        ui::Toast::show(toast, 1.0);
        return;
    }
    if (action && action == entry_.playCountAction) {
        entry_.playCountAction.reset();
        return;
    }
    if (action && action == entry_.reportAudioAction) {
        entry_.reportAudioAction.reset();
        return;
    }
    if (action && action == entry_.reportPhotoAction) {
        entry_.reportPhotoAction.reset();
        return;
    }
    // Freeing the slot matters: loadComments refuses a further page while it is taken, so the
    // footer could otherwise not be tapped for another try.
    if (action && action == entry_.action) {
        // A failed page changes neither the list nor the footer.
        entry_.action.reset();
        return;
    }
    // The page keeps no pointer to the poster's action, so this one is recognised by its type.
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) postAnswered(nullptr, &error);
}

// ---- Sharing ----

void MWNewGoodSoundPlayView::shareClicked() {
    auto entry = currentRecord();
    if (!entry) return;
    views_.socialView->shareSucceed();
    // Remembered because the page can move to the next entry while the panel or another app is
    // open. The share and its count then still go to this entry.
    entry_.currentShareData = entry;
    MWUserDefaults::setShareStroyID(entry->recordID);
    auto panel = MWShareView::sharedInstance();
    panel->setShareDelegate(std::weak_ptr<MWShareViewDelegate>(entryPageSelf(*this)));
    panel->show();
}

void MWNewGoodSoundPlayView::shareItemClick(int tag) {
    if (!entry_.currentShareData) return;
    // Only a share this page started counts on it: the notification is posted by every sharer.
    entry_.shareInFlight = true;
    // The flag is already set when this runs, so a notification posted during the call is counted
    // as well.
    MWEntryShare::share(tag, *entry_.currentShareData, entryPageSelf(*this));
}

void MWNewGoodSoundPlayView::shareCounted() {
    if (!entry_.shareInFlight || !entry_.currentShareData) return;
    // Cleared at once, so one share counts once even if the notification comes again.
    entry_.shareInFlight = false;
    views_.socialView->updateShareLabel();
    // The view updates its own number, which is read back into entry_.bar for the next table
    // reload and into the entry for its next play.
    entry_.bar.share = views_.socialView->shareCount();
    // Negative values are raised to 0 before the unsigned conversion, here and for the record id
    // below, since -1 would become a huge number.
    entry_.currentShareData->sharecount = static_cast<uint32_t>(std::max<int64_t>(0, entry_.bar.share));
    MWShareCountAction::send(static_cast<uint64_t>(std::max(0, entry_.currentShareData->recordID)));
}

// ---- Report and the author's page ----

void MWNewGoodSoundPlayView::reportButtonPress() {
    // The page keeps the sheet in views_, so the sheet's handler holds the page weakly to avoid a
    // cycle.
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.reportSheet =
        std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "",
                                          std::vector<std::string>{"图片含有不良内容", "音频含有不良内容"});
    views_.reportSheet->setTag(MWEntryPageState::kReportSheetTag);
    views_.reportSheet->setClickHandler([weak](ui::ActionSheet& sheet, int index) {
        auto page = weak.lock();
        if (!page) return;
        // The choice is read from the button's title, so it doesn't depend on how the sheet
        // numbers its buttons. The titles tested here must match the ones given above exactly; the
        // cancel title matches neither and reports nothing.
        const std::string title = sheet.buttonTitleAtIndex(index);
        if (title == "图片含有不良内容") page->reportChosen(0);
        if (title == "音频含有不良内容") page->reportChosen(1);
    });
    if (auto w = ui::Application::shared().keyWindow()) views_.reportSheet->showInView(w);
}

// Takes 0 for the pictures and 1 for the audio. A picture report names the author, an audio report
// the record. onAction empties the slot when the answer or the error arrives.
void MWNewGoodSoundPlayView::reportChosen(int buttonIndex) {
    auto entry = currentRecord();
    if (!entry) return;
    auto self = std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this));
    if (buttonIndex == 0) {
        if (!entry_.reportPhotoAction)
            entry_.reportPhotoAction = std::make_shared<MWReportPhotoAction>(entry->authorID);
        entry_.reportPhotoAction->setActionDelegate(self);
        entry_.reportPhotoAction->start();
    } else if (buttonIndex == 1) {
        if (!entry_.reportAudioAction)
            entry_.reportAudioAction =
                std::make_shared<MWReportAudioAction>(static_cast<uint32_t>(entry->recordID));
        entry_.reportAudioAction->setActionDelegate(self);
        entry_.reportAudioAction->start();
    }
}

void MWNewGoodSoundPlayView::fingureImagePress() {
    if (auto entry = currentRecord()) fingureClick(entry->authorID);
}

void MWNewGoodSoundPlayView::fingureClick(int32_t userID) {
    const auto& maker = MWEntryPageOpener::userPageMaker();
    auto nav = navigationController();
    // The maker is empty until the hand-offs are registered, and then the tap does nothing. The
    // same holds for a page outside a navigation controller.
    if (!maker || !nav) return;
    auto page = maker(userID);
    // The registered maker returns null for ids of 0 or below.
    if (!page) return;
    page->setTitle("个人主页");
    nav->pushViewController(page, true);
    MWPlayerManager::sharedInstance()->showTabView(true);
}
