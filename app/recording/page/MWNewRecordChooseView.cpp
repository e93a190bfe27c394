/*
 * Runs the step after a recording is saved: share it, upload it to the baby show, or enter it in a
 * contest from the list below the buttons. The baby-show button and a contest entry not yet on the
 * server both go through upload(), which needs a finished MP3 and a signed-in user before it shows
 * the waiting alert and queues the recording. Progress and results come back as notifications, and
 * uploadPending_ decides whether they still matter here. The record's gameID, set just before an
 * upload, tells a contest entry from a plain upload (0).
 */
#include "app/recording/page/MWNewRecordChooseView.h"

#include <cstdio>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWNewRecordUploadView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/share/MWRecordShareFlow.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kMargin = 15;
constexpr double kButtonHeight = 44;
constexpr double kHeadingHeight = 36;

// The waiting alert: the title, the percentage as its message, and a bar just above its one button.
class UploadWaitingAlert : public ui::AlertView {
public:
    explicit UploadWaitingAlert(std::shared_ptr<ui::ProgressView> bar)
        : ui::AlertView(MWNewRecordChooseView::kWaitingTitle, "0%", std::weak_ptr<ui::AlertViewDelegate>{},
                        "取消"),
          bar_(std::move(bar)) {
        // Uses the member bar_, because the parameter is empty after the move in the initialiser
        // list.
        addSubview(bar_);
    }
    void layoutSubviews() override {
        ui::AlertView::layoutSubviews();
        // The base class lays out first, and the bar is then placed from the frame of the first
        // button. With that button's top at 100, the bar spans 91 to 94, leaving a gap of 6.
        // Without buttons the alert's bottom edge takes the button's place.
        const double buttonsTop = buttons().empty() ? bounds().height() : buttons().front()->frame().y();
        bar_->setFrame(ui::Rect(16, buttonsTop - 9, bounds().width() - 32, 3));
    }

private:
    std::shared_ptr<ui::ProgressView> bar_;
};

std::shared_ptr<ui::Button> actionButton(const std::string& imageName, const std::string& title, double y,
                                         double width) {
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(kMargin, y, width, kButtonHeight));
    button->setBackgroundColor(ui::Color::whiteColor());
    button->layer().setBorderWidth(0.5);
    button->layer().setBorderColor(ui::Color::rgb(200, 200, 200));
    button->layer().setCornerRadius(4);
    button->setImageNamed(imageName);
    button->setTitle(title);
    button->setTitleColor(ui::Color::rgb(47, 45, 45));
    button->setTitleEdgeInsets(ui::EdgeInsets{0, 10, 0, 0});
    return button;
}

} // namespace

// Registers a maker with the confirm-play screen, which builds this screen only when it calls the
// maker. The lambda captures nothing, so it can be kept for as long as the program runs.
void MWNewRecordChooseView::installAsAfterSaveScreen() {
    MWNewRecordComfirmPlayView::setAfterSaveScreenMaker(
        [](const std::shared_ptr<CDRecord>& record,
           int32_t bgMusicID) -> std::shared_ptr<ui::ViewController> {
            return std::make_shared<MWNewRecordChooseView>(record, bgMusicID);
        });
}

MWNewRecordChooseView::MWNewRecordChooseView(std::shared_ptr<CDRecord> record, int32_t bgMusicID)
    : currentRecord_(std::move(record)), bgMusicID_(bgMusicID) {
    setHidesBottomBarWhenPushed(true);
}

MWNewRecordChooseView::~MWNewRecordChooseView() {
    // A click index of -1 removes the alert without counting as "取消". An upload already queued is
    // therefore not paused when the screen goes away.
    if (auto alert = waitingAlert_.lock()) alert->dismissWithClickedButtonIndex(-1, false);
}

// Works only while a shared_ptr owns the screen, so it must not be called from the constructor or
// the destructor. Table, targets and observers are therefore set up from viewDidLoad onwards.
std::shared_ptr<MWNewRecordChooseView> MWNewRecordChooseView::me() {
    return std::static_pointer_cast<MWNewRecordChooseView>(shared_from_this());
}

void MWNewRecordChooseView::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    MWRozAdazServantHelper::sendRecordFun();
    // Computed once: a contest that ends while the screen is open stays listed.
    if (const auto& matches = MWRecordingHooks::matchListProvider())
        items_ = MWMatchData::runningMatches(matches(), MWUtilityClass::nowTimeDouble());
    view()->setBackgroundColor(ui::Color::rgb(245, 243, 238));
    // Must follow the filling of items_: buildHeader reads the list to decide whether the contest
    // heading shows and how tall the header is.
    buildTable();
}

