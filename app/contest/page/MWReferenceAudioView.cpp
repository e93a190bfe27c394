/*
 * Shows a contest's reference recordings as a table and plays one in place at a time. A tap
 * travels from the row's button to its cell, then with the row number to the page, which hands the
 * recording to the player manager. The manager's callbacks return by row number, and the page
 * repaints the matching visible cell. The cell's tag links the two directions, so it must equal
 * the row. The request and playback end when the page disappears, while the loaded list stays.
 */
#include "app/contest/page/MWReferenceAudioView.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"

// ---- MWHotAudioView ----

MWHotAudioView::MWHotAudioView(ui::Rect frame) : ui::View(frame) {
    // Ring and button picture are separate views of the same size, so the loading animation can
    // turn the ring while the picture on top stays still.
    bgIamgeView_ = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    addSubview(bgIamgeView_);
    playItem_ = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    addSubview(playItem_);
    setImages("reference_audio_finish_loding_btn.png", "reference_audio_play_btn.png");
}

// The tap target needs a shared pointer to the view, which doesn't exist yet inside the
// constructor, so the gesture is attached here. A view built directly wouldn't react to taps.
std::shared_ptr<MWHotAudioView> MWHotAudioView::create(ui::Rect frame) {
    auto view = std::make_shared<MWHotAudioView>(frame);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(view, &MWHotAudioView::tap);
    view->addGestureRecognizer(tap);
    return view;
}

// Reads state_ for the accessible label, so play, loading and pause set the state before calling
// this. In the other order the label would describe the previous state.
void MWHotAudioView::setImages(const std::string& ring, const std::string& button) {
    bgIamgeView_->setImageNamed(ring);
    playItem_->setImageNamed(button);
    playImageName_ = button;
    // The picture's own word, for tools that tap by text: what a tap on it does now.
    setAccessibilityLabel(state_ == 1 || state_ == 2 ? kPauseName : kPlayName);
}

// Only reports the wish and leaves state_ alone; the picture changes when the owner calls play,
// loading or pause. Loading counts as playing here, so a tap during loading asks for a pause.
void MWHotAudioView::tap() {
    auto d = audioDelegate_.lock();
    if (!d) return;
    if (state_ == 1 || state_ == 2) {
        d->audioPauseClick();
    } else {
        d->audioPlayClick();
    }
}

void MWHotAudioView::play() {
    state_ = 1;
    bgIamgeView_->layer().removeAnimationForKey(kLoadingAnimationKey);
    setImages("reference_audio_finish_loding_btn.png", "reference_audio_pause_btn.png");
}

void MWHotAudioView::loading() {
    state_ = 2;
    setImages("reference_audio_loading_btn.png", "reference_audio_pause_btn.png");
    bgIamgeView_->layer().addAnimation(MWNewLoadingView::spinAnimation(), kLoadingAnimationKey);
}

void MWHotAudioView::pause() {
    state_ = 3;
    bgIamgeView_->layer().removeAnimationForKey(kLoadingAnimationKey);
    setImages("reference_audio_finish_loding_btn.png", "reference_audio_play_btn.png");
}

// ---- MWHotRecommendCell ----

MWHotRecommendCell::MWHotRecommendCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

// build() calls shared_from_this(), which throws while no shared_ptr owns the cell, so it runs
// after make_shared and not in the constructor.
std::shared_ptr<MWHotRecommendCell> MWHotRecommendCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWHotRecommendCell>(reuseIdentifier);
    cell->build();
    return cell;
}

