#include "app/shell/MWSplashAction.h"

#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWSplashManager.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"

namespace {
constexpr const char* kTag = "splash";
} // namespace

std::shared_ptr<MWSplashAction> MWSplashAction::create() {
    auto action = std::make_shared<MWSplashAction>();
    auto service = std::make_shared<MWSplashService>();
    std::weak_ptr<MWSplashAction> weak = action;
    action->downloadObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWSplashDownloadNotification,
        [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->didFinishSplashDownload(n);
            }
        },
        service.get());
    service->setServiceDelegate(std::weak_ptr<MWReceiveDataDelegate>(action));
    action->setService(std::move(service));
    if (auto holder = MWCheckinManager::shareInstance(); holder && holder->splashs.is_array()) {
        action->splashs_ = holder->splashs;
    }
    return action;
}

void MWSplashAction::downloadSplash() {
    auto service = splashService();
    if (!service) {
        return; // cancelled
    }
    bool changed = false;
    auto toDownload = MWSplashManager::compareWithStoredSchedule(splashs_, changed);
    savePlistToFile();
    if (!toDownload.empty()) {
        service->downloadSplash(toDownload);
    }
}

void MWSplashAction::savePlistToFile() {
    core::Json schedule = MWSplashManager::readSchedule();
    if (splashs_.is_array()) {
        for (const auto& entry : splashs_) {
            auto id = MWSplashManager::idText(entry);
            if (id.empty()) {
                continue;
            }
            core::Json value = core::Json::object();
            for (const char* key : {"start_time", "end_time", "splash_url"}) {
                if (entry.contains(key) && !entry[key].is_null()) {
                    value[key] = entry[key];
                }
            }
            schedule[id] = value;
        }
    }
    if (auto status = core::PropertyList::write(MWSplashManager::plistPath(), schedule); !status) {
        LOG_WARN(kTag, "cannot write the splash schedule: " << status.error().message);
    }
}

void MWSplashAction::didFinishSplashDownload(const core::Notification& notification) {
    auto keep = shared_from_this();
    const core::Json& info = notification.userInfo;
    if (!info.is_object()) {
        return;
    }
    core::Error failure{kMWSplashDownloadErrorDomain, kMWSplashDownloadErrorCode, "splash picture not kept"};
    if (info.contains("kError")) {
        const core::Json& e = info["kError"];
        if (e.is_object()) {
            failure.domain = e.value("domain", failure.domain);
            failure.code = e.value("code", failure.code);
        }
        reportFailure(failure);
        return;
    }
    auto id = info.value("picId", std::string());
    auto data = info.find("picData");
    if (id.empty() || data == info.end() || !data->is_binary()) {
        return;
    }
    const auto& bytes = data->get_binary();
    // Bytes that are no picture are not kept, and that is no success to report.
    if (!MWSplashManager::downLoadFinished(id, std::string(bytes.begin(), bytes.end()))) {
        reportFailure(failure);
        return;
    }
    if (auto d = delegate_.lock()) {
        d->didFinishGetSplashAction(nullptr);
    }
}

void MWSplashAction::reportFailure(const core::Error& error) {
    (void)onError(MWServiceResponse::failure(error));
    if (auto d = delegate_.lock()) {
        d->didGetSplashError(error);
    }
}

void MWSplashAction::cancel() {
    downloadObserver_.reset();
    if (auto service = splashService()) {
        service->cancelDownloads();
    }
    releaseService();
}

ui::ImagePtr MWSplashAction::getSplashImage() {
    uint32_t showTime = 0;
    uint32_t splashID = 0;
    return MWSplashManager::chooseSplashImage(showTime, splashID);
}
