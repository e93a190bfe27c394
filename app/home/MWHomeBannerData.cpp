#include "app/home/MWHomeBannerData.h"

#include <algorithm>
#include <cctype>

#include "platform/core/NotificationCenter.h"

namespace {

std::mutex& bannersMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::shared_ptr<MWHomeBannerData>>& banners() {
    static std::vector<std::shared_ptr<MWHomeBannerData>> list;
    return list;
}

bool isWebAddress(const std::string& text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

std::string afterHead(const std::string& url, size_t headLength) {
    if (url.size() < headLength + 1) {
        return {};
    }
    auto rest = url.substr(headLength);
    return isWebAddress(rest) ? rest : std::string();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

double number(const core::Json& v) {
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v.is_string()) {
        try {
            return std::stod(v.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}

} // namespace

std::string MWHomeBannerData::innerURL() const {
    return afterHead(openURL, 10);
} // "webview://"
std::string MWHomeBannerData::outerURL() const {
    return afterHead(openURL, 13);
} // "webbrowser://"

int MWHomeBannerData::type() {
    realURL_.clear();
    auto sep = openURL.find("//");
    if (openURL.empty()) {
        return 0;
    }
    auto head = lower(openURL.substr(0, sep));
    if (head == "webbrowser:") {
        realURL_ = outerURL();
        return realURL_.empty() ? 0 : 15;
    }
    if (head == "webview:") {
        realURL_ = innerURL();
        return realURL_.empty() ? 0 : 14;
    }
    return 0;
}

std::shared_ptr<MWHomeBannerData>
MWHomeBannerData::dataWithPushNotificationUserInfo(const core::Json& payload) {
    if (!payload.is_object() || !payload.contains("cmd") || !payload["cmd"].is_string()) {
        return nullptr;
    }
    auto data = std::make_shared<MWHomeBannerData>();
    data->setBannerType(2);
    data->openURL = payload["cmd"].get<std::string>();
    return data;
}

void MWHomeBannerData::updateBanners(const core::Json& list) {
    std::vector<std::shared_ptr<MWHomeBannerData>> fresh;
    if (list.is_array()) {
        for (const auto& entry : list) {
            if (!entry.is_object()) {
                continue;
            }
            auto b = std::make_shared<MWHomeBannerData>();
            b->bannerID = static_cast<int64_t>(number(entry.value("id", core::Json())));
            b->imageURL =
                entry.value("img_url", core::Json("")).is_string() ? entry["img_url"].get<std::string>() : "";
            b->webTitle = entry.value("describe_msg", core::Json("")).is_string()
                              ? entry["describe_msg"].get<std::string>()
                              : "";
            b->openURL =
                entry.value("run_url", core::Json("")).is_string() ? entry["run_url"].get<std::string>() : "";
            b->beginTime = number(entry.value("start_time", core::Json()));
            b->endTime = number(entry.value("end_time", core::Json()));
            b->orderID = static_cast<int64_t>(fresh.size());
            fresh.push_back(std::move(b));
        }
    }
    {
        std::lock_guard lock(bannersMutex());
        banners() = std::move(fresh);
    }
    core::NotificationCenter::defaultCenter().post(kMWHomeBannerShouldRefreshNotification);
}

std::vector<std::shared_ptr<MWHomeBannerData>> MWHomeBannerData::storedBanners() {
    std::lock_guard lock(bannersMutex());
    return banners();
}
