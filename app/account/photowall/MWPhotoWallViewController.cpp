/*
 * Runs the two wall screens, each keeping a photos_ vector that its grid reads through the data
 * source interface. On the user's own wall a picked picture goes to an upload action, whose
 * notification starts a list request carrying the upload's result; that request's notification
 * reports errors, re-reads the store and closes the waiting dialog. The other user's wall has a
 * single request, answered through onAction. Both screens compare an answer with the action they
 * currently hold, so resetting or replacing that pointer is what makes a late answer harmless to
 * the state.
 */
#include "app/account/photowall/MWPhotoWallViewController.h"

#include "app/account/photowall/MWBigPhoto41View.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallUploadPhotoAction.h"
#include "app/account/photowall/MWPhotoWallWaitingDialog.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimpleControls.h"

namespace {

// The delegate passed is empty, so a tap on the button is reported through the handler alone.
void showAlert(const std::string& message, const std::string& button = "确定",
               std::function<void(ui::AlertView&, int)> handler = {}) {
    auto alert =
        std::make_shared<ui::AlertView>("提示", message, std::weak_ptr<ui::AlertViewDelegate>{}, button);
    if (handler) alert->setClickHandler(std::move(handler));
    alert->show();
}

int64_t photoWallScreenCodeOf(const core::Json& info, const char* key) {
    auto it = info.find(key);
    // A missing or non-integer code becomes -1, which onList treats as a failure because only 0
    // passes there.
    return it != info.end() && it->is_number_integer() ? it->get<int64_t>() : -1;
}

ui::Rect gridFrame() {
    // The height of 113 is provisional: the grid's first reload replaces it with 98 or 178 and
    // keeps the position and width.
    return ui::Rect(0, 0, 320, 113);
}

} // namespace

// ---- My wall ----

MWPhotoWallViewController::ImagePicker& MWPhotoWallViewController::imagePicker() {
    // One function shared by all instances and returned by reference, so it can be assigned from
    // outside. It is empty until then, and callers must test it.
    static ImagePicker picker;
    return picker;
}

MWPhotoWallViewController::SaveToAlbum& MWPhotoWallViewController::saveToAlbum() {
    static SaveToAlbum save;
    return save;
}

MWPhotoWallViewController::MWPhotoWallViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWPhotoWallViewController::~MWPhotoWallViewController() {
    observers_.clear();
    // The weak pointers in the handlers no longer lock at this point, so the waiting dialog's
    // handler cannot cancel the upload and it has to be done here.
    cancelUpload();
    if (listAction_) listAction_->cancel();
    if (waiting_ && waiting_->isVisible()) waiting_->dismissWithClickedButtonIndex(0, false);
}

std::shared_ptr<MWPhotoWallViewController> MWPhotoWallViewController::self() {
    return std::static_pointer_cast<MWPhotoWallViewController>(shared_from_this());
}

void MWPhotoWallViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(225, 225, 225));
    auto& center = core::NotificationCenter::defaultCenter();
    // The screen holds the observer tokens, so the handlers capture it weakly and do not extend
    // its life.
    std::weak_ptr<MWPhotoWallViewController> weak = self();
    observers_.push_back(
        center.addObserver(MWPhotoWallUploadPhotoActionNotification, [weak](const core::Notification& n) {
            if (auto me = weak.lock()) me->onUploaded(n);
        }));
    observers_.push_back(
        center.addObserver(MWPhotoWallGetListNotification, [weak](const core::Notification& n) {
            if (auto me = weak.lock()) me->onList(n);
        }));
    // Filled before the grid's first reload, which asks this screen for the count and the photos
    // straight away.
    photos_ = MWPhotoWallHelper::getAllPhotoData();
    wall_ = MWPhotoWallView::create(gridFrame());
    wall_->setDelegate(std::weak_ptr<MWPhotoWallViewDelegate>(self()));
    wall_->setDataSource(std::weak_ptr<MWPhotoWallViewDataSource>(self()));
    view()->addSubview(wall_);
    wall_->reloadData();
}

void MWPhotoWallViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    refreshFromStore();
    // A request still under way is left alone: it may be the one that follows an upload, and
    // replacing it would lose the upload's result and its error message.
    if (!listAction_) startList(core::Json::object());
    // The base screen hides the system back button: the title hangs the page's own back arrow.
    setNavBarTitle(kTitle);
}

void MWPhotoWallViewController::refreshFromStore() {
    closeWaiting();
    photos_ = MWPhotoWallHelper::getAllPhotoData();
    // There is no grid before viewDidLoad, and then only photos_ is refreshed.
    if (wall_) wall_->reloadData();
}