// Positions assume a row height of 70: the 56-point frame leaves 7 above and below, the icon sits
// 3 inside it (8 + 3 = 11, 56 - 6 = 50), and the 40-point button leaves 15 above and below.
void MWHotRecommendCell::build() {
    auto content = contentView();
    auto frameImage = ui::make<ui::ImageView>(ui::Rect(8, 7, 56, 56));
    frameImage->setImageNamed("cell_single_edge_audio.png");
    content->addSubview(frameImage);
    icon_ = ui::make<MWNetImageView>(ui::Rect(11, 10, 50, 50));
    content->addSubview(icon_);
    playingMarker_ = ui::make<ui::ImageView>(ui::Rect(49, 48, 14, 14));
    playingMarker_->setImageNamed("cell_isplaying_icon.png");
    content->addSubview(playingMarker_);
    nameLabel_ = ui::make<ui::Label>(ui::Rect(72, 12, 180, 20));
    nameLabel_->setFont(ui::Font::system(15));
    content->addSubview(nameLabel_);
    speakerLabel_ = ui::make<ui::Label>(ui::Rect(72, 36, 130, 16));
    speakerLabel_->setFont(ui::Font::system(12));
    content->addSubview(speakerLabel_);
    timeLabel_ = ui::make<ui::Label>(ui::Rect(205, 36, 50, 16));
    timeLabel_->setFont(ui::Font::system(12));
    content->addSubview(timeLabel_);
    audioView_ = MWHotAudioView::create(ui::Rect(266, 15, 40, 40));
    audioView_->setAudioDelegate(std::static_pointer_cast<MWHotAudioViewDelegate>(
        std::static_pointer_cast<MWHotRecommendCell>(shared_from_this())));
    content->addSubview(audioView_);
    // The observer holds the cell weakly, so a registered callback doesn't keep it alive.
    // Repainting on activation also adds the ring's animation again when the row is still loading.
    std::weak_ptr<MWHotRecommendCell> weak = std::static_pointer_cast<MWHotRecommendCell>(shared_from_this());
    becameActive_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationDidBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->updateCell();
        });
}

void MWHotRecommendCell::updateCell() {
    // Without a story the texts and icon stay as they were, but the audio state below is still
    // applied.
    if (storyData_) {
        icon_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
        icon_->setSuffix(
            MWUtilityClass::getPicSuffix(8, static_cast<int>(storyData_->picversion().value_or(0))));
        icon_->setUrlPath(storyData_->iconURL().value_or("bundle://storyDefaultIcon.png"));
        nameLabel_->setText(storyData_->name().value_or(""));
        const std::string speaker = storyData_->speakerName().value_or("");
        const auto& category = storyData_->categoryName();
        // A category "A" with speaker "B" gives "《A》B"; a missing or empty category gives just
        // "B", without empty brackets.
        speakerLabel_->setText(category && !category->empty() ? "《" + *category + "》" + speaker : speaker);
        int32_t seconds = 0;
        try {
            // The length arrives as text. "95" gives 95, while empty, non-numeric or out-of-range
            // text makes stoi throw and counts as 0, so a bad value can't break the painting of
            // the row.
            seconds = storyData_->timeLength() ? std::stoi(*storyData_->timeLength()) : 0;
        } catch (const std::exception&) {
            seconds = 0;
        }
        timeLabel_->setText(MWUtilityClass::changToTimeFormatWithString(seconds));
    }
    updateAudioState();
    // State 3 shows the play button like 0 and 4 but keeps the marker, so a paused row still
    // stands out as the current one.
    playingMarker_->setHidden(audioState_ == 0 || audioState_ == 4);
}

// The cell's numbers differ from the button's: 1 is loading and 2 playing here, but the button
// stores 2 for loading and 1 for playing. Don't pass one where the other is expected. An unknown
// number leaves the button unchanged.
void MWHotRecommendCell::updateAudioState() {
    switch (audioState_) {
    case 1:
        audioView_->loading();
        break;
    case 2:
        audioView_->play();
        break;
    case 0:
    case 3:
    case 4:
        audioView_->pause();
        break;
    default:
        break;
    }
}

void MWHotRecommendCell::audioPlayClick() {
    if (auto d = cellDelegate_.lock()) d->hotAudioPlay(tag());
}

void MWHotRecommendCell::audioPauseClick() {
    if (auto d = cellDelegate_.lock()) d->hotAudioPause(tag());
}

// ---- MWReferenceAudioView ----

MWReferenceAudioView::MWReferenceAudioView(ui::Rect frame, std::shared_ptr<MWMatchData> data)
    : MWGVBaseView(frame), businessdata_(std::move(data)) {}

