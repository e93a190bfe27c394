// MWUtilityClass: network checks, JSON parsing, background work and the player checks.
#include <thread>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/JsonParse.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"

// Turns the process-wide reachability status into yes/no answers, reads bytes as a JSON object,
// runs work off the main thread and compares ids with what is playing. The network checks all go
// through networkStatus(), which asks for the status again at each call, so two checks in a row
// may differ. The playing checks share the functions held by playingIds().
int MWUtilityClass::networkStatus() {
    return static_cast<int>(net::Reachability::networkStatus());
}

bool MWUtilityClass::isNetWifi() {
    return networkStatus() == net::ReachableViaWiFi;
}

bool MWUtilityClass::isNet3G() {
    return networkStatus() == net::ReachableViaWWAN;
}

bool MWUtilityClass::isNetWorkNotAvailable() {
    return networkStatus() == net::NotReachable;
}

bool MWUtilityClass::isNetworkMatchWifiDownloadOnly() {
    return !(isNet3G() && MWUserDefaults::boolForKey("DownloadWifiOnly"));
}

bool MWUtilityClass::checkNetWorkAndShowAlert() {
    if (!isNetWorkNotAvailable()) {
        return true;
    }
    auto alert = std::make_shared<ui::AlertView>("网络读取失败", "当前无网络，请联网后重试。",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "确定");
    alert->show();
    return false;
}

std::optional<core::Json> MWUtilityClass::jsonParser(std::optional<std::string_view> data) {
    // Absent data gives an empty object, while present but empty bytes still go to the parser.
    if (!data) {
        return core::Json::object();
    }
    auto parsed = core::parseJson(*data, kMaxJsonDepth);
    if (!parsed) {
        if (parsed.error().code == core::kJsonTooDeep) {
            LOG_WARN("MWUtilityClass", "jsonParser: " << parsed.error().message);
        }
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        return std::nullopt;
    }
    return std::move(*parsed);
}

// The thread is detached, so nothing can wait for it: whatever the two functions capture must stay
// valid until they have run. An exception that escapes work ends the process. An empty work is
// skipped, but completion is still posted.
void MWUtilityClass::createThread(std::function<void()> work, std::function<void()> completion) {
    std::thread([work = std::move(work), completion = std::move(completion)]() mutable {
        if (work) {
            work();
        }
        if (completion) {
            core::RunLoop::main()->post(std::move(completion));
        }
    }).detach();
}

MWUtilityClass::PlayingIds& MWUtilityClass::playingIds() {
    // Set once at launch and kept for the whole run.
    static auto* ids = new PlayingIds();
    return *ids;
}

bool MWUtilityClass::isPlayingStory(const std::string& storyId) {
    const auto& source = playingIds().storyId;
    // An unset source and a source answering nothing both end as no id, which matches no argument,
    // not even an empty string.
    const auto playing = source ? source() : std::nullopt;
    return playing && *playing == storyId;
}

bool MWUtilityClass::isPlayingRecord(const std::string& recordId) {
    const auto& source = playingIds().recordId;
    const auto playing = source ? source() : std::nullopt;
    return playing && *playing == recordId;
}
