/*
 * Turns the code of a tapped settings row into its action. clickCell() takes the code from the row
 * and clickCode() picks the matching goto method, so codes can also be dispatched without a row.
 * Most of those methods create a screen and hand it to push(), while the update and rating actions
 * go out through MWOutsideAddress::open(). The class holds no state apart from the function behind
 * welcomePagesShower(), which has to be set before the welcome action can show anything.
 */
#include "app/settings/MWSettingCellClickedManager.h"

#include "app/community/MWShareView.h"
#include "app/community/MWWebViewController.h"
#include "app/foundation/MWSettingAddresses.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/library/MWCacheCleanController.h"
#include "app/player/eyecare/MWEyeCareController.h"
#include "app/settings/MWAboutViewController.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWOutsideAddress.h"
#include "app/settings/MWSotfWareListController.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

void push(const std::shared_ptr<ui::ViewController>& from,
          const std::shared_ptr<ui::ViewController>& screen) {
    // Both a null `from` and a screen outside a navigation controller end with a null `nav`; the
    // new screen is then released when the caller's pointer goes.
    auto nav = from ? from->navigationController() : nullptr;
    if (nav) nav->pushViewController(screen, true);
}

} // namespace

void MWSettingCellClickedManager::clickCell(const MWSettingCellData& data,
                                            const std::shared_ptr<ui::ViewController>& from) {
    clickCode(data.url(), from);
}

void MWSettingCellClickedManager::clickCode(int64_t code, const std::shared_ptr<ui::ViewController>& from) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The whole code is matched, not its style bits: 35 and 51 both have style 3 (35 & 0xF and 51
    // & 0xF) yet lead to different screens.
    switch (code) {
    case MWSettingCellData::kEyeCare:
        gotoEyeCare(from);
        break;
    case MWSettingCellData::kLocalCache:
        gotoLocalCache(from);
        break;
    case MWSettingCellData::kSoftWareList:
        gotoParents(from);
        break;
    case MWSettingCellData::kFiveStar:
        gotoFiveStar();
        break;
    case MWSettingCellData::kOfficialWeibo:
        gotoWeibo(from);
        break;
    case MWSettingCellData::kFeedback:
        gotoFeedback(from);
        break;
    case MWSettingCellData::kWelcome:
        gotoWelcome();
        break;
    case MWSettingCellData::kUpdateCheck:
        gotoUpdate();
        break;
    case MWSettingCellData::kAbout:
        gotoAbout(from);
        break;
    default:
        break;
    }
}

void MWSettingCellClickedManager::gotoUpdate() {
    // The update type is read at the moment of the tap, so a result that arrived after the list
    // was drawn still counts. Returning inside this branch keeps the toast for type 0.
    if (MWUpdateOffer::updateType() != 0) {
        MWOutsideAddress::open(MWUpdateOffer::updateURL());
        return;
    }
    auto toast = ui::Toast::show(kNoUpdateToast, 1.0);
    const ui::Rect screen = ui::Screen::main().bounds();
    // The centre is given in screen coordinates: bounds of 320 by 480 from the origin put it at
    // (160, 240).
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

void MWSettingCellClickedManager::gotoShare(const std::shared_ptr<ui::ViewController>& from) {
    // The cast gives null for a null `from` as well as for a screen that does not implement the
    // delegate interface, so one test covers both.
    auto delegate = std::dynamic_pointer_cast<MWShareViewDelegate>(from);
    if (!delegate) return;
    auto panel = MWShareView::sharedInstance();
    // The panel is a shared instance, so the delegate is set before show() to keep a choice from
    // going to the screen of an earlier use.
    panel->setShareDelegate(delegate);
    panel->show();
}

void MWSettingCellClickedManager::gotoWelcome() {
    // An empty std::function throws std::bad_function_call when called, hence the test first.
    if (const auto& show = welcomePagesShower()) show();
}

// Returns a reference so that the launch code can assign the function in place. The object is
// never deleted, so it stays usable even while other statics are destroyed at exit.
std::function<void()>& MWSettingCellClickedManager::welcomePagesShower() {
    // Set once at launch and kept for the whole run.
    static auto* shower = new std::function<void()>();
    return *shower;
}

void MWSettingCellClickedManager::gotoFiveStar() {
    MWOutsideAddress::open(MWSettingAddresses::appStorePage());
}

void MWSettingCellClickedManager::gotoParents(const std::shared_ptr<ui::ViewController>& from) {
    push(from, std::make_shared<MWSotfWareListController>());
}

void MWSettingCellClickedManager::gotoAbout(const std::shared_ptr<ui::ViewController>& from) {
    auto about = std::make_shared<MWAboutViewController>();
    // Set before push() so that the navigation controller already finds the flag when it receives
    // the screen.
    about->setHidesBottomBarWhenPushed(true);
    push(from, about);
}

void MWSettingCellClickedManager::gotoLocalCache(const std::shared_ptr<ui::ViewController>& from) {
    push(from, std::make_shared<MWCacheCleanController>());
}

void MWSettingCellClickedManager::gotoFeedback(const std::shared_ptr<ui::ViewController>& from) {
    push(from, std::make_shared<MWFeedbackViewController>());
}

void MWSettingCellClickedManager::gotoWeibo(const std::shared_ptr<ui::ViewController>& from) {
    // The product's official Tencent Weibo page, in the browser titled for it.
    auto page = std::make_shared<MWWeiboWebViewController>(MWSettingAddresses::tencentWeiboPage());
    page->setHidesBottomBarWhenPushed(true);
    push(from, page);
}

void MWSettingCellClickedManager::gotoEyeCare(const std::shared_ptr<ui::ViewController>& from) {
    push(from, std::make_shared<MWEyeCareController>());
}