// The table's data source and delegate need a shared pointer to the page, so the table is created
// here; a page made with the constructor alone has no table.
std::shared_ptr<MWReferenceAudioView> MWReferenceAudioView::initWithFrame(ui::Rect frame,
                                                                          std::shared_ptr<MWMatchData> data) {
    auto page = std::make_shared<MWReferenceAudioView>(frame, std::move(data));
    page->tableView_ = ui::make<ui::TableView>(ui::Rect(0, 0, frame.width(), frame.height()));
    // The list follows the page's height (the contest page fits its pages under the bar).
    page->tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    page->tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(page));
    page->tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(page));
    page->addSubview(page->tableView_);
    return page;
}

// An answered action is still referenced, so a non-null action_ alone doesn't mean that a request
// is running.
bool MWReferenceAudioView::hasOutstandingRequest() const {
    return action_ && !actionAnswered_;
}

void MWReferenceAudioView::didAppear() {
    removeEmptyView();
    // The old manager is stopped before it is replaced. This happens ahead of the early return
    // below, so a page whose list is already loaded gets a fresh manager too.
    if (playerManager_) playerManager_->dealWithStop();
    playerManager_ = std::make_shared<MWGVMatchPlayerManager>();
    playerManager_->setPlayerDelegate(std::static_pointer_cast<MatchPlayerManagerDelegate>(
        std::static_pointer_cast<MWReferenceAudioView>(shared_from_this())));
    // A list already shown stays. An empty list answered during this showing counts as shown too: its
    // action is kept until the page goes, so asking again would leave the waiting ring up for good.
    if (!items_.empty() || (action_ && actionAnswered_)) return;
    if (businessdata_ && businessdata_->hasHot) {
        // The ring goes up before the request starts: an answer delivered during start() would
        // otherwise hide it first and leave it showing afterwards.
        showLoadingView();
        sendAction();
    }
}

void MWReferenceAudioView::sendAction() {
    if (action_) return;
    action_ =
        std::make_shared<MWHotRecommendAction>(businessdata_ ? static_cast<uint32_t>(businessdata_->ID) : 0);
    actionAnswered_ = false;
    action_->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    // The local copy keeps the action alive through start(): a failure reported from inside it
    // reaches releaseAction, which empties action_.
    auto running = action_;
    running->start();
}

void MWReferenceAudioView::releaseAction() {
    if (!action_) return;
    // action_ is emptied before the cancel, so a callback arriving meanwhile no longer matches it
    // and its result is ignored.
    auto action = std::move(action_);
    action->setActionDelegate({});
    action->cancel();
}

void MWReferenceAudioView::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    hideLoadingView();
    if (!action || action != action_) return;
    // The action stays referenced until the page disappears: no second request while it is shown.
    actionAnswered_ = true;
    // didAppear asks only while the list is empty, so appending doesn't repeat rows. Data of
    // another type adds nothing.
    if (auto stories = data.as<MWHotRecommendList>())
        items_.insert(items_.end(), stories->begin(), stories->end());
    tableView_->reloadData();
}

void MWReferenceAudioView::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    hideLoadingView();
    if (!action || action != action_) return;
    // Releasing the failed action is what makes a retry possible, as sendAction returns at once
    // while action_ is set.
    releaseAction();
    const bool offline = error.domain == kMWServiceErrorDomain && error.code == -4;
    if (!items_.empty()) {
        MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(
            MWMatchRankPageView::kToastText);
        MWDownLoadAlertView::showAlert();
        return;
    }
    // Code 41 shows no message: the ring is gone and the table stays empty, but the next
    // appearance asks again.
    if (offline) {
        showErrorView(MWMatchRankPageView::kNoNetworkText, true);
    } else if (error.code != 41) {
        showErrorView(MWMatchRankPageView::kLoadFailedText, true);
    }
}

void MWReferenceAudioView::touchEmptyView() {
    removeEmptyView();
    showLoadingView();
    sendAction();
}

// Dropping the action even when it was answered lets an empty list be requested again on the next
// appearance. A list with rows stays and isn't requested again.
void MWReferenceAudioView::didDisappear() {
    hideLoadingView();
    releaseAction();
    if (playerManager_) playerManager_->dealWithStop();
    MWGVBaseView::didDisappear();
}

