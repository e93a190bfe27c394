// The tour's contest, companion, baby-show, recordings menu, entry page and scene screen scenes, and the
// return from the background.
#include "app/account/MWLoginUserModifyController.h"
#include "app/community/MWShareView.h"
#include "app/companion/MWRiddlePlayerController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/entry/MWSocialView.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

// The contest list: every contest of the server as a banner with its introduction.
Reached reachContests(TourState& state) {
    bool opened = state.run("open contests");
    state.nav = MWHelper::selectedNavigationController();
    auto contests = state.keep(std::dynamic_pointer_cast<MWMatchViewController>(top(state)));
    bool shown =
        opened && contests &&
        waitFor([contests] { return contests->listView() && !contests->listView()->matches().empty(); }, 10);
    pump(0.5);
    return {shown};
}

// The companion playing screen: a story plays beside a built-in suit's scene (the help picture of the first
// showing is tapped away), the suit picker, suit 3 after the clouds, then back to the normal playing screen
// and the page slides away.
Reached reachCompanionPlaying(TourState& state) {
    state.opened = state.run("play 1001 1002") && state.run("open companion");
    auto pc = state.keep(MWPlayerHelper::sharedPlayingController());
    auto companion = pc ? state.keep(std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(
                              pc->subPlayingController()))
                        : nullptr;
    if (companion && companion->helpImageView()) {
        ui::TestDriver::tap(companion->helpImageView());
    }
    pump(1.2);
    return {state.opened && companion};
}

Reached reachCompanionPicker(TourState& state) {
    state.held = state.opened && state.run("companion picker");
    pump(0.3);
    return {state.held};
}

Reached reachCompanionSuit3(TourState& state) {
    bool switched = state.held && state.run("companion suit 3");
    return {switched && MWUserDefaults::currentSuitID() == 3};
}

Reached reachCompanionBackToNormal(TourState& state) {
    bool normal = state.opened && state.run("companion normal");
    closeAndPausePlayer();
    return {normal && MWUserDefaults::isCurrentPlayingModeNormal()};
}

// The baby-show tab with its rank classes, then a class's rank list as a tower of entries, and the activity
// zone.
Reached reachBabyShowTab(TourState& state) {
    bool opened = state.run("open babyshowtab");
    state.nav = MWHelper::selectedNavigationController();
    auto tab = state.keep(std::dynamic_pointer_cast<MWBabyShowViewController>(top(state)));
    bool shown = opened && tab && waitFor([tab] { return !tab->classes().empty() && !tab->isWaiting(); }, 10);
    pump(0.5);
    return {shown};
}

Reached reachRankList(TourState& state) {
    bool listed = state.run("open ranklist 2");
    auto rankList = state.keep(std::dynamic_pointer_cast<MWRankListController>(top(state)));
    listed = listed && rankList &&
             waitFor([rankList] { return !rankList->isRequesting() && !rankList->entries().empty(); }, 10);
    pump(0.5);
    return {listed};
}

void leaveRankList(TourState& state) {
    popToRoot(state);
}

Reached reachActivityZone(TourState& state) {
    bool zoneOpened = state.run("open activities");
    auto zone = state.keep(std::dynamic_pointer_cast<MWActivityZoneController>(top(state)));
    zoneOpened = zoneOpened && zone && waitFor([zone] { return !zone->itemArray().empty(); }, 10);
    pump(0.5);
    return {zoneOpened};
}

void leaveActivityZone(TourState& state) {
    popToRoot(state);
    if (auto tabs = MWHelper::tabBarController()) tabs->switchTab(0);
}

// The own baby-show page with its works, then the profile form's region sheet with its columns.
Reached reachMyShowPage(TourState& state) {
    bool myshow = state.run("open myshow");
    state.nav = MWHelper::selectedNavigationController();
    auto page = state.keep(std::dynamic_pointer_cast<MWMyHomePageController>(top(state)));
    bool listed = myshow && page && waitFor([page] { return !page->hasPageAction(); }, 10);
    pump(1);
    return {listed};
}

