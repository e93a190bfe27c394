#include "app/driver/RecordingScreens.h"

#include <sstream>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWRecordController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// Seconds a download, a mix or a conversion may take in the command mode.
constexpr double kWorkSeconds = 60;

template <typename T> std::shared_ptr<T> topScreen() {
    auto nav = MWHelper::selectedNavigationController();
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
}

CommandMode::Reply chooseMusic(const std::string& arg) {
    auto confirm = topScreen<MWNewRecordComfirmPlayView>();
    if (!confirm) return {false, "record music: the confirm screen is not on top (record stop first)"};
    auto number = CommandMode::parseIndex(arg, 1000);
    if (!number) return {false, "record music: " + number.error().message};
    if (*number > 0 && !confirm->menuView()->buttonForMusic(int(*number))) {
        return {false, "record music: the chooser has no music " + arg};
    }
    if (confirm->viewStatus() != 2) confirm->addBgMusic();
    confirm->setBgMusic(int(*number));
    // A music not on the phone yet asks first; the answer starts its download.
    if (auto alert = ui::Application::shared().topAlert();
        alert && alert->tag() == MWNewRecordComfirmPlayView::kDownloadAlertTag) {
        ui::TestDriver::clickAlertButton("确定");
        if (!CommandMode::waitFor([&] { return !confirm->isDownloading(); }, kWorkSeconds)) {
            return {false, "record music: the download did not end"};
        }
        if (MWRecordBgMusicManager::shareInstance()->bgMusicID() != int(*number)) {
            return {false, "record music: the music could not be downloaded"};
        }
    }
    if (!CommandMode::waitFor([&] { return confirm->isFinishConver(); }, kWorkSeconds)) {
        return {false, "record music: the mix did not end"};
    }
    confirm->saveButtonPressed();
    if (confirm->viewStatus() != 1) return {false, "record music: the choice was not confirmed"};
    return {};
}

CommandMode::Reply saveRecording(const std::string& name) {
    auto confirm = topScreen<MWNewRecordComfirmPlayView>();
    if (!confirm) return {false, "record save: the confirm screen is not on top (record stop first)"};
    if (name.empty()) return {false, "record save needs a name"};
    confirm->saveButtonPressed();
    auto alert = ui::Application::shared().topAlert();
    auto field = alert && alert->tag() == MWNewRecordComfirmPlayView::kNameAlertTag
                     ? alert->textFieldAtIndex(0)
                     : nullptr;
    if (!field) return {false, "record save: this recording cannot be saved (again)"};
    ui::TestDriver::typeText(field, name);
    if (!confirm->nameDoneEnabled()) {
        std::string title = alert->title();
        alert->dismissWithClickedButtonIndex(0, false);
        return {false, "record save: " + title};
    }
    ui::TestDriver::clickAlertButton("完成");
    if (!CommandMode::waitFor(
            [&] {
                auto record = confirm->convertingRecord();
                return record && !record->isConvertingMp3() && !confirm->progressAlert();
            },
            kWorkSeconds)) {
        return {false, "record save: the recording was not saved"};
    }
    auto record = confirm->convertingRecord();
    if (!record->hasConvertMp3().value_or(false)) return {false, "record save: the MP3 could not be made"};
    return {};
}

} // namespace

bool isRecordingScreen(const std::string& name) {
    return name == "record" || name == "recordplay";
}

CommandMode::Reply openRecordingScreen(const std::string& name, const std::string& arg) {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return {false, "no navigation controller on screen"};
    if (name == "record") {
        if (!arg.empty()) return {false, "open record takes no argument"};
        auto screen = std::make_shared<MWRecordController>();
        MWPlayerHelper::pause();
        nav->pushViewController(screen, false);
        return {};
    }
    std::vector<std::shared_ptr<CDRecord>> list;
    int32_t index = -1;
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        if (record->display_name() == arg && index < 0) index = int32_t(list.size());
        list.push_back(record);
    }
    if (index < 0) return {false, "open recordplay: no saved recording is named \"" + arg + "\""};
    auto page = MWPlayerManager::sharedInstance()->newRecordPlayer();
    page->setPlayList(list);
    page->setRecordIndex(index);
    if (nav->topViewController() != page) nav->pushViewController(page, false);
    page->playRecord();
    return {};
}

CommandMode::Reply recordCommand(const std::string& rest) {
    std::istringstream in(rest);
    std::string verb;
    in >> verb;
    std::string arg;
    std::getline(in, arg);
    if (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
    if (verb == "music") return chooseMusic(arg);
    if (verb == "save") return saveRecording(arg);
    auto screen = topScreen<MWRecordController>();
    if (!screen)
        return {false, "record " + verb + ": the recording screen is not on top (open record first)"};
    if (verb == "start") {
        if (screen->recording()) return {false, "record start: already recording"};
        screen->recordBtnClicked();
        if (!screen->recording() || MWStoryRecorder::sharedInstance()->isContinueRecord()) {
            return {false, "record start: the microphone is not available"};
        }
        return {};
    }
    if (verb == "pause") {
        if (!screen->recording()) return {false, "record pause: not recording"};
        screen->backButtonPress();
        return {};
    }
    if (verb == "stop") {
        if (!screen->recording()) return {false, "record stop: not recording"};
        if (!screen->recordBtn()->isEnabled()) return {false, "record stop: nothing recorded yet"};
        screen->recordBtnClicked();
        return {};
    }
    return {false, "record: start | pause | stop | music N | save NAME"};
}
