#pragma once
// Full-screen pagers over a photo wall, laid on the app's key window (never pushed).
//
// MWBigPhoto41View pages through the signed-in user's wall as the local store holds it (read anew on every
// use) and lets the user delete the shown photo or make it the cover; after either the store is fetched
// again from the server and the pages are rebuilt. MWBigPhotoOther41View pages read-only through a list it
// is given (another user's wall) and observes nothing.
//
//   MWBigPhoto41View::showWithPhotoID(photo.photoID);              // own wall
//   MWBigPhotoOther41View::showWithPhotoID(id, otherUsersPhotos);  // read-only
//
// The pager closes itself by its close button, or when no photo is left to show. Closing cancels its
// pending delayed alert; releasing it cancels its actions and stops observing.
//
// Thread contract: main thread only. Create through show...() or create() (std::make_shared inside).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class MWPhotoWallDeletePhotoAction;
class MWPhotoWallSetDefaultAction;
class MWPhotoWallGetListAction;

class MWBigPhoto41View : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kEmptyMessage = "照片墙至少要有一张照片才能进入大图模式";
    static constexpr double kTitleBarHeight = 40;
    // Accessible texts of the picture-only close and edit buttons.
    static constexpr const char* kCloseLabel = "关闭";
    static constexpr const char* kEditLabel = "编辑";
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kSlideDuration = 0.4;
    static constexpr int kIllegalMarkTag = 7701;
    static constexpr int kCoverMarkTag = 7702;

    // No stored photo: the alert "提示" / kEmptyMessage and nothing else (null). Otherwise the pager on the
    // key window, sliding in from the left.
    static std::shared_ptr<MWBigPhoto41View> showWithPhotoID(uint32_t photoID);
    // The pager without showing it; `photos` is the read-only variant's list (unused by this class).
    static std::shared_ptr<MWBigPhoto41View> create(uint32_t photoID,
                                                    std::optional<std::vector<MWPhotoData>> photos = {});

    MWBigPhoto41View(uint32_t photoID, std::optional<std::vector<MWPhotoData>> photos);
    ~MWBigPhoto41View() override;

    // The photos paged: the store's, ascending index (the read-only variant: its list).
    virtual std::vector<MWPhotoData> photos() const;
    // Position of the selected photo; when it is gone the first photo becomes the selected one (position
    // 0); nothing with no photos.
    std::optional<size_t> currentIndex();
    // Rebuilds the pages and scrolls to the current position; with no photos the pager closes.
    void refreshScrollView();
    void refreshTitle();
    // Slides in on the key window.
    void show();
    // The close button's action: slides out to the right, then goes (only the first call acts).
    void closeAnimated();
    // Cancels pending delayed calls and takes the pager off the screen at once.
    void closeNow();
    // The edit button's action: the sheet with "删除" and, for a photo that is neither the cover nor
    // illegal, "设为封面".
    void onEdit();
    // The confirmed delete of the selected photo / making it the cover; both show the waiting dialog.
    void deleteSelectedPhoto();
    void setSelectedAsCover();
    // The id shown after a delete succeeds: the next photo, or the deleted one itself when it was last (the
    // pager then falls back to the first); 0 when the selected photo is not listed.
    uint32_t nextPhotoIDAfterDelete() const;

    // ui::ScrollViewDelegate: selects the photo of the page scrolled to.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    uint32_t selectedPhotoID() const { return selectedPhotoID_; }
    uint32_t nextPhotoIDAftierDeleted() const { return nextPhotoIDAftierDeleted_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& titleView() const { return titleView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<ui::Button>& editButton() const { return editButton_; }
    bool isWaiting() const { return waitingDialog_ && waitingDialog_->isVisible(); }
    bool isBusy() const { return deleteAction_ || setDefaultAction_ || getListAction_; }
    bool isClosed() const { return exit_ || !superview(); }
    // The views of the pages, in order.
    std::vector<ui::ViewPtr> pages() const;

protected:
    // Builds the views and starts observing; called once by create().
    void setUp();
    virtual void addNotificationObservers();
    virtual void initEditButton();
    std::optional<std::vector<MWPhotoData>> thePhotos_;

private:
    std::shared_ptr<MWBigPhoto41View> self();
    void showWaiting();
    void closeWaiting();
    void startListAfter(const char* preOP, int64_t code);
    void onDeleted(const core::Notification& note);
    void onSetDefault(const core::Notification& note);
    void onList(const core::Notification& note);
    void showAlert(const std::string& message);
    void toggleTitleBar();

    uint32_t selectedPhotoID_ = 0;
    uint32_t nextPhotoIDAftierDeleted_ = 0;
    bool exit_ = false;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Button> editButton_;
    std::shared_ptr<ui::AlertView> waitingDialog_;
    std::shared_ptr<MWPhotoWallDeletePhotoAction> deleteAction_;
    std::shared_ptr<MWPhotoWallSetDefaultAction> setDefaultAction_;
    std::shared_ptr<MWPhotoWallGetListAction> getListAction_;
    std::vector<core::ObserverToken> observers_;
    core::Timer delayedAlert_;
};

class MWBigPhotoOther41View : public MWBigPhoto41View {
public:
    // An empty list: the same alert as the own pager, and null. Otherwise the read-only pager, shown.
    static std::shared_ptr<MWBigPhotoOther41View> showWithPhotoID(uint32_t photoID,
                                                                  std::vector<MWPhotoData> photos);
    static std::shared_ptr<MWBigPhotoOther41View> create(uint32_t photoID, std::vector<MWPhotoData> photos);
    using MWBigPhoto41View::MWBigPhoto41View;

    std::vector<MWPhotoData> photos() const override {
        return thePhotos_.value_or(std::vector<MWPhotoData>{});
    }

protected:
    void addNotificationObservers() override {}
    void initEditButton() override {}
};