// The own page's newest work shared by text message: its menu's "分享", then the panel's "短信", opens the
// compose screen with the share text.
Reached reachMyShowTextMessage(TourState& state) {
    bool opened = state.run("open myshow");
    state.nav = MWHelper::selectedNavigationController();
    auto page = state.keep(std::dynamic_pointer_cast<MWMyHomePageController>(top(state)));
    bool listed = opened && page && waitFor([page] { return !page->hasPageAction(); }, 10);
    pump(0.5);
    std::shared_ptr<ui::Button> menu;
    if (listed) {
        for (const auto& cell : ui::TestDriver::findAll<MWMyParticipatedCell>(page->tableView())) {
            if (cell->participatedData() && ui::TestDriver::isVisible(*cell->popMenuBtn())) {
                menu = cell->popMenuBtn();
                break;
            }
        }
    }
    bool composing = false;
    if (menu) {
        composing = ui::TestDriver::tap(menu);
        pump(0.5);
        composing = composing && state.run("tap 分享");
        pump(0.5);
        composing = composing && state.run("tap 短信");
        pump(0.5);
    }
    return {composing && sdk::MessageComposer::presentedComposer() != nullptr};
}

void leaveMyShowTextMessage(TourState& state) {
    if (sdk::MessageComposer::presentedComposer()) state.run("tap 取消");
    pump(0.5);
    leavePopToRootAndSettle(state);
}

Reached reachProfileRegionPicker(TourState& state) {
    bool opened = state.run("open profile");
    pump(0.5);
    auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(top(state));
    state.screen = form;
    if (form) form->showRegionSheet();
    pump(0.5);
    return {opened && form && form->currentActionSheet()};
}

void leaveProfileRegionPicker(TourState& state) {
    if (auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(state.screen)) {
        form->cancelledSelectRegion();
    }
}

// The recordings page's row menu and share panel for the newest recording (the share upload first).
Reached reachRecordingsMenu(TourState& state) {
    auto records = CDRecord::getOrderedByCreateTime();
    for (const auto& record : records) {
        state.keep(record);
    }
    state.recordingName = records.empty() ? "" : records.front()->display_name().value_or("");
    state.opened = !state.recordingName.empty() && state.run("open recordings");
    bool menu = state.opened && state.run("recordings menu " + state.recordingName);
    pump(0.5);
    return {menu};
}

void leaveRecordingsMenu(TourState& state) {
    state.nav = MWHelper::selectedNavigationController();
    state.recordingsPage = std::dynamic_pointer_cast<MWPersonalViewController>(top(state));
}

bool renameDialogApplies(TourState& state) {
    return state.recordingsPage != nullptr;
}

// The rename dialog with the recording's own name typed: taken, so "完成" stays off.
Reached reachRecordingsRenameDialog(TourState& state) {
    auto page = state.recordingsPage;
    if (page->menuView()) page->menuView()->removeView();
    pump(0.5);
    bool dialog = state.run("recordings type " + state.recordingName + " " + state.recordingName);
    pump(0.5);
    return {dialog && page->renameAlert()};
}

void leaveRecordingsRenameDialog(TourState& state) {
    if (auto alert = state.recordingsPage->renameAlert()) alert->dismissWithClickedButtonIndex(-1, false);
}

Reached reachRecordingsSharePanel(TourState& state) {
    pump(0.5);
    bool panel = state.opened && state.run("recordings share " + state.recordingName);
    pump(0.5);
    return {panel};
}

void leaveRecordingsSharePanel(TourState& state) {
    MWShareView::sharedInstance()->dismiss();
    pump(0.5);
    popToRoot(state);
}

// Joining: the open-contest popup over the local record page of "小红帽".
Reached reachContestPopup(TourState& state) {
    bool page = state.run("open recordplay 小红帽");
    pump(0.5);
    bool popup = page && state.run("open contestpopup");
    pump(0.3);
    return {popup};
}

void leaveContestPopup(TourState&) {
    if (auto window = MWHelper::window()) {
        const auto views = window->subviews();
        for (const auto& view : views) {
            if (auto shown = std::dynamic_pointer_cast<MWPopActivityListView>(view)) shown->removeSelf();
        }
    }
}

// The online entry page: a contest entry playing with its author card, counters and comments; the same
// after a praise; then the author's page opened from the card.
Reached reachEntryPage(TourState& state) {
    state.opened = state.run("open entry 101007");
    pump(1.0);
    return {state.opened};
}