void MWPhotoWallViewController::startList(core::Json info) {
    if (listAction_) listAction_->cancel();
    listAction_ = std::make_shared<MWPhotoWallGetListAction>();
    // Set before the start, because onList reads these entries back from the notification to learn
    // whether an upload came first.
    listAction_->userInfo() = std::move(info);
    listAction_->start();
}

void MWPhotoWallViewController::onClickAddPhoto() {
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyAddWallClicked");
    auto sheet = std::make_shared<ui::ActionSheet>("添加照片", std::weak_ptr<ui::ActionSheetDelegate>{},
                                                   "取消", "", std::vector<std::string>{"拍照", "相册"});
    std::weak_ptr<MWPhotoWallViewController> weak = self();
    sheet->setClickHandler([weak](ui::ActionSheet& s, int index) {
        auto me = weak.lock();
        if (!me) return;
        const auto title = s.buttonTitleAtIndex(index);
        // Choices are matched by title and not by index, so cancelling ends here.
        if (title != "拍照" && title != "相册") return;
        const auto source = title == "拍照" ? MWImagePickerSource::Camera : MWImagePickerSource::PhotoLibrary;
        auto& picker = imagePicker();
        if (!picker) return;
        // The picker can outlive the screen, so its answer goes through the weak pointer again.
        picker(source, me, [weak, source](ui::ImagePtr edited, ui::ImagePtr original) {
            if (auto me = weak.lock()) me->imagePicked(source, edited, original);
        });
    });
    sheet->showInView(view());
}

