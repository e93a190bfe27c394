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
#include "app/recording/screens/MWRecordController.h"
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
    explicit MWEntryPlayerDelegate(std::weak_ptr<MWNewGoodSoundPlayView> page) : page_(std::move(page)) {}
    void recordLoading() override { show("加载中"); }
    void recordPlay() override { show("暂停"); }
    void recordPause() override { show("播放"); }
    void recordStop(int32_t) override { show("播放"); }

private:
    void show(const char* title) {
        auto page = page_.lock();
        if (page && page->entryViews().playButton) page->entryViews().playButton->setTitle(title);
    }
    std::weak_ptr<MWNewGoodSoundPlayView> page_;
};

namespace {

std::shared_ptr<MWNewGoodSoundPlayView> entryPageSelf(MWNewGoodSoundPlayView& page) {
    return std::static_pointer_cast<MWNewGoodSoundPlayView>(page.shared_from_this());
}

std::string entryPageTimeText(int32_t seconds) {
    seconds = std::max(0, seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

} // namespace

MWNewGoodSoundPlayView::~MWNewGoodSoundPlayView() {
    views_.hideTimer.invalidate();
    views_.progressTimer.invalidate();
    views_.photoTimer.invalidate();
    if (entry_.action) entry_.action->setActionDelegate({});
    entry_.action.reset();
    if (views_.player) {
        views_.player->setDelegate({});
        views_.player->destroyStreamer();
    }
    if (views_.holdsRemoteControls) MWPlayerHelper::otherPlayerEnd();
}

std::shared_ptr<MWParticipatedData> MWNewGoodSoundPlayView::currentRecord() const {
    const int32_t i = entry_.recordIndex;
    if (i < 0 || static_cast<size_t>(i) >= entry_.playList.size()) return nullptr;
    return entry_.playList[static_cast<size_t>(i)];
}

void MWNewGoodSoundPlayView::setIsShowReport(bool v) {
    entry_.isShowReport = v;
    if (views_.personView) views_.personView->setIsShowReport(v);
}

// ---- Creation and appearance ----

void MWNewGoodSoundPlayView::viewDidLoad() {
    MWNewRecordBaseController::viewDidLoad();
    setHidesBottomBarWhenPushed(true);
    buildEntryViews();
    auto current = currentRecord();
    if (current && current->verifyType == 0) {
        // An entry about to play loads its comments as it starts.
        if (!entry_.isNeedPlaying) loadComments(true);
        views_.socialView->setIsAuditing(false);
    } else {
        views_.socialView->setIsAuditing(true);
    }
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
    auto self = entryPageSelf(*this);
    std::weak_ptr<MWNewGoodSoundPlayView> weak = self;
    const ui::Rect bounds = view()->bounds();
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));

    views_.headerView = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, 240});
    views_.photoView = std::make_shared<MWNetImageView>(ui::Rect{0, 0, bounds.size.width, 240});
    views_.photoView->setDefaultImage(ui::Image::named("newRecordPlay_DefaultBg"));
    views_.photoView->setUserInteractionEnabled(true);
    auto photoTap = std::make_shared<ui::TapGestureRecognizer>();
    photoTap->addHandler([weak](ui::GestureRecognizer&) {
        auto page = weak.lock();
        if (!page || !page->views_.functionBar) return;
        page->views_.hideTimer.invalidate();
        page->views_.functionBar->setHidden(!page->views_.functionBar->isHidden());
    });
    views_.photoView->addGestureRecognizer(photoTap);
    views_.headerView->addSubview(views_.photoView);

    // The function bar: play/pause and the time strip, over the bottom of the photos.
    views_.functionBar = std::make_shared<ui::View>(ui::Rect{0, 200, bounds.size.width, 40});
    views_.functionBar->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
    views_.playButton = ui::Button::create(ui::ButtonType::Custom, ui::Rect{8, 5, 60, 30});
    views_.playButton->setTitle("播放");
    views_.playButton->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto page = weak.lock();
        if (!page || !page->views_.player) return;
        if (page->views_.player->player() &&
            page->views_.player->state() != MWRecordPlayerAction::StateStopped) {
            page->views_.player->playButtonPressed();
        } else {
            page->playRecord();
        }
    });
    views_.functionBar->addSubview(views_.playButton);
    views_.timeLabel = std::make_shared<ui::Label>(ui::Rect{bounds.size.width - 120, 10, 110, 20});
    views_.timeLabel->setFont(ui::Font::system(12));
    views_.timeLabel->setTextColor(ui::Color::whiteColor());
    views_.functionBar->addSubview(views_.timeLabel);
    views_.headerView->addSubview(views_.functionBar);

    views_.titleLabel = std::make_shared<ui::Label>(ui::Rect{60, 0, bounds.size.width - 120, 44});
    views_.titleLabel->setFont(ui::Font::boldSystem(16));
    views_.titleLabel->setTextAlignment(ui::TextAlignment::Center);
    // The label is the bar's title for this page: the bar shows it in place of its own title label, which
    // would otherwise be drawn beside it once the page (kept by the player registry) is pushed again with its
    // title set.
    navigationItem()->setTitleView(views_.titleLabel);

    const double bottomHeight = 49;
    // The page is built at the screen's size and then fitted under the bar: the table takes the change of
    // height and the bottom bar stays at the foot.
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
        page->stopStory();
        MWPlayerHelper::pause();
        core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
        auto recorder = std::make_shared<MWRecordController>();
        recorder->setGameID(static_cast<int32_t>(std::min<uint32_t>(page->entry_.gameID, INT32_MAX)));
        if (auto nav = page->navigationController()) nav->pushViewController(recorder, true);
    });
    bottom->addSubview(views_.joinButton);
    view()->addSubview(bottom);

    views_.socialView =
        std::make_shared<MWSocialView>(ui::Rect{0, 0, bounds.size.width, MWSocialView::kHeight});
    views_.socialView->setSocialViewDelegate(std::weak_ptr<MWsocialViewDelegate>(self));
    views_.socialView->showSocialView();

    views_.player = std::make_shared<MWActivityRecordPlayerAction>();
    views_.playerDelegate = std::make_shared<MWEntryPlayerDelegate>(weak);
    views_.player->setDelegate(views_.playerDelegate);
}

