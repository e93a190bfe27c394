#pragma once
// MWMyHomePageLoginView: the header of the My tab (320 × 113). Signed in it shows the child's avatar, the
// nickname and a line "<age> <sex> <region>"; a guest sees the default avatar marked "未登录" and the
// birthday stored on this device ("尚未设置年龄" without one).
//
//   auto header = MWMyHomePageLoginView::create(ui::Rect{0, 0, 320, 113});
//   header->setTapDelegate(screen);      // not retained
//
// The view re-reads the birthday file on "NOTIFICATION_UPDATE_BIRTHDA" for as long as it lives; everything
// else is read again by refreshPhotoIcon(). Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNetImageView;

// All optional.
class MyHomePageLoginViewDelegate {
public:
    virtual ~MyHomePageLoginViewDelegate() = default;
    // The avatar or the signed-in text block was tapped.
    virtual void headerIconTapped() {}
    // The guest birthday block was tapped.
    virtual void birthdayModifyClick() {}
};

class MWMyHomePageLoginView : public ui::View {
public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 113;
    // The accessible text of the clear button over the avatar.
    static constexpr const char* kAvatarLabel = "头像";
    static constexpr const char* kDefaultAvatar = "bundle://personal_headIcon_default.png";
    static constexpr const char* kNoBirthday = "尚未设置年龄";

    explicit MWMyHomePageLoginView(const ui::Rect& frame);
    // Builds the sub-views, runs refreshPhotoIcon() and starts observing the birthday notification.
    static std::shared_ptr<MWMyHomePageLoginView> create(const ui::Rect& frame);

    std::weak_ptr<MyHomePageLoginViewDelegate> tapDelegate() const { return tapDelegate_; }
    void setTapDelegate(std::weak_ptr<MyHomePageLoginViewDelegate> d) { tapDelegate_ = std::move(d); }

    // Avatar (the local file, else the profile's address, else the default), the sign-in state's blocks,
    // then updateUserInfo().
    void refreshPhotoIcon();
    // Nickname and the "<age> <sex> <region>" line from the stored profile (set signed in or not).
    void updateUserInfo();
    // Re-reads the guest birthday.
    void updateBirthday();
    // The first date of Documents/ageDate/ageDate.plist as "yyyy-MM-dd"; none without a file or a date.
    static std::optional<std::string> readAgeFromPlist();
    // The current calendar year minus the birthday's year (seconds since 1970), never below 0.
    static int32_t converToAge(int64_t birthday);
    // The second line of the signed-in block for a profile's birthday, sex code and region city.
    static std::string userInfoLine(int64_t birthday, int64_t sex, const std::optional<std::string>& city);

    // ---- Sub-views (tests and the screen read them) ----
    const std::shared_ptr<MWNetImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::View>& guestMark() const { return guestMark_; }
    const std::shared_ptr<ui::View>& guestBlock() const { return guestBlock_; }
    const std::shared_ptr<ui::View>& userBlock() const { return userBlock_; }
    const std::shared_ptr<ui::Label>& birthdayLabel() const { return birthdayLabel_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<ui::Button>& avatarButton() const { return avatarButton_; }
    const std::shared_ptr<ui::Button>& birthdayButton() const { return birthdayButton_; }
    const std::shared_ptr<ui::Button>& userButton() const { return userButton_; }

private:
    void build();
    void iconTapped();
    void birthdayTapped();

    std::weak_ptr<MyHomePageLoginViewDelegate> tapDelegate_;
    std::shared_ptr<MWNetImageView> avatarView_;
    std::shared_ptr<ui::Button> avatarButton_;
    std::shared_ptr<ui::View> guestMark_;
    std::shared_ptr<ui::View> guestBlock_;
    std::shared_ptr<ui::Label> birthdayLabel_;
    std::shared_ptr<ui::Button> birthdayButton_;
    std::shared_ptr<ui::View> userBlock_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ui::Button> userButton_;
    core::ObserverToken birthdayObservation_;
};
