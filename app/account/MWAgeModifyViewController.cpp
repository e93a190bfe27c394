/*
 * Hosts the shared birthday view inside a pushed page and closes the page when that view's
 * confirmation arrives as a notification. viewDidLoad subscribes first, then builds the view from
 * the stored date; modifyConfirm undoes both and pops. The page itself saves nothing: it only
 * reads the age file.
 */
#include "app/account/MWAgeModifyViewController.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/NavigationController.h"

MWAgeModifyViewController::MWAgeModifyViewController() {
    setHidesBottomBarWhenPushed(true);
}

// A missing file, a value that is not an array, an empty array and a first entry without a date
// all give 0, so 0 also stands for "none stored".
int64_t MWAgeModifyViewController::storedBirthday() {
    auto stored = core::PropertyList::read(core::AppFolders::documents() + "/ageDate/ageDate.plist");
    if (!stored || !stored->is_array() || stored->empty()) return 0;
    auto seconds = core::PropertyList::dateValue(stored->front());
    return seconds ? core::Numbers::clampFromDouble<int64_t>(*seconds) : 0;
}

void MWAgeModifyViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(246, 245, 241));
    // The page owns the observation, so the handler holds it weakly; a strong capture would let
    // the subscription keep the page alive.
    std::weak_ptr<MWAgeModifyViewController> weak =
        std::static_pointer_cast<MWAgeModifyViewController>(shared_from_this());
    observation_ = core::NotificationCenter::defaultCenter().addObserver(kNotificationUpdateBirthday,
                                                                         [weak](const core::Notification&) {
                                                                             if (auto self = weak.lock())
                                                                                 self->modifyConfirm();
                                                                         });
    confirmView_ = MWAgeConfirmView::create(static_cast<double>(storedBirthday()));
    confirmView_->removeTopView();
    ui::Rect frame = view()->bounds();
    // Shifts the view up by 150 and makes it 44 taller, so its bottom edge ends 106 above the
    // page's: with a height of 480 it runs from -150 to 374.
    frame.origin.y -= 150;
    frame.size.height += 44;
    confirmView_->setFrame(frame);
    view()->addSubview(confirmView_);
}

void MWAgeModifyViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // The bar's views leave with every disappearance: the title, and with it the back arrow, come back on
    // each appearance.
    setNavBarTitle(kTitle);
}

void MWAgeModifyViewController::modifyConfirm() {
    // Dropping the subscription first means a later birthday notification cannot pop a second
    // page.
    observation_.reset();
    // The move leaves confirmView_ null, so confirmView() returns nothing from here on.
    if (auto shown = std::move(confirmView_)) shown->removeFromSuperview();
    if (auto navigation = navigationController()) navigation->popViewController(true);
    if (!MWAccountCommonMethod::isLogin()) MWStatHelper::reportEvent("MWStat_4_3_UnLoginAageClicked");
}