void MWNewGoodSoundPlayView::viewWillAppear(bool animated) {
    MWNewRecordBaseController::viewWillAppear(animated);
    if (entry_.isNeedPlaying) {
        entry_.isNeedPlaying = false;
        playRecord();
    }
    MWPlayerHelper::pause();
    // Begun once for the page's life: its release gives the remote controls back.
    if (!views_.holdsRemoteControls) {
        MWPlayerHelper::otherPlayerBegin();
        views_.holdsRemoteControls = true;
    }
    core::NotificationCenter::defaultCenter().post(kMWNewRadioStopNotification);
    // The bar keeps its plain ground on this page whatever the screen below left on it.
    if (auto bar = navigationBar()) bar->setBackgroundImage(nullptr);
    if (auto current = currentRecord()) {
        setTitle(current->recordName.value_or(""));
        if (views_.titleLabel) views_.titleLabel->setText(current->recordName.value_or(""));
    }
    // The bar's arrow goes back through backDidClicked (delayed calls and counter requests dropped first).
    if (!isRootController() && !hideBackButton()) {
        setBackIconButtonWithImage(stretchedImageNamed("nav_back_arrow_2.png", 20, 2),
                                   "nav_back_arrow_2.png");
    }
    if (views_.personView) views_.personView->setIsShowReport(entry_.isShowReport);
    auto manager = MWPlayerManager::sharedInstance();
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
    views_.hideTimer.invalidate();
    MWPlayerManager::sharedInstance()->pauseBtPlayer();
}

void MWNewGoodSoundPlayView::dropCounterActions() {
    for (std::shared_ptr<MWBaseAction> a : std::initializer_list<std::shared_ptr<MWBaseAction>>{
             entry_.infoAction, entry_.praiseAction, entry_.playCountAction}) {
        if (!a) continue;
        a->setActionDelegate({});
        a->cancel();
    }
    entry_.infoAction.reset();
    entry_.praiseAction.reset();
    entry_.playCountAction.reset();
    entry_.isPraising = false;
}

void MWNewGoodSoundPlayView::backDidClicked(ui::Button& sender) {
    views_.hideTimer.invalidate();
    dropCounterActions();
    MWNewRecordBaseController::backDidClicked(sender);
}

// ---- The page's player ----

bool MWNewGoodSoundPlayView::isPlaying() const {
    if (MWNewRecordBaseController::isPlaying()) return true;
    if (!views_.player) return false;
    const int32_t s = views_.player->state();
    return s == MWRecordPlayerAction::StatePlaying || s == MWRecordPlayerAction::StateLoading;
}

void MWNewGoodSoundPlayView::stopStory() {
    MWNewRecordBaseController::stopStory();
    views_.progressTimer.invalidate();
    if (views_.player) views_.player->stopStory();
}

void MWNewGoodSoundPlayView::pauseStory() {
    MWNewRecordBaseController::pauseStory();
    if (views_.player) views_.player->pauseStory();
}

