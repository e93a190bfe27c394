#include "app/account/photowall/MWBigPhoto41View.h"

#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallWaitingDialog.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kUnknownError = "未知错误，请重试";

void showEmptyAlert() {
    auto alert = std::make_shared<ui::AlertView>("提示", MWBigPhoto41View::kEmptyMessage,
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
    alert->show();
}

// A local photo at the screen's scale, or nothing when the file cannot be read or decoded.
ui::ImagePtr localImage(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    auto bytes = core::files::readAll(*path);
    if (!bytes) return nullptr;
    auto image =
        ui::Image::fromData(std::vector<uint8_t>(bytes->begin(), bytes->end()), ui::Screen::main().scale());
    return image ? *image : nullptr;
}

int64_t bigPhotoCodeOf(const core::Json& info, const char* key) {
    auto it = info.find(key);
    return it != info.end() && it->is_number_integer() ? it->get<int64_t>() : -1;
}

} // namespace

std::shared_ptr<MWBigPhoto41View> MWBigPhoto41View::showWithPhotoID(uint32_t photoID) {
    if (MWPhotoWallHelper::getAllPhotoData().empty()) {
        showEmptyAlert();
        return nullptr;
    }
    auto pager = create(photoID);
    pager->show();
    return pager;
}

std::shared_ptr<MWBigPhoto41View> MWBigPhoto41View::create(uint32_t photoID,
                                                           std::optional<std::vector<MWPhotoData>> photos) {
    auto pager = std::make_shared<MWBigPhoto41View>(photoID, std::move(photos));
    pager->setUp();
    return pager;
}

std::shared_ptr<MWBigPhotoOther41View>
MWBigPhotoOther41View::showWithPhotoID(uint32_t photoID, std::vector<MWPhotoData> photos) {
    if (photos.empty()) {
        showEmptyAlert();
        return nullptr;
    }
    auto pager = create(photoID, std::move(photos));
    pager->show();
    return pager;
}

std::shared_ptr<MWBigPhotoOther41View> MWBigPhotoOther41View::create(uint32_t photoID,
                                                                     std::vector<MWPhotoData> photos) {
    auto pager = std::make_shared<MWBigPhotoOther41View>(photoID, std::move(photos));
    pager->setUp();
    return pager;
}

MWBigPhoto41View::MWBigPhoto41View(uint32_t photoID, std::optional<std::vector<MWPhotoData>> photos)
    : ui::View(ui::Screen::main().bounds()), thePhotos_(std::move(photos)), selectedPhotoID_(photoID),
      nextPhotoIDAftierDeleted_(photoID) {}

MWBigPhoto41View::~MWBigPhoto41View() {
    observers_.clear();
    if (deleteAction_) deleteAction_->cancel();
    if (setDefaultAction_) setDefaultAction_->cancel();
    if (getListAction_) getListAction_->cancel();
    if (waitingDialog_ && waitingDialog_->isVisible())
        waitingDialog_->dismissWithClickedButtonIndex(0, false);
}

std::shared_ptr<MWBigPhoto41View> MWBigPhoto41View::self() {
    return std::static_pointer_cast<MWBigPhoto41View>(shared_from_this());
}

void MWBigPhoto41View::setUp() {
    ui::Application::shared().setStatusBarHidden(false);
    setBackgroundColor(ui::Color::black());
    const double width = bounds().size.width;

    titleView_ = std::make_shared<ui::View>(ui::Rect(0, kStatusBarHeight, width, kTitleBarHeight));
    titleView_->setBackgroundColor(ui::Color::clear());
    auto backing = std::make_shared<ui::View>(titleView_->bounds());
    backing->setBackgroundColor(ui::Color::rgb(85, 85, 85));
    backing->setAlpha(0.7);
    titleView_->addSubview(backing);
    std::weak_ptr<MWBigPhoto41View> weak = self();
    closeButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(5, 2, 60, 35));
    closeButton_->setImageNamed("bigphoto_close");
    closeButton_->setAccessibilityLabel(kCloseLabel);
    closeButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto me = weak.lock()) me->closeAnimated();
    });
    titleView_->addSubview(closeButton_);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect((width - 40) / 2, 10, 40, 20));
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleView_->addSubview(titleLabel_);
    initEditButton();

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setCancelsTouchesInView(false);
    tap->addHandler([weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock()) me->toggleTitleBar();
    });
    addGestureRecognizer(tap);

    scrollView_ =
        std::make_shared<ui::ScrollView>(ui::Rect(0, (bounds().size.height - width) / 2, width, width));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self()));
    addSubview(scrollView_);
    addSubview(titleView_);
    addNotificationObservers();
    refreshScrollView();
    refreshTitle();
}

void MWBigPhoto41View::initEditButton() {
    std::weak_ptr<MWBigPhoto41View> weak = self();
    editButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(bounds().size.width - 65, 2, 60, 35));
    editButton_->setImageNamed("bigphoto_edit");
    editButton_->setAccessibilityLabel(kEditLabel);
    editButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto me = weak.lock()) me->onEdit();
    });
    titleView_->addSubview(editButton_);
}