namespace {
// The praise count the entry page's counter bar shows, or "" when none is on screen.
std::string shownPraiseCount() {
    auto window = MWHelper::window();
    auto label =
        window ? std::dynamic_pointer_cast<ui::Label>(window->viewWithTag(MWSocialView::kPraiseLabelTag))
               : nullptr;
    return label ? label->text() : std::string();
}
} // namespace

// One praise more than the page showed before, whatever earlier runs against the same server data left.
Reached reachEntryPraised(TourState& state) {
    const std::string before = shownPraiseCount();
    bool praised = state.opened && state.run("entry praise");
    pump(1.2);
    const std::string after = shownPraiseCount();
    const auto count = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos ? std::stoll(text)
                                                                                          : -1LL;
    };
    if (praised && (count(before) < 0 || count(after) != count(before) + 1)) {
        return {false, "(the praise count went from \"" + before + "\" to \"" + after + "\")"};
    }
    return {praised};
}

Reached reachEntryAuthor(TourState& state) {
    bool author = state.run("open author 101007");
    pump(0.5);
    return {author};
}

// The companion's scene screens after a suit download, and the riddle screen.
Reached reachSceneUpdate(TourState& state) {
    bool downloaded = state.run("suits download 901");
    bool opened = state.run("open scenes");
    pump(1.0);
    // The downloaded background is on the backgrounds tab.
    bool backgrounds = opened && state.run("tap 背景");
    pump(0.5);
    return {downloaded && opened && backgrounds};
}

Reached reachSceneManager(TourState& state) {
    bool managed = state.run("scenes manage");
    pump(1.0);
    bool backgrounds = managed && state.run("tap 背景");
    pump(0.5);
    return {managed && backgrounds};
}

void leaveSceneManager(TourState& state) {
    (void)state.run("scenes close");
}

Reached reachRiddles(TourState& state) {
    bool riddles = state.run("open riddles");
    // The screen starts its first riddle as it shows: the picture is taken while it sounds.
    auto screen = MWPlayerManager::sharedInstance()->riddlePlayerIfExists();
    auto action = screen ? screen->playerAction() : nullptr;
    bool playing = riddles && action &&
                   waitFor([action] { return action->state() == MWRiddlePlayerAction::kStatePlaying; }, 10);
    pump(1.0);
    return {playing};
}

void leaveRiddles(TourState&) {
    if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
    pump(0.3);
}

// A running contest on its page (the hottest list, then the overall ranking tab) and the whole detail page
// of its activity.
Reached reachContestPage(TourState& state) {
    std::string id = "0";
    if (auto list = BGVCacheHelper::getMatchList()) {
        auto running = MWMatchData::runningMatches(list->matchList, MWUtilityClass::nowTimeDouble());
        if (!running.empty()) id = std::to_string(running.front()->ID);
    }
    bool opened = state.run("open contest " + id);
    state.nav = MWHelper::selectedNavigationController();
    auto page = std::dynamic_pointer_cast<MWMatchRankController>(top(state));
    state.screen = page;
    state.held = opened && page && page->hotView() &&
                 waitFor([page] { return !page->hotView()->hasOutstandingRequest(); }, 10);
    pump(0.5);
    return {state.held};
}

Reached reachContestPageOverall(TourState& state) {
    auto page = std::dynamic_pointer_cast<MWMatchRankController>(state.screen);
    bool tab = state.held && state.run("contest tab 2");
    tab = tab && waitFor([page] { return !page->totalView()->hasOutstandingRequest(); }, 10);
    pump(0.5);
    return {tab};
}

Reached reachContestDetail(TourState& state) {
    auto page = std::dynamic_pointer_cast<MWMatchRankController>(state.screen);
    bool detail = state.run("open activity " + std::to_string(page ? page->businessData()->activityId : 0));
    auto whole = state.keep(std::dynamic_pointer_cast<MWOneActivityWholeDetailViewController>(top(state)));
    detail = detail && whole && waitFor([whole] { return !whole->hasOutstandingRequest(); }, 10);
    pump(0.5);
    return {detail && whole->detailData()};
}

Reached reachBackFromBackground(TourState&) {
    auto& app = ui::Application::shared();
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();
    pump(0.3);
    return {true};
}

} // namespace tour