void MWNewGoodSoundPlayView::resumeStory() {
    MWNewRecordBaseController::resumeStory();
    if (views_.player) views_.player->resumeStory();
}

// ---- Playing ----

void MWNewGoodSoundPlayView::playRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto manager = MWPlayerManager::sharedInstance();
    if (manager->goodSoundPlayerIfExists().get() == this) {
        (void)manager->goodSoundPlayer();
        manager->pauseBtPlayer();
    }
    auto entry = currentRecord();
    if (!entry) return;
    if (!isViewLoaded()) (void)view();

    // Photos: the author's photos one after another (5 s each).
    views_.photoIndex = 0;
    views_.photoTimer.invalidate();
    views_.photoView->setUrlPath(entry->userPhotos.empty() ? std::string() : entry->userPhotos.front());
    if (entry->userPhotos.size() > 1) {
        std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
        views_.photoTimer.start(5.0, true, [weak] {
            auto page = weak.lock();
            auto current = page ? page->currentRecord() : nullptr;
            if (!current || current->userPhotos.empty()) return;
            page->views_.photoIndex = (page->views_.photoIndex + 1) % current->userPhotos.size();
            page->views_.photoView->setUrlPath(current->userPhotos[page->views_.photoIndex]);
        });
    }
    views_.timeLabel->setText(entryPageTimeText(0) + " / " + entryPageTimeText(entry->duration));
    if (!views_.personView) views_.personView = std::make_shared<MWPlayViewPersonInfoView>();
    views_.personView->setDelegate(std::weak_ptr<MWPersonReportDelegate>(entryPageSelf(*this)));
    views_.personView->setName(entry->author);
    views_.personView->setSex(entry->babyGender);
    views_.personView->setAge(entry->babyAge);
    views_.personView->setBabyIconURL(entry->userFigure);
    views_.personView->setDistrict(entry->userDistrict);
    views_.personView->setIsShowReport(entry_.isShowReport);
    views_.personView->refrshUI();
    views_.titleLabel->setText(entry->recordName.value_or(""));
    setTitle(entry->recordName.value_or(""));

    // The bar shows what the entry carries until fresh counters arrive.
    const bool contest = showsContestCounters();
    entry_.bar = MWCounterBarValues{};
    entry_.bar.listen = contest ? entry->gameCount : entry->perPlayCount;
    entry_.bar.praise = contest ? entry->gamePraise : entry->perPraiseCount;
    entry_.bar.share = entry->sharecount;
    entry_.bar.comment = entry->commentNum;
    entry_.shareInFlight = false;
    entry_.isPraising = false;
    if (entry_.praiseAction) {
        entry_.praiseAction->setActionDelegate({});
        entry_.praiseAction.reset();
    }
    applyBar();
    if (entry->verifyType == 0) requestCounters(*entry);

    views_.functionBar->setHidden(false);
    hideFunctionBarLater();

    showNoCommentLabel(false);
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

    entry_.playCounted = false;
    entry_.playStarted = true;
    views_.player->stopStory();
    views_.player->setRecordUrl(entry->audioUrl.value_or(""));
    views_.player->playRecord();
    MWRozAdazServantHelper::sendBabyShowPlaying();
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.progressTimer.start(MWEntryPageState::kProgressTick, true, [weak] {
        auto page = weak.lock();
        if (!page || !page->views_.player) return;
        const auto& stream = page->views_.player->player();
        page->progressTick(stream ? stream->progress() : 0);
    });
}

void MWNewGoodSoundPlayView::progressTick(double progress) {
    auto entry = currentRecord();
    if (!entry) return;
    if (views_.timeLabel) {
        views_.timeLabel->setText(
            entryPageTimeText(static_cast<int32_t>(std::floor(std::max(0.0, progress)))) + " / " +
            entryPageTimeText(entry->duration));
    }
    if (!entry_.playStarted || entry_.playCounted || !(progress > 0) || entry->verifyType != 0) return;
    entry_.playCounted = true;
    if (entry_.playCountAction) entry_.playCountAction->setActionDelegate({});
    entry_.playCountAction =
        std::make_shared<MWARPlayCountAction>(static_cast<uint32_t>(entry->recordID), entry_.gameID);
    entry_.playCountAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.playCountAction->start();
}

void MWNewGoodSoundPlayView::hideFunctionBarLater() {
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.hideTimer.start(MWEntryPageState::kHideBarsSeconds, false, [weak] {
        if (auto page = weak.lock(); page && page->views_.functionBar)
            page->views_.functionBar->setHidden(true);
    });
}