// Only network status 1 picks the low-quality address; every other status takes the high one. A
// missing address becomes an empty string.
MWNetAudioData MWReferenceAudioView::converData(const std::shared_ptr<MWAStory>& story) {
    MWNetAudioData audio;
    audio.audioId = static_cast<int32_t>(story->storyID());
    audio.audioType = MWNetAudioData::kTypeReference;
    const bool mobile = MWUtilityClass::networkStatus() == 1;
    audio.audioUrl = (mobile ? story->lowAudioDownLoadUrl() : story->highAudioDownLoadUrl()).value_or("");
    return audio;
}

bool MWReferenceAudioView::checkPlayRow(int row) {
    if (row < 0 || static_cast<size_t>(row) >= items_.size() || !playerManager_) return false;
    // Read before the hand-over, which can change the index. With row 2 current and a tap on row
    // 5, previous is 2, so row 2 is repainted as stopped; a second tap on row 5 finds previous
    // equal to row and resets nothing.
    const int32_t previous = playerManager_->playerIndex();
    playerManager_->setAudioData(converData(items_[static_cast<size_t>(row)]));
    playerManager_->checkPlayWithIndex(static_cast<uint32_t>(row));
    // The manager drops the player of another row without telling us: that row shows stopped now, or it
    // would keep its pause button and marker, and a tap on it would start it again instead of pausing.
    if (previous >= 0 && previous != row) setRowState(previous, MWGVMatchPlayerManager::Stopped);
    return true;
}

// The notification goes out only after the row was accepted, so a row out of range, or a tap
// before the first appearance, posts nothing.
void MWReferenceAudioView::hotAudioPlay(int row) {
    if (checkPlayRow(row)) core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
}

// Takes the same path as play, since the manager decides what a tap on the row means, but posts no
// notification.
void MWReferenceAudioView::hotAudioPause(int row) {
    checkPlayRow(row);
}

// Searches visible cells only, so a row scrolled off screen gives null.
std::shared_ptr<MWHotRecommendCell> MWReferenceAudioView::cellAtRow(int row) {
    for (const auto& cell : tableView_->visibleCells())
        if (auto hot = std::dynamic_pointer_cast<MWHotRecommendCell>(cell); hot && hot->tag() == row)
            return hot;
    return nullptr;
}

// A state for an off-screen row is dropped without harm: cellForRowAtIndexPath asks the manager
// again when the row comes back.
void MWReferenceAudioView::setRowState(int row, int state) {
    if (auto cell = cellAtRow(row)) {
        cell->setAudioState(state);
        cell->updateCell();
    }
}

// Reports no rows while the loading or error view is up, even if items_ holds stories.
int MWReferenceAudioView::numberOfRowsInSection(ui::TableView&, int) {
    return showLoadingOrErrorView() ? 0 : static_cast<int>(items_.size());
}

std::shared_ptr<ui::TableViewCell> MWReferenceAudioView::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    static const std::string kIdentifier = "MWHotRecommendCell";
    auto cell = std::dynamic_pointer_cast<MWHotRecommendCell>(table.dequeueReusableCell(kIdentifier));
    if (!cell) cell = MWHotRecommendCell::create(kIdentifier);
    // A reused cell still carries another row's story, tag and state, so all are set again before
    // updateCell paints them.
    cell->setStoryData(items_.at(static_cast<size_t>(ip.row)));
    cell->setTag(ip.row);
    cell->setCellDelegate(std::dynamic_pointer_cast<MWHotRecommendCellDelegate>(shared_from_this()));
    const bool current = playerManager_ && playerManager_->playerIndex() == ip.row;
    // Only the manager's current row takes its live state; the others get 4, which shows the play
    // button and hides the marker.
    cell->setAudioState(current ? playerManager_->playerState() : 4);
    cell->updateCell();
    return cell;
}

// Selecting a row plays nothing; playback starts from the button alone.
void MWReferenceAudioView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
}

void MWReferenceAudioView::reloadList() {
    tableView_->reloadData();
}