void MWPhotoWallViewController::imagePicked(MWImagePickerSource source, const ui::ImagePtr& edited,
                                            const ui::ImagePtr& original) {
    // Runs before the check of the edited picture, so a camera shot is saved even when there is
    // nothing to upload. Album pictures are skipped, as they are already there.
    if (source == MWImagePickerSource::Camera && original && saveToAlbum()) {
        // The block gets its own copy of the function, so assigning another one later does not
        // affect a save already queued.
        auto save = saveToAlbum();
        MWSingleOperationQueue::addOperation(
            MWSingleOperationQueue::operationWithBlock([save, original] { save(original); }, {}));
    }
    if (!edited) {
        auto alert = std::make_shared<ui::AlertView>("提示", "未知错误，请重新上传",
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
        alert->show();
        return;
    }
    cancelUpload();
    uploadAction_ = std::make_shared<MWPhotoWallUploadPhotoAction>();
    closeWaiting();
    waiting_ = makePhotoWallWaitingDialog();
    std::weak_ptr<MWPhotoWallViewController> weak = self();
    waiting_->setClickHandler([weak](ui::AlertView&, int) {
        if (auto me = weak.lock()) me->cancelUpload();
    });
    waiting_->show();
    // Started last, so that an answer posted during this call would find uploadAction_ set and the
    // waiting dialog there to be closed.
    uploadAction_->startWithImage(edited);
}

void MWPhotoWallViewController::cancelUpload() {
    if (uploadAction_) uploadAction_->cancel();
    // With the pointer empty, onUploaded ignores a notification that still arrives from the
    // cancelled upload.
    uploadAction_.reset();
}

void MWPhotoWallViewController::closeWaiting() {
    // After a finished upload uploadAction_ is already empty, so the dialog's handler would have
    // nothing to cancel if this dismissal called it.
    if (waiting_ && waiting_->isVisible()) waiting_->dismissWithClickedButtonIndex(-1, true);
    waiting_.reset();
}

void MWPhotoWallViewController::onUploaded(const core::Notification& note) {
    // Other senders can post the same notification, so only the action held here counts.
    if (!uploadAction_ || !isFromAction(note, uploadAction_.get())) return;
    uploadAction_.reset();
    // The result travels with the list request and is judged in onList. A ret of 5, for example,
    // becomes Upload = 5 there and brings up the message about the full wall. The waiting dialog
    // stays up until that request is answered.
    startList(core::Json{{"Upload", photoWallScreenCodeOf(note.userInfo, "ret")}, {"PreOP", "Upload"}});
}

void MWPhotoWallViewController::onList(const core::Notification& note) {
    if (!listAction_ || !isFromAction(note, listAction_.get())) return;
    listAction_.reset();
    const auto& info = note.userInfo;
    // A plain refresh that fails stays silent; only a request that follows an upload reports
    // errors.
    if (info.value("PreOP", "") == "Upload") {
        const int64_t upload = photoWallScreenCodeOf(info, "Upload");
        // Both codes must be 0. An upload of 0 with a failed list still gives the general message,
        // since the new photo may not be shown.
        if (upload != 0 || photoWallScreenCodeOf(info, "GetList") != 0)
            showAlert(upload == 5 ? "已达到照片墙上限，请删除一些照片再上传" : "未知错误，请重试");
    }
    // Runs after failures too: the stored photos are shown again and the waiting dialog is closed.
    refreshFromStore();
}

void MWPhotoWallViewController::onClickOnePhoto(const MWPhotoData& photo) {
    if (blocked_) return;
    // Set before the pager opens, so a quick second tap does not open another one.
    blocked_ = true;
    std::weak_ptr<MWPhotoWallViewController> weak = self();
    unblock_.start(kTapBlockSeconds, false, [weak] {
        if (auto me = weak.lock()) me->blocked_ = false;
    });
    MWBigPhoto41View::showWithPhotoID(photo.photoID);
}

// ---- Another user's wall ----

MWGetOtherListViewController::MWGetOtherListViewController(int64_t userID) : userID_(userID) {
    setHidesBottomBarWhenPushed(true);
}

MWGetOtherListViewController::~MWGetOtherListViewController() {
    if (action_) action_->cancel();
}

std::shared_ptr<MWGetOtherListViewController> MWGetOtherListViewController::self() {
    return std::static_pointer_cast<MWGetOtherListViewController>(shared_from_this());
}

void MWGetOtherListViewController::viewDidLoad() {
    MWListViewController::viewDidLoad();
    setActionState(StateOwnList); // the wall has a request of its own
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    wall_ = MWPhotoWallOtherView::create(gridFrame());
    wall_->setDelegate(std::weak_ptr<MWPhotoWallViewDelegate>(self()));
    wall_->setDataSource(std::weak_ptr<MWPhotoWallViewDataSource>(self()));
    view()->addSubview(wall_);
    // photos_ is still empty here, so this only gives the grid its one-row height until the answer
    // arrives.
    wall_->reloadData();
}

void MWGetOtherListViewController::viewWillAppear(bool animated) {
    MWListViewController::viewWillAppear(animated);
    // The base screen hides the system back button: the title hangs the page's own back arrow.
    setNavBarTitle(kTitle);
    // The screen can appear again while a fetch is running; without this a second loading view
    // would be stacked on the first.
    removeLoading();
    loading_ = MWNewLoadingView::create();
    loading_->setFrame(view()->bounds());
    view()->addSubview(loading_);
    // Unlike the user's own wall, a running request is dropped and a new one started at each
    // appearance.
    if (action_) action_->cancel();
    action_.reset();
    if (userID_ == 0) return;
    // Stored before the start, because onAction accepts only an answer whose action equals
    // action_.
    action_ = std::make_shared<MWPhotoWallGetOtherListAction>(userID_);
    action_->setActionDelegate(self());
    action_->start();
}

void MWGetOtherListViewController::removeLoading() {
    if (loading_) loading_->removeFromSuperview();
    loading_.reset();
}

void MWGetOtherListViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                            const MWActionData& data) {
    // Drops answers from a request that a later appearance has replaced.
    if (action != action_) return;
    removeLoading();
    action_.reset();
    auto photos = data.as<std::vector<MWPhotoData>>();
    // An answer that does not hold a photo vector empties the wall.
    photos_ = photos ? *photos : std::vector<MWPhotoData>{};
    wall_->reloadData();
}

void MWGetOtherListViewController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action != action_) return;
    action_.reset();
    removeLoading();
    std::weak_ptr<MWGetOtherListViewController> weak = self();
    showAlert(kFailedMessage, "我知道了", [weak](ui::AlertView&, int) {
        // If the user has already left the page, the lock fails and nothing is popped.
        auto me = weak.lock();
        if (!me) return;
        // Stops the tap timer before the page closes.
        me->unblock_.invalidate();
        if (auto nav = me->navigationController()) nav->popViewController(true);
    });
}

void MWGetOtherListViewController::onClickOnePhoto(const MWPhotoData& photo) {
    if (blocked_) return;
    blocked_ = true;
    std::weak_ptr<MWGetOtherListViewController> weak = self();
    unblock_.start(MWPhotoWallViewController::kTapBlockSeconds, false, [weak] {
        if (auto me = weak.lock()) me->blocked_ = false;
    });
    // The pager is given the fetched photos along with the id, whereas the user's own wall passes
    // the id alone.
    MWBigPhotoOther41View::showWithPhotoID(photo.photoID, photos_);
}