void MWBigPhoto41View::addNotificationObservers() {
    auto& center = core::NotificationCenter::defaultCenter();
    std::weak_ptr<MWBigPhoto41View> weak = self();
    observers_.push_back(
        center.addObserver(MWPhotoWallDeletePhotoActionNotification, [weak](const core::Notification& n) {
            if (auto me = weak.lock()) me->onDeleted(n);
        }));
    observers_.push_back(
        center.addObserver(MWPhotoWallSetDefaultActionNotification, [weak](const core::Notification& n) {
            if (auto me = weak.lock()) me->onSetDefault(n);
        }));
    observers_.push_back(
        center.addObserver(MWPhotoWallGetListNotification, [weak](const core::Notification& n) {
            if (auto me = weak.lock()) me->onList(n);
        }));
}

std::vector<MWPhotoData> MWBigPhoto41View::photos() const {
    return MWPhotoWallHelper::getAllPhotoData();
}

std::optional<size_t> MWBigPhoto41View::currentIndex() {
    const auto all = photos();
    if (all.empty()) return std::nullopt;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].photoID == selectedPhotoID_) return i;
    selectedPhotoID_ = nextPhotoIDAftierDeleted_ = all.front().photoID;
    return 0;
}

std::vector<ui::ViewPtr> MWBigPhoto41View::pages() const {
    return scrollView_ ? scrollView_->subviews() : std::vector<ui::ViewPtr>{};
}

void MWBigPhoto41View::refreshScrollView() {
    for (const auto& page : pages())
        page->removeFromSuperview();
    const auto all = photos();
    if (all.empty()) {
        closeNow();
        return;
    }
    const double pageWidth = scrollView_->bounds().size.width;
    const double pageHeight = scrollView_->bounds().size.height;
    const size_t current = currentIndex().value_or(0);
    scrollView_->setContentSize(ui::Size{pageWidth * double(all.size()), pageHeight});
    scrollView_->setContentOffset(ui::Point{pageWidth * double(current), 0});
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& photo = all[i];
        auto page =
            std::make_shared<MWNetImageView>(ui::Rect(pageWidth * double(i), 0, pageWidth, pageHeight));
        page->setDefaultImage(ui::Image::named(MWPhotoData::defaultImageName()));
        if (auto local = localImage(photo.imagePath()))
            page->setImage(local);
        else
            page->setUrlPath(photo.imageURL.value_or(""));
        if (photo.isInlegal) {
            auto mark = std::make_shared<ui::ImageView>(ui::Rect(pageWidth - 80, 0, 80, 80));
            mark->setImage(ui::Image::named("pw_image_inlegal"));
            mark->setTag(kIllegalMarkTag);
            page->addSubview(mark);
        }
        if (photo.isDefault) {
            auto mark = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 80, 80));
            mark->setImage(ui::Image::named("pw_image_default"));
            mark->setTag(kCoverMarkTag);
            page->addSubview(mark);
        }
        scrollView_->addSubview(page);
    }
}

void MWBigPhoto41View::refreshTitle() {
    const auto position = currentIndex();
    titleLabel_->setText(std::to_string(position ? int(*position) + 1 : 0) + " / " +
                         std::to_string(photos().size()));
}

void MWBigPhoto41View::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double pageWidth = scrollView.bounds().size.width;
    if (pageWidth <= 0) return;
    const auto position = currentIndex();
    if (!position) {
        selectedPhotoID_ = 0;
        refreshTitle();
        return;
    }
    const auto all = photos();
    const double offset = scrollView.contentOffset().x;
    // Offsets outside the content (a bounce) select nothing new.
    if (offset < 0) return;
    const size_t page = size_t(offset / pageWidth);
    if (page == *position || page >= all.size()) return;
    titleView_->setHidden(true);
    selectedPhotoID_ = nextPhotoIDAftierDeleted_ = all[page].photoID;
    refreshTitle();
}

void MWBigPhoto41View::toggleTitleBar() {
    titleView_->setHidden(!titleView_->isHidden());
}

void MWBigPhoto41View::show() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return;
    const double width = bounds().size.width;
    ui::Rect start = frame();
    start.origin.x = -width;
    setFrame(start);
    setAlpha(0.1);
    window->addSubview(self());
    auto me = self();
    ui::View::animate(kSlideDuration, [me, width] {
        ui::Rect place = me->frame();
        place.origin.x = 0;
        me->setFrame(place);
        me->setAlpha(1);
        (void)width;
    });
}

void MWBigPhoto41View::closeAnimated() {
    if (exit_) return;
    exit_ = true;
    auto me = self();
    const double width = bounds().size.width;
    ui::View::animate(
        kSlideDuration,
        [me, width] {
            ui::Rect place = me->frame();
            place.origin.x = width;
            me->setFrame(place);
            me->setAlpha(0.1);
        },
        [me](bool) { me->closeNow(); });
}

void MWBigPhoto41View::closeNow() {
    exit_ = true;
    delayedAlert_.invalidate();
    removeFromSuperview();
}