// ---- Counters ----

void MWNewGoodSoundPlayView::requestCounters(const MWParticipatedData& entry) {
    if (entry_.infoAction) {
        entry_.infoAction->setActionDelegate({});
        entry_.infoAction->cancel();
    }
    entry_.infoAction = std::make_shared<MWARGetInfoAction>(static_cast<uint32_t>(entry.recordID));
    entry_.infoAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.infoAction->start();
}

void MWNewGoodSoundPlayView::applyBar() {
    auto& bar = *views_.socialView;
    bar.setListenCount(entry_.bar.listen);
    bar.setPraiseCount(entry_.bar.praise);
    bar.setShareCount(entry_.bar.share);
    bar.setCommentCount(entry_.bar.comment);
    bar.updateLabel();
}

void MWNewGoodSoundPlayView::praiseClicked(const ui::ViewPtr&) {
    auto entry = currentRecord();
    if (!entry || entry_.isPraising || entry->verifyType != 0) return;
    entry_.isPraising = true;
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyPraiseClicked");
    entry_.praiseAction =
        std::make_shared<MWARPraiseAction>(static_cast<uint32_t>(entry->recordID), entry_.gameID);
    entry_.praiseAction->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryPageSelf(*this)));
    entry_.praiseAction->start();
}

void MWNewGoodSoundPlayView::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto entry = currentRecord();
    if (action && action == entry_.infoAction) {
        entry_.infoAction.reset();
        auto answer = data.as<MWActivityRecordData>();
        if (!answer || !entry || answer->recordID != static_cast<uint32_t>(entry->recordID)) return;
        entry_.memory.merge(*answer, *entry, showsContestCounters(), entry_.bar);
        applyBar();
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
        if (entry && entry_.memory.playCounted(*entry, showsContestCounters(), entry_.bar)) {
            views_.socialView->setListenCount(entry_.bar.listen);
            views_.socialView->updateListen();
        }
        return;
    }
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
        if (auto info = data.as<MWListInfo>()) commentsArrived(*info);
        return;
    }
    if (auto answer = data.as<core::Json>()) postAnswered(answer.get(), nullptr);
}

void MWNewGoodSoundPlayView::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (action && action == entry_.infoAction) {
        entry_.infoAction.reset();
        entry_.memory.infoFailed(error, entry_.bar);
        if (!entry_.isPraising) views_.socialView->updataPraiseEnabled(entry_.bar.praised);
        return;
    }
    if (action && action == entry_.praiseAction) {
        entry_.praiseAction.reset();
        entry_.isPraising = false;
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
    if (action && action == entry_.action) {
        // A failed page changes neither the list nor the footer.
        entry_.action.reset();
        return;
    }
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) postAnswered(nullptr, &error);
}

// ---- Sharing ----

void MWNewGoodSoundPlayView::shareClicked() {
    auto entry = currentRecord();
    if (!entry) return;
    views_.socialView->shareSucceed();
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
    MWEntryShare::share(tag, *entry_.currentShareData, entryPageSelf(*this));
}

void MWNewGoodSoundPlayView::shareCounted() {
    if (!entry_.shareInFlight || !entry_.currentShareData) return;
    entry_.shareInFlight = false;
    views_.socialView->updateShareLabel();
    entry_.bar.share = views_.socialView->shareCount();
    entry_.currentShareData->sharecount = static_cast<uint32_t>(std::max<int64_t>(0, entry_.bar.share));
    MWShareCountAction::send(static_cast<uint64_t>(std::max(0, entry_.currentShareData->recordID)));
}

// ---- Report and the author's page ----

void MWNewGoodSoundPlayView::reportButtonPress() {
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryPageSelf(*this);
    views_.reportSheet =
        std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "",
                                          std::vector<std::string>{"图片含有不良内容", "音频含有不良内容"});
    views_.reportSheet->setTag(MWEntryPageState::kReportSheetTag);
    views_.reportSheet->setClickHandler([weak](ui::ActionSheet& sheet, int index) {
        auto page = weak.lock();
        if (!page) return;
        const std::string title = sheet.buttonTitleAtIndex(index);
        if (title == "图片含有不良内容") page->reportChosen(0);
        if (title == "音频含有不良内容") page->reportChosen(1);
    });
    if (auto w = ui::Application::shared().keyWindow()) views_.reportSheet->showInView(w);
}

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
    if (!maker || !nav) return;
    auto page = maker(userID);
    if (!page) return;
    page->setTitle("个人主页");
    nav->pushViewController(page, true);
    MWPlayerManager::sharedInstance()->showTabView(true);
}
