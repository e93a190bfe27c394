// The tour's account, sharing, recording, upload, settings, message and recordings page scenes.
#include <sstream>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/community/messages/MWCommentController.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/driver/TourScenes.h"
#include "app/driver/UploadCommands.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

void popSelectedTourScreen() {
    if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
}

// Runs a share command; whether it answered ok and printed `said`.
bool shareSays(TourState& state, const std::string& line, const std::string& said) {
    std::ostringstream out;
    return state.mode.execute(line, out).ok && out.str().find(said) != std::string::npos;
}

// The newest recording in the home, when it has a name.
std::shared_ptr<CDRecord> newestNamedRecording() {
    auto records = CDRecord::getOrderedByCreateTime();
    if (records.empty() || !records.front()->display_name()) return nullptr;
    return records.front();
}

} // namespace

// The account: the provider's sign-in page, then a whole sign-in through the content server, each begun as a
// user begins it, with a tap on the My tab's "未登录" header; the signed-in picture is the My tab the page
// closes onto, showing the account's name and avatar in its place.
namespace {
bool openSigninFromMyTab(TourState& state) {
    auto manager = GWSignUpManager::sharedInstance();
    if (!state.run("tab 3")) return false;
    pump(0.5);
    return state.run("tap 未登录") &&
           waitFor([manager] { return manager->page() && !manager->page()->pageTitle().empty(); }, 10);
}
} // namespace

Reached reachSigninPage(TourState& state) {
    bool page = openSigninFromMyTab(state);
    pump(0.5);
    return {page};
}

void leaveSigninPage(TourState&) {
    GWSignUpManager::sharedInstance()->closePage();
    pump(0.5);
}

Reached reachSignedIn(TourState& state) {
    bool signedIn = openSigninFromMyTab(state) && state.run("tap 授权并登录") &&
                    waitFor([] { return MWAccountCommonMethod::isLogin(); }, 15);
    // The page slides away and the avatar comes from the server.
    pump(2);
    return {signedIn};
}

// The My tab signed in, then the signed-in user's baby-show page on it.
Reached reachMyTab(TourState& state) {
    bool my = state.run("open my");
    pump(1);
    return {my};
}

Reached reachMyBabyShow(TourState& state) {
    bool babyshow = state.run("open babyshow");
    pump(2);
    return {babyshow};
}

void leaveMyBabyShow(TourState& state) {
    state.run("back");
    pump(0.5);
}

// The photo walls, each opened by a tap on a baby-show page's photo strip: the own wall ("我的照片") with
// its add tile, and another user's ("照片墙", a sample author of the contests).
Reached reachMyPhotoWall(TourState& state) {
    bool page = state.run("open babyshow");
    pump(2);
    bool wall = page && state.run("tap 照片墙");
    pump(2);
    return {wall};
}

void leaveMyPhotoWall(TourState& state) {
    state.run("back");
    pump(0.5);
    state.run("back");
    pump(0.5);
}

Reached reachOtherPhotoWall(TourState& state) {
    bool page = state.run("open babyshow 5008");
    pump(2);
    bool wall = page && state.run("tap 照片墙");
    pump(2);
    return {wall};
}

void leaveOtherPhotoWall(TourState& state) {
    leaveMyPhotoWall(state);
}

// Weibo: a story shared to Sina Weibo against the content server: the sign-in page, the compose form after
// approving, and the result once sent.
Reached reachWeiboSignin(TourState& state) {
    state.held = shareSays(state, "share sina 1001", "sign-in page");
    return {state.held};
}

Reached reachWeiboCompose(TourState& state) {
    state.held = state.held && shareSays(state, "share approve", "compose form");
    return {state.held};
}

Reached reachWeiboSent(TourState& state) {
    return {state.held && shareSays(state, "share send", "分享成功")};
}

void leaveWeiboSent(TourState&) {
    pump(2);
}

// Recording: a few seconds of a synthesised voice, a music from the server's list under it, the recording
// saved as "小红帽" (the screen after saving) and played on its local record play page.
Reached reachRecordRecording(TourState& state) {
    media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(330.0, 0.4));
    state.held = state.run("open record") && (pump(0.3), state.run("record start"));
    pump(3.2);
    return {state.held};
}