void MWNewRecordChooseView::buildTable() {
    tableView_ = std::make_shared<ui::TableView>(view()->bounds());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setTableHeaderView(buildHeader(view()->bounds().width()));
    tableView_->setDataSource(me());
    tableView_->setDelegate(me());
    view()->addSubview(tableView_);
}

// Stacks the views from top to bottom with y as the running offset and sets the header's height at
// the end. The upload view starts at 15, the prompt at 85, the share button at 113, the upload
// button at 167 and the contest heading at 221. The final height is 261 with contests and 221
// without, so a hidden heading leaves no gap.
std::shared_ptr<ui::View> MWNewRecordChooseView::buildHeader(double width) {
    const double inner = width - 2 * kMargin;
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, 0));
    double y = kMargin;

    uploadView_ = MWNewRecordUploadView::create(ui::Rect(kMargin, y, inner, 56));
    header->addSubview(uploadView_);
    y += 56 + 14;

    auto prompt = std::make_shared<ui::Label>(ui::Rect(kMargin, y, inner, 20));
    prompt->setText(kPromptText);
    prompt->setFont(ui::Font::system(14));
    prompt->setTextColor(ui::Color::rgb(90, 90, 90));
    header->addSubview(prompt);
    y += 20 + 8;

    shareButton_ = actionButton("new_record_share.png", kShareTitle, y, inner);
    shareButton_->addTarget(me(), &MWNewRecordChooseView::shareOne, ui::ControlEventTouchUpInside);
    header->addSubview(shareButton_);
    y += kButtonHeight + 10;

    uploadButton_ = actionButton("record_upload.png", kUploadTitle, y, inner);
    uploadButton_->addTarget(me(), &MWNewRecordChooseView::uploadToBabyShow, ui::ControlEventTouchUpInside);
    header->addSubview(uploadButton_);
    y += kButtonHeight + 10;

    contestHeading_ = std::make_shared<ui::View>(ui::Rect(kMargin, y, inner, kHeadingHeight));
    auto icon = std::make_shared<ui::ImageView>(ui::Rect(0, 8, 20, 20));
    icon->setImageNamed("record_compete.png");
    contestHeading_->addSubview(icon);
    auto heading = std::make_shared<ui::Label>(ui::Rect(28, 8, inner - 28, 20));
    heading->setText(kContestTitle);
    heading->setFont(ui::Font::boldSystem(15));
    heading->setTextColor(ui::Color::rgb(47, 45, 45));
    contestHeading_->addSubview(heading);
    contestHeading_->setHidden(items_.empty());
    header->addSubview(contestHeading_);
    if (!items_.empty()) y += kHeadingHeight + 4;

    header->setFrame(ui::Rect(0, 0, width, y));
    return header;
}

void MWNewRecordChooseView::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // The bar's views go at every disappearance: hung in again.
    setHideBackButton(true);
    setNavBarTitle(kTitle);
    setRightButtonWithTitle(kFinishTitle, me(), &MWNewRecordChooseView::finishPressed);

    // The observers and handlers capture this weak pointer. A strong one would let the
    // notification center keep the screen alive through closures whose tokens the screen itself
    // holds.
    std::weak_ptr<MWNewRecordChooseView> weak = me();
    auto& center = core::NotificationCenter::defaultCenter();
    // Dropping the old tokens first keeps a repeated appearance from registering the same
    // observers twice.
    shownObservers_.clear();
    shownObservers_.push_back(
        center.addObserver(kUploadProgressFromRequest, [weak](const core::Notification& n) {
            // The key is looked up only when userInfo is an object; otherwise value stays a JSON
            // null, which the number test below rejects.
            const core::Json value =
                n.userInfo.is_object() ? n.userInfo.value("newProgress", core::Json()) : core::Json();
            if (!value.is_number()) return;
            if (auto self = weak.lock()) self->progressChanged(value.get<float>());
        }));
    shownObservers_.push_back(
        center.addObserver(kMWAccountLoginNotification, [weak](const core::Notification&) {
            auto self = weak.lock();
            // Only a sign-in that upload() asked for resumes the upload; one started for another
            // reason finds uploadAfterSignIn_ false and does nothing.
            if (self && self->uploadAfterSignIn_ && MWAccountCommonMethod::isLogin()) self->upload();
        }));
    MWUploadManager::sharedInstance()->setUploadDelegate(
        std::static_pointer_cast<MWUploadManagerProgressDelegate>(me()));
    // The sign-in page covered the screen: a sign-in that ended meanwhile was not heard.
    if (uploadAfterSignIn_ && MWAccountCommonMethod::isLogin()) upload();
}

