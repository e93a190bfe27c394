#pragma once
// MWAgeModifyViewController: the page "生日修改" on which the child's birthday is changed, signed in or
// not. It hosts the birthday confirmation view (without its top bar), seeded with the stored birthday
// (the first date of Documents/ageDate/ageDate.plist, 0 without one); when that view confirms
// ("NOTIFICATION_UPDATE_BIRTHDA"), the page goes back and, for a guest, reports
// "MWStat_4_3_UnLoginAageClicked".
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"

class MWAgeConfirmView;

class MWAgeModifyViewController : public MWBaseViewController {
public:
    static constexpr const char* kTitle = "生日修改";

    MWAgeModifyViewController();

    void viewDidLoad() override;
    // Titles the bar "生日修改" with the back arrow (the page is pushed from the My tab).
    void viewWillAppear(bool animated) override;

    // The stored birthday in whole seconds since 1970; 0 without a file or a date.
    static int64_t storedBirthday();
    void modifyConfirm();
    std::shared_ptr<MWAgeConfirmView> confirmView() const { return confirmView_; }

private:
    std::shared_ptr<MWAgeConfirmView> confirmView_;
    core::ObserverToken observation_;
};