void MWBigPhoto41View::onEdit() {
    const auto position = currentIndex();
    if (!position) return;
    const auto photo = photos()[*position];
    // "删除" first, then "设为封面" for a legal photo that is not the cover, "取消" last.
    const bool canCover = !photo.isDefault && !photo.isInlegal;
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::weak_ptr<ui::ActionSheetDelegate>{}, "取消", "删除",
        canCover ? std::vector<std::string>{"设为封面"} : std::vector<std::string>{});
    std::weak_ptr<MWBigPhoto41View> weak = self();
    sheet->setClickHandler([weak](ui::ActionSheet& s, int index) {
        auto me = weak.lock();
        if (!me) return;
        const auto title = s.buttonTitleAtIndex(index);
        if (title == "删除") {
            auto confirm = std::make_shared<ui::AlertView>("警告", "确认删除这张照片吗？",
                                                           std::weak_ptr<ui::AlertViewDelegate>{}, "取消",
                                                           std::vector<std::string>{"删除"});
            confirm->setClickHandler([weak](ui::AlertView&, int button) {
                if (auto me = weak.lock(); me && button == 1) me->deleteSelectedPhoto();
            });
            confirm->show();
        } else if (title == "设为封面") {
            me->setSelectedAsCover();
        }
    });
    sheet->showInView(self());
}

uint32_t MWBigPhoto41View::nextPhotoIDAfterDelete() const {
    const auto all = photos();
    for (size_t j = 0; j < all.size(); ++j) {
        if (all[j].photoID != selectedPhotoID_) continue;
        return j + 1 < all.size() ? all[j + 1].photoID : all.back().photoID;
    }
    return 0;
}

void MWBigPhoto41View::deleteSelectedPhoto() {
    showWaiting();
    if (deleteAction_) deleteAction_->cancel();
    deleteAction_ = std::make_shared<MWPhotoWallDeletePhotoAction>(selectedPhotoID_);
    nextPhotoIDAftierDeleted_ = nextPhotoIDAfterDelete();
    deleteAction_->start();
}

void MWBigPhoto41View::setSelectedAsCover() {
    showWaiting();
    if (setDefaultAction_) setDefaultAction_->cancel();
    setDefaultAction_ = std::make_shared<MWPhotoWallSetDefaultAction>(selectedPhotoID_);
    setDefaultAction_->start();
}

void MWBigPhoto41View::showWaiting() {
    if (waitingDialog_ && waitingDialog_->isVisible()) return;
    // "取消" only closes the dialog: the operation goes on and its result is still handled.
    waitingDialog_ = makePhotoWallWaitingDialog();
    waitingDialog_->show();
}

void MWBigPhoto41View::closeWaiting() {
    if (waitingDialog_ && waitingDialog_->isVisible())
        waitingDialog_->dismissWithClickedButtonIndex(waitingDialog_->cancelButtonIndex(), true);
    waitingDialog_.reset();
}

void MWBigPhoto41View::startListAfter(const char* preOP, int64_t code) {
    if (getListAction_) getListAction_->cancel();
    getListAction_ = std::make_shared<MWPhotoWallGetListAction>();
    getListAction_->userInfo()[preOP] = code;
    getListAction_->userInfo()["PreOP"] = preOP;
    getListAction_->start();
}

void MWBigPhoto41View::onDeleted(const core::Notification& note) {
    deleteAction_.reset();
    startListAfter("Delete", bigPhotoCodeOf(note.userInfo, "ret"));
}

void MWBigPhoto41View::onSetDefault(const core::Notification& note) {
    setDefaultAction_.reset();
    startListAfter("SetDefault", bigPhotoCodeOf(note.userInfo, "ret"));
}

void MWBigPhoto41View::showAlert(const std::string& message) {
    auto alert =
        std::make_shared<ui::AlertView>("提示", message, std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
    alert->show();
}

void MWBigPhoto41View::onList(const core::Notification& note) {
    if (getListAction_ && isFromAction(note, getListAction_.get())) {
        getListAction_.reset();
        closeWaiting();
        const auto& info = note.userInfo;
        const std::string preOP = info.value("PreOP", "");
        const int64_t list = bigPhotoCodeOf(info, "GetList");
        if (preOP == "Delete") {
            const int64_t code = bigPhotoCodeOf(info, "Delete");
            if (code == 0 && list == 0) {
                selectedPhotoID_ = nextPhotoIDAftierDeleted_;
            } else {
                const std::string message =
                    code == 5 ? "删除失败，请至少保留一张照片作为封面" : kUnknownError;
                std::weak_ptr<MWBigPhoto41View> weak = self();
                delayedAlert_.start(0.5, false, [weak, message] {
                    if (auto me = weak.lock()) me->showAlert(message);
                });
            }
        } else if (preOP == "SetDefault") {
            const int64_t code = bigPhotoCodeOf(info, "SetDefault");
            if (code != 0 || list != 0) showAlert(code == 3 ? "不能将违规图片设置为照片墙" : kUnknownError);
        }
    }
    if (exit_) return;
    if (photos().empty()) {
        closeNow();
        return;
    }
    refreshScrollView();
    refreshTitle();
}