void MWNewRecordChooseView::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    auto manager = MWUploadManager::sharedInstance();
    // Cleared only while the manager still names this screen, so a delegate another screen has set
    // meanwhile stays in place.
    if (manager->uploadDelegate().lock().get() == this) manager->setUploadDelegate({});
}

void MWNewRecordChooseView::viewDidDisappear(bool animated) {
    MWBaseViewController::viewDidDisappear(animated);
    // The upload goes on in the queue; what it reports is no longer this screen's business.
    shownObservers_.clear();
    resultObservers_.clear();
}

// ---- Next steps ----

void MWNewRecordChooseView::finishPressed() {
    auto page = std::make_shared<MWPersonalViewController>();
    // Set before the push, so that the page already has the flag when it comes on screen.
    page->setIsFromRecord(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
    MWStatHelper::reportEvent(kFinishEvent);
}

// Tells whether the MP3 is ready, and shows the toast itself when it is not, so callers simply
// return. An unknown conversion state counts as not converted. It dereferences currentRecord_, so
// callers must have ruled out null first.
bool MWNewRecordChooseView::recordingComplete() {
    if (currentRecord_->hasConvertMp3().value_or(false) && !currentRecord_->isConvertingMp3()) return true;
    ui::Toast::show(kSavingToast, 1.0);
    return false;
}

void MWNewRecordChooseView::shareOne() {
    if (!currentRecord_ || !recordingComplete()) return;
    // The flow is built on the first tap and reused for later ones, so the finish event is set
    // just once.
    if (!shareFlow_) {
        shareFlow_ = std::make_shared<MWRecordShareFlow>(me());
        shareFlow_->setShareUploadFinishedEvent(kShareFinishEvent);
    }
    (void)shareFlow_->shareRecord(currentRecord_);
}

void MWNewRecordChooseView::uploadToBabyShow() {
    if (!currentRecord_) return;
    // Clears a contest id that an earlier tap on a contest may have left in the record. Otherwise
    // a plain upload would still carry that id, and its failure would be reported as "参赛失败".
    currentRecord_->setGameID(0);
    upload();
}

// Stores the contest id in the record, then chooses the route. A duration of 9 or less, or an
// unknown one (taken as 0), leads to the alert; 10 passes. A long enough recording already on the
// server goes to enterUploadedRecording, any other to upload().
void MWNewRecordChooseView::joinActicityBtnPressedWithData(const std::shared_ptr<MWMatchData>& contest) {
    if (!currentRecord_ || !contest) return;
    currentRecord_->setGameID(contest->ID);
    if (currentRecord_->audio_duration().value_or(0) > 9) {
        if (currentRecord_->serverExist()) {
            enterUploadedRecording(contest->ID);
            return;
        }
        upload();
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(kTooShortTitle, kTooShortMessage,
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "取消",
                                                 std::vector<std::string>{"上传"});
    std::weak_ptr<MWNewRecordChooseView> weak = me();
    alert->setClickHandler([weak](ui::AlertView& shown, int index) {
        auto self = weak.lock();
        // A negative index is no button tap and starts nothing. "上传" sends the short recording as
        // a plain baby-show upload, since uploadToBabyShow() sets gameID back to 0.
        if (self && index >= 0 && index == shown.indexOfButtonWithTitle("上传")) self->uploadToBabyShow();
    });
    alert->show();
}

void MWNewRecordChooseView::enterUploadedRecording(int32_t gameID) {
    if (!recordingComplete()) return;
    // This path does not set uploadAfterSignIn_: resuming through upload() would queue the file
    // again instead of entering the server's copy.
    if (!MWAccountCommonMethod::isLogin()) {
        // The server's copy is entered in the user's name: signed in first, then the button again.
        GWSignUpManager::signInWithQQ(me());
        return;
    }
    // Uploaded from here already ("上传到我的宝贝秀"): a second upload would put a second copy on the
    // user's baby show. The join coordinator enters the server's copy (the short join, or the change of
    // a copy renamed since) and tells the user the outcome itself.
    if (const auto& joiner = MWRecordingHooks::uploadedRecordJoiner()) joiner(currentRecord_, gameID);
}

// The detail page is requested by activityId, whereas joining a contest uses ID; these are
// separate fields. Without a maker or a navigation controller the tap has no effect.
void MWNewRecordChooseView::openContestDetail(const std::shared_ptr<MWMatchData>& contest) {
    const auto& maker = MWRecordingHooks::contestDetailPageMaker();
    auto nav = navigationController();
    if (!contest || !maker || !nav) return;
    if (auto page = maker(contest->activityId)) nav->pushViewController(page, true);
}

// ---- Upload ----

void MWNewRecordChooseView::upload() {
    if (!currentRecord_) return;
    // Cleared before the checks, because both the login notification and the next appearance test
    // it: whichever comes first takes the request, so one sign-in starts one upload. Only the
    // signed-out branch below sets it again. If the MP3 is not ready, the user has to tap once
    // more.
    uploadAfterSignIn_ = false;
    if (!recordingComplete()) return;
    if (!MWAccountCommonMethod::isLogin()) {
        uploadAfterSignIn_ = true;
        GWSignUpManager::signInWithQQ(me());
        return;
    }
    // Observers, alert and uploadPending_ are all in place before the recording is queued, so even
    // a result posted during the queueing call is handled.
    watchResults();
    showWaitingAlert();
    uploadPending_ = true;
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(currentRecord_);
}

// Replaces any earlier alert, so only one waits at a time. progress_ must go back to 0: a 1.0 left
// from the previous upload would make the click handler ignore "取消".
void MWNewRecordChooseView::showWaitingAlert() {
    closeWaitingAlert();
    progress_ = 0;
    waitingBar_ = std::make_shared<ui::ProgressView>(ui::Rect(), ui::ProgressViewStyle::Bar);
    waitingBar_->setProgressTintColor(ui::Color::rgb(140, 193, 82));
    auto alert = std::make_shared<UploadWaitingAlert>(waitingBar_);
    std::weak_ptr<MWNewRecordChooseView> weak = me();
    alert->setClickHandler([weak](ui::AlertView&, int index) {
        auto self = weak.lock();
        // Closing the alert from code passes -1 and ends here; only a real button tap can go on to
        // pause the upload.
        if (!self || index < 0) return;
        self->waitingAlert_.reset();
        // At 100 % the server has all of it: the button is disabled then, and a click changes nothing.
        if (self->progress_ < 1.0f && self->uploadPending_) {
            // The flag and the result observers go before the pause, so a failure notice caused by
            // the pause would not be shown as a failed upload.
            self->uploadPending_ = false;
            self->resultObservers_.clear();
            MWUploadManager::sharedInstance()->pauseUploadAction(self->currentRecord_);
        }
    });
    alert->show();
    // This reference is weak, so each use has to lock it and cope with an alert that is already
    // gone.
    waitingAlert_ = alert;
}

void MWNewRecordChooseView::closeWaitingAlert() {
    if (auto alert = waitingAlert_.lock()) alert->dismissWithClickedButtonIndex(-1, true);
    waitingAlert_.reset();
}

// Takes the first action in the queue as the running one and checks it twice: its tag must match
// the manager's current index, and its object id must match this recording. A stopped or empty
// queue gives false.
bool MWNewRecordChooseView::sendingThisRecording() const {
    auto manager = MWUploadManager::sharedInstance();
    const auto& actions = manager->uploadActions();
    if (!currentRecord_ || !manager->isUploadQueueGo() || actions.empty()) return false;
    const auto& running = actions.front();
    return running->tag() == manager->currentIndex() &&
           running->data().uploadobjectID == currentRecord_->objectID();
}

void MWNewRecordChooseView::progressChanged(float progress) {
    auto alert = waitingAlert_.lock();
    // The notice names no recording: only the queue knows whose bytes these are.
    if (!alert || !uploadPending_ || !sendingThisRecording()) return;
    // Kept in a member because the alert's click handler reads it later to decide whether
    // cancelling still makes sense.
    progress_ = progress;
    waitingBar_->setProgress(progress);
    char text[16];
    // The cast cuts off the fraction rather than rounding: 0.456 shows as "45%".
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(progress * 100.0f));
    alert->setMessage(text);
    // With everything sent, the button is disabled and the alert waits for the result notification
    // to close it.
    if (progress >= 1.0f) {
        for (const auto& button : alert->buttons())
            button->setEnabled(false);
    }
}

void MWNewRecordChooseView::watchResults() {
    std::weak_ptr<MWNewRecordChooseView> weak = me();
    auto& center = core::NotificationCenter::defaultCenter();
    resultObservers_.clear(); // registered once
    resultObservers_.push_back(
        center.addObserver(kMWRecordUploadActionSuccess, [weak](const core::Notification& n) {
            // Locking self for the whole call keeps the screen alive while uploadSucceeded()
            // closes the alert and pushes the next page.
            auto self = weak.lock();
            // The payload is a pointer to a shared_ptr, so both levels are tested before the ids
            // are compared. The comparison matters because the queue may report another recording.
            const auto* record = n.userObjectAs<std::shared_ptr<CDRecord>>();
            if (!self || !record || !*record || !self->currentRecord_ ||
                (*record)->objectID() != self->currentRecord_->objectID())
                return;
            self->uploadSucceeded();
        }));
    resultObservers_.push_back(
        center.addObserver(kMWRecordUploadActionFailed, [weak](const core::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            const auto* record = n.userObjectAs<std::shared_ptr<CDRecord>>();
            // A notice without a recording is passed on as null: uploadFailed() then closes the
            // alert but shows no toast.
            self->uploadFailed(record ? *record : nullptr);
        }));
}

void MWNewRecordChooseView::uploadSucceeded() {
    // Ignores a success that arrives after the user cancelled or after the result was already
    // handled, so the page is pushed once per upload.
    if (!uploadPending_) return;
    uploadPending_ = false;
    // The upload is over: a later notice about it is not this screen's to report.
    resultObservers_.clear();
    closeWaitingAlert();
    ui::Toast::show("上传成功", kToastSeconds);
    showOwnBabyShowPage();
}

void MWNewRecordChooseView::uploadFailed(const std::shared_ptr<CDRecord>& record) {
    closeWaitingAlert();
    if (!uploadPending_ || !record || !currentRecord_ || record->objectID() != currentRecord_->objectID())
        return;
    uploadPending_ = false;
    resultObservers_.clear();
    // The contest id picks the wording: 0 gives "上传失败", while an id such as 37 gives "参赛失败".
    ui::Toast::show(currentRecord_->gameID() < 1 ? "上传失败" : "参赛失败", kToastSeconds);
}

// Opens the user's own page after a successful upload. If the hook, the account id or the
// navigation controller is missing, the screen stays and the success toast is the only sign.
void MWNewRecordChooseView::showOwnBabyShowPage() {
    const auto& maker = MWRecordingHooks::babyShowPageMaker();
    const auto user = MWAccountCommonMethod::tencentGarrowUser();
    auto nav = navigationController();
    if (!maker || !user || !nav) return;
    auto page = maker(core::Numbers::leadingInteger(*user));
    if (!page) return;
    // The hook returns a general view controller, so the flag is set only if the page really is
    // this type; any other page is pushed without it. The flag makes its back button return into
    // the recording flow.
    if (auto own = std::dynamic_pointer_cast<MWMyHomePageController>(page)) own->setIsFromRecord(true);
    nav->pushViewController(page, true);
}

// ---- The contest rows ----

int MWNewRecordChooseView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items_.size());
}

std::shared_ptr<ui::TableViewCell>
MWNewRecordChooseView::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWUploadActivityCell>(
        tableView.dequeueReusableCell(MWUploadActivityCell::kReuseIdentifier));
    // Null here means there was no cell to reuse, or one of another type.
    if (!cell) cell = MWUploadActivityCell::create();
    cell->setDelegate(std::static_pointer_cast<MWUploadActivityCellDelegate>(me()));
    // The unsigned cast lets one comparison cover both ends: a row of -1 becomes a huge number and
    // fails the size test, just like a row past the end.
    const auto row = static_cast<size_t>(indexPath.row);
    cell->setCelldata(row < items_.size() ? items_[row] : nullptr);
    return cell;
}

double MWNewRecordChooseView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Rows outside the list get height 0, because items_[row] must not be read for them.
    return row < items_.size() ? MWUploadActivityCell::heightFor(*items_[row]) : 0;
}

void MWNewRecordChooseView::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                    const ui::IndexPath& indexPath) {
    // Deselected first, so the row does not stay highlighted even when no detail page opens.
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < items_.size()) openContestDetail(items_[row]);
}