Reached reachRecordConfirm(TourState& state) {
    state.held = state.held && state.run("record stop");
    pump(0.8);
    return {state.held};
}

Reached reachRecordMusic(TourState& state) {
    state.held = state.held && state.run("record music 1");
    pump(0.5);
    return {state.held};
}

// Saved: the screen after saving is pushed (the save ends when the MP3 is complete).
Reached reachRecordSaved(TourState& state) {
    state.held = state.held && state.run("record save 小红帽");
    pump(0.5);
    return {state.held};
}

Reached reachRecordLocalPlay(TourState& state) {
    bool page = state.held && state.run("open recordplay 小红帽");
    pump(1);
    return {page};
}

void leaveRecordLocalPlay(TourState&) {
    popSelectedTourScreen();
    pump(0.3);
}

// Uploads: the newest recording in the home goes to the content server; the states are logged here and
// shown by the recordings page's step.
bool uploadApplies(TourState&) {
    return newestNamedRecording() != nullptr;
}

bool noUploadApplies(TourState&) {
    return newestNamedRecording() == nullptr;
}

Reached reachUpload(TourState& state) {
    auto record = newestNamedRecording();
    state.upload = record;
    bool queued = state.run("upload " + *record->display_name());
    bool uploaded =
        queued && waitFor([record] { return record->uploadState() == CDRecord::kUploadDone; }, 15);
    return {uploaded, "\n" + describeRecordings()};
}

Reached reachNoUpload(TourState&) {
    return {true};
}

// Settings: the root; the everyday list with "仅Wifi网络下载故事" switched on (its switch shows on and the
// setting is stored); the about page, the feedback page and the recommended apps.
// The settings root, as a user reaches it: the My tab's last row, "设置".
Reached reachSettings(TourState& state) {
    bool root = state.run("tab 3") && (pump(0.5), state.run("row 5 0"));
    pump(0.5);
    return {root && ui::TestDriver::findView("功能开关")};
}

Reached reachSettingsWifiOnly(TourState& state) {
    bool list = state.run("tap 常用设置");
    pump(0.5);
    state.settingBefore = MWUserDefaults::boolForKey("DownloadWifiOnly");
    bool switched =
        list && state.run("setting wifionly on") && MWUserDefaults::boolForKey("DownloadWifiOnly");
    pump(0.3);
    return {switched};
}

void leaveSettingsWifiOnly(TourState& state) {
    if (!state.settingBefore) state.run("setting wifionly off");
}

Reached reachSettingsAbout(TourState& state) {
    bool about = state.run("open about");
    pump(0.5);
    return {about && ui::TestDriver::findView("关于")};
}

Reached reachSettingsFeedback(TourState& state) {
    bool feedback = state.run("open feedback");
    pump(0.5);
    return {feedback && ui::TestDriver::findView("意见反馈")};
}

Reached reachSettingsApps(TourState& state) {
    bool apps = state.run("open apps");
    pump(1.0);
    return {apps && ui::TestDriver::findView("绘本精选")};
}

// The message centre: one poll brings the signed-in user's new messages into the cache, the page lists
// them; then the comments of the sample recording.
Reached reachMessageCentre(TourState& state) {
    auto poller = state.keep(MWMessageCenterManage::initMessageManage());
    poller->getCenterMessage();
    bool polled = waitFor(
        [poller] { return poller->messageAction() && poller->messageAction()->service() == nullptr; }, 10);
    bool opened = polled && state.run("open messages");
    pump(0.5);
    return {opened};
}

void leaveMessageCentre(TourState&) {
    popSelectedTourScreen();
}

Reached reachCommentList(TourState& state) {
    bool comments =
        state.run("open comments 7001") &&
        waitFor(
            [] {
                auto nav = MWHelper::selectedNavigationController();
                auto page =
                    nav ? std::dynamic_pointer_cast<MWCommentController>(nav->topViewController()) : nullptr;
                return page && !page->isLoading() && !page->comments().empty();
            },
            10);
    pump(0.5);
    return {comments};
}

// The recordings page: every recording with its state after the upload.
Reached reachRecordingsPage(TourState& state) {
    bool page = state.run("open recordings");
    pump(0.5);
    return {page};
}

void leaveRecordingsPage(TourState&) {
    popSelectedTourScreen();
}

} // namespace tour
